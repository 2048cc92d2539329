// Display nodes: shared defaults that edits never touch, size clamps, pinned corners, stored forms,
// and each edit one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "lang/KClass.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "lang/UNDOER.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/SAVED_LAYERS_CHECKPOINT_ITEM.h"
#include "render/KCOLOR.h"
#include "render/SHADER.h"

namespace {

double R() { return CANVAS::Current().top - CANVAS::Current().bottom; }

// Stores the node into a memory file (full: as a file save does) and reads a copy back.
KPTR<DNODE> RoundTrip(DNODE* node, int fullSave) {
    MEMFILE file;
    file.SetFullSave(fullSave);
    {
        CArchive ar(&file, CArchive::store);
        KPTR<DNODE> slot(node);
        slot.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    KPTR<DNODE> copy;
    copy.Serialize(ar);
    return copy;
}

// The designer registers its classes at start-up under their tags, the renderer among them.
TEST(Dnode, TheDesignersClassesAnswerToTheirTags) {
    const struct {
        uint32_t tag;
        const char* name;
    } cases[] = {{ktag("kgrn"), "KGEN_RENDERER"}, {ktag("dnod"), "DNODE"}, {ktag("tfld"), "FIELD"},
                 {ktag("tltr"), "LETTER"}, {ktag("colr"), "KCOLOR"}, {ktag("tvfb"), "TV_FBUF"},
                 {ktag("spln"), "SPLINE"}, {ktag("ck18"), "SWAP_CHECKPOINT_ITEM"}};
    for (const auto& c : cases)
        EXPECT_STREQ(kclass_name(c.tag), c.name) << c.name;
}

TEST(Dnode, EditsNeverChangeTheSharedDefaults) {
    const WRECT defaultBox = DefaultNodeBox()->m_box;
    KPTR<DNODE> node = new DNODE;
    EXPECT_FALSE(node->GetBox(FALSE));
    EXPECT_TRUE(node->GetMatrix().IsIdentity());

    node->SetOrigin(1, 2, 0, 1);
    ASSERT_TRUE(node->GetTform(FALSE));
    EXPECT_NE(node->GetTform(FALSE), NewIdentityTform());
    EXPECT_TRUE(NewIdentityTform()->IsIdentity());

    node->SetWidth(1.0);
    ASSERT_TRUE(node->GetBox(FALSE));
    EXPECT_NE(node->GetBox(FALSE), DefaultNodeBox());
    EXPECT_EQ(node->GetBoxRect().right - node->GetBoxRect().left, 1.0);
    EXPECT_EQ(DefaultNodeBox()->m_box.left, defaultBox.left);
    EXPECT_EQ(DefaultNodeBox()->m_box.right, defaultBox.right);

    // A duplicate owns copies: editing it leaves the original alone.
    KPTR<DNODE> copy = static_cast<DNODE*>(node->Dup());
    EXPECT_TRUE(copy->IsEqual(node));
    copy->Translate(1, 0, 0, 1);
    EXPECT_FALSE(copy->IsEqual(node));
    EXPECT_EQ(node->GetTform(FALSE)->values.tx, 0);

    // Setting the edges of a node without a box, or of one sharing its box, never reaches the
    // shared box.
    KPTR<DNODE> bare = new DNODE, sharing = new DNODE;
    sharing->SetBox(DefaultNodeBox());
    WRECT edges;
    edges.Set(1, 3, 2, 2);
    for (DNODE* n : {bare.Get(), sharing.Get()}) {
        n->SetBoxRect(edges);
        EXPECT_TRUE(n->GetBoxRect().IsEqual(edges));
        EXPECT_NE(n->GetBox(FALSE), DefaultNodeBox());
    }
    EXPECT_TRUE(DefaultNodeBox()->m_box.IsEqual(defaultBox));
}

TEST(Dnode, WidthAndHeightClampAndKeepTheOriginInProportion) {
    struct Case {
        double asked, expected;
    } cases[] = {{0, 0.002 * R()}, {-1, 0.002 * R()}, {3 * R(), 2 * R()}, {1.5, 1.5}};
    for (const Case& c : cases) {
        KPTR<DNODE> node = new DNODE;
        node->SetBox(new FBOX(0, 2, 4, 0));
        node->SetTform(new TFORM);
        node->SetOrigin(1, 1.5, 7, 0);
        node->SetWidth(c.asked);
        node->SetHeight(c.asked);
        const WRECT box = node->GetBoxRect();
        EXPECT_DOUBLE_EQ(box.right - box.left, c.expected) << c.asked;
        EXPECT_NEAR(box.top - box.bottom, c.expected, 1e-12) << c.asked;
        const XFORM_DATA& v = node->GetTform(FALSE)->values;
        // A quarter of the width from the left, a quarter of the height from the top.
        EXPECT_DOUBLE_EQ(v.ox, c.expected / 4) << c.asked;
        EXPECT_NEAR(v.oy, 2 - c.expected / 4, 1e-12) << c.asked;
        EXPECT_EQ(v.oz, 7) << "depth of the origin kept";
    }
}

TEST(Dnode, PinnedCornersKeepTheirPlace) {
    for (int corner = 0; corner < 4; corner++) {
        SCOPED_TRACE(corner);
        KPTR<DNODE> scaled = new DNODE, sized = new DNODE, skewed = new DNODE;
        for (DNODE* n : {scaled.Get(), sized.Get(), skewed.Get()}) {
            n->SetBox(new FBOX(-1, 1, 2, -0.5));
            n->SetTform(new TFORM);
            n->SetOrigin(0.25, 0.25, 0, 0);
            n->Translate(0.5, -0.25, 0, 0);
        }
        const D2POINT pinned = scaled->GetCorners().Corner(corner);
        scaled->ScalePinned(corner, 2, 1.5, 0.5, 1, 1);
        sized->SizePinned(corner, 2, 1.5, 0.5, 1, 1);
        skewed->Skew(20, 0, 10, 0, 0, 0, corner, 1);
        for (DNODE* n : {scaled.Get(), sized.Get(), skewed.Get()}) {
            EXPECT_NEAR(n->GetCorners().Corner(corner).x, pinned.x, 1e-9);
            EXPECT_NEAR(n->GetCorners().Corner(corner).y, pinned.y, 1e-9);
        }
        const D2POINT opposite = scaled->GetCorners().Corner((corner + 2) % 4);
        EXPECT_GT(std::abs(opposite.x - pinned.x), 3 * 1.5);
        // A sized node carries its size in the box, not in the transform.
        EXPECT_EQ(sized->GetTform(FALSE)->values.sx, 1);
        EXPECT_DOUBLE_EQ(sized->GetBoxRect().right - sized->GetBoxRect().left, 3 * 3);
    }
}

TEST(Dnode, StoredForms) {
    KPTR<DNODE> node = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    node->m_selected = TRUE;
    node->m_number = 7;
    node->m_relation = 'r';
    node->AddLastChild(new DNODE(KCLASS_RECORD(DNODE), new FBOX(0, 1, 2, 0), nullptr, 0));

    // A file carries the defaults but neither selection nor numbering.
    KPTR<DNODE> file = RoundTrip(node, 1);
    EXPECT_FALSE(node->GetBox(FALSE));
    EXPECT_FALSE(node->GetTform(FALSE));
    ASSERT_TRUE(file->GetBox(FALSE));
    EXPECT_EQ(file->GetBoxRect().top, DefaultNodeBox()->m_box.top);
    ASSERT_TRUE(file->GetTform(FALSE));
    EXPECT_TRUE(file->GetTform(FALSE)->IsIdentity());
    EXPECT_FALSE(file->m_selected);
    EXPECT_EQ(file->m_number, 0u);
    EXPECT_EQ(file->GetShow(), 1);
    auto* child = static_cast<DNODE*>(file->GetFirstChild());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetBoxRect().right, 2);
    EXPECT_EQ(child->GetShow(), 0);

    // A memory copy keeps the missing parts missing and carries selection and numbering.
    KPTR<DNODE> memory = RoundTrip(node, 0);
    EXPECT_FALSE(memory->GetBox(FALSE));
    EXPECT_FALSE(memory->GetTform(FALSE));
    EXPECT_TRUE(memory->m_selected);
    EXPECT_EQ(memory->m_number, 7u);
    EXPECT_EQ(memory->m_relation, 'r');
    EXPECT_TRUE(memory->IsEqual(node));
}

std::function<void()> g_dnodeBody;
int DnodeRunBody() {
    if (g_dnodeBody)
        g_dnodeBody();
    return 0;
}

class DnodeUndo : public ::testing::Test {
protected:
    void SetUp() override {
        k_plug_command("full_screen", DnodeRunBody);
        undoer = get_undoer();
        ASSERT_EQ(undoer->Enable(), 0);
        SetDocManager(new DOC_MANAGER);
        TARSO_APP::RegisterDocTemplates();
        doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(-6, 1, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(doc);
        node = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
        doc->GetRoot()->AddLastChild(node);
    }
    void TearDown() override {
        undoer->Disable();
        k_plug_command("full_screen", nullptr, nullptr);
        g_dnodeBody = nullptr;
        SetDocManager(nullptr);
        k_unwind_frames(3);
    }
    void Run(std::function<void()> body) {
        g_dnodeBody = std::move(body);
        execute_command_text("full_screen");
        g_dnodeBody = nullptr;
    }
    UNDOER* undoer = nullptr;
    KGEN_DOC* doc = nullptr;
    DNODE* node = nullptr;
};

TEST_F(DnodeUndo, EachEditIsOneStepAndNoOpsRecordNothing) {
    Run([&] {
        node->Translate(0, 0, 0, 1);
        node->Scale(1, 1, 1, 1, 1);
    });
    EXPECT_FALSE(undoer->CanUndo());
    EXPECT_FALSE(node->GetTform(FALSE));

    auto edits = [&] {
        node->SetWidth(2);
        node->Rotate(K_NOVAL_REAL, K_NOVAL_REAL, 30, 0);
    };
    Run(edits);
    ASSERT_TRUE(undoer->CanUndo());
    EXPECT_EQ(node->GetTform(FALSE)->values.rz, 30);
    cmd_undo();
    EXPECT_FALSE(node->GetBox(FALSE));
    EXPECT_FALSE(node->GetTform(FALSE));
    EXPECT_FALSE(undoer->CanUndo());
    // Redo runs the command again.
    g_dnodeBody = edits;
    cmd_redo();
    g_dnodeBody = nullptr;
    ASSERT_TRUE(node->GetTform(FALSE));
    EXPECT_EQ(node->GetTform(FALSE)->values.rz, 30);
    EXPECT_DOUBLE_EQ(node->GetBoxRect().right - node->GetBoxRect().left, 2);
}

TEST_F(DnodeUndo, NodeCommandAttachesToTheCurrentObject) {
    auto made = [](const char* text) {
        KVAL result;
        kval_copy(eval_command_text(text), &result);
        return KPTR<DNODE>(dynamic_cast<DNODE*>(result.Object()));
    };
    doc->SetCurrentObject(node);
    KPTR<DNODE> child = made("node");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetParent(), node);
    ASSERT_TRUE(child->GetTform(FALSE));
    EXPECT_TRUE(child->GetTform(FALSE)->IsIdentity());
    EXPECT_EQ(child->GetShow(), 1);
    EXPECT_FALSE(child->GetBox(FALSE));

