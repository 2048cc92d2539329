// TARSO_APP: the title designer's application object. So far its message boxes (after an error
// or warning box, a playing K program pauses for two seconds), in its idle work the purge of
// faces and characters nobody uses, its closing flag and the document templates.
#pragma once
#include <afxapp.h>

class TARSO_APP : public CWinApp {
public:
    TARSO_APP();
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;

    // Windows NT 3.50 up to build 807.
    static BOOL IsNT351();
    // The major version of the system.
    static int GetSystemMajorVersion();
    BOOL OnIdle(LONG lCount) override;
    // Whether any open document still wants idle time; bars leave their updates till then.
    static BOOL AnyDocNeedsIdle();
    // Set while the main frame or the document templates close all windows; several singletons
    // skip their work then.
    static BOOL IsClosing();
    static void SetClosing(BOOL closing);
    // The four document templates (title, style, presets, macro text), then the document
    // manager's keyword lists of document types.
    static void RegisterDocTemplates();
};

// The application object, or null when the running application is not the title designer.
TARSO_APP* GetTarsoApp();

// Registers every K class of the title designer, once, in a fixed order: the object system and
// the language first, then the classes of the other subsystems as they join. Start-up calls it
// before any K object is made and before any thread starts.
void TarsoRegisterKClasses();
