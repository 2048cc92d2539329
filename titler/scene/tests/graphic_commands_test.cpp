// The graphic command table from command text: each row's undo label and body, defaults, aliases
// and refusals; the detail and background shaders; the insert mode and the scroll flags with
// their undo item; the font switches, case, centre row and word wrap.
#include <gtest/gtest.h>

#include "lang/KClass.h"
#include "lang/KCompiler.h"
#include "lang/KFRAME.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/CMD_DESC.h"
#include "lang/KRegistry.h"
#include "letter_field_kit.h"
#include "render/GraphicCommands.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DATA_CHECKPOINT_ITEM.h"
#include "render/LOOK.h"
#include "scene/DETAIL.h"
#include "scene/FACE.h"
#include "scene/LetterCase.h"
#include "scene/RECTANGLE.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"
#include "app/PREFERENCE.h"
#include "render/TEXTURE.h"
#include "plat/Dialogs.h"
#include "scene/LetterTyping.h"
#include "imaging/FBOX.h"

namespace {

// Finds a row of command table 1 by its exact name, one row after another, and answers null for a
// name with no row, so a caller tests the pointer before reading through it.
const CMD_DESC* Row(const char* name) {
    for (int i = 0; i < command_table_rows(1); i++)
        if (std::strcmp(command_table(1)[i].name, name) == 0)
            return &command_table(1)[i];
    return nullptr;
}

// Gathers the field's text from first letter to last and leaves out a newline only when it is the
// final letter: "a|b" reads back as "a\nb", without the closing newline. Each code is narrowed to
// a char, so this suits letters of the byte range; a wider code has to be read from the letter
// itself.
std::string GraphicCommandsText(FIELD* field) {
    std::string out;
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
        if (l->Next() || l->GetCode() != '\n')
            out.push_back(static_cast<char>(l->GetCode()));
    return out;
}

// With a style document whose look has a face.
class GraphicCommands : public TypedField {
protected:
    // The look gets its face before the base set-up runs, so the style is complete by the time the
    // rest of the fixture is made. The red of this face matters too: the tests that put @green in
    // its place rely on the two being different.
    void SetUp() override {
        KPTR<LOOK> look = new LOOK;
        look->AddDetail(new FACE(new KCOLOR(rgba_red_75), 0, 0, 10, 1));
        style.SetLook(look);
        TypedField::SetUp();
    }
    STYLE_DOC style;
};

TEST_F(GraphicCommands, EveryRowHasItsUndoLabelAndABody) {
    // A label is not a key: unshape and duplicate_line share 2642, and three rows have 0. That is
    // why each row is looked up by name and its label compared afterwards.
    const struct {
        const char* name;
        unsigned label;
    } rows[] = {{"rectangle", 2607}, {"ellipse", 2608},  {"field", 2609},       {"letter", 2610},
                {"select", 2611},    {"leading", 2612},  {"row_exchange", 2613}, {"text_find", 2614},
                {"text_replace", 2600}, {"shift_row", 2615}, {"face_shader", 2616}, {"underline_shader", 2620},
                {"layer_select", 2621}, {"layer_delete", 2623}, {"justify", 2626}, {"skew", 2636},
                {"full_screen", 2679}, {"kern", 2637},   {"background_shader", 2638}, {"colorbars", 2639},
                {"unshape", 2642},   {"duplicate_line", 2642}, {"motion_suppress", 2602}, {"insert", 2643},
                {"bold", 2644},      {"small_cap", 2646}, {"center_row", 2647}, {"tabs_to_spacers", 2648},
                {"wordwrap", 2649},  {"scroll", 2650},   {"text_to_field", 2606}, {"cacheclear", 0},
                {"subbackground_shader", 0}, {"ramp", 0}};
    for (const auto& r : rows) {
        const CMD_DESC* row = Row(r.name);
        // A missing row ends the test here because the next line reads through the pointer. A
        // wrong label only marks a failure, so one run reports all the labels that differ.
        ASSERT_TRUE(row) << r.name;
        EXPECT_EQ(row->undoNameId, r.label) << r.name;
    }
    // The rows this document serves have bodies.
    for (const char* name : {"face_shader", "edge_shader", "shadow_shader", "frame_shader", "underline_shader",
                             "background_shader", "subbackground_shader", "layers_to_bgd", "insert", "bold",
                             "italic", "small_cap", "center_row", "tabs_to_spacers", "wordwrap", "case"}) {
        const CMD_DESC* row = Row(name);
        // A row may carry its body in either of two members, so one of them being set is enough.
        EXPECT_TRUE(row->wrapper || row->direct) << name;
    }
}

TEST_F(GraphicCommands, DetailShadersNeedAShaderOrHideNotBoth) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {{"face_shader", "Shader required"},
                 {"edge_shader shader=@identity", "Shader required"},
                 {"shadow_shader shader=@red hide=1", "Can't specify both shader and hide"},
                 {"background_shader shader=@identity", "Shader required"}};
    for (const auto& c : cases)
        EXPECT_NE(RunFailure(c.text).find(c.error), std::string::npos) << c.text << ": " << RunFailure(c.text);
    // Hide alone passes the null shader on: the style's face goes.
    STYLE_DOC* style = GetStyleDoc();
    // This local hides the fixture's member of the same name: the checks below go through whatever
    // style document is current, as the command does. The face is looked for before the command as
    // well, or its absence afterwards would prove nothing.
    ASSERT_TRUE(style);
    ASSERT_TRUE(style->GetLook()->FindDetail(ktag("face")));
    EXPECT_EQ(RunFailure("face_shader hide=1"), "");
    EXPECT_FALSE(style->GetLook()->FindDetail(ktag("face")));
}

