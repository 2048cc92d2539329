// The audio compression manager. A stream is a chain of at most two stages: a decoder into 16-bit
// PCM at the source's rate and channels (or the IMA ADPCM encoder from 16-bit PCM), then the PCM
// converter (rate, channels, bits). Every format field is checked before it is used in a division.
#include "msacm.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

constexpr DWORD kMaxFormatSize = 18 + 32 + 7 * 4;  // MS ADPCM with its seven coefficient pairs
constexpr DWORD kLeastMpegBytesPerSec = 1000;      // 8 kbit/s: no MPEG stream gives more per byte

bool IsPcm(const WAVEFORMATEX& f) { return f.wFormatTag == WAVE_FORMAT_PCM; }

// The fields any format needs, and for PCM the ones its size follows from.
MMRESULT CheckFormat(const WAVEFORMATEX* f) {
    if (!f)
        return MMSYSERR_INVALPARAM;
    if (f->nChannels == 0 || f->nSamplesPerSec == 0 || f->nBlockAlign == 0)
        return MMSYSERR_INVALPARAM;
    // MPEG audio of a varying rate is often written without one; nothing divides by it then.
    if (f->nAvgBytesPerSec == 0 && f->wFormatTag != WAVE_FORMAT_MPEGLAYER3)
        return MMSYSERR_INVALPARAM;
    if (IsPcm(*f) && (f->wBitsPerSample == 0 || f->nBlockAlign != DWORD(f->nChannels) * f->wBitsPerSample / 8))
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

bool PcmConvertible(const WAVEFORMATEX& f) {
    return IsPcm(f) && (f.nChannels == 1 || f.nChannels == 2) && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16);
}

WORD SamplesPerBlockOf(const WAVEFORMATEX& f) {
    if (f.cbSize >= 2)
        return reinterpret_cast<const IMAADPCMWAVEFORMAT*>(&f)->wSamplesPerBlock;
    return 0;
}

// ---- IMA ADPCM ---------------------------------------------------------------------------------

constexpr int kImaSteps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
                           25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
                           88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
                           307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
                           1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
                           3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
                           12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// The signed difference each nibble makes at each step index: ((2 (nibble & 7) + 1) step) >> 3, the
// difference in one multiplication as other programs' decoders make it rather than the reference's
// sum of shifted steps, so that files written here play alike everywhere.
struct ImaDifferences {
    int value[89][16];
};
constexpr ImaDifferences MakeImaDifferences() {
    ImaDifferences d{};
    for (int index = 0; index < 89; ++index)
        for (int nibble = 0; nibble < 16; ++nibble) {
            const int diff = ((2 * (nibble & 7) + 1) * kImaSteps[index]) >> 3;
            d.value[index][nibble] = nibble & 8 ? -diff : diff;
        }
    return d;
}
constexpr ImaDifferences kImaDifferences = MakeImaDifferences();

struct ImaChannel {
    int predictor = 0;
    int index = 0;
    int Decode(int nibble) {
        predictor = std::clamp(predictor + kImaDifferences.value[index][nibble], -32768, 32767);
        index = std::clamp(index + kImaIndex[nibble], 0, 88);
        return predictor;
    }
    int Encode(int sample) {
        int diff = sample - predictor;
        int nibble = 0;
        if (diff < 0) {
            nibble = 8;
            diff = -diff;
        }
        int step = kImaSteps[index];
        if (diff >= step) {
            nibble |= 4;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step) {
            nibble |= 2;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step)
            nibble |= 1;
        Decode(nibble);  // the encoder tracks what the decoder will make
        return nibble;
    }
};

WORD ImaSamplesPerBlock(WORD blockAlign, WORD channels) {
    if (blockAlign <= 4 * channels)
        return 0;
    return WORD((blockAlign - 4 * channels) * 8 / (4 * channels) + 1);
}

// ---- stages -------------------------------------------------------------------------------------

// Turns whole source blocks into 16-bit PCM (interleaved, the source's channels).
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual void Block(const BYTE* in, std::vector<int16_t>* out) = 0;
    // `count` whole blocks of `align` bytes one after the other.
    virtual void Blocks(const BYTE* in, size_t count, WORD align, std::vector<int16_t>* out) {
        for (size_t b = 0; b < count; ++b)
            Block(in + b * align, out);
    }
    virtual void Reset() {}
};

