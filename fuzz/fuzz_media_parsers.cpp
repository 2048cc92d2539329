// AVI, WAVE and MIDI files read by the media graph: the file source feeding the AVI splitter, the
// WAVE parser or the MIDI parser, every stream they find played into a sink that takes anything,
// until each has ended.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "evcode.h"
#include "fuzz_kit.h"
#include "objbase.h"
#include "plat/Trace.h"
#include "streams.h"

namespace {

// Plays each input three times, as AVI, WAVE and MIDI, through a graph of a file source, one
// parser and a Sink for each output pin of that parser. Play builds the graph, runs it without a
// clock and waits on its event queue. Samples arrive at the Sink's pin, which reads them through,
// and the end of a stream is turned into the completion event that Play waits for. The entry point
// sets up the root and COM once, before the first Play.
class Sink final : public CBaseFilter {
public:
    // The base class gets just the address of m_lock, which is not constructed yet. The pin takes
    // the same lock, so m_lock is declared ahead of m_pin.
    Sink() : CBaseFilter("Sink", nullptr, &m_lock, GUID_NULL), m_pin(this) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

private:
    class Pin final : public CBaseInputPin {
    public:
        explicit Pin(Sink* f) : CBaseInputPin("Sink input", f, &f->m_lock, nullptr, u"In"), m_sink(f) {}
        // Whatever format the parser derives from the input is accepted, so odd formats don't keep
        // a stream from being played.
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        STDMETHODIMP Receive(IMediaSample* s) override {
            HRESULT hr = CBaseInputPin::Receive(s);
            // Compared with S_OK and not tested with FAILED, because the base class answers
            // S_FALSE, a success code, while the pin is flushing.
            if (hr != S_OK)
                return hr;
            BYTE* p = nullptr;
            s->GetPointer(&p);
            // Volatile keeps the compiler from dropping the sum, so each byte the sample claims to
            // hold is really read.
            volatile BYTE sum = 0;
            for (long i = 0, n = s->GetActualDataLength(); i < n; ++i)
                sum = BYTE(sum + p[i]);
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override {
            // The graph passes completion on once its renderers have all reported it, so a file
            // with two streams ends after the second one.
            m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
            return S_OK;
        }
        Sink* m_sink;
    };
    CCritSec m_lock;
    Pin m_pin;
};

void Play(const char16_t* file, REFCLSID parserClass) {
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return;
    IBaseFilter* source = nullptr;
    IBaseFilter* parser = nullptr;
    // The result is not tested here: the pointer stays null on failure, and the next condition
    // checks it.
    CoCreateInstance(parserClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&parser));
    if (parser && SUCCEEDED(graph->AddSourceFilter(file, u"Source", &source)) &&
        SUCCEEDED(graph->AddFilter(parser, u"Parser"))) {
        IEnumPins* pins = nullptr;
        IPin* out = nullptr;
        IPin* in = nullptr;
        source->FindPin(u"Output", &out);
        parser->FindPin(u"Input", &in);
        // Pins are enumerated after connecting, because a parser such as the AVI splitter creates
        // its outputs from the file's header.
        if (out && in && SUCCEEDED(graph->ConnectDirect(out, in, nullptr)) && SUCCEEDED(parser->EnumPins(&pins))) {
            IPin* pin = nullptr;
            while (pins->Next(1, &pin, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                pin->QueryDirection(&dir);
                if (dir == PINDIR_OUTPUT) {
                    auto* sink = new Sink;
                    // A new filter starts with a count of zero. This reference keeps it alive
                    // through the calls below; after the Release the graph's own reference holds
                    // it, or it is deleted if it was not added.
                    sink->AddRef();
                    if (SUCCEEDED(graph->AddFilter(sink, nullptr)))
                        graph->ConnectDirect(pin, sink->GetPin(0), nullptr);
                    sink->Release();
                }
                pin->Release();
            }
            pins->Release();
            IMediaControl* control = nullptr;
            IMediaEvent* events = nullptr;
            graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
            graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
            IMediaFilter* timing = nullptr;
            // No clock: the streams go as fast as they are read.
            if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&timing)))) {
                timing->SetSyncSource(nullptr);
                timing->Release();
            }
            if (control && events && SUCCEEDED(control->Run())) {
                long code = 0;
                LONG_PTR a, b;
                // A bound against a hang only: an input that never ends shows as a timeout.
                while (events->GetEvent(&code, &a, &b, 10000) == S_OK && code != EC_COMPLETE && code != EC_ERRORABORT)
                    events->FreeEventParams(code, a, b);
                control->Stop();
            }
            if (control)
                control->Release();
            if (events)
                events->Release();
        }
        if (out)
            out->Release();
        if (in)
            in->Release();
    }
    if (source)
        source->Release();
    if (parser)
        parser->Release();
    graph->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        CoInitialize(nullptr);
        return true;
    }();
    (void)ready;
    // The parser is named for each file, not chosen by content, so the same bytes reach all three
    // parsers whatever header they begin with.
    if (fuzz_kit::WriteInput("C:\\fuzz.avi", data, size))
        Play(u"C:\\fuzz.avi", CLSID_AviSplitter);
    if (fuzz_kit::WriteInput("C:\\fuzz.wav", data, size))
        Play(u"C:\\fuzz.wav", CLSID_WAVEParser);
    if (fuzz_kit::WriteInput("C:\\fuzz.mid", data, size))
        Play(u"C:\\fuzz.mid", CLSID_MIDIParser);
    return 0;
}