    // Inserted, it takes the current node's place and holds it.
    KPTR<DNODE> wrapper = made("node insert=1");
    EXPECT_EQ(wrapper->GetParent(), doc->GetRoot());
    EXPECT_EQ(node->GetParent(), wrapper);

    KPTR<DNODE> loose = made("node attach=0");
    EXPECT_FALSE(loose->GetParent());
    // The root has no parent to share, so an insert there adds a child.
    doc->SetCurrentObject(doc->GetRoot());
    KPTR<DNODE> last = made("node insert=1");
    EXPECT_EQ(last->GetParent(), doc->GetRoot());
    EXPECT_EQ(doc->GetRoot()->GetLastChild(), last);
}

TEST_F(DnodeUndo, RootCommandAndVariable) {
    // A refused assignment raises the language's error; what matters here is the root after it.
    auto eval = [](const char* text) {
        KPTR<KOBJ> object;
        try {
            KVAL result;
            kval_copy(eval_command_text(text), &result);
            object = result.Object();
        } catch (CException* e) {
            e->Delete();
        }
        return object;
    };
    KPTR<ROOT> first = doc->GetRoot();
    EXPECT_EQ(eval("@root").Get(), first.Get());

    KPTR<ROOT> made = dynamic_cast<ROOT*>(eval("$r = root").Get());
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->GetDoc());
    EXPECT_EQ(made->GetShow(), 1);
    ASSERT_TRUE(made->GetTform(FALSE));
    EXPECT_TRUE(made->GetTform(FALSE)->IsIdentity());

