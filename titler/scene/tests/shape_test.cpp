// Shape layers: the em box and the outlines of rectangles and ellipses, the ellipse's hit test,
// the box mapping, both stored schemas, a fresh serial id on a change of the canvas scale, the
// commands with and without attaching, and a rectangle and an ellipse rendered through their glyphs.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

#include <cmath>

#include "../../render/tests/archive_kit.h"
#include "letter_field_kit.h"
#include "look_kit.h"
#include "app/PREFERENCE.h"
#include "app/TarsoRegistry.h"
#include "lang/KRegistrySettings.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_RENDERER.h"
#include "render/RESOLUTION_LISTENER.h"
#include "render/SHAPE_GLYPH_DESC.h"
#include "render/TEXTURE.h"
#include "scene/FACE.h"
#include "scene/ELLIPSE.h"
#include "scene/RECTANGLE.h"
#include "scene/ROOT.h"

namespace {

template <class T>
KPTR<T> Free(double left, double top, double right, double bottom, LOOK* look = nullptr) {
    return KPTR<T>(new T(new FBOX(left, top, right, bottom), look, nullptr, 0, 1, 0));
}

TEST(Shapes, EmBoxMetricsAndOutlines) {
    KPTR<RECTANGLE> r = Free<RECTANGLE>(0, 200, 300, 0);
    const WRECT em = r->GetEmBox();
    EXPECT_EQ(em.left, 0);
    EXPECT_EQ(em.top, 1);
    EXPECT_EQ(em.right, 1.5);
    EXPECT_EQ(em.bottom, 0);
    EXPECT_EQ(r->GetEmWidth(), 1.5);
    EXPECT_EQ(r->GetLineHeight(), 1.4);
    EXPECT_EQ(r->GetUnderlinePosition(), -0.1);
    POLYDATA* outline = r->GetOutline();
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->count, 5);
    const POINT corners[5] = {{0, 2048}, {3072, 2048}, {3072, 0}, {0, 0}, {0, 2048}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(outline->points[size_t(i)].x, corners[i].x) << i;
        EXPECT_EQ(outline->points[size_t(i)].y, corners[i].y) << i;
    }
    KPTR<ELLIPSE> e = Free<ELLIPSE>(0, 200, 300, 0);
    POLYDATA* curve = e->GetOutline();
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->count, 13);
    EXPECT_EQ(curve->points[0].x, 0);
    EXPECT_EQ(curve->points[0].y, 1024);
    EXPECT_EQ(curve->points[1].x, 0);
    EXPECT_NEAR(curve->points[1].y, 1024 + 0.27615 * 2048, 1);
    EXPECT_EQ(curve->points[12].y, 1024);  // back at the left midpoint
}

TEST(Shapes, TheEllipsesHitTest) {
    KPTR<ELLIPSE> wide = Free<ELLIPSE>(-3, 1, 3, -1);
    double distance = -1;
    EXPECT_EQ(wide->HitDistance(D2POINT{3, 0}, &distance), 1);  // the end of the major axis
    EXPECT_NEAR(distance, 3, 1e-12);
    EXPECT_EQ(wide->HitDistance(D2POINT{2.9, 0.9}, nullptr), 0);  // the box's corner
    EXPECT_EQ(wide->HitDistance(D2POINT{0, 0.99}, nullptr), 1);
    KPTR<ELLIPSE> tall = Free<ELLIPSE>(-1, 3, 1, -3);
    EXPECT_EQ(tall->HitDistance(D2POINT{0, -3}, nullptr), 1);
    EXPECT_EQ(tall->HitDistance(D2POINT{0.9, 2.9}, nullptr), 0);
    KPTR<ELLIPSE> circle = Free<ELLIPSE>(-2, 2, 2, -2);
    EXPECT_EQ(circle->HitDistance(D2POINT{1.4, 1.4}, nullptr), 1);  // 1.98 from the centre
    EXPECT_EQ(circle->HitDistance(D2POINT{1.42, 1.42}, nullptr), 0);  // 2.008
    // A rectangle takes its whole box.
    EXPECT_EQ(Free<RECTANGLE>(-2, 2, 2, -2)->HitDistance(D2POINT{1.9, 1.9}, nullptr), 1);
}

