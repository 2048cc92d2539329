// Selection codes, the scopes of the node commands, the transform commands themselves and splines
// over node hierarchies, all driven through command text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/STYLE_DOC.h"
#include "imaging/SPLINE.h"
#include "imaging/TFORM.h"
#include "letter_field_kit.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/UNDOER.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "imaging/DQUAD.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/NodeCommands.h"
#include "scene/ROOT.h"

namespace {

class Selection : public TypedField {
protected:
    // A current field holding the text, typed; '|' is a newline and '^' a tab.
    FIELD* Field(const char* text) { return TypedFieldOf(text); }
    DNODE* Node() {
        auto* node = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
        doc->GetRoot()->AddLastChild(node);
        return node;
    }
    // The codes of the selected letters (control letters as '|').
    static std::string Selected(FIELD* field) {
        std::string s;
        for (LETTER* l : Letters(field))
            if (l->IsSelected())
                s += l->GetCode() >= 32 ? static_cast<char>(l->GetCode()) : '|';
        return s;
    }
    int CountNodes() const {
        int n = 0;
        for (KNODE* k = doc->GetRoot(); k; k = k->Step('n', FALSE))
            n += dynamic_cast<DNODE*>(k) ? 1 : 0;
        return n;
    }
    // A letter's own offset in its row, any other node's translation.
    static double Tx(DNODE* n) {
        if (auto* letter = dynamic_cast<LETTER*>(n))
            return letter->m_tx;
        return n->GetTform(FALSE) ? n->GetTform(FALSE)->values.tx : 0.0;
    }
};

TEST_F(Selection, CursorCodesTogglePartsOfTheText) {
    FIELD* field = Field("ab cd|ef^gh");
    std::vector<LETTER*> l = Letters(field);
    ASSERT_GE(l.size(), 11u);
    // The cursor on "c" of the first row.
    struct Case {
        const char* command;
        int cursor;
        const char* selected;
    } cases[] = {
        {"select what=word", 3, "cd"},
        {"select what=row", 3, "ab cd|"},
        {"select what=rowend", 1, "b cd"},
        {"select what=tabend", 6, "ef"},  // stops before the tab
        {"select what=field", 0, "ab cd|ef|gh"},
    };
    for (const Case& c : cases) {
        Exec("select what=clear");
        field->SetCursorLetter(l[static_cast<size_t>(c.cursor)]);
        doc->SetCurrentObject(field);
        Exec(c.command);
        std::string got = Selected(field);
        // The field's own closing letter may follow the text.
        EXPECT_EQ(got.substr(0, std::string(c.selected).size()), c.selected) << c.command;
        EXPECT_EQ(doc->m_selectedCount, static_cast<int>(got.size())) << c.command;
    }
    // The cursor code of the node commands picks the cursor letter alone.
    Exec("select what=clear");
    field->SetCursorLetter(l[4]);
    doc->Select(38);
    EXPECT_EQ(Selected(field), "d");
    // A row already wholly selected is deselected; a partly selected one becomes whole.
    Exec("select what=clear");
    field->SetCursorLetter(l[3]);
    Exec("select what=row");
    Exec("select what=row");
    EXPECT_EQ(Selected(field), "");
    l[0]->SetSelected(TRUE);
    Exec("select what=row");
    EXPECT_EQ(Selected(field), "ab cd|");
}

// The field code puts the text cursor into the field it selects: the current object becomes a
// letter of it, also when the field was current itself and when the title had no field at all.
TEST_F(Selection, TheFieldCodePutsTheTextCursorIntoTheField) {
    FIELD* field = Field("ab");
    doc->SetCurrentObject(field);
    Exec("select what=field");
    auto* cursor = dynamic_cast<LETTER*>(doc->GetCurrentObject());
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->GetField(), field);
    EXPECT_EQ(Selected(field).substr(0, 2), "ab");

    // A title without a field gets one, with the cursor on its letter.
    Exec("select what=clear");
    field->Detach();
    doc->SetCurrentObject(doc->GetRoot());
    ASSERT_FALSE(doc->GetCurrentField(0));
    Exec("select what=field");
    FIELD* made = doc->GetCurrentField(0);
    ASSERT_TRUE(made);
    cursor = dynamic_cast<LETTER*>(doc->GetCurrentObject());
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->GetField(), made);
}

