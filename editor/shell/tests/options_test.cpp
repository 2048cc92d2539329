// The options sheet: its start page, the capture page's live changes undone on Cancel, OK as one
// undo step, and the make-file page's frame size rule; with the sheet and wizard kit beneath it.
#include "controls_kit.h"
#include "model/Undoer.h"
#include "shell/OptionsPages.h"
#include "shell/Settings.h"

using namespace controls_kit;
namespace dialogs = plat::dialogs;

namespace {

class OptionsTest : public ControlsTest {
protected:
    OptionsTest() {
        // The scripting state is not part of the fixture, so it is reset before and after each
        // test.
        dialogs::ResetDialogTesting();
        app.m_pUndoer = &undoer;
        app.SetMode(ZandorApp::modeEdit);
        // The last page is a static member that outlives every sheet. With -1 the next sheet picks
        // its page by the application's mode.
        OptionsSheet::s_lastPage = -1;
    }
    ~OptionsTest() override {
        // The application must not keep a pointer to the undoer, a member that is destroyed after
        // this body.
        app.m_pUndoer = NULL;
        dialogs::ResetDialogTesting();
    }

    // Runs the sheet: the action sees it open (its active page's window), then the button ends it.
    int Run(const std::function<void(HWND sheet, HWND page)>& action, int button) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.button = button;
        answer.action = [action](HWND sheet) {
            plat::user::PumpUntilIdle();
            // The handle is that of the page active when the sheet opened. An action that turns to
            // another page has to ask for the handle again.
            action(sheet, reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
        };
        dialogs::PushAnswer(answer);
        OptionsSheet sheet(50710, NULL, 0);
        return sheet.DoModal();
    }
    static int ActiveIndex(HWND sheet) {
        // Only a window that has its own C++ object is found in the permanent map; anything else
        // gives -1.
        CPropertySheet* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        return s ? s->GetActiveIndex() : -1;
    }
    template <class T>
    static T* Control(HWND page, int id) {
        // A missing control, one without a C++ object and one of another class all give null,
        // which is why callers test the pointer before using it.
        return dynamic_cast<T*>(CWnd::FromHandlePermanent(::GetDlgItem(page, id)));
    }

    Undoer undoer;
};

TEST_F(OptionsTest, TheSheetOpensOnThePageOfTheModeThenWhereTheUserLeftIt) {
    int opened = -1;
    Run([&](HWND sheet, HWND) { opened = ActiveIndex(sheet); }, IDCANCEL);
    EXPECT_EQ(opened, 1);

    app.SetMode(ZandorApp::modeCapture);
    // Without this reset the page remembered from the first run would win over the capture mode.
    OptionsSheet::s_lastPage = -1;
    Run([&](HWND sheet, HWND) {
            opened = ActiveIndex(sheet);
            // The user turns to the tape audio page.
            ::SendMessageA(sheet, PSM_SETCURSEL, 3, 0);
            plat::user::PumpUntilIdle();
        },
        IDCANCEL);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(OptionsSheet::s_lastPage, 3);

    // Edit mode alone would open page 1. The remembered page 3 goes before it.
    app.SetMode(ZandorApp::modeEdit);
    Run([&](HWND sheet, HWND) { opened = ActiveIndex(sheet); }, IDCANCEL);
    EXPECT_EQ(opened, 3);

    // This request in turn goes before the remembered page 3.
    OptionsSheet::OpenOnMakeFilePage();
    Run([&](HWND sheet, HWND) { opened = ActiveIndex(sheet); }, IDCANCEL);
    EXPECT_EQ(opened, 4);
}

TEST_F(OptionsTest, CancelPutsBackTheBrightnessTheCapturePageApplied) {
    app.SetMode(ZandorApp::modeCapture);
    settings->SetVideoBrightness(40);
    int during = -1;
    EXPECT_EQ(Run(
                  [&](HWND sheet, HWND page) {
                      RECT rect;
                      ::GetWindowRect(sheet, &rect);
                      plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("options_capture_page"), &rect);
                      Slider* slider = Control<Slider>(page, 1984);
                      // A failed assertion leaves only the lambda. The scripted button still
                      // closes the sheet, so the test does not hang.
                      ASSERT_NE(slider, nullptr);
                      // SetPos tells the parent nothing, so the message a drag would send follows
                      // by hand. Its last parameter is 0 and yet 75 reaches the settings: the page
                      // reads the slider, not the message.
                      slider->SetPos(75);
                      ::SendMessageA(page, WM_RANGE_POSITION, 1984, 0);
                      // Read while the sheet is open, to catch the value before Cancel puts 40
                      // back.
                      during = GetSettings()->GetVideoBrightness();
                  },
                  IDCANCEL),
              IDCANCEL);
    EXPECT_EQ(during, 75);
    EXPECT_EQ(settings->GetVideoBrightness(), 40);
    // The live change and its reversal must leave no undo step behind.
    EXPECT_EQ(undoer.PeekUndo(), nullptr);
}

