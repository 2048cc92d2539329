// The asynchronous file source: a file as a byte stream on one output pin, read by the parser
// downstream through IAsyncReader. Its subtype comes from the file's first bytes, so Render finds
// the AVI splitter, the WAVE parser or the MIDI parser for it.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "dshow/CBaseFilter.h"
#include "dshow/CBasePin.h"
#include "dshow/CMemAllocator.h"
#include "objbase.h"
#include "plat/Com.h"
#include "plat/ReadWindow.h"
#include "streams.h"
#include "windows.h"

namespace dshow_impl {
namespace {

class FileSource;

class AsyncOutput final : public CBasePin, public IAsyncReader {
public:
    AsyncOutput(FileSource* f, CCritSec* lock, HRESULT* phr);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CBasePin::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CBasePin::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAsyncReader)
            return GetInterface(static_cast<IAsyncReader*>(this), ppv);
        return CBasePin::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int i, CMediaType* mt) override;
    // IAsyncReader's flush; an output pin takes no IPin flush, so the one pair serves both.
    STDMETHODIMP BeginFlush() override { return ReaderFlush(true); }
    STDMETHODIMP EndFlush() override { return ReaderFlush(false); }

    // IAsyncReader
    STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props, IMemAllocator** actual) override;
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override;
    STDMETHODIMP WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override;
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    ~AsyncOutput() override {
        for (auto& p : m_pending)
            p.sample->Release();
    }

private:
    HRESULT ReaderFlush(bool begin);
    struct Pending {
        IMediaSample* sample;
        DWORD_PTR user;
    };
    FileSource* m_source;
    std::mutex m_queueLock;
    std::condition_variable m_queued;
    std::deque<Pending> m_pending;
    bool m_flushing = false;

    friend class FileSource;
};

class FileSource final : public CBaseFilter, public IFileSourceFilter {
public:
    DECLARE_IUNKNOWN
    explicit FileSource(LPUNKNOWN pUnk) : CBaseFilter("File source", pUnk, &m_lock, CLSID_AsyncReader) {
        HRESULT hr = S_OK;
        m_pin = new AsyncOutput(this, &m_lock, &hr);
    }
    ~FileSource() override {
        delete m_pin;
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) FileSource(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return m_file == INVALID_HANDLE_VALUE ? 0 : 1; }
    CBasePin* GetPin(int n) override { return n == 0 && m_file != INVALID_HANDLE_VALUE ? m_pin : nullptr; }

    STDMETHODIMP Load(LPCOLESTR name, const AM_MEDIA_TYPE* pmt) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        if (m_file != INVALID_HANDLE_VALUE)
            return E_UNEXPECTED;  // one file for the filter's life
        const int bytes = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            return E_INVALIDARG;
        std::string path(size_t(bytes), '\0');
        WideCharToMultiByte(CP_ACP, 0, name, -1, path.data(), bytes, nullptr, nullptr);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(h, &size)) {
            CloseHandle(h);
            return E_FAIL;
        }
        m_file = h;
        m_size = size.QuadPart;
        m_name.assign(name);
        m_type.SetType(&MEDIATYPE_Stream);
        if (pmt) {
            m_type.SetSubtype(&pmt->subtype);
        } else {
            uint8_t head[12] = {};
            GUID sub = MEDIASUBTYPE_NULL;
            if (m_size >= 12 && ReadAt(0, head, 12) && std::memcmp(head, "RIFF", 4) == 0) {
                if (std::memcmp(head + 8, "AVI ", 4) == 0)
                    sub = MEDIASUBTYPE_Avi;
                else if (std::memcmp(head + 8, "WAVE", 4) == 0)
                    sub = MEDIASUBTYPE_WAVE;
                else if (std::memcmp(head + 8, "RMID", 4) == 0)
                    sub = MEDIASUBTYPE_Midi;
            } else if (m_size >= 12 && std::memcmp(head, "MThd", 4) == 0) {
                sub = MEDIASUBTYPE_Midi;
            }
            m_type.SetSubtype(&sub);
        }
        IncrementPinVersion();
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        *name = nullptr;
        if (m_file == INVALID_HANDLE_VALUE)
            return S_OK;
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(WCHAR)));
        if (!*name)
            return E_OUTOFMEMORY;
        std::memcpy(*name, m_name.c_str(), (m_name.size() + 1) * sizeof(WCHAR));
        if (pmt)
            return CopyMediaType(pmt, &m_type);
        return S_OK;
    }

    // A read at its offset (the handle's position is not used). A small sample's bytes, from a
    // small frame's to a block of sound's, come from a window of the file: each stream reads its
    // samples in order, so one read of the file serves the next few. Each of a few streams stored
    // apart keeps a window of its own; the least lately used goes to a stream that has none.
    // Smaller reads (headers) and larger ones go to the file: from kWindowedMost on, copying the
    // bytes out of the window costs more than the read of the file it saves, and a read of the
    // file puts them straight into the caller's buffer, where they are used next. Nobody writes
    // the file while it is open here, so what a window holds stays true.
    bool ReadAt(LONGLONG at, void* buffer, DWORD bytes) {
        // A read of the file at its offset shares nothing with another: only the windows are
        // taken under the lock.
        if (bytes < kWindowedLeast || bytes >= kWindowedMost)
            return ReadFrom(at, buffer, bytes) == bytes;
        std::lock_guard g(m_readLock);
        Window* window = nullptr;
        for (Window& w : m_windows)
            if (w.bytes.Holds(uint64_t(at), bytes))
                window = &w;
        if (!window) {
            window = &m_windows[0];
            for (Window& w : m_windows)
                if (w.used < window->used)
                    window = &w;
            if (!window->bytes.Fill(uint64_t(at), bytes,
                                    [&](uint8_t* to, uint32_t capacity) { return ReadFrom(at, to, capacity); }))
                return false;
        }
        window->used = ++m_reads;
        window->bytes.Copy(uint64_t(at), buffer, bytes);
        return true;
    }
    LONGLONG Size() const { return m_size; }
    const CMediaType& Type() const { return m_type; }

