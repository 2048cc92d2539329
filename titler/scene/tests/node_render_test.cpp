// What the renderer asks of display nodes: bounds grown by a look's details, the stamped caches of
// matrices and screen rectangles, sub-pixel placement, hits, shader rules, glyph descriptions and
// their time-sliced render state.
#include <afxdc.h>
#include <gtest/gtest.h>
#include <kavlo/HeldClock.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/GLYPH_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "look_kit.h"
#include "plat/Clock.h"
#include "render/CANVAS.h"
#include "render/CLIP_SHDR.h"
#include "render/GLYPH_MGR.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/VIDEO_SHDR.h"
#include "scene/DNODE.h"
#include "scene/DNODE_GLYPH_DESC.h"
#include "scene/DNODE_RENDER.h"
#include "app/PREFERENCE.h"
#include "imaging/FBUF.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FIELD.h"
#include "scene/NODE_BOUNDS.h"
#include "scene/SHADOW.h"
#include "scene/RECTANGLE.h"
#include "scene/LETTER.h"
#include "scene/UNDERLINE.h"

namespace {

WRECT Rect(double l, double t, double r, double b) {
    WRECT w;
    w.Set(l, t, r, b);
    return w;
}

void ExpectRect(const WRECT& got, const WRECT& want) {
    EXPECT_NEAR(got.left, want.left, 1e-9);
    EXPECT_NEAR(got.top, want.top, 1e-9);
    EXPECT_NEAR(got.right, want.right, 1e-9);
    EXPECT_NEAR(got.bottom, want.bottom, 1e-9);
}

// A node with an outline, as letters and shapes have; its em box is (0, 1, 1, 0) and its metrics
// are the display node's own (underline 0.1 em thick at -0.1, cap height and descent 0).
class OUTLINED : public DNODE {
public:
    OUTLINED() : DNODE(KCLASS_RECORD(DNODE), new FBOX(0, 1, 1, 0), nullptr, 1) {}
    POLYDATA* BuildOutline() override {
        auto* p = new POLYDATA;
        p->AppendPoint(PT_MOVETO, 0, 0);
        p->AppendPoint(PT_LINETO, 2048, 0);
        p->AppendPoint(PT_LINETO | PT_CLOSEFIGURE, 2048, 2048);
        return p;
    }
    BOOL IsTexturedShape() const override { return textured; }
    bool textured = false;
};

// The default underline on such a node: 204 units thick around -204, 2129 long, its origin 40.5.
const WRECT kUnderline = Rect(-40.5 / 2048, -102.0 / 2048, 2088.5 / 2048, -306.0 / 2048);
// The default frame: from -1433 to 1433, 2539 long, its origin 245.
const WRECT kNodeRenderFrame = Rect(-245.0 / 2048, 1433.0 / 2048, 2294.0 / 2048, -1433.0 / 2048);

TEST(NodeBounds, EachKindGrowsTheBoxAsItsRulesSay) {
    const WRECT face = Rect(0, 1, 1, 0);
    WRECT faceAndUnderline = face;
    faceAndUnderline.Union(kUnderline);
    const double diagonal = 0.1 * std::sqrt(0.5);
    struct Case {
        const char* name;
        std::vector<const char*> details;
        WRECT all;      // in all directions, as the node's own bounds
        WRECT dropped;  // shadows only where they fall
        WRECT exported;
    } cases[] = {
        {"one face", {"face"}, face, face, face},
        {"blur 10 grows by 0.12 em, the shape handed on does not grow",
         {"face blur=10"}, Rect(-0.12, 1.12, 1.12, -0.12), Rect(-0.12, 1.12, 1.12, -0.12), face},
        {"an underline under the face", {"face", "underline"}, faceAndUnderline, faceAndUnderline,
         faceAndUnderline},
        {"a frame reaches the cap height and the descent", {"frame"}, kNodeRenderFrame, kNodeRenderFrame, kNodeRenderFrame},
        {"face, underline and shadow",
         {"face", "underline", "shadow"},
         Rect(faceAndUnderline.left - 0.1, 1.1, faceAndUnderline.right + 0.1, faceAndUnderline.bottom - 0.1),
         Rect(faceAndUnderline.left, 1, faceAndUnderline.right + diagonal, faceAndUnderline.bottom - diagonal),
         Rect(faceAndUnderline.left, 1, faceAndUnderline.right + diagonal, faceAndUnderline.bottom - diagonal)},
        {"a deep shadow joins its shape", {"face", "shadow type=deep direction=90"},
         Rect(-0.1, 1.1, 1.1, -0.1), Rect(0, 1, 1.1, 0), Rect(0, 1, 1.1, 0)},
        {"a hidden underline exports but adds nothing", {"face", "underline -hide"}, face, face,
         faceAndUnderline},
        {"an outer edge of size 4 grows its import by 0.04 em", {"face", "edge type=outer"},
         Rect(-0.04, 1.04, 1.04, -0.04), Rect(-0.04, 1.04, 1.04, -0.04), Rect(-0.04, 1.04, 1.04, -0.04)},
        {"an inner edge leaves the box as the detail before left it", {"underline", "edge type=inner"},
         kUnderline, kUnderline, kUnderline},
        {"an edge around a missing underline is measured around a default face",
         {"edge import=underline export=previous"}, Rect(-0.04, 1.04, 1.04, -0.04),
         Rect(-0.04, 1.04, 1.04, -0.04), face},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPTR<OUTLINED> node = new OUTLINED;
        KPTR<LOOK> look = new LOOK;
        for (const char* text : c.details) {
            KPTR<DETAIL> detail = MakeDetail(text);
            ASSERT_TRUE(detail) << text;
            look->AddDetail(detail);
        }
        node->AssignLook(look);
        node->UpdateBounds();
        ExpectRect(node->GetBounds(), c.all);
        NODE_BOUNDS bounds(node, 0, nullptr);
        ExpectRect(bounds.Compute(node, 0, nullptr, 0, nullptr), c.dropped);
        ExpectRect(bounds.exported_box, c.exported);
    }
    // Without its offset a drop shadow lies on its shape.
    KPTR<OUTLINED> node = new OUTLINED;
    node->AssignLook(MakeLook({"face", "shadow export=previous"}));
    NODE_BOUNDS bounds(node, 0, nullptr);
    ExpectRect(bounds.Compute(node, 0, nullptr, 0, &bounds), face);
}

TEST(NodeBounds, OneDetailAndNodesWithoutOutline) {
    KPTR<OUTLINED> node = new OUTLINED;
    KPTR<LOOK> look = MakeLook({"face", "underline @red blur=5", "shadow"});
    node->AssignLook(look);
    NODE_BOUNDS bounds(node, 0, nullptr);

    // A detail alike in class, priority and shader answers that detail's own grown box.
    KPTR<DETAIL> alike = MakeDetail("underline @red height=300");
    WRECT grown = kUnderline;
    grown.Inflate(0.06, 0.06);
    ExpectRect(bounds.Compute(node, 0, alike, 1, nullptr), grown);
    DQUAD quad;
    node->Translate(2, 3, 0, 1);
    node->UpdateGeometry();
    node->GetDetailQuad(alike, quad);
    WRECT placed;
    quad.GetBounds(placed);
    ExpectRect(placed, Rect(grown.left + 2 - 0.015, grown.top + 3 + 0.015, grown.right + 2 + 0.015,
                            grown.bottom + 3 - 0.015));
    // Another colour, priority or kind is not in the look: nothing is measured.
    for (const char* stranger : {"underline @blue", "underline @red priority=21", "frame @red priority=20"})
        EXPECT_TRUE(bounds.Compute(node, 0, MakeDetail(stranger), 1, nullptr).IsEmpty()) << stranger;

    // A plain node has no outline: nothing to measure.
    KPTR<DNODE> plain = new DNODE;
    plain->AssignLook(look);
    EXPECT_TRUE(bounds.Compute(plain, 0, nullptr, 1, nullptr).IsEmpty());
}

TEST(NodeBounds, TheAbstractDetailMeasuresNothing) {
    // A detail class the look does not know leaves the record as it is.
    class ODD : public DETAIL {
    public:
        ODD() : DETAIL(KCLASS_RECORD(DETAIL), nullptr, 10, 1) {}
    };
    KPTR<OUTLINED> node = new OUTLINED;
    KPTR<LOOK> look = MakeLook({"face"});
    look->AddDetail(new ODD);
    node->AssignLook(look);
    node->UpdateBounds();
    ExpectRect(node->GetBounds(), Rect(0, 1, 1, 0));
}

TEST(NodeRender, LocalAndWorldMatricesFollowTheirSources) {
    KPTR<DNODE> parent = new DNODE, child = new DNODE;
    parent->AddLastChild(child);
    EXPECT_TRUE(child->GetMatrix().IsIdentity());
    parent->Translate(1, 0, 0, 1);
    child->Translate(0, 2, 0, 1);
    parent->UpdateGeometry();
    child->UpdateGeometry();
    EXPECT_DOUBLE_EQ(child->GetCachedWorldMatrix().m30, 1);
    EXPECT_DOUBLE_EQ(child->GetCachedWorldMatrix().m31, 2);

    // An edit of the parent reaches the child's world matrix on the next pass.
    parent->Translate(4, 0, 0, 1);
    parent->UpdateGeometry();
    child->UpdateGeometry();
    EXPECT_DOUBLE_EQ(child->GetCachedWorldMatrix().m30, 5);

    // A transform put back in place of a newer one (as undo does) is not hidden by the cache.
    KPTR<TFORM> old = TFORM::Clone(child->GetTform(FALSE));
    child->Translate(7, 0, 0, 1);
    EXPECT_DOUBLE_EQ(child->GetMatrix().m30, 7);
    child->SetTform(old);
    EXPECT_DOUBLE_EQ(child->GetMatrix().m30, 0);
    child->SetTform(nullptr);
    EXPECT_TRUE(child->GetMatrix().IsIdentity());
}

TEST(NodeRender, ScreenRectangleIsTheBoundsInWorldSpaceWidenedForSlantedNodes) {
    KGEN_DOC doc;
    KPTR<OUTLINED> node = new OUTLINED;
    node->SetBox(new FBOX(0, 1, 2, 0));
    node->AssignLook(MakeLook({"face"}));
    doc.GetRoot()->AddLastChild(node);
    node->Translate(3, 1, 0, 1);
    node->UpdateGeometry();
    ExpectRect(node->GetScreenRect(), Rect(3, 2, 5, 1));
    ExpectRect(doc.GetChangedArea(), Rect(3, 2, 5, 1));

    // A new look is measured again.
    node->AssignLook(MakeLook({"face blur=10"}));
    node->UpdateGeometry();
    ExpectRect(node->GetScreenRect(), Rect(2.88, 2.12, 5.12, 0.88));
    node->AssignLook(MakeLook({"face"}));
    node->UpdateGeometry();

    // Skewed, the axes lean together and the rectangle widens by 1 / sine.
    doc.ClearChangedArea();
    node->SkewTform(30, 0, 0, 0, 0, 0, 1);
    node->UpdateGeometry();
    WRECT plain = Rect(0, 1, 2, 0);
    plain.Transform(node->GetCachedWorldMatrix());
    const double f = 1 / node->GetCachedWorldMatrix().AxisSine();
    const double grow = (plain.right - plain.left) * (f - 1) * 0.5;
    ExpectRect(node->GetScreenRect(), Rect(plain.left - grow, plain.top, plain.right + grow, plain.bottom));
    // The old place and the new one are both redrawn.
    EXPECT_LE(doc.GetChangedArea().left, std::min(3.0, plain.left - grow) + 1e-9);
    EXPECT_GE(doc.GetChangedArea().right, plain.right + grow - 1e-9);
}

TEST(NodeRender, AnUnchangedTreeRecomputesNothing) {
    KGEN_DOC doc;
    std::vector<KPTR<OUTLINED>> nodes;
    KPTR<LOOK> shared = MakeLook({"face"});
    DNODE* parent = doc.GetRoot();
    for (int i = 0; i < 20; i++) {
        nodes.push_back(new OUTLINED);
        nodes.back()->AssignLook(shared);
        nodes.back()->Translate(0.1, 0, 0, 1);
        parent->AddLastChild(nodes.back());
        parent = nodes.back();
    }
    auto pass = [&] {
        for (KNODE* n = doc.GetRoot(); n; n = n->Step('n', FALSE))
            static_cast<DNODE*>(n)->UpdateGeometry();
    };
    pass();
    doc.ClearChangedArea();
    pass();
    EXPECT_TRUE(doc.GetChangedArea().IsEmpty()) << "nothing was placed anew";
    // An edit high in the tree moves everything below it, and nothing above.
    nodes[10]->Translate(1, 0, 0, 1);
    pass();
    EXPECT_DOUBLE_EQ(nodes[19]->GetScreenRect().left, 2 + 0.1 * 20 - 1);
    EXPECT_DOUBLE_EQ(nodes[9]->GetScreenRect().left, 0.1 * 10);
    EXPECT_NEAR(doc.GetChangedArea().left, 0.1 * 11, 1e-9);
}

TEST(NodeRender, AWholePixelMoveKeepsTheSubPixelRemainder) {
    KGEN_RENDERER renderer;
    KPTR<DNODE> node = new DNODE;
    node->Rotate(K_NOVAL_REAL, K_NOVAL_REAL, 10, 0);
    node->Translate(3.3, 0.7, 0, 0);
    node->UpdateGeometry();
    const D4MATRIX before = node->GetDeviceMatrix(&renderer);
    const int x = node->GetPixelX(), y = node->GetPixelY();
    // The title placed one pixel right and two down on the raster.
    D4MATRIX shifted;
    shifted.SetTranslation(1, 2, 0);
    renderer.SetMatrix(shifted);
    const D4MATRIX after = node->GetDeviceMatrix(&renderer);
    EXPECT_EQ(node->GetPixelX(), x + 1);
    EXPECT_EQ(node->GetPixelY(), y + 2);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(after.Term(i), before.Term(i), 1e-12) << "the same glyph serves: term " << i;
}
TEST(NodeRender, DeviceMatrixPlacesGlyphsAtWholePixelsWithARoundedRemainder) {
    KGEN_RENDERER renderer;
    struct Case {
        double tx;
        double rz;
        int pixel;
    } cases[] = {{10.3, 0, 10}, {10.6, 0, 11}, {-2.3, 0, -2}, {-2.7, 0, -3}, {10.3, 30, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tx);
        KPTR<DNODE> node = new DNODE;
        node->Translate(c.tx, 0, 0, 0);
        if (c.rz)
            node->Rotate(K_NOVAL_REAL, K_NOVAL_REAL, c.rz, 0);
        node->UpdateGeometry();
        const double t = node->GetCachedWorldMatrix().m30;
        const D4MATRIX& device = node->GetDeviceMatrix(&renderer);
        if (!c.rz) {
            EXPECT_EQ(node->GetPixelX(), c.pixel);
            // Resolution 1: whole pixels only.
            EXPECT_EQ(device.m30, 0.0);
        } else {
            // Rotated: 1/64 pixel steps, halves away from zero.
            const double g = t >= 0 ? t + 1.0 / 128 : t - 1.0 / 128;
            EXPECT_EQ(node->GetPixelX(), static_cast<int>(g));
            EXPECT_DOUBLE_EQ(device.m30, std::trunc(64 * (g - static_cast<int>(g))) / 64);
        }
    }
    // Cached per renderer until the renderer's matrix or the node's world matrix changes.
    KPTR<DNODE> node = new DNODE;
    node->Translate(2, 0, 0, 0);
    node->UpdateGeometry();
    node->GetDeviceMatrix(&renderer);
    D4MATRIX twice;
    twice.SetScale(2, 2, 1);
    renderer.SetMatrix(twice);
    node->GetDeviceMatrix(&renderer);
    EXPECT_EQ(node->GetPixelX(), 4);
}

TEST(NodeRender, HitsCountTheLeftEdgeAndNeverTheRoot) {
    KGEN_DOC doc;
    KPTR<DNODE> node = new DNODE(KCLASS_RECORD(DNODE), new FBOX(0, 1, 2, 0), nullptr, 1);
    doc.GetRoot()->AddLastChild(node);
    doc.GetRoot()->Translate(1, 0, 0, 1);
    struct Case {
        double x, y;
        int hit;
    } cases[] = {{1.5, 0.5, 1}, {1, 0.5, 1}, {3, 0.5, 0}, {5, 5, 0}, {0.5, 0.5, 0}};
    for (const Case& c : cases) {
        double distance = -1;
        EXPECT_EQ(node->HitDistance(D2POINT{c.x, c.y}, &distance), c.hit) << c.x << "," << c.y;
        EXPECT_NEAR(distance, std::hypot(c.x - 2, c.y - 0.5), 1e-12);
    }
    double distance = 0;
    const CANVAS& canvas = CANVAS::Current();
    EXPECT_EQ(doc.GetRoot()->HitDistance(D2POINT{0, 0}, &distance), 0);
    EXPECT_EQ(distance, (canvas.top - canvas.bottom) * 1000);
}


TEST(NodeRender, ShaderRulesKeepClipAndVideoShadersApart) {
    KGEN_DOC doc;
    KPTR<DNODE> node = new DNODE, other = new LETTER('a', nullptr, nullptr, 0, 0, 1);
    KPTR<FIELD> field = new FIELD;
    for (DNODE* n : {node.Get(), other.Get(), static_cast<DNODE*>(field.Get())})
        doc.GetRoot()->AddLastChild(n);
    // The other node's look: a face, and an edge painted with the shader of the case.
    auto lookWith = [](SHADER* shader) {
        KPTR<LOOK> look = MakeLook({"face"});
        look->AddDetail(new EDGE(shader, 0, 1, 1, 4, 0, 30, 0, 1));
        return look;
    };
    struct Case {
        SHADER* shader;
        DNODE* asking;
        BOOL videoAnswer;
        const char* videoText;
        BOOL clipAnswer;
        const char* clipText;
    } cases[] = {
        {new KCOLOR(rgba_red), node, 1, "", 1, ""},
        {new CLIP_SHDR, node, 0, "Clip shader in use. Can't use video shader.", 0, "CAP shader already being used."},
        {new VIDEO_SHDR, node, 1, "", 0, "Video shader in use. Can't use CAP shader."},
        {new KCOLOR(rgba_red), field, 0, "Can't use video shader on a FIELD.", 0, "Can't use CAP shader on a FIELD."},
        {new KCOLOR(rgba_red), doc.GetRoot(), 0, "Can't use video shader on a FIELD.", 0,
         "Can't use CAP shader on a FIELD."},
    };
    for (const Case& c : cases) {
        KPTR<SHADER> held = c.shader;
        other->AssignLook(lookWith(c.shader));
        StatusStore("");
        EXPECT_EQ(c.asking->CanUseVideoShader(&doc, FALSE), c.videoAnswer);
        EXPECT_STREQ(StatusBuffer(), c.videoText);
        StatusStore("");
        EXPECT_EQ(c.asking->CanUseClipShader(&doc, FALSE), c.clipAnswer);
        EXPECT_STREQ(StatusBuffer(), c.clipText);
        // Quiet checks answer alike and say nothing.
        StatusStore("");
        EXPECT_EQ(c.asking->CanUseClipShader(&doc, TRUE), c.clipAnswer);
        EXPECT_STREQ(StatusBuffer(), "");
    }
    // The node's own shaders never count against it, nor does a field's look, which only follows
    // its letters.
    KPTR<SHADER> clip = new CLIP_SHDR;
    other->AssignLook(lookWith(clip));
    EXPECT_TRUE(other->CanUseClipShader(&doc, TRUE));
    other->AssignLook(MakeLook({"face"}));
    field->AssignLook(lookWith(clip));
    EXPECT_TRUE(node->CanUseClipShader(&doc, TRUE));
    other->AssignLook(lookWith(clip));
    // A refused look is repaired by putting black in place of the shader.
    KPTR<LOOK> refused = lookWith(clip);
    refused->ResetClipShaders();
    EXPECT_FALSE(refused->FindClipShader());
    auto* black = dynamic_cast<KCOLOR*>(refused->GetDetail(1)->GetShader());
    ASSERT_TRUE(black);
    EXPECT_EQ(black->GetRgba().Value(), rgba_black.Value());
    EXPECT_TRUE(dynamic_cast<CLIP_SHDR*>(other->GetLook()->GetDetail(1)->GetShader())) << "its own look";
}

TEST(NodeRender, OnlyWordLettersAndShapesHoldTheClipOrVideoShaderOfADocument) {
    KGEN_DOC doc;
    KPTR<DNODE> asking = new DNODE;
    doc.GetRoot()->AddLastChild(asking);
    KPTR<SHADER> clip = new CLIP_SHDR, video = new VIDEO_SHDR;
    auto lookWith = [](SHADER* shader) {
        KPTR<LOOK> look = MakeLook({"face"});
        look->AddDetail(new EDGE(shader, 0, 1, 1, 4, 0, 30, 0, 1));
        return look;
    };
    struct Case {
        const char* what;
        KPTR<DNODE> holder;
        BOOL counts;
    } cases[] = {
        {"a word letter", new LETTER('W', nullptr, nullptr, 0, 0, 1), TRUE},
        {"a space", new LETTER(' ', nullptr, nullptr, 0, 0, 1), TRUE},
        {"a tab", new LETTER(9, nullptr, nullptr, 0, 0, 1), FALSE},
        {"a rectangle", new RECTANGLE, TRUE},
        {"a node of no painting kind", new DNODE, FALSE},
    };
    for (Case& c : cases) {
        doc.GetRoot()->AddLastChild(c.holder);
        c.holder->AssignLook(lookWith(clip));
        EXPECT_EQ(KGEN_DOC::UsesClipShader(&doc, asking), c.counts) << c.what;
        EXPECT_FALSE(KGEN_DOC::UsesVideoShader(&doc, asking)) << c.what;
        EXPECT_FALSE(KGEN_DOC::UsesClipShader(&doc, c.holder)) << c.what << ": its own look";
        c.holder->AssignLook(lookWith(video));
        EXPECT_EQ(KGEN_DOC::UsesVideoShader(&doc, asking), c.counts) << c.what;
        EXPECT_FALSE(KGEN_DOC::UsesClipShader(&doc, asking)) << c.what;
        c.holder->Detach();
    }
}

TEST(NodeRender, ShadersArePreparedAndPaintedForTheDetailsThatShow) {
    NOTING_SHADER::prepared.clear();
    NOTING_SHADER::painted.clear();
    KGEN_RENDERER renderer;
    renderer.m_noTexture = 1;
    KPTR<SHADER> a = new NOTING_SHADER, hidden = new NOTING_SHADER, texture = new NOTING_TEXTURE;
    KPTR<DNODE> node = new DNODE;
    KPTR<LOOK> look = new LOOK;
    look->AddDetail(new FACE(a, 0, 0, 10, 1));
    look->AddDetail(new FACE(hidden, 0, 1, 11, 1));
    look->AddDetail(new FACE(texture, 0, 0, 12, 1));
    node->AssignLook(look);
    EXPECT_EQ(node->PrepareShaders(&renderer), 3);
    EXPECT_EQ(NOTING_SHADER::prepared, std::vector<const SHADER*>{a.Get()});
    renderer.m_noTexture = 0;
    NOTING_SHADER::prepared.clear();
    node->PrepareShaders(&renderer);
    EXPECT_EQ(NOTING_SHADER::prepared, (std::vector<const SHADER*>{a.Get(), texture.Get()}));

    // A textured look paints every detail, on its own private copy.
    EXPECT_EQ(look->GetFlags() & (LOOK_HAS_TEXTURE | LOOK_HAS_RAMP), LOOK_HAS_TEXTURE);
    node->UpdateDetails();
    EXPECT_EQ(NOTING_SHADER::painted.size(), 3u);
    EXPECT_NE(node->GetLook(), look.Get());
    EXPECT_TRUE(node->GetLook()->IsEqual(look)) << "the same details";
    EXPECT_NE(node->GetLook()->GetDetail(2), look->GetDetail(2)) << "the textured detail is its own";
    // Fields paint nothing here, and a look without ramps or textures never paints.
    NOTING_SHADER::painted.clear();
    KPTR<FIELD> field = new FIELD;
    field->AssignLook(look);
    field->UpdateDetails();
    KPTR<DNODE> plain = new DNODE;
    KPTR<LOOK> flat = new LOOK;
    flat->AddDetail(new FACE(a, 0, 0, 10, 1));
    plain->AssignLook(flat);
    plain->UpdateDetails();
    EXPECT_TRUE(NOTING_SHADER::painted.empty());
    EXPECT_EQ(flat->GetFlags(), 0u);
}

TEST(NodeRender, TexturedShapesAreNeitherRotatedNorSkewed) {
    KPTR<OUTLINED> node = new OUTLINED;
    node->textured = true;
    node->Rotate(0, 0, 30, 0);
    node->SkewTform(10, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(node->GetTform(FALSE));
    node->textured = false;
    node->Rotate(0, 0, 30, 0);
    EXPECT_TRUE(node->GetTform(FALSE));
}

TEST(NodeRender, OutlinesAreFilledInTheLooksColourOnlyUnderADocument) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(64, 64, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    // World (x, y) to view pixels (10 + 40x, 50 - 40y).
    D4MATRIX view;
    view.SetScale(40, -40, 1);
    view.m30 = 10;
    view.m31 = 50;
    KPTR<OUTLINED> node = new OUTLINED;
    // The first shown detail gives the look's colour; a hidden one does not.
    node->AssignLook(MakeLook({"face @blue -hide", "edge @red", "shadow"}));
    node->UpdateGeometry();
    node->DrawOutline(&dc, view);
    EXPECT_EQ(dc.GetPixel(45, 45), RGB(0, 0, 0)) << "no document: no outline";

    KGEN_DOC doc;
    doc.GetRoot()->AddLastChild(node);
    node->UpdateGeometry();
    node->DrawOutline(&dc, view);
    // The outline's triangle (0,0) (1,0) (1,1) in em units lies below the diagonal.
    auto* red = dynamic_cast<KCOLOR*>(node->GetLook()->GetDetail(1)->GetShader());
    ASSERT_TRUE(red);
    EXPECT_EQ(dc.GetPixel(45, 45), red->GetRgba().GetRGB());
    EXPECT_NE(dc.GetPixel(45, 45), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 15), RGB(0, 0, 0));
    // The debugging option draws outlines in magenta.
    GetDebugOptions()->wire_over = 1;
    node->DrawOutline(&dc, view);
    GetDebugOptions()->wire_over = 0;
    EXPECT_EQ(dc.GetPixel(45, 45), rgba_magenta.GetRGB());
    dc.SelectObject(old);
}

TEST(Looks, CachedFlagsLineShapesAndColour) {
    KPTR<LOOK> look = MakeLook({"face @green", "underline spaces=0", "frame", "edge import=underline",
                                "shadow import=face", "edge"});
    EXPECT_EQ(look->GetFlags(), static_cast<uint32_t>(LOOK_HAS_UNDERLINE | LOOK_HAS_FRAME | LOOK_FRAME_SPACES));
    // Underlines and frames draw on the line shapes, and so do the details built on them.
    const BYTE marks[] = {0, 1, 1, 1, 0, 1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(look->GetDetail(i)->m_usesLineShape, marks[i]) << i;
    EXPECT_EQ(look->GetSummaryColor().Value(),
              static_cast<KCOLOR*>(look->GetDetail(0)->GetShader())->GetRgba().Value());
    // A ramp sets its flag; a change of a detail's shader is seen at the next question.
    KPTR<SHADER> ramp = new NOTING_RAMP;
    look->SetDetailShader(ktag("edg "), ramp);
    EXPECT_TRUE(look->GetFlags() & LOOK_HAS_RAMP);
    // Half-transparent red is seen over the window colour of the preferences.
    KPTR<LOOK> pale = new LOOK;
    auto* half = new KCOLOR(RGBA{0, 0, 255, 128});
    pale->AddDetail(new FACE(half, 0, 0, 10, 1));
    RGBA expected = half->GetRgba();
    expected.Over(RGBA::FromValue(GetPreference()->GetWindowColor()));
    const RGBA seen = pale->GetSummaryColor();
    EXPECT_EQ(seen.Value(), expected.Value());
    EXPECT_EQ(seen.alpha, 255);
    EXPECT_GT(seen.red, seen.green);
    EXPECT_EQ(seen.green, seen.blue);
}

TEST(Looks, ADetailsShaderIsSetOnItsKind) {
    KPTR<LOOK> look = MakeLook({"face", "shadow"});
    KPTR<DNODE> node = new DNODE;
    node->AssignLook(look);
    KPTR<SHADER> red = new KCOLOR(rgba_red);
    // The node takes its own copy; the shared look stays as it was.
    node->SetLookDetail(ktag("shad"), red);
    EXPECT_NE(node->GetLook(), look.Get());
    EXPECT_EQ(dynamic_cast<KCOLOR*>(look->GetDetail(1)->GetShader())->GetRgba().Value(), rgba_black.Value());
    EXPECT_TRUE(node->GetLook()->GetDetail(1)->GetShader()->IsEqual(red));
    // A kind the look lacks is made where its priority belongs; none removes it again.
    node->SetLookDetail(ktag("edg "), red);
    LOOK* mine = node->GetLook();
    ASSERT_EQ(LOOK::GetDetailCount(mine), 3);
    EXPECT_EQ(mine->GetDetail(1)->GetTag(), ktag("edg "));
    EXPECT_EQ(mine->GetDetail(1)->m_priority, 30);
    node->SetLookDetail(ktag("edg "), nullptr);
    EXPECT_EQ(LOOK::GetDetailCount(node->GetLook()), 2);
    // Copies hold copies of the details, equal and alike.
    KPTR<LOOK> copy = LOOK::Clone(look);
    EXPECT_NE(copy->GetDetail(0), look->GetDetail(0));
    EXPECT_TRUE(copy->IsEqual(look));
    EXPECT_TRUE(copy->Equals(look));
}

TEST(NodeKinds, PlacesBeyondThePixelRangeAreHeldAtItsEdge) {
    struct Case {
        double t;
        int whole;
    } cases[] = {{1e300, INT_MAX}, {-1e300, INT_MIN}, {std::nan(""), 0}, {2.5, 3}};
    for (const Case& c : cases) {
        int x = -1, y = -1;
        double rx = -1, ry = -1;
        DNODE::SplitOffsets(1, 1, c.t, 0, &x, &y, &rx, &ry);
        EXPECT_EQ(x, c.whole) << c.t;
        EXPECT_EQ(rx, 0.0) << c.t;
    }
}

TEST(NodeKinds, TypeNamesDefaultsAndFitScales) {
    KPTR<DNODE> node = new DNODE;
    KPTR<FIELD> field = new FIELD;
    KPTR<ROOT> root = new ROOT;
    EXPECT_EQ(node->GetTypeName(), "dnode");
    EXPECT_EQ(field->GetTypeName(), "");  // a field is named by its text: none yet
    EXPECT_EQ(root->GetTypeName(), "root");
    EXPECT_EQ(node->GetCharCode(), 65);
    EXPECT_EQ(node->GetFilterScale(), 60);
    EXPECT_EQ(node->GetDrawMode(), 4);
    node->SetBox(new FBOX(1, 2, 5, 0));
    const WRECT em = node->GetEmBox();
    EXPECT_EQ(em.right, 2);
    EXPECT_EQ(em.top, 1);

    struct Case {
        double a, b;
        int type;
        double first, second;
    } cases[] = {{2, 4, 1, 2, 2}, {4, 2, 1, 1, 1}, {4, 2, 2, 0.5, 0.5}, {2, 4, 2, 1, 1}, {2, 4, 0, 2, 1}};
    for (const Case& c : cases) {
        double first = 0, second = 0;
        FitScale(c.a, c.b, c.type, &first, &second);
        EXPECT_EQ(first, c.first) << c.type;
        EXPECT_EQ(second, c.second) << c.type;
    }
}

// The action's text with the printer's layout marks left out.
std::string ActionText(KOBJ* object) {
    std::string text;
    const CString raw = kobj_action_text_simple(object);
    for (const char* p = raw; *p; p++)
        if (static_cast<unsigned char>(*p) >= 32)
            text += *p;
    return text;
}

TEST(NodeKinds, ActionsRecreateNodesAndRoots) {
    KPTR<DNODE> parent = new DNODE, child = new DNODE;
    parent->AddLastChild(child);
    child->Translate(1, 0, 0, 1);
    const std::string text = ActionText(child);
    EXPECT_NE(text.find("node("), std::string::npos) << text;
    EXPECT_EQ(text.find("attach"), std::string::npos) << "attach 1 is the default: " << text;
    EXPECT_NE(text.find("tx=1"), std::string::npos) << text;
    const std::string loose = ActionText(parent);
    EXPECT_NE(loose.find("attach=0"), std::string::npos) << loose;
    KPTR<ROOT> root = new ROOT(NewIdentityTform());
    const std::string rootText = ActionText(root);
    EXPECT_NE(rootText.find("root"), std::string::npos) << rootText;
    // Making the action gave the node its own copy of the shared identity.
    EXPECT_NE(root->GetTform(FALSE), NewIdentityTform());
    // A copy is not selected: only the document's count says what is.
    child->m_selected = TRUE;
    KPTR<DNODE> copy = static_cast<DNODE*>(child->Dup());
    EXPECT_FALSE(copy->IsSelected());
}

// ---- glyph descriptions and their render state ------------------------------------------------------

// A render state for tests: the look, outline and character it is told, at 40 pixels an em; with
// timed steps each step takes 30 ms and only counts details.
class TEST_RENDER : public DNODE_RENDER {
public:
    TEST_RENDER(GLYPH_DESC* owner, LOOK* look) : DNODE_RENDER(owner, EmMatrix()), m_look(look) {}
    static D4MATRIX EmMatrix() {
        D4MATRIX m;
        m.SetScale(40, -40, 1);
        m.Translate(20, 60, 0);
        return m;
    }
    LOOK* GetLook() override { return m_look; }
    POLYDATA* GetOutline() override { return outline; }
    uint16_t GetCharCode() override { return code; }
    void RenderNextDetail() override {
        if (!timed) {
            blurred += GetState() == 3;
            if (ticking)
                plat::Clock::Advance(1);
            DNODE_RENDER::RenderNextDetail();
            return;
        }
        plat::Clock::Advance(30);
        steps++;
        if (detail_index >= LOOK::GetDetailCount(m_look)) {
            SetState(5);
            return;
        }
        if (detail_index == 2 && spare == 99)
            ThrowGlyphException("bad outline");
        detail_index++;
    }
    KPTR<LOOK> m_look;
    KPTR<POLYDATA> outline;
    uint16_t code = 65;
    bool timed = false;
    bool ticking = false;  // untimed steps that each take a millisecond
    int steps = 0;
    int blurred = 0;  // steps taken in the blur state
};

class TEST_GLYPH_DESC : public DNODE_GLYPH_DESC {
    DECLARE_SERIAL(TEST_GLYPH_DESC)
public:
    TEST_GLYPH_DESC() : DNODE_GLYPH_DESC(KCLASS_RECORD(DNODE_GLYPH_DESC), nullptr, D4MATRIX(), RASTER(), 0) {}
    DNODE_RENDER* GetRender() override { return m_render.get(); }
    void PrepareRender() override {
        m_render = std::make_unique<TEST_RENDER>(this, look);
        m_render->timed = timed;
        m_render->code = code;
        if (outlined) {
            // A square of half an em.
            m_render->outline = new POLYDATA;
            m_render->outline->AppendPoint(PT_MOVETO, 0, 0);
            m_render->outline->AppendPoint(PT_LINETO, 1024, 0);
            m_render->outline->AppendPoint(PT_LINETO, 1024, 1024);
            m_render->outline->AppendPoint(PT_LINETO, 0, 1024);
            m_render->outline->AppendPoint(PT_LINETO, 0, 0);
        }
    }
    int ReleaseRenderState() override {
        if (m_render)
            blurred = m_render->blurred;
        m_render.reset();
        return 1;
    }
    // The pixel arrays the glyph holds, in order.
    std::vector<PIXARR*> Arrays() const {
        std::vector<PIXARR*> arrays;
        for (KNODE* k = GetGlyph() ? GetGlyph()->GetFirstChild() : nullptr; k; k = k->GetNext())
            arrays.push_back(static_cast<PIXARR*>(k));
        return arrays;
    }
    int ArrayCount() const { return static_cast<int>(Arrays().size()); }
    // The arrays that hold pixels.
    int PaintedCount() const {
        int n = 0;
        for (PIXARR* a : Arrays())
            n += a->Width() > 0;
        return n;
    }
    KPTR<LOOK> look;
    bool timed = false;
    bool outlined = true;
    uint16_t code = 65;
    int blurred = 0;
    std::unique_ptr<TEST_RENDER> m_render;
};
IMPLEMENT_SERIAL(TEST_GLYPH_DESC, DNODE_GLYPH_DESC, 1)

class RenderState : public kavlo::test::HeldClockTest {
protected:
    static KPTR<TEST_GLYPH_DESC> Desc(std::initializer_list<const char*> details, bool timed = true) {
        KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
        desc->look = MakeLook(details);
        desc->timed = timed;
        return desc;
    }
};

TEST_F(RenderState, StatesAboveFiveAreAGlyphError) {
    TEST_RENDER render(nullptr, nullptr);
    try {
        render.SetState(6);
        FAIL() << "no error";
    } catch (GLYPH_EXCEPTION* e) {
        EXPECT_EQ(e->m_text, "glyph: invalid state");
        e->Delete();
    }
    render.SetState(3);
    EXPECT_EQ(render.blur_pass, 1);
    EXPECT_EQ(render.GetState(), 3);
}

TEST_F(RenderState, SlicesStopAfterFiftyMillisecondsUnlessUnlimited) {
    KPTR<TEST_GLYPH_DESC> desc = Desc({});
    desc->CreateGlyph();
    // No detail: done on the first step.
    EXPECT_EQ(desc->RenderStep(0), 1);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(desc));
    EXPECT_FALSE(desc->GetRender());

    desc = Desc({"face", "edge", "shadow", "face", "frame"});
    desc->CreateGlyph();
    EXPECT_EQ(desc->RenderStep(0), 1);
    EXPECT_EQ(desc->m_render->steps, 2) << "two steps of 30 ms fill a slice";
    EXPECT_FALSE(GLYPH_DESC::IsRendered(desc));
    EXPECT_EQ(desc->GetRender()->detail_index, 2);
    EXPECT_EQ(desc->RenderStep(1), 1);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(desc));
    // Rendered, a step does nothing.
    EXPECT_EQ(desc->RenderStep(1), 1);
}

