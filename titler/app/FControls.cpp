/*
 * Binds dialog controls to C++ objects and moves their values to and from the program's variables.
 * A control must be subclassed before anything else is called on it, since the other methods send
 * messages to its window. The exchange methods share one convention: a true save flag reads the
 * control into the variable, a false one writes it back. FILE_LIST_EDIT builds on FEDIT, handling
 * the arrow keys and step messages itself and passing other keys down. FFORM_VIEW borrows its
 * colours from FDIALOG's rule and corrects the remembered focus before the framework restores it.
 */
#include "app/FControls.h"

#include <cstring>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/FDIALOG.h"
#include "app/TARSO_APP.h"
#include "lang/CHOICE_DESC.h"
#include "lang/KStrings.h"

// The control classes can be created by the framework from their runtime class, which needs a
// default constructor. FFORM_VIEW is declared dynamic only, because its constructors require a
// template.
IMPLEMENT_DYNCREATE(FBUTTON, CButton)
IMPLEMENT_DYNCREATE(FCOMBO, CComboBox)
IMPLEMENT_DYNCREATE(FEDIT, CEdit)
IMPLEMENT_DYNCREATE(FLISTBOX, CListBox)
IMPLEMENT_DYNCREATE(FSCROLLBAR, CScrollBar)
IMPLEMENT_DYNCREATE(FSTATIC, CStatic)
IMPLEMENT_DYNAMIC(FFORM_VIEW, CFormView)

namespace {

void Underscores(CString& text, char from, char to) {
    for (int i = 0; i < text.GetLength(); i++)
        if (text[i] == from)
            text.SetAt(i, to);
}

}  // namespace

// ---- FBUTTON ----

int FBUTTON::Subclass(int id, CWnd* parent) {
    SubclassDlgItem(static_cast<UINT>(id), parent);
    return 1;
}

void FBUTTON::ExchangeCheck(BOOL save, int& state) {
    if (save)
        state = static_cast<int>(SendMessage(BM_GETCHECK));
    else
        SendMessage(BM_SETCHECK, static_cast<WPARAM>(state));
}

// ---- FCOMBO ----

int FCOMBO::Create(int id, CWnd* parent, int underscores) {
    SubclassDlgItem(static_cast<UINT>(id), parent);
    // Set this before filling the list: both Prepare and Exchange consult it.
    m_underscores = underscores;
    return 1;
}

// Blanks replace underscores before the table is consulted, so the table is searched with the
// blank form of a name.
void FCOMBO::Prepare(CString& text, const char* const* table) const {
    if (m_underscores)
        Underscores(text, '_', ' ');
    if (table)
        str_translate(text, table, FALSE);
}

void FCOMBO::AddToList(const char* text, const char* const* table) {
    CString item = text ? text : "";
    Prepare(item, table);
    // Checked after the translation, so a name that the table turns into nothing is dropped too.
    if (item.IsEmpty())
        return;
    const int result = AddString(item);
    if (result == CB_ERR)
        debug_printf("Combobox->AddToList(): error\n");
    else if (result == CB_ERRSPACE)
        debug_printf("Combobox->AddToList(): out of space error\n");
}

void FCOMBO::FillFromChoiceList(const CHOICE_DESC* rows, const char* const* table) {
    // Null rows leave the present list as it is, because the return comes before ResetContent.
    if (!rows)
        return;
    ResetContent();
    for (const CHOICE_DESC* row = rows;; row++) {
        AddToList(row->name, table);
        // The flagged row is itself an entry, hence the test after adding: with the flag on the
        // third row, three names go in.
        if (row->flags & CHOICE_LAST)
            break;
    }
}

void FCOMBO::Exchange(BOOL save, CString& text, const char* const* table) {
    if (save) {
        const int selected = GetCurSel();
        text.Empty();
        if (selected == CB_ERR)
            return;
        GetLBText(selected, text);
        if (m_underscores)
            Underscores(text, ' ', '_');
        if (table)
            str_translate(text, table, TRUE);
        return;
    }
    if (!text.IsEmpty()) {
        CString item = text;
        Prepare(item, table);
        // SelectString searches from the top and accepts the first item that begins with the text,
        // ignoring case.
        SelectString(-1, item);
    } else {
        SetCurSel(GetCount() - 1);
        SetCurSel(-1);
    }
}

