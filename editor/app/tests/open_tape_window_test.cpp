// The tape album's open button ("...") in the running editor, on a private X server: a video without
// a scene file is refused with its message and opens no tape; with a captured tape open, a click at
// the end of the proposed name puts the caret there, and a path typed after it joins the name; a
// name that names no file opens nothing and the tape stays open.
#include <string>
#include <vector>

#include "../../capture/tests/scene_kit.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "commdlg.h"
#include "content/Library.h"
#include "shell/MessageBoxes.h"
#include "shell/StringUtil.h"
#include "window_kit.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class OpenTapeWindowTest : public WindowTest {
protected:
    void BeforeStart() override {
        Timecode::SetFramesPerSample(2);
        ::CreateDirectoryA("C:\\Video", NULL);
        std::shared_ptr<devices::Tape> tape = scene_kit::SampleTape(root);
        scene_kit::Capture capture;
        capture.frames = 120;
        scene_kit::WriteFile(root.Linux("drive_c/Video/Holiday.avi"),
                             scene_kit::CaptureAvi(scene_kit::Pictures(*tape, capture), true));
    }
    TapeAlbum* Album() {
        Library* library = GetLibrary(0);
        return library ? library->GetTapeAlbum() : NULL;
    }
    // What a box of the program says; empty for any other window.
    static std::string Says(HWND box) {
        auto* shown = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(box));
        return shown ? std::string(shown->m_text) : std::string();
    }
};

TEST_F(OpenTapeWindowTest, OnlyCapturedTapesOpenAndANameThatNamesNoFileLeavesTheTapeOpen) {
    TapeAlbum* album = Album();
    ASSERT_NE(album, nullptr);
    // A video not captured here has no scene file: refused with its message, no tape opens.
    std::string refused;
    dialogs::ScriptedAnswer box;
    box.kind = dialogs::DialogKind::Dialog;
    box.action = [&](HWND window) { refused = Says(window); };
    box.button = IDOK;
    dialogs::PushFileAnswer("C:\\Video\\Holiday.avi");
    dialogs::PushAnswer(box);
    Click(&album->GetBrowseButton());
    plat::user::PumpUntilIdle();
    CString noSceneFile;
    noSceneFile.Format(LoadResString(50500), "C:\\Video\\Holiday.avi");
    EXPECT_EQ(refused, std::string(noSceneFile));
    EXPECT_EQ(album->GetTapeName(), "");
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    // Captured here (its scene file written), it opens.
    {
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\Video\\Holiday.avi", 0));
        RefPtr<ClipList> scenes(new ClipList);
        scenes->AddTail(RefPtr<Clip>(new Clip(Scene::SceneOfTape(tape, 0, 120), 0, 0)));
        scenes->AddTail(RefPtr<Clip>(new Clip(Scene::SceneOfTape(tape, 120, 120), 0, 0)));
        scenes->FixTimes(NULL, 0, 0, 0);
        tape->SetSceneList(scenes);
        ASSERT_EQ(tape->WriteSceneFile(), 1);
        tape->SetSceneList(NULL);
    }
    dialogs::PushFileAnswer("C:\\Video\\Holiday.avi");
    Click(&album->GetBrowseButton());
    plat::user::PumpUntilIdle();
    ASSERT_EQ(album->GetTapeName(), "C:\\Video\\Holiday.avi");
    const int scenes = album->GetClipList()->GetCount();
    ASSERT_EQ(scenes, 2);

    struct Case {
        const char* how;
        bool atTheEnd;  // clicked after the proposed name; otherwise typed over it
        const char* chosen;
    } cases[] = {
        {"after the name", true, "C:\\Video\\Holiday.aviC:\\My Documents\\Broken.avi"},
        {"over the name", false, "C:\\My Documents\\Broken.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string proposed, typed;
        DWORD from = 1, to = 0, length = 0;
        dialogs::ScriptedAnswer pick;
        pick.kind = dialogs::DialogKind::FileDialog;
        pick.action = [&](HWND dialog) {
            plat::user::PumpUntilIdle();
            HWND name = ::GetDlgItem(dialog, edt1);
            ASSERT_NE(name, nullptr);
            char text[MAX_PATH] = {};
            ::GetWindowTextA(name, text, sizeof text);
            proposed = text;
            if (c.atTheEnd) {
                // Right of the name's last letter, inside the field.
                CRect r;
                ::GetWindowRect(name, &r);
                Click(CPoint(r.right - 4, r.CenterPoint().y));
                ::SendMessageA(name, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
                length = static_cast<DWORD>(::GetWindowTextLengthA(name));
            }
            plat::user::InjectText("C:\\My Documents\\Broken.avi");
            plat::user::PumpUntilIdle();
            ::GetWindowTextA(name, text, sizeof text);
            typed = text;
            const CRect whole = Whole();
            EXPECT_TRUE(plat::display::SaveScreenshot(
                kavlo::test::ScreenshotPath(std::string("open_tape_typed_") + (c.atTheEnd ? "after" : "over")), &whole));
        };
        pick.button = IDOK;
        dialogs::PushAnswer(pick);
        dialogs::ClearRecordedDialogs();
        Click(&album->GetBrowseButton());
        plat::user::PumpUntilIdle();
        EXPECT_EQ(dialogs::PendingAnswers(), 0u);
        dialogs::ClearAnswers();

        EXPECT_EQ(proposed, "Holiday.avi");
        if (c.atTheEnd) {
            // The click put the caret after the last letter and selected nothing.
            EXPECT_EQ(from, length);
            EXPECT_EQ(to, length);
            EXPECT_EQ(typed, "Holiday.aviC:\\My Documents\\Broken.avi");
        } else {
            EXPECT_EQ(typed, "C:\\My Documents\\Broken.avi");
        }
        // Nothing to open: no box, and the tape shown stays.
        EXPECT_EQ(dialogs::RecordedDialogs().size(), 1u) << c.chosen;
        EXPECT_EQ(album->GetTapeName(), "C:\\Video\\Holiday.avi");
        EXPECT_EQ(album->GetClipList()->GetCount(), scenes);
    }
}

}  // namespace
