// Window layouts: named lists of items, each choosing document windows (by type, channel, number
// and visibility) and giving them a rectangle in the main frame's client area. The working list
// holds the built-in "Graphic Compose" layout; view_show and view_hide show and hide the windows
// of one kind through it. Layouts live in memory only.
#pragma once
#include <afxwin.h>

#include <vector>

#include "lang/KOBJ.h"
#include "lang/KPTR.h"

class CHILD_FRAME;
class TARSO_DOC;

class LAYOUT_ITEM : public KOBJ {
    DECLARE_SERIAL(LAYOUT_ITEM)
    DECLARE_KCLASS(LAYOUT_ITEM)
public:
    // The empty item: type -1, empty rect, any channel, every window.
    LAYOUT_ITEM();
    LAYOUT_ITEM(int type, const RECT& rect, int channel, int which, int number, int all);
    ACTION* MakeAction() override { return nullptr; }

    BOOL Matches(TARSO_DOC* doc, CWnd* frame = nullptr) const;
    BOOL MatchesFrame(CHILD_FRAME* frame) const;
    // Some window matches when which is taken as 1.
    BOOL HasWindow() const;
    // A document of the item's type (titles for -5 and -6) in its channel; null when it fails.
    TARSO_DOC* CreateDocument() const;
    int CountWindows() const;
    void ShowWindows(BOOL show) const;
    // Places the matching windows that belong to the layout, each one caption button further
    // right and down than the one above it.
    void Arrange() const;

    int32_t m_type = -1;
    RECT m_rect = {0, 0, 0, 0};
    int32_t m_channel = 2;
    int32_t m_which = 1;
    int32_t m_number = 0;
    int32_t m_all = 0;
};

class LAYOUT : public KOBJ {
    DECLARE_SERIAL(LAYOUT)
    DECLARE_KCLASS(LAYOUT)
public:
    LAYOUT();
    ACTION* MakeAction() override { return nullptr; }

    void EnsureWindows();
    void MarkWindows();
    void ArrangeAll();
    void ShowMarkedWindows();
    BOOL ActivateLast();
    void ActivateFirstVisible();

    CString m_name;
    int32_t m_activateLast = 0;
    std::vector<KPTR<LAYOUT_ITEM>> m_items;
};

class LAYOUT_LIST : public KOBJ {
    DECLARE_SERIAL(LAYOUT_LIST)
    DECLARE_KCLASS(LAYOUT_LIST)
public:
    LAYOUT_LIST();
    ACTION* MakeAction() override { return nullptr; }

    // All rectangles from the client area and the canvas aspect, and a new "Graphic Compose" in
    // slot 0; with keepName the current name stays.
    void RecalcLayout(BOOL keepName);
    // Shrinks a frame rectangle to the canvas aspect; whether it changed.
    BOOL FitRect(RECT& rect) const;
    void ApplyCurrentLayout();
    void SwitchLayout();
    void ShowView(int type, BOOL show, BOOL activate, int channel, int which, int number, int all);
    BOOL IsSwitching() const { return m_switching; }
    LAYOUT* FindLayout(const char* name) const;

    CString m_currentName;
    std::vector<KPTR<LAYOUT>> m_layouts;
    TARSO_DOC* m_remembered = nullptr;
    CRect m_clientRect;
    CRect m_graphicRect;
    CRect m_graphicClientRect;
    CRect m_presetsRect;
    CRect m_styleRect;
    int32_t m_switching = 0;
};

// The working list, made on first use.
LAYOUT_LIST* GetLayoutList();
// Dropped at exit (and by tests): the next GetLayoutList builds it anew.
void ReleaseLayoutList();

// The command target of the two window menu commands (program window 34143, presets 34006).
class LAYOUT_COMMANDS : public CCmdTarget {
public:
protected:
    afx_msg void OnProgramWindow();
    afx_msg void OnUpdateProgramWindow(CCmdUI* cmd);
    afx_msg void OnPresetsWindow();
    afx_msg void OnUpdatePresetsWindow(CCmdUI* cmd);
    afx_msg void OnMacroWindow();
    afx_msg void OnUpdateMacroWindow(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()
};

int cmd_view_show(int type, int number, int channel, int all, int activate);
int cmd_view_hide(int type, int number, int channel, int all);
int cmd_window(int function, const char* layout);
// Whether view_show last showed and view_hide has not since hidden windows of the type.
BOOL view_shown(int type);
// view_show, view_hide, window and @layout_list.
void register_layout_commands();
