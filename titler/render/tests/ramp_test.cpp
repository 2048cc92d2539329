// Ramps as the user makes them in K text (value rules, aliases, equality, stored forms old and
// new), their frames over the letters of a small title for each group (a rolling and a crawling
// title among them), the ramp glyph with its highlight, the flat preview and the size refusal.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../scene/tests/letter_field_kit.h"
#include "app/DocCommands.h"
#include "app/TarsoStatus.h"
#include "eval_kit.h"
#include "glyph_kit.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "lang/KStrings.h"
#include "render/CANVAS.h"
#include "render/KCOLOR.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "render/RAMP.h"
#include "render/RAMP_GLYPH_DESC.h"
#include "render/TEXTURE.h"
#include "scene/DETAIL.h"
#include "scene/SHADOW.h"

namespace {

KPTR<RAMP> Ramp(const char* text) { return EvalAs<RAMP>(text); }

// The renderer of a 720 x 576 raster over the canvas (-4, 3) .. (4, -3), y down.
struct PalRenderer {
    PalRenderer() {
        RASTER::Current() = PalRaster();
        CANVAS::Current().Set(6, 4.0 / 3.0);
        renderer.SetRaster(PalRaster());
        D4MATRIX m;
        m.SetDefault();  // 90 pixels a unit across, 96 down
        renderer.SetMatrix(m);
    }
    KGEN_RENDERER renderer{0};
};

TEST(Ramps, TheCommandsValues) {
    KPTR<RAMP> plain = Ramp("ramp");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetGroup(), SHADER_GROUP_LETTER);
    EXPECT_EQ(plain->m_opacity, 100);
    EXPECT_EQ(plain->m_hilightDirection, 45);
    EXPECT_EQ(plain->m_hilightThickness, 6);
    EXPECT_FALSE(plain->m_hilightOn);
    EXPECT_EQ(plain->GetCornerPacked(0), plain->GetCornerPacked(1));  // red, red
    EXPECT_EQ(plain->GetCornerPacked(2), plain->GetCornerPacked(3));  // blue, blue
    EXPECT_NE(plain->GetCornerPacked(0), plain->GetCornerPacked(2));

    // Only white at the top left and black at the bottom left: a vertical white-to-black ramp.
    KPTR<RAMP> vertical = Ramp("ramp top_left=@white bottom_left=@black");
    EXPECT_EQ(vertical->GetCornerPacked(1), rgba_white.Value());
    EXPECT_EQ(vertical->GetCornerPacked(3), rgba_black.Value());

    struct Case {
        const char* text;
        double opacity, direction, hoffset;
        int group, hilight;
    } cases[] = {
        {"ramp hilight_direction=-45", 100, 315, 0, 21, 0},
        {"ramp opacity=33.333", 33.33, 45, 0, 21, 0},
        {"ramp hilitedirection=725 hilitehzoffset=-12.345", 100, 5, -12.35, 21, 0},
        {"ramp -hilite_enabled group=word", 100, 45, 0, 23, 1},
        {"ramp hilight_enabled=1 group=page", 100, 45, 0, 39, 1},
        {"ramp group=row vtscale=250 htscale=1", 100, 45, 0, 24, 0},
    };
    for (const Case& c : cases) {
        KPTR<RAMP> r = Ramp(c.text);
        ASSERT_TRUE(r) << c.text;
        EXPECT_NEAR(r->m_opacity, c.opacity, 1e-9) << c.text;
        EXPECT_NEAR(r->m_hilightDirection, c.direction, 1e-9) << c.text;
        EXPECT_NEAR(r->m_hilightHoffset, c.hoffset, 1e-9) << c.text;
        EXPECT_EQ(r->GetGroup(), c.group) << c.text;
        EXPECT_EQ(r->m_hilightOn, c.hilight) << c.text;
    }
    KPTR<RAMP> scaled = Ramp("ramp vtscale=250 htscale=1");
    EXPECT_EQ(scaled->m_vscale, 250);
    EXPECT_EQ(scaled->m_hscale, 1);

