/*
 * Holds the one current SETTINGS object and moves its state between the running program, the
 * registry and the script language. GetTarsoSettings makes it on first use, loads its toolbars,
 * windows and styles sections and applies them. Refresh copies live state into the parts and
 * ApplyParts sends it back out, so a save refreshes first. Window placements are the exception:
 * they are recorded as windows move. Scripts build such objects with commands and reach the
 * current one through sysvars.
 */
#include "app/SETTINGS.h"

#include <afxdlgs.h>
#include <windows.h>

#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoRegistry.h"
#include "app/TarsoSysvars.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KRegistrySettings.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "render/RESOLUTION_LISTENER.h"
#include "scene/FONT.h"

IMPLEMENT_SERIAL(SETTINGS, KOBJ, 1)
IMPLEMENT_KCLASS(SETTINGS, "setg")

namespace {

// The address of a command's function serves as its identity in actions, bindings and parameter
// errors, so all of them must name the same function.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

// The pointer is allocated once and never deleted, so no static destructor releases the settings
// at exit; ReleaseTarsoSettings does that explicitly.
KPTR<SETTINGS>& CurrentSettings() {
    static KPTR<SETTINGS>* current = new KPTR<SETTINGS>;
    return *current;
}

// The part a section of the registry holds, by the section's name.
KOBJ* SettingsPart(SETTINGS* settings, const char* section) {
    const CString name = section;
    if (name == "windows")
        return settings->m_windows;
    if (name == "toolbars")
        return settings->m_toolbars;
    // Any name other than the two above means the styles.
    return settings->m_styles;
}

BOOL ReadSection(SETTINGS* settings, const char* section) {
    return kobj_registry_read(SettingsPart(settings, section), section, HKEY_CURRENT_USER) != 0;
}

BOOL StoreSection(SETTINGS* settings, const char* section) {
    return kobj_registry_save(SettingsPart(settings, section), section, "", HKEY_CURRENT_USER) != 0;
}

// A window placement by the codes of the windows part: 1 shown normally with its normal
// rectangle, 2 maximized, 0 otherwise.
void RecordPlacement(CWnd* window, int32_t& state, KPTR<KBOX>& box) {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be filled in before the call.
    placement.length = sizeof placement;
    if (!window || !::GetWindowPlacement(window->GetSafeHwnd(), &placement))
        return;
    // Only a normal window updates the box. A maximized one changes just the state, so the last
    // normal rectangle is kept for restoring it.
    if (placement.showCmd == SW_SHOWNORMAL) {
        const RECT& r = placement.rcNormalPosition;
        box = new KBOX(r.left, r.top, r.right, r.bottom);
        state = 1;
    } else if (placement.showCmd == SW_SHOWMAXIMIZED) {
        state = 2;
    } else {
        state = 0;
    }
}

// MFC's own array, which its color dialogs share, so writing here changes the custom colors they
// offer. It has 16 entries, so STYLES::kColors must not exceed that.
COLORREF* CustomColors() { return CColorDialog::GetSavedCustomColors(); }

int SettingsScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int SettingsScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace

SETTINGS::SETTINGS() : KOBJ(KCLASS_RECORD(SETTINGS)), m_toolbars(new TOOLBARS), m_windows(new WINDOWS), m_styles(new STYLES) {}

SETTINGS::SETTINGS(const SETTINGS& other) : KOBJ(KCLASS_RECORD(SETTINGS)) { TakeContents(const_cast<SETTINGS*>(&other)); }

// Copies pointers, not parts: afterwards both objects share the same toolbars, windows and styles,
// and an edit through one shows in the other. The cast is unchecked, so the source must be a
// SETTINGS.
void SETTINGS::TakeContents(KOBJ* source) {
    const auto& o = *static_cast<SETTINGS*>(source);
    m_toolbars = o.m_toolbars;
    m_windows = o.m_windows;
    m_styles = o.m_styles;
}

BOOL SETTINGS::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const SETTINGS&>(other);
    return KOBJ::IsEqualData(other) && kobj_equal(m_toolbars, o.m_toolbars) && kobj_equal(m_windows, o.m_windows) &&
           kobj_equal(m_styles, o.m_styles);
}

