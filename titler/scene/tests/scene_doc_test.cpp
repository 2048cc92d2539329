// A title's tree with its document: the root's background and safe-area marker, layers compared,
// redrawn and marked, a roll measured from its fields, the tree stored to a file and to memory,
// node glyphs kept by background mode, and the macro recorder's switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TARSO_EXCEPTION.h"
#include "lang/ARCHIVE.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KFRAME.h"
#include "lang/KLibrary.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "look_kit.h"
#include "render/CLIP_SHDR.h"
#include "render/KCOLOR.h"
#include "scene/FACE.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "scene/DNODE.h"
#include "scene/DNODE_GLYPH_DESC.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/MARKER_SET.h"
#include "scene/MA_HANDLE.h"
#include "scene/MA_MARKED.h"
#include "scene/MA_SAFE.h"
#include "scene/MacroRecording.h"

namespace {

// Builds small title trees and checks what nodes and documents answer and how a change to one
// reaches the other: looks, selection, markers, roll measures, stored bytes and recorded commands.
// Commands run as text and their results are held as objects, while the memory helpers write and
// read with full save off, the form that keeps selection and leaves defaults out. Raster, canvas,
// preference, current document and macro recorder are shared by the whole program, so the code
// that changes one puts it back or resets it. A test that makes its own document current clears
// that pointer before the document is destroyed.
KPTR<KOBJ> SceneDocEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return KPTR<KOBJ>(result.Object());
}

