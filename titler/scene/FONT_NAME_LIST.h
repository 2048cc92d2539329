// FONT_NAME_LIST: the face names the pickers offer: installed TrueType families (kind 1), face
// files (kind 2) or both (kind 3). One global list decides which faces count as installed.
#pragma once
#include <afxstr.h>
#include <vector>

class FONT_NAME_LIST {
public:
    FONT_NAME_LIST() = default;
    // Fills at once with the kind.
    explicit FONT_NAME_LIST(int kind) { Fill(kind, 0); }

    // Refills when not filled, of another kind, or forced; sorts without regard to case.
    void Fill(int kind, int force);
    // Whether the list holds the name, without regard to case.
    bool Find(const char* name) const;
    // The 1-based index of the name without regard to case; -1 when absent.
    int IndexOf(const char* name) const;
    void Sort();
    // The names of the face files of the face directory, as face names; always succeeds.
    int AddFaceFiles();
    // CB_RESETCONTENT, then one CB_ADDSTRING per name.
    void FillComboBox(void* combo) const;

    std::vector<CString> m_names;
    int m_kind = 0;
    int m_filled = 0;
};

// The program's list of face names.
FONT_NAME_LIST& GetFontNameList();