// A detail shader routine answers what the style's change answers: 1 for the style changed, with
// a shader or with hide; 0 without a style document, when no style took it.
TEST_F(GraphicCommands, DetailShadersAnswerWhatTheStyleAnswers) {
    // The routines are called directly here, past the parsing of command text. The second argument
    // is hide: a shader goes with 0 and a null shader with 1, the two combinations the command
    // text accepts.
    KPTR<KOBJ> green = Eval("@green");
    EXPECT_EQ(cmd_face_shader(green, 0), 1);
    EXPECT_EQ(cmd_edge_shader(nullptr, 1), 1);
}

// Derives from TypedField and not from GraphicCommands, so no STYLE_DOC is made as a member. The
// first assertion in its test confirms that no style document is current, which the answers of 0
// depend on.
class DetailShadersWithoutAStyle : public TypedField {};

TEST_F(DetailShadersWithoutAStyle, AnswerNothingDone) {
    ASSERT_FALSE(GetStyleDoc());
    EXPECT_EQ(cmd_face_shader(Eval("@green"), 0), 0);
    EXPECT_EQ(cmd_face_shader(nullptr, 1), 0);
}

// The editing commands' flags are switches: written as -name or -noname, and 0 or 1 only.
TEST_F(GraphicCommands, EditingSwitchesAreWrittenAsSwitches) {
    const struct {
        const char* command;
        const char* param;
    } switches[] = {{"leading", "select"},      {"leading", "pixel"},         {"leading", "individual"},
                    {"kern", "pixel"},          {"shift_row", "pixel"},       {"face_shader", "hide"},
                    {"background_shader", "hide"}, {"subbackground_shader", "hide"},
                    {"motion_suppress", "interpolate"}, {"text_to_field", "multiple"}};
    for (const auto& c : switches) {
        KPARAM* p = find_param(find_command(c.command), c.param);
        ASSERT_TRUE(p) << c.command;
        KVAL on, off;
        kval_set_int(1, &on);
        kval_set_int(0, &off);
        // Wrapping the result in a std::string makes this a comparison of characters. For the
        // pixel switch of kern, 1 has to be written as "-pixel" and 0 as "-nopixel".
        EXPECT_EQ(std::string(param_value_to_text(p, &on, 1)), std::string("-") + c.param) << c.command;
        EXPECT_EQ(std::string(param_value_to_text(p, &off, 1)), std::string("-no") + c.param) << c.command;
    }
    // The whole message is compared, with the command and parameter in brackets and two spaces
    // after them, so a change in how refusals are worded or spaced shows up here.
    EXPECT_EQ(RunFailure("face_shader hide=2"), "[face_shader:hide]  0 or 1 required");
}

TEST_F(GraphicCommands, ShaderGoesToTheSelectionAndTheStyle) {
    FIELD* field = TypedFieldOf("ab");
    Exec("select what=letters");
    ASSERT_TRUE(doc->HasSelection());
    Exec("face_shader shader=@green");
    const uint32_t face = ktag("face");
    for (LETTER* l : Letters(field)) {
        // The field also holds its closing newline, and a letter outside the selection is promised
        // no new shader, so unselected letters are passed over.
        if (!l->IsSelected())
            continue;
        DETAIL* detail = l->GetLook()->FindDetail(face);
        ASSERT_TRUE(detail);
        // Each Eval may make a new object, so the shaders are compared by value through IsEqual
        // and not by address.
        EXPECT_TRUE(detail->GetShader()->IsEqual(Eval("@green").Get()));
    }
    // The same command has changed the style as well, although letters were selected; the
    // selection does not keep the change away from it.
    DETAIL* styleFace = GetStyleDoc()->GetLook()->FindDetail(face);
    ASSERT_TRUE(styleFace);
    EXPECT_TRUE(styleFace->GetShader()->IsEqual(Eval("@green").Get()));
    // One undo step puts the letters' looks back.
    cmd_undo();
    // A letter left with no face passes too: what counts after the undo is that no letter still
    // shows green.
    for (LETTER* l : Letters(field))
        if (DETAIL* d = l->GetLook()->FindDetail(face))
            EXPECT_FALSE(d->GetShader()->IsEqual(Eval("@green").Get()));
    // Hide takes the face from the selected letters' looks.
    Exec("select what=letters");
    Exec("face_shader hide=1");
    // Hiding may leave a letter with no look or with a look that lacks a face. Both are right, so
    // the look is tested for null before it is searched.
    for (LETTER* l : Letters(field))
        if (l->IsSelected())
            EXPECT_FALSE(l->GetLook() && l->GetLook()->FindDetail(face));
}