// The bytes of the node stored as a copy in memory.
std::vector<BYTE> MemoryCopyBytes(KPTR<DNODE>& node) {
    MEMFILE file;
    file.SetFullSave(0);
    {
        CArchive ar(&file, CArchive::store);
        node.Serialize(ar);
        // Closing flushes the archive's buffer into the file; before that the length taken below
        // could be short.
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The document written as a copy in memory and read back into another.
void LoadMemoryCopy(TARSO_DOC& doc, KGEN_DOC& into) {
    MEMFILE memory;
    memory.SetFullSave(0);
    doc.WriteArchive(&memory);
    // Writing leaves the position at the end, so the file is rewound before the same object is
    // read from.
    memory.SeekToBegin();
    ARCHIVE ar(&into, &memory, CArchive::load, 512);
    into.Serialize(ar);
    ar.Close();
}

TEST(SceneRoot, NodeInfoAnswersWhetherTheCurrentTitleHoldsTheNode) {
    KGEN_DOC doc, other;
    KPTR<DNODE> inside = new DNODE, deeper = new DNODE, loose = new DNODE, elsewhere = new DNODE;
    doc.GetRoot()->AddLastChild(inside);
    inside->AddLastChild(deeper);
    other.GetRoot()->AddLastChild(elsewhere);
    EXPECT_EQ(node_info(inside, 1)->payload.i, 0) << "no current title";
    SetCurrentKgenDoc(&doc);
    // A node counts as held only if its parents lead up to the root of the current document. The
    // node under the other title's root is in a tree too, yet the answer for it is 0.
    const struct {
        const char* what;
        KNODE* node;
        int held;
    } cases[] = {{"the root", doc.GetRoot(), 1}, {"a layer", inside, 1}, {"a layer's child", deeper, 1},
                 {"a node in no tree", loose, 0}, {"another title's node", elsewhere, 0},
                 {"another title's root", other.GetRoot(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(node_info(c.node, 1)->type, KV_INT) << c.what;
        EXPECT_EQ(node_info(c.node, 1)->payload.i, c.held) << c.what;
    }
    SetCurrentKgenDoc(nullptr);
    // This root answered 1 a moment ago. The answer follows the current title and not the document
    // that the node belongs to.
    EXPECT_EQ(node_info(doc.GetRoot(), 1)->payload.i, 0) << "no current title";
}

TEST(SceneRoot, TheRootPaintsOneWhiteFaceAndShowsTheSafeArea) {
    KPTR<ROOT> root = dynamic_cast<ROOT*>(SceneDocEval("root").Get());
    ASSERT_TRUE(root);
    LOOK* look = root->GetLook();
    ASSERT_EQ(LOOK::GetDetailCount(look), 1);
    auto* face = dynamic_cast<FACE*>(look->GetDetail(0));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->m_priority, 10) << "the face command's default";
    EXPECT_EQ(face->m_blur, 0);
    EXPECT_EQ(face->m_export, DETAIL_EXPORT_THIS);
    EXPECT_EQ(face->m_hide, 0);
    auto* white = dynamic_cast<KCOLOR*>(face->GetShader());
    ASSERT_TRUE(white);
    EXPECT_EQ(white->GetRgba().Value(), rgba_white.Value());
    // The same look as the face command's white face; it stands for white in the edit view.
    KPTR<LOOK> plain = MakeLook({"face @white"});
    EXPECT_TRUE(look->IsEqual(plain));
    EXPECT_EQ(look->GetSummaryColor().Value(), rgba_white.Value());
    // A new document makes its own root.
    KGEN_DOC doc;
    // The @root name is looked up in the current document, so the document has to be current while
    // the command runs and can be dropped straight after.
    SetCurrentKgenDoc(&doc);
    KPTR<ROOT> current = dynamic_cast<ROOT*>(SceneDocEval("@root").Get());
    SetCurrentKgenDoc(nullptr);
    ASSERT_TRUE(current);
    EXPECT_EQ(current.Get(), doc.GetRoot());
    // A node copied from a root has a look of its own.
    KPTR<ROOT> copy = static_cast<ROOT*>(root->Dup());
    EXPECT_NE(copy->GetLook(), look);
    EXPECT_TRUE(copy->GetLook()->IsEqual(look));

    MARKER_SET markers;
    // The user's preference switches the safe-area guides off and on.
    SceneDocEval("@preference = preference safe_title=0");
    root->BuildMarkers(&markers);
    EXPECT_FALSE(root->GetSafeMarker());
    EXPECT_EQ(markers.Count(), 0);
    // A preference made without arguments has safe_title on. This also leaves the shared setting
    // at its default when the test ends.
    SceneDocEval("@preference = preference");
    EXPECT_EQ(GetPreference()->m_safeTitle, 1);
    root->BuildMarkers(&markers);
    MARKER* shown = root->GetSafeMarker();
    ASSERT_TRUE(dynamic_cast<MA_SAFE*>(shown));
    EXPECT_TRUE(markers.Contains(shown));
    // Unchanged, the same marker stays.
    root->BuildMarkers(&markers);
    // A second build neither replaces the marker nor puts it into the set twice.
    EXPECT_EQ(root->GetSafeMarker(), shown);
    EXPECT_EQ(markers.Count(), 1);
    root->ClearMarkers();
    EXPECT_FALSE(root->GetSafeMarker());
}

// Three fields under a document's root; A is current.
class SceneLayers : public ::testing::Test {
protected:
    // Box corners go left, top, right, bottom, so each field is 2 wide and 1 high. The three start
    // out alike and differ only in what a test changes.
    void SetUp() override {
        for (KPTR<FIELD>* f : {&a, &b, &c}) {
            *f = new FIELD;
            (*f)->SetBox(new FBOX(0, 1, 2, 0));
            doc.GetRoot()->AddLastChild(*f);
        }
        doc.SetCurrentObject(a);
    }
    KGEN_DOC doc;
    KPTR<FIELD> a, b, c;
};

// Looks travel both ways. An open style document gives its look to nodes made without one, and a
// layer that becomes current in the current graphic document gives its own look to the style.
TEST_F(SceneLayers, NewNodesTakeTheStyleLookAndCurrentLayersGiveTheirsBack) {
    KPTR<LOOK> mine = MakeLook({"face @red", "shadow"});
    KPTR<DNODE> before = new DNODE;
    EXPECT_FALSE(before->GetLook()) << "no style document open";
    {
        // The style document is open from its construction to the end of this block, and the nodes
        // made before and after the block show the difference.
        STYLE_DOC style;
        KPTR<LOOK> styleLook = MakeLook({"face @blue"});
        style.SetLook(styleLook);
        KPTR<DNODE> plain = new DNODE;
        EXPECT_EQ(plain->GetLook(), style.GetLook());  // the style's own copy
        EXPECT_TRUE(style.GetLook()->IsEqual(styleLook));
        // A look passed to the constructor wins over the style's, and the node holds that very
        // object, not a copy.
        KPTR<DNODE> own = new DNODE(KCLASS_RECORD(DNODE), nullptr, mine, nullptr, 1);
        EXPECT_EQ(own->GetLook(), mine.Get());

        b->AssignLook(mine);
        doc.SetCurrentObject(b);
        EXPECT_TRUE(style.GetLook()->IsEqual(styleLook)) << "not the current graphic document";
        SetCurrentKgenDoc(&doc);
        doc.SetCurrentObject(c);
        EXPECT_TRUE(style.GetLook()->IsEqual(styleLook)) << "a layer without a look gives none";
        // The field c was current in between, so b becomes current anew here, this time in the
        // current graphic document, and its look reaches the style.
        doc.SetCurrentObject(b);
        EXPECT_TRUE(style.GetLook()->IsEqual(mine));
        SetCurrentKgenDoc(nullptr);
    }
    KPTR<DNODE> after = new DNODE;
    EXPECT_FALSE(after->GetLook()) << "the style document is gone";
}

TEST_F(SceneLayers, LikenessOfLayers) {
    // Alike looks have alike details in the same order; their colours do not count.
    KPTR<LOOK> red = MakeLook({"face @red", "edge"}), blue = MakeLook({"face @blue", "shadow"});
    a->AssignLook(red);
    b->AssignLook(MakeLook({"face @green", "edge"}));
    c->AssignLook(blue);
    // This is a plain DNODE beside a FIELD, so the class alone already tells the two apart.
    KPTR<DNODE> plain = new DNODE;
    EXPECT_TRUE(a->Equals(a));
    EXPECT_TRUE(a->Equals(b)) << "same class, sizes and alike looks";
    EXPECT_FALSE(a->Equals(c)) << "looks differ";
    EXPECT_FALSE(a->Equals(plain));
    EXPECT_FALSE(a->Equals(nullptr));
    // From 5 to 7 is still 2 wide, and the height is still 1, so only the place differs. The next
    // box keeps the width but is 1.5 high.
    b->SetBox(new FBOX(5, 1, 7, 0));
    EXPECT_TRUE(a->Equals(b)) << "the place does not matter";
    b->SetBox(new FBOX(0, 1.5, 2, 0));
    EXPECT_FALSE(a->Equals(b)) << "the height does";
}

TEST_F(SceneLayers, ADifferentSamePriorityRedrawsTheLayer) {
    // Geometry is brought up to date before the flag and the changed area are cleared, so that
    // what is seen below comes from Apply alone.
    a->UpdateGeometry();
    doc.SetModifiedFlag(FALSE);
    doc.ClearChangedArea();
    // The duplicate equals its source, so applying it back changes nothing until its priority
    // switch is altered.
    KPTR<FIELD> edited = static_cast<FIELD*>(a->Dup());
    a->Apply(edited);
    EXPECT_FALSE(doc.IsModified()) << "same level: nothing to redraw";
    edited->m_samePriority = 1;
    a->Apply(edited);
    EXPECT_TRUE(doc.IsModified());
    // A field without letters: its box in world space; only the letters shown, nothing.
    D4MATRIX world;
    a->GetWorldMatrix(world);
    WRECT box = a->GetBoxRect();
    box.Transform(world);
    EXPECT_TRUE(a->GetBoundsRect().IsEqual(box));
    EXPECT_TRUE(a->GetBoundsRect(0).IsEmpty());
}

TEST_F(SceneLayers, LeavingALayerEndsTheSelectionOnlyInNormalMode) {
    a->m_selected = b->m_selected = TRUE;
    // Writing the flags directly goes past the document's count, which must then be taken again.
    // SetSelected keeps the count by itself.
    doc.RecountSelected();
    doc.m_selectionMode = 1;
    doc.SetCurrentObject(b);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(doc.m_selectedCount, 2);
    // In mode 1 the move from a to b left both selected. In mode 0 the move from b to c clears the
    // whole selection, including a, which was no longer the current layer.
    doc.m_selectionMode = 0;
    doc.SetCurrentObject(c);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(doc.m_selectedCount, 0);
}

TEST_F(SceneLayers, SelectingKeepsTheDocumentsCountAndNeverTheRoot) {
    a->SetSelected(TRUE);
    // Selecting a field that is already selected must not count it again: a twice, b once and the
    // refused root make 2.
    a->SetSelected(TRUE);
    b->SetSelected(TRUE);
    doc.GetRoot()->SetSelected(TRUE);
    EXPECT_EQ(doc.m_selectedCount, 2);
    EXPECT_FALSE(doc.GetRoot()->IsSelected());
    a->SetSelected(FALSE);
    EXPECT_EQ(doc.m_selectedCount, 1);
}

TEST_F(SceneLayers, MarkersFrameSelectedLayersAndHandleTheCurrentOne) {
    MARKER_SET markers;
    // All cases are covered by three fields: a is selected and current and gets handles, b is only
    // selected and gets a frame, c is neither and gets no marker.
    a->m_selected = b->m_selected = TRUE;
    for (FIELD* f : {a.Get(), b.Get(), c.Get()})
        f->BuildMarkers(&markers);
    EXPECT_TRUE(dynamic_cast<MA_HANDLE*>(a->m_marker.Get()));
    auto* marked = dynamic_cast<MA_MARKED*>(b->m_marker.Get());
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->m_layer, 1);
    EXPECT_FALSE(c->m_marker);
    EXPECT_EQ(markers.Count(), 2);

    // Pending text layout drops the handles; they are made anew.
    MARKER* handle = a->m_marker;
    doc.SetLayoutPending();
    // The rebuilt marker goes into a set of its own, apart from the one that received the first
    // handle.
    MARKER_SET fresh;
    a->BuildMarkers(&fresh);
    EXPECT_NE(a->m_marker.Get(), handle);
    EXPECT_TRUE(dynamic_cast<MA_HANDLE*>(a->m_marker.Get()));
    a->ClearMarkers();
    EXPECT_FALSE(a->m_marker);
}

// Roll measures are raster rows worked out from canvas units, so both the raster and the canvas
// are fixed here and restored afterwards. For a canvas six units high, 486 / 6 gives 81 rows to a
// unit.
class SceneRoll : public ::testing::Test {
protected:
    void SetUp() override {
        saved = RASTER::Current();
        savedCanvas = CANVAS::Current();
        RASTER::Current().SetSize(720, 486, 4.0 / 3);
        // The measures are rounded to pixels: a canvas of six units, whatever ran before.
        CANVAS::Current().Set(6, 4.0 / 3);
        SetCurrentKgenDoc(&doc);
    }
    void TearDown() override {
        RASTER::Current() = saved;
        CANVAS::Current() = savedCanvas;
        // Fixture members are destroyed after TearDown, so the pointer to the document has to be
        // cleared while the document still exists.
        SetCurrentKgenDoc(nullptr);
    }
    // Only the tree keeps hold of the new field, so the returned pointer is good for as long as
    // the field stays in the document.
    FIELD* AddField(double top, double bottom) {
        auto* f = new FIELD;
        f->SetBox(new FBOX(-1, top, 1, bottom));
        doc.GetRoot()->AddLastChild(f);
        return f;
    }
    // Rows of the output raster per canvas unit.
    static double Scale() { return 486 / (CANVAS::Current().top - CANVAS::Current().bottom); }
    RASTER saved;
    CANVAS savedCanvas;
    KGEN_DOC doc;
};

TEST_F(SceneRoll, ARollMeasuresItsFields) {
    // This flag makes the document a roll, measured from its fields. Left unset, the document is a
    // crawl and its extent is the raster width.
    doc.m_scrollFlags = 1;
    FIELD* f = AddField(1, -1);
    // Three rows, with the first baseline at 0.5 and the last at -0.5 in canvas units.
    f->SetRowLayout(3, 0.5, -0.5);
    ROLLINFO* info = doc.GetRollInfo();
    const double top = CANVAS::Current().top;
    // The box runs from 1 down to -1, so the extent is two units. Adding 0.5 before the cut to an
    // integer rounds to the nearest row; at 81 rows to a unit this is 162.
    EXPECT_EQ(info->GetExtent(), static_cast<int>(2 * Scale() + 0.5));
    EXPECT_EQ(info->GetRowCount(), 3);
    // Baselines are counted downwards from the top of the canvas. With the top at 3 and 81 rows to
    // a unit, the first lies at 2.5 units, 202.5 rows, and rounds to 203.
    EXPECT_EQ(info->GetFirstBaseline(), static_cast<int>((top - 0.5) * Scale() + 0.5));
    EXPECT_EQ(info->GetLastBaseline(), static_cast<int>((top + 0.5) * Scale() + 0.5));
    EXPECT_EQ(info->GetOffset(), 0);
    EXPECT_EQ(info->GetEndExtent(), info->GetExtent());
    const int first = info->GetExtent();

    // An edit marks the document modified, which makes the measure stale.
    AddField(-1, -2);
    // The first field now reaches up to 1.5 and the second down to -2, which gives the 3.5 units
    // expected below.
    f->Translate(0, 0.5, 0, 1);
    EXPECT_EQ(info->GetExtent(), static_cast<int>(3.5 * Scale() + 0.5));
    EXPECT_EQ(info->GetStartExtent(), info->GetExtent()) << "the current document measures its start again";
    EXPECT_NE(info->GetExtent(), first);
    // Two fields: no rows.
    EXPECT_EQ(info->GetRowCount(), 0);
    EXPECT_EQ(info->GetFirstBaseline(), 0);
    EXPECT_EQ(info->GetLastBaseline(), -1);
}

TEST_F(SceneRoll, TheDocumentBodyKeepsTheMeasure) {
    AddField(1, -1);
    for (int fullSave : {1, 0}) {
        SCOPED_TRACE(fullSave);
        // The measure is made stale before each save, so the computed state read back tells
        // whether the save itself measured.
        ROLLINFO::Reset(doc.GetRollInfo());
        MEMFILE file;
        file.SetFullSave(fullSave);
        {
            ARCHIVE ar(&doc, &file, CArchive::store, 512);
            doc.Serialize(ar);
            ar.Close();
        }
        file.SeekToBegin();
        KGEN_DOC back;
        ARCHIVE ar(&back, &file, CArchive::load, 512);
        back.Serialize(ar);
        ar.Close();
        // A full save measures before writing and loads as computed; a memory copy loads as stale
        // and still answers 720 when asked.
        EXPECT_EQ(back.GetRollInfo()->IsComputed(), fullSave);
        EXPECT_EQ(back.GetRollInfo()->GetExtent(), 720) << "a crawl spans the raster";
        EXPECT_EQ(CountLayers(&back), 1);
    }
}

TEST(SceneTree, FilesCarryDefaultsAndMemoryCopiesCarrySelection) {
    KGEN_DOC doc;
    KPTR<FIELD> layer = new FIELD;
    doc.GetRoot()->AddLastChild(layer);
    // The node has a look but neither box nor transform, which is what tells the two forms apart:
    // the file gets a default box and an identity transform, the memory copy gets nothing in their
    // place.
    KPTR<DNODE> node = new DNODE(KCLASS_RECORD(DNODE), nullptr, MakeLook({"face @red", "underline", "shadow"}), nullptr, 1);
    layer->AddLastChild(node);
    node->m_selected = TRUE;
    // The selected flag was set directly, so the document's count is brought up to date before the
    // copies are made and compared.
    doc.RecountSelected();
    doc.SetCurrentObject(node);
    doc.NumberNodes();

    const std::string path = "C:\\scene_tree_test.ttl";
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The block closes the file once it is written, before the same path is opened for
        // reading.
        doc.WriteArchive(&file);
    }
    KGEN_DOC fromFile;
    {
        CFile file(path.c_str(), CFile::modeRead);
        ARCHIVE ar(&fromFile, &file, CArchive::load, 512);
        fromFile.Serialize(ar);
        ar.Close();
    }
    // The file is removed before the checks, so a failed assertion does not leave it behind.
    CFile::Remove(path.c_str());
    auto* loaded = static_cast<DNODE*>(GetFirstLayer(&fromFile)->GetFirstChild());
    ASSERT_TRUE(loaded);
    // FALSE asks only for a box the node itself holds. The same call on the node in memory gives
    // null further down, so this box came from the file.
    ASSERT_TRUE(loaded->GetBox(FALSE));
    EXPECT_TRUE(loaded->GetBox(FALSE)->m_box.IsEqual(DefaultNodeBox()->m_box));
    ASSERT_TRUE(loaded->GetTform(FALSE));
    EXPECT_TRUE(loaded->GetTform(FALSE)->IsIdentity());
    EXPECT_TRUE(loaded->GetLook() && loaded->GetLook()->IsEqual(node->GetLook()));
    EXPECT_FALSE(loaded->IsSelected());
    EXPECT_EQ(fromFile.m_selectedCount, 0);
    // A file keeps no current object: the title's field is the current field, its cursor at its
    // start, and the root stays current.
    EXPECT_EQ(fromFile.GetCurrentField(0), GetFirstLayer(&fromFile));
    EXPECT_EQ(fromFile.GetCurrentObject(), fromFile.GetRoot());
    EXPECT_EQ(loaded->GetDoc(), &fromFile);
    // The tree in memory still has no defaults of its own.
    EXPECT_FALSE(node->GetBox(FALSE));
    EXPECT_FALSE(node->GetTform(FALSE));

    KGEN_DOC copy;
    LoadMemoryCopy(doc, copy);
    auto* copied = static_cast<DNODE*>(GetFirstLayer(&copy)->GetFirstChild());
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->GetBox(FALSE));
    EXPECT_FALSE(copied->GetTform(FALSE));
    EXPECT_TRUE(copied->IsSelected());
    EXPECT_EQ(copied->m_number, 2u);
    EXPECT_EQ(copied->m_relation, 'd');
    // The current object comes back as the copy's own node, not as a pointer to the node in the
    // source document.
    EXPECT_EQ(copy.GetCurrentObject(), copied);
    EXPECT_EQ(copy.m_selectedCount, 1);
}

