// The common controls as framework windows: track bar (CSliderCtrl), up-down (CSpinButtonCtrl),
// progress, tab, tool tip, list view and its header, tool bar and status bar controls, and image
// lists (CImageList, with a handle map of its own).
#pragma once
#include "afxwnd.h"
#include "commctrl.h"

// ---- image lists --------------------------------------------------------------------------------
class CImageList : public CObject {
    // Dynamic creation builds the object through the default constructor, so that constructor must
    // stay callable with no arguments. The window classes below use DECLARE_DYNAMIC, which gives
    // run-time type information only.
    DECLARE_DYNCREATE(CImageList)
public:
    HIMAGELIST m_hImageList;

    CImageList();
    virtual ~CImageList();  // destroys a list it owns

    operator HIMAGELIST() const { return GetSafeHandle(); }
    HIMAGELIST GetSafeHandle() const;
    // May return a temporary wrapper when no object is attached to the handle, so use the pointer
    // at once and don't keep it: DeleteTempMap throws such wrappers away.
    static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);
    // Finds only an object that was attached to the handle; NULL otherwise, with no temporary
    // made.
    static CImageList* PASCAL FromHandlePermanent(HIMAGELIST hImageList);
    static void PASCAL DeleteTempMap();
    // The object becomes the handle's owner, and its destructor will destroy the list.
    BOOL Attach(HIMAGELIST hImageList);
    // Hands the handle and the duty to destroy it back to the caller; the destructor then has
    // nothing to free.
    HIMAGELIST Detach();

    // cx and cy are pixels, but nInitial and nGrow count images: the room made at first and the
    // room added when the list is full.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // From a bitmap resource cut into images cx wide; crMask is the transparent colour.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    // Takes a resource name where the form above takes a number. A literal 0 converts equally well
    // to both, so such a call is ambiguous without a cast.
    BOOL Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();

    int GetImageCount() const;
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;
    // The bitmap may be a strip of several images. With images 16 wide, a bitmap 48 wide adds
    // three; if the list held five, the result is 5, the index of the first new one. -1 means
    // failure.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    int Add(CBitmap* pbmImage, COLORREF crMask);
    int Add(HICON hIcon);
    // Later images move down, so indexes kept elsewhere go stale: removing 2 from five images
    // turns 3 and 4 into 2 and 3.
    BOOL Remove(int nImage);
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    // Returns an index, unlike the BOOL form above: 0 is success for the first image, and -1 is
    // failure.
    int Replace(int nImage, HICON hIcon);
    // Makes a new icon, which the caller must destroy.
    HICON ExtractIcon(int nImage);
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    BOOL SetOverlayImage(int nImage, int nOverlay);

    // A drag runs in the order BeginDrag, DragEnter, DragMove for each mouse move, DragLeave,
    // EndDrag. The later steps are static because the system tracks a single drag image at a time,
    // not one per list. ptHotSpot is measured from the image's upper-left corner.
    BOOL BeginDrag(int nImage, CPoint ptHotSpot);
    static void PASCAL EndDrag();
    static BOOL PASCAL DragMove(CPoint pt);
    // Locks updates of pWndLock while the image is shown over it, so each call needs a DragLeave
    // with the same window. The point is relative to the window's corner, not to its client area.
    static BOOL PASCAL DragEnter(CWnd* pWndLock, CPoint point);
    static BOOL PASCAL DragLeave(CWnd* pWndLock);
    // Hides or shows the drag image without touching the window lock, so that what lies beneath
    // can be repainted in the middle of a drag.
    static BOOL PASCAL DragShowNolock(BOOL bShow);

    // A copy would hold the same handle, and both destructors would then destroy it.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
};

