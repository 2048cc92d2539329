// The standard controls as framework windows.
#include "WndInternal.h"

// Gives the control classes their Windows class names for creation, turns member calls into the
// control's own messages or scroll bar functions, and hands owner-draw messages back to the
// control object. Queries ask the window behind m_hWnd each time and keep no copy of the answer,
// so the window must exist before they are used. In the other direction, OnChildNotify unpacks a
// message meant for the control, calls an overridable such as DrawItem and reports through
// pResult; what it does not take goes on to CWnd. CBitmapButton alone holds state here: four
// bitmaps, which LoadBitmaps or AutoLoad must fill before DrawItem has anything to paint.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CBitmapButton, CButton)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// Owner-draw messages the control handles itself; pResult may be NULL.
void SetResult(LRESULT* pResult, LRESULT value) {
    if (pResult)
        *pResult = value;
}

// The owner-draw messages a list box or combo box hands to its own overridables; false for
// any other message.
template <class Box>
bool ReflectOwnerDraw(Box& box, UINT message, LPARAM lParam, LRESULT* pResult) {
    // A template lets the list box and the combo box share this switch, since it needs nothing
    // from Box but the four members of the same names. lParam points to a different structure for
    // each message, so every cast must match its case label.
    switch (message) {
    case WM_DRAWITEM:
        box.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        SetResult(pResult, TRUE);
        return true;
    case WM_MEASUREITEM:
        box.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        SetResult(pResult, TRUE);
        return true;
    case WM_COMPAREITEM:
        // The one case where the overridable's return value is the answer: the control sorts by
        // it, negative, zero or positive for before, equal or after. The other cases just report
        // TRUE.
        SetResult(pResult, box.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)));
        return true;
    case WM_DELETEITEM:
        box.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        SetResult(pResult, TRUE);
        return true;
    default: return false;
    }
}

}  // namespace

// ---- CStatic ------------------------------------------------------------------------------------

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

// The icon handle still belongs to whoever set it; the caller gets a view of it and must not
// destroy it on the strength of this call.
HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_GETICON, 0, 0));
}

HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

// The default paints nothing, yet OnChildNotify still reports WM_DRAWITEM as handled, so an
// owner-drawn static stays blank until a derived class overrides this.
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

// Takes WM_DRAWITEM alone. TRUE means the message is finished with, while the value for the sender
// travels separately through pResult.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    SetResult(pResult, TRUE);
    return TRUE;
}

// ---- CButton ------------------------------------------------------------------------------------

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// The answer is a set of bits (check state, pushed, focus), so test it with a mask rather than
// comparing it whole. GetCheck gives the check state by itself.
UINT CButton::GetState() const {
    return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0));
}

int CButton::GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }

// Keeps the low byte of the window style, where the button kind lives, and drops the general
// window bits above it. A visible child tab-stop check box with style 0x50010003 gives 0x03,
// BS_AUTOCHECKBOX.
UINT CButton::GetButtonStyle() const {
    return static_cast<UINT>(::GetWindowLongA(m_hWnd, GWL_STYLE)) & 0xff;
}

HICON CButton::GetIcon() const {
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0));
}

HBITMAP CButton::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
}

// Empty by default, as for CStatic; CBitmapButton overrides it to paint its images.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    SetResult(pResult, TRUE);
    return TRUE;
}

// ---- CBitmapButton ------------------------------------------------------------------------------

BOOL CBitmapButton::LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel,
                                LPCTSTR lpszBitmapResourceFocus,
                                LPCTSTR lpszBitmapResourceDisabled) {
    // All four old images go first, so an optional image left out of this call ends up empty
    // instead of surviving from an earlier set. It also means the old set is gone even when the
    // call returns FALSE.
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    // The up image is required; the others are used when present.
    if (!m_bitmap.LoadBitmap(lpszBitmapResource))
        return FALSE;
    // From here on a failure is remembered but does not stop the loading. FALSE can therefore mean
    // a usable button that lacks one optional image; a caller who needs to tell the cases apart
    // must look at m_bitmap, as AutoLoad does.
    BOOL bAllLoaded = TRUE;
    if (lpszBitmapResourceSel && !m_bitmapSel.LoadBitmap(lpszBitmapResourceSel))
        bAllLoaded = FALSE;
    if (lpszBitmapResourceFocus && !m_bitmapFocus.LoadBitmap(lpszBitmapResourceFocus))
        bAllLoaded = FALSE;
    if (lpszBitmapResourceDisabled && !m_bitmapDisabled.LoadBitmap(lpszBitmapResourceDisabled))
        bAllLoaded = FALSE;
    return bAllLoaded;
}

