/*
 * Answers glyph requests from a shared cache. A request passes from ObtainGlyph to GetGlyph, which
 * looks for an equal descriptor under the owner's disk entry, then under its memory entry, and
 * adopts the caller's descriptor when neither has one. Managed descriptors stand in m_lru, their
 * glyph sizes summed in m_total; Manage adds to both, and Unmanage takes out of both as well as
 * out of the owner entry. Uses are recorded as stamps, so code that depends on the order of m_lru
 * calls SortRecentlyUsed first. The end of the code picks the current manager and offers it to K
 * as commands and system variables.
 */
#include "render/GLYPH_MGR.h"

#include <afxapp.h>

#include <algorithm>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/TarsoStatus.h"
#include "lang/ARCHIVE.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "scene/FONT.h"

namespace {

// Flush is not entered again while it runs (a total that goes below 0 on the way flushes).
bool g_flushing = false;

GLYPH_MGR* g_currentGlyphMgr = nullptr;

// Moves pos on to the next entry, so a caller that wants to move the entry it got has to save pos
// beforehand.
GLYPH_DESC_LIST* Entry(const CPtrList& list, POSITION& pos) {
    return static_cast<GLYPH_DESC_LIST*>(list.GetNext(pos));
}

// The descriptors of an owner list, in list order.
std::vector<GLYPH_DESC*> DescsOf(const GLYPH_DESC_LIST* list) {
    // A snapshot of plain pointers, without references. It lets callers unmanage descriptors,
    // which changes the list, while they go through them.
    std::vector<GLYPH_DESC*> descs;
    if (KOBLIST* held = list->GetDescs())
        for (POSITION pos = held->GetHeadPosition(); pos;)
            if (auto* desc = dynamic_cast<GLYPH_DESC*>(held->GetNext(pos)))
                descs.push_back(desc);
    return descs;
}

void MoveEntryToHead(CPtrList& list, POSITION pos) {
    if (pos == list.GetHeadPosition())
        return;
    // The list holds plain pointers, so the reference taken in NewEntry simply stays with the
    // entry. The old position is invalid afterwards; callers stop their walk here.
    void* entry = list.GetAt(pos);
    list.RemoveAt(pos);
    list.AddHead(entry);
}

}  // namespace

// The 10 is the block size in which the lists allocate their nodes, not a limit on entries.
GLYPH_MGR::GLYPH_MGR() : m_disk(10), m_memory(10) {}

GLYPH_MGR::~GLYPH_MGR() {
    Flush();
    // Without this GetGlyphMgr would go on handing out a deleted manager; null makes it fall back
    // to the one made on first use.
    if (g_currentGlyphMgr == this)
        g_currentGlyphMgr = nullptr;
}

BOOL GLYPH_MGR::Tracing() const { return GetDebugOptions()->gm_trace != 0; }

int64_t GLYPH_MGR::GetCacheLimit() {
    const int size = GetDebugOptions()->cache_size;
    // Widened before multiplying: a cache_size of 3000 gives 3,000,000,000, more than a 32-bit int
    // holds.
    return size > 0 ? int64_t(size) * 1000000 : int64_t(5) * 1048576;
}

// Small working sets get half as much again, large ones just themselves, and those between a
// sloping line. So 20,000,000 gives 30,000,000, 30,000,000 gives about 36,498,656, and 50,000,000
// stays as it is.
int GLYPH_MGR::ComputeHeapLimit(int workingSet) {
    const int64_t w = workingSet;
    if (w >= 44040192)
        return workingSet;
    if (w <= 20971520)
        return static_cast<int>(w * 3 / 2);
    return static_cast<int>(19398656 + 0.57 * static_cast<double>(w));
}

// Switching on twice keeps the first value. Switching off clears it, so the next switch-on
// computes from the working set of that moment.
void GLYPH_MGR::EnableHeapLimit(int on) {
    if (!on)
        m_heapLimit = 0;
    else if (m_heapLimit == 0)
        m_heapLimit = ComputeHeapLimit(working_set_limit());
}

// Looks straight at the stored position instead of searching the list. This relies on m_lruPos
// being cleared or replaced whenever its node goes, since GetAt reads through it.
BOOL GLYPH_MGR::OnRecentlyUsed(const GLYPH_DESC* desc) const {
    return desc && desc->m_lruPos && m_lru.GetAt(desc->m_lruPos) == desc;
}

