// Sound files as the editor reads them: the RIFF layouts a wave file accepts and refuses (each
// refusal with its trace), the length from the data and fact chunks, byte reads of the samples,
// the wave asset's duration measured from its file, and the waveform peaks read from it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../model/tests/corpus_kit.h"
#include "audio/WaveAsset.h"
#include "audio/WaveFile.h"
#include "audio/WaveformData.h"
#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "model/Timecode.h"
#include "shell/MessageLog.h"

using kavlo::test::PutLe;
using kavlo::test::PutTag;

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes out;
    PutTag(out, tag);
    PutLe(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

// A format chunk's body of that many bytes: PCM of the channels, rate and bits, padded with zeros.
Bytes Format(size_t size, uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16) {
    Bytes out;
    PutLe(out, 1, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * channels * bits / 8, 4);
    PutLe(out, channels * bits / 8, 2);
    PutLe(out, bits, 2);
    out.resize(size, 0);
    return out;
}

Bytes Count(uint32_t n) {
    Bytes out;
    PutLe(out, n, 4);
    return out;
}

// Sample bytes numbered 0, 1, 2 ... so that a read shows where it began.
Bytes Data(size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(i);
    return out;
}

Bytes Riff(const char* form, std::initializer_list<Bytes> chunks) {
    Bytes body;
    PutTag(body, form);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { log_ = std::make_unique<MessageLog>("C:\\Message.log"); }
    void TearDown() override {
        log_.reset();
        Timecode::SetFramesPerSecond(fps_);
    }
    CString Write(const Bytes& bytes, const char* name = "sound.wav") {
        EXPECT_TRUE(kavlo::test::WriteBytes(root_.Linux(std::string("drive_c/") + name), bytes));
        return CString("C:\\") + name;
    }
    std::string Log() {
        std::ifstream in(root_.Linux("drive_c/Message.log"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string lines;
        for (char c : text)
            if (c != '\r')
                lines += c;
        return lines;
    }

    kavlo::test::TempRoot root_;
    std::unique_ptr<MessageLog> log_;
    int fps_ = Timecode::GetFramesPerSecond();
};

TEST_F(WaveFileTest, TheLayoutsItAcceptsGiveTheLengthOfTheDataOrTheSmallerFactCount) {
    struct Case {
        const char* what;
        Bytes file;
        int length;
    } cases[] = {
        {"16-byte format", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("data", Data(176400))}), 44100},
        {"18-byte format", Riff("WAVE", {Chunk("fmt ", Format(18)), Chunk("data", Data(176400))}), 44100},
        {"fact below the data", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("fact", Count(40000)),
                                              Chunk("data", Data(176400))}), 40000},
        {"fact past the data", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("fact", Count(50000)),
                                             Chunk("data", Data(176400))}), 44100},
        {"a list between", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("LIST", Bytes{'I', 'N', 'F', 'O'}),
                                         Chunk("data", Data(400))}), 100},
        {"fact without data", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("fact", Count(7))}), 7},
    };
    for (const Case& c : cases) {
        RefPtr<WaveFile> file(new WaveFile(Write(c.file), 1, 0));
        ASSERT_TRUE(file->IsOpen()) << c.what;
        EXPECT_EQ(file->GetLength(), c.length) << c.what;
        EXPECT_EQ(file->GetRate(), 44100.0) << c.what;
        EXPECT_EQ(file->GetWaveFormat()->nChannels, 2) << c.what;
        EXPECT_TRUE(file->HasAudio()) << c.what;
    }
}

// A format record claims only the extra bytes its chunk holds: a reader that copies or decodes
// as many as cbSize says stays inside the record.
TEST_F(WaveFileTest, AFormatClaimsOnlyTheExtraBytesItsChunkHolds) {
    struct Case {
        size_t size;
        uint16_t claimed, kept;
    } cases[] = {{50, 544, 32}, {50, 20, 20}, {18, 0xFFFF, 0}, {16, 0, 0}, {100, 82, 82}};
    for (const Case& c : cases) {
        Bytes format = Format(c.size);
        format[0] = 2;  // MS ADPCM
        if (c.size >= 18) {
            format[16] = uint8_t(c.claimed);
            format[17] = uint8_t(c.claimed >> 8);
        }
        RefPtr<WaveFile> file(new WaveFile(Write(Riff("WAVE", {Chunk("fmt ", format), Chunk("data", Data(512))})), 1, 0));
        ASSERT_TRUE(file->IsOpen()) << c.size << " " << c.claimed;
        EXPECT_EQ(file->GetWaveFormat()->cbSize, c.kept) << c.size << " " << c.claimed;
    }
}

