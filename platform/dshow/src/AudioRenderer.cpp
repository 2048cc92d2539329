// The audio renderer: PCM through wave out, each sample written when its time comes, with the
// volume and balance of IBasicAudio applied to the samples.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "BaseRenderer.h"
#include "PcmGain.h"
#include "mmsystem.h"
#include "objbase.h"
#include "plat/Com.h"

namespace dshow_impl {
namespace {

// Plays PCM by copying each sample into a block of its own, scaling the copy for volume and
// balance, and queueing it to wave out. The device is opened without a callback, so finished
// blocks are found by polling the done flag in their headers. m_queue owns the blocks in the order
// written: Reclaim frees finished ones from the front, and Close resets the device before freeing
// the rest. Drained and HeldMs read the same queue to tell what is still to be played.
struct Buffer {
    WAVEHDR header{};
    std::vector<BYTE> data;

    // Wave out's thread marks it done while the renderer's looks.
    bool Done() { return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire) & WHDR_DONE; }
};

class AudioRenderer final : public SoundRenderer {
public:
    AudioRenderer(LPUNKNOWN pUnk, HRESULT*) : SoundRenderer("Audio renderer", pUnk, CLSID_AudioRender, u"Audio Input pin (rendered)") {}
    ~AudioRenderer() override { Close(); }

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* r = new (std::nothrow) AudioRenderer(pUnk, phr);
        if (!r && phr)
            *phr = E_OUTOFMEMORY;
        return r;
    }

protected:
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        if (*pmt->Type() != MEDIATYPE_Audio || *pmt->FormatType() != FORMAT_WaveFormatEx ||
            pmt->FormatLength() < sizeof(PCMWAVEFORMAT) || !pmt->Format())
            return E_FAIL;
        // A PCMWAVEFORMAT ends before cbSize, so the format is copied into a zeroed structure
        // instead of being read in place.
        WAVEFORMATEX wfx{};
        std::memcpy(&wfx, pmt->Format(), std::min<size_t>(pmt->FormatLength(), sizeof wfx));
        if (wfx.wFormatTag != WAVE_FORMAT_PCM || (wfx.wBitsPerSample != 8 && wfx.wBitsPerSample != 16) ||
            wfx.nChannels < 1 || wfx.nChannels > 2 || wfx.nSamplesPerSec == 0 ||
            wfx.nBlockAlign != wfx.nChannels * wfx.wBitsPerSample / 8)
            return E_FAIL;
        return S_OK;
    }

    HRESULT OnConnect(const CMediaType& mt) override {
        std::memcpy(&m_format, mt.Format(), std::min<size_t>(mt.FormatLength(), sizeof m_format));
        // Plain PCM has no extra bytes, and any that followed the format were not copied.
        m_format.cbSize = 0;
        return S_OK;
    }

    // A failed open is not reported: the handle stays null, and the other methods test it and
    // carry on without sound.
    void OnActive() override {
        if (!m_device && m_pInputPin->IsConnected())
            if (waveOutOpen(&m_device, WAVE_MAPPER, &m_format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
                m_device = nullptr;
    }
    void OnInactive() override { Close(); }
    void OnRunning(bool running) override {
        if (!m_device)
            return;
        if (running)
            waveOutRestart(m_device);
        else
            waveOutPause(m_device);
    }
    // The reset makes wave out mark its queued blocks done, which lets Reclaim empty the queue.
    void OnFlush() override {
        if (m_device)
            waveOutReset(m_device);
        Reclaim();
    }

    HRESULT Present(IMediaSample* pSample, bool paused, plat::dshow::RenderedSample& record) override {
        if (paused)
            return S_OK;  // held until the graph runs
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        auto buffer = std::make_unique<Buffer>();
        // Wave out plays from this memory after Present has returned the sample, so the bytes are
        // copied. The volume is then applied to the copy, not to the sample's buffer.
        buffer->data.assign(data, data + pSample->GetActualDataLength());
        ApplyVolume(buffer->data);
        // Taken after the volume is applied and before the device test, so a record is made
        // without a device too.
        record.hash = plat::dshow::HashBytes(buffer->data.data(), buffer->data.size());
        // With no callback, finished blocks are freed here as new ones arrive.
        Reclaim();
        if (!m_device)
            return S_OK;  // no sound device: the time still passes on the clock
        buffer->header.lpData = reinterpret_cast<LPSTR>(buffer->data.data());
        buffer->header.dwBufferLength = DWORD(buffer->data.size());
        waveOutPrepareHeader(m_device, &buffer->header, sizeof(WAVEHDR));
        if (waveOutWrite(m_device, &buffer->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            // A refused block is dropped and the stream goes on; its header must be unprepared
            // before the buffer is freed on return.
            waveOutUnprepareHeader(m_device, &buffer->header, sizeof(WAVEHDR));
            return S_OK;
        }
        m_queue.push_back(std::move(buffer));
        return S_OK;
    }

    bool Drained() override {
        for (const auto& b : m_queue)
            if (!b->Done())
                return false;
        return true;
    }

    // A block counts in full until it is done, and the result is rounded up: at 176400 bytes a
    // second, 4410 bytes are 25 ms and 4411 are 26. The floor of 1 avoids dividing by zero.
    uint64_t HeldMs() override {
        uint64_t bytes = 0;
        for (const auto& b : m_queue)
            if (!b->Done())
                bytes += b->data.size();
        const uint64_t rate = std::max<DWORD>(m_format.nAvgBytesPerSec, 1);
        return (bytes * 1000 + rate - 1) / rate;
    }

private:
    void ApplyVolume(std::vector<BYTE>& pcm) const {
        // Each is read once, so the test and the gains use the same values.
        const long volume = m_volume, balance = m_balance;
        if (volume == 0 && balance == 0)
            return;
        const double base = Gain(volume);
        // Balance only turns the opposite side down: at volume 0 and balance -600, left stays at
        // full gain and right gets Gain(-600). Mono ignores balance.
        const double left = base * (balance > 0 ? Gain(-balance) : 1.0);
        const double right = base * (balance < 0 ? Gain(balance) : 1.0);
        if (m_format.nChannels == 2)
            ApplyPcmGain(pcm.data(), pcm.size(), m_format.wBitsPerSample, left, right);
        else
            ApplyPcmGain(pcm.data(), pcm.size(), m_format.wBitsPerSample, base, base);
    }

    // Stops at the first unfinished block, so blocks leave in the order they were written.
    void Reclaim() {
        while (!m_queue.empty() && m_queue.front()->Done()) {
            waveOutUnprepareHeader(m_device, &m_queue.front()->header, sizeof(WAVEHDR));
            m_queue.pop_front();
        }
    }

    void Close() {
        if (!m_device)
            return;
        // Blocks still playing cannot be unprepared, nor the device closed, so the reset comes
        // first.
        waveOutReset(m_device);
        for (auto& b : m_queue)
            waveOutUnprepareHeader(m_device, &b->header, sizeof(WAVEHDR));
        m_queue.clear();
        waveOutClose(m_device);
        m_device = nullptr;
    }

    WAVEFORMATEX m_format{};
    HWAVEOUT m_device = nullptr;
    // Each block is held by pointer because wave out keeps the address of its header while the
    // queue grows and shrinks.
    std::deque<std::unique_ptr<Buffer>> m_queue;
};

plat::com::ClassRegistration g_audioRendererClass(CLSID_AudioRender, &AudioRenderer::CreateInstance);

}  // namespace
}  // namespace dshow_impl
