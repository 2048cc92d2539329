#include <gtest/gtest.h>
#include <mmsystem.h>
#include <msacm.h>

#include <fstream>

#include "../../model/tests/corpus_kit.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/MediaFile.h"
#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "media/MediaTypes.h"
#include "media/PlayList.h"
#include "model/ClipList.h"
#include "media/VfwFile.h"
#include "media_kit.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"

using kavlo::test::AviFixtureStream;
using mediatest::MediaTest;

namespace {

class MediaFiles : public MediaTest {
protected:
    void TearDown() override {
        MediaFile::CloseShared();
        MediaTest::TearDown();
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root_.Linux(std::string("drive_c/") + name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Four 8 x 6 RGB frames at 15 a second starting at sample `start`, and a second of 11025 Hz
    // mono sound in blocks of 1000 samples.
    void WriteMovie(const char* name, DWORD start = 0) {
        AviFixtureStream video;
        video.rate = 15;
        video.start = start;
        video.format = kavlo::test::BitmapFormat(8, 6, 24, BI_RGB);
        for (int i = 0; i < 4; i++)
            video.chunks.push_back(kavlo::test::TestPicture(8, 6, i));
        AviFixtureStream sound;
        sound.type = streamtypeAUDIO;
        sound.rate = 11025;
        sound.sampleSize = 2;
        sound.format = kavlo::test::PcmFormat(1, 11025, 16);
        for (int c = 0; c < 11; c++) {
            std::vector<uint8_t> block(2000);
            for (size_t i = 0; i < block.size(); i++)
                block[i] = uint8_t(c * 2000 + i);
            sound.chunks.push_back(block);
        }
        Write(name, kavlo::test::MakeAvi({video, sound}));
    }
};

TEST_F(MediaFiles, VideoStreamValuesAndFrames) {
    WriteMovie("movie.avi");
    RefPtr<MediaFile> file = MediaFile::Create("C:\\movie.avi", 0, 0);
    ASSERT_TRUE(file->IsOpen());
    EXPECT_TRUE(file->IsKindOf(RUNTIME_CLASS(VfwFile)));
    EXPECT_EQ(file->GetLength(), 4);
    EXPECT_DOUBLE_EQ(file->GetRate(), 15.0);
    EXPECT_EQ(file->GetStreamStart(), 0);
    RECT frame = file->GetFrameRect();
    EXPECT_EQ(frame.right - frame.left, 8);
    EXPECT_EQ(file->GetWaveFormat(), nullptr);

    for (int i : {0, 3}) {
        RefPtr<Dib> picture = file->GetFrame(i, nullptr);
        ASSERT_TRUE(picture) << i;
        EXPECT_EQ(picture->Width(), 8);
        EXPECT_EQ(picture->Height(), 6);
        std::vector<uint8_t> expected = kavlo::test::TestPicture(8, 6, i);
        ASSERT_GE(picture->ImageSize(), expected.size());
        EXPECT_EQ(std::memcmp(picture->GetBits(), expected.data(), expected.size()), 0) << i;
    }
    EXPECT_FALSE(file->GetFrame(4, nullptr));

    RefPtr<Dib> raw = file->GetRawFrame(2);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->BitCount(), 24);
    EXPECT_EQ(std::memcmp(raw->GetBits(), kavlo::test::TestPicture(8, 6, 2).data(), raw->ImageSize()), 0);
    BITMAPINFO* format = file->ReadFormat(0);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->bmiHeader.biWidth, 8);

