// COleDataSource (the data offered, cached or rendered on demand, behind IDataObject) and
// COleDataObject (reading any IDataObject: the clipboard's or a drop's).
#include <algorithm>
#include <cstring>

#include "FrameInternal.h"
#include "afxole.h"

// Offers a set of formats through IDataObject, and reads such objects back as media, global blocks
// or files. Offered formats become entries in m_entries, and an entry whose medium is TYMED_NULL
// stands for data rendered on demand. A request goes through Lookup, then either gets a copy of
// the cached medium or runs OnRenderData, which tries a global block and then a file. On the
// reading side FillFormatEtc builds the request, and GetGlobalData and GetFileData work on top of
// GetData. SetClipboard gives away the creator's reference, so formats are offered before it.
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

BEGIN_INTERFACE_MAP(COleDataSource, CCmdTarget)
    INTERFACE_PART(COleDataSource, IID_IDataObject, DataObject)
END_INTERFACE_MAP()

namespace {

// A bare pointer that holds no reference. The source's destructor clears it, and its users ask
// OleIsCurrentClipboard before relying on it, because another program may have replaced the data
// meanwhile.
COleDataSource* g_pClipboardSource = nullptr;  // this process's source on the clipboard

// All bits are set, so a request naming at least one medium passes the media test in Lookup.
// EnumFormatEtc replaces this value with concrete media.
constexpr DWORD kAnyMedium = static_cast<DWORD>(-1);

// tymedDefault counts only when the caller passes no FORMATETC. A given one keeps its own media,
// aspect and index, and only a zero cfFormat is filled in. Methods that hand an already filled
// format to a second call rely on this to keep their narrower media.
FORMATETC FillFormatEtc(LPFORMATETC lpFormatEtc, CLIPFORMAT cfFormat, DWORD tymedDefault) {
    if (lpFormatEtc) {
        FORMATETC f = *lpFormatEtc;
        if (f.cfFormat == 0)
            f.cfFormat = cfFormat;
        return f;
    }
    FORMATETC f = {};
    f.cfFormat = cfFormat;
    f.ptd = NULL;
    f.dwAspect = DVASPECT_CONTENT;
    // An index of -1 means all of the data, and Lookup lets such a request match whatever index
    // the entry has.
    f.lindex = -1;
    f.tymed = tymedDefault;
    return f;
}

// The caller owns the returned block; NULL means the allocation failed. GlobalSize can be larger
// than the size first asked for, so the copy may carry trailing bytes behind the real data.
HGLOBAL CopyGlobal(HGLOBAL hSource) {
    SIZE_T nSize = ::GlobalSize(hSource);
    // A movable block of 0 bytes is created in the discarded state and has no memory to lock,
    // hence at least 1 byte.
    HGLOBAL hCopy = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, nSize ? nSize : 1);
    if (!hCopy)
        return NULL;
    const void* pSrc = ::GlobalLock(hSource);
    void* pDst = ::GlobalLock(hCopy);
    if (pSrc && pDst && nSize)
        std::memcpy(pDst, pSrc, nSize);
    if (pSrc)
        ::GlobalUnlock(hSource);
    if (pDst)
        ::GlobalUnlock(hCopy);
    return hCopy;
}

// A global block holding the whole content of a stream (read from its start).
HGLOBAL GlobalFromStream(IStream* pStream) {
    // STATFLAG_NONAME leaves out the stream's name, a string that would otherwise have to be freed
    // here.
    STATSTG stat = {};
    if (FAILED(pStream->Stat(&stat, STATFLAG_NONAME)))
        return NULL;
    ULONG nSize = static_cast<ULONG>(stat.cbSize.QuadPart);
    HGLOBAL hGlobal = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, nSize ? nSize : 1);
    if (!hGlobal)
        return NULL;
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER oldPos = {};
    // Moving by 0 from the current position only reads it. The position is put back after the
    // copy, so others using the same stream find it where they left it.
    pStream->Seek(zero, STREAM_SEEK_CUR, &oldPos);
    pStream->Seek(zero, STREAM_SEEK_SET, NULL);
    void* p = ::GlobalLock(hGlobal);
    ULONG nRead = 0;
    if (p && nSize)
        pStream->Read(p, nSize, &nRead);
    ::GlobalUnlock(hGlobal);
    LARGE_INTEGER back = {};
    back.QuadPart = static_cast<LONGLONG>(oldPos.QuadPart);
    pStream->Seek(back, STREAM_SEEK_SET, NULL);
    return hGlobal;
}