TEST_F(RenderState, AGlyphErrorEndsTheGlyphAndMarksItFailed) {
    KPTR<TEST_GLYPH_DESC> desc = Desc({"face", "face", "face", "face"});
    desc->CreateGlyph();
    desc->GetRender()->spare = 99;
    StatusStore("");
    EXPECT_EQ(desc->RenderStep(1), 1) << "the released state's answer";
    EXPECT_EQ(desc->m_failed, 1);
    EXPECT_FALSE(GLYPH_DESC::IsRendered(desc));
    EXPECT_STREQ(StatusBuffer(), "bad outline");

    // A failed description is not queued again.
    KGEN_RENDERER renderer;
    KPTR<DNODE> node = new DNODE;
    node->SetGlyph(desc);
    node->Render(&renderer);
    EXPECT_TRUE(renderer.GetQueue().IsEmpty());
}

TEST_F(RenderState, EveryDetailGivesOneArrayInLookOrder) {
    // A detail with nothing to paint still gives an (empty) array, and the glyph is complete.
    struct Case {
        const char* name;
        std::vector<const char*> details;
        uint16_t code;
        bool outlined;
        int arrays;
        int painted;
    } cases[] = {
        {"no detail: no array", {}, 65, true, 0, 0},
        {"each detail is filtered, blurred and stored", {"face", "underline", "shadow", "frame", "edge"}, 65, true,
         5, 5},
        {"a space's underline and frame without spaces are empty",
         {"face", "underline spaces=0", "frame spaces=0", "underline"}, 32, true, 4, 2},
        {"a shape (code 0) draws them", {"underline spaces=0", "frame spaces=0"}, 0, true, 2, 2},
        {"no outline: an empty face, and nothing for the edge to draw around", {"face", "edge"}, 65, false, 2, 0},
        {"without outline an underline still paints", {"underline", "shadow import=underline"}, 65, false, 2, 2},
        {"an edge around a missing frame goes around the letter", {"face", "edge import=frame"}, 65, true, 2, 2},
        {"an outer edge of an underline is a ring painted in three pieces",
         {"underline export=this", "edge type=outer"}, 65, true, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
        desc->look = new LOOK;
        for (const char* text : c.details) {
            KPTR<DETAIL> detail = MakeDetail(text);
            ASSERT_TRUE(detail) << text;
            desc->look->AddDetail(detail);
        }
        desc->code = c.code;
        desc->outlined = c.outlined;
        desc->CreateGlyph();
        EXPECT_EQ(desc->RenderStep(1), 1);
        EXPECT_TRUE(GLYPH_DESC::IsRendered(desc));
        EXPECT_EQ(desc->ArrayCount(), c.arrays);
        EXPECT_EQ(desc->PaintedCount(), c.painted);
        EXPECT_EQ(desc->blurred, c.painted);
    }
}

// The text of the glyph error a call raises; empty when none.
template <class F>
std::string GlyphError(F f) {
    try {
        f();
    } catch (GLYPH_EXCEPTION* e) {
        std::string text(e->m_text);
        e->Delete();
        return text;
    }
    return "";
}

TEST_F(RenderState, ShellsFollowTheDetailsImportAndExportCodes) {
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    desc->look = new LOOK;
    desc->PrepareRender();
    TEST_RENDER& r = *desc->m_render;

    // A missing import falls back on the outline's shell, built on demand.
    XSHELL* pass = r.GetPassShell(DETAIL_IMPORT_FRAME);
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass, r.base_shell.Get());
    EXPECT_EQ(r.pass_shell.Get(), pass);
    EXPECT_EQ(r.EnsureBaseShell(), pass) << "kept";
    EXPECT_NE(r.GetBaseShell(), pass) << "rebuilt";

    // Export code 1 hands on the face; code 2 joins the underline to it.
    KPTR<DETAIL> face = MakeDetail("face export=this");
    r.StoreDetailShell(face, r.base_shell);
    EXPECT_EQ(r.export_shell.Get(), r.base_shell.Get());
    EXPECT_EQ(r.face_export.Get(), r.base_shell.Get());
    KPTR<DETAIL> underline = MakeDetail("underline export=merged blur=10");
    XSHELL* bar = r.BuildUnderlineShell(static_cast<UNDERLINE*>(underline.Get()));
    EXPECT_EQ(bar->underline_based, 1);
    EXPECT_EQ(bar->sharp, 1);
    r.StoreDetailShell(underline, bar);
    ASSERT_TRUE(r.export_shell);
    EXPECT_NE(r.export_shell.Get(), bar);
    EXPECT_NE(r.export_shell.Get(), r.base_shell.Get());
    EXPECT_EQ(r.export_shell->underline_based, 1);
    EXPECT_EQ(r.underline_export.Get(), r.export_shell.Get());
    EXPECT_EQ(r.GetPassShell(DETAIL_IMPORT_PREVIOUS), r.export_shell.Get());
    EXPECT_EQ(r.GetPassShell(DETAIL_IMPORT_UNDERLINE), bar);

    // A bar without height is one empty line; a blurred one is not sharp.
    KPTR<DETAIL> flat = MakeDetail("underline height=0 blur=30");
    XSHELL* empty = r.BuildUnderlineShell(static_cast<UNDERLINE*>(flat.Get()));
    EXPECT_EQ(empty->line_count, 1);
    EXPECT_FALSE(empty->GetLine(0).first);
    EXPECT_EQ(empty->sharp, 0);

    // Export code 0 with nothing exported yet starts the export with the outline's shell.
    r.export_shell = nullptr;
    KPTR<DETAIL> shadow = MakeDetail("shadow export=previous");
    r.StoreDetailShell(shadow, bar);
    EXPECT_EQ(r.export_shell.Get(), r.base_shell.Get());

    // An edge of an unknown type is the inconsistent-outline error.
    KPTR<DETAIL> edge = MakeDetail("edge");
    static_cast<EDGE*>(edge.Get())->m_type = 7;
    r.GetPassShell(DETAIL_IMPORT_FACE);
    const std::string inconsistent = GlyphError([] { xshell_unpaired(); });
    EXPECT_NE(inconsistent, "");
    EXPECT_EQ(GlyphError([&] { r.BuildEdgeShells(static_cast<EDGE*>(edge.Get())); }), inconsistent);
    EXPECT_FALSE(r.edge_shell);
}