// An ID of 0 for an optional image becomes NULL, which the string overload reads as not requested,
// so it does not count as a failed load.
BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel,
                                UINT nIDBitmapResourceFocus, UINT nIDBitmapResourceDisabled) {
    return LoadBitmaps(MAKEINTRESOURCE(nIDBitmapResource),
                       nIDBitmapResourceSel ? MAKEINTRESOURCE(nIDBitmapResourceSel) : NULL,
                       nIDBitmapResourceFocus ? MAKEINTRESOURCE(nIDBitmapResourceFocus) : NULL,
                       nIDBitmapResourceDisabled ? MAKEINTRESOURCE(nIDBitmapResourceDisabled)
                                                 : NULL);
}

// Attaches this object to an existing dialog button and derives the resource names from its
// caption: a button with the text "OK" looks for "OKU", "OKD", "OKF" and "OKX". Changing the
// caption in the dialog template therefore changes which bitmaps are looked up.
BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent) {
    if (!SubclassDlgItem(nID, pParent))
        return FALSE;
    CString buttonName;
    // The caption can be read only after SubclassDlgItem has given this object its window.
    GetWindowText(buttonName);
    // The return value is passed over on purpose of the test below: all four names are always
    // requested, so a button without, say, a focus image makes LoadBitmaps return FALSE. Only the
    // up image decides success.
    LoadBitmaps(buttonName + "U", buttonName + "D", buttonName + "F", buttonName + "X");
    if (!m_bitmap.m_hObject)
        return FALSE;
    SizeToContent();
    return TRUE;
}

// Resizes the window to the up image, so the other images are expected to have the same size.
// Without a readable up image the window keeps its size.
void CBitmapButton::SizeToContent() {
    BITMAP bmInfo = {};
    if (m_bitmap.GetObject(sizeof bmInfo, &bmInfo) != sizeof bmInfo)
        return;
    // SWP_NOMOVE makes the two -1 coordinates irrelevant, and SWP_NOZORDER does the same for the
    // NULL window. SWP_NOREDRAW leaves repainting to the caller.
    SetWindowPos(NULL, -1, -1, bmInfo.bmWidth, bmInfo.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    // Down when pressed, then focused, then disabled; the up image otherwise.
    CBitmap* pBitmap = &m_bitmap;
    // itemState can carry several bits at once, so the order of the tests decides. A state counts
    // only if its image is loaded; otherwise the next test is tried. A button both pressed and
    // focused shows the down image, or the focus image if no down image was loaded.
    UINT state = lpDIS->itemState;
    if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject)
        pBitmap = &m_bitmapSel;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject)
        pBitmap = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject)
        pBitmap = &m_bitmapDisabled;
    // FromHandle wraps the DC that came with the message without taking ownership of it; memDC is
    // created here and is released when it goes out of scope.
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    CBitmap* pOld = memDC.SelectObject(pBitmap);
    // No previous bitmap means the selection failed, for instance because no up image is loaded;
    // nothing is painted then.
    if (!pOld)
        return;
    CRect rect(lpDIS->rcItem);
    // Copies pixel for pixel from the image's top left corner, with no stretching. The item
    // rectangle sets how much is copied, which is why SizeToContent matters.
    pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memDC, 0, 0, SRCCOPY);
    // The old bitmap must go back before memDC is destroyed, because a bitmap still selected into
    // a DC cannot be deleted or selected into another one.
    memDC.SelectObject(pOld);
}

// ---- CEdit --------------------------------------------------------------------------------------

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", NULL, dwStyle, rect, pParentWnd, nID);
}

