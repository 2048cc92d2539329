// The common controls as framework windows, and image lists.
#include <vector>

#include "WndInternal.h"

// Turns calls on C++ control objects into the messages that the Windows common controls
// understand, and wraps image list handles in CImageList objects. Most control methods pack their
// arguments into wParam and lParam, send them through Ask to m_hWnd and convert the LRESULT back,
// so the state lives in the control and not in the C++ object. CImageList instead holds a handle
// and registers it in a handle map, through which a HIMAGELIST returned by a control becomes an
// object again. A control has to be created before its other methods are useful. Owner-draw
// requests arrive in OnChildNotify and go on to DrawItem.
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)

namespace {

// The map is built on first use and is not deleted, so a CImageList destroyed during program exit
// can still reach it through Detach.
plat::mfc::HandleMap<HIMAGELIST, CImageList>& ImageListMap() {
    // The callback clears the handle of a wrapper because ~CImageList destroys whatever handle the
    // object still holds. A temporary wrapper merely borrows its list, and with NULL in the member
    // DeleteImageList returns before it touches the real one.
    static auto* map = new plat::mfc::HandleMap<HIMAGELIST, CImageList>(
        [](CImageList* p) { p->m_hImageList = NULL; });
    return *map;
}

// SendMessage returns after the control has handled the message, which is why callers here may
// pass addresses of local structures. The A form is used, so text in those structures is made of
// char.
LRESULT Ask(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(hWnd, message, wParam, lParam);
}

// Carries any object pointer in an LPARAM. Handles such as HIMAGELIST are pointer types too and go
// through the same way.
template <class T>
LPARAM Ptr(T* p) {
    return reinterpret_cast<LPARAM>(p);
}

// Shared owner-draw step of the OnChildNotify methods. FALSE means the message was something else
// and the caller must pass it on to CWnd; TRUE means it was drawn and is finished. The self
// pointer travels as void*, so the draw callback must cast it back to exactly the class that
// passed it in.
BOOL DrawItemNotify(UINT message, LPARAM lParam, LRESULT* pResult,
                    void (*draw)(void*, LPDRAWITEMSTRUCT), void* self) {
    if (message != WM_DRAWITEM)
        return FALSE;
    draw(self, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    // The result pointer is optional. TRUE stored here is the answer to WM_DRAWITEM and is
    // separate from this function's own return value, which says whether the message was consumed.
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

}  // namespace

namespace plat::mfc {

// Gives code outside this translation unit a way to drop the temporary image list wrappers without
// knowing the map, which is local to this one.
void DeleteOtherTempMaps() { CImageList::DeleteTempMap(); }

}  // namespace plat::mfc

// ---- CImageList ---------------------------------------------------------------------------------

CImageList::CImageList() : m_hImageList(NULL) {}

// Destroys the underlying image list if the object still holds one. Call Detach first when the
// list must outlive the object.
CImageList::~CImageList() { DeleteImageList(); }

// May be called through a null pointer and then gives NULL. The language lets a plain test of this
// be treated as always true, so the pointer goes through Laundered before it is checked. The
// SetImageList methods count on this: a null CImageList pointer becomes a NULL handle, which takes
// the list away from the control.
HIMAGELIST CImageList::GetSafeHandle() const {
    const CImageList* p = plat::mfc::Laundered(this);
    return p ? p->m_hImageList : NULL;
}

// The lambda builds a wrapper for a handle the map has no object for. It sets the member directly
// and does not use Attach, because Attach would register the wrapper as permanent. Do not keep the
// returned pointer for long, since a temporary wrapper ends with DeleteTempMap.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList) {
    return ImageListMap().FromHandle(hImageList, [](HIMAGELIST h) {
        auto* p = new CImageList;
        p->m_hImageList = h;
        return p;
    });
}

// Finds only objects registered through Attach and creates nothing, so NULL means that no
// permanent object is known for the handle.
CImageList* PASCAL CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
    return hImageList ? ImageListMap().LookupPermanent(hImageList) : NULL;
}

// Pointers to temporary wrappers obtained earlier from FromHandle must not be used after this
// call. The image lists themselves stay alive, because the map's callback has cleared the handles.
void PASCAL CImageList::DeleteTempMap() {
    ImageListMap().DeleteTemp();
}

// Takes ownership: from here on the destructor will destroy the list. A NULL handle is refused and
// leaves the object as it was, which is how the Create methods report failure. The member is
// overwritten without a look at its old value, so the object should be empty when this is called.
BOOL CImageList::Attach(HIMAGELIST hImageList) {
    if (!hImageList)
        return FALSE;
    m_hImageList = hImageList;
    ImageListMap().SetPermanent(hImageList, this);
    return TRUE;
}

// Gives up ownership without destroying anything; the caller becomes responsible for the returned
// handle. On an empty object it returns NULL and leaves the map alone.
HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    if (h)
        ImageListMap().RemoveHandle(h, this);
    m_hImageList = NULL;
    return h;
}

// cx and cy are the size of one image, nInitial is the number of images to make room for, and
// nGrow is how many to add room for when the list is full. A failed creation yields NULL, which
// Attach turns into FALSE.
BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

// The bitmap is cut into images cx pixels wide, so their number follows from its width: a 64 pixel
// wide bitmap with cx 16 gives four. Pixels of colour crMask become transparent. The resource is
// loaded from the module AfxFindResourceHandle names, which need not be the executable.
BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszBitmapID, RT_BITMAP);
    return Attach(::ImageList_LoadImageA(hInst, lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP, 0));
}

// Detach runs before the destroy call, so the map entry and the member are already gone when the
// handle dies. A second call, or the destructor afterwards, finds NULL and returns FALSE without
// destroying anything twice.
BOOL CImageList::DeleteImageList() {
    if (!m_hImageList)
        return FALSE;
    return ::ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
COLORREF CImageList::SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
COLORREF CImageList::GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }

BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    return ::ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
}

// Returns the index of the first new image, or -1 on failure. One bitmap can hold several images
// side by side, so a single call may add more than one.
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(pbmImage->GetSafeHandle()),
                           static_cast<HBITMAP>(pbmMask->GetSafeHandle()));
}

// Derives the mask from the colour crMask. The system changes the pixels of that colour in the
// source bitmap to black while doing so, so the bitmap should not be expected to look the same
// afterwards.
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(pbmImage->GetSafeHandle()),
                                 crMask);
}

// Index -1 tells ImageList_ReplaceIcon to append a new image instead of replacing one. The list
// copies the icon, so the caller still owns hIcon.
int CImageList::Add(HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
BOOL CImageList::Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ::ImageList_Replace(m_hImageList, nImage,
                               static_cast<HBITMAP>(pbmImage->GetSafeHandle()),
                               static_cast<HBITMAP>(pbmMask->GetSafeHandle()));
}

// Shares its system call with Add(HICON), so passing -1 as nImage appends. The result is the image
// index, or -1 on failure, and not a BOOL as in the bitmap version.
int CImageList::Replace(int nImage, HICON hIcon) {
    return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon);
}

