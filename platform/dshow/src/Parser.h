// The base of the file parsers (the AVI splitter, the WAVE parser): an input pin that reads the
// file through the file source's IAsyncReader, and one output stream per track of the file, each
// with its own worker thread and its own seeking. A seek flushes downstream and restarts the stream
// with times counted from 0 at the new start; end of stream goes out at the stop position.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "dshow/CSource.h"
#include "dshow/CSourceStream.h"
#include "streams.h"

namespace dshow_impl {

// One stream of the file: its type and where its data lies.
struct Track {
    CMediaType type;
    std::u16string name;
    struct Piece {
        uint64_t offset;
        uint32_t size;
        bool key;
    };
    std::vector<Piece> pieces;
    std::vector<uint64_t> before;  // fixed-size samples: bytes before each piece
    uint64_t bytes = 0;
    uint32_t sampleSize = 0;  // 0: one sample a piece
    uint32_t rate = 0, scale = 1;  // samples per second = rate / scale
    uint32_t first = 0;            // the number of the first sample: a stream may start late
    uint32_t largest = 0;
    // A track the parser makes rather than reads (MIDI): `units` samples of time, asked of
    // ParserFilter::Generate a buffer at a time; `largest` is the most one buffer holds.
    bool generated = false;
    uint64_t units = 0;

    void Add(uint64_t offset, uint32_t size, bool key) {
        before.push_back(bytes);
        pieces.push_back({offset, size, key});
        bytes += size;
        largest = std::max(largest, size);
    }
    uint64_t Samples() const { return generated ? units : sampleSize ? bytes / sampleSize : pieces.size(); }
    // The moment a sample starts, the stream's own start counted in.
    REFERENCE_TIME TimeOf(uint64_t sample) const {
        return REFERENCE_TIME((double(sample) + first) * scale * 10000000.0 / rate);
    }
    // The first sample that starts at or after t.
    uint64_t SampleAt(REFERENCE_TIME t) const;
};

class ParserFilter;

class ParserStream final : public CSourceStream, public IMediaSeeking {
public:
    ParserStream(HRESULT* phr, ParserFilter* filter, Track track);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT OnThreadCreate() override;

    // Blocks of fixed-size samples (sound) and made samples (MIDI): downstream work runs on the
    // queue's thread while this stream's worker reads or makes the next. Frames (one piece a
    // sample) go downstream from the worker itself, which reads each just before delivering it.
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Deliver(IMediaSample* sample) override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    STDMETHODIMP GetCapabilities(DWORD* c) override;
    STDMETHODIMP CheckCapabilities(DWORD* c) override;
    STDMETHODIMP IsFormatSupported(const GUID* f) override;
    STDMETHODIMP QueryPreferredFormat(GUID* f) override;
    STDMETHODIMP GetTimeFormat(GUID* f) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* f) override;
    STDMETHODIMP SetTimeFormat(const GUID* f) override;
    STDMETHODIMP GetDuration(LONGLONG* d) override;
    STDMETHODIMP GetStopPosition(LONGLONG* s) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* c) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* cur, DWORD cf, LONGLONG* stop, DWORD sf) override;
    STDMETHODIMP GetPositions(LONGLONG* c, LONGLONG* s) override;
    STDMETHODIMP GetAvailable(LONGLONG* e, LONGLONG* l) override;
    STDMETHODIMP SetRate(double r) override;
    STDMETHODIMP GetRate(double* r) override;
    STDMETHODIMP GetPreroll(LONGLONG* p) override;

private:
    uint32_t BufferBytes() const;
    void Rewind();  // to the current start; the position lock held
    HRESULT ReadBytes(uint64_t from, uint32_t bytes, BYTE* out);

    ParserFilter* m_parser;
    const Track m_track;
    const REFERENCE_TIME m_duration;
    CCritSec m_posLock;
    REFERENCE_TIME m_start = 0, m_stop;
    uint64_t m_next = 0;  // the next sample to deliver
    double m_rate = 1.0;
    bool m_discontinuity = true;
    std::unique_ptr<COutputQueue> m_queue;  // while active
    size_t m_queueFull = 0;  // samples queued before the worker waits for half of them to go
};

class ParserInput;

class ParserFilter : public CSource {
public:
    ParserFilter(LPCTSTR name, LPUNKNOWN pUnk, REFCLSID clsid);
    ~ParserFilter() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

    // The file's subtype this parser reads (MEDIASUBTYPE_Avi, MEDIASUBTYPE_WAVE).
    virtual const GUID& FileSubtype() const = 0;
    // Reads the file's tracks; a damaged or unsupported file fails.
    virtual HRESULT Parse(IAsyncReader* reader, uint64_t length, std::vector<Track>* tracks) = 0;
    // A generated track's samples from `first` (before `end`) into `out`: how far it went in
    // `*last` (past `first`), the bytes it wrote in `*bytes`. `fresh` is the first buffer after a
    // seek.
    virtual HRESULT Generate(const Track&, uint64_t first, uint64_t end, bool fresh, BYTE* out, uint32_t room,
                             uint64_t* last, uint32_t* bytes) {
        return E_NOTIMPL;
    }

    IAsyncReader* Reader() const { return m_reader; }

private:
    friend class ParserInput;
    HRESULT MakeStreams(IPin* peer);
    void DropStreams();

    ParserInput* m_input;
    IAsyncReader* m_reader = nullptr;  // counted while connected
    std::vector<std::unique_ptr<ParserStream>> m_retired;  // kept until the filter goes: pins are held by others
};

// Reads from the file source, false on a short or failed read.
bool ReadExactly(IAsyncReader* reader, uint64_t offset, void* buffer, uint32_t bytes);

// The media-type subtype of a four-character code.
GUID FourccSubtype(DWORD fourcc);

}  // namespace dshow_impl