class ImaDecoder final : public Decoder {
public:
    ImaDecoder(WORD channels, WORD blockAlign, WORD samples) : channels_(channels), align_(blockAlign), samples_(samples) {}
    void Block(const BYTE* in, std::vector<int16_t>* out) override {
        const size_t base = out->size();
        out->resize(base + size_t(samples_) * channels_);
        int16_t* o = out->data() + base;
        ImaChannel ch[2];
        for (WORD c = 0; c < channels_; ++c) {
            ch[c].predictor = int16_t(in[c * 4] | in[c * 4 + 1] << 8);
            ch[c].index = std::min<int>(in[c * 4 + 2], 88);
            o[c] = int16_t(ch[c].predictor);
        }
        const BYTE* data = in + 4 * channels_;
        // Four bytes (eight samples) of each channel in turn; a group that the block's sample count
        // cuts short only at the end.
        const size_t whole = (samples_ - 1) / 8;
        if (channels_ == 1)
            WholeGroups<1>(data, whole, ch, o);
        else
            WholeGroups<2>(data, whole, ch, o);
        const size_t bytes = size_t(align_) - 4 * channels_;
        for (size_t group = whole; 1 + group * 8 < samples_; ++group)
            for (WORD c = 0; c < channels_; ++c)
                for (int b = 0; b < 4; ++b) {
                    const size_t at = (group * channels_ + c) * 4 + size_t(b);
                    if (at >= bytes)
                        break;  // a block whose size is not whole groups ends within one
                    const BYTE v = data[at];
                    for (int half = 0; half < 2; ++half) {
                        const size_t s = 1 + group * 8 + b * 2 + half;
                        if (s < samples_)
                            o[s * channels_ + c] = int16_t(ch[c].Decode(half ? v >> 4 : v & 15));
                    }
                }
    }

private:
    // The block's whole groups for a number of channels known here, so that the samples' places
    // and each channel's state stay in registers.
    template <int kChannels>
    static void WholeGroups(const BYTE* data, size_t groups, ImaChannel* ch, int16_t* o) {
        for (int c = 0; c < kChannels; ++c) {
            ImaChannel state = ch[c];
            const BYTE* v = data + 4 * c;
            int16_t* s = o + kChannels + c;
            for (size_t group = 0; group < groups; ++group, v += 4 * kChannels, s += 8 * kChannels)
                for (int b = 0; b < 4; ++b) {
                    s[(b * 2) * kChannels] = int16_t(state.Decode(v[b] & 15));
                    s[(b * 2 + 1) * kChannels] = int16_t(state.Decode(v[b] >> 4));
                }
            ch[c] = state;
        }
    }

    WORD channels_, align_, samples_;
};