// Each call creates a new icon, which the caller must free with DestroyIcon.
HICON CImageList::ExtractIcon(int nImage) {
    return ::ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ::ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}

// nOverlay is a one-based overlay number and nImage a zero-based image index. Drawing later
// selects the overlay by that number, through INDEXTOOVERLAYMASK in the style.
BOOL CImageList::SetOverlayImage(int nImage, int nOverlay) {
    return ::ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay);
}

// Starts a drag sequence: BeginDrag, then DragEnter on a window, DragMove for each mouse move,
// DragLeave, and EndDrag last. The hot spot is measured from the top left corner of the image.
BOOL CImageList::BeginDrag(int nImage, CPoint ptHotSpot) {
    return ::ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
}

// Static like the other drag steps below, because the system keeps a single current drag image and
// not one for each list. EndDrag frees what BeginDrag set up.
void PASCAL CImageList::EndDrag() { ::ImageList_EndDrag(); }
BOOL PASCAL CImageList::DragMove(CPoint pt) { return ::ImageList_DragMove(pt.x, pt.y); }

// Locks updates of the window while the drag image is shown, so DragLeave must follow with the
// same window. The point is relative to the top left corner of the whole window, borders and
// caption included, and not to its client area.
BOOL PASCAL CImageList::DragEnter(CWnd* pWndLock, CPoint point) {
    return ::ImageList_DragEnter(pWndLock->GetSafeHwnd(), point.x, point.y);
}

BOOL PASCAL CImageList::DragLeave(CWnd* pWndLock) {
    return ::ImageList_DragLeave(pWndLock->GetSafeHwnd());
}

// Hides or shows the drag image without unlocking the window. Use it around drawing done during a
// drag, so that the image does not leave traces.
BOOL PASCAL CImageList::DragShowNolock(BOOL bShow) { return ::ImageList_DragShowNolock(bShow); }

// ---- CSliderCtrl --------------------------------------------------------------------------------

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(TRACKBAR_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}

int CSliderCtrl::GetLineSize() const { return static_cast<int>(Ask(m_hWnd, TBM_GETLINESIZE)); }
int CSliderCtrl::SetLineSize(int nSize) {
    return static_cast<int>(Ask(m_hWnd, TBM_SETLINESIZE, 0, nSize));
}
int CSliderCtrl::GetPageSize() const { return static_cast<int>(Ask(m_hWnd, TBM_GETPAGESIZE)); }
int CSliderCtrl::SetPageSize(int nSize) {
    return static_cast<int>(Ask(m_hWnd, TBM_SETPAGESIZE, 0, nSize));
}
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(Ask(m_hWnd, TBM_GETRANGEMAX)); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(Ask(m_hWnd, TBM_GETRANGEMIN)); }

// Uses one message for each end, because the trackbar has no message that returns both.
void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}

void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) {
    Ask(m_hWnd, TBM_SETRANGEMIN, static_cast<WPARAM>(bRedraw), nMin);
}

void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) {
    Ask(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
}

// The minimum is set without a redraw and bRedraw goes with the maximum, so the control repaints
// at most once and does not show the new minimum beside the old maximum.
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
    SetRangeMin(nMin, FALSE);
    SetRangeMax(nMax, bRedraw);
}

void CSliderCtrl::GetSelection(int& nMin, int& nMax) const {
    nMin = static_cast<int>(Ask(m_hWnd, TBM_GETSELSTART));
    nMax = static_cast<int>(Ask(m_hWnd, TBM_GETSELEND));
}

// Both messages carry 0 as the redraw flag, so the new selection does not by itself cause a
// repaint. A trackbar keeps a selection only when it has the TBS_ENABLESELRANGE style.
void CSliderCtrl::SetSelection(int nMin, int nMax) {
    Ask(m_hWnd, TBM_SETSELSTART, 0, nMin);
    Ask(m_hWnd, TBM_SETSELEND, 0, nMax);
}

void CSliderCtrl::GetChannelRect(LPRECT lprc) const { Ask(m_hWnd, TBM_GETCHANNELRECT, 0, Ptr(lprc)); }
void CSliderCtrl::GetThumbRect(LPRECT lprc) const { Ask(m_hWnd, TBM_GETTHUMBRECT, 0, Ptr(lprc)); }
int CSliderCtrl::GetPos() const { return static_cast<int>(Ask(m_hWnd, TBM_GETPOS)); }
// TRUE asks the control to move the thumb on screen at once. A position outside the range is
// brought to the nearest end by the control.
void CSliderCtrl::SetPos(int nPos) { Ask(m_hWnd, TBM_SETPOS, TRUE, nPos); }
// This count includes the tics at both ends of the range, which GetTicArray leaves out. With 11
// tics reported here, the array holds 9 entries.
UINT CSliderCtrl::GetNumTics() const { return static_cast<UINT>(Ask(m_hWnd, TBM_GETNUMTICS)); }
// The array belongs to the control: do not free it, and fetch it again after the tics have
// changed.
DWORD* CSliderCtrl::GetTicArray() const { return reinterpret_cast<DWORD*>(Ask(m_hWnd, TBM_GETPTICS)); }
int CSliderCtrl::GetTic(int nTic) const {
    return static_cast<int>(Ask(m_hWnd, TBM_GETTIC, static_cast<WPARAM>(nTic)));
}
// Gives the place of the tic in client coordinates, whereas GetTic gives its logical value on the
// slider's scale. Both take a zero-based index that does not count the first tic, and both return
// -1 for a bad one.
int CSliderCtrl::GetTicPos(int nTic) const {
    return static_cast<int>(Ask(m_hWnd, TBM_GETTICPOS, static_cast<WPARAM>(nTic)));
}
BOOL CSliderCtrl::SetTic(int nTic) { return static_cast<BOOL>(Ask(m_hWnd, TBM_SETTIC, 0, nTic)); }
void CSliderCtrl::SetTicFreq(int nFreq) { Ask(m_hWnd, TBM_SETTICFREQ, static_cast<WPARAM>(nFreq)); }
void CSliderCtrl::ClearSel(BOOL bRedraw) { Ask(m_hWnd, TBM_CLEARSEL, static_cast<WPARAM>(bRedraw)); }
// Sends back the position the control itself reports, which puts it through the control's own
// range check again.
void CSliderCtrl::VerifyPos() { SetPos(GetPos()); }
void CSliderCtrl::ClearTics(BOOL bRedraw) { Ask(m_hWnd, TBM_CLEARTICS, static_cast<WPARAM>(bRedraw)); }

// ---- CSpinButtonCtrl ----------------------------------------------------------------------------

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(UPDOWN_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}

// nAccel is the number of entries at pAccel, not an index. Each entry pairs a time in seconds with
// the step used after the arrow has been held that long, and entries should be in ascending order
// of time.
BOOL CSpinButtonCtrl::SetAccel(int nAccel, UDACCEL* pAccel) {
    return static_cast<BOOL>(Ask(m_hWnd, UDM_SETACCEL, static_cast<WPARAM>(nAccel), Ptr(pAccel)));
}

