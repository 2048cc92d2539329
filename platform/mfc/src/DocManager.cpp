// The document manager: templates, opening files by their best template, save-all and close-all,
// the file prompt's filters, and the shell's DDE open.
#include <cstring>

#include "AppInternal.h"

// Keeps a list of document templates and passes file commands on to them, while the documents
// themselves stay with their templates. File Open and the DDE string both end in
// CWinApp::OpenDocumentFile; OpenDocumentFile here asks the templates in turn how well a path
// suits them and lets the best one load it. List order counts, since it settles ties and picks the
// default extension. Dialogs and frames are reached through the AfxGetWndHooks table, whose
// entries may be null and are tested before use.
IMPLEMENT_DYNAMIC(CDocManager, CObject)

CDocManager::CDocManager() = default;

CDocManager::~CDocManager() {
    POSITION pos = m_templateList.GetHeadPosition();
    // GetNext moves pos on before the template is deleted, so the walk never reads through a freed
    // object. Templates with m_bAutoDelete off belong to someone else and are only dropped from
    // the list.
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        if (pTemplate->m_bAutoDelete)
            delete pTemplate;
    }
    m_templateList.RemoveAll();
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    // Null and repeated templates are ignored; a second entry for the same pointer would be
    // deleted twice by the destructor.
    if (!pTemplate || m_templateList.Find(pTemplate))
        return;
    // Strings are loaded before the template joins the list, so the matching and filter code finds
    // them ready.
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const {
    return m_templateList.GetHeadPosition();
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(const_cast<CPtrList&>(m_templateList).GetNext(pos));
}

int CDocManager::GetOpenDocumentCount() {
    int nCount = 0;
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        POSITION posDoc = pTemplate->GetFirstDocPosition();
        while (posDoc) {
            // Called only to move posDoc on; the document it returns is not needed for the count.
            pTemplate->GetNextDoc(posDoc);
            ++nCount;
        }
    }
    return nCount;
}

CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName) {
    if (!lpszFileName)
        return NULL;
    // A name the shell passed in quotes.
    CString name(lpszFileName);
    if (!name.IsEmpty() && name[0] == '"')
        name = name.Mid(1);
    // The name is cut at the next quote, which also drops whatever follows it: "C:\a.txt" /p in
    // quotes becomes C:\a.txt.
    int nQuote = name.Find('"');
    if (nQuote >= 0)
        name = name.Left(nQuote);
    char szPath[_MAX_PATH];
    AfxFullPath(szPath, name);

    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocTemplate* pBestTemplate = NULL;
    CDocument* pOpenDocument = NULL;
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        CDocument* pMatch = NULL;
        CDocTemplate::Confidence match = pTemplate->MatchDocType(szPath, pMatch);
        // Strictly greater, so the earliest template wins a tie. With templates for .txt and .rtf,
        // a.rtf scores yesAttemptForeign on the first and yesAttemptNative on the second, which
        // takes it; a.xyz scores the same on both and goes to the first.
        if (match > bestMatch) {
            bestMatch = match;
            pBestTemplate = pTemplate;
        }
        // No other template can do better than a document already open, so the search ends here.
        if (match == CDocTemplate::yesAlreadyOpen) {
            pOpenDocument = pMatch;
            break;
        }
    }
    if (pOpenDocument) {
        // Already open: its window comes forward.
        POSITION posView = pOpenDocument->GetFirstViewPosition();
        const AFX_WND_HOOKS* pHooks = AfxGetWndHooks();
        // Bringing the window forward is optional: with no view or no hooks the open document is
        // still returned, and it is not loaded again.
        if (posView && pHooks->pfnGetParentFrame && pHooks->pfnActivateFrame) {
            if (CFrameWnd* pFrame = pHooks->pfnGetParentFrame(pOpenDocument->GetNextView(posView)))
                pHooks->pfnActivateFrame(pFrame);
        }
        return pOpenDocument;
    }
    if (!pBestTemplate) {
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC);
        return NULL;
    }
    return pBestTemplate->OpenDocumentFile(szPath);
}

BOOL CDocManager::SaveAllModified() {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        // The first refusal ends the walk. Documents dealt with before it are not rolled back.
        if (!pTemplate->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        pTemplate->CloseAllDocuments(bEndSession);
    }
}

