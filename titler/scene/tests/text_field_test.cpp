// Text fields, letters and tab lists: the typing commands and their undo, the letter flags and
// stored bytes, the field's schemas and layer limit, and the row layout (wrapping, tabs, every
// justification, vertical fields, a curved baseline, automatic sizing) with the letter edits.
#include <gtest/gtest.h>

#include <plat/CodePage.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "lang/KError.h"
#include "letter_field_kit.h"
#include "lang/KRegistry.h"
#include "lang/KPlayer.h"
#include "lang/ACTION.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/MEMFILE.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"
#include "scene/ROOT.h"

namespace {

class TextField : public TypedField {
protected:
    void SetUp() override {
        TypedField::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_GT(font->GetTypefaceSpaceWidth(), 0) << "the test face is missing";
        cell = font->GetSpaceAdvance();
    }
    void TearDown() override {
        TypedField::TearDown();
        GetPreference()->m_manyLayers = 1;
    }
    // A current field of the box (left, top, right, bottom), the test font, no word wrap unless
    // asked.
    FIELD* Field(double right, int h = JUST_OFF, int v = JUST_OFF, FONT* f = nullptr, int autoSize = 1,
                 int maintain = 0, double top = 100, double bottom = 0) {
        FIELD* field = cmd_field(new FBOX(0, top, right, bottom), nullptr, nullptr, f ? f : font.Get(),
                                 nullptr, nullptr, h, v, 4.0, 1, autoSize, "", 0, 0, 0, 1, 1, 0, maintain, 0);
        doc->SetCurrentObject(field);
        return field;
    }
    static std::string Text(FIELD* field) {
        std::string s;
        for (LETTER* l : Letters(field))
            s += static_cast<char>(l->GetCode());
        return s;
    }
    static void Type(const char* text) {
        std::string command = "type \"";
        command += text;
        command += "\"";
        execute_command_text(command.c_str());
    }
    // The style document the program keeps open, with the test font: the field command takes its
    // font and look.
    void OpenStyle() {
        GetDocManager()->CreateDoc(3, 0, CHANNEL_A, TRUE);
        STYLE_DOC* style = GetStyleDoc();
        ASSERT_TRUE(style);
        style->SetStyle(font, style->GetLook());
    }
    void SetBoxRight(FIELD* field, double right) {
        const WRECT r = field->GetBoxRect();
        field->SetBox(new FBOX(r.left, r.top, right, r.bottom));
        field->Changed();
    }
    double cell = 0;
};

// ---- tab lists ---------------------------------------------------------------------------------

TEST_F(TextField, TablistCommandKindsAndStoredBytes) {
    KPTR<TABLIST> t(dynamic_cast<TABLIST*>(Eval("tablist 90 \"right\" 50 10").Get()));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->GetCount(), 3);
    // Sorted by position; the kind follows the names before each value.
    EXPECT_EQ(t->m_stops[0].kind, TAB_RIGHT);
    EXPECT_EQ(t->m_stops[0].position, 10);
    EXPECT_EQ(t->m_stops[1].kind, TAB_RIGHT);
    EXPECT_EQ(t->m_stops[2].kind, TAB_LEFT);
    EXPECT_EQ(t->m_stops[2].position, 90);

    KPTR<TABLIST> names(dynamic_cast<TABLIST*>(Eval("tablist \"left\" \"decimal\" decimal_tab=\",\"").Get()));
    EXPECT_EQ(names->GetCount(), 0);
    EXPECT_EQ(names->m_decimalChar, ',');
    // An empty tablist is the schema, the count 0 and the decimal character.
    const std::vector<BYTE> bytes = Store(*names);
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 0, 0, 0, 0, 0, ',', 0, 0, 0}));
    // No stops at all: the decimal character is still the one given.
    KPTR<TABLIST> bare(dynamic_cast<TABLIST*>(Eval("tablist decimal_tab=\";\"").Get()));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetCount(), 0);
    EXPECT_EQ(bare->m_decimalChar, ';');
    KPTR<TABLIST> back(new TABLIST);
    Load(*back, Store(*t));
    EXPECT_TRUE(back->IsEqual(t));

    // A stored count past the limit is bad input, not an allocation.
    std::vector<BYTE> huge = {1, 0, 0xA1, 0x86, 0x01, 0, '.', 0, 0, 0};
    KPTR<TABLIST> bad(new TABLIST);
    bool refused = false;
    try {
        Load(*bad, huge);
    } catch (CException* e) {
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);

    // The variable: made on first use; a tablist assigned to it goes to the current field too.
    KPTR<KOBJ> current = Eval("@tablist");
    EXPECT_TRUE(dynamic_cast<TABLIST*>(current.Get()));
    FIELD* field = Field(100);
    execute_command_text("@tablist = tablist 30");
    ASSERT_TRUE(field->GetTablist());
    EXPECT_EQ(field->GetTablist()->GetCount(), 1);
    EXPECT_EQ(GetCurrentTablist(), field->GetTablist());
    // Anything but a tablist is refused and changes nothing.
    for (const char* text : {"@tablist = 5", "@tablist = \"x\"", "@tablist = (look)"}) {
        const std::string refused = RunFailure(text);
        EXPECT_NE(refused.find("Invalid assignment to"), std::string::npos) << text << ": " << refused;
        EXPECT_EQ(GetCurrentTablist(), field->GetTablist()) << text;
    }
    EXPECT_EQ(Failure("tab_set type=right"), "");
    EXPECT_EQ(Failure("tab_clear all=1"), "");
}

