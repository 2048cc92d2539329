// The tape album: opening captured files with and without their scene files, detection on first
// open with its progress and cancel, every scene edit with its undo and the scene file rewritten
// after each, the capture feed's merging of short scenes, the tape list and the open command's
// undo; the scene-length dialog's range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../../model/tests/command_kit.h"
#include "../../shell/tests/settings_kit.h"
#include "capture/SceneDlg.h"
#include "capture/TapeAlbum.h"
#include "content/Library.h"
#include "content/MediaFile.h"
#include "kavlo/AviFixture.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "vfw.h"
#include "views/AlbumCommand.h"
#include "views/TapeAlbumOpenCommand.h"

using namespace model_kit;
namespace dialogs = plat::dialogs;

namespace {

constexpr int kSide = 16;  // pictures of 16 by 16 pixels: 2 by 2 signature cells

// A captured file of flat scenes: each entry is a scene's file frames; the scenes alternate
// between three levels of grey.
void WriteScenes(const std::string& linuxPath, const std::vector<int>& frames) {
    kavlo::test::AviFixtureStream video;
    video.rate = 15;
    video.format = kavlo::test::BitmapFormat(kSide, kSide, 24, BI_RGB);
    const int greys[3] = {200, 60, 140};
    for (size_t s = 0; s < frames.size(); s++)
        for (int i = 0; i < frames[s]; i++)
            video.chunks.push_back(std::vector<uint8_t>(kSide * kSide * 3, uint8_t(greys[s % 3])));
    const std::vector<uint8_t> bytes = kavlo::test::MakeAvi({video});
    std::ofstream(linuxPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class TapeAlbumTest : public CommandTest {
protected:
    TapeAlbumTest() : CommandTest(true) {
        Timecode::SetFramesPerSample(2);  // 30 frames a second: a file frame is two tape frames
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
        app.SetStartingUp(0);
        library = GetLibrary(0);
        library->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, *layout->GetLibraryRect(), NULL, 0);
        album = GetTapeAlbum();
        ::CreateDirectoryA("C:\\Video", NULL);
        dialogs::ResetDialogTesting();
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::DefaultButton);
    }
    // A progress dialog ends when its worker says so: the answer pumps messages until then (a grace
    // of time would not do, as virtual time runs on while the worker reads the clock).
    void LetProgressEnd() {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.action = [](HWND dialog) {
            MSG msg;
            while (::IsWindowVisible(dialog)) {
                if (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                    ::DispatchMessageA(&msg);
                else
                    ::MsgWaitForMultipleObjects(0, NULL, FALSE, INFINITE, QS_ALLINPUT);
            }
        };
        dialogs::PushAnswer(answer);
    }
    ~TapeAlbumTest() override {
        MediaFile::CloseShared();
        library->DestroyWindow();
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
        dialogs::ResetDialogTesting();
    }
    std::string Linux(const char* windowsName) { return root.Linux(std::string("drive_c/") + windowsName); }
    // A captured file with its scene file as capture leaves it: scenes of these lengths in
    // file frames.
    void Captured(const char* name, const std::vector<int>& frames) {
        WriteScenes(Linux((std::string("Video/") + name + ".avi").c_str()), frames);
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed(CString("C:\\Video\\") + name + ".avi", 0));
        RefPtr<ClipList> scenes(new ClipList);
        int start = 0;
        for (int f : frames) {
            scenes->AddTail(RefPtr<Clip>(new Clip(SceneAsset(tape, 2 * start, 2 * f), 0, 0)));
            start += f;
        }
        scenes->FixTimes(NULL, 0, 0, 0);
        tape->SetSceneList(scenes);
        ASSERT_EQ(tape->WriteSceneFile(), 1);
        tape->SetSceneList(NULL);
    }
    // The scenes (start, duration in tape frames) of the album, and of its scene file.
    std::vector<std::pair<int, int>> ListScenes(ClipList* list) {
        std::vector<std::pair<int, int>> out;
        for (POSITION pos = list->GetClips().GetHeadPosition(); pos;) {
            Clip* clip = list->GetClips().GetNext(pos);
            out.emplace_back(clip->GetScene()->GetClipStart().GetValue(), clip->GetScene()->GetDuration().GetValue());
        }
        return out;
    }
    std::vector<std::pair<int, int>> AlbumScenes() { return ListScenes(album->GetClipList()); }
    std::vector<std::pair<int, int>> FileScenes() {
        RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed(album->GetTapeName(), 0));
        if (!reader->ReadSceneFile())
            return {};
        auto out = ListScenes(reader->GetSceneList());
        reader->SetSceneList(NULL);
        return out;
    }
    void Select(std::initializer_list<int> indices) {
        CDWordArray array;
        for (int i : indices)
            array.Add(DWORD(i));
        album->GetClipList()->SelectIndices(array);
        album->GetClipList()->HighlightSelection();
    }
    // The player on the album at a position of its list.
    void PlayerAt(Timecode position) {
        GetPlayer()->SetPlayee(album->GetPlayee());
        album->GetPlayee()->SetPosition(position);
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& r : dialogs::RecordedDialogs())
            out.push_back(r.caption);
        return out;
    }

    std::unique_ptr<ScreenLayout> layout;
    Library* library = NULL;
    TapeAlbum* album = NULL;
};