BOOL PASCAL CDocManager::AppendDocFilter(CString& strFilter, CDocTemplate* pTemplate,
                                         int& nCustomFilters, CString* pstrDefaultExt,
                                         int* pnFilterIndex) {
    CString strFilterExt, strFilterName;
    // A template without both a filter name and an extension adds nothing and leaves the count
    // alone, so filter numbers follow the entries really written.
    if (!pTemplate || !pTemplate->GetDocString(strFilterExt, CDocTemplate::filterExt) ||
        strFilterExt.IsEmpty() ||
        !pTemplate->GetDocString(strFilterName, CDocTemplate::filterName) ||
        strFilterName.IsEmpty())
        return FALSE;
    // The first usable extension becomes the default, without its dot, and its filter the
    // preselected one. Filter indexes start at 1, hence the + 1: for ".txt" as the first entry the
    // default is "txt" and the index 1.
    if (pstrDefaultExt && pstrDefaultExt->IsEmpty()) {
        *pstrDefaultExt = strFilterExt[0] == '.' ? strFilterExt.Mid(1) : strFilterExt;
        if (pnFilterIndex)
            *pnFilterIndex = nCustomFilters + 1;
    }
    // Each entry is a pair of null-terminated strings, name then pattern, as the Windows file
    // dialogs expect: "Text Files", then "*.txt".
    strFilter += strFilterName;
    strFilter += '\0';
    strFilter += '*';
    strFilter += strFilterExt;
    strFilter += '\0';
    ++nCustomFilters;
    return TRUE;
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                                   BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
    CString title;
    AfxLoadFrameworkString(title, nIDSTitle);
    CString strFilter, strDefault;
    int nCustomFilters = 0;
    int nFilterIndex = 0;
    if (pTemplate) {
        AppendDocFilter(strFilter, pTemplate, nCustomFilters, &strDefault, &nFilterIndex);
    } else {
        // Without a given template, all of them offer their filters in list order.
        POSITION pos = m_templateList.GetHeadPosition();
        while (pos)
            AppendDocFilter(strFilter, static_cast<CDocTemplate*>(m_templateList.GetNext(pos)),
                            nCustomFilters, &strDefault, &nFilterIndex);
    }
    CString allFilter;
    AfxLoadFrameworkString(allFilter, AFX_IDS_ALLFILTER);
    strFilter += allFilter;
    strFilter += '\0';
    strFilter += "*.*";
    strFilter += '\0';
    ++nCustomFilters;

    auto pfn = AfxGetWndHooks()->pfnPromptFileName;
    if (!pfn)
        return FALSE;  // no file dialog: as if cancelled
    // With no default extension the hook gets NULL rather than an empty string, and nFilterIndex
    // is still 0 unless a template filter was added.
    return pfn(fileName, title, lFlags | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, bOpenFileDialog,
               strFilter, strDefault.IsEmpty() ? NULL : static_cast<LPCTSTR>(strDefault),
               nFilterIndex);
}

BOOL CDocManager::OnDDECommand(LPTSTR lpszCommand) {
    if (!lpszCommand)
        return FALSE;
    // [open("path")], one request, no blanks around it.
    CString command(lpszCommand);
    static const char kOpen[] = "[open(\"";
    // The comparison is exact, case included. sizeof counts the ending null, so the prefix is 8 -
    // 1 = 7 characters.
    if (command.Left(static_cast<int>(sizeof kOpen - 1)) != kOpen)
        return FALSE;
    command = command.Mid(static_cast<int>(sizeof kOpen - 1));
    int nQuote = command.Find('"');
    // After the path exactly ")] with its quote must remain. For [open("C:\a.txt")] the quote is
    // found at 8 and the path is the 8 characters before it; a second request appended to the
    // first makes the whole command fail.
    if (nQuote < 0 || command.Mid(nQuote) != "\")]")
        return FALSE;
    CString path = command.Left(nQuote);
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OpenDocumentFile(path) != NULL;
}

void CDocManager::OnFileNew() {
    if (m_templateList.IsEmpty()) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return;
    }
    CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetHead());
    // With a single template there is nothing to choose. With several but no chooser hook, the
    // first one in the list is used.
    if (m_templateList.GetCount() > 1) {
        if (auto pfn = AfxGetWndHooks()->pfnChooseTemplate) {
            pTemplate = pfn(&m_templateList);
            if (!pTemplate)
                return;  // cancelled
        }
    }
    // A NULL path asks the template for a new, empty document.
    pTemplate->OpenDocumentFile(NULL);
}

void CDocManager::OnFileOpen() {
    CString newName;
    if (!DoPromptFileName(newName, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE,
                          NULL))
        return;
    if (CWinApp* pApp = AfxGetApp())
        pApp->OpenDocumentFile(newName);
}
