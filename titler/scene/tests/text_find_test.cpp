// Find and replace over the letters of a title, driven through command text: wrapping across
// fields, whole words, case, reverse searches, replacement and its undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/STYLE_DOC.h"
#include "app/TarsoStatus.h"
#include "lang/KError.h"
#include "letter_field_kit.h"
#include "lang/KPlayer.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"

namespace {

// The letter a command's value holds, if any.
LETTER* TextFindFindLetter(const std::string& text) {
    KVAL result;
    EvalInto(text, &result);
    return dynamic_cast<LETTER*>(k_object(&result));
}

class TextFind : public TypedField {
protected:
    // A field holding the text ('|' a newline), typed; the cursor goes back to its start.
    FIELD* Field(const char* text) {
        FIELD* field = TypedFieldOf(text);
        CursorAt(field, 0);
        return field;
    }
    void CursorAt(FIELD* field, int n) {
        LETTER* l = field->GetFirstLetter(TRUE);
        for (int i = 0; i < n && l->Next(); i++)
            l = l->Next();
        field->SetCursorLetter(l);
        // Made current again, a field lets go of its letters' selection.
        if (doc->GetCurrentObject() != field)
            doc->SetCurrentObject(field);
    }
    // The field's text without its closing letter; newlines as '|', codes past 127 as '#'.
    static std::string Text(FIELD* field) {
        std::string s;
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next()) {
            if (!l->Next() && l->GetCode() == '\n')
                break;
            unsigned c = l->GetCode();
            s += c == '\n' ? '|' : c < 128 ? static_cast<char>(c) : '#';
        }
        return s;
    }
    // The field's text with the selected letters in brackets.
    static std::string Marked(FIELD* field) {
        std::string s;
        bool in = false;
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next()) {
            if (l->IsSelected() != in) {
                s += in ? ']' : '[';
                in = !in;
            }
            if (!l->Next() && l->GetCode() == '\n')
                break;
            s += static_cast<char>(l->GetCode() == '\n' ? '|' : l->GetCode());
        }
        if (in)
            s += ']';
        return s;
    }
    static int IndexOf(FIELD* field, LETTER* letter) {
        int i = 0;
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next(), i++)
            if (l == letter)
                return i;
        return -1;
    }
};

TEST_F(TextFind, RepeatedFindsStepThroughFieldsAndWrapToWhereTheyBegan) {
    FIELD* one = Field("ab xy");
    FIELD* two = Field("cd ab|ab");
    CursorAt(one, 0);
    LETTER* found = TextFindFindLetter("text_find find=\"ab\"");
    EXPECT_EQ(Marked(one), "[ab] xy");
    EXPECT_EQ(found, one->GetFirstLetter(FALSE)->Next());
    // The cursor stands after the match, so the next find selects the next occurrence.
    EXPECT_EQ(IndexOf(one, GetCursorLetter(doc)), 2);
    TextFindFindLetter("text_find find=\"ab\"");
    EXPECT_EQ(Marked(one), "ab xy");
    EXPECT_EQ(Marked(two), "cd [ab]|ab");
    TextFindFindLetter("text_find find=\"ab\"");
    EXPECT_EQ(Marked(two), "cd ab|[ab]");
    // From the last field round to the first.
    TextFindFindLetter("text_find find=\"AB\"");
    EXPECT_EQ(Marked(one), "[ab] xy");
    EXPECT_EQ(Marked(two), "cd ab|ab");
}

TEST_F(TextFind, MatchRules) {
    struct Case {
        const char* text;
        const char* command;
        const char* marked;  // null: nothing found
    } cases[] = {
        {"cat concat", "text_find find=\"cat\" whole_word=1", "[cat] concat"},
        {"concat cat", "text_find find=\"cat\" whole_word=1", "concat [cat]"},
        {"concat", "text_find find=\"cat\" whole_word=1 quiet=1", nullptr},
        {"concat", "text_find find=\"con\" whole_word=1 quiet=1", nullptr},
        {"xAbC", "text_find find=\"abc\"", "x[AbC]"},
        {"xAbC abc", "text_find find=\"abc\" match_case=1", "xAbC [abc]"},
        {"xAbC", "text_find find=\"abc\" match_case=1 quiet=1", nullptr},
        // A partial match does not hide one that begins inside it.
        {"aab", "text_find find=\"ab\"", "a[ab]"},
        // all without a replacement finds only the next one.
        {"ab ab", "text_find find=\"ab\" all=1", "[ab] ab"},
    };
    for (const Case& c : cases) {
        Exec("select what=clear");
        FIELD* field = Field(c.text);
        LETTER* found = TextFindFindLetter(c.command);
        if (c.marked) {
            EXPECT_EQ(Marked(field), c.marked) << c.text << ": " << c.command;
            EXPECT_TRUE(found) << c.command;
        } else {
            EXPECT_EQ(Marked(field), c.text) << c.command;
            EXPECT_FALSE(found) << c.command;
        }
        field->DetachFromDoc(0);
    }
}

