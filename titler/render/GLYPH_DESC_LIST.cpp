/*
 * Keeps an owner's descriptors in a list that holds them and in a hash index of plain pointers, so
 * that a match is sought among those with the same key instead of in the whole list. Adding,
 * loading and removing must keep the list, the index and each descriptor's m_listPos in step. How
 * recently a descriptor was used is told by its m_listStamp, not by its place in the list.
 */
#include "render/GLYPH_DESC_LIST.h"

#include <vector>

#include "lang/KOBLIST.h"
#include "lang/KStrings.h"
#include "render/GLYPH_DESC.h"

GLYPH_DESC_LIST::~GLYPH_DESC_LIST() {
    if (!m_descs)
        return;
    // A descriptor held elsewhere outlives the list, and a position left in it would point into
    // freed memory.
    for (POSITION pos = m_descs->GetHeadPosition(); pos;)
        if (auto* desc = dynamic_cast<GLYPH_DESC*>(m_descs->GetNext(pos)))
            desc->m_listPos = nullptr;
    m_index.Clear();
    delete m_descs;
}

KOBLIST& GLYPH_DESC_LIST::Descs() {
    if (!m_descs)
        m_descs = new KOBLIST;
    return *m_descs;
}

int GLYPH_DESC_LIST::CountDescs() const { return m_descs ? static_cast<int>(m_descs->GetCount()) : 0; }

void GLYPH_DESC_LIST::INDEX::Grow() {
    std::vector<SLOT> old;
    old.swap(m_slots);
    // Sizes are powers of two, as the probes wrap with a mask. m_shift ends at 64 less the size's
    // base-two logarithm: 60 for 16 slots.
    const size_t size = old.empty() ? 16 : old.size() * 2;
    m_slots.assign(size, SLOT{});
    m_shift = 64;
    for (size_t s = size; s > 1; s >>= 1)
        m_shift--;
    // Insert counts each member again. It cannot come back into Grow from here, as the doubled
    // table is far below its limit.
    m_used = 0;
    for (const SLOT& slot : old)
        if (slot.desc)
            Insert(slot.key, slot.desc);
}

void GLYPH_DESC_LIST::INDEX::Insert(uint64_t key, GLYPH_DESC* desc) {
    // At most three quarters full: 16 slots take 12 members and the 13th doubles them. The empty
    // slots that remain are what ends every probe loop. An empty table grows here too, before Home
    // is used.
    if ((m_used + 1) * 4 > m_slots.size() * 3)
        Grow();
    size_t i = Home(key);
    while (m_slots[i].desc)
        i = (i + 1) & (m_slots.size() - 1);
    m_slots[i] = SLOT{key, desc};
    m_used++;
}

void GLYPH_DESC_LIST::INDEX::Erase(uint64_t key, const GLYPH_DESC* desc) {
    if (m_slots.empty())
        return;
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(key);
    // The key only gives the starting slot; the pointer decides, since several members may share a
    // key.
    while (m_slots[i].desc && m_slots[i].desc != desc)
        i = (i + 1) & mask;
    if (!m_slots[i].desc)
        return;
    // Later members of the run move back, so that every probe still reaches its own.
    for (size_t j = (i + 1) & mask; m_slots[j].desc; j = (j + 1) & mask) {
        const size_t home = Home(m_slots[j].key);
        // A member stays if its home lies after the hole i and up to its own slot j, counted round
        // the end. With i = 3 and j = 5, home 3 moves and home 4 stays. With i = 14 and j = 1 of
        // 16 slots, home 14 moves while 15 and 0 stay.
        const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
        if (movable) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = SLOT{};
    m_used--;
}

void GLYPH_DESC_LIST::INDEX::Clear() {
    m_slots.clear();
    m_used = 0;
    m_shift = 64;
}

void GLYPH_DESC_LIST::Index(GLYPH_DESC* desc) {
    // The key is kept as it was indexed, so that Unindex starts from the right slot even if the
    // raster has changed since.
    desc->m_matchKey = desc->GetMatchKey();
    m_index.Insert(desc->m_matchKey, desc);
}

void GLYPH_DESC_LIST::Unindex(GLYPH_DESC* desc) { m_index.Erase(desc->m_matchKey, desc); }

void GLYPH_DESC_LIST::AddDesc(GLYPH_DESC* desc) {
    if (!desc)
        return;
    desc->m_listPos = Descs().AddHead(desc);
    desc->m_listStamp = ++m_headStamp;
    Index(desc);
}

void GLYPH_DESC_LIST::LoadDescs(CArchive& ar) {
    KOBLIST& descs = Descs();
    // Loading appends, so the new members start after this tail, or at the head if the list was
    // empty (null).
    POSITION before = descs.GetTailPosition();
    // What a partial load read stays in the list (the list holds it) and is indexed all the same.
    // A descriptor the file names twice is kept once: the list holds each member once.
    auto indexLoaded = [&] {
        POSITION pos = before;
        if (pos)
            descs.GetNext(pos);
        else
            pos = descs.GetHeadPosition();
        while (pos) {
            // GetNext moves pos on first, so removing the node at here does not disturb the walk.
            POSITION here = pos;
            auto* desc = dynamic_cast<GLYPH_DESC*>(descs.GetNext(pos));
            if (!desc)
                continue;
            if (desc->m_listPos) {
                descs.RemoveAt(here);
                continue;
            }
            desc->m_listPos = here;
            // Each loaded descriptor gets a lower stamp than the one before it, so the file's
            // order reads as most recent first.
            desc->m_listStamp = --m_tailStamp;
            Index(desc);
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
    // The index entry and the position go first, because RemoveAt may let go of the last reference
    // and destroy the descriptor.
    Unindex(desc);
    POSITION pos = desc->m_listPos;
    desc->m_listPos = nullptr;
    m_descs->RemoveAt(pos);
    return TRUE;
}

void GLYPH_DESC_LIST::MoveDescToHead(GLYPH_DESC* desc) {
    if (desc && desc->m_listPos)
        desc->m_listStamp = ++m_headStamp;
}

GLYPH_DESC* GLYPH_DESC_LIST::FindMatching(const GLYPH_DESC* desc, BOOL trace) {
    if (!desc || m_index.Empty())
        return nullptr;
    GLYPH_DESC* found = nullptr;
    m_index.ForEach(desc->GetMatchKey(), [&](GLYPH_DESC* member) {
        // The stamp is compared first, which spares older members the costlier Matches. The member
        // is the left side, so its mode decides which requests it serves.
        if ((!found || member->m_listStamp > found->m_listStamp) && member->Matches(desc))
            found = member;
    });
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
    // Being fixed is no part of the key, so the whole list is walked. Unlike FindMatching, this
    // leaves the stamps alone.
    GLYPH_DESC* found = nullptr;
    for (POSITION pos = m_descs->GetHeadPosition(); pos;) {
        auto* desc = dynamic_cast<GLYPH_DESC*>(m_descs->GetNext(pos));
        if (desc && (!found || desc->m_listStamp > found->m_listStamp) && desc->IsFixed())
            found = desc;
    }
    return found;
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

// References to the list are counted on its owner, so holding the list keeps the owner alive.
void GLYPH_DESC_LIST::ListAddRef() { KOBJ::IncrementCount(ListOwner()); }

void GLYPH_DESC_LIST::ListRelease() { KOBJ::DecrementCount(ListOwner()); }
