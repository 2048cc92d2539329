// The video renderer: uncompressed RGB frames shown in a window of the desktop, which a thread of
// the renderer owns and paints. IVideoWindow places and styles that window.
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "dshow/NoTypeInfo.h"
#include "BaseRenderer.h"
#include "amvideo.h"
#include "control.h"
#include "objbase.h"
#include "plat/Com.h"
#include "windows.h"

namespace dshow_impl {
namespace {

const char kWindowClass[] = "KavloVideoRenderer";
const UINT kPaintFrame = WM_APP + 1;  // sent by the streaming thread: show the new frame now
// Posted by the destructor, because a window can be destroyed only by the thread that created it.
const UINT kQuit = WM_APP + 2;

// Frames and window calls come from the caller's threads, while painting happens on m_thread,
// which is started by the first call that needs the window. Present copies a frame into m_frame
// and sends kPaintFrame; WindowProc then reaches Paint, which draws the copy. m_frameLock guards
// the frame and its header between these threads, and m_windowLock makes sure a single window is
// created.
class VideoRenderer final : public BaseRenderer, public NoTypeInfo<IVideoWindow> {
public:
    DECLARE_IUNKNOWN

    VideoRenderer(LPUNKNOWN pUnk, HRESULT*) : BaseRenderer("Video renderer", pUnk, CLSID_VideoRenderer, u"Input") {}

    // Normal shutdown runs kQuit, DestroyWindow, WM_DESTROY, WM_QUIT, and then the message loop
    // ends. The join must come before the members go, since the window's thread uses this object
    // until it leaves the loop.
    ~VideoRenderer() override {
        if (m_thread.joinable()) {
            // The owner may have destroyed the window with itself: then the thread is told directly.
            if (!IsWindow(m_window) || !PostMessageA(m_window, kQuit, 0, 0))
                PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
            m_thread.join();
        }
    }

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* r = new (std::nothrow) VideoRenderer(pUnk, phr);
        if (!r && phr)
            *phr = E_OUTOFMEMORY;
        return r;
    }

    // Adds IVideoWindow to what the base class answers for.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IVideoWindow)
            return GetInterface(static_cast<IVideoWindow*>(this), ppv);
        return BaseRenderer::NonDelegatingQueryInterface(riid, ppv);
    }

    HWND Window() { return EnsureWindow(); }