// ---- obtaining --------------------------------------------------------------------------------

void GLYPH_MGR::TraceDesc(const char* heading, const char* descLabel, const GLYPH_DESC* desc) const {
    debug_printf("%s", heading);
    if (desc->m_list)
        desc->m_list->Dump();
    debug_printf("%s", descLabel);
    desc->Dump();
    debug_printf("\n");
}

// Tries the cheapest way first: the descriptor itself, an equal managed one, the stored glyph, and
// only then a new one. The result may be another descriptor than the one passed in, so callers
// have to go on with what is returned.
GLYPH_DESC* GLYPH_MGR::ObtainGlyph(GLYPH_DESC* desc) {
    if (!desc)
        return nullptr;
    // This shortcut does not go through GetGlyph, so the use is not stamped and the descriptor
    // keeps its place in the order of use.
    if (desc->m_managed && desc->GetGlyph() && GLYPH_DESC::IsRendered(desc))
        return desc;
    GLYPH_DESC* d = GetGlyph(desc);
    // A glyph being rendered must not be begun a second time, and a failed one is not tried again.
    if (GLYPH_DESC::IsRendered(d) || d->IsRendering() || d->m_failed)
        return d;
    // A read that succeeds but leaves the glyph unrendered still goes on to CreateGlyph.
    if (d->ReadGlyphFromDisk() && GLYPH_DESC::IsRendered(d))
        return d;
    if (Tracing()) {
        debug_printf("   CREATING GLYPH - GLYPH DESC: ");
        d->Dump();
        debug_printf("\n");
    }
    d->CreateGlyph();
    return d;
}

GLYPH_DESC* GLYPH_MGR::GetGlyph(GLYPH_DESC* desc) {
    if (!desc)
        return nullptr;
    GLYPH_DESC_LIST* list = desc->m_list;
    const BOOL trace = Tracing();
    if (trace)
        TraceDesc("\nGLYPH MGR - GetGlyph:\n   OBJECT:  ", "   GLYPH DESC:   ", desc);
    GLYPH_DESC_LIST* entry = nullptr;
    GLYPH_DESC* found = nullptr;
    if (list && !list->GetFileName().IsEmpty()) {
        entry = FindOnDisk(list, 1);
        if (entry)
            found = entry->FindMatching(desc, trace);
    }
    if (!found && list) {
        // Replaces the disk entry found above. A descriptor adopted below therefore joins the
        // memory entry, even when its owner has a file.
        entry = FindInMemory(list, TRUE);
        if (entry)
            found = entry->FindMatching(desc, trace);
    }
    if (!found) {
        // Adopted. A descriptor without an owner list is managed on its own.
        if (entry) {
            desc->SetDiskSource(entry);
            entry->AddDesc(desc);
        }
        // Room is made before Manage puts the descriptor in m_lru, so neither pass can choose the
        // newcomer. Its own glyph is counted only afterwards, and the total may stand above the
        // limit until the next pass.
        ReleaseUnused();
        EnforceLimit();
        Manage(desc);
        if (trace)
            debug_printf("   GLYPH DESC GIVEN TO GLYPH MGR\n");
        found = desc;
    }
    if (OnRecentlyUsed(found))
        Touch(found);
    else
        Manage(found);  // a stored descriptor that was never registered
    if (found != desc && !GLYPH_DESC::IsRendered(found) && GLYPH_DESC::IsRendered(desc)) {
        // The caller's copy is already rendered and the managed one is not, so the glyph changes
        // hands instead of being rendered again. The local reference keeps it alive between
        // DetachGlyph and SetGlyph.
        KPTR<GLYPH> glyph = desc->GetGlyph();
        desc->DetachGlyph();
        found->SetGlyph(glyph);
    }
    return found;
}

void GLYPH_MGR::Touch(GLYPH_DESC* desc) {
    desc->m_lruStamp = ++m_clock;
    // A new highest stamp on the head leaves the order right; on any other member the list no
    // longer follows the stamps and has to be sorted before it is read.
    if (desc->m_lruPos != m_lru.GetHeadPosition())
        m_lruSorted = false;
}