using Scenes = std::vector<std::pair<int, int>>;

TEST_F(TapeAlbumTest, ACapturedFileOpensWithItsScenes) {
    Captured("holiday", {20, 30, 25});
    Captured("party", {40});
    EXPECT_EQ(album->OpenTape("C:\\Video\\holiday.avi"), 1);
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 40}, {40, 60}, {100, 50}}));
    EXPECT_EQ(settings->GetCapturedVideoFile(), "C:\\Video\\holiday.avi");
    EXPECT_EQ(album->GetTapeText(), "holiday");
    // The player plays the whole album from its start.
    EXPECT_EQ(GetPlayer()->GetPlayee(), album->GetPlayee());
    EXPECT_FALSE(album->GetPlayee()->GetPlaySelection());
    // The tape list holds the captured files of the folder, each with a scene file.
    ASSERT_TRUE(album->GetTapeList().GetSafeHwnd());
    EXPECT_EQ(album->GetTapeList().GetCount(), 2);
    EXPECT_EQ(album->GetTapeFiles().GetSize(), 2);
    CString shown;
    album->GetTapeList().GetLBText(album->GetTapeList().GetCurSel(), shown);
    EXPECT_EQ(shown, "holiday");
    // In capture mode the label stands in place of the list and the browse button.
    album->ShowTapeControls(FALSE);
    EXPECT_FALSE(album->GetTapeList().IsWindowVisible());
    EXPECT_TRUE(album->GetLabel().IsWindowVisible());
    album->ShowTapeControls(TRUE);
    EXPECT_TRUE(album->GetBrowseButton().IsWindowVisible());
}

TEST_F(TapeAlbumTest, AFileWithoutItsSceneFileFallsBackToTheSettingsTape) {
    Captured("holiday", {20, 30});
    ASSERT_EQ(album->OpenTape("C:\\Video\\holiday.avi"), 1);
    WriteScenes(Linux("Video/other.avi"), {10, 10});
    EXPECT_EQ(album->OpenTape("C:\\Video\\other.avi"), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{std::string(LoadResString(50400))}));
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\holiday.avi");
    EXPECT_EQ(AlbumScenes().size(), 2u);
    // While starting up nothing is said; a file that is no video at all falls back silently.
    app.SetStartingUp(1);
    EXPECT_EQ(album->OpenTape("C:\\Video\\other.avi"), 0);
    app.SetStartingUp(0);
    std::ofstream(Linux("Video/text.avi")) << "no video";
    EXPECT_EQ(album->OpenTape("C:\\Video\\text.avi"), 0);
    EXPECT_EQ(Boxes().size(), 1u);
    // With no usable setting there is no tape at all.
    settings->SetCapturedVideoFile("");
    EXPECT_EQ(album->OpenTape(""), 0);
    EXPECT_EQ(album->GetCurrentTape(), nullptr);
    EXPECT_EQ(album->GetTapeText(), LoadResString(50214));
}

