// Double clicks on the track rows that reach the title designer (the stand-in, answered in this
// process): on a title clip its title is composed again, on empty overlay space a new title is made
// there; neither changes the toolbox's tool, and a picture that is no title still opens the media
// tool.
#include "../../content/tests/titler_kit.h"
#include "content/EditTitleCommand.h"
#include "content/GraphicAsset.h"
#include "content/NewTitleCommand.h"
#include "content/Library.h"
#include "media/Player.h"
#include "model/Checkpoint.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/Track.h"

using model_kit::MakeClip;
using namespace titler_kit;

namespace {

class TrackTitleTest : public TitlerTest {
protected:
    TrackTitleTest() {
        plat::display::Configure(1024, 768, 32);
        Movie::GetClipboardFormat();
        GetLibraryClipboardFormat();
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
        GetSettings()->SetGraphicDuration(90);
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        ::CreateDirectoryA("C:\\pics", NULL);
        Dib still(32, 24, 24);
        EXPECT_TRUE(still.Save("C:\\pics\\still.bmp"));
        Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\pics\\still.bmp"), 0, 0, 600));
        Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\pics\\still.bmp"), 1, 100, 50));
        Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed(TitleFile("t.vtl", "Before")), 1, 300, 100));
        Clips().LinkClips();
        timeline = GetTimeline();
        GetPlayer()->SetPlayee(movie->GetPlayee());
        GetMovieWnd()->SetViewType(2);
        EXPECT_TRUE(timeline->CreateView(&parent));
        timeline->ShowWindow(SW_SHOW);
        timeline->SetTimeRange(0, timeline->GetTrackArea().Width(), FALSE);
        toolbox = view->GetToolbox(1);
        app.SetMode(1);
        plat::user::PumpUntilIdle();
    }
    ~TrackTitleTest() override {
        if (timeline->GetSafeHwnd())
            timeline->DestroyWindow();
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
        ::ReleaseCapture();
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    CString TitleFile(const char* name, const std::string& text) {
        const std::string record = StandInTitle(text);
        titler->GetLibrary()->SetPrivateData(record.data(), static_cast<int>(record.size()));
        const CString path = CString("C:\\") + name;
        EXPECT_TRUE(titler->SaveToFile(path));
        return path;
    }
    // Two clicks as the user makes them: each press on empty space runs the rubber band until its
    // release, which is already waiting.
    void DoubleClick(int kind, int time) {
        CRect r;
        timeline->GetTrack(kind)->GetWindowRect(&r);
        const CPoint p(r.left + timeline->TimeToX(time), r.top + 10);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::InjectDoubleClick(p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    Clip* GraphicAt(int time, int track) { return Clips().FindClipAt(time, track, Asset::typeGraphic, 0); }

    std::unique_ptr<ScreenLayout> layout;
    CWnd parent;
    Timeline* timeline = NULL;
    Toolbox* toolbox = NULL;
};

TEST_F(TrackTitleTest, ADoubleClickOnATitleComposesItAgainInPlace) {
    ASSERT_NE(toolbox, nullptr);
    toolbox->SelectTool(1, 0);
    const int steps = undoer.GetUndoCount();
    Expect({"After"});
    DoubleClick(1, 350);
    EXPECT_EQ(Pending(), 0u);
    Clip* edited = GraphicAt(350, 1);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetComment(), "After");
    EXPECT_EQ(edited->GetStart(), 300);
    EXPECT_EQ(edited->GetDuration(), 100);
    // The presses selected the title; the edit is the newest step, and the tool stays.
    EXPECT_GT(undoer.GetUndoCount(), steps);
    ASSERT_NE(undoer.PeekUndo(), nullptr);
    EXPECT_EQ(undoer.PeekUndo()->GetCommandName(), LoadResString(EditTitleCommand().GetNameId()));
    EXPECT_EQ(toolbox->GetSelectedTool(), 1);
}

TEST_F(TrackTitleTest, ADoubleClickOnEmptyOverlaySpaceMakesANewTitleThere) {
    ASSERT_NE(toolbox, nullptr);
    toolbox->SelectTool(1, 0);
    Expect({"Fresh"});
    DoubleClick(1, 500);
    EXPECT_EQ(Pending(), 0u);
    Clip* made = GraphicAt(500, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComment(), "Fresh");
    EXPECT_EQ(made->GetStart(), 500);
    EXPECT_EQ(made->GetDuration(), 90);
    EXPECT_EQ(undoer.PeekUndo()->GetCommandName(), LoadResString(NewTitleCommand().GetNameId()));
    EXPECT_EQ(toolbox->GetSelectedTool(), 1);

    // Cancelled in the designer: nothing is made, and the tool still stays.
    const int clips = Clips().GetCount();
    Expect({"Dropped", "White", IDCANCEL});
    DoubleClick(1, 700);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(Clips().GetCount(), clips);
    EXPECT_EQ(toolbox->GetSelectedTool(), 1);
}

TEST_F(TrackTitleTest, PicturesThatAreNoTitlesAndOtherRowsOpenTheirTools) {
    ASSERT_NE(toolbox, nullptr);
    const int clips = Clips().GetCount();
    const struct {
        int kind, time, tool;
    } cases[] = {
        {1, 120, 0},  // a still on the overlay row: the media tool for it
        {0, 120, 0},  // the still on the video row
        {3, 120, 3},  // empty sound-effect row: the voice-over recorder, no new title
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.kind << " at " << c.time);
        toolbox->SelectTool(1, 0);
        DoubleClick(c.kind, c.time);
        EXPECT_EQ(toolbox->GetSelectedTool(), c.tool);
        EXPECT_EQ(Clips().GetCount(), clips);
    }
}

}  // namespace