// ---- track bar ----------------------------------------------------------------------------------
class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;
    // The constructor makes only the C++ object; the window exists after Create succeeds, and the
    // methods below need it. The other controls here follow the same two steps.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetLineSize() const;
    int SetLineSize(int nSize);
    int GetPageSize() const;
    int SetPageSize(int nSize);
    int GetRangeMax() const;
    int GetRangeMin() const;
    void GetRange(int& nMin, int& nMax) const;
    // bRedraw is FALSE by default so that several changes can be made before one repaint; pass
    // TRUE on the last.
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetSelection(int& nMin, int& nMax) const;
    void SetSelection(int nMin, int nMax);
    void GetChannelRect(LPRECT lprc) const;
    void GetThumbRect(LPRECT lprc) const;
    int GetPos() const;
    void SetPos(int nPos);
    UINT GetNumTics() const;
    // The array belongs to the control and leaves out the first and last tick marks; don't free it
    // or keep it across changes to the ticks.
    DWORD* GetTicArray() const;
    // Gives the tick's value in the slider's range, while GetTicPos gives its place in client
    // coordinates.
    int GetTic(int nTic) const;
    int GetTicPos(int nTic) const;
    BOOL SetTic(int nTic);
    // Has an effect only with the TBS_AUTOTICKS style. A range of 0 to 100 with nFreq 10 puts a
    // tick at every tenth value.
    void SetTicFreq(int nFreq);
    void ClearSel(BOOL bRedraw = FALSE);
    void VerifyPos();
    void ClearTics(BOOL bRedraw = FALSE);
};

// ---- up-down ------------------------------------------------------------------------------------
class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // pAccel points to nAccel records, each pairing a number of seconds held down with the step
    // used from then on; they must be in ascending order of seconds.
    BOOL SetAccel(int nAccel, UDACCEL* pAccel);
    UINT GetAccel(int nAccel, UDACCEL* pAccel) const;
    int SetBase(int nBase);
    UINT GetBase() const;
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    int SetPos(int nPos);
    // Check the high word first, then read the low word as a signed short: position -1 arrives
    // there as 0xFFFF.
    int GetPos() const;  // low word: position; high word non-zero on error
    // Limits are 16-bit here; use SetRange32 beyond 32767. nLower may be greater than nUpper,
    // which reverses what the arrows do.
    void SetRange(int nLower, int nUpper);
    void SetRange32(int nLower, int nUpper);
    // Packs both limits: the upper in the low word, the lower in the high word. A range of 0 to
    // 100 comes back as 100.
    DWORD GetRange() const;
    void GetRange(int& lower, int& upper) const;
    void GetRange32(int& lower, int& upper) const;
};

// ---- progress -----------------------------------------------------------------------------------
class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The short parameters narrow larger values without an error, so 40000 would become negative;
    // SetRange32 takes the full int.
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper);
    int GetPos();
    int SetPos(int nPos);
    int OffsetPos(int nPos);
    int SetStep(int nStep);
    // Returns the position before the step: from 30 with a step of 10, the result is 30 and the
    // bar stands at 40. Passing the maximum starts the bar over.
    int StepIt();
};

// ---- tab control --------------------------------------------------------------------------------
class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    CImageList* GetImageList() const;
    // The tab control doesn't destroy its image list, so the list must outlive its use here and be
    // freed by its owner. Returns the previous list.
    CImageList* SetImageList(CImageList* pImageList);
    int GetItemCount() const;
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    int GetCurSel() const;
    // Sends the parent no selection-change notification, so the caller must switch the visible
    // page itself. Returns the previous selection, or -1.
    int SetCurSel(int nItem);
    CSize SetItemSize(CSize size);
    void SetPadding(CSize size);
    int GetRowCount() const;
    CToolTipCtrl* GetToolTips() const;
    void SetToolTips(CToolTipCtrl* pWndTip);
    int GetCurFocus() const;
    BOOL InsertItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL InsertItem(int nItem, LPCTSTR lpszItem);
    BOOL InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    // bLarger TRUE: the window rectangle for a display rectangle; FALSE: the other way.
    void AdjustRect(BOOL bLarger, LPRECT lpRect);
    // Also adjusts the image indexes of the tabs, so each keeps its picture; removing straight
    // from the CImageList would not.
    void RemoveImage(int nImage);
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    // Sees messages that the control sent to its parent, such as WM_DRAWITEM for owner-drawn
    // items, before the parent handles them. TRUE means the message is dealt with here.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// ---- tool tips ----------------------------------------------------------------------------------