// ---- the format enumerator ----------------------------------------------------------------------
class FormatEnumerator : public IEnumFORMATETC {
public:
    // Walks its own copy of the list, so formats added to the source later do not disturb an
    // enumeration in progress.
    explicit FormatEnumerator(std::vector<FORMATETC> formats) : m_formats(std::move(formats)) {}

    STDMETHOD_(ULONG, AddRef)() override { return ++m_ref; }
    STDMETHOD_(ULONG, Release)() override {
        // The new count goes into a local because m_ref no longer exists once the object has
        // deleted itself.
        ULONG n = --m_ref;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppv) override {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
            *ppv = static_cast<IEnumFORMATETC*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHOD(Next)(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override {
        // Asked for 3 with 2 left, this copies 2, reports 2 through pceltFetched and returns
        // S_FALSE. S_OK means the full number was delivered.
        ULONG n = 0;
        while (n < celt && m_next < m_formats.size())
            rgelt[n++] = m_formats[m_next++];
        if (pceltFetched)
            *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG celt) override {
        m_next = std::min(m_formats.size(), m_next + celt);
        return m_next < m_formats.size() ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override {
        m_next = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IEnumFORMATETC** ppenum) override {
        if (!ppenum)
            return E_POINTER;
        // The clone begins with a reference count of 1, which belongs to the caller, and goes on
        // from the same position independently.
        auto* p = new FormatEnumerator(m_formats);
        p->m_next = m_next;
        *ppenum = p;
        return S_OK;
    }

private:
    // Private, so that code outside cannot delete the object or put it on the stack; Release ends
    // its life.
    virtual ~FormatEnumerator() = default;
    ULONG m_ref = 1;
    std::vector<FORMATETC> m_formats;
    size_t m_next = 0;
};

// ---- files over media ---------------------------------------------------------------------------
// A file over a stream (its own seek pointer when the stream can be cloned).
class StreamFile : public CFile {
public:
    // Takes over one reference from the caller without calling AddRef, and gives it back in Abort
    // or the destructor.
    explicit StreamFile(IStream* pStream) : m_pStream(pStream) {}
    ~StreamFile() override {
        if (m_pStream)
            m_pStream->Release();
    }
    DWORD GetPosition() const override {
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER pos = {};
        m_pStream->Seek(zero, STREAM_SEEK_CUR, &pos);
        return static_cast<DWORD>(pos.QuadPart);
    }
    LONG Seek(LONG lOff, UINT nFrom) override {
        LARGE_INTEGER move = {};
        // nFrom goes to the stream unchanged, which works because CFile's begin, current and end
        // share the values 0, 1 and 2 with STREAM_SEEK_SET, STREAM_SEEK_CUR and STREAM_SEEK_END.
        move.QuadPart = lOff;
        ULARGE_INTEGER pos = {};
        if (FAILED(m_pStream->Seek(move, nFrom, &pos)))
            AfxThrowFileException(CFileException::badSeek);
        return static_cast<LONG>(pos.QuadPart);
    }
    void SetLength(DWORD dwNewLen) override {
        ULARGE_INTEGER size = {};
        size.QuadPart = dwNewLen;
        m_pStream->SetSize(size);
    }
    DWORD GetLength() const override {
        STATSTG stat = {};
        m_pStream->Stat(&stat, STATFLAG_NONAME);
        return static_cast<DWORD>(stat.cbSize.QuadPart);
    }
    UINT Read(void* lpBuf, UINT nCount) override {
        ULONG nRead = 0;
        if (FAILED(m_pStream->Read(lpBuf, nCount, &nRead)))
            AfxThrowFileException(CFileException::generic);
        return nRead;
    }
    void Write(const void* lpBuf, UINT nCount) override {
        ULONG nWritten = 0;
        // A short write counts as a failure too: 10 bytes asked for and 6 written throws diskFull
        // even if the stream reported success.
        if (FAILED(m_pStream->Write(lpBuf, nCount, &nWritten)) || nWritten != nCount)
            AfxThrowFileException(CFileException::diskFull);
    }
    void Flush() override { m_pStream->Commit(0); }
    void Close() override { Abort(); }
    void Abort() override {
        if (m_pStream) {
            m_pStream->Release();
            // Cleared so that the destructor does not release the stream a second time. The
            // reading, writing and seeking methods use m_pStream unchecked, so none of them may be
            // called after this.
            m_pStream = NULL;
        }
    }
    void LockRange(DWORD, DWORD) override {}
    void UnlockRange(DWORD, DWORD) override {}
    CFile* Duplicate() const override {
        // Two files on one stream pointer would move each other's position, so a stream that
        // cannot be cloned gives NULL rather than a shared one.
        IStream* pClone = NULL;
        if (FAILED(m_pStream->Clone(&pClone)))
            return NULL;
        return new StreamFile(pClone);
    }

private:
    IStream* m_pStream;
};

// A memory file over a medium's global block, which it releases when it goes.
class GlobalFile : public CMemFile {
public:
    // Copies the STGMEDIUM structure, not the data, so the caller must not release its medium
    // afterwards. The block stays locked for as long as the file lives, because the memory file
    // works directly on its bytes.
    explicit GlobalFile(const STGMEDIUM& medium) : m_medium(medium) {
        BYTE* p = static_cast<BYTE*>(::GlobalLock(m_medium.hGlobal));
        // With a grow size of 0, Attach takes the nSize bytes already in the block as the file's
        // content.
        UINT nSize = static_cast<UINT>(::GlobalSize(m_medium.hGlobal));
        if (p)
            Attach(p, nSize, 0);
    }
    ~GlobalFile() override {
        // The buffer has to be detached before the block is unlocked and released, or CMemFile
        // would be left holding memory that is gone.
        Detach();
        ::GlobalUnlock(m_medium.hGlobal);
        ::ReleaseStgMedium(&m_medium);
    }

private:
    STGMEDIUM m_medium;
};

}  // namespace

// ---- COleDataSource -----------------------------------------------------------------------------

COleDataSource::COleDataSource() { AfxInstallFrameHooks(); }

COleDataSource::~COleDataSource() {
    // A later source may already be recorded here, so only this object's own entry is cleared.
    if (g_pClipboardSource == this)
        g_pClipboardSource = nullptr;
    Empty();
}

void COleDataSource::Empty() {
    for (CacheEntry& e : m_entries) {
        // Entries for delayed rendering hold no medium, so they have nothing to release.
        if (e.stgMedium.tymed != TYMED_NULL)
            ::ReleaseStgMedium(&e.stgMedium);
    }
    m_entries.clear();
}

// Gives the first entry that can serve the request, or NULL. The pointer leads into m_entries, so
// it holds only until an entry is added or the list is emptied.
COleDataSource::CacheEntry* COleDataSource::Lookup(LPFORMATETC lpFormatEtc, DATADIR dataDir) {
    for (CacheEntry& e : m_entries) {
        if (e.formatEtc.cfFormat != lpFormatEtc->cfFormat)
            continue;
        if (e.dataDir != dataDir)
            continue;
        // An aspect of 0 in the request is a wildcard, as is an index of -1 below. The same values
        // in an entry are not: a request for index 2 does not match an entry with -1.
        if (lpFormatEtc->dwAspect != 0 && e.formatEtc.dwAspect != lpFormatEtc->dwAspect)
            continue;
        if (lpFormatEtc->lindex != -1 && e.formatEtc.lindex != lpFormatEtc->lindex)
            continue;
        // The media the caller takes must include one the entry offers.
        if ((e.formatEtc.tymed & lpFormatEtc->tymed) == 0)
            continue;
        // A request for TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4 = 5) meets an entry cached as a block
        // (1): 5 & 1 is 1, so it lands here. A request for TYMED_FILE (2) alone gives 0 and moves
        // on to the next entry.
        return &e;
    }
    return NULL;
}

// The source takes ownership of the medium, so the caller must not release it after this call.
// With no medium nothing happens.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium,
                               LPFORMATETC lpFormatEtc) {
    if (!lpStgMedium)
        return;
    FORMATETC formatEtc = FillFormatEtc(lpFormatEtc, cfFormat, lpStgMedium->tymed);
    // The entry promises just the medium that is present, whatever media the caller's format
    // named. GetData relies on this: a match in Lookup already proves that the requester accepts
    // the cached medium.
    formatEtc.tymed = lpStgMedium->tymed;
    // A format offered again replaces the old data.
    for (CacheEntry& e : m_entries) {
        // Format and aspect are the key, and the index is not compared. An entry set up for
        // delayed rendering is turned into a cached one by the same path.
        if (e.formatEtc.cfFormat == formatEtc.cfFormat &&
            e.formatEtc.dwAspect == formatEtc.dwAspect && e.dataDir == DATADIR_GET) {
            if (e.stgMedium.tymed != TYMED_NULL)
                ::ReleaseStgMedium(&e.stgMedium);
            e.formatEtc = formatEtc;
            e.stgMedium = *lpStgMedium;
            return;
        }
    }
    m_entries.push_back(CacheEntry{formatEtc, *lpStgMedium, DATADIR_GET});
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal,
                                     LPFORMATETC lpFormatEtc) {
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = hGlobal;
    // Without a pUnkForRelease, ReleaseStgMedium frees the block itself, so hGlobal belongs to the
    // source from here on.
    medium.pUnkForRelease = NULL;
    CacheData(cfFormat, &medium, lpFormatEtc);
}

void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    FORMATETC formatEtc = FillFormatEtc(lpFormatEtc, cfFormat, kAnyMedium);
    STGMEDIUM medium = {};
    // This empty medium is the mark by which GetData knows that it has to render.
    medium.tymed = TYMED_NULL;
    for (CacheEntry& e : m_entries) {
        if (e.formatEtc.cfFormat == formatEtc.cfFormat &&
            e.formatEtc.dwAspect == formatEtc.dwAspect && e.dataDir == DATADIR_GET) {
            // Data cached earlier under this format is given up; from now on OnRenderData supplies
            // it.
            if (e.stgMedium.tymed != TYMED_NULL)
                ::ReleaseStgMedium(&e.stgMedium);
            e.formatEtc = formatEtc;
            e.stgMedium = medium;
            return;
        }
    }
    m_entries.push_back(CacheEntry{formatEtc, medium, DATADIR_GET});
}

