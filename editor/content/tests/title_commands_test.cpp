// The title commands and the titler's menu: the records they store, new titles on either track at
// the player time with their duration rules, the insert-point command's cases, the menu entries'
// states, and the previews on the box: a still is sent once, show on TV always, the transition
// waits on the held clock.
#include "titler_kit.h"
#include "capture/HardwareManager.h"
#include "content/EditTitleCommand.h"
#include "content/NewTitleCommand.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "KestorPlus.h"
#include "plat/PortIo.h"

using namespace titler_kit;
using model_kit::MakeClip;

namespace {

// Remembers what an update handler asks of its menu entry.
class MenuEntry : public CCmdUI {
public:
    explicit MenuEntry(UINT id) { m_nID = id; }
    void Enable(BOOL on = TRUE) override { enabled = on != FALSE; }
    bool enabled = false;
};

class TitleCommandTest : public TitlerTest {
protected:
    TitleCommandTest() { GetSettings()->SetGraphicDuration(90); }

    bool Enabled(UINT id) {
        MenuEntry entry(id);
        titler->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &entry, NULL);
        return entry.enabled;
    }
    void Command(UINT id) { titler->OnCmdMsg(id, CN_COMMAND, NULL, NULL); }
    Clip* GraphicAt(int time, int track) { return Clips().FindClipAt(time, track, Asset::typeGraphic, 0); }
    // A title file made with the stand-in, for clips that need one.
    CString TitleFile(const char* name, const std::string& text) {
        const std::string record = StandInTitle(text);
        titler->GetLibrary()->SetPrivateData(record.data(), static_cast<int>(record.size()));
        const CString path = CString("C:\\") + name;
        EXPECT_TRUE(titler->SaveToFile(path));
        return path;
    }
};

TEST_F(TitleCommandTest, TheRecordsHoldFileTextPositionDurationAndTrackInThatOrder) {
    NewTitleCommand made(30, 1, "C:\\a.vtl", 40);
    made.m_titleText = "Hi";
    const std::vector<BYTE> whole = model_kit::Store([&](CArchive& ar) { made.Serialize(ar); });
    const BYTE tail[] = {8, 'C', ':', '\\', 'a', '.', 'v', 't', 'l', 2, 'H', 'i', 30, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_GE(whole.size(), sizeof tail);
    EXPECT_EQ(std::vector<BYTE>(whole.end() - sizeof tail, whole.end()), std::vector<BYTE>(tail, tail + sizeof tail));
    NewTitleCommand read;
    EXPECT_EQ(read.m_nTrack, -1);
    EXPECT_EQ(read.m_duration, -1);
    model_kit::Load(whole, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.m_file, "C:\\a.vtl");
    EXPECT_EQ(read.m_titleText, "Hi");
    EXPECT_EQ(read.m_position, 30);
    EXPECT_EQ(read.m_duration, 40);
    EXPECT_EQ(read.m_nTrack, 1);

    EditTitleCommand edit(50, -1, "C:\\b.vtl");
    edit.m_titleText = "Yo";
    const std::vector<BYTE> edited = model_kit::Store([&](CArchive& ar) { edit.Serialize(ar); });
    const BYTE editTail[] = {8, 'C', ':', '\\', 'b', '.', 'v', 't', 'l', 2, 'Y', 'o', 50, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<BYTE>(edited.end() - sizeof editTail, edited.end()),
              std::vector<BYTE>(editTail, editTail + sizeof editTail));
}

TEST_F(TitleCommandTest, ANewTitlesDurationIsItsOwnOrThePreference) {
    const CString file = TitleFile("d.vtl", "D");
    const struct {
        int duration, expected;
    } cases[] = {{-1, 90}, {0, 90}, {50, 50}};
    int position = 0;
    for (const auto& c : cases) {
        NewTitleCommand command(position, 1, file, c.duration);
        command.m_titleText = "D";
        command.Execute(TRUE);
        Clip* clip = GraphicAt(position + 1, 1);
        ASSERT_NE(clip, nullptr) << c.duration;
        EXPECT_EQ(clip->GetDuration(), c.expected) << c.duration;
        EXPECT_EQ(clip->GetComment(), "D");
        position += 200;
    }
    // A record of another track inserts nothing.
    const int count = Clips().GetCount();
    NewTitleCommand(700, 3, file, 10).Execute(TRUE);
    EXPECT_EQ(Clips().GetCount(), count);
}

TEST_F(TitleCommandTest, TheMenuMakesTitlesOnEitherTrackAtThePlayerTime) {
    EXPECT_TRUE(Enabled(32834));
    EXPECT_TRUE(Enabled(32835));
    EXPECT_FALSE(Enabled(32836)) << "no title under the player";
    movie->SetPlayerTime(20);
    Expect({"On the video"});
    Command(32834);
    // The video track has no gaps: the title goes to its end.
    Clip* video = GraphicAt(0, 0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetStart(), 0);
    EXPECT_EQ(video->GetComment(), "On the video");
    movie->SetPlayerTime(200);
    Expect({"Over the video"});
    Command(32835);
    Clip* overlay = GraphicAt(201, 1);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetStart(), 200);

    // The highlighted title under the player can be edited, on any track.
    Clips().ClearSelection();
    overlay->SetSelected(TRUE);
    Clips().HighlightSelection();
    EXPECT_TRUE(Enabled(32836));
    EXPECT_TRUE(Enabled(32837));
    Expect({"Edited"});
    Command(32837);
    Clip* edited = GraphicAt(201, 1);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetComment(), "Edited");
    EXPECT_EQ(edited->GetStart(), 200);
}