UINT CSpinButtonCtrl::GetAccel(int nAccel, UDACCEL* pAccel) const {
    return static_cast<UINT>(Ask(m_hWnd, UDM_GETACCEL, static_cast<WPARAM>(nAccel), Ptr(pAccel)));
}

int CSpinButtonCtrl::SetBase(int nBase) {
    return static_cast<int>(Ask(m_hWnd, UDM_SETBASE, static_cast<WPARAM>(nBase)));
}

UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(Ask(m_hWnd, UDM_GETBASE)); }

// Returns the previous buddy, which the control reports as a window handle.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        Ask(m_hWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy->GetSafeHwnd()))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandle(reinterpret_cast<HWND>(Ask(m_hWnd, UDM_GETBUDDY)));
}

// The message carries a 16-bit position, so MAKELONG keeps just the low word of nPos. The result
// is the previous position, and the cast to short restores its sign: a low word of 0xFFFB comes
// back as -5 and not as 65531.
int CSpinButtonCtrl::SetPos(int nPos) {
    return static_cast<int>(static_cast<short>(Ask(m_hWnd, UDM_SETPOS, 0, MAKELONG(nPos, 0))));
}

int CSpinButtonCtrl::GetPos() const { return static_cast<int>(Ask(m_hWnd, UDM_GETPOS)); }

// The upper limit goes in the low word and the lower limit in the high word, the reverse of
// CProgressCtrl::SetRange. For -10 to 10 the value is 0xFFF6000A. Both limits have to fit in 16
// signed bits; use SetRange32 for more.
void CSpinButtonCtrl::SetRange(int nLower, int nUpper) {
    Ask(m_hWnd, UDM_SETRANGE, 0, MAKELONG(nUpper, nLower));
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    Ask(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}

DWORD CSpinButtonCtrl::GetRange() const { return static_cast<DWORD>(Ask(m_hWnd, UDM_GETRANGE)); }

// Undoes the packing of SetRange. The casts to short are needed for negative limits: from
// 0xFFF6000A the high word 0xFFF6 becomes -10 and the low word 0x000A becomes 10. Without them the
// lower limit would read 65526.
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    DWORD dw = GetRange();
    lower = static_cast<short>(HIWORD(dw));
    upper = static_cast<short>(LOWORD(dw));
}

// The control writes both values through the pointers, so no 16-bit packing is involved. The lower
// limit's address travels in wParam and the upper one's in lParam.
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    Ask(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), Ptr(&upper));
}

// ---- CProgressCtrl ------------------------------------------------------------------------------

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}

// Here the lower limit is in the low word, as the progress bar expects. The short parameters match
// the 16 bits available to each limit.
void CProgressCtrl::SetRange(short nLower, short nUpper) {
    Ask(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    Ask(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}

// wParam selects which end is returned: TRUE for the lower limit, FALSE for the upper. Asking
// separately gives full 32-bit values, so ranges set by SetRange32 come back whole.
void CProgressCtrl::GetRange(int& nLower, int& nUpper) {
    nLower = static_cast<int>(Ask(m_hWnd, PBM_GETRANGE, TRUE));
    nUpper = static_cast<int>(Ask(m_hWnd, PBM_GETRANGE, FALSE));
}

int CProgressCtrl::GetPos() { return static_cast<int>(Ask(m_hWnd, PBM_GETPOS)); }
// Returns the position before the change, as do OffsetPos and StepIt; SetStep likewise returns the
// previous step. Call GetPos for the new value.
int CProgressCtrl::SetPos(int nPos) {
    return static_cast<int>(Ask(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(nPos)));
}
int CProgressCtrl::OffsetPos(int nPos) {
    return static_cast<int>(Ask(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(nPos)));
}
int CProgressCtrl::SetStep(int nStep) {
    return static_cast<int>(Ask(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(nStep)));
}
int CProgressCtrl::StepIt() { return static_cast<int>(Ask(m_hWnd, PBM_STEPIT)); }

// ---- CTabCtrl -----------------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROL, NULL, dwStyle, rect, pParentWnd, nID);
}

CImageList* CTabCtrl::GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Ask(m_hWnd, TCM_GETIMAGELIST)));
}

// Hands over just the handle, so the control does not own the list: pImageList must stay alive
// while the control shows it. The result wraps the list used before, which lets the caller restore
// or free it.
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        Ask(m_hWnd, TCM_SETIMAGELIST, 0, Ptr(pImageList->GetSafeHandle()))));
}

int CTabCtrl::GetItemCount() const { return static_cast<int>(Ask(m_hWnd, TCM_GETITEMCOUNT)); }

// The caller sets mask to say which members are wanted. When asking for text it must also supply
// pszText and its capacity in cchTextMax.
BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(Ask(m_hWnd, TCM_GETITEM, static_cast<WPARAM>(nItem), Ptr(pTabCtrlItem)));
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(Ask(m_hWnd, TCM_SETITEM, static_cast<WPARAM>(nItem), Ptr(pTabCtrlItem)));
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(Ask(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(nItem), Ptr(lpRect)));
}

int CTabCtrl::GetCurSel() const { return static_cast<int>(Ask(m_hWnd, TCM_GETCURSEL)); }
// Returns the index selected before, or -1 if there was none. Selecting a tab this way does not
// send TCN_SELCHANGING or TCN_SELCHANGE to the parent, so the caller has to switch pages itself.
int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(Ask(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
}

// The control answers with the old width in the low word and the old height in the high word,
// which the DWORD constructor of CSize splits again. For 80 by 20 that value is 0x00140050.
CSize CTabCtrl::SetItemSize(CSize size) {
    return CSize(static_cast<DWORD>(Ask(m_hWnd, TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy))));
}

void CTabCtrl::SetPadding(CSize size) { Ask(m_hWnd, TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
int CTabCtrl::GetRowCount() const { return static_cast<int>(Ask(m_hWnd, TCM_GETROWCOUNT)); }

// The cast changes only the static type of the pointer. It does not check which class of object
// FromHandle has given back, so do not rely on the run-time class of the result.
CToolTipCtrl* CTabCtrl::GetToolTips() const {
    return reinterpret_cast<CToolTipCtrl*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(Ask(m_hWnd, TCM_GETTOOLTIPS))));
}

void CTabCtrl::SetToolTips(CToolTipCtrl* pWndTip) {
    Ask(m_hWnd, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(pWndTip->GetSafeHwnd()));
}

int CTabCtrl::GetCurFocus() const { return static_cast<int>(Ask(m_hWnd, TCM_GETCURFOCUS)); }

// The message returns the new index or -1. Comparing with 0 is needed because a first tab inserted
// at index 0 is a success, which a plain cast to BOOL would report as FALSE.
BOOL CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return Ask(m_hWnd, TCM_INSERTITEM, static_cast<WPARAM>(nItem), Ptr(pTabCtrlItem)) >= 0;
}

