// text_delete on a typed field: every choice, the letters it keeps (the field's last row end, the
// row ends of rowend), backspace at the start, a row end turned into a spacer and a spacer that
// shrinks a line at a time; each deletion one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/ARCHIVE.h"
#include "lang/TextDelete.h"
#include "lang/UNDOER.h"
#include "render/LOOK.h"
#include "render/TEXTURE.h"
#include "scene/DETAIL.h"
#include "scene/tests/letter_field_kit.h"

// A letter that notes the second option word of each archive it is stored into.
class OPTION_SPY_LETTER : public LETTER {
    DECLARE_SERIAL(OPTION_SPY_LETTER)
public:
    OPTION_SPY_LETTER() = default;
    OPTION_SPY_LETTER(unsigned code, FONT* font, LOOK* look) : LETTER(code, font, look, 0, 0, 1) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            options.push_back(ARCHIVE::MemFileOptionB(ar));
        LETTER::Serialize(ar);
    }
    static std::vector<int> options;
};
IMPLEMENT_SERIAL(OPTION_SPY_LETTER, LETTER, 1)
std::vector<int> OPTION_SPY_LETTER::options;

namespace {

// The field's codes: '|' a newline, '>' a spacer, '^' a tab.
std::string Codes(FIELD* field) {
    std::string text;
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next()) {
        const unsigned code = l->GetCode();
        text += code == 10 ? '|' : code == 11 ? '>' : code == 9 ? '^' : static_cast<char>(code);
    }
    return text;
}

LETTER* TextDeleteAt(FIELD* field, int index) {
    LETTER* l = field->GetFirstLetter(FALSE);
    for (int i = 0; l && i < index; i++)
        l = l->Next();
    return l;
}

class TextDelete : public TypedField {
protected:
    // A new field of the text with the cursor on the letter at the index.
    FIELD* FieldAt(const char* text, int cursor) {
        FIELD* field = TypedFieldOf(text);
        TextDeleteAt(field, cursor)->SetCursor(FALSE);
        doc->SetModifiedFlag(FALSE);
        return field;
    }
};

TEST_F(TextDelete, EveryChoiceIsOneUndoStep) {
    struct Case {
        const char* what;
        int cursor;
        const char* after;
    } cases[] = {
        {"letter", 3, "ab d|ef|"},
        {"previous", 3, "abcd|ef|"},
        {"word", 3, "ab |ef|"},
        {"row", 3, "ef|"},
        {"rowend", 3, "ab |ef|"},
        {"rowend", 0, "|ef|"},
        {"tabend", 3, "ab ef|"},  // the tab field reaches through its row end
        {"field", 3, "|"},
    };
    for (const Case& c : cases) {
        FIELD* field = FieldAt("ab cd|ef", c.cursor);
        const std::string before = Codes(field);
        ASSERT_EQ(before, "ab cd|ef|");
        Exec(std::string("text_delete ") + c.what);
        EXPECT_EQ(Codes(field), c.after) << c.what << " at " << c.cursor;
        EXPECT_TRUE(doc->IsModified()) << c.what;
        Exec("undo");
        EXPECT_EQ(Codes(field), before) << c.what << " undone";
    }
}

TEST_F(TextDelete, AllTheSelectionAndTheTabField) {
    // All text goes with its fields; undo brings the field back.
    FieldAt("ab cd|ef", 3);
    Exec("text_delete all");
    EXPECT_FALSE(doc->GetField(1));
    Exec("undo");
    ASSERT_TRUE(doc->GetField(1));
    EXPECT_EQ(Codes(doc->GetField(1)), "ab cd|ef|");
    FIELD* field = FieldAt("ab^cd e", 4);
    Exec("text_delete tabend");
    EXPECT_EQ(Codes(field), "ab^c");
    Exec("undo");
    EXPECT_EQ(Codes(field), "ab^cd e|");
    TextDeleteAt(field, 1)->SetSelected(TRUE);
    TextDeleteAt(field, 4)->SetSelected(TRUE);
    doc->RecountSelected();
    Exec("text_delete selected");
    EXPECT_EQ(Codes(field), "a^c e|");
    EXPECT_EQ(doc->m_selectedCount, 0);
    Exec("undo");
    EXPECT_EQ(Codes(field), "ab^cd e|");
}

TEST_F(TextDelete, WhatStaysAndWhatDoesNothing) {
    // Backspace at the start of a field deletes nothing.
    FIELD* field = FieldAt("ab", 0);
    Exec("text_delete previous");
    EXPECT_EQ(Codes(field), "ab|");
    // The field's last row end is never deleted, though the title is marked changed.
    field = FieldAt("ab", 2);
    Exec("text_delete letter");
    EXPECT_EQ(Codes(field), "ab|");
    EXPECT_TRUE(doc->IsModified());
    // A row end in the middle goes and joins the rows.
    field = FieldAt("ab|cd", 2);
    Exec("text_delete letter");
    EXPECT_EQ(Codes(field), "abcd|");
    // Without a current title nothing happens.
    SetCurrentKgenDoc(nullptr);
    EXPECT_EQ(RunFailure("text_delete all"), "");
    SetCurrentKgenDoc(doc);
    EXPECT_EQ(Codes(field), "abcd|");
}

