// Data transfer of the framework: COleDataSource offers data (cached or rendered on demand) for the
// clipboard and for drags; COleDataObject reads data offered by anybody; COleDropSource decides
// when a drag starts and ends; COleDropTarget turns a window into a drop target. They sit on the
// window layer's OLE clipboard and drag loop (oledrag.h).
//
// Drags start from COleDataSource::DoDragDrop, which first lets the drop source wait until the
// mouse leaves the start rectangle (COleDropSource::OnBeginDrag), then runs the drag loop. Like every
// modal loop here, both waits end by themselves when nothing can answer them (no display and no
// input queued): the drag does not start, or is cancelled.
//
// COleInsertDialog stands for the insert-object dialog. No object server exists in this system, so
// it offers no object types: DoModal answers what the scripted answerer says (IDCANCEL by
// default) and CreateItem always fails.
#pragma once
#include <vector>

#include "afxole.h"
#include "afxwin.h"
#include "oledrag.h"

class CView;

#ifndef DROPEFFECT_NONE
#define DROPEFFECT_NONE 0
#endif
typedef DWORD DROPEFFECT;

// ---- COleDataSource -----------------------------------------------------------------------------
class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    virtual ~COleDataSource();

    // Offers data that is ready now. The source owns the medium from then on.
    void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = NULL);
    // Offers data that OnRenderData (or OnRenderGlobalData, OnRenderFileData) makes when asked.
    void DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    void DelayRenderFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    // Forgets every format.
    void Empty();

    // Puts the source on the clipboard, which then owns it (it is deleted when the clipboard lets
    // go). Raises a COleException on failure.
    void SetClipboard();
    // Empties the clipboard when this process's source is on it.
    static void PASCAL FlushClipboard();
    static COleDataSource* PASCAL GetClipboardOwner();

    // The drag: waits for the mouse to leave lpRectStartDrag (screen coordinates; NULL: a small
    // square around the cursor; an all-zero rectangle: no wait), then the drag loop. Answers the
    // effect of the drop, DROPEFFECT_NONE when nothing was dropped.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = NULL,
                          class COleDropSource* pDropSource = NULL);

    // Rendering on demand: fill the medium (its tymed says which kinds are wanted).
    virtual BOOL OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium);
    virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL* phGlobal);
    virtual BOOL OnRenderFileData(LPFORMATETC lpFormatEtc, CFile* pFile);
    virtual BOOL OnSetData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium, BOOL bRelease);

    // ---- implementation -------------------------------------------------------------------------
    struct CacheEntry {
        FORMATETC formatEtc;
        STGMEDIUM stgMedium;  // tymed TYMED_NULL for a delayed format
        DATADIR dataDir;
    };
    std::vector<CacheEntry> m_entries;

    // The entry for a request (format, aspect, medium kinds); NULL when none.
    CacheEntry* Lookup(LPFORMATETC lpFormatEtc, DATADIR dataDir);

    BEGIN_INTERFACE_PART(DataObject, IDataObject)
        STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
        STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
        STDMETHOD(QueryGetData)(FORMATETC* pformatetc) override;
        STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn,
                                         FORMATETC* pformatetcOut) override;
        STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
        STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
        STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                           DWORD* pdwConnection) override;
        STDMETHOD(DUnadvise)(DWORD dwConnection) override;
        STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) override;
    END_INTERFACE_PART(DataObject)

    DECLARE_INTERFACE_MAP()
};

// ---- COleDataObject -----------------------------------------------------------------------------
// Reads the data of an IDataObject: the clipboard's, or one handed in by a drop.
class COleDataObject {
public:
    COleDataObject();
    ~COleDataObject();

    // Takes the object (with bAutoRelease it is released by Release or the destructor).
    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    // The clipboard's data object; FALSE when the clipboard cannot be read.
    BOOL AttachClipboard();

    // Formats the object offers, one by one.
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    // The data in a medium that the caller releases (ReleaseStgMedium).
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);
    // A global block of the data (a copy the caller frees), from a global or a stream medium.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    // The data as a file positioned at its start: over the stream of a stream medium, or a
    // memory file over a global block; NULL when not available. The caller deletes it.
    CFile* GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);

    LPDATAOBJECT m_lpDataObject;
    LPENUMFORMATETC m_lpEnumerator;
    BOOL m_bAutoRelease;
    BOOL m_bClipboard;

    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;
};

