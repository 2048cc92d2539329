/*
 * Drives the system find and replace dialog and turns its buttons and Ctrl keys into runs of one
 * text command. A button other than closing first copies the dialog's fields into a record shared
 * by the whole process, and the searches take their texts and options from that record, so finding
 * again needs no open dialog. The same record fills in the next dialog and places it.
 */
#include "app/FIND_REPLACE_DIALOG.h"

#include <commdlg.h>

#include "app/TARSO_FRAME.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/TextFind.h"

UINT WM_FIND_REPLACE = 0;

UINT RegisterFindReplaceMessage() {
    // Windows gives the same number for the same string, so calling this again is harmless.
    WM_FIND_REPLACE = ::RegisterWindowMessageA(FINDMSGSTRINGA);
    return WM_FIND_REPLACE;
}

namespace {

// The dialog's controls.
constexpr int kFindNextButton = IDOK;
constexpr int kReplaceButton = 1024;
constexpr int kHelpButton = 1038;
constexpr int kFindEdit = 1152;

}  // namespace

FIND_REPLACE_DIALOG::Kept& FIND_REPLACE_DIALOG::GetKept() {
    static Kept kept;
    return kept;
}

BOOL FIND_REPLACE_DIALOG::Create(BOOL findOnly) {
    RegisterFindReplaceMessage();
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (doc)
        doc->SelectAll(0);
    m_findOnly = findOnly;
    const Kept& kept = GetKept();
    DWORD flags = 0;
    if (kept.down)
        flags |= FR_DOWN;
    if (kept.matchCase)
        flags |= FR_MATCHCASE;
    if (kept.wholeWord)
        flags |= FR_WHOLEWORD;
    KGEN_VIEW* view = doc ? GetKgenView(doc) : nullptr;
    return CFindReplaceDialog::Create(findOnly, kept.find, kept.replace, flags, view);
}

BOOL FIND_REPLACE_DIALOG::OnInitDialog() {
    CFindReplaceDialog::OnInitDialog();
    Kept& kept = GetKept();
    CRect own;
    GetWindowRect(&own);
    if (kept.position.x == 0 && kept.position.y == 0) {
        // First time in the run: centred across the main window, just below its top (from the
        // window's own left edge, so that a window not at the screen's edge has it centred too).
        CRect main;
        if (CWnd* frame = AfxGetMainWnd())
            frame->GetWindowRect(&main);
        // A main window from 100 to 1100 and a dialog 400 wide give 100 + 500 - 200 = 400 as the
        // left edge.
        kept.position = {main.left + main.Width() / 2 - own.Width() / 2, main.top + 4};
    }
    SetWindowPos(nullptr, kept.position.x, kept.position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (CWnd* help = GetDlgItem(kHelpButton))
        help->ShowWindow(SW_HIDE);
    return TRUE;
}

void FIND_REPLACE_DIALOG::OnFindReplace() {
    Kept& kept = GetKept();
    // Closing is handled first: the position has to be read while the window exists, and no member
    // may be used after DestroyWindow. The kept texts stay as the last button left them.
    if (IsTerminating()) {
        CRect own;
        GetWindowRect(&own);
        kept.position = own.TopLeft();
        DestroyWindow();  // the frame forgets it, and the object goes with its window
        return;
    }
    kept.find = GetFindString();
    kept.replace = GetReplaceString();
    kept.matchCase = MatchCase() ? 1 : 0;
    kept.wholeWord = MatchWholeWord() ? 1 : 0;
    kept.down = SearchDown() ? 1 : 0;
    // The qualified call asks the base class whether Find Next was pressed; the plain FindNext
    // below is this class's search, which hides it.
    if (CFindReplaceDialog::FindNext())
        FindNext();
    else if (ReplaceCurrent() || ReplaceAll())
        RunTextFind(kept.replace, 0, ReplaceAll() ? 1 : 0, 0);
}

void FIND_REPLACE_DIALOG::PostNcDestroy() {
    // This comes before the base call, which deletes the object. The comparison leaves the frame's
    // pointer alone when it belongs to another dialog.
    if (TARSO_FRAME* frame = GetMainFrame())
        if (frame->GetFindReplaceDialog() == this)
            frame->ClearFindReplaceDialog();
    CFindReplaceDialog::PostNcDestroy();
}

void FIND_REPLACE_DIALOG::FindNext() {
    const Kept& kept = GetKept();
    if (kept.find.IsEmpty())
        return;
    if (RunTextFind(nullptr, kept.down ? 0 : 1, 0, 1)) {
        // Enter then repeats the search or, in the replace dialog, replaces the match. After a
        // miss in the replace dialog it cancels instead.
        SetDefaultButton(m_findOnly ? kFindNextButton : kReplaceButton);
        return;
    }
    // The title shows what was searched before the box says it is not there.
    if (KGEN_DOC* doc = GetCurrentKgenDoc())
        doc->UpdateViewsNow();
    CString format, text;
    load_string(format, m_findOnly ? 2086 : 2088);
    text.Format(format, static_cast<LPCSTR>(kept.find));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    SetDefaultButton(m_findOnly ? kFindNextButton : IDCANCEL);
    if (CWnd* edit = GetDlgItem(kFindEdit)) {
        // A start of -1 removes the selection in the edit field.
        edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), 0);
        edit->SendMessage(EM_SCROLLCARET);
    }
}

