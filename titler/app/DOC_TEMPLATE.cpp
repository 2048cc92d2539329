/*
 * Gives a document type a template that creates, frames, closes and finds its documents under
 * rules set by the type number and flag bits. Construction registers the template with the
 * document manager, which may load its strings at once. CreateDocument calls the framework's open
 * routine, which comes back through CreateNewFrame and InitialUpdateFrame before channel, number
 * and title are set. File lookups combine the type's directory and search path from the
 * preferences with the filter extension from the document strings. The cached document and the
 * file list are filled on first need and kept between calls.
 */
#include "app/DOC_TEMPLATE.h"

#include <algorithm>

#include <afxframe.h>
#include <afxpriv.h>
#include <afxview.h>
#include <afxwin.h>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/FILE_LIST.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoFiles.h"
#include "imaging/PICTURE_FILE.h"
#include "lang/KPaths.h"
#include "lang/KStrings.h"
#include "scene/KEYBOARD.h"
#include "scene/KEY_HANDLER.h"
#include "scene/TYPEFACE.h"

IMPLEMENT_DYNAMIC(DOC_TEMPLATE, CMultiDocTemplate)
IMPLEMENT_DYNAMIC(STYLE_DOC_TEMPLATE, DOC_TEMPLATE)

namespace {

// The block of the type in a text of several types' document strings ("1=...|3=..."); the text
// itself when it has no blocks; empty fields when no block is the type's.
CString DocStringsOfType(const CString& text, int type) {
    // Text that does not begin with a digit, or has no '=', counts as one template's own strings.
    // For type 3, "1=\nTitle|3=\nStyle" is cut at '|' and gives "\nStyle".
    if (text.Find('=') < 0 || text.IsEmpty() || text[0] < '0' || text[0] > '9')
        return text;
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find('|', start);
        if (end < 0)
            end = text.GetLength();
        CString block = text.Mid(start, end - start);
        const int equals = block.Find('=');
        if (equals > 0 && atoi(block.Left(equals)) == type)
            return block.Mid(equals + 1);
        start = end + 1;
    }
    // Five empty fields rather than an empty text: with m_strDocStrings empty, the framework's
    // LoadTemplate would load the whole resource string, other types' blocks included.
    return "\n\n\n\n";
}

// The documents of a template, safe against the current one closing.
std::vector<CDocument*> DocumentsOf(const CDocTemplate* docTemplate) {
    std::vector<CDocument*> docs;
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
        docs.push_back(docTemplate->GetNextDoc(pos));
    return docs;
}

BOOL KeypadNamesFiles() {
    KEYBOARD* keyboard = GetKeyboard();
    return GetPreference()->m_enhancedKeypad && keyboard && keyboard->IsEnabled() && keyboard->GetHandler();
}

}  // namespace

DOC_TEMPLATE::DOC_TEMPLATE(UINT resource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass, int type, DWORD frameStyle, DWORD flags)
    : CMultiDocTemplate(resource, docClass, frameClass, viewClass), m_type(type), m_frameStyle(frameStyle),
      m_flags(flags) {
    // Registering comes last because it can call LoadTemplate from here, which needs m_type to
    // pick its block. A derived class's override would not be reached yet.
    GetDocManager()->RegisterTemplate(this, type);
}

DOC_TEMPLATE::DOC_TEMPLATE(UINT resource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass, int type, DWORD frameStyle, DWORD flags,
                           const char* docStrings)
    : CMultiDocTemplate(resource, docClass, frameClass, viewClass), m_type(type), m_frameStyle(frameStyle),
      m_flags(flags) {
    m_strDocStrings = docStrings ? docStrings : "";
    GetDocManager()->RegisterTemplate(this, type);
}

DOC_TEMPLATE::~DOC_TEMPLATE() = default;

void DOC_TEMPLATE::LoadTemplate() {
    if (m_strDocStrings.IsEmpty()) {
        CString all;
        all.LoadString(m_nIDResource);
        m_strDocStrings = DocStringsOfType(all, m_type);
    }
    CMultiDocTemplate::LoadTemplate();
}

CString DOC_TEMPLATE::GetDocName() const {
    CString text;
    GetDocString(text, docName);
    return text;
}