TEST_F(RenderState, CoverageArraysSitOnTheGlyphsReferencePoint) {
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    desc->look = new LOOK;
    desc->PrepareRender();
    TEST_RENDER& r = *desc->m_render;
    // The half-em square at 40 pixels an em, moved by (20, 60) and flipped: device (20, 40) to (40, 60).
    XSHELL* shell = r.GetBaseShell();
    ASSERT_TRUE(shell);
    r.SetState(2);
    int slices = 1;
    while (!r.FilterPoints(shell, 0))
        slices++;
    EXPECT_GT(slices, 1) << "a group of four shell lines a slice";
    EXPECT_EQ(r.filter_pass.row > 0, true);
    // A second image for the same pass is refused.
    EXPECT_EQ(GlyphError([&] { r.XshellToBitmap(shell, 0); }),
              "DNODE_RENDER: XshellToBitmap - 'DRbitmap' or 'DRbitmap_shell' not NULL!");

    KPTR<PIXARR> array = r.MakePixarr();
    ASSERT_GT(array->Width(), 0);
    KPTR<FBUF> frame = new FBUF(80, 80);
    frame->Fill(0xFF000000u);
    RECT at{-array->origin_x, -array->origin_y, array->Width() - array->origin_x, array->Height() - array->origin_y};
    array->MonoComposeFbuf(frame, 0xFFFFFFFFu, &at);
    EXPECT_EQ(frame->GetPixel(30, 50), 0xFFFFFFFFu);
    EXPECT_EQ(frame->GetPixel(23, 43), 0xFFFFFFFFu);
    EXPECT_EQ(frame->GetPixel(17, 50), 0xFF000000u);
    EXPECT_EQ(frame->GetPixel(30, 37), 0xFF000000u);
    EXPECT_EQ(frame->GetPixel(42, 50), 0xFF000000u);
    EXPECT_EQ(frame->GetPixel(30, 62), 0xFF000000u);
    // The edges are half covered.
    const uint32_t left = frame->GetPixel(19, 50) & 0xFF, right = frame->GetPixel(20, 50) & 0xFF;
    EXPECT_LT(left, 0x80u);
    EXPECT_GT(right, 0x80u);

    // Entering the filter stage again frees the image and restarts the filter.
    r.SetState(2);
    EXPECT_TRUE(r.coverage.IsEmpty());
    EXPECT_EQ(r.filter_pass.row, 0);
}