// The const_cast is there because TCITEM serves both reading and writing; on insertion the control
// copies the text and does not change it. The mask names TCIF_TEXT alone, so the zeroed image
// member is ignored and not taken as image 0.
BOOL CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    TCITEM item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    TCITEM item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(Ask(m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(Ask(m_hWnd, TCM_DELETEALLITEMS)); }

// With bLarger TRUE, lpRect is a display area and becomes the window rectangle needed around it.
// With FALSE it is a window rectangle and becomes the area left for the page below the tabs. The
// rectangle is changed in place.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
    Ask(m_hWnd, TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), Ptr(lpRect));
}

// Also takes the image out of the image list itself. The control updates the image indexes of its
// tabs, so each remaining tab keeps its picture.
void CTabCtrl::RemoveImage(int nImage) { Ask(m_hWnd, TCM_REMOVEIMAGE, static_cast<WPARAM>(nImage)); }

int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(Ask(m_hWnd, TCM_HITTEST, 0, Ptr(pHitTestInfo)));
}

// The default draws nothing, yet the request counts as handled, so an owner-drawn tab stays blank
// until a derived class supplies the drawing.
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// A lambda without captures converts to the plain function pointer DrawItemNotify wants, so the
// object travels separately as this. A WM_DRAWITEM message ends here and CWnd sees the others.
BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (DrawItemNotify(message, lParam, pResult,
                       [](void* p, LPDRAWITEMSTRUCT d) { static_cast<CTabCtrl*>(p)->DrawItem(d); },
                       this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CToolTipCtrl -------------------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    BOOL bResult = CWnd::CreateEx(0, TOOLTIPS_CLASS, NULL, WS_POPUP | dwStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  pParentWnd->GetSafeHwnd(), NULL, NULL);
    // The owner is recorded only after creation has worked, as there is no window to own before
    // that.
    if (bResult)
        CWnd::SetOwner(pParentWnd);
    return bResult;
}

// Builds the key by which the control finds a tool, the pair hwnd and uId. Adding, reading,
// changing and deleting a tool all go through here, so the same pWnd and nIDTool lead to the same
// tool. The structure is wiped first, so callers must set text or rectangle afterwards. The size
// member is required: the control uses it to tell versions of the structure apart.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
    std::memset(&ti, 0, sizeof ti);
    ti.cbSize = sizeof ti;
    HWND hWnd = pWnd->GetSafeHwnd();
    if (nIDTool == 0) {
        // The whole window, known by its handle to its parent.
        ti.hwnd = ::GetParent(hWnd);
        // This flag makes the control read uId as a window handle. Without it the handle would be
        // taken for an ordinary number and matched against a rectangle.
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(hWnd);
    } else {
        // A nonzero id names a rectangle inside pWnd, so the window itself is the container here
        // and not its parent.
        ti.hwnd = hWnd;
        ti.uFlags = 0;
        ti.uId = nIDTool;
    }
}

// The buffer starts zeroed, so a tool the control does not know, for which nothing is written,
// gives an empty string.
void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    char buf[256] = {};
    ti.lpszText = buf;
    Ask(m_hWnd, TTM_GETTEXTA, 0, Ptr(&ti));
    str = buf;
}

// Whatever the caller stored in *lpToolInfo is wiped before the query, including a text pointer.
// Use GetText when the text is wanted.
BOOL CToolTipCtrl::GetToolInfo(LPTOOLINFO lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
    FillInToolInfo(*lpToolInfo, pWnd, nIDTool);
    return static_cast<BOOL>(Ask(m_hWnd, TTM_GETTOOLINFOA, 0, Ptr(lpToolInfo)));
}

// Passes the structure on unchanged, unlike its neighbours. The caller must have filled cbSize,
// hwnd and uId, for instance by a preceding GetToolInfo.
void CToolTipCtrl::SetToolInfo(LPTOOLINFO lpToolInfo) {
    Ask(m_hWnd, TTM_SETTOOLINFOA, 0, Ptr(lpToolInfo));
}

// lpRect is read without a check and must not be null. The rectangle is in client coordinates of
// pWnd and matters for tools with a nonzero id.
void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.rect = *lpRect;
    Ask(m_hWnd, TTM_NEWTOOLRECTA, 0, Ptr(&ti));
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(Ask(m_hWnd, TTM_GETTOOLCOUNT)); }
void CToolTipCtrl::Activate(BOOL bActivate) { Ask(m_hWnd, TTM_ACTIVATE, static_cast<WPARAM>(bActivate)); }

// The loaded string needs to live only until the other overload returns, because the control makes
// its own copy of the text.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    CString text = plat::mfc::LoadWndString(nIDText);
    return AddTool(pWnd, text, lpRectTool, nIDTool);
}

// A null rectangle leaves the zeroed one in place, which suits a tool that covers a whole window,
// where the control ignores it. The text pointer is passed on untouched, so LPSTR_TEXTCALLBACK
// works too and makes the control ask for the text when a tip is shown.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRectTool)
        ti.rect = *lpRectTool;
    ti.lpszText = const_cast<LPTSTR>(lpszText);
    return static_cast<BOOL>(Ask(m_hWnd, TTM_ADDTOOLA, 0, Ptr(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    Ask(m_hWnd, TTM_DELTOOLA, 0, Ptr(&ti));
}

// On a miss *lpToolInfo is left as it was, so test the result before reading it. The pointer may
// be null when just a yes or no is wanted.
BOOL CToolTipCtrl::HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const {
    TTHITTESTINFO hti = {};
    hti.hwnd = pWnd->GetSafeHwnd();
    hti.pt = pt;
    hti.ti.cbSize = sizeof(TOOLINFO);
    if (!Ask(m_hWnd, TTM_HITTESTA, 0, Ptr(&hti)))
        return FALSE;
    if (lpToolInfo)
        *lpToolInfo = hti.ti;
    return TRUE;
}

// The control has to see the mouse messages of its tools before it can time and show a tip. Call
// this from the message loop before the message is dispatched.
void CToolTipCtrl::RelayEvent(LPMSG lpMsg) { Ask(m_hWnd, TTM_RELAYEVENT, 0, Ptr(lpMsg)); }
// TTDT_AUTOMATIC makes the control derive the initial, reshow and display times together from the
// one value, in milliseconds.
void CToolTipCtrl::SetDelayTime(UINT nDelay) { Ask(m_hWnd, TTM_SETDELAYTIME, TTDT_AUTOMATIC, nDelay); }

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPTSTR>(lpszText);
    Ask(m_hWnd, TTM_UPDATETIPTEXTA, 0, Ptr(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
    CString text = plat::mfc::LoadWndString(nIDText);
    UpdateTipText(text, pWnd, nIDTool);
}

void CToolTipCtrl::Pop() { Ask(m_hWnd, TTM_POP); }
void CToolTipCtrl::Update() { Ask(m_hWnd, TTM_UPDATE); }

// ---- CHeaderCtrl --------------------------------------------------------------------------------

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_HEADER, NULL, dwStyle, rect, pParentWnd, nID);
}

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(Ask(m_hWnd, HDM_GETITEMCOUNT)); }

BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const {
    return static_cast<BOOL>(Ask(m_hWnd, HDM_GETITEM, static_cast<WPARAM>(nPos), Ptr(pHeaderItem)));
}

BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem) {
    return static_cast<BOOL>(Ask(m_hWnd, HDM_SETITEM, static_cast<WPARAM>(nPos), Ptr(pHeaderItem)));
}

// Returns the index of the new item or -1, so 0 is a success here. Compare CTabCtrl::InsertItem,
// which turns the index into a BOOL.
int CHeaderCtrl::InsertItem(int nPos, HDITEM* phdi) {
    return static_cast<int>(Ask(m_hWnd, HDM_INSERTITEM, static_cast<WPARAM>(nPos), Ptr(phdi)));
}

BOOL CHeaderCtrl::DeleteItem(int nPos) {
    return static_cast<BOOL>(Ask(m_hWnd, HDM_DELETEITEM, static_cast<WPARAM>(nPos)));
}

// Calculates without moving anything: the structure points to a rectangle to lay out in and to a
// WINDOWPOS that receives the header's place. The caller applies that position with SetWindowPos.
BOOL CHeaderCtrl::Layout(HDLAYOUT* pHeaderLayout) {
    return static_cast<BOOL>(Ask(m_hWnd, HDM_LAYOUT, 0, Ptr(pHeaderLayout)));
}

BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(Ask(m_hWnd, HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), Ptr(lpRect)));
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (DrawItemNotify(message, lParam, pResult,
                       [](void* p, LPDRAWITEMSTRUCT d) { static_cast<CHeaderCtrl*>(p)->DrawItem(d); },
                       this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CListCtrl ----------------------------------------------------------------------------------

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEW, NULL, dwStyle, rect, pParentWnd, nID);
}

COLORREF CListCtrl::GetBkColor() const { return static_cast<COLORREF>(Ask(m_hWnd, LVM_GETBKCOLOR)); }
BOOL CListCtrl::SetBkColor(COLORREF cr) { return static_cast<BOOL>(Ask(m_hWnd, LVM_SETBKCOLOR, 0, cr)); }

// nImageList chooses among the lists a list view can have, such as LVSIL_NORMAL, LVSIL_SMALL and
// LVSIL_STATE.
CImageList* CListCtrl::GetImageList(int nImageList) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        Ask(m_hWnd, LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

// Unless the control has the LVS_SHAREIMAGELISTS style, it destroys its normal and small lists
// along with itself. Detach the CImageList in that case, or set the style, so that the handle is
// not destroyed twice.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        Ask(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
            Ptr(pImageList->GetSafeHandle()))));
}

int CListCtrl::GetItemCount() const { return static_cast<int>(Ask(m_hWnd, LVM_GETITEMCOUNT)); }
BOOL CListCtrl::GetItem(LVITEM* pItem) const {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_GETITEM, 0, Ptr(pItem)));
}
BOOL CListCtrl::SetItem(const LVITEM* pItem) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETITEM, 0, Ptr(pItem)));
}

// The control reads only the members named in nMask, so the arguments for the rest can be 0 or
// NULL. For the state, nStateMask narrows this further to the bits that may change.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
    LVITEM lvi = {};
    lvi.mask = nMask;
    lvi.iItem = nItem;
    lvi.iSubItem = nSubItem;
    lvi.stateMask = nStateMask;
    lvi.state = nState;
    lvi.pszText = const_cast<LPTSTR>(lpszItem);
    lvi.iImage = nImage;
    lvi.lParam = lParam;
    return SetItem(&lvi);
}

UINT CListCtrl::GetCallbackMask() const { return static_cast<UINT>(Ask(m_hWnd, LVM_GETCALLBACKMASK)); }
BOOL CListCtrl::SetCallbackMask(UINT nMask) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETCALLBACKMASK, nMask));
}

// The search begins after nItem and leaves that item out, so -1 starts at the top. The result is
// -1 when no further item matches.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return static_cast<int>(Ask(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
}

// A POSITION here is the item index plus one. That keeps index 0 apart from the end: item 0 gives
// position 1, and the -1 of a failed search gives 0, which is NULL.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(1 + GetNextItem(-1, LVNI_SELECTED)));
}

// Returns the item that pos stands for and moves pos to the next selected one. With items 0 and 3
// selected, pos starts at 1; the first call returns 0 and sets pos to 4, the second returns 3 and
// sets pos to NULL. Stop then, as a NULL pos would return -1 and start over. The next item is
// looked up ahead, so deleting the returned item shifts the index already held in pos.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int nOldPos = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(1 + GetNextItem(nOldPos, LVNI_SELECTED)));
    return nOldPos;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    // The message takes its selector in the left member, such as LVIR_BOUNDS or LVIR_LABEL, and
    // then overwrites the whole rectangle with the answer. It must be set before the message is
    // sent.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(Ask(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(nItem), Ptr(lpRect)));
}

// The 32 form takes a pointer to a POINT and so has no 16-bit limit on coordinates. It has meaning
// in the icon views; in list and report view the control decides on positions itself.
BOOL CListCtrl::SetItemPosition(int nItem, POINT pt) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETITEMPOSITION32, static_cast<WPARAM>(nItem), Ptr(&pt)));
}

BOOL CListCtrl::GetItemPosition(int nItem, LPPOINT lpPoint) const {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_GETITEMPOSITION, static_cast<WPARAM>(nItem), Ptr(lpPoint)));
}

int CListCtrl::GetStringWidth(LPCTSTR lpsz) const {
    return static_cast<int>(Ask(m_hWnd, LVM_GETSTRINGWIDTH, 0, Ptr(lpsz)));
}

CEdit* CListCtrl::GetEditControl() const {
    return reinterpret_cast<CEdit*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(Ask(m_hWnd, LVM_GETEDITCONTROL))));
}

// The caller sets mask to the members it wants and, for text, also supplies a buffer and its size.
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_GETCOLUMN, static_cast<WPARAM>(nCol), Ptr(pColumn)));
}

BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* pColumn) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETCOLUMN, static_cast<WPARAM>(nCol), Ptr(pColumn)));
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return static_cast<int>(Ask(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}

// The width is packed into the low word. The special values LVSCW_AUTOSIZE and
// LVSCW_AUTOSIZE_USEHEADER are negative and go through as well, such as -1 as 0xFFFF.
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
}

BOOL CListCtrl::GetViewRect(LPRECT lpRect) const {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_GETVIEWRECT, 0, Ptr(lpRect)));
}

