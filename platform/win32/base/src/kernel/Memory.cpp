// Global and local memory blocks, and the pointer checks.
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <mutex>
#include <unordered_map>

#include "Blocks.h"
#include "w32kernel.h"

namespace plat {
namespace {

// The process's heap keeps what is freed for the blocks that follow, as the system's process heap
// does. The C library's own thresholds hand every large block (a picture, a frame, a row store)
// back to the kernel when it is freed, so the next one of its size faults all of its pages in
// again: on a virtual machine that cost more than drawing the picture. Blocks up to 32 MB come
// from the heap, and up to 64 MB freed at its top stay with the process.
struct HeapThresholds {
    HeapThresholds() {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    }
} const g_heapThresholds;

struct BlockRecord {
    std::mutex lock;
    std::map<const char*, size_t> live;   // start -> size
    std::map<const char*, size_t> freed;  // start -> size, forgotten when reused
};

BlockRecord& Record() {
    static auto* r = new BlockRecord;
    return *r;
}

void ForgetFreedOverlapping(BlockRecord& r, const char* start, size_t size) {
    auto it = r.freed.lower_bound(start);
    if (it != r.freed.begin())
        --it;
    while (it != r.freed.end() && it->first < start + size) {
        if (it->first + it->second > start)
            it = r.freed.erase(it);
        else
            ++it;
    }
}

}  // namespace

void NoteBlockLive(const void* p, size_t size) {
    BlockRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    auto start = static_cast<const char*>(p);
    ForgetFreedOverlapping(r, start, size ? size : 1);
    r.live[start] = size;
}

void NoteBlockFreed(const void* p, size_t size) {
    BlockRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    auto start = static_cast<const char*>(p);
    r.live.erase(start);
    if (r.freed.size() > 4096)
        r.freed.erase(r.freed.begin());  // keep the record small; old frees are forgotten
    r.freed[start] = size ? size : 1;
}

PointerState CheckPointer(const void* p, size_t size, size_t* liveBytesFrom) {
    BlockRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    auto at = static_cast<const char*>(p);
    auto it = r.live.upper_bound(at);
    if (it != r.live.begin()) {
        --it;
        if (at >= it->first && at < it->first + it->second) {
            size_t left = static_cast<size_t>(it->first + it->second - at);
            if (liveBytesFrom)
                *liveBytesFrom = left;
            return size <= left ? PointerState::Live : PointerState::Freed;
        }
    }
    auto f = r.freed.upper_bound(at);
    if (f != r.freed.begin()) {
        --f;
        if (at >= f->first && at < f->first + f->second)
            return PointerState::Freed;
    }
    return PointerState::Unknown;
}

namespace {

// A movable block is reached through a handle distinct from its address; a fixed block's handle is
// its address.
struct GlobalBlock {
    char* data = nullptr;
    size_t size = 0;
    UINT flags = 0;
    UINT locks = 0;
};

std::mutex g_globalLock;
std::unordered_map<uintptr_t, GlobalBlock*> g_byHandle;
std::unordered_map<const char*, GlobalBlock*> g_byAddress;

char* AllocBytes(size_t size, bool zero) {
    // At least one byte, so that every block has an address of its own.
    char* p = static_cast<char*>(zero ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1));
    return p;
}

uintptr_t HandleOf(GlobalBlock* b) {
    return (b->flags & GMEM_MOVEABLE) ? reinterpret_cast<uintptr_t>(b) | 1 : reinterpret_cast<uintptr_t>(b->data);
}

GlobalBlock* Find(HGLOBAL h) {
    auto it = g_byHandle.find(reinterpret_cast<uintptr_t>(h));
    return it == g_byHandle.end() ? nullptr : it->second;
}

}  // namespace
}  // namespace plat

