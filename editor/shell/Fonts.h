// Every font the editor's skinned windows draw with, made on first request. On displays with large
// system fonts the normal, bold and fixed fonts switch to larger faces.
#pragma once
#include <afxwin.h>

class Fonts {
public:
    Fonts();
    // For a display already measured.
    explicit Fonts(BOOL largeFontDisplay);
    ~Fonts();

    CFont* GetSansSerif8();
    CFont* GetSansSerif10();
    CFont* GetNormalFont();
    CFont* GetBoldFont();
    CFont* GetSansSerif16();
    CFont* GetFixedFont();
    CFont* GetLargeFixedFont();
    CFont* GetCourier18();
    CFont* GetArial12();
    CFont* GetArial14();
    CFont* GetArial15();
    CFont* GetArial16();
    CFont* GetArial20();
    CFont* GetSystemFont();

    BOOL IsLargeFontDisplay() const { return m_largeFontDisplay; }

    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

private:
    // Makes the font when it does not exist yet; on failure traces the message and keeps the font
    // object without a handle.
    CFont* Get(CFont*& font, const char* face, int height, int weight, BOOL fixed, const char* failure);

    int m_largeFontDisplay;
    CFont* m_sansSerif8 = NULL;
    CFont* m_sansSerif10 = NULL;
    CFont* m_normal = NULL;
    CFont* m_bold = NULL;
    CFont* m_sansSerif16 = NULL;
    CFont* m_fixed = NULL;
    CFont* m_largeFixed = NULL;
    CFont* m_courier18 = NULL;
    CFont* m_arial12 = NULL;
    CFont* m_arial14 = NULL;
    CFont* m_arial15 = NULL;
    CFont* m_arial16 = NULL;
    CFont* m_arial20 = NULL;
    CFont* m_system = NULL;  // the bold font when "System" could not be made
};

// Whether "0:00:00.00" in the 10-pixel fixed-pitch "Courier" is wider than 82 pixels on the screen.
BOOL IsLargeFontDisplay();
// The measuring behind it: the width of that text in the screen's "Courier" of the em height.
int MeasureLargeFontProbe();
// The decision on a measured width.
inline BOOL IsLargeFontWidth(int width) { return width > 82; }

// The shell's folder dialog for an owner window; the chosen folder is kept in the object.
class FolderBrowser {
public:
    explicit FolderBrowser(CWnd* owner = NULL) : m_owner(owner) {}
    // IDOK with a folder chosen and its path known, else IDCANCEL. With a start folder the user
    // browses below it only.
    int BrowseForFolder(LPCTSTR startFolder = NULL);
    CString GetPath() const { return m_path; }

private:
    CWnd* m_owner;
    CString m_path;
};