TEST_F(GraphicCommands, BackgroundShaderAndHideMode) {
    Exec("background_shader shader=@red");
    ASSERT_TRUE(doc->GetBackgroundShader());
    EXPECT_TRUE(doc->GetBackgroundShader()->IsEqual(Eval("@red").Get()));
    EXPECT_EQ(doc->GetBackgroundMode(), 0);
    // Unlike shadow_shader, this command takes a shader and hide together: the mode goes from 0 to
    // 1 while a new shader is given. The undo then has to bring back the red one.
    Exec("background_shader shader=@blue hide=1");
    EXPECT_EQ(doc->GetBackgroundMode(), 1);
    cmd_undo();
    EXPECT_TRUE(doc->GetBackgroundShader()->IsEqual(Eval("@red").Get()));
    // A sub-background must be a texture: a colour is refused and nothing changes.
    Exec("subbackground_shader shader=@red");
    // The command is run without asking for its failure text; the proof of the refusal is that the
    // document still has no sub-background.
    EXPECT_FALSE(doc->GetSubBackground());
}

TEST_F(GraphicCommands, InsertIsUndoneThroughItsItem) {
    ASSERT_TRUE(doc->m_insertMode);
    FIELD* field = TypedFieldOf("a");
    Exec("insert value=off");
    EXPECT_FALSE(doc->m_insertMode);
    // A second step is laid over the insert step so that undo has something else to take back
    // first. The first undo turns the justification off while insert stays off, and the second
    // turns insert on. An item that put its values back at every undo would fail between the two.
    Exec("justify horizontal=center");
    // Undoing the step after it leaves the insert step alone.
    cmd_undo();
    EXPECT_EQ(field->m_horizontal, JUST_OFF);
    EXPECT_FALSE(doc->m_insertMode);
    cmd_undo();
    EXPECT_TRUE(doc->m_insertMode);
}

TEST_F(GraphicCommands, InsertWithoutADocumentDoesNothing) {
    // The current document is cleared and a fresh manager set, and the lookup is then checked to
    // find nothing. It is checked again after the command, which must neither fail nor bring a
    // document into being.
    SetCurrentKgenDoc(nullptr);
    SetDocManager(new DOC_MANAGER);
    EXPECT_FALSE(FindCurrentKgenDoc());
    EXPECT_EQ(RunFailure("insert value=off"), "");
    EXPECT_FALSE(FindCurrentKgenDoc());
}

