// The media-file factory's order of kinds and drawing a frame through the scaler.
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "content/MediaFile.h"
#include "content_kit.h"
#include "kavlo/AviFixture.h"
#include "kavlo/MidiFixture.h"
#include "kavlo/WaveFixture.h"
#include "media/VfwFile.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"

namespace {

class MediaFactory : public content_kit::ContentTest {
protected:
    ~MediaFactory() override { MediaFile::CloseShared(); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/" + name), bytes));
    }
    // Two 8 x 6 pictures at 15 a second, the first red on the left half and blue on the right.
    std::vector<uint8_t> Movie() {
        kavlo::test::AviFixtureStream video;
        video.rate = 15;
        video.format = kavlo::test::BitmapFormat(8, 6, 24, BI_RGB);
        std::vector<uint8_t> picture(8 * 6 * 3);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 8; x++) {
                uint8_t* p = &picture[size_t((y * 8 + x) * 3)];
                p[x < 4 ? 2 : 0] = 255;  // BGR
            }
        video.chunks = {picture, picture};
        return kavlo::test::MakeAvi({video});
    }
};

// AVI names go to the AVI reader first; sound then tries a wave file; other names try the AVI
// reader, and no other: an MPEG or any other movie the AVI reader refuses is refused. Each failure
// is traced, and the result is then an unopened base object.
TEST_F(MediaFactory, KindsAreTriedInTheirTurn) {
    Write("movie.avi", Movie());
    Write("movie.mov", Movie());  // an AVI under another name
    Write("song.mov", kavlo::test::MakeMidiFile({{0, 500}}, 1000));
    Write("sound.avi", kavlo::test::MakeWave(1, 11025, 8, std::vector<uint8_t>(100, 128)));
    Write("broken.mov", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
    struct Case {
        const char* name;
        UINT type;
        CRuntimeClass* kind;  // null: an unopened base object
        const char* tried;
    } cases[] = {
        {"C:\\movie.avi", 0, RUNTIME_CLASS(VfwFile), ""},
        {"C:\\movie.mov", 0, RUNTIME_CLASS(VfwFile), ""},
        {"C:\\sound.avi", 1, RUNTIME_CLASS(WaveFile), "V"},
        {"C:\\sound.avi", 0, nullptr, "VB"},
        {"C:\\song.mov", 0, nullptr, "VB"},
        {"C:\\song.mov", 1, nullptr, "WVB"},
        {"C:\\broken.mov", 0, nullptr, "VB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.type);
        const std::string before = Traces();
        RefPtr<MediaFile> file = MediaFile::Create(c.name, c.type, 0);
        const std::string after = Traces();
        ASSERT_TRUE(file);
        EXPECT_EQ(file->GetFileName(), c.name);
        EXPECT_EQ(file->GetStreamType(), int(c.type));
        if (c.kind) {
            EXPECT_TRUE(file->IsOpen());
            EXPECT_TRUE(file->IsKindOf(c.kind));
        } else {
            EXPECT_FALSE(file->IsOpen());
            EXPECT_EQ(file->GetRuntimeClass(), RUNTIME_CLASS(MediaFile));
        }
        // Only this case's traces: the log is truncated to what came after.
        std::string order;
        {
            const std::string mine = after.substr(before.size());
            size_t at = 0;
            for (;;) {
                const size_t vfw = mine.find("VfwFile:", at), movie = mine.find("AMovieFile", at),
                             wave = mine.find("WaveFile::Open", at), base = mine.find("MediaFile: can't open", at);
                const size_t next = std::min({vfw, movie, wave, base});
                if (next == std::string::npos)
                    break;
                const char letter = next == vfw ? 'V' : next == movie ? 'M' : next == wave ? 'W' : 'B';
                if (order.empty() || order.back() != letter)
                    order += letter;
                at = next + 1;
            }
        }
        EXPECT_EQ(order, c.tried) << after.substr(before.size());
    }
}

// A frame is scaled into the rectangle and copied to the device context at its corner; a position
// without a frame draws nothing.
TEST_F(MediaFactory, DrawScalesTheFrameIntoTheRectangle) {
    Write("movie.avi", Movie());
    MediaFile* file = MediaFile::OpenShared("C:\\movie.avi", 0, 0);
    ASSERT_NE(file, nullptr);
    DibSection canvas;
    ASSERT_TRUE(canvas.CreateDIBSection(40, 30, 24, FALSE, NULL));
    std::memset(canvas.GetBits(), 0x40, canvas.ImageSize());
    {
        DibSectionDC dc(canvas, NULL);
        EXPECT_TRUE(file->Draw(&dc, CRect(4, 2, 36, 26), Timecode(0)));
        EXPECT_FALSE(file->Draw(&dc, CRect(0, 0, 40, 30), Timecode(2 * Timecode::GetFramesPerSample() + 10)));
    }
    auto pixel = [&](int x, int y) {
        // The section counts rows from the bottom.
        const BYTE* p = static_cast<const BYTE*>(canvas.PixelAddress(x, canvas.Height() - 1 - y));
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(pixel(6, 10), RGB(255, 0, 0));
    EXPECT_EQ(pixel(34, 20), RGB(0, 0, 255));
    EXPECT_EQ(pixel(2, 10), RGB(0x40, 0x40, 0x40));  // outside the rectangle
    EXPECT_EQ(pixel(20, 28), RGB(0x40, 0x40, 0x40));
}

}  // namespace