TEST_F(OptionsTest, OkIsOneUndoStep) {
    // Both settings start at values other than those chosen below, so that OK and the undo each
    // make a visible change.
    settings->SetLargeThumbnails(FALSE);
    settings->SetVideoBrightness(40);
    app.SetMode(ZandorApp::modeCapture);
    EXPECT_EQ(Run(
                  [&](HWND sheet, HWND page) {
                      Slider* slider = Control<Slider>(page, 1984);
                      ASSERT_NE(slider, nullptr);
                      slider->SetPos(60);
                      ::SendMessageA(page, WM_RANGE_POSITION, 1984, 0);
                      // On to the edit page, where a check box changes too.
                      ::SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
                      plat::user::PumpUntilIdle();
                      // The page parameter still names the capture page, so the edit page's window
                      // is asked for once the turn is complete. CheckDlgButton sends no click
                      // notification, so the new state has to be read from the box itself.
                      HWND edit = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                      ::CheckDlgButton(edit, 1980, BST_CHECKED);
                      RECT rect;
                      ::GetWindowRect(sheet, &rect);
                      plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("options_edit_page"), &rect);
                  },
                  IDOK),
              IDOK);
    EXPECT_TRUE(settings->GetLargeThumbnails());
    EXPECT_EQ(settings->GetVideoBrightness(), 60);
    // Asserted rather than expected, because the undo below needs a step to work on.
    ASSERT_NE(undoer.PeekUndo(), nullptr);

    // One undo brings back the settings of both pages, and the empty stack afterwards shows that
    // they shared a single step.
    undoer.Undo();
    EXPECT_FALSE(settings->GetLargeThumbnails());
    EXPECT_EQ(settings->GetVideoBrightness(), 40);
    EXPECT_EQ(undoer.PeekUndo(), nullptr);
}

// The pages' sliders take their channel images' sizes, and a click beside the thumb jumps there
// (the value follows at once: the capture page applies the brightness live).
TEST_F(OptionsTest, ThePagesSlidersAreSizedToTheirChannelsAndJumpToAClick) {
    app.SetMode(ZandorApp::modeCapture);
    // Halfway puts the thumb clear of the click near the lower end.
    settings->SetVideoBrightness(50);
    int brightness = -1, value = -1;
    CSize window, channel;
    Run(
        [&](HWND, HWND page) {
            Slider* slider = Control<Slider>(page, 1984);
            ASSERT_NE(slider, nullptr);
            CRect client;
            slider->GetClientRect(&client);
            window = client.Size();
            // A bitmap's height is negative when its rows run from the top down, so only its
            // magnitude is compared.
            channel = CSize(slider->GetSurface().Width(), std::abs(slider->GetSurface().Height()));
            // Three pixels above the lower end of a vertical slider, whose maximum is at the top,
            // must give a value near 0.
            Click(*slider, CPoint(client.Width() / 2, client.Height() - 3));
            value = slider->GetPos();
            brightness = GetSettings()->GetVideoBrightness();
        },
        IDCANCEL);
    EXPECT_EQ(window, channel);
    EXPECT_LT(value, 10);
    EXPECT_EQ(brightness, value);

    OptionsSheet::OpenOnMakeFilePage();
    CRect text, bar;
    Run(
        [&](HWND sheet, HWND page) {
            Slider* slider = Control<Slider>(page, 2009);
            ASSERT_NE(slider, nullptr);
            CRect client;
            slider->GetClientRect(&client);
            window = client.Size();
            channel = CSize(slider->GetSurface().Width(), std::abs(slider->GetSurface().Height()));
            // This slider is horizontal, so a click three pixels before its right end must give a
            // value near 100.
            Click(*slider, CPoint(client.Width() - 3, client.Height() / 2));
            value = slider->GetPos();
            slider->GetWindowRect(&bar);
            ::GetWindowRect(::GetDlgItem(page, 1264), &text);
            RECT rect;
            ::GetWindowRect(sheet, &rect);
            plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("options_make_file_page"), &rect);
        },
        IDCANCEL);
    EXPECT_EQ(window, channel);
    EXPECT_GT(value, 90);
    // The value text starts half its own width to the right of the bar: with the bar ending at 300
    // and a text 40 wide, at 320.
    EXPECT_EQ(text.left, bar.right + text.Width() / 2);
    EXPECT_EQ(text.top, bar.bottom - 18);
}

