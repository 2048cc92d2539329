// The skinned message box and the trouble box, answered by script: captions, results, the button
// row by button code, the height fitted to the text, and the trouble box's help button.
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/System.h"
#include "plat/User.h"
#include "settings_kit.h"
#include "shell/Fonts.h"
#include "shell/MessageBoxes.h"

using namespace settings_kit;
namespace dialogs = plat::dialogs;

namespace {

// An answer is queued before a box is opened, because the Show calls return only once the box has
// closed with its result.
class MessageBoxTest : public ScriptedBoxTest {
protected:
    MessageBoxTest() { app.m_pFonts = &fonts; }
    // The fonts are a member and are destroyed right after this body, while the application object
    // lives on, so its pointer is cleared first.
    ~MessageBoxTest() override { app.m_pFonts = NULL; }

    // Answers the next box with a button after measuring it.
    struct Measured {
        CRect window, client, text;
        CRect button[4];  // Yes, OK, No, Cancel in client coordinates; empty when hidden
    };
    // This only queues the work. The rectangles are filled in while the next box is open, so out
    // must stay alive until that call returns and is read after it.
    void Measure(int button, Measured* out, const char* screenshot = nullptr) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.button = button;
        answer.action = [out, screenshot](HWND box) {
            // Pending messages are handled first, so the rectangles are taken after any layout
            // they cause.
            plat::user::PumpUntilIdle();
            GetWindowRect(box, &out->window);
            GetClientRect(box, &out->client);
            GetWindowRect(GetDlgItem(box, TMessageBox::kTextId), &out->text);
            const int ids[4] = {IDYES, IDOK, IDNO, IDCANCEL};
            for (int i = 0; i < 4; ++i) {
                HWND item = GetDlgItem(box, ids[i]);
                // A skipped button leaves its rectangle as it was, so a new Measured is needed for
                // each box: a reused one would keep the places of the box before.
                if (!IsWindowVisible(item))
                    continue;
                GetWindowRect(item, &out->button[i]);
                // The rectangle goes from screen to client coordinates as two points. The window
                // and text rectangles stay in screen coordinates.
                MapWindowPoints(NULL, box, reinterpret_cast<POINT*>(&out->button[i]), 2);
            }
            if (screenshot)
                plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(screenshot), &out->window);
        };
        dialogs::PushAnswer(answer);
    }

    Fonts fonts;
};

TEST_F(MessageBoxTest, AnEmptyCaptionIsTheApplicationTitle) {
    Answer(IDCANCEL);
    EXPECT_EQ(ShowMessageBox("Delete the clip?", "", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    auto records = dialogs::RecordedDialogs();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].caption, "Kavlo 400");
    EXPECT_TRUE(Shown("Delete the clip?"));

    Answer(IDOK);
    EXPECT_EQ(ShowMessageBox("Saved.", "Movie", MB_OK), IDOK);
    EXPECT_EQ(dialogs::RecordedDialogs().back().caption, "Movie");
}

TEST_F(MessageBoxTest, EveryButtonAnswersItsOwnId) {
    Answer(IDYES);
    EXPECT_EQ(ShowMessageBox("Replace?", "", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDYES);
    Answer(IDNO);
    EXPECT_EQ(ShowMessageBox("Replace?", "", MB_YESNO), IDNO);
    Answer(IDCANCEL);
    EXPECT_EQ(ShowMessageBox("Replace?", "", MB_YESNOCANCEL), IDCANCEL);
    // Nobody answering presses the first button shown.
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::DefaultButton);
    // No answer is queued any more, so the policy set above decides this box and the next.
    EXPECT_EQ(ShowMessageBox("Replace?", "", MB_YESNO), IDYES);
    EXPECT_EQ(ShowMessageBox("Go on?", "", MB_OKCANCEL), IDOK);
}