namespace {

// Shared by the edit, list box and combo box members below. It sends synchronously through the
// ANSI entry point, so text crosses as char strings and pointers to locals are fine as arguments.
LRESULT Ask(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(hWnd, message, wParam, lParam);
}

// A list item's text into a string: its length first; empty where there is no such item.
void AskItemText(HWND hWnd, UINT lenMessage, UINT textMessage, int nIndex, CString& rString) {
    int nLen = static_cast<int>(Ask(hWnd, lenMessage, static_cast<WPARAM>(nIndex)));
    // LB_ERR and CB_ERR are both -1, so a negative length means a bad index. A length of 0 is a
    // real, empty item and goes through the normal path.
    if (nLen < 0) {
        rString.Empty();
        return;
    }
    // The length leaves out the terminating null, which the control writes as well;
    // GetBufferSetLength provides room for it beyond nLen.
    Ask(hWnd, textMessage, static_cast<WPARAM>(nIndex),
        reinterpret_cast<LPARAM>(rString.GetBufferSetLength(nLen)));
    // Without an argument, ReleaseBuffer measures the string up to its null, so the final length
    // follows what was really copied. rString must not be used between the two buffer calls.
    rString.ReleaseBuffer();
}

}  // namespace

BOOL CEdit::CanUndo() const { return static_cast<BOOL>(Ask(m_hWnd, EM_CANUNDO)); }
int CEdit::GetLineCount() const { return static_cast<int>(Ask(m_hWnd, EM_GETLINECOUNT)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(Ask(m_hWnd, EM_GETMODIFY)); }

void CEdit::GetRect(LPRECT lpRect) const {
    Ask(m_hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect));
}

// Packs both ends into one value, start in the low word and end in the high word: characters 3 to
// 7 give 0x00070003. Positions beyond 65535 do not fit; the overload with two references has no
// such limit.
DWORD CEdit::GetSel() const { return static_cast<DWORD>(Ask(m_hWnd, EM_GETSEL)); }

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD dwStart = 0, dwEnd = 0;
    // The control writes full 32-bit positions through these pointers, so the packed return value
    // is not needed.
    Ask(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
    nStartChar = static_cast<int>(dwStart);
    nEndChar = static_cast<int>(dwEnd);
}

// The memory behind this handle remains the edit control's own text buffer; the caller must not
// free it.
HLOCAL CEdit::GetHandle() const { return reinterpret_cast<HLOCAL>(Ask(m_hWnd, EM_GETHANDLE)); }

// The first word of lpszBuffer must already hold the buffer's size in characters. The copied line
// gets no terminating null, so use the returned count to find its end.
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer) const {
    return static_cast<int>(Ask(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex),
                                reinterpret_cast<LPARAM>(lpszBuffer)));
}

int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
    // The buffer's first word tells the control its size.
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength);
    return GetLine(nIndex, lpszBuffer);
}

UINT CEdit::GetLimitText() const { return static_cast<UINT>(Ask(m_hWnd, EM_GETLIMITTEXT)); }

// An index of -1 asks for the line that holds the caret, or the start of the selection if there is
// one.
int CEdit::LineFromChar(int nIndex) const {
    return static_cast<int>(Ask(m_hWnd, EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex)));
}

int CEdit::LineIndex(int nLine) const {
    return static_cast<int>(Ask(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine)));
}

int CEdit::LineLength(int nLine) const {
    return static_cast<int>(Ask(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(nLine)));
}

TCHAR CEdit::GetPasswordChar() const {
    return static_cast<TCHAR>(Ask(m_hWnd, EM_GETPASSWORDCHAR));
}

// Takes the format that the packed GetSel returns, so a saved selection can be put back directly;
// each end is limited to 16 bits.
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    Ask(m_hWnd, EM_SETSEL, LOWORD(dwSelection), HIWORD(dwSelection));
    if (!bNoScroll)
        Ask(m_hWnd, EM_SCROLLCARET);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    Ask(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    // EM_SETSEL alone does not bring the caret into view, hence the second message unless the
    // caller declines it.
    if (!bNoScroll)
        Ask(m_hWnd, EM_SCROLLCARET);
}

int CEdit::GetFirstVisibleLine() const {
    return static_cast<int>(Ask(m_hWnd, EM_GETFIRSTVISIBLELINE));
}

DWORD CEdit::GetMargins() const { return static_cast<DWORD>(Ask(m_hWnd, EM_GETMARGINS)); }

// The reply has x in the low word and y in the high word, the layout this CPoint constructor
// takes.
CPoint CEdit::PosFromChar(UINT nChar) const {
    return CPoint(static_cast<DWORD>(Ask(m_hWnd, EM_POSFROMCHAR, nChar)));
}