void COleDataSource::DelayRenderFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    FORMATETC formatEtc = FillFormatEtc(lpFormatEtc, cfFormat, TYMED_ISTREAM | TYMED_HGLOBAL);
    // Passing the filled format keeps DelayRenderData from widening the media to kAnyMedium.
    DelayRenderData(cfFormat, &formatEtc);
}

// The default handlers supply nothing. Unless a derived class overrides one of them or
// OnRenderData, a request for a delayed format ends in DV_E_FORMATETC.
BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }

BOOL COleDataSource::OnRenderFileData(LPFORMATETC, CFile*) { return FALSE; }

BOOL COleDataSource::OnSetData(LPFORMATETC, LPSTGMEDIUM, BOOL) { return FALSE; }

// Fills the medium and returns TRUE, or returns FALSE if no handler supplied data. The result is
// not stored in the entry, so a delayed format is rendered anew for each request.
BOOL COleDataSource::OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium) {
    // A global block is preferred.
    if (lpFormatEtc->tymed & TYMED_HGLOBAL) {
        HGLOBAL hGlobal = NULL;
        // TRUE without a handle counts as not rendered, and the file route below is tried next.
        if (OnRenderGlobalData(lpFormatEtc, &hGlobal) && hGlobal) {
            lpStgMedium->tymed = TYMED_HGLOBAL;
            lpStgMedium->hGlobal = hGlobal;
            lpStgMedium->pUnkForRelease = NULL;
            return TRUE;
        }
    }
    // Then the data written as a file, handed over as a block or a stream.
    if (lpFormatEtc->tymed & (TYMED_ISTREAM | TYMED_HGLOBAL)) {
        CMemFile file;
        if (!OnRenderFileData(lpFormatEtc, &file))
            return FALSE;
        UINT nLength = static_cast<UINT>(file.GetLength());
        HGLOBAL hGlobal = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, nLength ? nLength : 1);
        if (!hGlobal)
            return FALSE;
        void* p = ::GlobalLock(hGlobal);
        // Writing leaves the position behind the last byte, so the file is rewound before it is
        // read back.
        file.SeekToBegin();
        if (p && nLength)
            file.Read(p, nLength);
        ::GlobalUnlock(hGlobal);
        // If the request accepts both media the block wins; a stream is made only when
        // TYMED_HGLOBAL was not asked for.
        if (lpFormatEtc->tymed & TYMED_HGLOBAL) {
            lpStgMedium->tymed = TYMED_HGLOBAL;
            lpStgMedium->hGlobal = hGlobal;
        } else {
            IStream* pStream = NULL;
            // TRUE lets the stream own the block and free it at its last release. If no stream was
            // made the block is still ours and is freed by hand.
            if (FAILED(::CreateStreamOnHGlobal(hGlobal, TRUE, &pStream))) {
                ::GlobalFree(hGlobal);
                return FALSE;
            }
            // A new stream takes its length from the block, whose size may be rounded up. With 5
            // bytes written into a block of 8, a reader would get 3 stray bytes; with an empty
            // file, at least 1.
            ULARGE_INTEGER size = {};
            size.QuadPart = nLength;
            pStream->SetSize(size);
            lpStgMedium->tymed = TYMED_ISTREAM;
            lpStgMedium->pstm = pStream;
        }
        lpStgMedium->pUnkForRelease = NULL;
        return TRUE;
    }
    return FALSE;
}