    // Values outside their ranges are errors of their parameters.
    for (const char* bad : {"ramp opacity=101", "ramp vscale=0", "ramp hscale=1001", "ramp hilitehzoffset=201",
                            "ramp hilight_thickness=-1", "ramp top_left=(fbox 0 1 1 0)", "ramp group=line"})
        EXPECT_FALSE(ErrorOf(bad).empty()) << bad;
}

TEST(Ramps, EqualityCopiesAndTheirText) {
    KPTR<RAMP> a = Ramp("ramp (rgb 100 90 80) (hsv 10 20 30) (rgb 0 0 50) (hsv 200 50 50) hilitethickness=7");
    KPTR<RAMP> b = Ramp("ramp (rgb 100 90 80) (hsv 10 20 30) (rgb 0 0 50) (hsv 200 50 50) hilitethickness=8");
    EXPECT_FALSE(a->IsEqual(b));
    EXPECT_FALSE(a->Equals(b));
    KPTR<RAMP> copy = static_cast<RAMP*>(a->Dup());
    EXPECT_TRUE(a->IsEqual(copy));
    EXPECT_NE(copy->m_corners[0].Get(), a->m_corners[0].Get());  // colours duplicated
    // The text re-creates an equal ramp.
    const CString text = kobj_action_text(a, 0);
    KPTR<RAMP> again = Ramp(text);
    ASSERT_TRUE(again) << static_cast<LPCSTR>(text);

    EXPECT_TRUE(again->IsEqual(a)) << static_cast<LPCSTR>(text);
}

// The archive bytes of a schema-1 ramp: no colours, no highlight byte.
std::vector<BYTE> SchemaOneRamp() {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<WORD>(1);
        for (int i = 0; i < 5; i++)
            ar << static_cast<WORD>(0);  // null colours
        ar << 50.0 << 100.0 << 100.0;   // opacity, scales
        ar << 10.0 << -10.0 << 30.0 << 5.0;
        ar << static_cast<BYTE>(23) << static_cast<BYTE>(0) << static_cast<WORD>(0);
    }
    const ULONGLONG size = file.GetLength();
    BYTE* bytes = file.Detach();
    std::vector<BYTE> out(bytes, bytes + size);
    free(bytes);
    return out;
}

TEST(Ramps, StoredFormsNewAndOld) {
    KPTR<RAMP> made = Ramp("ramp @green @white @blue hilight_enabled=1 hilitedirection=10 group=row");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        made->Serialize(ar);
    }
    file.SeekToBegin();
    KPTR<RAMP> read = new RAMP;
    {
        CArchive ar(&file, CArchive::load);
        read->Serialize(ar);
    }
    EXPECT_TRUE(read->IsEqual(made));
    EXPECT_EQ(read->GetDesc(), nullptr);  // only a title whose option word is not 1 keeps one

    std::vector<BYTE> old = SchemaOneRamp();
    CMemFile oldFile(old.data(), static_cast<UINT>(old.size()));
    KPTR<RAMP> legacy = new RAMP;
    CArchive ar(&oldFile, CArchive::load);
    legacy->Serialize(ar);
    EXPECT_EQ(legacy->m_hilightOn, 1);
    EXPECT_EQ(legacy->m_opacity, 50);
    EXPECT_EQ(legacy->m_hilightThickness, 5);
    EXPECT_EQ(legacy->GetGroup(), SHADER_GROUP_WORD);
}

// ---- frames over a small title ------------------------------------------------------------------