TEST(SceneTree, StoredBytesOfANodeInAMemoryCopy) {
    // With no box, look, transform or glyph, all four are stored as null objects of two bytes
    // each, which keeps the byte list short and free of nested objects.
    KPTR<DNODE> node = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    node->m_selected = TRUE;
    node->m_number = 7;
    node->m_relation = 'r';
    std::vector<BYTE> bytes = MemoryCopyBytes(node);
    // The groups add up to 11 + 2 + 4 + 8 + 1 + 9 = 35 bytes. A change in what a node stores or in
    // its order has to be followed here, and in the offset that the next test computes.
    const std::vector<BYTE> expected = {
        0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'D', 'N', 'O', 'D', 'E',  // new class DNODE, schema 1
        0x01, 0x00,                                                   // node schema
        0x01, 0x00, 0x00, 0x00,                                       // tree schema, no children
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,               // box, look, transform, glyph
        0x01,                                                         // show
        0x01, 0x07, 0x00, 0x00, 0x00, 'r', 0x00, 0x00, 0x00};         // selected, number, relation
    EXPECT_EQ(bytes, expected);
}

TEST(SceneTree, ATreeNodeReadAsALookFailsTheLoadAndHoldsNothing) {
    // A node whose look is stored as a back reference to the node itself.
    KPTR<DNODE> node = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    std::vector<BYTE> bytes = MemoryCopyBytes(node);
    // The look's null object (after the class, both schemas, the end of children and the box)
    // becomes a reference to the node (index 2: the class took index 1).
    const size_t look = 11 + 2 + 4 + 2;
    // The offset comes to 19. The check makes sure that a null object is still stored there before
    // the byte is overwritten, since a shifted layout would damage some other value.
    ASSERT_EQ(bytes[look], 0);
    bytes[look] = 2;
    MEMFILE bad;
    bad.SetFullSave(0);
    bad.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    bad.SeekToBegin();
    KPTR<DNODE> back;
    // The text stays empty if the load succeeds or fails for another cause, so the comparison
    // below accepts only a bad class.
    CString text;
    try {
        CArchive ar(&bad, CArchive::load);
        back.Serialize(ar);
    } catch (CArchiveException* e) {
        if (e->m_cause == CArchiveException::badClass)
            text = "bad class";
        // Library exceptions are caught by pointer, and the handler has to release them with
        // Delete.
        e->Delete();
    }
    // Only a look is taken where the look belongs.
    EXPECT_EQ(text, "bad class");
    EXPECT_FALSE(back);
    clear_reference_list();
}