TEST_F(Selection, WholeTreeCodesAndMarkMore) {
    FIELD* field = Field("ab");
    DNODE* other = Node();
    Exec("select what=all");
    EXPECT_FALSE(doc->GetRoot()->IsSelected());
    EXPECT_EQ(doc->m_selectedCount, CountNodes() - 1);

    Exec("select what=clear");
    EXPECT_EQ(doc->m_selectedCount, 0);
    Exec("select what=letters");
    EXPECT_EQ(Selected(field).substr(0, 2), "ab");
    EXPECT_FALSE(field->IsSelected());
    // Layers are added to the letters: these codes never clear.
    Exec("select what=layers");
    EXPECT_TRUE(field->IsSelected());
    EXPECT_EQ(Selected(field).substr(0, 2), "ab");

    Exec("select what=clear");
    doc->SetCurrentObject(other);
    Exec("select what=node");
    EXPECT_TRUE(other->IsSelected());

    Exec("select what=more");
    EXPECT_EQ(doc->m_selectionMode, 1);
    doc->ClearSelection();  // mark-more keeps the selection
    EXPECT_TRUE(other->IsSelected());
    Exec("select what=nomore");
    EXPECT_EQ(doc->m_selectionMode, 0);
    doc->ClearSelection();
    EXPECT_FALSE(other->IsSelected());

    // Mark-more mode ends when the last selected node is deselected; clearing a document with
    // nothing selected leaves the mode as it is.
    Exec("select what=more");
    Exec("select what=clear");
    EXPECT_EQ(doc->GetSelectionMode(), 1);
    doc->SetCurrentObject(other);
    Exec("select what=node");
    EXPECT_EQ(doc->GetSelectionMode(), 1);
    other->SetSelected(FALSE);
    EXPECT_EQ(doc->GetSelectedCount(), 0);
    EXPECT_EQ(doc->GetSelectionMode(), 0);
    // A selection change has the text laid out again.
    doc->ClearLayoutPending();
    other->SetSelected(TRUE);
    EXPECT_TRUE(doc->IsLayoutPending());
    Exec("select what=clear");

    // Without a style document font, look and style match nothing.
    if (!GetStyleDoc(0)) {
        for (const char* command : {"select what=font", "select what=look", "select what=style"}) {
            Exec(command);
            EXPECT_EQ(doc->m_selectedCount, 0) << command;
        }
    }
    // An unknown code selects nothing.
    Exec("select what=clear");
    Exec("select");
    EXPECT_EQ(doc->m_selectedCount, 0);
}

TEST_F(Selection, CaretsAndSelectedText) {
    FIELD* field = Field("ABC^D");
    std::vector<LETTER*> l = Letters(field);
    doc->SelectBetweenCarets(l[0], 1, l[2], 0);
    EXPECT_EQ(Selected(field), "B");
    // Carets given the other way round toggle the same letters.
    doc->SelectBetweenCarets(l[2], 0, l[0], 1);
    EXPECT_EQ(Selected(field), "");
    doc->SelectBetweenCarets(l[1], 0, l[1], 1);
    EXPECT_EQ(Selected(field), "B");
    // Letters of different chains: nothing changes.
    KPTR<DNODE> stray = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    doc->SelectBetweenCarets(l[0], 0, stray, 1);
    EXPECT_EQ(Selected(field), "B");

    Exec("select what=clear");
    for (int i = 2; i <= 4; i++)
        l[static_cast<size_t>(i)]->SetSelected(TRUE);
    KVAL value;
    get_sysvar_val("@selected", &value);
    EXPECT_STREQ(static_cast<LPCSTR>(kval_string(&value)), "C\tD");
    // The text is the program's narrow text: a euro sign is its byte in the ANSI code page.
    plat::SetAnsiCodePage(1252);
    KPTR<LETTER> euro(new LETTER(0x20AC, field->GetFont(), field->GetLook(), 0, 0, 1));
    FIELD::InsertLetter(euro, l[4], TRUE);
    euro->SetSelected(TRUE);
    get_sysvar_val("@selected", &value);
    EXPECT_STREQ(static_cast<LPCSTR>(kval_string(&value)), "C\t\x80" "D");
    plat::ResetAnsiCodePage();
    // A selection that starts with a layer gives no text.
    doc->GetRoot()->AttachChild(stray, 'd');
    stray->SetSelected(TRUE);
    get_sysvar_val("@selected", &value);
    EXPECT_STREQ(static_cast<LPCSTR>(kval_string(&value)), "");
}