TEST_F(TextFind, NothingFoundIsAnErrorUnlessQuietAndPutsTheCursorBack) {
    FIELD* field = Field("abc abc");
    CursorAt(field, 2);
    EXPECT_NE(Failure("text_find find=\"zz\"").find("Cannot find zz"), std::string::npos);
    EXPECT_EQ(Marked(field), "abc abc");
    EXPECT_EQ(IndexOf(field, GetCursorLetter(doc)), 2);
    EXPECT_EQ(Failure("text_find find=\"zz\" quiet=1"), "");
    // Without a field there is nothing to search from.
    KPTR<FIELD> keep(field);
    doc->SetRoot(nullptr);
    EXPECT_EQ(Failure("text_find find=\"abc\""), "");
    EXPECT_NE(std::string(StatusBuffer()).find("no text to search"), std::string::npos);
}

// Before "not found" is told, a title waiting for a full redraw brings its nodes up to date, so
// the user sees the title as it stands.
TEST_F(TextFind, NotFoundUpdatesTheTitleFirst) {
    FIELD* field = Field("abc");
    field->UpdateLayout();
    Exec("translate x=30 y=0 what=field");
    const uint32_t before = field->GetWorldStamp();
    doc->SetRedrawLevel(3);
    EXPECT_NE(Failure("text_find find=\"zz\""), "");
    EXPECT_GT(field->GetWorldStamp(), before);
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
        EXPECT_GE(l->GetWorldStamp(), field->GetWorldStamp());
}

TEST_F(TextFind, ReverseSearchesBackwardAndComparesTheSelectionExactly) {
    FIELD* field = Field("ab AB ab");
    CursorAt(field, 8);
    TextFindFindLetter("text_find find=\"ab\" reverse=1");
    EXPECT_EQ(Marked(field), "ab AB [ab]");
    EXPECT_EQ(IndexOf(field, GetCursorLetter(doc)), 6);  // on the match's first letter
    TextFindFindLetter("text_find find=\"ab\" reverse=1");
    EXPECT_EQ(Marked(field), "ab [AB] ab");
    TextFindFindLetter("text_find find=\"ab\" reverse=1");
    EXPECT_EQ(Marked(field), "[ab] AB ab");
    TextFindFindLetter("text_find find=\"ab\" reverse=1");
    EXPECT_EQ(Marked(field), "ab AB [ab]");

    // A forward find selects "AB" and leaves the cursor after it. Going back, the selection is
    // compared case-sensitively with "ab": it differs, so the search starts from the cursor and
    // finds the same "AB" again rather than the "ab" before it.
    CursorAt(field, 2);
    Exec("select what=clear");
    TextFindFindLetter("text_find find=\"ab\"");
    EXPECT_EQ(Marked(field), "ab [AB] ab");
    TextFindFindLetter("text_find find=\"ab\" reverse=1");
    EXPECT_EQ(Marked(field), "ab [AB] ab");
    // With "AB" itself the selection counts, and the search goes on before it.
    CursorAt(field, 5);
    TextFindFindLetter("text_find find=\"AB\" reverse=1");
    EXPECT_EQ(Marked(field), "[ab] AB ab");
}

TEST_F(TextFind, ReplaceTakesTheSelectedMatchFirstThenSelectsTheNext) {
    FIELD* one = Field("ab x");
    FIELD* two = Field("ab ab");
    CursorAt(one, 0);
    // Nothing selected yet: the first call only finds.
    TextFindFindLetter("text_find find=\"ab\" replace=\"XYZ\"");
    EXPECT_EQ(Text(one), "ab x");
    EXPECT_EQ(Marked(one), "[ab] x");
    LETTER* last = TextFindFindLetter("text_find find=\"ab\" replace=\"XYZ\"");
    EXPECT_EQ(Text(one), "XYZ x");
    EXPECT_EQ(Marked(two), "[ab] ab");
    EXPECT_EQ(last, two->GetFirstLetter(FALSE)->Next());

    TextFindFindLetter("text_find find=\"AB\" replace=\"q\" all=1");
    EXPECT_EQ(Text(one), "XYZ x");
    EXPECT_EQ(Text(two), "q q");
    EXPECT_EQ(doc->m_selectedCount, 0);
}