// A glyph description that an archive can create by itself: loading needs a constructor without
// arguments, so this one fills in those of its base. It also carries the base's class record.
class TEST_NODE_GLYPH : public DNODE_GLYPH_DESC {
    DECLARE_SERIAL(TEST_NODE_GLYPH)
public:
    TEST_NODE_GLYPH() : DNODE_GLYPH_DESC(KCLASS_RECORD(DNODE_GLYPH_DESC), nullptr, D4MATRIX(), RASTER(), 0) {}
};
IMPLEMENT_SERIAL(TEST_NODE_GLYPH, DNODE_GLYPH_DESC, 1)

TEST(SceneTree, NodeGlyphsGoWithTheDocumentByBackgroundMode) {
    register_kclass(KCLASS_RECORD(DNODE_GLYPH_DESC));
    // Mode 0 keeps the glyph, modes 1 and 3 drop it, and in mode 2 its source decides: the one
    // from a .ttl file is kept, the one from a .sty file is not.
    struct Case {
        int mode;
        const char* source;
        bool kept;
    } cases[] = {{0, "", true}, {1, "", false}, {2, "c:\\titles\\look.ttl", true},
                 {2, "c:\\styles\\look.sty", false}, {3, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        KGEN_DOC doc;
        doc.m_backgroundMode = c.mode;
        KPTR<DNODE> node = new DNODE;
        doc.GetRoot()->AddLastChild(node);
        KPTR<TEST_NODE_GLYPH> glyph = new TEST_NODE_GLYPH;
        glyph->m_sourcePath = c.source;
        glyph->m_sourceOffset = *c.source ? 100 : 0;
        node->SetGlyph(glyph);
        EXPECT_EQ(node->SavesGlyph(), c.kept);

        KGEN_DOC back;
        LoadMemoryCopy(doc, back);
        auto* loaded = static_cast<DNODE*>(back.GetRoot()->GetFirstChild());
        ASSERT_TRUE(loaded);
        // SavesGlyph above only gives the decision. Finding the glyph in the reloaded document, or
        // not, shows that storing follows it.
        EXPECT_EQ(loaded->GetGlyphDesc() != nullptr, c.kept);
    }
    // Without a document nothing is kept.
    KPTR<DNODE> loose = new DNODE;
    loose->SetGlyph(new TEST_NODE_GLYPH);
    EXPECT_FALSE(loose->SavesGlyph());
}

TEST(SceneTree, ChangesAndDetachingReachTheDocument) {
    KGEN_DOC doc;
    KPTR<DNODE> node = new DNODE(KCLASS_RECORD(DNODE), new FBOX(0, 1, 1, 0), nullptr, 1);
    doc.GetRoot()->AddLastChild(node);
    // The flag is cleared after the node has joined the tree, so only the move that follows can
    // set it.
    doc.SetModifiedFlag(FALSE);
    node->Translate(1, 0, 0, 1);
    EXPECT_TRUE(doc.IsModified());

    node->SetGlyph(new TEST_NODE_GLYPH);
    KPTR<DNODE> child = new DNODE;
    node->AddLastChild(child);
    child->SetGlyph(new TEST_NODE_GLYPH);
    // Detaching with 1 drops the glyphs of the whole branch and cuts the node from its parent. The
    // two pointers held here keep both nodes alive for the checks.
    node->DetachFromDoc(1);
    EXPECT_FALSE(node->GetGlyphDesc());
    EXPECT_FALSE(child->GetGlyphDesc());
    EXPECT_FALSE(node->GetParent());
    // Without a document nothing is marked.
    node->Invalidate();
    node->Changed();
}

// The recorder's callback captures nothing, so the texts it receives are collected in a list at
// namespace scope, emptied before each test.
std::vector<std::string> g_recorded;

class MacroHooks : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorded.clear();
        set_macro_recorder(TRUE, [](const char* text) { g_recorded.emplace_back(text); });
    }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        // Suspension is a switch apart from the recorder itself, so both are put back in case a
        // test stops while recording is suspended.
        SuspendRecording(FALSE);
    }
};