CString DOC_TEMPLATE::GetFileNewName() const {
    CString text;
    GetDocString(text, fileNewName);
    return text;
}

CString DOC_TEMPLATE::GetFilterExtension() const {
    CString text;
    GetDocString(text, filterExt);
    return text;
}

BOOL DOC_TEMPLATE::MatchFileName(const char* name) const {
    CString file(name ? name : "");
    const int slash = std::max(file.ReverseFind('\\'), file.ReverseFind('/'));
    const int dot = file.ReverseFind('.');
    // Covers a name with neither dot nor slash (both -1) and a dot that belongs to a folder, as in
    // "v1.2\news".
    if (dot <= slash)
        return FALSE;
    CString extension = file.Mid(dot);
    CString filter = GetFilterExtension();
    for (int start = 0; start <= filter.GetLength();) {
        int end = filter.Find(';', start);
        if (end < 0)
            end = filter.GetLength();
        CString pattern = filter.Mid(start, end - start);
        pattern.TrimLeft();
        pattern.TrimRight();
        // With a filter of "*.abc;.xyz" the patterns become ".abc" and ".xyz", and "NEWS.XYZ"
        // matches the second.
        if (!pattern.IsEmpty() && pattern[0] == '*')
            pattern = pattern.Mid(1);
        if (!pattern.IsEmpty() && pattern.CompareNoCase(extension) == 0)
            return TRUE;
        start = end + 1;
    }
    return FALSE;
}

// ---- frames ------------------------------------------------------------------------------------

CFrameWnd* DOC_TEMPLATE::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
    if (!m_pFrameClass) {
        debug_printf("Error: you must override CDocTemplate::CreateNewFrame\n");
        return nullptr;
    }
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    auto* frame = dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!frame) {
        debug_printf("Warning: Dynamic create of frame %s failed\n", m_pFrameClass->m_lpszClassName);
        return nullptr;
    }
    if (!context.m_pNewViewClass)
        debug_printf("Warning: creating frame with no default view\n");
    if (!frame->LoadFrame(m_nIDResource, m_frameStyle, nullptr, &context)) {
        debug_printf("Warning: CDocTemplate couldn't create a frame\n");
        return nullptr;
    }
    if (auto* tarso = dynamic_cast<TARSO_DOC*>(doc)) {
        const CRect place = tarso->GetFrameRect();
        frame->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    }
    return frame;
}

void DOC_TEMPLATE::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible) {
    if (!frame)
        return;
    if (visible) {
        CMultiDocTemplate::InitialUpdateFrame(frame, doc, TRUE);
        if (CView* view = frame->GetActiveView())
            view->ShowWindow(SW_SHOW);
        return;
    }
    // FALSE sets the active view without calling its OnActivateView, so a hidden document's view
    // is not told that it became active. The views still need WM_INITIALUPDATE, which the
    // framework sends itself in the visible case.
    if (!frame->GetActiveView()) {
        CWnd* pane = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
        if (auto* view = dynamic_cast<CView*>(pane))
            frame->SetActiveView(view, FALSE);
    }
    frame->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (doc)
        doc->UpdateFrameCounts();
    // The frame names its document as the framework's own update leaves it: counting frames names
    // only the shown ones, and a frame shown later without being activated kept the raw text of
    // its resource string as its caption.
    frame->OnUpdateFrameTitle(TRUE);
}

// Prompts are skipped when the main frame's close state is -1, when the preference is off or when
// the template has DOCT_NO_PROMPT. One refusal returns FALSE before this method clears any flag.
// Otherwise the modified flags are dropped even for documents that were not saved, so closing them
// does not ask again.
BOOL DOC_TEMPLATE::SaveAllModified() {
    TARSO_FRAME* main = GetMainFrame();
    const BOOL fatal = main && main->GetCloseState() == -1;
    if (!fatal && GetPreference()->m_promptIfClosing && !(m_flags & DOCT_NO_PROMPT))
        for (CDocument* doc : DocumentsOf(this))
            if (!doc->SaveModified())
                return FALSE;
    for (CDocument* doc : DocumentsOf(this))
        doc->SetModifiedFlag(FALSE);
    return TRUE;
}

void DOC_TEMPLATE::CloseAllDocuments(BOOL endSession) {
    TARSO_APP::SetClosing(TRUE);
    if (TARSO_FRAME* main = GetMainFrame())
        main->PrepareExit();
    CMultiDocTemplate::CloseAllDocuments(endSession);
}