// ---- COleDropSource -----------------------------------------------------------------------------
class COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource();
    virtual ~COleDropSource();

    // Waits, holding the capture, until the mouse leaves m_rectStartDrag (TRUE, the drag starts)
    // or the button goes up, the other button goes down or Escape is pressed (FALSE). Without
    // any input to come (headless, nothing queued) the drag does not start.
    virtual BOOL OnBeginDrag(CWnd* pWnd);
    // Escape or the cancel button cancels; the drop button going up drops (when the drag
    // started).
    virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    virtual SCODE GiveFeedback(DROPEFFECT dropEffect);

    // ---- implementation -------------------------------------------------------------------------
    BOOL m_bDragStarted;    // the mouse left the start rectangle
    DWORD m_dwButtonCancel;  // MK_* of the button that cancels
    DWORD m_dwButtonDrop;    // MK_* of the button that drops
    CRect m_rectStartDrag;   // screen coordinates

    static UINT nDragMinDist;  // half-size of the default start rectangle (pixels)
    static UINT nDragDelay;    // milliseconds

    BEGIN_INTERFACE_PART(DropSource, IDropSource)
        STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) override;
        STDMETHOD(GiveFeedback)(DWORD dwEffect) override;
    END_INTERFACE_PART(DropSource)

    DECLARE_INTERFACE_MAP()
};

// ---- COleDropTarget -----------------------------------------------------------------------------
class COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget();
    virtual ~COleDropTarget();

    // Makes pWnd a drop target (revoked when the window goes); FALSE when it cannot be (no window,
    // already registered).
    BOOL Register(CWnd* pWnd);
    virtual void Revoke();

    // The default of every handler asks the view (when the window is a CView) and otherwise
    // refuses the drop.
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                   CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                  CPoint point);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                        CPoint point);
    // (DROPEFFECT)-1 when not handled: OnDrop runs then.
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    // Near the edges of a view (nScrollInset pixels) the view scrolls after nScrollDelay and every
    // nScrollInterval ms; answers DROPEFFECT_SCROLL with the effect the keys ask for, or
    // DROPEFFECT_NONE outside those edges (and for windows that are not views).
    virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

    // ---- implementation -------------------------------------------------------------------------
    HWND m_hWnd;
    LPDATAOBJECT m_lpDataObject;  // the object of the drag in progress
    UINT m_nTimerID;              // scroll direction (MAKEWORD of the SB_ codes), 0xFFFF none
    DWORD m_dwLastTick;
    UINT m_nScrollDelay;

    static int nScrollInset;
    static UINT nScrollDelay;
    static UINT nScrollInterval;

    BEGIN_INTERFACE_PART(DropTarget, IDropTarget)
        STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                             DWORD* pdwEffect) override;
        STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
        STDMETHOD(DragLeave)() override;
        STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                        DWORD* pdwEffect) override;
    END_INTERFACE_PART(DropTarget)

    DECLARE_INTERFACE_MAP()
};

// ---- COleInsertDialog ---------------------------------------------------------------------------
#ifndef IOF_SELECTCREATENEW
#define IOF_SHOWHELP 0x00000001L
#define IOF_SELECTCREATENEW 0x00000002L
#define IOF_SELECTCREATEFROMFILE 0x00000004L
#define IOF_CHECKLINK 0x00000008L
#define IOF_CHECKDISPLAYASICON 0x00000010L
#define IOF_CREATENEWOBJECT 0x00000020L
#define IOF_CREATEFILEOBJECT 0x00000040L
#define IOF_CREATELINKOBJECT 0x00000080L
#define IOF_DISABLELINK 0x00000100L
#define IOF_VERIFYSERVERSEXIST 0x00000200L
#define IOF_DISABLEDISPLAYASICON 0x00000400L
#endif

class COleInsertDialog : public CObject {
    DECLARE_DYNAMIC(COleInsertDialog)
public:
    explicit COleInsertDialog(DWORD dwFlags = IOF_SELECTCREATENEW, CWnd* pParentWnd = NULL);
    virtual ~COleInsertDialog();

    enum Selection { createNewItem, insertFromFile, linkToFile };

    // IDOK or IDCANCEL as the scripted answerer says (IDCANCEL without one).
    virtual INT_PTR DoModal();
    // Would make the chosen object in the item: no server exists, so it fails (FALSE).
    BOOL CreateItem(COleClientItem* pItem);
    UINT GetSelectionType() const { return m_nSelectionType; }
    REFCLSID GetClassID() const { return m_clsid; }
    CString GetPathName() const { return m_strPathName; }
    DWORD GetDrawAspect() const { return m_dwDrawAspect; }

    DWORD m_dwFlags;
    CWnd* m_pParentWnd;
    UINT m_nSelectionType;
    CLSID m_clsid;
    CString m_strPathName;
    DWORD m_dwDrawAspect;
};

namespace plat::mfc {
// The answer of the next insert-object dialogs: IDOK (with the selection and path to report) or
// IDCANCEL. Cleared by passing IDCANCEL.
void SetInsertObjectAnswer(int nResult, UINT nSelectionType = COleInsertDialog::createNewItem,
                           LPCTSTR lpszPathName = NULL);
}  // namespace plat::mfc