TEST(Shapes, TheMatrixMapsTheEmSpaceOntoTheBoxAndIsTheSameWhenAskedTwice) {
    KPTR<RECTANGLE> r = Free<RECTANGLE>(10, 40, 70, 20);
    r->GetTform(TRUE);
    const D4MATRIX first = r->GetMatrix();
    EXPECT_TRUE(first.IsEqual(r->GetMatrix()));
    D2POINT corner{1, 1};  // the em box's top-left is (0, 1); (1, 1) is one box height along
    corner.Transform(first);
    EXPECT_NEAR(corner.x, 30, 1e-9);
    EXPECT_NEAR(corner.y, 40, 1e-9);
}

TEST(Shapes, BothSchemas) {
    KPTR<RECTANGLE> plain = Free<RECTANGLE>(0, 2, 3, 0);
    auto [one, readOne] = SchemaRoundTrip(plain.Get());
    EXPECT_EQ(one, 1);
    EXPECT_EQ(readOne->m_samePriority, 0);
    EXPECT_EQ(readOne->m_locked, 0);
    EXPECT_TRUE(readOne->GetBoxRect().IsEqual(plain->GetBoxRect()));
    KPTR<ELLIPSE> locked(new ELLIPSE(new FBOX(0, 2, 3, 0), nullptr, nullptr, 1, 1, 1));
    auto [two, readTwo] = SchemaRoundTrip(locked.Get());
    EXPECT_EQ(two, 2);
    EXPECT_EQ(readTwo->m_samePriority, 1);
    EXPECT_EQ(readTwo->m_locked, 1);
}

TEST(Shapes, AChangeOfTheCanvasScaleGivesAFreshSerialId) {
    KPTR<RECTANGLE> r = Free<RECTANGLE>(0, 2, 3, 0);
    const uint32_t before = r->GetSerial();
    NotifyResolutionScale(2.0);
    EXPECT_GT(r->GetSerial(), before);
    NotifyResolutionScale(0.5);
    EXPECT_TRUE(r->GetBoxRect().IsEqual(Free<RECTANGLE>(0, 2, 3, 0)->GetBoxRect()));
}

class ShapeCommands : public LetterField {};

TEST_F(ShapeCommands, WithAndWithoutAttaching) {
    KPTR<KOBJ> free = Eval("rectangle (fbox 2 -2 -3 1) (look) attach=0");
    auto* shape = dynamic_cast<RECTANGLE*>(free.Get());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetParent(), nullptr);
    EXPECT_EQ(doc->GetRoot()->GetFirstChild(), nullptr);
    EXPECT_EQ(CountLayers(doc), 0);

    KPTR<KOBJ> placed = Eval("ellipse (fbox 2 -2 -3 1) (look) -add");
    auto* ellipse = dynamic_cast<ELLIPSE*>(placed.Get());
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->GetParent(), doc->GetRoot());
    EXPECT_EQ(CountLayers(doc), 1);
    EXPECT_EQ(GetCurrentLayer(doc), ellipse);
    const XFORM_DATA& v = ellipse->GetTform(TRUE)->values;
    EXPECT_EQ(v.ox, -1);  // the box's centre
    EXPECT_EQ(v.oy, 0);
    // The action that re-creates it calls the ellipse command with its box and flags.
    KPTR<ACTION> action = ellipse->MakeAction();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetCommand()->GetName(), "ellipse");
    EXPECT_EQ(action->GetCount(), 8);

    // A title that takes at most five layers refuses a sixth.
    GetPreference()->m_manyLayers = 0;
    for (int i = 0; i < 4; i++)
        Eval("rectangle (fbox 2 -2 -3 1) (look)");
    EXPECT_EQ(CountLayers(doc), 5);
    EXPECT_NE(Failure("rectangle (fbox 2 -2 -3 1) (look)").find("Too many layers"), std::string::npos);
    GetPreference()->m_manyLayers = 1;
}

// A shape whose look paints a texture stays upright: rotate and skew leave it as it is, while the
// same shape in a plain colour turns and slants.
TEST_F(ShapeCommands, ATexturedShapeNeitherRotatesNorSkews) {
    KPTR<FBUF> picture = new FBUF(16, 16);
    picture->Fill(0xFF2040C0u);
    KPTR<LOOK> textured(new LOOK);
    textured->AddDetail(new FACE(new TEXTURE(picture, nullptr, 100, 1, 1, 0, 0, 0, 1, 0, 0), 0, 0, 10, 1));
    KPTR<LOOK> plain = MakeLook({"face (rgb 95 75 20)"});
    for (const char* kind : {"rectangle", "ellipse"}) {
        for (LOOK* look : {textured.Get(), plain.Get()}) {
            const bool turns = look == plain.Get();
            SCOPED_TRACE(std::string(kind) + (turns ? " in a colour" : " with a texture"));
            Exec("select what=clear");
            KPTR<KOBJ> made = Eval(std::string(kind) + " (fbox 2 -2 -3 1) (look) -add");
            auto* shape = dynamic_cast<SHAPE*>(made.Get());
            ASSERT_TRUE(shape);
            shape->AssignLook(look);
            EXPECT_EQ(shape->IsTexturedShape(), turns ? FALSE : TRUE);
            shape->SetSelected(TRUE);
            Exec("rotate rz=30");
            Exec("skew skew=10");
            const XFORM_DATA& v = shape->GetTform(TRUE)->values;
            EXPECT_EQ(v.rz != 0, turns);
            EXPECT_EQ(v.kxy != 0 || v.kyx != 0, turns);
        }
    }
}