// The order windows, toolbars, styles must match the parameters of cmd_settings, which the action
// calls.
ACTION* SETTINGS::MakeAction() {
    KVAL a[3];
    kval_set_object(m_windows, &a[0]);
    kval_set_object(m_toolbars, &a[1]);
    kval_set_object(m_styles, &a[2]);
    return make_action(ROUTINE(cmd_settings), a, 3);
}

// Only the current settings have an effect on the program, so replacing the contents of any other
// object applies nothing.
void SETTINGS::Apply(KOBJ* replacement) {
    if (this == CurrentSettings().Get())
        if (auto* next = dynamic_cast<SETTINGS*>(replacement))
            next->ApplyChanges();
}

// Sends the parts to the toolbar tips, the undoer, the presets document and the custom colors. A
// target that does not exist yet is skipped.
void SETTINGS::ApplyParts() {
    if (TARSO_FRAME* frame = GetMainFrame(); frame && frame->GetSafeHwnd())
        frame->SetBarTips(m_toolbars->m_tooltips);
    if (UNDOER* undoer = get_undoer()) {
        // Switches the undoer only when its state differs from the wanted one.
        if (m_toolbars->m_undoEnabled && !undoer->IsEnabled())
            undoer->Enable();
        else if (!m_toolbars->m_undoEnabled && undoer->IsEnabled())
            undoer->Disable();
    }
    if (PRESETS_DOC* presets = GetPresetsDoc(0)) {
        for (int i = 0; i < STYLES::kStyles; i++) {
            PRESETS_DOC::SetPresetFont(presets, i + 1, m_styles->m_fonts[i]);
            PRESETS_DOC::SetPresetLook(presets, i + 1, m_styles->m_looks[i]);
        }
        // Filling the presets from the settings is not a user's edit, so the document is marked
        // unchanged.
        presets->SetModified(FALSE);
    }
    COLORREF* colors = CustomColors();
    for (int i = 0; i < STYLES::kColors; i++)
        colors[i] = static_cast<COLORREF>(m_styles->m_colors[i]);
}

// Makes this object current just while its parts are applied, so code that asks for the settings
// meanwhile gets the new ones. The former pointer then comes back; a caller that wants this object
// to stay current must assign it afterwards. Without a main window nothing happens.
void SETTINGS::ApplyChanges() {
    if (!AfxGetMainWnd())
        return;
    KPTR<SETTINGS> previous = CurrentSettings();
    CurrentSettings() = this;
    ApplyParts();
    CurrentSettings() = previous;
}

// A recorded size of 0 means none was stored and never matches. Settings saved at 1024 by 768 do
// not match a 1280 by 1024 screen.
BOOL SETTINGS::MatchesScreen() const {
    return m_toolbars->m_cxscreen && m_toolbars->m_cyscreen && m_toolbars->m_cxscreen == SettingsScreenWidth() &&
           m_toolbars->m_cyscreen == SettingsScreenHeight();
}

BOOL SETTINGS::LoadFromRegistry() {
    // The toolbars come first because they hold the resolution and the screen size that the steps
    // below test.
    BOOL read = ReadSection(this, "toolbars");
    if (m_toolbars->m_resolution != 0)
        SetResolution(m_toolbars->m_resolution);
    // Window placements made on another screen would put windows off it.
    if (MatchesScreen())
        read = ReadSection(this, "windows") && read;
    // The read stands before the && so that it runs even after an earlier section failed. The
    // result is true only if every section tried was read; windows skipped for a different screen
    // do not count as a failure.
    return ReadSection(this, "styles") && read;
}

