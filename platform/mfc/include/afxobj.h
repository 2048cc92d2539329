// CObject and run-time classes: class name, object size, schema, base class and dynamic creation,
// with the declare and implement macros. Every run-time class registers itself at static
// initialisation in the registry of the module it is defined in.
#pragma once
#include <cstddef>
#include <new>
#include "afxcore.h"

class CObject;
class CArchive;
class CDumpContext;

// A schema with this flag accepts any stored schema and lets Serialize read it (GetObjectSchema).
#define VERSIONABLE_SCHEMA (0x80000000)

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: not serializable
    CObject* (PASCAL* m_pfnCreateObject)();
    CRuntimeClass* (PASCAL* m_pfnGetBaseClass)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;  // the module's registry

    // A new object of the class, or NULL when it cannot be created dynamically.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    CRuntimeClass* GetBaseClass() const;

    // The class of that name: the current module's registry first, then every module's.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
    // The class record of an archive (schema word, name length word, name): the registered class,
    // or NULL when the name is unknown or 64 characters or longer; a cut-off name raises
    // CArchiveException::endOfFile.
    static CRuntimeClass* PASCAL Load(CArchive& ar, UINT* pwSchemaNum);
    void Store(CArchive& ar) const;
};

// Registers a class in the registry of the module that defines it (one object per class).
AFX_MODULE_LOCAL void AFXAPI AfxClassInit(CRuntimeClass* pNewClass);
struct AFX_MODULE_LOCAL AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass) { AfxClassInit(pNewClass); }
};

#define RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)                      \
public:                                                  \
    static CRuntimeClass class##class_name;              \
    static CRuntimeClass* PASCAL _GetBaseClass();        \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name)  \
    DECLARE_DYNCREATE(class_name)   \
    friend CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb);

#define _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                  \
    CRuntimeClass* PASCAL class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); } \
    CRuntimeClass class_name::class##class_name = {#class_name,                                 \
                                                   sizeof(class_name),                          \
                                                   (UINT)(wSchema),                             \
                                                   pfnNew,                                      \
                                                   &class_name::_GetBaseClass,                  \
                                                   RUNTIME_CLASS(base_class_name),              \
                                                   NULL};                                       \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }   \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                   \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                           \
    CObject* PASCAL class_name::CreateObject() { return new class_name; }               \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
    CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb) {                       \
        pOb = (class_name*)ar.ReadObject(RUNTIME_CLASS(class_name));                    \
        return ar;                                                                      \
    }

class CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Inline, so that deleting an object does not call into the library for nothing.
    virtual ~CObject() = default;

    // Plain heap allocation; a failure raises the framework's memory exception.
    static void* PASCAL operator new(size_t nSize);
    static void* PASCAL operator new(size_t, void* p) noexcept { return p; }
    static void* PASCAL operator new(size_t nSize, LPCSTR lpszFileName, int nLine);
    // Sized, so that deleting an object does not ask the allocator for its block's size.
    static void PASCAL operator delete(void* p, size_t nSize) noexcept;
    static void PASCAL operator delete(void*, void*) noexcept {}
    // Frees memory from operator new whose size is not known (derived classes' own deletes).
    static void PASCAL FreeMemory(void* p) noexcept;
    static void PASCAL operator delete(void* p, LPCSTR lpszFileName, int nLine) noexcept;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    static CRuntimeClass classCObject;
    static CRuntimeClass* PASCAL _GetBaseClass() { return NULL; }

protected:
    CObject() {}

private:
    CObject(const CObject& objectSrc) = delete;
    void operator=(const CObject& objectSrc) = delete;
};

// ---- objects' memory ---------------------------------------------------------------------------
//
// Objects are malloc blocks. A small one freed on a thread is kept there for the next object that
// fits it: loading a document makes many small objects and closing one frees them, and malloc
// costs as much as the rest of loading an object. The blocks are sorted by their usable size, so
// any block that fits is taken, whoever allocated it; a thread keeps at most kMost bytes and hands
// them back to malloc when it ends. A new or delete that finds its list ready is done here, in the
// module that makes the object, without a call into the library. Under a sanitizer every block
// goes straight back, so that a use after delete is still caught.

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

