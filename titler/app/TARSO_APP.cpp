#include "app/TARSO_APP.h"

#include "lang/KClass.h"
#include "lang/KPlayer.h"

#ifndef MB_ICONHAND
#define MB_ICONHAND 0x00000010L
#endif
#ifndef MB_ICONMASK
#define MB_ICONMASK 0x000000F0L
#endif

TARSO_APP::TARSO_APP() : CWinApp("TitleVexa") {}

int TARSO_APP::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    int answer = CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
    UINT icon = nType & MB_ICONMASK;
    if (icon == MB_ICONHAND || icon == MB_ICONEXCLAMATION)
        k_set_wait(2000);
    return answer;
}

void TarsoRegisterKClasses() { register_lang_kclasses(); }

TARSO_APP* GetTarsoApp() { return dynamic_cast<TARSO_APP*>(AfxGetApp()); }
