// TARSO_APP: the title designer's application object. So far only its message boxes: after an
// error or warning box, a playing K program pauses for two seconds.
#pragma once
#include <afxapp.h>

class TARSO_APP : public CWinApp {
public:
    TARSO_APP();
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
};

// The application object, or null when the running application is not the title designer.
TARSO_APP* GetTarsoApp();