namespace plat::mfc::kept {

// Usable bytes of the largest block kept: large enough for the title designer's letters and text
// fields, of which a title copy makes hundreds (malloc's own per-thread cache stops below them).
constexpr size_t kLargest = 1280;
constexpr size_t kMost = 4u << 20;  // bytes a thread keeps

struct FreedBlock {
    FreedBlock* next;
};

struct Blocks {
    FreedBlock* lists[kLargest / 8 + 1];  // by usable size / 8
    size_t bytes;
    enum : unsigned char { unused, keeping, released } state;  // released: the thread is ending
};
// Plain thread storage (no guard): a program reaches it in one load from the thread pointer.
extern __thread Blocks t_blocks;

// The list whose blocks hold nSize bytes: the usable size of malloc(nSize) (two words of header
// granularity, 24 at least). Another allocator may round otherwise; its blocks are then taken by
// larger requests only, never by a request they do not hold.
constexpr size_t ListFor(size_t nSize) {
    return (nSize <= 24 ? 24 : ((nSize + 8 + 15) & ~size_t(15)) - 8) / 8;
}

// Puts a block on its list.
inline void Keep(Blocks& kept, void* p, size_t list) noexcept {
    auto* block = static_cast<FreedBlock*>(p);
    block->next = kept.lists[list];
    kept.lists[list] = block;
    kept.bytes += list * 8;
}

// A block from malloc (of its list's size when it may be kept), or the memory exception.
void* NewBlock(size_t nSize);
// Keeps a block on its list, or frees it (the thread's first block, a full store, an ending thread).
void KeepOrFree(void* p, size_t list) noexcept;
// Back to malloc.
void FreeBlock(void* p) noexcept;

}  // namespace plat::mfc::kept

inline void* PASCAL CObject::operator new(size_t nSize) {
#if KAVLO_KEEP_FREED_OBJECTS
    using namespace plat::mfc::kept;
    if (nSize <= kLargest - 8) {
        Blocks& kept = t_blocks;
        const size_t list = ListFor(nSize);
        if (FreedBlock* block = kept.lists[list]) {
            kept.lists[list] = block->next;
            kept.bytes -= list * 8;
            return block;
        }
    }
#endif
    return plat::mfc::kept::NewBlock(nSize);
}

inline void PASCAL CObject::operator delete(void* p, size_t nSize) noexcept {
#if KAVLO_KEEP_FREED_OBJECTS
    using namespace plat::mfc::kept;
    // The size the object was made with: its list is known without asking the allocator.
    if (p && nSize <= kLargest - 8) {
        Blocks& kept = t_blocks;
        const size_t list = ListFor(nSize);
        if (kept.state == Blocks::keeping && kept.bytes + list * 8 <= kMost) {
            Keep(kept, p, list);
            return;
        }
        KeepOrFree(p, list);
        return;
    }
#endif
    plat::mfc::kept::FreeBlock(p);
}

// The framework's diagnostic dump; the build writes nothing.
class CDumpContext {
public:
    explicit CDumpContext(class CFile* = NULL) {}
    int GetDepth() const { return 0; }
    void SetDepth(int) {}
    CDumpContext& operator<<(LPCSTR) { return *this; }
    CDumpContext& operator<<(const void*) { return *this; }
    CDumpContext& operator<<(const CObject*) { return *this; }
    CDumpContext& operator<<(const CObject&) { return *this; }
    CDumpContext& operator<<(BYTE) { return *this; }
    CDumpContext& operator<<(WORD) { return *this; }
    CDumpContext& operator<<(UINT) { return *this; }
    CDumpContext& operator<<(int) { return *this; }
    CDumpContext& operator<<(float) { return *this; }
    CDumpContext& operator<<(double) { return *this; }
    void HexDump(LPCTSTR, BYTE*, int, int) {}
    void Flush() {}
};
extern CDumpContext afxDump;
