// GLYPH_MGR: the program's one cache of rendered glyphs. Owners ask it for the descriptor that
// matches what they want drawn; equal requests from different letters, documents and views then
// share one glyph. Descriptors are kept most recently used first, their glyphs' memory counted
// against a limit, and the least recently used dropped beyond it. Descriptors stored in style
// files are known by their file, so that a glyph can be read back instead of rendered again.
//
// Owner lists (duplicates of owners, made for the manager) stand either for a file (the disk
// list) or for nothing but memory (the memory list); each holds the managed descriptors of its
// owner. Only the user-interface thread uses the manager.
#pragma once
#include <afxcoll.h>

#include <cstdint>

#include "lang/KOBLIST.h"
#include "render/GLYPH_DESC.h"
#include "render/GLYPH_DESC_LIST.h"

class GLYPH_MGR {
public:
    GLYPH_MGR();
    // Flushed first.
    ~GLYPH_MGR();
    GLYPH_MGR(const GLYPH_MGR&) = delete;
    GLYPH_MGR& operator=(const GLYPH_MGR&) = delete;

    // The descriptor whose glyph is ready or being made: desc itself when it is managed and
    // rendered, else the managed equal one, read back from its file or given an empty glyph to
    // render. A failed descriptor comes back as it is, never rendered again.
    GLYPH_DESC* ObtainGlyph(GLYPH_DESC* desc);
    // The managed descriptor equal to desc (desc itself when it was adopted).
    GLYPH_DESC* GetGlyph(GLYPH_DESC* desc);
    // The disk entry for an owner list, made when missing; null for a list without a file name.
    GLYPH_DESC_LIST* FindOnDisk(GLYPH_DESC_LIST* list, int tryReading);
    // A style document's stored descriptors: the file's entry is made anew and its letter
    // descriptors registered, to be read back on first use.
    void AddStyleGlyphs(CArchive& ar, GLYPH_DESC_LIST* list, int hasGlyphs);
    // Drops every owner list of the file (the name compared without regard to case), with its
    // descriptors.
    void ReleaseFile(const CString& path);
    // Drops every owner list whose owner is a font of that typeface.
    void ReleaseFont(const CString& faceName);
    // Drops every owner list whose owner matches the given one.
    void ReleaseMatching(const KOBJ* owner);
    // Drops every descriptor that nothing but the manager holds and whose glyph was begun and
    // not finished.
    void ReleaseUnused();
    // Evicts the least recently used descriptors until the total fits the limit; descriptors held
    // elsewhere, read from style files or pinned stay. 1 when something was evicted.
    int EnforceLimit();
    void Unmanage(GLYPH_DESC* desc);
    void UnmanageAll();
    // Unmanages one descriptor when the manager alone holds it; 1 when it did.
    int Evict(GLYPH_DESC* desc);
    // Manages desc as one of the owner list's descriptors.
    void Adopt(GLYPH_DESC* desc, GLYPH_DESC_LIST* list);
    // A total below 0 is broken bookkeeping: the cache is flushed.
    void AddMemory(int bytes);
    void Flush();
    // Checks the lists against each other and the total against the glyphs; every finding is
    // reported as a K message and the cache then flushed. Answers the number of findings.
    int CheckConsistency();
    // The memory entry an owner list's owner matches, made when asked; moved to the head.
    GLYPH_DESC_LIST* FindInMemory(GLYPH_DESC_LIST* list, BOOL create);
    // The first fixed descriptor of the memory entry that matches the list's owner, or null.
    GLYPH_DESC* FindFixedInMemory(GLYPH_DESC_LIST* list);
    // Traces each owner list with its descriptor count and glyph memory.
    void DumpLists() const;

    int GetTotal() const { return m_total; }
    // cache_size millions of bytes, or 5,242,880 when that option is below 1.
    static int64_t GetCacheLimit();
    // The reported heap limit: 0 while off; switched on, computed once from @working_set.
    void EnableHeapLimit(int on);
    int GetHeapLimit() const { return m_heapLimit; }
    static int ComputeHeapLimit(int workingSet);
    int CountManaged() const { return static_cast<int>(m_lru.GetCount()); }
    // The most recently used first.
    const KOBLIST& GetRecentlyUsed() {
        SortRecentlyUsed();
        return m_lru;
    }
    const CPtrList& GetDiskList() const { return m_disk; }
    const CPtrList& GetMemoryList() const { return m_memory; }

private:
    BOOL Tracing() const;
    // The heading, the descriptor's owner list, the label and the descriptor, for the trace.
    void TraceDesc(const char* heading, const char* descLabel, const GLYPH_DESC* desc) const;
    void Manage(GLYPH_DESC* desc);
    // A use moves the descriptor to the head by its stamp; the list itself is put in stamp order
    // only when its order is read.
    void Touch(GLYPH_DESC* desc);
    void SortRecentlyUsed();
    BOOL OnRecentlyUsed(const GLYPH_DESC* desc) const;
    // A duplicate of the owner list at the head of the list, held by it; null when the owner
    // cannot be duplicated.
    GLYPH_DESC_LIST* NewEntry(CPtrList& into, GLYPH_DESC_LIST* list, const char* trace);
    // Takes the entry out of whichever list holds it and releases the list's reference.
    void RemoveEntry(GLYPH_DESC_LIST* entry);
    template <class Pred>
    void ReleaseEntries(Pred wanted);

    CPtrList m_disk;
    CPtrList m_memory;
    KOBLIST m_lru;
    int64_t m_clock = 0;
    bool m_lruSorted = true;
    int32_t m_total = 0;
    int32_t m_heapLimit = 0;
};

// The application's manager; one is made on first use until the application sets its own.
GLYPH_MGR* GetGlyphMgr();
// Makes the manager current (null returns to the one made on first use); answers the previous.
GLYPH_MGR* SetGlyphMgr(GLYPH_MGR* manager);
GLYPH_DESC* GlyphMgrGetGlyph(GLYPH_MGR* manager, GLYPH_DESC* desc);

// The class tag of a letter's descriptor: the only kind a style file registers.
constexpr uint32_t GLYPH_DESC_TAG_LETTER = ktag("fgd ");

// cacheclear, glyphmgrdump, heapdump and @glyph_cache_used, @glyph_cache_max, @heap_max,
// @working_set.
void register_glyph_mgr_commands();