class RampFrames : public LetterField {
protected:
    void SetUp() override {
        LetterField::SetUp();
        CANVAS::Current().Set(6, 4.0 / 3.0);
    }
    // "ab cd" in a field on the left of the canvas, every letter painted with a fresh copy of the
    // look; answers the letters.
    std::vector<LETTER*> Title(const char* look) {
        KPTR<LOOK> l = EvalAs<LOOK>(look);
        FIELD* field = cmd_field(new FBOX(-3, 1, 3, -1), nullptr, nullptr, font, nullptr, nullptr, JUST_OFF,
                                 JUST_OFF, 4.0, 0, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        Put(field, u"ab cd", nullptr, l);
        field->UpdateLayout();
        field->UpdateGeometry();
        std::vector<LETTER*> letters = Letters(field);
        letters.pop_back();  // the closing newline
        for (LETTER* letter : letters)
            letter->UpdateDetails();
        return letters;
    }
    static RAMP* RampOf(DNODE* node, int detail = 0) {
        return dynamic_cast<RAMP*>(node->GetLook()->GetDetail(detail)->GetShader());
    }
    static WRECT Bounds(const DQUAD& q) {
        WRECT r;
        q.GetBounds(r);
        return r;
    }
};

TEST_F(RampFrames, ALetterRampFramesItsLetterAlone) {
    std::vector<LETTER*> l = Title("look (face (ramp))");
    ASSERT_EQ(l.size(), 5u);
    DQUAD own;
    l[0]->GetDetailQuad(l[0]->GetLook()->GetDetail(0), own);
    const WRECT frame = Bounds(RampOf(l[0])->GetFrame());
    EXPECT_TRUE(frame.IsEqual(Bounds(own)));
    EXPECT_LT(frame.right, Bounds(RampOf(l[1])->GetFrame()).right);
    EXPECT_NE(RampOf(l[0]), RampOf(l[1]));  // each letter keeps its own
}

TEST_F(RampFrames, AWordRampSpansTheWordAndARowRampTheCanvas) {
    std::vector<LETTER*> w = Title("look (face (ramp group=word))");
    const WRECT a = Bounds(RampOf(w[0])->GetFrame()), b = Bounds(RampOf(w[1])->GetFrame());
    const WRECT c = Bounds(RampOf(w[3])->GetFrame());
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_LT(a.right, c.left);  // the words are framed apart
    EXPECT_GT(a.right, w[1]->GetScreenRect().left);

    std::vector<LETTER*> r = Title("look (face (ramp group=row))");
    const WRECT row = Bounds(RampOf(r[0])->GetFrame());
    const CANVAS& canvas = CANVAS::Current();
    EXPECT_LE(row.left, canvas.left);
    EXPECT_GE(row.right, canvas.right);
    EXPECT_LT(row.top - row.bottom, 2.0);  // only the row's height

    std::vector<LETTER*> p = Title("look (face (ramp group=page))");
    EXPECT_TRUE(Bounds(RampOf(p[2])->GetFrame()).IsEqual(canvas));
}

TEST_F(RampFrames, RollingAndCrawlingTitlesFrameEachLetter) {
    doc->m_scrollFlags = 1;  // rolls
    std::vector<LETTER*> rolled = Title("look (face (ramp group=page))");
    EXPECT_FALSE(Bounds(RampOf(rolled[0])->GetFrame()).IsEqual(CANVAS::Current()));
    std::vector<LETTER*> rowOnRoll = Title("look (face (ramp group=row))");
    EXPECT_LE(Bounds(RampOf(rowOnRoll[0])->GetFrame()).left, CANVAS::Current().left);  // rows still span
    doc->m_scrollFlags = 2;  // crawls
    std::vector<LETTER*> crawled = Title("look (face (ramp group=row))");
    const WRECT frame = Bounds(RampOf(crawled[0])->GetFrame());
    DQUAD own;
    crawled[0]->GetDetailQuad(crawled[0]->GetLook()->GetDetail(0), own);
    EXPECT_TRUE(frame.IsEqual(Bounds(own)));
}

TEST_F(RampFrames, ASecondPaintWithNothingMovedChangesNothing) {
    std::vector<LETTER*> l = Title("look (face (ramp group=word))");
    RAMP* ramp = RampOf(l[0]);
    const DQUAD before = ramp->GetFrame();
    doc->ClearChangedArea();
    ramp->PaintDetail(l[0], l[0]->GetLook()->GetDetail(0));
    EXPECT_TRUE(ramp->GetFrame().IsEqual(before));
    EXPECT_TRUE(doc->GetChangedArea().IsEmpty());
    // A moved letter is framed again and its place redrawn.
    auto* field = static_cast<FIELD*>(l[0]->GetParent());
    field->Translate(0.5, 0, 0, 0);
    field->UpdateGeometry();
    l[0]->UpdateDetails();
    EXPECT_FALSE(RampOf(l[0])->GetFrame().IsEqual(before));
    EXPECT_FALSE(doc->GetChangedArea().IsEmpty());
}

TEST_F(RampFrames, ShadowsMoveTheFrameAndScalesWidenIt) {
    std::vector<LETTER*> plain = Title("look (face (ramp))");
    const WRECT face = Bounds(RampOf(plain[0])->GetFrame());
    std::vector<LETTER*> dropped = Title("look (shadow (ramp) direction=90. distance=20.)");
    const WRECT shadow = Bounds(RampOf(dropped[0])->GetFrame());
    EXPECT_GT(shadow.left, face.left + 0.1);  // moved right by the offset
    EXPECT_NEAR(shadow.right - shadow.left, face.right - face.left, 0.05);
    std::vector<LETTER*> wide = Title("look (face (ramp hscale=150))");
    const WRECT scaled = Bounds(RampOf(wide[0])->GetFrame());
    const double w = face.right - face.left;
    EXPECT_NEAR(scaled.left, face.left - w / 4, 1e-9);
    EXPECT_NEAR(scaled.right, face.right + w / 4, 1e-9);
}

TEST_F(RampFrames, TexturesAnchorOnTheSameStretches) {
    std::vector<LETTER*> row = Title("look (face (texture a.jpg group=row hgroup=left vgroup=top))");
    auto* texture = dynamic_cast<TEXTURE*>(row[1]->GetLook()->GetDetail(0)->GetShader());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetAnchor().x, -CANVAS::Current().Width() / 2);
    std::vector<LETTER*> word = Title("look (face (texture a.jpg group=word hgroup=right vgroup=baseline))");
    auto* first = dynamic_cast<TEXTURE*>(word[0]->GetLook()->GetDetail(0)->GetShader());
    auto* second = dynamic_cast<TEXTURE*>(word[1]->GetLook()->GetDetail(0)->GetShader());
    EXPECT_EQ(first->GetAnchor().x, second->GetAnchor().x);  // the word's right edge
    EXPECT_GT(first->GetAnchor().x, word[1]->GetScreenRect().left);
    EXPECT_NEAR(first->GetAnchor().y, word[0]->GetCachedWorldMatrix().m31, 1e-9);  // the baseline
}