// A coverage image of columns x rows cells, all 0.
void BlankCoverage(DNODE_RENDER& r, int columns, int rows) {
    r.coverage = COVERAGE_IMAGE{};
    r.coverage.cells.assign(static_cast<size_t>(columns * rows), 0);
    for (int i = 0; i < rows; i++)
        r.coverage.rows.push_back(r.coverage.cells.data() + i * columns);
    r.coverage.row_count = rows;
    r.coverage.row_length = columns;
}

int64_t CoverageTotal(const COVERAGE_IMAGE& image) {
    int64_t total = 0;
    for (uint16_t c : image.cells)
        total += c;
    return total;
}

// Steps the blur to its end; answers the number of steps.
int BlurToEnd(DNODE_RENDER& r, double radius) {
    int steps = 1;
    while (!r.BlurStep(radius)) {
        steps++;
        if (steps > 100000)
            break;
    }
    return steps;
}

TEST_F(RenderState, TheBlurSpreadsAPointRoundOnTheDisplayRowsThenColumns) {
    // One bright cell in a 41 x 31 image; the filter of box length n reaches n - 1 cells each way,
    // n with a fraction. A raster of height x aspect / width = 0.9 widens the rows' radius by 1 / 0.9.
    struct Case {
        const char* name;
        int width, height;  // of the owner's raster (none: square pixels)
        double radius;
        int across, down;   // cells reached either side of the point
    } cases[] = {
        {"radius 4: three cells", 0, 0, 4.0, 3, 3},
        {"radius 4.5 blends toward box length 5", 0, 0, 4.5, 4, 4},
        {"radius 1: box length 1 leaves the point", 0, 0, 1.0, 0, 0},
        {"pixels of aspect 0.9: wider across", 100, 90, 9.0, 9, 8},
    };
    constexpr int kColumns = 41, kRows = 31, kX = 20, kY = 15, kPoint = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
        if (c.width)
            desc->m_raster.SetSize(c.width, c.height, 1.0);
        DNODE_RENDER r(desc, D4MATRIX());
        BlankCoverage(r, kColumns, kRows);
        r.coverage.rows[kY][kX] = kPoint;
        r.SetState(3);
        EXPECT_EQ(BlurToEnd(r, c.radius), kRows + kColumns) << "one row or column a step";
        EXPECT_TRUE(r.blur_buffer.empty()) << "the column buffer goes at the end";
        EXPECT_EQ(r.BlurStep(c.radius), 1) << "finished stays finished";
        int nonZero = 0;
        for (int y = 0; y < kRows; y++)
            for (int x = 0; x < kColumns; x++) {
                const uint16_t v = r.coverage.rows[y][x];
                const bool inside = std::abs(x - kX) <= c.across && std::abs(y - kY) <= c.down;
                EXPECT_EQ(v != 0, inside) << x << "," << y;
                nonZero += v != 0;
                // Symmetric both ways.
                EXPECT_EQ(v, r.coverage.rows[2 * kY - y][2 * kX - x]) << x << "," << y;
            }
        // Each pass truncates each cell it writes by less than one.
        const int64_t total = CoverageTotal(r.coverage);
        EXPECT_LE(total, kPoint);
        EXPECT_GE(total, kPoint - 2 * nonZero);
    }
}