// libavcodec behind one format, fed a block at a time (MPEG audio through its parser).
class AvDecoder final : public Decoder {
public:
    static std::unique_ptr<AvDecoder> Make(const WAVEFORMATEX& f) {
        AVCodecID id;
        switch (f.wFormatTag) {
        case WAVE_FORMAT_ADPCM: id = AV_CODEC_ID_ADPCM_MS; break;
        case WAVE_FORMAT_MULAW: id = AV_CODEC_ID_PCM_MULAW; break;
        case WAVE_FORMAT_ALAW: id = AV_CODEC_ID_PCM_ALAW; break;
        case WAVE_FORMAT_GSM610: id = AV_CODEC_ID_GSM_MS; break;
        case WAVE_FORMAT_MPEGLAYER3: id = AV_CODEC_ID_MP3; break;
        default: return nullptr;
        }
        // Damaged blocks are the caller's to judge: the library says nothing on its own.
        static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
        (void)quiet;
        const AVCodec* codec = avcodec_find_decoder(id);
        if (!codec)
            return nullptr;
        auto d = std::unique_ptr<AvDecoder>(new AvDecoder);
        d->ctx_ = avcodec_alloc_context3(codec);
        if (!d->ctx_)
            return nullptr;
        d->ctx_->sample_rate = int(f.nSamplesPerSec);
        av_channel_layout_default(&d->ctx_->ch_layout, f.nChannels);
        d->ctx_->block_align = f.nBlockAlign;
        d->ctx_->bits_per_coded_sample = f.wBitsPerSample;
        d->ctx_->bit_rate = int64_t(f.nAvgBytesPerSec) * 8;
        if (f.cbSize) {
            d->ctx_->extradata = static_cast<uint8_t*>(av_mallocz(f.cbSize + AV_INPUT_BUFFER_PADDING_SIZE));
            if (d->ctx_->extradata) {
                std::memcpy(d->ctx_->extradata, reinterpret_cast<const BYTE*>(&f) + sizeof(WAVEFORMATEX), f.cbSize);
                d->ctx_->extradata_size = f.cbSize;
            }
        }
        if (avcodec_open2(d->ctx_, codec, nullptr) < 0)
            return nullptr;
        d->channels_ = f.nChannels;
        d->align_ = f.nBlockAlign;
        if (id == AV_CODEC_ID_MP3)
            d->parser_ = av_parser_init(id);
        d->bytePerSample_ = id == AV_CODEC_ID_PCM_MULAW || id == AV_CODEC_ID_PCM_ALAW;
        d->frame_ = av_frame_alloc();
        d->packet_ = av_packet_alloc();
        return d->frame_ && d->packet_ ? std::move(d) : nullptr;
    }
    ~AvDecoder() override {
        av_parser_close(parser_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
    }
    void Reset() override {
        avcodec_flush_buffers(ctx_);
        pending_.clear();
    }
    // Samples coded a byte each (mu-law, A-law) have blocks of a byte or two: many go to the
    // library as one packet rather than a packet each.
    void Blocks(const BYTE* in, size_t count, WORD align, std::vector<int16_t>* out) override {
        if (!bytePerSample_) {
            Decoder::Blocks(in, count, align, out);
            return;
        }
        const size_t most = std::max<size_t>(kPacketBytes / align, 1);
        for (size_t b = 0; b < count; b += most)
            Decode(in + b * align, std::min(most, count - b) * align, out);
    }
    void Block(const BYTE* in, std::vector<int16_t>* out) override {
        if (!parser_) {
            Decode(in, align_, out);
            return;
        }
        pending_.insert(pending_.end(), in, in + align_);
        // The parser reads a little past what it is given: zeros stand there.
        const size_t have = pending_.size();
        pending_.resize(have + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        size_t at = 0;
        while (at < have) {
            uint8_t* data = nullptr;
            int size = 0;
            const int used = av_parser_parse2(parser_, ctx_, &data, &size, pending_.data() + at, int(have - at),
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used <= 0 && size == 0)
                break;
            at += size_t(std::max(used, 0));
            if (size > 0)
                Decode(data, size_t(size), out);
        }
        pending_.resize(have);
        pending_.erase(pending_.begin(), pending_.begin() + long(std::min(at, have)));
    }

private:
    AvDecoder() = default;
    void Decode(const BYTE* data, size_t size, std::vector<int16_t>* out) {
        std::vector<uint8_t> padded(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy(padded.data(), data, size);
        packet_->data = padded.data();
        packet_->size = int(size);
        if (avcodec_send_packet(ctx_, packet_) < 0)
            return;
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            Append(out);
            av_frame_unref(frame_);
        }
    }
    // A floating sample as 16 bits; a damaged stream's wild values are held at full scale.
    static int FromFloat(double x) { return std::isfinite(x) ? int(std::clamp(x * 32767.0, -32768.0, 32767.0)) : 0; }
    // The frame as interleaved 16-bit samples of the format's channels.
    void Append(std::vector<int16_t>* out) {
        const int n = frame_->nb_samples, have = frame_->ch_layout.nb_channels;
        const auto fmt = AVSampleFormat(frame_->format);
        const bool planar = av_sample_fmt_is_planar(fmt);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels_; ++c) {
                const int src = std::min(c, have - 1);
                const int idx = planar ? i : i * have + src;
                const uint8_t* plane = frame_->extended_data[planar ? src : 0];
                int v = 0;
                switch (av_get_packed_sample_fmt(fmt)) {
                case AV_SAMPLE_FMT_U8: v = (int(plane[idx]) - 128) << 8; break;
                case AV_SAMPLE_FMT_S16: v = reinterpret_cast<const int16_t*>(plane)[idx]; break;
                case AV_SAMPLE_FMT_S32: v = reinterpret_cast<const int32_t*>(plane)[idx] >> 16; break;
                case AV_SAMPLE_FMT_FLT: v = FromFloat(reinterpret_cast<const float*>(plane)[idx]); break;
                case AV_SAMPLE_FMT_DBL: v = FromFloat(reinterpret_cast<const double*>(plane)[idx]); break;
                default: break;
                }
                out->push_back(int16_t(std::clamp(v, -32768, 32767)));
            }
    }

    AVCodecContext* ctx_ = nullptr;
    AVCodecParserContext* parser_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> pending_;
    int channels_ = 1;
    WORD align_ = 1;
    bool bytePerSample_ = false;
    static constexpr size_t kPacketBytes = 1 << 16;
};

// ---- streams ------------------------------------------------------------------------------------

struct Stream {
    std::vector<BYTE> src, dst;  // the formats as given (with their extra bytes)
    const WAVEFORMATEX& Src() const { return *reinterpret_cast<const WAVEFORMATEX*>(src.data()); }
    const WAVEFORMATEX& Dst() const { return *reinterpret_cast<const WAVEFORMATEX*>(dst.data()); }

