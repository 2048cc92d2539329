// The audio tool's picture of a sound clip: the trimmed-off parts in their colours, the kept part
// between, and the whole sound's waveform over it, the same however the clip is trimmed.
#include "audio/AudioTool.h"
#include "audio/WaveformData.h"
#include "model/DibSectionDC.h"
#include "views/Toolbox.h"
#include "volume_kit.h"

using namespace volume_kit;

namespace {

class AudioToolTest : public VolumeTrackTest {
protected:
    AudioToolTest() {
        WriteSwingingSound(root, "drive_c/s.wav");
        app.m_nMode = 1;
        toolbox = view->GetToolbox(1);
        EXPECT_TRUE(toolbox->Create(1008, &parent));
        // The sound effect selected under the play position: the media tool is the audio tool.
        Clips().ClearSelection();
        effect->SetSelected(TRUE);
        effect->SetHighlighted(TRUE);
        movie->SetPlayerTime(40);
        toolbox->SelectTool(Toolbox::toolMedia, 0);
        tool = DYNAMIC_DOWNCAST(AudioTool, toolbox->GetMediaTool());
        plat::user::PumpUntilIdle();
    }
    COLORREF At(int x, int y) {
        DibSectionDC dc(tool->GetPicture().m_picture);
        return dc.GetPixel(x, y);
    }
    // The colour of each column at the top row, as runs of (first column, colour).
    std::vector<std::pair<int, COLORREF>> Bands() {
        std::vector<std::pair<int, COLORREF>> out;
        for (int x = 0; x < tool->GetPicture().m_picture.Width(); x++) {
            const COLORREF c = At(x, 0);
            if (out.empty() || out.back().second != c)
                out.emplace_back(x, c);
        }
        return out;
    }
    Toolbox* toolbox = NULL;
    AudioTool* tool = NULL;
};

TEST_F(AudioToolTest, TrimmingGrowsTheBandsAndLeavesTheWaveformAsItIs) {
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->GetPicture().IsWindowVisible());
    const int w = tool->GetPicture().m_picture.Width(), h = tool->GetPicture().m_picture.Height();
    ASSERT_GT(w, 0);
    // The layout's colours are palette-relative; the picture holds their plain values.
    const COLORREF start = layout->GetAudioToolColor2() & 0xFFFFFF, kept = layout->GetVideoTrackColor2() & 0xFFFFFF,
                   end = layout->GetAudioToolColor3() & 0xFFFFFF, pen = layout->GetAudioToolColor1() & 0xFFFFFF;
    // 60 of the 300 frames of the file, from its start.
    EXPECT_EQ(Bands(), (std::vector<std::pair<int, COLORREF>>{{0, kept}, {w * 60 / 300, end}}));
    EXPECT_EQ(At(w / 2, h / 2), pen);
    WaveformData* waveform = tool->GetWaveformData();
    ASSERT_NE(waveform, nullptr);
    const double scale = waveform->GetStoredScale();

    // Trimming the start grows the left band, trimming the end the right one.
    effect->SetTrimStart(effect->GetSourceStart() + 30);
    tool->Refresh();
    EXPECT_EQ(Bands(), (std::vector<std::pair<int, COLORREF>>{{0, start}, {w * 30 / 300, kept}, {w * 90 / 300, end}}));
    effect->SetDuration(40);
    tool->Refresh();
    EXPECT_EQ(Bands(), (std::vector<std::pair<int, COLORREF>>{{0, start}, {w * 30 / 300, kept}, {w * 70 / 300, end}}));
    // The same waveform, not computed again.
    EXPECT_EQ(tool->GetWaveformData(), waveform);
    EXPECT_EQ(waveform->GetStoredScale(), scale);
    EXPECT_EQ(At(w / 2, h / 2), pen);
    EXPECT_EQ(At(w * 10 / 300, h / 2), pen);
}

}  // namespace
