// CObject and CRuntimeClass: kinds, dynamic creation, lookup by name and the archive's class record.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>

#include "ModuleRegistry.h"
#include "afx.h"
#include "plat/Trace.h"

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, NULL,
                                       &CObject::_GetBaseClass, NULL, NULL};
static const AFX_CLASSINIT _init_CObject(RUNTIME_CLASS(CObject));

CDumpContext afxDump;

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

CObject::~CObject() = default;

// ---- allocation ------------------------------------------------------------------------------------
//
// Objects are malloc blocks. A small one freed on a thread is kept there for the next object that
// fits it: loading a document makes many small objects and closing one frees them, and malloc
// costs as much as the rest of loading an object. The blocks are sorted by their usable size, so
// any block that fits is taken, whoever allocated it; a thread keeps at most kKeptMost bytes and
// hands them back to malloc when it ends. Under a sanitizer every block goes straight back, so
// that a use after delete is still caught.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KAVLO_KEEP_FREED_OBJECTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KAVLO_KEEP_FREED_OBJECTS 0
#endif
#endif
#ifndef KAVLO_KEEP_FREED_OBJECTS
#define KAVLO_KEEP_FREED_OBJECTS 1
#endif

namespace {

#if KAVLO_KEEP_FREED_OBJECTS

// Usable bytes of the largest block kept: large enough for the title designer's letters and text
// fields, of which a title copy makes hundreds (malloc's own per-thread cache stops below them).
constexpr size_t kKeptLargest = 1280;
constexpr size_t kKeptMost = 4u << 20;  // bytes a thread keeps

struct FreedBlock {
    FreedBlock* next;
};

// Trivially destructible, so that reaching it costs no guard; ReleaseKept hands the blocks back.
struct KeptBlocks {
    FreedBlock* lists[kKeptLargest / 8 + 1];  // by usable size / 8
    size_t bytes;
    enum : unsigned char { unused, keeping, released } state;  // released: the thread is ending
};
thread_local KeptBlocks t_kept;
// The thread's blocks, reached in one load from the thread pointer: every new and delete of an
// object goes through it, and a thread-local of a shared library otherwise costs a call into the
// loader. Only the pointer takes the process's static thread-local room, which is small and which
// a library loaded later must share.
[[gnu::tls_model("initial-exec")]] thread_local KeptBlocks* t_keptHere;

[[gnu::noinline]] KeptBlocks& FirstKept() { return *(t_keptHere = &t_kept); }

inline KeptBlocks& Kept() {
    KeptBlocks* kept = t_keptHere;
    return kept ? *kept : FirstKept();
}

void ReleaseKept() {
    KeptBlocks& kept = Kept();
    kept.state = KeptBlocks::released;
    for (FreedBlock*& list : kept.lists) {
        while (FreedBlock* block = list) {
            list = block->next;
            std::free(block);
        }
    }
    kept.bytes = 0;
}

struct KeptRelease {
    ~KeptRelease() { ReleaseKept(); }
};

// The first block a thread keeps has the thread hand its blocks back when it ends.
[[gnu::noinline]] void RegisterRelease(KeptBlocks& kept) {
    kept.state = KeptBlocks::keeping;
    static thread_local KeptRelease release;
    (void)&release;
}

// The list whose blocks hold nSize bytes: the usable size of malloc(nSize) (two words of header
// granularity, 24 at least). Another allocator may round otherwise; its blocks are then taken by
// larger requests only, never by a request they do not hold.
inline size_t ListFor(size_t nSize) {
    const size_t usable = nSize <= 24 ? 24 : ((nSize + 8 + 15) & ~size_t(15)) - 8;
    return usable / 8;
}

#endif

}  // namespace

void* PASCAL CObject::operator new(size_t nSize) {
#if KAVLO_KEEP_FREED_OBJECTS
    if (nSize <= kKeptLargest - 8) {
        KeptBlocks& kept = Kept();
        const size_t list = ListFor(nSize);
        if (FreedBlock* block = kept.lists[list]) {
            kept.lists[list] = block->next;
            kept.bytes -= list * 8;
            return block;
        }
        // The block holds its list's size whatever the allocator rounds to, so that a sized
        // delete can keep it on the list of its size.
        nSize = list * 8;
    }
#endif
    void* p = std::malloc(nSize ? nSize : 1);
    if (!p)
        AfxThrowMemoryException();
    return p;
}

