// Scene detection: the decision over scripted differences, signatures of every picture format (each
// cell of random pictures against its pixels), and whole captured files of the sample tape, raw and
// decoded, whose cuts must be the tape's scene starts; a frame that cannot be decoded, a file that
// cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "../../model/tests/cliplist_kit.h"
#include "capture/AviSceneDetect.h"
#include "content/MediaFile.h"
#include "scene_kit.h"

using namespace model_kit;

namespace {

// A detector whose newest signature has the scripted difference from the one before and the
// scripted mean.
class ScriptedDetect : public SceneDetect {
public:
    BYTE* GetSignature(int n) override {
        std::memset(m_newest, m_nMean, sizeof m_newest);
        const int before = m_nMean >= m_nDifference ? m_nMean - m_nDifference : m_nMean + m_nDifference;
        std::memset(m_previous, before, sizeof m_previous);
        return n == 0 ? m_newest : m_previous;
    }
    int m_nDifference = 0, m_nMean = 0;

private:
    BYTE m_newest[300], m_previous[300];
};

std::vector<int> Decisions(const std::vector<std::pair<int, int>>& frames) {
    ScriptedDetect detect;
    std::vector<int> cuts;
    for (const auto& frame : frames) {
        detect.m_nDifference = frame.first;
        detect.m_nMean = frame.second;
        const int r = detect.Difference(0);
        if (r >= 0)
            cuts.push_back(r);
    }
    return cuts;
}

TEST(SceneDecision, WindowOfFiveFramesFadesAndGaps) {
    auto still = [](int n, int mean) { return std::vector<std::pair<int, int>>(size_t(n), {0, mean}); };
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> frames;
        std::vector<int> cuts;
    };
    std::vector<Case> cases;
    cases.push_back({"bright and still: frame 0 only", still(12, 100), {0}});
    cases.push_back({"dark and still: frames 0 and 2", still(12, 20), {0, 2}});
    {
        auto f = still(14, 100);
        f[10].first = 40;  // the change between frames 9 and 10
        cases.push_back({"one change", f, {0, 10}});
    }
    {
        auto f = still(14, 100);
        f[10].first = 40;
        f[11].first = 40;
        cases.push_back({"two changes in a row: the first only", f, {0, 10}});
    }
    {
        // A fade through black: the darkest frame, then nothing dark until a bright frame.
        std::vector<std::pair<int, int>> f = {{0, 100}, {0, 100}, {0, 100}, {2, 80}, {2, 50}, {2, 22}, {2, 21},
                                              {2, 24}, {2, 30}, {2, 20}, {2, 30}, {2, 60}, {2, 100}, {2, 22},
                                              {2, 30}, {2, 30}};
        cases.push_back({"fade", f, {0, 6, 13}});
    }
    {
        // A repeated frame between two large differences counts as their average: no cut at it.
        auto f = still(14, 100);
        f[8].first = 30;
        f[9].first = 0;
        f[10].first = 30;
        cases.push_back({"repeated frame", f, {0}});
    }
    for (const Case& c : cases)
        EXPECT_EQ(Decisions(c.frames), c.cuts) << c.what;
}

// One cell value of every picture format the signature reads.
TEST(SceneSignature, CellsOfEveryPictureFormat) {
    struct Case {
        WORD bits;
        DWORD compression;
        DWORD masks[3];
        std::vector<uint8_t> pixel;  // one pixel's bytes, repeated over the picture
        int cell;
    };
    const Case cases[] = {
        {24, BI_RGB, {}, {10, 20, 30}, (10 + 20 + 30) * 64 / 192},
        {8, BI_RGB, {}, {7}, (1 + 2 + 3) * 64 / 192},
        // 5-6-5: blue 31, green 63, red 31.
        {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF}, (31 * 8 + 0xFC + 0xF8) * 64 / 192},
        // 5-5-5 (no compression): blue 31 only.
        {16, BI_RGB, {}, {0x1F, 0x00}, (31 * 8) * 64 / 192},
    };
    for (const Case& c : cases) {
        // A packed picture: header, colours or masks, then the pixels.
        // A bit-field picture counts three colours, which follow its masks.
        const int colours = c.bits == 8 ? 256 : c.compression == BI_BITFIELDS ? 3 : 0;
        const size_t info = sizeof(BITMAPINFOHEADER) + 4 * colours + (c.compression == BI_BITFIELDS ? 12 : 0);
        const int stride = (160 * c.bits / 8 + 3) & ~3;
        std::vector<uint8_t> packed(info + size_t(stride) * 120);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
        *header = {sizeof(BITMAPINFOHEADER), 160, 120, 1, c.bits, c.compression, 0, 0, 0, DWORD(colours), 0};
        if (c.compression == BI_BITFIELDS)
            std::memcpy(header + 1, c.masks, sizeof c.masks);
        if (c.bits == 8)
            reinterpret_cast<RGBQUAD*>(header + 1)[7] = {1, 2, 3, 0};
        uint8_t* pixels = packed.data() + info;
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 160; x++)
                std::memcpy(pixels + size_t(y) * stride + size_t(x) * c.pixel.size(), c.pixel.data(), c.pixel.size());
        Dib frame(reinterpret_cast<BITMAPINFO*>(packed.data()), NULL);
        SceneDetect detect;
        BYTE* slot = detect.GetRing();
        detect.ComputeSignature(&frame, slot);
        ASSERT_EQ(detect.GetSignatureSize(), 300);
        EXPECT_EQ(slot[0], c.cell) << c.bits << " " << c.compression;
        EXPECT_EQ(slot[299], c.cell) << c.bits << " " << c.compression;
    }
    // A 32-bit picture is no format of the detector: the slot keeps what it held.
    Dib wide(160, 120, 32);
    SceneDetect detect;
    BYTE* slot = detect.GetRing();
    slot[0] = 77;
    detect.ComputeSignature(&wide, slot);
    EXPECT_EQ(slot[0], 77);
}

