// The modeless find and replace dialogs: each button copies the texts and options into the
// caller's record and tells the owner through the registered FINDMSGSTRING message.
#include <algorithm>
#include <cstring>

#include "DialogInternal.h"
#include "commdlg.h"

namespace plat::dlg {
namespace {

// Tell clears these bits before setting the one for the clicked button, so the owner sees a single
// action per message. Close clears them too and sets FR_DIALOGTERM.
constexpr DWORD kActions = FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM;
// These bits are rebuilt from the check boxes and radio buttons on each Tell; other caller flags
// such as FR_SHOWHELP pass through untouched.
constexpr DWORD kOptions = FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD;

// Serves both dialogs, with replace_ choosing the layout and the extra texts. Create hands this
// object to Proc through the creation parameter, Proc stores it as a window property, and later
// messages go to the caller's hook first and then to Handle. Button clicks end in Tell or Close,
// which write into the caller's record and send it to the owner.
class FindDialog {
public:
    // The hook is taken up when both the flag and the pointer are set; otherwise hook_ stays null
    // and Proc goes straight to Handle.
    FindDialog(FINDREPLACEA* fr, bool replace) : fr_(fr), replace_(replace) {
        if ((fr->Flags & FR_ENABLEHOOK) && fr->lpfnHook)
            hook_ = reinterpret_cast<HookProc>(fr->lpfnHook);
        // Registering the same string yields the same message number in the owner. A failed
        // registration gives 0, and then Tell and Close update the record but send nothing.
        message_ = RegisterWindowMessageA(FINDMSGSTRINGA);
    }

