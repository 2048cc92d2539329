// The toolbox and its tools on the headless desktop with the time line's windows: the tool chosen
// by the asset type of the selected clip under the player, tool selection, opening and closing as
// undoable steps, the slide on the held clock, the trimmer tool's source list and duration rules,
// the media tool's caliper drags through the track's trimmer, the video and graphic tools, the
// title commands.
#include <algorithm>
#include <vector>

#include "toolbox_kit.h"
#include "audio/AudioTool.h"
#include "audio/CdAsset.h"
#include "audio/CdTool.h"
#include "audio/VoiceoverRecorderTool.h"
#include "audio/VolumeChangerTool.h"
#include "audio/WaveAsset.h"
#include "capture/FrameGrabberTool.h"
#include "content/EditTitleCommand.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "content/MidiAsset.h"
#include "content/MusicGeneratorTool.h"
#include "content/NewTitleCommand.h"
#include "content/TransitionTool.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "model/Undoer.h"
#include "plat/Clock.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorView.h"
#include "views/GraphicTool.h"
#include "views/MediaTool.h"
#include "views/MovieWnd.h"
#include "views/OpenToolboxCommand.h"
#include "views/SelectToolCommand.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"
#include "views/Track.h"
#include "views/Trimmer.h"
#include "views/VideoTool.h"

using namespace model_kit;
using toolbox_kit::ToolboxTest;

namespace {

TEST_F(ToolboxTest, TheMediaToolFollowsTheAssetTypeOfTheSelectedClipUnderThePlayer) {
    // Without a selected clip under the player it is the video tool, for the scene type.
    movie->SetPlayerTime(50);
    EXPECT_TRUE(toolbox->GetMediaToolForClip(1)->IsKindOf(RUNTIME_CLASS(VideoTool)));
    EXPECT_EQ(toolbox->GetCurrentAssetType(), 2);
    struct Case {
        RefPtr<Asset> asset;
        int track;
        CRuntimeClass* tool;
    };
    const Case cases[] = {
        {RefPtr<Asset>(Transition::TransitionOfType(1, 0)), 0, RUNTIME_CLASS(TransitionTool)},
        {RefPtr<Asset>(GraphicAsset::GraphicAssetNamed("C:\\still.bmp")), 1, RUNTIME_CLASS(GraphicTool)},
        {RefPtr<Asset>(new WaveAsset("C:\\s.wav", 0, 300)), 3, RUNTIME_CLASS(AudioTool)},
        {RefPtr<Asset>(new MidiAsset("C:\\s.mid", 0, 300)), 4, RUNTIME_CLASS(AudioTool)},
        {RefPtr<Asset>(new CdAsset("CD", 300, "4a4d4120", 0, "Track 1")), 4, RUNTIME_CLASS(CdTool)},
    };
    for (const Case& c : cases) {
        RefPtr<Clip> clip = MakeClip(c.asset, c.track, 400, 50, false);
        Add(clip);
        SelectAt(IndexOf(clip), 420);
        Tool* tool = toolbox->GetMediaToolForClip(1);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->IsKindOf(c.tool)) << c.asset->GetType();
        EXPECT_EQ(toolbox->GetCurrentAssetType(), c.asset->GetType());
        Clips().RemoveAt(Clips().GetClips().Find(clip));
        Clips().LinkClips();
    }
    // A clip under the player that is not shown selected does not count.
    Select({});
    movie->SetPlayerTime(150);
    EXPECT_TRUE(toolbox->GetMediaToolForClip(1)->IsKindOf(RUNTIME_CLASS(VideoTool)));
}

