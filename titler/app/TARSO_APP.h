// TARSO_APP: the title designer's application object. It keeps the program to one running
// instance, loads the language library, makes the program's singletons and the main frame, does
// all background work in idle time (a running K program's next step first, then one render step of
// one document, the program title of the current channel before all others), applies the
// exception policy of codes 0 to 5, and takes everything down again at exit.
#pragma once
#include <afxapp.h>

class CCmdTarget;
class CException;
class INSYNC;
class TARSO_DOC;
class UNDOER;

class TARSO_APP : public CWinApp {
public:
    TARSO_APP();
    ~TARSO_APP() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    // A timer message starts an idle period only when it is timer 100.
    BOOL IsIdleMessage(MSG* msg) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    LRESULT ProcessWndProcException(CException* e, const MSG* msg) override;

    // Codes 0 (taken as 4) to 5 of a TARSO_EXCEPTION tell how far the running K programs unwind;
    // 5 also closes the program after its message. Any other exception unwinds everything.
    static void HandleCommandException(CException* e);
    // The document (else the current title) starts anew, every cached glyph goes, message 2190.
    static void RecoverFromMemoryError(TARSO_DOC* doc);
    // The render state: non-zero while rendering still has work. The idle pass sets it with each
    // render step; a renderer run to the end marks a pass of its own (the second argument is kept
    // for its callers and does nothing more).
    void SetBusy(int state, BOOL update);
    // While the user types, background work waits 250 ms.
    static void SetIdleDelay(BOOL on);
    static BOOL HasPendingMessage();
    // Windows NT 3.50 up to build 807.
    static BOOL IsNT351();
    // The major version of the system.
    static int GetSystemMajorVersion();
    static CString GetModulePath();
    // File New: the current title's own new-document operation.
    void NewGraphic();
    // Whether any open document still wants idle time; bars leave their updates till then.
    static BOOL AnyDocNeedsIdle();
    // Set while the main frame or the document templates close all windows; several singletons
    // skip their work then.
    static BOOL IsClosing();
    static void SetClosing(BOOL closing);
    // The four document templates (title, style, presets, macro text), then the document
    // manager's keyword lists of document types. Without windows the documents live without
    // frames (programs and tests that have no main frame).
    static void RegisterDocTemplates(BOOL withWindows = FALSE);

    // No remote link, network session or help restrictions exist in this system.
    static void* GetActiveLink() { return nullptr; }
    static BOOL IsNetLinkActive() { return FALSE; }
    static BOOL IsNetSessionOpen() { return FALSE; }
    CCmdTarget* GetLayoutCommands() const { return m_layoutCommands; }
    // One render step of the pass (count 0 starts a new pass); 0 when the pass is over.
    int RenderStep(LONG count);
    int GetRenderState() const { return m_renderState; }
    BOOL IsStartedForDde() const { return m_ddeStart; }

    // The language library's name from the machine key: two or three letters, else "US".
    static CString ReadLanguage();
    static BOOL FontFaceInstalled(const char* face);

    // Program-wide switches of the K commands set_idle and set_default_priority.
    static BOOL IsIdleEnabled();
    static int GetPriorityClass();

protected:
    BOOL RegisterWindowClasses();
    void LoadLanguageLibrary();
    void OpenStartupDocuments();
    afx_msg void OnAppAbout();
    afx_msg void OnHelpIndex();
    afx_msg void OnToggleTooltips();
    afx_msg void OnUpdateTooltips(CCmdUI* cmd);
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnUpdateLinkedFile(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()

private:
    BOOL IdleBody(LONG count, BOOL& answer);

    INSYNC* m_link = nullptr;
    CCmdTarget* m_layoutCommands = nullptr;
    HANDLE m_mutex = nullptr;
    int m_renderState = 0;
    // The bars' updates of this idle period were left out while a document rendered.
    BOOL m_barsHeldBack = FALSE;
    BOOL m_ddeStart = FALSE;
    BOOL m_noCursorClass = FALSE;
    // The render pass: the program title, whether it goes first, the document and step indexes.
    TARSO_DOC* m_passProgram = nullptr;
    BOOL m_programFirst = FALSE;
    int m_docIndex = 0;
    int m_stepIndex = 0;
};

// The application object, or null when the running application is not the title designer.
TARSO_APP* GetTarsoApp();
// The calling thread is the application's user-interface thread.
BOOL IsMainThread();

// Registers every K class of the title designer, once, in a fixed order: the object system and
// the language first, then the classes of the other subsystems as they join. Start-up calls it
// before any K object is made and before any thread starts.
void TarsoRegisterKClasses();
// set_idle, set_default_priority, shutdown.
void register_app_commands();