// The reply is also packed: character index in the low word, line number in the high word. Mask
// with LOWORD before using it as an index.
int CEdit::CharFromPos(CPoint pt) const {
    return static_cast<int>(Ask(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)));
}

// ---- CListBox -----------------------------------------------------------------------------------

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("LISTBOX", NULL, dwStyle, rect, pParentWnd, nID);
}

int CListBox::GetCount() const { return static_cast<int>(Ask(m_hWnd, LB_GETCOUNT)); }

int CListBox::GetHorizontalExtent() const {
    return static_cast<int>(Ask(m_hWnd, LB_GETHORIZONTALEXTENT));
}

int CListBox::GetTopIndex() const { return static_cast<int>(Ask(m_hWnd, LB_GETTOPINDEX)); }
LCID CListBox::GetLocale() const { return static_cast<LCID>(Ask(m_hWnd, LB_GETLOCALE)); }

// Splits one reply in two: 0x00010004 means nearest item 4 with the point outside the client area.
// The index is therefore limited to 16 bits.
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    DWORD dw = static_cast<DWORD>(Ask(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = static_cast<BOOL>(HIWORD(dw));
    return LOWORD(dw);
}

int CListBox::GetCurSel() const { return static_cast<int>(Ask(m_hWnd, LB_GETCURSEL)); }

// Positive when selected, 0 when not, and LB_ERR for a bad index; since LB_ERR is nonzero, do not
// test the result as a plain boolean.
int CListBox::GetSel(int nIndex) const {
    return static_cast<int>(Ask(m_hWnd, LB_GETSEL, static_cast<WPARAM>(nIndex)));
}

int CListBox::GetSelCount() const { return static_cast<int>(Ask(m_hWnd, LB_GETSELCOUNT)); }

// rgIndex must have room for nMaxItems integers; the return value tells how many were filled in.
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return static_cast<int>(Ask(m_hWnd, LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems),
                                reinterpret_cast<LPARAM>(rgIndex)));
}

int CListBox::GetAnchorIndex() const { return static_cast<int>(Ask(m_hWnd, LB_GETANCHORINDEX)); }

// The message has no select flag; the order of the indexes carries it. Items 2 to 5 are sent as
// (2, 5) to select and as (5, 2) to deselect, so callers must pass the lower index first.
int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    if (bSelect)
        return static_cast<int>(Ask(m_hWnd, LB_SELITEMRANGEEX, static_cast<WPARAM>(nFirstItem), nLastItem));
    return static_cast<int>(Ask(m_hWnd, LB_SELITEMRANGEEX, static_cast<WPARAM>(nLastItem), nFirstItem));
}

