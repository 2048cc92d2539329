// The presets document: preset numbers, presets taken from a title's letters, selecting a preset
// with and without auto_select, the preset variables, the body and the preset escapes of a
// field's text.
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/STYLE_DOC.h"
#include "app_kit.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/MEMFILE.h"
#include "render/LOOK_LIBRARY.h"
#include "scene/DETAIL.h"
#include "scene/tests/letter_field_kit.h"

namespace {

// Adds a style document and a presets document on channel A to the typed field. The style starts
// with the fixture's font and a look with a yellow face, so a test can tell which preset or letter
// took its style from here.
class Presets : public TypedField {
protected:
    void SetUp() override {
        TypedField::SetUp();
        style = static_cast<STYLE_DOC*>(GetDocManager()->CreateDoc(3, 0, CHANNEL_A, FALSE));
        presets = static_cast<PRESETS_DOC*>(GetDocManager()->CreateDoc(6, 0, CHANNEL_A, FALSE));
        // Checked before the style is set below, since a failed creation would leave a null
        // pointer to call through.
        ASSERT_TRUE(style && presets);
        look = new LOOK;
        look->AddDetail(dynamic_cast<DETAIL*>(Eval("face @yellow").Get()));
        style->SetStyle(font, look);
    }
    // Makes a font that differs from others of this helper only in its size, which is enough for
    // IsEqual to tell them apart.
    KPTR<FONT> FontOfSize(double size) {
        return KPTR<FONT>(dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=" + std::to_string(size)).Get()));
    }
    STYLE_DOC* style = nullptr;
    PRESETS_DOC* presets = nullptr;
    KPTR<LOOK> look;
};

TEST_F(Presets, DefaultsAreAFontTextAndALibraryLook) {
    struct Case {
        // Here row is the row of the look library that the preset's default look is copied from.
        int preset;
        const char* typeface;
        int bold, italic, row;
    } cases[] = {{1, "Arial", 0, 0, 7}, {4, "Courier New", 0, 0, 33}, {9, "Arial", 1, 0, 90},
                 {16, "Times New Roman", 1, 1, 190}, {24, "Times New Roman", 0, 0, 305}};
    for (const Case& c : cases) {
        FONT* f = PRESETS_DOC::GetPresetFont(presets, c.preset);
        ASSERT_TRUE(f) << c.preset;
        EXPECT_EQ(f->m_typeface, c.typeface) << c.preset;
        EXPECT_EQ(f->m_bold, c.bold) << c.preset;
        EXPECT_EQ(f->m_italic, c.italic) << c.preset;
        LOOK* l = PRESETS_DOC::GetPresetLook(presets, c.preset);
        ASSERT_TRUE(l) << c.preset;
        EXPECT_TRUE(l->IsEqual(GetLookLibrary()->GetCached(c.row))) << c.preset;
        // Equal to the library's look but not the same object, so changing a preset cannot change
        // the library.
        EXPECT_NE(l, GetLookLibrary()->GetCached(c.row)) << "a copy";
    }
    // The sizes of the second half are given in the text.
    EXPECT_GT(PRESETS_DOC::GetPresetFont(presets, 12)->m_size, PRESETS_DOC::GetPresetFont(presets, 1)->m_size);
    // The loop above has asked for several defaults by now, and that reading must not count as a
    // change to the document.
    EXPECT_FALSE(presets->IsModified()) << "a new presets document is not modified";
}

TEST_F(Presets, NumbersOutsideOneToTwentyFourAreRefused) {
    // A command with no number at all is refused with the same message as a number out of range.
    for (const char* command : {"set_style_preset 25", "set_style_preset", "select_style_preset 0",
                                "select_style_preset -3"}) {
        const std::string error = RunFailure(command);
        EXPECT_NE(error.find("Style numbers are 1 to 24"), std::string::npos) << command << ": " << error;
    }
    // The C++ calls do not raise the error the commands do: a bad number or a missing document
    // gives a null pointer, which callers have to test.
    EXPECT_FALSE(PRESETS_DOC::GetPresetFont(presets, 25));
    EXPECT_FALSE(PRESETS_DOC::GetPresetLook(nullptr, 1));
    // The row lookup is more lenient: 0 gives the row of preset 1.
    EXPECT_EQ(PRESETS_DOC::GetDefaultLookRow(0), PRESETS_DOC::GetDefaultLookRow(1));
    EXPECT_STREQ(PRESETS_DOC::GetDefaultFontText(24), "font \"Times New Roman\" size=60");
    EXPECT_EQ(PRESETS_DOC::GetDefaultLookRow(24), 305);
}

TEST_F(Presets, SetStylePresetTakesTheCurrentStyle) {
    KPTR<FONT> big = FontOfSize(5);
    style->SetFont(big);
    // The flag is cleared so that IsModified below can only be the work of set_style_preset.
    presets->SetModifiedFlag(FALSE);
    Exec("set_style_preset 7");
    EXPECT_TRUE(PRESETS_DOC::GetPresetFont(presets, 7)->IsEqual(big));
    // Were the object shared, a later change of the current font could reach into the stored
    // preset.
    EXPECT_NE(PRESETS_DOC::GetPresetFont(presets, 7), style->GetFont()) << "a copy of its own";
    EXPECT_TRUE(PRESETS_DOC::GetPresetLook(presets, 7)->IsEqual(style->GetLook()));
    EXPECT_EQ(presets->m_selected, 7);
    EXPECT_TRUE(presets->IsModified());
    // The match goes by content: the current style equals what has just been stored in preset 7.
    EXPECT_EQ(PRESETS_DOC::FindMatchingPreset(presets), 7);
    Exec("undo");
    EXPECT_FALSE(PRESETS_DOC::GetPresetFont(presets, 7)->IsEqual(big));
}

TEST_F(Presets, PickPresetsTakesTheDistinctStylesOfATitle) {
    FIELD* field = TypedFieldOf("abcdefg");
    std::vector<LETTER*> letters = Letters(field);
    KPTR<FONT> sizes[] = {FontOfSize(2.5), FontOfSize(3), FontOfSize(4)};
    // a b: first; c d: second; e f: third; g: the second again.
    const int kind[] = {0, 0, 1, 1, 2, 2, 1};
    for (int i = 0; i < 7; i++)
        letters[i]->SetFont(sizes[kind[i]]);
    // Held by a KPTR so that the old font can still be compared after pick_presets, whatever
    // happens to the preset.
    KPTR<FONT> before4 = PRESETS_DOC::GetPresetFont(presets, 4);
    Exec("pick_presets");
    // Presets are filled in the order in which a style first appears among the letters: 2.5, 3 and
    // 4 go to 1, 2 and 3. The letters share one look, so only the font makes them distinct.
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(PRESETS_DOC::GetPresetFont(presets, i + 1)->IsEqual(sizes[i])) << i + 1;
        EXPECT_TRUE(PRESETS_DOC::GetPresetLook(presets, i + 1)->IsEqual(look)) << i + 1;
    }
    EXPECT_TRUE(PRESETS_DOC::GetPresetFont(presets, 4)->IsEqual(before4)) << "the second style is not stored again";
    // Picking also selects the first preset, so the current style changes to the size 2.5 font.
    EXPECT_EQ(presets->m_selected, 1);
    EXPECT_TRUE(style->GetFont()->IsEqual(sizes[0]));
}

TEST_F(Presets, SelectingSavesTheStyleOnlyWithoutAutoSelect) {
    PRESETS_DOC::SetPresetFont(presets, 3, FontOfSize(6));
    PRESETS_DOC::SetPresetLook(presets, 3, look);
    PREFERENCE* preference = GetPreference();
    // The preference outlives this block, so its value is kept and put back once both settings
    // have been tried.
    const int autoSelect = preference->m_autoSelect;
    preference->m_autoSelect = 1;
    // Emptied first, so that a saved font found later must come from the selection being tested.
    style->SetSavedFont(nullptr);
    Exec("select_style_preset 3");
    EXPECT_TRUE(style->GetFont()->IsEqual(PRESETS_DOC::GetPresetFont(presets, 3)));
    EXPECT_FALSE(style->GetSavedFont());
    EXPECT_TRUE(style->IsLocked()) << "no selection took the preset";
    // The same command with auto_select off also stores the preset as the saved style, which the
    // run above did not.
    preference->m_autoSelect = 0;
    Exec("select_style_preset 3");
    ASSERT_TRUE(style->GetSavedFont());
    EXPECT_TRUE(style->GetSavedFont()->IsEqual(PRESETS_DOC::GetPresetFont(presets, 3)));
    preference->m_autoSelect = autoSelect;
    // A selection takes the preset too.
    FIELD* field = TypedFieldOf("ab");
    // Only the first letter is selected; the second is there to show that unselected letters keep
    // their font.
    Letters(field)[0]->SetSelected(TRUE);
    Exec("select_style_preset 3");
    EXPECT_TRUE(Letters(field)[0]->GetFont()->IsEqual(PRESETS_DOC::GetPresetFont(presets, 3)));
    EXPECT_FALSE(Letters(field)[1]->GetFont()->IsEqual(PRESETS_DOC::GetPresetFont(presets, 3)));
}

TEST_F(Presets, TheVariablesReachPresetsOneToEight) {
    const std::string range = Failure("@fontlist[9]");
    EXPECT_NE(range.find("out of range"), std::string::npos) << range;
    // Reading a subscript gives the preset's own object and not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(Eval("@fontlist[2]").Get(), PRESETS_DOC::GetPresetFont(presets, 2));
    KPTR<FONT> big = FontOfSize(7);
    // @object carries a font made in C++ into the K text, which can only name it through a
    // variable.
    set_sysvar_object("@object", big);
    Exec("@fontlist[5] = @object");
    EXPECT_TRUE(PRESETS_DOC::GetPresetFont(presets, 5)->IsEqual(big));
    // Assigned, the list takes one preset at a time: the bare name and an index past 8 are out
    // of range, and no preset changes.
    std::vector<KPTR<FONT>> fonts;
    // Holding the old objects keeps them alive, so a replacement could not be given the same
    // address and pass the pointer comparison below by chance.
    std::vector<KPTR<LOOK>> looks;
    for (int n = 1; n <= 8; n++) {
        fonts.emplace_back(PRESETS_DOC::GetPresetFont(presets, n));
        looks.emplace_back(PRESETS_DOC::GetPresetLook(presets, n));
    }
    for (const char* assignment : {"@fontlist = @object", "@fontlist[9] = @object", "@looklist = @white"}) {
        const std::string refused = Failure(assignment);
        EXPECT_NE(refused.find("Subscript for @variable out of range"), std::string::npos) << assignment << ": " << refused;
    }
    for (int n = 1; n <= 8; n++) {
        EXPECT_EQ(PRESETS_DOC::GetPresetFont(presets, n), fonts[n - 1].Get()) << n;
        EXPECT_EQ(PRESETS_DOC::GetPresetLook(presets, n), looks[n - 1].Get()) << n;
    }
    Exec("@fontlist[2] = @object");
    EXPECT_TRUE(PRESETS_DOC::GetPresetFont(presets, 2)->IsEqual(big));
    // Read without a subscript the list has no value; learn writes it at every index.
    for (const char* reading : {"@fontlist", "$bare = @looklist"}) {
        const std::string refused = Failure(reading);
        EXPECT_NE(refused.find("bad subscript for @variable"), std::string::npos) << reading << ": " << refused;
    }
    // Static so that the recorder's lambda can use it without a capture, which lets it convert to
    // a plain function pointer. It is cleared because a static keeps its lines if the test is run
    // again.
    static std::vector<std::string> learned;
    learned.clear();
    set_macro_recorder(FALSE, [](const char* text) { learned.push_back(text); });
    Exec("learn \"@fontlist\" \"@looklist[3]\"");
    // The recorder is taken off straight away, so the statements that follow are not added to the
    // list.
    set_macro_recorder(FALSE, nullptr);
    std::vector<std::string> names;
    // Keeps the lines that begin with a variable and cuts each at the first space or equals sign,
    // leaving "@fontlist[1]" from a line that assigns to it.
    for (const std::string& line : learned)
        if (line[0] == '@')
            names.push_back(line.substr(0, line.find_first_of(" =")));
    // The bare name is written out as its eight subscripts, while a name with a subscript gives
    // just that one.
    EXPECT_EQ(names, (std::vector<std::string>{"@fontlist[1]", "@fontlist[2]", "@fontlist[3]", "@fontlist[4]",
                                                "@fontlist[5]", "@fontlist[6]", "@fontlist[7]", "@fontlist[8]",
                                                "@looklist[3]"}));
    // From here @object holds a look, which suits @looklist but is the wrong class for the
    // @fontlist assignment further down.
    set_sysvar_object("@object", look);
    Exec("@looklist[6] = @object");
    EXPECT_TRUE(PRESETS_DOC::GetPresetLook(presets, 6)->IsEqual(look));
    // A value of another class empties the preset; it takes its default when asked again. A
    // number is such a value as well.
    Exec("@fontlist[5] = @object");
    EXPECT_FALSE(PRESETS_DOC::GetPresetFont(presets, 5)->IsEqual(big));
    Exec("@looklist[6] = 5");
    EXPECT_FALSE(PRESETS_DOC::GetPresetLook(presets, 6)->IsEqual(look));
    // Empties the shared variable so that it does not hold the look after the test.
    set_sysvar_object("@object", nullptr);
}

TEST_F(Presets, TheBodyKeepsTheTwentyFourPairs) {
    PRESETS_DOC::SetPresetFont(presets, 2, FontOfSize(8));
    PRESETS_DOC::SetPresetLook(presets, 2, look);
    KPTR<FONT> filed = FontOfSize(9);
    filed->m_name = "C:\\missing.sty";
    PRESETS_DOC::SetPresetFont(presets, 3, filed);
    MEMFILE copy;
    ASSERT_TRUE(presets->WriteArchive(&copy));
    PRESETS_DOC other;
    // Writing leaves the position at the end of the memory file; without going back, the load
    // would find nothing to read.
    copy.SeekToBegin();
    ThroughDocArchive(&other, &copy, CArchive::load, [&](CArchive& ar) { other.Serialize(ar); });
    EXPECT_TRUE(PRESETS_DOC::GetPresetFont(&other, 2)->IsEqual(PRESETS_DOC::GetPresetFont(presets, 2)));
    EXPECT_TRUE(PRESETS_DOC::GetPresetLook(&other, 2)->IsEqual(look));
    // A font whose style file does not hold its glyphs loses the file, which is reported.
    EXPECT_TRUE(PRESETS_DOC::GetPresetFont(&other, 3)->m_name.IsEmpty());
    EXPECT_TRUE(other.m_missingObjects.HasAny());
}

TEST_F(Presets, EscapesInAFieldsTextTakeThePresets) {
    PRESETS_DOC::SetPresetFont(presets, 2, FontOfSize(8));
    FIELD* field = TypedFieldOf("");
    // The escape character followed by F or L and a number selects a preset's font or look. The
    // literals are split because a hex escape takes every hex digit that follows: "\x1bF2b" in one
    // piece would be read as a single number.
    field->SetText("a\x1b" "F2b\x1b" "L9c\x1b" "F0d");
    std::vector<LETTER*> letters = Letters(field);
    // The escapes themselves make no letters, so a, b, c and d stand at 0 to 3.
    ASSERT_GE(letters.size(), 4u);
    EXPECT_EQ(letters[1]->GetCode(), static_cast<unsigned>('b'));
    EXPECT_TRUE(letters[1]->GetFont()->IsEqual(PRESETS_DOC::GetPresetFont(presets, 2)));
    EXPECT_FALSE(letters[0]->GetFont()->IsEqual(PRESETS_DOC::GetPresetFont(presets, 2)));
    EXPECT_EQ(letters[3]->GetCode(), static_cast<unsigned>('d'));
    EXPECT_TRUE(letters[3]->GetFont()->IsEqual(PRESETS_DOC::GetPresetFont(presets, 2))) << "preset 0 leaves the style";
}

// Records what an update handler sets.
class SeenCmdUI : public CCmdUI {
public:
    // These overrides only record and do not call the base class, so no real menu item has to
    // exist for the handler to work on.
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
    // The parameter hides the member of the same name, so this-> is needed to reach the member.
    void SetText(LPCTSTR text) override { this->text = text; }
    BOOL enabled = TRUE;
    // Starts at -1, which is neither of the states the tests expect, so a handler that never sets
    // the check is noticed.
    int checked = -1;
    std::string text;
};

TEST_F(Presets, MenuItemsNameThePresetsAndSelectThem) {
    CMenu menu;
    SeenCmdUI item;
    // A menu pointer is what marks the item as part of a menu; the button further down leaves it
    // unset and gets no text.
    item.m_pMenu = &menu;
    // The menu ids run on from 34057 for preset 1, so 34059 is preset 3, 34060 is preset 4 and
    // 34081 is one past preset 24.
    item.m_nID = 34059;
    ASSERT_TRUE(presets->OnCmdMsg(34059, CN_UPDATE_COMMAND_UI, &item, nullptr));
    FONT* third = PRESETS_DOC::GetPresetFont(presets, 3);
    CString size;
    format_double_text(size, third->m_size);
    EXPECT_EQ(item.text, "3 - " + std::string(third->m_typeface) + " " + std::string(size) + "\tShift+F3");
    EXPECT_EQ(item.checked, 0);
    Exec("set_style_preset 3");
    ASSERT_TRUE(presets->OnCmdMsg(34059, CN_UPDATE_COMMAND_UI, &item, nullptr));
    EXPECT_EQ(item.checked, 1);
    // m_checked counts from 0, so preset 3 is at index 2.
    EXPECT_EQ(presets->m_checked[2], 1);
    // A button's menu has the same text with its own key; the id after the last preset is off.
    SeenCmdUI button;
    button.m_nID = 34102;
    ASSERT_TRUE(presets->OnCmdMsg(34102, CN_UPDATE_COMMAND_UI, &button, nullptr));
    EXPECT_TRUE(button.text.empty()) << "not a menu item";
    SeenCmdUI past;
    past.m_nID = 34081;
    // The id past the last preset is still handled, so the call returns true, but the item is
    // disabled.
    ASSERT_TRUE(presets->OnCmdMsg(34081, CN_UPDATE_COMMAND_UI, &past, nullptr));
    EXPECT_FALSE(past.enabled);
    // Choosing an item selects the preset as the command does.
    ASSERT_TRUE(presets->OnCmdMsg(34060, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(presets->m_selected, 4);
    // Plants a custom colour that is not white, so that the reset command below can be seen to
    // turn it white again.
    CColorDialog::GetSavedCustomColors()[3] = 0x102030;
    ASSERT_TRUE(presets->OnCmdMsg(34012, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(CColorDialog::GetSavedCustomColors()[3], 0xFFFFFFu);
    EXPECT_NE(PRESETS_DOC::GetPresetFont(presets, 3), third) << "the presets are their defaults again";
}

// The key a preset button's menu shows: the first accelerator of the button's command, with its
// modifiers, from the application's table.
TEST_F(Presets, AButtonsMenuNamesItsKey) {
    EXPECT_EQ(std::string(presets->GetKeyText(34057)), "Shift+F1");
    EXPECT_EQ(std::string(presets->GetKeyText(34064)), "Shift+F8");
    // The lookup is not limited to the presets: a command outside their ids gets its key from the
    // same table.
    EXPECT_EQ(std::string(presets->GetKeyText(57600)), "Ctrl+N");
    // 34070 is preset 14. A command without an accelerator gives an empty text and no error.
    EXPECT_EQ(std::string(presets->GetKeyText(34070)), "") << "a preset without a key";
    EXPECT_FALSE(presets->GetAccelerators().empty());
}

}  // namespace
