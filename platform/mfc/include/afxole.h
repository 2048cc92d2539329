// OLE documents without an embedding server: a container document with its list of items, the
// container item, the template server that makes documents for automation clients, and OLE
// start-up.
//
// There is no embedding server in this system: a container item cannot run or show the object it
// holds. It keeps the object's stored data as an opaque block, so a document with items loads and
// saves again without loss. Stored form of a COleClientItem (after its class record): the item
// number (DWORD), the draw aspect (DWORD), the object type (DWORD), then the object data as a count
// (the archive's count form) and that many bytes.
//
// Stored form of a container document's item section (COleDocument::Serialize): the number of
// items as a DWORD, then each item as an archived object.
#pragma once
#include "afxapp.h"
#include "afxdisp.h"
#include "ole2.h"

class COleDocument;
class COleClientItem;
class CRect;
class COccManager;

#ifndef OLECLOSE_SAVEIFDIRTY
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2
#endif
#ifndef OLEIVERB_HIDE
#define OLEIVERB_HIDE (-3)
#endif
#ifndef OLEMISC_INSIDEOUT
#define OLEMISC_INSIDEOUT 0x80
#endif

enum OLE_NOTIFICATION {
    OLE_CHANGED,
    OLE_SAVED,
    OLE_CLOSED,
    OLE_RENAMED,
    OLE_CHANGED_STATE,
    OLE_CHANGED_ASPECT,
};

enum OLE_OBJTYPE {
    OT_UNKNOWN = 0,
    OT_LINK = 1,
    OT_EMBEDDED = 2,
    OT_STATIC = 3,
};

enum OLE_APPTYPE {
    OAT_INPLACE_SERVER = 0,
    OAT_SERVER = 1,
    OAT_CONTAINER = 2,
    OAT_DISPATCH_OBJECT = 3,
    OAT_DOC_OBJECT_SERVER = 4,
};

// ---- document items -----------------------------------------------------------------------------
class CDocItem : public CCmdTarget {
    DECLARE_SERIAL(CDocItem)
public:
    virtual ~CDocItem();
    // The document holding the item (NULL when it belongs to none).
    COleDocument* GetDocument() const { return m_pDocument; }
    // An item with nothing in it, which need not be stored.
    virtual BOOL IsBlank() const;

    COleDocument* m_pDocument;

protected:
    CDocItem();
    friend class COleDocument;
};

class COleClientItem : public CDocItem {
    DECLARE_SERIAL(COleClientItem)
public:
    // An item of pContainerDoc (added to its list), or of no document yet.
    explicit COleClientItem(COleDocument* pContainerDoc = NULL);
    virtual ~COleClientItem();

    enum ItemState { emptyState, loadedState, openState, activeState, activeUIState };
    UINT GetItemState() const { return m_nItemState; }
    OLE_OBJTYPE GetType() const { return m_nItemType; }
    DWORD GetDrawAspect() const { return m_nDrawAspect; }
    BOOL IsModified() const { return m_bModified; }
    // Never active here: no server can run the object.
    BOOL IsInPlaceActive() const { return FALSE; }
    BOOL IsOpen() const { return FALSE; }
    BOOL IsRunning() const { return FALSE; }
    CView* GetActiveView() const { return NULL; }
    // The object's OLEMISC_* bits: none, as no server runs the object.
    DWORD GetMiscStatus() const { return 0; }
    // Asks the object to carry out a verb; nothing runs the object here, so nothing is done.
    BOOL DoVerb(LONG nVerb, CView* pView, LPMSG lpMsg = NULL);

    // The object's stored data (opaque).
    const CByteArray& GetObjectData() const { return m_objectData; }
    void SetObjectData(const BYTE* pData, UINT nBytes, OLE_OBJTYPE nType = OT_EMBEDDED);

    // Closes the object (nothing runs here: only the state goes back to loaded).
    void Close(DWORD dwCloseOption = OLECLOSE_SAVEIFDIRTY);
    // Lets go of the object: the item becomes empty.
    virtual void Release(DWORD dwCloseOption = OLECLOSE_NOSAVE);
    // Takes the item out of its document and deletes it.
    void Delete(BOOL bAutoDelete = TRUE);

