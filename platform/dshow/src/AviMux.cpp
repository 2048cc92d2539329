// The AVI multiplexer and the file writer. The writer holds the output file's name (IFileSinkFilter)
// and ends the graph's chain: it reports EC_COMPLETE once the multiplexer has finished the file.
// The multiplexer writes the file named by the writer connected to it, through the AVI writer: one
// stream per connected input, video a frame a chunk at a constant rate (a gap in the times becomes
// empty frames), sound in whole blocks. The file is finished when every input has ended its stream
// or the graph stops.
#include <cstring>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "VideoFormats.h"
#include "dshow/CBaseInputPin.h"
#include "objbase.h"
#include "plat/Com.h"
#include "vfw.h"
#include "windows.h"

namespace dshow_impl {
namespace {

// Builds an AVI file from several inputs with two cooperating filters. Pausing the multiplexer
// asks the connected writer for its file name, opens the file and makes the AVI streams; each
// input's Receive then leads to Write, where m_writeLock keeps the inputs' threads apart. When the
// last connected input ends, the file is closed first and only then is end of stream passed to the
// writer, which turns it into the completion event. No media data passes between the two filters:
// the connection carries the name and the end signal. A null name becomes an empty string, which
// the writer treats as no name set.
std::u16string CopyName(LPCOLESTR name) { return name ? std::u16string(name) : std::u16string(); }

// ---- the file writer -------------------------------------------------------------------------------

class FileWriter;

class WriterInput final : public CBaseInputPin {
public:
    WriterInput(FileWriter* f, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return *mt->Type() == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The multiplexer writes the file itself, by the name this filter holds; bytes delivered from
    // any other filter would be lost, so no other connects.
    HRESULT CheckConnect(IPin* pin) override {
        HRESULT hr = CBaseInputPin::CheckConnect(pin);
        if (FAILED(hr))
            return hr;
        PIN_INFO info{};
        // Stays GUID_NULL if the peer cannot be identified, so an unknown filter is refused like
        // any other.
        CLSID clsid = GUID_NULL;
        if (SUCCEEDED(pin->QueryPinInfo(&info)) && info.pFilter) {
            info.pFilter->GetClassID(&clsid);
            // QueryPinInfo hands over a reference to the filter, which has to be released here.
            info.pFilter->Release();
        }
        return clsid == CLSID_AviDest ? S_OK : VFW_E_NO_TRANSPORT;
    }
    // Samples are accepted and dropped.
    STDMETHODIMP Receive(IMediaSample*) override { return S_OK; }
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;

private:
    // Not owned: the writer creates this pin and deletes it.
    FileWriter* m_writer;
};

// Two locks are used: m_lock for the file name and type, and m_eosLock for the two end flags.
// Ended takes only the second, so an end of stream arriving on a streaming thread does not wait
// for the filter's lock.
class FileWriter final : public CBaseFilter, public IFileSinkFilter {
public:
    DECLARE_IUNKNOWN
    explicit FileWriter(LPUNKNOWN pUnk) : CBaseFilter("File writer", pUnk, &m_lock, CLSID_FileWriter) {
        HRESULT hr = S_OK;
        m_pin = new WriterInput(this, &m_lock, &hr);
        // The type that GetCurFile gives until SetFileName brings another.
        m_type.SetType(&MEDIATYPE_Stream);
    }
    ~FileWriter() override { delete m_pin; }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) FileWriter(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSinkFilter)
            return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }

    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* pmt) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        // The multiplexer reads the name when it leaves the stopped state, so a change after that
        // would not reach the open file.
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        m_name = CopyName(name);
        // A null type keeps the one already held.
        if (pmt)
            m_type = *pmt;
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        *name = nullptr;
        // With no name set this fails, and the failure travels back through the multiplexer's
        // OpenFile, so its Pause fails too.
        if (m_name.empty())
            return E_FAIL;
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(WCHAR)));
        if (!*name)
            return E_OUTOFMEMORY;
        // The size includes the terminating null: a name of 5 characters copies 6. The memory
        // comes from the COM task allocator, and the caller frees it.
        std::memcpy(*name, m_name.c_str(), (m_name.size() + 1) * sizeof(WCHAR));
        if (pmt)
            return CopyMediaType(pmt, &m_type);
        return S_OK;
    }

    // End of stream reported once the graph runs: a file finished while paused completes at Run.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override {
        // The state changes before m_eosLock is taken, while Ended sets m_ended before it looks at
        // the state. Whichever comes second therefore sees the other's change, and m_reported
        // keeps the event from being sent twice.
        HRESULT hr = CBaseFilter::Run(tStart);
        std::lock_guard g(m_eosLock);
        if (m_ended && !m_reported) {
            m_reported = true;
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        }
        return hr;
    }
    STDMETHODIMP Stop() override {
        HRESULT hr = CBaseFilter::Stop();
        // Cleared once the base has stopped, so that the next run can report its own end.
        ResetEnd();
        return hr;
    }
    void Ended() {
        std::lock_guard g(m_eosLock);
        m_ended = true;
        // While paused only m_ended is set, and Run sends the event later.
        if (m_State == State_Running && !m_reported) {
            m_reported = true;
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        }
    }
    void ResetEnd() {
        std::lock_guard g(m_eosLock);
        m_ended = m_reported = false;
    }

