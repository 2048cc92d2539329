// Node commands, splines of objects, detaching, the letter commands and the stored letter, as a K
// program and a user typing see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/STYLE_DOC.h"
#include "app/TarsoStatus.h"
#include "imaging/SPLINE.h"
#include "lang/ARCHIVE.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "lang/UNDOER.h"
#include "letter_field_kit.h"
#include "look_kit.h"
#include "render/CANVAS.h"
#include "render/CLIP_SHDR.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/LOOK.h"
#include "render/VIDEO_SHDR.h"
#include "scene/DNODE.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/MISSING_OBJECTS.h"
#include "scene/NodeCommands.h"
#include "scene/ROOT.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"
#include "scene/UNDERLINE.h"

namespace {

// With a style document whose look has a face.
class SceneItems : public TypedField {
protected:
    void SetUp() override {
        KPTR<LOOK> look = new LOOK;
        look->AddDetail(new FACE(new KCOLOR(rgba_red_75), 0, 0, 10, 1));
        style.SetLook(look);
        TypedField::SetUp();
    }
    STYLE_DOC style;
    FIELD* Field(const char* text) { return TypedFieldOf(text); }
    static std::string Text(FIELD* field) {
        std::string s;
        for (LETTER* l : Letters(field))
            s += l->GetCode() == '\n' ? '|' : static_cast<char>(l->GetCode());
        return s;
    }
    DNODE* Node(DNODE* parent) {
        auto* node = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
        parent->AddLastChild(node);
        return node;
    }
};

// ---- splines of objects ---------------------------------------------------------------------

// An integer argument gets the spline's number as it is, and the command truncates it: the value
// changes at the knot, not halfway.
TEST_F(SceneItems, ObjectSplinesLeaveIntegersToTheirCommand) {
    Exec("$u0 = underline spaces=0");
    Exec("$u1 = underline spaces=1");
    Exec("$s = spline lineto $u0 $u1");
    const struct {
        const char* at;
        int spaces;
    } cases[] = {{"0", 0}, {"0.6", 0}, {"0.99", 0}, {"1", 1}};
    for (const auto& c : cases) {
        auto* u = dynamic_cast<UNDERLINE*>(Eval(std::string("splineval $s ") + c.at).Get());
        ASSERT_TRUE(u) << c.at;
        EXPECT_EQ(u->m_spaces, c.spaces) << c.at;
    }
}

// The mismatches found while spline builds its knots blame spline, not splineval.
TEST_F(SceneItems, SplineMismatchesNameTheSplineCommand) {
    Exec("$a = node attach=0");
    Exec("$a1 = node attach=0");
    Exec("$c = node attach=0");
    dynamic_cast<DNODE*>(Eval("$a").Get())->AddLastChild(dynamic_cast<DNODE*>(Eval("$a1").Get()));
    EXPECT_EQ(Failure("spline lineto $a $c").rfind("[spline]  Spline hierarchy mismatch, child 1 of knot 2", 0), 0u)
        << k_message_buffer();
}

// ---- node commands ---------------------------------------------------------------------------

TEST_F(SceneItems, NodesGoUnderTheFocusObjectOnly) {
    ROOT* root = doc->GetRoot();
    DNODE* current = Node(root);
    doc->SetCurrentObject(current);
    // With a focus object: under it.
    doc->SetFocusObject(root);
    auto* made = dynamic_cast<DNODE*>(Eval("node").Get());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetParent(), root);
    // Without one (a spline's control value being made): loose.
    doc->SetFocusObject(nullptr);
    auto* loose = dynamic_cast<DNODE*>(Eval("node").Get());
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->GetParent());

    // AttachNode without a parent: the current object becomes the focus object and takes the node.
    KPTR<DNODE> first = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    AttachNode(first, nullptr, 0, nullptr);
    EXPECT_EQ(doc->GetFocusObject(), current);
    EXPECT_EQ(first->GetParent(), current);

    // Relation 's' without a start hands none to the document, which keeps its current object.
    doc->SetCurrentObject(current);
    EXPECT_EQ(FindNode('s', nullptr, 0, FALSE), current);
    EXPECT_EQ(FindNode('s', first, 0, FALSE), first);
}