// A text that is not a kind name is a number as the language converts it: one character is its
// code, a longer text is refused. Left out, the decimal character is the preference's.
TEST_F(TextField, TablistValuesAndItsDecimalCharacter) {
    KPTR<TABLIST> one(dynamic_cast<TABLIST*>(Eval("tablist \"5\"").Get()));
    ASSERT_EQ(one->GetCount(), 1);
    EXPECT_EQ(one->m_stops[0].position, '5');
    for (const char* refused : {"tablist \"50\"", "tablist \"abc\"", "tablist \"right\" \"7.5\""})
        EXPECT_NE(Failure(refused).find("Number required"), std::string::npos) << refused;
    KPTR<TABLIST> number(dynamic_cast<TABLIST*>(Eval("tablist 50").Get()));
    EXPECT_EQ(number->m_stops[0].position, 50);
    const CString saved = GetPreference()->m_decimalTab;
    GetPreference()->m_decimalTab = ",";
    KPTR<TABLIST> comma(dynamic_cast<TABLIST*>(Eval("tablist 10").Get()));
    GetPreference()->m_decimalTab = saved;
    EXPECT_EQ(comma->m_decimalChar, ',');
}

TEST_F(TextField, TabStopsFromEitherEnd) {
    FIELD* field = Field(100);
    KPTR<TABLIST> t(dynamic_cast<TABLIST*>(Eval("tablist 20 \"right\" 60").Get()));
    field->SetTablist(t);
    EXPECT_EQ(field->GetTabStop(0).position, 20);
    EXPECT_EQ(field->GetTabStop(2).kind, TAB_RIGHT);
    // Past the last stop: the default stop at 0.
    EXPECT_EQ(field->GetTabStop(3).position, 0);
    EXPECT_EQ(field->GetTabStop(3).kind, TAB_LEFT);
}

// ---- letters -----------------------------------------------------------------------------------

TEST_F(TextField, AFieldIsNamedByItsText) {
    FIELD* field = Field(1000);
    EXPECT_EQ(field->GetTypeName(), "");
    for (char16_t c : std::u16string(u"Ab\tC")) {
        KPTR<LETTER> letter(new LETTER(c, field->GetFont(), field->GetLook(), 0, 0, 1));
        field->AttachChild(letter, 'e');  // as the last child
    }
    // Lower case, the tab (no word character) read as a space.
    EXPECT_EQ(field->GetTypeName(), "ab c");
    // Through the base, as the document's automatic title asks.
    EXPECT_EQ(static_cast<DNODE*>(field)->GetTypeName(), "ab c");
    // Other nodes keep their kind's keyword.
    KPTR<ROOT> root = new ROOT;
    EXPECT_EQ(static_cast<DNODE*>(root.Get())->GetTypeName(), "root");
}

