// The numeric field, its slider and its spin button: stepping at the range's ends and by
// fractional steps, the rounding and empty-value flags, the slider's page, and the spin button's
// repeat speeding up when the pointer is dragged past it (on the held clock).
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>

#include <kavlo/HeldClock.h>

#include "app/NUM_EDIT.h"
#include "controls_kit.h"
#include "plat/Clock.h"
#include "plat/User.h"

namespace {

class Numbers : public ControlsTest {
protected:
    // Whole values show as the readable text of a double ("2.").
    void Field(int flags, double lo, double hi, double step, int partner = 0) {
        AddItem("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 1123, 10, 10, 60, 20);
        ASSERT_TRUE(field.Create(1123, &host, flags, partner));
        field.SetRange(lo, hi);
        field.SetStep(step);
    }
    std::string Text() const {
        CString text;
        field.GetWindowText(text);
        return static_cast<const char*>(text);
    }
    NUM_EDIT field;
};

TEST_F(Numbers, StepsAndRounding) {
    const struct {
        int flags;
        double lo, hi, step;
        const char* typed;
        UINT message;  // 0: SetValue of the number given as text
        const char* shown;
    } cases[] = {
        {0, 0, 100, 1, "99.6", WM_STEP_UP, "100."},       // 100.6 rounds to 101, held at the maximum
        {0, 0, 100, 0.5, "1.2", WM_STEP_UP, "1.5"},      // 1.7 to the nearest half
        {0, 0, 100, 0.5, "1.5", WM_STEP_UP, "2."},        // and on by a whole step
        {0, 0, 100, 1, "0.4", WM_STEP_DOWN, "0."},        // -0.6 becomes -1, then the minimum
        {0, 0, 100, 1, "50", WM_STEP_DOWN, "49."},
        {0, 0, 100, 0, "50", WM_STEP_UP, "50."},          // no step, no change
        {NUM_EDIT::NE_EMPTY_OK, 0, 100, 1, "", WM_STEP_UP, "0."},
        {NUM_EDIT::NE_EMPTY_OK, 5, 100, 1, "", WM_STEP_UP, "5."},
        {NUM_EDIT::NE_HUNDREDTHS, 0, 100, 1, "1.006", 0, "1.01"},
        {NUM_EDIT::NE_HUNDREDTHS, 0, 100, 1, "2.004", 0, "2."},
        {NUM_EDIT::NE_INTEGER, 0, 100, 1, "12.7", 0, "12"},
        {0, 0, 100, 1, "150", 0, "100."},
        {0, 10, 5, 1, "7", 0, "5."},                      // a minimum above the maximum gives the maximum
    };
    for (const auto& c : cases) {
        Field(c.flags, c.lo, c.hi, c.step);
        if (c.message) {
            field.SetWindowText(c.typed);
            EXPECT_EQ(field.SendMessage(c.message, 0, 1), 1);
        } else {
            field.SetValue(std::stod(c.typed));
        }
        EXPECT_EQ(Text(), c.shown) << c.typed << " flags " << c.flags;
        field.DestroyWindow();
    }
}

// Unreadable text leaves the stored value, and steps go on from it; the empty marker is kept
// as "no value".
TEST_F(Numbers, UnreadableAndEmptyFields) {
    Field(NUM_EDIT::NE_EMPTY_OK, 0, 100, 1);
    field.SetValue(7);
    field.SetWindowText("abc");
    EXPECT_EQ(field.GetValue(), 7);
    // Two steps at once round to a multiple of two steps.
    field.SendMessage(WM_STEP_UP, 0, 2);
    EXPECT_EQ(Text(), "10.");
    field.SetValueOrEmpty(FALSE);
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(field.HasValue());
    EXPECT_EQ(field.GetValue(), NUM_EDIT::kNoValue);
    field.SetIntValue(0x7FFFFFE8);
    EXPECT_EQ(Text(), "");
    field.SetIntValue(500);
    EXPECT_EQ(Text(), "100.");
    field.SetValueOrEmpty(TRUE);
    EXPECT_EQ(Text(), "0.");
    // The arrow keys step and tell the parent when released.
    field.SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(Text(), "1.");
    host.commands.clear();
    field.SendMessage(WM_KEYUP, VK_UP, 0);
    EXPECT_EQ(host.commands, (std::vector<WPARAM>{MAKEWPARAM(1123, FEDIT_STEPPED)}));
}

// A slider pages by a fifteenth of its range and mirrors into its field.
TEST_F(Numbers, SliderPagesByAFifteenthOfItsRange) {
    AddItem("SCROLLBAR", "", SBS_HORZ, 1200, 10, 40, 150, 16);
    Field(0, 0, 100, 1, 1200);
    SLIDER slider;
    ASSERT_TRUE(slider.Create(1200, &host, &field));
    const struct {
        UINT code;
        int from, to;
    } cases[] = {{SB_PAGERIGHT, 0, 6}, {SB_PAGERIGHT, 97, 100}, {SB_PAGELEFT, 3, 0}, {SB_LINELEFT, 0, 0},
                 {SB_LINERIGHT, 100, 100}, {SB_LINERIGHT, 40, 41}, {SB_RIGHT, 3, 100}, {SB_ENDSCROLL, 12, 12}};
    for (const auto& c : cases) {
        slider.SetScrollPos(c.from, FALSE);
        slider.Scroll(c.code, 0);
        EXPECT_EQ(slider.GetScrollPos(), c.to) << c.code << " from " << c.from;
        EXPECT_EQ(Text(), std::to_string(c.to) + ".") << c.code;
    }
    slider.Scroll(SB_THUMBTRACK, 42);
    EXPECT_EQ(Text(), "42.");
    // The field's value goes back to the slider; a typed value beyond the range is held at its
    // end when the field loses the focus.
    field.SetValue(17);
    EXPECT_EQ(slider.GetScrollPos(), 17);
    field.SetWindowText("150");
    field.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(Text(), "100.");
    EXPECT_EQ(slider.GetScrollPos(), 100);
    field.SetWindowText("55");
    field.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(field.GetStoredValue(), 55);
    EXPECT_EQ(slider.GetScrollPos(), 55);
}

class Spin : public Numbers {
protected:
    kavlo::test::HeldClock clock;
};

// Pressing the upper half steps at once and every 250 ms; dragged above the button it steps
// every 10 ms; the release tells the field's parent.
TEST_F(Spin, RepeatSpeedsUpPastTheButton) {
    Field(0, 0, 1000, 1);
    field.SetValue(0);
    AddItem("BUTTON", "", BS_OWNERDRAW, 1122, 80, 10, 15, 20);
    SPINBUT spin;
    ASSERT_TRUE(spin.Create(1122, &host, &field));
    EXPECT_EQ(WindowSize(spin.m_hWnd).cx, 15);
    EXPECT_EQ(WindowSize(spin.m_hWnd).cy, 20);
    const struct {
        int y, zone;
    } zones[] = {{-1, 3}, {0, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 4}};
    for (const auto& z : zones)
        EXPECT_EQ(spin.HitZone(z.y), z.zone) << z.y;

    auto settle = [] { plat::user::PumpUntilIdle(); };
    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 3));
    settle();
    EXPECT_EQ(spin.GetZone(), 1);
    EXPECT_EQ(Text(), "1.");
    plat::Clock::Advance(249);
    settle();
    EXPECT_EQ(Text(), "1.");
    plat::Clock::Advance(1);
    settle();
    EXPECT_EQ(Text(), "2.");
    spin.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, -4));
    EXPECT_EQ(spin.GetZone(), 3);
    EXPECT_EQ(spin.GetRepeatInterval(), 10);
    for (int i = 0; i < 5; i++) {
        plat::Clock::Advance(10);
        settle();
    }
    EXPECT_EQ(Text(), "7.");
    // Back over the lower half: slow again, and down.
    spin.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 15));
    EXPECT_EQ(spin.GetRepeatInterval(), 250);
    plat::Clock::Advance(250);
    settle();
    EXPECT_EQ(Text(), "6.");
    host.commands.clear();
    spin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 15));
    settle();
    EXPECT_EQ(spin.GetZone(), 0);
    EXPECT_EQ(host.commands, (std::vector<WPARAM>{MAKEWPARAM(1123, FEDIT_STEPPED)}));
    plat::Clock::Advance(1000);
    settle();
    EXPECT_EQ(Text(), "6.");
}

}  // namespace
