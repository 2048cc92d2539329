// The stand-in back end: the title is a text in one colour, composed in a small dialog of the
// library's own and drawn through the platform's fonts, its opacity taken from the glyphs' edges
// with a soft shadow below and to the right.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "StandInRecord.h"
#include "StandInRender.h"
#include <commdlg.h>

#include "VexaLink.h"
#include "plat/DialogTemplate.h"
#include "VexaUlState.h"

namespace {

enum { idText = 100, idColour = 101, idPreview = 102, idSaveAs = 103 };

struct NamedColour {
    const char* name;
    uint32_t rgb;
};
constexpr NamedColour kColours[] = {
    {"White", 0xFFFFFF}, {"Yellow", 0xFFE000}, {"Orange", 0xFF8000}, {"Red", 0xE00000},
    {"Green", 0x00C040}, {"Cyan", 0x00E0FF},   {"Blue", 0x2040FF},   {"Black", 0x000000},
};

constexpr char kPreviewClass[] = "VexaStandInPreview";

// One composition: the state it serves, the title being edited, the dialog.
struct Session {
    VexaUlState* state = nullptr;
    StandInRecord record;
};

StandInRecord RecordOf(const VexaUlState& state) {
    StandInRecord record;
    if (!state.privateData.empty())
        record.Parse(state.privateData.data(), state.privateData.size(), nullptr);
    return record;
}

Session* SessionOf(HWND dialog) { return reinterpret_cast<Session*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The edit control speaks "\r\n"; the title keeps "\n".
std::string ToControl(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string FromControl(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out.substr(0, StandInRecord::kMaxText);
}

// The dialog's fields into the session's title.
void Collect(HWND dialog, Session& session) {
    const int length = GetWindowTextLengthA(GetDlgItem(dialog, idText));
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    GetDlgItemTextA(dialog, idText, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    session.record.text = FromControl(text);
    const LRESULT chosen = SendDlgItemMessageA(dialog, idColour, CB_GETCURSEL, 0, 0);
    if (chosen >= 0)
        session.record.colour =
            static_cast<uint32_t>(SendDlgItemMessageA(dialog, idColour, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
}

// The session's title becomes the library's current title.
void MakeCurrent(Session& session) {
    const std::string bytes = session.record.Format();
    session.state->privateData.assign(bytes.begin(), bytes.end());
    session.state->text = session.record.text;
}

void SaveAs(HWND dialog, Session& session) {
    Collect(dialog, session);
    MakeCurrent(session);
    VexaUlState& state = *session.state;
    char file[MAX_PATH] = {};
    if (state.callback)
        if (const char* suggested = state.callback->OnGetTitleName())
            std::strncpy(file, suggested, sizeof file - 1);
    const std::string filter = state.FileFilter();
    const std::string defaultExtension = state.extension.size() > 1 ? state.extension.substr(1) : std::string();
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter.data();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = defaultExtension.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn))
        return;
    if (!state.callback || !state.callback->OnSaveFile(file))
        MessageBoxA(dialog, "The title could not be saved.", state.applicationName.c_str(), MB_OK | MB_ICONWARNING);
}

// The window of the composition the user works in: the dialog, or the box it has open over itself
// (which disables it), or the box that box has open.
HWND WorkingWindow(HWND dialog) {
    struct Search {
        HWND owner;
        HWND found;
    };
    HWND working = dialog;
    for (int depth = 0; working && !IsWindowEnabled(working) && depth < 8; ++depth) {
        Search search{working, nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM param) -> BOOL {
                Search* s = reinterpret_cast<Search*>(param);
                if (GetWindow(window, GW_OWNER) != s->owner || !IsWindowVisible(window))
                    return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            break;
        working = search.found;
    }
    return working;
}

// A window of the composition that the user cannot work in was brought to the front (the host
// brings the designer's hidden window up whenever its own window gets the focus, and that request
// may arrive late): the front passes on to the window the user works in. True when it did.
bool PassFront(HWND from, HWND dialog) {
    const HWND working = WorkingWindow(dialog);
    if (!working || working == from || !IsWindowEnabled(working))
        return false;
    SetForegroundWindow(working);
    return true;
}

// The hidden owner of the dialog: it stands for the designer when the host looks for it.
LRESULT CALLBACK HiddenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        const HWND dialog = reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (dialog && IsWindow(dialog) && PassFront(window, dialog))
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The preview: the background the caller gave (or grey), the title drawn over it.
LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    Session* session = SessionOf(GetParent(window));
    if (session && width > 0 && height > 0) {
        std::vector<uint8_t> picture = ComposePreview(session->record, session->state->background, width, height);
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(height), picture.data() + sizeof(BITMAPINFOHEADER),
                          reinterpret_cast<const BITMAPINFO*>(picture.data()), DIB_RGB_COLORS);
    }
    EndPaint(window, &paint);
    return 0;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        Session* session = reinterpret_cast<Session*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        std::string caption = "Title";
        if (!session->state->applicationName.empty())
            caption += " - " + session->state->applicationName;
        SetWindowTextA(dialog, caption.c_str());
        SendDlgItemMessageA(dialog, idText, EM_LIMITTEXT, StandInRecord::kMaxText, 0);
        SetDlgItemTextA(dialog, idText, ToControl(session->record.text).c_str());
        int chosen = -1;
        for (const NamedColour& colour : kColours) {
            LRESULT at = SendDlgItemMessageA(dialog, idColour, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour.name));
            SendDlgItemMessageA(dialog, idColour, CB_SETITEMDATA, static_cast<WPARAM>(at), colour.rgb);
            if (colour.rgb == session->record.colour)
                chosen = static_cast<int>(at);
        }
        if (chosen < 0) {
            // A colour of no name stays what it was.
            LRESULT at = SendDlgItemMessageA(dialog, idColour, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Other"));
            SendDlgItemMessageA(dialog, idColour, CB_SETITEMDATA, static_cast<WPARAM>(at), session->record.colour);
            chosen = static_cast<int>(at);
        }
        SendDlgItemMessageA(dialog, idColour, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        if (HWND owner = GetWindow(dialog, GW_OWNER))
            SetWindowLongPtrA(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
        SetForegroundWindow(dialog);
        SetFocus(GetDlgItem(dialog, idText));
        return FALSE;
    }
    case WM_ACTIVATE:
        // Brought to the front while its save dialog or message box is open over it.
        if (LOWORD(wParam) != WA_INACTIVE && !IsWindowEnabled(dialog) && PassFront(dialog, dialog)) {
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND: {
        Session* session = SessionOf(dialog);
        if (!session)
            return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK) {
            Collect(dialog, *session);
            MakeCurrent(*session);
            EndDialog(dialog, 1);
        } else if (id == IDCANCEL) {
            EndDialog(dialog, 0);
        } else if (id == idSaveAs) {
            SaveAs(dialog, *session);
        } else if ((id == idText && code == EN_CHANGE) || (id == idColour && code == CBN_SELCHANGE)) {
            Collect(dialog, *session);
            InvalidateRect(GetDlgItem(dialog, idPreview), nullptr, FALSE);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    }
    return FALSE;
}

// ---- the dialog's template, made in memory ----------------------------------------------------

const DLGTEMPLATE* MakeTemplate(plat::dlg::TemplateBuilder& t) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    t.Add("STATIC", "&Text:", 0xFFFF, child | SS_LEFT, 7, 7, 100, 8);
    t.Add("EDIT", "", idText, child | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP, 7, 18,
          198, 26);
    t.Add("STATIC", "&Colour:", 0xFFFF, child | SS_LEFT, 7, 50, 60, 8);
    t.Add("COMBOBOX", "", idColour, child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 61, 80, 100);
    t.Add(kPreviewClass, "", idPreview, child | WS_BORDER, 105, 50, 100, 56);
    t.Add("BUTTON", "Save &As...", idSaveAs, child | BS_PUSHBUTTON | WS_TABSTOP, 7, 112, 60, 14);
    t.Add("BUTTON", "OK", IDOK, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 97, 112, 50, 14);
    t.Add("BUTTON", "Cancel", IDCANCEL, child | BS_PUSHBUTTON | WS_TABSTOP, 155, 112, 50, 14);
    return t.Get();
}

void RegisterClasses() {
    static bool registered = [] {
        WNDCLASSA preview{};
        preview.lpfnWndProc = PreviewProc;
        preview.hInstance = GetModuleHandleA(nullptr);
        preview.lpszClassName = kPreviewClass;
        preview.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        RegisterClassA(&preview);
        // The window the editor looks for to bring the composition to the front.
        WNDCLASSA hidden{};
        hidden.lpfnWndProc = HiddenProc;
        hidden.hInstance = GetModuleHandleA(nullptr);
        hidden.lpszClassName = vexalink::kHiddenWindowClass;
        RegisterClassA(&hidden);
        return true;
    }();
    (void)registered;
}

class StandInBackEnd : public VexaBackEnd {
public:
    bool Accept(const uint8_t* data, size_t size, std::string* text, std::string* error) override {
        StandInRecord record;
        if (!record.Parse(data, size, error))
            return false;
        *text = record.text;
        return true;
    }

    int Compose(VexaUlState& state) override {
        RegisterClasses();
        Session session;
        session.state = &state;
        session.record = RecordOf(state);
        HWND owner = CreateWindowExA(0, vexalink::kHiddenWindowClass, state.applicationName.c_str(), WS_POPUP, 0, 0,
                                     0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        plat::dlg::TemplateBuilder dialogTemplate(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 212,
                                                  132, "Title");
        INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), MakeTemplate(dialogTemplate), owner,
                                                 DialogProc, reinterpret_cast<LPARAM>(&session));
        if (owner)
            DestroyWindow(owner);
        if (result == 1) {
            state.error.clear();
            return 1;
        }
        state.error = result == -1 ? "The title dialog could not be shown." : "";
        return 0;
    }

    bool Render(VexaUlState& state, int width, int height, std::vector<uint8_t>& picture) override {
        picture = DrawStandInTitle(RecordOf(state), width, height);
        if (picture.empty())
            state.error = "The title could not be drawn.";
        return !picture.empty();
    }
};

}  // namespace

std::unique_ptr<VexaBackEnd> MakeStandInBackEnd() { return std::make_unique<StandInBackEnd>(); }