    // Picks the template in order of precedence: a ready template, a resource, then the built-in
    // layout. The builder is declared outside the branches so that it is still alive when
    // CreateIndirect reads tpl.
    HWND Create() {
        const DLGTEMPLATE* tpl = nullptr;
        TemplateBuilder b(
            DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
            replace_ ? 230 : 236, replace_ ? 94 : 62, replace_ ? "Replace" : "Find");
        HINSTANCE instance = nullptr;
        if (fr_->Flags & FR_ENABLETEMPLATEHANDLE) {
            // With this flag hInstance carries the template itself and not a module, so instance
            // stays null.
            tpl = reinterpret_cast<const DLGTEMPLATE*>(fr_->hInstance);
        } else if (fr_->Flags & FR_ENABLETEMPLATE) {
            instance = fr_->hInstance;
            tpl = static_cast<const DLGTEMPLATE*>(
                FindTemplate(instance, fr_->lpTemplateName, nullptr));
            if (!tpl) {
                SetCommDlgError(CDERR_FINDRESFAILURE);
                return nullptr;
            }
        } else {
            if (replace_)
                AddReplaceControls(b);
            else
                AddFindControls(b);
            tpl = b.Get();
        }
        // Catches a null template handle as well as a builder that gave nothing; a missing
        // resource has already returned with its own error.
        if (!tpl) {
            SetCommDlgError(CDERR_NOTEMPLATE);
            return nullptr;
        }
        HWND hwnd = CreateIndirect(instance, tpl, fr_->hwndOwner, Proc,
                                   reinterpret_cast<LPARAM>(this), false);
        if (!hwnd)
            SetCommDlgError(CDERR_DIALOGFAILURE);
        return hwnd;
    }

private:
    void AddFindControls(TemplateBuilder& b) const {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        // The label comes directly before its edit control because Alt+N on a static moves the
        // focus to the next control that can take it.
        b.Add("STATIC", "Fi&nd what:", 0xFFFF, child | SS_LEFT, 4, 8, 42, 8);
        b.Add("EDIT", "", edt1, child | WS_TABSTOP | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL, 47, 7,
              128, 12);
        b.Add("BUTTON", "Match &whole word only", chx1,
              child | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 4, 26, 100, 12);
        b.Add("BUTTON", "Match &case", chx2, child | WS_TABSTOP | BS_AUTOCHECKBOX, 4, 42, 64, 12);
        b.Add("BUTTON", "Direction", grp1, child | WS_GROUP | BS_GROUPBOX, 107, 26, 68, 28);
        // WS_GROUP here starts the radio group and the one on Find Next ends it, so Up and Down
        // clear each other and nothing else.
        b.Add("BUTTON", "&Up", rad1, child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 111, 38,
              25, 12);
        b.Add("BUTTON", "&Down", rad2, child | BS_AUTORADIOBUTTON, 138, 38, 35, 12);
        b.Add("BUTTON", "&Find Next", IDOK, child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 182,
              5, 50, 14);
        b.Add("BUTTON", "Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON, 182, 23, 50, 14);
        // Created without WS_VISIBLE; OnInit shows it when the caller set FR_SHOWHELP.
        b.Add("BUTTON", "&Help", pshHelp, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 182, 45, 50, 14);
    }

    // This layout has no direction controls, so the code that handles rad1 and rad2 must cope with
    // their absence.
    void AddReplaceControls(TemplateBuilder& b) const {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        b.Add("STATIC", "Fi&nd what:", 0xFFFF, child | SS_LEFT, 4, 9, 48, 8);
        b.Add("EDIT", "", edt1, child | WS_TABSTOP | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL, 54, 7,
              114, 12);
        b.Add("STATIC", "Re&place with:", 0xFFFF, child | SS_LEFT, 4, 26, 48, 8);
        b.Add("EDIT", "", edt2, child | WS_TABSTOP | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL, 54, 24,
              114, 12);
        b.Add("BUTTON", "Match &whole word only", chx1,
              child | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 5, 46, 104, 12);
        b.Add("BUTTON", "Match &case", chx2, child | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 62, 59, 12);
        b.Add("BUTTON", "&Find Next", IDOK, child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 174,
              4, 50, 14);
        b.Add("BUTTON", "&Replace", psh1, child | WS_TABSTOP | BS_PUSHBUTTON, 174, 21, 50, 14);
        b.Add("BUTTON", "Replace &All", psh2, child | WS_TABSTOP | BS_PUSHBUTTON, 174, 38, 50, 14);
        b.Add("BUTTON", "Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON, 174, 55, 50, 14);
        b.Add("BUTTON", "&Help", pshHelp, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 174, 75, 50, 14);
    }

    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            auto* self = reinterpret_cast<FindDialog*>(lParam);
            SetPropA(hwnd, "plat.finddialog", self);
            return self->OnInit(hwnd);
        }
        auto* self = static_cast<FindDialog*>(GetPropA(hwnd, "plat.finddialog"));
        // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the property, and get
        // default handling.
        if (!self)
            return FALSE;
        // The last message the window receives, so the object can go here. While owned_ is still
        // false, during creation, FindDlgOpen keeps the duty to delete.
        if (msg == WM_NCDESTROY) {
            RemovePropA(hwnd, "plat.finddialog");
            if (self->owned_)
                delete self;
            return FALSE;
        }
        // A nonzero result from the hook ends the handling. WM_INITDIALOG does not pass here;
        // OnInit calls the hook for it.
        if (self->hook_) {
            if (UINT_PTR r = self->hook_(hwnd, msg, wParam, lParam))
                return static_cast<INT_PTR>(r);
        }
        return self->Handle(hwnd, msg, wParam, lParam);
    }

    // Hiding and disabling are independent, and a control the template lacks is skipped.
    static void Show(HWND hwnd, int id, bool hide, bool disable) {
        HWND c = GetDlgItem(hwnd, id);
        if (!c)
            return;
        if (hide)
            ShowWindow(c, SW_HIDE);
        if (disable)
            EnableWindow(c, FALSE);
    }

