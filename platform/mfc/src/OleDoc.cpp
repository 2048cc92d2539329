// The container document and its items. No embedding server runs here: an item keeps its object's
// stored data as an opaque block, so documents with items load and save again without loss.
#include <cstring>
#include <vector>

#include "afxole.h"
#include "plat/Trace.h"

// Keeps a document's items in a list that the document owns, and moves them to and from an
// archive. The list entry and the item's m_pDocument are two sides of one link: AddItem sets both,
// RemoveItem clears both, and an item's destructor calls RemoveItem, so deleting an item also
// unlinks it. Saving writes a count and then the items that are not blank. Loading builds the
// items apart from the list and joins them to it after the last one has been read.
IMPLEMENT_SERIAL(CDocItem, CCmdTarget, 1)
IMPLEMENT_SERIAL(COleClientItem, CDocItem, 1)
IMPLEMENT_DYNAMIC(COleDocument, CDocument)

BEGIN_MESSAGE_MAP(COleDocument, CDocument)
END_MESSAGE_MAP()

// ---- items --------------------------------------------------------------------------------------

CDocItem::CDocItem() : m_pDocument(NULL) {}

CDocItem::~CDocItem() {
    // The derived part of the item is already destroyed here, so RemoveItem may compare and unlink
    // the pointer but must not use anything of the subclass.
    if (m_pDocument)
        m_pDocument->RemoveItem(this);
}

BOOL CDocItem::IsBlank() const { return FALSE; }

COleClientItem::COleClientItem(COleDocument* pContainerDoc)
    : m_dwItemNumber(0),
      m_nDrawAspect(DVASPECT_CONTENT),
      m_nItemType(OT_UNKNOWN),
      m_nItemState(emptyState),
      m_bModified(FALSE) {
    // AddItem asks for the runtime class and reads m_dwItemNumber. In this body the item already
    // counts as a COleClientItem and its number is 0, so it gets a fresh one; a call from the base
    // constructor would see a plain CDocItem and number nothing.
    if (pContainerDoc)
        pContainerDoc->AddItem(this);
}

COleClientItem::~COleClientItem() = default;

// Takes a copy of the block, so the caller keeps its own buffer; pData is not read when nBytes is
// 0. Even an empty block leaves the item in loadedState, so IsBlank is false and the document
// stores it.
void COleClientItem::SetObjectData(const BYTE* pData, UINT nBytes, OLE_OBJTYPE nType) {
    m_objectData.SetSize(static_cast<int>(nBytes));
    if (nBytes)
        std::memcpy(m_objectData.GetData(), pData, nBytes);
    m_nItemType = nType;
    m_nItemState = loadedState;
    m_bModified = TRUE;
}

void COleClientItem::Close(DWORD) {
    // Relies on the order of the state values: states above loadedState fall back to it, while an
    // empty item stays empty. The stored data is kept.
    if (m_nItemState > loadedState)
        m_nItemState = loadedState;
}

void COleClientItem::Release(DWORD) {
    m_objectData.RemoveAll();
    m_nItemType = OT_UNKNOWN;
    m_nItemState = emptyState;
}

void COleClientItem::Delete(BOOL bAutoDelete) {
    Release();
    // RemoveItem clears m_pDocument, so the destructor does not unlink a second time. With
    // bAutoDelete FALSE the item now belongs to the caller; with TRUE the caller's pointer is dead
    // on return.
    if (m_pDocument)
        m_pDocument->RemoveItem(this);
    if (bAutoDelete)
        delete this;
}

BOOL COleClientItem::DoVerb(LONG, CView*, LPMSG) { return FALSE; }

void COleClientItem::OnChange(OLE_NOTIFICATION nCode, DWORD) {
    // A changed or saved object changes the document that stores it.
    if ((nCode == OLE_CHANGED || nCode == OLE_SAVED || nCode == OLE_CHANGED_ASPECT) && m_pDocument)
        m_pDocument->SetModifiedFlag();
}

void COleClientItem::OnGetItemPosition(CRect&) {}

BOOL COleClientItem::OnChangeItemPosition(const CRect&) { return TRUE; }

void COleClientItem::OnActivate() {}

void COleClientItem::OnActivateUI() {}

void COleClientItem::OnDeactivate() {}

void COleClientItem::OnDeactivateUI(BOOL) {}

BOOL COleClientItem::IsBlank() const {
    return m_nItemState == emptyState && m_objectData.GetSize() == 0;
}