BOOL FIND_REPLACE_DIALOG::RunFindCommand(int quiet) {
    const Kept& kept = GetKept();
    return RunTextFind(nullptr, kept.down ? 0 : 1, 0, quiet);
}

BOOL FIND_REPLACE_DIALOG::RunTextFind(const char* replace, int reverse, int all, int quiet) {
    const Kept& kept = GetKept();
    KVAL args[7];
    kval_set_string(kept.find, &args[0]);
    kval_set_string(replace, &args[1]);  // none: find only
    kval_set_int(kept.matchCase, &args[2]);
    kval_set_int(kept.wholeWord, &args[3]);
    kval_set_int(reverse, &args[4]);
    kval_set_int(all, &args[5]);
    kval_set_int(quiet, &args[6]);
    perform_cmd(PA_USER, reinterpret_cast<const void*>(&cmd_text_find), args, 7);
    // The command leaves its answer in the current frame; another type or a null object counts as
    // not found.
    const KVAL& result = kframe_current()->m_result;
    return result.type == KV_OBJ && k_object(&result) != nullptr;
}

void FIND_REPLACE_DIALOG::SetDefaultButton(int id) {
    SendMessage(DM_SETDEFID, static_cast<WPARAM>(id));
}

BOOL FIND_REPLACE_DIALOG::PreTranslateMessage(MSG* msg) {
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    if ((key || msg->message == WM_CHAR) && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        // A key down names the key; a character typed with Ctrl is its control code.
        UINT letter = static_cast<UINT>(msg->wParam);
        // Ctrl+F typed as a character arrives as 6, and 6 + 64 is 70, the code of 'F'.
        if (!key && letter >= 1 && letter <= 26)
            letter += 'A' - 1;
        if (letter == 'F' || letter == 'G') {
            FindNext();
            // TRUE ends the handling of the message, so this key down is not translated into a
            // character that would search a second time.
            return TRUE;
        }
        if (letter == 'H') {
            const Kept& kept = GetKept();
            // The dialog's flags still hold the last button pressed, so Ctrl+H repeats a
            // replacement only after Replace and beeps otherwise.
            if (ReplaceCurrent())
                RunTextFind(kept.replace, 0, 0, 0);
            else
                ::MessageBeep(MB_ICONEXCLAMATION);
            return TRUE;
        }
    }
    return CFindReplaceDialog::PreTranslateMessage(msg);
}