TEST_F(TapeAlbumTest, ASceneFileThatCannotBeReadIsDetectedAgain) {
    WriteScenes(Linux("Video/fresh.avi"), {20, 30, 25});
    std::ofstream(Linux("Video/fresh.scn"));  // empty
    LetProgressEnd();
    EXPECT_EQ(album->OpenTape("C:\\Video\\fresh.avi"), 1);
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 40}, {40, 60}, {100, 50}}));
    EXPECT_EQ(FileScenes(), AlbumScenes());
    EXPECT_EQ(settings->GetCapturedVideoFile(), "C:\\Video\\fresh.avi");
    ASSERT_FALSE(dialogs::RecordedDialogs().empty());
    EXPECT_EQ(dialogs::RecordedDialogs().back().caption, std::string(LoadResString(50344)));

    // A file too short for the detector to report a cut (two frames) is one scene.
    WriteScenes(Linux("Video/short.avi"), {2});
    std::ofstream(Linux("Video/short.scn"));
    LetProgressEnd();
    EXPECT_EQ(album->OpenTape("C:\\Video\\short.avi"), 1);
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 4}}));
    EXPECT_EQ(FileScenes(), AlbumScenes());
}

// Cancelling the detection leaves the album empty and the setting empty, so the next start opens
// no tape.
TEST_F(TapeAlbumTest, CancellingTheDetectionLeavesTheSettingEmpty) {
    // Long enough that the cancel comes first.
    WriteScenes(Linux("Video/long.avi"), {30000});
    std::ofstream(Linux("Video/long.scn"));
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.button = IDCANCEL;
    answer.action = [](HWND dialog) {
        // The worker is running once its progress arrives.
        for (int i = 0; i < 1000000; i++) {
            MSG msg;
            while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            if (::SendDlgItemMessageA(dialog, 1300, PBM_GETPOS, 0, 0) > 0)
                return;
            ::Sleep(1);
        }
    };
    dialogs::PushAnswer(answer);
    album->OpenTape("C:\\Video\\long.avi");
    EXPECT_EQ(album->GetClipList()->GetCount(), 0);
    // The setting names no file (it keeps a folder), so the next start opens no tape.
    EXPECT_EQ(PathToFileName(settings->GetCapturedVideoFile()), "");
    EXPECT_EQ(FileScenes(), Scenes{});
}

// The browse button opens only files that have a scene file: another (a file not captured here)
// is refused with message 50500, gets no scene file, and the fallback tape (the last one opened)
// is shown; a file with its scene file opens.
TEST_F(TapeAlbumTest, BrowsingToAFileWithoutASceneFileShowsTheMessageAndTheFallbackTape) {
    Captured("holiday", {20, 30});
    Captured("birthday", {10, 10});
    ASSERT_EQ(album->OpenTape("C:\\Video\\holiday.avi"), 1);
    WriteScenes(Linux("Video/foreign.avi"), {20, 20});
    const std::string foreign = "C:\\Video\\foreign.avi";
    dialogs::PushFileAnswer(foreign);
    dialogs::ScriptedAnswer look;
    look.kind = dialogs::DialogKind::Dialog;
    look.button = 0;
    look.action = [](HWND box) {
        ::RedrawWindow(box, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        plat::user::PumpUntilIdle();
        RECT rect;
        ::GetWindowRect(box, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tape_album_no_scene_file"), &rect);
    };
    dialogs::PushAnswer(look);
    std::vector<std::string> shown;
    settings_kit::AnswerKeepingTexts(IDOK, &shown);
    album->SendMessage(WM_COMMAND, MAKEWPARAM(1209, BN_CLICKED), LPARAM(album->GetBrowseButton().GetSafeHwnd()));
    CString text;
    text.Format(LoadResString(50500), foreign.c_str());
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::string(text)), shown.end());
    EXPECT_EQ(Boxes().back(), std::string(LoadResString(50400)));
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\holiday.avi");
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 40}, {40, 60}}));
    EXPECT_FALSE(std::ifstream(Linux("Video/foreign.scn")).good());
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);

    dialogs::PushFileAnswer("C:\\Video\\birthday.avi");
    album->SendMessage(WM_COMMAND, MAKEWPARAM(1209, BN_CLICKED), LPARAM(album->GetBrowseButton().GetSafeHwnd()));
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\birthday.avi");
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 20}, {20, 20}}));
}

