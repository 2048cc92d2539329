#include "views/Tool.h"

#include "shell/ScreenLayout.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

namespace {

HBRUSH g_hToolBrush = NULL;

bool IsEditField(CWnd* control) {
    char name[16] = {};
    return control && control->GetSafeHwnd() && ::GetClassNameA(control->GetSafeHwnd(), name, sizeof name) &&
           ::lstrcmpiA(name, "Edit") == 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(Tool, ToolTipDlg)

BEGIN_MESSAGE_MAP(Tool, ToolTipDlg)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, Tool::OnToolTipText)
END_MESSAGE_MAP()

Tool::Tool(UINT templateId, CWnd* parent) : ToolTipDlg(templateId, parent) {}

Tool::~Tool() {
    // Any panel going away takes the shared brush with it; the next one to need it makes it again.
    if (g_hToolBrush) {
        ::DeleteObject(g_hToolBrush);
        g_hToolBrush = NULL;
    }
}

HBRUSH Tool::GetSharedBrush() { return g_hToolBrush; }

void Tool::Activate(bool activate, bool /*animated*/) {
    if (activate)
        Refresh();
}

BOOL Tool::OnInitDialog() {
    ToolTipDlg::OnInitDialog();
    EnableToolTips(TRUE);
    SetWindowText("Tool");
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT* r = layout->GetToolRect();
        SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    }
    ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL Tool::OnEraseBkgnd(CDC* dc) {
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(dc, &all);
    }
    return TRUE;
}

BOOL Tool::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return ToolTipFromControlId(header);
}

BOOL ToolTipFromControlId(NMHDR* header) { return DialogToolTipText(header); }

HBRUSH Tool::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // A disabled edit field (the comment without a clip) asks as a static text does, but it is no
    // text over the panel's picture: without a brush it would leave whatever covered it last (a
    // menu that closed over it) on the screen. It keeps the edit field's colours.
    if (kind == CTLCOLOR_STATIC && IsEditField(control))
        kind = CTLCOLOR_EDIT;
    if (kind == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    if (kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX) {
        if (XPalette* palette = GetAppPalette())
            palette->SelectInto(dc, FALSE);
        ScreenLayout* layout = GetScreenLayout();
        COLORREF text = layout ? layout->GetMediaToolColor3() : RGB(0, 0, 0);
        COLORREF back = layout ? layout->GetMediaToolColor4() : RGB(165, 194, 194);
        dc->SetTextColor(text);
        dc->SetBkColor(back);
        if (!g_hToolBrush)
            g_hToolBrush = ::CreateSolidBrush(back);
        return g_hToolBrush;
    }
    return ToolTipDlg::OnCtlColor(dc, control, kind);
}