TEST_F(ToolboxTest, SelectingOpeningAndClosingAreUndoableSteps) {
    Undoer& steps = undoer;
    OpenToolboxCommand().Execute(TRUE);
    EXPECT_TRUE(toolbox->IsWindowVisible());
    ASSERT_NE(toolbox->GetCurrentTool(), nullptr);
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(VideoTool)));
    EXPECT_TRUE(toolbox->GetButtons()->GetButton(0).GetCheck());

    SelectToolCommand(2).Execute(TRUE);
    EXPECT_EQ(toolbox->GetSelectedTool(), 2);
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(GraphicTool)));
    EXPECT_EQ(toolbox->GetCurrentToolType(), 3);
    EXPECT_TRUE(toolbox->GetButtons()->GetButton(2).GetCheck());
    EXPECT_FALSE(toolbox->GetButtons()->GetButton(0).GetCheck());
    EXPECT_EQ(std::string(SelectToolCommand(2).GetName()), std::string(LoadResString(50486)));

    // The fixed tools by their buttons' indices.
    const struct {
        int index;
        CRuntimeClass* tool;
    } fixed[] = {{5, RUNTIME_CLASS(CdTool)}, {4, RUNTIME_CLASS(MusicGeneratorTool)}, {6, RUNTIME_CLASS(FrameGrabberTool)}};
    for (const auto& f : fixed) {
        SelectToolCommand(f.index).Execute(TRUE);
        EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(f.tool)) << f.index;
        EXPECT_TRUE(toolbox->GetCurrentTool()->IsWindowVisible());
    }
    for (int i = 0; i < 3; i++)
        steps.Undo();
    EXPECT_EQ(toolbox->GetSelectedTool(), 2);
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(GraphicTool)));
    steps.Undo();
    EXPECT_EQ(toolbox->GetSelectedTool(), 0);
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(VideoTool)));

    // The selected index survives closing, and undo of the close opens on it again.
    SelectToolCommand(1).Execute(TRUE);
    CloseToolboxCommand().Execute(TRUE);
    EXPECT_EQ(toolbox->GetCurrentTool(), nullptr);
    EXPECT_FALSE(toolbox->IsWindowVisible());
    EXPECT_FALSE(view->m_bToolboxShown);
    steps.Undo();
    EXPECT_EQ(toolbox->GetSelectedTool(), 1);
    EXPECT_NE(toolbox->GetCurrentTool(), nullptr);
    EXPECT_TRUE(view->m_bToolboxShown);
    // Undo of the first opening closes the tool again.
    while (steps.GetUndoCount() > 1)
        steps.Undo();
    steps.Undo();
    EXPECT_EQ(toolbox->GetCurrentTool(), nullptr);

    // An index outside 0 to 6 shows no tool; its undo text is the command's own.
    toolbox->SelectTool(7, 0);
    EXPECT_EQ(toolbox->GetCurrentTool(), nullptr);
    EXPECT_EQ(SelectToolCommand(7).GetNameId(), 0u);
}

TEST_F(ToolboxTest, EachToolsMenuEntryOpensItsToolAndClosesItWhenOpen) {
    struct Probe : CCmdUI {
        BOOL enabled = -1, checked = -1;
        void Enable(BOOL on) override { enabled = on; }
        void SetCheck(int check) override { checked = check; }
    };
    auto update = [&](UINT id) {
        Probe probe;
        probe.m_nID = id;
        probe.DoUpdate(view.get(), FALSE);
        return probe;
    };
    const struct {
        UINT id;
        int index;
        CRuntimeClass* tool;
    } entries[] = {{33027, 1, RUNTIME_CLASS(VolumeChangerTool)}, {33024, 2, RUNTIME_CLASS(GraphicTool)},
                   {33025, 3, RUNTIME_CLASS(VoiceoverRecorderTool)}, {33029, 4, RUNTIME_CLASS(MusicGeneratorTool)},
                   {33026, 5, RUNTIME_CLASS(CdTool)}, {33023, 6, RUNTIME_CLASS(FrameGrabberTool)},
                   {33022, 0, RUNTIME_CLASS(VideoTool)}};
    // The editing tool needs a selected clip.
    EXPECT_FALSE(update(33022).enabled);
    SelectAt(0, 50);
    for (const auto& e : entries) {
        EXPECT_TRUE(update(e.id).enabled) << e.id;
        EXPECT_FALSE(update(e.id).checked) << e.id;
        const int steps = undoer.GetUndoCount();
        view->OnCmdMsg(e.id, CN_COMMAND, NULL, NULL);
        ASSERT_NE(toolbox->GetCurrentTool(), nullptr) << e.id;
        EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(e.tool)) << e.id;
        EXPECT_EQ(toolbox->GetSelectedTool(), e.index);
        EXPECT_TRUE(update(e.id).checked) << e.id;
        EXPECT_EQ(undoer.GetUndoCount(), steps + 1) << e.id;
    }
    // The open tool's entry closes the toolbox; undo opens it again.
    view->OnCmdMsg(33022, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(toolbox->GetCurrentTool(), nullptr);
    EXPECT_FALSE(update(33022).checked);
    undoer.Undo();
    EXPECT_NE(toolbox->GetCurrentTool(), nullptr);
    // Outside the edit mode the entries are off; 33028 is not a tool.
    app.m_nMode = 0;
    EXPECT_FALSE(update(33027).enabled);
    Probe other = update(33028);
    EXPECT_EQ(other.enabled, -1);
}

