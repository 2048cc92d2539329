// Voice-over in the running editor on the held clock: the tool's record button prepares, counts
// down with its three pictures and records the simulated microphone while the movie plays; the
// stop puts the recording on the sound-effect track where recording began, as long as the movie
// played or the file, whichever is shorter; two undos take the clip out and leave the recorder
// idle; a recording stops by itself at a sound effect and at the movie's end. Under Xvfb the tool
// is photographed recording and the movie with its new clip.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app_kit.h"
#include "../../model/tests/cliplist_kit.h"
#include "audio/VoiceoverRecorder.h"
#include "audio/VoiceoverRecorderTool.h"
#include "audio/WaveAsset.h"
#include "audio/WaveformData.h"
#include "kavlo/AviFixture.h"
#include "kavlo/WaveFixture.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/Clock.h"
#include "plat/DisplayTesting.h"
#include "plat/Paths.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorView.h"
#include "vfw.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

class VoiceoverWindowTest : public AppTest {
protected:
    void TearDown() override { StopOnBench(); }
    // A scene of a long test picture, and a sound effect at a place when asked.
    void MakeMovie(int length, int effectAt = -1) {
        WriteTestScene();
        ClipList& clips = *Movie::GetCurrentClipList();
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
        clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 400), 0, 0, length));
        if (effectAt >= 0) {
            std::vector<uint8_t> pcm(22050 * 2 * 4, 0);
            ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/fx.wav"), kavlo::test::MakeWave(1, 22050, 16, pcm)));
            RefPtr<Asset> fx(WaveAsset::WaveAssetOfFile("C:\\fx.wav"));
            clips.AddTail(model_kit::MakeClip(fx, 3, effectAt, 30, true));
        }
        ShowOnTimeline(length * 5 / 4);
    }
    VoiceoverRecorderTool* OpenTool() {
        ZandorView::Get()->ShowToolbox(1, 0);
        Toolbox* toolbox = GetToolbox(0);
        toolbox->SelectTool(Toolbox::toolVoiceoverRecorder, 0);
        plat::user::PumpUntilIdle();
        return toolbox->GetVoiceoverRecorderTool(0);
    }
    void MoveTo(int frame) {
        Player* player = GetPlayer();
        player->SetPlayee(Movie::GetCurrent()->GetPlayee());
        player->SetPosition(Timecode(frame));
        plat::user::PumpUntilIdle();
    }
    static void PressRecord(VoiceoverRecorderTool* tool) {
        tool->SendMessage(WM_COMMAND, MAKEWPARAM(VoiceoverRecorderTool::idRecord, BN_CLICKED),
                          reinterpret_cast<LPARAM>(tool->GetRecordButton().GetSafeHwnd()));
    }
    // The sound-effect clips of the movie.
    static std::vector<Clip*> Effects() {
        std::vector<Clip*> out;
        ClipList& clips = *Movie::GetCurrentClipList();
        for (int i = 0; i < clips.GetCount(); i++)
            if (clips.GetAt(i)->GetTrack() == VoiceoverRecorder::kTrack)
                out.push_back(clips.GetAt(i));
        return out;
    }
    // The pixels of the tool's lamp, as shown and as a picture would show them.
    static std::vector<COLORREF> Shown(VoiceoverRecorderTool* tool) {
        const CRect lamp = tool->GetLampRect();
        std::vector<COLORREF> out;
        for (int y = lamp.top; y < lamp.bottom; y += 4)
            for (int x = lamp.left; x < lamp.right; x += 4)
                out.push_back(WindowPixel(tool->GetSafeHwnd(), CPoint(x, y)) & 0xFFFFFF);
        return out;
    }
    static std::vector<COLORREF> Picture(VoiceoverRecorderTool* tool, const char* name) {
        Dib picture;
        EXPECT_TRUE(picture.LoadResource(name));
        const CRect lamp = tool->GetLampRect();
        CClientDC screen(tool);
        CDC memory;
        memory.CreateCompatibleDC(&screen);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&screen, lamp.Width(), lamp.Height());
        CBitmap* old = memory.SelectObject(&bitmap);
        CRect all(0, 0, lamp.Width(), lamp.Height());
        picture.Draw(&memory, &all);
        std::vector<COLORREF> out;
        for (int y = 0; y < lamp.Height(); y += 4)
            for (int x = 0; x < lamp.Width(); x += 4)
                out.push_back(memory.GetPixel(x, y) & 0xFFFFFF);
        memory.SelectObject(old);
        return out;
    }
    static int Loudest(const CString& file) {
        AVIFileInit();
        PAVIFILE avi = nullptr;
        PAVISTREAM stream = nullptr;
        int loudest = -1;
        if (AVIFileOpenA(&avi, file, OF_READ, nullptr) == 0 && AVIFileGetStream(avi, &stream, streamtypeAUDIO, 0) == 0) {
            std::vector<int16_t> pcm(size_t(AVIStreamLength(stream)));
            LONG bytes = 0;
            AVIStreamRead(stream, 0, LONG(pcm.size()), pcm.data(), LONG(pcm.size() * 2), &bytes, nullptr);
            loudest = 0;
            for (int16_t v : pcm)
                loudest = std::max(loudest, std::abs(int(v)));
        }
        if (stream)
            AVIStreamRelease(stream);
        if (avi)
            AVIFileRelease(avi);
        AVIFileExit();
        return loudest;
    }
    CRect Whole() const {
        CRect whole;
        app->GetMainFrame()->GetWindowRect(&whole);
        return whole;
    }

};

