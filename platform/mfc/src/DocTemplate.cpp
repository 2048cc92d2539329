// Document templates: document strings, document lists, type matching, and New and Open for the
// single- and multi-document forms. Frames come from the window half (AFX_WND_HOOKS).
#include <cstring>

#include "AppInternal.h"

// Ties a document class to its frame and view classes and carries out New and Open. The base class
// walks documents through GetFirstDocPosition and GetNextDoc, which the derived classes supply:
// one holds a single document and reuses it, the other keeps a list and makes a new document for
// each request. OpenDocumentFile gets a document, then a frame, then calls OnNewDocument or
// OnOpenDocument, and last InitialUpdateFrame. A document's m_pDocTemplate points back to its
// template, so AddDocument, RemoveDocument and the destructors must keep both sides in step.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_bAutoDelete(TRUE),
      m_pAttachedFactory(NULL),
      m_hMenuInPlace(NULL),
      m_hAccelInPlace(NULL),
      m_hMenuEmbedding(NULL),
      m_hAccelEmbedding(NULL),
      m_hMenuInPlaceServer(NULL),
      m_hAccelInPlaceServer(NULL),
      m_nIDResource(nIDResource),
      m_nIDServerResource(0),
      m_nIDEmbeddingResource(0),
      m_nIDContainerResource(0),
      m_pDocClass(pDocClass),
      m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass),
      m_pOleFrameClass(NULL),
      m_pOleViewClass(NULL) {}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::SetContainerInfo(UINT nIDOleInPlaceContainer) {
    m_nIDContainerResource = nIDOleInPlaceContainer;
}

void CDocTemplate::SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer,
                                 CRuntimeClass* pOleFrameClass, CRuntimeClass* pOleViewClass) {
    m_nIDEmbeddingResource = nIDOleEmbedding;
    m_nIDServerResource = nIDOleInPlaceServer;
    m_pOleFrameClass = pOleFrameClass;
    m_pOleViewClass = pOleViewClass;
}

void CDocTemplate::LoadTemplate() {
    // The resource string is read only while none is held, so a repeated call keeps the text; the
    // hook, however, runs on every call.
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
    if (auto pfn = AfxGetWndHooks()->pfnLoadTemplate)
        pfn(this);
}

// Sets only the back pointer. The derived classes extend this to record the document itself, and
// call it first.
void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    // A document that has since moved to another template keeps its new back pointer.
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = NULL;
}

BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const {
    // The resource string is one text with parts split by newlines, and the index picks a part
    // counted from 0. In "Pad\nNote\nNote", part 1 is "Note". A missing part gives FALSE, which
    // callers treat like an empty one.
    return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index));
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch) {
    rpDocMatch = NULL;
    if (!lpszPathName)
        return noAttempt;
    // Open documents are checked before the extension, so a file that is already loaded is found
    // even when its extension is not this template's.
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        if (AfxComparePath(pDoc->GetPathName(), lpszPathName)) {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }
    CString strFilterExt;
    if (GetDocString(strFilterExt, filterExt) && !strFilterExt.IsEmpty()) {
        // strrchr keeps the dot, so the template's extension must be stored with its dot to match:
        // C:\A.TXT gives ".TXT", equal to ".txt" without regard to case. With a dot only in a
        // folder name, as in C:\a.b\file, the result is ".b\file", which matches no ordinary
        // extension.
        LPCTSTR lpszDot = std::strrchr(lpszPathName, '.');
        if (lpszDot && strFilterExt.CompareNoCase(lpszDot) == 0)
            return yesAttemptNative;
    }
    // Perhaps ours after all.
    return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass)
        return NULL;
    CObject* pObject = m_pDocClass->CreateObject();
    if (!pObject)
        return NULL;
    // The class is made by run-time information alone, so its type is checked before the cast; an
    // object of another kind is deleted at once.
    if (!pObject->IsKindOf(RUNTIME_CLASS(CDocument))) {
        delete pObject;
        return NULL;
    }
    CDocument* pDocument = static_cast<CDocument*>(pObject);
    // From here on the template knows the document, before it has a frame or any contents.
    AddDocument(pDocument);
    return pDocument;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    // Without the hook no frame can be made, and MakeFrame turns that into a failure for templates
    // that name a frame class.
    if (auto pfn = AfxGetWndHooks()->pfnCreateNewFrame)
        return pfn(this, pDoc, pOther);
    return NULL;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    // pFrame can be NULL here: a template without a frame class gets this far with none, so the
    // hook must cope with that.
    if (auto pfn = AfxGetWndHooks()->pfnInitialUpdateFrame)
        pfn(this, pFrame, pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        // Stops at the first document that refuses, which lets the caller abandon the close or
        // exit.
        if (!pDoc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

// The end-session flag is not used. Nothing here asks about unsaved changes; SaveAllModified is
// the pass that does.
void CDocTemplate::CloseAllDocuments(BOOL) {
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);  // pos moves on before the document may go
        pDoc->OnCloseDocument();
    }
}