CDocument* DOC_TEMPLATE::OpenDocumentFile(LPCTSTR, BOOL) { return nullptr; }

// ---- documents ---------------------------------------------------------------------------------

BOOL DOC_TEMPLATE::MayCreate(CString* message) {
    // Types 11, 13, 16 and 18 are refused with an emptied message, so the caller has no text to
    // show; type 8 is refused while one is open. For an allowed type the message is left
    // untouched.
    switch (m_type) {
    case 11:
    case 13:
    case 16:  // motion documents are not made in this system; the refusal says nothing
    case 18:
        if (message)
            message->Empty();
        return FALSE;
    case 8:
        if (GetFirstDocPosition()) {
            debug_printf("Attempted creation of 2nd SHADER document\n");
            if (message)
                *message = "Already have a shader document.";
            return FALSE;
        }
        return TRUE;
    default:
        return TRUE;
    }
}

TARSO_DOC* DOC_TEMPLATE::CreateDocument(BOOL visible, int channel, int wanted) {
    if (!MayCreate(nullptr))
        return nullptr;
    // A null file name makes an untitled document. The call names the base class because this
    // class's own override returns null.
    auto* doc = dynamic_cast<TARSO_DOC*>(CMultiDocTemplate::OpenDocumentFile(nullptr, visible));
    if (!doc)
        return nullptr;
    // Channel, number and title are set before a title document is handed to the channel manager,
    // so it receives a finished one.
    doc->m_channel = channel == CHANNEL_B ? CHANNEL_B : CHANNEL_A;
    doc->Renumber(FALSE, wanted);
    doc->UpdateTitle();
    if (doc->m_docType == 1)
        GetChannelManager()->SetChannelDoc(doc);
    return doc;
}

TARSO_DOC* DOC_TEMPLATE::GetOrCreateDocument(CString* message) {
    if (POSITION pos = GetFirstDocPosition())
        return dynamic_cast<TARSO_DOC*>(GetNextDoc(pos));
    // Asked here as well as in CreateDocument, which passes no message on and would lose the
    // reason for a refusal.
    if (!MayCreate(message))
        return nullptr;
    return CreateDocument(FALSE, CHANNEL_A, 0);
}

TARSO_DOC* DOC_TEMPLATE::GetCachedDocument() {
    // m_cached is a plain pointer that owns nothing. DOC_MANAGER::ForgetDoc has to clear it before
    // the document is destroyed, or a dead one would be returned.
    if (!m_cached)
        if (POSITION pos = GetFirstDocPosition())
            m_cached = dynamic_cast<TARSO_DOC*>(GetNextDoc(pos));
    return m_cached;
}

// The name is completed in each document's own folder, so with the extension ".abc" a bare "news"
// fits both C:\a\news.abc and C:\b\news.abc, and the first in the list wins. A document without a
// path cannot match, because an empty completed name is skipped.
TARSO_DOC* DOC_TEMPLATE::FindOpenDoc(const char* name) {
    for (CDocument* doc : DocumentsOf(this)) {
        CString folder = doc->GetPathName();
        path_directory(folder, TRUE);
        const CString completed = GetDocManager()->MakeFileName(name, folder, m_type);
        if (!completed.IsEmpty() && completed.CompareNoCase(doc->GetPathName()) == 0)
            return dynamic_cast<TARSO_DOC*>(doc);
    }
    return nullptr;
}

// ---- files -------------------------------------------------------------------------------------

void DOC_TEMPLATE::SetDocDirectory(const char* text) { GetPreference()->SetDocDirectory(m_type, text); }

void DOC_TEMPLATE::GetDocDirectory(CString& text) { text = GetPreference()->GetDocDirectory(m_type); }

CString DOC_TEMPLATE::SearchPathText() const { return GetPreference()->GetDocPath(m_type); }

std::unique_ptr<FILE_LIST> DOC_TEMPLATE::MakeFileList() {
    CString directory;
    GetDocDirectory(directory);
    if (directory.IsEmpty() || directory[directory.GetLength() - 1] != '\\')
        directory += '\\';
    auto list = std::make_unique<FILE_LIST>(directory + "*" + GetFilterExtension(), "", "", FILE_LIST_MASK);
    if (m_cached) {
        CString title = m_cached->GetPathName();
        path_name_ext(title);
        list->SetIndex(list->Find(title, 0));
    }
    return list;
}

