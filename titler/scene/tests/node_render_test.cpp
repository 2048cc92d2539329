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

#include "app/GLYPH_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "look_fixture.h"
#include "plat/Clock.h"
#include "render/CANVAS.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "scene/DNODE.h"
#include "scene/DNODE_GLYPH_DESC.h"
#include "scene/DNODE_RENDER.h"
#include "scene/FIELD.h"
#include "scene/NODE_BOUNDS.h"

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

// A node with an outline, as letters and shapes have.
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

class NodeRender : public ::testing::Test {
protected:
    LookFixture looks;
};

TEST_F(NodeRender, BoundsGrowByTheVisibleDetailsAndTheirBlur) {
    KPTR<SHADER> white = new SHADER(0xFFFFFFFF), black = new SHADER(0xFF000000);
    const WRECT face = Rect(0, 1, 1, 0), bar = Rect(0, -0.1, 1, -0.3);
    struct Case {
        const char* name;
        std::vector<TEST_DETAIL*> details;
        WRECT expected;
        WRECT exported;
    } cases[] = {
        {"one face", {new TEST_DETAIL(face, 1, 0, 0, 10, white, true)}, face, face},
        {"a hidden bar exports but adds nothing",
         {new TEST_DETAIL(face, 1, 0, 0, 10, white, true), new TEST_DETAIL(bar, 2, 0, 1, 20, black)},
         face, Rect(0, 1, 1, -0.3)},
        {"blur 10 grows by 0.12 em, the exported shape does not grow",
         {new TEST_DETAIL(face, 1, 10, 0, 10, white, true)}, Rect(-0.12, 1.12, 1.12, -0.12), face},
        {"export 0 leaves the shape handed on",
         {new TEST_DETAIL(face, 1, 0, 0, 10, white, true), new TEST_DETAIL(bar, 0, 0, 0, 20, black)},
         Rect(0, 1, 1, -0.3), face},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPTR<OUTLINED> node = new OUTLINED;
        auto* look = new TEST_LOOK;
        for (TEST_DETAIL* d : c.details)
            look->Add(d);
        node->AssignLook(look);
        NODE_BOUNDS bounds(node, 0, nullptr);
        ExpectRect(bounds.Compute(node, 0, nullptr, 1, nullptr), c.expected);
        ExpectRect(bounds.exported_box, c.exported);
        // The node's own bounds are the same walk.
        node->UpdateBounds();
        ExpectRect(node->GetBounds(), c.expected);
    }
}

TEST_F(NodeRender, BoundsOfOneDetailAndOfNodesWithoutOutline) {
    KPTR<SHADER> white = new SHADER(0xFFFFFFFF);
    KPTR<OUTLINED> node = new OUTLINED;
    KPTR<TEST_LOOK> look = new TEST_LOOK;
    look->Add(new TEST_DETAIL(Rect(0, 1, 1, 0), 1, 0, 0, 10, white, true));
    look->Add(new TEST_DETAIL(Rect(0, 2, 3, 0), 2, 5, 0, 20, new SHADER(0xFF0000FF)));
    node->AssignLook(look);
    NODE_BOUNDS bounds(node, 0, nullptr);

    // A detail alike in class, priority and shader answers that detail's own grown box.
    KPTR<TEST_DETAIL> alike = new TEST_DETAIL(Rect(9, 9, 9, 9), 0, 0, 0, 20, new SHADER(0xFF0000FF));
    ExpectRect(bounds.Compute(node, 0, alike, 1, nullptr), Rect(-0.06, 2.06, 3.06, -0.06));
    // One that is not in the look measures nothing.
    KPTR<TEST_DETAIL> stranger = new TEST_DETAIL(Rect(0, 1, 1, 0), 1, 0, 0, 99, white);
    EXPECT_TRUE(bounds.Compute(node, 0, stranger, 1, nullptr).IsEmpty());

    // An edge that imports a missing underline is measured around a default face.
    auto* edgeLook = new TEST_LOOK;
    auto* edge = new TEST_DETAIL(WRECT(), 1, 0, 0, 30, white);
    edge->import = 2;
    edgeLook->Add(edge);
    node->AssignLook(edgeLook);
    ExpectRect(bounds.Compute(node, 0, nullptr, 1, nullptr), Rect(-0.1, 1.1, 1.1, -0.1));

    // A plain node has no outline: nothing to measure.
    KPTR<DNODE> plain = new DNODE;
    plain->AssignLook(look);
    EXPECT_TRUE(bounds.Compute(plain, 0, nullptr, 1, nullptr).IsEmpty());
}