    // Attached somewhere, it is refused; loose, it becomes the document's root.
    node->AddLastChild(made);
    eval("@root = $r");
    EXPECT_EQ(doc->GetRoot(), first.Get());
    // Anything but a root is refused alike, numbers and texts too: the assignment reports it.
    for (const char* refused : {"@root = 5", "@root = \"x\"", "@root = tablist", "@root = $r"}) {
        std::string error;
        try {
            eval_command_text(refused);
        } catch (CException* e) {
            e->Delete();
            error = k_message_buffer();
        }
        EXPECT_NE(error.find("Invalid assignment to"), std::string::npos) << refused << ": " << error;
        EXPECT_EQ(doc->GetRoot(), first.Get()) << refused;
    }
    made->Detach();
    eval("@root = $r");
    EXPECT_EQ(doc->GetRoot(), made.Get());
    EXPECT_EQ(made->GetDoc(), doc);
    EXPECT_FALSE(first->GetDoc());

    // A copy of a root belongs to no document, and a root is never selected.
    KPTR<DNODE> copy = static_cast<DNODE*>(made->Dup());
    EXPECT_TRUE(dynamic_cast<ROOT*>(copy.Get()));
    EXPECT_FALSE(copy->GetDoc());
    made->SetSelected(TRUE);
    EXPECT_FALSE(made->IsSelected());
}

