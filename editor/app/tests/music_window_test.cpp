// Background music in the running editor, on a private X server: the music tool lists the styles,
// songs and versions of the program's own library, previews and adds the chosen music, the clip
// lies on the music track, and a movie made into a file carries the music for its whole length.
#include "window_kit.h"

#include "kavlo/WaveFixture.h"

#include <cstdio>
#include <string>
#include <thread>

#include "content/GraphicAsset.h"
#include "content/MediaFile.h"
#include "content/MusicGeneratorTool.h"
#include "content/SonicAsset.h"
#include "content/SonicDesktop.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/MovieFormat.h"
#include "shell/ZandorView.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"

using namespace app_kit;

namespace {

using kavlo::test::CommandOutput;

class MusicWindowTest : public WindowTest {
protected:
    // Clicks the item of a list box, as a user picks it.
    void Pick(CListBox& list, const char* text) {
        const int index = list.FindStringExact(-1, text);
        ASSERT_NE(index, LB_ERR) << text;
        CRect item;
        list.GetItemRect(index, &item);
        list.ClientToScreen(&item);
        Click(item.CenterPoint());
    }
    std::vector<std::string> Items(CListBox& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); i++) {
            CString text;
            list.GetText(i, text);
            out.push_back(std::string(text));
        }
        return out;
    }
};

TEST_F(MusicWindowTest, TheMusicToolMakesMusicForTheMovie) {
    ASSERT_NE(GetSonicDesktop(), nullptr);
    const CRect whole = Whole();
    // A movie of one still of twelve seconds, selected.
    Dib picture;
    ASSERT_TRUE(picture.Create(160, 120, 24));
    picture.Set(RGB(40, 110, 170));
    ASSERT_TRUE(picture.Save("C:\\sea.bmp"));
    ClipList& clips = *Movie::GetCurrentClipList();
    const Timecode length(12 * Timecode::GetFramesPerSecond());
    clips.AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\sea.bmp"), 0, 0, length.GetValue()));
    clips.FixTimes(NULL, 1, 0, 0);
    CDWordArray first;
    first.Add(0);
    clips.SelectIndices(first);
    clips.HighlightSelection();
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();

    // The toolbox opens, and its music button shows the music tool.
    wnd->GetTitleBar()->SendMessage(WM_COMMAND, MovieTitleBar::idToolbox, 0);
    plat::user::PumpUntilIdle();
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    Click(&toolbox->GetButtons()->GetButton(4));
    MusicGeneratorTool* tool = toolbox->GetMusicGeneratorTool(0);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->IsWindowVisible());
    EXPECT_EQ(tool->GetLength(), length);
    CListBox& styles = tool->GetList(MusicGeneratorTool::idStyles);
    EXPECT_EQ(Items(styles), (std::vector<std::string>{"Pop", "Rock", "Jazz", "Ballad", "Latin", "All"}));
    EXPECT_EQ(tool->GetChosenStyle(), "Pop");

    Pick(styles, "Jazz");
    EXPECT_EQ(tool->GetChosenStyle(), "Jazz");
    CListBox& songs = tool->GetList(MusicGeneratorTool::idSongs);
    EXPECT_EQ(Items(songs), (std::vector<std::string>{"Blue Hour", "Late Night"}));
    Pick(songs, "Late Night");
    CListBox& versions = tool->GetList(MusicGeneratorTool::idVersions);
    EXPECT_EQ(Items(versions), (std::vector<std::string>{"Medium", "Short", "Background"}));
    Pick(versions, "Medium");
    EXPECT_EQ(tool->GetChosenVersion(), "Medium");
    EXPECT_TRUE(tool->GetButton(MusicGeneratorTool::idNewMusic).IsWindowEnabled());
    EXPECT_FALSE(tool->GetButton(MusicGeneratorTool::idChangeMusic).IsWindowVisible());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("music_tool"), &whole));

    // Preview on, then off: the player is stopped for it and given back afterwards.
    Click(&tool->GetButton(MusicGeneratorTool::idPreview));
    EXPECT_TRUE(tool->IsPreviewing());
    EXPECT_TRUE(tool->HasStoppedPlayer());
    EXPECT_NE(GetSonicDesktop()->GetPreviewPosition(), 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("music_tool_preview"), &whole));
    Click(&tool->GetButton(MusicGeneratorTool::idPreview));
    EXPECT_FALSE(tool->IsPreviewing());
    EXPECT_EQ(GetSonicDesktop()->GetPreviewPosition(), 0);

    // Added: a music clip of the length at the selection's start, shown by its song and version.
    Click(&tool->GetButton(MusicGeneratorTool::idNewMusic));
    Clip* music = clips.FindFirst(4, 0, 0);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->GetSonicAsset(), nullptr);
    EXPECT_EQ(music->GetStart(), Timecode(0));
    EXPECT_EQ(music->GetDuration(), length);
    EXPECT_EQ(music->GetSonicAsset()->GetDisplayName(), "Late Night [Medium]");
    const CString generated = music->GetSonicAsset()->GetGeneratedFile();
    EXPECT_NE(::GetFileAttributesA(generated), INVALID_FILE_ATTRIBUTES);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("music_clip_on_track"), &whole));

    // The movie made into a file, its music file gone meanwhile: the file maker's preparation makes
    // the music again on this thread, and the file's sound is as long as the movie, not silent.
    music->GetSonicAsset()->AfterSave();
    MediaFile::CloseShared();
    music->GetSonicAsset()->DeleteGeneratedFile();
    EXPECT_EQ(::GetFileAttributesA(generated), INVALID_FILE_ATTRIBUTES);
    ::CreateDirectoryA("C:\\out", NULL);
    MovieFormat format;
    format.SetDefaults22kStereo();
    format.m_outputFile = "C:\\out\\music.avi";
    format.m_nVideoWidth = 160;
    format.m_nVideoHeight = 120;
    format.m_nVideoRate = 15;
    format.m_nVideoScale = 1;
    format.m_videoCompressor = "RGB555";
    {
        PlayerWnd maker(0, 0, CRect(0, 0, 160, 120), nullptr);
        ASSERT_EQ(maker.MakeFile(format, &clips), 1);
        ASSERT_TRUE(maker.StartFileGraph());
        ASSERT_TRUE(PumpUntil([&] { return !maker.IsRunning(); }));
    }
    EXPECT_FALSE(music->GetSonicAsset()->GetGeneratedFile().IsEmpty());
    const std::string path = root.Linux("drive_c/out/music.avi");
    const std::string sound = CommandOutput("ffmpeg -v error -i '" + path + "' -map 0:a -f s16le -");
    EXPECT_EQ(sound.size(), size_t(12 * 22050 * 4));
    const auto* values = reinterpret_cast<const int16_t*>(sound.data());
    size_t loud = 0;
    for (size_t i = 0; i < sound.size() / 2; i++)
        loud += std::abs(values[i]) > 1000;
    EXPECT_GT(loud, size_t(22050));
}

}  // namespace
