// The OLE clipboard: a data object put on the clipboard (its formats rendered at once, so that
// every process can read them), and a data object over whatever the clipboard holds.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "../clipboard/ClipInternal.h"
#include "oledrag.h"

namespace plat::drag {
namespace {

// Guards g_current. Releasing a data object may run foreign code, so that is done outside the
// lock.
std::mutex g_lock;
IDataObject* g_current = nullptr;  // the object OleSetClipboard put there, AddRef'ed

HGLOBAL CopyGlobal(HGLOBAL from) {
    SIZE_T size = GlobalSize(from);
    // At least one byte, so that an empty block still gives a usable handle.
    HGLOBAL to = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::max<SIZE_T>(size, 1));
    if (!to)
        return nullptr;
    const void* src = size ? GlobalLock(from) : nullptr;
    void* dst = GlobalLock(to);
    if (src && dst)
        std::memcpy(dst, src, size);
    if (src)
        GlobalUnlock(from);
    GlobalUnlock(to);
    return to;
}

// The whole stream, from its start, as a global block; the stream's position is left as it was.
HGLOBAL GlobalFromStream(IStream* stream) {
    LARGE_INTEGER zero{};
    ULARGE_INTEGER saved{}, end{};
    // Moving by 0 from the current position reports where the stream stands, and by 0 from the end
    // reports its length.
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &saved)) ||
        FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)))
        return nullptr;
    // Longer streams are refused before the length is narrowed for the allocation and the read.
    if (end.QuadPart > 0x7FFFFFFF)
        return nullptr;
    SIZE_T size = static_cast<SIZE_T>(end.QuadPart);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::max<SIZE_T>(size, 1));
    if (!h)
        return nullptr;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (void* p = GlobalLock(h)) {
        stream->Read(p, static_cast<ULONG>(size), &read);
        GlobalUnlock(h);
    }
    LARGE_INTEGER back{};
    back.QuadPart = static_cast<LONGLONG>(saved.QuadPart);
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    // A short read fails as a whole rather than passing on a block with an undefined tail. The
    // position has already been put back by then.
    if (read != size) {
        GlobalFree(h);
        return nullptr;
    }
    return h;
}

// One format of a data object as a clipboard handle the clipboard may own.
HANDLE RenderFormat(IDataObject* data, const FORMATETC& offered) {
    FORMATETC f = offered;
    STGMEDIUM m{};
    HANDLE out = nullptr;
    // Tried in this order, and the first medium that gives a handle wins. A failed one only moves
    // on to the next, so an object that offers several gets several chances.
    for (DWORD tymed : {static_cast<DWORD>(TYMED_HGLOBAL), static_cast<DWORD>(TYMED_ISTREAM),
                        static_cast<DWORD>(TYMED_GDI)}) {
        if (!(offered.tymed & tymed))
            continue;
        // Of the formats offered as GDI objects, only bitmaps and palettes are taken.
        if (tymed == TYMED_GDI && f.cfFormat != CF_BITMAP && f.cfFormat != CF_PALETTE)
            continue;
        f.tymed = tymed;
        // Cleared for each try, so nothing from a failed GetData is taken for a result.
        std::memset(&m, 0, sizeof m);
        if (FAILED(data->GetData(&f, &m)))
            continue;
        if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
            // Without pUnkForRelease the handle is ours and can go to the clipboard as it is. With
            // it, the memory still belongs to the object, so a copy is made before the medium is
            // released.
            out = m.pUnkForRelease ? CopyGlobal(m.hGlobal) : m.hGlobal;
            if (m.pUnkForRelease)
                ReleaseStgMedium(&m);
        } else if (m.tymed == TYMED_ISTREAM && m.pstm) {
            // The block is a copy of the stream's contents, so the stream can go at once.
            out = GlobalFromStream(m.pstm);
            ReleaseStgMedium(&m);
        } else if (m.tymed == TYMED_GDI && m.hBitmap && !m.pUnkForRelease) {
            out = m.hBitmap;
        } else {
            ReleaseStgMedium(&m);
        }
        if (out)
            break;
    }
    return out;
}

// ---- a data object over the clipboard -----------------------------------------------------------

// The IUnknown part of the objects here: one interface besides IUnknown, and a counted life.
template <class Interface, const IID& Iid>
class Counted : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        // These two identifiers give the same pointer, which keeps the object's identity the same
        // whichever one is asked for.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Iid)) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the object may be gone when it is returned.
        ULONG r = --refs_;
        if (!r)
            delete this;
        return r;
    }

protected:
    // Protected, so the objects end through Release and can't be deleted or put on the stack by
    // their users.
    virtual ~Counted() = default;

private:
    // Starts at 1: whoever creates the object holds the first reference and doesn't call AddRef
    // for it.
    std::atomic<ULONG> refs_{1};
};