TEST_F(WaveFileTest, TheLayoutsItRefusesSaySo) {
    struct Case {
        const char* what;
        Bytes file;
        const char* trace;
    } cases[] = {
        {"another form", Riff("AVI ", {Chunk("fmt ", Format(16)), Chunk("data", Data(8))}),
         "WaveFile::Parse C:\\bad.wav is not a waveform-audio file\n"},
        {"short format", Riff("WAVE", {Chunk("fmt ", Format(12)), Chunk("data", Data(8))}),
         "WaveFile: C:\\bad.wav has format chunk of incorrect size\n"},
        {"long format", Riff("WAVE", {Chunk("fmt ", Format(120)), Chunk("data", Data(8))}),
         "WaveFile: C:\\bad.wav has format chunk larger than expected\n"},
        {"two formats", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("fmt ", Format(16))}),
         "WaveFile: C:\\bad.wav has multiple format chunks?\n"},
        {"two data chunks", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("data", Data(8)), Chunk("data", Data(8))}),
         "WaveFile: C:\\bad.wav has multiple data chunks?\n"},
        {"two fact chunks", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("fact", Count(2)), Chunk("fact", Count(2))}),
         "WaveFile: C:\\bad.wav has multiple fact chunks?\n"},
        {"no format", Riff("WAVE", {Chunk("data", Data(8))}), "WaveFile: C:\\bad.wav has no format chunk?\n"},
        {"no length", Riff("WAVE", {Chunk("fmt ", Format(16))}), "WaveFile: C:\\bad.wav could not determine size\n"},
        {"no bits", Riff("WAVE", {Chunk("fmt ", Format(16, 2, 44100, 0)), Chunk("data", Data(8))}),
         "WaveFile: C:\\bad.wav could not determine size\n"},
        // From the bad-input collection: 65535 channels of 65535 bits and a fact count, no data.
        {"frames wider than a block",
         corpus_kit::Bytes(corpus_kit::Input("wave_file", "wav-channels-bits-65535-fact-only.wav")),
         "WaveFile: C:\\bad.wav has sample frames of 65535 channels of 65535 bits\n"},
        {"a fact count past an int", Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("fact", Count(0xFFFFFFFF))}),
         "WaveFile: C:\\bad.wav claims 4294967295 sample frames\n"},
    };
    for (const Case& c : cases) {
        const size_t mark = Log().size();
        RefPtr<WaveFile> file(new WaveFile(Write(c.file, "bad.wav"), 1, 0));
        EXPECT_FALSE(file->IsOpen()) << c.what;
        EXPECT_EQ(file->GetLength(), 0) << c.what;
        std::string said = Log().substr(mark);
        EXPECT_NE(said.find(c.trace), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("WaveFile::Open C:\\bad.wav Parse failed\n"), std::string::npos) << c.what;
    }
}

TEST_F(WaveFileTest, AChunkReachingPastTheRiffChunkIsCalledCorrupt) {
    Bytes file = Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("data", Data(16))});
    file[file.size() - 16 - 4] = 200;  // the data chunk now claims 200 bytes
    RefPtr<WaveFile> wave(new WaveFile(Write(file, "bad.wav"), 1, 0));
    EXPECT_FALSE(wave->IsOpen());
    std::string said = Log();
    EXPECT_NE(said.find("File: C:\\bad.wav might be corrupt!\n"), std::string::npos) << said;
    EXPECT_NE(said.find("        subchunk.cksize: 200\n"), std::string::npos) << said;
}

