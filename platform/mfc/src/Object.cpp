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

// ---- allocation ------------------------------------------------------------------------------------
//
// The common new and delete are inline (afxobj.h); what they cannot do is done here.

namespace plat::mfc::kept {

#if KAVLO_KEEP_FREED_OBJECTS

__thread Blocks t_blocks;

namespace {

void ReleaseKept() {
    Blocks& kept = t_blocks;
    kept.state = Blocks::released;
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
[[gnu::noinline]] void RegisterRelease(Blocks& kept) {
    kept.state = Blocks::keeping;
    static thread_local KeptRelease release;
    (void)&release;
}

}  // namespace

void KeepOrFree(void* p, size_t list) noexcept {
    Blocks& kept = t_blocks;
    if (kept.bytes + list * 8 <= kMost && kept.state != Blocks::released) {
        if (kept.state == Blocks::unused)
            RegisterRelease(kept);
        Keep(kept, p, list);
        return;
    }
    std::free(p);
}

#else

void KeepOrFree(void* p, size_t) noexcept { std::free(p); }

#endif

void* NewBlock(size_t nSize) {
#if KAVLO_KEEP_FREED_OBJECTS
    // The block holds its list's size whatever the allocator rounds to, so that a sized delete
    // can keep it on the list of its size.
    if (nSize <= kLargest - 8)
        nSize = ListFor(nSize) * 8;
#endif
    void* p = std::malloc(nSize ? nSize : 1);
    if (!p)
        AfxThrowMemoryException();
    return p;
}

void FreeBlock(void* p) noexcept { std::free(p); }

}  // namespace plat::mfc::kept

void* PASCAL CObject::operator new(size_t nSize, LPCSTR, int) { return operator new(nSize); }

void PASCAL CObject::FreeMemory(void* p) noexcept {
#if KAVLO_KEEP_FREED_OBJECTS
    if (p) {
        const size_t usable = malloc_usable_size(p);
        if (usable <= plat::mfc::kept::kLargest) {
            plat::mfc::kept::KeepOrFree(p, usable / 8);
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