TEST_F(MacroHooks, OnlyWhatTheUserRunsIsRecorded) {
    RecordCommandText("typed", 1, 1);
    // The pushed frame makes the code below look as if a macro were running. Ordinary texts are
    // then refused, while a second argument of 0 puts the text through all the same.
    KFRAME* macro = kframe_push();
    macro->m_kind = KFK_MACRO;
    macro->m_command = FindCommandByName("node");
    EXPECT_FALSE(IsRecording());
    EXPECT_FALSE(CanRecordNow());
    RecordCommandText("from a macro", 1, 1);
    RecordCommandText("forced", 0, 1);
    // The frame has to be dropped before the next part, or the texts there would still count as
    // coming from a macro.
    kframe_drop();

    // The call returns the earlier state, and handing that back later, in place of a plain FALSE,
    // leaves an outer suspension in force.
    const BOOL before = SuspendRecording(TRUE);
    EXPECT_FALSE(before);
    EXPECT_TRUE(IsRecordingSuspended());
    RecordCommandText("held back", 1, 1);
    EXPECT_FALSE(CanRecordNow());
    SuspendRecording(before);
    RecordCommandText("again", 1, 1);
    // An empty text is never inserted, not even when forced.
    RecordCommandText("", 0, 1);
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"typed", "forced", "again"}));

    // Whether a command could be recorded does not ask the recorder switch.
    set_macro_recorder(FALSE, nullptr);
    EXPECT_FALSE(IsRecording());
    // With the recorder off this is still true, because no macro frame is on the stack and
    // recording is not suspended.
    EXPECT_TRUE(CanRecordNow());
    EXPECT_TRUE(FindCommandByName("node"));
    EXPECT_FALSE(FindCommandByName("no_such_command"));
    EXPECT_FALSE(GetMacroEditDoc());
}

}  // namespace