// The source must have been created with new, because the clipboard's release may be the one that
// destroys it. If the call fails this throws, and the creator still holds its reference.
void COleDataSource::SetClipboard() {
    LPDATAOBJECT lpDataObject = &m_xDataObject;
    HRESULT hr = ::OleSetClipboard(lpDataObject);
    if (hr != S_OK)
        AfxThrowOleException(hr);
    // Reached only after success, so a failed call does not record this source.
    g_pClipboardSource = this;
    // The clipboard holds the object now; the creator's reference goes.
    InternalRelease();
}

void PASCAL COleDataSource::FlushClipboard() {
    if (g_pClipboardSource) {
        LPDATAOBJECT lpDataObject = &g_pClipboardSource->m_xDataObject;
        // Data that another program has put on the clipboard since then is left alone.
        if (::OleIsCurrentClipboard(lpDataObject) == S_OK)
            ::OleSetClipboard(NULL);
    }
}

// The recorded source can outlive its time on the clipboard while somebody still holds a reference
// to it, and the answer is then NULL.
COleDataSource* PASCAL COleDataSource::GetClipboardOwner() {
    if (g_pClipboardSource &&
        ::OleIsCurrentClipboard(&g_pClipboardSource->m_xDataObject) == S_OK)
        return g_pClipboardSource;
    return NULL;
}

