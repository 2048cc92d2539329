// The justify command and what is built on it: keypad anchors, the toolbar's images, and the
// keys and buttons of the justification windows, each change one undo step.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/STYLE_DOC.h"
#include "lang/KError.h"
#include "letter_field_kit.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/Justify.h"
#include "scene/JustifyWindows.h"
#include "plat/Dialogs.h"
#include "plat/User.h"
#include <kavlo/TempRoot.h>
#include <plat/Display.h>
#include "scene/LETTER.h"

namespace {

class Justify : public TypedField {
protected:
    void SetUp() override {
        TypedField::SetUp();
        if (HasFatalFailure())
            return;
        field = MakeField(font.Get(), JUST_OFF, JUST_OFF);
    }
    FIELD* MakeField(FONT* f, int h, int v) {
        FIELD* made = cmd_field(new FBOX(0, 100, 400, 0), nullptr, nullptr, f, nullptr, nullptr, h, v, 4.0, 1, 1,
                                "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(made);
        Exec("type \"ab\"");
        return made;
    }
    void Set(int h, int v) {
        field->m_horizontal = static_cast<BYTE>(h);
        field->m_vertical = static_cast<BYTE>(v);
    }
    std::pair<int, int> Codes() const { return {field->m_horizontal, field->m_vertical}; }
    FIELD* field = nullptr;
};

TEST_F(Justify, CommandSetsKeepsAndIsOneUndoStep) {
    Exec("justify horizontal=center vertical=top");
    EXPECT_EQ(Codes(), std::make_pair(4, 7));
    Exec("justify horizontal=right");
    EXPECT_EQ(Codes(), std::make_pair(3, 7));
    cmd_undo();
    EXPECT_EQ(Codes(), std::make_pair(4, 7));
    cmd_undo();
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
    // Both unchanged: nothing is recorded, so an undo takes back the step before.
    Exec("justify horizontal=center vertical=top");
    Exec("justify");
    cmd_undo();
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
    // Automatic switches a code off; on a code that is off already it changes nothing.
    Set(JUST_LEFT, JUST_OFF);
    EXPECT_EQ(field->Justify(JUST_AUTO, JUST_AUTO), JUST_OFF);
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
    EXPECT_EQ(field->Justify(JUST_AUTO, JUST_AUTO), JUST_OFF);
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
    // Codes from code outside the lists are refused.
    EXPECT_NE(RunFailure("justify horizontal=7").find("not one of the codes"), std::string::npos);
    // A title without a field has nothing to justify (the root alone finds its first field).
    KPTR<FIELD> keep(field);
    doc->SetRoot(nullptr);
    EXPECT_EQ(cmd_justify(JUST_CENTER, JUST_CENTER), 0);
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
}

TEST_F(Justify, ScrollingTitlesKeepTheirScrollDirectionOff) {
    Set(JUST_LEFT, JUST_TOP);
    doc->m_scrollFlags = 1;  // roll
    Exec("justify horizontal=center vertical=bottom");
    EXPECT_EQ(Codes(), std::make_pair(4, 1));
    doc->m_scrollFlags = 2;  // crawl
    Exec("justify horizontal=right vertical=top");
    EXPECT_EQ(Codes(), std::make_pair(1, 7));
    Exec("justify");  // unchanged still means off in a crawl
    EXPECT_EQ(Codes(), std::make_pair(1, 7));
}

TEST_F(Justify, AnchorsOfBothOrientations) {
    struct Case {
        int h, v, flat, vertical;
    } cases[] = {
        {JUST_LEFT, JUST_BOTTOM, 1, 7},  {JUST_RIGHT, JUST_BOTTOM, 3, 1}, {JUST_CENTER, JUST_BOTTOM, 2, 4},
        {JUST_LEFT, JUST_CENTER, 4, 8},  {JUST_RIGHT, JUST_CENTER, 6, 2}, {JUST_CENTER, JUST_CENTER, 5, 5},
        {JUST_LEFT, JUST_TOP, 7, 9},     {JUST_RIGHT, JUST_TOP, 9, 3},    {JUST_CENTER, JUST_TOP, 8, 6},
        {JUST_FULL, JUST_TOP, 0, 0},     {JUST_LEFT, JUST_BASELINE, 0, 0}, {JUST_LEFT, JUST_OFF, 0, 0},
    };
    KPTR<FONT> down(static_cast<FONT*>(font->Dup()));
    down->m_orientation = ORIENT_TTB;
    FIELD* upright = MakeField(down.Get(), JUST_OFF, JUST_OFF);
    upright->UpdateLayout();
    ASSERT_TRUE(upright->IsVertical());
    for (const Case& c : cases) {
        Set(c.h, c.v);
        upright->m_horizontal = static_cast<BYTE>(c.h);
        upright->m_vertical = static_cast<BYTE>(c.v);
        EXPECT_EQ(GetJustifyAnchor(field), c.flat) << c.h << "," << c.v;
        EXPECT_EQ(GetJustifyAnchor(upright), c.vertical) << c.h << "," << c.v;
        if (c.flat) {
            // Setting an anchor gives back the codes whatever the orientation.
            int h = 0, v = 0;
            GetAnchorCodes(c.flat, &h, &v);
            EXPECT_EQ(std::make_pair(h, v), std::make_pair(c.h, c.v));
        }
    }
    EXPECT_EQ(GetJustifyAnchor(nullptr), 0);
}

TEST_F(Justify, AnchorWindowKeysAndButtons) {
    struct Step {
        unsigned key;  // digit or keypad digit
        int h, v;
    } steps[] = {
        {'5', JUST_CENTER, JUST_CENTER},
        {96 + 7, JUST_LEFT, JUST_TOP},
        {96 + 7, JUST_OFF, JUST_OFF},  // the current anchor again turns both off
        {'3', JUST_RIGHT, JUST_BOTTOM},
        {'0', JUST_OFF, JUST_OFF},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(JustifyAnchorKey(s.key));
        EXPECT_EQ(Codes(), std::make_pair(s.h, s.v)) << s.key;
    }
    // Other keys go on to the window.
    EXPECT_FALSE(JustifyAnchorKey('A'));
    EXPECT_FALSE(JustifyAnchorKey(13));
    JustifyAnchorButton(1009);
    EXPECT_EQ(Codes(), std::make_pair(3, 7));
    JustifyAnchorButton(1000);
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
    // Each press was its own step.
    cmd_undo();
    EXPECT_EQ(Codes(), std::make_pair(3, 7));
}

TEST_F(Justify, RowWindowButtonsToggleTheHorizontalCode) {
    Set(JUST_OFF, JUST_TOP);
    JustifyPopupButton(1031);
    EXPECT_EQ(Codes(), std::make_pair(4, 7));
    JustifyPopupButton(1031);
    EXPECT_EQ(Codes(), std::make_pair(1, 7));
    JustifyPopupButton(1026);
    EXPECT_EQ(Codes(), std::make_pair(6, 7));
    JustifyPopupButton(1030);
    EXPECT_EQ(Codes(), std::make_pair(1, 7));
    JustifyPopupButton(1);  // not a button of the window
    EXPECT_EQ(Codes(), std::make_pair(1, 7));
}

TEST_F(Justify, ToolbarImages) {
    struct Case {
        int h, v;
        int anchorImage, rowImage, crossImage;
    } cases[] = {
        {JUST_LEFT, JUST_TOP, 9, 12, 17},  {JUST_RIGHT, JUST_CENTER, 8, 14, 18},
        {JUST_CENTER, JUST_BOTTOM, 4, 13, 19}, {JUST_FULL, JUST_FULL, 0, 15, 20},
        {JUST_SPREAD, JUST_BASELINE, 0, 16, 2}, {JUST_OFF, JUST_OFF, 0, 1, 2},
    };
    for (const Case& c : cases) {
        Set(c.h, c.v);
        JUSTIFY_BUTTON_STATE anchor = GetJustifyButtonState(field, JUSTIFY_CMD_ANCHOR);
        JUSTIFY_BUTTON_STATE row = GetJustifyButtonState(field, JUSTIFY_CMD_ROW);
        JUSTIFY_BUTTON_STATE cross = GetJustifyButtonState(field, JUSTIFY_CMD_CROSS);
        EXPECT_EQ(anchor.image, c.anchorImage) << c.h << "," << c.v;
        EXPECT_EQ(anchor.pressed, c.anchorImage != 0);
        EXPECT_EQ(row.image, c.rowImage) << c.h << "," << c.v;
        EXPECT_EQ(row.pressed, c.rowImage != 1);
        EXPECT_EQ(cross.image, c.crossImage) << c.h << "," << c.v;
        EXPECT_EQ(cross.pressed, c.crossImage != 2);
    }
    // A vertical field swaps the codes' roles.
    KPTR<FONT> down(static_cast<FONT*>(font->Dup()));
    down->m_orientation = ORIENT_TTB;
    FIELD* upright = MakeField(down.Get(), JUST_LEFT, JUST_BOTTOM);
    upright->UpdateLayout();
    EXPECT_EQ(GetJustifyButtonState(upright, JUSTIFY_CMD_ROW).image, 12);
    EXPECT_EQ(GetJustifyButtonState(upright, JUSTIFY_CMD_CROSS).image, 17);
    upright->m_vertical = JUST_TOP;
    upright->m_horizontal = JUST_RIGHT;
    EXPECT_EQ(GetJustifyButtonState(upright, JUSTIFY_CMD_ROW).image, 14);
    EXPECT_EQ(GetJustifyButtonState(upright, JUSTIFY_CMD_CROSS).image, 19);
    EXPECT_EQ(GetJustifyButtonState(nullptr, JUSTIFY_CMD_ANCHOR).image, 0);
    EXPECT_EQ(GetJustifyButtonState(nullptr, JUSTIFY_CMD_ROW).image, 1);
}

TEST_F(Justify, ChangingTheVerticalCodeTrimsBreaksAtTheEnds) {
    field->DetachFromDoc(0);
    field = MakeField(font.Get(), JUST_OFF, JUST_OFF);
    Exec("newline");
    Exec("newline");
    const int before = field->CountLetters(TRUE);
    Exec("justify vertical=top");
    EXPECT_LT(field->CountLetters(TRUE), before);
    EXPECT_TRUE(field->GetLastLetter(FALSE)->Is(LF_RUN_END));
    EXPECT_FALSE(field->GetLastLetter(FALSE)->Prev()->Is(LF_RUN_END));
    // The trim is part of the same step.
    cmd_undo();
    EXPECT_EQ(field->CountLetters(TRUE), before);
    EXPECT_EQ(field->m_vertical, JUST_OFF);
}

// The windows run modally and take their input from the injected keys and scripted presses.
TEST_F(Justify, WindowsDrivenByInjectedInput) {
    namespace dialogs = plat::dialogs;
    dialogs::ResetDialogTesting();
    auto key = [](UINT vk) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.action = [vk](HWND) { plat::user::InjectKeyPress(vk); };
        answer.button = 0;  // the key itself ends the window
        dialogs::PushAnswer(answer);
    };
    key(VK_NUMPAD5);
    {
        JUSTIFY_DLG dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(Codes(), std::make_pair(4, 4));
    key('7');
    {
        JUSTIFY_DLG dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(Codes(), std::make_pair(2, 7));
    // A press of the current anchor's button turns both off.
    dialogs::PushButton(dialogs::DialogKind::Dialog, 1007);
    {
        JUSTIFY_DLG dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
    dialogs::PushButton(dialogs::DialogKind::Dialog, 1032);
    {
        JUSTIFY_POPUP_DLG popup;
        EXPECT_EQ(popup.DoModal(), IDOK);
    }
    EXPECT_EQ(Codes(), std::make_pair(5, 1));
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    const std::vector<dialogs::RecordedDialog> ran = dialogs::RecordedDialogs();
    ASSERT_EQ(ran.size(), 4u);
    for (const dialogs::RecordedDialog& d : ran)
        EXPECT_NE(d.how, dialogs::RecordedDialog::How::Policy) << d.caption;
    dialogs::ResetDialogTesting();
}

TEST(JustifyPlacement, BesideTheBarByItsDocking) {
    const RECT bar = {100, 200, 160, 230};
    const SIZE window = {50, 40};
    struct Case {
        DWORD dock;
        int shift;
        POINT at;
    } cases[] = {
        {0x1000, 0, {160, 200}},  {0x4000, 0, {50, 200}},   {0x2000, 0, {100, 230}},
        {0x8000, 0, {100, 160}},  {0x1000, 30, {160, 230}}, {0x4000, 30, {50, 230}},
        {0x2000, 31, {131, 230}}, {0x8000, 31, {131, 160}},
    };
    for (const Case& c : cases) {
        POINT at = PlaceBesideBar(bar, c.dock, window, c.shift);
        EXPECT_EQ(at.x, c.at.x) << std::hex << c.dock << " " << c.shift;
        EXPECT_EQ(at.y, c.at.y) << std::hex << c.dock << " " << c.shift;
    }
}

TEST_F(Justify, WindowsOpenBesideTheirBar) {
    namespace dialogs = plat::dialogs;
    dialogs::ResetDialogTesting();
    RECT placed = {};
    dialogs::ScriptedAnswer answer;
    answer.action = [&](HWND dialog) { ::GetWindowRect(dialog, &placed); };
    answer.button = IDCANCEL;
    dialogs::PushAnswer(answer);
    const RECT bar = {300, 10, 330, 400};
    {
        JUSTIFY_DLG dialog(bar, 0x1000);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(placed.left, 330);
    EXPECT_EQ(placed.top, 10);
    dialogs::PushAnswer(answer);
    {
        JUSTIFY_POPUP_DLG popup(bar, 0x1000);
        EXPECT_EQ(popup.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(placed.left, 330);
    EXPECT_EQ(placed.top, 40);
    // Cancelled, the windows change nothing.
    EXPECT_EQ(Codes(), std::make_pair(1, 1));
    dialogs::ResetDialogTesting();
}

TEST_F(Justify, ToolbarFollowsTheFieldChangedThroughTheAnchorWindow) {
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "justify"));
    JUSTIFY_TOOLBAR bar;
    ASSERT_TRUE(bar.Create(frame));
    ASSERT_EQ(bar.GetItemID(0), static_cast<UINT>(JUSTIFY_CMD_ANCHOR));
    ASSERT_EQ(bar.GetItemID(2), static_cast<UINT>(JUSTIFY_CMD_CROSS));
    auto images = [&] {
        std::vector<int> out;
        for (int i = 0; i < 3; i++) {
            UINT id = 0, style = 0;
            int image = 0;
            bar.GetButtonInfo(i, id, style, image);
            out.push_back((style & TBBS_CHECKED) ? image : -image);
        }
        return out;
    };
    Set(JUST_LEFT, JUST_TOP);
    bar.OnUpdateCmdUI(frame, FALSE);
    EXPECT_EQ(images(), (std::vector<int>{9, 12, 17}));
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    plat::user::PumpUntilIdle();
    RECT barArea;
    bar.GetWindowRect(&barArea);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("JustifyToolbar"), &barArea));

    namespace dialogs = plat::dialogs;
    dialogs::ResetDialogTesting();
    dialogs::ScriptedAnswer answer;
    answer.action = [](HWND dialog) {
        plat::user::PumpUntilIdle();
        RECT area;
        ::GetWindowRect(dialog, &area);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("JustifyAnchorWindow"), &area));
        // The current anchor's button is checked and has the focus.
        EXPECT_EQ(::IsDlgButtonChecked(dialog, 1007), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, 1007));
        plat::user::InjectKeyPress(VK_NUMPAD3);
    };
    answer.button = 0;
    dialogs::PushAnswer(answer);
    {
        JUSTIFY_DLG dialog(frame);
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    bar.OnUpdateCmdUI(frame, FALSE);
    EXPECT_EQ(images(), (std::vector<int>{5, 14, 19}));
    // Off, off: nothing pressed, the resting images.
    JustifyAnchorKey('0');
    bar.OnUpdateCmdUI(frame, FALSE);
    EXPECT_EQ(images(), (std::vector<int>{0, -1, -2}));
    dialogs::ResetDialogTesting();
    bar.DestroyWindow();
    frame->DestroyWindow();
}

}  // namespace

