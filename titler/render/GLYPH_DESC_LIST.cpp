#include "render/GLYPH_DESC_LIST.h"

#include <vector>

#include "lang/KOBLIST.h"
#include "lang/KStrings.h"
#include "render/GLYPH_DESC.h"

GLYPH_DESC_LIST::~GLYPH_DESC_LIST() {
    if (!m_descs)
        return;
    for (POSITION pos = m_descs->GetHeadPosition(); pos;)
        if (auto* desc = dynamic_cast<GLYPH_DESC*>(m_descs->GetNext(pos)))
            desc->m_listPos = nullptr;
    m_index.clear();
    delete m_descs;
}

KOBLIST& GLYPH_DESC_LIST::Descs() {
    if (!m_descs)
        m_descs = new KOBLIST;
    return *m_descs;
}

int GLYPH_DESC_LIST::CountDescs() const { return m_descs ? static_cast<int>(m_descs->GetCount()) : 0; }

void GLYPH_DESC_LIST::Index(GLYPH_DESC* desc) {
    desc->m_matchKey = desc->GetMatchKey();
    m_index.emplace(desc->m_matchKey, desc);
}

void GLYPH_DESC_LIST::Unindex(GLYPH_DESC* desc) {
    auto [first, last] = m_index.equal_range(desc->m_matchKey);
    for (auto it = first; it != last; ++it)
        if (it->second == desc) {
            m_index.erase(it);
            return;
        }
}

void GLYPH_DESC_LIST::AddDesc(GLYPH_DESC* desc) {
    if (!desc)
        return;
    desc->m_listPos = Descs().AddHead(desc);
    desc->m_listStamp = ++m_headStamp;
    Index(desc);
}

void GLYPH_DESC_LIST::LoadDescs(CArchive& ar) {
    KOBLIST& descs = Descs();
    POSITION before = descs.GetTailPosition();
    // What a partial load read stays in the list (the list holds it) and is indexed all the same.
    auto indexLoaded = [&] {
        POSITION pos = before;
        if (pos)
            descs.GetNext(pos);
        else
            pos = descs.GetHeadPosition();
        while (pos) {
            POSITION here = pos;
            if (auto* desc = dynamic_cast<GLYPH_DESC*>(descs.GetNext(pos))) {
                desc->m_listPos = here;
                desc->m_listStamp = --m_tailStamp;
                Index(desc);
            }
        }
    };
    try {
        descs.Serialize(ar);
    } catch (...) {
        indexLoaded();
        throw;
    }
    indexLoaded();
}

BOOL GLYPH_DESC_LIST::HoldsDesc(const GLYPH_DESC* desc) const {
    if (!desc || !m_descs || !desc->m_listPos)
        return FALSE;
    return m_descs->GetAt(desc->m_listPos) == desc;
}

BOOL GLYPH_DESC_LIST::RemoveDesc(GLYPH_DESC* desc) {
    if (!HoldsDesc(desc))
        return FALSE;
    Unindex(desc);
    POSITION pos = desc->m_listPos;
    desc->m_listPos = nullptr;
    m_descs->RemoveAt(pos);
    return TRUE;
}

void GLYPH_DESC_LIST::MoveDescToHead(GLYPH_DESC* desc) {
    if (!HoldsDesc(desc))
        return;
    desc->m_listPos = m_descs->MoveToHeadAt(desc->m_listPos);
    desc->m_listStamp = ++m_headStamp;
}

GLYPH_DESC* GLYPH_DESC_LIST::FindMatching(const GLYPH_DESC* desc, BOOL trace) {
    if (!desc || m_index.empty())
        return nullptr;
    GLYPH_DESC* found = nullptr;
    auto [first, last] = m_index.equal_range(desc->GetMatchKey());
    for (auto it = first; it != last; ++it)
        if ((!found || it->second->m_listStamp > found->m_listStamp) && it->second->Matches(desc))
            found = it->second;
    if (!found)
        return nullptr;
    MoveDescToHead(found);
    if (trace)
        debug_printf("   GLYPH DESC FOUND\n");
    return found;
}

GLYPH_DESC* GLYPH_DESC_LIST::FindFixed() const {
    if (!m_descs)
        return nullptr;
    for (POSITION pos = m_descs->GetHeadPosition(); pos;) {
        auto* desc = dynamic_cast<GLYPH_DESC*>(m_descs->GetNext(pos));
        if (desc && desc->IsFixed())
            return desc;
    }
    return nullptr;
}

void GLYPH_DESC_LIST::ListDump() const {
    KOBJ* owner = ListOwner();
    debug_printf(" %s (0x0%x) ", owner ? static_cast<const char*>(owner->GetClassName()) : "(none)",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(owner)));
}

BOOL GLYPH_DESC_LIST::ListMatches(const KOBJ* owner) const {
    KOBJ* own = ListOwner();
    return own && owner && own->Equals(owner);
}

void GLYPH_DESC_LIST::ListAddRef() { KOBJ::IncrementCount(ListOwner()); }

void GLYPH_DESC_LIST::ListRelease() { KOBJ::DecrementCount(ListOwner()); }