TEST_F(DnodeUndo, LayerPositionCommands) {
    // Layers A, B, C behind the plain node.
    LAYER* a = new FIELD;
    LAYER* b = new FIELD;
    LAYER* c = new FIELD;
    int mark = 0;
    for (LAYER* l : {a, b, c}) {
        l->SetShow(static_cast<BYTE>(mark++));
        doc->GetRoot()->AddLastChild(l);
    }
    auto order = [&] {
        std::string s;
        for (int n = 1; n <= CountLayers(doc); n++) {
            LAYER* l = GetLayerByNumber(doc, n);
            // Undo puts back stored copies: the layers are told apart by their show bytes.
            s += static_cast<char>('A' + l->GetShow());
        }
        return s;
    };
    doc->SetCurrentObject(a);
    a->m_selected = TRUE;
    struct Step {
        const char* text;
        const char* order;
    } steps[] = {
        {"layer_position command=to_back", "BCA"},
        {"layer_position command=forward", "BAC"},
        {"layer_position command=backward", "BCA"},
        {"layer_position command=set number=0", "ABC"},
        {"layer_position command=set number=7", "BCA"},
        {"layer_position command=set number=2", "BAC"},
        {"layer_position command=to_front", "ABC"},
    };
    for (const Step& step : steps) {
        execute_command_text(step.text);
        EXPECT_EQ(order(), step.order) << step.text;
        EXPECT_EQ(GetCurrentLayer(doc), a) << step.text;
        EXPECT_TRUE(a->IsSelected()) << step.text;
        // Typing still goes into the layer moved, not into the neighbour that stood in for it.
        EXPECT_EQ(doc->GetFocusObject(), a) << step.text;
        EXPECT_EQ(doc->GetCurrentField(FALSE), a) << step.text;
    }
    // Each move is one step that undo takes back.
    cmd_undo();
    EXPECT_EQ(order(), "BAC");
    // Without a current layer nothing moves.
    doc->SetCurrentObject(doc->GetRoot());
    execute_command_text("layer_position command=to_back");
    EXPECT_EQ(order(), "BAC");
}

