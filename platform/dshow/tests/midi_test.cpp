// MIDI files in the media graph: the file source and the MIDI parser make timed messages, the MIDI
// renderer plays them on the card's synthesiser in step with the graph's clock.
#include <mutex>

#include "GraphFixture.h"
#include "MidiStream.h"
#include "kavlo/AviFixture.h"
#include "kavlo/CardFixture.h"
#include "kavlo/MidiFixture.h"

namespace graphtest {
namespace {

using dshow_impl::MidiMessage;
using dshow_impl::MidiStretch;

// Keeps the MIDI samples it is given, with their times.
class MidiSink final : public CBaseFilter {
public:
    struct Sample {
        REFERENCE_TIME start = 0, stop = 0;
        MidiStretch head;
        std::vector<MidiMessage> messages;
    };
    MidiSink() : CBaseFilter("MIDI sink", nullptr, &m_lock, GUID_NULL), m_pin(this) {}
    ~MidiSink() override {
        if (m_position)
            m_position->Release();
    }
    // Seeking goes upstream, as a renderer's does.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMediaSeeking) {
            CAutoLock lock(&m_lock);
            if (!m_position) {
                HRESULT hr = S_OK;
                auto* pass = new CPosPassThru("Sink position", GetOwner(), &hr, &m_pin);
                pass->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_position));
            }
            return m_position->QueryInterface(riid, ppv);
        }
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    IPin* In() { return &m_pin; }
    std::vector<Sample> Taken() {
        std::lock_guard g(m_samplesLock);
        return m_samples;
    }
    void Clear() {
        std::lock_guard g(m_samplesLock);
        m_samples.clear();
    }

private:
    class Pin final : public CBaseInputPin {
    public:
        explicit Pin(MidiSink* f) : CBaseInputPin("MIDI sink input", f, &f->m_lock, nullptr, u"In"), m_sink(f) {}
        HRESULT CheckMediaType(const CMediaType* mt) override {
            return *mt->Type() == MEDIATYPE_Midi ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        }
        STDMETHODIMP Receive(IMediaSample* s) override {
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr != S_OK)
                return hr;
            Sample taken;
            s->GetTime(&taken.start, &taken.stop);
            BYTE* p = nullptr;
            s->GetPointer(&p);
            EXPECT_GE(s->GetActualDataLength(), long(sizeof(MidiStretch)));
            std::memcpy(&taken.head, p, sizeof taken.head);
            EXPECT_EQ(size_t(s->GetActualDataLength()), sizeof(MidiStretch) + taken.head.count * sizeof(MidiMessage));
            // A stretch with no messages (a quiet span) carries nothing to copy.
            taken.messages.resize(taken.head.count);
            if (taken.head.count)
                std::memcpy(taken.messages.data(), p + sizeof(MidiStretch), taken.head.count * sizeof(MidiMessage));
            std::lock_guard g(m_sink->m_samplesLock);
            m_sink->m_samples.push_back(std::move(taken));
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override {
            m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
            return S_OK;
        }
        MidiSink* m_sink;
    };
    CCritSec m_lock;
    Pin m_pin;
    IUnknown* m_position = nullptr;
    std::mutex m_samplesLock;
    std::vector<Sample> m_samples;
};

class MidiGraph : public GraphTest {
protected:
    std::u16string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/" + name), bytes));
        const std::string path = "C:\\" + name;
        return std::u16string(path.begin(), path.end());
    }
    IBaseFilter* Named(const char16_t* name) {
        IBaseFilter* f = nullptr;
        if (graph->FindFilterByName(name, &f) == S_OK)
            f->Release();  // the graph keeps it
        return f;
    }
};

TEST_F(MidiGraph, AMidiFilePlaysOnTheSynthesiserInStepWithTheGraphClock) {
    const auto file = Write("tune.mid", kavlo::test::MakeMidiFile({{200, 300, 0, 60, 110}, {1000, 300, 0, 67, 110}}, 1500));
    ASSERT_EQ(graph->RenderFile(file.c_str(), nullptr), S_OK);
    ASSERT_NE(Named(u"MIDI Parser"), nullptr);
    IBaseFilter* renderer = Named(u"MIDI Renderer");
    ASSERT_NE(renderer, nullptr);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 15000000);

    plat::ClearPlayedSounds();
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);
    const auto samples = Running(renderer);
    ASSERT_FALSE(samples.empty());
    REFERENCE_TIME expected = 0;
    for (const auto& s : samples) {
        EXPECT_EQ(s.start, expected);
        expected = s.stop;
    }
    EXPECT_EQ(expected, duration);

    // The graph's stream time 0 on the card's time line: nothing before the first note, which
    // sounds from its millisecond on; the second sounds in its own place.
    const REFERENCE_TIME start = samples.front().clockTime - samples.front().streamTime;
    const std::vector<int16_t> heard = kavlo::test::CardHeard(kavlo::test::CardFrameOfReference(start), plat::CardFrameAt(1500));
    const size_t first = plat::CardFrameAt(200), second = plat::CardFrameAt(1000);
    EXPECT_EQ(kavlo::test::Loudest(heard, 0, first), 0);
    EXPECT_GT(kavlo::test::Loudest(heard, first, first + plat::CardFrameAt(5)), 0);
    EXPECT_GT(kavlo::test::Loudest(heard, first + plat::CardFrameAt(20), first + plat::CardFrameAt(300)), 500);
    EXPECT_GT(kavlo::test::Loudest(heard, second, second + plat::CardFrameAt(300)), 500);
}