TEST_F(Selection, ScopesOtherThanSelectedDropTheSelection) {
    FIELD* field = Field("ab cd");
    std::vector<LETTER*> l = Letters(field);
    DNODE* a = Node();
    DNODE* b = Node();
    // The selection as it stands: both nodes move once, in one undo step.
    doc->SetCurrentObject(a);
    a->SetSelected(TRUE);
    b->SetSelected(TRUE);
    Exec("translate x=1 y=0");
    EXPECT_DOUBLE_EQ(Tx(a), 1.0);
    EXPECT_DOUBLE_EQ(Tx(b), 1.0);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    cmd_undo();
    EXPECT_DOUBLE_EQ(Tx(a), 0.0);
    EXPECT_DOUBLE_EQ(Tx(b), 0.0);

    // Another scope: the word's letters are handed the step, and afterwards nothing is selected,
    // not even the nodes selected before.
    std::vector<double> before;
    for (LETTER* x : l)
        before.push_back(Tx(x));
    a->SetSelected(TRUE);
    field->SetCursorLetter(l[3]);
    doc->SetCurrentObject(field);
    Exec("translate x=1 y=0 what=word");
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(doc->m_selectedCount, 0);
    EXPECT_DOUBLE_EQ(Tx(a), 0.0);
    EXPECT_NE(Tx(l[3]), before[3]);
    EXPECT_DOUBLE_EQ(Tx(l[0]), before[0]);
}

TEST_F(Selection, SelectedFieldMovesOnceAndALaterLayerStillMoves) {
    FIELD* field = Field("ab");
    std::vector<LETTER*> l = Letters(field);
    DNODE* after = Node();  // a layer after the field's letters in tree order
    field->SetSelected(TRUE);
    after->SetSelected(TRUE);
    const double letter0 = Tx(l[0]);
    const double field0 = field->GetCorners().Corner(0).x;
    Exec("translate x=2 y=0");
    EXPECT_NEAR(field->GetCorners().Corner(0).x, field0 + 2, 1e-9);
    EXPECT_DOUBLE_EQ(Tx(l[0]), letter0);  // moves with the field, not again by itself
    EXPECT_DOUBLE_EQ(Tx(after), 2.0);
}

TEST_F(Selection, PixelStepsScaleRotateAndSkew) {
    DNODE* n = Node();
    doc->SetCurrentObject(n);
    n->SetSelected(TRUE);
    RASTER& raster = RASTER::Current();
    const RASTER saved = raster;
    raster.SetSize(720, 480, 4.0 / 3.0);
    Exec("translate x=10 y=0 pixel=1");
    EXPECT_NEAR(Tx(n), 10 * CANVAS::Current().Width() / 720, 1e-9);
    EXPECT_GT(Tx(n), 0);
    raster = saved;

    // A pinned scale or size keeps that corner of the node where it was; absolute makes no
    // difference to a pinned scale.
    struct Pin {
        const char* command;
        int corner;
    } pins[] = {{"scale s=2 pin=sw", 0}, {"scale s=2 pin=sw absolute=1", 0}, {"size s=2 pin=ne", 2},
                {"size s=0.5 pin=nw", 3}};
    for (const Pin& p : pins) {
        const DQUAD before = n->GetCorners();
        Exec(p.command);
        const DQUAD after = n->GetCorners();
        EXPECT_NEAR(after.Corner(p.corner).x, before.Corner(p.corner).x, 1e-9) << p.command;
        EXPECT_NEAR(after.Corner(p.corner).y, before.Corner(p.corner).y, 1e-9) << p.command;
        EXPECT_NE(after.Corner((p.corner + 2) % 4).x, before.Corner((p.corner + 2) % 4).x) << p.command;
    }

    n->SetTform(new TFORM);
    Exec("rotate rz=30");
    Exec("rotate rz=30");
    EXPECT_NEAR(n->GetTform(FALSE)->values.rz, 60, 1e-9);
    // Absolute: the turns about x and y are dropped.
    n->Rotate(15, 0, 60, 0);
    Exec("rotate rz=30 absolute=1");
    EXPECT_DOUBLE_EQ(n->GetTform(FALSE)->values.rx, 0);
    EXPECT_DOUBLE_EQ(n->GetTform(FALSE)->values.rz, 30);

    Exec("skew skew=10");
    Exec("skew skew=10");
    EXPECT_DOUBLE_EQ(n->GetTform(FALSE)->values.kxy, 20);
    EXPECT_DOUBLE_EQ(n->GetTform(FALSE)->values.kyx, 0);
}