// The detach slot (as the node command that removes a node, and accent composition, use it) saves
// the node for undo, lowers the selected count and moves the current object off the node.
TEST_F(SceneItems, DetachingANodeLetsGoOfItsSelectionAndCurrency) {
    ROOT* root = doc->GetRoot();
    DNODE* before = Node(root);
    DNODE* gone = Node(root);
    gone->SetSelected(TRUE);
    doc->SetCurrentObject(gone);
    ASSERT_EQ(doc->m_selectedCount, 1);
    KPTR<DNODE> hold(gone);
    RemoveNode(gone, 1, nullptr);
    EXPECT_FALSE(gone->GetParent());
    EXPECT_EQ(doc->m_selectedCount, 0);
    EXPECT_FALSE(gone->IsSelected());
    EXPECT_EQ(doc->GetCurrentObject(), before);

    // Composition: an accent typed after its letter is taken out of the field by the same slot;
    // the document's current object is never the accent that left.
    FIELD* field = Field("e");
    LETTER* e = Letters(field)[0];
    KPTR<LETTER> accent = new LETTER(0x00B4, e->GetFont(), e->GetLook(), 0, 0, 1);
    FIELD::InsertLetter(accent, field->GetLastLetter(TRUE), TRUE);
    doc->SetCurrentObject(accent);
    field->UpdateLayout();
    ASSERT_EQ(Letters(field).size(), 2u);
    EXPECT_EQ(Letters(field)[0]->GetCode(), 0x00E9u);
    EXPECT_FALSE(accent->GetParent());
    EXPECT_NE(doc->GetCurrentObject(), accent.Get());
    KNODE* current = doc->GetCurrentObject();
    EXPECT_TRUE(!current || doc->GetRoot()->Contains(current));
}

// ---- the letter commands ---------------------------------------------------------------------

// A letter typed over selected text takes its place: it goes in before the selection, whatever the
// insert mode, and the selection is deleted.
TEST_F(SceneItems, TypingOverASelectionReplacesIt) {
    for (BOOL insert : {TRUE, FALSE}) {
        FIELD* field = Field("abcd");
        std::vector<LETTER*> l = Letters(field);
        doc->m_insertMode = insert;
        field->SetCursorLetter(l[1]);
        l[1]->SetSelected(TRUE);
        l[2]->SetSelected(TRUE);
        Exec("letter character=\"Q\"");
        EXPECT_EQ(Text(field), "aQd|") << insert;
        EXPECT_FALSE(doc->HasSelection()) << insert;
        // One step takes it back.
        cmd_undo();
        EXPECT_EQ(Text(field), "abcd|") << insert;
        field->DetachFromDoc(0);
    }
}

// The selection ran to the field's end, closing newline included: the field gets a new closing
// newline after the letter, and it is current.
TEST_F(SceneItems, TypingOverASelectionToTheEndKeepsAClosingNewline) {
    FIELD* field = Field("ab");
    std::vector<LETTER*> l = Letters(field);
    field->SetCursorLetter(l[1]);
    l[1]->SetSelected(TRUE);
    l[2]->SetSelected(TRUE);
    Exec("letter character=\"Q\"");
    EXPECT_EQ(Text(field), "aQ|");
    EXPECT_EQ(doc->GetCurrentObject(), field->GetLastLetter(FALSE));
}

TEST_F(SceneItems, LetterCommandChecks) {
    // Character and code together: refused, except while edit makes the letter again.
    EXPECT_NE(Failure("letter character=\"A\" code=66 attach=0").find("Can not specify both 'char' and 'code'"),
              std::string::npos);
    Exec("$x = letter character=\"A\" attach=0");
    Exec("edit $x character=\"B\"");
    auto* x = dynamic_cast<LETTER*>(Eval("$x").Get());
    ASSERT_TRUE(x);
    EXPECT_EQ(x->GetCode(), unsigned('B'));
    // Font and look are checked for their class; left out, they are the style's.
    EXPECT_NE(Failure("letter character=\"a\" font=(look (face)) attach=0").find("FONT required"),
              std::string::npos);
    EXPECT_NE(Failure("letter character=\"a\" look=(font) attach=0").find("LOOK required"), std::string::npos);
    auto* plain = dynamic_cast<LETTER*>(Eval("letter character=\"a\" attach=0").Get());
    ASSERT_TRUE(plain);
    STYLE_DOC* style = GetStyleDoc();
    ASSERT_TRUE(style);
    EXPECT_EQ(plain->GetFont(), style->GetFont());
    EXPECT_EQ(plain->GetLook(), style->GetLook());
    // A letter made unlocks the style.
    style->SetLocked(1);
    Eval("letter character=\"a\" attach=0");
    EXPECT_FALSE(style->IsLocked());
}

