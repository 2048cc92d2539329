#include "shell/ResourceLibraries.h"

#include <atomic>
#include <vector>

#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

// The language names a file in the program folder: only a short code of letters may do that, so a
// stored value can never point the loader at another path.
bool IsLanguageCode(const CString& code) {
    int n = code.GetLength();
    if (n < 2 || n > 3)
        return false;
    for (int i = 0; i < n; ++i) {
        char c = code[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

std::atomic<unsigned> g_unloadCount{0};

void Free(HINSTANCE library) {
    ::FreeLibrary(library);
    g_unloadCount.fetch_add(1);
}

}  // namespace

unsigned ResourceLibraries::GetUnloadCount() { return g_unloadCount.load(); }

ResourceLibraries::ResourceLibraries() {
    Settings* settings = GetSettings();
    const CString language = settings ? settings->GetLanguage() : CString("Us");
    // Without its language library the editor has no texts, menus or dialogs and cannot even make
    // its window: a language whose library is not installed reads the English one instead. The
    // setting stays, for when its library comes.
    if (!SetLanguage(language) && language != "Us")
        SetLanguage("Us");
    ChooseScreenSize();
    LoadCommonLibrary();
    LoadScreenLibrary();
}

ResourceLibraries::~ResourceLibraries() {
    if (m_resourceHandleSet && AfxGetResourceHandle() == m_languageLibrary)
        AfxSetResourceHandle(m_previousResourceHandle);
    if (m_languageLibrary)
        Free(m_languageLibrary);
    if (m_commonLibrary)
        Free(m_commonLibrary);
    if (m_screenLibrary)
        Free(m_screenLibrary);
}

BOOL ResourceLibraries::SetLanguage(CString code) {
    if (code == m_language)
        return TRUE;
    m_language = code;
    if (!IsLanguageCode(code))
        return FALSE;
    HINSTANCE library = ::LoadLibraryA(GetLanguageLibraryName());
    if (!library)
        return FALSE;
    if (m_languageLibrary)
        Free(m_languageLibrary);
    m_languageLibrary = library;
    // The language library holds the texts and dialogs the framework asks for on its own.
    if (!m_resourceHandleSet) {
        m_previousResourceHandle = AfxGetResourceHandle();
        m_resourceHandleSet = TRUE;
    }
    AfxSetResourceHandle(library);
    return TRUE;
}

CString ResourceLibraries::GetLanguageLibraryName() const {
    return "K400Res" + m_language + ".dll";
}

CString ResourceLibraries::GetTitleLanguageLibraryName() const {
    return "V400Res" + m_language + ".dll";
}

void ResourceLibraries::ChooseScreenSize() {
    Settings* settings = GetSettings();
    int force = settings ? settings->GetForceResolution() : 0;
    if (force == 1) {
        m_screenWidth = 800;
        m_screenHeight = 600;
    } else if (force == 2) {
        m_screenWidth = 1024;
        m_screenHeight = 768;
    } else {
        m_screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        m_screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
        if (m_screenWidth < 800) {
            m_screenWidth = 800;
            m_screenHeight = 600;
        }
    }
}

BOOL ResourceLibraries::LoadCommonLibrary() {
    if (!m_commonLibrary)
        m_commonLibrary = ::LoadLibraryA("K400ResCom.dll");
    return m_commonLibrary != NULL;
}

BOOL ResourceLibraries::LoadScreenLibrary() {
    if (!m_screenLibrary)
        m_screenLibrary = ::LoadLibraryA(m_screenWidth <= 800 ? "K400Res800.dll" : "K400Res1024.dll");
    return m_screenLibrary != NULL;
}

HINSTANCE ResourceLibraries::FindResourceHandle(LPCTSTR name, LPCTSTR type) const {
    for (HINSTANCE library : {m_languageLibrary, m_commonLibrary, m_screenLibrary}) {
        if (library && ::FindResourceA(library, name, type))
            return library;
    }
    return AfxFindResourceHandle(name, type);
}

BOOL ResourceLibraries::HasResource(LPCTSTR name, LPCTSTR type) const {
    return LoadResource(name, type) != NULL;
}

HGLOBAL ResourceLibraries::LoadResource(LPCTSTR name, LPCTSTR type) const {
    if (!name)
        return NULL;
    HINSTANCE library = FindResourceHandle(name, type);
    if (!library)
        return NULL;
    HRSRC info = ::FindResourceA(library, name, type);
    return info ? ::LoadResource(library, info) : NULL;
}

CString ResourceLibraries::LoadString(UINT id) const {
    // A string table block may sit in several libraries; the id counts only where it has a text.
    for (HINSTANCE library : {m_languageLibrary, m_commonLibrary, m_screenLibrary, AfxGetResourceHandle()}) {
        if (!library)
            continue;
        std::vector<char> buffer(256);
        for (;;) {
            int n = ::LoadStringA(library, id, buffer.data(), static_cast<int>(buffer.size()));
            if (n <= 0)
                break;
            if (n < static_cast<int>(buffer.size()) - 1 || buffer.size() > 65536)
                return CString(buffer.data(), n);
            buffer.resize(buffer.size() * 4);
        }
    }
    return CString();
}

HCURSOR ResourceLibraries::LoadCursor(LPCTSTR name) const {
    HINSTANCE library = FindResourceHandle(name, RT_GROUP_CURSOR);
    return library ? ::LoadCursorA(library, name) : NULL;
}

HICON ResourceLibraries::LoadIcon(LPCTSTR name) const {
    HINSTANCE library = FindResourceHandle(name, RT_GROUP_ICON);
    return library ? ::LoadIconA(library, name) : NULL;
}