private:
    static constexpr DWORD kWindowedLeast = 512;
    static constexpr DWORD kWindowedMost = 16 * 1024;
    static_assert(kWindowedMost <= plat::ReadWindow::kMostRead);
    struct Window {
        plat::ReadWindow bytes;
        uint64_t used = 0;  // when it last served a read
    };
    // What came in (0 when the read failed).
    DWORD ReadFrom(LONGLONG at, void* buffer, DWORD bytes) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(at) >> 32);
        DWORD got = 0;
        return ReadFile(m_file, buffer, bytes, &got, &where) ? got : 0;
    }

    CCritSec m_lock;
    std::mutex m_readLock;  // the windows
    Window m_windows[4];
    uint64_t m_reads = 0;
    AsyncOutput* m_pin;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    LONGLONG m_size = 0;
    std::u16string m_name;
    CMediaType m_type;
};

AsyncOutput::AsyncOutput(FileSource* f, CCritSec* lock, HRESULT* phr)
    : CBasePin("File source output", f, lock, phr, u"Output", PINDIR_OUTPUT), m_source(f) {}

HRESULT AsyncOutput::CheckMediaType(const CMediaType* mt) {
    const CMediaType& mine = m_source->Type();
    if (*mt->Type() != MEDIATYPE_Stream)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return *mt->Subtype() == *mine.Subtype() || *mt->Subtype() == GUID_NULL ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AsyncOutput::GetMediaType(int i, CMediaType* mt) {
    if (i < 0)
        return E_INVALIDARG;
    if (i > 0)
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_source->Type();
    return S_OK;
}

STDMETHODIMP AsyncOutput::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props, IMemAllocator** actual) {
    if (!props || !actual)
        return E_POINTER;
    *actual = nullptr;
    IMemAllocator* a = preferred;
    if (a) {
        a->AddRef();
    } else if (FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                       reinterpret_cast<void**>(&a)))) {
        return E_OUTOFMEMORY;
    }
    ALLOCATOR_PROPERTIES got{};
    HRESULT hr = a->SetProperties(props, &got);
    if (FAILED(hr)) {
        a->Release();
        return hr;
    }
    *actual = a;
    return S_OK;
}

STDMETHODIMP AsyncOutput::Request(IMediaSample* sample, DWORD_PTR user) {
    if (!sample)
        return E_POINTER;
    std::lock_guard g(m_queueLock);
    if (m_flushing)
        return VFW_E_WRONG_STATE;
    sample->AddRef();
    m_pending.push_back({sample, user});
    m_queued.notify_all();
    return S_OK;
}

STDMETHODIMP AsyncOutput::WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) {
    if (!sample || !user)
        return E_POINTER;
    *sample = nullptr;
    *user = 0;
    Pending p;
    {
        std::unique_lock g(m_queueLock);
        auto ready = [&] { return !m_pending.empty() || m_flushing; };
        if (timeout == INFINITE)
            m_queued.wait(g, ready);
        else if (!m_queued.wait_for(g, std::chrono::milliseconds(timeout), ready))
            return VFW_E_TIMEOUT;
        if (m_pending.empty())
            return VFW_E_WRONG_STATE;
        p = m_pending.front();
        m_pending.pop_front();
        if (m_flushing) {
            // Handed back unread.
            *sample = p.sample;
            *user = p.user;
            return VFW_E_WRONG_STATE;
        }
    }
    *sample = p.sample;
    *user = p.user;
    return SyncReadAligned(p.sample);
}

STDMETHODIMP AsyncOutput::SyncReadAligned(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    REFERENCE_TIME t0 = 0, t1 = 0;
    if (FAILED(sample->GetTime(&t0, &t1)))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    const LONGLONG from = t0 / 10000000, to = t1 / 10000000;
    if (from < 0 || to < from || to - from > sample->GetSize())
        return E_INVALIDARG;
    const LONGLONG end = std::min(to, m_source->Size());
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    const LONG n = LONG(std::max<LONGLONG>(end - from, 0));
    if (n && !m_source->ReadAt(from, p, DWORD(n)))
        return E_FAIL;
    sample->SetActualDataLength(n);
    return n == to - from ? S_OK : S_FALSE;
}

STDMETHODIMP AsyncOutput::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
    if (!buffer && length)
        return E_POINTER;
    if (position < 0 || length < 0)
        return E_INVALIDARG;
    const LONGLONG size = m_source->Size();
    if (position >= size || length > size - position) {
        // What there is, and S_FALSE for the short read.
        const LONG n = LONG(std::max<LONGLONG>(std::min<LONGLONG>(length, size - position), 0));
        if (n && !m_source->ReadAt(position, buffer, DWORD(n)))
            return E_FAIL;
        return S_FALSE;
    }
    if (length && !m_source->ReadAt(position, buffer, DWORD(length)))
        return E_FAIL;
    return S_OK;
}

STDMETHODIMP AsyncOutput::Length(LONGLONG* total, LONGLONG* available) {
    if (!total || !available)
        return E_POINTER;
    *total = *available = m_source->Size();
    return S_OK;
}

HRESULT AsyncOutput::ReaderFlush(bool begin) {
    std::lock_guard g(m_queueLock);
    m_flushing = begin;
    m_queued.notify_all();
    return S_OK;
}

plat::com::ClassRegistration g_fileSourceClass(CLSID_AsyncReader, &FileSource::CreateInstance);

}  // namespace
}  // namespace dshow_impl