TEST_F(OptionsTest, TheMakeFilePageKeepsTheFrameAtFourByThree) {
    // A height of 300 would need a width of 400, so the frame falls back to 320 by 240, as it does
    // for a width of 999. A width of 161 gives 120.75, expected as 121.
    const struct {
        int field;  // 1245 width, 1246 height
        const char* typed;
        int width, height;
    } cases[] = {
        {1246, "300", 320, 240}, {1245, "100", 100, 75}, {1245, "161", 161, 121}, {1245, "999", 320, 240},
    };
    // Once is enough for all the cases: each run leaves the sheet on this page, and the next run
    // opens where the last one ended.
    OptionsSheet::OpenOnMakeFilePage();
    for (const auto& c : cases) {
        int width = 0, height = 0;
        // Putting text into the field does not move the focus, so the notification of a lost
        // focus, on which the page corrects the frame, is sent by hand. Cancel ends each run, and
        // the next case gets a new sheet.
        Run(
            [&](HWND, HWND page) {
                ::SetDlgItemTextA(page, c.field, c.typed);
                ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(c.field, EN_KILLFOCUS),
                               reinterpret_cast<LPARAM>(::GetDlgItem(page, c.field)));
                width = ::GetDlgItemInt(page, 1245, NULL, FALSE);
                height = ::GetDlgItemInt(page, 1246, NULL, FALSE);
            },
            IDCANCEL);
        EXPECT_EQ(width, c.width) << c.typed;
        EXPECT_EQ(height, c.height) << c.typed;
    }
}

// A slider moved from 100 back to 50 shows "50" alone in its value text, over the page's
// background, as the text looks when it is drawn afresh: the new value is not drawn over the old.
TEST_F(OptionsTest, ASlidersValueTextShowsOnlyTheNewValue) {
    // Each row gives the page's index, the ids of the slider and its value text, and the stem of
    // the screenshot names.
    const struct {
        int page, slider, text;
        const char* shot;
    } cases[] = {
        {4, 2009, 1264, "options_file_quality"},  {0, 1984, 1996, "options_capture_brightness"},
        {0, 1994, 1997, "options_capture_volume"}, {3, 1995, 1998, "options_tape_cd_level"},
        {3, 2028, 2029, "options_tape_master"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        std::shared_ptr<plat::gdi::Surface> afresh, moved;
        Run(
            [&](HWND sheet, HWND) {
                ::SendMessageA(sheet, PSM_SETCURSEL, c.page, 0);
                plat::user::PumpUntilIdle();
                // The action leaves its page parameter unnamed, since that would be the page on
                // which the sheet opened and not the one just turned to.
                HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                Slider* slider = Control<Slider>(page, c.slider);
                HWND text = ::GetDlgItem(page, c.text);
                // If this fails, both images stay null, and the assertion after the run stops the
                // test before they are compared.
                ASSERT_TRUE(slider && text);
                auto move = [&](int position) {
                    slider->SetPos(position);
                    ::SendMessageA(page, WM_RANGE_POSITION, c.slider, 0);
                    // The text has to be repainted before the next move or screenshot, otherwise
                    // the steps could merge into one drawing.
                    plat::user::PumpUntilIdle();
                };
                // Taken once in screen coordinates, so both images cover exactly the same pixels.
                RECT place;
                ::GetWindowRect(text, &place);
                auto shot = [&](const char* name) {
                    const std::string path = kavlo::test::ScreenshotPath(std::string(c.shot) + name);
                    EXPECT_TRUE(plat::display::SaveScreenshot(path, &place));
                    return plat::display::LoadPng(path);
                };
                move(50);
                // Hidden and shown again, the text is drawn once over what lies under it.
                ::ShowWindow(text, SW_HIDE);
                plat::user::PumpUntilIdle();
                ::ShowWindow(text, SW_SHOW);
                plat::user::PumpUntilIdle();
                afresh = shot("_afresh");
                // Both images show the value 50 and differ only in how it came about. Anything
                // left of the wider "100" would appear in the second one.
                move(100);
                move(50);
                moved = shot("_moved");
                RECT whole;
                ::GetWindowRect(sheet, &whole);
                plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(std::string(c.shot) + "_page"), &whole);
            },
            IDCANCEL);
        ASSERT_TRUE(afresh && moved);
        EXPECT_EQ(plat::display::DescribeDifference(*moved, *afresh), "");
    }
}