// Walks a list taken when it was made, so later changes of the clipboard don't show in it.
class FormatEnum : public Counted<IEnumFORMATETC, IID_IEnumFORMATETC> {
public:
    explicit FormatEnum(std::vector<FORMATETC> formats, size_t at = 0)
        : formats_(std::move(formats)), at_(at) {}
    STDMETHODIMP Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
        // Without fetched the caller couldn't tell how many entries came, so it may be null only
        // when at most one is asked for.
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && at_ < formats_.size())
            out[n++] = formats_[at_++];
        if (fetched)
            *fetched = n;
        // With 3 formats left and 5 asked for, 3 are written and the answer is S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        at_ = std::min(formats_.size(), at_ + count);
        return at_ < formats_.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        at_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFORMATETC** out) override {
        if (!out)
            return E_POINTER;
        *out = new FormatEnum(formats_, at_);
        return S_OK;
    }

private:
    virtual ~FormatEnum() = default;
    std::vector<FORMATETC> formats_;
    size_t at_;
};

// Keeps no data of its own: each call opens the clipboard and reads what is there then, so two
// calls on one object can see different contents.
class ClipboardData : public Counted<IDataObject, IID_IDataObject> {
public:
    STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (!f || !m)
            return E_INVALIDARG;
        HRESULT hr = Check(f);
        if (FAILED(hr))
            return hr;
        HGLOBAL copy = nullptr;
        // Two different failures: the clipboard couldn't be opened, which may pass, or it had no
        // memory block for the format.
        if (!Read(f->cfFormat, &copy))
            return CLIPBRD_E_CANT_OPEN;
        if (!copy)
            return DV_E_FORMATETC;
        // This also leaves pUnkForRelease null, so the medium and its memory belong to the caller.
        std::memset(m, 0, sizeof *m);
        // When the caller takes both media, it gets the memory block.
        if (f->tymed & TYMED_HGLOBAL) {
            m->tymed = TYMED_HGLOBAL;
            m->hGlobal = copy;
            return S_OK;
        }
        IStream* stream = nullptr;
        // TRUE makes the stream own the block and free it with its last release; only when no
        // stream was made is it freed here.
        if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
            GlobalFree(copy);
            return E_OUTOFMEMORY;
        }
        // The stream is as long as the data and starts at its beginning.
        ULARGE_INTEGER size{};
        size.QuadPart = GlobalSize(copy);
        stream->SetSize(size);
        m->tymed = TYMED_ISTREAM;
        m->pstm = stream;
        return S_OK;
    }

    // Fills a medium the caller has provided, so nothing is allocated for it and it stays the
    // caller's. The temporary copy from Read is freed on the way out, whether or not the data
    // fitted.
    STDMETHODIMP GetDataHere(FORMATETC* f, STGMEDIUM* m) override {
        if (!f || !m)
            return E_INVALIDARG;
        HRESULT hr = Check(f);
        if (FAILED(hr))
            return hr;
        HGLOBAL copy = nullptr;
        if (!Read(f->cfFormat, &copy))
            return CLIPBRD_E_CANT_OPEN;
        if (!copy)
            return DV_E_FORMATETC;
        SIZE_T size = GlobalSize(copy);
        hr = S_OK;
        const void* src = GlobalLock(copy);
        // The medium's own type decides here, not the one in the format description.
        if (m->tymed == TYMED_HGLOBAL && m->hGlobal) {
            // A block that is too small is refused before anything is written; a larger one keeps
            // its old bytes behind the data.
            if (GlobalSize(m->hGlobal) < size) {
                hr = STG_E_MEDIUMFULL;
            } else if (void* dst = GlobalLock(m->hGlobal)) {
                std::memcpy(dst, src, size);
                GlobalUnlock(m->hGlobal);
            }
        } else if (m->tymed == TYMED_ISTREAM && m->pstm) {
            ULONG written = 0;
            hr = m->pstm->Write(src, static_cast<ULONG>(size), &written);
        } else {
            hr = DV_E_TYMED;
        }
        GlobalUnlock(copy);
        GlobalFree(copy);
        return hr;
    }

    STDMETHODIMP QueryGetData(FORMATETC* f) override { return f ? Check(f) : E_INVALIDARG; }

    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        if (!in || !out)
            return E_INVALIDARG;
        *out = *in;
        // The data doesn't depend on a target device, so descriptions that differ only in the
        // device come to the same thing.
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }

    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        // Only reading is offered, which fits SetData answering E_NOTIMPL.
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        // The formats can only be listed while the clipboard is open. If it can't be opened, the
        // caller gets an empty enumerator and still S_OK.
        if (OpenClipboard(nullptr)) {
            for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
                formats.push_back(FORMATETC{static_cast<CLIPFORMAT>(f), nullptr, DVASPECT_CONTENT,
                                            -1, TYMED_HGLOBAL});
            CloseClipboard();
        }
        *out = new FormatEnum(std::move(formats));
        return S_OK;
    }

    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    virtual ~ClipboardData() = default;

    // Accepts whole content only (lindex -1, DVASPECT_CONTENT), as memory or a stream.
    // Availability is asked last, and the clipboard isn't opened for it, so a later Read can still
    // find the format gone.
    static HRESULT Check(const FORMATETC* f) {
        if (f->lindex != -1)
            return DV_E_LINDEX;
        if (f->dwAspect != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        if (!(f->tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)))
            return DV_E_TYMED;
        return IsClipboardFormatAvailable(f->cfFormat) ? S_OK : DV_E_FORMATETC;
    }

    // A copy of a global-memory format; false when the clipboard could not be opened.
    static bool Read(UINT format, HGLOBAL* out) {
        *out = nullptr;
        if (!OpenClipboard(nullptr))
            return false;
        HANDLE h = GetClipboardData(format);
        // The handle stays the clipboard's, so it is copied before the clipboard is closed. A
        // handle without a memory size leaves *out null, and the answer is still true.
        if (h && GlobalSize(h))
            *out = CopyGlobal(h);
        CloseClipboard();
        return true;
    }
};

}  // namespace
}  // namespace plat::drag