TEST_F(TitleCommandTest, TheInsertPointCommandEditsATitleThereOrMakesOneOnTheTitleTracks) {
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    ::CreateDirectoryA("C:\\pics", NULL);
    Dib still(32, 24, 24);
    ASSERT_TRUE(still.Save("C:\\pics\\still.bmp"));
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\pics\\still.bmp"), 3, 0, 100));
    RefPtr<Clip> title = MakeClip(GraphicAsset::GraphicAssetNamed(TitleFile("t.vtl", "There")), 1, 300, 100);
    Clips().AddTail(title);
    Clips().LinkClips();
    const int steps = undoer.GetUndoCount();

    // On the sound-effect track over a picture that is no title: nothing.
    wnd->SetInsertPoint(3, 50);
    EXPECT_FALSE(Enabled(32840));
    Command(32840);
    EXPECT_EQ(undoer.GetUndoCount(), steps);

    // Over the highlighted title on its track: the title is edited.
    title->SetSelected(TRUE);
    Clips().HighlightSelection();
    wnd->SetInsertPoint(1, 350);
    EXPECT_TRUE(Enabled(32840));
    Expect({"Edited there"});
    Command(32840);
    EXPECT_EQ(Pending(), 0u);
    Clip* edited = GraphicAt(350, 1);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetComment(), "Edited there");
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);

    // Elsewhere on the video track: a new title there.
    wnd->SetInsertPoint(0, 600);
    EXPECT_TRUE(Enabled(32840));
    Expect({"New there"});
    Command(32840);
    Clip* made = Clips().FindFirst(0, Asset::typeGraphic, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComment(), "New there");
}

// The menu's Edit Title looks for the title on any track and so hands the designer no picture
// to show behind it; the insert-point command, which knows the title's track, shows the picture
// under an overlay title.
TEST_F(TitleCommandTest, OnlyTheInsertPointCommandShowsThePictureUnderAnOverlayTitle) {
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    ::CreateDirectoryA("C:\\pics", NULL);
    Dib still(32, 24, 24);
    ASSERT_TRUE(still.Save("C:\\pics\\still.bmp"));
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\pics\\still.bmp"), 0, 0, 300));
    RefPtr<Clip> title = MakeClip(GraphicAsset::GraphicAssetNamed(TitleFile("o.vtl", "Over")), 1, 100, 100);
    Clips().AddTail(title);
    Clips().LinkClips();
    title->SetSelected(TRUE);
    Clips().HighlightSelection();

    movie->SetPlayerTime(150);
    Expect({"From the menu"});
    Command(32836);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(titler->GetContextTrack(), -1);
    EXPECT_EQ(titler->SetBackground(), 0);

    Clip* edited = GraphicAt(150, 1);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetComment(), "From the menu");
    Clips().ClearSelection();
    edited->SetSelected(TRUE);
    Clips().HighlightSelection();
    wnd->SetInsertPoint(1, 150);
    Expect({"From the insert point"});
    Command(32840);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(titler->GetContextTrack(), 1);
    EXPECT_NE(titler->SetBackground(), 0);
    ASSERT_NE(GraphicAt(150, 1), nullptr);
    EXPECT_EQ(GraphicAt(150, 1)->GetComment(), "From the insert point");
}