TEST_F(TapeAlbumTest, SceneEditsUndoAndRewriteTheSceneFile) {
    // 30 frames a second: 25 s, 9 s, 4 s, 4 s, 4 s and 6 s scenes.
    Captured("edits", {375, 135, 60, 60, 60, 90});
    ASSERT_EQ(album->OpenTape("C:\\Video\\edits.avi"), 1);
    const Scenes original = AlbumScenes();
    struct Case {
        const char* what;
        std::function<void()> run;
        Scenes after;
    };
    const Case cases[] = {
        {"subdivide by 10 s: 25 s gives 10 and 15, 9 s stays",
         [&] {
             Select({0, 1});
             SubdivideScenesCommand(Timecode(10, 0)).Execute(TRUE);
         },
         {{0, 300}, {300, 450}, {750, 270}, {1020, 120}, {1140, 120}, {1260, 120}, {1380, 180}}},
        {"combine three neighbours, a lone selected scene stays",
         [&] {
             Select({2, 3, 4, 0});
             CombineScenesCommand().Execute(TRUE);
         },
         {{0, 750}, {750, 270}, {1020, 360}, {1380, 180}}},
        {"split at the player",
         [&] {
             Select({1});
             PlayerAt(750 + 100);
             SplitSceneCommand().Execute(TRUE);
         },
         {{0, 750}, {750, 100}, {850, 170}, {1020, 120}, {1140, 120}, {1260, 120}, {1380, 180}}},
        {"split on the first frame of a scene does nothing",
         [&] {
             Select({1});
             PlayerAt(750);
             SplitSceneCommand().Execute(TRUE);
         },
         original},
    };
    for (const Case& c : cases) {
        album->GetClipList()->ClearSelection();
        c.run();
        EXPECT_EQ(AlbumScenes(), c.after) << c.what;
        EXPECT_EQ(FileScenes(), c.after) << c.what;
        undoer.Undo();
        EXPECT_EQ(AlbumScenes(), original) << c.what;
        EXPECT_EQ(FileScenes(), original) << c.what;
    }

    // A thumbnail at the player's position, rewritten and undone.
    album->GetClipList()->ClearSelection();
    Select({2});
    PlayerAt(1020 + 33);
    SetAlbumThumbnailCommand().Execute(TRUE);
    EXPECT_EQ(album->GetClipList()->GetAt(2)->GetPiconOffset(), 33);
    {
        RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed(album->GetTapeName(), 0));
        ASSERT_TRUE(reader->ReadSceneFile());
        EXPECT_EQ(reader->GetSceneList()->GetAt(2)->GetPiconOffset(), 33);
        reader->SetSceneList(NULL);
    }
    undoer.Undo();
    EXPECT_EQ(album->GetClipList()->GetAt(2)->GetPiconOffset(), 0);
}