    // A copy is opened on the same stream.
    RefPtr<MediaFile> copy(file->Clone());
    EXPECT_TRUE(copy->IsOpen());
    EXPECT_EQ(copy->GetLength(), 4);
}

TEST_F(MediaFiles, AudioStreamSamplesAndFormat) {
    WriteMovie("movie.avi");
    VfwFile sound("C:\\movie.avi", 1, 0);
    ASSERT_TRUE(sound.IsOpen());
    WAVEFORMATEX* format = sound.GetWaveFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->nSamplesPerSec, 11025u);
    EXPECT_EQ(sound.GetWaveFormat(), format);  // the same copy on every call
    EXPECT_EQ(sound.GetBytesPerSample(), 2);
    EXPECT_EQ(sound.GetLength(), 11000);
    WAVEFORMATEX* pcm = sound.GetPcmWaveFormatEx();
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(pcm->nChannels, 1);
    EXPECT_TRUE(sound.HasAudio());

    std::vector<uint8_t> buffer(100);
    EXPECT_EQ(sound.Read(1000, 10, buffer.data(), int(buffer.size())), 10);
    EXPECT_EQ(buffer[0], uint8_t(2000));
    // Bytes from a byte offset, counted in whole samples.
    EXPECT_EQ(sound.ReadSource(2002, buffer.data(), 7), 6);
    EXPECT_EQ(buffer[0], uint8_t(2002));

    // Past the sound's end (its pictures may run on) nothing is read and nothing is reported;
    // a read that really fails still is.
    const size_t mark = Mark();
    EXPECT_EQ(sound.ReadSource(2 * 11000, buffer.data(), 20), 0);
    EXPECT_EQ(sound.ReadSource(2 * 12000, buffer.data(), 20), 0);
    EXPECT_EQ(sound.ReadSource(2 * 10995, buffer.data(), 20), 10);
    EXPECT_EQ(LogSince(mark).find("VfwFile::Read failed"), std::string::npos) << LogSince(mark);

    // Kind 2 opens nothing even on a good file.
    VfwFile other;
    EXPECT_EQ(other.Open("C:\\movie.avi", 2, 0), 0);
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(MediaFiles, FirstSampleOffsetsEveryPosition) {
    WriteMovie("late.avi", 5);
    VfwFile file("C:\\late.avi", 0, 0);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetStreamStart(), 5);
    // Position 0 is the file's sample 5, its first.
    RefPtr<Dib> first = file.GetRawFrame(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::memcmp(first->GetBits(), kavlo::test::TestPicture(8, 6, 0).data(), first->ImageSize()), 0);
    RefPtr<Dib> decoded = file.GetFrame(1, nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::memcmp(decoded->GetBits(), kavlo::test::TestPicture(8, 6, 1).data(), 8 * 3), 0);
}