TEST_F(GraphicCommands, NotifyingTheCurrentTitleAnswersItAndChangesNothing) {
    // Cleared first, so that the flag read at the end speaks for the notification alone and not
    // for anything the set-up did.
    doc->SetModifiedFlag(FALSE);
    EXPECT_EQ(current_doc_notify(5), doc);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(GraphicCommands, ItemReadBackFromItsBytesRestoresTheValues) {
    doc->m_insertMode = FALSE;
    // The value 3 has both scroll bits set, and the item keeps them as two separate members,
    // m_crawl and m_roll, each 1. Undo has to join them into 3 again.
    doc->m_scrollFlags = 3;
    KGEN_DATA_CHECKPOINT_ITEM item;
    item.Fill(doc);
    KGEN_DATA_CHECKPOINT_ITEM copy;
    Load(copy, Store(item));
    EXPECT_EQ(copy.m_insertMode, 0);
    EXPECT_EQ(copy.m_crawl, 1);
    EXPECT_EQ(copy.m_roll, 1);
    // The document is given the opposite values before Undo. Without this it would already hold
    // what the item restores, and the checks would pass even if Undo did nothing.
    doc->m_insertMode = TRUE;
    doc->m_scrollFlags = 0;
    copy.Undo();
    EXPECT_FALSE(doc->m_insertMode);
    EXPECT_EQ(doc->m_scrollFlags, 3u);
    // Undo recording off: the setters change the document and record nothing.
    undoer->Disable();
    EXPECT_FALSE(checkpoint_recording());
    // Undo has just left insert mode off, so setting it to 1 is a real change and not a call that
    // finds the value already there.
    doc->SetInsertMode(1);
    EXPECT_TRUE(doc->m_insertMode);
}

TEST_F(GraphicCommands, FontSwitchesTheSelectionElseTheStyle) {
    FIELD* field = TypedFieldOf("ab");
    // Bold is switched off first so that the bare command after it can be seen to mean on. Nothing
    // is selected yet, so both go to the style's font; after the select, italic goes to the
    // letters' fonts.
    Exec("bold status=off");
    EXPECT_FALSE(GetStyleDoc()->GetFont()->m_bold);
    Exec("bold");
    EXPECT_TRUE(GetStyleDoc()->GetFont()->m_bold);
    Exec("select what=letters");
    Exec("italic");
    for (LETTER* l : Letters(field))
        if (l->IsSelected())
            EXPECT_TRUE(l->GetFont()->m_italic);
    cmd_undo();
    for (LETTER* l : Letters(field))
        EXPECT_FALSE(l->GetFont()->m_italic);
}

TEST_F(GraphicCommands, CaseOfTheFieldOrTheSelection) {
    FIELD* field = TypedFieldOf("hello wOrld");
    Exec("case func=upper");
    EXPECT_EQ(GraphicCommandsText(field), "HELLO WORLD");
    Exec("case func=lower");
    EXPECT_EQ(GraphicCommandsText(field), "hello world");
    // Without func each word gets a capital, so "hello world" becomes "Hello World". The undo
    // takes back this one step and so returns to the lower-case text, not to the "wOrld" that was
    // typed.
    Exec("case");
    EXPECT_EQ(GraphicCommandsText(field), "Hello World");
    cmd_undo();
    EXPECT_EQ(GraphicCommandsText(field), "hello world");
}

TEST_F(GraphicCommands, CenterRowPutsOneCentreControlAtTheRowStart) {
    FIELD* field = TypedFieldOf("a^b");
    Exec("center_row");
    std::string codes;
    for (LETTER* l : Letters(field))
        codes += std::to_string(l->GetCode()) + (l->Is(LF_CONTROL) ? "c " : " ");
    EXPECT_EQ(codes.rfind("5c ", 0), 0u) << codes;
    EXPECT_EQ(codes.find("9c"), std::string::npos) << codes;
    // Turning centring off removes the centre control and does not bring the tab back, so the text
    // is plain "ab".
    Exec("center_row value=off");
    EXPECT_EQ(GraphicCommandsText(field), "ab");
}

TEST_F(GraphicCommands, WordWrapOfTheCurrentField) {
    FIELD* field = TypedFieldOf("a");
    Exec("wordwrap status=off");
    EXPECT_EQ(field->m_wordwrap, 0);
    // Wrapping was switched off just before, so the bare command visibly means on, and the undo
    // has an earlier value of 0 to return to.
    Exec("wordwrap");
    EXPECT_EQ(field->m_wordwrap, 1);
    cmd_undo();
    EXPECT_EQ(field->m_wordwrap, 0);
}

TEST_F(GraphicCommands, NoOpRowsAreAccepted) {
    // An empty failure text says that the command was accepted. The test looks at nothing else, so
    // it does not show what the rows do to a document.
    for (const char* text : {"tab_set", "tab_clear", "layers_to_bgd", "tabs_to_spacers"})
        EXPECT_EQ(RunFailure(text), "") << text;
}

}  // namespace

namespace {

TEST_F(GraphicCommands, LeadingShiftsTheRowsAfterTheAnchor) {
    FIELD* field = TypedFieldOf("a|b|c");
    field->UpdateLayout();
    // Lays the field out before every reading, so a position is never one from before the last
    // command. The index counts newlines as letters: in "a|b|c" the a is 0, b is 2 and c is 4.
    auto y = [&](int i) {
        field->UpdateLayout();
        return Letters(field)[static_cast<size_t>(i)]->m_y;
    };
    const double b = y(2), c = y(4);
    Exec("text_cursor direction=home");
    Exec("leading amount=1");
    // With the cursor at home the first row is the anchor, and each gap below it grows by 1: the
    // second row moves by 1 and the third by 1 + 1 = 2. The distance is taken without its sign, so
    // the test does not fix the direction.
    EXPECT_NEAR(std::abs(y(2) - b), 1.0, 1e-6);
    EXPECT_NEAR(std::abs(y(4) - c), 2.0, 1e-6);
    cmd_undo();
    EXPECT_NEAR(y(4), c, 1e-6);
    // With select and nothing selected nothing happens.
    Exec("leading amount=1 select=1");
    EXPECT_NEAR(y(4), c, 1e-6);
}

TEST_F(GraphicCommands, ShiftRowChangesTheCursorRowsLeading) {
    FIELD* field = TypedFieldOf("a|b");
    // Leading is read from the letter that ends the cursor's row, here the last one. The pointer
    // is kept through the command and its undo, so both have to change that letter in place and
    // not replace it.
    LETTER* end = LETTER::GetRowEnd(Letters(field)[2], FALSE);
    const double before = end->GetLeadingHeight();
    Exec("shift_row amount=0.5");
    // A positive amount lowers the leading: 0.5 takes 0.5 away from what the row had.
    EXPECT_NEAR(end->GetLeadingHeight(), before - 0.5, 1e-9);
    cmd_undo();
    EXPECT_NEAR(end->GetLeadingHeight(), before, 1e-9);
}

TEST_F(GraphicCommands, KernSharesTheAmountOverARun) {
    FIELD* field = TypedFieldOf("abc");
    Exec("select what=letters");
    Exec("kern kern=2");
    std::vector<LETTER*> l = Letters(field);
    // Three letters have two gaps between them, so a and b carry equal shares and c, with no gap
    // after it inside the run, carries none. Only sign and equality are checked, since the font's
    // kerning need not be in the unit of the command's amount.
    EXPECT_GT(l[0]->GetFont()->m_kerning, 0);
    EXPECT_DOUBLE_EQ(l[0]->GetFont()->m_kerning, l[1]->GetFont()->m_kerning);
    EXPECT_EQ(l[2]->GetFont()->m_kerning, 0);
    cmd_undo();
    EXPECT_EQ(Letters(field)[0]->GetFont()->m_kerning, 0);
    // A scope of one letter takes the whole amount, and the selection is put back to none.
    Exec("select what=clear");
    Exec("text_cursor direction=home");
    Exec("kern kern=1 what=cursor");
    EXPECT_GT(Letters(field)[0]->GetFont()->m_kerning, 0);
    EXPECT_FALSE(doc->HasSelection());
    // A tab in the row does not split the share: a, b and c take a third each, d nothing.
    FIELD* tabbed = TypedFieldOf("ab^cd");
    Exec("kern kern=30 what=field");
    // Answers the kerning of the first letter with this code, or -1 when there is none. As -1 is
    // neither above 0 nor equal to 0, a missing a or d fails its check and cannot pass as
    // unkerned.
    auto kerning = [&](int code) {
        for (LETTER* letter : Letters(tabbed))
            if (letter->GetCode() == code)
                return letter->GetFont()->m_kerning;
        return -1.0;
    };
    EXPECT_GT(kerning('a'), 0);
    EXPECT_DOUBLE_EQ(kerning('b'), kerning('a'));
    EXPECT_DOUBLE_EQ(kerning('c'), kerning('a'));
    EXPECT_EQ(kerning('d'), 0);
}

}  // namespace

