// The graphic view's keys as commands, with the macro recorder's text as the oracle: each group of
// the key table, nudges per display mode, coordinate mode and unit, Enter in insert and overtype.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PREFERENCE.h"
#include "lang/KEDIT_DOC.h"
#include "letter_field_kit.h"
#include "render/GraphicKeys.h"

namespace {

std::vector<std::string> g_graphicKeysRecorded;

class Keys : public TypedField {
protected:
    void SetUp() override {
        TypedField::SetUp();
        g_graphicKeysRecorded.clear();
        set_macro_recorder(TRUE, [](const char* text) { g_graphicKeysRecorded.emplace_back(text); });
        KGEN_DOC::SetDisplayMode(0);
        KGEN_DOC::SetCoordinateMode(1);
        unit = GetPreference()->m_cursorUnit;
        GetPreference()->m_cursorUnit = 0;
    }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        GetPreference()->m_cursorUnit = unit;
        KGEN_DOC::SetDisplayMode(0);
        KGEN_DOC::SetCoordinateMode(0);
        TypedField::TearDown();
    }
    // The text recorded for one key (empty when it recorded nothing).
    std::string Key(UINT key, GRAPHIC_KEY_MODIFIERS modifiers = {}) {
        g_graphicKeysRecorded.clear();
        handled = DispatchGraphicKey(doc, key, modifiers, nullptr);
        std::string all;
        for (const std::string& t : g_graphicKeysRecorded)
            all += (all.empty() ? "" : "; ") + t;
        return all;
    }
    static GRAPHIC_KEY_MODIFIERS Alt(bool control = false) {
        GRAPHIC_KEY_MODIFIERS m;
        m.alt = true;
        m.control = control;
        return m;
    }
    static GRAPHIC_KEY_MODIFIERS Shift() {
        GRAPHIC_KEY_MODIFIERS m;
        m.shift = true;
        return m;
    }
    static GRAPHIC_KEY_MODIFIERS Control() {
        GRAPHIC_KEY_MODIFIERS m;
        m.control = true;
        return m;
    }
    BOOL handled = FALSE;
    int unit = 1;
};

TEST_F(Keys, PlainShiftAndControlKeysMoveTheCursor) {
    TypedFieldOf("ab cd|ef");
    const struct {
        UINT key;
        int group;  // 0 none, 1 shift, 2 control
        const char* text;
    } cases[] = {{37, 0, "text_cursor left"},           {39, 0, "text_cursor right"},
                 {9, 0, "text_cursor nextword"},        {36, 0, "text_cursor rowbegin"},
                 {35, 0, "text_cursor rowend"},         {37, 1, "text_cursor left select=1"},
                 {9, 1, "text_cursor prevword"},        {37, 2, "text_cursor prevword"},
                 {39, 2, "text_cursor nextword"},       {36, 2, "text_cursor"}};
    for (const auto& c : cases) {
        const GRAPHIC_KEY_MODIFIERS m = c.group == 1 ? Shift() : c.group == 2 ? Control() : GRAPHIC_KEY_MODIFIERS{};
        EXPECT_EQ(Key(c.key, m), c.text) << c.key << " " << c.group;
        EXPECT_TRUE(handled);
    }
    // Keys outside the table are left to the window.
    EXPECT_EQ(Key(112), "");
    EXPECT_FALSE(handled);
}

TEST_F(Keys, EnterInsertsANewlineOrGoesToTheNextRow) {
    FIELD* field = TypedFieldOf("ab");
    const size_t before = Letters(field).size();
    EXPECT_EQ(Key(13), "newline");
    EXPECT_EQ(Letters(field).size(), before + 1);
    Exec("insert value=off");
    EXPECT_EQ(Key(13), "text_cursor nextrow");
    // Insert switches the mode back; Delete and Backspace delete.
    EXPECT_EQ(Key(45), "insert");
    EXPECT_TRUE(doc->m_insertMode);
    EXPECT_EQ(Key(8), "text_delete previous");
    EXPECT_EQ(Key(46), "text_delete");
}

TEST_F(Keys, NudgesPerModeAndUnit) {
    TypedFieldOf("ab");
    Exec("select what=letters");
    // Move, fine steps in screen units: 0.002 of the canvas height.
    ASSERT_DOUBLE_EQ(CANVAS::Current().top - CANVAS::Current().bottom, 6.0);
    EXPECT_EQ(Key(39, Alt()), "position .012 0.");
    EXPECT_EQ(Key(40, Alt()), "position 0. -.012");
    // Pixels: one pixel, ten in coarse mode, with the pixel flag.
    GetPreference()->m_cursorUnit = 1;
    EXPECT_EQ(Key(37, Alt()), "position -1. 0. pixel=1");
    KGEN_DOC::SetCoordinateMode(0);
    EXPECT_EQ(Key(39, Alt()), "position 10. 0. pixel=1");
    // Size mode on letters: size with the factor; rotate and skew; kern and leading.
    KGEN_DOC::SetCoordinateMode(1);
    KGEN_DOC::SetDisplayMode(1);
    // The current object is the field: scale, pinned at the top left.
    EXPECT_EQ(Key(39, Alt()), "scale 1. 1.01 1. nw");
    KGEN_DOC::SetDisplayMode(2);
    EXPECT_NE(Key(38, Alt()).find("rotate 1"), std::string::npos) << Key(38, Alt());
    EXPECT_NE(Key(39, Alt()).find("skew 1"), std::string::npos) << Key(39, Alt());
    KGEN_DOC::SetDisplayMode(3);
    EXPECT_NE(Key(39, Alt()).find("kern"), std::string::npos) << Key(39, Alt());
    EXPECT_NE(Key(38, Alt()).find("leading"), std::string::npos) << Key(38, Alt());
    // Up takes the rows closer, down apart; left kerns back, right on (a pixel a step here). The
    // switches are written as switches.
    EXPECT_EQ(Key(38, Alt()), "leading -1. down -select -pixel");
    EXPECT_EQ(Key(40, Alt()), "leading 1. down -select -pixel");
    EXPECT_EQ(Key(37, Alt()).substr(0, 9), "kern -1. ");
    EXPECT_EQ(Key(39, Alt()).substr(0, 8), "kern 1. ");
}

TEST_F(Keys, NudgesWithNothingSelectedMoveTheRowOrShiftIt) {
    TypedFieldOf("ab");
    Exec("text_cursor direction=home");
    EXPECT_EQ(Key(39, Alt()), "position .012 0. rowend");
    EXPECT_NE(Key(38, Alt()).find("shift_row"), std::string::npos) << Key(38, Alt());
    // Esc without a selection is not handled; with one it clears it.
    EXPECT_EQ(Key(27), "");
    EXPECT_FALSE(handled);
    Exec("select what=letters");
    EXPECT_EQ(Key(27), "select clear");
    EXPECT_FALSE(doc->HasSelection());
}

}  // namespace