using namespace plat::drag;

// A null object just empties the clipboard. Otherwise its formats are rendered between opening and
// closing, so GetData of the object runs while the clipboard is open.
STDAPI OleSetClipboard(LPDATAOBJECT data) {
    if (!OpenClipboard(nullptr))
        return CLIPBRD_E_CANT_OPEN;
    if (!EmptyClipboard()) {
        CloseClipboard();
        return CLIPBRD_E_CANT_EMPTY;
    }
    if (data) {
        IEnumFORMATETC* formats = nullptr;
        if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &formats)) && formats) {
            FORMATETC f;
            ULONG got = 0;
            std::vector<UINT> done;
            while (formats->Next(1, &f, &got) == S_OK && got == 1) {
                // The device description of an enumerated format belongs to the caller, so it is
                // freed even for entries that are skipped.
                if (f.ptd)
                    CoTaskMemFree(f.ptd);
                // The first entry of a format that renders wins. A failed one isn't put into done,
                // so a later entry for the same format with another medium still gets its try.
                if (f.dwAspect != DVASPECT_CONTENT ||
                    std::find(done.begin(), done.end(), f.cfFormat) != done.end())
                    continue;
                f.ptd = nullptr;
                if (HANDLE h = RenderFormat(data, f)) {
                    SetClipboardData(f.cfFormat, h);
                    done.push_back(f.cfFormat);
                }
            }
            formats->Release();
        }
        // This reference is given up by the callback below, or by OleFlushClipboard, not by
        // whoever replaces g_current.
        data->AddRef();
        {
            std::lock_guard<std::mutex> guard(g_lock);
            g_current = data;
        }
        plat::clip::SetOleRelease([data] {
            {
                std::lock_guard<std::mutex> guard(g_lock);
                // A newer object may have taken the place already, and then it must stay; the
                // reference to the old one is released in either case.
                if (g_current == data)
                    g_current = nullptr;
            }
            data->Release();
        });
    }
    if (!CloseClipboard())
        return CLIPBRD_E_CANT_CLOSE;
    return S_OK;
}

STDAPI OleGetClipboard(LPDATAOBJECT* out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // While our object is still the holder, the caller gets that very object, with its own formats
    // and media, instead of a reader over the rendered copies.
    if (plat::clip::OleHolderCurrent()) {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_current) {
            // Added under the lock, so the object can't be released between the test and the
            // AddRef.
            g_current->AddRef();
            *out = g_current;
            return S_OK;
        }
    }
    *out = new ClipboardData;
    return S_OK;
}

STDAPI OleFlushClipboard(void) {
    // The formats are on the clipboard already: only the object lets go.
    if (!plat::clip::OleHolderCurrent())
        return S_OK;
    // The callback is withdrawn first, because the reference it would give up is released below.
    plat::clip::SetOleRelease(nullptr);
    IDataObject* data;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Taken out under the lock and released after it, so only one caller gets the pointer to
        // release.
        data = g_current;
        g_current = nullptr;
    }
    if (data)
        data->Release();
    return S_OK;
}

STDAPI OleIsCurrentClipboard(LPDATAOBJECT data) {
    if (!data)
        return S_FALSE;
    if (!plat::clip::OleHolderCurrent())
        return S_FALSE;
    std::lock_guard<std::mutex> guard(g_lock);
    // Compares pointers, so the answer is S_OK only for the interface pointer that was given to
    // OleSetClipboard.
    return g_current == data ? S_OK : S_FALSE;
}