TEST_F(WaveFileTest, OnlyTheSoundKindOpensAndQuietlyOtherwise) {
    CString name = Write(Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("data", Data(8))}));
    const size_t mark = Log().size();
    EXPECT_FALSE(RefPtr<WaveFile>(new WaveFile(name, 0, 0))->IsOpen());
    EXPECT_FALSE(RefPtr<WaveFile>(new WaveFile(name, 1, 1))->IsOpen());
    EXPECT_FALSE(RefPtr<WaveFile>(new WaveFile())->IsOpen());
    EXPECT_EQ(Log().size(), mark);
    EXPECT_FALSE(RefPtr<WaveFile>(new WaveFile("C:\\missing.wav", 1, 0))->IsOpen());
    EXPECT_NE(Log().find("WaveFile::Open C:\\missing.wav mmioOpen failed\n"), std::string::npos);
    // A copy opens the same file afresh.
    RefPtr<WaveFile> file(new WaveFile(name, 1, 0));
    RefPtr<MediaFile> copy(file->Clone());
    EXPECT_TRUE(copy->IsOpen());
    EXPECT_EQ(copy->GetLength(), 2);
}

TEST_F(WaveFileTest, ReadsStartAtAWholeSampleFrameAndStopAtTheEndOfTheData) {
    RefPtr<WaveFile> file(new WaveFile(Write(Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("data", Data(40)),
                                                           Chunk("LIST", Data(8))})),
                                       1, 0));
    ASSERT_TRUE(file->IsOpen());
    uint8_t buffer[64];
    EXPECT_EQ(file->ReadSource(3, buffer, 8), 8);
    EXPECT_EQ(buffer[0], 0);  // frames of 4 bytes: offset 3 reads from byte 0
    EXPECT_EQ(buffer[7], 7);
    EXPECT_EQ(file->ReadSource(36, buffer, 16), 4);  // cut at the end of the data
    EXPECT_EQ(buffer[0], 36);
    EXPECT_EQ(file->ReadSource(40, buffer, 16), 0);
    file->Close();
    EXPECT_EQ(file->GetLength(), 0);
    EXPECT_EQ(file->ReadSource(0, buffer, 16), 0);
}

TEST_F(WaveFileTest, AWaveAssetLastsItsFileRoundedUpToWholeFrames) {
    Timecode::SetFramesPerSecond(25);
    struct Case {
        uint32_t samples;
        int frames;
    } cases[] = {{44100, 25}, {44101, 26}, {1, 1}};
    int n = 0;
    for (const Case& c : cases) {
        // Mono 8-bit: one byte a sample. Each case its own file, as the shared cache keys by name.
        std::string name = "tone" + std::to_string(n++) + ".wav";
        CString path = Write(Riff("WAVE", {Chunk("fmt ", Format(16, 1, 44100, 8)), Chunk("data", Data(c.samples))}),
                             name.c_str());
        RefPtr<WaveAsset> asset(WaveAsset::WaveAssetOfFile(path));
        EXPECT_EQ(asset->GetDuration().GetValue(), c.frames) << c.samples;
        EXPECT_EQ(asset->GetClipStart().GetValue(), 0);
        EXPECT_EQ(asset->GetSoundFlag(), 1);
        // The media is closed after measuring and opened again on demand.
        MediaFile* media = asset->GetDefaultMedia();
        ASSERT_TRUE(media);
        EXPECT_TRUE(media->IsOpen());
    }
    // A missing file and one no real file is like (a fact count past an int, no data) last nothing.
    const CString huge = Write(Riff("WAVE", {Chunk("fmt ", Format(16)), Chunk("fact", Count(0xFFFFFFFF))}), "huge.wav");
    for (const CString& name : {CString("C:\\missing.wav"), huge}) {
        RefPtr<WaveAsset> missing(WaveAsset::WaveAssetOfFile(name));
        EXPECT_EQ(missing->GetDuration().GetValue(), 0);
        EXPECT_EQ(missing->GetSoundFlag(), -1);
    }
    // A file without a sample rate keeps the duration it had.
    RefPtr<WaveAsset> norate(WaveAsset::WaveAssetOfFile(
        Write(Riff("WAVE", {Chunk("fmt ", Format(16, 1, 0, 8)), Chunk("data", Data(10))}), "norate.wav")));
    EXPECT_EQ(norate->GetDuration().GetValue(), 0);
}

