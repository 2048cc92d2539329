// Interfaces of the object layer: the task allocator, streams and storages, persistence, monikers
// and bind contexts, and uniform data transfer.
#pragma once
#include "unknwn.h"

// Declares abstract interfaces and the plain records they pass, so behaviour lives in the classes
// that implement them. Storages hand out streams and nested storages; a moniker saves itself
// through the inherited stream persistence and binds within a bind context, which leads to the
// running object table. A data object takes a FORMATETC as the request, answers in a STGMEDIUM and
// reports changes to an advise sink. The enumerators share one pattern and differ in item type. By
// COM convention an interface returned through an out parameter carries a reference that the
// caller releases.
DEFINE_OLEGUID(IID_IMalloc, 0x00000002, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IStorage, 0x0000000B, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IStream, 0x0000000C, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IEnumSTATSTG, 0x0000000D, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IBindCtx, 0x0000000E, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IMoniker, 0x0000000F, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IRunningObjectTable, 0x00000010, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IEnumUnknown, 0x00000100, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IEnumString, 0x00000101, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IEnumFORMATETC, 0x00000103, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IEnumSTATDATA, 0x00000105, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IDataObject, 0x0000010E, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IAdviseSink, 0x0000010F, 0x0000, 0x0000);
// Spelled out in full because its last eight bytes differ from the common tail that DEFINE_OLEGUID
// supplies.
DEFINE_GUID(IID_ISequentialStream, 0x0C733A30, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44,
            0x77, 0x3A);

// Needed ahead of the definitions because signatures refer to each other: IRunningObjectTable
// takes an IMoniker, which is defined after it.
struct IStream;
struct IStorage;
struct IMoniker;
struct IEnumMoniker;
struct IBindCtx;
struct IRunningObjectTable;
struct IEnumString;

// ---- the task allocator ---------------------------------------------------------------------------
struct IMalloc : public IUnknown {
    // Reports failure by a NULL result, as there is no HRESULT to test.
    STDMETHOD_(void*, Alloc)(SIZE_T cb) = 0;
    // The block may move, so older pointers into it are dead after success; on failure the old
    // block remains valid and still has to be freed.
    STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) = 0;
    STDMETHOD_(void, Free)(void* pv) = 0;
    STDMETHOD_(SIZE_T, GetSize)(void* pv) = 0;
    // Has three answers: 1 for a block of this allocator, 0 for a foreign one, -1 when it cannot
    // tell. Don't test it as a boolean.
    STDMETHOD_(int, DidAlloc)(void* pv) = 0;
    STDMETHOD_(void, HeapMinimize)() = 0;
};
typedef IMalloc* LPMALLOC;

