// The tape album in the running editor, on a private X server: a captured tape opened at start-up
// shows its scenes with their pictures; one is subdivided and the subdivision undone; one is
// dragged into the storyboard with its picture. A video file made elsewhere (as a user brings one,
// written by ffmpeg with cuts between test patterns and a tone) has no scene file and is refused
// with its message; with a scene file that cannot be read beside it, its scenes are found at the
// cuts and it plays with its sound; a file whose pictures nothing here can read opens nothing.
#include <cstdio>
#include <fstream>

#include "../../capture/tests/scene_kit.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "content/Library.h"
#include "content/MediaFile.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/SoundOut.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "views/AlbumSnapshot.h"
#include "views/ClipSnapshot.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"
#include "window_kit.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

// The colour in the middle of a snapshot's picture.
COLORREF PictureMiddle(Album* album, int i) {
    const CRect picture = album->GetPictureRect();
    return album->GetSnapshot(i)->m_frame.GetPixel(picture.CenterPoint().x, picture.CenterPoint().y);
}

bool Dark(COLORREF c) { return GetRValue(c) < 20 && GetGValue(c) < 20 && GetBValue(c) < 20; }

class TapeAlbumWindowTest : public WindowTest {
protected:
    void BeforeStart() override {
        // A captured tape: the sample tape's first four scenes in the box's own format, with the
        // scene file capture writes when it stops.
        Timecode::SetFramesPerSample(2);
        ::CreateDirectoryA("C:\\Video", NULL);
        std::shared_ptr<devices::Tape> tape = scene_kit::SampleTape(root);
        scene_kit::Capture capture;
        capture.frames = 435;
        scene_kit::WriteFile(root.Linux("drive_c/Video/sample.avi"),
                             scene_kit::CaptureAvi(scene_kit::Pictures(*tape, capture), true));
        starts = scene_kit::SceneStarts(*tape, capture);
        frames = capture.frames;
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
    }
    TapeAlbum* Album() {
        Library* library = GetLibrary(0);
        return library ? library->GetTapeAlbum() : NULL;
    }
    // A video file written by ffmpeg from three test patterns of two seconds each at 15 frames a
    // second, with a tone (22050 Hz stereo, the preview's own sound format); false when ffmpeg is
    // missing or fails.
    bool Brought(const std::string& linuxPath, const std::string& videoCodec) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc=s=160x120:r=15:d=2 -f lavfi -i smptebars=s=160x120:r=15:d=2 "
            "-f lavfi -i color=c=0x3060c0:s=160x120:r=15:d=2 -f lavfi -i sine=f=440:r=22050:d=6 "
            "-filter_complex '[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]' -map '[v]' -map 3:a " + videoCodec +
            " -c:a pcm_s16le -ac 2 '" + linuxPath + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 && std::ifstream(linuxPath).good();
    }
    // The browse button, answered with the path.
    void Browse(const char* path) {
        dialogs::PushFileAnswer(path);
        Click(&Album()->GetBrowseButton());
        plat::user::PumpUntilIdle();
    }

    // The scene file capture writes when it stops; the editor knows its name.
    bool WriteSceneFile() {
        RefPtr<SourceTape> source(SourceTape::SourceTapeNamed("C:\\Video\\sample.avi", 0));
        RefPtr<ClipList> scenes(new ClipList);
        for (size_t i = 0; i < starts.size(); i++) {
            const int end = i + 1 < starts.size() ? int(starts[i + 1]) : frames;
            scenes->AddTail(RefPtr<Clip>(new Clip(Scene::SceneOfTape(source, 2 * int(starts[i]), 2 * (end - int(starts[i]))), 0, 0)));
        }
        scenes->FixTimes(NULL, 0, 0, 0);
        source->SetSceneList(scenes);
        const bool written = source->WriteSceneFile() == 1;
        source->SetSceneList(NULL);
        return written;
    }

    std::vector<DWORD> starts;
    int frames = 0;
};

