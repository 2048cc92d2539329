// Views: the windows that show a document inside a frame. CView draws through OnDraw, is told of
// document changes through OnUpdate and routes commands to its document; CScrollView scrolls a
// drawing larger than the window; CFormView is a dialog template used as a view; CCtrlView and
// CEditView make a control (an edit control) the view itself.
//
// Printing goes to a recording printer: DoPreparePrinting asks the print-dialog answerer (see
// afxprint.h; OK with all pages when none is set) and every printed page is kept as a picture
// that tests can inspect.
#pragma once
#include "afxframe.h"
#include "afxprint.h"

class CEdit;

// ---- CView --------------------------------------------------------------------------------------
class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
protected:
    CView();

public:
    virtual ~CView();

    CDocument* GetDocument() const { return m_pDocument; }

    // ---- overridables ---------------------------------------------------------------------------
    // Paints the view (and prints it: OnPrint calls it).
    virtual void OnDraw(CDC* pDC) = 0;
    // The document changed (UpdateAllViews); the default invalidates the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    // After the frame was made (WM_INITIALUPDATE); the default runs OnUpdate(NULL, 0, NULL).
    virtual void OnInitialUpdate();
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
    // Before drawing or printing a page; the default ends printing after page 1 when the page
    // count is not known.
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL);
    virtual BOOL IsSelected(const CObject* pDocItem) const;

    // Printing.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    // Asks the print dialog (unless m_bDirect) and makes the printer DC; FALSE when cancelled.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    // Scrolling, for drag and drop near the edges (CScrollView does it).
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    // Drag-and-drop scrolling: DROPEFFECT_SCROLL lets the drop target scroll the default way.
    virtual DWORD OnDragScroll(DWORD dwKeyState, CPoint point);
    virtual DWORD OnDragEnter(class COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DWORD OnDragOver(class COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(class COleDataObject* pDataObject, DWORD dropEffect, CPoint point);
    virtual DWORD OnDropEx(class COleDataObject* pDataObject, DWORD dropDefault, DWORD dropList,
                           CPoint point);

    // ---- implementation -------------------------------------------------------------------------
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    // Whether the view's top-level frame is the active window.
    BOOL IsTopParentActive() const;

    CDocument* m_pDocument;

    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintPreview();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

    friend class CFrameWnd;
    DECLARE_MESSAGE_MAP()
};

// ---- CScrollView --------------------------------------------------------------------------------
#define MM_SCALETOFIT (-1)  // SetScaleToFitSize: the drawing shrinks or grows to the window

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
protected:
    CScrollView();

public:
    virtual ~CScrollView();

    static const SIZE sizeDefault;  // {0, 0}: a tenth (line) and the client size (page)

    // The drawing's size in logical units of nMapMode (MM_TEXT: pixels) and the scroll steps.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    // Shrinks the drawing to the window: no scroll bars.
    void SetScaleToFitSize(SIZE sizeTotal);
    // Logical and device positions of the window's top-left corner in the drawing.
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    CSize GetTotalSize() const { return m_totalLog; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage,
                              SIZE& sizeLine) const;
    void ScrollToPosition(POINT pt);  // logical coordinates
    void FillOutsideRect(CDC* pDC, CBrush* pBrush);
    // Resizes the parent frame so that the view shows exactly the drawing (bShrinkOnly: never
    // larger than now).
    void ResizeParentToFit(BOOL bShrinkOnly = TRUE);
    void CenterOnPoint(CPoint ptCenter);
    void CheckScrollBars(BOOL& bHasHorzBar, BOOL& bHasVertBar) const;

    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL) override;
    BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE) override;
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE) override;

    // ---- implementation -------------------------------------------------------------------------
    int m_nMapMode;
    CSize m_totalLog;  // logical
    CSize m_totalDev;  // device
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bCenter;         // the drawing is centred when smaller than the window
    BOOL m_bInsideUpdate;   // UpdateBars is running
    void UpdateBars();
    BOOL GetTrueClientSize(CSize& size, CSize& sizeSb);
    void GetScrollBarSizes(CSize& sizeSb);
    void GetScrollBarState(CSize sizeClient, CSize& needSb, CSize& sizeRange, CPoint& ptMove,
                           BOOL bInsideClient);
    void ScrollToDevicePosition(POINT ptDev);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    DECLARE_MESSAGE_MAP()
};

// ---- CFormView ----------------------------------------------------------------------------------
// A dialog template as the view: the template's controls are the view's children, the window
// scrolls when it is smaller than the template, data exchange runs on the initial update.
class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
protected:
    explicit CFormView(LPCTSTR lpszTemplateName);
    explicit CFormView(UINT nIDTemplate);

public:
    virtual ~CFormView();

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd) override;

    LPCTSTR m_lpszTemplateName;
    UINT m_nIDHelp;
    CCreateContext* m_pCreateContext;
    HWND m_hWndFocus;  // the control that had the focus when the frame went inactive

    BOOL SaveFocusControl();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()
};

// ---- CCtrlView ----------------------------------------------------------------------------------
// A view that is itself a control of a window class.
class CCtrlView : public CView {
    DECLARE_DYNCREATE(CCtrlView)
public:
    CCtrlView(LPCTSTR lpszClass = NULL, DWORD dwStyle = 0);

    CString m_strClass;
    DWORD m_dwDefaultStyle;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// ---- CEditView ----------------------------------------------------------------------------------
// A multi-line edit control as the view: its text is the document's (SerializeRaw), the edit
// commands work on it, and it prints as pages of lines.
class CEditView : public CCtrlView {
    DECLARE_DYNCREATE(CEditView)
public:
    CEditView();
    virtual ~CEditView();

    static const DWORD dwStyleDefault;
    // The largest text the view holds (the edit control's limit).
    static const UINT nMaxSize;

    CEdit& GetEditCtrl() const { return *(CEdit*)this; }
    // The text as raw bytes without terminator; loading refuses a file larger than nMaxSize
    // (archive exception, generic).
    void SerializeRaw(CArchive& ar);
    void ReadFromArchive(CArchive& ar, UINT nLen);
    void WriteToArchive(CArchive& ar);
    // A copy of the whole text kept by the view (the shadow buffer); UnlockBuffer lets it go.
    LPCTSTR LockBuffer() const;
    void UnlockBuffer() const;
    UINT GetBufferLength() const;
    void GetSelectedText(CString& strResult) const;
    void SetTabStops(int nTabStops);
    // Finds text from the selection on; TRUE when found (and selected).
    BOOL FindText(LPCTSTR lpszFind, BOOL bNext = TRUE, BOOL bCase = TRUE);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL) override;
    // Prints the lines that fit into rectLayout from character nIndexStart; answers where the
    // next page starts.
    UINT PrintInsideRect(CDC* pDC, RECT& rectLayout, UINT nIndexStart, UINT nIndexStop);

    // ---- implementation -------------------------------------------------------------------------
    mutable LPTSTR m_pShadowBuffer;
    mutable UINT m_nShadowSize;
    int m_nTabStops;
    CUIntArray m_aPageStart;  // first character of each printed page
    HFONT m_hPrinterFont;
    HFONT m_hMirrorFont;

    afx_msg void OnEditCut();
    afx_msg void OnEditCopy();
    afx_msg void OnEditPaste();
    afx_msg void OnEditClear();
    afx_msg void OnEditUndo();
    afx_msg void OnEditSelectAll();
    afx_msg void OnUpdateNeedSel(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNeedClip(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNeedText(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg BOOL OnEditChange();
    afx_msg LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