TEST_F(RenderState, ABlurBelowOnePixelLeavesTheImageAsItWas) {
    for (double radius : {0.0, 0.9, -3.0, std::nan("")}) {
        SCOPED_TRACE(radius);
        DNODE_RENDER r(nullptr, D4MATRIX());
        BlankCoverage(r, 9, 7);
        r.coverage.rows[3][4] = 5000;
        const std::vector<uint16_t> before = r.coverage.cells;
        r.SetState(3);
        EXPECT_EQ(r.BlurStep(radius), 1) << "done at the first call";
        EXPECT_EQ(r.coverage.cells, before);
        EXPECT_TRUE(r.blur_buffer.empty());
    }
    // Pixels so narrow that the rows' radius falls below one: no blur either way.
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    desc->m_raster.SetSize(10, 100, 1.0);
    DNODE_RENDER r(desc, D4MATRIX());
    BlankCoverage(r, 9, 7);
    r.coverage.rows[3][4] = 5000;
    const std::vector<uint16_t> before = r.coverage.cells;
    r.SetState(3);
    EXPECT_EQ(r.BlurStep(5), 1);
    EXPECT_EQ(r.coverage.cells, before);
    // No image: nothing to do.
    DNODE_RENDER bare(nullptr, D4MATRIX());
    bare.SetState(3);
    EXPECT_EQ(bare.BlurStep(5), 1);
}