void GLYPH_MGR::SortRecentlyUsed() {
    if (m_lruSorted)
        return;
    std::vector<GLYPH_DESC*> members;
    members.reserve(static_cast<size_t>(m_lru.GetCount()));
    for (POSITION pos = m_lru.GetHeadPosition(); pos;)
        members.push_back(static_cast<GLYPH_DESC*>(m_lru.GetNext(pos)));
    // Highest stamp first: members stamped 5, 9, 7 come out as 9, 7, 5.
    std::stable_sort(members.begin(), members.end(),
                     [](const GLYPH_DESC* a, const GLYPH_DESC* b) { return a->m_lruStamp > b->m_lruStamp; });
    // The members keep their references: only the order changes.
    m_lru.CObList::RemoveAll();
    // RemoveAll freed the old nodes, so every member needs its new position; OnRecentlyUsed would
    // otherwise read a freed one.
    for (GLYPH_DESC* desc : members)
        desc->m_lruPos = m_lru.AddTailUncounted(desc);
    m_lruSorted = true;
}

void GLYPH_MGR::Manage(GLYPH_DESC* desc) {
    // Keeps a glyph from being counted twice when a descriptor is offered again.
    if (OnRecentlyUsed(desc))
        return;
    // The newest stamp: at the head, the list's order stays what it was.
    desc->m_lruPos = m_lru.AddHead(desc);
    desc->m_lruStamp = ++m_clock;
    desc->m_managed = 1;
    // Unmanage later subtracts the size the glyph has then, so a change of size or a glyph gained
    // while managed has to reach m_total through AddMemory.
    if (desc->GetGlyph())
        AddMemory(desc->GetGlyph()->m_size);
}

// The entry returned belongs to m_memory and carries no reference for the caller. Moving it to the
// head makes owners in steady use quick to find in this linear search.
GLYPH_DESC_LIST* GLYPH_MGR::FindInMemory(GLYPH_DESC_LIST* list, BOOL create) {
    if (!list)
        return nullptr;
    for (POSITION pos = m_memory.GetHeadPosition(); pos;) {
        POSITION here = pos;
        GLYPH_DESC_LIST* entry = Entry(m_memory, pos);
        if (list->Matches(entry->GetOwner())) {
            MoveEntryToHead(m_memory, here);
            if (Tracing())
                debug_printf("   DYNAMIC OBJECT FOUND\n");
            return entry;
        }
    }
    return create ? NewEntry(m_memory, list, "   DUPED DYNAMIC OBJECT FOR GLMGR\n") : nullptr;
}

GLYPH_DESC_LIST* GLYPH_MGR::NewEntry(CPtrList& into, GLYPH_DESC_LIST* list, const char* trace) {
    GLYPH_DESC_LIST* entry = list->Dup();
    if (!entry)
        return nullptr;
    into.AddHead(entry);
    // This is the list's own reference; RemoveEntry or Flush gives it back.
    entry->AddRef();
    if (Tracing())
        debug_printf("%s", trace);
    return entry;
}

GLYPH_DESC* GLYPH_MGR::FindFixedInMemory(GLYPH_DESC_LIST* list) {
    // Even this lookup moves the matching entry to the head, but it never makes one.
    GLYPH_DESC_LIST* entry = FindInMemory(list, FALSE);
    return entry ? entry->FindFixed() : nullptr;
}

GLYPH_DESC_LIST* GLYPH_MGR::FindOnDisk(GLYPH_DESC_LIST* list, int tryReading) {
    if (!list)
        return nullptr;
    const CString name = list->GetFileName();
    if (name.IsEmpty())
        return nullptr;
    for (POSITION pos = m_disk.GetHeadPosition(); pos;) {
        POSITION here = pos;
        GLYPH_DESC_LIST* entry = Entry(m_disk, pos);
        // Both must agree: owners that name the same file but do not match each other get separate
        // entries.
        if (entry->GetFileName().CompareNoCase(name) == 0 && list->Matches(entry->GetOwner())) {
            MoveEntryToHead(m_disk, here);
            if (Tracing())
                debug_printf("   DISK OBJECT FOUND\n");
            return entry;
        }
    }
    if (tryReading == 1) {
        if (Tracing())
            debug_printf("   TRYING TO READ DISK OBJECT\n");
        GLYPH_DESC_LIST* read = list->ReadFromDisk();
        if (read && list->Matches(read->GetOwner())) {
            read->m_standsForFile = 1;
            if (Tracing())
                debug_printf("   SUCCESSFULLY READ DISK OBJECT\n");
            return read;
        }
    }
    // Also reached when reading was tried and gave nothing that matches, so a missing entry is
    // made either way, unless the owner cannot be duplicated.
    return NewEntry(m_disk, list, "   DUPED DISK OBJECT FOR GLMGR\n");
}