// Overwrites the parts with the program's present state. The screen size taken here is what
// MatchesScreen compares on the next load.
void SETTINGS::Refresh() {
    m_toolbars->m_cxscreen = SettingsScreenWidth();
    m_toolbars->m_cyscreen = SettingsScreenHeight();
    m_toolbars->m_resolution = GetPreference()->m_resolution;
    if (UNDOER* undoer = get_undoer())
        m_toolbars->m_undoEnabled = undoer->IsEnabled() ? 1 : 0;
    if (TARSO_FRAME* frame = GetMainFrame()) {
        // The tips as the view toolbar shows them.
        if (CToolBar* bar = frame->GetToolbar(2); bar && bar->GetSafeHwnd())
            m_toolbars->m_tooltips = (bar->GetBarStyle() & CBRS_TOOLTIPS) ? 1 : 0;
        // The bar layout is not held in the parts. SaveBarState writes it to the application's
        // profile at once, so even reading @settings stores it.
        CString section;
        load_string(section, 2444);
        frame->SaveBarState(section);
    }
    // Without a presets document the fonts and looks keep their earlier values.
    if (PRESETS_DOC* presets = GetPresetsDoc(0))
        for (int i = 0; i < STYLES::kStyles; i++) {
            m_styles->m_fonts[i] = PRESETS_DOC::GetPresetFont(presets, i + 1);
            m_styles->m_looks[i] = PRESETS_DOC::GetPresetLook(presets, i + 1);
        }
    const COLORREF* colors = CustomColors();
    for (int i = 0; i < STYLES::kColors; i++)
        m_styles->m_colors[i] = static_cast<int32_t>(colors[i]);
}

BOOL SETTINGS::SaveToRegistry() {
    Refresh();
    BOOL stored = StoreSection(this, "windows");
    // Each store runs before its && is evaluated, so one failed section does not stop the others
    // from being saved.
    stored = StoreSection(this, "toolbars") && stored;
    return StoreSection(this, "styles") && stored;
}

// The first call with force switches recording on for good; until then, calls with FALSE are
// ignored. Later moves and sizes then need no force.
void SETTINGS::RecordWindowPlacement(CWnd* window, BOOL force) {
    if (force)
        m_windows->m_graphicRecorded = 1;
    if (m_windows->m_graphicRecorded)
        RecordPlacement(window, m_windows->m_graphicWindow, m_windows->m_graphicBox);
}

void SETTINGS::RecordStylesWindowPlacement(CWnd* window, BOOL force) {
    if (force)
        m_windows->m_stylesRecorded = 1;
    if (m_windows->m_stylesRecorded)
        RecordPlacement(window, m_windows->m_stylesWindow, m_windows->m_stylesBox);
}

// Unlike the two recorders above, this one needs no switch. A minimized window is stored as normal
// with the rectangle it would be restored to, and a maximized one leaves the old box in place.
void SETTINGS::RecordBrowserPlacement(CWnd* window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!window || !::GetWindowPlacement(window->GetSafeHwnd(), &placement))
        return;
    if (placement.showCmd == SW_SHOWMAXIMIZED) {
        m_windows->m_browserWindow = 2;
        return;
    }
    const RECT& r = placement.rcNormalPosition;
    m_windows->m_browserBox = new KBOX(r.left, r.top, r.right, r.bottom);
    m_windows->m_browserWindow = 1;
}

// An all-zero rectangle tells the caller that no box has been recorded.
void SETTINGS::GetBrowserPlacement(CRect& rect, BOOL& maximized) const {
    const KBOX* box = m_windows->m_browserBox;
    rect = box ? CRect(box->m_left, box->m_top, box->m_right, box->m_bottom) : CRect(0, 0, 0, 0);
    maximized = m_windows->m_browserWindow == 2;
}

// Replaces the windows part with a default one, which also clears the recorded placements. Unless
// all is set, the startup state and the restore box are carried over.
void SETTINGS::ResetWindows(BOOL all) {
    // Holds the old part, which could otherwise be released when m_windows is replaced, before its
    // values are copied.
    KPTR<WINDOWS> previous = m_windows;
    KPTR<WINDOWS> made = dynamic_cast<WINDOWS*>(tarso_make_object("windows"));
    m_windows = made ? made.Get() : new WINDOWS;
    if (!all && previous) {
        m_windows->m_startupWindow = previous->m_startupWindow;
        m_windows->m_restoreBox = previous->m_restoreBox;
    }
}