// Where each drawn letter of the current field stands.
std::vector<std::pair<double, double>> Placed(FIELD* field) {
    field->UpdateLayout();
    std::vector<std::pair<double, double>> out;
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
        if (!l->Is(LF_CONTROL) && !l->Is(LF_WRAP_BREAK)) {
            const D4MATRIX& m = l->GetMatrix();
            out.emplace_back(m.m30, m.m31);
        }
    return out;
}

void ExpectSamePlaces(const std::vector<std::pair<double, double>>& a,
                      const std::vector<std::pair<double, double>>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_NEAR(a[i].first, b[i].first, 1e-6) << what << " letter " << i;
        EXPECT_NEAR(a[i].second, b[i].second, 1e-6) << what << " letter " << i;
    }
}

// Switching to automatic keeps every letter where the justification put it, in a narrow wrapping box of
// three rows (the middle one ended by word wrap, so full and spread spread it), and one undo takes back
// both the codes and the letters' offsets and leading.
TEST_F(Justify, AutomaticKeepsTheTextInPlaceAndUndoes) {
    struct Case {
        int h, v;
    };
    const Case cases[] = {{JUST_LEFT, JUST_OFF},  {JUST_RIGHT, JUST_OFF},   {JUST_CENTER, JUST_OFF},
                          {JUST_FULL, JUST_OFF},  {JUST_SPREAD, JUST_OFF},  {JUST_OFF, JUST_TOP},
                          {JUST_OFF, JUST_BOTTOM}, {JUST_OFF, JUST_CENTER}, {JUST_OFF, JUST_FULL},
                          {JUST_OFF, JUST_BASELINE}, {JUST_CENTER, JUST_CENTER}, {JUST_SPREAD, JUST_FULL},
                          {JUST_RIGHT, JUST_BOTTOM}};
    for (const char* orientation : {"left_to_right", "right_to_left", "top_to_bottom"})
    for (const Case& c : cases) {
        const std::string what =
            std::string(orientation) + " codes " + std::to_string(c.h) + "," + std::to_string(c.v);
        KVAL v;
        kval_copy(eval_command_text(
                      (std::string("font typeface=\"DejaVu Sans Mono\" size=2 orientation=") + orientation).c_str()),
                  &v);
        FONT* f = dynamic_cast<FONT*>(v.Object());
        ASSERT_TRUE(f);
        FIELD* made = cmd_field(new FBOX(3, 90, 40, 5), nullptr, nullptr, f, nullptr, nullptr, c.h, c.v, 4.0, 1, 1,
                                "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(made);
        field = made;
        Exec("type \"ab cd ef gh ij kl mn op\"");
        Exec("newline");
        Exec("type \"qr\"");
        const auto justified = Placed(made);
        std::vector<std::tuple<double, double, double>> own;
        for (LETTER* l = made->GetFirstLetter(FALSE); l; l = l->Next())
            own.emplace_back(l->m_tx, l->m_ty, l->GetFont()->m_leading);
        Exec("justify horizontal=11 vertical=11");
        EXPECT_EQ(Codes(), std::make_pair(1, 1)) << what;
        EXPECT_EQ(made->m_bakeHorizontal, 0);
        EXPECT_EQ(made->m_bakeVertical, 0);
        ExpectSamePlaces(justified, Placed(made), what + " after automatic");
        // The justification is really off now: the text stays put where it was moved to.
        made->RequestLayout();
        ExpectSamePlaces(justified, Placed(made), what + " laid out again");

        cmd_undo();
        EXPECT_EQ(Codes(), std::make_pair(c.h, c.v)) << what;
        std::vector<std::tuple<double, double, double>> back;
        for (LETTER* l = made->GetFirstLetter(FALSE); l; l = l->Next())
            back.emplace_back(l->m_tx, l->m_ty, l->GetFont()->m_leading);
        EXPECT_EQ(back, own) << what;
        made->RequestLayout();
        ExpectSamePlaces(justified, Placed(made), what + " after undo");
    }
}

// A new vertical code clears the leading an automatic justification baked into the first row (the
// block's move) and nothing else: the later rows keep their leading, whether it came from a full
// block's spread or was set by hand. One undo brings the first row's leading back.
TEST_F(Justify, NewVerticalCodeClearsOnlyTheFirstRowsLeading) {
    field->DetachFromDoc(0);
    auto threeRows = [&](int vertical) {
        FIELD* made = cmd_field(new FBOX(0, 90, 400, 0), nullptr, nullptr, font.Get(), nullptr, nullptr, JUST_LEFT,
                                vertical, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(made);
        Exec("type \"ab\"");
        Exec("newline");
        Exec("type \"cd\"");
        Exec("newline");
        Exec("type \"ef\"");
        return made;
    };
    auto endLeadings = [&] {
        std::vector<double> out;
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
            if (l->Is(LF_RUN_END))
                out.push_back(l->GetLeadingHeight());
        return out;
    };

    // Baked from a full block: the later rows hold the spread, and keep it.
    field = threeRows(JUST_FULL);
    Exec("justify vertical=11");
    const auto spread = endLeadings();
    ASSERT_EQ(spread.size(), 3u);
    ASSERT_NE(spread[1], 0);
    Exec("justify vertical=top");
    EXPECT_EQ(endLeadings(), (std::vector<double>{0, spread[1], spread[2]}));
    field->DetachFromDoc(0);

    // A bottom block with a leading set by hand on the second row: the first row takes the block's
    // move; a new code clears that and keeps the hand-set one.
    field = threeRows(JUST_BOTTOM);
    LETTER* firstEnd = LETTER::GetRowEnd(field->GetFirstLetter(FALSE), FALSE);
    LETTER::GetRowEnd(firstEnd->Next(), FALSE)->SetLeadingHeight(0.5);
    Exec("justify vertical=11");
    const auto baked = endLeadings();
    ASSERT_NE(baked[0], 0);
    EXPECT_NEAR(baked[1], 0.5, 1e-9);
    const auto bakedPlaces = Placed(field);
    Exec("justify vertical=center");
    const auto centred = endLeadings();
    EXPECT_NEAR(centred[0], 0, 1e-9);
    EXPECT_NEAR(centred[1], 0.5, 1e-9);
    cmd_undo();
    EXPECT_EQ(endLeadings(), baked);
    ExpectSamePlaces(bakedPlaces, Placed(field), "undone");
}