COLORREF CListCtrl::GetTextColor() const { return static_cast<COLORREF>(Ask(m_hWnd, LVM_GETTEXTCOLOR)); }
BOOL CListCtrl::SetTextColor(COLORREF cr) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETTEXTCOLOR, 0, cr));
}
COLORREF CListCtrl::GetTextBkColor() const {
    return static_cast<COLORREF>(Ask(m_hWnd, LVM_GETTEXTBKCOLOR));
}
BOOL CListCtrl::SetTextBkColor(COLORREF cr) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETTEXTBKCOLOR, 0, cr));
}
int CListCtrl::GetTopIndex() const { return static_cast<int>(Ask(m_hWnd, LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const { return static_cast<int>(Ask(m_hWnd, LVM_GETCOUNTPERPAGE)); }
BOOL CListCtrl::GetOrigin(LPPOINT lpPoint) const {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_GETORIGIN, 0, Ptr(lpPoint)));
}

BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), Ptr(pItem)));
}

// The item number goes in wParam, so iItem is left at 0. Bits outside nMask keep their value: to
// select without touching the focus, pass LVIS_SELECTED as both arguments.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM lvi = {};
    lvi.stateMask = nMask;
    lvi.state = nState;
    return SetItemState(nItem, &lvi);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(Ask(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), nMask));
}

// The control cuts text to the buffer without reporting it, so a result that fills the buffer is
// treated as possibly cut. With 128 bytes at most 127 characters fit, so 126 is accepted and 127
// causes a retry. A text of 300 characters comes back as 127, then 255 from 256 bytes, and finally
// whole from 512. A missing item gives an empty string.
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // Grows the buffer until the text fits.
    std::vector<char> buf(128);
    for (;;) {
        // The structure is made afresh on each pass, because resizing can move the buffer and
        // changes its size.
        LVITEM lvi = {};
        lvi.iSubItem = nSubItem;
        lvi.pszText = buf.data();
        lvi.cchTextMax = static_cast<int>(buf.size());
        int nRes = static_cast<int>(
            Ask(m_hWnd, LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), Ptr(&lvi)));
        if (nRes < static_cast<int>(buf.size()) - 1)
            return CString(buf.data());
        buf.resize(buf.size() * 2);
    }
}

// nLen counts the terminating zero, and longer text is cut to fit. The result is the number of
// characters copied, without the terminator.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    LVITEM lvi = {};
    lvi.iSubItem = nSubItem;
    lvi.cchTextMax = nLen;
    lvi.pszText = lpszText;
    return static_cast<int>(Ask(m_hWnd, LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), Ptr(&lvi)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    LVITEM lvi = {};
    lvi.iSubItem = nSubItem;
    lvi.pszText = const_cast<LPTSTR>(lpszText);
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), Ptr(&lvi)));
}

// For an ordinary list this reserves memory ahead of many insertions. With the LVS_OWNERDATA style
// it sets the actual number of items.
void CListCtrl::SetItemCount(int nItems) { Ask(m_hWnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems)); }

// LVIF_PARAM alone in the mask keeps text, image and state as they are, despite the zeros passed
// for them. The value belongs to the whole item, hence subitem 0.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    return SetItem(nItem, 0, LVIF_PARAM, NULL, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// The structure starts zeroed, so 0 comes back when the item does not exist. That cannot be told
// apart from a stored 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEM lvi = {};
    lvi.iItem = nItem;
    lvi.mask = LVIF_PARAM;
    GetItem(&lvi);
    return static_cast<DWORD_PTR>(lvi.lParam);
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(Ask(m_hWnd, LVM_GETSELECTEDCOUNT));
}

DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(Ask(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE));
}

// A mask of 0 in wParam makes the new value replace all extended styles. To add one, combine it
// with the result of GetExtendedStyle. The previous styles are returned.
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    return static_cast<DWORD>(Ask(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    return reinterpret_cast<CHeaderCtrl*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(Ask(m_hWnd, LVM_GETHEADER))));
}

int CListCtrl::GetSelectionMark() const { return static_cast<int>(Ask(m_hWnd, LVM_GETSELECTIONMARK)); }
int CListCtrl::SetSelectionMark(int iIndex) {
    return static_cast<int>(Ask(m_hWnd, LVM_SETSELECTIONMARK, 0, iIndex));
}

int CListCtrl::InsertItem(const LVITEM* pItem) {
    return static_cast<int>(Ask(m_hWnd, LVM_INSERTITEM, 0, Ptr(pItem)));
}

// State and image are passed as 0 but left out of the mask, so they are ignored. All the
// InsertItem overloads end in the LVITEM version and return the new index or -1; a sorted list may
// choose an index other than nItem.
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask,
                          int nImage, LPARAM lParam) {
    LVITEM item = {};
    item.mask = nMask;
    item.iItem = nItem;
    item.state = nState;
    item.stateMask = nStateMask;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(Ask(m_hWnd, LVM_DELETEALLITEMS)); }

// The search starts after nStart, and -1 starts at the beginning. The result is the index found,
// or -1.
int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
    return static_cast<int>(Ask(m_hWnd, LVM_FINDITEM, static_cast<WPARAM>(nStart), Ptr(pFindInfo)));
}

int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(Ask(m_hWnd, LVM_HITTEST, 0, Ptr(pHitTestInfo)));
}

// The return value is the item index or -1. The flags say which part was hit and are stored for a
// miss as well.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO hti = {};
    hti.pt = pt;
    int nRes = HitTest(&hti);
    if (pFlags)
        *pFlags = hti.flags;
    return nRes;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
    return static_cast<BOOL>(
        Ask(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), MAKELPARAM(bPartialOK, 0)));
}

// The amounts are relative. In report view the vertical amount is in pixels but the control rounds
// it to whole lines.
BOOL CListCtrl::Scroll(CSize size) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
}

// Only marks the items for repainting; call UpdateWindow afterwards if they must be drawn at once.
BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), nLast));
}

BOOL CListCtrl::Arrange(UINT nCode) { return static_cast<BOOL>(Ask(m_hWnd, LVM_ARRANGE, nCode)); }

// The control must have the focus before this is called. The edit window lives only as long as the
// editing does, so the returned pointer should not be stored.
CEdit* CListCtrl::EditLabel(int nItem) {
    return reinterpret_cast<CEdit*>(CWnd::FromHandle(
        reinterpret_cast<HWND>(Ask(m_hWnd, LVM_EDITLABEL, static_cast<WPARAM>(nItem)))));
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return static_cast<int>(Ask(m_hWnd, LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), Ptr(pColumn)));
}

// A width or subitem of -1 means not given: its mask bit stays off and the control uses its
// default. A width of 0 is therefore a real request for a hidden column.
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem) {
    LVCOLUMN column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)));
}

BOOL CListCtrl::Update(int nItem) {
    return static_cast<BOOL>(Ask(m_hWnd, LVM_UPDATE, static_cast<WPARAM>(nItem)));
}