// One second of 16-bit mono at 8000 Hz over a 100-pixel box: 80 samples a column, of which the
// peaks look at the first 50. Column d holds +A(d) for 10 samples, then -A(d)/2, so each column's
// slot must read (-A(d)/2, A(d)) exactly; a column shifted by one would read its neighbour's.
TEST_F(WaveFileTest, AWaveAssetsPeaksFillOneColumnPerPixel) {
    Timecode::SetFramesPerSecond(30);
    auto amplitude = [](int d) { return 300 * d + 100; };
    Bytes pcm;
    for (int s = 0; s < 8000; s++) {
        const int d = s / 80, v = s % 80 < 10 ? amplitude(d) : -amplitude(d) / 2;
        PutLe(pcm, uint16_t(int16_t(v)), 2);
    }
    CString path = Write(Riff("WAVE", {Chunk("fmt ", Format(16, 1, 8000, 16)), Chunk("data", pcm)}), "peaks.wav");
    RefPtr<WaveAsset> asset(WaveAsset::WaveAssetOfFile(path));
    ASSERT_EQ(asset->GetDuration().GetValue(), 30);
    EXPECT_TRUE(asset->HasAudio());
    EXPECT_TRUE(asset->HasWaveformData());

    WaveformData data;
    data.PrepareForAsset(asset, CRect(0, 0, 100, 40));
    EXPECT_EQ(data.GetFirstStoredColumn(), 0);
    ASSERT_EQ(data.GetStoredColumns(), 100);
    EXPECT_TRUE(data.DataExists());
    data.SetPosition(0);
    for (int d = 0; d < 100; d++) {
        short* slot = data.NextSlot();
        ASSERT_TRUE(slot) << d;
        EXPECT_EQ(slot[0], -amplitude(d) / 2) << d;
        EXPECT_EQ(slot[1], amplitude(d)) << d;
    }
    // Half a second into the file, the first column is column 50 of the whole sound.
    RefPtr<WaveAsset> late(new WaveAsset(path, Timecode(15), Timecode(15)));
    WaveformData second;
    second.PrepareForAsset(late, CRect(0, 0, 50, 40));
    EXPECT_EQ(second.GetFirstNeededColumn(), 50);
    second.SetPosition(50);
    short* slot = second.NextSlot();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot[1], amplitude(50));
}

// The sound answer is measured once: a file that turns up later is not looked for again, while a
// new name measures the new file; after saving the media is let go and opened again on demand.
TEST_F(WaveFileTest, AWaveAssetMeasuresItsSoundOnceAndAgainOnANewName) {
    Timecode::SetFramesPerSecond(25);
    RefPtr<WaveAsset> asset(new WaveAsset("C:\\later.wav", Timecode(0), Timecode(7)));
    EXPECT_TRUE(asset->HasAudio());
    EXPECT_FALSE(asset->HasWaveformData());
    EXPECT_EQ(asset->GetDuration().GetValue(), 7);
    CString path = Write(Riff("WAVE", {Chunk("fmt ", Format(16, 1, 44100, 8)), Chunk("data", Data(44100))}),
                         "later.wav");
    EXPECT_FALSE(asset->HasWaveformData());
    EXPECT_EQ(asset->GetDuration().GetValue(), 7);

    asset->SetFileName(path);
    EXPECT_TRUE(asset->HasWaveformData());
    EXPECT_EQ(asset->GetDuration().GetValue(), 25);
    RefPtr<WaveAsset> copy(asset->Clone());
    EXPECT_EQ(copy->GetSoundFlag(), 1);

    MediaFile* media = asset->GetDefaultMedia();
    ASSERT_TRUE(media);
    asset->AfterSave();
    EXPECT_FALSE(media->IsOpen());
    MediaFile* again = asset->GetDefaultMedia();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsOpen());
}

}  // namespace

// ---- the texts of sound assets -------------------------------------------------------------------

#include "../../model/tests/command_kit.h"

namespace {

class WaveTextTest : public model_kit::CommandTest {};

TEST_F(WaveTextTest, ASoundsTipSaysHowLongItIsAndOnlyTheSoundAndVideoExtensionsAreTaken) {
    RefPtr<WaveAsset> asset(new WaveAsset("C:\\s.wav", 0, 75));
    EXPECT_EQ(asset->GetInfoText(), CString("2.15 long"));
    EXPECT_EQ(asset->GetTypeName(), CString("Sound"));
    struct Case {
        const char* extension;
        bool wave;
    } cases[] = {{".wav", true}, {".WAV", true}, {".Wav", true}, {"wav", false}, {".avi", true}, {".AVI", true},
                 {"avi", false}, {"", false}, {".wave", false}, {".mid", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsWaveFileName(c.extension) != FALSE, c.wave) << c.extension;
}

}  // namespace
