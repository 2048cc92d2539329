/*
 * Checks the arithmetic of wave formats, the reporting of failed HRESULTs and the building and
 * reading of DirectShow media types. The value tests need no fixture; only the HRESULT test runs
 * on MediaTest, because it reads the message log back. The media type tests fill a CMediaType
 * through the setters, then read it through the getters, the description and the buffer size,
 * often reusing one object so that leftovers of the previous type would show.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/MediaTypes.h"
#include "media/WaveFormat.h"
#include "media_kit.h"
#include "model/Dib.h"

using mediatest::MediaTest;

namespace {

TEST(WaveFormatValues, PcmFieldsAndTimeConversions) {
    WaveFormat w(22050, 16, 2);
    EXPECT_EQ(w.wFormatTag, 1);
    EXPECT_EQ(w.nBlockAlign, 4);
    EXPECT_EQ(w.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(w.GetBlockAlign(), 4);
    EXPECT_EQ(w.TimeToSamples(10000000), 22050);
    // Times count 100 ns units and round to the nearest sample: 226 * 22050 / 10000000 is 0.498
    // and gives 0, while 227 gives 0.5005 and so 1. SamplesToTime cuts off instead, 453.51
    // becoming 453.
    EXPECT_EQ(w.TimeToSamples(226), 0);
    EXPECT_EQ(w.TimeToSamples(227), 1);
    EXPECT_EQ(w.SamplesToTime(22050), 10000000);
    EXPECT_EQ(w.SamplesToTime(1), 453);  // truncated
    // Changing one value recomputes the rest.
    EXPECT_EQ(w.SetChannels(1), 2);
    EXPECT_EQ(w.nAvgBytesPerSec, 44100u);
    // The setters return the new block size: one channel of 8 bits is 1 byte, so the byte rate
    // then equals the sample rate.
    EXPECT_EQ(w.SetBits(8), 1);
    EXPECT_EQ(w.SetRate(11025), 1);
    EXPECT_EQ(w.nAvgBytesPerSec, 11025u);
    EXPECT_EQ(WaveFormat().nSamplesPerSec, 0u);
    EXPECT_EQ(WaveFormat().SamplesToTime(10), 0);  // no rate: no division
}

TEST(WaveFormatValues, BufferCopiesFormatAndField) {
    WaveFormatBuffer a;
    for (int i = 0; i < WaveFormatBuffer::formatBytes; i++)
        a.m_format[i] = static_cast<BYTE>(i);
    a.m_value = 0x12345678;
    WaveFormatBuffer b;
    b = a;
    EXPECT_EQ(std::memcmp(a.m_format, b.m_format, sizeof a.m_format), 0);
    EXPECT_EQ(b.m_value, 0x12345678u);
}

TEST_F(MediaTest, CheckHResultTracesOrRaises) {
    size_t mark = Mark();
    // S_FALSE is a success code, so nothing is logged.
    EXPECT_EQ(CheckHResult(S_FALSE, "quiet", FALSE), 0);
    EXPECT_EQ(LogSince(mark), "");
    EXPECT_EQ(CheckHResult(E_FAIL, "my call", FALSE), 1);
    std::string log = LogSince(mark);
    // rfind from position 0 tests only the beginning; the indented second line's wording is left
    // open.
    EXPECT_EQ(log.rfind("FAILED 80004005: my call\n  ", 0), 0u) << log;
    try {
        CheckHResult(E_POINTER, "thrown call", TRUE);
        ADD_FAILURE() << "no exception";
    } catch (const ComException& e) {
        EXPECT_EQ(e.m_callText, "thrown call");
        EXPECT_FALSE(e.m_errorText.empty());
        EXPECT_LT(e.m_errorText.size(), 100u);
    }
}

TEST(MediaTypes, VideoFromBitmapAndWithout) {
    Dib dib(20, 10, 24);
    CMediaType type;
    SetVideoMediaType(&type, &dib);
    EXPECT_TRUE(*type.Type() == MEDIATYPE_Video);
    EXPECT_TRUE(*type.Subtype() == MEDIASUBTYPE_RGB24);
    EXPECT_TRUE(*type.FormatType() == FORMAT_VideoInfo);
    // The whole VIDEOINFO, with room for palette and masks: 88 + 1036 bytes, padded to 1128.
    EXPECT_EQ(type.FormatLength(), 1128u);
    EXPECT_EQ(type.lSampleSize, dib.ImageSize());
    EXPECT_FALSE(type.IsTemporalCompressed());
    BITMAPINFOHEADER* header = GetVideoInfoHeader(&type);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 20);
    EXPECT_EQ(DescribeMediaType(&type), "Video 20-10-24");
    EXPECT_EQ(GetMediaBufferSize(&type), static_cast<long>(dib.ImageSize()));

    // A negative height marks a top-down bitmap; the description shows it without the sign.
    Dib grey(8, -6, 8);
    SetVideoMediaType(&type, &grey);
    EXPECT_TRUE(*type.Subtype() == MEDIASUBTYPE_RGB8);
    EXPECT_EQ(DescribeMediaType(&type), "Video 8-6-8");

    // Without a bitmap the grey picture's format block must go too.
    SetVideoMediaType(&type, nullptr);
    EXPECT_TRUE(*type.Type() == MEDIATYPE_Video);
    EXPECT_EQ(type.FormatLength(), 0u);
    EXPECT_EQ(GetVideoInfoHeader(&type), nullptr);
}

TEST(MediaTypes, AudioMidiAndBufferSizes) {
    CMediaType type;
    SetAudioMediaType(&type, 22050, 16, 2);
    EXPECT_TRUE(*type.Type() == MEDIATYPE_Audio);
    ASSERT_EQ(type.FormatLength(), 18u);
    WAVEFORMATEX* wave = GetWaveFormatEx(&type);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->nBlockAlign, 4);
    EXPECT_EQ(DescribeMediaType(&type), "Audio 22050-2");
    // One second of sound: 22050 samples of 4 bytes.
    EXPECT_EQ(GetMediaBufferSize(&type), 88200);

    SetMidiMediaType(&type);
    EXPECT_TRUE(*type.Type() == MEDIATYPE_Midi);
    EXPECT_EQ(type.FormatLength(), 0u);
    // With no format to measure, the size falls back to 10000.
    EXPECT_EQ(GetMediaBufferSize(&type), 10000);
    EXPECT_EQ(DescribeMediaType(&type).rfind("MEDIATYPE_Midi", 0), 0u) << DescribeMediaType(&type);
}

TEST(MediaTypes, ShortFormatBlocksAreNotRead) {
    // A peer's type whose block is shorter than the record it names gives no record.
    CMediaType video(&MEDIATYPE_Video);
    video.SetFormatType(&FORMAT_VideoInfo);
    video.AllocFormatBuffer(20);
    EXPECT_EQ(GetVideoInfoHeader(&video), nullptr);
    EXPECT_EQ(GetMediaBufferSize(&video), 10000);
    CMediaType audio(&MEDIATYPE_Audio);
    audio.SetFormatType(&FORMAT_WaveFormatEx);
    // WAVEFORMATEX needs 18 bytes, so 10 would cut it off inside its fields.
    audio.AllocFormatBuffer(10);
    EXPECT_EQ(GetWaveFormatEx(&audio), nullptr);
    EXPECT_EQ(GetMediaBufferSize(&audio), 10000);
}

}  // namespace