FILE_LIST* DOC_TEMPLATE::GetFileList() {
    // Built once, with the directory preference of the first call; MakeFileList gives a fresh
    // listing.
    if (!m_fileList)
        m_fileList = MakeFileList();
    return m_fileList.get();
}

// A path that already has the type's extension is accepted without looking for the file; existence
// is checked where an extension has to be added, and path changes in that case alone.
BOOL DOC_TEMPLATE::ResolvePath(CString& path) {
    CString extension = path;
    path_extension(extension);
    const CString own = GetFilterExtension();
    if (extension.IsEmpty()) {
        if (own.IsEmpty() || !FileExists(path + own))
            return FALSE;
        path += own;
        return TRUE;
    }
    if (extension.CompareNoCase(own) == 0)
        return TRUE;
    if (m_type == 1)
        return GetPictureType(path) != 14;
    return m_type == 2 && extension.CompareNoCase(".txt") == 0;
}

BOOL DOC_TEMPLATE::FindInDirectory(const char* name, CString& path) {
    CString directory;
    GetDocDirectory(directory);
    CString found;
    if (!path_resolve(found, directory, name, FALSE) || !FileExists(found))
        return FALSE;
    // Written only on success, so FindFile goes on to the search path with the caller's text
    // intact.
    path = found;
    return TRUE;
}

BOOL DOC_TEMPLATE::FindOnSearchPath(const char* name, CString& path) {
    CStringList entries;
    split_list(SearchPathText(), entries);
    for (POSITION pos = entries.GetHeadPosition(); pos;) {
        const CString entry = entries.GetNext(pos);
        CString found;
        if (path_resolve(found, entry, name, FALSE) && FileExists(found)) {
            path = found;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL DOC_TEMPLATE::FindFile(const char* name, CString& path) {
    return FindInDirectory(name, path) || FindOnSearchPath(name, path);
}

BOOL DOC_TEMPLATE::SearchFile(const char* name, CString& path) {
    if (name && *name && FileExists(name)) {
        path = name;
        return TRUE;
    }
    // A path that does not exist is cut to its file name: "D:\old\news.abc" is then looked for as
    // "news.abc" in the directory and along the search path.
    CString nameExt(name ? name : "");
    path_name_ext(nameExt);
    return !nameExt.IsEmpty() && FindFile(nameExt, path);
}

BOOL DOC_TEMPLATE::IsOnSearchPath(const char* directory) {
    const CString text = SearchPathText();
    const CString wanted(directory ? directory : "");
    if (wanted.IsEmpty())
        return FALSE;
    auto delimiter = [](char c) { return c == ' ' || c == ';'; };
    // A hit counts when it fills a whole entry. Looking for "C:\a" in "C:\ab;C:\a", the hit at 0
    // is followed by 'b' and passed over; the next, at 6, follows ';' and ends the text, so the
    // answer is TRUE. Upper and lower case count as different.
    for (int at = text.Find(wanted); at >= 0; at = text.Find(wanted, at + 1)) {
        const int end = at + wanted.GetLength();
        if ((at == 0 || delimiter(text[at - 1])) && (end == text.GetLength() || delimiter(text[end])))
            return TRUE;
    }
    return FALSE;
}

void DOC_TEMPLATE::SetCurrentFile(const char* path) {
    m_currentFile = path ? path : "";
    if (!KeypadNamesFiles())
        return;
    CString name = m_currentFile;
    path_name_ext(name);
    FILE_LIST* list = GetFileList();
    list->SetIndex(list->Find(name, 0));
    GetKeyHandler()->SetName(m_type == 5 ? FacFileToFaceName(name) : name);
}

void DOC_TEMPLATE::SetSavedPath(const char* path) {
    m_savedPath = path ? path : "";
    if (!KeypadNamesFiles())
        return;
    // m_savedPath keeps the path as saved; the increment is applied to this copy, which goes to
    // the key handler.
    CString next = m_savedPath;
    path_file_title(next);
    path_increment_number(next);
    GetKeyHandler()->SetName(next);
}
