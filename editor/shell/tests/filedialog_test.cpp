// The editor's file dialog: a name the user must change brings the dialog back in that name's
// folder, the overwrite question, and the OK caption the caller chose.
#include <fstream>
#include <string>
#include <vector>

#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "file_dialog_kit.h"
#include "settings_kit.h"
#include "shell/Fonts.h"
#include "shell/TFileDialog.h"

using namespace file_dialog_kit;
using namespace settings_kit;
namespace dialogs = plat::dialogs;

namespace {

class FileDialogTest : public ScriptedBoxTest {
protected:
    FileDialogTest() {
        app.m_pFonts = &fonts;
        CreateDirectoryA("C:\\Movies", NULL);
        CreateDirectoryA("C:\\Other", NULL);
        std::ofstream(OnC("Movies/holiday.zdr")) << "movie";
    }
    ~FileDialogTest() override { app.m_pFonts = NULL; }

    struct Showing {
        std::string name, folder, okText;
    };
    // Answers the next file dialog with a typed path after noting what it shows.
    void Type(const std::string& path, int button = IDOK, const char* screenshot = nullptr) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::FileDialog;
        answer.button = button;
        answer.action = [this, path, screenshot](HWND dialog) {
            Showing s;
            char text[MAX_PATH] = {};
            GetDlgItemTextA(dialog, edt1, text, sizeof text);
            s.name = text;
            SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof text, reinterpret_cast<LPARAM>(text));
            s.folder = text;
            if (CButtonHook* ok = dynamic_cast<CButtonHook*>(GetHookMap().Lookup(GetDlgItem(dialog, IDOK))))
                s.okText = ok->m_caption;
            showings.push_back(s);
            if (screenshot) {
                RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                plat::user::PumpUntilIdle();
                RECT rect;
                GetWindowRect(dialog, &rect);
                plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(screenshot), &rect);
            }
            SetDlgItemTextA(dialog, edt1, path.c_str());
        };
        dialogs::PushAnswer(answer);
    }
    int Questions() const {
        int n = 0;
        for (const auto& r : dialogs::RecordedDialogs())
            n += r.kind == dialogs::DialogKind::Dialog;
        return n;
    }

    Fonts fonts;
    std::vector<Showing> showings;
};