TEST_F(TextField, LetterFlagsFollowTheCode) {
    struct Case {
        unsigned code;
        uint32_t flags;
    } cases[] = {{'a', 0}, {' ', 0x01}, {9, 0x13}, {10, 0x15}, {6, 0x19}, {5, 0x13}, {11, 0x13},
                 {7, 0x11}, {4, 0}, {13, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LETTER::FlagsOfCode(c.code), c.flags) << c.code;
    KPTR<LETTER> space(new LETTER(' ', font, nullptr, 0, 0, 1));
    space->SetHiddenSpace(TRUE);
    space->SetCharCode('x');
    EXPECT_FALSE(space->Is(LF_WRAP_BREAK));

    // Metrics: a control letter has no em box; a small-capital font has no descent.
    KPTR<LETTER> tab(new LETTER('\t', font, nullptr, 0, 0, 1));
    const WRECT em = tab->GetEmBox();
    EXPECT_EQ(em.left, 0);
    EXPECT_EQ(em.top, 0);
    EXPECT_EQ(em.right, 0);
    EXPECT_EQ(em.bottom, 0);
    EXPECT_NE(space->GetEmBox().right, 0);
    EXPECT_LT(space->GetDescent(), 0);
    KPTR<FONT> small(dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=2 small_cap=1").Get()));
    KPTR<LETTER> capital(new LETTER('g', small, nullptr, 0, 0, 1));
    EXPECT_EQ(capital->GetDescent(), 0);
}

TEST_F(TextField, LetterStoresOnlyTheOffsetsItHas) {
    KPTR<LETTER> letter(new LETTER('Q', font, nullptr, 2.5, 0, 1));
    // Storing a letter without a box (as every undo step's copy does) leaves its stamp, so its
    // layout stands; one that had a box drops it and is stamped anew.
    const uint32_t stamp = letter->GetSerial();
    const std::vector<BYTE> bytes = Store(*letter);
    EXPECT_EQ(letter->GetSerial(), stamp);
    KPTR<LETTER> boxed(new LETTER('R', font, nullptr, 0, 0, 1));
    boxed->SetBoxRect(WRECT{0, 1, 1, 0});
    const uint32_t boxedStamp = boxed->GetSerial();
    Store(*boxed);
    EXPECT_EQ(boxed->GetBox(FALSE), nullptr);
    EXPECT_NE(boxed->GetSerial(), boxedStamp);
    ASSERT_GE(bytes.size(), 12u);
    const BYTE* tail = bytes.data() + bytes.size() - 12;
    EXPECT_EQ(tail[0], 'Q');
    EXPECT_EQ(tail[2], 1);  // mask: tx only
    KPTR<LETTER> back(new LETTER);
    Load(*back, bytes);
    EXPECT_EQ(back->GetCode(), 'Q');
    EXPECT_EQ(back->m_tx, 2.5);
    EXPECT_EQ(back->m_ty, 0);

    // A stored 13 comes back as a wrap-break space.
    std::vector<BYTE> cr = bytes;
    cr[bytes.size() - 12] = 13;
    cr[bytes.size() - 10] = 0;
    cr.resize(bytes.size() - 8);
    KPTR<LETTER> wrapped(new LETTER);
    Load(*wrapped, cr);
    EXPECT_EQ(wrapped->GetCode(), ' ');
    EXPECT_TRUE(wrapped->Is(LF_WRAP_BREAK));
}

TEST_F(TextField, LetterCommandTakesOneCharacterOrACode) {
    Field(200);
    KPTR<LETTER> a(dynamic_cast<LETTER*>(Eval("letter character=\"AB\" attach=0").Get()));
    EXPECT_EQ(a->GetCode(), 'A');
    EXPECT_NE(Failure("letter character=\"A\" code=66 attach=0").find("Can not specify both 'char' and 'code'"),
              std::string::npos);
    KPTR<LETTER> centre(dynamic_cast<LETTER*>(Eval("text_control code=centerrow tx=5").Get()));
    EXPECT_EQ(centre->GetCode(), 5u);
    EXPECT_EQ(centre->m_tx, 0);
    KPTR<LETTER> nl(dynamic_cast<LETTER*>(Eval("newline").Get()));
    EXPECT_EQ(nl->GetCode(), 10u);
}

// ---- typing and undo ---------------------------------------------------------------------------

TEST_F(TextField, TypingInsertsOrOvertypesAndUndoesInOneStep) {
    FIELD* field = Field(500);
    auto row = [] {
        KVAL v;
        kval_copy(eval_command_text("@row_number"), &v);
        return v.Int();
    };
    // Reading puts the cursor into the field: an empty field gets its newline letter, row 1.
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(Text(field), "\n");
    Type("abc");
    EXPECT_EQ(Text(field), "abc\n");
    // The letters take the style's font (the field's without a style document).
    EXPECT_TRUE(Letters(field)[0]->GetFont()->IsEqual(font));

    field->SetCursorLetter(Letters(field)[1]);
    EXPECT_EQ(row(), 1);
    doc->m_insertMode = FALSE;
    Type("X");
    EXPECT_EQ(Text(field), "aXc\n");
    // A newline is never overwritten.
    field->SetCursorLetter(Letters(field)[3]);
    Type("Y");
    EXPECT_EQ(Text(field), "aXcY\n");
    doc->m_insertMode = TRUE;
    field->SetCursorLetter(Letters(field)[0]);
    Type("Z");
    EXPECT_EQ(Text(field), "ZaXcY\n");

    ASSERT_TRUE(undoer->CanUndo());
    EXPECT_EQ(field->GetRowCount(), 1);
    EXPECT_NEAR(Letters(field)[1]->m_x, cell, 1e-9);
    cmd_undo();
    EXPECT_EQ(Text(field), "aXcY\n");
    // The field lays the letters out again after undo.
    EXPECT_EQ(field->GetRowCount(), 1);
    EXPECT_NEAR(Letters(field)[1]->m_x, cell, 1e-9);
    EXPECT_NEAR(Letters(field)[0]->m_x, 0, 1e-9);
    cmd_undo();
    EXPECT_EQ(Text(field), "aXc\n");
    cmd_undo();
    EXPECT_EQ(Text(field), "abc\n");

    // Typing over selected letters replaces them.
    Letters(field)[1]->SetSelected(TRUE);
    Type("QR");
    EXPECT_EQ(Text(field), "aQRc\n");
    doc->SelectAll(0);
    // Bytes of the code page become their characters.
    plat::SetAnsiCodePage(1252);
    field->SetCursorLetter(Letters(field)[0]);
    Type("\x80");
    EXPECT_EQ(Letters(field)[0]->GetCode(), 0x20ACu);
}

TEST_F(TextField, FieldSchemasAndTheLayerLimit) {
    OpenStyle();
    FIELD* field = Field(100);
    struct Case {
        BOOL baseline;
        int maintain;
        BYTE schema;
    } cases[] = {{FALSE, 0, 1}, {TRUE, 0, 2}, {FALSE, 1, 3}, {TRUE, 1, 3}};
    for (const Case& c : cases) {
        field->m_baseline = c.baseline ? new CURVE(0, 0, 10, 10, 0) : nullptr;
        field->m_maintainAspect = c.maintain;
        const std::vector<BYTE> bytes = Store(*field);
        EXPECT_EQ(bytes[0], c.schema);
        KPTR<FIELD> back(new FIELD);
        back->m_maintainAspect = 7;
        Load(*back, bytes);
        EXPECT_EQ(back->GetBaseline() != nullptr, c.baseline);
        EXPECT_EQ(back->m_maintainAspect, c.maintain);
        EXPECT_TRUE(back->IsEqual(field));
    }
    KPTR<FIELD> other(static_cast<FIELD*>(field->Dup()));
    other->m_baseline = new CURVE(0, 0, 20, 10, 0);
    EXPECT_FALSE(other->IsEqual(field));

    GetPreference()->m_manyLayers = 0;
    for (int i = CountLayers(doc); i < 5; i++)
        EXPECT_TRUE(Eval("field horizontal=center"));
    EXPECT_EQ(CountLayers(doc), 5);
    // The sixth is refused with an error and not attached.
    KPTR<KOBJ> sixth;
    const std::string error = Failure("field");
    EXPECT_FALSE(error.empty()) << k_message_buffer();
    EXPECT_EQ(CountLayers(doc), 5);
}

// Left out, the field command's objects are the safe title area, the style's look and font and the
// current tab list, and its word wrap the preference's; objects of another class, or none, are
// refused by name.
TEST_F(TextField, TheFieldCommandsDefaultsAndClasses) {
    EXPECT_EQ(Failure("field"), "[field:look]  LOOK required");  // no style document
    OpenStyle();
    STYLE_DOC* style = GetStyleDoc();
    for (int wrap : {0, 1}) {
        GetPreference()->m_wordwrap = wrap;
        KPTR<FIELD> field(dynamic_cast<FIELD*>(Eval("field attach=0").Get()));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->m_wordwrap, wrap);
        EXPECT_TRUE(field->GetBoxRect().IsEqual(GetSafeTitleBox()->m_box));
        EXPECT_TRUE(field->GetLook()->IsEqual(style->GetLook()));
        EXPECT_TRUE(field->GetFont()->IsEqual(style->GetFont()));
        EXPECT_TRUE(field->GetTablist()->IsEqual(GetCurrentTablist()));
    }
    GetPreference()->m_wordwrap = 1;
    const struct {
        const char* text;
        const char* error;
    } refused[] = {{"field box=@look", "[field:box]  FBOX required"},
                   {"field font=@null", "[field:font]  FONT required"},
                   {"field tablist=@font", "[field:tablist]  TABLIST required"},
                   {"field xform=5", "[field:xform]  TFORM required"}};
    for (const auto& c : refused)
        EXPECT_EQ(Failure(c.text), c.error) << c.text;
    EXPECT_EQ(Failure("field baseline=@null attach=0"), "");  // straight rows
}

TEST_F(TextField, ObjectsMadeAgainFromTheirActions) {
    OpenStyle();
    FIELD* field = Field(100, JUST_CENTER, JUST_BOTTOM, nullptr, AUTOSIZE_SHRINK, 1);
    KPTR<TABLIST> tabs(dynamic_cast<TABLIST*>(Eval("tablist 10 \"right\" 50 \"decimal\" 70").Get()));
    field->SetTablist(tabs);
    Type("q");
    struct Case {
        const char* name;
        KOBJ* object;
    } cases[] = {{"tablist", tabs}, {"letter", Letters(field)[0]}};
    for (const Case& c : cases) {
        KPTR<ACTION> action(c.object->MakeAction());
        ASSERT_TRUE(action) << c.name;
        KPTR<KOBJ> again(run_creating_action(action));
        ASSERT_TRUE(again) << c.name;
        EXPECT_TRUE(again->IsEqual(c.object)) << c.name;
    }
    KPTR<ACTION> action(field->MakeAction());
    ASSERT_TRUE(action);
    const int layers = CountLayers(doc);
    KPTR<FIELD> again(dynamic_cast<FIELD*>(run_creating_action(action)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_horizontal, JUST_CENTER);
    EXPECT_EQ(again->m_vertical, JUST_BOTTOM);
    EXPECT_EQ(again->m_maintainAspect, 1);
    EXPECT_TRUE(again->GetTablist()->IsEqual(tabs));
    EXPECT_EQ(CountLayers(doc), layers + 1);
}

// A field's K text calls the tab list and the look's shaders inside its own arguments; the text,
// typed or as the field writes it, makes the field again.
TEST_F(TextField, NestedMakersInTheFieldsOwnText) {
    OpenStyle();
    const char* typed = "field tablist=(tablist 20 \"right\" 60) look=(look (face shader=(ramp)))";
    EXPECT_EQ(RunFailure(typed), "");
    KPTR<FIELD> field(dynamic_cast<FIELD*>(Eval(typed).Get()));
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->GetTablist());
    EXPECT_EQ(field->GetTablist()->GetCount(), 2);
    const std::string text = static_cast<const char*>(kobj_action_text(field, 0));
    EXPECT_NE(text.find("tablist=(tablist "), std::string::npos) << text;
    EXPECT_NE(text.find("(ramp"), std::string::npos) << text;
    KPTR<FIELD> again(dynamic_cast<FIELD*>(Eval(text).Get()));
    ASSERT_TRUE(again) << text;
    EXPECT_TRUE(again->GetTablist()->IsEqual(field->GetTablist()));
    EXPECT_EQ(kobj_action_text(again->GetLook(), 0), kobj_action_text(field->GetLook(), 0));
    EXPECT_EQ(k_modal_command(), nullptr);
}

TEST_F(TextField, EqualStylesAreShared) {
    FIELD* field = Field(100 * cell);
    Type("abc");
    std::vector<LETTER*> l = Letters(field);
    l[0]->SetFont(static_cast<FONT*>(font->Dup()));
    l[1]->SetFont(static_cast<FONT*>(font->Dup()));
    KPTR<FONT> other(dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=3").Get()));
    l[2]->SetFont(other);
    l[3]->SetFont(static_cast<FONT*>(font->Dup()));
    field->ShareEqualStyles();
    // The field's own font (a private copy made with the field) is the first of them.
    EXPECT_EQ(l[0]->GetFont(), field->GetFont());
    EXPECT_EQ(l[1]->GetFont(), field->GetFont());
    EXPECT_EQ(l[2]->GetFont(), other.Get());
    EXPECT_EQ(l[3]->GetFont(), field->GetFont());
}

TEST_F(TextField, RowOffsetsMoveWithTheRowEnds) {
    FIELD* field = Field(500);
    Type("abcd\te");
    std::vector<LETTER*> l = Letters(field);
    const double offsets[] = {0, 0, 3, 3, 5, 3};
    for (size_t i = 0; i < 6; i++)
        l[i]->m_tx = offsets[i];
    // A newline before 'c': the rest of its row gives up the 3 up to the tab, which keeps its own.
    field->SetCursorLetter(l[2]);
    execute_command_text("newline");
    l = Letters(field);
    ASSERT_EQ(Text(field), "ab\ncd\te\n");
    EXPECT_EQ(l[2]->m_tx, 0);
    EXPECT_EQ(l[3]->m_tx, 0);
    EXPECT_EQ(l[4]->m_tx, 0);
    EXPECT_EQ(l[5]->m_tx, 5);
    EXPECT_EQ(l[6]->m_tx, 3);
    // Taking a newline out gives the joining row the newline's offset, again up to the tab.
    l[2]->m_tx = 2;
    l[2]->Detach();
    l = Letters(field);
    ASSERT_EQ(Text(field), "abcd\te\n");
    EXPECT_EQ(l[2]->m_tx, 2);
    EXPECT_EQ(l[3]->m_tx, 2);
    EXPECT_EQ(l[4]->m_tx, 5);
}

TEST_F(TextField, SetTextReadsEscapesAndCountsWords) {
    FIELD* field = Field(500);
    field->SetText("A\x1bU00066C \x1b" "F1xy \x1bQ");
    EXPECT_EQ(Text(field), "ABC xy \x1bQ");
    EXPECT_EQ(field->GetCursor(), Letters(field)[0]);
    EXPECT_EQ(field->CountWords(), 3);
    EXPECT_EQ(field->CountLetters(FALSE), 7);
    EXPECT_TRUE(field->HasJustification(JUST_KEEP, JUST_OFF));
    EXPECT_FALSE(field->HasJustification(JUST_LEFT, JUST_KEEP));
    // Rows: the second row starts after the first row end.
    field->SetText("ab");
    field->AttachChild(new LETTER('\n', font, nullptr, 0, 0, 1), 'e');
    field->AttachChild(new LETTER('c', font, nullptr, 0, 0, 1), 'e');
    EXPECT_EQ(field->GetRowStartLetter(1, FALSE)->GetCode(), 'c');
    EXPECT_EQ(field->GetRowStartLetter(2, FALSE), nullptr);
    EXPECT_EQ(field->GetRowCount(), 2);
}

TEST_F(TextField, TheFieldIsHitOnlyNearItsEdges) {
    FIELD* field = Field(100);
    double distance = 0;
    D4MATRIX world;
    field->GetWorldMatrix(world);
    auto hit = [&](double x, double y) {
        D2POINT p;
        p.x = x;
        p.y = y;
        p.Transform(world);
        return field->HitDistance(p, &distance);
    };
    EXPECT_EQ(hit(0, 50), 1);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(hit(50, 100), 1);
    EXPECT_EQ(hit(50, 50), 0);
    EXPECT_GT(distance, 0);
}

TEST_F(TextField, LettersAreHitInTheirLayoutBoxes) {
    FIELD* field = Field(100 * cell);
    Type("ab");
    field->UpdateLayout();
    LETTER* a = Letters(field)[0];
    LETTER* b = Letters(field)[1];
    D4MATRIX world;
    field->GetWorldMatrix(world);
    auto at = [&](double x, double y) {
        D2POINT p;
        p.x = x;
        p.y = y;
        p.Transform(world);
        return p;
    };
    const double y = a->m_y + 0.1 * cell;
    double distance = -1;
    EXPECT_EQ(a->HitDistance(at(a->m_x + 0.25 * cell, y), &distance), 1);
    EXPECT_GE(distance, 0);
    EXPECT_EQ(a->HitDistance(at(b->m_x + 0.5 * cell, y), &distance), 0);
    EXPECT_FALSE(a->IsInSecondHalf(at(a->m_x + 0.25 * cell, y)));
    EXPECT_TRUE(a->IsInSecondHalf(at(a->m_x + 0.75 * cell, y)));
    // Just after the last letter, within a space's width.
    EXPECT_EQ(b->GetEpsilonDistance(at(b->m_x + 1.5 * cell, y), &distance), 1);
    EXPECT_EQ(b->GetEpsilonDistance(at(b->m_x + 2.5 * cell, y), &distance), 0);
    // The box stands on the baseline: a click just below it misses, under a descender as well,
    // while the rows still reach down to the descent.
    Type("g");
    field->UpdateLayout();
    LETTER* g = Letters(field)[2];
    const double below = g->m_y - 0.1 * cell;
    EXPECT_EQ(a->HitDistance(at(a->m_x + 0.25 * cell, below), &distance), 0);
    EXPECT_EQ(g->HitDistance(at(g->m_x + 0.25 * cell, below), &distance), 0);
    EXPECT_EQ(g->HitDistance(at(g->m_x + 0.25 * cell, g->m_y + 0.1 * cell), &distance), 1);
    EXPECT_EQ(g->GetLayoutBox().bottom, 0);
    EXPECT_LT(g->GetAcrossEnd(), g->m_y);
}

// ---- row layout --------------------------------------------------------------------------------

TEST_F(TextField, AWordThatExactlyFillsTheRowWraps) {
    FIELD* field = Field(1000);
    Type("aaa bbb");
    ASSERT_EQ(field->GetRowCount(), 1);
    const double end = Letters(field)[6]->GetRowEndEdge();
    SetBoxRight(field, end + 0.001);
    EXPECT_EQ(field->GetRowCount(), 1);
    SetBoxRight(field, end);
    EXPECT_EQ(field->GetRowCount(), 2);
    std::vector<LETTER*> l = Letters(field);
    EXPECT_TRUE(l[3]->Is(LF_WRAP_BREAK));
    EXPECT_EQ(l[4]->m_row, 1);
    EXPECT_DOUBLE_EQ(l[4]->GetRowStartEdge(), 0);
    // Without word wrap the row runs on.
    field->SetWordWrap(0);
    EXPECT_EQ(field->GetRowCount(), 1);
    EXPECT_FALSE(l[3]->Is(LF_WRAP_BREAK));
}

TEST_F(TextField, TabsWithoutAndWithStops) {
    FIELD* field = Field(100 * cell);
    field->SetTablist(new TABLIST);
    Type("a\tb");
    field->UpdateLayout();
    std::vector<LETTER*> l = Letters(field);
    ASSERT_EQ(Text(field), "a\tb\n");
    EXPECT_NEAR(l[2]->m_x - l[1]->m_x, cell, 1e-9) << l[0]->m_x << " " << l[1]->m_x << " " << l[1]->m_dx << " " << l[2]->m_x << " " << l[2]->GetCode();

    KPTR<TABLIST> two(dynamic_cast<TABLIST*>(Eval("tablist 20 40").Get()));
    field->SetTablist(two);
    Type("\tc\td");
    field->UpdateLayout();
    l = Letters(field);
    ASSERT_EQ(Text(field), "a\tb\tc\td\n");
    EXPECT_NEAR(l[2]->m_x, 20 * cell, 1e-9);
    EXPECT_NEAR(l[4]->m_x, 40 * cell, 1e-9);
    // The third tab of a two-stop list ends the row and goes to the first stop of the next.
    EXPECT_TRUE(l[5]->Is(LF_WRAPPED_TAB));
    EXPECT_EQ(l[6]->m_row, 1);
    EXPECT_NEAR(l[6]->m_x, 20 * cell, 1e-9);
    // The stops the tabs stand at: 1, 2, and 1 again for the wrapped one.
    EXPECT_EQ(GetTabIndex(l[1]), 1);
    EXPECT_EQ(GetTabIndex(l[3]), 2);
    EXPECT_EQ(GetTabIndex(l[5]), 1);
    EXPECT_EQ(GetTabKind(l[3]), TAB_LEFT);
    EXPECT_EQ(GetTabKind(l[0]), 0);
    EXPECT_EQ(GetRowStartWithTab(l[6]), l[5]);
    EXPECT_EQ(CountTabsBefore(l[5]), 2);
    EXPECT_EQ(CountRowTabs(l[0]), 3);
    EXPECT_EQ(CountRowTabs(l[7]), 1);
    EXPECT_EQ(GetTabColumnEnd(l[1]), l[3]);
}

TEST_F(TextField, EveryHorizontalJustification) {
    // "aa bb cc" in a box 6.5 cells wide: "aa bb " and "cc".
    struct Case {
        int code;
        double row0Start, row0End, row1Start, row1End;  // NAN: not checked
    } cases[] = {
        {JUST_LEFT, 0, 5, 0, 2},
        {JUST_RIGHT, 1.5, 6.5, 4.5, 6.5},
        {JUST_CENTER, 0.75, 5.75, 2.25, 4.25},
        {JUST_FULL, 0, 6.5, 0, 2},       // the last row stays left
        {JUST_SPREAD, 0, 6.5, 0, 6.5},   // spread justifies it too
    };
    for (const Case& c : cases) {
        FIELD* field = Field(6.5 * cell, c.code);
        Type("aa bb cc");
        ASSERT_EQ(field->GetRowCount(), 2) << c.code;
        std::vector<LETTER*> l = Letters(field);
        EXPECT_NEAR(l[0]->GetRowStartEdge(), c.row0Start * cell, 1e-9) << c.code;
        EXPECT_NEAR(l[4]->GetRowEndEdge(), c.row0End * cell, 1e-9) << c.code;
        EXPECT_NEAR(l[6]->GetRowStartEdge(), c.row1Start * cell, 1e-9) << c.code;
        EXPECT_NEAR(l[7]->GetRowEndEdge(), c.row1End * cell, 1e-9) << c.code;
        if (c.code == JUST_FULL) {
            // A space takes four times the extra of a letter gap.
            const double letterGap = l[1]->m_x - l[0]->m_x - cell;
            const double spaceGap = l[2]->m_x - l[1]->m_x - cell;
            EXPECT_GT(letterGap, 0);
            EXPECT_NEAR(spaceGap, 4 * letterGap, 1e-9);
        }
    }
}

TEST_F(TextField, VerticalJustificationMovesTheBlock) {
    // Three rows in a box from 0 to 100: where the first row's top and the last row's bottom go.
    struct Case {
        int code;
        double top, bottom;  // NAN: not checked
    } cases[] = {{JUST_TOP, 100, NAN}, {JUST_BOTTOM, NAN, 0}, {JUST_FULL, 100, 0}, {JUST_CENTER, NAN, NAN},
                 {JUST_BASELINE, NAN, 0}};
    for (const Case& c : cases) {
        FIELD* field = Field(100 * cell, JUST_OFF, c.code);
        Type("ab");
        execute_command_text("newline");
        Type("cd");
        execute_command_text("newline");
        Type("ef");
        ASSERT_EQ(field->GetRowCount(), 3);
        std::vector<LETTER*> l = Letters(field);
        const double top = l[0]->GetAcrossStart(), bottom = l[7]->GetAcrossEnd();
        if (!std::isnan(c.top))
            EXPECT_NEAR(top, c.top, 1e-9) << c.code;
        if (!std::isnan(c.bottom))
            EXPECT_NEAR(bottom, c.bottom, 1e-9) << c.code;
        if (c.code == JUST_CENTER)
            EXPECT_NEAR(100 - top, bottom, 1e-9);
        // Baseline: the letter boxes stop at the baseline, which sits on the box bottom.
        if (c.code == JUST_BASELINE)
            EXPECT_NEAR(l[7]->m_y, 0, 1e-9);
    }
}

TEST_F(TextField, AVerticalFieldOfOneColumnTakesNoFullOffset) {
    KPTR<FONT> down(dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=2 orientation=top_to_bottom").Get()));
    FIELD* off = Field(100, JUST_OFF, JUST_OFF, down);
    Type("ab");
    off->UpdateLayout();
    const double x = Letters(off)[0]->m_x;
    FIELD* full = Field(100, JUST_FULL, JUST_OFF, down);
    Type("ab");
    full->UpdateLayout();
    EXPECT_DOUBLE_EQ(Letters(full)[0]->m_x, x);
}

// A right-justified vertical block puts its first column's cell, one row height wide, against the
// box's right edge. With a negative leading the columns stand closer than they are wide, the text
// is wider than its rows, and the glyphs of the first column reach past the edge by the overlap.
TEST_F(TextField, AVerticalRightBlockKeepsItsFirstCellAtTheRightEdge) {
    for (int leading : {0, -30}) {
        SCOPED_TRACE(leading);
        KPTR<FONT> down(dynamic_cast<FONT*>(
            Eval("font typeface=\"DejaVu Sans Mono\" size=2 orientation=top_to_bottom leading=" +
                 std::to_string(leading)).Get()));
        FIELD* field = Field(100, JUST_RIGHT, JUST_OFF, down);
        Type("ab");
        execute_command_text("newline");
        Type("cd");
        execute_command_text("newline");
        Type("ef");
        field->UpdateLayout();
        ASSERT_EQ(field->GetRowCount(), 3);
        std::vector<LETTER*> l = Letters(field);
        double right = -1e9;
        for (LETTER* letter : l)
            if (!letter->Is(LF_RUN_END))
                right = std::max(right, letter->GetTextRight());
        const double columnWidth = 2, step = field->GetRowHeightAt(l[0]);
        EXPECT_NEAR(step, 2 * (1 + leading / 100.0), 1e-9);
        EXPECT_NEAR(right - (columnWidth - step), 100, 1e-9);
    }
}

TEST_F(TextField, VerticalFieldsRunDownInColumnsFromTheRight) {
    KPTR<FONT> down(dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=2 orientation=top_to_bottom").Get()));
    FIELD* field = Field(100, JUST_OFF, JUST_OFF, down);
    Type("ab");
    execute_command_text("newline");
    Type("cd");
    ASSERT_TRUE(field->IsVertical());
    std::vector<LETTER*> l = Letters(field);
    const double step = down->GetTypefaceLineHeight() * down->GetYScale();
    EXPECT_NEAR(l[0]->m_y, 100, 1e-9);
    EXPECT_NEAR(l[1]->m_y, 100 - step, 1e-9);
    EXPECT_DOUBLE_EQ(l[0]->m_x, l[1]->m_x);
    EXPECT_LT(l[0]->m_x, 100);
    // The next column stands to the left of the first.
    EXPECT_EQ(l[3]->m_row, 1);
    EXPECT_LT(l[3]->m_x, l[0]->m_x);
    EXPECT_NEAR(l[3]->m_y, 100, 1e-9);
    // A vertical field takes no baseline.
    EXPECT_EQ(field->SetBaseline(new CURVE(0, 0, 10, 10, 0)), 0);
}

TEST_F(TextField, LettersFollowACurvedBaseline) {
    FIELD* field = Field(1000);
    // A rectangle path: along the bottom edge three cells, then up the right edge.
    ASSERT_EQ(field->SetBaseline(new CURVE(0, 0, 3 * cell, 50 * cell, 0)), 1);
    Type("abcdef");
    std::vector<LETTER*> l = Letters(field);
    const D4MATRIX first = l[0]->GetMatrix();
    EXPECT_TRUE(l[0]->Is(LF_ON_CURVE));
    EXPECT_EQ(l[0]->GetXResolution(), 0);
    EXPECT_NEAR(first.m31, 0, 1e-6);
    EXPECT_NEAR(first.m01, 0, 1e-6);
    const D4MATRIX up = l[5]->GetMatrix();
    // Turned a quarter: x runs up the right edge.
    EXPECT_NEAR(up.m30, 3 * cell, 1e-6 + 0.5 * cell);
    EXPECT_GT(up.m31, cell);
    EXPECT_NEAR(up.m00, 0, 1e-6);
    EXPECT_GT(up.m01, 0);
}

// The cursor drawn in the style's font stands where its letter stands on the curve, turned with it.
TEST_F(TextField, TheCursorOnACurvedBaselineTurnsWithTheCurve) {
    FIELD* field = Field(1000);
    ASSERT_EQ(field->SetBaseline(new CURVE(0, 0, 3 * cell, 50 * cell, 0)), 1);
    Type("abcdef");
    field->UpdateLayout();
    STYLE_DOC style;
    ASSERT_EQ(GetStyleDoc(), &style);
    style.SetStyle(font, style.GetLook());
    // On the bottom edge and up the right edge.
    for (int index : {1, 5}) {
        LETTER* letter = Letters(field)[index];
        field->SetCursorLetter(letter);
        D4MATRIX own = letter->GetMatrix(), outer;
        field->GetWorldMatrix(outer);
        own.Multiply(outer);
        const D4MATRIX styled = letter->GetCursorMatrix(TRUE);
        EXPECT_NEAR(styled.m30, own.m30, 1e-6) << index;
        EXPECT_NEAR(styled.m31, own.m31, 1e-6) << index;
        EXPECT_NEAR(std::atan2(styled.m01, styled.m00), std::atan2(own.m01, own.m00), 1e-6) << index;
    }
}

TEST_F(TextField, AutoSizeShrinksButNeverEnlarges) {
    FIELD* small = Field(100 * cell, JUST_OFF, JUST_OFF, nullptr, AUTOSIZE_SHRINK);
    Type("ab");
    EXPECT_TRUE(small->GetFitMatrix().IsIdentity());

    FIELD* tight = Field(2 * cell, JUST_OFF, JUST_OFF, nullptr, AUTOSIZE_SHRINK);
    Type("abcd");
    const D4MATRIX& shrink = tight->GetFitMatrix();
    EXPECT_NEAR(shrink.m00, 0.5, 1e-9);
    EXPECT_NEAR(shrink.m11, 1, 1e-9);
    // The letters' matrices carry it: the last letter ends at the box edge.
    EXPECT_NEAR(Letters(tight)[3]->GetMatrix().m30, 1.5 * cell, 1e-9);

    FIELD* scaled = Field(8 * cell, JUST_OFF, JUST_OFF, nullptr, AUTOSIZE_SCALE, 1);
    Type("ab");
    const D4MATRIX& both = scaled->GetFitMatrix();
    const WRECT t = scaled->GetTextRect();
    const double sx = 8 * cell / (t.right - t.left), sy = 100 / (t.top - t.bottom);
    EXPECT_NEAR(both.m00, std::min(sx, sy), 1e-9);
    EXPECT_NEAR(both.m11, both.m00, 1e-12);
}

// ---- letter edits ----

std::function<void()> g_body;
int RunBody() {
    if (g_body)
        g_body();
    return 0;
}

TEST_F(TextField, FieldsAndLetterEditsAreUndoSteps) {
    OpenStyle();
    const int layers = CountLayers(doc);
    Exec("field");
    EXPECT_EQ(CountLayers(doc), layers + 1);
    cmd_undo();
    EXPECT_EQ(CountLayers(doc), layers);

    FIELD* field = Field(100 * cell);
    Type("ab");
    LETTER* a = Letters(field)[0];
    const double width = a->GetFont()->m_width;
    // An edit inside a command (the body of a command without one of its own here).
    k_plug_command("full_screen", RunBody);
    g_body = [&] {
        a->SetSize(1, 2, 1, 1, 0);
        a->Kern(0.25);
    };
    Exec("full_screen");
    g_body = nullptr;
    k_plug_command("full_screen", nullptr, nullptr);
    a = Letters(field)[0];
    EXPECT_DOUBLE_EQ(a->GetFont()->m_width, 2 * width);
    cmd_undo();
    a = Letters(field)[0];
    EXPECT_DOUBLE_EQ(a->GetFont()->m_width, width);
    EXPECT_EQ(a->GetFont()->m_kerning, 0);
    EXPECT_EQ(Text(field), "ab\n");
}

TEST_F(TextField, LetterEditsScaleKernAndSpareTabs) {
    Field(100 * cell);
    Type("a\t");
    FIELD* field = doc->GetCurrentField(FALSE);
    LETTER* a = Letters(field)[0];
    LETTER* tab = Letters(field)[1];
    const double size = font->m_size, width = font->m_width;

    a->SetSize(1, 2, 1, 1, 0);
    EXPECT_DOUBLE_EQ(a->GetFont()->m_width, 2 * width);
    EXPECT_DOUBLE_EQ(a->GetFont()->m_size, size);
    // The field's font is not touched: the letter's is private now.
    EXPECT_DOUBLE_EQ(font->m_width, width);
    a->SetSize(1, 2, 2, 1, 0);
    EXPECT_DOUBLE_EQ(a->GetFont()->m_size, 2 * size);
    EXPECT_DOUBLE_EQ(a->GetFont()->m_width, 2 * width);

    const double before = a->GetFont()->m_kerning;
    const double xscale = a->GetFont()->GetXScale();
    a->Kern(0.5);
    EXPECT_NEAR(a->GetFont()->m_kerning, before + 0.5 / xscale * 100, 1e-9);

    FONT* tabFont = tab->GetFont();
    tab->Rotate(0, 0, 30, 0);
    tab->SkewTform(10, 0, 0, 0, 0, 0, 0);
    tab->Kern(1);
    tab->SizeCorner(1, 2, 1, 1);
    EXPECT_EQ(tab->GetFont(), tabFont);
    EXPECT_EQ(tabFont->m_rotate, 0);
    EXPECT_EQ(tabFont->m_skew, 0);
    a->Rotate(0, 0, 30, 0);
    EXPECT_EQ(a->GetFont()->m_rotate, 30);
    // The plain size still applies to a tab.
    tab->SetSize(2, 1, 1, 1, 0);
    EXPECT_DOUBLE_EQ(tab->GetFont()->m_size, 2 * size);
}

}  // namespace