// Returns the current settings, making them on the first call, so the result is never null.
SETTINGS* GetTarsoSettings() {
    if (SETTINGS* current = CurrentSettings())
        return current;
    KPTR<SETTINGS> made = dynamic_cast<SETTINGS*>(tarso_make_object("settings"));
    if (!made)
        made = new SETTINGS;
    made->ApplyChanges();
    // ApplyChanges has put back the null it found, so the object is made current by hand. Code
    // that asks for the settings during the load then gets this one instead of starting a second.
    CurrentSettings() = made;
    made->LoadFromRegistry();
    made->ApplyChanges();
    CurrentSettings() = made;
    return made;
}

void ReleaseTarsoSettings() { CurrentSettings() = nullptr; }

// Finds the startup state straight from the registry, without making the settings: 0 minimized, 1
// restored, 2 otherwise. The value is searched as text, so the word may stand anywhere in it. A
// missing section gives 0, but a missing value gives 2.
int ReadStartupWindowState() {
    HKEY key = RegistryQueryValue(HKEY_CURRENT_USER, "windows");
    if (!key)
        return 0;
    char text[2048] = "";
    DWORD size = sizeof text - 1, type = 0;
    const LSTATUS status = RegQueryValueEx(key, "startup_window", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    // Closed before the status is examined, so none of the returns below leaves the key open.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return 2;
    text[std::min<DWORD>(size, sizeof text - 1)] = 0;
    if (strstr(text, "minimized"))
        return 0;
    if (strstr(text, "restored"))
        return 1;
    return 2;
}

// Null before the first GetTarsoSettings and after a release, so callers must test it.
SETTINGS* GetTarsoSettingsIfMade() { return CurrentSettings(); }

// Only state 2 maximizes; 0 and 1 both give SW_SHOW.
int GetStartupShowCommand() {
    const int state = CurrentSettings() ? CurrentSettings()->m_windows->m_startupWindow : ReadStartupWindowState();
    return state == 2 ? SW_SHOWMAXIMIZED : SW_SHOW;
}

void SaveSettingsOnExit() {
    SETTINGS* settings = GetTarsoSettings();
    if (settings->GetSaveOnExit())
        settings->SaveToRegistry();
    PREFERENCE::Save();
    // Undo is switched off only after the save, because Refresh records whether the undoer is
    // enabled, and disabling it earlier would store it as off.
    if (UNDOER* undoer = get_undoer())
        undoer->Disable();
}

// A null argument keeps the default part made by the constructor. Parts that are given are used
// directly, not copied.
SETTINGS* cmd_settings(WINDOWS* windows, TOOLBARS* toolbars, STYLES* styles) {
    auto* s = new SETTINGS;
    if (windows)
        s->m_windows = windows;
    if (toolbars)
        s->m_toolbars = toolbars;
    if (styles)
        s->m_styles = styles;
    return s;
}

namespace {

// An object argument of the class, or null; another class is the parameter's error.
template <class T>
T* PartArgument(const void* routine, int index, const KVAL* value, const char* name) {
    KOBJ* object = k_object(value);
    T* typed = dynamic_cast<T*>(object);
    if (object && !typed)
        k_param_error(routine, index, "%s required", name);
    return typed;
}

int cmd_settings_wrapper(KVAL* a, int) {
    const void* r = ROUTINE(cmd_settings);
    // The arguments are read before the result replaces a[0], which is both the first argument and
    // the return slot.
    kval_set_object(cmd_settings(PartArgument<WINDOWS>(r, 0, &a[0], "WINDOWS"), PartArgument<TOOLBARS>(r, 1, &a[1], "TOOLBARS"),
                                 PartArgument<STYLES>(r, 2, &a[2], "STYLES")),
                    &a[0]);
    return 0;
}

// The eight arguments are four pairs, an integer state at each even index and its box, or null, at
// the odd index after it.
int cmd_windows_wrapper(KVAL* a, int) {
    const void* r = ROUTINE(cmd_windows);
    kval_set_object(cmd_windows(kval_int(&a[0]), PartArgument<KBOX>(r, 1, &a[1], "BOX"), kval_int(&a[2]),
                                PartArgument<KBOX>(r, 3, &a[3], "BOX"), kval_int(&a[4]),
                                PartArgument<KBOX>(r, 5, &a[5], "BOX"), kval_int(&a[6]),
                                PartArgument<KBOX>(r, 7, &a[7], "BOX")),
                    &a[0]);
    return 0;
}

int cmd_toolbars_wrapper(KVAL* a, int) {
    kval_set_object(cmd_toolbars(kval_int(&a[0]), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3]),
                                 kval_double(&a[4]), kval_int(&a[5])),
                    &a[0]);
    return 0;
}