    enum class Kind { Pcm, Decode, EncodeIma } kind = Kind::Pcm;
    std::unique_ptr<Decoder> decoder;
    WORD srcSamplesPerBlock = 1;  // PCM frames a source block gives (0: unknown, MPEG)
    WORD dstSamplesPerBlock = 1;  // for the encoder

    // The PCM converter's position between calls: the source frame position of the next output
    // frame as a fraction over the output rate, and the last source frame seen.
    uint64_t phase = 0;
    int16_t last[2] = {0, 0};
    bool haveLast = false;
    // The encoder's step index per channel and the input that did not fill a block yet.
    int imaIndex[2] = {0, 0};
    std::vector<int16_t> encodeRest;

    void Reset() {
        phase = 0;
        haveLast = false;
        encodeRest.clear();
        imaIndex[0] = imaIndex[1] = 0;
        if (decoder)
            decoder->Reset();
    }

    WORD InChannels() const { return Src().nChannels; }

    // 16-bit PCM at the source's rate and channels into the destination's PCM format.
    size_t Resample(const int16_t* in, size_t frames, BYTE* out, size_t room) {
        const WAVEFORMATEX& d = Dst();
        const uint32_t srcRate = Src().nSamplesPerSec, dstRate = d.nSamplesPerSec;
        const WORD ic = InChannels(), oc = d.nChannels, bytes = d.wBitsPerSample / 8;
        size_t made = 0;
        auto sample = [&](size_t i, int c) -> int {
            // Frame i of this call; i == -1 is the last one of the call before.
            const int16_t* f = in + i * ic;
            return ic == 1 ? f[0] : f[c];
        };
        auto put = [&](int l, int r) {
            if ((made + 1) * oc * bytes > room)
                return false;
            int v[2] = {l, r};
            if (oc == 1)
                v[0] = (l + r) / 2;
            for (WORD c = 0; c < oc; ++c) {
                BYTE* o = out + (made * oc + c) * bytes;
                if (bytes == 1) {
                    o[0] = BYTE((v[c] >> 8) + 128);
                } else {
                    o[0] = BYTE(v[c]);
                    o[1] = BYTE(v[c] >> 8);
                }
            }
            ++made;
            return true;
        };
        if (srcRate == dstRate && oc == ic && bytes == 2) {
            // The decoders' own format: the samples as they are, as far as they fit.
            const size_t n = std::min(frames, room / (size_t(oc) * 2));
            if (n)
                std::memcpy(out, in, n * oc * 2);  // little-endian, as the files are
            return n * oc * 2;
        }
        if (srcRate == dstRate) {
            for (size_t i = 0; i < frames; ++i)
                if (!put(sample(i, 0), sample(i, 1)))
                    break;
            return made * oc * bytes;
        }
        // Linear interpolation; a position lies between frame k-1 and frame k of the input, with the
        // call before's last frame in front of this call's first (the stream's first frame stands
        // there on the first call).
        if (!haveLast && frames > 0) {
            last[0] = in[0];
            last[1] = in[ic > 1 ? 1 : 0];
            haveLast = true;
            in += ic;
            --frames;
        }
        for (;;) {
            const uint64_t pos = phase;  // in units of 1/dstRate source frames
            const uint64_t k = pos / dstRate, frac = pos % dstRate;
            if (k + 1 > frames)
                break;
            int l0, r0;
            if (k == 0) {
                l0 = last[0], r0 = last[1];
            } else {
                l0 = sample(k - 1, 0), r0 = sample(k - 1, 1);
            }
            const int l1 = sample(k, 0), r1 = sample(k, 1);
            const int l = int(l0 + (int64_t(l1 - l0) * int64_t(frac)) / int64_t(dstRate));
            const int r = int(r0 + (int64_t(r1 - r0) * int64_t(frac)) / int64_t(dstRate));
            if (!put(l, r))
                break;
            phase += srcRate;
        }
        // What was not reached carries into the next call.
        const uint64_t consumed = std::min<uint64_t>(frames, phase / dstRate);
        phase -= consumed * dstRate;
        if (frames) {
            last[0] = in[(frames - 1) * ic];
            last[1] = in[(frames - 1) * ic + (ic > 1 ? 1 : 0)];
            haveLast = true;
        }
        return made * oc * bytes;
    }
};

std::mutex g_streamsLock;
std::set<Stream*>& Streams() {
    static auto* s = new std::set<Stream*>;
    return *s;
}

Stream* Lookup(HACMSTREAM h) {
    std::lock_guard guard(g_streamsLock);
    auto* s = reinterpret_cast<Stream*>(h);
    return Streams().count(s) ? s : nullptr;
}

// The record with at most the extra bytes a format can have; the copy's cbSize says how many it
// kept, so that nothing reading the copy runs past them.
std::vector<BYTE> Copy(const WAVEFORMATEX* f) {
    const size_t extra = IsPcm(*f) ? 0 : std::min<size_t>(f->cbSize, kMaxFormatSize);
    std::vector<BYTE> out(sizeof(WAVEFORMATEX) + extra);
    std::memcpy(out.data(), f, out.size());
    reinterpret_cast<WAVEFORMATEX*>(out.data())->cbSize = static_cast<WORD>(extra);
    return out;
}

}  // namespace

