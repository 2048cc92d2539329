// Letter buttons in the running program: one render per change, none for an equal newer look, the
// picture taken as rendered at the exact size, the repaint policy, no start without an item
// rectangle, and a row of buttons in several looks.
#include "title_screen_kit.h"

#include <algorithm>
#include <vector>

#include "app/PREFERENCE.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "imaging/FBUF.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/LETTER_BUTTON.h"
#include "render/LOOK.h"
#include "render/RASTER.h"
#include "app/TARSO_EXCEPTION.h"
#include "scene/DETAIL.h"
#include "scene/FONT.h"

using namespace program_kit;

namespace {

template <class T>
KPTR<T> Made(const char* text) {
    try {
        KVAL* value = eval_command_text(text);
        return KPTR<T>(value ? dynamic_cast<T*>(value->Object()) : nullptr);
    } catch (TARSO_EXCEPTION* e) {
        ADD_FAILURE() << text << ": " << static_cast<LPCSTR>(e->m_text);
        e->Delete();
        return nullptr;
    }
}

// A look of the details the command texts make.
KPTR<LOOK> LookOf(std::initializer_list<const char*> details) {
    KPTR<LOOK> look(new LOOK);
    for (const char* text : details)
        if (KPTR<DETAIL> detail = Made<DETAIL>(text))
            look->AddDetail(detail);
    return look;
}

class LetterButtons : public TitleScreenTest {
protected:
    void SetUp() override {
        StartOnScreen();
        if (IsSkipped() || HasFatalFailure())
            return;
        font = Made<FONT>("font typeface=\"DejaVu Sans\"");
        look = LookOf({"face @red", "edge @blue"});
        ASSERT_TRUE(font);
        ASSERT_TRUE(look);
    }
    void TearDown() override {
        for (auto& b : buttons)
            if (b->GetSafeHwnd())
                b->DestroyWindow();
        buttons.clear();
        TitleScreenTest::TearDown();
    }
    LETTER_BUTTON* Make(int x, int y) {
        buttons.push_back(std::make_unique<LETTER_BUTTON>());
        LETTER_BUTTON* b = buttons.back().get();
        b->CButton::Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(x, y, x + 72, y + 56), Frame(), 4000 + int(buttons.size()));
        return b;
    }
    // Paints once (the item rectangle comes with the first paint), then renders to the end.
    void Render(LETTER_BUTTON* b) {
        b->Invalidate();
        b->UpdateWindow();
        for (int i = 0; i < 100000 && b->RenderSlice(0); i++) {
        }
        Pump();
    }
    std::vector<std::unique_ptr<LETTER_BUTTON>> buttons;
    KPTR<FONT> font;
    KPTR<LOOK> look;
};

TEST_F(LetterButtons, OneRenderPerChangeAndThePictureAtItsExactSize) {
    LETTER_BUTTON* b = Make(20, 20);
    EXPECT_EQ(b->SetLetter('A', 'a', font, look, 0xFF404040, 1.0), 1);
    EXPECT_EQ(b->SetLetter('A', 'a', font, look, 0xFF404040, 1.0), 0) << "nothing changed";
    EXPECT_TRUE(b->NeedsRender());
    Render(b);
    EXPECT_EQ(b->GetRenderCount(), 1);
    EXPECT_FALSE(b->NeedsRender());
    ASSERT_TRUE(b->GetPicture());
    const RECT& content = b->GetContentRect();
    EXPECT_GT(b->GetPicture()->Width(), 0);
    EXPECT_LE(b->GetPicture()->Width(), content.right - content.left + 8);
    EXPECT_FALSE(b->GetSampleDoc()) << "the sample goes with the finished render";
    EXPECT_EQ(b->GetRepaintDeadline(), 0u);
    EXPECT_EQ(b->IsOutlineShown(), 0);

    // An equal but newer look only takes a fresh stamp: no new render.
    KPTR<LOOK> newer(static_cast<LOOK*>(look->Dup()));
    KOBJ::AssignId(newer);
    EXPECT_EQ(b->SetLetter('A', 'a', font, newer, 0xFF404040, 1.0), 0);
    EXPECT_FALSE(b->NeedsRender());
    // Any change renders again.
    EXPECT_EQ(b->SetLetter('B', 'b', font, newer, 0xFF404040, 1.0), 1);
    Render(b);
    EXPECT_EQ(b->GetRenderCount(), 2);
    // A missing look clears the sample.
    EXPECT_EQ(b->SetLetter('B', 'b', font, nullptr, 0xFF404040, 1.0), 0);
    EXPECT_FALSE(b->m_look);
}

// Text of a sixth of the canvas looks the same in a sample whether the canvas is measured in six
// units or in 480 board lines: whole inside the picture, not a band of one huge letter.
TEST_F(LetterButtons, TheSampleLetterKeepsItsSizeOnEveryCanvas) {
    const double height = CANVAS::Current().Height(), aspect = CANVAS::Current().aspect;
    LETTER_BUTTON* b = Make(20, 20);
    CRect inks[2];
    for (int i = 0; i < 2; i++) {
        CANVAS::Current().Set(i == 0 ? 6 : 480, aspect);
        KPTR<FONT> standard = Made<FONT>("font typeface=\"DejaVu Sans\"");
        ASSERT_TRUE(standard);
        b->SetLetter('H', 0, standard, look, 0, 1.0);
        Render(b);
        ASSERT_TRUE(b->GetPicture());
        inks[i] = InkBox(b->GetPicture());
        const int w = b->GetPicture()->Width(), h = b->GetPicture()->Height();
        EXPECT_TRUE(inks[i].left > 0 && inks[i].top > 0 && inks[i].right < w && inks[i].bottom < h)
            << "canvas " << CANVAS::Current().Height();
        EXPECT_GE(inks[i].Height(), h / 3);
    }
    CANVAS::Current().Set(height, aspect);
    EXPECT_EQ(inks[0], inks[1]);
}

