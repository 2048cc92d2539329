// SETTINGS: the per-user settings of the title designer kept between runs (K class 'setg'): a
// WINDOWS, a TOOLBARS and a STYLES part, each stored in a section of the per-user registry key,
// one string value per parameter of its command. Read at start, stored at exit when asked.
#pragma once
#include <afxwin.h>

#include "app/STYLES.h"
#include "app/TOOLBARS.h"
#include "app/WINDOWS.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"

class SETTINGS : public KOBJ {
    DECLARE_SERIAL(SETTINGS)
    DECLARE_KCLASS(SETTINGS)
public:
    // Three empty parts.
    SETTINGS();
    // Copies share the parts.
    SETTINGS(const SETTINGS& other);

    ACTION* MakeAction() override;
    // Called by edit: when this is the current settings, the replacement is applied.
    void Apply(KOBJ* replacement) override;
    KOBJ* Dup() const override { return new SETTINGS(*this); }
    void TakeContents(KOBJ* source) override;

    // With a main window, and this object current for the while: the toolbars part (the control
    // bars, undo on or off) and the styles part (the presets, the custom colours) take effect.
    void ApplyChanges();
    // The toolbars section; the canvas resolution stored with it; the windows section only when
    // it was stored on a screen of this size; the styles section. The AND of the reads.
    BOOL LoadFromRegistry();
    // Refreshed, then the windows, toolbars and styles sections; the AND of the three stores.
    BOOL SaveToRegistry();
    // The screen size, resolution, undo state and tool tips, and the presets and custom colours,
    // taken from the program as it is now.
    void Refresh();
    // The toolbars were stored on a screen of this size.
    BOOL MatchesScreen() const;

    // ---- window placements ----
    void SetStartupWindow(int state) { m_windows->m_startupWindow = state; }
    KBOX* GetRestoreBox() const { return m_windows->m_restoreBox; }
    void SetRestoreBox(KBOX* box) { m_windows->m_restoreBox = box; }
    // With force the window's placements may be recorded from now on; until then nothing is
    // recorded. Shown normally: its normal rectangle and 1; maximized: 2; otherwise 0.
    void RecordWindowPlacement(CWnd* window, BOOL force);
    void RecordStylesWindowPlacement(CWnd* window, BOOL force);
    // Maximized: 2; else the normal rectangle and 1.
    void RecordBrowserPlacement(CWnd* window);
    // The box (empty when none) and whether the browser was maximized.
    void GetBrowserPlacement(CRect& rect, BOOL& maximized) const;
    // A new default windows part; unless all, the main window's state and box are kept.
    void ResetWindows(BOOL all);

    // ---- toolbars ----
    BOOL GetTooltips() const { return m_toolbars->m_tooltips; }
    void SetTooltips(BOOL on) { m_toolbars->m_tooltips = on ? 1 : 0; }
    BOOL GetSaveOnExit() const { return m_toolbars->m_saveSettingsOnExit; }
    BOOL IsUndoEnabled() const { return m_toolbars->m_undoEnabled; }
    void SetUndoEnabled(BOOL on) { m_toolbars->m_undoEnabled = on ? 1 : 0; }

    KPTR<TOOLBARS> m_toolbars;
    KPTR<WINDOWS> m_windows;
    KPTR<STYLES> m_styles;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    void ApplyParts();
};

// The current settings: made from the command's defaults and loaded from the registry on first
// use.
SETTINGS* GetTarsoSettings();
// The current settings, or null while none were made yet.
SETTINGS* GetTarsoSettingsIfMade();
// Lets go of the current settings (at exit); the next GetTarsoSettings makes them anew.
void ReleaseTarsoSettings();
// The show command of the main window at start: 3 (maximized) or 5 (shown).
int GetStartupShowCommand();
// The main window's state stored in the windows section, read straight from the registry: 0
// without the key, 2 without a text value, else by the text (minimized 0, restored 1, else 2).
int ReadStartupWindowState();
// At exit: the settings are stored when asked, then the preferences (which store nothing); undo
// goes off.
void SaveSettingsOnExit();

SETTINGS* cmd_settings(WINDOWS* windows, TOOLBARS* toolbars, STYLES* styles);
// The settings commands and @settings, @windows, @toolbars, @styles.
void register_settings();