// ---- enumerators ----------------------------------------------------------------------------------
struct IEnumUnknown : public IUnknown {
    // With 3 items left, asking for 5 delivers 3, sets *pceltFetched to 3 and returns S_FALSE.
    // That is a success code, so a loop must compare with S_OK. pceltFetched may be NULL only when
    // celt is 1.
    STDMETHOD(Next)(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    // The copy starts at the current position and then advances independently.
    STDMETHOD(Clone)(IEnumUnknown** ppenum) = 0;
};
typedef IEnumUnknown* LPENUMUNKNOWN;

struct IEnumString : public IUnknown {
    // Each string returned comes from the task allocator and is freed by the caller.
    STDMETHOD(Next)(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumString** ppenum) = 0;
};
typedef IEnumString* LPENUMSTRING;

// ---- streams --------------------------------------------------------------------------------------
typedef enum tagSTGTY {
    // Reported in STATSTG::type; numbering starts at 1, so a zeroed record names no kind.
    STGTY_STORAGE = 1,
    STGTY_STREAM = 2,
    STGTY_LOCKBYTES = 3,
    STGTY_PROPERTY = 4
} STGTY;

// The origin for IStream::Seek: a move of -4 from STREAM_SEEK_END lands four bytes before the end.
typedef enum tagSTREAM_SEEK {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2
} STREAM_SEEK;

// Separate bits, so that STATSTG::grfLocksSupported can hold a set: write plus exclusive is 3.
typedef enum tagLOCKTYPE {
    LOCK_WRITE = 1,
    LOCK_EXCLUSIVE = 2,
    LOCK_ONLYONCE = 4
} LOCKTYPE;

typedef enum tagSTATFLAG {
    STATFLAG_DEFAULT = 0,
    // Leaves pwcsName out of the answer, which spares the caller an allocation to free.
    STATFLAG_NONAME = 1,
    STATFLAG_NOOPEN = 2
} STATFLAG;

typedef struct tagSTATSTG {
    LPOLESTR pwcsName;  // from the task allocator; the caller frees it
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;

struct ISequentialStream : public IUnknown {
    // Fewer bytes than asked may arrive at the end of the data, with S_OK or S_FALSE depending on
    // the implementation; go by *pcbRead.
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : public ISequentialStream {
    // dlibMove is signed. A move of 0 from STREAM_SEEK_CUR changes nothing and reports the current
    // position.
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
    STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) = 0;
    // Copies from this stream's current position to that of pstm and advances both.
    STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                      ULARGE_INTEGER* pcbWritten) = 0;
    STDMETHOD(Commit)(DWORD grfCommitFlags) = 0;
    STDMETHOD(Revert)() = 0;
    STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    // Must repeat the offset, size and type of the LockRegion call it undoes.
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    // The clone sees the same bytes but has its own seek position.
    STDMETHOD(Clone)(IStream** ppstm) = 0;
};
typedef IStream* LPSTREAM;

struct IEnumSTATSTG : public IUnknown {
    STDMETHOD(Next)(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumSTATSTG** ppenum) = 0;
};
typedef IEnumSTATSTG* LPENUMSTATSTG;

// An array of name pointers closed by a NULL entry; it lists elements to leave out.
typedef OLECHAR** SNB;

struct IStorage : public IUnknown {
    STDMETHOD(CreateStream)(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                            IStream** ppstm) = 0;
    STDMETHOD(OpenStream)(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                          IStream** ppstm) = 0;
    STDMETHOD(CreateStorage)(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                             DWORD reserved2, IStorage** ppstg) = 0;
    STDMETHOD(OpenStorage)(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                           SNB snbExclude, DWORD reserved, IStorage** ppstg) = 0;
    STDMETHOD(CopyTo)(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                      IStorage* pstgDest) = 0;
    STDMETHOD(MoveElementTo)(const OLECHAR* pwcsName, IStorage* pstgDest,
                             const OLECHAR* pwcsNewName, DWORD grfFlags) = 0;
    // In transacted mode, changes in a nested storage go only to its parent; they become permanent
    // once each enclosing transacted storage commits too.
    STDMETHOD(Commit)(DWORD grfCommitFlags) = 0;
    STDMETHOD(Revert)() = 0;
    STDMETHOD(EnumElements)(DWORD reserved1, void* reserved2, DWORD reserved3,
                            IEnumSTATSTG** ppenum) = 0;
    STDMETHOD(DestroyElement)(const OLECHAR* pwcsName) = 0;
    STDMETHOD(RenameElement)(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) = 0;
    // The times come as creation, access, modification, while STATSTG stores modification first. A
    // NULL pointer leaves that time as it is.
    STDMETHOD(SetElementTimes)(const OLECHAR* pwcsName, const FILETIME* pctime,
                               const FILETIME* patime, const FILETIME* pmtime) = 0;
    STDMETHOD(SetClass)(REFCLSID clsid) = 0;
    // Only bits set in grfMask change: state 0x0F with bits 0x10 and mask 0x11 becomes 0x1E.
    STDMETHOD(SetStateBits)(DWORD grfStateBits, DWORD grfMask) = 0;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};
typedef IStorage* LPSTORAGE;

// ---- persistence ----------------------------------------------------------------------------------
struct IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) = 0;
};
typedef IPersist* LPPERSIST;

struct IPersistStream : public IPersist {
    // S_OK means changed and S_FALSE unchanged, so SUCCEEDED cannot tell them apart.
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(IStream* pStm) = 0;
    // Writes the object's data but not its class ID; the caller stores that first, from
    // GetClassID, so that a reader knows what to create before Load.
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) = 0;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) = 0;
};
typedef IPersistStream* LPPERSISTSTREAM;

// ---- monikers and bind contexts -------------------------------------------------------------------
typedef struct tagBIND_OPTS {
    // Set to sizeof(BIND_OPTS) before SetBindOptions or GetBindOptions, as it tells the callee how
    // much of the record exists.
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
} BIND_OPTS, *LPBIND_OPTS;

typedef enum tagBIND_FLAGS {
    BIND_MAYBOTHERUSER = 1,
    BIND_JUSTTESTEXISTENCE = 2
} BIND_FLAGS;