TEST_F(ToolboxTest, ReselectingTheCurrentToolOnlyRefreshesItAndTheMediaToolFollowsThePlayer) {
    toolbox->SelectTool(2, 0);
    Tool* graphic = toolbox->GetCurrentTool();
    GraphicTool* tool = DYNAMIC_DOWNCAST(GraphicTool, graphic);
    ASSERT_NE(tool, nullptr);
    GetSettings()->SetGraphicDuration(75);
    toolbox->SelectTool(2, 0);
    EXPECT_EQ(toolbox->GetCurrentTool(), graphic);
    EXPECT_EQ(tool->GetDurationCtrl().GetTime(), 75);  // refreshed from the settings

    // With index 0 the player moving onto a selected transition switches to the transition tool;
    // the buttons keep index 0. Not while a trim runs.
    toolbox->SelectTool(0, 0);
    RefPtr<Clip> transition = TransitionClip(1, 0, 90, 20);
    Add(transition);
    Select({static_cast<DWORD>(IndexOf(transition))});
    movie->SetPlayerTime(95);
    timeline->SetTrimming(TRUE);
    toolbox->RefreshCurrentTool();
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(VideoTool)));
    timeline->SetTrimming(FALSE);
    toolbox->RefreshCurrentTool();
    EXPECT_TRUE(toolbox->GetCurrentTool()->IsKindOf(RUNTIME_CLASS(TransitionTool)));
    EXPECT_EQ(toolbox->GetSelectedTool(), 0);
    EXPECT_TRUE(toolbox->GetButtons()->GetButton(0).GetCheck());
}

TEST_F(ToolboxTest, TheToolboxSlidesOpenAndClosedOnTheClock) {
    const CRect r(*layout->GetToolboxRect());
    const uint64_t start = plat::Clock::PeekMs();
    view->ShowToolbox(1, 1);
    const uint64_t opened = plat::Clock::PeekMs();
    EXPECT_GE(opened - start, 750u);
    CRect now;
    toolbox->GetWindowRect(&now);
    parent.ScreenToClient(&now);
    EXPECT_EQ(now, r);
    EXPECT_TRUE(toolbox->IsWindowVisible());
    EXPECT_TRUE(toolbox->HasOpenedBefore());
    EXPECT_EQ(toolbox->m_sounds.GetSize(), 0);  // the first opening is silent

    view->ShowToolbox(0, 1);
    EXPECT_GE(plat::Clock::PeekMs() - opened, 250u);
    EXPECT_FALSE(toolbox->IsWindowVisible());
    ASSERT_EQ(toolbox->m_sounds.GetSize(), 1);
    EXPECT_EQ(toolbox->m_sounds[0], "ToolboxClose.wav");

    view->ShowToolbox(1, 1);
    ASSERT_EQ(toolbox->m_sounds.GetSize(), 2);
    EXPECT_EQ(toolbox->m_sounds[1], "ToolboxOpen.wav");
    // Shown already: no second slide.
    view->ShowToolbox(1, 1);
    EXPECT_EQ(toolbox->m_sounds.GetSize(), 2);
    // Hidden without the slide: no sound either.
    view->ShowToolbox(0, 0);
    EXPECT_FALSE(toolbox->IsWindowVisible());
    EXPECT_EQ(toolbox->m_sounds.GetSize(), 2);
}