namespace {

TEST_F(GraphicCommands, CursorAndWordWrapVariables) {
    KVAL value;
    EvalInto("@cursor_x", &value);
    EXPECT_EQ(kval_double(&value), 0);
    EXPECT_NE(RunFailure("@wordwrap = 1"), "");  // no field to take it
    FIELD* field = TypedFieldOf("ab");
    Exec("text_cursor direction=end");
    EvalInto("@cursor_x", &value);
    const double x = kval_double(&value);
    EXPECT_GT(x, 0);
    EvalInto("@cursor_dot", &value);
    // The dot variable must be exactly what cmd_world2dot makes of the x read just before, so the
    // cursor must not move between the two readings.
    EXPECT_EQ(kval_double(&value), cmd_world2dot(x));
    Exec("@wordwrap = 0");
    EXPECT_EQ(field->m_wordwrap, 0);
    EvalInto("@wordwrap", &value);
    EXPECT_EQ(kval_int(&value), 0);
}

TEST_F(GraphicCommands, PerformRunsAsTypedAndIsOneUndoStep) {
    FIELD* field = TypedFieldOf("ab");
    // Here 2 asks for upper case, turning "ab" into "AB". Each perform call makes its own undo
    // step, so the wrap comes back first and the lower-case text second.
    perform_case(PA_USER, 2, 25);
    EXPECT_EQ(GraphicCommandsText(field), "AB");
    perform_wordwrap(PA_USER, 0);
    EXPECT_EQ(field->m_wordwrap, 0);
    cmd_undo();
    EXPECT_EQ(field->m_wordwrap, 1);
    cmd_undo();
    EXPECT_EQ(GraphicCommandsText(field), "ab");
}

}  // namespace

