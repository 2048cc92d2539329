// The movie that comes out is the movie the user made, on a private X server in a freshly laid-out
// root: two scenes captured from the camcorder's tape, a title typed in the title designer with
// its second word made bold, italic and underlined, a wipe into a still as the last clip, and music
// running past the still. Made into a file, read back with ffprobe and ffmpeg: pictures and sound
// as long as the movie, the size the panel announced, and each clip's pictures against its
// source: the scenes' the captured pictures of the tape frames due, the title's letters all inked,
// the still's the still's. Made onto the record deck's tape, each clip of the movie as laid out for
// making against its source the same way, with no frame left unrecorded. Each step is kept as a
// picture.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window_kit.h"
#include "designer_kit.h"
#include "movie_file_kit.h"
#include "../../content/tests/standin_setting.h"
#include "../../output/tests/tape_kit.h"
#include "VexaLink.h"
#include "capture/Camcorder.h"
#include "capture/HardwareManager.h"
#include "capture/Capturer.h"
#include "capture/TapeAlbum.h"
#include "content/GraphicAlbum.h"
#include "content/Library.h"
#include "content/MusicGeneratorTool.h"
#include "content/SonicAsset.h"
#include "content/Transition.h"
#include "content/TransitionAlbum.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "output/Conformer.h"
#include "output/FileConformer.h"
#include "output/TapeConformer.h"
#include "output/TapeMaker.h"
#include "shell/Settings.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "views/ClipSnapshot.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;
using kavlo::test::CommandOutput;