MMRESULT WINAPI acmMetrics(HACMOBJ, UINT uMetric, LPVOID pMetric) {
    if (!pMetric)
        return MMSYSERR_INVALPARAM;
    switch (uMetric) {
    case ACM_METRIC_MAX_SIZE_FORMAT:
        *static_cast<DWORD*>(pMetric) = kMaxFormatSize;
        return MMSYSERR_NOERROR;
    case ACM_METRIC_COUNT_DRIVERS:
        *static_cast<DWORD*>(pMetric) = 3;  // PCM, IMA ADPCM, the decoders
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

MMRESULT WINAPI acmFormatSuggest(HACMDRIVER, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst, DWORD cbwfxDst,
                                 DWORD fdwSuggest) {
    if (MMRESULT r = CheckFormat(pwfxSrc))
        return r;
    if (!pwfxDst || cbwfxDst < sizeof(WAVEFORMATEX) - 2)
        return MMSYSERR_INVALPARAM;
    WAVEFORMATEX out{};
    out.wFormatTag = (fdwSuggest & ACM_FORMATSUGGESTF_WFORMATTAG) ? pwfxDst->wFormatTag : WORD(WAVE_FORMAT_PCM);
    if (out.wFormatTag != WAVE_FORMAT_PCM)
        return ACMERR_NOTPOSSIBLE;
    out.nChannels = (fdwSuggest & ACM_FORMATSUGGESTF_NCHANNELS) ? pwfxDst->nChannels : pwfxSrc->nChannels;
    out.nSamplesPerSec = (fdwSuggest & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ? pwfxDst->nSamplesPerSec : pwfxSrc->nSamplesPerSec;
    if (fdwSuggest & ACM_FORMATSUGGESTF_WBITSPERSAMPLE)
        out.wBitsPerSample = pwfxDst->wBitsPerSample;
    else
        out.wBitsPerSample = IsPcm(*pwfxSrc) && pwfxSrc->wBitsPerSample == 8 ? 8 : 16;
    if ((out.nChannels != 1 && out.nChannels != 2) || (out.wBitsPerSample != 8 && out.wBitsPerSample != 16) ||
        out.nSamplesPerSec == 0)
        return ACMERR_NOTPOSSIBLE;
    // A decoder gives its own rate only.
    if (!IsPcm(*pwfxSrc) && out.nSamplesPerSec != pwfxSrc->nSamplesPerSec)
        return ACMERR_NOTPOSSIBLE;
    out.nBlockAlign = WORD(out.nChannels * out.wBitsPerSample / 8);
    out.nAvgBytesPerSec = out.nSamplesPerSec * out.nBlockAlign;
    // Only a format some driver converts is suggested.
    if (acmStreamOpen(nullptr, nullptr, pwfxSrc, &out, nullptr, 0, 0, ACM_STREAMOPENF_QUERY) != MMSYSERR_NOERROR)
        return ACMERR_NOTPOSSIBLE;
    std::memcpy(pwfxDst, &out, std::min<size_t>(cbwfxDst, sizeof out));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                              LPWAVEFILTER pwfltr, DWORD_PTR, DWORD_PTR, DWORD fdwOpen) {
    if (phas)
        *phas = nullptr;
    if (MMRESULT r = CheckFormat(pwfxSrc))
        return r;
    if (MMRESULT r = CheckFormat(pwfxDst))
        return r;
    if (pwfltr || (fdwOpen & ACM_STREAMOPENF_ASYNC))
        return MMSYSERR_NOTSUPPORTED;
    auto s = std::make_unique<Stream>();
    s->src = Copy(pwfxSrc);
    s->dst = Copy(pwfxDst);
    const WAVEFORMATEX &src = s->Src(), &dst = s->Dst();
    if (PcmConvertible(src) && PcmConvertible(dst)) {
        s->kind = Stream::Kind::Pcm;
    } else if (PcmConvertible(dst) && !IsPcm(src)) {
        if (dst.nSamplesPerSec != src.nSamplesPerSec || src.nChannels > 2)
            return ACMERR_NOTPOSSIBLE;
        s->kind = Stream::Kind::Decode;
        if (src.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
            const WORD spb = ImaSamplesPerBlock(src.nBlockAlign, src.nChannels);
            if (src.wBitsPerSample != 4 || spb == 0)
                return ACMERR_NOTPOSSIBLE;
            s->srcSamplesPerBlock = spb;
            s->decoder = std::make_unique<ImaDecoder>(src.nChannels, src.nBlockAlign, spb);
        } else {
            s->decoder = AvDecoder::Make(src);
            if (!s->decoder)
                return ACMERR_NOTPOSSIBLE;
            switch (src.wFormatTag) {
            case WAVE_FORMAT_MULAW:
            case WAVE_FORMAT_ALAW:
                s->srcSamplesPerBlock = WORD(std::max(src.nBlockAlign / src.nChannels, 1));
                break;
            case WAVE_FORMAT_MPEGLAYER3:
                s->srcSamplesPerBlock = 0;
                break;
            default:
                s->srcSamplesPerBlock = SamplesPerBlockOf(src);
                if (!s->srcSamplesPerBlock)
                    s->srcSamplesPerBlock = WORD(std::max<uint64_t>(uint64_t(src.nBlockAlign) * src.nSamplesPerSec / src.nAvgBytesPerSec, 1));
            }
        }
    } else if (dst.wFormatTag == WAVE_FORMAT_IMA_ADPCM && IsPcm(src) && src.wBitsPerSample == 16) {
        const WORD spb = ImaSamplesPerBlock(dst.nBlockAlign, dst.nChannels);
        if (dst.nSamplesPerSec != src.nSamplesPerSec || dst.nChannels != src.nChannels || src.nChannels > 2 ||
            dst.wBitsPerSample != 4 || spb == 0)
            return ACMERR_NOTPOSSIBLE;
        s->kind = Stream::Kind::EncodeIma;
        s->dstSamplesPerBlock = spb;
    } else {
        return ACMERR_NOTPOSSIBLE;
    }
    if (fdwOpen & ACM_STREAMOPENF_QUERY)
        return MMSYSERR_NOERROR;
    if (!phas)
        return MMSYSERR_INVALPARAM;
    std::lock_guard guard(g_streamsLock);
    Streams().insert(s.get());
    *phas = reinterpret_cast<HACMSTREAM>(s.release());
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamClose(HACMSTREAM has, DWORD) {
    Stream* s = Lookup(has);
    if (!s)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard guard(g_streamsLock);
        Streams().erase(s);
    }
    delete s;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize) {
    Stream* s = Lookup(has);
    if (!s)
        return MMSYSERR_INVALHANDLE;
    if (!pdwOutputBytes)
        return MMSYSERR_INVALPARAM;
    const WAVEFORMATEX &src = s->Src(), &dst = s->Dst();
    const uint64_t srcRate = src.nSamplesPerSec, dstRate = dst.nSamplesPerSec;
    uint64_t result;
    if ((fdwSize & 1) == ACM_STREAMSIZEF_SOURCE) {
        // The output of cbInput source bytes.
        uint64_t frames;
        if (s->kind == Stream::Kind::Decode && s->srcSamplesPerBlock == 0)
            frames = uint64_t(cbInput) * srcRate / std::max<DWORD>(src.nAvgBytesPerSec, kLeastMpegBytesPerSec) + 1152;
        else
            frames = uint64_t(cbInput / src.nBlockAlign) * (s->kind == Stream::Kind::Decode ? s->srcSamplesPerBlock : 1);
        if (s->kind == Stream::Kind::EncodeIma)
            result = (frames + s->dstSamplesPerBlock - 1) / s->dstSamplesPerBlock * dst.nBlockAlign;
        else
            result = (frames * dstRate + srcRate - 1) / srcRate * dst.nBlockAlign;
    } else {
        // The source bytes whose output fits in cbInput bytes.
        if (s->kind == Stream::Kind::EncodeIma) {
            result = uint64_t(cbInput / dst.nBlockAlign) * s->dstSamplesPerBlock * src.nBlockAlign;
        } else {
            const uint64_t frames = uint64_t(cbInput / dst.nBlockAlign) * srcRate / dstRate;
            if (s->kind == Stream::Kind::Decode && s->srcSamplesPerBlock == 0)
                result = frames * src.nAvgBytesPerSec / srcRate;
            else if (s->kind == Stream::Kind::Decode)
                result = frames / s->srcSamplesPerBlock * src.nBlockAlign;
            else
                result = frames * src.nBlockAlign;
        }
    }
    if (result > 0xFFFFFFFFull)
        return MMSYSERR_INVALPARAM;
    *pdwOutputBytes = DWORD(result);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD) {
    if (!Lookup(has))
        return MMSYSERR_INVALHANDLE;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER) || (!pash->pbSrc && pash->cbSrcLength) ||
        (!pash->pbDst && pash->cbDstLength))
        return MMSYSERR_INVALPARAM;
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD) {
    if (!Lookup(has))
        return MMSYSERR_INVALHANDLE;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    pash->fdwStatus &= ~DWORD(ACMSTREAMHEADER_STATUSF_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert) {
    Stream* s = Lookup(has);
    if (!s)
        return MMSYSERR_INVALHANDLE;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    if (fdwConvert & ACM_STREAMCONVERTF_START)
        s->Reset();
    const WAVEFORMATEX &src = s->Src(), &dst = s->Dst();
    pash->fdwStatus &= ~DWORD(ACMSTREAMHEADER_STATUSF_DONE);
    const size_t blocks = pash->cbSrcLength / src.nBlockAlign;
    const BYTE* in = pash->pbSrc;
    std::vector<int16_t> pcm;
    size_t used = blocks * src.nBlockAlign;
    switch (s->kind) {
    case Stream::Kind::Pcm: {
        pcm.resize(blocks * src.nChannels);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = src.wBitsPerSample == 8 ? int16_t((int(in[i]) - 128) << 8) : int16_t(in[i * 2] | in[i * 2 + 1] << 8);
        pash->cbDstLengthUsed = DWORD(s->Resample(pcm.data(), blocks, pash->pbDst, pash->cbDstLength));
        break;
    }
    case Stream::Kind::Decode: {
        // Only as many blocks as the destination takes.
        size_t room = blocks;
        if (s->srcSamplesPerBlock) {
            const uint64_t perBlock = (uint64_t(s->srcSamplesPerBlock) * dst.nSamplesPerSec + src.nSamplesPerSec - 1) /
                                      src.nSamplesPerSec * dst.nBlockAlign;
            room = std::min<size_t>(blocks, perBlock ? pash->cbDstLength / perBlock : 0);
        }
        used = room * src.nBlockAlign;
        pcm.reserve(room * std::max<size_t>(s->srcSamplesPerBlock, 1) * src.nChannels);
        s->decoder->Blocks(in, room, src.nBlockAlign, &pcm);
        pash->cbDstLengthUsed = DWORD(s->Resample(pcm.data(), pcm.size() / src.nChannels, pash->pbDst, pash->cbDstLength));
        break;
    }
    case Stream::Kind::EncodeIma: {
        const WORD ch = src.nChannels, spb = s->dstSamplesPerBlock;
        for (size_t i = 0; i < blocks * ch; ++i)
            s->encodeRest.push_back(int16_t(in[i * 2] | in[i * 2 + 1] << 8));
        size_t made = 0, taken = 0;
        const bool end = (fdwConvert & ACM_STREAMCONVERTF_END) != 0;
        while ((made + 1) * dst.nBlockAlign <= pash->cbDstLength) {
            const size_t have = s->encodeRest.size() / ch - taken;
            if (have == 0 || (have < spb && !end))
                break;
            BYTE* o = pash->pbDst + made * dst.nBlockAlign;
            std::memset(o, 0, dst.nBlockAlign);
            auto sampleAt = [&](size_t k, WORD c) {
                // The last block of a stream is padded with its last sample.
                k = std::min(k, have - 1);
                return int(s->encodeRest[(taken + k) * ch + c]);
            };
            ImaChannel state[2];
            for (WORD c = 0; c < ch; ++c) {
                state[c].predictor = sampleAt(0, c);
                state[c].index = s->imaIndex[c];
                o[c * 4] = BYTE(state[c].predictor);
                o[c * 4 + 1] = BYTE(state[c].predictor >> 8);
                o[c * 4 + 2] = BYTE(state[c].index);
            }
            BYTE* data = o + 4 * ch;
            const size_t bytes = size_t(dst.nBlockAlign) - 4 * ch;
            for (size_t group = 0; 1 + group * 8 < spb; ++group)
                for (WORD c = 0; c < ch; ++c)
                    for (int b = 0; b < 4; ++b) {
                        if ((group * ch + c) * 4 + size_t(b) >= bytes)
                            break;  // a block whose size is not whole groups ends within one
                        const size_t k = 1 + group * 8 + b * 2;
                        const int lo = state[c].Encode(sampleAt(k, c));
                        const int hi = state[c].Encode(sampleAt(k + 1, c));
                        data[(group * ch + c) * 4 + b] = BYTE(lo | hi << 4);
                    }
            for (WORD c = 0; c < ch; ++c)
                s->imaIndex[c] = state[c].index;
            taken += std::min<size_t>(spb, have);
            ++made;
        }
        s->encodeRest.erase(s->encodeRest.begin(), s->encodeRest.begin() + long(taken * ch));
        pash->cbDstLengthUsed = DWORD(made * dst.nBlockAlign);
        break;
    }
    }
    pash->cbSrcLengthUsed = DWORD(used);
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}