// ---- the glyph ----------------------------------------------------------------------------------

class RampGlyphs : public ::testing::Test {
protected:
    void TearDown() override { g_hiresRecord = 1; }
    // The ramp's frame set to the rectangle (canvas units), its glyph obtained and rendered.
    GLYPH_DESC* Render(RAMP* ramp, const WRECT& frame) {
        DQUAD q;
        q.SetFromRect(frame);
        ramp->SetFrame(q);
        GLYPH_DESC* desc = ramp->GetGlyphDesc(&pal.renderer);
        if (desc && !GLYPH_DESC::IsRendered(desc))
            desc->RenderStep(1);
        return desc;
    }
    SCOPED_GLYPH_MGR mgr;
    PalRenderer pal;
};

TEST_F(RampGlyphs, TheGlyphFillsItsCornersWithTheHighlightOverIt) {
    KPTR<RAMP> ramp = Ramp("ramp (rgb 10 20 70) (rgb 60 10 60) (rgb 5 50 45) (rgb 10 40 10) -hilite_enabled "
                           "hilitedirection=30 hilitethickness=20 hilitecolor=(rgb 100 95 80 85)");
    WRECT canvas;
    canvas.Set(-4, 3, 4, -3);
    GLYPH_DESC* desc = Render(ramp, canvas);
    ASSERT_TRUE(desc);
    ASSERT_TRUE(GLYPH_DESC::IsRendered(desc));
    auto* r = static_cast<RAMP_GLYPH_DESC*>(desc);
    EXPECT_EQ(r->m_mode, 2);
    EXPECT_EQ(r->m_offset.x, 0);
    EXPECT_EQ(r->m_offset.y, 0);
    auto* pixels = dynamic_cast<PIXARR*>(desc->GetGlyph()->GetFirstChild());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Width(), 720);
    EXPECT_EQ(pixels->Height(), 576);
    KPTR<FBUF> frame = new FBUF(*pixels);
    // Blue in the top-left corner, green at the bottom left; the band is bright across the middle.
    const RGBA topLeft = RGBA::FromValue(frame->GetPixel(2, 2));
    const RGBA bottomLeft = RGBA::FromValue(frame->GetPixel(2, 573));
    EXPECT_GT(topLeft.blue, topLeft.green);
    EXPECT_GT(bottomLeft.green, bottomLeft.red);
    EXPECT_GT(RGBA::FromValue(frame->GetPixel(360, 288)).red, 180);
    EXPECT_GT(RGBA::FromValue(frame->GetPixel(360, 288)).red, topLeft.red + 100);
    // The same ramp and frame again shares the glyph.
    KPTR<RAMP> same = static_cast<RAMP*>(ramp->Dup());
    EXPECT_EQ(Render(same, canvas), desc);

    HDC screen = ::GetDC(nullptr);
    RECT area{0, 0, 720, 576};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_ramp_glyph_highlight"), &area));
}

