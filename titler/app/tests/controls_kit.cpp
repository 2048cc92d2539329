/*
 * Builds the windows that control tests run in and turns a button's drawing into pixels that can
 * be searched. SetUp makes main the application's main window, so prompts and commands sent there
 * end up in its vectors, and then creates the visible host that AddItem parents its children to.
 * Draw passes a button a hand-made draw request on a memory bitmap and copies out the result.
 * TearDown also copes with a SetUp that stopped halfway.
 */
#include "controls_kit.h"

#include <afxpriv.h>

#include "app/OWNERDRAW_BUTTON.h"
#include "plat/User.h"

LRESULT RecordingMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETMESSAGESTRING) {
        prompts.push_back(wParam);
        return 0;
    }
    // The whole wParam is kept, so the notification code in its high word is recorded with the id.
    // Returning here keeps the command from MFC's routing.
    if (message == WM_COMMAND) {
        commands.push_back(wParam);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

POINT Drawn::Find(COLORREF colour) const {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (At(x, y) == colour)
                return {x, y};
    return {-1, -1};
}

POINT Drawn::FindIn(COLORREF colour, const RECT& area) const {
    for (int y = area.top; y < area.bottom && y < height; y++)
        for (int x = area.left; x < area.right && x < width; x++)
            if (At(x, y) == colour)
                return {x, y};
    return {-1, -1};
}

void ControlsTest::SetUp() {
    DocsTest::SetUp();
    app = new CWinApp("TitleVexa");
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app->m_pMainWnd = &main;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), "controls",
                              WS_POPUP | WS_VISIBLE, CRect(40, 40, 440, 340), nullptr, 0));
}

void ControlsTest::TearDown() {
    if (host.GetSafeHwnd())
        host.DestroyWindow();
    // MFC posts a quit message when the application's main window is destroyed, so the link is cut
    // first.
    if (app)
        app->m_pMainWnd = nullptr;
    if (main.GetSafeHwnd())
        main.DestroyWindow();
    plat::user::PumpUntilIdle();
    delete app;
    app = nullptr;
    DocsTest::TearDown();
}

HWND ControlsTest::AddItem(const char* windowClass, const char* text, DWORD style, int id, int x, int y, int w,
                           int h) {
    // For a child window the menu argument carries the control id.
    return ::CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, host.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

SIZE ControlsTest::WindowSize(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

Drawn ControlsTest::Draw(OWNERDRAW_BUTTON& button, UINT state) {
    const SIZE size = WindowSize(button.m_hWnd);
    Drawn drawn;
    drawn.width = size.cx;
    drawn.height = size.cy;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(button.GetDlgCtrlID());
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = button.m_hWnd;
    item.hDC = dc;
    item.rcItem = {0, 0, size.cx, size.cy};
    button.DrawItem(&item);
    // Rows are pushed from the top, matching the y * width + x index in At().
    for (int y = 0; y < size.cy; y++)
        for (int x = 0; x < size.cx; x++)
            drawn.pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return drawn;
}
