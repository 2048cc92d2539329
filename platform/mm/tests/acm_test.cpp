// The audio compression manager: each driver on files that ffmpeg made (decoded here as ffmpeg
// decodes them), PCM conversions, an IMA ADPCM file written here that ffmpeg reads back, the rule
// that a decoder converts only at its own rate, and formats whose fields would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kavlo/WaveFixture.h"
#include "msacm.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Named for the process too: copies of the suite run side by side do not write each other's files.
std::string Scratch(const std::string& name) {
    return ::testing::TempDir() + "acm_" + std::to_string(getpid()) + "_" + name;
}

struct WaveFile {
    Bytes format;  // the whole "fmt " chunk
    Bytes data;
    WAVEFORMATEX* Format() { return reinterpret_cast<WAVEFORMATEX*>(format.data()); }
};

bool ReadWave(const std::string& path, WaveFile* w) {
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4))
        return false;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24;
        size = uint32_t(std::min<size_t>(size, b.size() - at - 8));
        if (!std::memcmp(&b[at], "fmt ", 4))
            w->format.assign(b.begin() + long(at + 8), b.begin() + long(at + 8 + size));
        if (!std::memcmp(&b[at], "data", 4))
            w->data.assign(b.begin() + long(at + 8), b.begin() + long(at + 8 + size));
        at += 8 + size + (size & 1);
    }
    if (w->format.size() < sizeof(WAVEFORMATEX))
        w->format.resize(sizeof(WAVEFORMATEX), 0);
    return !w->data.empty();
}

