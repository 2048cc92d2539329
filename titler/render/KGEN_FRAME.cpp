#include "render/KGEN_FRAME.h"

#include "app/LAYOUT_LIST.h"
#include "app/SETTINGS.h"

IMPLEMENT_DYNCREATE(KGEN_FRAME, CHILD_FRAME)

BEGIN_MESSAGE_MAP(KGEN_FRAME, CHILD_FRAME)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_PARENTNOTIFY()
END_MESSAGE_MAP()

KGEN_FRAME::KGEN_FRAME() = default;

BOOL KGEN_FRAME::PreCreateWindow(CREATESTRUCT& cs) {
    // Whatever the template asks for, a title window has a dialog frame and no sizing border.
    cs.style = WS_CHILD | WS_DLGFRAME;
    return CMDIChildWnd::PreCreateWindow(cs);
}

void KGEN_FRAME::OnSize(UINT type, int cx, int cy) {
    CMDIChildWnd::OnSize(type, cx, cy);
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return;
    // The fit works on the real client area, not on the size given (the board settings call this
    // with a nominal size).
    RECT client;
    GetClientRect(&client);
    if (GetLayoutList()->FitRect(client)) {
        RECT window = client;
        CalcWindowRect(&window);
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(&placement);
        RECT& normal = placement.rcNormalPosition;
        normal.right = normal.left + (window.right - window.left);
        normal.bottom = normal.top + (window.bottom - window.top);
        placement.length = sizeof(WINDOWPLACEMENT);
        SetWindowPlacement(&placement);
    }
    GetTarsoSettings()->RecordWindowPlacement(this, 0);
}

void KGEN_FRAME::OnMove(int x, int y) {
    CMDIChildWnd::OnMove(x, y);
    GetTarsoSettings()->RecordWindowPlacement(this, 0);
}

void KGEN_FRAME::OnParentNotify(UINT message, LPARAM value) {
    if (LOWORD(message) == WM_LBUTTONDOWN)
        m_activationMark = 1;
    CMDIChildWnd::OnParentNotify(message, value);
}