// A flushed cache lets go of the glyph, the ramp does not: the same frame is served again without
// painting and handed back to the manager; another frame paints anew.
TEST_F(RampGlyphs, AFlushedGlyphServesTheSameFrameAgainUnpainted) {
    KPTR<RAMP> ramp = Ramp("ramp (rgb 10 20 70) (rgb 60 10 60) (rgb 5 50 45) (rgb 10 40 10)");
    WRECT canvas;
    canvas.Set(-4, 3, 4, -3);
    GLYPH_DESC* desc = Render(ramp, canvas);
    ASSERT_TRUE(GLYPH_DESC::IsRendered(desc));
    GLYPH* glyph = desc->GetGlyph();
    GetGlyphMgr()->Flush();
    EXPECT_FALSE(desc->m_managed);
    GLYPH_DESC* again = ramp->GetGlyphDesc(&pal.renderer);
    EXPECT_EQ(again, desc);
    EXPECT_EQ(again->GetGlyph(), glyph);
    EXPECT_TRUE(again->m_managed);
    WRECT left;
    left.Set(-4, 3, 0, -3);
    GLYPH_DESC* other = Render(ramp, left);
    ASSERT_TRUE(other);
    EXPECT_NE(other, desc);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(other));
    EXPECT_EQ(dynamic_cast<PIXARR*>(other->GetGlyph()->GetFirstChild())->Width(), 360);
}

TEST_F(RampGlyphs, ARampFarLargerThanThePictureIsRefused) {
    // The flag starts on and nothing in the program clears it; the refusal is its off state.
    EXPECT_EQ(g_hiresRecord, 1);
    g_hiresRecord = 0;
    KPTR<RAMP> ramp = Ramp("ramp");
    WRECT huge;
    huge.Set(-10, 3, 10, -3);  // 2.5 times the raster's width
    StatusSetText("");
    GLYPH_DESC* desc = Render(ramp, huge);
    ASSERT_TRUE(desc);
    EXPECT_TRUE(desc->m_failed);
    EXPECT_FALSE(GLYPH_DESC::IsRendered(desc));
    CString message;
    load_string(message, 2322);
    EXPECT_EQ(std::string(StatusBuffer()), std::string(message));
    // Asked again, the failed glyph is not tried again.
    EXPECT_EQ(ramp->GetGlyphDesc(&pal.renderer), nullptr);
    // Recording at high resolution takes it.
    g_hiresRecord = 1;
    KPTR<RAMP> other = Ramp("ramp @green");
    GLYPH_DESC* big = Render(other, huge);
    ASSERT_TRUE(big);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(big));
}

TEST(RampPreview, PaintsOpaqueOverTheWindowColourWithTheBand) {
    KPTR<RAMP> ramp = Ramp("ramp @white @white @black @black opacity=50 -hilite_enabled hilitedirection=0 "
                           "hilitethickness=10 hilitecolor=@red");
    KPTR<FBUF> f = new FBUF(80, 60);
    ramp->Paint(f);
    const RGBA top = RGBA::FromValue(f->GetPixel(40, 1));
    const RGBA bottom = RGBA::FromValue(f->GetPixel(5, 58));
    // Opaque, as far as the painter's corners go (254 and the noise).
    EXPECT_GE(top.alpha, 254);
    EXPECT_GE(bottom.alpha, 254);
    EXPECT_GT(top.green, bottom.green + 50);
    // The band runs across the middle in red.
    const RGBA middle = RGBA::FromValue(f->GetPixel(40, 30));
    EXPECT_GT(middle.red, middle.green + 40);
}

}  // namespace