TEST_F(Selection, LockedLayerAndEmptyScopesChangeNothing) {
    FIELD* field = Field("ab");
    field->SetSelected(TRUE);
    field->SetLocked(1);
    const double tx = Tx(field);
    Exec("position x=5 y=5");
    Exec("scale s=3");
    EXPECT_DOUBLE_EQ(Tx(field), tx);
    field->SetLocked(0);
    // Nothing selected: nothing moves.
    Exec("select what=clear");
    Exec("translate x=1 y=1");
    EXPECT_DOUBLE_EQ(Tx(field), tx);
}

TEST_F(Selection, EnterAndLeaveWalkTheTree) {
    DNODE* parent = Node();
    auto* first = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    auto* last = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    parent->AddLastChild(first);
    parent->AddLastChild(last);
    doc->SetCurrentObject(parent);
    Exec("{");
    EXPECT_EQ(doc->GetCurrentObject(), last);
    Exec("{");  // no children: stays
    EXPECT_EQ(doc->GetCurrentObject(), last);
    Exec("}");
    EXPECT_EQ(doc->GetCurrentObject(), parent);
    // Steps by relation letter: 'd' the first child node, 'r' its next sibling, 's' the start.
    EXPECT_EQ(FindNode('d', nullptr, 0, FALSE), first);
    EXPECT_EQ(FindNode('r', nullptr, 0, FALSE), last);
    EXPECT_EQ(FindNode('r', nullptr, 0, FALSE), last);  // nothing further: stays
    EXPECT_EQ(FindNode('s', parent, 0, FALSE), parent);

    KVAL value;
    kval_set_object(first, &value);
    EXPECT_EQ(SetCurrentNode(&value), 1);
    EXPECT_EQ(doc->GetCurrentObject(), first);
    KPTR<DNODE> loose = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    kval_set_object(loose, &value);
    EXPECT_EQ(SetCurrentNode(&value), 0);
    kval_set_object(nullptr, &value);
    EXPECT_EQ(SetCurrentNode(&value), 0);
    EXPECT_EQ(doc->GetCurrentObject(), first);
}

TEST_F(Selection, SplinesOverNodeHierarchies) {
    // Two keyframes: a node with two child nodes, moved between them.
    Exec("$a = node xform=(xform tx=0) attach=0");
    Exec("$a1 = node xform=(xform ty=0) attach=0");
    Exec("$a2 = node attach=0");
    Exec("$b = node xform=(xform tx=10) attach=0");
    Exec("$b1 = node xform=(xform ty=4) attach=0");
    Exec("$b2 = node attach=0");
    for (const char* pair : {"a a1", "a a2", "b b1", "b b2"}) {
        std::string p(pair);
        auto* parent = dynamic_cast<DNODE*>(Eval(("$" + p.substr(0, p.find(' '))).c_str()).Get());
        auto* child = dynamic_cast<DNODE*>(Eval(("$" + p.substr(p.find(' ') + 1)).c_str()).Get());
        ASSERT_TRUE(parent && child);
        parent->AddLastChild(child);
    }
    Exec("$s = spline lineto $a $b");
    doc->SetCurrentObject(doc->GetRoot());
    const int nodes = CountNodes();
    auto* made = dynamic_cast<DNODE*>(Eval("splineval $s 0.5").Get());
    ASSERT_TRUE(made);
    EXPECT_NEAR(made->GetTform(FALSE)->values.tx, 5, 1e-9);
    ASSERT_EQ(made->ChildCount(), 2);
    EXPECT_NEAR(static_cast<DNODE*>(made->NthChild(0))->GetTform(FALSE)->values.ty, 2, 1e-9);
    // The made node joins the current hierarchy once, with its two children.
    EXPECT_TRUE(doc->GetRoot()->Contains(made));
    EXPECT_EQ(CountNodes(), nodes + 3);
    // Without attach the made node is left out of the tree.
    auto* loose = dynamic_cast<DNODE*>(Eval("splineval $s 0.5 attach=0").Get());
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->GetParent());
    EXPECT_EQ(CountNodes(), nodes + 3);

    // A keyframe with a child fewer, or of another class, does not match.
    Exec("$c = node attach=0");
    Exec("$c1 = node attach=0");
    dynamic_cast<DNODE*>(Eval("$c").Get())->AddLastChild(dynamic_cast<DNODE*>(Eval("$c1").Get()));
    EXPECT_NE(Failure("spline lineto $a $c").find("Spline hierarchy mismatch, child 2 of knot 2"), std::string::npos)
        << k_message_buffer();
    Exec("$d = node attach=0");
    Exec("$d1 = node attach=0");
    Exec("$d2 = root");
    dynamic_cast<DNODE*>(Eval("$d").Get())->AddLastChild(dynamic_cast<DNODE*>(Eval("$d1").Get()));
    dynamic_cast<DNODE*>(Eval("$d").Get())->AddLastChild(dynamic_cast<DNODE*>(Eval("$d2").Get()));
    EXPECT_NE(Failure("spline lineto $a $d").find("Spline hierarchy mismatch, child 2 of knot 2"), std::string::npos)
        << k_message_buffer();

    // Run from the letter-animation and keyframe macro files, the mismatch is told in their terms.
    struct Named {
        const char* file;
        const char* text;
    } named[] = {{"halo_anim", "Keyframe mismatch, letter 2 of keyframe 2"},
                 {"a.keyframe", "Keyframe mismatch, node 2 of keyframe 2"}};
    for (const Named& n : named) {
        {
            CFile file(n.file, CFile::modeCreate | CFile::modeWrite);
            const char text[] = "spline lineto $a $c\n";
            file.Write(text, sizeof text - 1);
        }
        std::string message;
        try {
            run_kfile(nullptr, n.file, n.file);
            k_play();
        } catch (CException* e) {
            e->Delete();
            message = k_message_buffer();
        }
        k_unwind_frames(3);
        CFile::Remove(n.file);
        EXPECT_NE(message.find(n.text), std::string::npos) << n.file << ": " << message;
    }
}

}  // namespace