namespace {

// Records what an update handler sets.
class SeenItem : public CCmdUI {
public:
    explicit SeenItem(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCTSTR t) override { text = t; }
    // The value -1 is neither TRUE nor FALSE, so it shows that no handler called Enable. The check
    // on print relies on this to tell an item left alone from one that was greyed.
    BOOL enabled = -1;
    int checked = -1;
    std::string text;
};

class DocumentCommands : public GraphicCommands {
protected:
    // OnCmdMsg answers false when nothing handles the id, and that fails here. The assertion
    // leaves this helper only; the test that called it goes on.
    void Command(UINT id) { ASSERT_TRUE(doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id; }
    // The answer of OnCmdMsg is not looked at: for an id without an update handler the item simply
    // comes back with its starting values.
    SeenItem Update(UINT id) {
        SeenItem item(id);
        doc->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &item, nullptr);
        return item;
    }
};

TEST_F(DocumentCommands, AJustificationRunTwiceSwitchesItOff) {
    FIELD* field = TypedFieldOf("ab");
    Command(34019);
    // Puts both justifications into one number: 44 means horizontal 4 and vertical 4. The second
    // click gives 11, which is 1 in each.
    EXPECT_EQ(field->m_horizontal * 10 + field->m_vertical, 44);
    EXPECT_EQ(Update(34019).checked, 1);
    EXPECT_EQ(Update(34025).checked, 1);  // centre, vertical kept
    EXPECT_EQ(Update(34021).checked, 0);
    Command(34019);
    EXPECT_EQ(field->m_horizontal * 10 + field->m_vertical, 11);
    // Each click is its own undo step.
    cmd_undo();
    EXPECT_EQ(field->m_horizontal, 4);
}

TEST_F(DocumentCommands, UpdatesFollowTheSelectionAndTheCurrentObject) {
    EXPECT_FALSE(Update(57634).enabled);
    EXPECT_FALSE(Update(57635).enabled);
    EXPECT_FALSE(Update(34139).enabled);  // the root is current
    EXPECT_EQ(Update(34002).text, "&Delete\tDel");
    TypedFieldOf("ab");
    // Making a field current is enough for this item, while 57634 and 57635 are next checked after
    // letters are selected, when the delete text has changed as well.
    EXPECT_TRUE(Update(34139).enabled);
    Exec("select what=letters");
    EXPECT_EQ(Update(34002).text, "&Delete Selection\tDel");
    EXPECT_EQ(std::string(command_undo_text("justify")), "justify");
    EXPECT_TRUE(Update(57634).enabled);
    EXPECT_TRUE(Update(57635).enabled);
    EXPECT_EQ(Update(57607).enabled, -1);  // print is left alone
}

TEST_F(DocumentCommands, ModesAndNewShapes) {
    // The modes are asked of the class and not of this document, so they can outlast the test.
    // Both the coordinate and the display mode are therefore back at 0 before it goes on to
    // shapes.
    Command(34043);
    EXPECT_EQ(KGEN_DOC::GetCoordinateMode(), 1);
    Command(34054);
    EXPECT_EQ(KGEN_DOC::GetCoordinateMode(), 0);
    EXPECT_EQ(Update(34042).checked, 1);
    Command(34044);
    EXPECT_EQ(KGEN_DOC::GetDisplayMode(), 2);
    Command(34047);
    EXPECT_EQ(KGEN_DOC::GetDisplayMode(), 0);
    EXPECT_EQ(Update(34047).checked, 1);

    const bool wasEmpty = doc->IsEmpty();
    Command(34040);
    EXPECT_TRUE(wasEmpty && !doc->IsEmpty());
    cmd_undo();
    EXPECT_TRUE(doc->IsEmpty());

    // Full screen: greyed without a selected rectangle; the rectangle then covers the canvas.
    EXPECT_FALSE(Update(34036).enabled);
    // The undo above took the first rectangle away, so it is made again. It comes up selected,
    // which is what enables the full-screen item.
    Command(34040);
    EXPECT_TRUE(Update(34036).enabled);
    EXPECT_EQ(cmd_full_screen(), 1) << doc->GetFirstSelected();
    auto* full = dynamic_cast<RECTANGLE*>(doc->GetCurrentObject());
    ASSERT_TRUE(full) << doc->GetFirstSelected() << " " << doc->m_selectedCount;
    EXPECT_EQ(doc->GetFirstSelected(), full);
    const WRECT box = full->GetBoxRect();
    // The width is compared with the canvas as it stands now and not with a fixed number. The
    // count of 1 after it shows that no second layer has joined the selection.
    EXPECT_DOUBLE_EQ(box.right - box.left, CANVAS::Current().right - CANVAS::Current().left);
    EXPECT_EQ(doc->m_selectedCount, 1);
}

}  // namespace

namespace {

TEST_F(GraphicCommands, SelectionQueriesAskTheLettersElseTheStyle) {
    EXPECT_EQ(KGEN_DOC::SelectionIsBold(nullptr), 0);
    Exec("bold");
    EXPECT_EQ(KGEN_DOC::SelectionIsBold(doc), 1);
    Exec("bold status=off");
    EXPECT_EQ(KGEN_DOC::SelectionIsBold(doc), 0);
    const uint32_t face = ktag("face");
    const uint32_t underline = ktag("ulin");
    // Nothing is selected yet, so both answers come from the style's look: the fixture gave it a
    // face and no underline.
    EXPECT_EQ(KGEN_DOC::SelectionHasDetail(doc, face), 1);
    EXPECT_EQ(KGEN_DOC::SelectionHasDetail(doc, underline), 0);
    // A face of the system with a bold member and an upright one.
    EXPECT_EQ(KGEN_DOC::CanToggleBold(doc), 1);
    EXPECT_EQ(KGEN_DOC::CanToggleItalic(doc), 1);

    FIELD* field = TypedFieldOf("abc");
    doc->SetCurrentObject(Letters(field)[0]);
    ASSERT_TRUE(dynamic_cast<LETTER*>(doc->GetCurrentObject()));
    doc->ToggleRange(Letters(field)[0], Letters(field)[2]);
    // The font is made private to the first letter before it is changed, so the other selected
    // letters stay upright. The query answers 2 for such a mixture, and 1 once the command has
    // made them all italic.
    Letters(field)[0]->PrivateFont()->SetItalic(1);
    ASSERT_TRUE(doc->HasSelection());
    EXPECT_EQ(KGEN_DOC::SelectionIsItalic(doc), 2);
    Exec("italic");
    EXPECT_EQ(KGEN_DOC::SelectionIsItalic(doc), 1);
}

}  // namespace

