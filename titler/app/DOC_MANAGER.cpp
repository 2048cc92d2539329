/*
 * Keeps a list of document templates per type and remembers which types were active last, so that
 * callers can ask for a document by a plain or special type number. A request goes from
 * ResolveType, which turns most special numbers into a remembered type, through GetTemplate to the
 * template, which hands out its cached document or creates one. NoteActiveDoc feeds that memory
 * and ForgetDoc takes entries out again. BuildTypeKeywords has to run after the templates are
 * registered, as it fills the shared keyword lists from their strings. DOC_ITERATOR walks the open
 * documents of the same templates.
 */
#include "app/DOC_MANAGER.h"

#include <afxapp.h>
#include <afxwin.h>
#include <windows.h>

#include <set>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_FRAME.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KPaths.h"
#include "render/KGEN_DOC.h"

CHOICE_DESC doc_type_keywords[24] = {{"program", -6, "Program", 0}, {"preview", -5, "Preview", CHOICE_LAST}};
CHOICE_DESC file_type_keywords[24] = {{"program", -6, "Program", 0}, {"preview", -5, "Preview", CHOICE_LAST}};
CHOICE_DESC channel_doc_keywords[3] = {{"program", -6, "Program", 0}, {"preview", -5, "Preview", CHOICE_LAST}};
const CHOICE_DESC channel_keywords[5] = {{"a", CHANNEL_A, "Channel A", 0},
                                         {"b", CHANNEL_B, "Channel B", 0},
                                         {"current", CHANNEL_CURRENT, "The current channel", 0},
                                         {"any", CHANNEL_ANY, "Any channel", CHOICE_LAST}};

namespace {

DOC_MANAGER* g_manager = nullptr;

// Back to the two rows every list starts with.
void ResetKeywordLists() {
    // Row 1 needs its end mark back, because BuildTypeKeywords clears it when type rows follow.
    for (CHOICE_DESC* list : {doc_type_keywords, file_type_keywords}) {
        list[1].flags = CHOICE_LAST;
        for (int i = 2; i < 24; i++)
            list[i] = CHOICE_DESC{nullptr, 0, nullptr, 0};
    }
}

}  // namespace

DOC_MANAGER* GetDocManager() {
    if (!g_manager)
        g_manager = new DOC_MANAGER;
    return g_manager;
}

void SetDocManager(DOC_MANAGER* manager) {
    // The documents of the old manager's templates still find it while they go.
    delete g_manager;
    g_manager = manager;
}

int NormalizeDocType(int type) { return type == -5 || type == -6 ? 1 : type; }

DOC_MANAGER::DOC_MANAGER() {
    char module[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, module, sizeof module);
    m_home = module;
    path_directory(m_home, TRUE);
    path_directory(m_home, TRUE);
    m_typefaceBase = m_home;
}

// The keyword rows point into m_names and m_newNames, so they are reset before those strings go. A
// deleted document takes itself off its template's list, so the loop asks for the first position
// anew each time, and the template goes last. Templates handed to an application are not in
// m_owned.
DOC_MANAGER::~DOC_MANAGER() {
    ResetKeywordLists();
    for (DOC_TEMPLATE* docTemplate : m_owned) {
        while (POSITION pos = docTemplate->GetFirstDocPosition())
            delete docTemplate->GetNextDoc(pos);
        delete docTemplate;
    }
}

// Runs from the template's constructor. An application's AddDocTemplate calls LoadTemplate itself;
// without an application the call is made here and the manager owns the template.
void DOC_MANAGER::RegisterTemplate(DOC_TEMPLATE* docTemplate, int type) {
    if (CWinApp* app = AfxGetApp()) {
        app->AddDocTemplate(docTemplate);
    } else {
        docTemplate->LoadTemplate();
        m_owned.push_back(docTemplate);
    }
    if (type >= 1 && type <= 20)
        m_templates[type].push_back(docTemplate);
}

int DOC_MANAGER::ResolveType(int type) const {
    switch (type) {
    case 0:
        return m_lastActive;
    case -2:
        return m_lastActiveNotMacro;
    case -3:
        return m_lastActiveNotPresets;
    case -4:
        return m_lastActiveSavable;
    default:
        return type;
    }
}

DOC_TEMPLATE* DOC_MANAGER::GetTemplate(int type) const {
    // -5 becomes 1 and gives the first title template. -2 with nothing remembered becomes -1,
    // which the range check turns into null before the array is indexed.
    const int resolved = NormalizeDocType(ResolveType(type));
    if (resolved < 1 || resolved > 20 || m_templates[resolved].empty())
        return nullptr;
    return m_templates[resolved].front();
}

DOC_TEMPLATE* DOC_MANAGER::FirstTemplate() const {
    for (int type = 1; type <= 20; type++)
        if (!m_templates[type].empty())
            return m_templates[type].front();
    return nullptr;
}