    INT_PTR OnInit(HWND hwnd) {
        // Must come first: setting the edit text below makes the control send EN_CHANGE, which
        // leads through Proc to EnableButtons, and that uses hwnd_.
        hwnd_ = hwnd;
        DWORD f = fr_->Flags;
        // One place is kept for the terminating null: a size of 80 allows 79 characters. The floor
        // of 1 matters because a limit of 0 means the control's default maximum, not an empty
        // field.
        SendDlgItemMessageA(hwnd, edt1, EM_LIMITTEXT, std::max(1, fr_->wFindWhatLen - 1), 0);
        SetDlgItemTextA(hwnd, edt1, fr_->lpstrFindWhat ? fr_->lpstrFindWhat : "");
        if (replace_) {
            SendDlgItemMessageA(hwnd, edt2, EM_LIMITTEXT, std::max(1, fr_->wReplaceWithLen - 1), 0);
            SetDlgItemTextA(hwnd, edt2, fr_->lpstrReplaceWith ? fr_->lpstrReplaceWith : "");
        }
        CheckDlgButton(hwnd, chx1, (f & FR_WHOLEWORD) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hwnd, chx2, (f & FR_MATCHCASE) ? BST_CHECKED : BST_UNCHECKED);
        CheckRadioButton(hwnd, rad1, rad2, (f & FR_DOWN) ? rad2 : rad1);
        Show(hwnd, chx1, f & FR_HIDEWHOLEWORD, f & FR_NOWHOLEWORD);
        Show(hwnd, chx2, f & FR_HIDEMATCHCASE, f & FR_NOMATCHCASE);
        for (int id : {grp1, rad1, rad2})
            Show(hwnd, id, f & FR_HIDEUPDOWN, f & FR_NOUPDOWN);
        if (f & FR_SHOWHELP)
            if (HWND help = GetDlgItem(hwnd, pshHelp))
                ShowWindow(help, SW_SHOWNA);
        EnableButtons();
        // Centred on the owner.
        HWND owner = fr_->hwndOwner;
        CentreDialog(hwnd, owner && IsWindowVisible(owner) ? GetAncestor(owner, GA_ROOT) : nullptr);
        // The hook runs last so that it finds the controls filled in, and receives the caller's
        // record instead of this object. Its result decides whether the dialog manager sets the
        // default focus.
        if (hook_)
            return static_cast<INT_PTR>(
                hook_(hwnd, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(fr_)));
        return TRUE;
    }

    // The buttons that act on the find text are off while it is empty.
    void EnableButtons() {
        bool any = GetWindowTextLengthA(GetDlgItem(hwnd_, edt1)) > 0;
        // psh1 and psh2 do not exist in the built-in Find layout, hence the null test.
        for (int id : {IDOK, psh1, psh2})
            if (HWND b = GetDlgItem(hwnd_, id))
                EnableWindow(b, any);
    }

    static void CopyText(HWND hwnd, int id, LPSTR buffer, WORD size) {
        if (!buffer || size == 0)
            return;
        // Text that does not fit is cut and still terminated: "hello" with a size of 4 becomes
        // "hel".
        GetDlgItemTextA(hwnd, id, buffer, size);
    }

    void Tell(DWORD action) {
        CopyText(hwnd_, edt1, fr_->lpstrFindWhat, fr_->wFindWhatLen);
        if (replace_)
            CopyText(hwnd_, edt2, fr_->lpstrReplaceWith, fr_->wReplaceWithLen);
        DWORD options = 0;
        if (IsDlgButtonChecked(hwnd_, chx1) == BST_CHECKED)
            options |= FR_WHOLEWORD;
        if (IsDlgButtonChecked(hwnd_, chx2) == BST_CHECKED)
            options |= FR_MATCHCASE;
        // A missing Down button must be told apart from an unchecked one, which means Up.
        if (!GetDlgItem(hwnd_, rad2))
            options |= fr_->Flags & FR_DOWN;  // without a direction the caller's stays
        else if (IsDlgButtonChecked(hwnd_, rad2) == BST_CHECKED)
            options |= FR_DOWN;
        // For example, FR_DOWN | FR_SHOWHELP with Up and Match case selected becomes FR_SHOWHELP |
        // FR_MATCHCASE | FR_FINDNEXT after Find Next.
        fr_->Flags = (fr_->Flags & ~(kActions | kOptions)) | options | action;
        // Keep this send last: the owner may destroy the dialog during it, after which no member
        // may be touched.
        if (fr_->hwndOwner && message_)
            SendMessageA(fr_->hwndOwner, message_, 0, reinterpret_cast<LPARAM>(fr_));
    }