namespace {

TEST_F(GraphicCommands, TypedKeysInsertOrOvertypeAndAreUndone) {
    FIELD* field = TypedFieldOf("ab");
    Exec("text_cursor direction=home");
    TypeCharacter('x');
    EXPECT_EQ(GraphicCommandsText(field), "xab");
    TypeCharacter(0x5D0);  // beyond the byte range: goes as its code
    // Read from the letter, because the text helper would cut this code down to one char.
    EXPECT_EQ(Letters(field)[1]->GetCode(), 0x5D0u);
    Exec("insert value=off");
    TypeCharacter('y');
    // The letters were x, 0x5D0, a, b and the newline, with the cursor at a. With insert off, y
    // takes the place of a, so the count stays 5; inserting would have made it 6.
    EXPECT_EQ(Letters(field)[2]->GetCode(), unsigned('y'));
    EXPECT_EQ(Letters(field).size(), 5u);  // 'a' overtyped; the field's closing newline stays
    cmd_undo();
    EXPECT_EQ(Letters(field)[2]->GetCode(), unsigned('a'));
    // The style letter: the one before the cursor while inserting, else the cursor letter.
    LETTER* cursor = field->GetCursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(field->GetStyleLetter(1), cursor->Prev());
    EXPECT_EQ(field->GetStyleLetter(0), cursor);
}

}  // namespace

namespace {

TEST_F(GraphicCommands, RowExchangeSwapsTheCursorRowWithItsNeighbour) {
    FIELD* field = TypedFieldOf("ab|cd|ef");
    // The cursor in the middle row.
    Letters(field)[4]->SetCursor(FALSE);
    Exec("row_exchange direction=up");
    EXPECT_EQ(GraphicCommandsText(field), "cd\nab\nef");
    EXPECT_EQ(field->GetCursor()->GetCode(), unsigned('d'));
    // The cursor went up with its row and still stands at d. Without a direction the row is
    // exchanged with the one below, which restores the first order.
    Exec("row_exchange");
    EXPECT_EQ(GraphicCommandsText(field), "ab\ncd\nef");
    cmd_undo();
    EXPECT_EQ(GraphicCommandsText(field), "cd\nab\nef");
    // No row above the first.
    Letters(field)[0]->SetCursor(FALSE);
    Exec("row_exchange direction=up");
    EXPECT_EQ(GraphicCommandsText(field), "cd\nab\nef");
    // The last row moves up with the field's closing letter; nothing is lost.
    Letters(field)[6]->SetCursor(FALSE);
    Exec("row_exchange direction=up");
    std::string text = GraphicCommandsText(field);
    // Sorting takes the order of the rows out of the comparison. What remains is the six letters
    // and two newlines, the closing newline being left out by the text helper.
    std::sort(text.begin(), text.end());
    EXPECT_EQ(text, "\n\nabcdef") << GraphicCommandsText(field);
}

}  // namespace