namespace {

// ---- the title designer, as the user works it on the display: the shared designer kit ----------

using designer_kit::ClickDesigner;
using designer_kit::FindDesignerPicture;
using designer_kit::LinkStatus;
using designer_kit::PressOnDesigner;
using designer_kit::SteadyDesignerScreen;
using designer_kit::TypeIntoDesigner;

// ---- pictures -----------------------------------------------------------------------------------

using movie_file_kit::Rgb;

// An RGB picture read from a file through ffmpeg, at the file's size.
Rgb ReadPicture(const std::string& path, const std::string& select = "") {
    Rgb picture;
    const std::string size = CommandOutput("ffprobe -v error -select_streams v -show_entries stream=width,height -of "
                                           "csv=p=0 '" + path + "' 2>&1");
    if (std::sscanf(size.c_str(), "%d,%d", &picture.width, &picture.height) != 2)
        return picture;
    picture.bytes = CommandOutput("ffmpeg -v error -i '" + path + "' " + select +
                                  "-frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    if (picture.bytes.size() != static_cast<size_t>(picture.width) * picture.height * 3)
        picture.width = picture.height = 0;
    return picture;
}

// The words of a title: where `with` differs from `without` (the same picture without the title;
// its lines below `with`'s are left out: the tape's frames are taller than an NTSC picture) is ink. The rows part into lines of text where no ink is; rows in which one run of ink is as long
// as the longest (an underline) are left out of the columns, which part into words where the gaps
// are wider than a third of the line's height. A letter without ink leaves such a gap inside its
// word. Answers each word's line and column range.
struct Word {
    int line, left, right;
    long ink = 0;  // its pixels of ink, the underline's left out
};

std::vector<Word> Words(const Rgb& with, const Rgb& without) {
    std::vector<Word> words;
    if (!with.width || with.width != without.width || with.height > without.height)
        return words;
    auto ink = [&](int x, int y) {
        const uint8_t *a = with.At(x, y), *b = without.At(x, y);
        return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) > 48;
    };
    // Each row's longest run of ink; the widest run of all is the longest line or an underline.
    std::vector<int> longest(with.height, 0);
    for (int y = 0; y < with.height; y++)
        for (int x = 0, run = 0; x < with.width; x++) {
            run = ink(x, y) ? run + 1 : 0;
            longest[y] = std::max(longest[y], run);
        }
    const int widest = *std::max_element(longest.begin(), longest.end());
    auto underline = [&](int y) { return longest[y] >= std::max(8, widest * 2 / 3); };
    int line = 0;
    for (int top = 0; top < with.height;) {
        if (!longest[top]) {
            top++;
            continue;
        }
        // A line of text: rows with ink, its underline among them.
        int bottom = top, rows = 0;
        for (; bottom < with.height && longest[bottom]; bottom++)
            rows += !underline(bottom);
        std::vector<bool> column(with.width, false);
        for (int x = 0; x < with.width; x++)
            for (int y = top; y < bottom && !column[x]; y++)
                column[x] = !underline(y) && ink(x, y);
        const int wordGap = std::max(2, rows / 3);
        int gap = INT_MAX / 2;
        for (int x = 0; x < with.width; x++) {
            if (!column[x]) {
                gap++;
                continue;
            }
            if (gap > wordGap)
                words.push_back({line, x, x + 1});
            words.back().right = x + 1;
            for (int y = top; y < bottom; y++)
                words.back().ink += !underline(y) && ink(x, y);
            gap = 0;
        }
        line++;
        top = bottom;
    }
    return words;
}

// The title typed at the designer, "Summer Holiday" with its second word bold, where `with` differs
// from `without`: two words, "Holiday" with clearly more ink than "Summer" (a letter's worth of
// ink missing leaves a gap that parts a word). What is wrong; empty when it is there.
std::string TitleWordsFault(const Rgb& with, const Rgb& without) {
    if (!with.width || with.width != without.width || with.height > without.height)
        return "pictures of " + std::to_string(with.width) + "x" + std::to_string(with.height) + " and " +
               std::to_string(without.width) + "x" + std::to_string(without.height) + " to compare";
    const std::vector<Word> words = Words(with, without);
    std::string spans;
    for (const Word& w : words)
        spans += "line " + std::to_string(w.line) + " [" + std::to_string(w.left) + ", " + std::to_string(w.right) + ") ";
    if (words.size() != 2)
        return std::to_string(words.size()) + " words: " + spans;
    if (words[1].ink <= words[0].ink * 5 / 4)
        return "the second word not bold: " + spans;
    return "";
}

class MadeMovieTest : public WindowTest {
protected:
    void BeforeStart() override {
        titler_kit::UseStandInDesigner(false);
        clock = std::make_unique<kavlo::test::HeldClock>(true);
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    }
    // The designer the editor started goes with it.
    void TearDown() override {
        WindowTest::TearDown();
        for (int i = 0; i < 1000 && ::FindWindowA(vexalink::kMainWindowClass, NULL); i++)
            Sleep(10);
        clock.reset();
    }
    void Shot(const char* name) {
        plat::user::PumpUntilIdle();
        const CRect whole = Whole();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole)) << name;
    }
    std::string Decktape(const std::string& arguments) {
        return CommandOutput("./tools/decktape/decktape --root '" + root.Path() + "' " + arguments + " 2>&1");
    }
    // A frame of a simulated tape as a picture, kept as the named screenshot when one is named. It
    // is read from the test's own root: copies of the test running at once share the screenshots.
    Rgb TapeFrame(const std::string& tape, int position, const char* shot = nullptr) {
        const std::string png = root.Linux("frame.png");
        Decktape("png " + tape + " " + std::to_string(position) + " '" + png + "'");
        if (shot)
            CommandOutput("cp '" + png + "' '" + kavlo::test::ScreenshotPath(shot) + "'");
        return ReadPicture(png);
    }
    long CapturedFrames() {
        long captured = 0, dropped = 0;
        GetCamcorder()->GetCapturer()->GetDroppedFrames(&captured, &dropped);
        return captured;
    }

    // The user at the designer, each time the editor's composing dialog runs dry: a click on the
    // empty title, the text typed, its last word selected with Shift and the left arrow, the bold,
    // italic and underline buttons of the font toolbar, and the caption's tick.
    void AtTheDesigner(HWND waiting) {
        auto later = [&] {
            Sleep(10);
            ::PostMessageA(waiting, WM_NULL, 0, 0);
        };
        if (designerStep == 2)
            return;
        const unsigned long designer = plat::display::FindServerWindow("TitleVexa");
        if (!designer || LinkStatus() != vexalink::kStatusTaken)
            return later();
        std::shared_ptr<plat::gdi::Surface> opened = SteadyDesignerScreen();
        if (!opened)
            return later();
        ClickDesigner(designer, CPoint(opened->Width() / 2 - 150, opened->Height() / 2));
        TypeIntoDesigner("Summer Holiday");
        std::shared_ptr<plat::gdi::Surface> typed = SteadyDesignerScreen(opened.get());
        designer_kit::KeyOnDesigner(designer, "Shift_L", true);
        for (int i = 0; i < 7; i++)
            PressOnDesigner("Left");
        designer_kit::KeyOnDesigner(designer, "Shift_L", false);
        std::shared_ptr<plat::gdi::Surface> selected = SteadyDesignerScreen(typed.get());
        designerStep = 1;
        std::shared_ptr<plat::gdi::Surface> last = selected;
        for (int image : {6, 7, 8}) {  // bold, italic, underline
            const CPoint button = last ? FindDesignerPicture(*last, MAKEINTRESOURCEA(207), image) : CPoint(-1, -1);
            if (button.x < 0) {
                ADD_FAILURE() << "font toolbar button " << image << " is not on the designer's screen";
                break;
            }
            ClickDesigner(designer, button);
            std::shared_ptr<plat::gdi::Surface> now = SteadyDesignerScreen(last.get());
            last = now ? now : last;
        }
        if (last)
            plat::display::SaveSurfacePng(*last, kavlo::test::ScreenshotPath("made_movie_3_designer"));
        const CPoint tick = last ? FindDesignerPicture(*last, "DIALOG_ACCEPT_U") : CPoint(-1, -1);
        if (tick.x < 0) {
            ADD_FAILURE() << "the designer's tick is not on its screen";
            ::PostMessageA(::FindWindowA(vexalink::kMainWindowClass, NULL), WM_COMMAND, 34009, 0);
        } else {
            ClickDesigner(designer, tick);
        }
        designerStep = 2;
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
    int designerStep = 0;
};