void GLYPH_MGR::AddStyleGlyphs(CArchive& ar, GLYPH_DESC_LIST* list, int hasGlyphs) {
    if (!list)
        return;
    // The old entry has to go first. FindOnDisk would otherwise return it with its descriptors
    // still in it, and LoadDescs needs an empty list.
    ReleaseFile(list->GetFileName());
    GLYPH_DESC_LIST* entry = FindOnDisk(list, 0);
    if (!entry)
        return;
    entry->m_standsForFile = 1;
    if (!hasGlyphs)
        return;
    entry->m_storedLoaded = 1;
    entry->LoadDescs(ar);
    // The entry lives through the registration even when the limit evicts what was registered.
    entry->AddRef();
    // The style file's path as the font keeps it.
    auto* font = dynamic_cast<FONT*>(entry->GetOwner());
    for (GLYPH_DESC* desc : DescsOf(entry)) {
        // Ends the registration at the first descriptor of another kind. Those from there on stay
        // in the entry unregistered, and GetGlyph manages one when a request matches it.
        if (desc->GetTag() != GLYPH_DESC_TAG_LETTER)
            break;
        ReleaseUnused();
        EnforceLimit();
        desc->SetDiskSource(entry);
        if (font)
            desc->m_sourcePath = font->m_name;
        Manage(desc);
    }
    entry->Release();
}

// Unlike GetGlyph, this looks for no equal descriptor and makes no room under the limit; it only
// enters desc, with or without an owner list.
void GLYPH_MGR::Adopt(GLYPH_DESC* desc, GLYPH_DESC_LIST* list) {
    if (!desc || OnRecentlyUsed(desc))
        return;
    if (list) {
        desc->SetDiskSource(list);
        list->AddDesc(desc);
    }
    Manage(desc);
}

// ---- letting go ------------------------------------------------------------------------------

void GLYPH_MGR::AddMemory(int bytes) {
    // Summed in 64 bits and then clamped, so 2,147,483,000 plus 1,000 stops at 2,147,483,647
    // instead of wrapping round to a negative total.
    const int64_t total = int64_t(m_total) + bytes;
    m_total = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total < INT32_MIN ? INT32_MIN : total);
    // Callers must reckon with everything being unmanaged when this returns. During a flush the
    // nested call does nothing, and the running flush sets the total to 0 at its end.
    if (m_total < 0)
        Flush();
}

// An entry in neither list is left alone, so the list's reference is released only once. The
// release may be the last, and the entry must not be used after it without a reference of one's
// own.
void GLYPH_MGR::RemoveEntry(GLYPH_DESC_LIST* entry) {
    for (CPtrList* list : {&m_memory, &m_disk})
        if (POSITION pos = list->Find(entry)) {
            list->RemoveAt(pos);
            entry->Release();
            return;
        }
}

void GLYPH_MGR::Unmanage(GLYPH_DESC* desc) {
    if (!desc)
        return;
    const bool wasManaged = desc->m_managed != 0;
    // Cleared before AddMemory: if that flushes, the nested Unmanage of this same descriptor sees
    // it as no longer managed and does not subtract its size again.
    desc->m_managed = 0;
    if (GLYPH* glyph = wasManaged ? desc->GetGlyph() : nullptr) {
        // A flush inside AddMemory can drop both of the manager's references, and the test below
        // still reads the descriptor.
        KPTR<GLYPH_DESC> keep = desc;
        AddMemory(-glyph->m_size);
        // A flush on the way has unmanaged it already.
        if (!desc->m_lruPos && !desc->m_listPos)
            return;
    }
    GLYPH_DESC_LIST* list = desc->m_list;
    if (Tracing())
        TraceDesc("   UNMANAGE GLYPH DESC:     OBJECT:  ", "     GLYPH DESC:   ", desc);
    // Held here, so the count that tells whether only the owner list keeps the owner is one more.
    KPTR<KOBJ> owner = list ? list->GetOwner() : nullptr;
    // Taken out of the owner list first, while the reference in m_lru still keeps a registered
    // descriptor alive for the lines below.
    if (list)
        list->RemoveDesc(desc);
    if (OnRecentlyUsed(desc)) {
        POSITION pos = desc->m_lruPos;
        // Cleared before the node goes, because the descriptor may no longer exist once RemoveAt
        // returns.
        desc->m_lruPos = nullptr;
        m_lru.RemoveAt(pos);  // may free the descriptor
    }
    // Two means the reference held here and the entry's own in its list. Any further holder makes
    // it three or more, and the entry stays.
    if (list && owner && owner->GetCount() == 2)
        RemoveEntry(list);
}