TEST_F(TextDelete, ARowEndBeforeAFloatingCursorBecomesASpacer) {
    FIELD* field = FieldAt("ab|cd", 2);
    field->SetCursorX(3.0);
    const double reach = field->m_cursorRect[2] - field->GetBoxRect().left;
    Exec("text_delete letter");
    EXPECT_EQ(Codes(field), "ab>cd|");
    LETTER* spacer = TextDeleteAt(field, 2);
    EXPECT_DOUBLE_EQ(spacer->m_tx, reach);
    EXPECT_EQ(field->GetCursor(), TextDeleteAt(field, 3));
    Exec("undo");
    EXPECT_EQ(Codes(field), "ab|cd|");
    EXPECT_DOUBLE_EQ(TextDeleteAt(field, 2)->m_tx, 0.0);
}

TEST_F(TextDelete, ASpacerAtTheCursorShrinksALineAtATime) {
    FIELD* field = FieldAt("ab", 2);
    Exec("text_control code=left");  // a tab position before the row end: code 11
    LETTER* spacer = TextDeleteAt(field, 2);
    ASSERT_EQ(spacer->GetCode(), 11u);
    const double line = FONT::GetLineAdvance(spacer->GetFont());
    ASSERT_GT(line, 0);
    field->UpdateLayout();
    const WRECT box = field->GetBoxRect();
    // Nearly two and a half lines wide.
    spacer->m_tx = spacer->m_x - box.left + 2.4 * line;
    const double wide = spacer->m_tx;
    spacer->SetCursor(FALSE);
    Exec("text_delete letter");
    ASSERT_EQ(Codes(field), "ab>|");
    EXPECT_NEAR(box.left + spacer->m_tx - spacer->m_x, 1.4 * line, 1e-9);
    EXPECT_EQ(field->GetCursor(), spacer);  // more than a line is left: the cursor stays
    Exec("text_delete letter");
    // Less than half a line would be left: the spacer goes.
    EXPECT_EQ(Codes(field), "ab|");
    Exec("undo");
    EXPECT_EQ(Codes(field), "ab>|");
    Exec("undo");
    EXPECT_DOUBLE_EQ(TextDeleteAt(field, 2)->m_tx, wide);
}

// The picture of a letter's face texture; empty for none.
std::string FaceTexture(LETTER* letter) {
    LOOK* look = letter ? letter->GetLook() : nullptr;
    for (int i = 0; look && i < LOOK::GetDetailCount(look); i++)
        if (auto* texture = dynamic_cast<TEXTURE*>(look->GetDetail(i)->GetShader()))
            return static_cast<LPCSTR>(texture->m_name);
    return {};
}

// Deleted letters leave the title as any detached node does: the undo record stores them with the
// save mode 1 as its option, whichever way they go (a letter, a scope, a replacement), and undo
// and redo bring back the text and a textured letter's texture.
TEST_F(TextDelete, DeletedLettersAreSavedAsDetachedNodes) {
    KPTR<LOOK> textured(static_cast<LOOK*>(Eval("look (face (texture \"C:\\grain.tga\"))").Get()));
    ASSERT_TRUE(textured);
    struct Case {
        const char* command;
        int cursor;
        bool selectSpy;
        const char* after;
    } cases[] = {
        {"text_delete letter", 1, false, "ab|"},
        {"text_delete previous", 2, false, "ab|"},
        {"text_delete selected", 2, true, "ab|"},
        {"text_replace replace=\"yz\"", 2, true, "ayzb|"},
        {"text_find find=\"x\" replace=\"yz\"", 2, true, "ayzb|"},
    };
    for (const Case& c : cases) {
        FIELD* field = FieldAt("ab", 1);
        KPTR<LETTER> spy(new OPTION_SPY_LETTER('x', font, textured));
        FIELD::InsertLetter(spy, TextDeleteAt(field, 1), TRUE);
        ASSERT_EQ(Codes(field), "axb|");
        TextDeleteAt(field, c.cursor)->SetCursor(FALSE);
        if (c.selectSpy) {
            spy->SetSelected(TRUE);
            doc->RecountSelected();
        }
        OPTION_SPY_LETTER::options.clear();
        Exec(c.command);
        EXPECT_EQ(Codes(field), c.after) << c.command;
        EXPECT_EQ(OPTION_SPY_LETTER::options, std::vector<int>{1}) << c.command;
        cmd_undo();
        EXPECT_EQ(Codes(field), "axb|") << c.command << " undone";
        EXPECT_EQ(FaceTexture(TextDeleteAt(field, 1)), "C:\\grain.tga") << c.command << " undone";
        cmd_redo();
        EXPECT_EQ(Codes(field), c.after) << c.command << " redone";
        if (c.selectSpy && c.after[1] == 'y')  // the new letters take the look of the old
            EXPECT_EQ(FaceTexture(TextDeleteAt(field, 1)), "C:\\grain.tga") << c.command << " redone";
    }
}

}  // namespace