// As a sequencer plays a clip out of a song: the first sample after the seek brings every channel
// to the song's state there, the held note is not struck again, and the last sample lets it go.
TEST_F(MidiGraph, ASeekChasesTheSongsStateAndTheStopReleasesTheNotes) {
    const auto file = Write("held.mid", kavlo::test::MakeMidiFile({{100, 1900, 0, 60, 100}, {650, 50, 9, 38, 90}}, 2500,
                                                                  {{19, 0}, {0, 9}}));
    IBaseFilter* source = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(file.c_str(), file.c_str(), &source), S_OK);
    auto* sink = Add(new MidiSink, u"Sink");
    ASSERT_EQ(graph->Connect(PinOf(source, PINDIR_OUTPUT), sink->In()), S_OK);
    source->Release();
    ASSERT_NE(Named(u"MIDI Parser"), nullptr);

    LONGLONG start = 5000000, stop = 8000000;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);
    const auto samples = sink->Taken();
    ASSERT_GE(samples.size(), 3u);  // 300 ms in tenths
    EXPECT_EQ(samples.front().start, 0);
    EXPECT_EQ(samples.back().stop, 3000000);

    const auto& chased = samples.front().messages;
    auto has = [](const std::vector<MidiMessage>& list, uint8_t status, uint8_t data1) {
        return std::any_of(list.begin(), list.end(), [&](const MidiMessage& m) { return m.status == status && m.data1 == data1; });
    };
    EXPECT_TRUE(has(chased, 0xC0, 19));  // the organ of channel 1
    EXPECT_TRUE(has(chased, 0xB0, 121));
    EXPECT_FALSE(has(chased, 0x90, 60));  // held since before the start: not struck again
    for (const MidiMessage& m : chased)
        EXPECT_TRUE(m.status != 0xC0 || m.offset == 0);
    // The drum at 650 ms: 150 ms after the start, in the second sample.
    std::vector<std::pair<REFERENCE_TIME, uint8_t>> notes;
    for (const auto& s : samples)
        for (const MidiMessage& m : s.messages)
            if ((m.status & 0xF0) == 0x90)
                notes.emplace_back(s.start + m.offset, m.data1);
    EXPECT_EQ(notes, (std::vector<std::pair<REFERENCE_TIME, uint8_t>>{{1500000, 38}}));
    const MidiStretch& end = samples.back().head;
    const auto& closing = samples.back().messages;
    ASSERT_GE(closing.size(), 32u);
    for (uint8_t ch = 0; ch < 16; ++ch)
        EXPECT_TRUE(has(closing, uint8_t(0xB0 | ch), 123)) << int(ch);
    EXPECT_EQ(closing.back().offset, uint32_t(end.span - 1));

    // From the start again, the first note comes at its own time after the reset.
    sink->Clear();
    start = 0;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    const auto again = sink->Taken();
    ASSERT_FALSE(again.empty());
    notes.clear();
    for (const auto& s : again)
        for (const MidiMessage& m : s.messages)
            if ((m.status & 0xF0) == 0x90)
                notes.emplace_back(s.start + m.offset, m.data1);
    EXPECT_EQ(notes, (std::vector<std::pair<REFERENCE_TIME, uint8_t>>{{1000000, 60}, {6500000, 38}}));
}

TEST_F(MidiGraph, ADamagedMidiFileIsRefusedAndLeavesNothingBehind) {
    auto bytes = kavlo::test::MakeMidiFile({{0, 100, 0, 60, 100}}, 200);
    bytes[21] = 0x7F;  // the track claims more than the file holds
    const auto file = Write("cut.mid", bytes);
    EXPECT_TRUE(FAILED(graph->RenderFile(file.c_str(), nullptr)));
    IEnumFilters* all = nullptr;
    graph->EnumFilters(&all);
    IBaseFilter* f = nullptr;
    ULONG got = 0;
    EXPECT_NE(all->Next(1, &f, &got), S_OK);
    if (got)
        f->Release();
    all->Release();
}

}  // namespace
}  // namespace graphtest