typedef enum tagMKSYS {
    MKSYS_NONE = 0,
    MKSYS_GENERICCOMPOSITE = 1,
    MKSYS_FILEMONIKER = 2,
    MKSYS_ANTIMONIKER = 3,
    MKSYS_ITEMMONIKER = 4,
    MKSYS_POINTERMONIKER = 5,
    MKSYS_CLASSMONIKER = 7
} MKSYS;

typedef enum tagMKREDUCE {
    // The levels occupy the high word: 3 << 16 is 0x30000. They are numbers and not combinable
    // bits.
    MKRREDUCE_ONE = 3 << 16,
    MKRREDUCE_TOUSER = 2 << 16,
    MKRREDUCE_THROUGHUSER = 1 << 16,
    MKRREDUCE_ALL = 0
} MKRREDUCE;

struct IRunningObjectTable : public IUnknown {
    // The value stored in *pdwRegister is what Revoke and NoteChangeTime expect later; keep it as
    // long as the entry exists.
    STDMETHOD(Register)(DWORD grfFlags, IUnknown* punkObject, IMoniker* pmkObjectName,
                        DWORD* pdwRegister) = 0;
    STDMETHOD(Revoke)(DWORD dwRegister) = 0;
    STDMETHOD(IsRunning)(IMoniker* pmkObjectName) = 0;
    STDMETHOD(GetObject)(IMoniker* pmkObjectName, IUnknown** ppunkObject) = 0;
    STDMETHOD(NoteChangeTime)(DWORD dwRegister, FILETIME* pfiletime) = 0;
    STDMETHOD(GetTimeOfLastChange)(IMoniker* pmkObjectName, FILETIME* pfiletime) = 0;
    STDMETHOD(EnumRunning)(IEnumMoniker** ppenumMoniker) = 0;
};
typedef IRunningObjectTable* LPRUNNINGOBJECTTABLE;

struct IBindCtx : public IUnknown {
    // The context holds a reference to the object until it is revoked or the context lets go of
    // its bound objects, so a series of binds can reuse it.
    STDMETHOD(RegisterObjectBound)(IUnknown* punk) = 0;
    STDMETHOD(RevokeObjectBound)(IUnknown* punk) = 0;
    STDMETHOD(ReleaseBoundObjects)() = 0;
    STDMETHOD(SetBindOptions)(BIND_OPTS* pbindopts) = 0;
    STDMETHOD(GetBindOptions)(BIND_OPTS* pbindopts) = 0;
    STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** pprot) = 0;
    STDMETHOD(RegisterObjectParam)(LPOLESTR pszKey, IUnknown* punk) = 0;
    STDMETHOD(GetObjectParam)(LPOLESTR pszKey, IUnknown** ppunk) = 0;
    STDMETHOD(EnumObjectParam)(IEnumString** ppenum) = 0;
    STDMETHOD(RevokeObjectParam)(LPOLESTR pszKey) = 0;
};
typedef IBindCtx* LPBC;
typedef IBindCtx* LPBINDCTX;

struct IMoniker : public IPersistStream {
    // pmkToLeft is the part of a composite before this moniker, or NULL when nothing precedes it.
    STDMETHOD(BindToObject)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                            void** ppvResult) = 0;
    STDMETHOD(BindToStorage)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) = 0;
    // ppmkToLeft is both input and output: the prefix may be replaced by a reduced one.
    STDMETHOD(Reduce)(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft,
                      IMoniker** ppmkReduced) = 0;
    STDMETHOD(ComposeWith)(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric,
                           IMoniker** ppmkComposite) = 0;
    STDMETHOD(Enum)(BOOL fForward, IEnumMoniker** ppenumMoniker) = 0;
    STDMETHOD(IsEqual)(IMoniker* pmkOtherMoniker) = 0;
    // Monikers that IsEqual accepts must hash alike, or table lookups miss them.
    STDMETHOD(Hash)(DWORD* pdwHash) = 0;
    STDMETHOD(IsRunning)(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) = 0;
    STDMETHOD(GetTimeOfLastChange)(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) = 0;
    STDMETHOD(Inverse)(IMoniker** ppmk) = 0;
    STDMETHOD(CommonPrefixWith)(IMoniker* pmkOther, IMoniker** ppmkPrefix) = 0;
    STDMETHOD(RelativePathTo)(IMoniker* pmkOther, IMoniker** ppmkRelPath) = 0;
    // The name comes from the task allocator; the caller frees it (CoGetMalloc, CoTaskMemFree).
    STDMETHOD(GetDisplayName)(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) = 0;
    // *pchEaten tells how many characters were consumed; parsing of the rest continues from there.
    STDMETHOD(ParseDisplayName)(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName,
                                ULONG* pchEaten, IMoniker** ppmkOut) = 0;
    STDMETHOD(IsSystemMoniker)(DWORD* pdwMksys) = 0;
};
typedef IMoniker* LPMONIKER;