DOC_TEMPLATE* DOC_MANAGER::NextTemplate(DOC_TEMPLATE* docTemplate) const {
    for (int type = docTemplate ? docTemplate->GetType() + 1 : 1; type >= 1 && type <= 20; type++)
        if (!m_templates[type].empty())
            return m_templates[type].front();
    return nullptr;
}

// Activating type 3 and then type 2 leaves m_lastActive at 2 and m_lastActiveNotMacro at 3, so -2
// still leads back to type 3.
void DOC_MANAGER::NoteActiveDoc(TARSO_DOC* doc, BOOL keep) {
    if (!doc)
        return;
    const int type = doc->m_docType;
    if (!keep) {
        m_lastActive = type;
        if (type != 2)
            m_lastActiveNotMacro = type;
        if (type != 6 && type != 10 && type != 12)
            m_lastActiveNotPresets = type;
        DOC_TEMPLATE* own = GetTemplate(type);
        if (own && !(own->GetFlags() & DOCT_NOT_SAVED))
            m_lastActiveSavable = type;
    }
    if (DOC_TEMPLATE* docTemplate = doc->GetTypeTemplate())
        docTemplate->SetCachedDocument(doc);
}

void DOC_MANAGER::ForgetType(int type) {
    for (int* slot : {&m_lastActive, &m_lastActiveNotMacro, &m_lastActiveNotPresets, &m_lastActiveSavable})
        if (*slot == type)
            *slot = -1;
}

void DOC_MANAGER::ForgetDoc(TARSO_DOC* doc) {
    DOC_TEMPLATE* docTemplate = doc ? doc->GetTypeTemplate() : nullptr;
    // PeekCachedDocument is used because GetCachedDocument would fill an empty cache with the
    // first open document.
    if (!docTemplate || docTemplate->PeekCachedDocument() != doc)
        return;
    docTemplate->SetCachedDocument(nullptr);
    ForgetType(doc->m_docType);
}

TARSO_DOC* DOC_MANAGER::FindDoc(int type, int mode) {
    const int resolved = ResolveType(type);
    if (resolved == -5 || resolved == -6)
        return GetChannelManager()->GetChannelDoc(resolved, CHANNEL_MANAGER::CurrentChannel(), mode != 0);
    DOC_TEMPLATE* docTemplate = GetTemplate(resolved);
    if (!docTemplate)
        return nullptr;
    if (TARSO_DOC* doc = docTemplate->GetCachedDocument())
        return doc;
    if (mode == 0)
        return nullptr;
    // Creating a document can move the activation, so the active window is noted first and given
    // back for modes 2 and 3.
    const HWND before = ::GetActiveWindow();
    TARSO_DOC* doc = docTemplate->CreateDocument(mode != 3, CHANNEL_A, 0);
    if (doc)
        docTemplate->SetCachedDocument(doc);
    if ((mode == 2 || mode == 3) && before && ::IsWindow(before))
        ::SetActiveWindow(before);
    return doc;
}

TARSO_DOC* DOC_MANAGER::ActivateDoc(int type, int mode) {
    TARSO_DOC* doc = FindDoc(type, mode);
    if (doc)
        doc->ActivateFrame();
    else if ((type == -2 || type == -3 || type == -4) && GetMainFrame() && GetMainFrame()->m_hWnd)
        GetMainFrame()->SetActiveWindow();
    return doc;
}

TARSO_DOC* DOC_MANAGER::CreateDoc(int type, int number, int channel, BOOL visible) {
    DOC_TEMPLATE* docTemplate = GetTemplate(type);
    if (!docTemplate)
        return nullptr;
    TARSO_DOC* doc = docTemplate->CreateDocument(visible, channel, number);
    if (!doc)
        return nullptr;
    record_doc_to_close(doc);
    if (visible)
        doc->ActivateFrame();
    return doc;
}

int DOC_MANAGER::CountDocs(int type) const {
    // The iterator would take -1 as all types. Passing single as FALSE below keeps it from
    // stopping at the cached document.
    if (type == -1)
        return 0;
    int count = 0;
    DOC_ITERATOR docs(type, 0, CHANNEL_ANY, FALSE, "");
    while (docs.Next())
        count++;
    return count;
}

CString DOC_MANAGER::GetFilterExt(int type) const {
    DOC_TEMPLATE* docTemplate = GetTemplate(type);
    return docTemplate ? docTemplate->GetFilterExtension() : CString();
}

CString DOC_MANAGER::MakeFileName(const char* name, const char* directory, int type) const {
    CString result;
    if (!path_resolve(result, directory ? directory : "", name ? name : "", FALSE))
        return CString();
    // The extension is looked for in the name as given. With a filter extension of ".abc", "news"
    // gets it added and "news.txt" stays.
    CString extension(name ? name : "");
    path_extension(extension);
    if (extension.IsEmpty() && type != -1)
        result += GetFilterExt(type);
    return result;
}