// Converts all of src through a stream, a few blocks a call as a player would.
Bytes Convert(const WAVEFORMATEX* from, const WAVEFORMATEX* to, const Bytes& src, MMRESULT* opened = nullptr) {
    HACMSTREAM s = nullptr;
    MMRESULT r = acmStreamOpen(&s, nullptr, const_cast<WAVEFORMATEX*>(from), const_cast<WAVEFORMATEX*>(to), nullptr, 0,
                               0, ACM_STREAMOPENF_NONREALTIME);
    if (opened)
        *opened = r;
    if (r)
        return {};
    Bytes out;
    const size_t chunk = size_t(from->nBlockAlign) * 7;
    for (size_t at = 0; at < src.size();) {
        DWORD room = 0;
        const DWORD take = DWORD(std::min(chunk, src.size() - at));
        EXPECT_EQ(acmStreamSize(s, take, &room, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
        Bytes dst(room + 1);
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = const_cast<uint8_t*>(src.data() + at);
        h.cbSrcLength = take;
        h.pbDst = dst.data();
        h.cbDstLength = room;
        EXPECT_EQ(acmStreamPrepareHeader(s, &h, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN | (at ? 0 : ACM_STREAMCONVERTF_START) |
                                              (at + take >= src.size() ? ACM_STREAMCONVERTF_END : 0)),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(acmStreamUnprepareHeader(s, &h, 0), MMSYSERR_NOERROR);
        out.insert(out.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
        if (h.cbSrcLengthUsed == 0)
            break;
        at += h.cbSrcLengthUsed;
    }
    EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_NOERROR);
    return out;
}

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    return {WAVE_FORMAT_PCM, channels, rate, rate * channels * bits / 8, WORD(channels * bits / 8), bits, 0};
}

TEST(Acm, EachDecoderGivesWhatFfmpegDecodes) {
    struct Case {
        const char* codec;
        WORD tag;
        int rate, channels;
        bool exact;  // MPEG's decoder keeps its own delay: the sound, not the sample, is compared
    } cases[] = {
        {"pcm_mulaw", WAVE_FORMAT_MULAW, 8000, 1, true},    {"pcm_alaw", WAVE_FORMAT_ALAW, 8000, 2, true},
        {"adpcm_ms", WAVE_FORMAT_ADPCM, 22050, 2, true},    {"adpcm_ima_wav", WAVE_FORMAT_IMA_ADPCM, 22050, 1, true},
        {"libgsm_ms", WAVE_FORMAT_GSM610, 8000, 1, true},   {"libmp3lame", WAVE_FORMAT_MPEGLAYER3, 22050, 2, false},
    };
    for (const Case& c : cases) {
        const std::string file = Scratch(std::string(c.codec) + ".wav");
        Shell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(c.rate) +
            ":duration=1 -ac " + std::to_string(c.channels) + " -c:a " + c.codec + " " + file);
        WaveFile w;
        ASSERT_TRUE(ReadWave(file, &w)) << c.codec;
        EXPECT_EQ(w.Format()->wFormatTag, c.tag) << c.codec;
        WAVEFORMATEX suggested = *w.Format();
        suggested.wFormatTag = WAVE_FORMAT_PCM;
        suggested.cbSize = 0;
        ASSERT_EQ(acmFormatSuggest(nullptr, w.Format(), &suggested, sizeof suggested,
                                   ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC),
                  MMSYSERR_NOERROR)
            << c.codec;
        EXPECT_EQ(suggested.wBitsPerSample, 16) << c.codec;
        const WAVEFORMATEX to = Pcm(WORD(c.channels), DWORD(c.rate), 16);
        const Bytes mine = Convert(w.Format(), &to, w.data);
        const std::string theirs = Shell("ffmpeg -v error -i " + file + " -f s16le -acodec pcm_s16le -");
        ASSERT_FALSE(theirs.empty()) << c.codec;
        if (c.exact) {
            ASSERT_EQ(mine.size(), theirs.size()) << c.codec;
            EXPECT_EQ(std::memcmp(mine.data(), theirs.data(), mine.size()), 0) << c.codec;
        } else {
            // About a second of sound, as loud as ffmpeg's.
            const size_t frames = mine.size() / (2 * c.channels);
            EXPECT_NEAR(double(frames), double(c.rate), c.rate * 0.15) << c.codec;
            auto rms = [](const uint8_t* p, size_t n) {
                double sum = 0;
                for (size_t i = 0; i + 1 < n; i += 2)
                    sum += std::pow(int16_t(p[i] | p[i + 1] << 8), 2);
                return std::sqrt(sum / double(n / 2));
            };
            EXPECT_NEAR(rms(mine.data(), mine.size()), rms(reinterpret_cast<const uint8_t*>(theirs.data()), theirs.size()),
                        500) << c.codec;
        }
        // The manager converts at the decoder's own rate only.
        const WAVEFORMATEX doubled = Pcm(WORD(c.channels), DWORD(c.rate * 2), 16);
        HACMSTREAM s = nullptr;
        EXPECT_EQ(acmStreamOpen(&s, nullptr, w.Format(), const_cast<WAVEFORMATEX*>(&doubled), nullptr, 0, 0, 0),
                  MMRESULT(ACMERR_NOTPOSSIBLE))
            << c.codec;
        EXPECT_EQ(s, nullptr);
        std::remove(file.c_str());
    }
}

// Mu-law and A-law samples are a byte each: a whole file converted in one call, as the media files
// convert, gives the samples ffmpeg gives, and the same as a few bytes a call. The files are the
// fuzz inputs that were decoded a byte a packet.
TEST(Acm, ByteCodedSoundConvertsWholeBlocksAtOnce) {
    const auto folder = std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/corpus/media_file";
    for (const char* name : {"wav-mulaw-small-1.bin", "wav-mulaw-small-2.bin", "wav-pcm_mulaw-8000-mono.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        WaveFile w;
        ASSERT_TRUE(ReadWave(path, &w));
        const WAVEFORMATEX* from = w.Format();
        ASSERT_EQ(from->nBlockAlign, from->nChannels);
        const WAVEFORMATEX to = Pcm(from->nChannels, from->nSamplesPerSec, 16);
        HACMSTREAM s = nullptr;
        ASSERT_EQ(acmStreamOpen(&s, nullptr, const_cast<WAVEFORMATEX*>(from), const_cast<WAVEFORMATEX*>(&to), nullptr, 0,
                                0, ACM_STREAMOPENF_NONREALTIME),
                  MMSYSERR_NOERROR);
        Bytes whole(w.data.size() * 2);
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = w.data.data();
        h.cbSrcLength = DWORD(w.data.size());
        h.pbDst = whole.data();
        h.cbDstLength = DWORD(whole.size());
        ASSERT_EQ(acmStreamPrepareHeader(s, &h, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
        EXPECT_EQ(h.cbSrcLengthUsed, w.data.size());
        whole.resize(h.cbDstLengthUsed);
        acmStreamUnprepareHeader(s, &h, 0);
        acmStreamClose(s, 0);
        EXPECT_EQ(whole, Convert(from, &to, w.data));
        const std::string theirs = Shell("ffmpeg -v error -i " + path + " -f s16le -acodec pcm_s16le -");
        ASSERT_EQ(whole.size(), theirs.size());
        EXPECT_EQ(std::memcmp(whole.data(), theirs.data(), whole.size()), 0);
    }
}

TEST(Acm, AnImaAdpcmFileWrittenHereDecodesInFfmpegAsInTheManager) {
    const Bytes pcm = kavlo::test::TonePcm(2, 16, 22050, 50);
    const WAVEFORMATEX from = Pcm(2, 22050, 16);
    // 1024-byte blocks of two channels: 1017 samples each.
    IMAADPCMWAVEFORMAT ima{{WAVE_FORMAT_IMA_ADPCM, 2, 22050, 0, 1024, 4, 2}, 1017};
    ima.wfx.nAvgBytesPerSec = 22050 * 1024 / 1017;
    const Bytes coded = Convert(&from, &ima.wfx, pcm);
    ASSERT_EQ(coded.size() % 1024, 0u);
    EXPECT_EQ(coded.size(), (22050 + 1016) / 1017 * 1024);

    // The file: its format with the samples per block, and the blocks.
    Bytes file;
    using kavlo::test::PutLe;
    using kavlo::test::PutTag;
    PutTag(file, "RIFF");
    PutLe(file, uint32_t(4 + 8 + 20 + 8 + coded.size()), 4);
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    PutLe(file, 20, 4);
    const auto* f = reinterpret_cast<const uint8_t*>(&ima);
    file.insert(file.end(), f, f + 20);
    PutTag(file, "data");
    PutLe(file, uint32_t(coded.size()), 4);
    file.insert(file.end(), coded.begin(), coded.end());
    const std::string path = Scratch("ima.wav");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));

    const std::string theirs = Shell("ffmpeg -v error -i " + path + " -f s16le -acodec pcm_s16le -");
    const Bytes mine = Convert(&ima.wfx, &from, coded);
    ASSERT_EQ(mine.size(), theirs.size());
    EXPECT_EQ(std::memcmp(mine.data(), theirs.data(), mine.size()), 0);
    // And close to what went in, once the coder's step has grown to the signal.
    double worst = 0;
    for (size_t i = 4 * 200; i + 1 < pcm.size() && i + 1 < mine.size(); i += 2)
        worst = std::max(worst, std::abs(double(int16_t(pcm[i] | pcm[i + 1] << 8)) - int16_t(mine[i] | mine[i + 1] << 8)));
    EXPECT_LT(worst, 1200);
    std::remove(path.c_str());
}

// A block whose bytes are not whole groups of four: its last samples lie in the part group, which
// both ways keep within the block.
TEST(Acm, ImaAdpcmBlocksOfPartGroupsStayWithinTheirBytes) {
    const Bytes pcm = kavlo::test::TonePcm(1, 16, 11025, 50);
    const WAVEFORMATEX from = Pcm(1, 11025, 16);
    IMAADPCMWAVEFORMAT ima{{WAVE_FORMAT_IMA_ADPCM, 1, 11025, 0, 255, 4, 2}, 503};
    ima.wfx.nAvgBytesPerSec = 11025 * 255 / 503;
    const Bytes coded = Convert(&from, &ima.wfx, pcm);
    ASSERT_EQ(coded.size(), (11025 + 502) / 503 * 255u);
    const Bytes mine = Convert(&ima.wfx, &from, coded);
    ASSERT_EQ(mine.size(), coded.size() / 255 * 503 * 2);
    double worst = 0;
    for (size_t i = 2 * 200; i + 1 < pcm.size(); i += 2)
        worst = std::max(worst, std::abs(double(int16_t(pcm[i] | pcm[i + 1] << 8)) - int16_t(mine[i] | mine[i + 1] << 8)));
    EXPECT_LT(worst, 1200);
}

TEST(Acm, PcmConvertsRateChannelsAndBits) {
    // 8-bit mono at 11025: a ramp, into 16-bit stereo at twice the rate.
    Bytes ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(uint8_t(28 + i * 2));
    const WAVEFORMATEX from = Pcm(1, 11025, 8), to = Pcm(2, 22050, 16);
    const Bytes out = Convert(&from, &to, ramp);
    ASSERT_GE(out.size(), 4u * 197);
    auto at = [&](size_t frame, int channel) { return int16_t(out[frame * 4 + channel * 2] | out[frame * 4 + channel * 2 + 1] << 8); };
    for (size_t k = 0; k < 90; ++k) {
        EXPECT_EQ(at(2 * k, 0), (ramp[k] - 128) * 256) << k;
        EXPECT_EQ(at(2 * k + 1, 0), ((ramp[k] - 128) * 256 + (ramp[k + 1] - 128) * 256) / 2) << k;
        EXPECT_EQ(at(2 * k, 1), at(2 * k, 0));
    }
    // And back down: 16-bit stereo to 8-bit mono at the same rate averages the sides.
    Bytes stereo;
    kavlo::test::PutLe(stereo, uint16_t(int16_t(1000)), 2);
    kavlo::test::PutLe(stereo, uint16_t(int16_t(3000)), 2);
    const WAVEFORMATEX s16 = Pcm(2, 8000, 16), m8 = Pcm(1, 8000, 8);
    EXPECT_EQ(Convert(&s16, &m8, stereo), Bytes{uint8_t((2000 >> 8) + 128)});
}

TEST(Acm, FormatFieldsOfZeroOrBeyondReachAreRefused) {
    const WAVEFORMATEX good = Pcm(2, 44100, 16);
    struct Case {
        const char* what;
        WAVEFORMATEX f;
    } cases[] = {
        {"channels", {WAVE_FORMAT_PCM, 0, 44100, 176400, 4, 16, 0}},
        {"rate", {WAVE_FORMAT_PCM, 2, 0, 176400, 4, 16, 0}},
        {"block align", {WAVE_FORMAT_IMA_ADPCM, 2, 22050, 22311, 0, 4, 0}},
        {"bytes per second", {WAVE_FORMAT_GSM610, 1, 8000, 0, 65, 0, 0}},
        {"bits", {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 0, 0}},
        // The block size of the largest counts is beyond any block align, not a wrapped number.
        {"channels and bits at their largest", {WAVE_FORMAT_PCM, 65535, 44100, 176400, 65535, 65535, 0}},
    };
    for (const Case& c : cases) {
        HACMSTREAM s = nullptr;
        EXPECT_EQ(acmStreamOpen(&s, nullptr, const_cast<WAVEFORMATEX*>(&c.f), const_cast<WAVEFORMATEX*>(&good), nullptr, 0, 0, 0),
                  MMRESULT(MMSYSERR_INVALPARAM))
            << c.what;
        EXPECT_EQ(acmStreamOpen(&s, nullptr, const_cast<WAVEFORMATEX*>(&good), const_cast<WAVEFORMATEX*>(&c.f), nullptr, 0, 0, 0),
                  MMRESULT(MMSYSERR_INVALPARAM))
            << c.what;
        WAVEFORMATEX out{};
        EXPECT_EQ(acmFormatSuggest(nullptr, const_cast<WAVEFORMATEX*>(&c.f), &out, sizeof out, 0), MMRESULT(MMSYSERR_INVALPARAM))
            << c.what;
    }
    DWORD size = 0;
    EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size), MMSYSERR_NOERROR);
    EXPECT_GE(size, 18u);
    // Less room than one block's worth asks for no source at all.
    IMAADPCMWAVEFORMAT ima{{WAVE_FORMAT_IMA_ADPCM, 1, 22050, 11100, 512, 4, 2}, 1017};
    HACMSTREAM s = nullptr;
    ASSERT_EQ(acmStreamOpen(&s, nullptr, &ima.wfx, const_cast<WAVEFORMATEX*>(&good), nullptr, 0, 0, 0), MMRESULT(ACMERR_NOTPOSSIBLE));
    const WAVEFORMATEX mono = Pcm(1, 22050, 16);
    ASSERT_EQ(acmStreamOpen(&s, nullptr, &ima.wfx, const_cast<WAVEFORMATEX*>(&mono), nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamSize(s, 1000, &size, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(acmStreamSize(s, 512, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 1017u * 2);
    EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_NOERROR);
}

// A PCM format is suggested only for a source some driver decodes.
TEST(Acm, NoFormatIsSuggestedForACodingNoDriverKnows) {
    WAVEFORMATEX unknown{0x7777, 1, 8000, 8000, 1, 8, 0};
    WAVEFORMATEX mulaw{WAVE_FORMAT_MULAW, 1, 8000, 8000, 1, 8, 0};
    const DWORD flags = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC;
    WAVEFORMATEX out = Pcm(1, 8000, 16);
    EXPECT_EQ(acmFormatSuggest(nullptr, &unknown, &out, sizeof out, flags), MMRESULT(ACMERR_NOTPOSSIBLE));
    out = Pcm(1, 8000, 16);
    ASSERT_EQ(acmFormatSuggest(nullptr, &mulaw, &out, sizeof out, flags), MMSYSERR_NOERROR);
    EXPECT_EQ(out.wBitsPerSample, 16);
}

}  // namespace