void CDocTemplate::OnIdle() {
    POSITION pos = GetFirstDocPosition();
    while (pos)
        GetNextDoc(pos)->OnIdle();
}

void CDocTemplate::DiscardNewDocument(CDocument* pDocument, CFrameWnd* pFrame) {
    auto pfnDestroyFrame = AfxGetWndHooks()->pfnDestroyFrame;
    // Exactly one of the two ways may run, since destroying the frame already takes the document
    // along. Callers must not touch pDocument afterwards.
    if (pFrame && pfnDestroyFrame)
        pfnDestroyFrame(pFrame);  // its views go, and the document with the last one
    else
        delete pDocument;
}

namespace {

// The frame of a document's first view, when the window half knows one.
CFrameWnd* FrameOf(CDocument* pDocument) {
    auto pfnGetParentFrame = AfxGetWndHooks()->pfnGetParentFrame;
    POSITION pos = pDocument->GetFirstViewPosition();
    // NULL means that no frame is known, not that something failed; OpenDocumentFile carries on
    // without one.
    if (!pos || !pfnGetParentFrame)
        return NULL;
    return pfnGetParentFrame(pDocument->GetNextView(pos));
}

// A frame made for a document by the window half; FALSE when one was needed and none came.
BOOL MakeFrame(CDocTemplate* pTemplate, CDocument* pDocument, CFrameWnd*& rpFrame) {
    // Cleared first, so a TRUE result with a NULL frame is clearly the windowless case and a FALSE
    // result leaves no stale pointer.
    rpFrame = NULL;
    if (!pTemplate->m_pFrameClass)
        return TRUE;  // a document without windows
    BOOL bAutoDelete = pDocument->m_bAutoDelete;
    // A half-made frame that is torn down can take its last view with it, which would delete an
    // auto-delete document. Both callers delete the document themselves on FALSE, so it must still
    // exist then. The old value is put back on success and failure alike.
    pDocument->m_bAutoDelete = FALSE;  // not closed by a failure half way
    rpFrame = pTemplate->CreateNewFrame(pDocument, NULL);
    pDocument->m_bAutoDelete = bAutoDelete;
    return rpFrame != NULL;
}

}  // namespace

// ---- single document ----------------------------------------------------------------------------

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
                                       CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pOnlyDoc(NULL) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    // The document is not deleted; it only loses a back pointer that would otherwise dangle.
    if (m_pOnlyDoc)
        m_pOnlyDoc->m_pDocTemplate = NULL;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
    // The position is just a non-null marker. A while (pos) loop starts with it, GetNextDoc
    // returns the document and sets NULL, and the loop ends after one turn.
    return m_pOnlyDoc ? BEFORE_START_POSITION : NULL;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
    CDocument* pDoc = rPos == BEFORE_START_POSITION ? m_pOnlyDoc : NULL;
    rPos = NULL;
    return pDoc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    // Replaces whatever was held without a check; OpenDocumentFile creates a document only while
    // m_pOnlyDoc is NULL.
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    // With the slot empty again, the next OpenDocumentFile makes a fresh document and frame.
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = NULL;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString strDocName;
    if (!GetDocString(strDocName, docName) || strDocName.IsEmpty())
        AfxLoadFrameworkString(strDocName, AFX_IDS_UNTITLED);
    pDocument->SetTitle(strDocName);
}

