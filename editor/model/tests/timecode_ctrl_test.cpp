// The timecode controls: fields chosen, typed and stepped, the maximum and minimum, what the parent
// hears, the step buttons' repeat, and how a time is drawn.
#include <commctrl.h>

#include "model/TimecodeCtrl.h"
#include "shell/tests/controls_kit.h"

using namespace controls_kit;

namespace {

class TimeEditTest : public ControlsTest {
protected:
    TimeEditTest() {
        Timecode::SetFramesPerSecond(25);
        edit.Create(ID_TIMECODE_EDIT, &parent, CRect(20, 20, 140, 44), RGB(0, 0, 0), RGB(255, 255, 255),
                    RGB(255, 255, 255), RGB(0, 0, 0));
        edit.SetMaximum(Timecode(99, 0, 0, 0));
    }
    // The parent's 3026 messages, as frame counts.
    std::vector<LPARAM> Changes() const {
        std::vector<LPARAM> out;
        for (const Message& m : parent.Got(WM_TIME_CHANGED))
            out.push_back(m.lParam);
        return out;
    }
    void Key(UINT key) {
        edit.SetFocus();
        plat::user::InjectKeyPress(key);
        plat::user::PumpUntilIdle();
    }

    RecordingParent parent{{WM_TIME_CHANGED, WM_TIME_EDIT_DONE, WM_TIME_EDIT_FOCUS}};
    TimeEdit edit;
};

TEST_F(TimeEditTest, SteppingCarriesIntoTheNextField) {
    const struct {
        Timecode start;
        int field, format;
        BOOL up;
        Timecode expected;
    } cases[] = {
        {Timecode(0, 0, 0, 24), TimeEdit::fieldFrames, 1, TRUE, Timecode(0, 0, 1, 0)},
        {Timecode(0, 59, 0, 0), TimeEdit::fieldMinutes, 1, TRUE, Timecode(1, 0, 0, 0)},
        {Timecode(0, 59, 0, 0), TimeEdit::fieldMinutes, 2, TRUE, Timecode(0, 59, 0, 0)},
        {Timecode(0, 0, 59, 3), TimeEdit::fieldSeconds, 3, TRUE, Timecode(0, 0, 59, 3)},
        {Timecode(0, 0, 59, 3), TimeEdit::fieldSeconds, 1, TRUE, Timecode(0, 1, 0, 3)},
        {Timecode(99, 0, 0, 0), TimeEdit::fieldHours, 1, TRUE, Timecode(0, 0, 0, 0)},
        {Timecode(0, 0, 0, 7), TimeEdit::fieldFrames, 4, TRUE, Timecode(0, 0, 0, 7)},
        {Timecode(1, 0, 0, 0), TimeEdit::fieldMinutes, 1, FALSE, Timecode(0, 59, 0, 0)},
        {Timecode(0, 1, 0, 0), TimeEdit::fieldSeconds, 1, FALSE, Timecode(0, 0, 59, 0)},
        {Timecode(0, 0, 1, 0), TimeEdit::fieldFrames, 1, FALSE, Timecode(0, 0, 0, 24)},
        {Timecode(0, 0, 0, 0), TimeEdit::fieldHours, 1, FALSE, Timecode(0, 0, 0, 0)},
        {Timecode(0, 0, 0, 3), TimeEdit::fieldNone, 1, TRUE, Timecode(0, 0, 0, 4)},
    };
    for (const auto& c : cases) {
        edit.SetFormat(c.format);
        edit.SetTime(c.start);
        if (c.up)
            edit.StepUp(c.field);
        else
            edit.StepDown(c.field);
        EXPECT_EQ(edit.GetTime().FormatShort(), c.expected.FormatShort())
            << c.start.FormatShort() << " field " << c.field << " format " << c.format;
    }
}

TEST_F(TimeEditTest, UpOnTheFramesReportsTheNewTime) {
    edit.SetTime(Timecode(0, 0, 0, 24));
    Key(VK_END);
    EXPECT_EQ(edit.GetSelectedField(), TimeEdit::fieldFrames);
    Key(VK_UP);
    EXPECT_EQ(edit.GetTime().FormatShort(), "0:00:01.00");
    EXPECT_EQ(Changes(), (std::vector<LPARAM>{25}));
    EXPECT_EQ(parent.Got(WM_TIME_CHANGED)[0].wParam, (WPARAM)ID_TIMECODE_EDIT);
    Key(VK_DOWN);
    EXPECT_EQ(edit.GetTime().FormatShort(), "0:00:00.24");
}

TEST_F(TimeEditTest, TwoDigitsFillAFieldAndMoveOn) {
    edit.SetTime(Timecode(0));
    edit.SelectField(TimeEdit::fieldMinutes);
    edit.TypeDigit(4);
    EXPECT_EQ(edit.GetTime().GetMinutes(), 4);
    EXPECT_TRUE(Changes().empty());
    edit.TypeDigit(2);
    EXPECT_EQ(edit.GetTime().GetMinutes(), 42);
    EXPECT_EQ(edit.GetSelectedField(), TimeEdit::fieldSeconds);
    EXPECT_EQ(Changes().size(), 1u);

    edit.SelectField(TimeEdit::fieldMinutes);
    edit.TypeDigit(7);
    edit.TypeDigit(5);
    EXPECT_EQ(edit.GetTime().GetMinutes(), 0);

    // Typed from the keyboard, main keys and keypad alike.
    edit.SetTime(Timecode(0));
    Key(VK_HOME);
    Key('1');
    Key(VK_NUMPAD2);
    EXPECT_EQ(edit.GetTime().GetHours(), 12);
    EXPECT_EQ(edit.GetSelectedField(), TimeEdit::fieldMinutes);

    // No field selected: digits change nothing.
    edit.SelectField(TimeEdit::fieldNone);
    edit.TypeDigit(3);
    EXPECT_EQ(edit.GetTime().GetMinutes(), 0);
}

// A time typed as the field shows it, from the field clicked, and Return: the time that results
// and the one the parent was told last. The separators say which field each number is; a text
// that fits no place in the form, or a number too large for its field, is refused with a beep and
// the time stays as it was.
TEST_F(TimeEditTest, ATypedTimeGivesThatTimeOrIsRefused) {
    const Timecode was(0, 3, 4, 5);
    const struct {
        int format, segment;  // the segment clicked before typing (0 hours ... 6 frames)
        const char* typed;
        Timecode expected;
        bool refused;
    } cases[] = {
        // The whole field retyped, from its end or its start, one or two hour digits.
        {1, 6, "0:00:02.00", Timecode(0, 0, 2, 0), false},
        {1, 0, "0:00:02.00", Timecode(0, 0, 2, 0), false},
        {1, 0, "00:00:02.00", Timecode(0, 0, 2, 0), false},
        {1, 6, "1:02:03.04", Timecode(1, 2, 3, 4), false},
        // Without its frames, they are 0.
        {1, 6, "0:00:02", Timecode(0, 0, 2, 0), false},
        // A part: the fields before it keep their time.
        {1, 4, "02.10", Timecode(0, 3, 2, 10), false},
        {1, 6, "1:30.00", Timecode(0, 1, 30, 0), false},
        {1, 2, "5:00", Timecode(0, 5, 0, 0), false},
        {1, 4, "2.5", Timecode(0, 3, 2, 5), false},
        // Digits only fill the fields from the one clicked, two each.
        {1, 0, "00000200", Timecode(0, 0, 2, 0), false},
        {1, 4, "02", Timecode(0, 3, 2, 5), false},
        // One digit and Return: the field shows it and the parent has it.
        {1, 4, "7", Timecode(0, 3, 7, 5), false},
        // Refused.
        {1, 6, "0:75:00.00", was, true},
        {1, 6, "0:00:02.30", was, true},
        {1, 6, "1.2.3", was, true},
        {1, 6, "1::2", was, true},
        {1, 6, "1:2:3:4", was, true},
        // Shorter forms; what they do not show keeps its time.
        {3, 4, "5.10", Timecode(0, 3, 5, 10), false},
        {3, 4, "1:05", was, true},
        {2, 2, "12:34.05", Timecode(0, 12, 34, 5), false},
    };
    for (const auto& c : cases) {
        edit.SetFormat(c.format);
        edit.Layout();
        edit.SetTime(was);
        parent.messages.clear();
        plat::user::ClearRecordedMessageBeeps();
        // A click beside the edit first, so that the field's click never pairs into a double click.
        Click(parent, CPoint(300, 200));
        Click(edit, edit.GetSegmentRect(c.segment).CenterPoint());
        plat::user::InjectText(c.typed);
        plat::user::PumpUntilIdle();
        Key(VK_RETURN);
        EXPECT_EQ(edit.GetTime().FormatShort(), c.expected.FormatShort()) << c.typed << " format " << c.format;
        const std::vector<LPARAM> told = Changes();
        EXPECT_EQ(told.empty() ? was.GetValue() : told.back(), c.expected.GetValue()) << c.typed;
        EXPECT_EQ(!plat::user::RecordedMessageBeeps().empty(), c.refused) << c.typed;
    }
}

TEST_F(TimeEditTest, TheMaximumHoldsTheTime) {
    edit.SetMaximum(Timecode(0, 0, 10, 0));
    edit.SetTime(Timecode(0));
    edit.SelectField(TimeEdit::fieldSeconds);
    edit.TypeDigit(2);
    edit.TypeDigit(0);
    EXPECT_EQ(edit.GetTime().FormatShort(), "0:00:10.00");
    EXPECT_EQ(Changes(), (std::vector<LPARAM>{250}));
}

TEST_F(TimeEditTest, TheMinimumFramesStopStepsDownAtTheStart) {
    edit.SetMinimumFrames(5);
    edit.SetTime(Timecode(0, 0, 0, 6));
    edit.StepDown(TimeEdit::fieldFrames);
    EXPECT_EQ(edit.GetTime().GetFrames(), 5);
    edit.StepDown(TimeEdit::fieldFrames);
    EXPECT_EQ(edit.GetTime().GetFrames(), 5);
    // Fixed frames are always 0; a frame step of a sample moves by the sample.
    edit.SetFramesFixed(TRUE);
    edit.StepUp(TimeEdit::fieldFrames);
    EXPECT_EQ(edit.GetTime().GetFrames(), 0);
    edit.SetFramesFixed(FALSE);
    edit.SetFrameStep(5);
    edit.SetTime(Timecode(0, 0, 0, 22));
    edit.StepUp(TimeEdit::fieldFrames);
    EXPECT_EQ(edit.GetTime().FormatShort(), "0:00:01.02");
}

TEST_F(TimeEditTest, FieldsFollowTheArrowKeysAndTheFormat) {
    const struct {
        int format, from;
        UINT key;
        int to;
    } cases[] = {
        {1, TimeEdit::fieldMinutes, VK_RIGHT, TimeEdit::fieldSeconds},
        {1, TimeEdit::fieldFrames, VK_RIGHT, TimeEdit::fieldHours},
        {2, TimeEdit::fieldFrames, VK_RIGHT, TimeEdit::fieldMinutes},
        {3, TimeEdit::fieldFrames, VK_RIGHT, TimeEdit::fieldSeconds},
        {4, TimeEdit::fieldFrames, VK_RIGHT, TimeEdit::fieldFrames},
        {1, TimeEdit::fieldHours, VK_RIGHT, TimeEdit::fieldMinutes},
        {1, TimeEdit::fieldMinutes, VK_LEFT, TimeEdit::fieldHours},
        {2, TimeEdit::fieldMinutes, VK_LEFT, TimeEdit::fieldFrames},
        {3, TimeEdit::fieldSeconds, VK_LEFT, TimeEdit::fieldFrames},
        {4, TimeEdit::fieldFrames, VK_LEFT, TimeEdit::fieldFrames},
        {1, TimeEdit::fieldHours, VK_LEFT, TimeEdit::fieldFrames},
        {1, TimeEdit::fieldSeconds, VK_HOME, TimeEdit::fieldHours},
        {1, TimeEdit::fieldSeconds, VK_END, TimeEdit::fieldFrames},
    };
    for (const auto& c : cases) {
        edit.SetFormat(c.format);
        edit.SetFocus();
        edit.SelectField(c.from);
        Key(c.key);
        EXPECT_EQ(edit.GetSelectedField(), c.to) << c.format << " " << c.from << " " << c.key;
    }
    // Without the focus, an arrow takes it (telling the parent first) and selects the minutes.
    parent.SetFocus();
    plat::user::PumpUntilIdle();
    parent.messages.clear();
    edit.SendMessage(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    EXPECT_EQ(edit.GetSelectedField(), TimeEdit::fieldMinutes);
    EXPECT_EQ(parent.Got(WM_TIME_EDIT_FOCUS).size(), 1u);
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(parent.Got(WM_TIME_EDIT_DONE).size(), 2u);
}

TEST_F(TimeEditTest, ClickingAFieldSelectsIt) {
    edit.SetTime(Timecode(1, 23, 45, 12));
    const struct {
        int segment, field;
    } cases[] = {{0, TimeEdit::fieldHours}, {1, TimeEdit::fieldHours}, {2, TimeEdit::fieldMinutes},
                 {3, TimeEdit::fieldMinutes}, {4, TimeEdit::fieldSeconds}, {5, TimeEdit::fieldSeconds},
                 {6, TimeEdit::fieldFrames}};
    for (const auto& c : cases) {
        Click(edit, edit.GetSegmentRect(c.segment).CenterPoint());
        EXPECT_EQ(edit.GetSelectedField(), c.field) << c.segment;
    }
    Click(edit, CPoint(115, 10));  // beyond the text: the frames
    EXPECT_EQ(edit.GetSelectedField(), TimeEdit::fieldFrames);
}

TEST_F(TimeEditTest, ANegativeTimeIsDrawnWithoutItsSignInTheWarningColour) {
    edit.SetTime(Timecode(0) - Timecode(0, 0, 2, 5));
    plat::user::PumpUntilIdle();
    Screenshot(parent, "timeedit_negative");
    int red = 0, white = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x) {
            COLORREF c = ScreenPixel(edit, CPoint(x, y));
            red += c == RGB(255, 0, 0);
            white += c == RGB(255, 255, 255);
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(white, 0);
    // The minus sign is not drawn: the first segment holds the hours digit only.
    EXPECT_EQ(edit.GetSegmentRect(0).left, 0);
}

TEST_F(TimeEditTest, TwoDigitHoursLeaveTheOtherFieldsInPlace) {
    // The fields are taken from the end of the text, so a second digit of the hours moves nothing.
    auto segmentsOf = [&](Timecode time) {
        edit.SetTime(time);
        edit.RedrawWindow();
        plat::user::PumpUntilIdle();
        std::vector<DWORD> pixels;
        const DibSection& picture = edit.GetPicture();
        for (int i = 2; i < 7; ++i) {
            CRect r = edit.GetSegmentRect(i);
            for (int y = r.top; y < std::min<int>(r.bottom, std::abs(picture.Height())); ++y)
                for (int x = r.left; x < r.right; ++x)
                    pixels.push_back(picture.GetPixel(x, y));
        }
        return pixels;
    };
    auto one = segmentsOf(Timecode(2, 34, 56, 7));
    auto two = segmentsOf(Timecode(12, 34, 56, 7));
    EXPECT_EQ(one, two);
    EXPECT_NE(one, segmentsOf(Timecode(2, 34, 56, 8)));
}

// ---- the control with its step buttons ----

class TimecodeCtrlTest : public ControlsTest {
protected:
    TimecodeCtrlTest() {
        Timecode::SetFramesPerSecond(25);
        background.LoadResource("DIALOG_TIMECODE_BGD");
        int w = background.Width(), h = std::abs(background.Height());
        control.Create(1966, &parent, CRect(20, 20, 20 + w, 20 + h), FALSE, FALSE, Timecode(0, 0, 59, 0),
                       &background, CPoint(0, 0), CRect(4, 4, w - 24, h - 4), RGB(0, 0, 0), RGB(255, 255, 255),
                       RGB(255, 255, 255), RGB(8, 60, 60));
        control.CreateStepButton(TRUE, CRect(w - 20, 1, w - 2, h / 2), "TRIMMER_FLAT_PLUS_");
        control.CreateStepButton(FALSE, CRect(w - 20, h / 2, w - 2, h - 1), "TRIMMER_FLAT_MINUS_");
        plat::user::PumpUntilIdle();
    }
    std::vector<LPARAM> Changes() const {
        std::vector<LPARAM> out;
        for (const Message& m : parent.Got(WM_TIME_CHANGED)) {
            EXPECT_EQ(m.wParam, 1966u);
            out.push_back(m.lParam);
        }
        return out;
    }
    CPoint ButtonCentre(BOOL up) {
        CRect r;
        control.GetStepButton(up).GetWindowRect(&r);
        parent.ScreenToClient(&r);
        return r.CenterPoint();
    }

    Dib background;
    RecordingParent parent{{WM_TIME_CHANGED, WM_TIME_EDIT_DONE}};
    TimecodeCtrl control;
};

TEST_F(TimecodeCtrlTest, HoldingTheUpButtonStepsOncePerRepeat) {
    control.SetTime(Timecode(0, 0, 3, 0));
    TimeEdit& edit = control.GetEdit();
    Click(edit, edit.GetSegmentRect(4).CenterPoint());  // the seconds
    ASSERT_EQ(edit.GetSelectedField(), TimeEdit::fieldSeconds);
    // The stepping flag is up while the control passes a change on.
    std::vector<LRESULT> stepping;
    parent.onMessage = [&](const Message& m) {
        if (m.message == WM_TIME_CHANGED)
            stepping.push_back(edit.SendMessage(WM_TIME_EDIT_STEPPING));
    };
    Press(parent, ButtonCentre(TRUE));
    plat::user::PumpFor(410);
    Release(parent, ButtonCentre(TRUE));
    // The press, then two repeats; the selection stays with the edit.
    EXPECT_EQ(Changes(), (std::vector<LPARAM>{4 * 25, 5 * 25, 6 * 25}));
    EXPECT_EQ(stepping, (std::vector<LRESULT>{1, 1, 1}));
    EXPECT_EQ(edit.SendMessage(WM_TIME_EDIT_STEPPING), 0);
    EXPECT_EQ(edit.GetSelectedField(), TimeEdit::fieldSeconds);
    EXPECT_EQ(GetFocus(), edit.m_hWnd);

    Click(parent, ButtonCentre(FALSE));
    EXPECT_EQ(control.GetTime().FormatShort(), "0:00:05.00");
    Screenshot(parent, "timecode_control");

    // A click elsewhere takes the selection away.
    Click(parent, CPoint(300, 200));
    parent.SetFocus();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(edit.GetSelectedField(), TimeEdit::fieldNone);
}

TEST_F(TimecodeCtrlTest, EnterIsPassedOnWithTheControlsId) {
    TimeEdit& edit = control.GetEdit();
    edit.SetFocus();
    plat::user::InjectKeyPress(VK_RETURN);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(parent.Got(WM_TIME_EDIT_DONE).size(), 1u);
    EXPECT_EQ(parent.Got(WM_TIME_EDIT_DONE)[0].wParam, 1966u);
    // The maximum of the control holds stepped times too.
    control.SetTime(Timecode(0, 0, 58, 24));
    edit.SelectField(TimeEdit::fieldSeconds);
    edit.Step(TRUE);
    EXPECT_EQ(control.GetTime().FormatShort(), "0:00:59.00");
    control.EnableWindow(FALSE);
    EXPECT_FALSE(edit.IsWindowEnabled());
    EXPECT_FALSE(control.GetStepButton(TRUE).IsWindowEnabled());
    plat::user::PumpUntilIdle();
    Screenshot(parent, "timecode_control_disabled");
}

TEST_F(TimecodeCtrlTest, TipsNameTheButtonsWhenTipsAreOn) {
    auto ask = [&](CWnd& tool, UINT flags) {
        TOOLTIPTEXTA info = {};
        info.hdr.hwndFrom = parent.m_hWnd;  // as the tip control, whose id is 0
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(tool.m_hWnd);
        info.hdr.code = TTN_NEEDTEXT;
        info.uFlags = flags;
        control.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return std::string(info.lpszText ? info.lpszText : "");
    };
    settings->SetToolTips(TRUE);
    EXPECT_EQ(ask(control.GetStepButton(TRUE), TTF_IDISHWND), "One step later");
    EXPECT_EQ(ask(control.GetStepButton(FALSE), TTF_IDISHWND), "One step earlier");
    EXPECT_EQ(ask(control.GetEdit(), TTF_IDISHWND), "");  // no text for the edit's id
    EXPECT_EQ(ask(control.GetStepButton(TRUE), 0), "");   // not registered by window
    settings->SetToolTips(FALSE);
    EXPECT_EQ(ask(control.GetStepButton(TRUE), TTF_IDISHWND), "");
}

}  // namespace