// ---- IDataObject of the source ------------------------------------------------------------------

STDMETHODIMP_(ULONG) COleDataSource::XDataObject::AddRef() {
    // The interface is a member embedded in the source. METHOD_PROLOGUE computes pThis from that
    // member's address, and the External calls go to the outer object when the source is
    // aggregated.
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDataSource::XDataObject::Release() {
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDataSource::XDataObject::QueryInterface(REFIID iid, LPVOID* ppvObj) {
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}

STDMETHODIMP COleDataSource::XDataObject::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) {
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pformatetcIn || !pmedium)
        return E_INVALIDARG;
    CacheEntry* pEntry = pThis->Lookup(pformatetcIn, DATADIR_GET);
    if (!pEntry)
        return DV_E_FORMATETC;
    // A zeroed medium has no pUnkForRelease, which makes the receiver the owner of what is put in
    // below.
    std::memset(pmedium, 0, sizeof *pmedium);
    pmedium->tymed = TYMED_NULL;
    if (pEntry->stgMedium.tymed != TYMED_NULL) {
        // A copy of what is cached: the caller releases it.
        const STGMEDIUM& cached = pEntry->stgMedium;
        switch (cached.tymed) {
        case TYMED_HGLOBAL:
            pmedium->hGlobal = CopyGlobal(cached.hGlobal);
            if (!pmedium->hGlobal)
                return E_OUTOFMEMORY;
            pmedium->tymed = TYMED_HGLOBAL;
            return S_OK;
        case TYMED_ISTREAM: {
            // Its own seek pointer, at the start.
            IStream* pStream = NULL;
            if (FAILED(cached.pstm->Clone(&pStream)) || !pStream) {
                // Without a clone the caller shares the cached stream. It needs a reference of its
                // own, since its release would otherwise use up the one held by the entry.
                pStream = cached.pstm;
                pStream->AddRef();
            }
            LARGE_INTEGER zero = {};
            pStream->Seek(zero, STREAM_SEEK_SET, NULL);
            pmedium->tymed = TYMED_ISTREAM;
            pmedium->pstm = pStream;
            return S_OK;
        }
        default:
            return DV_E_TYMED;
        }
    }
    // Delayed: rendered now.
    FORMATETC formatEtc = *pformatetcIn;
    // Rendering is limited to media both sides accept: a request for block, file or stream (7) on
    // an entry offering block or stream (5) leaves 5. Lookup has already made sure that the result
    // is not 0.
    formatEtc.tymed &= pEntry->formatEtc.tymed;
    try {
        if (!pThis->OnRenderData(&formatEtc, pmedium))
            return DV_E_FORMATETC;
    } catch (CException* e) {
        // A C++ exception must not leave a COM method, so it is deleted here and reported as an
        // HRESULT.
        e->Delete();
        return E_UNEXPECTED;
    }
    return S_OK;
}