private:
    CCritSec m_lock;
    WriterInput* m_pin;
    std::u16string m_name;
    CMediaType m_type;
    std::mutex m_eosLock;
    // m_ended: the stream has ended; m_reported: EC_COMPLETE has been sent for it.
    bool m_ended = false, m_reported = false;
};

WriterInput::WriterInput(FileWriter* f, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("File writer input", f, lock, phr, u"in"), m_writer(f) {}

STDMETHODIMP WriterInput::EndOfStream() {
    // An end recorded while stopped would be reported by the next Run before anything was written.
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    m_writer->Ended();
    return S_OK;
}

STDMETHODIMP WriterInput::BeginFlush() {
    // A flush cancels an end already recorded, so the data that follows can end, and be reported,
    // again.
    m_writer->ResetEnd();
    return CBaseInputPin::BeginFlush();
}

plat::com::ClassRegistration g_fileWriterClass(CLSID_FileWriter, &FileWriter::CreateInstance);

// ---- the multiplexer -------------------------------------------------------------------------------

class AviMux;

// One input of the multiplexer, tied to one AVI stream. The public fields are the multiplexer's
// state for this stream, and it changes them while holding m_writeLock.
class MuxInput final : public CBaseInputPin {
public:
    MuxInput(AviMux* mux, CCritSec* lock, int number);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT CompleteConnect(IPin* pin) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

    PAVISTREAM stream = nullptr;   // while the file is open
    // Also the index at which the next AVIStreamWrite goes.
    LONG written = 0;              // frames or blocks so far
    bool ended = false;

private:
    AviMux* m_mux;
};

class MuxOutput final : public CBasePin {
public:
    MuxOutput(CBaseFilter* f, CCritSec* lock) : CBasePin("AVI out", f, lock, nullptr, u"AVI Out", PINDIR_OUTPUT) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        // A peer that leaves the subtype open is accepted as well as one that names AVI.
        return *mt->Type() == MEDIATYPE_Stream && (*mt->Subtype() == MEDIASUBTYPE_Avi || *mt->Subtype() == GUID_NULL)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int i, CMediaType* mt) override {
        if (i < 0)
            return E_INVALIDARG;
        if (i > 0)
            return VFW_S_NO_MORE_ITEMS;
        mt->InitMediaType();
        mt->SetType(&MEDIATYPE_Stream);
        mt->SetSubtype(&MEDIASUBTYPE_Avi);
        return S_OK;
    }
    // The file goes where the writer downstream says.
    HRESULT CheckConnect(IPin* pin) override {
        HRESULT hr = CBasePin::CheckConnect(pin);
        if (FAILED(hr))
            return hr;
        PIN_INFO info{};
        if (FAILED(pin->QueryPinInfo(&info)) || !info.pFilter)
            return VFW_E_NO_TRANSPORT;
        IFileSinkFilter* sink = nullptr;
        // Only a test that the peer can supply a name; the name itself is read when the graph
        // pauses, so it may be set after connecting.
        info.pFilter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
        info.pFilter->Release();
        if (!sink)
            return VFW_E_NO_TRANSPORT;
        sink->Release();
        return S_OK;
    }
    // Flushes and ends of stream travel downstream into input pins, so an output pin refuses these
    // calls.
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
};

