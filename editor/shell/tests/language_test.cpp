// The language dialog: the stored language as the checked choice, and a confirmed change stored
// with its restart message.
#include <set>

#include "controls_kit.h"
#include "shell/LanguageDlg.h"

using namespace controls_kit;
namespace dialogs = plat::dialogs;

namespace {

#define HKLM HKEY_LOCAL_MACHINE

std::vector<std::string> TextsOf(HWND window) {
    std::vector<std::string> texts;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM out) -> BOOL {
            // Texts are cut to 511 characters and a terminator, both here and in the copy below.
            char text[512] = {};
            GetWindowTextA(child, text, sizeof text);
            // An XStatic is read through its m_text instead of its window text.
            // FromHandlePermanent gives NULL for a window without a lasting wrapper; the cast then
            // gives NULL too, and the window text stays.
            if (XStatic* label = dynamic_cast<XStatic*>(CWnd::FromHandlePermanent(child)))
                lstrcpynA(text, label->m_text, sizeof text);
            reinterpret_cast<std::vector<std::string>*>(out)->push_back(text);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

class LanguageDlgTest : public ControlsTest {
protected:
    LanguageDlgTest() { dialogs::ResetDialogTesting(); }
    ~LanguageDlgTest() override { dialogs::ResetDialogTesting(); }

    // Runs the dialog: notes the checked radio index, chooses `index` and presses OK; a message box
    // that follows is answered and its texts kept.
    void Run(int index, const char* screenshot = nullptr) {
        // Stays -1 if no choice is checked, which no expected index matches.
        checked = -1;
        // Two answers are queued in the order they are needed: the first for the language dialog,
        // the second for the box that opens from it when the language changes.
        dialogs::ScriptedAnswer choose;
        choose.kind = dialogs::DialogKind::Dialog;
        choose.action = [this, index, screenshot](HWND dialog) {
            // The four choices have the ids 2038 to 2041, so index 2 is control 2040. This is read
            // before CheckRadioButton moves the mark.
            for (int i = 0; i < 4; ++i)
                if (IsDlgButtonChecked(dialog, 2038 + i) == BST_CHECKED)
                    checked = i;
            if (screenshot) {
                plat::user::PumpUntilIdle();
                RECT rect;
                GetWindowRect(dialog, &rect);
                plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(screenshot), &rect);
            }
            CheckRadioButton(dialog, 2038, 2041, 2038 + index);
        };
        choose.button = IDOK;
        dialogs::PushAnswer(choose);
        dialogs::ScriptedAnswer box;
        box.kind = dialogs::DialogKind::Dialog;
        box.button = IDOK;
        // Read while the box is open, as its windows are gone afterwards. Without a box, boxTexts
        // keeps what an earlier Run left.
        box.action = [this](HWND window) { boxTexts = TextsOf(window); };
        dialogs::PushAnswer(box);

        LanguageDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Drops the second answer when no box came, so that it cannot answer the dialog of the
        // next Run.
        dialogs::ClearAnswers();
        // The language dialog ends after the box it asked.
        dialogRecords.insert(dialogs::RecordedDialogs().size() - 1);
    }
    // Returns the records that Run did not mark as the language dialog. After a Run without a box
    // and one with a box, the records are dialog, box, dialog; 0 and 2 are marked and record 1 is
    // returned.
    std::vector<dialogs::RecordedDialog> Boxes() const {
        std::vector<dialogs::RecordedDialog> out;
        auto records = dialogs::RecordedDialogs();
        for (size_t i = 0; i < records.size(); ++i)
            if (!dialogRecords.count(i))
                out.push_back(records[i]);
        return out;
    }
    bool BoxShowed(const std::string& text) const {
        for (const std::string& t : boxTexts)
            if (t == text)
                return true;
        return false;
    }

    int checked = -1;
    std::vector<std::string> boxTexts;
    std::set<size_t> dialogRecords;
};

TEST_F(LanguageDlgTest, TheDefaultLanguageDiffersFromUsAndAsksForARestart) {
    // With no value stored the first choice is checked, but confirming it still counts as a
    // change: "US" is written and the restart box appears.
    settings_kit::DeleteValue(HKLM, "Install", "Language");
    Run(0, "language_dialog");
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(settings_kit::Text(HKLM, "Install", "Language"), "US");
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Language");
    EXPECT_TRUE(BoxShowed("The new language will be used the next time Kavlo 400 starts."));
}

TEST_F(LanguageDlgTest, TheStoredLanguageIsTheCheckedChoice) {
    // Codes match by exact case, so "de" falls back to index 0 just as the unknown "XX" does.
    const struct {
        const char* stored;
        int index;
    } cases[] = {{"DE", 1}, {"FR", 2}, {"NL", 3}, {"de", 0}, {"XX", 0}};
    for (const auto& c : cases) {
        settings_kit::PutText(HKLM, "Install", "Language", c.stored);
        dialogs::ClearRecordedDialogs();
        // The marks are positions in the list of records, so they have to be emptied together with
        // it.
        dialogRecords.clear();
        Run(c.index);
        EXPECT_EQ(checked, c.index) << c.stored;
    }
}

TEST_F(LanguageDlgTest, ConfirmingTheStoredLanguageChangesNothing) {
    settings_kit::PutText(HKLM, "Install", "Language", "DE");
    Run(1);
    EXPECT_EQ(settings_kit::Text(HKLM, "Install", "Language"), "DE");
    EXPECT_TRUE(Boxes().empty());

    // Another choice is stored with its code.
    Run(3);
    EXPECT_EQ(settings_kit::Text(HKLM, "Install", "Language"), "NL");
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(LanguageDlgTest, IndicesAndCodes) {
    EXPECT_EQ(LanguageDlg::CodeOfIndex(0), "US");
    EXPECT_EQ(LanguageDlg::CodeOfIndex(2), "FR");
    // Indices outside 0 to 3 give the first code.
    EXPECT_EQ(LanguageDlg::CodeOfIndex(-1), "US");
    EXPECT_EQ(LanguageDlg::CodeOfIndex(4), "US");
    // "Us" is not an exact match; its 0 is the fallback, which is also the index of "US".
    EXPECT_EQ(LanguageDlg::IndexOfCode("Us"), 0);
    EXPECT_EQ(LanguageDlg::IndexOfCode("NL"), 3);
}

}  // namespace