TEST_F(TapeAlbumWindowTest, ACapturedTapeShowsItsScenesWhichAreEditedAndDragged) {
    ASSERT_TRUE(WriteSceneFile());
    TapeAlbum* album = Album();
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->OpenTape("C:\\Video\\sample.avi"), 1);
    EXPECT_EQ(album->GetTapeName(), "C:\\Video\\sample.avi");
    ASSERT_EQ(album->GetClipList()->GetCount(), 4);
    plat::user::PumpUntilIdle();
    // Each scene shows its own picture: none black, the first two told apart.
    for (int i = 0; i < 4; i++)
        EXPECT_FALSE(Dark(PictureMiddle(album, i))) << i;
    EXPECT_NE(PictureMiddle(album, 0), PictureMiddle(album, 1));
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tape_album_captured"), &whole));

    // The second scene (8 s) subdivided into scenes of 3 s, then undone.
    Click(Centre(album->GetSnapshot(1)));
    dialogs::ScriptedAnswer length;
    length.kind = dialogs::DialogKind::Dialog;
    length.action = [](HWND dialog) { ::SetDlgItemTextA(dialog, 1707, "3"); };
    dialogs::PushAnswer(length);
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33038);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(album->GetClipList()->GetCount(), 5);
    EXPECT_EQ(album->GetClipList()->GetAt(1)->GetDuration(), Timecode(3, 0));
    EXPECT_EQ(album->GetClipList()->GetAt(2)->GetDuration(), Timecode(5, 0));
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tape_album_subdivided"), &whole));
    app->m_pUndoer->Undo();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(album->GetClipList()->GetCount(), 4);
    EXPECT_EQ(album->GetClipList()->GetAt(1)->GetDuration(), Timecode(8, 0));
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tape_album_subdivide_undone"), &whole));

    // The third scene dragged onto the storyboard shows its picture there.
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(1);
    plat::user::PumpUntilIdle();
    Storyboard* board = wnd->GetStoryboard();
    ASSERT_TRUE(board && board->IsWindowVisible());
    const COLORREF third = PictureMiddle(album, 2);
    Drag(Centre(album->GetSnapshot(2)), Centre(board));
    ClipList& movie = *Movie::GetCurrentClipList();
    ASSERT_EQ(movie.GetCount(), 1);
    EXPECT_EQ(movie.GetAt(0)->GetAssetType(), 2);
    EXPECT_EQ(movie.GetAt(0)->GetFileName(), "C:\\Video\\sample.avi");
    plat::user::PumpUntilIdle();
    ClipSnapshot* cell = board->GetCell(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(movie.GetAt(0)->GetPicon());
    const Dib& picon = *movie.GetAt(0)->GetPicon();
    const COLORREF shown = picon.GetPixel(picon.Width() / 2, picon.Height() / 2);
    EXPECT_FALSE(Dark(shown));
    EXPECT_NEAR(GetGValue(shown), GetGValue(third), 40);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tape_album_scene_in_storyboard"), &whole));
}

