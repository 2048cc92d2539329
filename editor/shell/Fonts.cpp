/*
 * Creates the editor's fonts on demand and runs the shell's folder dialog. The display is measured
 * once at construction, and that result picks the face and size in the getters that have two
 * variants. Each getter passes its own member pointer to Get, which fills it on the first call and
 * returns the same object afterwards; the Fonts object keeps ownership, so callers must not delete
 * what they receive. FolderBrowser is independent of the fonts and keeps only the last folder
 * chosen.
 */
#include "shell/Fonts.h"

#include <shlobj.h>

#include "shell/MessageLog.h"
#include "shell/StringUtil.h"

namespace {

const char* const kGeneralFailure = "Fonts::InitializeFonts(): Could not initialize font\n";

// A positive height is that of the character cell, a negative one that of the characters without
// internal leading, so 10 and -10 give different sizes.
BOOL MakeFont(CFont& font, const char* face, int height, int weight, BOOL fixed) {
    return font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_RASTER_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
                           fixed ? (FIXED_PITCH | FF_MODERN) : (DEFAULT_PITCH | FF_DONTCARE), face);
}

}  // namespace

int MeasureLargeFontProbe() {
    CFont probe;
    // A width of 0 is not above the limit, so a failed probe counts as a normal display.
    if (!MakeFont(probe, "Courier", -10, FW_NORMAL, TRUE))
        return 0;
    CClientDC dc(NULL);
    CFont* previous = dc.SelectObject(&probe);
    CRect rect(0, 0, 0, 0);
    // DT_CALCRECT only sizes the rectangle and draws nothing.
    dc.DrawText("0:00:00.00", -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    dc.LPtoDP(&rect);
    // The probe must leave the device context before it is destroyed, as a selected font cannot be
    // deleted properly.
    dc.SelectObject(previous);
    return rect.Width();
}

BOOL IsLargeFontDisplay() { return IsLargeFontWidth(MeasureLargeFontProbe()); }

// The leading :: picks the free function that measures; the member of the same name would read the
// field being initialized here.
Fonts::Fonts() : m_largeFontDisplay(::IsLargeFontDisplay()) {}

Fonts::Fonts(BOOL largeFontDisplay) : m_largeFontDisplay(largeFontDisplay) {}

Fonts::~Fonts() {
    // Fonts never requested are still NULL, which delete accepts. A new font member has to be
    // added to this list or it leaks.
    for (CFont* font : {m_sansSerif8, m_sansSerif10, m_normal, m_bold, m_sansSerif16, m_fixed, m_largeFixed,
                        m_courier18, m_arial12, m_arial14, m_arial15, m_arial16, m_arial20})
        delete font;
    // The system font may be the bold font itself.
    if (m_system != m_bold)
        delete m_system;
}

// The pointer comes by reference so that the new font lands in the caller's member. A font that
// failed stays there too, so the failure is logged once and creation is not tried again.
CFont* Fonts::Get(CFont*& font, const char* face, int height, int weight, BOOL fixed, const char* failure) {
    if (!font) {
        font = new CFont;
        if (!MakeFont(*font, face, height, weight, fixed))
            LogMessage("%s", failure);
    }
    return font;
}

CFont* Fonts::GetSansSerif8() {
    return Get(m_sansSerif8, "MS Sans Serif", 8, FW_NORMAL, FALSE, "Fonts:: Could not initialize MS Sans Serif 8\n");
}

CFont* Fonts::GetSansSerif10() {
    return Get(m_sansSerif10, "MS Sans Serif", 10, FW_NORMAL, FALSE,
               "Fonts:: Could not initialize MS Sans Serif 10\n");
}

CFont* Fonts::GetNormalFont() {
    // One member can serve both variants because the flag does not change after construction.
    if (m_largeFontDisplay)
        return Get(m_normal, "Arial", 14, FW_NORMAL, FALSE, kGeneralFailure);
    return Get(m_normal, "MS Sans Serif", 10, FW_NORMAL, FALSE, "Fonts:: Could not initialize MS Sans Serif 10\n");
}

CFont* Fonts::GetBoldFont() {
    if (m_largeFontDisplay)
        return Get(m_bold, "Arial", 14, FW_BOLD, FALSE, kGeneralFailure);
    return Get(m_bold, "MS Sans Serif", 10, FW_BOLD, FALSE, "Fonts:: Could not initialize MS Sans Serif 10 bold\n");
}

CFont* Fonts::GetSansSerif16() {
    return Get(m_sansSerif16, "MS Sans Serif", 16, FW_NORMAL, FALSE,
               "Fonts:: Could not initialize MS Sans Serif 16\n");
}

CFont* Fonts::GetFixedFont() {
    if (m_largeFontDisplay)
        return Get(m_fixed, "Courier New", 15, FW_NORMAL, TRUE, kGeneralFailure);
    return Get(m_fixed, "Courier", -9, FW_NORMAL, TRUE, kGeneralFailure);
}

CFont* Fonts::GetLargeFixedFont() {
    if (m_largeFontDisplay)
        return Get(m_largeFixed, "Courier New", 17, FW_NORMAL, TRUE, kGeneralFailure);
    return Get(m_largeFixed, "Courier", -10, FW_NORMAL, TRUE, kGeneralFailure);
}

CFont* Fonts::GetCourier18() { return Get(m_courier18, "Courier New", 18, FW_NORMAL, TRUE, kGeneralFailure); }
CFont* Fonts::GetArial12() { return Get(m_arial12, "Arial", 12, FW_NORMAL, FALSE, kGeneralFailure); }
CFont* Fonts::GetArial14() { return Get(m_arial14, "Arial", 14, FW_NORMAL, FALSE, kGeneralFailure); }
CFont* Fonts::GetArial15() { return Get(m_arial15, "Arial", 15, FW_NORMAL, FALSE, kGeneralFailure); }
CFont* Fonts::GetArial16() { return Get(m_arial16, "Arial", 16, FW_NORMAL, FALSE, kGeneralFailure); }
CFont* Fonts::GetArial20() { return Get(m_arial20, "Arial", 20, FW_NORMAL, FALSE, kGeneralFailure); }

// Unlike Get, this stores the new font only once it has been made. Otherwise m_system borrows the
// bold font, which remains owned by m_bold.
CFont* Fonts::GetSystemFont() {
    if (!m_system) {
        CFont* font = new CFont;
        if (MakeFont(*font, "System", 10, FW_NORMAL, FALSE)) {
            m_system = font;
        } else {
            LogMessage("%s", kGeneralFailure);
            delete font;
            m_system = GetBoldFont();
        }
    }
    return m_system;
}

// m_path changes only on IDOK; after a cancel it still holds the folder of an earlier call.
int FolderBrowser::BrowseForFolder(LPCTSTR startFolder) {
    LPMALLOC allocator = NULL;
    if (FAILED(::SHGetMalloc(&allocator)) || !allocator)
        return IDCANCEL;
    // The dialog reads the title through a plain pointer, so this string must live until it
    // closes.
    CString title = LoadResString(50629);
    BROWSEINFOA info = {};
    info.hwndOwner = m_owner ? m_owner->GetSafeHwnd() : NULL;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    char displayName[MAX_PATH] = {};
    // The shell writes the chosen item's name here without being told a size; it expects MAX_PATH
    // characters.
    info.pszDisplayName = displayName;

    LPITEMIDLIST root = NULL;
    if (startFolder && *startFolder) {
        LPSHELLFOLDER desktop = NULL;
        if (SUCCEEDED(::SHGetDesktopFolder(&desktop)) && desktop) {
            WCHAR wide[MAX_PATH] = {};
            ::MultiByteToWideChar(CP_ACP, 0, startFolder, -1, wide, MAX_PATH);
            // A start folder too long for the buffer makes the conversion fail and may leave no
            // terminator, so one is set here.
            wide[MAX_PATH - 1] = 0;
            ULONG eaten = 0;
            // A folder that cannot be parsed leaves root NULL, and the dialog then shows the whole
            // tree from the desktop.
            if (FAILED(desktop->ParseDisplayName(info.hwndOwner, NULL, wide, &eaten,
                                                 &root, NULL)))
                root = NULL;
            desktop->Release();
        }
        info.pidlRoot = root;
    }

    int result = IDCANCEL;
    LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
    if (chosen) {
        char path[MAX_PATH] = {};
        // An item without a place in the file system has no path and is treated as a cancel.
        if (::SHGetPathFromIDListA(chosen, path)) {
            m_path = path;
            result = IDOK;
        }
        // Item lists come from the shell's allocator and must go back to it, whether or not a path
        // was obtained.
        allocator->Free(chosen);
    }
    if (root)
        allocator->Free(root);
    allocator->Release();
    return result;
}