TEST_F(FileDialogTest, AMissingNameToOpenIsAskedForAgainInItsFolder) {
    Type("C:\\Movies\\missing.zdr", IDOK, "file_dialog_open");
    Answer(IDOK);
    Type("C:\\Movies\\holiday.zdr");
    TFileDialog dialog(TRUE, "zdr", "C:\\Other\\first.zdr", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Movies (*.zdr)|*.zdr||");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "C:\\Movies\\holiday.zdr");
    EXPECT_TRUE(Shown("C:\\Movies\\missing.zdr\nThe file was not found. Check the name and try again."));
    ASSERT_EQ(showings.size(), 2u);
    EXPECT_EQ(showings[0].name, "first.zdr");
    EXPECT_EQ(showings[0].folder, "C:\\Other");
    EXPECT_EQ(showings[1].name, "missing.zdr");
    EXPECT_EQ(showings[1].folder, "C:\\Movies");
    // The caller's flags are as it gave them.
    EXPECT_TRUE(dialog.m_ofn.Flags & OFN_FILEMUSTEXIST);
}

// Either "must exist" flag makes an open dialog ask for a file that is there: a folder typed onto
// the end of the name proposed ("holiday.zdrC:\Other") names none, nor does a new name, so the box
// says so and the dialog comes back where it was, with that name's last part. A save dialog does
// not check the folder; without a flag the path is handed back as it was typed.
TEST_F(FileDialogTest, AnOpenDialogAsksAgainForAFileThatIsNotThereAndASaveDialogTakesAnyFolder) {
    // A dialog the test does not answer is cancelled, so a wrong answer ends the case.
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    const struct {
        BOOL open;
        DWORD flags;
        const char* typed;
        const char* chosen;
        bool asks;
    } cases[] = {
        {TRUE, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, "holiday.zdrC:\\Other", "C:\\Movies\\holiday.zdr", true},
        {TRUE, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, "new.zdr", "C:\\Movies\\holiday.zdr", true},
        {FALSE, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, "holiday.zdrC:\\Other", "C:\\Movies\\holiday.zdrC:\\Other", false},
        {TRUE, OFN_HIDEREADONLY, "holiday.zdrC:\\Other", "C:\\Movies\\holiday.zdrC:\\Other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open ? "open " : "save ") + c.typed);
        showings.clear();
        shown.clear();
        Type(c.typed);
        if (c.asks) {
            Answer(IDOK);
            Type("holiday.zdr");
        }
        TFileDialog dialog(c.open, NULL, "C:\\Movies\\holiday.zdr", c.flags, "Movies (*.zdr)|*.zdr||");
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetPathName(), c.chosen);
        const std::string typedPath = std::string("C:\\Movies\\") + c.typed;
        EXPECT_EQ(Shown(typedPath + "\nThe file was not found. Check the name and try again."), c.asks);
        EXPECT_EQ(showings.size(), c.asks ? 2u : 1u);
        if (c.asks && showings.size() == 2) {
            EXPECT_EQ(showings[1].name, std::string(c.typed).substr(std::string(c.typed).rfind('\\') + 1));
            EXPECT_EQ(showings[1].folder, "C:\\Movies");
        }
        EXPECT_EQ(dialogs::PendingAnswers(), 0u);
        dialogs::ClearAnswers();
    }
}

TEST_F(FileDialogTest, ReplacingAnExistingFileIsAskedFirst) {
    // Cancel in the question brings the dialog back; OK accepts.
    Type("C:\\Movies\\holiday.zdr");
    Answer(IDCANCEL);
    Type("C:\\Movies\\holiday.zdr");
    Answer(IDOK);
    TFileDialog save(FALSE, "zdr", "C:\\Movies\\new.zdr", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Movies (*.zdr)|*.zdr||");
    EXPECT_EQ(save.DoModal(), IDOK);
    ASSERT_EQ(showings.size(), 2u);
    // A save dialog's OK button shows the dialog's own caption (it came out blank).
    EXPECT_EQ(showings[0].okText, "&Save");
    EXPECT_EQ(Questions(), 2);
    EXPECT_TRUE(Shown("C:\\Movies\\holiday.zdr already exists.\nDo you want to replace it?"));

    // Without the overwrite flag nobody asks, and a new name is never asked about.
    dialogs::ClearRecordedDialogs();
    Type("C:\\Movies\\holiday.zdr");
    TFileDialog quiet(FALSE, "zdr", NULL, OFN_HIDEREADONLY, "Movies (*.zdr)|*.zdr||");
    EXPECT_EQ(quiet.DoModal(), IDOK);
    Type("C:\\Movies\\fresh.zdr");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(Questions(), 0);
}

TEST_F(FileDialogTest, CancelReturnsWithoutQuestions) {
    Type("C:\\Movies\\missing.zdr", IDCANCEL);
    TFileDialog dialog(TRUE, "zdr", NULL, OFN_FILEMUSTEXIST, "Movies (*.zdr)|*.zdr||");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Questions(), 0);
}

TEST_F(FileDialogTest, TheOkButtonKeepsTheCallersCaption) {
    Type("C:\\Movies\\holiday.zdr", IDOK, "file_dialog_caption");
    TFileDialog dialog(TRUE, "zdr", NULL, OFN_HIDEREADONLY, "Movies (*.zdr)|*.zdr||");
    dialog.m_okCaption = "Import";
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(showings.size(), 1u);
    EXPECT_EQ(showings[0].okText, "Import");
}

TEST_F(FileDialogTest, TheGrabDialogKeepsItsSizeChoiceEvenWhenCancelled) {
    EXPECT_EQ(TGrabDlg::s_nSize, 1);
    int checked = -1;
    auto answer = [&](int choose, int button) {
        PushFileDialogAnswer(button, [&checked, choose](HWND dialog) {
            for (int i = 0; i < 3; ++i)
                if (IsDlgButtonChecked(GetParent(Descendant(dialog, 1998 + i)), 1998 + i) == BST_CHECKED)
                    checked = i;
            if (choose >= 0)
                ChooseGrabSize(dialog, choose);
        });
    };
    answer(2, IDCANCEL);
    {
        TGrabDlg grab(FALSE, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Bitmaps (*.bmp)|*.bmp||");
        EXPECT_EQ(grab.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(TGrabDlg::s_nSize, 2);

    answer(-1, IDCANCEL);
    TGrabDlg again(FALSE, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Bitmaps (*.bmp)|*.bmp||");
    again.DoModal();
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(TGrabDlg::SizeOf(2), CSize(1500, 1125));
}

}  // namespace