    // ---- IVideoWindow ------------------------------------------------------------------------------
    STDMETHODIMP put_Caption(BSTR strCaption) override {
        // The window text is set through the ANSI call, so each UTF-16 unit from 256 up becomes
        // '?'; a character stored as a surrogate pair gives two. A null string sets an empty
        // caption.
        std::string text;
        for (const OLECHAR* p = strCaption; p && *p; ++p)
            text.push_back(*p < 256 ? char(*p) : '?');
        SetWindowTextA(EnsureWindow(), text.c_str());
        return S_OK;
    }
    STDMETHODIMP get_Caption(BSTR* strCaption) override {
        if (!strCaption)
            return E_POINTER;
        // Longer captions are cut to 255 characters plus the terminator. The returned string is a
        // new BSTR that the caller must free.
        char text[256] = {};
        GetWindowTextA(EnsureWindow(), text, sizeof text);
        std::u16string wide(text, text + std::strlen(text));
        *strCaption = SysAllocString(wide.c_str());
        return S_OK;
    }
    STDMETHODIMP put_WindowStyle(long style) override {
        // The caller chooses the frame; visibility and state stay the window's own.
        const LONG keep = LONG(GetWindowLongA(EnsureWindow(), GWL_STYLE) & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE));
        // State bits are refused here, not masked out, so the bits in keep are the only ones that
        // can reach the new style. A refused call has still created the window.
        if (style & (WS_DISABLED | WS_ICONIC | WS_MAXIMIZE | WS_VISIBLE))
            return E_INVALIDARG;
        SetWindowLongA(m_window, GWL_STYLE, style | keep);
        // Windows caches the frame, so a style change needs SWP_FRAMECHANGED to take effect;
        // position, size, order and focus stay as they are.
        SetWindowPos(m_window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
        return S_OK;
    }
    STDMETHODIMP get_WindowStyle(long* style) override {
        if (!style)
            return E_POINTER;
        *style = long(GetWindowLongA(EnsureWindow(), GWL_STYLE));
        return S_OK;
    }
    STDMETHODIMP put_WindowStyleEx(long style) override {
        SetWindowLongA(EnsureWindow(), GWL_EXSTYLE, style);
        return S_OK;
    }
    STDMETHODIMP get_WindowStyleEx(long* style) override {
        if (!style)
            return E_POINTER;
        *style = long(GetWindowLongA(EnsureWindow(), GWL_EXSTYLE));
        return S_OK;
    }
    // Read by OnActive only, so a change does not show or hide the window at once.
    STDMETHODIMP put_AutoShow(long on) override {
        m_autoShow = on != OAFALSE;
        return S_OK;
    }
    STDMETHODIMP get_AutoShow(long* on) override {
        if (!on)
            return E_POINTER;
        *on = m_autoShow ? OATRUE : OAFALSE;
        return S_OK;
    }
    STDMETHODIMP put_WindowState(long state) override {
        ShowWindow(EnsureWindow(), int(state));
        return S_OK;
    }
    STDMETHODIMP get_WindowState(long* state) override {
        if (!state)
            return E_POINTER;
        // The order of the tests matters: a minimized or maximized window normally counts as
        // visible too, so testing visibility first would report SW_SHOW for it.
        HWND w = EnsureWindow();
        *state = IsIconic(w) ? SW_MINIMIZE : IsZoomed(w) ? SW_MAXIMIZE : IsWindowVisible(w) ? SW_SHOW : SW_HIDE;
        return S_OK;
    }
    STDMETHODIMP put_BackgroundPalette(long on) override {
        m_backgroundPalette = on != OAFALSE;
        return S_OK;
    }
    STDMETHODIMP get_BackgroundPalette(long* on) override {
        if (!on)
            return E_POINTER;
        *on = m_backgroundPalette ? OATRUE : OAFALSE;
        return S_OK;
    }
    STDMETHODIMP put_Visible(long on) override {
        // Showing does not activate, so the keyboard focus stays where it was.
        ShowWindow(EnsureWindow(), on != OAFALSE ? SW_SHOWNOACTIVATE : SW_HIDE);
        return S_OK;
    }
    STDMETHODIMP get_Visible(long* on) override {
        if (!on)
            return E_POINTER;
        *on = IsWindowVisible(EnsureWindow()) ? OATRUE : OAFALSE;
        return S_OK;
    }
    // The single-coordinate setters and getters pass one pointer in the order left, top, width,
    // height; Move keeps the current value for each null, and Get skips it.
    STDMETHODIMP put_Left(long v) override { return Move(&v, nullptr, nullptr, nullptr); }
    STDMETHODIMP get_Left(long* v) override { return Get(v, nullptr, nullptr, nullptr); }
    STDMETHODIMP put_Width(long v) override { return Move(nullptr, nullptr, &v, nullptr); }
    STDMETHODIMP get_Width(long* v) override { return Get(nullptr, nullptr, v, nullptr); }
    STDMETHODIMP put_Top(long v) override { return Move(nullptr, &v, nullptr, nullptr); }
    STDMETHODIMP get_Top(long* v) override { return Get(nullptr, v, nullptr, nullptr); }
    STDMETHODIMP put_Height(long v) override { return Move(nullptr, nullptr, nullptr, &v); }
    STDMETHODIMP get_Height(long* v) override { return Get(nullptr, nullptr, nullptr, v); }
    STDMETHODIMP put_Owner(OAHWND owner) override {
        HWND w = EnsureWindow();
        m_owner = reinterpret_cast<HWND>(owner);
        // SetParent leaves the WS_CHILD style alone, so a caller who wants a real child window
        // also sets it through put_WindowStyle. A null owner puts the window back on the desktop.
        SetParent(w, m_owner);
        return S_OK;
    }
    STDMETHODIMP get_Owner(OAHWND* owner) override {
        if (!owner)
            return E_POINTER;
        *owner = reinterpret_cast<OAHWND>(m_owner);
        return S_OK;
    }
    STDMETHODIMP put_MessageDrain(OAHWND drain) override {
        // WindowProc posts keyboard messages to this window instead of handling them; null ends
        // the forwarding.
        m_drain = reinterpret_cast<HWND>(drain);
        return S_OK;
    }
    STDMETHODIMP get_MessageDrain(OAHWND* drain) override {
        if (!drain)
            return E_POINTER;
        *drain = reinterpret_cast<OAHWND>(m_drain);
        return S_OK;
    }
    STDMETHODIMP get_BorderColor(long* color) override {
        if (!color)
            return E_POINTER;
        *color = long(m_border);
        return S_OK;
    }
    STDMETHODIMP put_BorderColor(long color) override {
        m_border = COLORREF(color);
        // The colour fills the window only while no frame is held. If there is no window yet, none
        // is created: its first paint will pick the colour up.
        if (m_window)
            InvalidateRect(m_window, nullptr, FALSE);
        return S_OK;
    }
    STDMETHODIMP get_FullScreenMode(long* mode) override {
        if (!mode)
            return E_POINTER;
        *mode = OAFALSE;
        return S_OK;
    }
    // Only switching full screen off succeeds, which matches the constant OAFALSE from the getter.
    STDMETHODIMP put_FullScreenMode(long mode) override { return mode == OAFALSE ? S_OK : E_NOTIMPL; }
    STDMETHODIMP SetWindowForeground(long focus) override {
        // Raises the window in either case; a nonzero focus also lets it be activated.
        SetWindowPos(EnsureWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (focus ? 0 : SWP_NOACTIVATE));
        return S_OK;
    }
    STDMETHODIMP NotifyOwnerMessage(OAHWND, long, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetWindowPosition(long left, long top, long width, long height) override {
        // Left and top may be negative, as on a monitor left of the main one; only the size is
        // checked.
        if (width < 0 || height < 0)
            return E_INVALIDARG;
        SetWindowPos(EnsureWindow(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    STDMETHODIMP GetWindowPosition(long* left, long* top, long* width, long* height) override {
        if (!left || !top || !width || !height)
            return E_POINTER;
        // Get accepts null pointers, so the demand for all four is made before it.
        return Get(left, top, width, height);
    }
    STDMETHODIMP GetMinIdealImageSize(long* width, long* height) override { return ImageSize(width, height); }
    STDMETHODIMP GetMaxIdealImageSize(long* width, long* height) override { return ImageSize(width, height); }
    STDMETHODIMP GetRestorePosition(long* left, long* top, long* width, long* height) override {
        return GetWindowPosition(left, top, width, height);
    }
    STDMETHODIMP HideCursor(long hide) override {
        m_cursorHidden = hide != OAFALSE;
        return S_OK;
    }
    STDMETHODIMP IsCursorHidden(long* hidden) override {
        if (!hidden)
            return E_POINTER;
        *hidden = m_cursorHidden ? OATRUE : OAFALSE;
        return S_OK;
    }

protected:
    // What passes here is what the rest of the class relies on: OnConnect reads the format block
    // untested, and Paint needs a header that requires no masks or colour table.
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        if (*pmt->Type() != MEDIATYPE_Video || *pmt->FormatType() != FORMAT_VideoInfo ||
            pmt->FormatLength() < sizeof(VIDEOINFOHEADER) || !pmt->Format())
            return E_FAIL;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format());
        const BITMAPINFOHEADER& bih = vih->bmiHeader;
        // Height may be negative, meaning top-down rows. The limit keeps the image size within a
        // 32-bit long: 8192 * 8192 * 4 is 268435456 bytes.
        if (bih.biWidth <= 0 || bih.biHeight == 0 || bih.biWidth > 8192 || std::abs(bih.biHeight) > 8192)
            return E_FAIL;
        // BI_RGB alone is taken, so 16 bits means 5-5-5 here; a 5-6-5 type with BI_BITFIELDS is
        // refused.
        if (bih.biCompression != BI_RGB || (bih.biBitCount != 16 && bih.biBitCount != 24 && bih.biBitCount != 32))
            return E_FAIL;
        // The subtype must agree with the header, since painting goes by the header alone.
        if (*pmt->Subtype() != GetBitmapSubtype(&bih))
            return E_FAIL;
        return S_OK;
    }

    HRESULT OnConnect(const CMediaType& mt) override {
        // The lock order is m_frameLock, then m_windowLock inside EnsureWindow. The new thread
        // takes neither before it signals, so waiting for it here does not deadlock.
        std::lock_guard g(m_frameLock);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
        m_header = vih->bmiHeader;
        // Computed afresh because a BI_RGB header may carry 0 here, and Present uses this value as
        // the number of bytes to copy.
        m_header.biSizeImage = DIBSIZE(m_header);
        // A frame kept from an earlier connection has the old layout; drawn with the new header it
        // could be read past its end.
        m_frame.clear();
        EnsureWindow();
        return S_OK;
    }

    void OnActive() override {
        // With AutoShow off or the input unconnected, the window stays as it is.
        if (m_autoShow && m_pInputPin->IsConnected()) {
            HWND w = EnsureWindow();
            if (!IsWindowVisible(w))
                ShowWindow(w, SW_SHOWNOACTIVATE);
        }
    }

    HRESULT Present(IMediaSample* pSample, bool, plat::dshow::RenderedSample& record) override {
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        const long length = pSample->GetActualDataLength();
        // The hash covers the whole sample and is recorded before the size test, so a short frame
        // has one as well.
        record.hash = plat::dshow::HashBytes(data, size_t(length));
        {
            // The lock must be released before the SendMessageA below: that call waits for Paint,
            // which takes the same lock on the window's thread.
            std::lock_guard g(m_frameLock);
            if (length < long(m_header.biSizeImage))
                return VFW_E_BUFFER_OVERFLOW;  // a short frame is not shown
            // Copied because the sample's buffer goes back after this call, while later repaints
            // still need the picture. Bytes beyond the image size are ignored.
            m_frame.assign(data, data + m_header.biSizeImage);
        }
        // The window's thread paints it before the sample goes back. A window nobody sees (hidden,
        // or inside a hidden owner) is not painted now: it shows the kept frame when it is next
        // painted, as it comes into view.
        if (m_window && IsWindowVisible(m_window))
            SendMessageA(m_window, kPaintFrame, 0, 0);
        return S_OK;
    }

private:
    HWND EnsureWindow() {
        // Held through the wait, so that two first callers at once do not start two threads.
        std::lock_guard g(m_windowLock);
        if (m_window)
            return m_window;
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, ready] { WindowThread(ready); });
        // The thread sets m_window and m_threadId before it signals, so both can be used after
        // this wait.
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
        return m_window;
    }

