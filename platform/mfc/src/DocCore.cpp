// Documents: path and title, modified flag, views (opaque), loading and saving through Serialize,
// closing, and the path helpers of the framework.
#include <cstring>

#include "AppInternal.h"

// Keeps a document in step with its file and its views. Opening and saving go through GetFile, an
// archive and Serialize, and every failure ends in ReportSaveLoadException. The menu commands lead
// through SaveModified, DoFileSave and DoSave to OnSaveDocument, and only DoSave records the new
// path. Views are opaque pointers reached through the hooks from AfxGetWndHooks, which are tested
// before use. When the last view leaves, or on a close command, OnCloseDocument may delete the
// object, so callers must not touch members after it.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

// ---- path helpers -------------------------------------------------------------------------------

BOOL AFXAPI AfxFullPath(LPTSTR lpszPathOut, LPCTSTR lpszFileIn) {
    // The output buffer must hold _MAX_PATH characters. It is filled even on failure, with an
    // empty string for a NULL input or else the input cut to fit, so SetPathName can use it
    // without testing the result.
    if (!lpszPathOut)
        return FALSE;
    if (!lpszFileIn) {
        lpszPathOut[0] = '\0';
        return FALSE;
    }
    DWORD n = ::GetFullPathNameA(lpszFileIn, _MAX_PATH, lpszPathOut, NULL);
    // A result of _MAX_PATH or more is the size that would have been needed, not a length written.
    if (n == 0 || n >= _MAX_PATH) {
        ::lstrcpynA(lpszPathOut, lpszFileIn, _MAX_PATH);
        return FALSE;
    }
    return TRUE;
}

// Ignores case but does not resolve the paths, so a relative and a full path to one file differ.
// Two NULLs are equal; one NULL equals nothing.
BOOL AFXAPI AfxComparePath(LPCTSTR lpszPath1, LPCTSTR lpszPath2) {
    if (!lpszPath1 || !lpszPath2)
        return lpszPath1 == lpszPath2;
    return CString(lpszPath1).CompareNoCase(lpszPath2) == 0;
}

UINT AFXAPI AfxGetFileTitle(LPCTSTR lpszPathName, LPTSTR lpszTitle, UINT nMax) {
    // The size is capped because a plain cast to WORD would turn 65536 into 0. The result is 0 on
    // success, the needed size if the buffer is too small, or negative for a bad name; widening
    // through int keeps -1 as 0xFFFFFFFF.
    short n = ::GetFileTitleA(lpszPathName, lpszTitle,
                              static_cast<WORD>(nMax > 0xFFFF ? 0xFFFF : nMax));
    return static_cast<UINT>(static_cast<int>(n));
}

// Returns 0 when the name was copied, or else the size needed with its terminator. "C:\docs\a.txt"
// needs 6 for "a.txt". Passing a NULL buffer is the way to ask for the size.
UINT AFXAPI AfxGetFileName(LPCTSTR lpszPathName, LPTSTR lpszTitle, UINT nMax) {
    if (!lpszPathName)
        return static_cast<UINT>(-1);
    LPCTSTR lpszName = lpszPathName;
    for (LPCTSTR p = lpszPathName; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            lpszName = p + 1;
    UINT nNeeded = static_cast<UINT>(std::strlen(lpszName)) + 1;
    if (!lpszTitle || nMax < nNeeded)
        return nNeeded;
    std::memcpy(lpszTitle, lpszName, nNeeded);
    return 0;
}

// Fields count from 0: in "a,b,c" index 1 gives "b" and index 3 fails. An empty field is still
// found and returns TRUE. rString is emptied first, so the source must not be rString's own text.
BOOL AFXAPI AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString,
                                TCHAR chSep) {
    rString.Empty();
    if (!lpszFullString || iSubString < 0)
        return FALSE;
    while (iSubString--) {
        lpszFullString = std::strchr(lpszFullString, chSep);
        if (!lpszFullString)
            return FALSE;
        ++lpszFullString;
    }
    LPCTSTR lpchEnd = std::strchr(lpszFullString, chSep);
    int nLen = lpchEnd ? static_cast<int>(lpchEnd - lpszFullString)
                       : static_cast<int>(std::strlen(lpszFullString));
    rString = CString(lpszFullString, nLen);
    return TRUE;
}