TEST_F(MessageBoxTest, ATextByIdHasTheApplicationTitle) {
    Answer(IDOK);
    EXPECT_EQ(ShowMessageBoxId(50858, MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(dialogs::RecordedDialogs().back().caption, "Kavlo 400");
    EXPECT_TRUE(Shown("The new language will be used the next time Kavlo 400 starts."));
}

TEST_F(MessageBoxTest, TheButtonCodeChoosesTheRowAndItsPlaces) {
    Measured m;
    Measure(IDOK, &m, "message_box_ok_cancel");
    ShowMessageBox("Delete the clip?", "", MB_OKCANCEL | MB_ICONQUESTION);
    const CRect& ok = m.button[1];
    const int W = m.client.Width(), H = m.client.Height(), w = ok.Width(), h = ok.Height();
    ASSERT_GT(w, 0);
    // All places derive from the client size and one button's size. With W = 400 and w = 80: c =
    // 200, d = 160, s = 8, t = 5, so a pair starts at 112 and 208, and three buttons start at 75,
    // 160 and 245. A quarter of a button's height stays free below the row.
    const int c = W / 2, d = c - w / 2, s = w / 10, t = w / 14, top = H - h - h / 4;

    const struct {
        UINT style;
        int left[4];  // Yes, OK, No, Cancel; -1 hidden
    } cases[] = {
        {MB_OK, {-1, d, -1, -1}},
        {MB_OKCANCEL, {-1, c - w - s, -1, c + s}},
        {MB_YESNOCANCEL, {d - w - t, -1, d, d + w + t}},
        {MB_YESNO, {c - w - s, -1, c + s, -1}},
    };
    for (const auto& k : cases) {
        Measured row;
        // Cancel is the scripted answer even for the rows that hide it. Only the places matter
        // here, so the result is not compared.
        Measure(IDCANCEL, &row);
        ShowMessageBox("Delete the clip?", "", k.style);
        for (int i = 0; i < 4; ++i) {
            if (k.left[i] < 0) {
                EXPECT_TRUE(row.button[i].IsRectEmpty()) << k.style << " button " << i;
                continue;
            }
            EXPECT_EQ(row.button[i].left, k.left[i]) << k.style << " button " << i;
            EXPECT_EQ(row.button[i].top, top) << k.style << " button " << i;
        }
    }
    // The codes the box does not lay out keep the template's four buttons.
    Measured other;
    Measure(IDOK, &other);
    EXPECT_EQ(ShowMessageBox("Retry?", "", MB_RETRYCANCEL), IDOK);
    for (const CRect& b : other.button)
        EXPECT_FALSE(b.IsRectEmpty());
}

TEST_F(MessageBoxTest, TheHeightFollowsTheText) {
    Measured shortBox, longBox;
    Measure(IDOK, &shortBox);
    ShowMessageBox("Saved.", "", MB_OK);
    // This is the outer height, frame included, and also the bound the long text has to exceed
    // below.
    EXPECT_EQ(shortBox.window.Height(), 120);

    std::string text;
    // Thirty copies of a 53-character sentence make 1590 characters without a line break, so the
    // extra lines come from wrapping alone.
    for (int i = 0; i < 30; ++i)
        text += "The captured scene could not be written to the disk. ";
    Measure(IDOK, &longBox, "message_box_long");
    ShowMessageBox(text.c_str(), "", MB_OK | MB_ICONHAND);
    EXPECT_GT(longBox.window.Height(), 120);
    EXPECT_EQ(longBox.window.Width(), shortBox.window.Width());
    // The buttons stay below the grown text.
    CRect okOnScreen = longBox.button[1];
    okOnScreen.OffsetRect(longBox.window.TopLeft());
    // The button is in client coordinates and the text in screen coordinates, so the frame's
    // height is added to one and the window's top taken from the other.
    EXPECT_GT(longBox.button[1].top + (longBox.window.Height() - longBox.client.Height()),
              longBox.text.bottom - longBox.window.top);
}

TEST_F(MessageBoxTest, TheTroubleBoxsSecondButtonOpensTheHelp) {
    // The help requests are kept outside the fixture, so the count has to start from nothing here.
    plat::ClearHelpRequests();
    Measured m;
    Measure(IDNO, &m, "trouble_box");
    EXPECT_EQ(ShowTroubleBox("The deck does not answer.", "", 4711), IDNO);
    ASSERT_EQ(plat::HelpRequestCount(), 1);
    EXPECT_EQ(plat::LastHelpRequest()->command, static_cast<UINT>(HELP_CONTEXT));
    // The last argument of the call arrives as the help context number.
    EXPECT_EQ(plat::LastHelpRequest()->data, 4711u);

    Answer(IDYES);
    EXPECT_EQ(ShowTroubleBoxId(50858, 4711), IDYES);
    // Still the one request of the first box: the Yes button adds none.
    EXPECT_EQ(plat::HelpRequestCount(), 1);
    EXPECT_EQ(dialogs::RecordedDialogs().back().caption, "Kavlo 400");
}

}  // namespace
