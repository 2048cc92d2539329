// What the standard controls share: their per-window state, the font they draw with, telling the
// parent, asking it for colours, and the clipboard text the edit uses.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "winctrl.h"

namespace plat::user::ctrl {

// Window bytes of every control class; the first slot holds the control's state.
constexpr int kWindowBytes = 16;

// The state lives in a shared holder in the window bytes. A procedure keeps a copy while it runs,
// so that a parent destroying the control from a notification leaves the state alive until the
// procedure returns (it checks IsWindow before touching the window again).
template <class T>
std::shared_ptr<T> StateOf(HWND hwnd) {
    auto* holder = reinterpret_cast<std::shared_ptr<T>*>(GetWindowLongA(hwnd, 0));
    return holder ? *holder : nullptr;
}
template <class T>
std::shared_ptr<T> AttachState(HWND hwnd) {
    auto* holder = new std::shared_ptr<T>(std::make_shared<T>());
    SetWindowLongA(hwnd, 0, reinterpret_cast<LONG_PTR>(holder));
    return *holder;
}
template <class T>
void DetachState(HWND hwnd) {
    auto* holder = reinterpret_cast<std::shared_ptr<T>*>(GetWindowLongA(hwnd, 0));
    SetWindowLongA(hwnd, 0, 0);
    delete holder;
}

// The font a control draws with: its WM_SETFONT font or the default GUI font.
HFONT DrawFont(HFONT font);
// Height and average character width of a font, measured on the screen.
struct FontMetrics {
    int height = 0;
    int aveWidth = 0;
    int ascent = 0;
};
FontMetrics MeasureFont(HFONT font);

// Sends WM_COMMAND with the notification to the parent (or to `to` when given).
void Notify(HWND hwnd, UINT code, HWND to = nullptr);
// The control's id as its parent knows it.
UINT ControlId(HWND hwnd);
HWND NotifyTarget(HWND hwnd);

// Asks the parent for the colours and brush of a WM_CTLCOLOR* message; a parent that answers no
// brush gets the default ones.
HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message);

// Text drawn greyed the classic way: a highlight copy one pixel down and right under a shadow copy.
void DrawEtchedText(HDC dc, const char* text, int length, RECT rect, UINT format);

// The clipboard's text (CF_TEXT), for cut, copy and paste in the edit.
std::optional<std::string> ReadClipboardText(HWND owner);
bool WriteClipboardText(HWND owner, const std::string& text);

// True while the class of the window is the named one.
bool IsClass(HWND hwnd, const char* name);

// The procedures, registered as the built-in classes.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- between the combo box and its parts
// -------------------------------------------------------------- The list of a combo box tells the
// combo what the user did in it.
enum class ComboListEvent { Hover, Chosen, Cancelled, DoubleClick, SelChange };
void ComboListNotify(HWND combo, ComboListEvent event);
// Keys the combo's edit hands on to the combo (arrows, F4, and Enter/Escape while dropped).
bool ComboWantsKey(HWND combo, UINT vk, bool alt);
bool ComboDropped(HWND combo);
// The mouse button that dropped the list is still down: its release on an item chooses it.
void ComboListHoldButton(HWND list);

}  // namespace plat::user::ctrl
