// "waveaudio": a wave file played through wave out on the platform clock, sample by sample.
// Positions travel in milliseconds, bytes or samples of the file's own format. A file wave out cannot play (a compressed
// format) is decoded to PCM through the compression manager when it opens.
#include <algorithm>
#include <vector>

#include "MciElement.h"
#include "msacm.h"

namespace mm {
namespace {

// Reads a RIFF wave file whole into memory, turns it into PCM that wave out accepts and plays
// stretches of it as single buffers. OpenWaveAudio runs the steps in order: ReadWave fills a
// WaveData, ToPcm settles the playing format and may replace the data, and a WaveAudio takes over
// the outcome. After that the base class drives it in ticks, which here are samples of the PCM
// being played. The file's own format is kept beside the playing one because byte positions are
// counted in it.
constexpr LONG kMaxData = 1 << 30;

struct WaveData {
    std::vector<uint8_t> format;  // the file's WAVEFORMATEX (with its extra bytes)
    std::vector<uint8_t> data;
};

// The "fmt " and "data" chunks of a RIFF WAVE file; false when it has not both.
bool ReadWave(const std::string& file, WaveData* out) {
    HMMIO h = mmioOpenA(const_cast<LPSTR>(file.c_str()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (!h)
        return false;
    MMCKINFO riff{}, chunk{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    bool ok = mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ok = ok && mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && chunk.cksize >= 16 &&
         chunk.cksize <= 0xFFFF;
    if (ok) {
        // A 16-byte header ends before cbSize; the zero fill makes that field read as 0.
        out->format.assign(std::max<size_t>(chunk.cksize, sizeof(WAVEFORMATEX)), 0);
        // Ascending leaves the chunk, so the search for "data" starts at the next chunk header.
        ok = mmioRead(h, reinterpret_cast<HPSTR>(out->format.data()), LONG(chunk.cksize)) == LONG(chunk.cksize) &&
             mmioAscend(h, &chunk, 0) == MMSYSERR_NOERROR;
    }
    chunk = MMCKINFO{};
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ok = ok && mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    if (ok) {
        // A data chunk that claims more than the file holds keeps what is there.
        const LONG want = LONG(std::min<DWORD>(chunk.cksize, kMaxData));
        out->data.resize(size_t(want));
        const LONG got = mmioRead(h, reinterpret_cast<HPSTR>(out->data.data()), want);
        ok = got >= 0;
        // A failed read returns -1, which must not turn into a huge size.
        out->data.resize(size_t(std::max<LONG>(got, 0)));
    }
    mmioClose(h, 0);
    return ok;
}

// The file's sound as PCM wave out plays: as it is, or decoded. False when neither can be.
bool ToPcm(WaveData* wave, WAVEFORMATEX* pcm) {
    auto* f = reinterpret_cast<WAVEFORMATEX*>(wave->format.data());
    if (f->wFormatTag == WAVE_FORMAT_PCM) {
        // PCM has no extra bytes, whatever the file wrote in this field.
        f->cbSize = 0;
        *pcm = *f;
        // The query asks whether the format can be played and opens no device.
        return waveOutOpen(nullptr, WAVE_MAPPER, pcm, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
    }
    // The codec reads cbSize bytes behind the structure, so the buffer has to hold them.
    if (wave->format.size() < sizeof(WAVEFORMATEX) + f->cbSize)
        return false;
    *pcm = WAVEFORMATEX{};
    // Just the tag is prescribed; the compression manager picks rate, channels and sample width.
    pcm->wFormatTag = WAVE_FORMAT_PCM;
    HACMSTREAM s = nullptr;
    if (acmFormatSuggest(nullptr, f, pcm, sizeof *pcm, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR ||
        acmStreamOpen(&s, nullptr, f, pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
        return false;
    DWORD bytes = 0;
    // Whole blocks go in: 1000 bytes with blocks of 256 give 768, and the last 232 are dropped.
    const DWORD in = DWORD(wave->data.size() - wave->data.size() % std::max<WORD>(f->nBlockAlign, 1));
    bool ok = in > 0 && acmStreamSize(s, in, &bytes, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR;
    std::vector<uint8_t> out(ok ? bytes : 0);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = wave->data.data();
    h.cbSrcLength = in;
    h.pbDst = out.data();
    h.cbDstLength = DWORD(out.size());
    ok = ok && acmStreamPrepareHeader(s, &h, 0) == MMSYSERR_NOERROR;
    if (ok) {
        ok = acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN) == MMSYSERR_NOERROR;
        // Unprepared after a failed conversion too, since the stream is closed next.
        acmStreamUnprepareHeader(s, &h, 0);
    }
    acmStreamClose(s, 0);
    if (!ok)
        return false;
    // The buffer had the estimated size; what the codec really wrote may be shorter.
    out.resize(h.cbDstLengthUsed);
    wave->data = std::move(out);
    return waveOutOpen(nullptr, WAVE_MAPPER, pcm, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

// Owns the samples for its whole life. A queued header_ points into data_, so data_ must not be
// resized or moved while a buffer plays. The device is opened by the first Sound and kept until
// destruction.
class WaveAudio final : public MciElement {
public:
    WaveAudio(std::string file, const WAVEFORMATEX& file_format, const WAVEFORMATEX& pcm, std::vector<uint8_t> data)
        : MciElement(std::move(file)), fileFormat_(file_format), pcm_(pcm), data_(std::move(data)) {
        header_.lpData = reinterpret_cast<LPSTR>(data_.data());
    }
    // Finish comes first: it ends the watcher while the overrides still exist, and its reset takes
    // back the queued buffer, without which waveOutClose would refuse.
    ~WaveAudio() override {
        Finish();
        if (device_)
            waveOutClose(device_);
    }

private:
    uint32_t TicksPerSecond() const override { return pcm_.nSamplesPerSec; }
    // Whole sample frames: 176400 bytes at 4 bytes a frame are 44100 ticks.
    uint32_t Length() const override { return uint32_t(std::min<uint64_t>(data_.size() / pcm_.nBlockAlign, 0xFFFFFFFFu)); }
    const char* Product() const override { return "WAVE Audio"; }

    bool TakesFormat(DWORD format) const override {
        return format == MCI_FORMAT_MILLISECONDS || format == MCI_FORMAT_BYTES || format == MCI_FORMAT_SAMPLES;
    }
    // Bytes count in the file's own format, as its players see them.
    uint64_t TicksOf(DWORD value) const override {
        switch (timeFormat_) {
        // Widened before multiplying so that large positions do not overflow. At 44100 samples and
        // 176400 bytes a second, byte 88200 is sample 22050.
        case MCI_FORMAT_BYTES: return uint64_t(value) * fileFormat_.nSamplesPerSec / fileFormat_.nAvgBytesPerSec;
        case MCI_FORMAT_SAMPLES: return value;
        default: return MciElement::TicksOf(value);
        }
    }
    DWORD ValueOf(uint64_t ticks) const override {
        switch (timeFormat_) {
        case MCI_FORMAT_BYTES: return DWORD(ticks * fileFormat_.nAvgBytesPerSec / fileFormat_.nSamplesPerSec);
        case MCI_FORMAT_SAMPLES: return DWORD(ticks);
        default: return MciElement::ValueOf(ticks);
        }
    }

    void Sound(uint32_t from, uint32_t to, uint64_t) override {
        if (!device_ && waveOutOpen(&device_, WAVE_MAPPER, &pcm_, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            device_ = nullptr;
            return;  // the time passes in silence
        }
        // header_ is about to be overwritten, so the driver has to give it back first.
        Silence();
        // Both ends are held within the data; a stretch that starts behind it comes out empty and
        // queues nothing.
        const uint64_t a = std::min<uint64_t>(uint64_t(from) * pcm_.nBlockAlign, data_.size());
        const uint64_t b = std::min<uint64_t>(uint64_t(to) * pcm_.nBlockAlign, data_.size());
        if (b <= a)
            return;
        header_ = WAVEHDR{};
        header_.lpData = reinterpret_cast<LPSTR>(data_.data() + a);
        header_.dwBufferLength = DWORD(b - a);
        if (waveOutPrepareHeader(device_, &header_, sizeof header_) == MMSYSERR_NOERROR &&
            waveOutWrite(device_, &header_, sizeof header_) != MMSYSERR_NOERROR)
            waveOutUnprepareHeader(device_, &header_, sizeof header_);
    }
    void Silence() override {
        if (!device_)
            return;
        // The reset must precede the unprepare, which fails on a buffer still in the queue.
        waveOutReset(device_);
        if (header_.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(device_, &header_, sizeof header_);
    }

    const WAVEFORMATEX fileFormat_, pcm_;
    std::vector<uint8_t> data_;
    HWAVEOUT device_ = nullptr;
    WAVEHDR header_{};
};

}  // namespace

MCIERROR OpenWaveAudio(const std::string& file, std::unique_ptr<MciDriver>* out) {
    WaveData wave;
    if (!ReadWave(file, &wave)) {
        // ReadWave gives the same false for a missing file and a malformed one; a second open
        // tells them apart.
        HMMIO probe = mmioOpenA(const_cast<LPSTR>(file.c_str()), nullptr, MMIO_READ);
        if (!probe)
            return MCIERR_FILE_NOT_FOUND;
        mmioClose(probe, 0);
        return MCIERR_INVALID_FILE;
    }
    const WAVEFORMATEX fileFormat = *reinterpret_cast<const WAVEFORMATEX*>(wave.format.data());
    // Position conversions divide by the two rates, and sizes are cut to multiples of the block,
    // so zeros are refused here.
    if (fileFormat.nChannels == 0 || fileFormat.nSamplesPerSec == 0 || fileFormat.nAvgBytesPerSec == 0 ||
        fileFormat.nBlockAlign == 0)
        return MCIERR_INVALID_FILE;
    // Asked before ToPcm, whose query would fail without a device and blame the file.
    if (waveOutGetNumDevs() == 0)
        return MCIERR_WAVE_OUTPUTSINUSE;
    WAVEFORMATEX pcm{};
    if (!ToPcm(&wave, &pcm))
        return MCIERR_INVALID_FILE;
    *out = std::make_unique<WaveAudio>(file, fileFormat, pcm, std::move(wave.data));
    return 0;
}

}  // namespace mm
