// The MIDI renderer: the messages of a MIDI stream played on the sound card's synthesiser. When a
// sample's time comes, each of its messages is scheduled at the card frame its place in the sample
// falls on, so the notes keep in step with the graph's clock to the sample, however late the
// renderer's thread wakes. IBasicAudio's volume sets the synthesiser's output level.
#include <cstring>

#include "BaseRenderer.h"
#include "MidiStream.h"
#include "plat/Com.h"
#include "plat/Midi.h"

namespace dshow_impl {
namespace {

class MidiRenderer final : public SoundRenderer {
public:
    MidiRenderer(LPUNKNOWN pUnk, HRESULT*) : SoundRenderer("MIDI renderer", pUnk, CLSID_AVIMIDIRender, u"Input") {}
    ~MidiRenderer() override { Silence(); }

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* r = new (std::nothrow) MidiRenderer(pUnk, phr);
        if (!r && phr)
            *phr = E_OUTOFMEMORY;
        return r;
    }

protected:
    HRESULT CheckMediaType(const CMediaType* pmt) override { return *pmt->Type() == MEDIATYPE_Midi ? S_OK : E_FAIL; }

    void OnActive() override { m_synth = plat::Synth::Get(); }
    void OnInactive() override {
        Silence();
        // The synthesiser is the machine's: the next player finds it at its full level.
        if (m_synth && m_volume != 0)
            m_synth->SetGain(1.0);
        m_volume = 0;
        m_synth = nullptr;
    }
    void OnRunning(bool running) override {
        if (!running)
            Silence();
    }
    void OnFlush() override { Silence(); }
    // The synthesiser's level follows the volume; it has no balance.
    void OnLevel() override {
        if (auto synth = plat::Synth::Get())
            synth->SetGain(Gain(m_volume));
    }

    HRESULT Present(IMediaSample* pSample, bool paused, plat::dshow::RenderedSample& record) override {
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        const long length = pSample->GetActualDataLength();
        record.hash = plat::dshow::HashBytes(data, size_t(std::max(length, 0L)));
        REFERENCE_TIME start = 0, stop = 0;
        if (paused || !m_synth || !data || length < long(sizeof(MidiStretch)) || FAILED(pSample->GetTime(&start, &stop)))
            return S_OK;  // held until the graph runs; without a synthesiser the time still passes
        MidiStretch head;
        std::memcpy(&head, data, sizeof head);
        const size_t room = (size_t(length) - sizeof head) / sizeof(MidiMessage);
        if (head.span <= 0 || head.count > room)
            return S_OK;
        const double scale = double(std::max<REFERENCE_TIME>(stop - start, 0)) / double(head.span);
        for (uint32_t i = 0; i < head.count; ++i) {
            MidiMessage m;
            std::memcpy(&m, data + sizeof head + i * sizeof m, sizeof m);
            if (!(m.status & 0x80) || m.status >= 0xF0)
                continue;
            const REFERENCE_TIME at = std::max<REFERENCE_TIME>(m_streamStart + start + REFERENCE_TIME(m.offset * scale), 0);
            plat::MidiEvent e;
            e.status = m.status;
            e.data1 = m.data1 & 0x7F;
            e.data2 = m.data2 & 0x7F;
            // Reference time is the platform clock in 100-ns units; the card counts 44100 frames a second.
            const auto t = uint64_t(at);
            m_synth->Schedule(t / 100000 * 441 + t % 100000 * 441 / 100000, e, this);
        }
        return S_OK;
    }

private:
    // Drops what was scheduled and not yet heard, and silences the notes.
    void Silence() {
        if (m_synth)
            m_synth->Cancel(this);
    }

    std::shared_ptr<plat::Synth> m_synth;
};

plat::com::ClassRegistration g_midiRendererClass(CLSID_AVIMIDIRender, &MidiRenderer::CreateInstance);

}  // namespace
}  // namespace dshow_impl
