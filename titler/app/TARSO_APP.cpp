#include "app/TARSO_APP.h"

#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/TARSO_DOC.h"
#include "imaging/ImagingStartup.h"
#include "lang/KClass.h"
#include "lang/KPlayer.h"
#include "render/GLYPH_MGR.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "scene/DETAIL.h"
#include "scene/DNODE.h"
#include "scene/KEYBOARD.h"
#include "scene/StyleStartup.h"
#include "scene/TYPEFACE.h"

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

BOOL TARSO_APP::IsNT351() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return FALSE;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 3 &&
           info.dwMinorVersion == 50 && info.dwBuildNumber <= 807;
}

int TARSO_APP::GetSystemMajorVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) ? static_cast<int>(info.dwMajorVersion) : 0;
}

BOOL TARSO_APP::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        PurgeTypefaces();
        if (GetDebugOptions()->gm_sanity)
            GetGlyphMgr()->CheckConsistency();
    }
    return CWinApp::OnIdle(lCount);
}

BOOL TARSO_APP::AnyDocNeedsIdle() {
    for (TARSO_DOC* doc : DOC_MANAGER::Documents())
        if (doc && doc->NeedsIdle())
            return TRUE;
    return FALSE;
}

void TarsoRegisterKClasses() {
    // Classes first, in a fixed order: the object system and the language, then the other
    // subsystems as they join. Their k_plug_command and k_plug_sysvar calls come next, and the
    // language starts last, so that the registry is built over rows that already have their
    // bodies and @variables answer with their owners' getters from the first read.
    register_lang_kclasses();
    register_scene_kclasses();
    register_render_kclasses();
    register_detail_kclasses();
    register_style_kclasses();
    register_imaging_kclasses();
    register_imaging_commands();
    register_scene_commands();
    register_named_colours();
    register_colour_commands();
    register_glyph_mgr_commands();
    register_detail_commands();
    register_keyboard_params();
    register_style_commands();
    k_language_startup();
}

TARSO_APP* GetTarsoApp() { return dynamic_cast<TARSO_APP*>(AfxGetApp()); }