TEST_F(LetterButtons, WithoutAnItemRectangleNothingStarts) {
    LETTER_BUTTON* b = Make(20, 20);
    EXPECT_EQ(b->SetLetter('Q', 0, font, look, 0, 1.0), 1);
    // Never painted: no item rectangle yet.
    EXPECT_EQ(b->RenderSlice(0), 0);
    EXPECT_TRUE(b->NeedsRender());
    EXPECT_FALSE(b->GetRenderer());
}

// Held from before start-up: a deadline that start-up set in real time would otherwise lie in the
// past of a clock held later on a busy machine.
class LetterButtonsOnTheHeldClock : public LetterButtons {
protected:
    kavlo::test::HeldClock clock;
};

TEST_F(LetterButtonsOnTheHeldClock, TheOutlineShowsWhileRenderingAndRepaintsFollowThePolicy) {
    LETTER_BUTTON* b = Make(20, 20);
    b->SetLetter('W', 0, font, look, 0, 1.0);
    b->Invalidate();
    b->UpdateWindow();
    EXPECT_EQ(b->IsOutlineShown(), 1) << "the outline before the first slice";
    // A render started after an outline was shown is due for a repaint at once.
    b->RenderSlice(0);
    EXPECT_TRUE(b->GetRenderer() || b->GetPicture());
    EXPECT_LE(static_cast<int32_t>(b->GetRepaintDeadline() - ::GetTickCount()), 0);
    for (int i = 0; i < 100000 && b->RenderSlice(0); i++) {
    }
    EXPECT_TRUE(b->GetPicture());
    EXPECT_EQ(b->IsOutlineShown(), 0) << "the finished picture painted at once";
}

// The colours a look's details are made of (the named colours are 191 in a channel, black 0), as a
// pixel of the screen shows them: inside a letter or blended a little at its outline with the
// window colour behind the letters (a dark grey, 0x40 in each channel).
enum Hue { kRed, kGreen, kBlue, kYellow, kWhite, kBlack, kHues };
const char* const kHueNames[kHues] = {"red", "green", "blue", "yellow", "white", "black"};
int HueOf(COLORREF c) {
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    const auto high = [](int v) { return v >= 150; };
    const auto low = [](int v) { return v <= 40; };
    if (r >= 220 && g >= 220 && b >= 220)
        return kWhite;
    if (r < 0x30 && g < 0x30 && b < 0x30)  // darker than the window colour (0x40 grey)
        return kBlack;
    if (high(r) && high(g) && low(b))
        return kYellow;
    if (high(r) && low(g) && low(b))
        return kRed;
    if (low(r) && high(g) && low(b))
        return kGreen;
    if (low(r) && low(g) && high(b))
        return kBlue;
    return kHues;
}

TEST_F(LetterButtons, ButtonsInSeveralLooks) {
    const struct {
        std::initializer_list<const char*> details;
        std::vector<int> shown;  // the colours of the look's details; no other shows
    } cases[] = {{{"face @red", "edge @blue"}, {kRed, kBlue}},
                 {{"face @yellow"}, {kYellow}},
                 {{"face @white", "shadow @black"}, {kWhite, kBlack}},
                 {{"face @green", "edge @black"}, {kGreen, kBlack}}};
    int x = 20;
    std::vector<LETTER_BUTTON*> made;
    for (const auto& c : cases) {
        LETTER_BUTTON* b = Make(x, 20);
        b->SetLetter('A', 'a', font, LookOf(c.details), 0, 1.0);
        Render(b);
        EXPECT_TRUE(b->GetPicture());
        made.push_back(b);
        x += 80;
    }
    CRect area(CPoint(0, 0), CSize(x + 20, 100));
    Frame()->ClientToScreen(&area);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_letter_buttons"), &area));
    // Each button shows its letters in its look's colours on the window colour, and no other look's.
    for (size_t i = 0; i < made.size(); i++) {
        SCOPED_TRACE(*cases[i].details.begin());
        int counts[kHues + 1] = {};
        const RECT& content = made[i]->GetContentRect();
        ASSERT_GT(content.right - content.left, 20);
        HDC dc = ::GetDC(made[i]->GetSafeHwnd());
        for (int y = content.top; y < content.bottom; y++)
            for (int x = content.left; x < content.right; x++)
                counts[HueOf(::GetPixel(dc, x, y))]++;
        ::ReleaseDC(made[i]->GetSafeHwnd(), dc);
        for (int hue = 0; hue < kHues; hue++) {
            const bool shown = std::count(cases[i].shown.begin(), cases[i].shown.end(), hue) > 0;
            if (shown)
                EXPECT_GE(counts[hue], 10) << kHueNames[hue];
            else
                EXPECT_EQ(counts[hue], 0) << kHueNames[hue];
        }
    }
}

}  // namespace