    void WindowThread(HANDLE ready) {
        static std::once_flag registered;
        // A window class is registered once per process, however many renderers there are.
        std::call_once(registered, [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &VideoRenderer::WindowProc;
            wc.lpszClassName = kWindowClass;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            RegisterClassA(&wc);
        });
        m_threadId = GetCurrentThreadId();
        // Created without WS_VISIBLE, so it stays hidden until OnActive or a caller shows it.
        m_window = CreateWindowExA(0, kWindowClass, "Video Renderer", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 240, 180, nullptr, nullptr, nullptr, this);
        // Messages sent during creation arrive before this line and find a null self, which is why
        // WindowProc tests for it.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetEvent(ready);
        MSG msg;
        // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<VideoRenderer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also marks the area as painted; without it Windows would keep sending
            // WM_PAINT, so it is called even when self is null.
            HDC dc = BeginPaint(hwnd, &ps);
            if (self)
                self->Paint(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Claims the erasing is done: Paint covers the whole client area, and a background
            // drawn first would flicker.
            return 1;
        case kPaintFrame:
            InvalidateRect(hwnd, nullptr, FALSE);
            // Forces WM_PAINT now rather than when the queue is empty, so the frame is drawn
            // before the sender's SendMessageA returns.
            UpdateWindow(hwnd);
            return 0;
        case kQuit:
            DestroyWindow(hwnd);
            return 0;
        case WM_CLOSE:
            // The user closing the window hides it; the graph owns it.
            ShowWindow(hwnd, SW_HIDE);
            return 0;
        case WM_DESTROY:
            // Also reached when an owner window takes this one down with it, so the thread ends in
            // that case too.
            if (self)
                PostThreadMessageA(self->m_threadId, WM_QUIT, 0, 0);
            return 0;
        default:
            if (self && self->m_drain && (msg >= WM_KEYFIRST && msg <= WM_KEYLAST))
                return PostMessageA(self->m_drain, msg, wp, lp);
            return DefWindowProcA(hwnd, msg, wp, lp);
        }
    }