STDMETHODIMP COleDataSource::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) {
    return E_NOTIMPL;
}

STDMETHODIMP COleDataSource::XDataObject::QueryGetData(FORMATETC* pformatetc) {
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pformatetc)
        return E_INVALIDARG;
    // Answers from the entries without rendering, so a delayed format counts as available even if
    // OnRenderData later refuses it.
    return pThis->Lookup(pformatetc, DATADIR_GET) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*,
                                                                FORMATETC* pformatetcOut) {
    if (pformatetcOut)
        pformatetcOut->ptd = NULL;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium,
                                                  BOOL fRelease) {
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pformatetc || !pmedium)
        return E_INVALIDARG;
    // A handler that accepts the data with fRelease set takes over the medium, as the contract of
    // IDataObject::SetData requires.
    return pThis->OnSetData(pformatetc, pmedium, fRelease) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD dwDirection,
                                                        IEnumFORMATETC** ppenumFormatEtc) {
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!ppenumFormatEtc)
        return E_POINTER;
    // The entries added above are all DATADIR_GET, so asking for DATADIR_SET gives an empty
    // enumerator and not an error.
    std::vector<FORMATETC> formats;
    for (const CacheEntry& e : pThis->m_entries) {
        if (static_cast<DWORD>(e.dataDir) != dwDirection)
            continue;
        FORMATETC f = e.formatEtc;
        // A delayed format names the media it can be rendered to.
        if (f.tymed == kAnyMedium)
            f.tymed = TYMED_HGLOBAL | TYMED_ISTREAM;
        formats.push_back(f);
    }
    *ppenumFormatEtc = new FormatEnumerator(std::move(formats));
    return S_OK;
}

STDMETHODIMP COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

STDMETHODIMP COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) {
    return OLE_E_ADVISENOTSUPPORTED;
}

// ---- COleDataObject -----------------------------------------------------------------------------

COleDataObject::COleDataObject()
    : m_lpDataObject(NULL), m_lpEnumerator(NULL), m_bAutoRelease(TRUE), m_bClipboard(FALSE) {}

COleDataObject::~COleDataObject() { Release(); }

// Does not call AddRef. With bAutoRelease TRUE a reference passes from the caller to this object;
// with FALSE the pointer is only borrowed and must stay valid while attached.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
    m_bClipboard = FALSE;
}

// Hands out the pointer without releasing it, so a reference held here becomes the caller's. The
// enumerator is not handed out and is released.
LPDATAOBJECT COleDataObject::Detach() {
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = NULL;
    }
    LPDATAOBJECT lpDataObject = m_lpDataObject;
    m_lpDataObject = NULL;
    m_bClipboard = FALSE;
    return lpDataObject;
}

void COleDataObject::Release() {
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = NULL;
    }
    if (m_lpDataObject) {
        if (m_bAutoRelease)
            m_lpDataObject->Release();
        m_lpDataObject = NULL;
    }
    m_bClipboard = FALSE;
}

BOOL COleDataObject::AttachClipboard() {
    Release();
    LPDATAOBJECT lpDataObject = NULL;
    if (FAILED(::OleGetClipboard(&lpDataObject)) || !lpDataObject)
        return FALSE;
    m_lpDataObject = lpDataObject;
    // OleGetClipboard returns a counted reference, which Release has to give back.
    m_bAutoRelease = TRUE;
    m_bClipboard = TRUE;
    return TRUE;
}