// The callback receives the lParam values of the two items, not their indexes, and dwData as its
// third argument. Give each item a useful value through SetItemData or InsertItem before sorting.
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return static_cast<BOOL>(
        Ask(m_hWnd, LVM_SORTITEMS, static_cast<WPARAM>(dwData), reinterpret_cast<LPARAM>(pfnCompare)));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (DrawItemNotify(message, lParam, pResult,
                       [](void* p, LPDRAWITEMSTRUCT d) { static_cast<CListCtrl*>(p)->DrawItem(d); },
                       this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CToolBarCtrl -------------------------------------------------------------------------------

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    BOOL bCreated = CWnd::Create(TOOLBARCLASSNAME, NULL, dwStyle, rect, pParentWnd, nID);
    // The toolbar has to know the size of TBBUTTON before any bitmaps or buttons are added, so it
    // is sent as soon as the window exists.
    if (bCreated)
        SetButtonStructSize(sizeof(TBBUTTON));
    return bCreated;
}

BOOL CToolBarCtrl::IsButtonEnabled(int nID) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_ISBUTTONENABLED, static_cast<WPARAM>(nID)));
}
BOOL CToolBarCtrl::IsButtonChecked(int nID) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_ISBUTTONCHECKED, static_cast<WPARAM>(nID)));
}
BOOL CToolBarCtrl::IsButtonPressed(int nID) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_ISBUTTONPRESSED, static_cast<WPARAM>(nID)));
}
BOOL CToolBarCtrl::IsButtonHidden(int nID) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_ISBUTTONHIDDEN, static_cast<WPARAM>(nID)));
}
BOOL CToolBarCtrl::IsButtonIndeterminate(int nID) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_ISBUTTONINDETERMINATE, static_cast<WPARAM>(nID)));
}
// Replaces all state bits at once. EnableButton, CheckButton and the similar methods below change
// one bit and leave the rest.
BOOL CToolBarCtrl::SetState(int nID, UINT nState) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_SETSTATE, static_cast<WPARAM>(nID), MAKELPARAM(nState, 0)));
}
int CToolBarCtrl::GetState(int nID) const {
    return static_cast<int>(Ask(m_hWnd, TB_GETSTATE, static_cast<WPARAM>(nID)));
}
BOOL CToolBarCtrl::GetButton(int nIndex, LPTBBUTTON lpButton) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), Ptr(lpButton)));
}
int CToolBarCtrl::GetButtonCount() const { return static_cast<int>(Ask(m_hWnd, TB_BUTTONCOUNT)); }
BOOL CToolBarCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex), Ptr(lpRect)));
}
// Takes a command identifier, while GetItemRect takes a zero-based index. The toolbar methods
// differ in this, so follow the parameter name: nID or nIndex.
BOOL CToolBarCtrl::GetRect(int nID, LPRECT lpRect) const {
    return static_cast<BOOL>(Ask(m_hWnd, TB_GETRECT, static_cast<WPARAM>(nID), Ptr(lpRect)));
}
void CToolBarCtrl::SetButtonStructSize(int nSize) {
    Ask(m_hWnd, TB_BUTTONSTRUCTSIZE, static_cast<WPARAM>(nSize));
}
BOOL CToolBarCtrl::SetButtonSize(CSize size) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy)));
}
BOOL CToolBarCtrl::SetBitmapSize(CSize size) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy)));
}
CToolTipCtrl* CToolBarCtrl::GetToolTips() const {
    return reinterpret_cast<CToolTipCtrl*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(Ask(m_hWnd, TB_GETTOOLTIPS))));
}
void CToolBarCtrl::SetToolTips(CToolTipCtrl* pTip) {
    Ask(m_hWnd, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(pTip->GetSafeHwnd()));
}
// Changes which window receives the toolbar's notifications. The parent in the window hierarchy
// stays the same.
void CToolBarCtrl::SetOwner(CWnd* pWnd) {
    Ask(m_hWnd, TB_SETPARENT, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()));
}
// The control may settle on a different number of rows when buttons cannot be split as asked;
// bLarger then lets it use more. lpRect receives the resulting bounds.
void CToolBarCtrl::SetRows(int nRows, BOOL bLarger, LPRECT lpRect) {
    Ask(m_hWnd, TB_SETROWS, MAKEWPARAM(nRows, bLarger), Ptr(lpRect));
}
int CToolBarCtrl::GetRows() const { return static_cast<int>(Ask(m_hWnd, TB_GETROWS)); }
BOOL CToolBarCtrl::SetCmdID(int nIndex, UINT nID) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_SETCMDID, static_cast<WPARAM>(nIndex), nID));
}
UINT CToolBarCtrl::GetBitmapFlags() const { return 0; }
CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        Ask(m_hWnd, TB_SETIMAGELIST, 0, Ptr(pImageList->GetSafeHandle()))));
}
CImageList* CToolBarCtrl::GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Ask(m_hWnd, TB_GETIMAGELIST)));
}
DWORD CToolBarCtrl::GetStyle() const { return static_cast<DWORD>(Ask(m_hWnd, TB_GETSTYLE)); }
void CToolBarCtrl::SetStyle(DWORD dwStyle) { Ask(m_hWnd, TB_SETSTYLE, 0, dwStyle); }
DWORD CToolBarCtrl::SetExtendedStyle(DWORD dwExStyle) {
    return static_cast<DWORD>(Ask(m_hWnd, TB_SETEXTENDEDSTYLE, 0, dwExStyle));
}
DWORD CToolBarCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(Ask(m_hWnd, TB_GETEXTENDEDSTYLE));
}
// The control returns the button's index or -1, so the comparison makes index 0 count as success.
// The caller fills cbSize and dwMask first.
BOOL CToolBarCtrl::GetButtonInfo(int nID, TBBUTTONINFO* ptbbi) const {
    return Ask(m_hWnd, TB_GETBUTTONINFO, static_cast<WPARAM>(nID), Ptr(ptbbi)) >= 0;
}
BOOL CToolBarCtrl::SetButtonInfo(int nID, TBBUTTONINFO* ptbbi) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_SETBUTTONINFO, static_cast<WPARAM>(nID), Ptr(ptbbi)));
}
BOOL CToolBarCtrl::EnableButton(int nID, BOOL bEnable) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_ENABLEBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bEnable, 0)));
}
BOOL CToolBarCtrl::CheckButton(int nID, BOOL bCheck) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_CHECKBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bCheck, 0)));
}
BOOL CToolBarCtrl::PressButton(int nID, BOOL bPress) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_PRESSBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bPress, 0)));
}
BOOL CToolBarCtrl::HideButton(int nID, BOOL bHide) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_HIDEBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bHide, 0)));
}
BOOL CToolBarCtrl::Indeterminate(int nID, BOOL bIndeterminate) {
    return static_cast<BOOL>(
        Ask(m_hWnd, TB_INDETERMINATE, static_cast<WPARAM>(nID), MAKELPARAM(bIndeterminate, 0)));
}
// nNumButtons is the number of images in the bitmap. With a module handle in hInst, nID is read as
// a resource identifier. Returns the index of the first new image, or -1.
int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID) {
    TBADDBITMAP tbab = {};
    tbab.hInst = AfxFindResourceHandle(MAKEINTRESOURCE(nBitmapID), RT_BITMAP);
    tbab.nID = nBitmapID;
    return static_cast<int>(Ask(m_hWnd, TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), Ptr(&tbab)));
}
int CToolBarCtrl::AddBitmap(int nNumButtons, CBitmap* pBitmap) {
    TBADDBITMAP tbab = {};
    // A NULL instance switches the meaning of nID from a resource identifier to a bitmap handle.
    tbab.hInst = NULL;
    tbab.nID = reinterpret_cast<UINT_PTR>(pBitmap->GetSafeHandle());
    return static_cast<int>(Ask(m_hWnd, TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), Ptr(&tbab)));
}
BOOL CToolBarCtrl::AddButtons(int nNumButtons, LPTBBUTTON lpButtons) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_ADDBUTTONS, static_cast<WPARAM>(nNumButtons), Ptr(lpButtons)));
}
BOOL CToolBarCtrl::InsertButton(int nIndex, LPTBBUTTON lpButton) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), Ptr(lpButton)));
}
BOOL CToolBarCtrl::DeleteButton(int nIndex) {
    return static_cast<BOOL>(Ask(m_hWnd, TB_DELETEBUTTON, static_cast<WPARAM>(nIndex)));
}
// For an unknown command the control answers -1, which appears here as 0xFFFFFFFF. Compare with
// that and not with a test for less than zero.
UINT CToolBarCtrl::CommandToIndex(UINT nID) const {
    return static_cast<UINT>(Ask(m_hWnd, TB_COMMANDTOINDEX, nID));
}
int CToolBarCtrl::AddString(UINT nStringID) {
    return static_cast<int>(Ask(m_hWnd, TB_ADDSTRING,
                                reinterpret_cast<WPARAM>(AfxGetResourceHandle()), nStringID));
}
// With 0 in wParam the control reads lParam as text: strings one after another, each ended by a
// zero, and a further zero after the last. Without that second zero it would read on past the end.
int CToolBarCtrl::AddStrings(LPCTSTR lpszStrings) {
    return static_cast<int>(Ask(m_hWnd, TB_ADDSTRING, 0, Ptr(lpszStrings)));
}
void CToolBarCtrl::AutoSize() { Ask(m_hWnd, TB_AUTOSIZE); }
// A negative result means the point is not on a button; its absolute value then refers to a
// separator or the nearest button.
int CToolBarCtrl::HitTest(LPPOINT ppt) const {
    return static_cast<int>(Ask(m_hWnd, TB_HITTEST, 0, Ptr(ppt)));
}

