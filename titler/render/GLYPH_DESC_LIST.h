// GLYPH_DESC_LIST: the part of an owner (a font, shape, ramp or texture) through which it keeps
// the glyph descriptors made for it, and through which the glyph manager recognises equal owners.
// The manager's own entries are duplicates of owners; their descriptor lists hold the managed
// descriptors, most recently used first, and two marks: the entry stands for a file, and that
// file's stored descriptors were loaded.
//
// The order of a descriptor list is kept in stamps rather than by moving its members, so that a
// lookup touches nothing but the descriptor it finds.
//
// An owner class answers the operations through the protected slots. The public names are the
// operations themselves; they are not virtual, so that an owner that is also a K object keeps
// its own Dup and GetOwner.
#pragma once
#include <afxstr.h>

#include <cstdint>
#include <vector>

class CArchive;
class GLYPH_DESC;
class KOBJ;
class KOBLIST;

class GLYPH_DESC_LIST {
public:
    GLYPH_DESC_LIST() = default;
    // A copy is a new list of its own: no descriptors, both marks clear.
    GLYPH_DESC_LIST(const GLYPH_DESC_LIST&) {}
    GLYPH_DESC_LIST& operator=(const GLYPH_DESC_LIST&) { return *this; }
    // Releases every descriptor the list holds.
    virtual ~GLYPH_DESC_LIST();

    // ---- the operations -------------------------------------------------------------------------
    // A new list read from the owner's file; no owner reads one.
    GLYPH_DESC_LIST* ReadFromDisk() { return ListReadFromDisk(); }
    // The owner's file: a font's style file, empty for the others.
    CString GetFileName() const { return ListFileName(); }
    KOBJ* GetOwner() const { return ListOwner(); }
    // The list of a duplicate of the owner.
    GLYPH_DESC_LIST* Dup() const { return ListDup(); }
    void Dump() const { ListDump(); }
    // Whether another owner object counts as the same owner for glyphs.
    BOOL Matches(const KOBJ* owner) const { return ListMatches(owner); }
    void AddRef() { ListAddRef(); }
    void Release() { ListRelease(); }

    // ---- the descriptors (the glyph manager's) --------------------------------------------------
    // At the head (most recently used), with a reference.
    void AddDesc(GLYPH_DESC* desc);
    // Loads the descriptor list from the archive (it must be empty); every member is indexed.
    void LoadDescs(CArchive& ar);
    // Takes it out and releases it; FALSE when it is not in the list.
    BOOL RemoveDesc(GLYPH_DESC* desc);
    void MoveDescToHead(GLYPH_DESC* desc);
    // The first descriptor that matches desc, moved to the head; null when none.
    GLYPH_DESC* FindMatching(const GLYPH_DESC* desc, BOOL trace);
    // The first descriptor (most recently used) whose glyph cannot be made again, or null.
    GLYPH_DESC* FindFixed() const;
    BOOL HoldsDesc(const GLYPH_DESC* desc) const;
    // The descriptor list (its members in no particular order), null until the first addition.
    KOBLIST* GetDescs() const { return m_descs; }
    int CountDescs() const;

    int m_standsForFile = 0;
    int m_storedLoaded = 0;

protected:
    virtual GLYPH_DESC_LIST* ListReadFromDisk() { return nullptr; }
    virtual CString ListFileName() const { return CString(); }
    virtual KOBJ* ListOwner() const = 0;
    virtual GLYPH_DESC_LIST* ListDup() const = 0;
    // The owner's class name.
    virtual void ListDump() const;
    // The owner's Equals.
    virtual BOOL ListMatches(const KOBJ* owner) const;
    virtual void ListAddRef();
    virtual void ListRelease();

private:
    // Descriptors by their match key, open addressing with linear probing; several may share a
    // key. Of several that match, the one nearest the head (the highest stamp) is the first.
    class INDEX {
    public:
        void Insert(uint64_t key, GLYPH_DESC* desc);
        void Erase(uint64_t key, const GLYPH_DESC* desc);
        void Clear();
        BOOL Empty() const { return m_used == 0; }
        template <class F>
        void ForEach(uint64_t key, F visit) const {
            if (m_slots.empty())
                return;
            for (size_t i = Home(key);; i = (i + 1) & (m_slots.size() - 1)) {
                const SLOT& slot = m_slots[i];
                if (!slot.desc)
                    return;
                if (slot.key == key)
                    visit(slot.desc);
            }
        }

    private:
        struct SLOT {
            uint64_t key = 0;
            GLYPH_DESC* desc = nullptr;
        };
        size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift); }
        void Grow();
        std::vector<SLOT> m_slots;
        size_t m_used = 0;
        int m_shift = 64;
    };

    KOBLIST& Descs();
    void Index(GLYPH_DESC* desc);
    void Unindex(GLYPH_DESC* desc);

    KOBLIST* m_descs = nullptr;
    INDEX m_index;
    int64_t m_headStamp = 0;
    int64_t m_tailStamp = 0;
};

// The list part of an owner class T that is a K object: the owner is the object itself, a
// duplicate is the list of the object's Dup.
template <class T>
class OWNED_GLYPH_DESC_LIST : public GLYPH_DESC_LIST {
protected:
    KOBJ* ListOwner() const override { return const_cast<T*>(static_cast<const T*>(this)); }
    GLYPH_DESC_LIST* ListDup() const override {
        auto* copy = static_cast<T*>(static_cast<const T*>(this)->T::Dup());
        return copy ? copy->GetGlyphDescList() : nullptr;
    }
};