// The character is text of the code page, as for type: both give the same letter for one byte.
TEST_F(SceneItems, LetterAndTypeReadTheCodePageAlike) {
    FIELD* field = Field("");
    Exec("type \"a\xE9\x80\"");
    Exec("letter character=\"\x80\"");
    std::vector<unsigned> codes;
    for (LETTER* l : Letters(field))
        codes.push_back(l->GetCode());
    EXPECT_EQ(codes, (std::vector<unsigned>{'a', 0xE9, 0x20AC, 0x20AC, '\n'}));
    // What a letter's action gives back makes the same letter again.
    KPTR<LETTER> euro = new LETTER(0x20AC, nullptr, nullptr, 0, 0, 1);
    EXPECT_EQ(CodePageByteOf(0x20AC), 0x80);
    EXPECT_EQ(CodePageByteOf(0x0080), 0);
    EXPECT_EQ(CodePageByteOf(0x05D0), 0);
}

// A look with a video shader where a clip shader is in use: the refusal is shown and the letter is
// made with a copy whose video shaders are black; the look given keeps its shader.
TEST_F(SceneItems, LettersCannotTakeAShaderTheTitleRefuses) {
    auto lookWith = [](SHADER* shader) {
        KPTR<LOOK> look = MakeLook({"face"});
        look->AddDetail(new EDGE(shader, 0, 1, 1, 4, 0, 30, 0, 1));
        return look;
    };
    FIELD* field = Field("ab");
    Letters(field)[0]->AssignLook(lookWith(new CLIP_SHDR));
    KPTR<LOOK> video = lookWith(new VIDEO_SHDR);
    StatusStore("");
    LETTER* made = cmd_letter("c", nullptr, video, 0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(made);
    EXPECT_STREQ(StatusBuffer(), "Clip shader in use. Can't use video shader.");
    EXPECT_FALSE(made->GetLook()->FindVideoShader());
    EXPECT_TRUE(video->FindVideoShader());
    EXPECT_EQ(made->GetField(), field);
    // A second clip shader is refused alike.
    KPTR<LOOK> clip = lookWith(new CLIP_SHDR);
    StatusStore("");
    made = cmd_letter("d", nullptr, clip, 0, 0, 0, 1, 1, 0);
    EXPECT_STREQ(StatusBuffer(), "CAP shader already being used.");
    EXPECT_FALSE(made->GetLook()->FindClipShader());
}

// A changed letter lays its field out again.
TEST_F(SceneItems, AChangedLetterReachesItsField) {
    FIELD* field = Field("ab");
    field->UpdateLayout();
    ASSERT_FALSE(field->IsLayoutDirty());
    Letters(field)[0]->Changed();
    EXPECT_TRUE(field->IsLayoutDirty());
}

// ---- the stored letter -----------------------------------------------------------------------

// A letter stored into a document file and read into another document: its offsets scale with the
// document's stored scale, and a style file that did not give its look's glyphs is not kept: a
// saved title leaves the name out, and a loaded one reports it as missing.
TEST_F(SceneItems, StoredLettersScaleAndLeaveStyleFilesThatDoNotMatch) {
    auto stored = [&](LETTER* letter, int quiet) {
        auto* file = new MEMFILE;
        file->SetFullSave(1);
        doc->m_quiet = quiet;
        {
            ARCHIVE ar(doc, file, CArchive::store, 512);
            letter->Serialize(ar);
            ar.Close();
        }
        doc->m_quiet = 0;
        file->SeekToBegin();
        return file;
    };
    auto loaded = [&](MEMFILE* file, double scale) {
        KPTR<LETTER> letter = new LETTER;
        doc->m_storedScale = scale;
        ARCHIVE ar(doc, file, CArchive::load, 512);
        letter->Serialize(ar);
        ar.Close();
        doc->m_storedScale = 1.0;
        delete file;
        return letter;
    };
    KPTR<FONT> named = static_cast<FONT*>(font->Dup());
    named->m_name = "C:\\styles\\gone.sty";
    KPTR<LETTER> a = new LETTER('a', named, style.GetLook(), 1.5, -0.5, 1);

    // Read with a stored scale of 2: the offsets double.
    KPTR<LETTER> twice = loaded(stored(a, 1), 2.0);
    EXPECT_DOUBLE_EQ(twice->m_tx, 3.0);
    EXPECT_DOUBLE_EQ(twice->m_ty, -1.0);
    // Stored quietly the name stays; read into a title, it is reported missing and emptied.
    MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(doc);
    missing->Clear();
    EXPECT_EQ(twice->GetFont()->m_name, "") << "reported when it was read";
    ASSERT_EQ(missing->m_missingStyleFiles.GetCount(), 0);
    KPTR<LETTER> again = loaded(stored(a, 1), 1.0);
    EXPECT_EQ(again->GetFont()->m_name, "");
    ASSERT_EQ(missing->m_missingStyleFiles.GetCount(), 1);
    EXPECT_EQ(missing->m_missingStyleFiles[0], "C:\\styles\\gone.sty");
    // A row end is not reported.
    KPTR<LETTER> end = new LETTER('\n', static_cast<FONT*>(named->Dup()), style.GetLook(), 0, 0, 1);
    missing->Clear();
    loaded(stored(end, 1), 1.0);
    EXPECT_EQ(missing->m_missingStyleFiles.GetCount(), 0);
    // A full save that is not quiet writes the font without the name.
    stored(a, 0);
    EXPECT_EQ(a->GetFont()->m_name, "");
}

// A row end of a title older than version 3 in a face-file face: its font is sized again by the
// face's size factor (a copy: other letters keep theirs). Newer titles are read as they are.
TEST_F(SceneItems, OldFaceFileRowEndsTakeTheFacesSizeFactor) {
    KPTR<TYPEFACE> face = new TYPEFACE("Old Style (Vexa)", 0, 0, 1);
    face->m_sizeFactor = 2;
    KPTR<FONT> faceFont = new FONT("Old Style (Vexa)", 1.5, 100, 0, 0, 0, 0, 0, 1, 1, 1, "", 0, "", 3, 50, 0, 0, 0,
                                   0, "", 1);
    ASSERT_EQ(faceFont->GetFace(), face.Get());
    KPTR<LETTER> end = new LETTER('\n', faceFont, style.GetLook(), 0, 0, 1);
    for (int version : {2, 3}) {
        auto* file = new MEMFILE;
        file->SetFullSave(1);
        {
            ARCHIVE ar(doc, file, CArchive::store, 512);
            end->Serialize(ar);
            ar.Close();
        }
        file->SeekToBegin();
        KPTR<LETTER> read = new LETTER;
        doc->m_storedVersion = version;
        {
            ARCHIVE ar(doc, file, CArchive::load, 512);
            read->Serialize(ar);
            ar.Close();
        }
        doc->m_storedVersion = 3;
        delete file;
        EXPECT_DOUBLE_EQ(read->GetFont()->m_size, version < 3 ? 3.0 : 1.5) << version;
    }
    EXPECT_DOUBLE_EQ(faceFont->m_size, 1.5);
    GetTypefaceList().Remove(face);
}

// ---- text fields -----------------------------------------------------------------------------

TEST_F(SceneItems, FieldsRedrawWholeAndHitOnlyTheirFrame) {
    FIELD* field = Field("ab");
    doc->m_redrawLevel = 0;
    Letters(field)[0]->Changed();
    EXPECT_EQ(doc->m_redrawLevel, 3);
    doc->m_redrawLevel = 0;
    field->RequestLayout();
    EXPECT_EQ(doc->m_redrawLevel, 3);

    // The frame band is 0.02 canvas heights either side of each edge, within the other edges' span.
    const double d = 0.02 * (CANVAS::Current().top - CANVAS::Current().bottom);
    const WRECT box = field->GetBoxRect();
    const struct {
        double x, y;
        int hit;
    } cases[] = {{box.left - d / 2, (box.top + box.bottom) / 2, 1},
                 {(box.left + box.right) / 2, box.top + d / 2, 1},
                 {box.left - d / 2, box.top + d / 2, 0},
                 {box.right + d / 2, box.bottom - d / 2, 0},
                 {(box.left + box.right) / 2, (box.top + box.bottom) / 2, 0}};
    for (const auto& c : cases) {
        double distance = -1;
        EXPECT_EQ(field->HitDistance(D2POINT{c.x, c.y}, &distance), c.hit) << c.x << "," << c.y;
    }
}

// A pending deselection is carried out when the current letter is left; the source string's time
// is taken when a field is made with one.
TEST_F(SceneItems, PendingDeselectionAndSourceStringTime) {
    FIELD* field = Field("ab");
    std::vector<LETTER*> l = Letters(field);
    doc->SetCurrentObject(l[0]);
    l[1]->SetSelected(TRUE);
    doc->m_deselectPending = TRUE;
    doc->SetCurrentObject(l[1]);
    EXPECT_FALSE(l[1]->IsSelected());
    EXPECT_EQ(doc->m_selectedCount, 0);
    EXPECT_FALSE(doc->m_deselectPending);

    KPTR<FIELD> sourced = cmd_field(new FBOX(0, 10, 10, 0), nullptr, nullptr, font.Get(), nullptr, nullptr, JUST_OFF,
                                    JUST_OFF, 4.0, 0, 1, "@date", 2, 0, 0, 1, 0, 0, 0, 0);
    KPTR<FIELD> plain = cmd_field(new FBOX(0, 10, 10, 0), nullptr, nullptr, font.Get(), nullptr, nullptr, JUST_OFF,
                                  JUST_OFF, 4.0, 0, 1, "", 0, 0, 0, 1, 0, 0, 0, 0);
    EXPECT_NE(sourced->m_updateTime, 0u);
    EXPECT_EQ(plain->m_updateTime, 0u);
}

// Overtyping, a new empty row takes the style's font, and the closing newline takes it first.
TEST_F(SceneItems, AnEmptyRowMadeWhileOvertypingTakesTheStyleFont) {
    FIELD* field = Field("ab");
    KPTR<FONT> big = static_cast<FONT*>(font->Dup());
    big->SetSize(3);
    style.SetStyle(big, style.GetLook());
    doc->m_insertMode = FALSE;
    LETTER* made = field->MakeEmptyFieldLetter();
    EXPECT_TRUE(made->GetFont()->IsEqual(big));
    LETTER* before = made->Prev();
    ASSERT_TRUE(before && before->GetCode() == '\n');
    EXPECT_TRUE(before->GetFont()->IsEqual(big));
    // Inserting, the field's own.
    doc->m_insertMode = TRUE;
    EXPECT_TRUE(field->MakeEmptyFieldLetter()->GetFont()->IsEqual(field->GetFont()));
}

// ---- letter geometry -------------------------------------------------------------------------

// A small-caps font draws lower-case letters as small capitals; capitals keep their own shapes.
TEST_F(SceneItems, OnlyLowerCaseLettersTakeTheSmallCapitals) {
    KPTR<FONT> small = static_cast<FONT*>(font->Dup());
    small->SetSmallCap(1);
    KPTR<LETTER> capital = new LETTER('A', small, style.GetLook(), 0, 0, 1);
    KPTR<LETTER> lower = new LETTER('a', small, style.GetLook(), 0, 0, 1);
    KPTR<LETTER> plain = new LETTER('A', font, style.GetLook(), 0, 0, 1);
    ASSERT_TRUE(capital->GetTfchar() && lower->GetTfchar() && plain->GetTfchar());
    EXPECT_EQ(capital->GetTfchar()->m_variant, 0);
    EXPECT_EQ(lower->GetTfchar()->m_variant, 1);
    EXPECT_EQ(capital->GetEmBox().top, plain->GetEmBox().top);
    KPTR<LETTER> tab = new LETTER('\t', small, style.GetLook(), 0, 0, 1);
    EXPECT_FALSE(tab->GetTfchar());
}

}  // namespace