TEST_F(RenderState, ABlurredFaceSpreadsEvenlyAndKeepsItsCoverage) {
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    desc->look = new LOOK;
    desc->PrepareRender();
    TEST_RENDER& r = *desc->m_render;
    // The half-em square, 20 pixels a side, blurred by 4.5 pixels: box length 4 blended toward 5.
    const double radius = 4.5;
    XSHELL* shell = r.GetBaseShell();
    ASSERT_TRUE(shell);
    r.SetState(2);
    while (!r.FilterPoints(shell, radius)) {
    }
    // A copy of the sharp image with rows of its own.
    COVERAGE_IMAGE sharp = r.coverage;
    for (int y = 0; y < sharp.row_count; y++)
        sharp.rows[y] = sharp.cells.data() + y * sharp.row_length;
    // The image's total, its centre of coverage and its spread (variance) in x and in y.
    struct Moments {
        double total = 0, x = 0, y = 0, xx = 0, yy = 0;
    };
    auto moments = [](const COVERAGE_IMAGE& image) {
        Moments m;
        for (int y = 0; y < image.row_count; y++)
            for (int x = 0; x < image.row_length; x++) {
                const double v = image.rows[y][x];
                m.total += v;
                m.x += v * x;
                m.y += v * y;
                m.xx += v * x * x;
                m.yy += v * y * y;
            }
        m.x /= m.total;
        m.y /= m.total;
        m.xx = m.xx / m.total - m.x * m.x;
        m.yy = m.yy / m.total - m.y * m.y;
        return m;
    };
    const Moments before = moments(sharp);
    r.SetState(3);
    EXPECT_EQ(BlurToEnd(r, radius), r.coverage.row_count + r.coverage.row_length);
    const Moments after = moments(r.coverage);
    // Nothing lost beyond the truncation of each pass.
    const double cells = static_cast<double>(r.coverage.row_count) * r.coverage.row_length;
    EXPECT_LE(after.total, before.total);
    EXPECT_GE(after.total, before.total - 2 * cells);
    // Symmetric: the centre stays where it was. Spread by the radius: each axis gains the variance
    // of the filter, half that of box length 4 (2.5) and half that of box length 5 (4).
    EXPECT_NEAR(after.x, before.x, 0.02);
    EXPECT_NEAR(after.y, before.y, 0.02);
    EXPECT_NEAR(after.xx - before.xx, 3.25, 0.1);
    EXPECT_NEAR(after.yy - before.yy, 3.25, 0.1);
    // The square was mirrored top to bottom and stays so.
    for (int y = 0; y < r.coverage.row_count; y++)
        for (int x = 0; x < r.coverage.row_length; x++) {
            const int my = static_cast<int>(std::lround(2 * before.y)) - y;
            if (my >= 0 && my < r.coverage.row_count)
                ASSERT_EQ(r.coverage.rows[y][x], r.coverage.rows[my][x]) << x << "," << y;
        }
    // The margins held the spread: the image's border is still clear.
    for (int x = 0; x < r.coverage.row_length; x++)
        EXPECT_EQ(r.coverage.rows[0][x] + r.coverage.rows[r.coverage.row_count - 1][x], 0);
    for (int y = 0; y < r.coverage.row_count; y++)
        EXPECT_EQ(r.coverage.rows[y][0] + r.coverage.rows[y][r.coverage.row_length - 1], 0);
    // The middle is still fully covered; the square's corner is softened.
    const int full = GetFilterKernel().full;
    const int midX = static_cast<int>(before.x), midY = static_cast<int>(before.y);
    EXPECT_GE(r.coverage.rows[midY][midX] + 1, full);
    int cornerX = 0, cornerY = 0;  // the top left cell of the sharp image's fully covered block
    for (int y = r.coverage.row_count - 1; y >= 0; y--)
        for (int x = r.coverage.row_length - 1; x >= 0; x--)
            if (sharp.rows[y][x] + 100 >= full && x <= midX && y <= midY)
                cornerX = x, cornerY = y;
    EXPECT_LT(r.coverage.rows[cornerY][cornerX] + full / 10, sharp.rows[cornerY][cornerX]);
}