TEST_F(MadeMovieTest, TheFileAndTheTapeHoldTheMovieTheUserMade) {
    // ---- capture: two scenes of the camcorder's tape ----
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33019);
    plat::user::PumpUntilIdle();
    Camcorder* camcorder = GetCamcorder();
    ASSERT_NE(camcorder, nullptr);
    dialogs::ScriptedAnswer capture;
    capture.kind = dialogs::DialogKind::Dialog;
    capture.action = [](HWND dialog) {
        ::SetDlgItemTextA(dialog, 1227, "Holiday");
        ::CheckRadioButton(dialog, 1225, 1226, 1226);
    };
    capture.button = IDOK;
    dialogs::PushAnswer(capture);
    Click(&camcorder->GetButton(Camcorder::idRecord));
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateCapturing; }));
    // The tape's leader and first scene, and four seconds of its second (half the frame rate).
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames() >= 180; }));
    Shot("made_movie_1_capturing");
    Click(&camcorder->GetButton(Camcorder::idStopCapture));
    ASSERT_TRUE(PumpUntil([&] { return camcorder->GetCaptureState() == Camcorder::stateFinished; }));
    Library* library = GetLibrary(0);
    ASSERT_NE(library, nullptr);
    TapeAlbum* album = library->GetTapeAlbum();
    ASSERT_NE(album, nullptr);
    // The scenes of at least two seconds, in the tape's order.
    std::vector<int> scenes;
    for (int i = 0; i < album->GetClipList()->GetCount(); i++) {
        Clip* scene = album->GetClipList()->GetAt(i);
        std::printf("album scene %d: tape %ld, %ld frames\n", i, long(scene->GetTapePosition().GetValue()),
                    long(scene->GetDuration().GetValue()));
        if (scene->GetDuration() >= Timecode(2, 0))
            scenes.push_back(i);
    }
    ASSERT_GE(scenes.size(), 2u);

    // ---- the storyboard: the two scenes, a still, a wipe into the still ----
    app->SetMode(1);
    plat::user::PumpUntilIdle();
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(1);
    plat::user::PumpUntilIdle();
    Storyboard* board = wnd->GetStoryboard();
    ASSERT_TRUE(board && board->IsWindowVisible());
    ClipList& movie = *Movie::GetCurrentClipList();
    for (int i = 0; i < 2; i++)
        Drag(Centre(album->GetSnapshot(scenes[i])), Centre(board));
    ASSERT_EQ(movie.GetCount(), 2);
    ASSERT_NO_FATAL_FAILURE(SavePictures("C:\\Pictures", "sunset", 1, 320, 240, [](int) { return RGB(230, 120, 40); }));
    Click(library->GetTabBar()->GetDlgItem(AlbumTab::idGraphic));
    GraphicAlbum* pictures = library->GetTitleAlbum(FALSE);
    ASSERT_NE(pictures, nullptr);
    dialogs::PushFileAnswer("C:\\Pictures\\sunset1.bmp");
    Click(pictures->GetDlgItem(1210));
    ASSERT_GE(pictures->GetClipList()->GetCount(), 1);
    Drag(Centre(pictures->GetSnapshot(0)), Centre(board));
    ASSERT_EQ(movie.GetCount(), 3);
    Click(library->GetTabBar()->GetDlgItem(AlbumTab::idTransition));
    TransitionAlbum* transitions = library->GetTransitionAlbum(FALSE);
    ASSERT_NE(transitions, nullptr);
    const int wipe = app_kit::FirstWipe(*transitions);
    ASSERT_LT(wipe, transitions->GetSnapshotCount());
    CRect cell;
    board->GetCell(2)->GetWindowRect(&cell);
    Drag(Centre(transitions->GetSnapshot(wipe)), CPoint(cell.left + 3, cell.CenterPoint().y));
    GetPlayer()->ExecuteStop();
    ASSERT_EQ(movie.GetCount(), 4);
    ASSERT_TRUE(movie.GetAt(2)->GetTransition());
    Clip* first = movie.GetAt(0);
    Clip* second = movie.GetAt(1);
    Clip* still = movie.GetAt(3);
    ASSERT_EQ(first->GetAssetType(), Asset::typeScene);
    ASSERT_EQ(second->GetAssetType(), Asset::typeScene);
    ASSERT_EQ(still->GetAssetType(), Asset::typeGraphic);
    Shot("made_movie_2_storyboard");

    // ---- the title over the first scene, from the designer ----
    wnd->SetViewType(2);
    plat::user::PumpUntilIdle();
    const Timecode titleAt = first->GetStart() + 5;
    Movie::GetCurrent()->SetPlayerTime(titleAt.GetValue());
    // The designer is a program of its own that starts and answers in real time: the link's waits
    // for it run on the real clock meanwhile.
    plat::Clock::SetPaced(false);
    plat::Clock::HoldRealTime(false);
    plat::Clock::SetVirtual(false);
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Automatic);
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { AtTheDesigner(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32835);
    auto title = [&] { return movie.FindClipAt(titleAt, 1, Asset::typeGraphic, 0); };
    ASSERT_TRUE(PumpUntil([&] { return title() != nullptr || (designerStep == 2 && LinkStatus() == vexalink::kStatusFailed); }));
    plat::user::SetModalIdleHook(nullptr);
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    plat::Clock::SetVirtual(true);
    plat::Clock::HoldRealTime(true);
    plat::Clock::SetPaced(true);
    ASSERT_TRUE(title()) << "the designer gave no title; step " << designerStep << ", link " << LinkStatus();
    Clip* titleClip = title();
    // The title lies over the first scene's own pictures, clear of the transitions.
    if (titleClip->GetEnd() > first->GetEnd())
        titleClip->SetDuration(first->GetEnd() - titleClip->GetStart());

    // ---- music from the start, five seconds past the still ----
    const Timecode musicLength = still->GetEnd() + Timecode(5, 0);
    wnd->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);  // Edit, Select All in the movie window
    wnd->GetTitleBar()->SendMessage(WM_COMMAND, MovieTitleBar::idToolbox, 0);
    plat::user::PumpUntilIdle();
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    Click(&toolbox->GetButtons()->GetButton(Toolbox::toolMusicGenerator));
    MusicGeneratorTool* tool = toolbox->GetMusicGeneratorTool(0);
    ASSERT_NE(tool, nullptr);
    tool->TrimEnd(musicLength);  // the length typed into its counter
    plat::user::PumpUntilIdle();
    Click(&tool->GetButton(MusicGeneratorTool::idNewMusic));
    Clip* music = movie.FindFirst(4, 0, 0);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->GetSonicAsset(), nullptr);
    EXPECT_EQ(music->GetEnd(), musicLength);
    toolbox->CloseCurrentTool(0);
    const Timecode length = Movie::GetCurrent()->GetLength();
    ASSERT_EQ(length, musicLength);
    for (int i = 0; i < movie.GetCount(); i++)
        std::printf("clip %d: type %d track %d start %ld length %ld\n", i, movie.GetAt(i)->GetAssetType(),
                    movie.GetAt(i)->GetTrack(), long(movie.GetAt(i)->GetStart().GetValue()),
                    long(movie.GetAt(i)->GetDuration().GetValue()));
    GetTimeline()->SetTimeRange(0, length.GetValue(), FALSE);
    Shot("made_movie_4_timeline");

    // ---- into a file: pictures and sound as long as the movie, the size announced ----
    FileConformer* file = ShowFilePanel(*app);
    ASSERT_NE(file, nullptr);
    ::CreateDirectoryA("C:\\Movies", NULL);
    GetSettings()->SetOutputFile("C:\\Movies\\first.avi");
    file->SetOutputFile("Holiday");
    plat::user::PumpUntilIdle();
    const double announced = file->GetExpectedSize();
    Shot("made_movie_5_file_panel");
    Click(&file->GetButton(Conformer::idMake));
    ASSERT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateIdle; }));
    Shot("made_movie_6_file_made");
    const std::string made = root.Linux("drive_c/Movies/Holiday.avi");
    const double seconds = double(length.GetValue()) / Timecode::GetFramesPerSecond();
    auto probe = [&](const std::string& what) { return CommandOutput("ffprobe -v error " + what + " '" + made + "' 2>&1"); };
    const int frames = std::atoi(probe("-count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0").c_str());
    const double frameSeconds = 1.0 / 15;  // the file's 15 frames a second
    // Each of its pictures lasts 66 ms (the file's rate: 15 a second in whole milliseconds).
    EXPECT_NEAR(frames * 0.066, seconds, frameSeconds) << "pictures for the movie's whole length: " << frames;
    // The sound's length from its samples (the container gives a PCM stream no duration).
    int rate = 0, channels = 0;
    std::sscanf(probe("-select_streams a -show_entries stream=sample_rate,channels -of csv=p=0").c_str(), "%d,%d", &rate,
                &channels);
    const double soundBytes = std::atof(
        CommandOutput("ffmpeg -v error -i '" + made + "' -map 0:a -f s16le - 2>/dev/null | wc -c").c_str());
    const double soundSeconds = rate && channels ? soundBytes / (2.0 * rate * channels) : 0;
    const double containerSeconds = std::atof(probe("-show_entries format=duration -of csv=p=0").c_str());
    EXPECT_NEAR(soundSeconds, seconds, frameSeconds) << "sound for the movie's whole length";
    EXPECT_NEAR(containerSeconds, seconds, frameSeconds) << "a player plays it to the end";
    const double bytes = std::atof(probe("-show_entries format=size -of csv=p=0").c_str());
    EXPECT_NEAR(bytes, announced, announced * 0.03) << "the size announced";
    EXPECT_EQ(file->GetMeasuredSize(), bytes);

    // Each clip's pictures in the file against its source: a scene's the captured pictures of the
    // tape frames due, the still's the still, the title over the first scene with every letter.
    const movie_file_kit::Pictures inFile = movie_file_kit::ReadPictures(made);
    EXPECT_EQ(inFile.count, frames);
    const std::map<int, Rgb> captured = movie_file_kit::CapturedPictures(first->GetScene()->GetSourceTape()->GetName());
    ASSERT_FALSE(captured.empty());
    EXPECT_EQ(movie_file_kit::ComparePictures(inFile, movie, captured), "");
    {
        const int middle = static_cast<int>((titleClip->GetStart() + titleClip->GetDuration().GetValue() / 2).GetValue() *
                                            1000 / (inFile.msPerPicture * Timecode::GetFramesPerSecond()));
        const Rgb titled = inFile.At(middle);
        const std::optional<devices::FrameCode> under = movie_file_kit::CodeOf(titled);
        if (!under || !captured.count(under->frame)) {
            ADD_FAILURE() << "no captured frame under the file's picture " << middle << " of the title";
        } else {
            EXPECT_EQ(TitleWordsFault(titled, captured.at(under->frame)), "") << "the title in the file";
        }
    }

    // ---- onto the record deck's tape ----
    ASSERT_TRUE(tape_kit::CalibrateForTheBenchsRecordDeck(GetHardwareManager(), GetSettings()));
    MovieMakerWnd* maker = GetMovieMakerWnd();
    maker->SetConformerType(0);
    plat::user::PumpUntilIdle();
    TapeConformer* tape = maker->GetTapeConformer(false);
    ASSERT_NE(tape, nullptr);
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::DefaultButton);
    Click(&tape->GetButton(Conformer::idMake));
    ASSERT_TRUE(tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); }, [&] {
        return tape->GetTapeMaker() && (tape->GetTapeMaker()->IsRecording() || !tape->GetTapeMaker()->IsBusy());
    }));
    Shot("made_movie_7_recording");
    ASSERT_TRUE(tape_kit::PumpWhileMaking([&] { return tape->GetTapeMaker(); },
                                          [&] { return tape->GetState() == Conformer::stateIdle; }));
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    Shot("made_movie_8_tape_made");
    TapeMaker* run = tape->GetTapeMaker();
    EXPECT_TRUE(run->IsCompleted());
    std::printf("%s", Decktape("list blank").c_str());

    // The tape against the movie as laid out for making (the scenes auto-trimmed at the cuts of
    // their source), from the first frame recorded.
    RefPtr<ClipList> laidOut(new ClipList);
    laidOut->CopyFrom(movie, FALSE, FALSE);
    laidOut->FixTimes(NULL, 1, 0, 1);
    std::map<std::string, std::shared_ptr<devices::Tape>> tapes;
    devices::TapeFinder finder = [&](const std::string& name) -> std::shared_ptr<devices::Tape> {
        auto it = tapes.find(name);
        return it != tapes.end() ? it->second : tapes[name] = devices::Tape::Load(root.Linux("tapes"), name, nullptr);
    };
    std::shared_ptr<devices::Tape> record = finder("blank");
    ASSERT_TRUE(record);
    const std::vector<int> positions = record->RecordedPositions();
    ASSERT_FALSE(positions.empty());
    const int shift = positions.front();
    // From the first frame to the last, the cuts and the joins of the run's segments among them,
    // no frame of the tape is left unrecorded.
    EXPECT_EQ(tape_kit::UnrecordedPositions(*record), "");
    // Every frame the movie's: each scene on its source frames, the wipe, the title and the cuts
    // on their frames, give or take one.
    {
        tape_kit::CounterData asMade(*laidOut);
        EXPECT_EQ(tape_kit::CompareMovie(*record, finder, *laidOut, [](const Clip&) { return std::string("sample"); },
                                         shift),
                  "")
            << Decktape("list blank");
    }
    Clip* madeTitle = laidOut->FindFirst(1, Asset::typeGraphic, 0);
    Clip* madeStill = nullptr;
    for (int i = 0; i < laidOut->GetCount(); i++)
        if (laidOut->GetAt(i)->GetTrack() == 0 && laidOut->GetAt(i)->GetAssetType() == Asset::typeGraphic)
            madeStill = laidOut->GetAt(i);
    ASSERT_TRUE(madeTitle && madeStill);

    // The title's letters, on the tape over the first scene: two words, none with a letter missing.
    const Timecode titleMiddle = madeTitle->GetStart() + madeTitle->GetDuration().GetValue() / 2;
    // Without it: the very source frame that the recorded picture lies over.
    const int titled = shift + titleMiddle.GetValue();
    devices::Tape::Base under;
    int overlaid = 0;
    if (!record->RecordedFrame(titled, &under, &overlaid) || under.tape != "sample" || !overlaid) {
        ADD_FAILURE() << "no title over the first scene at tape position " << titled;
    } else {
        const Rgb with = TapeFrame("blank", titled, "made_movie_9_tape_title");
        EXPECT_EQ(TitleWordsFault(with, TapeFrame(under.tape, under.position)), "") << "the title on the tape";
    }

    // The still after the wipe, every picture of it the still as the box was given it (its last
    // frame may be the one after the movie's), never black.
    const Timecode stillFrom = madeStill->GetStartAfterTransition();
    RefPtr<Dib> picture = madeStill->GetAsset()->GetPicture(run->GetTvWidth(), run->GetTvHeight(), run->GetAspectFactor());
    ASSERT_TRUE(picture);
    EXPECT_EQ(tape_kit::ComparePicture(*record, finder, shift + stillFrom.GetValue(),
                                       (madeStill->GetEnd() - stillFrom).GetValue() - 1, *picture),
              "");
    TapeFrame("blank", shift + (stillFrom + madeStill->GetEnd()).GetValue() / 2, "made_movie_10_tape_still");
}

}  // namespace