TEST_F(VoiceoverWindowTest, ARecordingLandsWhereItBeganTwoUndosTakeItAllBackAndTwoRedosPutItBack) {
    ASSERT_TRUE(StartOnBench(false));
    MakeMovie(300);
    VoiceoverRecorderTool* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    ASSERT_NE(recorder, nullptr);
    Player* player = GetPlayer();
    MoveTo(20);
    const auto before = model_kit::State(*Movie::GetCurrentClipList());
    CStateCmdUI ui;
    ui.Reset(VoiceoverRecorder::idVoiceover);
    ui.DoUpdate(recorder, FALSE);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 0);

    // The record button: the countdown holds the editor for its two and a half seconds, and the
    // same press has the recording running while the movie plays, so that no menu or undo comes
    // between.
    const uint64_t pressed = plat::Clock::PeekMs();
    PressRecord(tool);
    EXPECT_GE(plat::Clock::PeekMs() - pressed, 2500u);
    EXPECT_FALSE(tool->IsCountingDown());
    ASSERT_EQ(recorder->GetState(), VoiceoverRecorder::stateRecording);
    EXPECT_EQ(VoiceoverRecorder::GetPlayerMode(), VoiceoverRecorder::modeRecording);
    EXPECT_EQ(Shown(tool), Picture(tool, "TOOL_VOICEOVER_RECORDING_ON")) << "the lamp in place of the count";
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(recorder->GetStartPosition(), 20);
    ui.Reset(VoiceoverRecorder::idRecord);
    ui.DoUpdate(recorder, FALSE);
    EXPECT_EQ(ui.m_nCheck, 1);
    ui.Reset(VoiceoverRecorder::idStop);
    ui.DoUpdate(recorder, FALSE);
    EXPECT_TRUE(ui.m_bEnabled);
    ASSERT_TRUE(PumpUntil([&] { return player->GetPosition() >= 80; }));

    // Stopped with the button: the clip from where recording began, as long as the movie played
    // (one frame more) unless the file is shorter. The player stops at once (a frame or two on).
    const CString file = recorder->GetFileName();
    const int played = player->GetPosition().GetValue() - 20 + 1;
    PressRecord(tool);
    EXPECT_EQ(recorder->GetState(), VoiceoverRecorder::stateIdle);
    EXPECT_EQ(VoiceoverRecorder::GetPlayerMode(), VoiceoverRecorder::modePreview);
    std::vector<Clip*> effects = Effects();
    ASSERT_EQ(effects.size(), 1u);
    Clip* clip = effects[0];
    EXPECT_EQ(clip->GetStart(), 20);
    const int length = clip->GetDuration().GetValue(), fileLength = clip->GetAsset()->GetDuration().GetValue();
    EXPECT_LE(length, fileLength);
    EXPECT_TRUE(length == fileLength || (length >= played && length <= played + 2)) << length << " " << played;
    EXPECT_GE(length, 55);
    EXPECT_EQ(clip->GetAsset()->GetFileName(), file);
    const std::string path = plat::ToLinuxPath(std::string(file));
    auto probe = kavlo::test::ProbeStream(path, "a:0");
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["codec_name"], "pcm_s16le");
    EXPECT_EQ(probe["sample_rate"], std::to_string(GetSettings()->GetVoiceoverRate()));
    EXPECT_EQ(probe["channels"], std::to_string(GetSettings()->GetVoiceoverChannels()));
    EXPECT_GT(Loudest(file), 1000) << "the microphone's tone";

    Undoer* undoer = app->m_pUndoer;
    const auto recorded = model_kit::Times(*Movie::GetCurrentClipList());
    undoer->Undo();
    EXPECT_TRUE(Effects().empty());
    undoer->Undo();
    EXPECT_EQ(recorder->GetState(), VoiceoverRecorder::stateIdle);
    EXPECT_EQ(model_kit::State(*Movie::GetCurrentClipList()), before);

    // Redone, both steps bring back the recording that was made, the same clip of the same file,
    // without a countdown or a recording of their own.
    const uint64_t redone = plat::Clock::PeekMs();
    undoer->Redo();
    EXPECT_EQ(recorder->GetState(), VoiceoverRecorder::stateIdle);
    EXPECT_LT(plat::Clock::PeekMs() - redone, 2500u) << "no countdown";
    EXPECT_TRUE(Effects().empty());
    undoer->Redo();
    EXPECT_EQ(recorder->GetState(), VoiceoverRecorder::stateIdle);
    EXPECT_EQ(recorder->GetFileName(), file) << "no new recording";
    EXPECT_EQ(model_kit::Times(*Movie::GetCurrentClipList()), recorded);
    effects = Effects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->GetAsset()->GetFileName(), file);
    EXPECT_EQ(effects[0]->GetStart(), 20);
    EXPECT_EQ(effects[0]->GetDuration().GetValue(), length);
    // And undone again.
    undoer->Undo();
    EXPECT_TRUE(Effects().empty());
}