namespace {

TEST_F(Selection, PinnedScaleOfLettersKeepsTheirCorner) {
    FIELD* field = Field("ab cd");
    std::vector<LETTER*> l = Letters(field);
    doc->SetCurrentObject(field);
    ASSERT_TRUE(doc->IsLetterScope());
    l[3]->SetSelected(TRUE);
    l[4]->SetSelected(TRUE);
    field->GetRowCount();
    WRECT before, after;
    doc->GetScopeRect(before);
    Exec("scale s=2 pin=sw");
    field->GetRowCount();
    doc->GetScopeRect(after);
    EXPECT_NEAR(after.left, before.left, 1e-6);
    EXPECT_NEAR(after.bottom, before.bottom, 1e-6);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    // The selection the command worked on is kept.
    EXPECT_EQ(Selected(field), "cd");

    // A named scope: the word is measured while it is selected, and left unselected.
    Exec("select what=clear");
    field->SetCursorLetter(l[0]);
    doc->SetCurrentObject(field);
    l[0]->SetSelected(TRUE);
    l[1]->SetSelected(TRUE);
    field->GetRowCount();
    doc->GetScopeRect(before);
    Exec("select what=clear");
    doc->SetCurrentObject(field);
    Exec("scale s=2 pin=sw what=word");
    EXPECT_EQ(doc->m_selectedCount, 0);
    l[0]->SetSelected(TRUE);
    l[1]->SetSelected(TRUE);
    field->GetRowCount();
    doc->GetScopeRect(after);
    EXPECT_NEAR(after.left, before.left, 1e-6);
    EXPECT_NEAR(after.bottom, before.bottom, 1e-6);
    EXPECT_GT(after.right - after.left, before.right - before.left);
}

// Letters reached by a pinned scale while their field is itself the selected layer scale each in
// place: a letter has no box, so the pinned corner is kept by moving it back by its width or cap
// height. A tab-like letter keeps its size.
TEST_F(Selection, PinnedScaleOfLettersOfASelectedField) {
    FIELD* field = Field("ab");
    std::vector<LETTER*> l = Letters(field);
    struct Case {
        const char* pin;
        bool left, down;  // tx moves left, ty moves down
    } cases[] = {{"sw", false, false}, {"se", true, false}, {"nw", false, true}, {"ne", true, true}};
    for (const Case& c : cases) {
        Exec("select what=clear");
        for (LETTER* letter : l) {
            letter->m_tx = letter->m_ty = 0;
            KOBJ::AssignId(letter);
        }
        field->SetCursorLetter(l[0]);
        doc->SetCurrentObject(field);
        field->SetSelected(TRUE);
        ASSERT_FALSE(doc->IsLetterScope());
        const double size = l[0]->GetFont()->m_size;
        Exec((std::string("scale s=1.5 pin=") + c.pin + " what=word").c_str());
        EXPECT_NEAR(l[0]->GetFont()->m_size, 1.5 * size, 1e-6) << c.pin;
        EXPECT_FALSE(l[0]->GetBox(FALSE)) << c.pin << ": a letter takes no box";
        EXPECT_EQ(l[0]->m_tx < 0, c.left) << c.pin;
        EXPECT_EQ(l[0]->m_ty < 0, c.down) << c.pin;
    }
}

// A selection moves as one: each selected letter by the step, once. An alignment letter's own offset
// places the letters after it in its row, so when it moves they keep their offsets along the row;
// after a tab to a stop or in a centred row the letters are placed by those again. A justified field
// keeps the moved letters where they went by turning its justification into offsets. Each command
// is one undo step.
TEST_F(Selection, MovedLettersEachMoveOnceByTheStep) {
    struct Case {
        const char* name;
        const char* text;  // '<' left, '=' center, '>' right, '%' decimal alignment letter, '~'
                           // centred row, '^' tab, '|' newline
        size_t first;      // the first selected letter; the rest up to the closing newline follow
        double dx, dy;
        bool vertical = false;
        int horizontal = JUST_OFF, vertical_code = JUST_OFF;
        bool stops = false;  // a tab stop at 60 per cent of the row
    } cases[] = {
        {"left alignment letter selected", "<ab|cd", 0, 3, -2},
        {"left alignment letter not selected", "<ab|cd", 1, 3, -2},
        {"center alignment letter", "=ab|cd", 0, 3, -2},
        {"right alignment letter", ">ab|cd", 0, -3, 2},
        {"decimal alignment letter", "%1.5|cd", 0, 3, 2},
        {"centred row", "~ab|cd", 0, 3, -2},
        {"tab to a stop after an alignment letter", "<ab^cd|ef", 0, 3, -2, false, JUST_OFF, JUST_OFF, true},
        {"tab without stops after an alignment letter", "<ab^cd|ef", 0, 3, -2},
        {"alignment letter in a vertical field", "<ab|cd", 0, 3, -2, true},
        {"left and top justified", "ab|cd", 0, 3, -2, false, JUST_LEFT, JUST_TOP},
        {"centred both ways, moved across only", "ab|cd", 0, 3, 0, false, JUST_CENTER, JUST_CENTER},
    };
    const char* commands[] = {"position", "move", "translate"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FIELD* field = cmd_field(new FBOX(0, 100, 400, 0), nullptr, nullptr, font.Get(), nullptr, nullptr,
                                 c.horizontal, c.vertical_code, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        if (c.vertical) {
            KPTR<FONT> down(static_cast<FONT*>(font->Dup()));
            down->m_orientation = ORIENT_TTB;
            field->SetFont(down.Get());
        }
        if (c.stops)
            field->SetTablist(dynamic_cast<TABLIST*>(Eval("tablist 60").Get()));
        doc->SetCurrentObject(field);
        for (const char* k = c.text; *k; k++) {
            static const std::pair<char, const char*> controls[] = {
                {'<', "left"}, {'=', "center"}, {'>', "right"}, {'%', "decimal"}, {'~', "centerrow"},
                {'^', "tab"},  {'|', "newline"}};
            const auto* control = std::find_if(std::begin(controls), std::end(controls),
                                               [&](const auto& p) { return p.first == *k; });
            Exec(control != std::end(controls) ? std::string("text_control code=") + control->second
                                               : std::string("type \"") + *k + "\"");
        }
        // An alignment letter stands where a click off the text would put it.
        std::vector<LETTER*> l = Letters(field);
        for (LETTER* x : l)
            if (x->Is(LF_TABLIKE) && x->GetCode() != 5 && x->GetCode() != '\t')
                (c.vertical ? x->m_ty : x->m_tx) = c.vertical ? -40 : 150;
        field->Changed();
        Exec("select what=clear");
        doc->SetCurrentObject(l[c.first]);
        for (size_t i = c.first; i + 1 < l.size(); i++)
            l[i]->SetSelected(TRUE);
        ASSERT_EQ(doc->m_selectedCount, int(l.size() - 1 - c.first));
        const std::vector<LETTER*> order = l;
        // Where each letter stands, and its row.
        auto places = [&] {
            field->UpdateLayout();
            std::vector<std::array<double, 3>> out;
            for (LETTER* x : Letters(field))
                out.push_back({x->GetMatrix().m30, x->GetMatrix().m31, double(x->m_row)});
            return out;
        };
        const auto start = places();
        for (const char* command : commands) {
            SCOPED_TRACE(command);
            const auto before = places();
            char text[100];
            snprintf(text, sizeof text, "%s x=%g y=%g", command, c.dx, c.dy);
            Exec(text);
            const auto after = places();
            ASSERT_EQ(Letters(field), order) << "the text and its order stay";
            for (size_t i = 0; i < l.size(); i++) {
                if (l[i]->Is(LF_CONTROL))
                    continue;  // draws nothing; the letters it places show where it went
                const bool moves = l[i]->IsSelected();
                EXPECT_NEAR(after[i][0], before[i][0] + (moves ? c.dx : 0), 1e-9) << i << " " << char(l[i]->GetCode());
                EXPECT_NEAR(after[i][1], before[i][1] + (moves ? c.dy : 0), 1e-9) << i << " " << char(l[i]->GetCode());
                EXPECT_EQ(after[i][2], before[i][2]) << "the rows stay";
            }
            if (c.horizontal != JUST_OFF) {
                EXPECT_EQ(field->m_horizontal, JUST_OFF);
                EXPECT_EQ(field->m_vertical, c.dy != 0 ? JUST_OFF : c.vertical_code);
            }
        }
        // Each command is one step: undone, the letters stand where they stood.
        for (size_t i = 0; i < std::size(commands); i++)
            cmd_undo();
        const auto undone = places();
        ASSERT_EQ(undone.size(), start.size());
        for (size_t i = 0; i < l.size(); i++) {
            EXPECT_NEAR(undone[i][0], start[i][0], 1e-9) << "undone " << i;
            EXPECT_NEAR(undone[i][1], start[i][1], 1e-9) << "undone " << i;
        }
        EXPECT_EQ(field->m_horizontal, c.horizontal);
        EXPECT_EQ(field->m_vertical, c.vertical_code);
    }
}

}  // namespace

namespace {

int Routine() { return 0; }

TEST_F(Selection, OriginWidthHeightAndTreeLinks) {
    DNODE* n = Node();
    n->SetSelected(TRUE);
    doc->SetCurrentObject(n);
    Exec("origin x=2 y=3");
    Exec("origin x=2 y=3");  // set, not moved
    EXPECT_DOUBLE_EQ(n->GetTform(FALSE)->values.ox, 2);
    EXPECT_DOUBLE_EQ(n->GetTform(FALSE)->values.oy, 3);
    Exec("width width=5");
    Exec("height height=2");
    EXPECT_NEAR(n->GetBoxRect().right - n->GetBoxRect().left, 5, 1e-9);
    EXPECT_NEAR(n->GetBoxRect().top - n->GetBoxRect().bottom, 2, 1e-9);

    // Only display nodes are linked into the tree.
    const void* routine = reinterpret_cast<const void*>(&Routine);
    KPTR<TFORM> notNode = new TFORM;
    for (auto call : {+[](KOBJ* o, const void* r) { AttachNode(o, nullptr, 0, r); },
                      +[](KOBJ* o, const void* r) {
                          KPTR<DNODE> d = new DNODE;
                          AttachNode(d, o, 0, r);
                      },
                      +[](KOBJ* o, const void* r) { RemoveNode(o, 1, r); }}) {
        std::string message;
        try {
            call(notNode, routine);
        } catch (CException* e) {
            e->Delete();
            message = k_message_buffer();
        }
        EXPECT_NE(message.find("Node required"), std::string::npos) << message;
        k_unwind_frames(3);
    }
    // Without a parent a node goes under the current object; removal kind 1 detaches it.
    KPTR<DNODE> child = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    AttachNode(child, nullptr, 0, routine);
    EXPECT_EQ(child->GetParent(), n);
    RemoveNode(child, 1, routine);
    EXPECT_FALSE(child->GetParent());
}

}  // namespace
