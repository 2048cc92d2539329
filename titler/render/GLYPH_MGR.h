// GLYPH_MGR: the application's glyph manager. So far the least form the nodes need: it hands out
// its own copy of a description equal to one asked for, adopting the description when it holds
// none, and lets go of the ones nobody else holds.
#pragma once
#include <vector>

#include "lang/KPTR.h"
#include "render/GLYPH_DESC.h"

class GLYPH_MGR {
public:
    // The held description that matches desc, or desc itself, now held.
    static GLYPH_DESC* ObtainGlyph(GLYPH_MGR* mgr, GLYPH_DESC* desc);
    // Lets go of every description only the manager holds.
    static void ReleaseUnused(GLYPH_MGR* mgr);
    int Count() const { return static_cast<int>(m_held.size()); }

private:
    std::vector<KPTR<GLYPH_DESC>> m_held;
};

GLYPH_MGR* GetGlyphMgr();