// Restarts the enumeration on each call and must precede GetNextFormat. With no object attached
// m_lpEnumerator stays NULL, and GetNextFormat returns FALSE at once.
void COleDataObject::BeginEnumFormats() {
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = NULL;
    }
    if (m_lpDataObject)
        m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
    if (!m_lpEnumerator || !lpFormatEtc)
        return FALSE;
    ULONG nFetched = 0;
    return m_lpEnumerator->Next(1, lpFormatEtc, &nFetched) == S_OK && nFetched == 1;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC formatEtc = FillFormatEtc(lpFormatEtc, cfFormat, kAnyMedium);
    return m_lpDataObject->QueryGetData(&formatEtc) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium,
                             LPFORMATETC lpFormatEtc) {
    if (!m_lpDataObject || !lpStgMedium)
        return FALSE;
    FORMATETC formatEtc = FillFormatEtc(lpFormatEtc, cfFormat, kAnyMedium);
    // Cleared first, so that no leftover handle or pUnkForRelease reaches the data object. After
    // success the caller has to release the medium.
    std::memset(lpStgMedium, 0, sizeof *lpStgMedium);
    return m_lpDataObject->GetData(&formatEtc, lpStgMedium) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    // GetData receives this filled format and therefore asks for these two media, not for
    // kAnyMedium.
    FORMATETC formatEtc = FillFormatEtc(lpFormatEtc, cfFormat, TYMED_HGLOBAL | TYMED_ISTREAM);
    STGMEDIUM medium;
    if (!GetData(cfFormat, &medium, &formatEtc))
        return NULL;
    HGLOBAL hGlobal = NULL;
    switch (medium.tymed) {
    case TYMED_HGLOBAL:
        // A block of the caller's own (the medium may belong to somebody).
        if (!medium.pUnkForRelease) {
            // The receiver owns a block that comes without pUnkForRelease, so it is passed on
            // uncopied. TYMED_NULL then keeps the release below from freeing it.
            hGlobal = medium.hGlobal;
            medium.tymed = TYMED_NULL;
        } else {
            hGlobal = CopyGlobal(medium.hGlobal);
        }
        break;
    case TYMED_ISTREAM:
        hGlobal = GlobalFromStream(medium.pstm);
        break;
    default:
        // Reached when the caller's own format named other media; the medium is released and the
        // result is NULL.
        break;
    }
    if (medium.tymed != TYMED_NULL)
        ::ReleaseStgMedium(&medium);
    return hGlobal;
}

// The caller gets a file to delete when done. Until then a file over a stream or block keeps that
// medium's data alive.
CFile* COleDataObject::GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    FORMATETC formatEtc =
        FillFormatEtc(lpFormatEtc, cfFormat, TYMED_FILE | TYMED_HGLOBAL | TYMED_ISTREAM);
    STGMEDIUM medium;
    if (!GetData(cfFormat, &medium, &formatEtc))
        return NULL;
    CFile* pFile = NULL;
    try {
        switch (medium.tymed) {
        case TYMED_ISTREAM: {
            IStream* pStream = medium.pstm;
            // Taken before the medium is released, which could drop the last reference to the
            // stream. StreamFile then owns this one.
            pStream->AddRef();
            ::ReleaseStgMedium(&medium);
            pFile = new StreamFile(pStream);
            break;
        }
        case TYMED_HGLOBAL:
            pFile = new GlobalFile(medium);  // owns the medium now
            break;
        case TYMED_FILE: {
            CString strName;
            if (medium.lpszFileName) {
                // The medium carries the name in UTF-16, while the file is opened with a name in
                // the ANSI code page.
                char szName[_MAX_PATH] = "";
                ::WideCharToMultiByte(CP_ACP, 0,
                                      reinterpret_cast<LPCWSTR>(medium.lpszFileName), -1,
                                      szName, _MAX_PATH, NULL, NULL);
                strName = szName;
            }
            ::ReleaseStgMedium(&medium);
            auto* pDiskFile = new CFile;
            if (!pDiskFile->Open(strName, CFile::modeRead | CFile::shareDenyWrite)) {
                delete pDiskFile;
                return NULL;
            }
            pFile = pDiskFile;
            break;
        }
        default:
            ::ReleaseStgMedium(&medium);
            return NULL;
        }
        // A stream may arrive with its position anywhere, so the caller is given a file standing
        // at its start.
        pFile->SeekToBegin();
    } catch (CException* e) {
        e->Delete();
        // Deleting the file also gives back its stream or block. If nothing had been created yet,
        // pFile is NULL and this does nothing.
        delete pFile;
        return NULL;
    }
    return pFile;
}
