// The file open and save dialogs: a folder list of the machine root through the file functions,
// the file name and type boxes, an explorer-style child dialog from the caller's template with
// its hook, and the checks an OK makes before the chosen Windows path is handed back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ShellInternal.h"
#include "commctrl.h"
#include "commdlg.h"

namespace plat::dlg {
namespace {

// The toolbar's own id and the command ids of its buttons. The commands reach Handle as WM_COMMAND
// in the same switch as the dialog's controls, so their values must differ from the control ids
// used there.
constexpr int kToolbarId = 0x04A0;
constexpr int kCmdUp = 0xA001;
constexpr int kCmdNewFolder = 0xA002;
constexpr int kCmdList = 0xA003;
constexpr int kCmdDetails = 0xA004;
constexpr UINT kInitDone = WM_APP + 0x3F01;

// One row of the file list. Rows are found by their index in entries_, which the list box keeps as
// item data. A drive has its root as both name and path.
struct Entry {
    std::string name;  // shown
    std::string path;  // full Windows path
    bool folder = false;
};

// One row of the file type box. An empty pattern list is possible and makes Patterns fall back to
// "*.*".
struct Filter {
    std::string name;
    std::vector<std::string> patterns;
};

// Splits a filter's pattern text at semicolons. Blanks around a pattern are dropped and empty
// pieces are skipped, so " *.txt ;; *.doc" gives "*.txt" and "*.doc".
std::vector<std::string> SplitPatterns(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    // The added semicolon closes the last piece, so the loop needs no separate step for it after
    // the end.
    for (char c : text + ";") {
        if (c == ';') {
            size_t a = cur.find_first_not_of(' '), b = cur.find_last_not_of(' ');
            if (a != std::string::npos)
                out.push_back(cur.substr(a, b - a + 1));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    return out;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Puts one backslash between the parts: "C:\A" and "b" give "C:\A\b", while the root "C:\" already
// ends in one and gives "C:\b". With an empty folder the name comes back unchanged.
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Folder and name of a full path ("C:\A\b.txt" -> "C:\A", "b.txt"; "C:\b" -> "C:\", "b").
void SplitFull(const std::string& full, std::string* folder, std::string* name) {
    // The outputs must not be the same string as the input, because the folder is written before
    // the name is cut from the full path.
    size_t slash = full.find_last_of('\\');
    if (slash == std::string::npos) {
        folder->clear();
        *name = full;
        return;
    }
    *folder = full.substr(0, slash);
    // A drive root keeps its backslash, since "C:" alone means the current directory of that drive
    // and not its root.
    if (folder->size() == 2)
        *folder += '\\';
    *name = full.substr(slash + 1);
}

// INVALID_FILE_ATTRIBUTES has the directory bit set too, so without the first test a missing path
// would pass for a folder.
bool IsFolder(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A missing path is neither a file nor a folder, so a false answer here does not mean that the
// path is a folder.
bool IsFile(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Text of nothing but blanks gives an empty string; this case is caught first because substr
// cannot start at npos.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// One run of the dialog over the caller's record. The constructor reads the filters, and Run makes
// the window and its modal loop. OnInit then fills the controls and adds the child dialog where
// one is needed, and Handle serves the messages until Ok or Cancel ends the loop. The folder
// shown, the type chosen and the typed pattern together decide what Navigate lists, and Ok writes
// the choice back through FillRecord. The object must outlive the window, which holds a bare
// pointer to it.
class FileDialog {
public:
    FileDialog(OPENFILENAMEA* ofn, bool save) : ofn_(ofn), save_(save) {
        explorer_ = (ofn->Flags & OFN_EXPLORER) != 0;
        // A function pointer left in the record without OFN_ENABLEHOOK is ignored, so the rest of
        // the class need only test hook_.
        if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook)
            hook_ = reinterpret_cast<HookProc>(ofn->lpfnHook);
        if (ofn->lpstrDefExt)
            defExt_ = ofn->lpstrDefExt;
        // These two messages have no fixed number. A hook or owner gets the same value by
        // registering the same string, which is how it recognises them.
        fileOkMsg_ = RegisterWindowMessageA(FILEOKSTRINGA);
        helpMsg_ = RegisterWindowMessageA(HELPMSGSTRINGA);
        ParseFilters();
    }

    BOOL Run() {
        std::vector<BYTE> own;
        const DLGTEMPLATE* tpl = nullptr;
        TemplateBuilder builder(
            DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 280,
            StandardHeight(), Title());
        if (!explorer_ && (ofn_->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) {
            // The old style: the caller's template is the whole dialog.
            tpl = CallerTemplate();
            if (!tpl)
                return FALSE;
        } else {
            AddStandardControls(builder);
            tpl = builder.Get();
        }
        // The owner is raised to its top-level window, because a modal dialog disables that one
        // and not a child inside it. A handle that no longer names a window counts as no owner.
        HWND owner = ofn_->hwndOwner && IsWindow(ofn_->hwndOwner)
                         ? GetAncestor(ofn_->hwndOwner, GA_ROOT)
                         : nullptr;
        HWND hwnd = CreateIndirect(nullptr, tpl, owner, Proc, reinterpret_cast<LPARAM>(this), true);
        if (!hwnd) {
            // A more exact code recorded while the dialog was being made is kept; the general one
            // is only for when there is none.
            if (!failure_)
                failure_ = CDERR_DIALOGFAILURE;
            SetCommDlgError(failure_);
            return FALSE;
        }
        // A scripted answer comes back into this object. The captured pointer holds because the
        // modal loop runs and destroys the dialog inside this method.
        if (DialogInfo* info = InfoOf(hwnd))
            info->applyAnswer = [this](const ScriptedAnswer& a) { Apply(a); };
        INT_PTR r = RunModal(hwnd, DialogKind::FileDialog, true);
        // Ok ends the dialog with IDCANCEL when the caller's buffer is too small, so the failure
        // is tested before the result. Otherwise it would look like the user's own cancel.
        if (failure_) {
            SetCommDlgError(failure_);
            return FALSE;
        }
        // A cancel returns FALSE with the error at zero, which is how the caller tells it from a
        // failure.
        SetCommDlgError(0);
        return r == IDOK;
    }

private:
    // ---- building ------------------------------------------------------------------------------
    std::string Title() const {
        if (ofn_->lpstrTitle)
            return ofn_->lpstrTitle;
        return save_ ? "Save As" : "Open";
    }
    bool ShowsReadOnly() const { return !(ofn_->Flags & OFN_HIDEREADONLY); }
    bool ShowsHelp() const { return (ofn_->Flags & OFN_SHOWHELP) != 0; }
    // The height in dialog units. Cancel ends at 126 + 14 = 140 and fits in 148. The check box
    // ends at 155 and Help at 158, so either of them needs the taller 164.
    short StandardHeight() const { return ShowsReadOnly() || ShowsHelp() ? 164 : 148; }

    // The controls carry the standard commdlg ids, by which hooks and the CDM_ messages address
    // them. Moving one means checking StandardHeight and the toolbar, which is placed from the
    // look-in box.
    void AddStandardControls(TemplateBuilder& b) const {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        b.Add("STATIC", "Look &in:", stc4, child | SS_LEFT, 7, 6, 41, 8);
        // The 120 units are the height with the list dropped down, not that of the closed box; the
        // type box below gives its height the same way.
        b.Add("COMBOBOX", "", cmb2, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 50, 3, 150,
              120);
        b.Add("LISTBOX", "", lst1,
              child | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS |
                  LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT,
              7, 20, 266, 84);
        b.Add("STATIC", "File &name:", stc3, child | SS_LEFT, 7, 111, 50, 8);
        b.Add("EDIT", "", edt1, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 109, 155, 12);
        b.Add("STATIC", "Files of &type:", stc2, child | SS_LEFT, 7, 129, 52, 8);
        b.Add("COMBOBOX", "", cmb1, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 60, 127,
              155, 100);
        // The check box is made even when it is not to be shown, just without WS_VISIBLE, so code
        // that looks it up by id still finds a window. Help is treated alike.
        b.Add("BUTTON", "Open as &read-only", chx1,
              (ShowsReadOnly() ? child : WS_CHILD) | WS_TABSTOP | BS_AUTOCHECKBOX, 60, 145, 100,
              10);
        b.Add("BUTTON", save_ ? "&Save" : "&Open", IDOK, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 223,
              108, 50, 14);
        b.Add("BUTTON", "Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON, 223, 126, 50, 14);
        b.Add("BUTTON", "&Help", pshHelp,
              (ShowsHelp() ? child : WS_CHILD) | WS_TABSTOP | BS_PUSHBUTTON, 223, 144, 50, 14);
    }

    // The caller's template, and its size when it is a resource (SIZE_MAX for memory).
    const DLGTEMPLATE* CallerTemplate(size_t* size = nullptr) {
        if (size)
            *size = SIZE_MAX;
        // With this flag hInstance is not a module but the template in memory, so it is cast and
        // no resource is looked up.
        if (ofn_->Flags & OFN_ENABLETEMPLATEHANDLE) {
            if (!ofn_->hInstance) {
                failure_ = CDERR_NOHINSTANCE;
                return nullptr;
            }
            return reinterpret_cast<const DLGTEMPLATE*>(ofn_->hInstance);
        }
        if (!ofn_->lpTemplateName) {
            failure_ = CDERR_NOTEMPLATE;
            return nullptr;
        }
        const void* data = FindTemplate(ofn_->hInstance, ofn_->lpTemplateName, size);
        if (!data) {
            failure_ = CDERR_FINDRESFAILURE;
            return nullptr;
        }
        return static_cast<const DLGTEMPLATE*>(data);
    }

    // Builds filters_ in the order of the type box and picks the row to start on. The caller's
    // filter is a run of name and pattern pairs closed by an empty string: "Text\0*.txt;*.doc\0\0"
    // gives one filter "Text" with two patterns.
    void ParseFilters() {
        if (ofn_->lpstrFilter) {
            const char* p = ofn_->lpstrFilter;
            while (*p) {
                Filter f;
                f.name = p;
                // Steps over the name and its terminator to the pattern, and the line after next
                // does the same for the pattern. A list without its closing empty string would be
                // read past its end.
                p += f.name.size() + 1;
                f.patterns = SplitPatterns(p);
                p += std::strlen(p) + 1;
                filters_.push_back(std::move(f));
            }
        }
        // The custom filter is also a pair, but only its pattern is used, and it serves as the
        // row's name as well. It goes in front, which shifts the other rows by one.
        if (ofn_->lpstrCustomFilter && *ofn_->lpstrCustomFilter) {
            const char* pattern =
                ofn_->lpstrCustomFilter + std::strlen(ofn_->lpstrCustomFilter) + 1;
            if (*pattern) {
                custom_ = true;
                Filter f;
                f.name = pattern;
                f.patterns = SplitPatterns(pattern);
                filters_.insert(filters_.begin(), std::move(f));
            }
        }
        // With two ordinary filters, index 2 is row 1. With a custom filter in front it is row 2,
        // which is still the second ordinary one. Index 0 means the custom filter, or the first
        // ordinary one when there is no custom filter.
        int index = static_cast<int>(ofn_->nFilterIndex);
        if (index == 0 && !custom_)
            index = 1;
        // Combo position of the 1-based index (the custom filter, when there, is position 0).
        typeSel_ = custom_ ? index : index - 1;
        // An index outside the list falls back to the first row. With no filters the value stays
        // 0, so users of typeSel_ still have to check it against the size.
        if (typeSel_ < 0 || typeSel_ >= static_cast<int>(filters_.size()))
            typeSel_ = 0;
    }

    // ---- the dialog -----------------------------------------------------------------------------
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // The object arrives as the creation parameter and is tied to the window here. Messages
        // sent earlier, while the controls are being made, find no property and get FALSE.
        if (msg == WM_INITDIALOG) {
            auto* self = reinterpret_cast<FileDialog*>(lParam);
            SetPropA(hwnd, "plat.filedialog", self);
            return self->OnInit(hwnd);
        }
        auto* self = static_cast<FileDialog*>(GetPropA(hwnd, "plat.filedialog"));
        if (!self)
            return FALSE;
        // The last message the window gets, so the property is removed here. It is handled ahead
        // of the hook, which therefore does not see it.
        if (msg == WM_NCDESTROY) {
            RemovePropA(hwnd, "plat.filedialog");
            return FALSE;
        }
        // An old-style hook sees the dialog's messages first.
        if (!self->explorer_ && self->hook_) {
            // A nonzero answer ends the handling, so an old-style hook can replace any behaviour
            // in Handle. WM_INITDIALOG does not pass here; OnInit sends it to the hook after the
            // controls are filled.
            if (UINT_PTR r = self->hook_(hwnd, msg, wParam, lParam))
                return static_cast<INT_PTR>(r);
        }
        return self->Handle(hwnd, msg, wParam, lParam);
    }

    // The explorer-style child's dialog procedure: the hook answers with its own return type, so
    // it is called through that type, never as a dialog procedure. The child lives inside the
    // dialog's window, which knows the dialog until after the child has gone.
    static INT_PTR CALLBACK ChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = static_cast<FileDialog*>(GetPropA(GetParent(child), "plat.filedialog"));
        if (!self || !self->hook_)
            return FALSE;
        return static_cast<INT_PTR>(self->hook_(child, msg, wParam, lParam));
    }

    INT_PTR OnInit(HWND hwnd) {
        // Set before anything else, because the helpers called below work on hwnd_ and not on a
        // parameter.
        hwnd_ = hwnd;
        if (explorer_) {
            HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                          CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                      0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(kToolbarId),
                                      nullptr, nullptr);
            if (tb)
                SetUpToolbar(tb);
        }
        // The rows go in unsorted, so a row number in the box is also an index into filters_.
        // TypeChanged relies on this.
        for (const Filter& f : filters_)
            SendDlgItemMessageA(hwnd, cmb1, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(f.name.c_str()));
        SendDlgItemMessageA(hwnd, cmb1, CB_SETCURSEL, static_cast<WPARAM>(typeSel_), 0);
        if (ofn_->Flags & OFN_READONLY)
            CheckDlgButton(hwnd, chx1, BST_CHECKED);
        // The list box asks for its item height with WM_MEASUREITEM while it is being created,
        // before this object is tied to the window, so the height is set again here.
        SendDlgItemMessageA(hwnd, lst1, LB_SETITEMHEIGHT, 0, ItemHeight());
        // This limits what the user can type. Text set by the program is not held to it, which is
        // one reason TypedText reads into a larger buffer.
        SendDlgItemMessageA(hwnd, edt1, EM_LIMITTEXT, MAX_PATH - 1, 0);

        // StartingPlace must come first, as it sets the folder and perhaps a pattern that Navigate
        // lists by. No notice is sent yet: the child does not exist, and it gets its first
        // CDN_FOLDERCHANGE below.
        StartingPlace();
        Navigate(folder_, false);
        SetDlgItemTextA(hwnd, edt1, startName_.c_str());

        // An explorer-style dialog gets a child when there is a hook or a template. A hook alone
        // still needs the child, because that is the window whose messages it receives.
        if (explorer_ &&
            (hook_ || (ofn_->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)))) {
            if (!MakeChild()) {
                EndDialog(hwnd, -1);
                return FALSE;
            }
        }
        // Centred after the child is laid out, since that can make the window larger.
        PlaceOnScreen();
        // The name box is to get the first focus with its text selected, so that typing replaces
        // the proposed name. This method answers FALSE so that the dialog manager does not pick
        // another control.
        if (DialogInfo* info = InfoOf(hwnd)) {
            info->savedFocus = GetDlgItem(hwnd, edt1);
            info->selectOnRestore = true;
        }
        // A zero answer to WM_INITDIALOG means that the hook has placed the focus itself. The
        // saved focus is then dropped so that it does not override the hook's choice.
        if (!explorer_ && hook_) {
            // The old-style hook's own initialisation, with the record as its parameter.
            if (!hook_(hwnd, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn_)))
                if (DialogInfo* info = InfoOf(hwnd))
                    info->savedFocus = nullptr;
        }
        // The child hears that the dialog is complete before it hears about the first folder, and
        // by then the controls it may ask about are filled, sized and placed.
        if (child_) {
            Notify(CDN_INITDONE);
            Notify(CDN_FOLDERCHANGE);
        }
        return FALSE;
    }

    void SetUpToolbar(HWND tb) {
        // The toolbar must know the size of TBBUTTON before it is given buttons, so this message
        // goes first.
        SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        TBADDBITMAP bitmap{HINST_COMMCTRL, IDB_VIEW_SMALL_COLOR};
        SendMessageA(tb, TB_ADDBITMAP, 12, reinterpret_cast<LPARAM>(&bitmap));
        TBBUTTON buttons[4] = {};
        const int images[4] = {VIEW_PARENTFOLDER, VIEW_NEWFOLDER, VIEW_LIST, VIEW_DETAILS};
        const int ids[4] = {kCmdUp, kCmdNewFolder, kCmdList, kCmdDetails};
        for (int i = 0; i < 4; ++i) {
            buttons[i].iBitmap = images[i];
            buttons[i].idCommand = ids[i];
            buttons[i].fsState = TBSTATE_ENABLED;
            // The list and details buttons form a check group, in which pressing one releases the
            // other. List starts pressed.
            buttons[i].fsStyle = i >= 2 ? (TBSTYLE_CHECKGROUP) : TBSTYLE_BUTTON;
        }
        buttons[2].fsState |= TBSTATE_CHECKED;
        SendMessageA(tb, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
        // Right of the look-in box, as tall as it.
        RECT combo;
        GetWindowRect(GetDlgItem(hwnd_, cmb2), &combo);
        POINT p{combo.right, combo.top};
        ScreenToClient(hwnd_, &p);
        RECT client;
        GetClientRect(hwnd_, &client);
        // Four dialog units become the gap in pixels on both sides of the toolbar. If the box ends
        // at 300, the gap is 6 and the client area is 420 wide, the toolbar starts at 306 and is
        // 420 - 306 - 6 = 108 wide.
        RECT r{0, 0, 4, 0};
        MapDialogRect(hwnd_, &r);
        int x = p.x + r.right;
        SetWindowPos(tb, nullptr, x, p.y - 2, client.right - x - r.right, 26,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // A row is the font height plus 2 pixels but at least 16: a font 13 high gives 16, one 20 high
    // gives 22. OnInit and WM_MEASUREITEM both use this, so they agree.
    int ItemHeight() const {
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0));
        SIZE units = FontBaseUnits(font);
        return std::max<int>(16, units.cy + 2);
    }

    // The folder and name the dialog opens with: the proposed name's folder, else the initial
    // folder, else the current folder.
    void StartingPlace() {
        std::string proposed = ofn_->lpstrFile ? Trim(ofn_->lpstrFile) : std::string();
        std::string folder;
        // A proposed name without a slash or colon is a bare name and leaves the choice of folder
        // to the steps below.
        if (!proposed.empty() && proposed.find_first_of("\\/:") != std::string::npos) {
            std::string full = NormalisePath(proposed);
            // When the proposal does not normalise by itself, it is tried again beneath the
            // current directory.
            if (full.empty()) {
                char cwd[MAX_PATH];
                if (GetCurrentDirectoryA(sizeof cwd, cwd))
                    full = NormalisePath(Join(cwd, proposed));
            }
            std::string dir, name;
            SplitFull(full, &dir, &name);
            // A proposal that names a folder opens it with an empty name box. Otherwise
            // "C:\A\b.txt" opens C:\A with "b.txt". If C:\A does not exist, just the name is kept
            // and the folder comes from the steps below.
            if (IsFolder(full)) {
                folder = full;
                proposed.clear();
            } else if (IsFolder(dir)) {
                folder = dir;
                proposed = name;
            } else {
                proposed = name;
            }
        }
        if (folder.empty() && ofn_->lpstrInitialDir && *ofn_->lpstrInitialDir) {
            std::string dir = NormalisePath(ofn_->lpstrInitialDir);
            if (IsFolder(dir))
                folder = dir;
        }
        if (folder.empty()) {
            char cwd[MAX_PATH];
            if (GetCurrentDirectoryA(sizeof cwd, cwd))
                folder = NormalisePath(cwd);
        }
        if (folder.empty() || !IsFolder(folder))
            folder = "C:\\";
        folder_ = folder;
        // A proposal such as "*.avi" acts as a typed pattern, overriding the chosen type until the
        // user picks another one. It is also shown in the name box.
        if (HasWildcard(proposed)) {
            pattern_ = proposed;
        }
        startName_ = proposed;
    }

    bool MakeChild() {
        ParsedTemplate t;
        if (ofn_->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
            size_t size = SIZE_MAX;
            const DLGTEMPLATE* data = CallerTemplate(&size);
            if (!data || !ParseTemplate(data, size, &t)) {
                if (!failure_)
                    failure_ = CDERR_LOADRESFAILURE;
                return false;
            }
        } else {
            // With a hook and no template the child is an empty dialog that exists to carry the
            // hook's messages.
            t.style = DS_CONTROL | WS_CHILD;
        }
        // Whatever the template says, the child must be a plain child window without frame or
        // caption. DS_CONTROL lets keyboard navigation pass between its controls and the standard
        // ones.
        t.style =
            (t.style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_CENTER | DS_CENTERMOUSE)) |
            WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
        // Kept hidden until it is laid out, so the controls are not seen moving. It is then shown
        // without being activated.
        t.style &= ~WS_VISIBLE;
        t.x = t.y = 0;
        // A template given as memory leaves no module handle, because hInstance holds the template
        // itself.
        HINSTANCE instance = (ofn_->Flags & OFN_ENABLETEMPLATEHANDLE) ? nullptr : ofn_->hInstance;
        // The caller's record is passed as the creation parameter, so the hook finds its
        // OPENFILENAME in the lParam of WM_INITDIALOG.
        child_ = CreateFromTemplate(instance, t, hwnd_, hook_ ? &FileDialog::ChildProc : nullptr,
                                    reinterpret_cast<LPARAM>(ofn_), false);
        if (!child_) {
            failure_ = CDERR_DIALOGFAILURE;
            return false;
        }
        LayOutWithChild();
        ShowWindow(child_, SW_SHOWNA);
        return true;
    }

    // The child dialog covers the client area beneath the standard controls. Its controls go
    // below the standard ones, or, when it has stc32, the standard controls go where stc32 is
    // and the child's controls right of and below it move out of their way.
    void LayOutWithChild() {
        RECT client;
        GetClientRect(hwnd_, &client);
        int sw = client.right, sh = client.bottom;
        RECT childRect;
        GetClientRect(child_, &childRect);
        int cw = childRect.right, ch = childRect.bottom;
        // Both lists are collected before anything moves. The child is itself a child of the
        // dialog, so it has to be left out of the standard controls.
        std::vector<HWND> standard;
        for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (c != child_)
                standard.push_back(c);
        std::vector<HWND> custom;
        for (HWND c = GetWindow(child_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            custom.push_back(c);
        // The position of a control in its parent's client coordinates. The two points of the RECT
        // are mapped together.
        auto rectIn = [](HWND c, HWND parent) {
            RECT r;
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        int totalW, totalH, ox = 0, oy = 0;
        HWND stc = GetDlgItem(child_, stc32);
        if (stc) {
            RECT s = rectIn(stc, child_);
            // How much wider and taller the standard controls are than stc32. For 500 x 300 of
            // standard controls and an stc32 of 300 x 200, dx is 200 and dy is 100. A larger stc32
            // gives 0 and moves nothing.
            int dx = std::max<int>(0, sw - (s.right - s.left));
            int dy = std::max<int>(0, sh - (s.bottom - s.top));
            for (HWND c : custom) {
                if (c == stc)
                    continue;
                RECT r = rectIn(c, child_);
                // The two directions are judged separately. With stc32 at (20, 10) to (320, 210),
                // a control at left 330 goes to 530 and one at top 220 goes to 320; one that is
                // both right and below moves both ways.
                int mx = r.left >= s.right ? dx : 0;
                int my = r.top >= s.bottom ? dy : 0;
                if (mx || my)
                    SetWindowPos(c, nullptr, r.left + mx, r.top + my, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            SetWindowPos(stc, nullptr, s.left, s.top, std::max<int>(sw, s.right - s.left),
                         std::max<int>(sh, s.bottom - s.top), SWP_NOZORDER | SWP_NOACTIVATE);
            // The standard controls are later shifted by this offset, so that they land inside
            // stc32. Without stc32 the offset stays 0 and they do not move.
            ox = s.left;
            oy = s.top;
            totalW = cw + dx;
            totalH = ch + dy;
        } else {
            for (HWND c : custom) {
                RECT r = rectIn(c, child_);
                SetWindowPos(c, nullptr, r.left, r.top + sh, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // Without stc32 the parts are stacked: 500 x 300 of standard controls and a child of
            // 400 x 80 make 500 x 380.
            totalW = std::max(sw, cw);
            totalH = sh + ch;
        }
        if (ox || oy) {
            for (HWND c : standard) {
                RECT r = rectIn(c, hwnd_);
                SetWindowPos(c, nullptr, r.left + ox, r.top + oy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        // Beneath the standard controls in z-order, so they stay on top of it.
        SetWindowPos(child_, HWND_BOTTOM, 0, 0, totalW, totalH, SWP_NOACTIVATE);
        // The totals are client sizes, so the frame and caption are added before the window itself
        // is sized.
        RECT frame{0, 0, totalW, totalH};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_EXSTYLE)));
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void PlaceOnScreen() {
        // A minimised owner has no place to centre on.
        HWND owner = GetWindow(hwnd_, GW_OWNER);
        CentreDialog(hwnd_, owner && IsWindowVisible(owner) && !IsIconic(owner) ? owner : nullptr);
    }

    // ---- folders --------------------------------------------------------------------------------
    const std::vector<std::string>& Patterns() const {
        static const std::vector<std::string> all{"*.*"};
        // A typed pattern comes first, then the chosen type, then "*.*". The split pattern is kept
        // in a member because the method returns a reference; the next call overwrites it.
        if (!pattern_.empty()) {
            patternList_ = SplitPatterns(pattern_);
            return patternList_;
        }
        if (typeSel_ >= 0 && typeSel_ < static_cast<int>(filters_.size()) &&
            !filters_[static_cast<size_t>(typeSel_)].patterns.empty())
            return filters_[static_cast<size_t>(typeSel_)].patterns;
        return all;
    }

    bool Matches(const std::string& name) const {
        for (const std::string& p : Patterns())
            if (WildcardMatch(p, name))
                return true;
        return false;
    }

    // folder "" is the list of drives.
    void Navigate(const std::string& folder, bool notify) {
        folder_ = folder;
        entries_.clear();
        if (folder.empty()) {
            for (const std::string& root : DriveRoots())
                entries_.push_back({root, root, true});
        } else {
            std::vector<Entry> folders, files;
            // The search asks for everything and the names are matched here, since a type may have
            // several patterns and FindFirstFile takes one. A folder that cannot be read shows as
            // empty.
            WIN32_FIND_DATAA fd;
            HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &fd);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    std::string name = fd.cFileName;
                    if (name == "." || name == "..")
                        continue;
                    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                        continue;
                    // Folders are listed whatever the pattern is, so the user can still move
                    // through them while the files are filtered.
                    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                        folders.push_back({name, Join(folder, name), true});
                    else if (Matches(name))
                        files.push_back({name, Join(folder, name), false});
                } while (FindNextFileA(find, &fd));
                FindClose(find);
            }
            // Names are compared in upper case, so case does not affect the order. Folders and
            // files are sorted apart, and the folders come first.
            auto byName = [](const Entry& a, const Entry& b) {
                return Upper(a.name) < Upper(b.name);
            };
            std::sort(folders.begin(), folders.end(), byName);
            std::sort(files.begin(), files.end(), byName);
            entries_ = std::move(folders);
            entries_.insert(entries_.end(), files.begin(), files.end());
        }
        HWND list = GetDlgItem(hwnd_, lst1);
        if (list) {
            SendMessageA(list, WM_SETREDRAW, FALSE, 0);
            SendMessageA(list, LB_RESETCONTENT, 0, 0);
            for (size_t i = 0; i < entries_.size(); ++i) {
                // The item data ties the row to its index in entries_, so the list box's own order
                // does not matter to Selected or to the drawing. A negative answer means the row
                // was not added.
                LRESULT at = SendMessageA(list, LB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(entries_[i].name.c_str()));
                if (at >= 0)
                    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at),
                                 static_cast<LPARAM>(i));
            }
            // Turning drawing on again does not repaint what changed meanwhile, so the list is
            // invalidated as well.
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(list, nullptr, TRUE);
        }
        FillLookIn();
        if (notify && child_)
            Notify(CDN_FOLDERCHANGE);
    }

    // The look-in box: the drives, with the current folder's chain under its drive.
    void FillLookIn() {
        HWND combo = GetDlgItem(hwnd_, cmb2);
        if (!combo)
            return;
        // lookIn_ runs parallel to the rows of the box: row n stands for lookIn_[n]. Both are
        // filled through add so that they stay in step.
        lookIn_.clear();
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        std::string drive = folder_.size() >= 2 ? Upper(folder_.substr(0, 2)) : std::string();
        int current = -1;
        auto add = [&](const std::string& text, const std::string& path) {
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            lookIn_.push_back(path);
            if (Upper(path) == Upper(folder_))
                current = static_cast<int>(lookIn_.size()) - 1;
        };
        add("My Computer", "");
        for (const std::string& root : DriveRoots()) {
            add("  " + root, root);
            if (Upper(root.substr(0, 2)) != drive)
                continue;
            // Walks down from the drive's root, adding one row per part. For "D:\A\B" the rows
            // under "D:\" are "A" with path "D:\A" and "B" with path "D:\A\B", the latter indented
            // two blanks further.
            std::string sofar = root;
            std::string rest = folder_.size() > 3 ? folder_.substr(3) : std::string();
            std::string indent = "    ";
            size_t start = 0;
            while (start < rest.size()) {
                size_t end = rest.find('\\', start);
                std::string part =
                    rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
                sofar = Join(sofar, part);
                add(indent + part, sofar);
                indent += "  ";
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        // Setting the selection by message sends no CBN_SELCHANGE, so this does not start another
        // navigation. If no row matches the folder, the first one is selected.
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(std::max(current, 0)), 0);
    }

    void Up() {
        if (folder_.empty())
            return;
        // Three characters or fewer is a drive root such as "C:\", and above it is the list of
        // drives. That list is at the top, so Up does nothing there.
        if (folder_.size() <= 3) {
            Navigate("", true);
            return;
        }
        std::string dir, name;
        SplitFull(folder_, &dir, &name);
        Navigate(dir, true);
        // The folder we came from is selected.
        for (size_t i = 0; i < entries_.size(); ++i)
            if (Upper(entries_[i].name) == Upper(name))
                SendDlgItemMessageA(hwnd_, lst1, LB_SETCURSEL, i, 0);
    }

    void NewFolder() {
        if (folder_.empty())
            return;
        std::string name = "New Folder";
        // Counts up until the name is free: "New Folder", then "New Folder (2)", "New Folder (3)".
        // A file of that name counts as taken too.
        for (int n = 2; GetFileAttributesA(Join(folder_, name).c_str()) != INVALID_FILE_ATTRIBUTES;
             ++n)
            name = "New Folder (" + std::to_string(n) + ")";
        if (CreateDirectoryA(Join(folder_, name).c_str(), nullptr))
            Navigate(folder_, false);
    }

    // Goes from the selected row through its item data to the entry. Null means no selection, or
    // an index that entries_ does not hold.
    const Entry* Selected() const {
        LRESULT sel = SendDlgItemMessageA(hwnd_, lst1, LB_GETCURSEL, 0, 0);
        if (sel < 0)
            return nullptr;
        LRESULT i = SendDlgItemMessageA(hwnd_, lst1, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
        if (i < 0 || static_cast<size_t>(i) >= entries_.size())
            return nullptr;
        return &entries_[static_cast<size_t>(i)];
    }

    // ---- names ---------------------------------------------------------------------------------
    // The full path of what was typed: relative to the current folder, "\x" to its drive.
    std::string Resolve(const std::string& typed) const {
        std::string t = typed;
        for (char& c : t)
            if (c == '/')
                c = '\\';
        // A name with a drive does not depend on the folder shown. "D:" alone becomes "D:\", the
        // root.
        if (t.size() >= 2 && t[1] == ':')
            return NormalisePath(t.size() == 2 ? t + "\\" : t);
        // In the list of drives there is no folder to start from, so a name without a drive gives
        // an empty path, which Ok reports as not valid.
        if (folder_.empty())
            return {};
        if (!t.empty() && t[0] == '\\')
            return NormalisePath(folder_.substr(0, 2) + t);
        return NormalisePath(Join(folder_, t));
    }

    std::string TypedText() const {
        char buffer[MAX_PATH * 2] = {};
        GetDlgItemTextA(hwnd_, edt1, buffer, sizeof buffer);
        std::string t = Trim(buffer);
        // One pair of quotes around the whole name is removed. A single quote character is left as
        // it is, because the length must be at least 2.
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
            t = t.substr(1, t.size() - 2);
        return t;
    }

    // The extension a name without one gets: the file type's own, else the default one.
    std::string ExtensionToAdd() const {
        // Without a default extension nothing is added, even if the chosen type has one of its
        // own.
        if (defExt_.empty())
            return {};
        const std::vector<std::string>& patterns = Patterns();
        if (!patterns.empty()) {
            const std::string& p = patterns.front();
            // The first pattern counts if it is "*." with a plain rest: "*.txt" gives "txt" and
            // "*.tar.gz" gives "tar.gz", while "*.*" and "*.t?t" lead to the default extension.
            if (p.size() > 2 && p[0] == '*' && p[1] == '.' && !HasWildcard(p.substr(2)))
                return p.substr(2);
        }
        return defExt_;
    }

    // What the OK button does; answers whether the dialog ended.
    bool Ok() {
        std::string typed = TypedText();
        // With an empty name box the selected row stands in: a folder is opened and a file is
        // taken as the name. With nothing selected, OK does nothing.
        if (typed.empty()) {
            const Entry* e = Selected();
            if (!e)
                return false;
            if (e->folder) {
                Navigate(e->path, true);
                return false;
            }
            typed = e->name;
        }
        // A name with wildcards changes the listing and chooses no file. "D:\Pics\*.bmp" lists
        // D:\Pics by "*.bmp" and leaves "*.bmp" in the name box. If that folder does not exist,
        // the pattern applies to the current one.
        if (HasWildcard(typed)) {
            std::string dir, typedPattern;
            std::string full = Resolve(typed);
            SplitFull(full, &dir, &typedPattern);
            pattern_ = typedPattern.empty() ? typed : typedPattern;
            Navigate(!dir.empty() && IsFolder(dir) ? dir : folder_, dir != folder_);
            SetDlgItemTextA(hwnd_, edt1, pattern_.c_str());
            return false;
        }
        std::string full = Resolve(typed);
        if (full.empty()) {
            Warn(typed + "\nThe file name is not valid.");
            return false;
        }
        // Typing the name of a folder opens it, and the box is cleared so that the next OK does
        // not use the same text again.
        if (IsFolder(full)) {
            Navigate(full, true);
            SetDlgItemTextA(hwnd_, edt1, "");
            return false;
        }
        std::string dir, name;
        SplitFull(full, &dir, &name);
        // The dot is looked for in the name alone, so "C:\v1.2\readme" still gets an extension.
        // The path and the name are extended together, as the checks and messages below use both.
        if (name.find('.') == std::string::npos) {
            std::string ext = ExtensionToAdd();
            if (!ext.empty()) {
                full += "." + ext;
                name += "." + ext;
            }
        }
        DWORD flags = ofn_->Flags;
        if (!IsFolder(dir)) {
            if (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) {
                Warn(full + "\nPath does not exist.\nCheck the path and try again.");
                return false;
            }
        }
        // Tested after the extension is added, so the prompts below are about the file that will
        // really be handed back.
        bool exists = IsFile(full);
        if (!save_ && (flags & OFN_FILEMUSTEXIST) && !exists) {
            Warn(name + "\nFile not found.\nPlease verify the correct file name was given.");
            return false;
        }
        if (save_ && (flags & OFN_OVERWRITEPROMPT) && exists) {
            if (MessageBoxA(hwnd_, (full + " already exists.\nDo you want to replace it?").c_str(),
                            Title().c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return false;
        }
        if ((flags & OFN_CREATEPROMPT) && !exists) {
            if (MessageBoxA(
                    hwnd_,
                    (full + "\nThis file does not exist.\nDo you want to create it?").c_str(),
                    Title().c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
        // The record is filled before the hook is asked, because the hook reads the chosen path
        // from it. If the hook refuses, the dialog stays open and the next OK fills it again.
        if (!FillRecord(full)) {
            failure_ = FNERR_BUFFERTOOSMALL;
            EndDialog(hwnd_, IDCANCEL);
            return true;
        }
        // While the hook checks the name, the dialog answers the name being accepted (the
        // default extension added), not the bare text typed.
        accepted_ = full;
        bool refused = false;
        if (child_)
            refused = Notify(CDN_FILEOK) != 0;
        else if (hook_ && !explorer_)
            refused = hook_(hwnd_, fileOkMsg_, 0, reinterpret_cast<LPARAM>(ofn_)) != 0;
        accepted_.clear();
        if (refused)
            return false;
        // This uses the flags as they were before FillRecord and the hook, so a change the hook
        // makes to OFN_NOCHANGEDIR has no effect here.
        if (!(flags & OFN_NOCHANGEDIR))
            SetCurrentDirectoryA(dir.c_str());
        EndDialog(hwnd_, IDOK);
        return true;
    }

    void Warn(const std::string& text) {
        MessageBoxA(hwnd_, text.c_str(), Title().c_str(), MB_OK | MB_ICONEXCLAMATION);
    }

    bool FillRecord(const std::string& full) {
        size_t need = full.size() + 1;
        if (!ofn_->lpstrFile || ofn_->nMaxFile < need) {
            // When the path does not fit, the first two bytes of the buffer receive the size
            // needed, terminator included and capped at 0xFFFF. "C:\A\b.txt" in a buffer of 8
            // stores 11. The caller must read them as a number, not as text.
            if (ofn_->lpstrFile && ofn_->nMaxFile >= 2) {
                WORD size = static_cast<WORD>(std::min<size_t>(need, 0xFFFF));
                std::memcpy(ofn_->lpstrFile, &size, 2);
            }
            return false;
        }
        std::memcpy(ofn_->lpstrFile, full.c_str(), need);
        size_t slash = full.find_last_of('\\');
        // For "C:\A\b.txt" the name starts at 5 and the extension at 7. A dot before the name
        // belongs to a folder: "C:\A.x\b" has no extension, and the offset is then the full
        // length, 8, where the terminator is.
        size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
        ofn_->nFileOffset = static_cast<WORD>(nameAt);
        size_t dot = full.find_last_of('.');
        ofn_->nFileExtension =
            static_cast<WORD>(dot == std::string::npos || dot < nameAt ? full.size() : dot + 1);
        std::string name = full.substr(nameAt);
        if (ofn_->lpstrFileTitle && ofn_->nMaxFileTitle > 0) {
            // The title is cut to fit its buffer with room for the terminator. Unlike the path, a
            // title that is too long is no failure.
            size_t n = std::min<size_t>(name.size(), ofn_->nMaxFileTitle - 1);
            std::memcpy(ofn_->lpstrFileTitle, name.c_str(), n);
            ofn_->lpstrFileTitle[n] = 0;
        }
        // The reverse of the mapping in ParseFilters: the custom filter goes back as 0 and the
        // first ordinary one as 1.
        ofn_->nFilterIndex = static_cast<DWORD>(custom_ ? typeSel_ : typeSel_ + 1);
        // Both flags are results as well as inputs, so values left from the call or from a refused
        // OK are cleared first.
        ofn_->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
        if (ShowsReadOnly() && IsDlgButtonChecked(hwnd_, chx1) == BST_CHECKED)
            ofn_->Flags |= OFN_READONLY;
        if (!defExt_.empty()) {
            std::string ext =
                ofn_->nFileExtension < full.size() ? full.substr(ofn_->nFileExtension) : "";
            // Compared without regard to case. With the default "txt" and the type "*.doc", a
            // typed "a" becomes "a.doc" and sets the flag; a name without an extension sets it
            // too.
            if (Upper(ext) != Upper(defExt_))
                ofn_->Flags |= OFN_EXTENSIONDIFFERENT;
        }
        return true;
    }

    // Sends a CDN_ notice to the child as WM_NOTIFY and returns its answer, or 0 when there is no
    // child. For CDN_FILEOK a nonzero answer keeps the dialog open. The notice lives on the stack,
    // so the hook must not keep its address.
    LRESULT Notify(UINT code) {
        if (!child_)
            return 0;
        OFNOTIFYA n{};
        n.hdr.hwndFrom = hwnd_;
        n.hdr.idFrom = 0;
        n.hdr.code = code;
        n.lpOFN = ofn_;
        return SendMessageA(child_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    }

    void TypeChanged() {
        LRESULT sel = SendDlgItemMessageA(hwnd_, cmb1, CB_GETCURSEL, 0, 0);
        if (sel < 0)
            return;
        typeSel_ = static_cast<int>(sel);
        // Choosing a type drops a typed pattern, which would otherwise go on overriding it. The
        // record's index is updated before the notice, so the hook reads the new one.
        pattern_.clear();
        ofn_->nFilterIndex = static_cast<DWORD>(custom_ ? typeSel_ : typeSel_ + 1);
        Navigate(folder_, false);
        if (child_)
            Notify(CDN_TYPECHANGE);
    }

    // ---- answers --------------------------------------------------------------------------------
    void Apply(const ScriptedAnswer& a) {
        // The script counts filters as nFilterIndex does, and 0 leaves the type alone. Selecting a
        // row by message raises no CBN_SELCHANGE, so TypeChanged is called directly.
        if (a.filterIndex > 0) {
            int sel = custom_ ? a.filterIndex : a.filterIndex - 1;
            if (sel >= 0 && sel < static_cast<int>(filters_.size())) {
                SendDlgItemMessageA(hwnd_, cmb1, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
                TypeChanged();
            }
        }
        if (!a.path.empty())
            SetDlgItemTextA(hwnd_, edt1, a.path.c_str());
        // The action runs after the type and path are set and before the button, so it can still
        // alter what OK will read. It may also close the dialog, hence the window test before
        // pressing.
        if (a.action)
            a.action(hwnd_);
        if (a.button && IsWindow(hwnd_))
            PressButton(hwnd_, a.button);
    }

    // ---- messages -------------------------------------------------------------------------------
    INT_PTR Result(LRESULT value) {
        SetWindowLongA(hwnd_, DWLP_MSGRESULT, value);
        return TRUE;
    }

    static LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
        // Copies what fits and returns the full size with the terminator, so a caller can ask with
        // no buffer first. "C:\A" into 3 bytes gives "C:" and the answer 5.
        if (buffer && size > 0) {
            size_t n = std::min<size_t>(text.size(), size - 1);
            std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), n);
            reinterpret_cast<char*>(buffer)[n] = 0;
        }
        return static_cast<LRESULT>(text.size() + 1);
    }

    INT_PTR Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            switch (id) {
            case IDOK:
                if (code == BN_CLICKED)
                    Ok();
                return TRUE;
            case IDCANCEL:
                if (code == BN_CLICKED)
                    EndDialog(hwnd, IDCANCEL);
                return TRUE;
            case pshHelp:
                // An explorer-style child gets help as a notice. Otherwise the owner gets the
                // registered help message, and without an owner the click does nothing.
                if (code == BN_CLICKED) {
                    if (child_)
                        Notify(CDN_HELP);
                    else if (ofn_->hwndOwner)
                        SendMessageA(ofn_->hwndOwner, helpMsg_, reinterpret_cast<WPARAM>(hwnd),
                                     reinterpret_cast<LPARAM>(ofn_));
                }
                return TRUE;
            case lst1:
                if (code == LBN_SELCHANGE) {
                    const Entry* e = Selected();
                    // Selecting a file copies its name to the box that OK reads. Selecting a
                    // folder leaves the box alone, so a name already typed survives browsing.
                    if (e && !e->folder)
                        SetDlgItemTextA(hwnd, edt1, e->name.c_str());
                    if (child_)
                        Notify(CDN_SELCHANGE);
                } else if (code == LBN_DBLCLK) {
                    const Entry* e = Selected();
                    if (e && e->folder) {
                        Navigate(e->path, true);
                    } else if (e) {
                        SetDlgItemTextA(hwnd, edt1, e->name.c_str());
                        Ok();
                    }
                }
                return TRUE;
            case cmb1:
                if (code == CBN_SELCHANGE)
                    TypeChanged();
                return TRUE;
            case cmb2:
                if (code == CBN_SELCHANGE) {
                    LRESULT sel = SendDlgItemMessageA(hwnd, cmb2, CB_GETCURSEL, 0, 0);
                    // Picking the folder already shown is ignored, so the list is not read again
                    // and no notice goes out.
                    if (sel >= 0 && static_cast<size_t>(sel) < lookIn_.size() &&
                        Upper(lookIn_[static_cast<size_t>(sel)]) != Upper(folder_))
                        Navigate(lookIn_[static_cast<size_t>(sel)], true);
                }
                return TRUE;
            case kCmdUp: Up(); return TRUE;
            case kCmdNewFolder: NewFolder(); return TRUE;
            case kCmdList:
            case kCmdDetails: return TRUE;
            default: return FALSE;
            }
        }
        // Backspace in the list goes up one folder. The answer -2 tells the list box that the key
        // is dealt with, and -1 lets it act as usual. This message is answered by the return value
        // itself, not through DWLP_MSGRESULT.
        case WM_VKEYTOITEM:
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, lst1) &&
                LOWORD(wParam) == VK_BACK) {
                Up();
                return -2;
            }
            return -1;
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (mi->CtlID != lst1)
                return FALSE;
            mi->itemHeight = static_cast<UINT>(ItemHeight());
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (di->CtlID != lst1)
                return FALSE;
            // An empty list box with the focus asks for item -1 to be drawn; it gets a blank row,
            // which can still show the focus.
            if (di->itemID != static_cast<UINT>(-1) && di->itemData < entries_.size()) {
                const Entry& e = entries_[di->itemData];
                DrawListItem(di, 0, e.folder, e.name);
            } else {
                DrawListItem(di, 0, false, "");
            }
            return TRUE;
        }
        case CDM_GETSPEC: {
            // The text goes out as it stands in the box, with its blanks and quotes, unlike the
            // path below, which is trimmed and resolved.
            char buffer[MAX_PATH * 2] = {};
            GetDlgItemTextA(hwnd, edt1, buffer, sizeof buffer);
            return Result(CopyOut(buffer, wParam, lParam));
        }
        case CDM_GETFILEPATH: {
            // Outside the hook's check the answer is the typed name, else the selected file, else
            // the folder itself.
            if (!accepted_.empty())
                return Result(CopyOut(accepted_, wParam, lParam));
            std::string typed = TypedText();
            const Entry* e = Selected();
            if (typed.empty() && e && !e->folder)
                typed = e->name;
            std::string full = typed.empty() ? folder_ : Resolve(typed);
            return Result(CopyOut(full, wParam, lParam));
        }
        case CDM_GETFOLDERPATH: return Result(CopyOut(folder_, wParam, lParam));
        case CDM_GETFOLDERIDLIST: {
            LPITEMIDLIST pidl = PidlFromPath(folder_);
            size_t size = PidlSize(pidl);
            // The list is copied whole or not at all, since a cut one would have no end mark. The
            // size is returned either way, and the dialog's own list is freed here.
            if (lParam && wParam >= size)
                std::memcpy(reinterpret_cast<void*>(lParam), pidl, size);
            CoTaskMemFree(pidl);
            return Result(static_cast<LRESULT>(size));
        }
        case CDM_SETCONTROLTEXT:
            SetDlgItemTextA(hwnd, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
            return Result(0);
        case CDM_HIDECONTROL:
            if (HWND c = GetDlgItem(hwnd, static_cast<int>(wParam)))
                ShowWindow(c, SW_HIDE);
            return Result(0);
        case CDM_SETDEFEXT:
            // The extension is copied, so the sender's text need not last. Null clears it, and
            // names without an extension are then left as typed.
            defExt_ = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            return Result(0);
        default: return FALSE;
        }
    }

    // The caller's record, not owned. It is read throughout the run and written by FillRecord and
    // TypeChanged, so nFilterIndex may have changed even when the user cancels.
    OPENFILENAMEA* ofn_;
    bool save_;
    bool explorer_ = false;
    HookProc hook_ = nullptr;
    std::string defExt_;
    std::string accepted_;  // the full name while the hook is asked about it
    UINT fileOkMsg_ = 0, helpMsg_ = 0;
    std::vector<Filter> filters_;
    bool custom_ = false;
    // Row in the type box and index into filters_, counted from 0; nFilterIndex is made from it.
    int typeSel_ = 0;
    std::string pattern_;  // a typed pattern ("*.avi") in force over the file type
    // Holds the split form of pattern_ behind the reference that Patterns returns; mutable because
    // that method is const.
    mutable std::vector<std::string> patternList_;
    HWND hwnd_ = nullptr;
    HWND child_ = nullptr;
    // The full path of the folder shown, or empty for the list of drives. Code that joins names to
    // it has to deal with the empty case.
    std::string folder_;
    std::string startName_;
    std::vector<Entry> entries_;
    std::vector<std::string> lookIn_;
    // The common-dialog error noted along the way; 0 means none.
    DWORD failure_ = 0;
};

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save) {
    // The structure is checked first because the hook check reads through the pointer. The
    // shorter, older record is accepted too, so this code must not touch fields beyond its end.
    if (!CheckDialogStruct(ofn, OPENFILENAME_SIZE_VERSION_400A) ||
        !CheckDialogHook(ofn, OFN_ENABLEHOOK))
        return FALSE;
    // The chosen path has nowhere to go without a buffer, so the call fails before any window is
    // shown.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        SetCommDlgError(CDERR_INITIALIZATION);
        return FALSE;
    }
    FileDialog dialog(ofn, save);
    return dialog.Run();
}

}  // namespace
}  // namespace plat::dlg

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) { return plat::dlg::RunFileDialog(ofn, false); }

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) { return plat::dlg::RunFileDialog(ofn, true); }
