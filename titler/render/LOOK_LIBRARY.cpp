/*
 * Keeps a fixed table of named looks as command text and turns a row into a look the first time it
 * is asked for. Lookups by number, by name and by comparison all go through the row table, and
 * GetCached fills the one cache they share. GetLook and FindByName hand out clones, while
 * GetCached hands out the cached object itself: a change made to that one would show in each later
 * clone. A process-wide pointer chooses the library in use.
 */
#include "render/LOOK_LIBRARY.h"

#include <memory>

#include "app/TARSO_EXCEPTION.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"

namespace {

struct LOOK_ROW {
    int32_t nameId;
    const char* text;
};

// The built-in looks, in row order (row i is named by message 4001 + i).
const LOOK_ROW kRows[LOOK_LIBRARY::kCount] = {
#include "render/LookLibraryRows.inc"
};

LOOK_LIBRARY* g_installed = nullptr;

}  // namespace

int LOOK_LIBRARY::GetRowNameId(int index) { return index >= 0 && index < kCount ? kRows[index].nameId : 0; }

const char* LOOK_LIBRARY::GetRowText(int index) { return index >= 0 && index < kCount ? kRows[index].text : nullptr; }

LOOK* LOOK_LIBRARY::GetCached(int index) {
    if (index < 0 || index >= kCount)
        return nullptr;
    KPTR<LOOK>& slot = m_cache[index];
    if (!slot) {
        // A row that fails leaves its slot empty, so its text is evaluated again at the next call.
        try {
            KVAL* result = eval_command_text(kRows[index].text);
            slot = result && result->type == KV_OBJ ? dynamic_cast<LOOK*>(result->Object()) : nullptr;
        } catch (TARSO_EXCEPTION* e) {
            // A row that does not make a look gives none.
            e->Delete();
            slot = nullptr;
        }
    }
    return slot;
}

LOOK* LOOK_LIBRARY::GetLook(int index) { return LOOK::Clone(GetCached(index)); }

CString LOOK_LIBRARY::GetName(int index) const {
    CString name;
    const int id = GetRowNameId(index);
    if (id == -1)
        load_string(name, 2516);
    else if (id != 0)
        load_string(name, static_cast<UINT>(id));
    return name;
}

LOOK* LOOK_LIBRARY::FindByName(const char* name) {
    if (!name)
        return nullptr;
    for (int i = 0; i < kCount; i++)
        if (GetName(i) == name)
            return GetLook(i);
    return nullptr;
}

int LOOK_LIBRARY::FindFirst(const LOOK* look, BOOL (KOBJ::*test)(const KOBJ*) const) {
    if (!look)
        return -1;
    // Rows are made as the search reaches them, so a search without a match evaluates every row
    // not yet cached.
    for (int i = 0; i < kCount; i++)
        if (LOOK* cached = GetCached(i); cached && (look->*test)(cached))
            return i;
    return -1;
}

int LOOK_LIBRARY::FindEqual(const LOOK* look) { return FindFirst(look, &KOBJ::IsEqual); }

int LOOK_LIBRARY::FindSimilar(const LOOK* look) { return FindFirst(look, &KOBJ::Equals); }

void LOOK_LIBRARY::Clear() {
    for (KPTR<LOOK>& slot : m_cache)
        slot = nullptr;
}

LOOK_LIBRARY* GetLookLibrary() {
    static std::unique_ptr<LOOK_LIBRARY> made;
    if (!g_installed) {
        // The fallback stays in its static pointer while another library is installed, so
        // SetLookLibrary(nullptr) brings the same one back with its cache.
        if (!made)
            made = std::make_unique<LOOK_LIBRARY>();
        g_installed = made.get();
    }
    return g_installed;
}

void SetLookLibrary(LOOK_LIBRARY* library) { g_installed = library; }
