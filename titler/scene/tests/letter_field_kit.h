// Graphic documents with a current text field for tests of letters among their neighbours. In
// LetterField the letters are put into the field as typing puts them; in TypedField they are typed
// through command text, with undo on.
#pragma once
#include <gtest/gtest.h>

#include <plat/CodePage.h>
#include <plat/System.h>

#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "app/STYLE_DOC.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/MEMFILE.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"

class LetterField : public ::testing::Test {
protected:
    void SetUp() override {
        // A session starts without a current tab list; an earlier test's field may have left one.
        SetCurrentTablist(nullptr);
        SetDocManager(new DOC_MANAGER);
        TARSO_APP::RegisterDocTemplates();
        doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(doc);
        ASSERT_EQ(GetCurrentKgenDoc(), doc);
        font = Font("DejaVu Sans");
        ASSERT_TRUE(font->GetFace()) << "the test face is missing";
    }
    void TearDown() override {
        SetDocManager(nullptr);
        k_unwind_frames(3);
        plat::ResetAnsiCodePage();
        plat::ResetUserLocale();
    }
    // A font of the face at size 1 (em units), with the spacing option.
    static KPTR<FONT> Font(const char* face, int spacing = 0) {
        return KPTR<FONT>(new FONT(face, 1, 100, 0, 0, spacing, 0, 0, 1, 1, 1, "", 0, "", 3, 50, 0, 0, 0, 0,
                                   "", 1));
    }
    // A new current field, wide and without word wrap, in the font (the fixture's by default).
    FIELD* Field(FONT* f = nullptr, int wordwrap = 0, double right = 1000) {
        FIELD* field = cmd_field(new FBOX(0, 100, right, 0), nullptr, nullptr, f ? f : font.Get(), nullptr,
                                 nullptr, JUST_OFF, JUST_OFF, 4.0, wordwrap, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        return field;
    }
    // The letters of the field in order.
    static std::vector<LETTER*> Letters(FIELD* field) {
        std::vector<LETTER*> out;
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
            out.push_back(l);
        return out;
    }
    // Each code becomes a letter in the field's font and look, inserted before the field's closing
    // newline as typing inserts it.
    static void Put(FIELD* field, const std::u16string& text, FONT* f = nullptr, LOOK* look = nullptr) {
        for (char16_t c : text) {
            KPTR<LETTER> letter(new LETTER(c, f ? f : field->GetFont(), look ? look : field->GetLook(), 0, 0, 1));
            FIELD::InsertLetter(letter, field->GetLastLetter(TRUE), TRUE);
        }
    }
    // The glyph codes of the field's letters after a layout, without its closing newline.
    static std::vector<unsigned> Glyphs(FIELD* field) {
        field->UpdateLayout();
        std::vector<unsigned> out;
        for (LETTER* l : Letters(field))
            if (l->Next() || l->GetCode() != '\n')
                out.push_back(l->m_glyphCode);
        return out;
    }
    // A new field of the text in the font; its glyph codes.
    std::vector<unsigned> GlyphsOf(const std::u16string& text, FONT* f = nullptr) {
        FIELD* field = Field(f);
        Put(field, text);
        return Glyphs(field);
    }
    KGEN_DOC* doc = nullptr;
    KPTR<FONT> font;
};

// The bytes an object stores.
inline std::vector<BYTE> Store(CObject& object) {
    MEMFILE file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The object loaded from the bytes.
inline void Load(CObject& object, const std::vector<BYTE>& bytes) {
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

// Runs a command as typed (an undo step); a failure names the command and the error.
inline void Exec(const std::string& text) {
    try {
        execute_command_text(text.c_str());
    } catch (CException*) {
        ADD_FAILURE() << text << ": " << k_message_buffer();
        throw;
    }
}

// The value of a command into the result; a failure names the command and the error.
inline void EvalInto(const std::string& text, KVAL* result) {
    try {
        kval_copy(eval_command_text(text.c_str()), result);
    } catch (CException*) {
        ADD_FAILURE() << text << ": " << k_message_buffer();
        throw;
    }
}

// The object a command's value must hold.
inline KPTR<KOBJ> Eval(const std::string& text) {
    KVAL result;
    EvalInto(text, &result);
    return KPTR<KOBJ>(result.Object());
}

// The error text of a command's evaluation; empty when it succeeds.
inline std::string Failure(const std::string& text) {
    try {
        KVAL result;
        kval_copy(eval_command_text(text.c_str()), &result);
    } catch (CException* e) {
        e->Delete();
        return k_message_buffer();
    }
    return {};
}

// The error text of a command run as typed; empty when it succeeds.
inline std::string RunFailure(const std::string& text) {
    try {
        execute_command_text(text.c_str());
    } catch (CException* e) {
        e->Delete();
        return k_message_buffer();
    }
    return {};
}

// A graphic document with undo on, the style's font a monospaced test face at size 2, and fields
// whose letters are typed through command text.
class TypedField : public ::testing::Test {
protected:
    void SetUp() override {
        // A session starts without a current tab list; an earlier test's field may have left one.
        SetCurrentTablist(nullptr);
        undoer = get_undoer();
        ASSERT_EQ(undoer->Enable(), 0);
        SetDocManager(new DOC_MANAGER);
        TARSO_APP::RegisterDocTemplates();
        doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(doc);
        ASSERT_EQ(GetCurrentKgenDoc(), doc);
        font = dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=2").Get());
        ASSERT_TRUE(font);
        // Typed letters take the style's font.
        if (STYLE_DOC* style = GetStyleDoc())
            style->SetStyle(font, style->GetLook());
    }
    void TearDown() override {
        undoer->Disable();
        SetDocManager(nullptr);
        k_unwind_frames(3);
    }
    // A new current field, 400 wide and 100 high, holding the text typed a key at a time.
    FIELD* TypedFieldOf(const char* text, int horizontal = JUST_OFF, int vertical = JUST_OFF) {
        FIELD* field = cmd_field(new FBOX(0, 100, 400, 0), nullptr, nullptr, font.Get(), nullptr, nullptr,
                                 horizontal, vertical, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        TypeKeys(text);
        return field;
    }
    // Types the text into the current field a key at a time; '|' is a newline and '^' a tab.
    static void TypeKeys(const char* text) {
        for (const char* c = text; *c; c++) {
            if (*c == '|')
                Exec("newline");
            else if (*c == '^')
                Exec("text_control code=tab");
            else
                Exec(std::string("type \"") + *c + "\"");
        }
    }
    // The letters of the field in order.
    static std::vector<LETTER*> Letters(FIELD* field) {
        std::vector<LETTER*> out;
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
            out.push_back(l);
        return out;
    }
    UNDOER* undoer = nullptr;
    KGEN_DOC* doc = nullptr;
    KPTR<FONT> font;
};
