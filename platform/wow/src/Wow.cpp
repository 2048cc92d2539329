#include "plat/Wow.h"

#include <map>
#include <mutex>

#include "wownt32.h"

namespace plat {
namespace {

struct Segment {
    uint8_t* base;
    size_t size;
    int fixes;
};

// Selectors step by 8 as descriptor indexes do; function addresses use a range of their own.
constexpr uint32_t kFirstSelector = 0x0107, kFirstCode = 0x8007, kSelectorStep = 8;

struct Tables {
    std::mutex lock;
    std::map<uint16_t, Segment> segments;
    std::map<uint32_t, Wow16Function> functions;
    uint32_t nextSelector = kFirstSelector;
    uint32_t nextCode = kFirstCode;
};

Tables& T() {
    static Tables* tables = new Tables;
    return *tables;
}

uint16_t Selector(uint32_t vp) { return static_cast<uint16_t>(vp >> 16); }

// The flat address of bytes at vp when the whole range lies in its segment.
void* Resolve(uint32_t vp, uint32_t bytes, bool fix) {
    auto& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.segments.find(Selector(vp));
    if (it == t.segments.end())
        return nullptr;
    const size_t offset = vp & 0xFFFF;
    if (offset > it->second.size || bytes > it->second.size - offset)
        return nullptr;
    if (fix)
        ++it->second.fixes;
    return it->second.base + offset;
}

}  // namespace

uint32_t WowMap(void* p, size_t size) {
    auto& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    // Freed selectors come round again, the longest freed first: a process maps a buffer for every
    // frame it reads, so a range that only grew ran out after some thousand frames, and a stale
    // address still fails for as long as possible.
    constexpr uint32_t kSelectors = (kFirstCode - kFirstSelector) / kSelectorStep;
    for (uint32_t tried = 0; tried < kSelectors; ++tried) {
        const uint16_t selector = static_cast<uint16_t>(t.nextSelector);
        t.nextSelector += kSelectorStep;
        if (t.nextSelector >= kFirstCode)
            t.nextSelector = kFirstSelector;
        if (t.segments.count(selector))
            continue;
        t.segments[selector] = Segment{static_cast<uint8_t*>(p), size, 0};
        return uint32_t(selector) << 16;
    }
    return 0;
}

void WowUnmap(uint32_t vp) {
    auto& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    t.segments.erase(Selector(vp));
}

int WowFixCount(uint32_t vp) {
    auto& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.segments.find(Selector(vp));
    return it == t.segments.end() ? 0 : it->second.fixes;
}

uint32_t WowRegisterFunction(Wow16Function function) {
    auto& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    const uint32_t vp = t.nextCode << 16;
    t.nextCode += kSelectorStep;
    if (t.nextCode > 0xFFFF)
        t.nextCode = kFirstCode;
    t.functions[vp] = std::move(function);
    return vp;
}

void WowUnregisterFunction(uint32_t vpfn16) {
    auto& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    t.functions.erase(vpfn16);
}

}  // namespace plat

extern "C" {

LPVOID WINAPI WOWGetVDMPointer(DWORD vp, DWORD dwBytes, BOOL) { return plat::Resolve(vp, dwBytes, false); }

LPVOID WINAPI WOWGetVDMPointerFix(DWORD vp, DWORD dwBytes, BOOL) { return plat::Resolve(vp, dwBytes, true); }

VOID WINAPI WOWGetVDMPointerUnfix(DWORD vp) {
    auto& t = plat::T();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.segments.find(plat::Selector(vp));
    if (it != t.segments.end() && it->second.fixes > 0)
        --it->second.fixes;
}

BOOL WINAPI WOWCallback16Ex(DWORD vpfn16, DWORD dwFlags, DWORD cbArgs, PVOID pArgs, PDWORD pdwRetCode) {
    plat::Wow16Function function;
    {
        auto& t = plat::T();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.functions.find(vpfn16);
        if (it == t.functions.end())
            return FALSE;
        function = it->second;  // called unlocked: the 16-bit code may thunk back in
    }
    const DWORD result = function(dwFlags, pArgs, cbArgs);
    if (pdwRetCode)
        *pdwRetCode = result;
    return TRUE;
}

DWORD WINAPI WOWCallback16(DWORD vpfn16, DWORD dwParam) {
    DWORD result = 0;
    WOWCallback16Ex(vpfn16, WCB16_PASCAL, sizeof(dwParam), &dwParam, &result);
    return result;
}

}  // extern "C"