TEST_F(MediaFiles, FramesThroughTheCodec) {
    constexpr int kW = 160, kH = 120;
    const DWORD vmra = mmioFOURCC('v', 'm', 'r', 'a');
    HIC hic = ICOpen(ICTYPE_VIDEO, vmra, ICMODE_COMPRESS);
    ASSERT_NE(hic, nullptr);
    std::vector<uint8_t> rgbFormat = kavlo::test::BitmapFormat(kW, kH, 24, BI_RGB);
    auto* rgb = reinterpret_cast<BITMAPINFOHEADER*>(rgbFormat.data());
    std::vector<uint8_t> codedFormat(size_t(ICCompressGetFormatSize(hic, rgb)));
    auto* coded = reinterpret_cast<BITMAPINFOHEADER*>(codedFormat.data());
    ASSERT_EQ(ICCompressGetFormat(hic, rgb, coded), ICERR_OK);
    ASSERT_EQ(ICCompressBegin(hic, rgb, coded), ICERR_OK);
    AviFixtureStream video;
    video.handler = vmra;
    video.rate = 15;
    video.format = codedFormat;
    for (int i = 0; i < 3; i++) {
        std::vector<uint8_t> picture = kavlo::test::TestPicture(kW, kH, i);
        std::vector<uint8_t> frame(size_t(ICCompressGetSize(hic, rgb, coded)));
        DWORD flags = 0;
        ASSERT_EQ(ICCompress(hic, ICCOMPRESS_KEYFRAME, coded, frame.data(), rgb, picture.data(), nullptr, &flags, i, 0,
                             10000, nullptr, nullptr),
                  DWORD(ICERR_OK));
        frame.resize(coded->biSizeImage);
        video.chunks.push_back(frame);
    }
    ICCompressEnd(hic);
    ICClose(hic);
    Write("coded.avi", kavlo::test::MakeAvi({video}));

    VfwFile file("C:\\coded.avi", 0, 0);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetHandler(), vmra);
    // The raw sample keeps the codec's format and bytes.
    RefPtr<Dib> raw = file.GetRawFrame(1);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Compression(), vmra);
    ASSERT_EQ(raw->ImageSize(), video.chunks[1].size());
    EXPECT_EQ(std::memcmp(raw->GetBits(), video.chunks[1].data(), video.chunks[1].size()), 0);
    // The decoded frame is the codec's own decoding of that frame.
    HIC dec = ICOpen(ICTYPE_VIDEO, vmra, ICMODE_DECOMPRESS);
    ASSERT_NE(dec, nullptr);
    BITMAPINFOHEADER out = *rgb;
    ASSERT_EQ(ICDecompressBegin(dec, coded, &out), ICERR_OK);
    for (int i : {2, 0}) {
        RefPtr<Dib> frame = file.GetFrame(i, nullptr);
        ASSERT_TRUE(frame) << i;
        ASSERT_EQ(frame->Width(), kW);
        ASSERT_EQ(frame->BitCount(), 24);
        std::vector<uint8_t> direct(out.biSizeImage);
        BITMAPINFOHEADER in = *coded;
        in.biSizeImage = DWORD(video.chunks[size_t(i)].size());
        ASSERT_EQ(ICDecompress(dec, 0, &in, video.chunks[size_t(i)].data(), &out, direct.data()), DWORD(ICERR_OK));
        ASSERT_GE(frame->ImageSize(), direct.size());
        EXPECT_EQ(std::memcmp(frame->GetBits(), direct.data(), direct.size()), 0) << i;
    }
    ICDecompressEnd(dec);
    ICClose(dec);
}

TEST_F(MediaFiles, FailuresAreTracedAndKeepTheIdentity) {
    size_t mark = Mark();
    RefPtr<MediaFile> missing = MediaFile::Create("C:\\none.avi", 0, 0);
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_FALSE(missing->IsKindOf(RUNTIME_CLASS(VfwFile)));
    EXPECT_EQ(missing->GetFileName(), "C:\\none.avi");
    EXPECT_NE(LogSince(mark).find("MediaFile: can't open C:\\none.avi\n"), std::string::npos) << LogSince(mark);
    EXPECT_NE(LogSince(mark).find("VfwFile: can't open C:\\none.avi\n"), std::string::npos);

    WriteMovie("movie.avi");
    mark = Mark();
    VfwFile noSecond("C:\\movie.avi", 0, 1);
    EXPECT_FALSE(noSecond.IsOpen());
    EXPECT_NE(LogSince(mark).find("VfwFile: can't open stream C:\\movie.avi\n"), std::string::npos);
    EXPECT_FALSE(MediaFile::Create("", 0, 0)->IsOpen());
}