CString DOC_MANAGER::GetTypeName(int type) const {
    for (const CHOICE_DESC* row = doc_type_keywords; row->name; row++) {
        if (row->value == type)
            return row->name;
        if (row->flags & CHOICE_LAST)
            break;
    }
    return CString();
}

void DOC_MANAGER::BuildTypeKeywords() {
    ResetKeywordLists();
    int all = 2;
    int files = 2;
    for (int type = 1; type <= 20; type++) {
        if (m_templates[type].empty())
            continue;
        DOC_TEMPLATE* docTemplate = m_templates[type].front();
        m_names[type] = docTemplate->GetDocName();
        if (m_names[type].IsEmpty())
            continue;
        m_names[type].MakeLower();
        m_newNames[type] = docTemplate->GetFileNewName();
        // The pointers are taken after MakeLower, which may move the text. Both strings must then
        // stay unchanged until the lists are rebuilt.
        const CHOICE_DESC row{m_names[type], type, m_newNames[type], 0};
        doc_type_keywords[all++] = row;
        if (!docTemplate->GetFilterExtension().IsEmpty())
            file_type_keywords[files++] = row;
    }
    // With types 1 and 3 named, all is 4: rows 0 to 2 get 0 and row 3 the end mark.
    for (auto [list, count] : {std::pair{doc_type_keywords, all}, std::pair{file_type_keywords, files}}) {
        for (int i = 0; i < count; i++)
            list[i].flags = i == count - 1 ? CHOICE_LAST : 0;
    }
}

// ---- DOC_ITERATOR ------------------------------------------------------------------------------

DOC_ITERATOR::DOC_ITERATOR(int type, int number, int channel, BOOL single, const char* name)
    : m_type(type), m_number(number), m_channel(channel), m_single(single), m_name(name ? name : "") {
    Start();
}

DOC_ITERATOR::DOC_ITERATOR(int type, const char* name)
    : m_type(type), m_number(0), m_channel(CHANNEL_ANY), m_single(TRUE), m_name(name ? name : "") {
    Start();
}

void DOC_ITERATOR::Start() {
    // One document with neither type nor name means the current one, so -1 becomes 0. With a name,
    // -1 stays and all types are searched.
    if (m_single && m_name.IsEmpty() && m_type == -1)
        m_type = 0;
    DOC_MANAGER* manager = GetDocManager();
    m_template = m_type == -1 ? manager->FirstTemplate() : manager->GetTemplate(m_type);
    if (!m_template) {
        m_done = TRUE;
        return;
    }
    // A plain request for one document is answered by the template's cached one. -5 and -6 are
    // left out because the cached title may be of the other kind; they go through Matches.
    if (m_single && m_name.IsEmpty() && m_number == 0 && (m_channel == CHANNEL_ANY || m_channel == CHANNEL_CURRENT) &&
        m_type != -5 && m_type != -6) {
        m_cached = m_template->GetCachedDocument();
        if (!m_cached)
            m_done = TRUE;
        return;
    }
    m_position = m_template->GetFirstDocPosition();
}

BOOL DOC_ITERATOR::Matches(TARSO_DOC* doc) const {
    if (!doc)
        return FALSE;
    if (!m_name.IsEmpty() && m_name.CompareNoCase(doc->GetPathName()) != 0)
        return FALSE;
    if ((m_type == -5 || m_type == -6) && doc->GetDocType() != m_type)
        return FALSE;
    if (m_number != 0 && m_number != doc->m_number)
        return FALSE;
    const int channel = m_channel == CHANNEL_CURRENT ? CHANNEL_MANAGER::CurrentChannel() : m_channel;
    return channel == CHANNEL_ANY || channel == doc->m_channel;
}

TARSO_DOC* DOC_ITERATOR::Next() {
    if (m_done)
        return nullptr;
    if (m_cached) {
        m_done = TRUE;
        return m_cached;
    }
    for (;;) {
        // Repeated because a template may have no open documents. Unless m_type is -1, the walk
        // ends here.
        while (!m_position) {
            m_template = m_type == -1 ? GetDocManager()->NextTemplate(m_template) : nullptr;
            if (!m_template) {
                m_done = TRUE;
                return nullptr;
            }
            m_position = m_template->GetFirstDocPosition();
        }
        // m_position is already past the document returned, so the caller may close that one and
        // go on; closing the one after it would leave m_position stale.
        auto* doc = dynamic_cast<TARSO_DOC*>(m_template->GetNextDoc(m_position));
        if (Matches(doc)) {
            if (m_single)
                m_done = TRUE;
            return doc;
        }
    }
}