void* PASCAL CObject::operator new(size_t nSize, LPCSTR, int) { return operator new(nSize); }

#if KAVLO_KEEP_FREED_OBJECTS
namespace {
// Keeps a block on a list of blocks of list x 8 usable bytes, or frees it.
[[gnu::noinline]] void KeepOrFree(void* p, size_t list) {
    KeptBlocks& kept = Kept();
    if (kept.bytes + list * 8 <= kKeptMost && kept.state != KeptBlocks::released) {
        if (kept.state == KeptBlocks::unused)
            RegisterRelease(kept);
        auto* block = static_cast<FreedBlock*>(p);
        block->next = kept.lists[list];
        kept.lists[list] = block;
        kept.bytes += list * 8;
        return;
    }
    std::free(p);
}
}  // namespace
#endif

void PASCAL CObject::operator delete(void* p, size_t nSize) noexcept {
#if KAVLO_KEEP_FREED_OBJECTS
    // The size the object was made with: its list is known without asking the allocator.
    if (p && nSize <= kKeptLargest - 8) {
        const size_t list = ListFor(nSize);
        // The common case in a few instructions; the first block, a full store and an ending
        // thread go the long way.
        KeptBlocks* kept = t_keptHere;
        if (kept && kept->state == KeptBlocks::keeping && kept->bytes + list * 8 <= kKeptMost) {
            auto* block = static_cast<FreedBlock*>(p);
            block->next = kept->lists[list];
            kept->lists[list] = block;
            kept->bytes += list * 8;
            return;
        }
        KeepOrFree(p, list);
        return;
    }
#else
    (void)nSize;
#endif
    std::free(p);
}

void PASCAL CObject::FreeMemory(void* p) noexcept {
#if KAVLO_KEEP_FREED_OBJECTS
    if (p) {
        const size_t usable = malloc_usable_size(p);
        if (usable <= kKeptLargest) {
            KeepOrFree(p, usable / 8);
            return;
        }
    }
#endif
    std::free(p);
}

void PASCAL CObject::operator delete(void* p, LPCSTR, int) noexcept { std::free(p); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

// ---- CRuntimeClass --------------------------------------------------------------------------------

CObject* CRuntimeClass::CreateObject() {
    if (!m_pfnCreateObject)
        return NULL;
    return (*m_pfnCreateObject)();
}

CRuntimeClass* CRuntimeClass::GetBaseClass() const {
    if (m_pBaseClass)
        return m_pBaseClass;
    return m_pfnGetBaseClass ? (*m_pfnGetBaseClass)() : NULL;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    if (!pBaseClass)
        return FALSE;
    // A chain longer than this is a broken class record, not a real hierarchy.
    int guard = 4096;
    for (const CRuntimeClass* p = this; p && guard--; p = p->GetBaseClass()) {
        if (p == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (!lpszClassName)
        return NULL;
    return plat::mfc::FindClass(AfxGetModuleState(), lpszClassName);
}

CRuntimeClass* PASCAL CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
    WORD wSchema = 0;
    WORD nLen = 0;
    ar >> wSchema >> nLen;
    if (pwSchemaNum)
        *pwSchemaNum = wSchema;
    char szClassName[64];
    if (nLen >= sizeof szClassName)
        return NULL;
    if (ar.Read(szClassName, nLen) != nLen)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    szClassName[nLen] = '\0';
    // An embedded NUL would name a class other than the stored one.
    if (std::strlen(szClassName) != nLen)
        return NULL;
    CRuntimeClass* pClass = FromName(szClassName);
    if (!pClass)
        TRACE("Cannot load %s from an archive: the class is not registered.\n", szClassName);
    return pClass;
}

void CRuntimeClass::Store(CArchive& ar) const {
    size_t n = std::strlen(m_lpszClassName);
    WORD nLen = static_cast<WORD>(n > 0xFFFF ? 0xFFFF : n);
    ar << static_cast<WORD>(m_wSchema) << nLen;
    ar.Write(m_lpszClassName, nLen);
}

// ---- diagnostics ------------------------------------------------------------------------------------

void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...) {
    char buf[512];
    va_list args;
    va_start(args, lpszFormat);
    std::vsnprintf(buf, sizeof buf, lpszFormat, args);
    va_end(args);
    plat::Trace("%s", buf);
}

BOOL AFXAPI AfxIsValidAddress(const void* lp, UINT nBytes, BOOL) { return lp != NULL || nBytes == 0; }

BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int) { return lpsz != NULL; }