TEST_F(MediaFiles, SharedSlotsReuseAndReplace) {
    WriteMovie("a.avi");
    WriteMovie("b.avi");
    MediaFile* first = MediaFile::OpenShared("C:\\a.avi", 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MediaFile::OpenShared("C:\\a.avi", 0, 0), first);
    MediaFile* sound = MediaFile::OpenShared("C:\\a.avi", 1, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(sound, first);
    EXPECT_EQ(sound->GetStreamType(), 1);
    RefPtr<MediaFile> old(first);
    RefPtr<MediaFile> kept(MediaFile::OpenShared("C:\\b.avi", 0, 0));
    EXPECT_NE(kept.Get(), first);
    EXPECT_TRUE(old->IsOpen());  // the replaced file belongs to its other holders now
    // A file that is gone leaves the slots alone.
    EXPECT_EQ(MediaFile::OpenShared("C:\\gone.avi", 0, 0), nullptr);
    MediaFile::CloseShared();
    EXPECT_FALSE(kept->IsOpen());
    EXPECT_EQ(kept->Reopen(), 1);
}

// The damaged files of the bad-input collection (kept among the fuzz targets' inputs), opened as
// the pictures of a tape: each is refused at once, with its reason, and nothing large is made.
TEST_F(MediaFiles, HostileHeadersAreRefusedWhenATapeOpensThem) {
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"avi-start-7ffffff0-20-frames.avi", "VfwFile: can't open C:\\hostile.avi\n"},
        {"avi-8192x8192-rgb-316-bytes.avi", "VfwFile: the 8192x8192 RGB pictures of C:\\hostile.avi cannot be read\n"},
        {"avi-8192x8192-compressed-316-bytes.avi",
         "VfwFile: the 8192x8192 XXXX pictures of C:\\hostile.avi cannot be read\n"},
        {"avi-rate-1-in-4g-player.avi",
         "VfwFile: C:\\hostile.avi shows 2.32831e-10 pictures a second; only 0.01 to 1000 can be played\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        corpus_kit::Place("C:\\hostile.avi", corpus_kit::Bytes(corpus_kit::Input("media_file", c.file)));
        const size_t mark = Mark();
        const size_t before = kavlo::test::PeakResidentBytes();
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\hostile.avi", 0));
        EXPECT_EQ(tape->GetPictureMedia(), nullptr);
        EXPECT_EQ(Scene::SceneOfTape(tape, 0, 10)->GetMedia(), nullptr);
        EXPECT_LT(kavlo::test::PeakResidentBytes() - before, size_t(16) << 20);
        EXPECT_NE(LogSince(mark).find(c.reason), std::string::npos) << LogSince(mark);
        MediaFile::CloseShared();
    }
}

// Picture rates from one every 100 seconds to 1000 a second open; beyond either end the editor's
// times cannot count them.
TEST_F(MediaFiles, PictureRatesOutsideWhatTimesCountAreRefused) {
    struct Case {
        DWORD scale, rate;
        bool opens;
    } cases[] = {{100, 1, true}, {101, 1, false}, {1, 1000, true}, {1, 1001, false}, {0xFFFFFFFF, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.scale);
        AviFixtureStream video;
        video.scale = c.scale;
        video.rate = c.rate;
        video.format = kavlo::test::BitmapFormat(8, 6, 24, BI_RGB);
        video.chunks.push_back(kavlo::test::TestPicture(8, 6, 0));
        Write("rate.avi", kavlo::test::MakeAvi({video}));
        VfwFile file("C:\\rate.avi", 0, 0);
        EXPECT_EQ(file.IsOpen() != 0, c.opens);
    }
}

// A sound format of 65535 channels of 65535 bits is in no file: it has no sample size, and reading
// it computes nothing that overflows.
TEST_F(MediaFiles, ASoundFormatNoFileHoldsHasNoSampleSize) {
    AviFixtureStream sound;
    sound.type = streamtypeAUDIO;
    sound.rate = 8000;
    sound.sampleSize = 4;
    sound.format = kavlo::test::PcmFormat(2, 8000, 16);
    WAVEFORMATEX* wf = reinterpret_cast<WAVEFORMATEX*>(sound.format.data());
    wf->nChannels = 0xFFFF;
    wf->wBitsPerSample = 0xFFFF;
    sound.chunks.push_back(std::vector<uint8_t>(400, 7));
    Write("wide.avi", kavlo::test::MakeAvi({sound}));
    VfwFile file("C:\\wide.avi", 1, 0);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetBytesPerSample(), 0);
    std::vector<uint8_t> buffer(64);
    if (const WAVEFORMATEX* pcm = file.GetPcmWaveFormatEx())
        EXPECT_GE(file.ReadSamples(pcm, int(buffer.size()), buffer.data(), 0), 0);
}