int cmd_styles_wrapper(KVAL* a, int) {
    kval_set_object(cmd_styles(a), &a[0]);
    return 0;
}

int RestoreBoxDefault(KVAL* value, KPARAM*) {
    kval_set_object(default_restore_box(), value);
    return 1;
}

// @settings: the current settings, refreshed first.
int SettingsGet(KVAL* value, SYSVAR_DESC*) {
    SETTINGS* settings = GetTarsoSettings();
    settings->Refresh();
    kval_set_object(settings, value);
    return 1;
}

int SettingsSet(KVAL* value, SYSVAR_DESC*) {
    auto* settings = dynamic_cast<SETTINGS*>(value->Object());
    if (!settings)
        return 0;
    // ApplyChanges takes and drops a reference of its own. Without this hold, that could be the
    // last one, and the object would be gone before it becomes current.
    KPTR<SETTINGS> hold(settings);
    settings->ApplyChanges();
    // Must follow ApplyChanges, which ends by restoring the former settings.
    CurrentSettings() = settings;
    return 1;
}

// @windows, @toolbars, @styles: the parts of the current settings (a default part while there are
// none). Assigning only checks the class: the parts are changed by editing them in place.
template <class T>
int PartGet(KVAL* value, const char* text, T* (*part)(SETTINGS*)) {
    // Neither refreshes nor creates the settings, unlike SettingsGet, so the values are those last
    // recorded.
    if (SETTINGS* settings = CurrentSettings()) {
        kval_set_object(part(settings), value);
        return 1;
    }
    // This part belongs to no settings object, so editing it does not affect the program.
    kval_set_object(tarso_make_object(text), value);
    return 1;
}
WINDOWS* WindowsPart(SETTINGS* s) { return s->m_windows; }
TOOLBARS* ToolbarsPart(SETTINGS* s) { return s->m_toolbars; }
STYLES* StylesPart(SETTINGS* s) { return s->m_styles; }
int WindowsGet(KVAL* value, SYSVAR_DESC*) { return PartGet(value, "windows", WindowsPart); }
int ToolbarsGet(KVAL* value, SYSVAR_DESC*) { return PartGet(value, "toolbars", ToolbarsPart); }
int StylesGet(KVAL* value, SYSVAR_DESC*) { return PartGet(value, "styles", StylesPart); }
int WindowsSet(KVAL* value, SYSVAR_DESC*) { return dynamic_cast<WINDOWS*>(value->Object()) != nullptr; }
int ToolbarsSet(KVAL* value, SYSVAR_DESC*) { return dynamic_cast<TOOLBARS*>(value->Object()) != nullptr; }
int StylesSet(KVAL* value, SYSVAR_DESC*) { return dynamic_cast<STYLES*>(value->Object()) != nullptr; }

// The row of nulls ends the table.
const K_BINDING kSettingsBindings[] = {{"settings", cmd_settings_wrapper, ROUTINE(cmd_settings), nullptr},
                                       {"windows", cmd_windows_wrapper, ROUTINE(cmd_windows), nullptr},
                                       {"toolbars", cmd_toolbars_wrapper, ROUTINE(cmd_toolbars), nullptr},
                                       {"styles", cmd_styles_wrapper, ROUTINE(cmd_styles), nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

// The names settings, windows, toolbars and styles each serve twice, as a command that builds an
// object and as a sysvar that gives the current one.
void register_settings() {
    k_plug_commands(kSettingsBindings);
    k_plug_param_routines("windows", "restore_box", nullptr, RestoreBoxDefault);
    k_plug_sysvar("settings", SettingsGet, SettingsSet, nullptr);
    k_plug_sysvar("windows", WindowsGet, WindowsSet, nullptr);
    k_plug_sysvar("toolbars", ToolbarsGet, ToolbarsSet, nullptr);
    k_plug_sysvar("styles", StylesGet, StylesSet, nullptr);
}