struct IEnumMoniker : public IUnknown {
    STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumMoniker** ppenum) = 0;
};
typedef IEnumMoniker* LPENUMMONIKER;

// ---- uniform data transfer ------------------------------------------------------------------------
typedef enum tagTYMED {
    // Single bits, so FORMATETC::tymed can offer several media: global memory or stream is 1 | 4 =
    // 5. STGMEDIUM::tymed names just the one delivered.
    TYMED_HGLOBAL = 1,
    TYMED_FILE = 2,
    TYMED_ISTREAM = 4,
    TYMED_ISTORAGE = 8,
    TYMED_GDI = 16,
    TYMED_MFPICT = 32,
    TYMED_ENHMF = 64,
    TYMED_NULL = 0
} TYMED;

typedef enum tagADVF {
    ADVF_NODATA = 1,
    ADVF_PRIMEFIRST = 2,
    ADVF_ONLYONCE = 4,
    ADVF_DATAONSTOP = 64,
    ADVFCACHE_NOHANDLER = 8,
    ADVFCACHE_FORCEBUILTIN = 16,
    ADVFCACHE_ONSAVE = 32
} ADVF;

typedef enum tagDATADIR {
    DATADIR_GET = 1,
    DATADIR_SET = 2
} DATADIR;

typedef struct tagDVTARGETDEVICE {
    DWORD tdSize;
    // The offsets count bytes from the start of the structure, and tdSize covers the variable data
    // behind tdData.
    WORD tdDriverNameOffset;
    WORD tdDeviceNameOffset;
    WORD tdPortNameOffset;
    WORD tdExtDevmodeOffset;
    BYTE tdData[1];
} DVTARGETDEVICE;

typedef struct tagFORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    // -1 asks for the whole of the data.
    LONG lindex;
    DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
    DWORD tymed;
    // tymed selects the valid member; reading another reinterprets the same handle or pointer.
    union {
        HBITMAP hBitmap;
        HMETAFILEPICT hMetaFilePict;
        HENHMETAFILE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

// The notifications return void, so a sink has no way to report failure to the sender.
struct IAdviseSink : public IUnknown {
    STDMETHOD_(void, OnDataChange)(FORMATETC* pFormatetc, STGMEDIUM* pStgmed) = 0;
    STDMETHOD_(void, OnViewChange)(DWORD dwAspect, LONG lindex) = 0;
    STDMETHOD_(void, OnRename)(IMoniker* pmk) = 0;
    STDMETHOD_(void, OnSave)() = 0;
    STDMETHOD_(void, OnClose)() = 0;
};
typedef IAdviseSink* LPADVISESINK;

typedef struct tagSTATDATA {
    FORMATETC formatetc;
    DWORD advf;
    IAdviseSink* pAdvSink;
    DWORD dwConnection;
} STATDATA, *LPSTATDATA;

struct IEnumFORMATETC : public IUnknown {
    STDMETHOD(Next)(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumFORMATETC** ppenum) = 0;
};
typedef IEnumFORMATETC* LPENUMFORMATETC;

struct IEnumSTATDATA : public IUnknown {
    STDMETHOD(Next)(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumSTATDATA** ppenum) = 0;
};
typedef IEnumSTATDATA* LPENUMSTATDATA;

struct IDataObject : public IUnknown {
    // The callee provides the medium and the caller ends it with ReleaseStgMedium.
    STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
    // Here the caller provides the medium and keeps ownership; the callee only fills it.
    STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
    STDMETHOD(QueryGetData)(FORMATETC* pformatetc) = 0;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
    // With fRelease TRUE the data object takes over the medium on success; otherwise the caller
    // still releases it.
    STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
    STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
    // Keep *pdwConnection: it is the only argument DUnadvise takes to end the notifications.
    STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                       DWORD* pdwConnection) = 0;
    STDMETHOD(DUnadvise)(DWORD dwConnection) = 0;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) = 0;
};
typedef IDataObject* LPDATAOBJECT;
