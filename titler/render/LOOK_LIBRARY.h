// LOOK_LIBRARY: the program's 320 built-in looks, kept as K command text and turned into looks on
// first use. Each row has a name (a message of the language library) and one look command; the
// rows come in families of eight. Callers always get copies.
#pragma once
#include <afx.h>

#include "lang/KPTR.h"
#include "render/LOOK.h"

class LOOK_LIBRARY {
public:
    static constexpr int kCount = 320;

    LOOK_LIBRARY() = default;
    ~LOOK_LIBRARY() { Clear(); }
    LOOK_LIBRARY(const LOOK_LIBRARY&) = delete;
    LOOK_LIBRARY& operator=(const LOOK_LIBRARY&) = delete;

    int GetCount() const { return kCount; }
    // The cached look of the row, made from its text on first use; none outside the rows or when
    // the text gives no look.
    LOOK* GetCached(int index);
    // A copy of the cached look, or none.
    LOOK* GetLook(int index);
    // Message 4001 + index; a name id of -1 is message 2516, 0 an empty name.
    CString GetName(int index) const;
    // A copy of the first row whose name is exactly the given one (case counts), or none.
    LOOK* FindByName(const char* name);
    // The first row whose cached look the given one calls equal (IsEqual) or alike (Equals); -1.
    int FindEqual(const LOOK* look);
    int FindSimilar(const LOOK* look);
    // Lets go of every cached look.
    void Clear();

    // The row table: the name id and the look command of each row.
    static int GetRowNameId(int index);
    static const char* GetRowText(int index);

private:
    int FindFirst(const LOOK* look, BOOL (KOBJ::*test)(const KOBJ*) const);
    KPTR<LOOK> m_cache[kCount];
};

// The library the main frame installed (one is made on first use until then); null lets go.
LOOK_LIBRARY* GetLookLibrary();
void SetLookLibrary(LOOK_LIBRARY* library);