// A bad index gives LB_ERR, which looks the same as a stored value of -1.
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(Ask(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}

int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<int>(
        Ask(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}

// The buffer must hold GetTextLen(nIndex) + 1 characters, as no size is passed on. The CString
// overload handles this itself.
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
    return static_cast<int>(
        Ask(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

void CListBox::GetText(int nIndex, CString& rString) const {
    AskItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}

int CListBox::GetTextLen(int nIndex) const {
    return static_cast<int>(Ask(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
}

int CListBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(Ask(m_hWnd, LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
}

// Matches the whole string, where FindString accepts a prefix. Both begin with the item after the
// given index and wrap around, so -1 searches from the top.
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return static_cast<int>(Ask(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                                reinterpret_cast<LPARAM>(lpszFind)));
}

int CListBox::GetCaretIndex() const { return static_cast<int>(Ask(m_hWnd, LB_GETCARETINDEX)); }

int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return static_cast<int>(Ask(m_hWnd, LB_FINDSTRING, static_cast<WPARAM>(nStartAfter),
                                reinterpret_cast<LPARAM>(lpszItem)));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// 0 calls any two items equal, so a sorted owner-draw list without strings gets no useful order
// until this is overridden.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
// -1 asks the list box to carry out its normal action for the key, here and in CharToItem. An
// override may return an item index, or -2 when it has dealt with the key entirely.
int CListBox::VKeyToItem(UINT, UINT) { return -1; }
int CListBox::CharToItem(UINT, UINT) { return -1; }

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Owner-draw messages are tried first; the keyboard messages that follow exist for list boxes
    // only, which keeps them out of the shared helper.
    if (ReflectOwnerDraw(*this, message, lParam, pResult))
        return TRUE;
    switch (message) {
    case WM_VKEYTOITEM:
        // The low word is the key and the high word the caret position. The overridable's answer
        // must reach the sender unchanged, since it steers what the list box does next.
        SetResult(pResult, VKeyToItem(LOWORD(wParam), HIWORD(wParam)));
        return TRUE;
    case WM_CHARTOITEM:
        SetResult(pResult, CharToItem(LOWORD(wParam), HIWORD(wParam)));
        return TRUE;
    default:
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
}

// ---- CComboBox ----------------------------------------------------------------------------------

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("COMBOBOX", NULL, dwStyle, rect, pParentWnd, nID);
}

int CComboBox::GetCount() const { return static_cast<int>(Ask(m_hWnd, CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(Ask(m_hWnd, CB_GETCURSEL)); }
LCID CComboBox::GetLocale() const { return static_cast<LCID>(Ask(m_hWnd, CB_GETLOCALE)); }
int CComboBox::GetTopIndex() const { return static_cast<int>(Ask(m_hWnd, CB_GETTOPINDEX)); }

UINT CComboBox::GetHorizontalExtent() const {
    return static_cast<UINT>(Ask(m_hWnd, CB_GETHORIZONTALEXTENT));
}

int CComboBox::GetDroppedWidth() const { return static_cast<int>(Ask(m_hWnd, CB_GETDROPPEDWIDTH)); }
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(Ask(m_hWnd, CB_GETEDITSEL)); }

DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(Ask(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}

int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
    return static_cast<int>(
        Ask(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)));
}

// Follows the same path as the CString form of CListBox::GetText, with the combo box messages; a
// bad index leaves rString empty.
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    AskItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

int CComboBox::GetLBTextLen(int nIndex) const {
    return static_cast<int>(Ask(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
}

// An index of -1 asks for the height of the selection field instead of a list item.
int CComboBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(Ask(m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
}

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return static_cast<int>(Ask(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                                reinterpret_cast<LPARAM>(lpszFind)));
}

BOOL CComboBox::GetExtendedUI() const { return static_cast<BOOL>(Ask(m_hWnd, CB_GETEXTENDEDUI)); }

// The rectangle comes back in screen coordinates.
void CComboBox::GetDroppedControlRect(LPRECT lprect) const {
    Ask(m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect));
}

BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(Ask(m_hWnd, CB_GETDROPPEDSTATE));
}

int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const {
    return static_cast<int>(Ask(m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(nStartAfter),
                                reinterpret_cast<LPARAM>(lpszString)));
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (ReflectOwnerDraw(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CScrollBar ---------------------------------------------------------------------------------

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SCROLLBAR", NULL, dwStyle, rect, pParentWnd, nID);
}

// SB_CTL says that m_hWnd is itself the scroll bar, not a window with bars on its edges. The
// leading :: in these members is needed to reach the Windows function, as the member of the same
// name would be found first.
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }

// Returns the previous position, not the new one.
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) {
    return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw);
}

void CScrollBar::GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const {
    ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos);
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
}

void CScrollBar::ShowScrollBar(BOOL bShow) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }

BOOL CScrollBar::EnableScrollBar(UINT nArrowFlags) {
    return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags);
}

// Fills in cbSize for the caller, who still has to set fMask and the fields it names.
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    // The Windows function returns the current position, which may well be 0, so it cannot serve
    // as a success flag.
    return TRUE;
}

// Overwrites cbSize and fMask in the caller's structure; only the fields chosen by nMask are
// filled.
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}

// Finds the highest position the user can scroll to, which lies below the range's maximum once a
// page size is set. A range of 0 to 100 with a page of 10 gives 100 - 9 = 91; a page of 0 or 1
// leaves 100.
int CScrollBar::GetScrollLimit() {
    int nMin = 0, nMax = 0;
    GetScrollRange(&nMin, &nMax);
    SCROLLINFO info = {};
    // nPage is unsigned, so it is cast before subtracting; otherwise a page of 0 would wrap to a
    // huge number. If the call fails, the plain maximum is used.
    if (GetScrollInfo(&info, SIF_PAGE))
        nMax -= (static_cast<int>(info.nPage) - 1 > 0 ? static_cast<int>(info.nPage) - 1 : 0);
    // A page larger than the range would push the limit below the minimum: 0 to 100 with a page of
    // 200 gives -99, which becomes 0.
    return nMax > nMin ? nMax : nMin;
}
