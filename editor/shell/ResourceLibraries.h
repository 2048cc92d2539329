// The outside resource libraries the editor takes every text, dialog, menu and skin bitmap from:
// one for the user's language, one common to all, one for the screen width.
//
// One search chain finds them: language, common, screen size, then the framework's own search. The
// editor's loaders (texts, pictures, cursors, icons, HasResource and LoadResource) walk it; the
// language library is also the framework's resource handle, so that dialogs, menus and texts the
// framework loads by itself come from there.
#pragma once
#include <afxwin.h>

class ResourceLibraries {
public:
    ResourceLibraries();
    ~ResourceLibraries();

    BOOL SetLanguage(CString code);
    CString GetLanguage() const { return m_language; }
    CString GetLanguageLibraryName() const;
    CString GetTitleLanguageLibraryName() const;

    void ChooseScreenSize();
    BOOL LoadCommonLibrary();
    BOOL LoadScreenLibrary();

    BOOL HasResource(LPCTSTR name, LPCTSTR type) const;
    HGLOBAL LoadResource(LPCTSTR name, LPCTSTR type) const;
    // The library of the chain that holds the resource (language, common, screen size), else the
    // framework's own search.
    HINSTANCE FindResourceHandle(LPCTSTR name, LPCTSTR type) const;
    // The text of a string id from the chain; empty when no library has it.
    CString LoadString(UINT id) const;
    // Cursors and icons of the program from the chain (the framework's own loaders see only the
    // language library).
    HCURSOR LoadCursor(LPCTSTR name) const;
    HICON LoadIcon(LPCTSTR name) const;

    CSize GetScreenSize() const { return CSize(m_screenWidth, m_screenHeight); }

    HINSTANCE GetLanguageLibrary() const { return m_languageLibrary; }
    HINSTANCE GetCommonLibrary() const { return m_commonLibrary; }
    HINSTANCE GetScreenLibrary() const { return m_screenLibrary; }

    // Pictures kept from a library point into its memory. Every time a library is freed (the
    // language changes, the libraries close) this count goes up; a cache of such pictures keeps the
    // count it loaded under and drops them when the count has moved on.
    static unsigned GetUnloadCount();

    ResourceLibraries(const ResourceLibraries&) = delete;
    ResourceLibraries& operator=(const ResourceLibraries&) = delete;

private:
    CString m_language;
    HINSTANCE m_languageLibrary = NULL;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    HINSTANCE m_commonLibrary = NULL;
    HINSTANCE m_screenLibrary = NULL;
    // The framework's resource handle before the language library took its place.
    HINSTANCE m_previousResourceHandle = NULL;
    BOOL m_resourceHandleSet = FALSE;
};
