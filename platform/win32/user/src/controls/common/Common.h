// What the common controls share: their state behind the window bytes, notifications to the
// parent, fonts and a few drawing helpers in the classic grey look.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "commctrl.h"
#include "windows.h"

namespace plat::cc {

// ---- window procedures, registered as built-in classes by Init.cpp --------------------------------
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StatusBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolbarProc(HWND, UINT, WPARAM, LPARAM);

// The default handling of every control: DefWindowProc, with the arrow cursor over the client.
LRESULT DefControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- per-window state -----------------------------------------------------------------------------
// Every control keeps one C++ object behind the first pointer of its window bytes, made on
// WM_NCCREATE and deleted on WM_NCDESTROY.
constexpr int kWndExtra = static_cast<int>(sizeof(void*));

template <class T>
T* StateOf(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}
inline void SetStateOf(HWND hwnd, void* state) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
}

// Runs the control's procedure with its state made at WM_NCCREATE and released after
// WM_NCDESTROY; messages before creation or after destruction go to DefWindowProc.
template <class T, LRESULT (T::*Handle)(UINT, WPARAM, LPARAM)>
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    T* self = StateOf<T>(hwnd);
    if (!self) {
        if (msg != WM_NCCREATE)
            return DefControlProc(hwnd, msg, wParam, lParam);
        self = new T(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
        SetStateOf(hwnd, self);
    }
    if (msg == WM_NCDESTROY) {
        LRESULT r = (self->*Handle)(msg, wParam, lParam);
        SetStateOf(hwnd, nullptr);
        delete self;
        return r;
    }
    return (self->*Handle)(msg, wParam, lParam);
}

// ---- notifications --------------------------------------------------------------------------------
inline UINT_PTR ControlId(HWND hwnd) {
    return static_cast<UINT_PTR>(GetWindowLongPtrA(hwnd, GWL_ID));
}
// Fills the header (from, its id, code) and sends WM_NOTIFY to target; 0 without a target.
inline LRESULT Notify(HWND target, HWND from, UINT code, NMHDR* hdr) {
    hdr->hwndFrom = from;
    hdr->idFrom = ControlId(from);
    hdr->code = code;
    if (!target || !IsWindow(target))
        return 0;
    return SendMessageA(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}
inline LRESULT NotifyParent(HWND from, UINT code, NMHDR* hdr) {
    return Notify(GetParent(from), from, code, hdr);
}
inline LRESULT NotifySimple(HWND from, UINT code) {
    NMHDR h{};
    return NotifyParent(from, code, &h);
}

// ---- fonts and text -------------------------------------------------------------------------------
inline HFONT FontOrDefault(HFONT font) {
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}
// Height of a line of text in the font (the text layer's tmHeight).
int LineHeight(HFONT font);
// Width and height of one line of text in the font.
SIZE TextExtent(HFONT font, const std::string& text);
// The extent of a label whose '&' marks a mnemonic ("&&" is one '&').
SIZE LabelExtent(HFONT font, const std::string& text);
// Narrow copy of a string argument; empty for null and for the text-callback marker.
inline std::string Str(LPCSTR s) {
    if (!s || s == LPSTR_TEXTCALLBACKA)
        return {};
    return s;
}
// Copies text into a caller's buffer of cch characters (NUL included); answers the count copied.
int CopyOut(const std::string& text, LPSTR buffer, int cch);

// ---- image lists, for the controls that keep their own -----------------------------------------
// Stores the images of a picture (cut at the list's width, the key colour transparent, CLR_NONE
// for none) from index on, overwriting and growing the list; answers how many were stored.
int ImageListPut(HIMAGELIST himl, int index, HBITMAP picture, COLORREF key, int maxImages);
// The pixels (0x00RRGGBB) of image i and which of them are transparent.
bool ImageListPixels(HIMAGELIST himl, int i, std::vector<uint32_t>& pixels,
                     std::vector<uint8_t>& transparent);

// ---- drawing --------------------------------------------------------------------------------------
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
inline void FillSys(HDC dc, const RECT& r, int color) {
    if (r.right > r.left && r.bottom > r.top)
        FillRect(dc, &r, GetSysColorBrush(color));
}
void FillColor(HDC dc, const RECT& r, COLORREF color);
// A one-pixel frame in a colour.
void FrameColor(HDC dc, const RECT& r, COLORREF color);
// The dithered face of a checked toolbar button: face and highlight pixels in a checker board.
void FillChecker(HDC dc, const RECT& r);
// Text in a colour with a transparent background.
void DrawLabel(HDC dc, HFONT font, const std::string& text, RECT r, UINT format, COLORREF color);
// Text drawn greyed: a highlight copy one pixel down and right, then the shadow colour.
void DrawEtchedLabel(HDC dc, HFONT font, const std::string& text, RECT r, UINT format);

// Double-buffered painting: everything is drawn into a memory bitmap the size of the client area
// and copied at once, so that controls never flicker and screenshots show whole frames.
class PaintBuffer {
public:
    explicit PaintBuffer(HWND hwnd);
    ~PaintBuffer();
    HDC dc() const { return mem_; }
    const RECT& client() const { return client_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC target_ = nullptr;
    HDC mem_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    RECT client_{};
};

// WM_PRINTCLIENT and WM_PAINT of a double-buffered control: a DC in wParam (and any print
// request) is painted as given; a real paint goes through a PaintBuffer.
template <class PaintFn>
LRESULT PaintMessage(HWND hwnd, UINT msg, WPARAM wParam, PaintFn&& paint) {
    if (wParam || msg == WM_PRINTCLIENT) {
        paint(reinterpret_cast<HDC>(wParam));
    } else {
        PaintBuffer pb(hwnd);
        paint(pb.dc());
    }
    return 0;
}

// Erases the whole client area in a system colour (the button face for most controls).
inline void EraseClient(HWND hwnd, HDC dc, int color) {
    RECT c;
    GetClientRect(hwnd, &c);
    FillSys(dc, c, color);
}

// Keys held during an input message.
inline bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Dialog codes the controls answer to WM_GETDLGCODE (the dialog manager's values).
constexpr LRESULT kDlgcWantArrows = 0x0001;
constexpr LRESULT kDlgcWantTab = 0x0002;
constexpr LRESULT kDlgcWantAllKeys = 0x0004;
constexpr LRESULT kDlgcWantChars = 0x0080;
constexpr LRESULT kDlgcStatic = 0x0100;

}  // namespace plat::cc