void GLYPH_MGR::UnmanageAll() {
    SortRecentlyUsed();
    // The starting count bounds the loop, and the second test ends it early when a flush on the
    // way has emptied the list.
    for (int n = static_cast<int>(m_lru.GetCount()); n > 0 && m_lru.GetCount(); n--)
        Unmanage(static_cast<GLYPH_DESC*>(m_lru.GetTail()));
}

int GLYPH_MGR::Evict(GLYPH_DESC* desc) {
    // Up to two references can be the manager's own, one in m_lru and one in the owner list; a
    // third shows that the descriptor is in use elsewhere.
    if (!OnRecentlyUsed(desc) || desc->GetCount() > 2)
        return 0;
    Unmanage(desc);
    return 1;
}

void GLYPH_MGR::ReleaseUnused() {
    // Collected first, because Unmanage takes nodes out of the list being walked.
    std::vector<GLYPH_DESC*> unused;
    for (POSITION pos = m_lru.GetHeadPosition(); pos;) {
        auto* desc = static_cast<GLYPH_DESC*>(m_lru.GetNext(pos));
        // A descriptor with no glyph at all stays, such as a stored one waiting to be read back on
        // first use.
        if (desc->GetGlyph() && !desc->GetGlyph()->m_complete && desc->GetCount() <= 2)
            unused.push_back(desc);
    }
    for (GLYPH_DESC* desc : unused)
        if (OnRecentlyUsed(desc))
            Unmanage(desc);
}

int GLYPH_MGR::EnforceLimit() {
    const int64_t limit = GetCacheLimit();
    if (limit >= m_total)
        return 0;
    // Unfinished glyphs go first, which may already be enough. Dropping them does not count in the
    // answer, so 0 can come back although the total fell.
    ReleaseUnused();
    SortRecentlyUsed();
    int evicted = 0;
    while (m_total > limit && m_lru.GetCount()) {
        GLYPH_DESC* victim = nullptr;
        // At most one full round. With A, B, C and C held elsewhere, C moves to the head, B is the
        // next tail and is evicted, and C, A remain.
        for (int tries = static_cast<int>(m_lru.GetCount()); tries > 0; tries--) {
            auto* tail = static_cast<GLYPH_DESC*>(m_lru.GetTail());
            if (tail->GetCount() <= 2 && !tail->IsFromStyleFile() && !tail->IsPinned()) {
                victim = tail;
                break;
            }
            // A spared descriptor gets the newest stamp along with the head, so the list stays in
            // stamp order and needs no new sort. The move gives it a new position, which has to be
            // stored.
            tail->m_lruPos = m_lru.MoveToHeadAt(tail->m_lruPos);
            tail->m_lruStamp = ++m_clock;
        }
        // A whole round found nothing that may go, so the total stays above the limit; without
        // this the loop would never end.
        if (!victim)
            break;
        Unmanage(victim);
        evicted = 1;
    }
    return evicted;
}