TEST_F(OptionsTest, EscapeAndEnterInADroppedListCloseOnlyTheList) {
    OptionsSheet::OpenOnMakeFilePage();
    struct Seen {
        bool sheetOpen = false;
        LRESULT dropped = -1;
    };
    // One DoModal uses up three answers. The first drops the list and presses Escape, the second
    // notes what Escape did and then presses Enter, the third notes what Enter did and cancels.
    // That makes two entries.
    std::vector<Seen> seen;
    auto look = [&](HWND sheet, HWND page) {
        Seen s;
        s.sheetOpen = ::IsWindowVisible(sheet) != FALSE;
        s.dropped = ::SendMessageA(::GetDlgItem(page, 1250), CB_GETDROPPEDSTATE, 0, 0);
        seen.push_back(s);
    };
    // Drops the compressor list and presses the key; the sheet's own loop takes it.
    auto dropAndPress = [&](UINT key, const char* screenshot) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        // No button is pressed, so the sheet stays open and the next queued answer meets the same
        // sheet.
        answer.button = 0;
        // The key and the name are copied because the parameters are gone when the action runs;
        // the rest is captured by reference and lives until the test ends.
        answer.action = [&, key, screenshot](HWND sheet) {
            HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            // Only the first action skips the look, as no key has been pressed before it.
            if (!seen.empty() || key != VK_ESCAPE)
                look(sheet, page);
            HWND list = ::GetDlgItem(page, 1250);
            ::SetFocus(list);
            ::SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
            plat::user::PumpUntilIdle();
            if (screenshot)
                EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(screenshot)));
            plat::user::InjectKeyPress(key);
        };
        dialogs::PushAnswer(answer);
    };
    dropAndPress(VK_ESCAPE, "options_compressor_list");
    dropAndPress(VK_RETURN, nullptr);
    dialogs::ScriptedAnswer last;
    last.kind = dialogs::DialogKind::Dialog;
    last.button = IDCANCEL;
    last.action = [&](HWND sheet) {
        look(sheet, reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
    };
    dialogs::PushAnswer(last);
    OptionsSheet sheet(50710, NULL, 0);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // After each key the sheet was still open and the list closed.
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.sheetOpen);
        EXPECT_EQ(s.dropped, 0);
    }
    // The sheet was ended by the scripted Cancel and not by one of the two keys.
    EXPECT_EQ(dialogs::RecordedDialogs().back().how, dialogs::RecordedDialog::How::Scripted);
}

// A wizard of three pages; the last asks for the Finish button.
class LastPage : public TPropertyPage {
public:
    LastPage() : TPropertyPage(1388) {}
    BOOL OnSetActive() override {
        BOOL result = TPropertyPage::OnSetActive();
        // The buttons are set after the base class has run, so that this choice is the last one
        // made. Under a parent that is no property sheet nothing is set.
        if (CPropertySheet* sheet = dynamic_cast<CPropertySheet*>(GetParent()))
            sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        return result;
    }
};

TEST_F(OptionsTest, AWizardStepsBackAndNextAndShowsFinishWhereNextWas) {
    // The pages are declared before the wizard because it keeps pointers to them: locals are
    // destroyed in reverse order, so the pages outlive it.
    TPropertyPage first(1385), second(1386);
    LastPage last;
    TWizard wizard;
    wizard.AddPage(&first);
    wizard.AddPage(&second);
    wizard.AddPage(&last);
    std::vector<int> visited;
    CRect next, finish;
    bool finishShown = false, nextShown = true;
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.button = IDCANCEL;
    answer.action = [&](HWND sheet) {
        auto press = [&](int button) {
            ::SendMessageA(sheet, PSM_PRESSBUTTON, button, 0);
            plat::user::PumpUntilIdle();
            // The index is noted after the messages have been handled, when the turn is complete.
            visited.push_back(ActiveIndex(sheet));
        };
        // The opening page is noted before any button, which gives the leading 0 of 0, 1, 2, 1.
        visited.push_back(ActiveIndex(sheet));
        ::GetWindowRect(::GetDlgItem(sheet, TWizard::idNext), &next);
        press(PSBTN_NEXT);
        press(PSBTN_NEXT);
        ::GetWindowRect(::GetDlgItem(sheet, TWizard::idFinish), &finish);
        finishShown = ::IsWindowVisible(::GetDlgItem(sheet, TWizard::idFinish));
        nextShown = ::IsWindowVisible(::GetDlgItem(sheet, TWizard::idNext));
        RECT rect;
        ::GetWindowRect(sheet, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("wizard_last_page"), &rect);
        // Going back makes the second page the active one when Cancel arrives, so it is the page
        // asked and the first is not.
        press(PSBTN_BACK);
    };
    dialogs::PushAnswer(answer);
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 1}));
    EXPECT_TRUE(finishShown);
    EXPECT_FALSE(nextShown);
    // Next was measured on the first page and Finish on the last, both on the screen, so equal
    // rectangles mean the same place.
    EXPECT_EQ(finish, next);
    // Asked whether it may cancel, the page that was active notes it.
    EXPECT_TRUE(second.m_bCancelAsked);
    EXPECT_FALSE(first.m_bCancelAsked);
}

}  // namespace