// The stored order is item number, draw aspect, type, byte count, then the bytes. Both branches
// must keep to it, or existing documents no longer load.
void COleClientItem::Serialize(CArchive& ar) {
    CDocItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_dwItemNumber) << static_cast<DWORD>(m_nDrawAspect)
           << static_cast<DWORD>(m_nItemType);
        ar.WriteCount(static_cast<DWORD>(m_objectData.GetSize()));
        if (m_objectData.GetSize())
            ar.Write(m_objectData.GetData(), static_cast<UINT>(m_objectData.GetSize()));
        m_bModified = FALSE;
        return;
    }
    // Everything is read into locals first. An exception part way through then leaves the item's
    // fields as they were.
    DWORD dwItemNumber = 0, dwAspect = 0, dwType = 0;
    ar >> dwItemNumber >> dwAspect >> dwType;
    if (dwType > OT_STATIC)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    DWORD nBytes = ar.ReadCount();
    // The block must be there before room is made for it.
    ar.EnsureRemaining(nBytes);
    // EnsureRemaining has passed by now, so a damaged count cannot ask for a huge array before the
    // shortage of data is noticed.
    CByteArray data;
    data.SetSize(static_cast<int>(nBytes));
    if (nBytes && ar.Read(data.GetData(), nBytes) != nBytes)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    m_dwItemNumber = dwItemNumber;
    m_nDrawAspect = dwAspect;
    m_nItemType = static_cast<OLE_OBJTYPE>(dwType);
    m_objectData.Copy(data);
    // An item with a known type counts as loaded even with 0 bytes; no bytes together with
    // OT_UNKNOWN gives back a blank item.
    m_nItemState = nBytes || m_nItemType != OT_UNKNOWN ? loadedState : emptyState;
    m_bModified = FALSE;
}