// ---- CStatusBarCtrl -----------------------------------------------------------------------------

BOOL CStatusBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(STATUSCLASSNAME, NULL, dwStyle, rect, pParentWnd, nID);
}

// Pane number and drawing type share wParam, the pane in the low byte and the type above it: pane
// 2 with SBT_NOBORDERS, 0x0100, gives 0x0102. With SBT_OWNERDRAW the pointer is not read as text
// but handed to DrawItem as item data.
BOOL CStatusBarCtrl::SetText(LPCTSTR lpszText, int nPane, int nType) {
    return static_cast<BOOL>(
        Ask(m_hWnd, SB_SETTEXT, static_cast<WPARAM>(nPane | nType), Ptr(lpszText)));
}

// The length is asked for first, because SB_GETTEXT has no argument for the buffer size.
// GetBufferSetLength leaves room for the terminator, and ReleaseBuffer must follow before str is
// used again.
CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
    int nLen = GetTextLength(nPane, NULL);
    CString str;
    LRESULT result =
        Ask(m_hWnd, SB_GETTEXT, static_cast<WPARAM>(nPane), Ptr(str.GetBufferSetLength(nLen)));
    str.ReleaseBuffer();
    if (pType)
        *pType = HIWORD(result);
    return str;
}

// The buffer must hold GetTextLength plus one characters. The result packs the length in the low
// word and the drawing type in the high word.
int CStatusBarCtrl::GetText(LPTSTR lpszText, int nPane, int* pType) const {
    LRESULT result = Ask(m_hWnd, SB_GETTEXT, static_cast<WPARAM>(nPane), Ptr(lpszText));
    if (pType)
        *pType = HIWORD(result);
    return LOWORD(result);
}

int CStatusBarCtrl::GetTextLength(int nPane, int* pType) const {
    LRESULT result = Ask(m_hWnd, SB_GETTEXTLENGTH, static_cast<WPARAM>(nPane));
    if (pType)
        *pType = HIWORD(result);
    return LOWORD(result);
}

// Despite its name, pWidths holds the right edge of each part in client coordinates. Edges of 100,
// 250 and -1 make parts 100 and 150 wide and a last one that reaches the border of the window.
BOOL CStatusBarCtrl::SetParts(int nParts, int* pWidths) {
    return static_cast<BOOL>(Ask(m_hWnd, SB_SETPARTS, static_cast<WPARAM>(nParts), Ptr(pWidths)));
}

// nParts limits how many edges are copied to pParts, while the result is the number of parts in
// the bar.
int CStatusBarCtrl::GetParts(int nParts, int* pParts) const {
    return static_cast<int>(Ask(m_hWnd, SB_GETPARTS, static_cast<WPARAM>(nParts), Ptr(pParts)));
}

BOOL CStatusBarCtrl::GetBorders(int* pBorders) const {
    return static_cast<BOOL>(Ask(m_hWnd, SB_GETBORDERS, 0, Ptr(pBorders)));
}

BOOL CStatusBarCtrl::GetBorders(int& nHorz, int& nVert, int& nSpacing) const {
    // The control fills exactly three integers: horizontal border, vertical border and the gap
    // between panes. Zeroing them first gives the caller defined values even if the query fails.
    int borders[3] = {};
    BOOL bResult = GetBorders(borders);
    nHorz = borders[0];
    nVert = borders[1];
    nSpacing = borders[2];
    return bResult;
}

// The new height shows after the bar has handled a WM_SIZE message.
void CStatusBarCtrl::SetMinHeight(int nMin) { Ask(m_hWnd, SB_SETMINHEIGHT, static_cast<WPARAM>(nMin)); }
BOOL CStatusBarCtrl::SetSimple(BOOL bSimple) {
    return static_cast<BOOL>(Ask(m_hWnd, SB_SIMPLE, static_cast<WPARAM>(bSimple)));
}
BOOL CStatusBarCtrl::GetRect(int nPane, LPRECT lpRect) const {
    return static_cast<BOOL>(Ask(m_hWnd, SB_GETRECT, static_cast<WPARAM>(nPane), Ptr(lpRect)));
}
BOOL CStatusBarCtrl::IsSimple() const { return static_cast<BOOL>(Ask(m_hWnd, SB_ISSIMPLE)); }

// Reached for panes set with SBT_OWNERDRAW. Nothing is drawn here, so a derived class has to
// supply the content of such panes.
void CStatusBarCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatusBarCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (DrawItemNotify(message, lParam, pResult,
                       [](void* p, LPDRAWITEMSTRUCT d) { static_cast<CStatusBarCtrl*>(p)->DrawItem(d); },
                       this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