// ---- construction and views ---------------------------------------------------------------------

CDocument::CDocument()
    : m_pDocTemplate(NULL), m_bModified(FALSE), m_bAutoDelete(TRUE), m_bEmbedded(FALSE) {}

// Calls the hook directly and not RemoveView, as that would run OnChangedViewList and could start
// another close on an object already being destroyed.
CDocument::~CDocument() {
    // Views still attached let go of the document.
    if (auto pfn = AfxGetWndHooks()->pfnSetViewDocument) {
        POSITION pos = m_viewList.GetHeadPosition();
        while (pos)
            pfn(static_cast<CView*>(m_viewList.GetNext(pos)), NULL);
    }
    m_viewList.RemoveAll();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle ? lpszTitle : "";
    UpdateFrameCounts();
}

// Stores the full path and derives the title from it. If no title can be made the old one stays.
// The file itself is not touched.
void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    char szFullPath[_MAX_PATH];
    AfxFullPath(szFullPath, lpszPathName);
    m_strPathName = szFullPath;
    m_bEmbedded = FALSE;
    char szTitle[_MAX_PATH];
    if (AfxGetFileTitle(szFullPath, szTitle, _MAX_PATH) == 0)
        SetTitle(szTitle);
    if (bAddToMRU) {
        if (CWinApp* pApp = AfxGetApp())
            pApp->AddToRecentFileList(m_strPathName);
    }
}

BOOL CDocument::IsModified() { return m_bModified; }

void CDocument::SetModifiedFlag(BOOL bModified) { m_bModified = bModified; }

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }

// Returns the view at rPosition and moves rPosition on, to NULL after the last. It must not be
// NULL on entry, so callers loop while it is set.
CView* CDocument::GetNextView(POSITION& rPosition) const {
    return static_cast<CView*>(const_cast<CPtrList&>(m_viewList).GetNext(rPosition));
}

// NULL and a view already in the list are ignored, so a view is listed at most once. It is in the
// list before the hook ties it to the document.
void CDocument::AddView(CView* pView) {
    if (!pView || m_viewList.Find(pView))
        return;
    m_viewList.AddTail(pView);
    if (auto pfn = AfxGetWndHooks()->pfnSetViewDocument)
        pfn(pView, this);
    OnChangedViewList();
}

// Taking out the last view can delete the document through OnChangedViewList, so that call must
// remain the last step.
void CDocument::RemoveView(CView* pView) {
    POSITION pos = m_viewList.Find(pView);
    if (!pos)
        return;
    m_viewList.RemoveAt(pos);
    if (auto pfn = AfxGetWndHooks()->pfnSetViewDocument)
        pfn(pView, NULL);
    OnChangedViewList();
}

// The sender is skipped because it already shows its own change; a NULL sender updates all views.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    auto pfn = AfxGetWndHooks()->pfnUpdateView;
    if (!pfn)
        return;
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        // GetNextView has moved pos on before the hook runs, so the loop no longer needs this
        // view's list entry if the update removes it.
        CView* pView = GetNextView(pos);
        if (pView != pSender)
            pfn(pView, pSender, lHint, pHint);
    }
}