    // The owner may destroy the dialog (and with it this object) while it is told.
    void Close() {
        // Copied to a local because hwnd_ may be gone once the send returns; IsWindow then avoids
        // destroying the window twice.
        HWND hwnd = hwnd_;
        // Texts and options are not copied on closing, so edits made since the last Tell are
        // dropped.
        fr_->Flags = (fr_->Flags & ~kActions) | FR_DIALOGTERM;
        if (fr_->hwndOwner && message_)
            SendMessageA(fr_->hwndOwner, message_, 0, reinterpret_cast<LPARAM>(fr_));
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }

    INT_PTR Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg != WM_COMMAND)
            return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            // BN_CLICKED is 0, so the IDOK that the dialog manager sends for the Enter key passes
            // this test as well.
            if (code == BN_CLICKED && GetWindowTextLengthA(GetDlgItem(hwnd, edt1)) > 0)
                Tell(FR_FINDNEXT);
            return TRUE;
        case psh1:
            if (code == BN_CLICKED && replace_)
                Tell(FR_REPLACE);
            return TRUE;
        case psh2:
            if (code == BN_CLICKED && replace_)
                Tell(FR_REPLACEALL);
            return TRUE;
        case IDCANCEL:
            if (code == BN_CLICKED)
                Close();
            return TRUE;
        case pshHelp:
            if (code == BN_CLICKED && fr_->hwndOwner)
                SendMessageA(fr_->hwndOwner, RegisterWindowMessageA(HELPMSGSTRINGA),
                             reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(fr_));
            return TRUE;
        case edt1:
            if (code == EN_CHANGE)
                EnableButtons();
            return TRUE;
        default: return FALSE;
        }
    }

    // The caller's record, not a copy. It is read and written until the dialog closes, so it must
    // outlive the window.
    FINDREPLACEA* fr_;
    bool replace_;
    HookProc hook_ = nullptr;
    UINT message_ = 0;
    HWND hwnd_ = nullptr;

public:
    bool owned_ = false;  // the window frees the object once it was made
};

// Checks the record before anything is allocated; each failure returns null. The owner is required
// because results reach the caller through messages to it.
HWND FindDlgOpen(LPFINDREPLACEA fr, bool replace) {
    if (!CheckDialogStruct(fr))
        return nullptr;
    if (!fr->hwndOwner || !IsWindow(fr->hwndOwner)) {
        SetCommDlgError(CDERR_DIALOGFAILURE);
        return nullptr;
    }
    if (!fr->lpstrFindWhat || fr->wFindWhatLen == 0 ||
        (replace && (!fr->lpstrReplaceWith || fr->wReplaceWithLen == 0))) {
        SetCommDlgError(FRERR_BUFFERLENGTHZERO);
        return nullptr;
    }
    if (!CheckDialogHook(fr, FR_ENABLEHOOK))
        return nullptr;
    // The dialog object lives as long as its window (freed at WM_NCDESTROY).
    auto* dialog = new FindDialog(fr, replace);
    HWND hwnd = dialog->Create();
    // With no window the object is still owned here; otherwise ownership passes to the window, so
    // exactly one side deletes it.
    if (!hwnd)
        delete dialog;
    else
        dialog->owned_ = true;
    return hwnd;
}

}  // namespace
}  // namespace plat::dlg

// Returns as soon as the window exists. The caller's message loop must pass messages to
// IsDialogMessage for Tab, Enter and Esc to work.
HWND WINAPI FindTextA(LPFINDREPLACEA fr) { return plat::dlg::FindDlgOpen(fr, false); }

HWND WINAPI ReplaceTextA(LPFINDREPLACEA fr) { return plat::dlg::FindDlgOpen(fr, true); }
