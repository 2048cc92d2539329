// MessageBox: a modal dialog of the message font with an icon, the text wrapped to a readable
// width, and a centred row of buttons.
#include <algorithm>
#include <cstring>
#include <vector>

#include "DialogInternal.h"
#include "plat/System.h"

namespace plat::dlg {
namespace {

// Shows a modal message box and returns the id of the chosen button, or 0 on failure. The public
// calls meet in ShowBox, which turns the style bits into a Box, first asks the answerer for a
// ready answer, and otherwise creates a dialog from a template without controls. BoxProc receives
// the Box with WM_INITDIALOG, has Layout create and place the controls, and ends the dialog when a
// button is pressed. The Box lives on ShowBox's stack, so the dialog must be gone before ShowBox
// returns. At program start a handler is also registered that reports a missing help file through
// the same box.
constexpr int kIconId = 20;
// The label can be looked up as 0xFFFF or as -1, since GetDlgItem also compares the low 16 bits of
// a negative id.
constexpr int kTextId = 0xFFFF;

// What ShowBox works out from the parameters and BoxProc reaches through DWLP_USER. The button
// list must not be empty and defaultIndex must lie within it before the dialog is created, because
// WM_INITDIALOG indexes the list unchecked.
struct Box {
    HWND owner = nullptr;
    std::string text, caption;
    UINT type = 0;
    std::vector<int> buttons;
    // A position in buttons, not a button id.
    int defaultIndex = 0;
    // Null means that the layout keeps no room for an icon.
    HICON icon = nullptr;
    DWORD_PTR helpId = 0;
    MSGBOXCALLBACK helpCallback = nullptr;
};

// The letter after '&' is the one HandleMnemonic matches; OK, Cancel and Help have none.
const char* ButtonText(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDHELP: return "Help";
    default: return "";
    }
}

// Lists the buttons from left to right, which is also the order the default index counts in. An
// unknown type leaves the output untouched and answers false.
bool ButtonsOf(UINT type, std::vector<int>* out) {
    switch (type & MB_TYPEMASK) {
    case MB_OK: *out = {IDOK}; break;
    case MB_OKCANCEL: *out = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: *out = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: *out = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: *out = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: *out = {IDRETRY, IDCANCEL}; break;
    default: return false;
    }
    // Help goes last, so it does not shift the indexes of the other buttons.
    if (type & MB_HELP)
        out->push_back(IDHELP);
    return true;
}

bool Has(const Box& box, int id) {
    return std::find(box.buttons.begin(), box.buttons.end(), id) != box.buttons.end();
}

// Measures in a memory device context; DT_CALCRECT only adjusts the rectangle and draws nothing.
// The old font is selected back before the context is deleted, because the caller goes on using
// the font.
SIZE TextSize(HFONT font, const std::string& text, int maxWidth, UINT format) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, maxWidth, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Measures the text, buttons and title first, then creates the controls, and sizes and places the
// window last. The spacing follows the font height: a line of 13 gives a margin of 13 * 3 / 4 + 1
// = 10, buttons max(23, 22) = 23 high and a gap of max(6, 5) = 6.
void Layout(HWND hwnd, Box& box) {
    HFONT font = MessageFont();
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The floor of 8 keeps the spacing sensible if the metrics cannot be read and tm stays zero.
    const int line = std::max<int>(tm.tmHeight, 8);
    const int margin = line * 3 / 4 + 1;
    const int buttonH = std::max(23, line + 9);
    const int buttonGap = std::max(6, line / 2 - 1);

    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int workW = work.right - work.left;
    const int iconSize = box.icon ? GetSystemMetrics(SM_CXICON) : 0;
    const int iconGap = box.icon ? margin : 0;

    // The text wraps at three fifths of the work area.
    UINT format =
        DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | ((box.type & MB_RIGHT) ? DT_RIGHT : DT_LEFT);
    // On a work area 1920 wide, with an icon of 32 and a margin of 10, this is 1152 - 32 - 10 - 20
    // = 1090. The floor of 120 keeps a narrow screen from giving a tiny or negative width.
    int maxText = std::max(120, workW * 3 / 5 - iconSize - iconGap - 2 * margin);
    // An empty text is measured as one space, so that the label keeps the height of a line.
    SIZE text = TextSize(font, box.text.empty() ? std::string(" ") : box.text, maxText, format);

    // All buttons share one width: the widest caption plus a line height on each side, but at
    // least 75.
    int buttonW = 75;
    for (int id : box.buttons)
        buttonW = std::max<int>(buttonW,
                                TextSize(font, ButtonText(id), 1000, DT_SINGLELINE).cx + 2 * line);
    int n = static_cast<int>(box.buttons.size());
    // Three buttons of 75 with gaps of 6 take 3 * 75 + 2 * 6 = 237.
    int rowW = n * buttonW + (n - 1) * buttonGap;

    HFONT captionFont = nullptr;
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
        captionFont = CreateFontIndirectA(&ncm.lfCaptionFont);
    // The title is measured in the caption font, with the message font as fallback, plus the width
    // of three caption buttons so that the close box does not eat into it.
    int captionW =
        TextSize(captionFont ? captionFont : font, box.caption, 10000, DT_SINGLELINE).cx +
        3 * GetSystemMetrics(SM_CXSIZE);
    if (captionFont)
        DeleteObject(captionFont);

    int contentW = iconSize + iconGap + text.cx;
    // The widest of the content, the button row and the title sets the width, capped below at the
    // work area.
    int clientW = std::max({contentW + 2 * margin, rowW + 2 * margin, captionW});
    clientW = std::min(clientW, workW);
    int contentH = std::max<int>(iconSize, text.cy);
    int clientH = margin + contentH + margin + buttonH + margin;

    HINSTANCE instance = nullptr;
    if (box.icon) {
        HWND icon = CreateWindowExA(
            WS_EX_NOPARENTNOTIFY, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin,
            iconSize, iconSize, hwnd, reinterpret_cast<HMENU>(kIconId), instance, nullptr);
        if (icon)
            SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(box.icon), 0);
    }
    int textX = margin + iconSize + iconGap;
    // The text is centred vertically beside a taller icon: with an icon of 32, a text of 13 and a
    // margin of 10 it starts at 10 + 19 / 2 = 19.
    int textY = margin + (contentH - text.cy) / 2;
    DWORD textStyle =
        WS_CHILD | WS_VISIBLE | SS_NOPREFIX | ((box.type & MB_RIGHT) ? SS_RIGHT : SS_LEFT);
    // Right-aligned text gets a label that reaches the right margin, so it stays at that edge when
    // the buttons or the title make the box wider than the text.
    int textW = (box.type & MB_RIGHT) ? clientW - margin - textX : text.cx;
    HWND label =
        CreateWindowExA(WS_EX_NOPARENTNOTIFY, "STATIC", box.text.c_str(), textStyle, textX, textY,
                        textW, text.cy, hwnd, reinterpret_cast<HMENU>(kTextId), instance, nullptr);
    if (label)
        SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    int x = (clientW - rowW) / 2;
    int y = clientH - margin - buttonH;
    for (int i = 0; i < n; ++i) {
        int id = box.buttons[static_cast<size_t>(i)];
        // WS_GROUP on the first button alone makes the row one group for the arrow keys and keeps
        // the icon and the label, created earlier, out of it.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                      (i == box.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                      (i == 0 ? WS_GROUP : 0);
        HWND b =
            CreateWindowExA(WS_EX_NOPARENTNOTIFY, "BUTTON", ButtonText(id), style,
                            x + i * (buttonW + buttonGap), y, buttonW, buttonH, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (b)
            SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // Centred on the owner when it shows, else on the work area; the whole box stays on it.
    RECT frame{0, 0, clientW, clientH};
    // The sizes so far are for the client area; the frame and caption are added here, which can
    // make frame.left and frame.top negative, so the size is taken as a difference.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    RECT around = work;
    if (box.owner && IsWindowVisible(box.owner) && !IsIconic(box.owner))
        GetWindowRect(box.owner, &around);
    int bx = around.left + ((around.right - around.left) - w) / 2;
    int by = around.top + ((around.bottom - around.top) - h) / 2;
    // The right and bottom limits are applied first and the left and top ones last, so a box
    // larger than the work area still shows its top left corner.
    bx = std::max<int>(work.left, std::min<int>(bx, work.right - w));
    by = std::max<int>(work.top, std::min<int>(by, work.bottom - h));
    SetWindowPos(hwnd, nullptr, bx, by, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Answers TRUE for commands it has dealt with and FALSE to leave a message to the dialog code. The
// Box pointer is stored by WM_INITDIALOG, hence the null test for commands.
INT_PTR CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Box* box = reinterpret_cast<Box*>(GetWindowLongA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<Box*>(lParam);
        SetWindowLongA(hwnd, DWLP_USER, lParam);
        SetWindowTextA(hwnd, box->caption.c_str());
        // Must come before the default button is set, since this call creates the buttons.
        Layout(hwnd, *box);
        int defId = box->buttons[static_cast<size_t>(box->defaultIndex)];
        SendMessageA(hwnd, DM_SETDEFID, static_cast<WPARAM>(defId), 0);
        if (DialogInfo* info = InfoOf(hwnd)) {
            info->savedFocus = GetDlgItem(hwnd, defId);
            info->selectOnRestore = false;
        }
        // FALSE tells the dialog code not to give the focus to the first tab stop; the default
        // button was noted as the saved focus instead.
        return FALSE;
    }
    case WM_COMMAND: {
        if (!box || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        int id = LOWORD(wParam);
        // Help leaves the box open. The callback goes before the owner, and with neither of them
        // the press has no effect.
        if (id == IDHELP) {
            HELPINFO hi{};
            hi.cbSize = sizeof hi;
            hi.iContextType = HELPINFO_WINDOW;
            hi.iCtrlId = IDHELP;
            hi.hItemHandle = hwnd;
            hi.dwContextId = box->helpId;
            GetCursorPos(&hi.MousePos);
            if (box->helpCallback)
                box->helpCallback(&hi);
            else if (box->owner)
                SendMessageA(box->owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
            return TRUE;
        }
        // In a Yes/No box the cancel command is swallowed here and the box stays open. OK with
        // Help still counts as a single choice, which is why two buttons are accepted too.
        if (id == IDCANCEL && !Has(*box, IDCANCEL)) {
            // Escape and the close box answer OK when that is the only choice.
            if (box->buttons.size() == 1 || (box->buttons.size() == 2 && Has(*box, IDHELP)))
                EndDialog(hwnd, IDOK);
            return TRUE;
        }
        if (Has(*box, id))
            EndDialog(hwnd, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Task-modal boxes without an owner disable every other top-level window of the thread.
std::vector<HWND> DisableThreadWindows() {
    // Must run before the box is shown, because a visible box would be disabled with the rest. The
    // handles are gathered first, so no window is disabled while the enumeration is running.
    std::vector<HWND> tops, disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops) {
        // Only windows that were enabled are noted, so those the program had disabled itself stay
        // that way when the caller undoes this.
        if (IsWindowEnabled(h) && IsWindowVisible(h)) {
            EnableWindow(h, FALSE);
            disabled.push_back(h);
        }
    }
    return disabled;
}

// Checks the owner and the style before anything is shown and returns 0 if either is bad. Both
// ways to an answer, the answerer's and the dialog's, record the box with its result.
int ShowBox(const MSGBOXPARAMSA& params) {
    Box box;
    box.owner = params.hwndOwner;
    if (box.owner && !IsWindow(box.owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A child control given as owner is replaced by its top-level window, since that is the window
    // a modal box has to block.
    if (box.owner)
        box.owner = GetAncestor(box.owner, GA_ROOT) ? GetAncestor(box.owner, GA_ROOT) : box.owner;
    box.text = params.lpszText ? params.lpszText : "";
    // Only a null caption becomes "Error"; an empty one stays empty.
    box.caption = params.lpszCaption ? params.lpszCaption : "Error";
    box.type = params.dwStyle;
    box.helpId = params.dwContextHelpId;
    box.helpCallback = params.lpfnMsgBoxCallback;
    if (!ButtonsOf(box.type, &box.buttons)) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }

    // A nonzero answer ends the call without creating a window; 0 means that the user is to be
    // asked.
    int answer = plat::user::AskMessageBoxAnswerer(box.owner, box.text.c_str(), box.caption.c_str(),
                                                   box.type);
    if (answer) {
        plat::user::RecordMessageBox({box.owner, box.text, box.caption, box.type, answer});
        return answer;
    }

    // The default button field holds the index in bits 8 to 11: MB_DEFBUTTON3 is 0x200 and gives
    // 2. In a Yes/No box 2 is past the end, so the first button becomes the default.
    box.defaultIndex = static_cast<int>((box.type & MB_DEFMASK) >> 8);
    if (box.defaultIndex >= static_cast<int>(box.buttons.size()))
        box.defaultIndex = 0;
    // LoadIconA returns shared icons, so nothing has to be destroyed afterwards.
    switch (box.type & MB_ICONMASK) {
    case MB_ICONHAND: box.icon = LoadIconA(nullptr, IDI_HAND); break;
    case MB_ICONQUESTION: box.icon = LoadIconA(nullptr, IDI_QUESTION); break;
    case MB_ICONEXCLAMATION: box.icon = LoadIconA(nullptr, IDI_EXCLAMATION); break;
    case MB_ICONASTERISK: box.icon = LoadIconA(nullptr, IDI_ASTERISK); break;
    case MB_USERICON: box.icon = LoadIconA(params.hInstance, params.lpszIcon); break;
    default: break;
    }

    DWORD ex = WS_EX_DLGMODALFRAME;
    if (box.type & (MB_SYSTEMMODAL | MB_TOPMOST))
        ex |= WS_EX_TOPMOST;
    TemplateBuilder tpl(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_NOIDLEMSG, 0, 0,
                        box.caption, ex);
    HWND hwnd = CreateIndirect(nullptr, tpl.Get(), box.owner, BoxProc,
                               reinterpret_cast<LPARAM>(&box), true);
    if (!hwnd)
        return 0;
    // The order matters: a Yes/No/Cancel box has both IDNO and IDCANCEL, and Cancel has to win.
    if (DialogInfo* info = InfoOf(hwnd)) {
        if (Has(box, IDCANCEL)) {
            info->cancelButton = IDCANCEL;
            info->cancelResult = IDCANCEL;
        } else if (Has(box, IDNO)) {
            info->cancelButton = info->cancelResult = IDNO;
        } else if (Has(box, IDABORT)) {
            info->cancelButton = info->cancelResult = IDABORT;
        } else {
            info->cancelButton = IDCANCEL;  // mapped to OK by the box
            info->cancelResult = IDOK;
        }
    }
    std::vector<HWND> disabled;
    if ((box.type & MB_TASKMODAL) && !box.owner)
        disabled = DisableThreadWindows();
    MessageBeep(box.type & MB_ICONMASK);
    if (box.type & MB_SETFOREGROUND)
        SetForegroundWindow(hwnd);
    // The windows are enabled again before the box goes, so that the activation passes to them.
    INT_PTR result = RunModal(hwnd, DialogKind::MessageBox, disabled.empty());
    // A window may have been destroyed while the box was running, so each handle is tested again.
    for (HWND h : disabled)
        if (IsWindow(h))
            EnableWindow(h, TRUE);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    // Failure results, zero or negative, are all reported as 0, which is no button's id.
    int id = result > 0 ? static_cast<int>(result) : 0;
    plat::user::RecordMessageBox({box.owner, box.text, box.caption, box.type, id});
    return id;
}

}  // namespace
}  // namespace plat::dlg

int WINAPI MessageBoxIndirectA(const MSGBOXPARAMSA* params) {
    if (!params) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return plat::dlg::ShowBox(*params);
}

int WINAPI MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD language) {
    MSGBOXPARAMSA p{};
    p.cbSize = sizeof p;
    p.hwndOwner = owner;
    p.lpszText = text;
    p.lpszCaption = caption;
    p.dwStyle = type;
    p.dwLanguageId = language;
    return plat::dlg::ShowBox(p);
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxExA(owner, text, caption, type, 0);
}

namespace {

// The help viewer's word when the help file a program asks for is not there.
void TellMissingHelp(HWND window, const std::string& file) {
    // Either separator counts, so "C:\app\guide.hlp" is shown as "guide.hlp". A path ending in a
    // separator leaves an empty name and gets the first message.
    const size_t slash = file.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string text = name.empty() ? "No help file was named, so help is not available."
                                    : "The help file \"" + name + "\" is not installed, so help is not available.";
    MessageBoxA(window, text.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
}

// The constant exists for its initializer, which registers the handler during static
// initialization, before main runs.
const bool kHelpHandler = [] {
    plat::SetMissingHelpHandler(&TellMissingHelp);
    return true;
}();

}  // namespace