// A compressed sound format whose extra bytes run past the stream's format claims only the bytes
// there are: the compression manager and the conversion copy and read as many as it says.
TEST_F(MediaFiles, ASoundFormatClaimsOnlyTheExtraBytesItHolds) {
    struct Case {
        size_t size;
        WORD claimed, kept;
    } cases[] = {{18, 0xFFFF, 0}, {18, 2, 0}, {20, 0xFFFF, 2}, {20, 2, 2}, {16, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes claiming " << c.claimed);
        AviFixtureStream sound;
        sound.type = streamtypeAUDIO;
        sound.rate = 8000;
        sound.sampleSize = 256;
        sound.format.assign(c.size, 0);
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(sound.format.data());
        wf->wFormatTag = WAVE_FORMAT_IMA_ADPCM;
        wf->nChannels = 1;
        wf->nSamplesPerSec = 8000;
        wf->nAvgBytesPerSec = 4055;
        wf->nBlockAlign = 256;
        wf->wBitsPerSample = 4;
        if (c.size >= sizeof(WAVEFORMATEX))
            wf->cbSize = c.claimed;
        if (c.size >= sizeof(WAVEFORMATEX) + 2)
            sound.format[18] = 0xF9, sound.format[19] = 0x01;  // 505 samples a block
        sound.chunks.push_back(std::vector<uint8_t>(512, 0x11));
        Write("short.avi", kavlo::test::MakeAvi({sound}));
        VfwFile file("C:\\short.avi", 1, 0);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_NE(file.GetWaveFormat(), nullptr);
        EXPECT_EQ(file.GetWaveFormat()->cbSize, c.kept);
        WAVEFORMATEX cd = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
        std::vector<uint8_t> buffer(4096);
        EXPECT_GE(file.ReadSamples(&cd, int(buffer.size()), buffer.data(), 0), 0);
    }
}

// A scene's sound is its tape's sound: asked once and kept. A captured file without a sound
// stream has none; an MPEG capture is taken to have sound but shows no waveform, and a scene
// without a tape has no sound.
TEST_F(MediaFiles, AScenesSoundIsTheSoundOfItsCapturedFile) {
    WriteMovie("movie.avi");
    AviFixtureStream video;
    video.format = kavlo::test::BitmapFormat(8, 6, 24, BI_RGB);
    video.chunks.push_back(kavlo::test::TestPicture(8, 6, 0));
    Write("silent.avi", kavlo::test::MakeAvi({video}));
    struct Case {
        const char* file;
        BOOL audio, waveform, media, pictures;
    } cases[] = {
        {"C:\\movie.avi", TRUE, TRUE, TRUE, TRUE},
        {"C:\\silent.avi", FALSE, TRUE, FALSE, TRUE},
        {"C:\\movie.mpg", TRUE, FALSE, FALSE, FALSE},
        {nullptr, FALSE, TRUE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no tape");
        RefPtr<SourceTape> tape(c.file ? SourceTape::SourceTapeNamed(c.file, 0) : nullptr);
        RefPtr<Scene> scene(Scene::SceneOfTape(tape, 0, 10));
        EXPECT_EQ(scene->HasWaveformData(), c.waveform);
        EXPECT_EQ(scene->HasAudio(), c.audio);
        EXPECT_EQ(scene->GetDefaultMedia() != nullptr, c.media);
        EXPECT_EQ(scene->GetMedia() != nullptr, c.pictures);
    }

    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\movie.avi", 0));
    RefPtr<Scene> scene(Scene::SceneOfTape(tape, 0, 10));
    MediaFile* sound = scene->GetDefaultMedia();
    ASSERT_TRUE(sound);
    EXPECT_DOUBLE_EQ(sound->GetRate(), 11025.0);
    ASSERT_TRUE(scene->HasAudio());
    MediaFile* pictures = scene->GetMedia();
    ASSERT_TRUE(pictures);
    EXPECT_DOUBLE_EQ(pictures->GetRate(), 15.0);
    // After saving nothing holds the captured file open; the sound opens again when asked for.
    scene->AfterSave();
    EXPECT_FALSE(sound->IsOpen());
    EXPECT_FALSE(pictures->IsOpen());
    ASSERT_TRUE(scene->GetDefaultMedia());
    EXPECT_TRUE(scene->GetDefaultMedia()->IsOpen());
    // Another name is asked afresh, and its tape's sound is that file's.
    scene->SetFileName("C:\\silent.avi");
    EXPECT_FALSE(scene->HasAudio());
    EXPECT_FALSE(scene->GetDefaultMedia());
}

// A play list's first scene gives the rate of its pictures to the movie's video rate, never the
// rate of its sound (11025 a second here would make no whole number of frames a sample).
TEST_F(MediaFiles, APlayListTakesTheVideoRateFromItsFirstScenesPictures) {
    WriteMovie("movie.avi");
    Timecode::SetFramesPerSample(1);
    Timecode::SetVideoStandard(0);
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\movie.avi", 0));
    RefPtr<ClipList> list(new ClipList());
    RefPtr<Clip> clip(new Clip(Scene::SceneOfTape(tape, 0, 8), 0, 0));
    clip->SetDuration(8);
    list->AddTail(clip);
    PlayList::AssignRolls(*list);
    EXPECT_DOUBLE_EQ(Timecode::GetVideoRate(), 15.0);
    EXPECT_EQ(Timecode::GetFramesPerSample(), 2);
    EXPECT_EQ(Log().find("Invalid video_rate"), std::string::npos);
}

TEST_F(MediaFiles, MediaTypesFromFiles) {
    WriteMovie("movie.avi");
    CMediaType video;
    ASSERT_EQ(SetVideoMediaTypeFromFile(&video, "C:\\movie.avi"), 1);
    BITMAPINFOHEADER* header = GetVideoInfoHeader(&video);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 8);
    EXPECT_EQ(header->biSizeImage, 0u);
    EXPECT_EQ(video.lSampleSize, 8u * 6 * 3);
    EXPECT_EQ(reinterpret_cast<VIDEOINFO*>(video.Format())->AvgTimePerFrame, 1000000);
    CMediaType audio;
    ASSERT_EQ(SetAudioMediaTypeFromFile(&audio, "C:\\movie.avi"), 1);
    EXPECT_EQ(DescribeMediaType(&audio), "Audio 11025-1");
    EXPECT_EQ(SetAudioMediaTypeFromFile(&audio, "C:\\none.avi"), 0);
    EXPECT_EQ(SetVideoMediaTypeFromFile(&video, "C:\\none.avi"), 0);
}

TEST_F(MediaFiles, DrawScalesTheFrameIntoTheRectangle) {
    WriteMovie("movie.avi");
    VfwFile file("C:\\movie.avi", 0, 0);
    DibSection target;
    ASSERT_TRUE(target.CreateDIBSection(16, 12, 24, FALSE, NULL));
    {
        DibSectionDC dc(target, NULL);
        RECT rect = {0, 0, 16, 12};
        EXPECT_TRUE(file.Draw(&dc, rect, Timecode(0)));
    }
    // Blue grows from left to right in the test picture.
    const BYTE* left = target.PixelAddress(0, 6);
    const BYTE* right = target.PixelAddress(15, 6);
    EXPECT_LT(left[0], right[0]);
    // A base object has no frame to draw.
    MediaFile none;
    DibSectionDC dc(target, NULL);
    RECT rect = {0, 0, 16, 12};
    EXPECT_FALSE(none.Draw(&dc, rect, Timecode(0)));
}

}  // namespace