// A settings object whose values its own command refuses is not stored: the save answers 0 and
// writes nothing (a switch holding 2 never reaches the registry).
TEST_F(ShapeCommands, ALayerItsCommandRefusesIsNotStoredInTheRegistry) {
    KPTR<LOOK> look(new LOOK);
    KPTR<RECTANGLE> r = Free<RECTANGLE>(0, 200, 300, 0, look);
    r->m_samePriority = 2;
    EXPECT_EQ(kobj_registry_save(r, "@refusedlayer", "", HKEY_CURRENT_USER), 0);
    EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, "refusedlayer"), nullptr);
    r->m_samePriority = 1;
    EXPECT_EQ(kobj_registry_save(r, "@refusedlayer", "", HKEY_CURRENT_USER), 1);
}

TEST_F(ShapeCommands, ARectangleAndAnEllipseRenderThroughTheirGlyphs) {
    RASTER::Current().SetSize(720, 576, 4.0 / 3.0);
    CANVAS::Current().Set(6, 4.0 / 3.0);
    KGEN_RENDERER renderer(0);
    renderer.SetRaster(RASTER::Current());
    D4MATRIX m;
    m.SetDefault();  // the canvas onto the raster
    renderer.SetMatrix(m);
    KPTR<LOOK> look = MakeLook({"face (rgb 95 75 20)", "edge (rgb 20 20 60) size=3", "shadow distance=6"});
    KPTR<RECTANGLE> rect(new RECTANGLE(new FBOX(-3.5, 2, -0.5, -1.5), look, nullptr, 0, 1, 0));
    KPTR<ELLIPSE> ellipse(new ELLIPSE(new FBOX(0.5, 2.5, 3.5, -1), look, nullptr, 0, 1, 0));
    KPTR<FBUF> frame = new FBUF(720, 576);
    frame->Fill(0xFF283048u);
    const uint32_t colours[3] = {0xFFF2BF33u, 0xFF333399u, 0xFF000000u};
    for (DNODE* node : {static_cast<DNODE*>(rect.Get()), static_cast<DNODE*>(ellipse.Get())}) {
        doc->GetRoot()->AttachChild(node, 'e');
        node->UpdateGeometry();
        node->Render(&renderer);
        GLYPH_DESC* desc = node->GetGlyphDesc();
        ASSERT_TRUE(dynamic_cast<SHAPE_GLYPH_DESC*>(desc));
        EXPECT_NE(static_cast<SHAPE_GLYPH_DESC*>(desc)->GetShape(), node);  // a private copy
        desc->RenderStep(1);
        ASSERT_TRUE(GLYPH_DESC::IsRendered(desc));
        std::vector<PIXARR*> arrays;
        for (KNODE* k = desc->GetGlyph()->GetFirstChild(); k; k = k->GetNext())
            arrays.push_back(static_cast<PIXARR*>(k));
        ASSERT_EQ(arrays.size(), 3u);
        for (int i = 2; i >= 0; i--) {
            const PIXARR* a = arrays[size_t(i)];
            const int left = node->GetPixelX() - a->origin_x, top = node->GetPixelY() - a->origin_y;
            RECT at{left, top, left + a->Width(), top + a->Height()};
            a->MonoComposeFbuf(frame, colours[i], &at);
        }
    }
    // The rectangle's middle is face; the ellipse's box corner is not.
    EXPECT_EQ(frame->GetPixel(180, 312), colours[0]);
    EXPECT_EQ(frame->GetPixel(540, 300), colours[0]);
    EXPECT_NE(frame->GetPixel(410, 65), colours[0]);
    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, 720, 576};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_rectangle_and_ellipse"), &area));
    GetGlyphMgr()->Flush();
}

}  // namespace