using namespace plat;

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto* b = new GlobalBlock;
    b->data = AllocBytes(bytes, flags & GMEM_ZEROINIT);
    if (!b->data) {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->size = bytes;
    b->flags = flags;
    std::lock_guard<std::mutex> guard(g_globalLock);
    g_byHandle[HandleOf(b)] = b;
    g_byAddress[b->data] = b;
    NoteBlockLive(b->data, bytes);
    return reinterpret_cast<HGLOBAL>(HandleOf(b));
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
    std::lock_guard<std::mutex> guard(g_globalLock);
    GlobalBlock* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (flags & GMEM_MODIFY)
        return h;
    if (!(b->flags & GMEM_MOVEABLE) && !(flags & GMEM_MOVEABLE) && bytes > b->size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a fixed block may not move
        return nullptr;
    }
    char* fresh = AllocBytes(bytes, false);
    if (!fresh) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(fresh, b->data, std::min(bytes, b->size));
    if (bytes > b->size && (flags & GMEM_ZEROINIT))
        std::memset(fresh + b->size, 0, bytes - b->size);
    g_byHandle.erase(HandleOf(b));
    g_byAddress.erase(b->data);
    NoteBlockFreed(b->data, b->size);
    std::free(b->data);
    b->data = fresh;
    b->size = bytes;
    g_byHandle[HandleOf(b)] = b;
    g_byAddress[b->data] = b;
    NoteBlockLive(b->data, bytes);
    return reinterpret_cast<HGLOBAL>(HandleOf(b));
}

HGLOBAL WINAPI GlobalFree(HGLOBAL h) {
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_globalLock);
    GlobalBlock* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return h;
    }
    g_byHandle.erase(HandleOf(b));
    g_byAddress.erase(b->data);
    NoteBlockFreed(b->data, b->size);
    std::free(b->data);
    delete b;
    return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL h) {
    std::lock_guard<std::mutex> guard(g_globalLock);
    GlobalBlock* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (b->flags & GMEM_MOVEABLE)
        ++b->locks;
    return b->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL h) {
    std::lock_guard<std::mutex> guard(g_globalLock);
    GlobalBlock* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->locks > 0)
        --b->locks;
    SetLastError(b->locks ? ERROR_SUCCESS : NO_ERROR);
    return b->locks > 0;
}

SIZE_T WINAPI GlobalSize(HGLOBAL h) {
    std::lock_guard<std::mutex> guard(g_globalLock);
    GlobalBlock* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

UINT WINAPI GlobalFlags(HGLOBAL h) {
    std::lock_guard<std::mutex> guard(g_globalLock);
    GlobalBlock* b = Find(h);
    if (!b)
        return GMEM_INVALID_HANDLE;
    return (b->locks & 0xFF) | (b->flags & GMEM_DDESHARE);
}

HGLOBAL WINAPI GlobalHandle(LPCVOID p) {
    std::lock_guard<std::mutex> guard(g_globalLock);
    auto it = g_byAddress.find(static_cast<const char*>(p));
    if (it == g_byAddress.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(HandleOf(it->second));
}

// Local memory is the same heap as global memory here, as it is on the 32-bit platform.
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL h, SIZE_T bytes, UINT flags) { return GlobalReAlloc(h, bytes, flags); }
HLOCAL WINAPI LocalFree(HLOCAL h) { return GlobalFree(h); }
LPVOID WINAPI LocalLock(HLOCAL h) { return GlobalLock(h); }
BOOL WINAPI LocalUnlock(HLOCAL h) { return GlobalUnlock(h); }
SIZE_T WINAPI LocalSize(HLOCAL h) { return GlobalSize(h); }

// ---- pointer checks ---------------------------------------------------------------------------------

static BOOL IsBad(const void* p, UINT_PTR size) {
    if (size == 0)
        return FALSE;
    if (!p)
        return TRUE;
    return CheckPointer(p, size) == PointerState::Freed;
}

BOOL WINAPI IsBadReadPtr(const void* p, UINT_PTR size) { return IsBad(p, size); }
BOOL WINAPI IsBadWritePtr(LPVOID p, UINT_PTR size) { return IsBad(p, size); }
BOOL WINAPI IsBadHugeReadPtr(const void* p, UINT_PTR size) { return IsBad(p, size); }
BOOL WINAPI IsBadHugeWritePtr(LPVOID p, UINT_PTR size) { return IsBad(p, size); }
BOOL WINAPI IsBadCodePtr(FARPROC f) { return f == nullptr; }

BOOL WINAPI IsBadStringPtrA(LPCSTR s, UINT_PTR max) {
    if (max == 0)
        return FALSE;
    if (!s)
        return TRUE;
    size_t left = 0;
    switch (CheckPointer(s, 1, &left)) {
        case PointerState::Freed: return TRUE;
        case PointerState::Live:
            // The string must end inside the block unless max stops it first.
            return std::memchr(s, 0, std::min<size_t>(left, max)) == nullptr && left < max;
        default: return FALSE;
    }
}