class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() = default;
    // A tool-tip window owned by pParentWnd.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    BOOL GetToolInfo(LPTOOLINFO lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    void SetToolInfo(LPTOOLINFO lpToolInfo);
    // The rectangle is in pWnd's client coordinates and doesn't follow the window's layout, so set
    // it again when the area moves.
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    int GetToolCount() const;
    void Activate(BOOL bActivate);
    // A tool of pWnd: the whole window (nIDTool 0) or the rectangle; the text, or a string id.
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
    // With the default LPSTR_TEXTCALLBACK no text is stored; the control asks for it by
    // notification when the tip is about to appear.
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = NULL,
                 UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    BOOL HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const;
    // Mouse messages go to the tool's window, not to the tip, so they must be passed on here for
    // the tip to notice hovering, usually from PreTranslateMessage.
    void RelayEvent(LPMSG lpMsg);
    void SetDelayTime(UINT nDelay);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void Pop();
    void Update();

    // A tool is known by its pWnd and nIDTool together, so later calls must use the same pair that
    // AddTool was given.
    void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

// ---- list view and header -----------------------------------------------------------------------
class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    CHeaderCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
    BOOL SetItem(int nPos, HDITEM* pHeaderItem);
    int InsertItem(int nPos, HDITEM* phdi);
    BOOL DeleteItem(int nPos);
    // The caller supplies the rectangle and WINDOWPOS that pHeaderLayout points to; the control
    // fills in where the header should go and takes its height off the rectangle.
    BOOL Layout(HDLAYOUT* pHeaderLayout);
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Items are addressed by index, and inserting, deleting or sorting changes indexes; keep a lasting
// key in the item data instead.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    COLORREF GetBkColor() const;
    BOOL SetBkColor(COLORREF cr);
    CImageList* GetImageList(int nImageList) const;
    // A list view without the LVS_SHAREIMAGELISTS style destroys its image lists along with its
    // window, so that style decides who frees the handle.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    int GetItemCount() const;
    BOOL GetItem(LVITEM* pItem) const;
    BOOL SetItem(const LVITEM* pItem);
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                 UINT nStateMask, LPARAM lParam);
    UINT GetCallbackMask() const;
    BOOL SetCallbackMask(UINT nMask);
    // The search starts after nItem and leaves it out; -1 starts from the first item.
    int GetNextItem(int nItem, int nFlags) const;
    POSITION GetFirstSelectedItemPosition() const;
    // Returns the item at pos and moves pos on, to NULL after the last one. Deleting the returned
    // item inside the loop shifts the later ones, so collect the indexes first and delete from the
    // highest down.
    int GetNextSelectedItem(POSITION& pos) const;
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    BOOL SetItemPosition(int nItem, POINT pt);
    BOOL GetItemPosition(int nItem, LPPOINT lpPoint) const;
    int GetStringWidth(LPCTSTR lpsz) const;
    CEdit* GetEditControl() const;
    BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
    BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    BOOL GetViewRect(LPRECT lpRect) const;
    COLORREF GetTextColor() const;
    BOOL SetTextColor(COLORREF cr);
    COLORREF GetTextBkColor() const;
    BOOL SetTextBkColor(COLORREF cr);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL GetOrigin(LPPOINT lpPoint) const;
    BOOL SetItemState(int nItem, LVITEM* pItem);
    // Only the bits in nMask change. nState 0 with nMask LVIS_SELECTED deselects the item and
    // leaves its focus alone.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    void SetItemCount(int nItems);
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    UINT GetSelectedCount() const;
    DWORD GetExtendedStyle() const;
    // Replaces the whole set of list-view styles, so combine with GetExtendedStyle to add one.
    // These are not the window's own extended styles.
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    CHeaderCtrl* GetHeaderCtrl() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int iIndex);

    // Use the returned index for later calls: with a sorting style the item may land elsewhere
    // than asked. -1 means failure.
    int InsertItem(const LVITEM* pItem);
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask,
                   int nImage, LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
    int HitTest(LVHITTESTINFO* pHitTestInfo) const;
    int HitTest(CPoint pt, UINT* pFlags = NULL) const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    BOOL Scroll(CSize size);
    BOOL RedrawItems(int nFirst, int nLast);
    BOOL Arrange(UINT nCode);
    CEdit* EditLabel(int nItem);
    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    BOOL Update(int nItem);
    // pfnCompare receives the two items' lParam data, not their indexes, plus dwData, so give the
    // items distinct data first. It must not change the list while sorting runs.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// ---- tool bar and status bar controls -----------------------------------------------------------
class CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    CToolBarCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL IsButtonEnabled(int nID) const;
    BOOL IsButtonChecked(int nID) const;
    BOOL IsButtonPressed(int nID) const;
    BOOL IsButtonHidden(int nID) const;
    BOOL IsButtonIndeterminate(int nID) const;
    // Replaces all state bits of the button, while EnableButton, CheckButton and their like change
    // one. Methods taking nID use the command id; those taking nIndex use the position.
    BOOL SetState(int nID, UINT nState);
    int GetState(int nID) const;
    BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
    int GetButtonCount() const;
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    BOOL GetRect(int nID, LPRECT lpRect) const;
    // Tells the control which TBBUTTON layout the caller was built with, so it must come before
    // any buttons or bitmaps are added.
    void SetButtonStructSize(int nSize);
    BOOL SetButtonSize(CSize size);
    // Call before adding bitmaps, since the control uses this size to cut them into images.
    BOOL SetBitmapSize(CSize size);
    CToolTipCtrl* GetToolTips() const;
    void SetToolTips(CToolTipCtrl* pTip);
    void SetOwner(CWnd* pWnd);
    void SetRows(int nRows, BOOL bLarger, LPRECT lpRect);
    int GetRows() const;
    BOOL SetCmdID(int nIndex, UINT nID);
    UINT GetBitmapFlags() const;
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const;
    DWORD GetStyle() const;
    void SetStyle(DWORD dwStyle);
    DWORD SetExtendedStyle(DWORD dwExStyle);
    DWORD GetExtendedStyle() const;
    BOOL GetButtonInfo(int nID, TBBUTTONINFO* ptbbi) const;
    BOOL SetButtonInfo(int nID, TBBUTTONINFO* ptbbi);

    BOOL EnableButton(int nID, BOOL bEnable = TRUE);
    BOOL CheckButton(int nID, BOOL bCheck = TRUE);
    BOOL PressButton(int nID, BOOL bPress = TRUE);
    BOOL HideButton(int nID, BOOL bHide = TRUE);
    BOOL Indeterminate(int nID, BOOL bIndeterminate = TRUE);
    int AddBitmap(int nNumButtons, UINT nBitmapID);
    int AddBitmap(int nNumButtons, CBitmap* pBitmap);
    BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons);
    BOOL InsertButton(int nIndex, LPTBBUTTON lpButton);
    BOOL DeleteButton(int nIndex);
    UINT CommandToIndex(UINT nID) const;
    int AddString(UINT nStringID);
    // Takes strings laid end to end with an extra null after the last: "Open\0Save\0" works, as
    // the literal's own terminator supplies the second null.
    int AddStrings(LPCTSTR lpszStrings);
    void AutoSize();
    int HitTest(LPPOINT ppt) const;
};

// Panes are numbered from 0, and their text and their layout are set separately, by SetText and
// SetParts.
class CStatusBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CStatusBarCtrl)
public:
    CStatusBarCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL SetText(LPCTSTR lpszText, int nPane, int nType);
    CString GetText(int nPane, int* pType = NULL) const;
    // No buffer size is passed, so make room for GetTextLength plus one character for the
    // terminator.
    int GetText(LPTSTR lpszText, int nPane, int* pType = NULL) const;
    int GetTextLength(int nPane, int* pType = NULL) const;
    // The values are right edges in client coordinates, despite the name pWidths. {100, 250, -1}
    // gives panes from 0 to 100, from 100 to 250, and from there to the window's edge.
    BOOL SetParts(int nParts, int* pWidths);
    int GetParts(int nParts, int* pParts) const;
    // pBorders must have room for three ints: the horizontal border, the vertical border and the
    // gap between panes.
    BOOL GetBorders(int* pBorders) const;
    BOOL GetBorders(int& nHorz, int& nVert, int& nSpacing) const;
    void SetMinHeight(int nMin);
    BOOL SetSimple(BOOL bSimple = TRUE);
    BOOL GetRect(int nPane, LPRECT lpRect) const;
    BOOL IsSimple() const;
    // Draws a pane whose text was set with SBT_OWNERDRAW in nType; the control stores no string
    // for such a pane.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
