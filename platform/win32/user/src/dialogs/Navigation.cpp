// Keyboard navigation in dialogs: Tab among tab stops, arrows within groups, mnemonics, Enter and
// Escape, as each control's WM_GETDLGCODE allows.
#include <algorithm>

#include "DialogInternal.h"

namespace plat::dlg {
namespace {

// Moves the focus and presses buttons from the keyboard. IsDialogMessageA is the entry: it asks
// the control with WM_GETDLGCODE which keys it wants for itself, acts on the dialog keys that are
// left, and translates and dispatches everything else. Tab is sent on as WM_NEXTDLGCTL, arrows go
// through GetNextDlgGroupItem and letters through HandleMnemonic. Tab order and mnemonics use the
// flat list built by CollectItems, while arrow groups use the control's direct siblings. The lists
// are built anew on each call, so changes to the controls take effect at once.
bool Usable(HWND h) {
    LONG_PTR style = GetWindowLongA(h, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's items in z-order; the items of a visible, enabled control parent (a child dialog)
// stand in for it.
void CollectItems(HWND parent, std::vector<HWND>& out, int depth = 0) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG_PTR ex = GetWindowLongA(c, GWL_EXSTYLE);
        // A control parent without children, or one nested 16 levels deep, is listed as an
        // ordinary item; the limit bounds the recursion.
        if ((ex & WS_EX_CONTROLPARENT) && depth < 16 && GetWindow(c, GW_CHILD)) {
            // A hidden or disabled control parent takes all its items out of the navigation, even
            // those usable in themselves.
            if (Usable(c))
                CollectItems(c, out, depth + 1);
            continue;
        }
        out.push_back(c);
    }
}

// Hidden and disabled siblings are kept, because their WS_GROUP styles still mark where groups
// begin.
std::vector<HWND> Siblings(HWND control) {
    std::vector<HWND> out;
    HWND parent = GetParent(control);
    for (HWND c = parent ? GetWindow(parent, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

// The mnemonic of a text: the letter after a single '&', upper-cased; 0 for none.
unsigned char Mnemonic(const std::string& text) {
    // Stopping one short of the end means that a trailing '&' marks nothing. In "Save && &Exit"
    // the pair is skipped and the result is 'E'.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return plat::AnsiUpperByte(static_cast<unsigned char>(text[i + 1]));
    }
    return 0;
}

// The next item after `from` that can take the focus (for labels and group boxes).
HWND NextFocusable(const std::vector<HWND>& items, size_t from) {
    // The search does not wrap round, so a label after the last control names nothing.
    for (size_t i = from + 1; i < items.size(); ++i) {
        HWND h = items[i];
        if (!Usable(h))
            continue;
        LRESULT code = SendMessageA(h, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_STATIC)
            continue;
        // The type bits mean a button type only on buttons, so they are read together with
        // DLGC_BUTTON.
        DWORD type = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK;
        if ((code & DLGC_BUTTON) && type == BS_GROUPBOX)
            continue;
        return h;
    }
    return nullptr;
}

// Acts on the control whose mnemonic is ch, starting after the focus so that repeated presses
// cycle through controls sharing a letter. Answers whether one was found.
bool HandleMnemonic(HWND dialog, HWND focus, unsigned ch) {
    unsigned char wanted = plat::AnsiUpperByte(static_cast<unsigned char>(ch));
    // Without the test for a space, a text such as "A & B" would answer the space bar.
    if (!wanted || wanted == ' ')
        return false;
    HWND root = NavigationRoot(dialog);
    std::vector<HWND> items;
    CollectItems(root, items);
    if (items.empty())
        return false;
    size_t start = 0;
    auto at = std::find(items.begin(), items.end(), focus);
    if (at != items.end())
        start = static_cast<size_t>(at - items.begin()) + 1;
    // The focused item itself comes last: with four items and the focus at index 2 the order is 3,
    // 0, 1, 2. If the focus is not in the list, the search starts at 0.
    for (size_t n = 0; n < items.size(); ++n) {
        size_t i = (start + n) % items.size();
        HWND h = items[i];
        if (!Usable(h))
            continue;
        LRESULT code = SendMessageA(h, WM_GETDLGCODE, 0, 0);
        LONG_PTR style = GetWindowLongA(h, GWL_STYLE);
        // Such a label shows '&' as plain text, so it has no mnemonic; the text of a message box
        // is one.
        if ((code & DLGC_STATIC) && (style & SS_NOPREFIX))
            continue;
        if (Mnemonic(WindowText(h)) != wanted)
            continue;
        DWORD type = static_cast<DWORD>(style) & BS_TYPEMASK;
        // The key counts as handled even when no focusable control follows the label.
        if ((code & DLGC_STATIC) || ((code & DLGC_BUTTON) && type == BS_GROUPBOX)) {
            // A label names the control after it.
            if (HWND next = NextFocusable(items, i))
                SetDialogFocus(root, next);
            return true;
        }
        // Push buttons are clicked without a call to move the focus first; other controls get the
        // focus, and check boxes and radio buttons are then clicked as well.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessageA(h, BM_CLICK, 0, 0);
            return true;
        }
        SetDialogFocus(root, h);
        if (code & DLGC_BUTTON)
            SendMessageA(h, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// Sends the command a click would send, without BM_CLICK. It goes to the button's own parent,
// which is the child dialog for a nested button; without a button it goes to the dialog with a
// zero lParam. A disabled button only beeps.
void PressFromKeyboard(HWND dialog, int id, HWND button) {
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    HWND target = button ? GetParent(button) : dialog;
    SendMessageA(target ? target : dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

}  // namespace
}  // namespace plat::dlg

using namespace plat::dlg;

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND root = NavigationRoot(dialog);
    std::vector<HWND> items;
    CollectItems(root, items);
    if (items.empty())
        return nullptr;
    auto tabStop = [](HWND h) { return Usable(h) && (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP); };
    size_t n = items.size();
    auto at = control ? std::find(items.begin(), items.end(), control) : items.end();
    // Without a starting control in the list, the search gives the first tab stop, or the last one
    // when going backwards.
    if (at == items.end()) {
        for (size_t k = 0; k < n; ++k) {
            HWND h = items[previous ? n - 1 - k : k];
            if (tabStop(h))
                return h;
        }
        return nullptr;
    }
    size_t i = static_cast<size_t>(at - items.begin());
    for (size_t k = 1; k < n; ++k) {
        // Adding n before subtracting k keeps the unsigned index from wrapping below zero: with n
        // = 4, i = 0 and k = 1, going back gives 3.
        HWND h = items[previous ? (i + n - k) % n : (i + k) % n];
        if (tabStop(h))
            return h;
    }
    // When there is no other tab stop the control itself is the answer, whether or not it is one.
    return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // With no control inside the dialog to start from, the first usable item is returned whatever
    // the direction.
    if (!control || !IsChild(dialog, control)) {
        std::vector<HWND> items;
        CollectItems(NavigationRoot(dialog), items);
        for (HWND h : items)
            if (Usable(h))
                return h;
        return nullptr;
    }
    std::vector<HWND> items = Siblings(control);
    auto at = std::find(items.begin(), items.end(), control);
    if (at == items.end())
        return control;
    size_t i = static_cast<size_t>(at - items.begin());
    // The group runs from the item with WS_GROUP at or before the control to the next one.
    size_t first = i;
    // If no item at or before the control has WS_GROUP, the group starts at the first sibling.
    while (first > 0 && !(GetWindowLongA(items[first], GWL_STYLE) & WS_GROUP))
        --first;
    size_t last = i + 1;
    while (last < items.size() && !(GetWindowLongA(items[last], GWL_STYLE) & WS_GROUP))
        ++last;
    size_t n = last - first;
    for (size_t k = 1; k < n; ++k) {
        // The step wraps within the group: for first = 2, n = 3 and i = 2, going back one gives 2
        // + (0 + 3 - 1) % 3 = 4, the group's last item.
        size_t j = previous ? first + (i - first + n - k) % n : first + (i - first + k) % n;
        if (Usable(items[j]))
            return items[j];
    }
    return control;
}

// TRUE means that the message was consumed or already dispatched, so the caller must not dispatch
// it again. FALSE means that it belongs to neither the dialog nor a window inside it.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!dialog || !msg || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    UINT m = msg->message;
    if (m == WM_KEYDOWN || m == WM_CHAR || m == WM_SYSCHAR) {
        HWND focus = msg->hwnd;
        // The message goes along in lParam, so a control can decide for this very key and claim it
        // with DLGC_WANTMESSAGE.
        LRESULT code =
            SendMessageA(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & DLGC_WANTMESSAGE)) {
            if (m == WM_KEYDOWN) {
                switch (msg->wParam) {
                case VK_TAB:
                    // This break leaves only the switch, so the key goes on to the control by way
                    // of the dispatch at the end.
                    if (code & DLGC_WANTTAB)
                        break;
                    // With a zero lParam, wParam is a direction: 1 for the previous control, 0 for
                    // the next.
                    SendMessageA(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0,
                                 0);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS)
                        break;
                    bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(dialog, focus, back);
                    // GetNextDlgGroupItem returns the starting control when the group has no other
                    // usable item; the key is consumed all the same.
                    if (next && next != focus) {
                        SetDialogFocus(dialog, next);
                        // An automatic radio button is chosen by moving onto it.
                        LRESULT nextCode = SendMessageA(next, WM_GETDLGCODE, 0, 0);
                        DWORD type =
                            static_cast<DWORD>(GetWindowLongA(next, GWL_STYLE)) & BS_TYPEMASK;
                        if ((nextCode & DLGC_RADIOBUTTON) && type == BS_AUTORADIOBUTTON &&
                            SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
                            SendMessageA(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN: {
                    // A focused push button is pressed in place of the dialog's default button.
                    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                        PressFromKeyboard(dialog, GetDlgCtrlID(focus), focus);
                        return TRUE;
                    }
                    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                    // A dialog that reports no default id gets IDOK, and the command is sent even
                    // if it has no such control.
                    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                    PressFromKeyboard(dialog, id, GetDlgItem(dialog, id));
                    return TRUE;
                }
                case VK_ESCAPE: {
                    // The command goes out even without a Cancel control, which is how Escape
                    // reaches a message box that has only OK. A disabled Cancel button swallows
                    // the key silently.
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    if (cancel && !IsWindowEnabled(cancel))
                        return TRUE;
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(cancel));
                    return TRUE;
                }
                default: break;
                }
            } else if (m == WM_CHAR) {
                // The characters of the keys handled above go nowhere.
                if (msg->wParam == '\t' && !(code & DLGC_WANTTAB))
                    return TRUE;
                // This ignores the other code bits, so a control that needs these two characters
                // has to claim them with DLGC_WANTMESSAGE.
                if (msg->wParam == '\r' || msg->wParam == 0x1B)
                    return TRUE;
                // Plain letters act as mnemonics only when the control does not take characters,
                // so typing in an edit field is left alone. WM_SYSCHAR, sent with Alt held, is
                // tried in the branch below without that condition.
                if (!(code & DLGC_WANTCHARS) &&
                    HandleMnemonic(dialog, focus, static_cast<unsigned>(msg->wParam)))
                    return TRUE;
            } else if (HandleMnemonic(dialog, focus, static_cast<unsigned>(msg->wParam))) {
                return TRUE;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