    // Overridables of containers (called by the window half when objects change or activate).
    virtual void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam);
    virtual void OnGetItemPosition(CRect& rPosition);
    virtual BOOL OnChangeItemPosition(const CRect& rectPos);
    virtual void OnActivate();
    virtual void OnActivateUI();
    virtual void OnDeactivate();
    virtual void OnDeactivateUI(BOOL bUndoable);

    virtual void Serialize(CArchive& ar);
    virtual BOOL IsBlank() const;

    // ---- implementation -------------------------------------------------------------------------
    DWORD m_dwItemNumber;  // numbered within the document
    DWORD m_nDrawAspect;
    OLE_OBJTYPE m_nItemType;
    UINT m_nItemState;
    BOOL m_bModified;
    CByteArray m_objectData;
};

// ---- the container document ---------------------------------------------------------------------
class COleDocument : public CDocument {
    DECLARE_DYNAMIC(COleDocument)
public:
    COleDocument();
    virtual ~COleDocument();

    // Items in the order they were added.
    virtual void AddItem(CDocItem* pItem);
    virtual void RemoveItem(CDocItem* pItem);
    virtual POSITION GetStartPosition() const;
    virtual CDocItem* GetNextItem(POSITION& pos) const;
    // The next container item (other items are skipped); NULL at the end.
    COleClientItem* GetNextClientItem(POSITION& pos) const;
    // The item active in place in a view: none here (no server runs).
    virtual COleClientItem* GetInPlaceActiveItem(CWnd* pWnd);
    // Sets the modified flag when an item was changed.
    virtual void UpdateModifiedFlag();
    // Whether an item is empty.
    BOOL HasBlankItems() const;

    // Storage in one compound file is not supported; the document is always stored flat.
    void EnableCompoundFile(BOOL bEnable = TRUE);

    // The item section: DWORD count, then the items (blank ones are not stored). Loading reads into
    // new items and adds them only when the whole section was read (a failure deletes them); a
    // count larger than the bytes that remain can hold raises CArchiveException::endOfFile, a
    // reference back to an object read before (an item owned twice) badIndex.
    virtual void Serialize(CArchive& ar);

    // Deletes the items (before New and Open, and on close).
    virtual void DeleteContents();
    virtual BOOL OnNewDocument();
    virtual void OnCloseDocument();

    // ---- implementation -------------------------------------------------------------------------
    CPtrList m_docItemList;  // CDocItem*
    DWORD m_dwNextItemNumber;
    BOOL m_bCompoundFile;
    BOOL m_bRemember;

    DECLARE_MESSAGE_MAP()
};

// ---- the template server ------------------------------------------------------------------------
// The class factory of a document template: each object an automation client creates is a new
// document of the template (opened invisibly, marked modified).
class COleTemplateServer : public COleObjectFactory {
    DECLARE_DYNAMIC(COleTemplateServer)
public:
    COleTemplateServer();

    void ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance);
    // HKCR entries for the template's file type id (its ProgID) as the kind of application says:
    // every kind gets the ProgID, CLSID, name and LocalServer32 (a dispatch object's with
    // "/Automation"); the embedding kinds also their insertable and icon entries.
    void UpdateRegistry(OLE_APPTYPE nAppType = OAT_INPLACE_SERVER, LPCTSTR* rglpszRegister = NULL,
                        LPCTSTR* rglpszOverwrite = NULL);

    virtual CCmdTarget* OnCreateObject();

    CDocTemplate* m_pDocTemplate;
};

// ---- OLE start-up -------------------------------------------------------------------------------
// Initialises OLE on the calling thread (OleInitialize); FALSE on failure. AfxOleTerm undoes it.
BOOL AFXAPI AfxOleInit();
void AFXAPI AfxOleTerm(BOOL bJustRevoke = FALSE);
// Lets windows hold OLE controls (the window half reads it back with AfxGetControlContainer).
void AFXAPI AfxEnableControlContainer(COccManager* pOccManager = NULL);
BOOL AFXAPI AfxGetControlContainer(COccManager** ppOccManager = NULL);
#include "afxoledd.h"