// Re-detecting a scene whose segments are 5 s, 0.4 s and 3 s (in file frames at 15 a second:
// 75, 6 and 45) gives scenes of 5.4 s and 3 s.
TEST_F(TapeAlbumTest, ReDetectionJoinsSegmentsShorterThanASecond) {
    WriteScenes(Linux("Video/re.avi"), {75, 6, 45});
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\Video\\re.avi", 0));
    RefPtr<ClipList> one(new ClipList);
    one->AddTail(RefPtr<Clip>(new Clip(SceneAsset(tape, 0, 2 * 126), 0, 0)));
    tape->SetSceneList(one);
    ASSERT_EQ(tape->WriteSceneFile(), 1);
    tape->SetSceneList(NULL);
    ASSERT_EQ(album->OpenTape("C:\\Video\\re.avi"), 1);
    LetProgressEnd();
    Select({0});
    DetectScenesCommand().Execute(TRUE);
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 162}, {162, 90}}));
    EXPECT_EQ(FileScenes(), AlbumScenes());
    undoer.Undo();
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 252}}));
}

TEST_F(TapeAlbumTest, OpeningAnotherTapeIsUndone) {
    Captured("one", {20});
    Captured("two", {10, 10});
    ASSERT_EQ(album->OpenTape("C:\\Video\\one.avi"), 1);
    TapeAlbumOpenCommand("C:\\Video\\two.avi").Execute(TRUE);
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\two.avi");
    EXPECT_EQ(AlbumScenes().size(), 2u);
    undoer.Undo();
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\one.avi");
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 40}}));
}

// During capture a scene change at most a second after the one before takes the place of the
// scene that one started; the scene before that is extended to the new change.
TEST_F(TapeAlbumTest, TheCaptureFeedMergesShortScenes) {
    WriteScenes(Linux("Video/cap.avi"), {300});
    album->PrepareForCapture("C:\\Video\\cap.avi");
    EXPECT_EQ(album->GetTapeText(), "cap");
    album->SetCaptureTapeStart(500);
    Dib picture(160, 120, 24);
    picture.Set(0x808080);
    // Samples 0, 100, 110 and 200: the change at 110 comes 20 frames after the one at 100, whose
    // scene goes; the first scene reaches 110 instead.
    for (int sample : {0, 100, 110, 200})
        album->AddCapturedScene(picture, sample);
    EXPECT_EQ(AlbumScenes(), (Scenes{{0, 220}, {220, 180}, {400, 30}}));
    ASSERT_TRUE(album->GetClipList()->GetAt(0)->HasPicon());
    album->FinishCapture();
    // The last scene reaches the file's end.
    EXPECT_EQ(AlbumScenes().back(), (std::pair<int, int>{400, 200}));
    EXPECT_EQ(FileScenes(), AlbumScenes());
    EXPECT_EQ(album->GetCaptureState(), TapeAlbum::captureFinished);
    album->RestoreAfterCapture();
    EXPECT_EQ(album->GetCaptureState(), TapeAlbum::captureNone);
    EXPECT_EQ(album->GetTapeStart(), 500);
}

TEST_F(TapeAlbumTest, TheSceneLengthIsOneToAThousandSeconds) {
    struct Case {
        const char* typed;
        int result;
        int length;
    } cases[] = {{"25", IDOK, 25}, {"0", IDCANCEL, 1}, {"1001", IDCANCEL, 1}, {"1000", IDOK, 1000}};
    for (const Case& c : cases) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.action = [&](HWND dialog) { ::SetDlgItemTextA(dialog, SceneDlg::kLengthId, c.typed); };
        dialogs::PushAnswer(answer);
        SceneDlg dialog;
        EXPECT_EQ(dialog.DoModal(), c.result) << c.typed;
        if (c.result == IDOK)
            EXPECT_EQ(dialog.m_nLength, c.length) << c.typed;
    }
    // Each refusal said why, in the framework's range message, and kept the dialog open.
    int ranges = 0;
    for (const auto& r : dialogs::RecordedDialogs())
        ranges += r.kind == dialogs::DialogKind::MessageBox;
    EXPECT_GE(ranges, 2);
}

}  // namespace