void GLYPH_MGR::Flush() {
    if (g_flushing)
        return;
    g_flushing = true;
    try {
        // Descriptors go before the entries, because Unmanage works through the owner list of each
        // one.
        UnmanageAll();
        std::vector<GLYPH_DESC_LIST*> entries;
        for (CPtrList* list : {&m_disk, &m_memory}) {
            for (POSITION pos = list->GetHeadPosition(); pos;)
                entries.push_back(Entry(*list, pos));
            // Both lists are emptied before any entry is released, so nothing that happens during
            // a release can find an entry in them that is about to go.
            list->RemoveAll();
        }
        for (GLYPH_DESC_LIST* entry : entries)
            entry->Release();
        for (POSITION pos = m_lru.GetHeadPosition(); pos;) {
            auto* desc = static_cast<GLYPH_DESC*>(m_lru.GetNext(pos));
            // RemoveAll frees the nodes, so a descriptor that lives on elsewhere must not keep its
            // position.
            desc->m_lruPos = nullptr;
            desc->m_managed = 0;
        }
        m_lru.RemoveAll();
        m_total = 0;
    } catch (...) {
        // Left set, the flag would turn every later flush into a no-op.
        g_flushing = false;
        throw;
    }
    g_flushing = false;
}

template <class Pred>
void GLYPH_MGR::ReleaseEntries(Pred wanted) {
    // All entries are chosen before the first one goes, since removing one changes the lists being
    // walked.
    std::vector<GLYPH_DESC_LIST*> entries;
    for (CPtrList* list : {&m_memory, &m_disk})
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            GLYPH_DESC_LIST* entry = Entry(*list, pos);
            if (wanted(entry))
                entries.push_back(entry);
        }
    // Held through the unmanaging, so that the last descriptor's going does not take the entry.
    for (GLYPH_DESC_LIST* entry : entries)
        entry->AddRef();
    for (GLYPH_DESC_LIST* entry : entries) {
        for (GLYPH_DESC* desc : DescsOf(entry))
            if (entry->HoldsDesc(desc))
                Unmanage(desc);
        // Does nothing when a flush has already taken the entry out; the reference added above
        // keeps it valid until the Release that follows.
        RemoveEntry(entry);
        entry->Release();
    }
}

// A file named in another case is the same file: kept by its exact spelling only, its old entry
// would be the one FindOnDisk (which ignores case) hands the next load of that file.
void GLYPH_MGR::ReleaseFile(const CString& path) {
    ReleaseEntries([&](GLYPH_DESC_LIST* entry) { return entry->GetFileName().CompareNoCase(path) == 0; });
}

void GLYPH_MGR::ReleaseFont(const CString& faceName) {
    ReleaseEntries([&](GLYPH_DESC_LIST* entry) {
        auto* font = dynamic_cast<FONT*>(entry->GetOwner());
        // Entries whose owner is no font are passed over; font entries go from the memory list and
        // the disk list alike.
        return font && font->m_typeface.CompareNoCase(faceName) == 0;
    });
}

void GLYPH_MGR::ReleaseMatching(const KOBJ* owner) {
    // The entry is asked about the owner, the reverse of the lookups, so the caller needs only the
    // object and no descriptor list.
    ReleaseEntries([&](GLYPH_DESC_LIST* entry) { return entry->Matches(owner); });
}

// ---- checks and dumps -------------------------------------------------------------------------

int GLYPH_MGR::CheckConsistency() {
    int reports = 0;
    int64_t sum = 0;
    for (CPtrList* list : {&m_memory, &m_disk}) {
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            GLYPH_DESC_LIST* entry = Entry(*list, pos);
            if (!entry->GetDescs())
                break;
            for (GLYPH_DESC* desc : DescsOf(entry)) {
                if (GLYPH* glyph = desc->GetGlyph()) {
                    // Sizes are measured afresh, so a glyph that grew unreported shows in the sum:
                    // glyphs of 5,200 bytes against a total of 5,000 make one finding.
                    glyph->UpdateSize();
                    sum += glyph->m_size;
                }
                if (!OnRecentlyUsed(desc)) {
                    k_message("GLYPH DESC NOT FOUND IN LRU LIST!!!");
                    reports++;
                }
                if (entry->GetOwner() != desc->m_owner.Get() || desc->m_list != entry) {
                    k_message(" GMO PTR:       0x0%x,   GMO BACK PTR:       0x0%x\n",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(entry)),
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(desc->m_list)));
                    k_message(" KOBJ PTR:      0x0%x,   KOBJ BACK PTR:      0x0%x\n",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(entry->GetOwner())),
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(desc->m_owner.Get())));
                    reports++;
                }
            }
        }
    }
    if (sum != m_total) {
        k_message("TOTAL GLYPH MEM USED = %d;  GLYPH MGR SAYS %d", static_cast<int>(sum), m_total);
        reports++;
    }
    // Flushed only after all checks, since a flush empties the lists they walk.
    if (reports)
        Flush();
    return reports;
}

