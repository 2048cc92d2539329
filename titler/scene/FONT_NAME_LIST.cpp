/*
 * Collects face names from two sources, the TrueType families that GDI enumerates and the .fac
 * files of the face directory, into one vector ordered without regard to case. Fill does the
 * collecting and remembers which kind it holds. The lookups and the combo box filler only read the
 * vector, so the list has to be filled before they are of use.
 */
#include "scene/FONT_NAME_LIST.h"

#include <afxwin.h>
#include <algorithm>

#include "app/FILE_LIST.h"
#include "scene/TYPEFACE.h"

namespace {

// The list arrives through the LPARAM. Families of other types return 1 as well, since 0 would
// stop the enumeration and become the result that Fill tests.
int CALLBACK AddTrueTypeFamily(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM param) {
    if (type & TRUETYPE_FONTTYPE)
        reinterpret_cast<FONT_NAME_LIST*>(param)->m_names.emplace_back(lf->lfFaceName);
    return 1;
}

// The window the lists and the style enumerations measure in: the main window when there is
// one, else the desktop, so that the program's face list exists before its frame does.
HWND ListWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

void FONT_NAME_LIST::Fill(int kind, int force) {
    if (!m_filled || kind != m_kind || force) {
        // Emptied and marked unfilled first, so that after a missing DC or a failed source the
        // next Fill tries again.
        m_names.clear();
        m_kind = 0;
        m_filled = 0;
        HWND window = ListWindow();
        HDC dc = GetDC(window);
        if (dc) {
            int trueType = 0, faceFiles = 0;
            if (kind == 1 || kind == 3)
                trueType = EnumFontFamiliesA(dc, nullptr, AddTrueTypeFamily,
                                             reinterpret_cast<LPARAM>(this)) != 0;
            if (kind == 2 || kind == 3)
                faceFiles = AddFaceFiles();
            ReleaseDC(window, dc);
            const bool done = kind == 1 ? trueType : kind == 2 ? faceFiles : trueType && faceFiles;
            if (done) {
                m_kind = kind;
                m_filled = 1;
            }
        }
    }
    if (m_names.size() >= 2)
        Sort();
}

bool FONT_NAME_LIST::Find(const char* name) const { return IndexOf(name) > 0; }

int FONT_NAME_LIST::IndexOf(const char* name) const {
    if (!name)
        return -1;
    // A linear scan, so it does not depend on the sort; of names equal but for case, the first
    // wins.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].CompareNoCase(name) == 0)
            return static_cast<int>(i) + 1;
    return -1;
}

void FONT_NAME_LIST::Sort() {
    // Being stable, the sort keeps names that differ only in case in the order they were added.
    std::stable_sort(m_names.begin(), m_names.end(),
                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

int FONT_NAME_LIST::AddFaceFiles() {
    CString directory = GetFaceDirectory();
    CString pattern = directory.IsEmpty() ? CString("*.fac") : directory + "\\*.fac";
    // The sorted file list: hidden, system, temporary files and folders are left out.
    FILE_LIST files(pattern, "", "", FILE_LIST_MASK);
    for (CString file = files.Next(); !file.IsEmpty(); file = files.Next())
        m_names.push_back(FacFileToFaceName(file));
    return 1;
}

void FONT_NAME_LIST::FillComboBox(void* combo) const {
    HWND window = static_cast<HWND>(combo);
    SendMessageA(window, CB_RESETCONTENT, 0, 0);
    for (const CString& name : m_names)
        SendMessageA(window, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(static_cast<const char*>(name)));
}

FONT_NAME_LIST& GetFontNameList() {
    static FONT_NAME_LIST* list = new FONT_NAME_LIST;  // lives as long as the program
    return *list;
}