// Fill the list first, because n is limited to the items present. A combo box's window height
// covers the dropped list as well, so field and rows are added up: a field of 16, items of 13 and
// n = 5 give 16 + 13 * 6 = 94.
void FCOMBO::SetDropHeight(int n) {
    const int count = GetCount();
    if (n > count)
        n = count;
    const int field = GetItemHeight(-1);
    const int item = GetItemHeight(0);
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    GetWindowPlacement(&place);
    const int width = place.rcNormalPosition.right - place.rcNormalPosition.left;
    SetWindowPos(nullptr, 0, 0, width, field + item * (n + 1), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FCOMBO::SelectIndex(int i) {
    // Passing through the last item scrolls the list to its end, so the wanted item is then
    // reached by scrolling upwards.
    SetCurSel(GetCount() - 1);
    SetCurSel(i);
}

// The bar ends a part and doesn't merely separate two: "a|b|" gives a and b, while "a|b" gives
// only a. Null text just empties the list.
void FCOMBO::FillFromBarList(const char* text) {
    ResetContent();
    if (!text)
        return;
    const char* start = text;
    for (const char* bar = std::strchr(start, '|'); bar; bar = std::strchr(start, '|')) {
        AddString(CString(start, static_cast<int>(bar - start)));
        start = bar + 1;
    }
}

// ---- FEDIT ----

BEGIN_MESSAGE_MAP(FEDIT, CEdit)
ON_WM_KILLFOCUS()
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
END_MESSAGE_MAP()

int FEDIT::Subclass(int id, CWnd* parent) {
    SubclassDlgItem(static_cast<UINT>(id), parent);
    return 1;
}

void FEDIT::ExchangeText(BOOL save, CString& text) {
    if (save) {
        GetWindowText(text);
        return;
    }
    CString shown;
    GetWindowText(shown);
    // Rewriting equal text would send the parent a change notification and reset the caret, so it
    // is skipped.
    if (shown != text)
        SetWindowText(text);
}

int FEDIT::GetCaretIndex() {
    if (::GetFocus() != m_hWnd)
        return -1;
    // GetSel gives the lower index first and doesn't tell which end holds the caret. With 3 to 7
    // selected and the caret at 3, selecting again moves it to 7; the movement shows it was at 3,
    // and SetSel(7, 3) puts it back there.
    int start = 0, end = 0;
    GetSel(start, end);
    if (start == end)
        return start;
    // Selecting again puts the caret at the end: if it moved, it was at the start.
    POINT before{}, after{};
    ::GetCaretPos(&before);
    SetSel(start, end);
    SendMessage(EM_SCROLLCARET);
    ::GetCaretPos(&after);
    if (before.x == after.x && before.y == after.y)
        return end;
    SetSel(end, start);
    return start;
}

int FEDIT::IsCaretAtStart() {
    if (::GetFocus() != m_hWnd)
        return 0;
    return GetCaretIndex() == 0;
}

// Needs no focus test of its own: without the focus the index is -1, which no text length equals.
int FEDIT::IsCaretAtEnd() { return GetCaretIndex() == GetTextLength(); }

int FEDIT::HasSelection() const {
    int start = 0, end = 0;
    GetSel(start, end);
    return start != end;
}

void FEDIT::SelectAll() {
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
}

void FEDIT::OnKillFocus(CWnd* newWnd) {
    // Null when no window of this program is known to take the focus. Default then passes the
    // message on with its original parameters, so the edit control still does its own work.
    m_focusTarget = newWnd ? newWnd->GetSafeHwnd() : nullptr;
    Default();
}

// Typing postpones the program's idle work; the remote link that would swallow the keys is
// never active here.
void FEDIT::OnChar(UINT, UINT, UINT) {
    TARSO_APP::SetIdleDelay(TRUE);
    Default();
}
void FEDIT::OnKeyDown(UINT, UINT, UINT) {
    TARSO_APP::SetIdleDelay(TRUE);
    Default();
}
void FEDIT::OnKeyUp(UINT, UINT, UINT) {
    // The delay that a key press switched on ends with the release.
    TARSO_APP::SetIdleDelay(FALSE);
    Default();
}

// ---- FLISTBOX, FSCROLLBAR, FSTATIC ----

BOOL FLISTBOX::Subclass(int id, CWnd* parent) { return SubclassDlgItem(static_cast<UINT>(id), parent); }

void FLISTBOX::FillFromChoiceList(const CHOICE_DESC* rows) {
    if (!rows)
        return;
    ResetContent();
    for (const CHOICE_DESC* row = rows;; row++) {
        // Nameless rows are left out, but their flags are still read, so an unnamed last row ends
        // the loop properly.
        if (row->name && *row->name)
            AddString(row->name);
        if (row->flags & CHOICE_LAST)
            break;
    }
}

void FLISTBOX::Exchange(BOOL save, CString& text) {
    if (!save) {
        SelectString(-1, text);
        return;
    }
    text.Empty();
    const int selected = GetCurSel();
    if (selected != LB_ERR)
        GetText(selected, text);
}

int FSCROLLBAR::Subclass(int id, CWnd* parent) {
    SubclassDlgItem(static_cast<UINT>(id), parent);
    return 1;
}

int FSTATIC::SubclassDlgItem(int id, CWnd* parent) {
    // The base class must be named here: this method hides the framework's, and an unqualified
    // call would come back to itself without end.
    CStatic::SubclassDlgItem(static_cast<UINT>(id), parent);
    return 1;
}

void FSTATIC::ExchangeText(BOOL save, CString& text) {
    if (save)
        GetWindowText(text);
    else
        SetWindowText(text);
}

// ---- FILE_LIST_EDIT ----

BEGIN_MESSAGE_MAP(FILE_LIST_EDIT, FEDIT)
ON_MESSAGE(WM_STEP_UP, OnStepUp)
ON_MESSAGE(WM_STEP_DOWN, OnStepDown)
ON_MESSAGE(WM_STEP_DONE, OnStepDone)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
END_MESSAGE_MAP()

namespace {

// A directory "C:\titles" becomes "C:\titles\*.*". Without a template, or with an empty directory,
// the pattern is "\*.*". The emptiness test comes first because the last character of an empty
// string can't be read.
CString CurrentTypePattern() {
    CString directory;
    if (DOC_TEMPLATE* docTemplate = GetDocManager()->GetTemplate(0))
        docTemplate->GetDocDirectory(directory);
    if (directory.IsEmpty() || directory[directory.GetLength() - 1] != '\\')
        directory += '\\';
    return directory + "*.*";
}

}  // namespace

FILE_LIST_EDIT::FILE_LIST_EDIT() : m_list(CurrentTypePattern(), "", "", FILE_LIST_MASK) {}

// Starts from what the field shows, so a name typed by hand is stepped from as well. If Find
// returns -1 the list keeps its position and the field shows the entry there.
void FILE_LIST_EDIT::Step(int mode) {
    CString text;
    GetWindowText(text);
    const int found = m_list.Find(text, mode);
    if (found != -1)
        m_list.SetIndex(found);
    SetWindowText(m_list.Current());
}

LRESULT FILE_LIST_EDIT::OnStepUp(WPARAM, LPARAM) {
    Step(2);
    return 1;
}

LRESULT FILE_LIST_EDIT::OnStepDown(WPARAM, LPARAM) {
    Step(-2);
    return 1;
}

LRESULT FILE_LIST_EDIT::OnStepDone(WPARAM, LPARAM) {
    // Packed like an ordinary control notification, with the id in the low word and the code in
    // the high word. Stepping alone doesn't send it, so the parent can wait until the user settles
    // on a name.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), FEDIT_STEPPED), reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}

void FILE_LIST_EDIT::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Arrow keys stop here; passed on, they would also move the caret in the edit control.
    if (key == VK_UP)
        Step(2);
    else if (key == VK_DOWN)
        Step(-2);
    else
        FEDIT::OnKeyDown(key, repeat, flags);
}

void FILE_LIST_EDIT::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    // Holding an arrow repeats the key press but not the release, so a long run of steps ends in
    // one notification.
    if (key == VK_UP || key == VK_DOWN)
        OnStepDone(0, 0);
    else
        FEDIT::OnKeyUp(key, repeat, flags);
}

// ---- FFORM_VIEW ----

BEGIN_MESSAGE_MAP(FFORM_VIEW, CFormView)
ON_WM_CTLCOLOR()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

namespace {

BOOL ClassIs(HWND window, const char* name) {
    char text[32] = {};
    return window && ::GetClassNameA(window, text, sizeof text) > 0 && _stricmp(text, name) == 0;
}

BOOL IsAutoRadio(HWND window) {
    // The class is tested first, since these low style bits mean a button type only on a button.
    return FFORM_VIEW::IsButtonClass(window) && (::GetWindowLongA(window, GWL_STYLE) & 0xFF) == BS_AUTORADIOBUTTON;
}

}  // namespace

// Subclassing keeps the window class name, so controls taken over by the wrappers above are
// recognised too.
BOOL FFORM_VIEW::IsButtonClass(HWND window) { return ClassIs(window, "Button"); }
BOOL FFORM_VIEW::IsStaticClass(HWND window) { return ClassIs(window, "Static"); }
BOOL FFORM_VIEW::IsEditClass(HWND window) { return ClassIs(window, "Edit"); }

HBRUSH FFORM_VIEW::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    return FDIALOG::ApplyColorRule(dc, ctlColor, CFormView::OnCtlColor(dc, wnd, ctlColor));
}

void FFORM_VIEW::OnSetFocus(CWnd* oldWnd) {
    // An unchecked radio button would be checked by getting the focus: go to its group's checked
    // button instead.
    HWND last = m_hWndFocus;
    if (IsAutoRadio(last) && ::SendMessageA(last, BM_GETCHECK, 0, 0) == 0 && ::IsWindowVisible(last) &&
        ::IsWindowEnabled(last)) {
        // Walks the group until it wraps round to the starting button. If none is checked, the
        // remembered focus stays as it was.
        for (HWND next = ::GetNextDlgGroupItem(m_hWnd, last, FALSE); next && next != last;
             next = ::GetNextDlgGroupItem(m_hWnd, next, FALSE)) {
            if (IsAutoRadio(next) && ::SendMessageA(next, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                m_hWndFocus = next;
                break;
            }
        }
    }
    // Must come last, because the framework gives the focus to whatever m_hWndFocus holds by now.
    CFormView::OnSetFocus(oldWnd);
}
