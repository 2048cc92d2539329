/*
 * Runs the application's open and save prompts through TFileDialog. DoPromptFileName has
 * BuildFilter turn the document templates into a filter list, picks a start folder, shows the
 * dialog and returns its path through fileName. The strings built along the way are only pointed
 * to by the dialog's structure, so they have to live until DoModal returns.
 */
#include "shell/XDocManager.h"

#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(XDocManager, CDocManager)

namespace {

// A template adds its filter only when it has both a name and an extension; the first one that
// does gives the default extension.
void AppendTemplateFilter(CString& filter, CDocTemplate* docTemplate, CString* defaultExt, int* count) {
    CString name, ext;
    if (!docTemplate->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty() ||
        !docTemplate->GetDocString(ext, CDocTemplate::filterExt) || ext.IsEmpty())
        return;
    // Filled only while still empty, so the first usable template wins. An extension ".abc" gives
    // the default "abc" and the pattern "*.abc".
    if (defaultExt && defaultExt->IsEmpty())
        *defaultExt = ext[0] == '.' ? ext.Mid(1) : ext;
    filter += name;
    filter += '\0';
    filter += "*" + ext;
    filter += '\0';
    if (count)
        (*count)++;
}

}  // namespace

CString XDocManager::BuildFilter(CDocTemplate* onlyTemplate, CString* defaultExt, int* filterCount) {
    CString filter;
    if (onlyTemplate) {
        AppendTemplateFilter(filter, onlyTemplate, defaultExt, filterCount);
    } else {
        // GetNextDocTemplate moves pos on and sets it to NULL after the last template.
        for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
            AppendTemplateFilter(filter, GetNextDocTemplate(pos), defaultExt, filterCount);
    }
    filter += LoadResString(61442);
    filter += '\0';
    filter += "*.*";
    filter += '\0';
    if (filterCount)
        (*filterCount)++;
    // Name and pattern each end in a zero, and the string's own terminator adds the second zero
    // that closes the list. Code that stops at the first zero would see only the first name.
    return filter;
}

BOOL XDocManager::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL open,
                                   CDocTemplate* onlyTemplate) {
    TFileDialog dialog(open, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | flags, NULL);
    CString title = LoadResString(titleId);
    dialog.m_ofn.lpstrTitle = title;
    CString defaultExt;
    int count = 0;
    CString filter = BuildFilter(onlyTemplate, &defaultExt, &count);
    dialog.m_ofn.lpstrFilter = filter;
    dialog.m_ofn.nMaxCustFilter += count;
    dialog.m_ofn.nFilterIndex = 1;
    if (!defaultExt.IsEmpty())
        dialog.m_ofn.lpstrDefExt = defaultExt;
    lstrcpyn(dialog.m_szFileName, PathToFileTitle(fileName), _MAX_PATH);
    CString folder = PathToFolder(fileName);
    Settings* settings = GetSettings();
    // The start folder comes from fileName, then from the movie file in the settings, then from
    // the main path plus a resource string.
    if (folder.IsEmpty() && settings)
        folder = PathToFolder(settings->GetMovieFile());
    if (folder.IsEmpty() && settings)
        folder = settings->GetMainPath() + LoadResString(50851);
    dialog.m_initialFolder = folder;
    int result = dialog.DoModal();
    fileName = dialog.GetPathName();
    // Repaints at once what the dialog covered, before the caller goes on with the file.
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return result == IDOK;
}