TEST_F(RenderState, ABlurredDetailRendersOverSeveralSlices) {
    // Each step takes a millisecond: the filter and the blur's rows and columns outlast a slice.
    auto render = [](bool sliced, int* slices, int* blurSteps) {
        KPTR<TEST_GLYPH_DESC> desc = Desc({"face blur=10", "shadow blur=20"}, false);
        desc->CreateGlyph();
        desc->m_render->ticking = true;
        *slices = 0;
        while (!GLYPH_DESC::IsRendered(desc) && *slices < 1000) {
            EXPECT_EQ(desc->RenderStep(sliced ? 0 : 1), 1);
            ++*slices;
        }
        *blurSteps = desc->blurred;
        return desc;
    };
    int slices = 0, blurSteps = 0, once = 0, onceSteps = 0;
    KPTR<TEST_GLYPH_DESC> sliced = render(true, &slices, &blurSteps);
    KPTR<TEST_GLYPH_DESC> whole = render(false, &once, &onceSteps);
    EXPECT_GT(slices, 2);
    EXPECT_EQ(once, 1);
    ASSERT_EQ(sliced->ArrayCount(), 2);
    ASSERT_EQ(whole->ArrayCount(), 2);
    // One blur step per row and column of each detail's image.
    int lines = 0;
    for (PIXARR* a : sliced->Arrays())
        lines += a->Width() + a->Height();
    EXPECT_EQ(blurSteps, lines);
    EXPECT_EQ(onceSteps, lines);
    // Sliced or at once, the same pixels.
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        PIXARR* a = sliced->Arrays()[i];
        PIXARR* b = whole->Arrays()[i];
        ASSERT_EQ(a->Width(), b->Width());
        ASSERT_EQ(a->Height(), b->Height());
        KPTR<FBUF> fa = new FBUF(a->Width(), a->Height());
        KPTR<FBUF> fb = new FBUF(b->Width(), b->Height());
        fa->Fill(0xFF000000u);
        fb->Fill(0xFF000000u);
        RECT at{0, 0, a->Width(), a->Height()};
        a->MonoComposeFbuf(fa, 0xFFFFFFFFu, &at);
        b->MonoComposeFbuf(fb, 0xFFFFFFFFu, &at);
        int soft = 0;
        for (int y = 0; y < a->Height(); y++)
            for (int x = 0; x < a->Width(); x++) {
                ASSERT_EQ(fa->GetPixel(x, y), fb->GetPixel(x, y)) << x << "," << y;
                const uint32_t v = fa->GetPixel(x, y) & 0xFF;
                soft += v > 0 && v < 0xFF;
            }
        // Blurred: a wide band of partial cover, not a one-pixel anti-aliased rim.
        EXPECT_GT(soft, 4 * (a->Width() + a->Height()));
    }
}