    void Paint(HWND hwnd, HDC dc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Held for the whole drawing, so that Present cannot replace the pixels meanwhile.
        std::lock_guard g(m_frameLock);
        if (m_frame.empty()) {
            HBRUSH b = CreateSolidBrush(m_border);
            FillRect(dc, &rc, b);
            DeleteObject(b);
            return;
        }
        BITMAPINFO bmi{};
        bmi.bmiHeader = m_header;
        // Stretches the full image over the client area without keeping its proportions: 320 x 240
        // in a 640 x 240 area comes out twice as wide. The sign of biHeight stays in the header
        // and tells GDI the row order.
        StretchDIBits(dc, 0, 0, rc.right, rc.bottom, 0, 0, m_header.biWidth, std::abs(m_header.biHeight),
                      m_frame.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
    }

    // Null means unchanged. For a window at 100, 50 sized 240 x 180, setting left to 10 calls
    // SetWindowPosition(10, 50, 240, 180).
    HRESULT Move(long* left, long* top, long* width, long* height) {
        long l, t, w, h;
        Get(&l, &t, &w, &h);
        if ((width && *width < 0) || (height && *height < 0))
            return E_INVALIDARG;
        return SetWindowPosition(left ? *left : l, top ? *top : t, width ? *width : w, height ? *height : h);
    }

    HRESULT Get(long* left, long* top, long* width, long* height) {
        HWND w = EnsureWindow();
        RECT r;
        GetWindowRect(w, &r);
        if (HWND parent = GetParent(w)) {
            // A child's position is in its parent's client area.
            POINT p{r.left, r.top};
            // SetWindowPos takes a child's position in these same coordinates, so Move can hand
            // the values back. With the parent's client area at 200, 100 on the screen, a child at
            // 210, 130 gives 10, 30.
            ScreenToClient(parent, &p);
            r = {p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
        }
        if (left)
            *left = r.left;
        if (top)
            *top = r.top;
        if (width)
            *width = r.right - r.left;
        if (height)
            *height = r.bottom - r.top;
        return S_OK;
    }

    // Serves as both the smallest and the largest ideal size: the connected video's own, with the
    // height made positive.
    HRESULT ImageSize(long* width, long* height) {
        if (!width || !height)
            return E_POINTER;
        std::lock_guard g(m_frameLock);
        if (!m_pInputPin->IsConnected())
            return VFW_E_NOT_CONNECTED;
        *width = m_header.biWidth;
        *height = std::abs(m_header.biHeight);
        return S_OK;
    }

    std::mutex m_windowLock;
    std::thread m_thread;
    // Lets WM_QUIT reach the thread even when its window is gone.
    DWORD m_threadId = 0;
    HWND m_window = nullptr;
    HWND m_owner = nullptr;
    HWND m_drain = nullptr;
    bool m_autoShow = true;
    bool m_backgroundPalette = false;
    bool m_cursorHidden = false;
    COLORREF m_border = RGB(0, 0, 0);
    std::mutex m_frameLock;
    BITMAPINFOHEADER m_header{};
    // Either empty, before the first frame of a connection, or exactly m_header.biSizeImage bytes.
    std::vector<BYTE> m_frame;
};

plat::com::ClassRegistration g_videoRendererClass(CLSID_VideoRenderer, &VideoRenderer::CreateInstance);

}  // namespace
}  // namespace dshow_impl

namespace plat::dshow {
// Gives null for a null pointer or another kind of filter. For a renderer without a window yet,
// the call creates it.
HWND VideoRendererWindow(IBaseFilter* renderer) {
    auto* r = dynamic_cast<dshow_impl::VideoRenderer*>(renderer);
    return r ? r->Window() : nullptr;
}
}  // namespace plat::dshow
