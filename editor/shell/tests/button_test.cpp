// The skinned buttons and the progress bar: images by state, captions, clicks, the step button's
// repeat on the held clock, and the bar's smoothing and extent.
#include <fstream>
#include <sstream>

#include "controls_kit.h"
#include "shell/DibButton.h"
#include "shell/DibProgress.h"
#include "shell/MessageLog.h"

using namespace controls_kit;

namespace {

// Keeps the image each draw shows.
class LoggingButton : public DibButton {
public:
    // One entry for each draw that is not skipped, in paint order, so a test can catch an image
    // that was shown only for a moment.
    std::vector<int> drawn;

protected:
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        // The flag is read before the base class draws, so a draw marked to be skipped leaves no
        // entry. ChooseImage gets the disabled and selected state that this draw item carries.
        if (!m_skipNextDraw)
            drawn.push_back(ChooseImage((item->itemState & ODS_DISABLED) != 0, (item->itemState & ODS_SELECTED) != 0));
        DibButton::DrawItem(item);
    }
};

// Adds a message log and a parent that keeps the click and step messages of its children. The
// buttons are locals of each test, so they are gone before the parent is.
class DibButtonTest : public ControlsTest {
protected:
    DibButtonTest() : log("C:\\Message.log") {}
    // Reads the log back from the host path of the same C:\Message.log the constructor names. A
    // file that can't be opened gives an empty text.
    std::string Log() {
        std::ifstream in(root.Linux("drive_c/Message.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts only the button clicks among the recorded WM_COMMAND messages: the high word of
    // wParam is the notification code, and each comparison adds 1 or 0.
    static int Clicks(const RecordingParent& parent) {
        int n = 0;
        for (const Message& m : parent.Got(WM_COMMAND))
            n += HIWORD(m.wParam) == BN_CLICKED;
        return n;
    }
    // The screen colour of an 8-bit image's pixel.
    static COLORREF ImageColor(const Dib& image, int x, int y) {
        // The image stores indexes, so the colour comes from its table, and the mask keeps the
        // index within the 256 entries. The result is a COLORREF that can be compared directly
        // with ScreenPixel.
        RGBQUAD table[256] = {};
        image.GetColorTable(table);
        const RGBQUAD& q = table[image.GetPixel(x, y) & 0xFF];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    static COLORREF Shown(CWnd& window, CPoint point) { return ScreenPixel(window, point); }

    MessageLog log;
    RecordingParent parent{{WM_COMMAND, WM_STEP_BUTTON}};
};

TEST_F(DibButtonTest, ADialogButtonTakesItsImagesSizeAndCaption) {
    DibButton ok;
    // Created 40 by 20. The size checks below expect the up image's size instead, which shows that
    // Initialize resizes the window.
    ok.Create("OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 60, 40), &parent, IDOK);
    ASSERT_TRUE(ok.Initialize(0, DibButton::kindDialog));
    EXPECT_EQ(ok.GetBitmapPrefix(), "DIALOG_BTN_");
    // The low four bits of the style hold the button type.
    EXPECT_EQ(ok.GetButtonStyle() & 0x0F, (UINT)BS_OWNERDRAW);
    // The up picture as stored in the library, without a caption, serves as the reference for size
    // and colours. Heights go through abs because a DIB may carry a negative one for top-down
    // rows.
    Dib raw;
    ASSERT_TRUE(raw.LoadResource("DIALOG_BTN_U", TRUE));
    CRect rect;
    ok.GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), raw.Width());
    EXPECT_EQ(rect.Height(), std::abs(raw.Height()));
    // The caption is painted into the images, black on up and grey on disabled.
    const Dib& up = ok.GetImage(DibButton::imageUp);
    bool black = false, grey = false;
    const Dib& disabled = ok.GetImage(DibButton::imageDisabled);
    for (int y = 0; y < std::abs(up.Height()); ++y)
        for (int x = 0; x < up.Width(); ++x) {
            // Black counts only where the bare picture is not black, so it must come from the
            // caption and not from the artwork.
            black |= ImageColor(up, x, y) == RGB(0, 0, 0) && ImageColor(raw, x, y) != RGB(0, 0, 0);
            grey |= ImageColor(disabled, x, y) == RGB(128, 128, 128);
        }
    EXPECT_TRUE(black);
    EXPECT_TRUE(grey);
    EXPECT_GT(ok.GetCaptionWidth(), 0);
    // Any later style keeps it owner-drawn.
    ok.SetButtonStyle(BS_PUSHBUTTON);
    EXPECT_EQ(ok.GetButtonStyle() & 0x0F, (UINT)BS_OWNERDRAW);
}

TEST_F(DibButtonTest, AMissingUpImageLeavesTheButtonAsItWas) {
    DibButton named;
    named.Create("NO_SUCH_BUTTON_", WS_CHILD | WS_VISIBLE, CRect(20, 20, 60, 40), &parent, 10);
    EXPECT_FALSE(named.Initialize(0, DibButton::kindNamed));
    CRect rect;
    named.GetWindowRect(&rect);
    // Still the 40 of the creation rectangle (60 - 20): a failed Initialize doesn't resize the
    // window, and it writes the reason to the log.
    EXPECT_EQ(rect.Width(), 40);
    EXPECT_NE(Log().find("Failed to load bitmap for up image."), std::string::npos) << Log();
}

TEST_F(DibButtonTest, MissingStateImagesFallBackAsTheDrawRulesSay) {
    // "DIALOG_BTN_" has no checked-over, checked-down or checked-disabled image; "TOOL_BIG_BTN_" has
    // all eight; "TRIMMER_FLAT_PLUS_" no disabled one.
    struct Case {
        // For kindNamed the window text is the prefix of the image names. The other kinds bring
        // their own prefix, so their text stays empty.
        const char* text;
        int kind, flags;
        // The state put to ChooseImage. In the dialog rows, a checked button under the pointer
        // falls back to the plain checked image, while a checked one that is pressed or disabled
        // falls back to the unchecked down or disabled image.
        BOOL checked, hover, disabled, pressed;
        int image;
    } cases[] = {
        {"", DibButton::kindDialog, DibButton::styleCheck, TRUE, TRUE, FALSE, FALSE, DibButton::imageChecked},
        {"", DibButton::kindDialog, DibButton::styleCheck, TRUE, FALSE, TRUE, FALSE, DibButton::imageDisabled},
        {"", DibButton::kindDialog, DibButton::styleCheck, TRUE, FALSE, FALSE, TRUE, DibButton::imageDown},
        {"", DibButton::kindDialog, 0, FALSE, TRUE, FALSE, FALSE, DibButton::imageOver},
        {"", DibButton::kindBigTool, DibButton::styleCheck, TRUE, TRUE, FALSE, FALSE, DibButton::imageCheckedOver},
        {"", DibButton::kindBigTool, DibButton::styleCheck, TRUE, FALSE, TRUE, FALSE, DibButton::imageCheckedDisabled},
        {"", DibButton::kindBigTool, DibButton::styleCheck, TRUE, FALSE, FALSE, TRUE, DibButton::imageCheckedDown},
        {"TRIMMER_FLAT_PLUS_", DibButton::kindNamed, 0, FALSE, FALSE, TRUE, FALSE, DibButton::imageUp},
        {"TRIMMER_FLAT_PLUS_", DibButton::kindNamed, 0, FALSE, TRUE, FALSE, FALSE, DibButton::imageOver},
    };
    // Each row gets a new button, so no check or hover state carries over from the row before.
    for (const Case& c : cases) {
        DibButton button;
        button.Create(c.text, WS_CHILD | WS_VISIBLE, CRect(20, 20, 60, 40), &parent, 11);
        ASSERT_TRUE(button.Initialize(c.flags, c.kind)) << c.text;
        button.SetCheck(c.checked);
        // Hover is reached by really moving the pointer, since ChooseImage takes only the disabled
        // and pressed states as arguments.
        if (c.hover)
            MoveTo(button, CPoint(4, 4));
        EXPECT_EQ(button.IsHover(), c.hover);
        EXPECT_EQ(button.ChooseImage(c.disabled, c.pressed), c.image) << c.kind << " " << c.text;
        // Parks the pointer in the far corner of the 400 by 300 parent. The next button is made at
        // the same place and must not start out under the pointer.
        MoveTo(parent, CPoint(390, 290));
    }
}

TEST_F(DibButtonTest, TheImageUnderThePointerIsTheOverImage) {
    DibButton button;
    button.Create("Apply", WS_CHILD | WS_VISIBLE, CRect(40, 40, 80, 60), &parent, 12);
    ASSERT_TRUE(button.Initialize(0, DibButton::kindDialog));
    plat::user::PumpUntilIdle();
    // Pixel (2, 5) is the face in the up image and the highlight border in the over image.
    const Dib& up = button.GetImage(DibButton::imageUp);
    const Dib& over = button.GetImage(DibButton::imageOver);
    // The two images have to differ at this pixel, or the screen checks below could not tell them
    // apart.
    ASSERT_NE(ImageColor(up, 2, 5), ImageColor(over, 2, 5));
    EXPECT_EQ(Shown(button, CPoint(2, 5)), ImageColor(up, 2, 5));
    MoveTo(button, CPoint(10, 10));
    // The hovering button holds the mouse capture, which is how it still hears of a pointer that
    // has moved outside it. Leaving must give the capture back.
    EXPECT_EQ(GetCapture(), button.m_hWnd);
    EXPECT_EQ(Shown(button, CPoint(2, 5)), ImageColor(over, 2, 5));
    MoveTo(parent, CPoint(390, 290));
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    EXPECT_EQ(Shown(button, CPoint(2, 5)), ImageColor(up, 2, 5));
}

TEST_F(DibButtonTest, ReleasingACheckButtonShowsNoUncheckedFlash) {
    LoggingButton check;
    check.Create("Loop", WS_CHILD | WS_VISIBLE, CRect(40, 40, 80, 60), &parent, 13);
    ASSERT_TRUE(check.Initialize(DibButton::styleCheck, DibButton::kindDialog));
    // The parent toggles the check while it handles the click, as an owner would. Any paint
    // between the button coming up and this toggle would still see the unchecked state, which is
    // the flash the test looks for.
    parent.onMessage = [&](const Message& m) {
        if (m.message == WM_COMMAND && LOWORD(m.wParam) == 13 && HIWORD(m.wParam) == BN_CLICKED)
            check.SetCheck(!check.GetCheck());
    };
    plat::user::PumpUntilIdle();
    Press(check, CPoint(10, 10));
    // Drops the draws of the press, so that only those from the release onwards are judged.
    check.drawn.clear();
    Release(check, CPoint(10, 10));
    EXPECT_EQ(check.GetCheck(), 1);
    // With no draws at all the loop below would pass without checking anything.
    ASSERT_FALSE(check.drawn.empty());
    for (int image : check.drawn)
        EXPECT_NE(image, DibButton::imageUp);
    EXPECT_EQ(check.drawn.back(), DibButton::imageChecked);
}

// Windows reports the second press of a double click as a message of its own, and the button has
// to turn that into a click too.
TEST_F(DibButtonTest, ADoubleClickCountsAsTwoClicks) {
    DibButton button;
    button.Create("Apply", WS_CHILD | WS_VISIBLE, CRect(40, 40, 80, 60), &parent, 14);
    ASSERT_TRUE(button.Initialize(0, DibButton::kindDialog));
    CPoint p = OnScreen(button, CPoint(10, 10));
    plat::user::InjectDoubleClick(p.x, p.y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(Clicks(parent), 2);
}

TEST_F(DibButtonTest, AHeldStepButtonRepeatsEveryTwoHundredMilliseconds) {
    StepButton step;
    step.Create("TRIMMER_FLAT_PLUS_", WS_CHILD | WS_VISIBLE, CRect(40, 40, 60, 52), &parent, 1902);
    ASSERT_TRUE(step.Initialize(0, DibButton::kindNamed));
    Press(step, CPoint(4, 4));
    // The first step is sent on the press itself, before any timer has run.
    ASSERT_EQ(parent.Got(WM_STEP_BUTTON).size(), 1u);
    EXPECT_EQ(parent.Got(WM_STEP_BUTTON)[0].wParam, 1902u);
    EXPECT_TRUE(step.GetState() & BST_PUSHED);
    // Repeats fall at 200, 400, 600, 800 and 1000 ms, and the extra 10 ms keeps the last one clear
    // of the edge. Five repeats and the first step make six.
    plat::user::PumpFor(1010);
    EXPECT_EQ(parent.Got(WM_STEP_BUTTON).size(), 6u);

    // Out of the button the timer runs on without steps; back in, they resume.
    MoveTo(parent, CPoint(200, 200));
    EXPECT_FALSE(step.IsInside());
    EXPECT_FALSE(step.GetState() & BST_PUSHED);
    // Three more timer periods pass here, and none of them may add a step.
    plat::user::PumpFor(600);
    EXPECT_EQ(parent.Got(WM_STEP_BUTTON).size(), 6u);
    MoveTo(step, CPoint(4, 4));
    EXPECT_TRUE(step.GetState() & BST_PUSHED);
    // Coming back sends no step by itself. The timer kept its beat, so the next tick is due within
    // these 200 ms and brings the count to seven.
    plat::user::PumpFor(200);
    EXPECT_EQ(parent.Got(WM_STEP_BUTTON).size(), 7u);

    Release(step, CPoint(4, 4));
    // Five periods without a new step show that the release ended the repeat.
    plat::user::PumpFor(1000);
    EXPECT_EQ(parent.Got(WM_STEP_BUTTON).size(), 7u);
    EXPECT_FALSE(step.GetState() & BST_PUSHED);
}

TEST_F(DibButtonTest, PlacingAButtonInItsRow) {
    DibButton button;
    button.Create("x", WS_CHILD, CRect(0, 30, 80, 50), &parent, 15);  // parent 400 wide
    const struct {
        // With the button 80 wide, codes 1 and 2 centre it on a quarter and three quarters of the
        // parent: 100 - 40 = 60 and 300 - 40 = 260. Codes 3 and 6 mirror each other, 16 from
        // either edge (400 - 80 - 16 = 304), and so do 4 and 5 at 104. Code 0 and the unlisted 9
        // both centre it: (400 - 80) / 2 = 160.
        int code, left;
    } cases[] = {{1, 60}, {2, 260}, {3, 16}, {4, 104}, {5, 216}, {6, 304}, {0, 160}, {9, 160}};
    for (const auto& c : cases) {
        PlaceButtonInRow(&button, c.code);
        CRect rect;
        button.GetWindowRect(&rect);
        // GetWindowRect answers in screen coordinates, while the expected places are the parent's.
        parent.ScreenToClient(&rect);
        EXPECT_EQ(rect.left, c.left) << c.code;
        EXPECT_EQ(rect.top, 30);
        // The button was created hidden, so placing it must also show it.
        EXPECT_TRUE(button.IsWindowVisible());
    }
}

TEST_F(DibButtonTest, AnInvisibleButtonShowsItsImageOnlyUnderThePointer) {
    InvisibleButton hot;
    // Hidden and only 10 by 10 at first. Place gives it its rectangle and picture and makes it
    // visible.
    hot.Create("", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 10, 10), &parent, 16);
    hot.Place(CRect(100, 100, 172, 122), "DIALOG_BTN_O");
    EXPECT_TRUE(hot.IsWindowVisible());
    MoveTo(hot, CPoint(5, 5));
    EXPECT_TRUE(hot.IsHover());
    MoveTo(parent, CPoint(5, 5));
    EXPECT_FALSE(hot.IsHover());
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    hot.Place(CRect(100, 100, 172, 122), "NO_SUCH_IMAGE");
    EXPECT_NE(Log().find("InvisibleButton: could not load bitmap"), std::string::npos);
}

TEST_F(DibButtonTest, ANewTextIsPaintedIntoTheImages) {
    DibButton button;
    button.Create("Go", WS_CHILD | WS_VISIBLE, CRect(40, 40, 80, 60), &parent, 17);
    ASSERT_TRUE(button.Initialize(0, DibButton::kindDialog));
    int before = button.GetCaptionWidth();
    // The new caption reaches the images through this call alone, without another Initialize.
    button.SetWindowText("Start the recording");
    EXPECT_GT(button.GetCaptionWidth(), before);
    // The platform keeps the text it had.
    CString text;
    button.GetWindowText(text);
    EXPECT_EQ(text, "Go");
}

TEST_F(DibButtonTest, AnAmpersandMarksTheMnemonicAndTwoDrawOne) {
    DibButton marked, plain, doubled;
    marked.Create("&Yes", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &parent, 6);
    plain.Create("Yes", WS_CHILD | WS_VISIBLE, CRect(10, 40, 50, 60), &parent, 7);
    doubled.Create("A&&B", WS_CHILD | WS_VISIBLE, CRect(10, 70, 50, 90), &parent, 8);
    ASSERT_TRUE(marked.Initialize(0, DibButton::kindDialog));
    ASSERT_TRUE(plain.Initialize(0, DibButton::kindDialog));
    ASSERT_TRUE(doubled.Initialize(0, DibButton::kindDialog));
    // The mark itself takes no room in the caption's width.
    EXPECT_EQ(marked.GetCaptionWidth(), plain.GetCaptionWidth());
    {
        CClientDC dc(&doubled);
        // The expected width is measured in the font the captions use. The previous font goes back
        // in before the DC is released.
        CFont* previous = dc.SelectObject(GetFonts()->GetArial16());
        EXPECT_EQ(doubled.GetCaptionWidth(), dc.GetTextExtent("A&B", 3).cx);
        dc.SelectObject(previous);
    }
    // "&Yes" is "Yes" with a line under the Y alone, below the letters.
    const Dib& withLine = marked.GetImage(DibButton::imageUp);
    const Dib& without = plain.GetImage(DibButton::imageUp);
    // The extent of the black pixels in the unmarked image. The starting values lie outside any
    // image, so the first black pixel sets them all, and a textRight of -1 means none was found.
    int textLeft = 1 << 20, textRight = -1, textBottom = -1;
    for (int y = 0; y < std::abs(without.Height()); ++y)
        for (int x = 0; x < without.Width(); ++x)
            if (ImageColor(without, x, y) == RGB(0, 0, 0)) {
                textLeft = std::min(textLeft, x);
                textRight = std::max(textRight, x);
                textBottom = std::max(textBottom, y);
            }
    ASSERT_GE(textRight, 0);
    // The two images should differ only by the mnemonic line, so each differing pixel must be
    // black and lie below the text.
    int lineLeft = 1 << 20, lineRight = -1, changed = 0;
    for (int y = 0; y < std::abs(withLine.Height()); ++y)
        for (int x = 0; x < withLine.Width(); ++x)
            if (ImageColor(withLine, x, y) != ImageColor(without, x, y)) {
                ++changed;
                EXPECT_GT(y, textBottom) << x << "," << y;
                EXPECT_EQ(ImageColor(withLine, x, y), RGB(0, 0, 0));
                lineLeft = std::min(lineLeft, x);
                lineRight = std::max(lineRight, x);
            }
    ASSERT_GT(changed, 0);
    EXPECT_LE(std::abs(lineLeft - textLeft), 1);
    // A line narrower than half the text can't run under the whole word. With its left end within
    // a pixel of the text's, it belongs to the first letter.
    EXPECT_LT(lineRight - lineLeft, (textRight - textLeft) / 2);
}

TEST_F(DibButtonTest, ARightClickGivesTheFocusToTheView) {
    ZandorView view;
    view.Create(NULL, "view", WS_CHILD | WS_VISIBLE, CRect(300, 200, 380, 280), &parent, 50);
    // The button finds the view through the application, so the pointer must be set before the
    // click.
    app.m_pView = &view;
    DibButton button;
    button.Create("Go", WS_CHILD | WS_VISIBLE, CRect(40, 40, 80, 60), &parent, 18);
    ASSERT_TRUE(button.Initialize(0, DibButton::kindDialog));
    CPoint p = OnScreen(button, CPoint(5, 5));
    // Button 1 is the right one; the kit's Press and Release inject 0, the left.
    plat::user::InjectClick(p.x, p.y, 1);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), view.m_hWnd);
    EXPECT_FALSE(button.IsHover());
}

TEST_F(DibButtonTest, SkinFacesAndPicturesComeFromTheirPartOfTheSkin) {
    Dib skin;
    ASSERT_TRUE(skin.LoadResource("DIALOG_TIMECODE_BGD", TRUE));
    XButton face;
    face.Create("Eject", WS_CHILD | WS_VISIBLE, CRect(10, 200, 60, 220), &parent, 19);
    // The rectangle is in the skin's coordinates, and at 50 by 20 it matches the size both
    // controls are created with.
    face.SetImage(CRect(2, 2, 52, 22), skin);
    DibStatic picture;
    picture.Create("", WS_CHILD | WS_VISIBLE, CRect(100, 200, 150, 220), &parent, 21);
    ASSERT_TRUE(picture.SetImage(CRect(2, 2, 52, 22), &skin));
    picture.Invalidate();
    plat::user::PumpUntilIdle();
    // The static shows the skin's part at the rectangle: (0, 0) is the skin's (2, 2).
    EXPECT_EQ(Shown(picture, CPoint(0, 0)), ImageColor(skin, 2, 2));
    EXPECT_EQ(Shown(picture, CPoint(10, 5)), ImageColor(skin, 12, 7));
}

class DibProgressTest : public DibButtonTest {
protected:
    DibProgressTest() {
        bar.Create(WS_CHILD | WS_VISIBLE, CRect(20, 200, 220, 210), &parent, 20);
        // The 4 is the inset that shows even when the bar is empty, and the 38 is the weight of
        // the old position when smoothing.
        bar.Initialize("PLAYER_PROGRESS_CLIP_BGD", "PLAYER_PROGRESS_CLIP_FGD", 4, FALSE, 38);
    }
    int Width() const { return bar.GetSurface().Width(); }
    DibProgress bar;
};

TEST_F(DibProgressTest, SmoothingMovesAFractionOfTheWay) {
    // The division drops the remainder: 50 / 39 is 1.
    bar.SetPos(50, TRUE);
    EXPECT_EQ(bar.GetPos(), 1);  // (50 + 38 x 0) / 39
    // Without smoothing the position is taken as given, which also sets the starting 50 for the
    // next step.
    bar.SetPos(50, FALSE);
    EXPECT_EQ(bar.GetPos(), 50);
    // 89 + 1900 = 1989, and 1989 / 39 is exactly 51.
    bar.SetPos(89, TRUE);
    EXPECT_EQ(bar.GetPos(), 51);  // (89 + 38 x 50) / 39
}

TEST_F(DibProgressTest, TheBarShowsTheInsetAndThePositionsShare) {
    const int w = Width();
    ASSERT_GT(w, 0);
    bar.SetPos(50);
    // The inset comes first and the position shares out only the rest. At a width of 200, position
    // 50 would end at 4 + 196 / 2 = 102.
    EXPECT_EQ(bar.GetFilledRect().right, 4 + (w - 4) / 2);
    bar.SetPos(250);  // above the maximum: held there, a full bar
    EXPECT_EQ(bar.GetPos(), 100);
    EXPECT_EQ(bar.GetFilledRect().right, w);
    bar.SetPos(-20);  // below the minimum: stored as it is, an empty bar
    EXPECT_EQ(bar.GetPos(), -20);
    EXPECT_EQ(bar.GetFilledRect().Width(), 0);
    // Minimum and maximum are equal here, so there is no span to divide the position by.
    bar.SetRange(10, 10);  // no range: only the inset
    bar.SetPos(10);
    EXPECT_EQ(bar.GetFilledRect().right, 4);
    // Restores a usable range so that the screenshot shows a bar three quarters full.
    bar.SetRange(0, 100);
    bar.SetPos(75);
    plat::user::PumpUntilIdle();
    Screenshot(parent, "progress_bar");
}

}  // namespace
