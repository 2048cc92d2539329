// File mappings backed by memory: named ones live in the root's shared memory and are seen by every
// process of the root; unnamed ones are private to the process.
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>

#include "Blocks.h"
#include "plat/Kernel.h"
#include "plat/Shared.h"
#include "w32kernel.h"

namespace plat {
namespace {

// Holds either a shared segment or private memory, never both; Data and Size choose by whether
// segment is set. For a named mapping privateData_ stays null, which free accepts.
class MappingObject : public KernelObject {
public:
    const char* TypeName() const override { return "mapping"; }
    ~MappingObject() override { std::free(privateData_); }

    std::shared_ptr<SharedSegment> segment;
    void* privateData_ = nullptr;
    size_t privateSize_ = 0;
    // Belongs to this object, not to the shared bytes: MapViewOfFile checks it and VirtualQuery
    // reports it.
    bool readOnly = false;

    char* Data() const { return static_cast<char*>(segment ? segment->Data() : privateData_); }
    size_t Size() const { return segment ? segment->Size() : privateSize_; }
};

// A view keeps its mapping alive after the mapping's handle is closed, as on the platform.
std::mutex g_viewLock;
// Keyed by start address in an ordered map, which VirtualQuery needs to find the view below an
// address.
struct View {
    std::shared_ptr<MappingObject> mapping;
    size_t length = 0;
    int count = 0;  // views of the same bytes of one mapping share their address
};
std::map<const void*, View> g_views;

}  // namespace
}  // namespace plat

using namespace plat;

// A null or empty name gives private memory. The size must be given and is joined from two halves:
// a high part of 1 and a low part of 0 make 4 GiB.
HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh,
                                 DWORD sizeLow, LPCSTR name) {
    if (file != INVALID_HANDLE_VALUE) {
        // Only memory-backed mappings exist here; nothing maps a disk file.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mapping = std::make_shared<MappingObject>();
    // The mask keeps the page protection and drops the flags above the low byte.
    mapping->readOnly = (protect & 0xFF) == PAGE_READONLY;
    bool existed = false;
    if (name && *name) {
        uint32_t error = 0;
        mapping->segment = SharedSegment::Open("map", name, size, SharedSegment::Mode::OpenOrCreate,
                                               &existed, &error);
        if (!mapping->segment) {
            SetLastError(error);
            return nullptr;
        }
        // Only the creator clears the memory, since clearing it on a later open would wipe what
        // other processes wrote. The ready mark follows the clearing, so it never stands on
        // uncleared bytes.
        if (mapping->segment->Created()) {
            std::memset(mapping->segment->Data(), 0, mapping->segment->Size());
            mapping->segment->MarkReady();
        }
    } else {
        mapping->privateData_ = std::calloc(size, 1);
        if (!mapping->privateData_) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        mapping->privateSize_ = size;
    }
    HANDLE h = AddHandle(mapping);
    // Set last so that nothing overwrites it. An existing mapping still returns a valid handle,
    // and the last error is how the caller tells the two cases apart.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mapping = std::make_shared<MappingObject>();
    uint32_t error = 0;
    mapping->segment = SharedSegment::Open("map", name, 0, SharedSegment::Mode::OpenExisting, nullptr, &error);
    if (!mapping->segment) {
        SetLastError(error);
        return nullptr;
    }
    // A block opened for each request (the editor link's) finds its pages mapped already.
    mapping->segment->KeepMappedForReuse();
    mapping->readOnly = !(access & FILE_MAP_WRITE) && (access != FILE_MAP_ALL_ACCESS);
    return AddHandle(mapping);
}

// Returns an address inside the mapping's own memory, so views of the same offset of one object
// share an address and are counted.
LPVOID WINAPI MapViewOfFile(HANDLE h, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    auto mapping = LookupHandleAs<MappingObject>(h);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (mapping->readOnly && (access & FILE_MAP_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    // The offset is compared with the size first, so the subtraction cannot wrap, and no sum is
    // formed that could overflow. Offsets must be multiples of 64 KiB; a misaligned one reports
    // that error even if it is also too large.
    if (offset > mapping->Size() || (bytes && bytes > mapping->Size() - offset) || offset % 65536) {
        SetLastError(offset % 65536 ? ERROR_MAPPED_ALIGNMENT : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Zero bytes means up to the end: offset 0x10000 in a mapping of 0x30000 gives a length of
    // 0x20000.
    size_t length = bytes ? bytes : mapping->Size() - offset;
    char* view = mapping->Data() + offset;
    {
        std::lock_guard<std::mutex> guard(g_viewLock);
        View& v = g_views[view];
        v.mapping = mapping;
        // Views sharing an address are recorded with the longest length asked for.
        v.length = std::max(v.length, length);
        ++v.count;
    }
    NoteBlockLive(view, length);
    return view;
}

// Takes the exact address MapViewOfFile returned, not one inside the view. The view ends when the
// last of its counted mappings is undone.
BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
    // Declared before the guard and so destroyed after it: if this was the last reference, the
    // mapping is torn down with the view lock released.
    std::shared_ptr<MappingObject> keep;
    std::lock_guard<std::mutex> guard(g_viewLock);
    auto it = g_views.find(base);
    if (it == g_views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    if (--it->second.count > 0)
        return TRUE;
    // Noted while keep or the map still holds the mapping, so the range is marked freed before its
    // memory can be given back.
    NoteBlockFreed(base, it->second.length);
    keep = std::move(it->second.mapping);
    g_views.erase(it);
    return TRUE;
}

// No mapping has a disk file behind it, so there is nothing to write out.
BOOL WINAPI FlushViewOfFile(LPCVOID, SIZE_T) { return TRUE; }

SIZE_T WINAPI VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    if (!info || length < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* at = static_cast<const char*>(address);
    std::lock_guard<std::mutex> guard(g_viewLock);
    // Finds the first view starting above the address; the one before it is the only candidate
    // tested.
    auto it = g_views.upper_bound(address);
    if (it != g_views.begin()) {
        --it;
        const char* base = static_cast<const char*>(it->first);
        if (at >= base && at < base + it->second.length) {
            std::memset(info, 0, sizeof(*info));
            // The region starts at the queried address itself, not at a page boundary. For a view
            // at 0x10000 of length 0x3000, asking about 0x11000 reports 0x2000 bytes.
            info->BaseAddress = const_cast<char*>(at);
            info->AllocationBase = const_cast<char*>(base);
            info->AllocationProtect = it->second.mapping->readOnly ? PAGE_READONLY : PAGE_READWRITE;
            info->RegionSize = static_cast<SIZE_T>(base + it->second.length - at);
            info->State = MEM_COMMIT;
            info->Protect = info->AllocationProtect;
            info->Type = MEM_MAPPED;
            return sizeof(MEMORY_BASIC_INFORMATION);
        }
    }
    // Only mapped views are known here, so heap and stack addresses end up at this error too.
    SetLastError(ERROR_INVALID_ADDRESS);
    return 0;
}