// Every cell of the signature is the mean of its 8 by 8 pixels' three colours, over pictures of
// random pixels: each format, rows stored bottom-up and top-down, an odd number of cells across,
// and widths whose rows hold more than the cells (padding, a last partial cell).
TEST(SceneSignature, EveryCellIsTheMeanOfItsPixels) {
    struct Case {
        WORD bits;
        DWORD compression;
        int width, height;  // height < 0: top-down
        bool is565;
    };
    const Case cases[] = {
        {24, BI_RGB, 160, 120, false}, {24, BI_RGB, 175, -123, false}, {8, BI_RGB, 163, 121, false},
        {16, BI_BITFIELDS, 160, -120, true}, {16, BI_RGB, 161, 127, false},
    };
    std::mt19937 rng(96);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << c.width << "x" << c.height);
        const int colours = c.bits == 8 ? 256 : c.compression == BI_BITFIELDS ? 3 : 0;
        const size_t info = sizeof(BITMAPINFOHEADER) + 4 * colours + (c.compression == BI_BITFIELDS ? 12 : 0);
        const int rows = std::abs(c.height), stride = (c.width * c.bits / 8 + 3) & ~3;
        std::vector<uint8_t> packed(info + size_t(stride) * rows);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
        *header = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, DWORD(colours), 0};
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        if (c.compression == BI_BITFIELDS)
            std::memcpy(header + 1, masks, sizeof masks);
        for (size_t i = sizeof(BITMAPINFOHEADER) + (c.compression == BI_BITFIELDS ? 12 : 0); i < packed.size(); i++)
            packed[i] = uint8_t(rng());
        const uint8_t* colourTable = packed.data() + sizeof(BITMAPINFOHEADER);
        const uint8_t* pixels = packed.data() + info;
        // The colours of pixel (x, y), y from the top, added up.
        auto colourSum = [&](int x, int y) {
            const uint8_t* row = pixels + size_t(c.height < 0 ? y : rows - 1 - y) * stride;
            if (c.bits == 24)
                return row[3 * x] + row[3 * x + 1] + row[3 * x + 2];
            if (c.bits == 8)
                return colourTable[4 * row[x]] + colourTable[4 * row[x] + 1] + colourTable[4 * row[x] + 2];
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            const unsigned blue = v & 0x1F, green = c.is565 ? (v >> 5) & 0x3F : (v >> 5) & 0x1F;
            const unsigned red = c.is565 ? v >> 11 : (v >> 10) & 0x1F;
            return int(blue * 8 + (c.is565 ? green * 4 : green * 8) + red * 8);
        };
        Dib frame(reinterpret_cast<BITMAPINFO*>(packed.data()), NULL);
        SceneDetect detect;
        const int across = c.width / 8, down = rows / 8;  // as a file's detector sizes its cells
        detect.SetSignatureWidth(across);
        detect.SetSignatureHeight(down);
        BYTE* slot = detect.GetRing();
        detect.ComputeSignature(&frame, slot);
        for (int j = 0; j < down; j++)
            for (int i = 0; i < across; i++) {
                int sum = 0;
                for (int y = 8 * j; y < 8 * j + 8; y++)
                    for (int x = 8 * i; x < 8 * i + 8; x++)
                        sum += colourSum(x, y);
                ASSERT_EQ(slot[across * j + i], sum / 192) << "cell " << i << ", " << j;
            }
    }
    // A file whose header gives a negative width has no cells: nothing is summed or written.
    Dib frame(160, 120, 24);
    SceneDetect detect;
    detect.SetSignatureWidth(-20);
    BYTE* slot = detect.GetRing();
    detect.ComputeSignature(&frame, slot);
    EXPECT_EQ(detect.GetSignatureSize(), 0);
}