void CDocument::OnChangedViewList() {
    // A document whose last view went closes itself.
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        // May have deleted this object, hence the return with no member used afterwards.
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts() {
    if (auto pfn = AfxGetWndHooks()->pfnUpdateFrameCounts)
        pfn(this);
}

void CDocument::DeleteContents() {}

void CDocument::OnIdle() {}

// ---- new, open, save, close ---------------------------------------------------------------------

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The caller owns the returned file and hands it back through ReleaseFile. On NULL the reason is
// in pError.
CFile* CDocument::GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    CFile* pFile = new CFile;
    if (!pFile->Open(lpszFileName, nOpenFlags, pError)) {
        delete pFile;
        return NULL;
    }
    return pFile;
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
    if (!pFile)
        return;
    // Abort closes without raising, which suits the catch blocks. If Close raises, the delete
    // below is skipped, so the second call with bAbort still has a live object to free.
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();  // may raise; the caller then aborts and releases it
    delete pFile;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    CFileException fe;
    // Opened before DeleteContents, so a file that cannot be opened leaves the current contents
    // alone.
    CFile* pFile = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (!pFile) {
        ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag();  // dirty while reading: a failure leaves a changed document
    // bNoFlushOnDelete keeps the archive's destructor from flushing to a file that has already
    // been released.
    CArchive loadArchive(pFile, CArchive::load | CArchive::bNoFlushOnDelete);
    loadArchive.m_pDocument = this;
    loadArchive.m_bForceFlat = FALSE;
    try {
        CWaitCursor wait;
        // An empty file counts as an empty document; Serialize would hit the end of the file at
        // its first read.
        if (pFile->GetLength() != 0)
            Serialize(loadArchive);
        loadArchive.Close();
        ReleaseFile(pFile, FALSE);
    } catch (CException* e) {
        // The archive lets go first, as it still points to the file that ReleaseFile deletes.
        loadArchive.Abort();
        ReleaseFile(pFile, TRUE);
        DeleteContents();
        // Reporting can raise too. Catching that here makes sure the first exception is still
        // deleted and the function returns FALSE.
        try {
            ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        } catch (CException* e2) {
            e2->Delete();
        }
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Serializes into a temporary file and renames it over the target, so a failure at any step leaves
// the old file intact. The path is not recorded here; DoSave does that.
BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    CString target = lpszPathName ? lpszPathName : "";
    char szFull[_MAX_PATH];
    AfxFullPath(szFull, target);
    CString folder(szFull);
    int nSlash = folder.ReverseFind('\\');
    // Keeps the backslash: "C:\docs\a.txt" gives "C:\docs\". The same folder means the same
    // volume, which the final move needs since it may not copy.
    folder = nSlash >= 0 ? folder.Left(nSlash + 1) : CString(".");

    // A read-only target (or a folder of that name) stays as it is.
    DWORD dwAttrib = ::GetFileAttributesA(szFull);
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a file that does not
    // exist yet would look read-only.
    if (dwAttrib != INVALID_FILE_ATTRIBUTES &&
        (dwAttrib & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        CFileException fe(CFileException::accessDenied, ERROR_ACCESS_DENIED, target);
        ReportSaveLoadException(target, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
        return FALSE;
    }

    // Written beside the target, then put in its place.
    char szTemp[_MAX_PATH];
    // With 0 as its number the call also creates the file, so each failure path after this has to
    // delete it.
    if (::GetTempFileNameA(folder, "~sv", 0, szTemp) == 0) {
        LONG lError = static_cast<LONG>(::GetLastError());
        CFileException fe(CFileException::OsErrorToException(lError), lError, target);
        ReportSaveLoadException(target, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
        return FALSE;
    }
    CFileException fe;
    CFile* pFile = GetFile(szTemp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive,
                           &fe);
    if (!pFile) {
        ::DeleteFileA(szTemp);
        fe.m_strFileName = target;
        ReportSaveLoadException(target, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
        return FALSE;
    }
    CArchive saveArchive(pFile, CArchive::store | CArchive::bNoFlushOnDelete);
    saveArchive.m_pDocument = this;
    saveArchive.m_bForceFlat = FALSE;
    try {
        CWaitCursor wait;
        Serialize(saveArchive);
        saveArchive.Close();
        // The file is open for exclusive use and must be closed before the move. An error while
        // closing still lands in the catch below, with the target untouched.
        ReleaseFile(pFile, FALSE);
    } catch (CException* e) {
        saveArchive.Abort();
        ReleaseFile(pFile, TRUE);
        ::DeleteFileA(szTemp);
        // The error carries the temporary file's name; the user should see the name they chose.
        if (e->IsKindOf(RUNTIME_CLASS(CFileException)))
            static_cast<CFileException*>(e)->m_strFileName = target;
        try {
            ReportSaveLoadException(target, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        } catch (CException* e2) {
            e2->Delete();
        }
        e->Delete();
        return FALSE;
    }
    if (!::MoveFileExA(szTemp, szFull, MOVEFILE_REPLACE_EXISTING)) {
        // Read at once, because DeleteFileA may overwrite the last error.
        LONG lError = static_cast<LONG>(::GetLastError());
        ::DeleteFileA(szTemp);
        CFileException fe2(CFileException::OsErrorToException(lError), lError, target);
        ReportSaveLoadException(target, &fe2, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // Cleared only after the move, so a failed save leaves the document marked as changed.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Picks the most specific message: the file exception's own text, then one chosen by cause, then
// nIDPDefault. It does not delete e, which may be a local object of the caller.
void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving,
                                        UINT nIDPDefault) {
    UINT nIDP = nIDPDefault;
    UINT nHelpContext = nIDPDefault;
    CString prompt;
    if (e) {
        if (e->IsKindOf(RUNTIME_CLASS(CUserException)))
            return;  // the user was told already
        if (e->IsKindOf(RUNTIME_CLASS(CArchiveException))) {
            switch (static_cast<CArchiveException*>(e)->m_cause) {
            case CArchiveException::badSchema:
            case CArchiveException::badClass:
            case CArchiveException::badIndex:
            case CArchiveException::endOfFile:
                nIDP = AFX_IDP_FAILED_INVALID_FORMAT;
                break;
            default:
                break;
            }
        } else if (e->IsKindOf(RUNTIME_CLASS(CFileException))) {
            auto* pFileException = static_cast<CFileException*>(e);
            // Filled in before GetErrorMessage, so that the text can name the file.
            if (pFileException->m_strFileName.IsEmpty())
                pFileException->m_strFileName = lpszPathName;
            char szMessage[512];
            if (e->GetErrorMessage(szMessage, sizeof szMessage, &nHelpContext) && szMessage[0]) {
                prompt = szMessage;
            } else {
                switch (pFileException->m_cause) {
                case CFileException::fileNotFound:
                case CFileException::badPath:
                    nIDP = AFX_IDP_FAILED_INVALID_PATH;
                    break;
                case CFileException::diskFull:
                    nIDP = AFX_IDP_FAILED_DISK_FULL;
                    break;
                case CFileException::accessDenied:
                    nIDP = bSaving ? AFX_IDP_FAILED_ACCESS_WRITE : AFX_IDP_FAILED_ACCESS_READ;
                    break;
                default:
                    break;
                }
            }
        }
    }
    if (prompt.IsEmpty()) {
        char szTitle[_MAX_PATH] = "";
        // The short title goes into the message; if none can be made, the path itself does, cut to
        // the buffer.
        if (!lpszPathName || AfxGetFileTitle(lpszPathName, szTitle, _MAX_PATH) != 0)
            ::lstrcpynA(szTitle, lpszPathName ? lpszPathName : "", _MAX_PATH);
        CString format;
        AfxLoadFrameworkString(format, nIDP);
        LPCTSTR inserts[1] = {szTitle};
        AfxFormatStrings(prompt, format, inserts, 1);
    }
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nHelpContext);
}

// Closes without asking about changes, so callers check SaveModified first.
void CDocument::OnCloseDocument() {
    // The frames go first; the document must outlive them.
    BOOL bAutoDelete = m_bAutoDelete;
    // Otherwise the last RemoveView would enter this function again through OnChangedViewList and
    // delete the document in the middle of the loop.
    m_bAutoDelete = FALSE;
    const AFX_WND_HOOKS* pHooks = AfxGetWndHooks();
    // Each round takes at least the head view away, either with its frame or by RemoveView, so the
    // loop ends. The list is read afresh every time because one frame may take several views with
    // it.
    while (!m_viewList.IsEmpty()) {
        CView* pView = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* pFrame = pHooks->pfnGetParentFrame ? pHooks->pfnGetParentFrame(pView) : NULL;
        if (pFrame && pHooks->pfnDestroyFrame) {
            PreCloseFrame(pFrame);
            pHooks->pfnDestroyFrame(pFrame);
        }
        // A view nobody took away is let go here.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView)
            RemoveView(pView);
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

// Asks to save only if pFrameArg is the frame of every view; otherwise the document stays open
// elsewhere and nothing is lost.
BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg) {
    auto pfnGetParentFrame = AfxGetWndHooks()->pfnGetParentFrame;
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CView* pView = GetNextView(pos);
        CFrameWnd* pFrame = pfnGetParentFrame ? pfnGetParentFrame(pView) : NULL;
        // Another frame still shows the document.
        if (pFrame != pFrameArg)
            return TRUE;
    }
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

// TRUE means the caller may go on and close. A cancelled prompt gives FALSE, and so does a save
// that fails or is cancelled, which keeps the document open.
BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString name;
    if (m_strPathName.IsEmpty()) {
        name = m_strTitle;
        if (name.IsEmpty())
            AfxLoadFrameworkString(name, AFX_IDS_UNTITLED);
    } else {
        char szTitle[_MAX_PATH];
        name = AfxGetFileTitle(m_strPathName, szTitle, _MAX_PATH) == 0 ? CString(szTitle)
                                                                      : m_strPathName;
    }
    CString format, prompt;
    AfxLoadFrameworkString(format, AFX_IDP_ASK_TO_SAVE);
    LPCTSTR inserts[1] = {name};
    AfxFormatStrings(prompt, format, inserts, 1);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    case IDNO:
    default:
        return TRUE;  // the changes are dropped
    }
}

// An ordinary save writes to the known path without asking. A file deleted or made read-only since
// then leads to the prompt instead, as does a new document.
BOOL CDocument::DoFileSave() {
    // No file (yet, or any more) or a read-only one: ask for a name.
    DWORD dwAttrib = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES
                                             : ::GetFileAttributesA(m_strPathName);
    if (dwAttrib == INVALID_FILE_ATTRIBUTES || (dwAttrib & FILE_ATTRIBUTE_READONLY))
        return DoSave(NULL);
    return DoSave(m_strPathName);
}

// An empty name brings up the file prompt. bReplace makes the saved file the document's own;
// without it only a copy is written and the path and title stay.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    CString newName = lpszPathName ? lpszPathName : "";
    if (newName.IsEmpty()) {
        CDocTemplate* pTemplate = GetDocTemplate();
        newName = m_strPathName;
        if (bReplace && newName.IsEmpty()) {
            // The title, cut at the first character a file name cannot well have, with the
            // template's extension.
            newName = m_strTitle;
            // The space counts too: "Report #2" is cut to "Report", and an extension of ".txt"
            // makes it "Report.txt".
            int iBad = newName.FindOneOf(" #%;/\\");
            if (iBad != -1)
                newName = newName.Left(iBad);
            CString strExt;
            if (pTemplate && pTemplate->GetDocString(strExt, CDocTemplate::filterExt) &&
                !strExt.IsEmpty())
                newName += strExt;
        }
        CWinApp* pApp = AfxGetApp();
        // newName goes in as the suggestion and comes back as the choice. Without an application
        // object there is no prompt, which counts as a cancel.
        if (!pApp ||
            !pApp->DoPromptFileName(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                                    OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, pTemplate))
            return FALSE;
    }
    CWaitCursor wait;
    // A failed save leaves any file of that name as it was.
    if (!OnSaveDocument(newName))
        return FALSE;
    // Only after a successful save, so a failed one keeps the old path and title.
    if (bReplace)
        SetPathName(newName);
    return TRUE;
}

// Releasing the last reference takes the full closing path, so frames and views go before the
// object does.
void CDocument::OnFinalRelease() { OnCloseDocument(); }

// The document may be gone once OnCloseDocument returns, so nothing may follow it.
void CDocument::OnFileClose() {
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(NULL); }