TEST_F(NodeRender, ADetailsQuadIsItsBoxGrownAndPlacedInTheWorld) {
    KPTR<SHADER> white = new SHADER(0xFFFFFFFF);
    KPTR<OUTLINED> node = new OUTLINED;
    KPTR<TEST_DETAIL> bar = new TEST_DETAIL(Rect(0, 0, 1, -0.5), 2, 0, 0, 20, white);
    node->AssignLook((new TEST_LOOK)->Add(new TEST_DETAIL(Rect(0, 1, 1, 0), 1, 0, 0, 10, white, true))->Add(bar));
    node->Translate(2, 3, 0, 1);
    node->UpdateGeometry();
    DQUAD quad;
    node->GetDetailQuad(bar, quad);
    WRECT bounds;
    quad.GetBounds(bounds);
    ExpectRect(bounds, Rect(2 - 0.015, 3 + 0.015, 3 + 0.015, 2.5 - 0.015));
}

TEST_F(NodeRender, LocalAndWorldMatricesFollowTheirSources) {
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

TEST_F(NodeRender, ScreenRectangleIsTheBoundsInWorldSpaceWidenedForSlantedNodes) {
    KGEN_DOC doc;
    KPTR<OUTLINED> node = new OUTLINED;
    node->AssignLook((new TEST_LOOK)->Add(new TEST_DETAIL(Rect(0, 1, 2, 0), 1, 0, 0, 10, nullptr, true)));
    doc.GetRoot()->AddLastChild(node);
    node->Translate(3, 1, 0, 1);
    node->UpdateGeometry();
    ExpectRect(node->GetScreenRect(), Rect(3, 2, 5, 1));
    EXPECT_TRUE(node->GetScreenRect().IsEqual(node->GetScreenRect()));
    ExpectRect(doc.GetChangedArea(), Rect(3, 2, 5, 1));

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

TEST_F(NodeRender, AnUnchangedTreeRecomputesNothing) {
    KGEN_DOC doc;
    std::vector<KPTR<OUTLINED>> nodes;
    DNODE* parent = doc.GetRoot();
    for (int i = 0; i < 20; i++) {
        nodes.push_back(new OUTLINED);
        nodes.back()->AssignLook((new TEST_LOOK)->Add(new TEST_DETAIL(Rect(0, 1, 1, 0), 1, 0, 0, 10, nullptr, true)));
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

TEST_F(NodeRender, AWholePixelMoveKeepsTheSubPixelRemainder) {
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
    renderer.SetRasterMatrix(shifted);
    const D4MATRIX after = node->GetDeviceMatrix(&renderer);
    EXPECT_EQ(node->GetPixelX(), x + 1);
    EXPECT_EQ(node->GetPixelY(), y + 2);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(after.Term(i), before.Term(i), 1e-12) << "the same glyph serves: term " << i;
}

TEST_F(NodeRender, DeviceMatrixPlacesGlyphsAtWholePixelsWithARoundedRemainder) {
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
    renderer.SetRasterMatrix(twice);
    node->GetDeviceMatrix(&renderer);
    EXPECT_EQ(node->GetPixelX(), 4);
}

TEST_F(NodeRender, HitsCountTheLeftEdgeAndNeverTheRoot) {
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

TEST_F(NodeRender, ShaderRulesKeepClipAndVideoShadersApart) {
    KGEN_DOC doc;
    KPTR<DNODE> node = new DNODE, other = new DNODE;
    KPTR<FIELD> field = new FIELD;
    for (DNODE* n : {node.Get(), other.Get(), static_cast<DNODE*>(field.Get())})
        doc.GetRoot()->AddLastChild(n);
    auto* otherLook = new TEST_LOOK;
    other->AssignLook(otherLook);
    struct Case {
        bool video, clip;
        DNODE* asking;
        BOOL videoAnswer;
        const char* videoText;
        BOOL clipAnswer;
        const char* clipText;
    } cases[] = {
        {false, false, node, 1, "", 1, ""},
        {false, true, node, 0, "Clip shader in use. Can't use video shader.", 0, "CAP shader already being used."},
        {true, false, node, 1, "", 0, "Video shader in use. Can't use CAP shader."},
        {false, false, field, 0, "Can't use video shader on a FIELD.", 0, "Can't use CAP shader on a FIELD."},
        {false, false, doc.GetRoot(), 0, "Can't use video shader on a FIELD.", 0, "Can't use CAP shader on a FIELD."},
    };
    for (const Case& c : cases) {
        otherLook->video = c.video;
        otherLook->clip = c.clip;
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
    // The node's own shaders never count against it.
    otherLook->clip = true;
    EXPECT_TRUE(other->CanUseClipShader(&doc, TRUE));
}

TEST_F(NodeRender, ShadersArePreparedAndPaintedForTheDetailsThatShow) {
    KGEN_RENDERER renderer;
    renderer.m_noTexture = 1;
    KPTR<SHADER> a = new SHADER(1), hidden = new SHADER(2), texture = new SHADER(3);
    LookFixture::textures = {texture};
    KPTR<DNODE> node = new DNODE;
    auto* look = new TEST_LOOK;
    look->Add(new TEST_DETAIL(WRECT(), 1, 0, 0, 10, a));
    look->Add(new TEST_DETAIL(WRECT(), 1, 0, 1, 10, hidden));
    look->Add(new TEST_DETAIL(WRECT(), 1, 0, 0, 10, texture));
    node->AssignLook(look);
    EXPECT_EQ(node->PrepareShaders(&renderer), 3);
    EXPECT_EQ(LookFixture::prepared, std::vector<KOBJ*>{a.Get()});

    // A textured look paints every detail, on its own private copy.
    look->flags = LOOK_HAS_TEXTURE;
    KPTR<KOBJ> shared = look;
    node->UpdateDetails();
    EXPECT_EQ(LookFixture::painted.size(), 3u);
    EXPECT_NE(node->GetLook(), look);
    // Fields paint nothing here.
    LookFixture::painted.clear();
    KPTR<FIELD> field = new FIELD;
    field->AssignLook(look);
    field->UpdateDetails();
    EXPECT_TRUE(LookFixture::painted.empty());
}

TEST_F(NodeRender, TexturedShapesAreNeitherRotatedNorSkewed) {
    KPTR<OUTLINED> node = new OUTLINED;
    node->textured = true;
    node->Rotate(0, 0, 30, 0);
    node->SkewTform(10, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(node->GetTform(FALSE));
    node->textured = false;
    node->Rotate(0, 0, 30, 0);
    EXPECT_TRUE(node->GetTform(FALSE));
}

TEST_F(NodeRender, OutlinesAreFilledInTheLooksColourOnlyUnderADocument) {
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
    auto* look = new TEST_LOOK;
    look->colour = RGB(255, 0, 0);
    node->AssignLook(look);
    node->UpdateGeometry();
    node->DrawOutline(&dc, view);
    EXPECT_EQ(dc.GetPixel(45, 45), RGB(0, 0, 0)) << "no document: no outline";

    KGEN_DOC doc;
    doc.GetRoot()->AddLastChild(node);
    node->UpdateGeometry();
    node->DrawOutline(&dc, view);
    // The outline's triangle (0,0) (1,0) (1,1) in em units lies below the diagonal.
    EXPECT_EQ(dc.GetPixel(45, 45), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 15), RGB(0, 0, 0));
    dc.SelectObject(old);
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
    EXPECT_EQ(field->GetTypeName(), "field");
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
}

// ---- glyph descriptions and their render state ------------------------------------------------------

int g_steps = 0;
void StepAndTakeTime(DNODE_RENDER* render) {
    plat::Clock::Advance(30);
    g_steps++;
    if (render->detail_index == 2 && render->spare == 99)
        ThrowGlyphException("bad outline");
    render->detail_index++;
}

class TEST_RENDER : public DNODE_RENDER {
public:
    TEST_RENDER(GLYPH_DESC* owner, KOBJ* look) : DNODE_RENDER(owner, D4MATRIX()), m_look(look) {}
    KOBJ* GetLook() override { return m_look; }
    KPTR<KOBJ> m_look;
};

class TEST_GLYPH_DESC : public DNODE_GLYPH_DESC {
    DECLARE_SERIAL(TEST_GLYPH_DESC)
public:
    TEST_GLYPH_DESC() : DNODE_GLYPH_DESC(KCLASS_RECORD(DNODE_GLYPH_DESC), nullptr, D4MATRIX(), RASTER(), 0) {}
    DNODE_RENDER* GetRender() override { return m_render.get(); }
    void PrepareRender() override { m_render = std::make_unique<TEST_RENDER>(this, look); }
    int ReleaseRenderState() override {
        m_render.reset();
        return 1;
    }
    KPTR<KOBJ> look;
    std::unique_ptr<TEST_RENDER> m_render;
};
IMPLEMENT_SERIAL(TEST_GLYPH_DESC, DNODE_GLYPH_DESC, 1)

class RenderState : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        g_steps = 0;
        DNODE_RENDER::s_detailStep = StepAndTakeTime;
    }
    void TearDown() override { DNODE_RENDER::s_detailStep = nullptr; }
    static KOBJ* LookOf(int details) {
        auto* look = new TEST_LOOK;
        for (int i = 0; i < details; i++)
            look->Add(new TEST_DETAIL(WRECT(), 1, 0, 0, 10, nullptr));
        return look;
    }
    LookFixture looks;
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
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    desc->look = LookOf(0);
    desc->CreateGlyph();
    // No detail: done on the first step.
    EXPECT_EQ(desc->RenderStep(0), 1);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(desc));
    EXPECT_FALSE(desc->GetRender());
    EXPECT_EQ(g_steps, 0);

    desc = new TEST_GLYPH_DESC;
    desc->look = LookOf(5);
    desc->CreateGlyph();
    EXPECT_EQ(desc->RenderStep(0), 1);
    EXPECT_EQ(g_steps, 2) << "two steps of 30 ms fill a slice";
    EXPECT_FALSE(GLYPH_DESC::IsRendered(desc));
    EXPECT_EQ(desc->GetRender()->detail_index, 2);
    EXPECT_EQ(desc->RenderStep(1), 1);
    EXPECT_EQ(g_steps, 5);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(desc));
    // Rendered, a step does nothing.
    EXPECT_EQ(desc->RenderStep(1), 1);
    EXPECT_EQ(g_steps, 5);
}

TEST_F(RenderState, AGlyphErrorEndsTheGlyphAndMarksItFailed) {
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    desc->look = LookOf(4);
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
    EXPECT_TRUE(renderer.GetQueue().empty());

    // Without the detail painters, a look with details cannot be painted.
    DNODE_RENDER::s_detailStep = nullptr;
    TEST_RENDER render(nullptr, LookOf(1));
    EXPECT_EQ(render.RunSlice(1), 0);
    EXPECT_EQ(render.GetState(), 5);
    EXPECT_STREQ(StatusBuffer(), "glyph: invalid detail type");
}

TEST_F(RenderState, NodesQueueTheManagersCopyOfTheirGlyphOnce) {
    KGEN_RENDERER renderer;
    KPTR<DNODE> node = new DNODE;
    KPTR<TEST_GLYPH_DESC> desc = new TEST_GLYPH_DESC;
    node->SetGlyph(desc);
    const uint32_t stamp = node->GetGlyphStamp();
    node->Render(&renderer);
    node->Render(&renderer);
    ASSERT_EQ(renderer.GetQueue().size(), 1u);
    EXPECT_EQ(renderer.GetQueue()[0].Get(), desc.Get());
    EXPECT_GT(node->GetGlyphStamp(), stamp);
    GLYPH_MGR::ReleaseUnused(GetGlyphMgr());
}

std::vector<BYTE> Bytes(MEMFILE& file) {
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

TEST(GlyphDescriptions, MatchingAndSharingThroughTheManager) {
    RASTER pal, palAgain, ntsc;
    pal.SetSize(720, 576, 4.0 / 3);
    palAgain.SetSize(720, 576, 4.0 / 3 + 1e-9);
    ntsc.SetSize(720, 486, 4.0 / 3);
    KPTR<SHADER> owner = new SHADER(5), same = new SHADER(5), other = new SHADER(6);
    auto make = [](KOBJ* o, const RASTER& r, int mode) {
        auto* d = new GLYPH_DESC(KCLASS_RECORD(GLYPH_DESC), nullptr, r, mode);
        d->m_owner = o;
        return KPTR<GLYPH_DESC>(d);
    };
    struct Case {
        KOBJ* owner;
        const RASTER* raster;
        int mode, otherMode;
        BOOL matches;
    } cases[] = {
        {same, &palAgain, 0, 0, TRUE}, {same, &pal, 0, 2, TRUE}, {same, &pal, 2, 0, FALSE},
        {same, &pal, 2, 2, TRUE},      {other, &pal, 0, 0, FALSE}, {same, &ntsc, 0, 0, FALSE},
    };
    for (const Case& c : cases) {
        KPTR<GLYPH_DESC> a = make(owner, pal, c.mode), b = make(c.owner, *c.raster, c.otherMode);
        EXPECT_EQ(a->Matches(b), c.matches) << c.mode << " " << c.otherMode;
    }
    // The manager hands out the description it holds for an equal one.
    GLYPH_MGR mgr;
    KPTR<GLYPH_DESC> first = make(owner, pal, 0), second = make(same, pal, 0);
    EXPECT_EQ(GLYPH_MGR::ObtainGlyph(&mgr, first), first.Get());
    EXPECT_EQ(GLYPH_MGR::ObtainGlyph(&mgr, second), first.Get());
    EXPECT_EQ(mgr.Count(), 1);
    first = nullptr;
    GLYPH_MGR::ReleaseUnused(&mgr);
    EXPECT_EQ(mgr.Count(), 0);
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
    const std::vector<BYTE> record = Bytes(matrixFile);
    for (int fullSave : {1, 0}) {
        SCOPED_TRACE(fullSave);
        MEMFILE file;
        file.SetFullSave(fullSave);
        {
            CArchive ar(&file, CArchive::store);
            desc->Serialize(ar);
            ar.Close();
        }
        std::vector<BYTE> bytes = Bytes(file);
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