// ---- previews on the box --------------------------------------------------------------------------

class PreviewTest : public TitleCommandTest {
protected:
    PreviewTest() : box(std::make_shared<devices::Box>()) {
        plat::AttachPortIo(0x378, box);
        app.m_pHardwareManager = &hardware;
        GetSettings()->SetMixerPort(0);
        ::CreateDirectoryA("C:\\pics", NULL);
        Dib still(64, 48, 24);
        still.Set(RGB(200, 30, 30));
        CRect block(16, 12, 48, 36);
        still.Set(RGB(30, 30, 200), &block);
        EXPECT_TRUE(still.Save("C:\\pics\\still.bmp"));
    }
    ~PreviewTest() override {
        hardware.CloseKestor();
        app.m_pHardwareManager = NULL;
        plat::AttachPortIo(0x378, nullptr);
    }
    RefPtr<Clip> Still(int track, int start, int duration) {
        RefPtr<Clip> clip = MakeClip(GraphicAsset::GraphicAssetNamed("C:\\pics\\still.bmp"), track, start, duration);
        Clips().InsertSorted(clip);
        Clips().LinkClips();
        return clip;
    }
    // Marks the box's picture memory, so that a new picture shows as a change.
    void Mark() { std::fill_n(box->FrameMemory(0), 4096, uint8_t(0x5A)); }
    bool Marked() { return box->FrameMemory(0)[100] == 0x5A && box->FrameMemory(0)[4000] == 0x5A; }

    kavlo::test::HeldClock clock;
    std::shared_ptr<devices::Box> box;
    HardwareManager hardware;
};

TEST_F(PreviewTest, AStillIsSentOnceAndShowOnTvSendsItAgain) {
    RefPtr<Clip> overlay = Still(1, 0, 100);
    ASSERT_EQ(titler->PreviewOnTv(overlay, FALSE), 1);
    EXPECT_TRUE(hardware.m_bKestorOpen) << "opened through the connection manager";
    EXPECT_EQ(titler->GetLastPreviewed(), "C:\\pics\\still.bmp");
    Mark();
    EXPECT_EQ(titler->PreviewOnTv(overlay, FALSE), 1);
    EXPECT_TRUE(Marked()) << "the box holds it already";
    EXPECT_EQ(titler->PreviewOnTv(overlay, TRUE), 1);
    EXPECT_FALSE(Marked());

    // Show on TV (the insert point's clip): always sent, then graphic over video.
    GetMovieWnd()->SetInsertPoint(1, 50);
    EXPECT_TRUE(Enabled(32838));
    Mark();
    Command(32838);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(hardware.m_pKestor->GetVideoMode(), KR_GRAPHIC_OVER_VIDEO);
    // A still on the video track is shown alone.
    Still(0, 500, 100);
    GetMovieWnd()->SetInsertPoint(0, 550);
    Command(32838);
    EXPECT_EQ(hardware.m_pKestor->GetVideoMode(), KR_GRAPHIC_ONLY);
    EXPECT_EQ(hardware.m_pKestor->GetVideoFormat(), KR_INPUT_OFF);

    // The designer's picture: shown over the video, and the next preview sends its still again.
    std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + 32 * 24 * 4, 0x80);
    BITMAPINFOHEADER header{sizeof header, 32, 24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(packed.data(), &header, sizeof header);
    EXPECT_EQ(titler->ShowOnTv(reinterpret_cast<BITMAPINFOHEADER*>(packed.data())), 1);
    EXPECT_EQ(titler->GetLastPreviewed(), "");
    EXPECT_EQ(hardware.m_pKestor->GetVideoMode(), KR_GRAPHIC_OVER_VIDEO);
}