namespace {

TEST_F(DocumentCommands, PictureRectangleAsksForAPicture) {
    // Answers are queued before the command runs, since the dialog takes its answer while the
    // command is under way. The first run is cancelled and must leave the document empty.
    plat::dialogs::PushButton(plat::dialogs::DialogKind::FileDialog, IDCANCEL);
    Command(34001);
    EXPECT_TRUE(doc->IsEmpty());
    HANDLE file = ::CreateFileA("C:\\sky.bmp", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "BM", 2, &written, NULL);
    ::CloseHandle(file);
    plat::dialogs::PushFileAnswer("C:\\sky.bmp");
    Command(34001);
    auto* layer = dynamic_cast<RECTANGLE*>(doc->GetFirstSelected());
    ASSERT_TRUE(layer);
    const uint32_t face = ktag("face");
    auto* picture = dynamic_cast<TEXTURE*>(layer->GetLook()->FindDetail(face)->GetShader());
    ASSERT_TRUE(picture);
    // The texture's name is searched for the file name, so it may carry a path. The file holds
    // just two bytes, and nothing here depends on its picture.
    EXPECT_NE(std::string(picture->m_name).find("sky.bmp"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DocumentCommands, CoordinatePaneInUnitsOrPixels) {
    PREFERENCE* preference = GetPreference();
    ASSERT_TRUE(preference);
    // The unit is kept and put back at the end because the preference object is not this test's
    // own. With 0 the pane shows X and Y, with 1 line and column.
    const int unit = preference->m_cursorUnit;
    preference->m_cursorUnit = 0;
    EXPECT_EQ(Update(34130).text, "X: 0 Y: 0");  // no field
    TypedFieldOf("ab");
    Exec("text_cursor direction=end");
    const std::string units = Update(34130).text;
    EXPECT_EQ(units.rfind("X: ", 0), 0u) << units;
    EXPECT_NE(units, "X: 0 Y: 0");
    preference->m_cursorUnit = 1;
    double x = 0, y = 0;
    doc->GetCursorCoordinates(&x, &y);
    // The pane rounds the cursor's pixel to the nearest.
    const CANVAS& canvas = CANVAS::Current();
    const RASTER& raster = RASTER::Current();
    const long line = std::lround(raster.Height() * (canvas.Height() / 2 - y) / canvas.Height());
    const long dot = std::lround(raster.Width() * (x + canvas.Width() / 2) / canvas.Width());
    char expected[64];
    std::snprintf(expected, sizeof expected, "Ln %ld, Col %ld", line, dot);
    EXPECT_EQ(Update(34130).text, expected);
    preference->m_cursorUnit = unit;
}

}  // namespace

namespace {

TEST_F(GraphicCommands, RectangleWithoutArgumentsCoversTheSafeTitleArea) {
    Exec("rectangle");
    auto* layer = dynamic_cast<RECTANGLE*>(doc->GetRoot()->GetLastChild());
    ASSERT_TRUE(layer);
    FBOX* safe = GetSafeTitleBox();
    ASSERT_TRUE(safe);
    const WRECT box = layer->GetBoxRect();
    // Width and height are compared and not the position, so this proves that the rectangle has
    // the size of the area, not where it lies.
    EXPECT_DOUBLE_EQ(box.right - box.left, safe->m_box.right - safe->m_box.left);
    EXPECT_DOUBLE_EQ(box.top - box.bottom, safe->m_box.top - safe->m_box.bottom);
    EXPECT_EQ(layer->GetShow(), 1);
    EXPECT_FALSE(layer->IsLocked());
}

}  // namespace

namespace {

TEST_F(GraphicCommands, ScrollIsUndoneThroughItsItemAloneAndInAProgram) {
    TypedFieldOf("ab");
    ASSERT_FALSE(doc->IsVerticalScroll());
    Exec("scroll horizontal=2 vertical=1");
    EXPECT_TRUE(doc->IsVerticalScroll());
    EXPECT_FALSE(doc->IsHorizontalScroll());
    Exec("insert value=off");
    cmd_undo();
    EXPECT_TRUE(doc->m_insertMode);
    EXPECT_TRUE(doc->IsVerticalScroll());  // the step before is not touched
    cmd_undo();
    EXPECT_FALSE(doc->IsVerticalScroll());
    // One program: crawl on and insert off, taken back together.
    compile_command_text("scroll horizontal=on; justify horizontal=center; insert value=off", 1);
    // The compiled program runs as the ticks are played and is over when the current frame is the
    // base frame again. The limit of 50 ticks keeps a program that never ends from hanging the
    // test; the assertion after the loop then reports it.
    for (int tick = 0; tick < 50 && kframe_current() != kframe_base(); tick++)
        k_play_tick();
    ASSERT_EQ(kframe_current(), kframe_base());
    EXPECT_TRUE(doc->IsHorizontalScroll());
    EXPECT_FALSE(doc->m_insertMode);
    cmd_undo();
    EXPECT_FALSE(doc->IsHorizontalScroll());
    EXPECT_TRUE(doc->m_insertMode);
    // Recording off: the document changes and nothing is recorded.
    undoer->Disable();
    Exec("scroll vertical=on");
    EXPECT_TRUE(doc->IsVerticalScroll());
}

}  // namespace

// edit changes a node in place: a letter or a shape made again inside edit is attached nowhere,
// and the document's focus object is the same afterwards.
TEST_F(GraphicCommands, EditChangesNodesInPlace) {
    FIELD* field = TypedFieldOf("ab");
    Exec("$lt = letter \"c\"");
    // Counted after the new letter has joined the field, so a second letter attached by edit would
    // show as one too many.
    const size_t letters = Letters(field).size();
    // The object is held from before the edit and read again after it. The new tx on this same
    // object shows that edit did not put another in its place.
    KPTR<KOBJ> letter = Eval("$lt");
    ASSERT_TRUE(dynamic_cast<LETTER*>(letter.Get()));
    Exec("edit $lt tx=0.5");
    EXPECT_EQ(Letters(field).size(), letters);
    EXPECT_DOUBLE_EQ(static_cast<LETTER*>(letter.Get())->m_tx, 0.5);
    EXPECT_EQ(static_cast<LETTER*>(letter.Get())->GetParent(), field);

    Exec("$r = rectangle");
    const int layers = CountLayers(doc);
    KPTR<KOBJ> shape = Eval("$r");
    // The focus is set to the field on purpose: making a shape again could move it, and the check
    // below needs a known object to compare with.
    doc->SetFocusObject(field);
    Exec("edit $r show=0");
    // This writes one parameter straight through the variable, without the edit command. It too
    // must add no layer and leave the focus alone.
    Exec("$r:lock = 1");
    EXPECT_EQ(static_cast<DNODE*>(shape.Get())->GetShow(), 0);
    EXPECT_TRUE(static_cast<LAYER*>(shape.Get())->IsLocked());
    EXPECT_EQ(CountLayers(doc), layers);
    EXPECT_EQ(doc->GetFocusObject(), field);
    // One undo puts the shape's show flag back.
    Exec("edit $r show=1");
    cmd_undo();
    EXPECT_EQ(static_cast<DNODE*>(shape.Get())->GetShow(), 0);
}