// Pin 0 is the output and the inputs follow from 1. m_lock guards the filter's state and list of
// pins; m_writeLock guards the file, the streams and the progress counts. Where both are needed,
// as in Pause and Stop, m_lock is taken first.
class AviMux final : public CBaseFilter, public IConfigAviMux, public IMediaSeeking {
public:
    DECLARE_IUNKNOWN
    explicit AviMux(LPUNKNOWN pUnk) : CBaseFilter("AVI multiplexer", pUnk, &m_lock, CLSID_AviDest), m_out(this, &m_lock) {
        // Starts with one free input; others are added as inputs get connected.
        m_inputs.push_back(std::make_unique<MuxInput>(this, &m_lock, 1));
    }
    ~AviMux() override { CloseFile(); }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) AviMux(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IConfigAviMux)
            return GetInterface(static_cast<IConfigAviMux*>(this), ppv);
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override {
        CAutoLock lock(&m_lock);
        // The one more is the output pin.
        return int(m_inputs.size()) + 1;
    }
    CBasePin* GetPin(int n) override {
        CAutoLock lock(&m_lock);
        if (n == 0)
            return &m_out;
        // Input n sits at index n - 1: with one input, pin 1 is m_inputs[0] and pin 2 gives null.
        return n > 0 && size_t(n) <= m_inputs.size() ? m_inputs[size_t(n - 1)].get() : nullptr;
    }
    // A connected input makes room for the next.
    void InputConnected() {
        // Adding the negated bool counts the inputs that are not connected.
        int free = 0;
        for (auto& in : m_inputs)
            free += !in->IsConnected();
        // The pin connecting now already counts as connected.
        if (free == 0) {
            // Connecting "Input 01" adds "Input 02", so one input stays free. Inputs are only
            // added at the end, so numbers already given do not change. The vector may move its
            // pointers but not the pins, which matters because the pin being connected is still
            // running its own code.
            m_inputs.push_back(std::make_unique<MuxInput>(this, &m_lock, int(m_inputs.size()) + 1));
            // Tells pin enumerators already handed out that their list is out of date.
            IncrementPinVersion();
        }
    }

    STDMETHODIMP Pause() override {
        CAutoLock lock(&m_lock);
        // Only the step out of the stopped state opens the file: pausing a running graph must not,
        // since opening creates the file anew.
        if (m_State == State_Stopped) {
            // Opened before the base filter pauses, so the streams exist before samples are taken,
            // and a failure leaves the filter stopped.
            HRESULT hr = OpenFile();
            if (FAILED(hr))
                return hr;
        }
        return CBaseFilter::Pause();
    }
    STDMETHODIMP Stop() override {
        CAutoLock lock(&m_lock);
        HRESULT hr = CBaseFilter::Stop();
        // Closing waits on m_writeLock for a write in progress; a sample that comes later finds no
        // stream and is refused.
        CloseFile();
        return hr;
    }

    // A write the file refuses (its drive is full) ends the file there: the graph hears of it once,
    // as an error abort, and what follows is refused.
    HRESULT Write(MuxInput* in, IMediaSample* sample) {
        bool report = false;
        const HRESULT hr = WriteLocked(in, sample, &report);
        // Sent after WriteLocked has released m_writeLock, so whatever the event sets off does not
        // meet that lock held here.
        if (report)
            NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }

    HRESULT WriteLocked(MuxInput* in, IMediaSample* sample, bool* report) {
        std::lock_guard g(m_writeLock);
        // No stream means that the file is closed or was not opened; an input that had ended gets
        // the answer for data after the end.
        if (!in->stream)
            return in->ended ? VFW_E_SAMPLE_REJECTED_EOS : VFW_E_WRONG_STATE;
        // The first error is kept and returned for later samples on every input until OpenFile
        // clears it.
        if (m_writeFailed)
            return m_writeFailed;
        // Run only for the first failure, because later calls return above; that is what makes the
        // report happen once.
        const auto failed = [&](HRESULT hr) {
            m_writeFailed = hr;
            *report = true;
            return hr;
        };
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const long bytes = sample->GetActualDataLength();
        const CMediaType& mt = in->CurrentMediaType();
        REFERENCE_TIME t0 = 0, t1 = 0;
        const bool timed = SUCCEEDED(sample->GetTime(&t0, &t1));
        if (*mt.Type() == MEDIATYPE_Video) {
            const REFERENCE_TIME frame = std::max<REFERENCE_TIME>(VideoInfo(mt)->AvgTimePerFrame, 1);
            // Frames missing before this one (by its time) are written empty, so the rate stays.
            if (timed && t0 >= 0) {
                // Rounds to the nearest frame, so small errors in the times do no harm. At 400000
                // units a frame, a time of 1190000 gives (1190000 + 200000) / 400000 = 3; if one
                // frame is written so far, frames 1 and 2 are made empty and this one becomes
                // frame 3. A frame whose place has already passed is not dropped but follows the
                // last one.
                const LONG at = LONG((t0 + frame / 2) / frame);
                while (in->written < at) {
                    if (HRESULT hr = AVIStreamWrite(in->stream, in->written, 1, nullptr, 0, 0, nullptr, nullptr))
                        return failed(hr);
                    ++in->written;
                }
            }
            const DWORD flags = sample->IsSyncPoint() == S_OK ? AVIIF_KEYFRAME : 0;
            if (HRESULT hr = AVIStreamWrite(in->stream, in->written, 1, data, bytes, flags, nullptr, nullptr))
                return failed(hr);
            ++in->written;
        } else {
            const auto* w = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
            // Bytes short of a whole block are not written: 1003 bytes with blocks of 4 give 250
            // blocks and leave 3 over.
            const LONG blocks = bytes / w->nBlockAlign;
            if (blocks > 0)
                if (HRESULT hr = AVIStreamWrite(in->stream, in->written, blocks, data, blocks * w->nBlockAlign,
                                                AVIIF_KEYFRAME, nullptr, nullptr))
                    return failed(hr);
            in->written += blocks;
        }
        // Counts the bytes of the samples taken; empty frames, headers and the index are not part
        // of it.
        m_bytes += uint64_t(std::max(bytes, 0L));
        if (timed)
            m_position = std::max(m_position, t1);
        return S_OK;
    }

    void InputEnded(MuxInput* in) {
        bool all = true;
        {
            std::lock_guard g(m_writeLock);
            in->ended = true;
            // The spare input is not connected and gets no end of stream, so counting it would
            // keep the file from ever being finished.
            for (auto& i : m_inputs)
                if (i->IsConnected() && !i->ended)
                    all = false;
        }
        if (!all)
            return;
        // The scope above has released m_writeLock, which FinishFile takes again; a std::mutex
        // cannot be locked twice by one thread. The file is complete before the writer hears of
        // the end, so its completion event comes after the index is written.
        FinishFile();
        if (IPin* peer = m_out.GetConnected())
            peer->EndOfStream();
    }

    // IConfigAviMux
    STDMETHODIMP SetMasterStream(LONG iStream) override {
        m_master = iStream;
        return S_OK;
    }
    STDMETHODIMP GetMasterStream(LONG* p) override {
        if (!p)
            return E_POINTER;
        *p = m_master;
        return S_OK;
    }
    STDMETHODIMP SetOutputCompatibilityIndex(BOOL old) override {
        m_oldIndex = old;
        return S_OK;
    }
    STDMETHODIMP GetOutputCompatibilityIndex(BOOL* p) override {
        if (!p)
            return E_POINTER;
        *p = m_oldIndex;
        return S_OK;
    }

    // IMediaSeeking: how far the file has got, in media time or in bytes written.
    STDMETHODIMP GetCapabilities(DWORD* c) override {
        if (!c)
            return E_POINTER;
        *c = AM_SEEKING_CanGetCurrentPos;
        return S_OK;
    }
    STDMETHODIMP CheckCapabilities(DWORD* c) override {
        if (!c)
            return E_POINTER;
        const DWORD asked = *c;
        *c &= AM_SEEKING_CanGetCurrentPos;
        // S_OK when all that was asked is there, S_FALSE when only part is, E_FAIL when none is.
        // Asking for nothing gives S_OK, since zero equals zero.
        return *c == asked ? S_OK : *c ? S_FALSE : E_FAIL;
    }
    STDMETHODIMP IsFormatSupported(const GUID* f) override {
        if (!f)
            return E_POINTER;
        return *f == TIME_FORMAT_MEDIA_TIME || *f == TIME_FORMAT_BYTE ? S_OK : S_FALSE;
    }
    STDMETHODIMP QueryPreferredFormat(GUID* f) override {
        if (!f)
            return E_POINTER;
        *f = TIME_FORMAT_MEDIA_TIME;
        return S_OK;
    }
    STDMETHODIMP GetTimeFormat(GUID* f) override {
        if (!f)
            return E_POINTER;
        *f = m_timeFormat;
        return S_OK;
    }
    STDMETHODIMP IsUsingTimeFormat(const GUID* f) override {
        if (!f)
            return E_POINTER;
        return *f == m_timeFormat ? S_OK : S_FALSE;
    }
    STDMETHODIMP SetTimeFormat(const GUID* f) override {
        if (!f)
            return E_POINTER;
        // An unsupported format gives S_FALSE, which is a success code, so the test is against
        // S_OK.
        if (IsFormatSupported(f) != S_OK)
            return E_INVALIDARG;
        m_timeFormat = *f;
        return S_OK;
    }
    STDMETHODIMP GetCurrentPosition(LONGLONG* p) override {
        if (!p)
            return E_POINTER;
        // The counts are changed on the inputs' threads under this lock.
        std::lock_guard g(m_writeLock);
        *p = m_timeFormat == TIME_FORMAT_BYTE ? LONGLONG(m_bytes) : m_position;
        return S_OK;
    }
    STDMETHODIMP GetDuration(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetPositions(LONGLONG* c, LONGLONG* s) override {
        // The stop position is optional and given as 0; the current position is required, and
        // GetCurrentPosition refuses a null.
        if (s)
            *s = 0;
        return GetCurrentPosition(c);
    }
    STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
    STDMETHODIMP GetRate(double* r) override {
        if (!r)
            return E_POINTER;
        *r = 1.0;
        return S_OK;
    }
    STDMETHODIMP GetPreroll(LONGLONG* p) override {
        if (!p)
            return E_POINTER;
        *p = 0;
        return S_OK;
    }

private:
    HRESULT OpenFile() {
        IPin* peer = m_out.GetConnected();
        // Pause still succeeds, but the streams stay null, so Write answers VFW_E_WRONG_STATE.
        if (!peer)
            return S_OK;  // nothing to write to: the inputs take nothing
        PIN_INFO info{};
        if (FAILED(peer->QueryPinInfo(&info)) || !info.pFilter)
            return VFW_E_NOT_CONNECTED;
        IFileSinkFilter* sink = nullptr;
        info.pFilter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
        info.pFilter->Release();
        if (!sink)
            return VFW_E_NO_TRANSPORT;
        LPOLESTR wide = nullptr;
        HRESULT hr = sink->GetCurFile(&wide, nullptr);
        sink->Release();
        // A sink may succeed without giving a name; that counts as a failure too.
        if (FAILED(hr) || !wide)
            return FAILED(hr) ? hr : E_FAIL;
        // The first call only measures. With a length of -1 the count includes the terminating
        // null, so name.c_str() ends in the right place. A failed conversion gives 0, and the
        // buffer then holds a single null.
        const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string name(size_t(std::max(n, 1)), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide, -1, name.data(), n, nullptr, nullptr);
        CoTaskMemFree(wide);
        std::lock_guard g(m_writeLock);
        // Progress and the kept write error belong to one run, so they start again with each file.
        m_bytes = 0;
        m_position = 0;
        m_writeFailed = S_OK;
        // OF_CREATE empties a file that already exists, so each start from stopped replaces the
        // last result.
        if (AVIFileOpenA(&m_file, name.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK) {
            // Kept null after a failure so that CloseLocked has nothing to release.
            m_file = nullptr;
            return STG_E_CANTSAVE;
        }
        for (auto& in : m_inputs) {
            // Reset before the connection test, so unconnected inputs start clean as well.
            in->ended = false;
            in->written = 0;
            if (!in->IsConnected())
                continue;
            if (HRESULT made = MakeStream(in.get()); FAILED(made)) {
                // Releases the streams made so far and the file. This is CloseLocked and not
                // FinishFile because m_writeLock is already held.
                CloseLocked();
                return made;
            }
        }
        return S_OK;
    }

    // Describes one input to the AVI writer and gives it its format. The caller holds m_writeLock
    // and has opened m_file. On a failure the stream may already exist; it stays in in->stream for
    // CloseLocked to release.
    HRESULT MakeStream(MuxInput* in) {
        const CMediaType& mt = in->CurrentMediaType();
        AVISTREAMINFOA si{};
        const BYTE* format;
        LONG formatBytes;
        if (*mt.Type() == MEDIATYPE_Video) {
            const VIDEOINFOHEADER* vih = VideoInfo(mt);
            const BITMAPINFOHEADER& h = vih->bmiHeader;
            si.fccType = streamtypeVIDEO;
            // Raw pixels have no compressor code of their own, so they get the usual DIB handler;
            // other formats name their handler by biCompression.
            si.fccHandler = h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS ? mmioFOURCC('D', 'I', 'B', ' ') : h.biCompression;
            // The rate as the smallest fraction of the frame time.
            const uint64_t frame = uint64_t(std::max<REFERENCE_TIME>(vih->AvgTimePerFrame, 1));
            // Rate over scale is frames a second. A frame time of 400000 has a common divisor of
            // 400000, giving 25 over 1; 333667 shares no divisor with 10000000, giving 10000000
            // over 333667, about 29.97.
            const uint64_t g = std::gcd(frame, uint64_t(10000000));
            si.dwScale = DWORD(frame / g);
            si.dwRate = DWORD(10000000 / g);
            si.dwSuggestedBufferSize = h.biSizeImage;
            // The height is negative for top-down video, but the frame rectangle needs a positive
            // one.
            si.rcFrame = {0, 0, h.biWidth, std::abs(h.biHeight)};
            format = reinterpret_cast<const BYTE*>(&vih->bmiHeader);
            // All from the bitmap header on, including a colour table or codec data. A bare
            // VIDEOINFOHEADER of 88 bytes has the header at 48, which leaves 40.
            formatBytes = LONG(mt.FormatLength() - offsetof(VIDEOINFOHEADER, bmiHeader));
        } else {
            const auto* w = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
            si.fccType = streamtypeAUDIO;
            // Rate over scale is blocks a second: 176400 over 4 is 44100. This matches
            // WriteLocked, which counts sound in blocks.
            si.dwScale = w->nBlockAlign;
            si.dwRate = w->nAvgBytesPerSec;
            si.dwSampleSize = w->nBlockAlign;
            // One second of sound.
            si.dwSuggestedBufferSize = w->nAvgBytesPerSec;
            format = mt.Format();
            formatBytes = LONG(mt.FormatLength());
        }
        if (AVIFileCreateStreamA(m_file, &in->stream, &si) != AVIERR_OK) {
            in->stream = nullptr;
            return STG_E_CANTSAVE;
        }
        if (AVIStreamSetFormat(in->stream, 0, const_cast<BYTE*>(format), formatBytes) != AVIERR_OK)
            return STG_E_CANTSAVE;
        return S_OK;
    }

    // The caller must hold m_writeLock. Streams are released before the file they belong to. The
    // pointers are nulled, so closing twice, as when Stop follows the end of all inputs, does
    // nothing the second time.
    void CloseLocked() {
        for (auto& in : m_inputs) {
            if (in->stream)
                AVIStreamRelease(in->stream);
            in->stream = nullptr;
        }
        if (m_file)
            AVIFileRelease(m_file);  // writes the index and headers
        m_file = nullptr;
    }
    void FinishFile() {
        std::lock_guard g(m_writeLock);
        CloseLocked();
    }
    void CloseFile() { FinishFile(); }

    // Declared before the pins, which are given its address: members are destroyed in reverse
    // order, so the lock outlives them.
    CCritSec m_lock;
    MuxOutput m_out;
    // Held by pointer so that a pin keeps its address when the list grows.
    std::vector<std::unique_ptr<MuxInput>> m_inputs;
    std::mutex m_writeLock;  // the file: written from every input's thread
    PAVIFILE m_file = nullptr;
    uint64_t m_bytes = 0;
    // The latest end time among the samples written in this run, in 100 ns units.
    REFERENCE_TIME m_position = 0;
    HRESULT m_writeFailed = S_OK;  // the file refused a write this run
    GUID m_timeFormat = TIME_FORMAT_MEDIA_TIME;
    LONG m_master = -1;
    BOOL m_oldIndex = FALSE;
};

// The name carries a two-digit number: 1 gives "Input 01" and 12 gives "Input 12".
MuxInput::MuxInput(AviMux* mux, CCritSec* lock, int number)
    : CBaseInputPin("AVI multiplexer input", mux, lock, nullptr,
                    (u"Input " + std::u16string(1, char16_t(u'0' + number / 10 % 10)) + char16_t(u'0' + number % 10)).c_str()),
      m_mux(mux) {}

// What passes here is relied on later without further checks: WriteLocked divides by nBlockAlign,
// and MakeStream uses VideoInfo's result and the byte rate as they are.
HRESULT MuxInput::CheckMediaType(const CMediaType* mt) {
    if (*mt->Type() == MEDIATYPE_Video) {
        const VIDEOINFOHEADER* vih = VideoInfo(*mt);
        return vih && vih->bmiHeader.biWidth > 0 && vih->bmiHeader.biHeight != 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (*mt->Type() == MEDIATYPE_Audio && *mt->FormatType() == FORMAT_WaveFormatEx &&
        mt->FormatLength() >= sizeof(PCMWAVEFORMAT)) {
        const auto* w = reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
        return w->nBlockAlign && w->nAvgBytesPerSec ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MuxInput::CompleteConnect(IPin* pin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pin);
    if (SUCCEEDED(hr))
        m_mux->InputConnected();
    return hr;
}

STDMETHODIMP MuxInput::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Compared with S_OK and not tested with FAILED: the base returns S_FALSE while flushing, and
    // such a sample must not be written.
    if (hr != S_OK)
        return hr;
    return m_mux->Write(this, sample);
}

STDMETHODIMP MuxInput::EndOfStream() {
    HRESULT hr = CheckStreaming();
    // An end that arrives while stopped or flushing does not count, so it cannot finish the file.
    if (hr != S_OK)
        return hr;
    m_mux->InputEnded(this);
    return S_OK;
}

plat::com::ClassRegistration g_aviMuxClass(CLSID_AviDest, &AviMux::CreateInstance);

}  // namespace
}  // namespace dshow_impl