TEST_F(RenderState, BlursBeyondAnyImageFailTheGlyphAndNonNumbersDoNotBlur) {
    // A detail read from a file may carry any blur: one far beyond what an image can hold ends the
    // glyph with the memory error, a non-number paints the detail sharp.
    struct Case {
        const char* name;
        double blur;
        int failed;
        const char* status;
    } cases[] = {
        {"a blur of a trillion per cent", 1e12, 1, "glyph: not enough memory available"},
        {"an infinite blur", HUGE_VAL, 1, "glyph: not enough memory available"},
        {"not a number", std::nan(""), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPTR<TEST_GLYPH_DESC> desc = Desc({"face"}, false);
        desc->look->GetDetail(0)->m_blur = c.blur;
        desc->CreateGlyph();
        StatusStore("");
        EXPECT_EQ(desc->RenderStep(1), 1);
        EXPECT_EQ(desc->m_failed, c.failed);
        EXPECT_STREQ(StatusBuffer(), c.status);
        EXPECT_EQ(desc->PaintedCount(), 1 - c.failed);
    }
}

TEST_F(RenderState, DetailsThatCannotBePaintedFailTheGlyph) {
    class ODD : public DETAIL {
    public:
        ODD() : DETAIL(KCLASS_RECORD(DETAIL), nullptr, 10, 1) {}
    };
    struct Case {
        const char* name;
        DETAIL* detail;
        const char* text;
    } cases[] = {
        {"a shadow of type 3", new SHADOW(nullptr, 0, 3, 135, 10, 0, 40, 0, 2), "DNODE_RENDER: invalid shadow type"},
        {"a class of no kind", new ODD, "glyph: invalid detail type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPTR<TEST_GLYPH_DESC> desc = Desc({"face"}, false);
        desc->look->AddDetail(c.detail);
        desc->CreateGlyph();
        StatusStore("");
        desc->RenderStep(1);
        EXPECT_EQ(desc->m_failed, 1);
        EXPECT_STREQ(StatusBuffer(), c.text);
        EXPECT_EQ(desc->ArrayCount(), 1) << "no array of the failing detail";
    }
}

TEST_F(RenderState, NodesQueueTheManagersCopyOfTheirGlyphOnce) {
    KGEN_RENDERER renderer;
    KPTR<DNODE> node = new DNODE;
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    node->SetGlyph(desc);
    const uint32_t stamp = node->GetGlyphStamp();
    node->Render(&renderer);
    node->Render(&renderer);
    ASSERT_EQ(renderer.GetQueue().GetCount(), 1);
    EXPECT_EQ(renderer.GetQueue().GetHead(), desc.Get());
    EXPECT_GT(node->GetGlyphStamp(), stamp);
    GetGlyphMgr()->Flush();
}

std::vector<BYTE> NodeRenderBytes(MEMFILE& file) {
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

TEST_F(RenderState, DescriptionsStoreTheirMatrixTwice) {
    register_kclass(KCLASS_RECORD(DNODE_GLYPH_DESC));
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    desc->m_matrix.SetScale(2, 3, 1);
    desc->m_matrix.m30 = 0.25;
    MEMFILE matrixFile;
    {
        CArchive ar(&matrixFile, CArchive::store);
        desc->m_matrix.Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE> record = NodeRenderBytes(matrixFile);
    for (int fullSave : {1, 0}) {
        SCOPED_TRACE(fullSave);
        MEMFILE file;
        file.SetFullSave(fullSave);
        {
            CArchive ar(&file, CArchive::store);
            desc->Serialize(ar);
            ar.Close();
        }
        std::vector<BYTE> bytes = NodeRenderBytes(file);
        // The two records end the stored form.
        const size_t end = bytes.size();
        ASSERT_GE(end, 2 * record.size());
        EXPECT_EQ(0, std::memcmp(&bytes[end - 2 * record.size()], record.data(), record.size()));
        EXPECT_EQ(0, std::memcmp(&bytes[end - record.size()], record.data(), record.size()));
        file.SeekToBegin();
        KPTR<TEST_GLYPH_DESC> back = new TEST_GLYPH_DESC;
        CArchive ar(&file, CArchive::load);
        back->Serialize(ar);
        EXPECT_TRUE(back->m_matrix.IsEqual(desc->m_matrix));
        EXPECT_EQ(back->m_mode, fullSave ? 2 : 0);
    }
}

}  // namespace
