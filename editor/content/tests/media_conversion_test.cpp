// The audio of media files in any PCM format: the suggested format, the direct resampler, one and
// two passes through the compression manager, a sample inside a compressed block, the silence
// fill, peaks and the failures. Sources are written here or by ffmpeg, whose decoding of the same
// file is the reference.
#include <mmsystem.h>
#include <msacm.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "content/MediaFile.h"
#include "content_kit.h"
#include "kavlo/WaveFixture.h"

namespace {

using kavlo::test::CommandOutput;

std::vector<int16_t> Values(const std::string& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// A wave file whose format record is given whole (tag, fields and extra bytes).
std::vector<uint8_t> WaveOf(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data) {
    using kavlo::test::PutLe;
    using kavlo::test::PutTag;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    PutLe(out, uint32_t(4 + 8 + format.size() + 8 + data.size() + (data.size() & 1)), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, uint32_t(format.size()), 4);
    out.insert(out.end(), format.begin(), format.end());
    PutTag(out, "data");
    PutLe(out, uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1)
        out.push_back(0);
    return out;
}

std::vector<uint8_t> FormatBytes(WORD tag, WORD channels, DWORD rate, DWORD perSecond, WORD align, WORD bits,
                                 std::vector<uint8_t> extra = {}) {
    std::vector<uint8_t> f;
    kavlo::test::PutLe(f, tag, 2);
    kavlo::test::PutLe(f, channels, 2);
    kavlo::test::PutLe(f, rate, 4);
    kavlo::test::PutLe(f, perSecond, 4);
    kavlo::test::PutLe(f, align, 2);
    kavlo::test::PutLe(f, bits, 2);
    kavlo::test::PutLe(f, WORD(extra.size()), 2);
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
}

WAVEFORMATEX StereoCd(WORD bits = 16, DWORD rate = 44100) {
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(2 * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Exposes the format of the last conversion's intermediate.
class ProbedWave : public WaveFile {
public:
    using WaveFile::WaveFile;
    const WAVEFORMATEX* Intermediate() { return m_intermediateFormat.Format(); }
};

class MediaConversion : public content_kit::ContentTest {
protected:
    ~MediaConversion() override { MediaFile::CloseShared(); }

    std::string Linux(const std::string& name) { return root.Linux("drive_c/" + name); }
    std::string Windows(const std::string& name) { return "C:\\" + name; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(kavlo::test::WriteBytes(Linux(name), bytes));
    }
    // A second of a slow sine (and a faster one on the right) made by ffmpeg in a codec.
    void Encode(const std::string& name, const std::string& codec, int rate, int channels) {
        const std::string source = channels == 1 ? "sine=frequency=110:sample_rate=" + std::to_string(rate)
                                                 : "sine=frequency=110:sample_rate=" + std::to_string(rate) +
                                                       "[a];sine=frequency=165:sample_rate=" + std::to_string(rate) +
                                                       "[b];[a][b]amerge";
        CommandOutput("ffmpeg -v error -y -f lavfi -i '" + source + ",atrim=duration=1' -ac " + std::to_string(channels) +
              " -c:a " + codec + " -map_metadata -1 -fflags +bitexact '" + Linux(name) + "'");
    }
    // ffmpeg's decoding of a file: 16-bit values at the file's own rate and channels.
    std::vector<int16_t> Reference(const std::string& name) {
        return Values(CommandOutput("ffmpeg -v error -i '" + Linux(name) + "' -f s16le -"));
    }
    // Reads the whole file into 44100 Hz 16-bit stereo in pieces of a fifth of a second, each from
    // where the last one ended.
    std::vector<int16_t> ReadAll(MediaFile& file, BOOL allowDirect) {
        WAVEFORMATEX cd = StereoCd();
        const int piece = 8820 * 4;
        std::vector<int16_t> out;
        for (;;) {
            std::vector<int16_t> buffer(piece / 2);
            const LONGLONG t = LONGLONG(out.size() / 2) * 10000000 / 44100;
            const int frames = file.ReadSamples(&cd, piece, buffer.data(), t, allowDirect);
            if (frames <= 0)
                break;
            out.insert(out.end(), buffer.begin(), buffer.begin() + frames * 2);
        }
        return out;
    }
};

// Every source comes out as 44100 Hz 16-bit stereo that follows ffmpeg's own decoding of it,
// whichever path the conversion takes. The signal (4096 high) is slow enough that interpolating
// differently moves a value by less than 400; a wrong position, channel, byte order or sign moves
// it far more.
TEST_F(MediaConversion, EverySourceBecomesCdStereoOnEveryPath) {
    struct Case {
        const char* name;
        const char* codec;
        int rate, channels;
    } cases[] = {
        {"u8_11025.wav", "pcm_u8", 11025, 1},        {"s16_22050.wav", "pcm_s16le", 22050, 1},
        {"u8_44100_st.wav", "pcm_u8", 44100, 2},     {"s16_22050_st.wav", "pcm_s16le", 22050, 2},
        {"ima_22050.wav", "adpcm_ima_wav", 22050, 1}, {"ima_44100_st.wav", "adpcm_ima_wav", 44100, 2},
        {"ms_22050.wav", "adpcm_ms", 22050, 1},      {"mulaw_11025.wav", "pcm_mulaw", 11025, 1},
    };
    for (const Case& c : cases) {
        Encode(c.name, c.codec, c.rate, c.channels);
        const std::vector<int16_t> reference = Reference(c.name);
        ASSERT_GT(reference.size(), size_t(c.rate * c.channels) * 9 / 10) << c.name;
        for (BOOL direct : {TRUE, FALSE}) {
            SCOPED_TRACE(testing::Message() << c.name << (direct ? " direct allowed" : " manager only"));
            WaveFile file(Windows(c.name).c_str(), 1, 0);
            ASSERT_TRUE(file.IsOpen());
            ASSERT_NE(file.GetPcmWaveFormatEx(), nullptr);
            const std::vector<int16_t> out = ReadAll(file, direct);
            const size_t sourceFrames = reference.size() / c.channels;
            const size_t expectedFrames = sourceFrames * 44100 / c.rate;
            ASSERT_GE(out.size() / 2, expectedFrames * 95 / 100);
            ASSERT_LE(out.size() / 2, expectedFrames + 44100 / 10);
            const double ratio = double(c.rate) / 44100.0;
            int worst = 0;
            for (size_t i = 0; i < out.size() / 2 && size_t(double(i) * ratio) + 1 < sourceFrames; i++)
                for (int ch = 0; ch < 2; ch++) {
                    const double x = double(i) * ratio;
                    const size_t k = size_t(x);
                    const int source = c.channels == 1 ? 0 : ch;
                    const double want = reference[k * c.channels + source] * (1 - (x - double(k))) +
                                        reference[(k + 1) * c.channels + source] * (x - double(k));
                    worst = std::max(worst, int(std::abs(out[2 * i + ch] - want)));
                }
            EXPECT_LT(worst, 400);
        }
    }
}

// PCM into 16-bit stereo: mono 8-bit at half the rate alternates each sample (made 16-bit) with
// the truncated mean of it and the next, the same value left and right.
TEST_F(MediaConversion, TheDirectResamplerInterpolatesBetweenSamples) {
    const std::vector<uint8_t> samples = {128, 138, 118, 255, 0, 129};
    Write("mono8.wav", kavlo::test::MakeWave(1, 22050, 8, samples));
    WaveFile file(Windows("mono8.wav").c_str(), 1, 0);
    WAVEFORMATEX cd = StereoCd();
    std::vector<int16_t> out(24, 0x5555);
    ASSERT_EQ(file.ReadSamples(&cd, 12 * 4, out.data(), 0, TRUE), 12);
    const int s[6] = {0, 2560, -2560, 32512, -32768, 256};
    for (int i = 0; i < 12; i++) {
        const int k = i / 2;
        const int want = i % 2 ? int((s[k] + s[std::min(k + 1, 5)]) * 0.5) : s[k];
        EXPECT_EQ(out[2 * i], want) << i;
        EXPECT_EQ(out[2 * i + 1], want) << i;
    }
    // From the fourth sample on; only whole frames of the buffer are written.
    std::fill(out.begin(), out.end(), 0x5555);
    ASSERT_EQ(file.ConvertSamples(&cd, 4 * 4 + 3, out.data(), 3, TRUE), 4);
    EXPECT_EQ(out[0], 32512);
    EXPECT_EQ(out[2], int((32512 - 32768) * 0.5));
    EXPECT_EQ(out[8], 0x5555);
}

// 16-bit stereo at the destination's rate, a half and a quarter of it: every frame is
// s[k] x (1 - f) + s[k + 1] x f cut toward zero, odd and negative sums included.
TEST_F(MediaConversion, TheResampledValuesAreCutTowardZeroAtEveryRatio) {
    const int16_t values[] = {-7, 5, -32768, 32767, -1, 3, 32767, -32768, 9, -11, 0, 1};
    std::vector<uint8_t> pcm;
    for (int16_t v : values)
        kavlo::test::PutLe(pcm, uint16_t(v), 2);
    const int frames = int(std::size(values)) / 2;
    for (DWORD rate : {44100u, 22050u, 11025u}) {
        Write("odd.wav", kavlo::test::MakeWave(2, rate, 16, pcm));
        WaveFile file(Windows("odd.wav").c_str(), 1, 0);
        WAVEFORMATEX cd = StereoCd();
        const double ratio = double(rate) / 44100;
        const int count = int(frames / ratio);
        std::vector<int16_t> out(size_t(count) * 2 + 2, 0x5555);
        ASSERT_EQ(file.ConvertSamples(&cd, count * 4, out.data(), 0, TRUE), count) << rate;
        for (int i = 0; i < count; i++) {
            const double x = ratio * i;
            const int k = int(x);
            const int next = std::min(k + 1, frames - 1);
            for (int c = 0; c < 2; c++) {
                const int want = int(values[2 * k + c] * (1 - (x - k)) + values[2 * next + c] * (x - k));
                EXPECT_EQ(out[2 * i + c], want) << rate << " frame " << i << " side " << c;
            }
        }
        EXPECT_EQ(out[2 * count], 0x5555) << rate;
    }
}

// A compressed source whose rate is not the destination's goes through PCM at its own rate and
// channels with the destination's bits, then (allowed) through the direct resampler.
TEST_F(MediaConversion, ACompressedSourceAtAnotherRateTakesTwoPasses) {
    Encode("ima.wav", "adpcm_ima_wav", 22050, 1);
    const std::vector<int16_t> reference = Reference("ima.wav");
    ProbedWave file(Windows("ima.wav").c_str(), 1, 0);
    ASSERT_TRUE(file.IsOpen());
    WAVEFORMATEX cd = StereoCd();
    std::vector<int16_t> out(2000 * 2);
    const int first = 3000;
    ASSERT_EQ(file.ConvertSamples(&cd, int(out.size() * 2), out.data(), first, TRUE), 2000);
    const WAVEFORMATEX* between = file.Intermediate();
    EXPECT_EQ(between->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(between->nChannels, 1);
    EXPECT_EQ(between->nSamplesPerSec, 22050u);
    EXPECT_EQ(between->wBitsPerSample, 16);
    EXPECT_EQ(between->nBlockAlign, 2);
    EXPECT_EQ(between->nAvgBytesPerSec, 44100u);
    // Exactly the direct resampler over the decoded samples from the one asked for; the last frame
    // has no next sample to lean on.
    for (int i = 0; i < 2000; i++) {
        const int k = first + i / 2;
        const int next = std::min(k + 1, first + 999);
        const int want = i % 2 ? int((reference[k] + reference[next]) * 0.5) : reference[k];
        ASSERT_EQ(out[2 * i], want) << i;
        ASSERT_EQ(out[2 * i + 1], want) << i;
    }
}

// Asked for a sample inside a block, the conversion starts at the block and drops the samples in
// front, so the output begins exactly at the sample asked for; less than a block's output is cut
// from one whole block.
TEST_F(MediaConversion, ASampleInsideABlockIsWhereTheOutputBegins) {
    Encode("ima.wav", "adpcm_ima_wav", 22050, 1);
    Encode("ms.wav", "adpcm_ms", 22050, 1);
    for (const char* name : {"ima.wav", "ms.wav"}) {
        SCOPED_TRACE(name);
        const std::vector<int16_t> reference = Reference(name);
        WaveFile file(Windows(name).c_str(), 1, 0);
        ASSERT_TRUE(file.IsOpen()) << Traces();
        const WAVEFORMATEX* pcm = file.GetPcmWaveFormatEx();
        ASSERT_NE(pcm, nullptr) << Traces();
        EXPECT_EQ(pcm->nSamplesPerSec, 22050u);
        EXPECT_EQ(pcm->wBitsPerSample, 16);
        EXPECT_EQ(pcm->nChannels, 1);
        EXPECT_EQ(file.GetPcmWaveFormatEx(), pcm);  // kept
        for (int first : {0, 1, 1017, 5000}) {
            for (int count : {10, 3000}) {
                std::vector<int16_t> out(size_t(count), 0x5555);
                const int got = file.ReadPcmSamples(first, count, out.data(), count * 2, FALSE);
                ASSERT_GT(got, 0) << first;
                ASSERT_LE(got, count);
                for (int i = 0; i < got; i++)
                    ASSERT_EQ(out[size_t(i)], reference[size_t(first + i)]) << first << " " << i;
            }
        }
    }
}

// A conversion that makes nothing gives silence of the destination's length: 0x80 for 8 bits,
// zeros for 16.
TEST_F(MediaConversion, NothingConvertedIsSilenceOfTheDestination) {
    // One sample at half the rate: the manager's resampler needs two to make any.
    Write("one.wav", kavlo::test::MakeWave(1, 22050, 8, {200}));
    WaveFile file(Windows("one.wav").c_str(), 1, 0);
    for (WORD bits : {WORD(8), WORD(16)}) {
        WAVEFORMATEX out = StereoCd(bits);
        std::vector<uint8_t> buffer(64, 0x33);
        const int frames = file.ConvertSamples(&out, int(buffer.size()), buffer.data(), 0, FALSE);
        ASSERT_GT(frames, 0) << bits;
        for (int i = 0; i < frames * out.nBlockAlign; i++)
            ASSERT_EQ(buffer[size_t(i)], bits == 8 ? 0x80 : 0x00) << bits << " " << i;
    }
}

TEST_F(MediaConversion, PeaksOfTheFirstFiftyFrames) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 200; i++) {
        // Rising to 50 * 100 over the first fifty frames, then far louder.
        const int v = i < 50 ? i * 100 : (i % 2 ? 30000 : -30000);
        kavlo::test::PutLe(data, uint16_t(int16_t(v)), 2);
    }
    Write("rise.wav", kavlo::test::MakeWave(1, 11025, 16, data));
    Write("quiet.wav", kavlo::test::MakeWave(2, 11025, 16, std::vector<uint8_t>(400, 0)));
    Write("low8.wav", kavlo::test::MakeWave(1, 11025, 8, {100, 90, 120}));
    Encode("ima.wav", "adpcm_ima_wav", 22050, 1);
    const std::vector<int16_t> ima = Reference("ima.wav");
    struct Case {
        const char* name;
        int from, to;
        short low, high;
    } cases[] = {
        {"rise.wav", 0, 200, 0, 4900},  {"rise.wav", 10, 40, 0, 3900}, {"rise.wav", 195, 900, -30000, 30000},
        {"quiet.wav", 0, 100, 0, 0},    {"low8.wav", 0, 3, -9728, 0},  {"rise.wav", 200, 300, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.from);
        WaveFile file(Windows(c.name).c_str(), 1, 0);
        short low = 1, high = 1;
        file.GetPeaks(c.from, c.to, &low, &high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
    // A compressed file's peaks are those of its decoded samples.
    WaveFile file(Windows("ima.wav").c_str(), 1, 0);
    short low = 0, high = 0;
    EXPECT_TRUE(file.GetPeaks(1000, 2000, &low, &high));
    const auto [least, most] = std::minmax_element(ima.begin() + 1000, ima.begin() + 1050);
    EXPECT_EQ(low, std::min<short>(*least, 0));
    EXPECT_EQ(high, std::max<short>(*most, 0));
}

// Sound of a given format served from memory.
class HeldSound : public MediaFile {
public:
    HeldSound(std::vector<uint8_t> format, std::vector<uint8_t> data) : m_format(std::move(format)), m_data(std::move(data)) {
        m_format.resize(std::max<size_t>(m_format.size(), sizeof(WAVEFORMATEX) + 32));
        m_bOpen = 1;
    }
    WAVEFORMATEX* GetWaveFormat() override { return reinterpret_cast<WAVEFORMATEX*>(m_format.data()); }
    int GetLength() override { return 1000; }
    int ReadSource(int offset, void* buffer, int count) override {
        const int got = std::max(0, std::min(count, int(m_data.size()) - offset));
        std::memcpy(buffer, m_data.data() + offset, size_t(got));
        return got;
    }

private:
    std::vector<uint8_t> m_format, m_data;
};

// Formats the conversion cannot use: no sound, no peaks, nothing read, and a failure of the
// manager traced with the call's name and result.
TEST_F(MediaConversion, UnusableFormatsHaveNoSound) {
    WAVEFORMATEX cd = StereoCd();
    std::vector<uint8_t> buffer(4000);
    // A compressed format of 0 bits: no PCM format is suggested.
    RefPtr<MediaFile> zero(new HeldSound(FormatBytes(WAVE_FORMAT_IMA_ADPCM, 1, 22050, 11100, 256, 0, {0xF9, 0x01}),
                                         std::vector<uint8_t>(1024, 0x11)));
    EXPECT_EQ(zero->GetPcmWaveFormatEx(), nullptr);
    EXPECT_FALSE(zero->HasAudio());
    short low = 5, high = 5;
    EXPECT_FALSE(zero->GetPeaks(0, 100, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    // Zero block align or bytes per second: nothing is converted, and nothing divides by them.
    for (auto format : {FormatBytes(WAVE_FORMAT_IMA_ADPCM, 1, 22050, 0, 256, 4, {0xF9, 0x01}),
                        FormatBytes(WAVE_FORMAT_MULAW, 1, 8000, 0, 1, 8), FormatBytes(WAVE_FORMAT_MULAW, 1, 8000, 8000, 0, 8),
                        FormatBytes(WAVE_FORMAT_PCM, 1, 8000, 8000, 0, 8), FormatBytes(WAVE_FORMAT_PCM, 1, 8000, 0, 1, 8)}) {
        RefPtr<MediaFile> sound(new HeldSound(format, std::vector<uint8_t>(1024, 0x11)));
        EXPECT_EQ(sound->ReadSamples(&cd, int(buffer.size()), buffer.data(), 0, TRUE), 0);
        EXPECT_EQ(sound->ReadSamples(&cd, int(buffer.size()), buffer.data(), 0, FALSE), 0);
        WAVEFORMATEX broken = StereoCd();
        broken.nBlockAlign = 0;
        RefPtr<MediaFile> good(new HeldSound(FormatBytes(WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8), std::vector<uint8_t>(1024, 0x11)));
        EXPECT_EQ(good->ReadSamples(&broken, int(buffer.size()), buffer.data(), 0, FALSE), 0);
    }
    // A rate no sound has: nothing large is made for it on any path.
    const size_t before = kavlo::test::PeakResidentBytes();
    for (auto format : {FormatBytes(WAVE_FORMAT_PCM, 1, 0xFFFFFFFF, 0xFFFFFFFE, 2, 16),
                        FormatBytes(WAVE_FORMAT_MULAW, 1, 0xFFFFFFF0, 0xFFFFFFF0, 1, 8),
                        FormatBytes(WAVE_FORMAT_IMA_ADPCM, 1, 0xFFFFFF00, 4000, 2048, 4, {0xF9, 0x0F})}) {
        RefPtr<MediaFile> sound(new HeldSound(format, std::vector<uint8_t>(4096, 0x11)));
        for (BOOL direct : {TRUE, FALSE})
            EXPECT_EQ(sound->ReadSamples(&cd, int(buffer.size()), buffer.data(), 0, direct), 0);
        short low = 0, high = 0;
        sound->GetPeaks(0, 50, &low, &high);
    }
    EXPECT_LT(kavlo::test::PeakResidentBytes() - before, size_t(64) << 20);
    // A format of another maker that no decoder knows.
    Write("other.wav", WaveOf(FormatBytes(0x1234, 1, 22050, 11025, 512, 4), std::vector<uint8_t>(2048, 0x11)));
    WaveFile other(Windows("other.wav").c_str(), 1, 0);
    ASSERT_TRUE(other.IsOpen());
    EXPECT_EQ(other.ReadSamples(&cd, int(buffer.size()), buffer.data(), 0, TRUE), 0);
    EXPECT_TRUE(Traced("ConvertSamples: acmStreamOpen failed, 512\n")) << Traces();

    EXPECT_EQ(DurationToBytes(10, nullptr), 0);
    WAVEFORMATEX none = {};
    EXPECT_EQ(BytesToDuration(100, &none), 0);
    EXPECT_EQ(DurationToBytes(10, &cd), 40);
    EXPECT_EQ(BytesToDuration(43, &cd), 10);
}

}  // namespace