TEST_F(TextFind, ReplaceAllCases) {
    struct Case {
        const char* text;
        int cursor;
        const char* command;
        const char* result;
    } cases[] = {
        {"ab ab ab", 0, "text_find find=\"ab\" replace=\"\" all=1", "  "},
        {"ab ab ab", 4, "text_find find=\"ab\" replace=\"\" all=1", "  "},
        {"ab ab ab", 4, "text_find find=\"ab\" replace=\"ab\" all=1", "ab ab ab"},
        {"a b a", 0, "text_find find=\"a\" replace=\"aa\" all=1", "aa b aa"},
        {"aaaa", 1, "text_find find=\"aa\" replace=\"b\" all=1", "aba"},
        {"ab ab", 0, "text_find find=\"ab\" replace=\"\" all=1 reverse=1", " "},
        {"a b a", 5, "text_find find=\"a\" replace=\"aa\" all=1 reverse=1", "aa b aa"},
        {"cat concat", 0, "text_find find=\"cat\" replace=\"dog\" all=1 whole_word=1", "dog concat"},
    };
    for (const Case& c : cases) {
        Exec("select what=clear");
        FIELD* field = Field(c.text);
        CursorAt(field, c.cursor);
        TextFindFindLetter(c.command);
        EXPECT_EQ(Text(field), c.result) << c.text << ": " << c.command;
        field->DetachFromDoc(0);
    }
}

TEST_F(TextFind, ReplacementKeepsCharactersBeyondEightBits) {
    FIELD* field = Field("ab");
    // 0x80 of the ANSI page is the euro sign, U+20AC; cutting codes to 8 bits would lose it.
    const unsigned euro = char_to_wide(0x80);
    ASSERT_GT(euro, 0xFFu);
    TextFindFindLetter("text_find find=\"b\"");
    Exec("text_replace replace=\"\x80" "c\"");
    EXPECT_EQ(Text(field), "a#c");
    EXPECT_EQ(field->GetFirstLetter(FALSE)->Next()->GetCode(), euro);
    // The euro letter is found again by its character.
    Exec("select what=clear");
    CursorAt(field, 0);
    TextFindFindLetter("text_find find=\"\x80\"");
    EXPECT_EQ(field->GetFirstLetter(FALSE)->Next()->IsSelected(), TRUE);
}

TEST_F(TextFind, ReplaceWithoutAProperSelectionChangesNothing) {
    FIELD* one = Field("ab");
    FIELD* two = Field("cd");
    EXPECT_FALSE(TextFindFindLetter("text_replace replace=\"x\""));
    EXPECT_NE(std::string(StatusBuffer()).find("Select the text"), std::string::npos);
    // A selection over two fields.
    one->GetFirstLetter(FALSE)->SetSelected(TRUE);
    two->GetFirstLetter(FALSE)->SetSelected(TRUE);
    EXPECT_FALSE(TextFindFindLetter("text_replace replace=\"x\""));
    EXPECT_NE(std::string(StatusBuffer()).find("within one text field"), std::string::npos);
    EXPECT_EQ(Text(one), "ab");
    EXPECT_EQ(Text(two), "cd");
}

TEST_F(TextFind, EachReplacementIsOneUndoStep) {
    FIELD* field = Field("ab ab");
    TextFindFindLetter("text_find find=\"ab\" replace=\"x\" all=1");
    EXPECT_EQ(Text(field), "x x");
    ASSERT_TRUE(undoer->CanUndo());
    cmd_undo();
    EXPECT_EQ(Text(field), "ab ab");

    CursorAt(field, 0);
    TextFindFindLetter("text_find find=\"b\"");
    Exec("text_replace replace=\"zz\"");
    EXPECT_EQ(Text(field), "azz ab");
    cmd_undo();
    EXPECT_EQ(Text(field), "ab ab");
}

}  // namespace