TEST_F(VoiceoverWindowTest, ARecordingStopsByItselfAtASoundEffectAndAtTheEnd) {
    ASSERT_TRUE(StartOnBench(false));
    MakeMovie(120, 60);
    VoiceoverRecorderTool* tool = OpenTool();
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    const int fps = Timecode::GetFramesPerSecond();
    // Over the sound effect the button cannot start a recording.
    MoveTo(70);
    tool->Refresh();
    EXPECT_FALSE(tool->GetRecordButton().IsWindowEnabled());
    MoveTo(10);
    tool->Refresh();
    EXPECT_TRUE(tool->GetRecordButton().IsWindowEnabled());
    Player* player = GetPlayer();
    for (int from : {10, 95}) {
        SCOPED_TRACE(from);
        MoveTo(from);
        PressRecord(tool);
        ASSERT_EQ(recorder->GetState(), VoiceoverRecorder::stateRecording);
        // The tick that finds the sound effect's start, or the last frame, waits half a second
        // with the editor and stops. Here the tool's own ticks are held back for one sent once
        // the player is there.
        const int reached = from == 10 ? 60 : 119;
        tool->KillTimer(VoiceoverRecorderTool::kTimerId);
        ASSERT_TRUE(PumpUntil([&] { return player->GetPosition() >= reached; }));
        const uint64_t seen = plat::Clock::PeekMs();
        tool->SendMessage(WM_TIMER, VoiceoverRecorderTool::kTimerId);
        EXPECT_GE(plat::Clock::PeekMs() - seen, 500u);
        EXPECT_EQ(recorder->GetState(), VoiceoverRecorder::stateIdle);
        tool->SetTimer(VoiceoverRecorderTool::kTimerId, 100, NULL);
        // The clip ends where the recording stopped (at the sound effect, which keeps its place).
        Clip* clip = NULL;
        for (Clip* effect : Effects())
            if (effect->GetStart() == from)
                clip = effect;
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->GetEnd(), reached - 2);
        EXPECT_LE(clip->GetEnd(), reached + fps + 2);
    }
}

TEST_F(VoiceoverWindowTest, TheToolRecordingAndTheNewClipOnTheScreen) {
    if (!StartOnBench(true))
        GTEST_SKIP() << "Xvfb is not installed";
    MakeMovie(300);
    VoiceoverRecorderTool* tool = OpenTool();
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    Player* player = GetPlayer();
    MoveTo(30);
    PressRecord(tool);
    ASSERT_TRUE(PumpUntil([&] { return recorder->GetState() == VoiceoverRecorder::stateRecording; }));
    ASSERT_TRUE(PumpUntil([&] {
        return player->GetPosition() >= 60 && tool->GetLampShown() == VoiceoverRecorderTool::lampRecordingOn;
    }));
    EXPECT_TRUE(tool->GetRecordButton().GetCheck());
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("voiceover_recording"), &whole));
    ASSERT_TRUE(PumpUntil([&] { return player->GetPosition() >= 120; }));
    PressRecord(tool);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_FALSE(tool->GetRecordButton().GetCheck());
    EXPECT_EQ(tool->GetLampShown(), VoiceoverRecorderTool::lampRecordingOff);
    // The new clip shows its sound once the time line's builder has computed it: the pen of a
    // highlighted clip crosses the box's middle, around the envelope, where the box alone is not.
    // The builder's worker marks the waveform ready before it asks for the row's repaint, so the
    // test waits for the pen itself: a worker held up between the two on a busy machine leaves
    // the row unpainted for a while after the waveform is ready.
    Clip* clip = Effects()[0];
    ASSERT_TRUE(clip->HasWaveformData());
    ASSERT_TRUE(PumpUntil([&] { return clip->GetWaveform()->GetState() == WaveformData::stateReady; }))
        << "the waveform computed";
    Track* row = GetMovieWnd()->GetTimeline()->GetTrack(3);
    CRect box;
    row->GetClientRect(&box);
    const int x = GetMovieWnd()->GetTimeline()->TimeToX(clip->GetStart() + clip->GetDuration() / 2);
    ScreenLayout* layout = GetScreenLayout();
    const COLORREF pen = layout->GetVideoTrackColor2() & 0xFFFFFF;
    auto drawn = [&] {
        int count = 0;
        for (int y = box.top; y < box.bottom; y++)
            count += (WindowPixel(row->GetSafeHwnd(), CPoint(x, y)) & 0xFFFFFF) == pen;
        return count;
    };
    // A repaint comes within moments of the waveform; a thousand rounds (ten seconds of real time
    // at the least) end well before the test program's limit.
    EXPECT_TRUE(PumpUntil([&] { return drawn() >= 2; }, 1000))
        << "the waveform's pen in the middle of the clip never came (" << drawn() << " pixels of it)";
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("voiceover_clip"), &whole));
}

}  // namespace