TEST_F(PreviewTest, WithoutABoxNothingIsShown) {
    hardware.CloseKestor();
    plat::AttachPortIo(0x378, nullptr);
    GetSettings()->SetMixerPort(1);  // LPT2: nothing there
    RefPtr<Clip> overlay = Still(1, 0, 100);
    EXPECT_EQ(titler->PreviewOnTv(overlay, TRUE), 0);
    EXPECT_EQ(titler->PreviewOnTv(NULL, TRUE), 0);
    std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + 4 * 4 * 4);
    BITMAPINFOHEADER header{sizeof header, 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(packed.data(), &header, sizeof header);
    EXPECT_EQ(titler->ShowOnTv(reinterpret_cast<BITMAPINFOHEADER*>(packed.data())), 0);
}

TEST_F(PreviewTest, OnTheVideoTrackATransitionAtTheInsertPointStandsForTheClipBeforeIt) {
    Still(0, 0, 100);
    RefPtr<Clip> dissolve = model_kit::TransitionClip(1, 0, 90, 20);
    Clips().InsertSorted(dissolve);
    Clips().LinkClips();
    GetMovieWnd()->SetInsertPoint(0, 95);
    Clip* shown = GetInsertPointClip();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetStart(), 0);
    // A scene before the transition is nothing to show.
    Clips().RemoveAll();
    Clips().AddTail(model_kit::SceneClip(model_kit::Tape("C:\\a.avi"), 0, 0, 100));
    Clips().AddTail(model_kit::TransitionClip(1, 0, 90, 20));
    Clips().LinkClips();
    EXPECT_EQ(GetInsertPointClip(), nullptr);
    EXPECT_FALSE(Enabled(32838));
}

TEST_F(PreviewTest, TheTransitionsPlayWhileTheClockIsHeld) {
    // A still over the video with an in and an out transition of 3 seconds each.
    Timecode::SetFramesPerSecond(30);
    RefPtr<Clip> overlay = Still(1, 0, 300);
    Clips().InsertSorted(model_kit::TransitionClip(1, 1, 0, 90));
    Clips().InsertSorted(model_kit::TransitionClip(1, 1, 210, 90));
    Clips().LinkClips();
    ASSERT_TRUE(overlay->GetInTransition());
    ASSERT_TRUE(overlay->GetOutTransition());
    GetMovieWnd()->SetInsertPoint(1, 150);
    EXPECT_TRUE(Enabled(32839));
    const DWORD start = GetTickCount();
    Command(32839);
    const DWORD both = GetTickCount() - start;
    // Each effect is held 2 seconds, the middle runs between them.
    const Timecode middle = overlay->GetEndBeforeTransition() - overlay->GetStartAfterTransition();
    EXPECT_GE(both, static_cast<DWORD>(4000 + middle.GetValue() * 1000 / 30));
    // Without a middle of its own the in-transition alone is held 4 seconds, and nothing after.
    Clips().RemoveAll();
    overlay = Still(1, 0, 300);
    Clips().InsertSorted(model_kit::TransitionClip(1, 1, 0, 150));
    Clips().LinkClips();
    ASSERT_TRUE(overlay->GetInTransition());
    ASSERT_FALSE(overlay->GetOutTransition());
    const DWORD again = GetTickCount();
    Command(32839);
    const DWORD single = GetTickCount() - again;
    EXPECT_GE(single, 4000u);
    EXPECT_LT(single, both);
    // On the video track the command is off.
    Still(0, 1000, 100);
    GetMovieWnd()->SetInsertPoint(0, 1050);
    EXPECT_FALSE(Enabled(32839));
}

}  // namespace