// Returns the document, or NULL when creation, loading or a needed save did not go through. On
// NULL a document made by this call is gone, but a reused one stays in place with its frame.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDocument = NULL;
    CFrameWnd* pFrame = NULL;
    // Decides the clean-up: only a document made here may be discarded on failure.
    BOOL bCreated = FALSE;
    if (m_pOnlyDoc) {
        // The one document is reused: it may first have to be saved.
        pDocument = m_pOnlyDoc;
        // Asked before anything is changed, so a refusal leaves the current document untouched.
        if (!pDocument->SaveModified())
            return NULL;
        pFrame = FrameOf(pDocument);
    } else {
        pDocument = CreateNewDocument();
        bCreated = TRUE;
    }
    if (!pDocument) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return NULL;
    }
    if (bCreated && !MakeFrame(this, pDocument, pFrame)) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete pDocument;
        return NULL;
    }

    if (!lpszPathName) {
        // Title and embedded flag are set before OnNewDocument, so an override can already see
        // them.
        SetDefaultTitle(pDocument);
        if (!bMakeVisible)
            pDocument->m_bEmbedded = TRUE;
        if (!pDocument->OnNewDocument()) {
            if (bCreated)
                DiscardNewDocument(pDocument, pFrame);
            return NULL;
        }
    } else {
        CWaitCursor wait;
        BOOL bWasModified = pDocument->IsModified();
        // The flag is cleared to serve as a probe: if it is set after a failed open, loading had
        // begun to change the document. Say a reused document had changes the user chose not to
        // save and the file is missing: the flag stays FALSE, so the old TRUE is put back. If
        // reading broke off midway, the flag is TRUE and the document is reset instead.
        pDocument->SetModifiedFlag(FALSE);
        if (!pDocument->OnOpenDocument(lpszPathName)) {
            if (bCreated) {
                DiscardNewDocument(pDocument, pFrame);
            } else if (!pDocument->IsModified()) {
                // Nothing was read: the document is as it was.
                pDocument->SetModifiedFlag(bWasModified);
            } else {
                // Partly read: it starts over as a new document.
                SetDefaultTitle(pDocument);
                pDocument->OnNewDocument();
            }
            return NULL;
        }
        // Set only after a successful load, so a failed open does not give a reused document the
        // path of a file it never read.
        pDocument->SetPathName(lpszPathName);
    }

    CWinThread* pThread = AfxGetThread();
    // Only a newly made frame can become the main window, and only while the thread has none;
    // reusing the document never replaces it.
    if (bCreated && pFrame && pThread && !pThread->m_pMainWnd) {
        if (auto pfn = AfxGetWndHooks()->pfnSetMainFrame)
            pfn(pThread, pFrame);
    }
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

// ---- several documents --------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
                                     CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass),
      m_hMenuShared(NULL),
      m_hAccelTable(NULL),
      m_nUntitledCount(0) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    // The documents outlive the template here; clearing their back pointers keeps them from
    // calling into a destroyed one.
    POSITION pos = m_docList.GetHeadPosition();
    while (pos)
        static_cast<CDocument*>(m_docList.GetNext(pos))->m_pDocTemplate = NULL;
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return m_docList.GetHeadPosition(); }

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
    return static_cast<CDocument*>(const_cast<CPtrList&>(m_docList).GetNext(rPos));
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    // Keeps a document in the list once at most, which is why RemoveDocument can stop after one
    // removal.
    if (!m_docList.Find(pDoc))
        m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString strDocName;
    if (GetDocString(strDocName, docName) && !strDocName.IsEmpty()) {
        CString number;
        // The number is the count plus one: with a document name of "Note" and a count of 0 the
        // title is "Note1". The count itself is not changed here, and the fallback title carries
        // no number.
        number.Format("%u", m_nUntitledCount + 1);
        strDocName += number;
    } else {
        AfxLoadFrameworkString(strDocName, AFX_IDS_UNTITLED);
    }
    pDocument->SetTitle(strDocName);
}

// Makes a new document on every call, without looking for one that already has the path;
// CDocManager::OpenDocumentFile does that through MatchDocType beforehand. No open document is
// replaced, so there is nothing to save first.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDocument = CreateNewDocument();
    if (!pDocument) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return NULL;
    }
    CFrameWnd* pFrame = NULL;
    // On failure the document is still alive, because MakeFrame held back its auto-delete, and is
    // deleted here.
    if (!MakeFrame(this, pDocument, pFrame)) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete pDocument;
        return NULL;
    }
    if (!lpszPathName) {
        SetDefaultTitle(pDocument);
        if (!bMakeVisible)
            pDocument->m_bEmbedded = TRUE;
        if (!pDocument->OnNewDocument()) {
            DiscardNewDocument(pDocument, pFrame);
            return NULL;
        }
        // Counted only after OnNewDocument succeeds, so a refused document's number goes to the
        // next one.
        ++m_nUntitledCount;
    } else {
        CWaitCursor wait;
        // The document is new, so a failed load simply discards it; the flag probing of the
        // single-document form is not needed.
        if (!pDocument->OnOpenDocument(lpszPathName)) {
            DiscardNewDocument(pDocument, pFrame);
            return NULL;
        }
        pDocument->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}
