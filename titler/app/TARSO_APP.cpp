#include "app/TARSO_APP.h"

#include "app/CLIPBOARD.h"
#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/DocCommands.h"
#include "app/DOC_TEMPLATE.h"
#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/SETTINGS.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoStatus.h"
#include "lang/KEDIT_DOC.h"
#include "render/KGEN_DOC.h"
#include "imaging/ImagingStartup.h"
#include "lang/KClass.h"
#include "lang/KPlayer.h"
#include "lang/TextDelete.h"
#include "render/GLYPH_MGR.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "render/RASTER.h"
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
        TARSO_FRAME::ClearDeferredUpdate();
        StatusRefreshStale();
        PurgeTypefaces();
        if (GetDebugOptions()->gm_sanity)
            GetGlyphMgr()->CheckConsistency();
    }
    return CWinApp::OnIdle(lCount);
}

BOOL TARSO_APP::AnyDocNeedsIdle() {
    DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
    while (TARSO_DOC* doc = docs.Next())
        if (doc->NeedsIdle())
            return TRUE;
    return FALSE;
}

namespace {
BOOL g_closing = FALSE;
}

BOOL TARSO_APP::IsClosing() { return g_closing; }

void TARSO_APP::SetClosing(BOOL closing) { g_closing = closing; }

void TARSO_APP::RegisterDocTemplates() {
    DOC_MANAGER* manager = GetDocManager();
    // The frames and views of the four kinds are given to their templates as the windows join;
    // until then the documents live without windows.
    new DOC_TEMPLATE(500, RUNTIME_CLASS(KGEN_DOC), nullptr, nullptr, 1,
                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | FWS_ADDTOTITLE, 27);
    new STYLE_DOC_TEMPLATE(500, RUNTIME_CLASS(STYLE_DOC), nullptr, nullptr, 3,
                           WS_DISABLED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | FWS_ADDTOTITLE, 27);
    new DOC_TEMPLATE(500, RUNTIME_CLASS(PRESETS_DOC), nullptr, nullptr, 6,
                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | FWS_ADDTOTITLE, 6);
    new DOC_TEMPLATE(500, RUNTIME_CLASS(KEDIT_DOC), nullptr, nullptr, 2,
                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | FWS_ADDTOTITLE, 66);
    manager->BuildTypeKeywords();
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
    register_kclass(KCLASS_RECORD(PREFERENCE));
    register_kclass(KCLASS_RECORD(DEBUG_OPTIONS));
    register_kclass(KCLASS_RECORD(SETTINGS));
    register_kclass(KCLASS_RECORD(WINDOWS));
    register_kclass(KCLASS_RECORD(TOOLBARS));
    register_kclass(KCLASS_RECORD(STYLES));
    register_imaging_commands();
    register_scene_commands();
    register_named_colours();
    register_colour_commands();
    register_shader_commands();
    register_glyph_mgr_commands();
    register_detail_commands();
    register_keyboard_params();
    register_style_commands();
    register_document_commands();
    register_clipboard_commands();
    register_status_commands();
    register_raster_sysvars();
    register_preference();
    register_text_delete_command();
    register_style_document();
    register_presets_document();
    register_settings();
    register_debug_options();
    k_language_startup();
}

TARSO_APP* GetTarsoApp() { return dynamic_cast<TARSO_APP*>(AfxGetApp()); }