void GLYPH_MGR::DumpLists() const {
    for (const CPtrList* list : {&m_disk, &m_memory})
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            GLYPH_DESC_LIST* entry = Entry(*list, pos);
            entry->Dump();
            int memory = 0;
            bool missing = false;
            for (GLYPH_DESC* desc : DescsOf(entry)) {
                if (desc->GetGlyph())
                    memory += desc->GetGlyph()->m_size;
                // One missing descriptor is enough for the entry's single warning line; stored
                // ones never registered count as missing too.
                missing = missing || !OnRecentlyUsed(desc);
            }
            debug_printf("     %d glyph descriptors   ", entry->CountDescs());
            debug_printf("   Glyph Memory: %d\n", memory);
            if (missing)
                debug_printf(" NOT FOUND IN LRU LIST!!!\n");
        }
}

// ---- the application's manager and its K face ---------------------------------------------------

GLYPH_MGR* GetGlyphMgr() {
    if (!g_currentGlyphMgr) {
        // Lives to the end of the process: descriptors may be let go of while it ends.
        static GLYPH_MGR* const first = new GLYPH_MGR;
        g_currentGlyphMgr = first;
    }
    return g_currentGlyphMgr;
}

// Only the pointer changes: the previous manager is neither flushed nor deleted. Null comes back
// when none was current yet.
GLYPH_MGR* SetGlyphMgr(GLYPH_MGR* manager) {
    GLYPH_MGR* previous = g_currentGlyphMgr;
    g_currentGlyphMgr = manager;
    return previous;
}

GLYPH_DESC* GlyphMgrGetGlyph(GLYPH_MGR* manager, GLYPH_DESC* desc) {
    // Without a manager the descriptor is its own answer, uncached.
    return manager ? manager->GetGlyph(desc) : desc;
}

namespace {

int cmd_cacheclear() {
    // The wait cursor lasts until the function returns, so it covers the flush and both status
    // messages.
    CWaitCursor wait;
    CString text;
    load_string(text, 2303);
    StatusPrintf("%s", static_cast<const char*>(text));
    GetGlyphMgr()->Flush();
    load_string(text, 2304);
    StatusPrintf("%s", static_cast<const char*>(text));
    return 0;
}

// The lists are written to the debug trace.
int cmd_glyphmgrdump() {
    GetGlyphMgr()->DumpLists();
    return 0;
}

int cmd_heapdump() { return 0; }

int CacheUsedGet(KVAL* v, SYSVAR_DESC*) {
    kval_set_int(GetGlyphMgr()->GetTotal(), v);
    return 1;
}
int CacheMaxGet(KVAL* v, SYSVAR_DESC*) {
    const int64_t limit = GLYPH_MGR::GetCacheLimit();
    // K receives a 32-bit integer: a cache_size of 3000 reads as 2,147,483,647, while eviction
    // goes on using the full limit.
    kval_set_int(static_cast<int32_t>(limit > INT32_MAX ? INT32_MAX : limit), v);
    return 1;
}
int HeapMaxGet(KVAL* v, SYSVAR_DESC*) {
    kval_set_int(GetGlyphMgr()->GetHeapLimit(), v);
    return 1;
}

// The table is handed over without a count, so the row of nulls has to stay last.
const K_BINDING kGlyphMgrBindings[] = {{"cacheclear", nullptr, nullptr, cmd_cacheclear},
                                       {"glyphmgrdump", nullptr, nullptr, cmd_glyphmgrdump},
                                       {"heapdump", nullptr, nullptr, cmd_heapdump},
                                       {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_glyph_mgr_commands() {
    k_plug_commands(kGlyphMgrBindings);
    k_plug_sysvar("glyph_cache_used", CacheUsedGet, nullptr, nullptr);
    k_plug_sysvar("glyph_cache_max", CacheMaxGet, nullptr, nullptr);
    k_plug_sysvar("heap_max", HeapMaxGet, nullptr, nullptr);
}
