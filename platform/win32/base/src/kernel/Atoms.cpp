// Global atoms, shared by the processes of one root through a table in shared memory.
#include <cstring>
#include <mutex>

#include "plat/IniFile.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "w32kernel.h"

namespace plat {
namespace {

constexpr int kAtoms = 1024;
// A string atom is this base plus its slot index, so 1024 slots give 0xC000 to 0xC3FF.
constexpr WORD kFirstAtom = 0xC000;
constexpr size_t kMaxName = 255;

// A slot is free when references is 0 or less; the name left in it then means nothing.
struct AtomEntry {
    int32_t references;
    char name[kMaxName + 1];
};

struct AtomTable {
    SharedMutexStorage lock;
    AtomEntry entries[kAtoms];
};

// Guards only this process's pointer to the segment; the entries are guarded by the lock inside
// the table, which other processes take too.
std::mutex g_lock;
std::shared_ptr<SharedSegment> g_segment;
std::string g_segmentRoot;

// The table stays open for the life of the process, so atoms live while any process of the root does.
AtomTable* Table() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_segment || g_segmentRoot != RootTag()) {
        g_segment.reset();
        uint32_t error = 0;
        auto segment = SharedSegment::Open("atoms", "table", sizeof(AtomTable),
                                           SharedSegment::Mode::OpenOrCreate, nullptr, &error);
        if (!segment)
            return nullptr;
        // Zeroed memory is a table of free slots. MarkReady follows the mutex setup so that the
        // segment is not announced before it can be locked.
        if (segment->Created()) {
            auto* t = static_cast<AtomTable*>(segment->Data());
            std::memset(t, 0, sizeof *t);
            SharedMutex::Init(&t->lock);
            segment->MarkReady();
        }
        g_segment = segment;
        g_segmentRoot = RootTag();
    }
    return static_cast<AtomTable*>(g_segment->Data());
}

// "#123" and MAKEINTATOM values are integer atoms, answered without the table.
bool IntegerAtom(LPCSTR s, WORD* value) {
    // This test must come before s[0] is read, since such a small value is a number and not an
    // address.
    if (reinterpret_cast<uintptr_t>(s) <= 0xFFFF) {
        *value = static_cast<WORD>(reinterpret_cast<uintptr_t>(s));
        return true;
    }
    if (s[0] != '#')
        return false;
    unsigned long v = 0;
    const char* p = s + 1;
    if (!*p)
        return false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + static_cast<unsigned long>(*p - '0');
        // Checked after each digit, so v cannot overflow. "#70000" is therefore no integer atom,
        // and Lookup goes on to treat it as an ordinary name, as it does "#" and "#12a".
        if (v > 0xFFFF)
            return false;
    }
    *value = static_cast<WORD>(v);
    return true;
}

// The caller must hold the table lock, which also keeps the returned index valid.
int FindEntry(AtomTable* t, LPCSTR name) {
    for (int i = 0; i < kAtoms; ++i)
        if (t->entries[i].references > 0 && NamesEqual(t->entries[i].name, name))
            return i;
    return -1;
}

// Serves both adding and finding: only with add set does it raise a count or fill a slot. A return
// of 0 means failure, with the reason as the last error.
ATOM Lookup(LPCSTR name, bool add) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WORD value;
    if (IntegerAtom(name, &value)) {
        // Integer atoms run from 1 to 0xBFFF and carry no count; "#49152" is 0xC000 and is
        // refused, as it would collide with the string atoms.
        if (value == 0 || value >= kFirstAtom) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return value;
    }
    if (std::strlen(name) > kMaxName || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    AtomTable* t = Table();
    if (!t) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // Held over both the search and the insertion, so two processes adding the same new name end
    // up with one entry.
    SharedMutexGuard guard(&t->lock);
    int i = FindEntry(t, name);
    if (i >= 0) {
        if (add)
            ++t->entries[i].references;
        return static_cast<ATOM>(kFirstAtom + i);
    }
    if (!add) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    for (i = 0; i < kAtoms; ++i) {
        // Freed slots are used again, so an atom value can later stand for another name. The
        // length check above ensures that the copy fits.
        if (t->entries[i].references <= 0) {
            t->entries[i].references = 1;
            std::strcpy(t->entries[i].name, name);
            return static_cast<ATOM>(kFirstAtom + i);
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

}  // namespace
}  // namespace plat

using namespace plat;

ATOM WINAPI GlobalAddAtomA(LPCSTR name) { return Lookup(name, true); }
ATOM WINAPI GlobalFindAtomA(LPCSTR name) { return Lookup(name, false); }

// Returns 0 on success and the atom itself on failure. Integer atoms have nothing to release and
// succeed at once.
ATOM WINAPI GlobalDeleteAtom(ATOM atom) {
    if (atom < kFirstAtom)
        return 0;
    AtomTable* t = Table();
    int i = atom - kFirstAtom;
    if (!t || i >= kAtoms) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    SharedMutexGuard guard(&t->lock);
    if (t->entries[i].references <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    // A name added twice needs two deletes; at 0 the slot becomes free without being wiped.
    --t->entries[i].references;
    return 0;
}

UINT WINAPI GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name;
    if (atom == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (atom < kFirstAtom) {
        // An integer atom is answered as decimal text: 0x0010 gives "#16".
        name = "#" + std::to_string(atom);
    } else {
        AtomTable* t = Table();
        int i = atom - kFirstAtom;
        if (!t || i >= kAtoms) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        SharedMutexGuard guard(&t->lock);
        if (t->entries[i].references <= 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // Copied while locked, because another process could free and refill the slot once the
        // lock is gone.
        name = t->entries[i].name;
    }
    // A long name is cut to leave room for the NUL, which the result does not count: "#1234" with
    // size 4 gives "#12" and returns 3.
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}