TEST_F(TapeAlbumWindowTest, AVideoFileBroughtFromElsewhereIsRefusedAndWithABrokenSceneFileIsDetected) {
    ASSERT_TRUE(WriteSceneFile());
    ASSERT_EQ(Album()->OpenTape("C:\\Video\\sample.avi"), 1);
    ::CreateDirectoryA("C:\\Brought", NULL);
    for (const char* codec : {"-c:v rawvideo -pix_fmt bgr24", "-c:v mjpeg -q:v 3"}) {
        SCOPED_TRACE(codec);
        const bool raw = std::string(codec).find("rawvideo") != std::string::npos;
        const char* name = raw ? "C:\\Brought\\raw.avi" : "C:\\Brought\\mjpeg.avi";
        const std::string linuxPath = root.Linux(raw ? "drive_c/Brought/raw.avi" : "drive_c/Brought/mjpeg.avi");
        if (!Brought(linuxPath, codec))
            GTEST_SKIP() << "ffmpeg cannot write the test files";
        RefPtr<MediaFile> probe = MediaFile::Create(name, MediaFile::streamVideo, 0);
        const bool readable = probe->IsOpen();
        probe = NULL;
        ASSERT_TRUE(readable || !raw) << "raw video must be read";
        TapeAlbum* album = Album();
        const CString before = album->GetTapeName();
        // Not captured here: without a scene file it is refused with its message (a file nothing
        // here reads is not even that: nothing opens), and the tape shown stays.
        dialogs::ClearRecordedDialogs();
        if (readable)
            dialogs::PushButton(dialogs::DialogKind::Dialog, IDOK);
        Browse(name);
        EXPECT_EQ(dialogs::RecordedDialogs().size(), readable ? 2u : 1u);
        if (readable)
            EXPECT_EQ(dialogs::RecordedDialogs().back().caption, std::string(LoadResString(50400)));
        EXPECT_EQ(album->GetTapeName(), before);
        EXPECT_EQ(dialogs::PendingAnswers(), 0u);
        dialogs::ClearAnswers();
        // A scene file beside it that cannot be read: the whole file is detected.
        std::ofstream(linuxPath.substr(0, linuxPath.size() - 4) + ".scn");
        Browse(name);
        if (!readable) {
            EXPECT_EQ(album->GetTapeName(), before);
            continue;
        }
        // Its scenes are detected at the cuts (2 s = 30 file frames = 60 frames of the editor).
        EXPECT_EQ(album->GetTapeName(), name);
        ASSERT_EQ(album->GetClipList()->GetCount(), 3);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(album->GetClipList()->GetAt(i)->GetScene()->GetClipStart(), 60 * i) << i;
            EXPECT_EQ(album->GetClipList()->GetAt(i)->GetDuration(), 60) << i;
        }
        plat::user::PumpUntilIdle();
        for (int i = 0; i < 3; i++)
            EXPECT_FALSE(Dark(PictureMiddle(album, i))) << i;
        EXPECT_NE(PictureMiddle(album, 1), PictureMiddle(album, 2));
        const CRect whole = Whole();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(raw ? "tape_album_brought_raw" : "tape_album_brought_mjpeg"), &whole));
        // Its scene file is written whole now, so that it opens again like a captured tape.
        RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed(name, 0));
        EXPECT_EQ(reader->ReadSceneFile(), 1);

        // The preview plays the second scene with its tone.
        Player* player = GetPlayer();
        ASSERT_EQ(player->GetPlayee(), album->GetPlayee());
        plat::ClearPlayedSounds();
        player->SetPosition(60);
        player->Play();
        ASSERT_TRUE(PumpUntil([&] { return player->GetPosition() >= 100 || !player->IsPlaying(); }));
        player->Stop();
        plat::user::PumpUntilIdle();
        int loudest = 0;
        size_t heard = 0;
        for (const plat::PlayedSound& sound : plat::PlayedSounds()) {
            if (sound.card || sound.bitsPerSample != 16)
                continue;
            heard += sound.data.size();
            const auto* s = reinterpret_cast<const int16_t*>(sound.data.data());
            for (size_t k = 0; k < sound.data.size() / 2; k++)
                loudest = std::max(loudest, std::abs(int(s[k])));
        }
        EXPECT_GT(heard, 0u);
        EXPECT_GT(loudest, 1000) << "the tone, not silence";
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(raw ? "tape_album_brought_raw_played" : "tape_album_brought_mjpeg_played"), &whole));
    }

    // Pictures in a format nothing here decodes: nothing opens, and the tape stays.
    const std::string odd = root.Linux("drive_c/Brought/odd.avi");
    if (Brought(odd, "-c:v ffv1")) {
        std::ofstream(root.Linux("drive_c/Brought/odd.scn"));
        const CString before = Album()->GetTapeName();
        Browse("C:\\Brought\\odd.avi");
        EXPECT_EQ(Album()->GetTapeName(), before);
    }
}

}  // namespace