class FileDetection : public ModelTest {
protected:
    FileDetection() : ModelTest(true) {
        Timecode::SetFramesPerSample(2);
        tape = scene_kit::SampleTape(root);
    }
    // The tape from the end of its first scene to the middle of its sixth.
    std::vector<uint8_t> Avi(bool raw) {
        capture.first = 120;
        capture.frames = 480;
        pictures = scene_kit::Pictures(*tape, capture);
        return scene_kit::CaptureAvi(pictures, raw);
    }
    std::vector<DWORD> Detect(const CString& name, int first = 0, int last = -1) {
        AviSceneDetect detect(name);
        if (last >= 0) {
            detect.SetStart(first);
            detect.SetEnd(last);
        }
        detect.Run(NULL);
        const CDWordArray& cuts = detect.GetCuts();
        return std::vector<DWORD>(cuts.GetData(), cuts.GetData() + cuts.GetSize());
    }

    std::shared_ptr<devices::Tape> tape;
    scene_kit::Capture capture;
    std::vector<std::vector<uint8_t>> pictures;
};

TEST_F(FileDetection, CutsOfACapturedFileAreTheTapesSceneStarts) {
    for (bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "raw vmra" : "decoded 24-bit");
        const CString name = raw ? "C:\\raw.avi" : "C:\\decoded.avi";
        scene_kit::WriteFile(root.Linux(raw ? "drive_c/raw.avi" : "drive_c/decoded.avi"), Avi(raw));
        const std::vector<DWORD> starts = scene_kit::SceneStarts(*tape, capture);
        ASSERT_EQ(starts.size(), 6u);
        EXPECT_EQ(Detect(name), starts);
        // A stretch of the file: its first frame and the cuts inside it, in file frames.
        EXPECT_EQ(Detect(name, 100, 300), (std::vector<DWORD>{100, starts[2], starts[3]}));
        MediaFile::CloseShared();
    }
}

TEST_F(FileDetection, AFileThatCannotBeReadExaminesNothing) {
    scene_kit::WriteFile(root.Linux("drive_c/broken.avi"), std::vector<uint8_t>(300, 0x41));
    AviSceneDetect detect("C:\\broken.avi");
    EXPECT_EQ(detect.GetFramesToExamine(), 0);
    detect.Run(NULL);
    EXPECT_EQ(detect.GetCount(), 0);
    EXPECT_EQ(detect.GetCuts().GetSize(), 0);
    EXPECT_EQ(detect.ProcessNextFrame(), 0);
}

// A file whose every frame fails to decode: each frame is tried a few times, then passed over, and
// the run ends (it used to try the same frame until the user cancelled).
TEST_F(FileDetection, FramesThatCannotBeDecodedAreSkippedAndTheRunEnds) {
    kavlo::test::AviFixtureStream video;
    video.handler = mmioFOURCC('n', 'o', 'n', 'e');
    video.format = kavlo::test::BitmapFormat(160, 120, 24, mmioFOURCC('n', 'o', 'n', 'e'), 100);
    for (int i = 0; i < 6; i++)
        video.chunks.push_back(std::vector<uint8_t>(100, uint8_t(i)));
    scene_kit::WriteFile(root.Linux("drive_c/unknown.avi"), kavlo::test::MakeAvi({video}));
    RefPtr<MediaFile> media = MediaFile::Create("C:\\unknown.avi", MediaFile::streamVideo, 0);
    if (media->IsOpen()) {
        // The file opens but none of its pictures decodes.
        AviSceneDetect detect("C:\\unknown.avi");
        detect.Run(NULL);
        EXPECT_EQ(detect.GetCount(), 6);
        EXPECT_EQ(detect.GetSkippedFrames(), 6);
        EXPECT_TRUE(Traced("AviSceneDetect::ProcessNextFrame GetFrame 0 failed"));
    } else {
        // The media layer refuses pictures no decompressor reads: nothing is examined.
        AviSceneDetect detect("C:\\unknown.avi");
        EXPECT_EQ(detect.GetFramesToExamine(), 0);
    }
}

TEST_F(FileDetection, CancelStopsBeforeTheNextFrame) {
    scene_kit::WriteFile(root.Linux("drive_c/raw.avi"), Avi(true));
    AviSceneDetect detect("C:\\raw.avi");
    for (int i = 0; i < 10; i++)
        detect.ProcessNextFrame();
    detect.Cancel();
    detect.Run(NULL);
    EXPECT_TRUE(detect.IsCancelled());
    EXPECT_EQ(detect.GetCount(), 10);
}

}  // namespace
