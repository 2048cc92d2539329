// The task allocator. Each block carries its requested size in a header, so that IMalloc::GetSize
// answers what was asked for.
#include <cstdlib>
#include <cstring>

#include "objbase.h"

namespace {

// Puts a 16-byte header in front of each malloc block and gives callers the address just past it,
// so freeing, resizing and size queries step one header back. The CoTaskMem functions and the
// single IMalloc object share the same helpers, so a block from one may be resized or freed
// through the other. A pointer from elsewhere must not be passed in, since the bytes before it
// would be taken for a header.
struct alignas(16) Header {
    SIZE_T size;
    SIZE_T magic;
};
constexpr SIZE_T kMagic = 0x5441534B4D454D31ull;  // "TASKMEM1"

Header* HeaderOf(void* pv) { return static_cast<Header*>(pv) - 1; }

void* Allocate(SIZE_T cb) {
    // Without this test the sum would wrap: on a 64-bit build SIZE_MAX + 16 gives 15, too small
    // even for the header.
    if (cb > SIZE_MAX - sizeof(Header))
        return nullptr;
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + cb));
    if (!h)
        return nullptr;
    h->size = cb;
    h->magic = kMagic;
    return h + 1;
}

void* Reallocate(void* pv, SIZE_T cb) {
    if (!pv)
        return Allocate(cb);
    if (cb > SIZE_MAX - sizeof(Header))
        return nullptr;
    auto* h = static_cast<Header*>(std::realloc(HeaderOf(pv), sizeof(Header) + cb));
    if (!h)
        return nullptr;  // the old block stays valid
    // realloc has carried the rest of the header along, so only the size needs updating.
    h->size = cb;
    return h + 1;
}

void FreeBlock(void* pv) {
    if (!pv)
        return;
    Header* h = HeaderOf(pv);
    h->magic = 0;
    std::free(h);
}

// One allocator for the process; its count never reaches 0.
class TaskAllocator final : public IMalloc {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *ppv = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void*) Alloc(SIZE_T cb) override { return Allocate(cb); }
    STDMETHODIMP_(void*) Realloc(void* pv, SIZE_T cb) override {
        // Size 0 means free and is caught before Reallocate, which would return a live block of
        // size 0.
        if (pv && cb == 0) {
            FreeBlock(pv);
            return nullptr;
        }
        return Reallocate(pv, cb);
    }
    STDMETHODIMP_(void) Free(void* pv) override { FreeBlock(pv); }
    STDMETHODIMP_(SIZE_T) GetSize(void* pv) override {
        // -1 becomes the largest SIZE_T, which no block can have because Allocate refuses sizes
        // that near the limit.
        return pv ? HeaderOf(pv)->size : static_cast<SIZE_T>(-1);
    }
    // Whether an arbitrary pointer came from here cannot be told safely: -1 ("don't know").
    STDMETHODIMP_(int) DidAlloc(void* pv) override { return pv ? -1 : 0; }
    STDMETHODIMP_(void) HeapMinimize() override {}
};

TaskAllocator g_taskAllocator;

}  // namespace

STDAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc) {
    if (!ppMalloc)
        return E_INVALIDARG;
    if (dwMemContext != MEMCTX_TASK) {
        *ppMalloc = nullptr;
        return E_INVALIDARG;
    }
    *ppMalloc = &g_taskAllocator;
    return S_OK;
}

STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb) { return Allocate(cb); }

STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    return g_taskAllocator.Realloc(pv, cb);
}

STDAPI_(void) CoTaskMemFree(LPVOID pv) { FreeBlock(pv); }