TEST_F(DnodeUndo, LayerSelectCommands) {
    LAYER* a = new FIELD;
    LAYER* b = new FIELD;
    LAYER* c = new FIELD;
    for (LAYER* l : {a, b, c})
        doc->GetRoot()->AddLastChild(l);
    auto* letter = new DNODE;
    a->AddLastChild(letter);
    letter->m_selected = TRUE;
    struct Step {
        const char* text;
        LAYER* current;
    } steps[] = {
        {"layer_select which=previous", c},  // none current: the last
        {"layer_select which=next", a},      // past the last: the first
        {"layer_select which=previous", c},
        {"layer_select which=layer number=2", b},
        {"layer_select which=layer number=7", b},  // beyond the last: nothing
        {"layer_select which=first", a},
        {"layer_select which=last", c},
    };
    for (const Step& step : steps) {
        execute_command_text(step.text);
        EXPECT_EQ(GetCurrentLayer(doc), step.current) << step.text;
        EXPECT_TRUE(step.current->IsSelected()) << step.text;
        EXPECT_EQ(doc->m_selectedCount, 1) << step.text;
    }
    EXPECT_FALSE(letter->IsSelected());

    // Mark-more mode adds to the selection and toggles the chosen layer.
    doc->m_selectionMode = 1;
    execute_command_text("layer_select which=first");
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    execute_command_text("layer_select which=first");
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(doc->m_selectedCount, 1);
}

TEST_F(DnodeUndo, LayerDeleteKeepsTheLettersForUndo) {
    LAYER* a = new FIELD;
    LAYER* b = new FIELD;
    a->SetShow(1);
    b->SetShow(2);
    doc->GetRoot()->AddLastChild(a);
    doc->GetRoot()->AddLastChild(b);
    auto* letter = new DNODE;
    letter->SetShow(9);
    a->AddLastChild(letter);
    doc->SetCurrentObject(letter);
    execute_command_text("layer_select which=first");
    ASSERT_EQ(doc->m_selectedCount, 1);

    execute_command_text("layer_delete");
    EXPECT_EQ(CountLayers(doc), 1);
    EXPECT_EQ(doc->GetCurrentObject(), b) << "the next sibling becomes current";
    EXPECT_EQ(doc->m_selectedCount, 0);
    cmd_undo();
    ASSERT_EQ(CountLayers(doc), 2);
    LAYER* back = GetFirstLayer(doc);
    EXPECT_EQ(back->GetShow(), 1);
    ASSERT_TRUE(back->GetFirstChild());
    EXPECT_EQ(static_cast<DNODE*>(back->GetFirstChild())->GetShow(), 9);

    // The last layer hands the current object to its previous sibling.
    doc->SetCurrentObject(GetLayerByNumber(doc, 2));
    execute_command_text("layer_delete");
    EXPECT_EQ(doc->GetCurrentObject(), GetFirstLayer(doc));
    doc->SetCurrentObject(doc->GetRoot());
    execute_command_text("layer_delete");
    EXPECT_EQ(CountLayers(doc), 1);
}

TEST_F(DnodeUndo, ClearedLayersComeBackWithTheBackgroundOfNow) {
    for (int mark : {1, 2}) {
        LAYER* layer = new FIELD;
        layer->SetShow(static_cast<BYTE>(mark));
        doc->GetRoot()->AddLastChild(layer);
    }
    Run([&] {
        CheckpointLayers(doc);
        CheckpointLayers(doc);  // once per step
        while (KNODE* child = doc->GetRoot()->GetFirstChild())
            child->Detach();
    });
    EXPECT_EQ(CountLayers(doc), 0);
    KGEN_DOC::SetBackgroundShader(doc, new KCOLOR(RGBA{0, 255, 0, 255}), 2);
    cmd_undo();
    ASSERT_EQ(CountLayers(doc), 2);
    EXPECT_EQ(GetLayerByNumber(doc, 2)->GetShow(), 2);
    ASSERT_TRUE(doc->GetBackgroundShader());
    EXPECT_EQ(doc->m_backgroundMode, 2);
    EXPECT_TRUE(doc->GetBackgroundShader()->IsEqual(KPTR<SHADER>(new KCOLOR(RGBA{0, 255, 0, 255}))));
}

}  // namespace