// The tool list of the second scene: 40 frames of source before it, its own 100, the rest after.
TEST_F(ToolboxTest, TheTrimmerToolCutsTheSourceIntoPartsAndTakesTypedDurationsWithinIt) {
    toolbox->SelectTool(0, 0);
    VideoTool* tool = DYNAMIC_DOWNCAST(VideoTool, toolbox->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    struct Part {
        int start, duration, selected;
    };
    auto parts = [&] {
        std::vector<Part> out;
        ClipList* list = tool->GetToolList();
        for (int i = 0; i < list->GetCount(); i++)
            out.push_back({static_cast<int>(list->GetAt(i)->GetStart()), static_cast<int>(list->GetAt(i)->GetDuration()),
                           list->GetAt(i)->IsSelected() ? 1 : 0});
        return out;
    };
    auto same = [](const std::vector<Part>& a, const std::vector<Part>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (a[i].start != b[i].start || a[i].duration != b[i].duration || a[i].selected != b[i].selected)
                return false;
        return true;
    };
    SelectAt(1, 130);
    toolbox->RefreshCurrentTool();
    ASSERT_EQ(tool->GetLoadedClip(), At(1));
    const int source = static_cast<int>(At(1)->GetSourceDuration());
    EXPECT_EQ(tool->GetInPoint(), 40);
    EXPECT_EQ(tool->GetOutPoint(), 140);
    EXPECT_EQ(tool->GetPosition(), 70);  // in point + 30 frames into the clip
    EXPECT_TRUE(same(parts(), {{0, 40, 0}, {40, 100, 1}, {140, source - 140, 0}}));
    // The first scene starts where its source starts: no part before it.
    SelectAt(0, 10);
    toolbox->RefreshCurrentTool();
    EXPECT_TRUE(same(parts(), {{0, 100, 1}, {100, source - 100, 0}}));
    // A clip that ends at the end of its source has no part after it.
    At(0)->SetDuration(source);
    toolbox->RefreshCurrentTool();
    EXPECT_TRUE(same(parts(), {{0, source, 1}}));
    At(0)->SetDuration(100);
    Clips().FixTimes(NULL, 1, 0, 0);

    // Typed durations: out of range or unchanged are ignored; another one is one trim step.
    SelectAt(1, 130);
    toolbox->RefreshCurrentTool();
    const int steps = undoer.GetUndoCount();
    for (int d : {0, -5, 100, source, source + 1})
        tool->SendMessage(WM_TIME_CHANGED, TrimmerTool::idDuration, d);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    EXPECT_EQ(At(1)->GetDuration(), 100);
    tool->SendMessage(WM_TIME_CHANGED, TrimmerTool::idDuration, 80);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(At(1)->GetDuration(), 80);
    EXPECT_EQ(tool->GetDuration(), 80);  // the tool followed the edit
    undoer.Undo();
    EXPECT_EQ(At(1)->GetDuration(), 100);

    // Showing a position beyond the source stops at its last frame, and the movie follows the clip.
    tool->ShowInPlayer(source + 50, FALSE);
    EXPECT_EQ(tool->GetPosition(), source - 1);
    EXPECT_EQ(GetPlayer()->GetPlayee(), tool->GetPlayee());
    EXPECT_EQ(movie->GetPlayerTime(), At(1)->GetEnd() - 1);
    tool->ShowInPlayer(50, FALSE);
    EXPECT_EQ(movie->GetPlayerTime(), At(1)->GetStart() + 10);
    tool->ShowInPlayer(10, FALSE);
    EXPECT_EQ(movie->GetPlayerTime(), At(1)->GetStart());
    // Reloading the same clip while the tool plays keeps the tool position.
    tool->Refresh();
    EXPECT_EQ(tool->GetPosition(), 10);
    // Closing the tool gives the player back to the movie.
    toolbox->CloseCurrentTool(0);
    EXPECT_EQ(GetPlayer()->GetPlayee(), movie->GetPlayee());
}

TEST_F(ToolboxTest, CaliperMarkersTrimLiveThroughTheTracksTrimmerAndRecordOneStep) {
    SelectAt(1, 130);
    toolbox->SelectTool(0, 0);
    VideoTool* tool = DYNAMIC_DOWNCAST(VideoTool, toolbox->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->GetLoadedClip(), At(1));
    Caliper& caliper = tool->GetCaliper();
    ASSERT_TRUE(caliper.GetSafeHwnd());
    const int steps = undoer.GetUndoCount();
    // Drag the in marker from 40 to 50 with the mouse on the caliper.
    CRect marker = caliper.GetStartRect();
    // A marker is taken by its handle above the track.
    CPoint from(marker.CenterPoint().x, (marker.top + std::min<LONG>(marker.bottom, caliper.GetTrackRect().top)) / 2);
    caliper.ClientToScreen(&from);
    const int dx = caliper.ValueToX(50) - caliper.ValueToX(40);
    plat::user::InjectMouseMove(from.x, from.y);
    plat::user::InjectMouseButton(0, true, from.x, from.y);
    plat::user::InjectMouseMove(from.x + dx, from.y);
    plat::user::PumpUntilIdle();
    // While dragging: the timeline trims, the movie clip changed live, nothing recorded yet.
    EXPECT_TRUE(timeline->IsTrimming());
    EXPECT_NE(tool->GetActiveTrimmer(), nullptr);
    const int live = static_cast<int>(At(1)->GetTrimStart() - At(1)->GetSourceStart());
    EXPECT_GT(live, 40);
    EXPECT_EQ(tool->GetLoadedClip(), At(1));  // the tool keeps its clip while the trim runs
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    plat::user::InjectMouseButton(0, false, from.x + dx, from.y);
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(timeline->IsTrimming());
    EXPECT_EQ(tool->GetActiveTrimmer(), nullptr);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(At(1)->GetTrimStart() - At(1)->GetSourceStart(), live);
    EXPECT_EQ(tool->GetInPoint(), live);
    undoer.Undo();
    EXPECT_EQ(At(1)->GetTrimStart() - At(1)->GetSourceStart(), 40);

    // The caliper's messages as the media tool reads them: an out marker dragged to the source's
    // end shows no live change, the end of the drag records the trim.
    tool->Refresh();
    const int source = static_cast<int>(tool->GetSourceDuration());
    const int end = static_cast<int>(At(1)->GetEnd());
    tool->SendMessage(WM_RANGE_POSITION, 3, source);  // not dragging: the drag's end
    EXPECT_EQ(At(1)->GetDuration(), source - 40);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    undoer.Undo();
    EXPECT_EQ(At(1)->GetEnd(), end);
    // Set-in and set-out at the position; the in point at or after one frame before the out point,
    // or the out point at or before the in point, are ignored.
    tool->Refresh();
    const int before = undoer.GetUndoCount();
    tool->SendMessage(WM_TIME_CHANGED, MediaTool::idInCounter, 139);
    tool->SendMessage(WM_TIME_CHANGED, MediaTool::idOutCounter, 40);
    EXPECT_EQ(undoer.GetUndoCount(), before);
    tool->SetPosition(60);
    tool->SendMessage(WM_COMMAND, MediaTool::idSetIn, 0);
    EXPECT_EQ(At(1)->GetTrimStart() - At(1)->GetSourceStart(), 60);
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
}

TEST_F(ToolboxTest, TheMediaToolsTransportPicksThePartUnderThePosition) {
    SelectAt(1, 130);
    toolbox->SelectTool(0, 0);
    VideoTool* tool = DYNAMIC_DOWNCAST(VideoTool, toolbox->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    const int source = static_cast<int>(tool->GetSourceDuration());
    // 1846 toggles between the start and the last frame of the source.
    tool->SetPosition(70);
    tool->SendMessage(WM_COMMAND, MediaTool::idToStartEnd, 0);
    EXPECT_EQ(tool->GetPosition(), 0);
    tool->SendMessage(WM_COMMAND, MediaTool::idToStartEnd, 0);
    EXPECT_EQ(tool->GetPosition(), source - 1);
    // 1847 goes to the in point, then to the out point.
    tool->SendMessage(WM_COMMAND, MediaTool::idInOut, 0);
    EXPECT_EQ(tool->GetPosition(), 40);
    tool->SendMessage(WM_COMMAND, MediaTool::idInOut, 0);
    EXPECT_EQ(tool->GetPosition(), 140);
    const struct {
        int position, start, selected;
    } cases[] = {
        {39, 40, 1},           // one frame before the in point: the clip from its start
        {10, 10, 0},           // inside the source before the clip
        {139, 140, 2},         // one frame before the out point: the part after the clip
        {source - 1, 0, 0},    // on the last frame of the source: from the beginning
        {90, 90, 1},
    };
    for (const auto& c : cases) {
        tool->SetPosition(c.position);
        EXPECT_EQ(tool->SelectPlayPart(), c.start) << c.position;
        ClipList* list = tool->GetToolList();
        for (int i = 0; i < list->GetCount(); i++) {
            EXPECT_EQ(list->GetAt(i)->IsSelected() != 0, i == c.selected) << c.position << " part " << i;
            EXPECT_EQ(list->GetAt(i)->IsHighlighted() != 0, i == c.selected) << c.position << " part " << i;
        }
    }
    // The preview loops the clip itself unless the position lies inside it.
    tool->SetPosition(10);
    EXPECT_EQ(tool->SelectPreviewPart(), 40);
    tool->SetPosition(100);
    EXPECT_EQ(tool->SelectPreviewPart(), 100);
}

TEST_F(ToolboxTest, SetButtonTipsAreTheMediaToolsOwnButTheVideoToolAsksTheToolBase) {
    GetSettings()->SetToolTips(TRUE);
    auto tip = [](Tool* tool, UINT id) {
        TOOLTIPTEXTA request = {};
        request.hdr.hwndFrom = tool->GetSafeHwnd();
        request.hdr.idFrom = reinterpret_cast<UINT_PTR>(tool->GetDlgItem(id)->GetSafeHwnd());
        request.hdr.code = TTN_NEEDTEXTA;
        request.uFlags = TTF_IDISHWND;
        tool->SendMessage(WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
        return std::string(request.szText);
    };
    AudioTool* audio = toolbox->GetAudioTool(1);
    VideoTool* video = toolbox->GetVideoTool(1);
    ASSERT_TRUE(audio && video && audio->GetSafeHwnd() && video->GetSafeHwnd());
    EXPECT_EQ(tip(audio, MediaTool::idSetIn), std::string(LoadResString(50691)));
    EXPECT_EQ(tip(audio, MediaTool::idSetOut), std::string(LoadResString(50692)));
    EXPECT_EQ(tip(audio, MediaTool::idPlay), std::string(LoadResString(1848)));
    // Kept as the video tool has it: its set buttons show the strings of their own ids.
    EXPECT_EQ(tip(video, MediaTool::idSetIn), std::string(LoadResString(1865)));
    EXPECT_EQ(tip(video, MediaTool::idSetOut), std::string(LoadResString(1866)));
    GetSettings()->SetToolTips(FALSE);
    EXPECT_EQ(tip(audio, MediaTool::idSetIn), "");
}

TEST_F(ToolboxTest, TheVideoToolShowsTheFirstAndLastFramesOfScenesOnly) {
    SelectAt(0, 10);
    toolbox->SelectTool(0, 0);
    VideoTool* tool = DYNAMIC_DOWNCAST(VideoTool, toolbox->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->GetFirstFrame().IsWindowVisible());
    EXPECT_TRUE(tool->GetLastFrame().IsWindowVisible());
    EXPECT_TRUE(tool->GetButton(MediaTool::idPlay).IsWindowEnabled());
    // A graphic clip loaded into the video tool clears it and hides both pictures.
    RefPtr<Clip> still = GraphicClip(1, 0, 50);
    Add(still);
    Select({static_cast<DWORD>(IndexOf(still))});
    tool->Refresh();
    EXPECT_EQ(tool->GetLoadedClip(), nullptr);
    EXPECT_FALSE(tool->GetFirstFrame().IsWindowVisible());
    EXPECT_FALSE(tool->GetLastFrame().IsWindowVisible());
    EXPECT_FALSE(tool->GetButton(MediaTool::idPlay).IsWindowEnabled());
}

TEST_F(ToolboxTest, TheGraphicToolMakesNewTitlesOrEditsTheTitleUnderThePlayer) {
    GetSettings()->SetGraphicDuration(125);
    toolbox->SelectTool(2, 0);
    GraphicTool* tool = DYNAMIC_DOWNCAST(GraphicTool, toolbox->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    // New-title state: the default still duration, at most two hours; both new buttons enabled.
    EXPECT_EQ(tool->GetDurationCtrl().GetTime(), 125);
    EXPECT_TRUE(tool->GetButton(GraphicTool::idNewTitle).IsWindowVisible());
    EXPECT_TRUE(tool->GetButton(GraphicTool::idNewTitle).IsWindowEnabled());
    EXPECT_TRUE(tool->GetButton(GraphicTool::idNewOverlayTitle).IsWindowEnabled());
    EXPECT_FALSE(tool->GetButton(GraphicTool::idEditTitle).IsWindowVisible());
    EXPECT_FALSE(tool->GetPicture().IsWindowVisible());
    const struct {
        int track, can;
    } tracks[] = {{0, 1}, {1, 1}, {3, 0}, {-1, 0}};
    for (const auto& t : tracks)
        EXPECT_EQ(NewTitleCommand(0, t.track, CString(), 50).CanDo(), t.can) << t.track;
    // Without the title designer pressing a new-title button changes nothing.
    const int steps = undoer.GetUndoCount();
    tool->SendMessage(WM_COMMAND, GraphicTool::idNewTitle, 0);
    EXPECT_EQ(undoer.GetUndoCount(), steps);

    // A title file the designer returned is inserted at the time on its track, and undone.
    CFile title;
    ASSERT_TRUE(title.Open("C:\\title.vtl", CFile::modeCreate | CFile::modeWrite));
    title.Write("vtl body", 8);
    title.Close();
    NewTitleCommand made(30, 1, "C:\\title.vtl", 60);
    made.Execute(TRUE);
    Clip* inserted = Clips().FindClipAt(40, 1, 3, 0);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetStart(), 30);
    EXPECT_EQ(inserted->GetDuration(), 60);
    EXPECT_EQ(std::string(made.GetName()), std::string(LoadResString(50442)));

    // The inserted title, shown selected under the player: the edit state, and the edit command
    // can be done only for a file that begins with the title tag.
    Select({static_cast<DWORD>(IndexOf(inserted))});
    movie->SetPlayerTime(40);
    tool->Refresh();
    EXPECT_EQ(tool->GetLoadedClip(), inserted);
    EXPECT_TRUE(tool->GetPicture().IsWindowVisible());
    EXPECT_FALSE(tool->GetCaption().IsWindowVisible());
    EXPECT_TRUE(tool->GetButton(GraphicTool::idEditTitle).IsWindowVisible());
    EXPECT_TRUE(tool->GetButton(GraphicTool::idEditTitle).IsWindowEnabled());
    EXPECT_FALSE(tool->GetButton(GraphicTool::idNewTitle).IsWindowVisible());
    EXPECT_TRUE(EditTitleCommand(40, 1, CString()).CanDo());
    EXPECT_FALSE(EditTitleCommand(40, 0, CString()).CanDo());  // no title on the video track
    // Deselected: back to the new-title state.
    Select({});
    tool->Refresh();
    EXPECT_EQ(tool->GetLoadedClip(), nullptr);
    EXPECT_TRUE(tool->GetButton(GraphicTool::idNewTitle).IsWindowVisible());
    EXPECT_FALSE(tool->GetButton(GraphicTool::idEditTitle).IsWindowVisible());

    // Loading the title and leaving its comment as it was made no step of its own.
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    undoer.Undo();  // the inserted title
    EXPECT_EQ(Clips().FindClipAt(40, 1, 3, 0), nullptr);
    // A picture that is not a title file cannot be edited as one.
    RefPtr<Clip> still = GraphicClip(1, 200, 50);
    Add(still);
    Select({static_cast<DWORD>(IndexOf(still))});
    EXPECT_FALSE(EditTitleCommand(210, 1, CString()).CanDo());
}

}  // namespace
