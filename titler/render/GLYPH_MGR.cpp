#include "render/GLYPH_MGR.h"

#include <algorithm>

GLYPH_DESC* GLYPH_MGR::ObtainGlyph(GLYPH_MGR* mgr, GLYPH_DESC* desc) {
    if (!mgr || !desc)
        return desc;
    for (size_t i = 0; i < mgr->m_held.size(); i++) {
        GLYPH_DESC* held = mgr->m_held[i];
        if (held == desc || held->Matches(desc)) {
            // Most recently used first.
            std::rotate(mgr->m_held.begin(), mgr->m_held.begin() + static_cast<long>(i),
                        mgr->m_held.begin() + static_cast<long>(i) + 1);
            return held;
        }
    }
    mgr->m_held.insert(mgr->m_held.begin(), KPTR<GLYPH_DESC>(desc));
    desc->m_managed = 1;
    return desc;
}

void GLYPH_MGR::ReleaseUnused(GLYPH_MGR* mgr) {
    if (!mgr)
        return;
    std::erase_if(mgr->m_held, [](const KPTR<GLYPH_DESC>& d) { return d->GetCount() <= 1; });
}

GLYPH_MGR* GetGlyphMgr() {
    static GLYPH_MGR mgr;
    return &mgr;
}