namespace {

// One item of the section, read as the archive reads objects, except that a new item whose body
// fails is deleted again. Items are stored once, in this section: a reference back to an object
// read before is not taken (it would be owned twice).
CDocItem* ReadItem(CArchive& ar) {
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClass = ar.ReadClass(RUNTIME_CLASS(CDocItem), &nSchema, &obTag);
    // No class comes back in two cases, told apart by the tag: 0 is a stored null and is skipped
    // by the caller, while another value points to an object read earlier and is refused.
    if (!pClass) {
        if (obTag == 0)
            return NULL;  // a null entry holds nothing
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
    CObject* pOb = pClass->CreateObject();
    if (!pOb)
        AfxThrowMemoryException();
    // The item's Serialize may ask the archive for its schema, so the item's own is set for the
    // call. The outer value is put back on both the normal and the failing path, since the
    // document's own reading goes on with it.
    UINT nSchemaSave = ar.m_nObjectSchema;
    try {
        ar.MapObject(pOb);  // numbered before its body, as the archive does
        ar.m_nObjectSchema = nSchema;
        pOb->Serialize(ar);
    } catch (...) {
        ar.m_nObjectSchema = nSchemaSave;
        delete pOb;
        throw;
    }
    ar.m_nObjectSchema = nSchemaSave;
    return static_cast<CDocItem*>(pOb);
}

}  // namespace

// ---- the container document ---------------------------------------------------------------------

COleDocument::COleDocument() : m_dwNextItemNumber(1), m_bCompoundFile(FALSE), m_bRemember(TRUE) {}

COleDocument::~COleDocument() {
    // Each item takes itself out of the list as it goes.
    while (!m_docItemList.IsEmpty()) {
        CDocItem* pItem = static_cast<CDocItem*>(m_docItemList.GetHead());
        delete pItem;
        // An item whose m_pDocument does not point here would not unlink itself. Dropping the head
        // by hand then keeps the loop from deleting the same pointer again.
        if (!m_docItemList.IsEmpty() && m_docItemList.GetHead() == pItem)
            m_docItemList.RemoveHead();
    }
}

// Adding an item twice has no effect, and an item of another document is unlinked there first, so
// it does not end up with two owners.
void COleDocument::AddItem(CDocItem* pItem) {
    if (!pItem || m_docItemList.Find(pItem))
        return;
    if (pItem->m_pDocument && pItem->m_pDocument != this)
        pItem->m_pDocument->RemoveItem(pItem);
    m_docItemList.AddTail(pItem);
    pItem->m_pDocument = this;
    if (pItem->IsKindOf(RUNTIME_CLASS(COleClientItem))) {
        auto* pClient = static_cast<COleClientItem*>(pItem);
        // An item numbered 0 takes the next free number. A loaded item keeps its own and pushes
        // the counter past it: with the counter at 3, an item numbered 7 sets it to 8, so later
        // new items do not repeat a loaded number.
        if (pClient->m_dwItemNumber == 0)
            pClient->m_dwItemNumber = m_dwNextItemNumber++;
        else if (pClient->m_dwItemNumber >= m_dwNextItemNumber)
            m_dwNextItemNumber = pClient->m_dwItemNumber + 1;
    }
}

// Unlinks without deleting; the caller becomes responsible for the item. An item that is not in
// the list is tolerated.
void COleDocument::RemoveItem(CDocItem* pItem) {
    if (POSITION pos = m_docItemList.Find(pItem))
        m_docItemList.RemoveAt(pos);
    if (pItem && pItem->m_pDocument == this)
        pItem->m_pDocument = NULL;
}

POSITION COleDocument::GetStartPosition() const { return m_docItemList.GetHeadPosition(); }

CDocItem* COleDocument::GetNextItem(POSITION& pos) const {
    return static_cast<CDocItem*>(const_cast<CPtrList&>(m_docItemList).GetNext(pos));
}

// Passes over items of other classes. NULL means the end of the list, which is what the loops of
// the callers test, and not pos, which is already NULL when the last item is returned.
COleClientItem* COleDocument::GetNextClientItem(POSITION& pos) const {
    while (pos) {
        CDocItem* pItem = GetNextItem(pos);
        if (pItem->IsKindOf(RUNTIME_CLASS(COleClientItem)))
            return static_cast<COleClientItem*>(pItem);
    }
    return NULL;
}

COleClientItem* COleDocument::GetInPlaceActiveItem(CWnd*) { return NULL; }

// Only raises the document's flag; items without changes do not clear a flag set for another
// reason.
void COleDocument::UpdateModifiedFlag() {
    POSITION pos = GetStartPosition();
    while (COleClientItem* pItem = GetNextClientItem(pos)) {
        if (pItem->IsModified()) {
            SetModifiedFlag(TRUE);
            break;
        }
    }
}

BOOL COleDocument::HasBlankItems() const {
    POSITION pos = GetStartPosition();
    while (pos)
        if (GetNextItem(pos)->IsBlank())
            return TRUE;
    return FALSE;
}

void COleDocument::EnableCompoundFile(BOOL bEnable) {
    if (bEnable)
        plat::Trace(
            "COleDocument: compound files are not supported; the document is stored flat\n");
    m_bCompoundFile = FALSE;
}

void COleDocument::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The count is written before the items, so the list is walked twice. Both walks must use
        // the same IsBlank test, or the reader would expect a different number of entries.
        DWORD dwCount = 0;
        POSITION pos = GetStartPosition();
        while (pos)
            if (!GetNextItem(pos)->IsBlank())
                ++dwCount;
        ar << dwCount;
        pos = GetStartPosition();
        while (pos) {
            CDocItem* pItem = GetNextItem(pos);
            if (!pItem->IsBlank())
                ar << static_cast<const CObject*>(pItem);
        }
        return;
    }
    // The count is widened to 64 bits before doubling: 0x80000000 items times 2 would wrap to 0 in
    // 32 bits and pass the check.
    DWORD dwCount = 0;
    ar >> dwCount;
    // Each item takes at least its two-byte tag.
    ar.EnsureRemaining(static_cast<ULONGLONG>(dwCount) * 2);
    // Until the last item is read, this vector owns the items. A failure deletes them and leaves
    // the document's list untouched.
    std::vector<CDocItem*> items;
    try {
        for (DWORD i = 0; i < dwCount; ++i) {
            if (CDocItem* pItem = ReadItem(ar))
                items.push_back(pItem);
        }
    } catch (...) {
        for (CDocItem* pItem : items)
            delete pItem;
        throw;
    }
    for (CDocItem* pItem : items)
        AddItem(pItem);
}

void COleDocument::DeleteContents() {
    CDocument::DeleteContents();
    while (!m_docItemList.IsEmpty()) {
        CDocItem* pItem = static_cast<CDocItem*>(m_docItemList.GetHead());
        delete pItem;
        if (!m_docItemList.IsEmpty() && m_docItemList.GetHead() == pItem)
            m_docItemList.RemoveHead();
    }
    // Numbering restarts with the emptied list; items loaded afterwards raise the counter again
    // through AddItem.
    m_dwNextItemNumber = 1;
}

BOOL COleDocument::OnNewDocument() { return CDocument::OnNewDocument(); }

void COleDocument::OnCloseDocument() {
    // Items are closed before the base call, because in MFC that call may delete the document and
    // the list with it.
    POSITION pos = GetStartPosition();
    while (COleClientItem* pItem = GetNextClientItem(pos))
        pItem->Close(OLECLOSE_NOSAVE);
    CDocument::OnCloseDocument();
}
