/*
 * Holds back the idle-time pane updates while documents have work to do, with a flag that lets one
 * direct call through, and paints a static text without erasing what lies behind it.
 */
#include "app/STATUS_BAR.h"

#include <afxwin.h>

#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"

IMPLEMENT_DYNAMIC(STATUS_BAR, CStatusBar)

BEGIN_MESSAGE_MAP(STATUS_BAR, CStatusBar)
END_MESSAGE_MAP()

void STATUS_BAR::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    if (m_forcedUpdate || !TARSO_APP::AnyDocNeedsIdle())
        CStatusBar::OnUpdateCmdUI(target, disableIfNoHandler);
}

void STATUS_BAR::UpdatePanes() {
    // Without the flag the call below would be skipped whenever a document needs idle work.
    m_forcedUpdate = 1;
    if (TARSO_FRAME* frame = GetMainFrame())
        OnUpdateCmdUI(frame, TRUE);
    m_forcedUpdate = 0;
}

IMPLEMENT_DYNCREATE(STATIC_CLEAR_BGD, CStatic)

BEGIN_MESSAGE_MAP(STATIC_CLEAR_BGD, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL STATIC_CLEAR_BGD::Subclass(UINT controlId, CWnd* parent) {
    SubclassDlgItem(controlId, parent);
    return TRUE;
}

void STATIC_CLEAR_BGD::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CString text;
    GetWindowText(text);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_textColor);
    // With no font set, the device context's own font is used and nothing has to be selected back.
    CFont* old = m_font ? dc.SelectObject(m_font) : nullptr;
    dc.DrawText(text, &client, DT_LEFT | DT_TOP);
    if (old)
        dc.SelectObject(old);
}
