// The title renderer over real titles: a title built in K text rendered into a frame buffer at
// the board's standards, the background tables' fixed colours, passes cut into slices on the held
// clock, the parts, the dirty area, the strip list's order and composition, stored page pictures,
// and running out of memory in the states.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <kavlo/HeldClock.h>
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "letter_field_kit.h"
#include "look_kit.h"
#include "app/DEBUG_OPTIONS.h"
#include "app/PREFERENCE.h"
#include "app/TarsoStatus.h"
#include "imaging/FBUF.h"
#include "lang/KRect.h"
#include "imaging/PIXARR.h"
#include "render/GLYPH_MGR.h"
#include "render/HARDWARE.h"
#include "render/KCOLOR.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "render/RAMP.h"
#include "render/TEXTURE.h"
#include "scene/LAYER.h"
#include "scene/RECTANGLE.h"
#include "scene/ROOT.h"

namespace {

constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

uint32_t Packed(BYTE r, BYTE g, BYTE b, BYTE a = 255) { return RGBA{b, g, r, a}.Value(); }
uint32_t Red(uint32_t p) { return RGBA::FromValue(p).red; }
uint32_t Blue(uint32_t p) { return RGBA::FromValue(p).blue; }
uint32_t Alpha(uint32_t p) { return RGBA::FromValue(p).alpha; }

class RenderPass : public LetterField {
protected:
    void SetUp() override {
        LetterField::SetUp();
        saved = *GetDebugOptions();
        SetRaster(720, 576, 4.0 / 3.0);
    }
    void TearDown() override {
        *GetDebugOptions() = saved;
        GetGlyphMgr()->Flush();
        SetRaster(720, 576, 4.0 / 3.0);
        LetterField::TearDown();
    }
    static void SetRaster(int width, int height, double aspect) {
        RASTER::Current().SetSize(width, height, aspect);
        CANVAS::Current().Set(6, aspect);
    }
    // A renderer of the whole raster into a new frame buffer, all of it dirty.
    KPTR<KGEN_RENDERER> Renderer(int part = 0, int mode = 0) {
        D4MATRIX m;
        m.SetBoxMapping(CANVAS::Current(), RASTER::Current().rect);
        KPTR<KGEN_RENDERER> r =
            new KGEN_RENDERER(doc, nullptr, RASTER::Current().rect, m, RASTER::Current(), mode, part);
        r->SetClearColor(RGBA{0, 0, 0, 0});
        return r;
    }
    KPTR<FBUF> RenderAll(int part = 0) {
        KPTR<KGEN_RENDERER> r = Renderer(part);
        r->Render(FALSE);
        EXPECT_EQ(r->GetState(), 0);
        return KPTR<FBUF>(r->GetFbuf());
    }
    static uint32_t Pixel(FBUF* f, int x, int y) { return f->GetPixel(x, y); }
    // The frame buffer on the screen, saved as a picture for the eye.
    static void Save(FBUF* frame, const char* name) {
        HDC screen = ::GetDC(nullptr);
        ASSERT_TRUE(screen);
        RECT area{0, 0, frame->Width(), frame->Height()};
        frame->SetDIBitsToDevice(screen, &area);
        ::ReleaseDC(nullptr, screen);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &area));
    }
    // The user's title: two fields and a rectangle layer over a ramp background.
    void BuildTitle() {
        KGEN_DOC::SetBackgroundShader(
            doc, EvalAs<RAMP>("ramp top_left=(rgb 10 10 60) top_right=(rgb 10 10 60) bottom_left=(rgb 60 10 10) "
                              "bottom_right=(rgb 60 10 10)"),
            0);
        Eval("rectangle (fbox -1.2 -2.6 -3.6 3.6) (look (face (rgb 20 60 20)))");
        KPTR<LOOK> ramped = EvalAs<LOOK>(
            "look (face (ramp top_left=(rgb 100 100 0) top_right=(rgb 100 100 0) bottom_left=(rgb 100 30 0) "
            "bottom_right=(rgb 100 30 0) group=page)) (edge (rgb 0 0 0) size=4) (shadow distance=6)");
        FIELD* first = Field(font, 0, 3.5);
        first->SetBox(new FBOX(-3.5, 2.6, 3.5, 0.2));
        first->AssignLook(ramped);
        Put(first, u"Titles\nin two rows");
        KPTR<LOOK> textured = EvalAs<LOOK>("look (face (texture missing.tga))");
        FIELD* second = Field(font, 0, 3.5);
        second->SetBox(new FBOX(-3.5, 0, 3.5, -1));
        second->AssignLook(textured);
        Put(second, u"Textured");
        doc->SetRedrawLevel(3);
    }
    template <class T>
    static KPTR<T> EvalAs(const char* text) {
        KPTR<KOBJ> object = Eval(text);
        return KPTR<T>(dynamic_cast<T*>(object.Get()));
    }
    DEBUG_OPTIONS saved;
    kavlo::test::HeldClock clock;
};

TEST_F(RenderPass, TheUsersTitleAtTheBoardsStandards) {
    BuildTitle();
    struct Case {
        const char* name;
        int width, height;
        double aspect;
    } cases[] = {{"titler_render_pal", 720, 576, 4.0 / 3.0},
                 {"titler_render_ntsc", 720, 486, 4.0 / 3.0},
                 {"titler_render_pal_wide", 720, 576, 16.0 / 9.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRaster(c.width, c.height, c.aspect);
        doc->SetRaster(RASTER::Current(), 0);
        doc->SetRedrawLevel(3);
        KPTR<FBUF> frame = RenderAll();
        ASSERT_EQ(frame->Width(), c.width);
        ASSERT_EQ(frame->Height(), c.height);
        Save(frame, c.name);
        // The ramp runs from blue at the top to red at the bottom.
        const uint32_t top = Pixel(frame, c.width / 2, 2), bottom = Pixel(frame, c.width / 2, c.height - 3);
        EXPECT_EQ(Alpha(top), 0xFFu);
        EXPECT_GT(Blue(top), Red(top));
        EXPECT_GT(Red(bottom), Blue(bottom));
        // The first field's ramp face runs from yellow to orange.
        bool yellow = false;
        for (int x = 0; x < c.width && !yellow; x += 2)
            for (int y = 0; y < c.height / 3 && !yellow; y += 2) {
                const RGBA p = RGBA::FromValue(Pixel(frame, x, y));
                yellow = p.red > 230 && p.green > 200 && p.blue < 40;
            }
        EXPECT_TRUE(yellow);
        EXPECT_EQ(Pixel(frame, 2, 2) >> 24, 0xFFu);  // the background spans the canvas at every aspect
        // The rectangle's middle is its green face.
        const uint32_t middle = Pixel(frame, c.width / 2, c.height * 19 / 24);
        EXPECT_EQ(middle, Packed(51, 153, 51)) << std::hex << middle;
        // The textured field's picture is missing: its letters are opaque black.
        bool black = false;
        for (int x = 0; x < c.width && !black; x++)
            for (int y = c.height / 2; y < c.height * 2 / 3 && !black; y++)
                black = Pixel(frame, x, y) == kBlack;
        EXPECT_TRUE(black);
    }
}

TEST_F(RenderPass, TheBackgroundTablesFixedColours) {
    struct Case {
        const char* what;
        KPTR<SHADER> shader;
        int mode, part;
        uint32_t expected;
    } cases[] = {
        {"a missing picture", new TEXTURE("missing.tga", 100, 21, 1, 1, 0, 0, 0, 1, 0, 0, 0), 0, 0, kBlack},
        {"a shader of no known kind", new NOTING_SHADER, 0, 0, kGreen},
        {"a colour", new KCOLOR(RGBA{200, 10, 10, 255}), 0, 0, RGBA{200, 10, 10, 255}.Value()},
        {"no background shown", new KCOLOR(RGBA{200, 10, 10, 255}), 1, 0, 0x00000000u},
        {"nodes only", new KCOLOR(RGBA{200, 10, 10, 255}), 0, 2, 0x00000000u},
        {"background only", new KCOLOR(RGBA{200, 10, 10, 255}), 0, 1, RGBA{200, 10, 10, 255}.Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KGEN_DOC::SetBackgroundShader(doc, c.shader, c.mode);
        doc->m_backgroundMode = c.mode;
        NOTING_SHADER::prepared.clear();
        KPTR<FBUF> frame = RenderAll(c.part);
        EXPECT_EQ(Pixel(frame, 100, 100), c.expected) << std::hex << Pixel(frame, 100, 100);
        if (c.part == 2)
            EXPECT_TRUE(NOTING_SHADER::prepared.empty());
    }
    // A sub-background texture lies beneath: mode 1 shows it alone, mode 0 composes the
    // background colour over it.
    KPTR<FBUF> picture = new FBUF(720, 576);
    picture->Fill(Packed(0, 0, 200));
    KPTR<TEXTURE> under = new TEXTURE(picture, nullptr, 100, 1, 1, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(doc->SetSubBackground(new KCOLOR(RGBA{1, 2, 3, 255})), 0);
    EXPECT_EQ(doc->SetSubBackground(under), 1);
    KGEN_DOC::SetBackgroundShader(doc, new KCOLOR(RGBA{0, 0, 200, 128}), 1);
    EXPECT_EQ(Pixel(RenderAll(), 100, 100), Packed(0, 0, 200));
    KGEN_DOC::SetBackgroundShader(doc, new KCOLOR(RGBA{0, 0, 200, 128}), 0);
    const uint32_t mixed = Pixel(RenderAll(), 100, 100);
    EXPECT_GT(Red(mixed), 0x60u);
    EXPECT_GT(Blue(mixed), 0x30u);
    EXPECT_LT(Blue(mixed), 0xC8u);
}

TEST_F(RenderPass, PassesAreCutIntoSlicesOnTheHeldClock) {
    BuildTitle();
    // idle_slice 0: one call does the whole pass.
    GetDebugOptions()->idle_slice = 0;
    KPTR<KGEN_RENDERER> whole = Renderer();
    whole->Start();
    EXPECT_EQ(whole->RenderSlice(0), 0);
    EXPECT_EQ(whole->GetState(), 0);

    // A slice of 2 ms is used up within a few steps (every clock read moves the held clock one
    // millisecond); the pass ends all the same, and paints what the whole pass painted.
    GetDebugOptions()->idle_slice = 2;
    doc->SetRedrawLevel(3);
    KPTR<KGEN_RENDERER> sliced = Renderer();
    sliced->Start();
    int slices = 1;
    while (sliced->RenderSlice(0))
        slices++;
    EXPECT_GT(slices, 2);
    EXPECT_EQ(sliced->GetState(), 0);
    EXPECT_EQ(Pixel(sliced->GetFbuf(), 360, 456), Pixel(whole->GetFbuf(), 360, 456));
    EXPECT_EQ(Pixel(sliced->GetFbuf(), 5, 5), Pixel(whole->GetFbuf(), 5, 5));
}

TEST_F(RenderPass, TheDirtyArea) {
    KPTR<KGEN_RENDERER> r = Renderer();
    EXPECT_EQ(r->GetDirtyRect().right, 720);
    // An empty dirty rectangle: the states run through without queuing anything.
    KPTR<FBUF> frame = new FBUF(720, 576);
    frame->Fill(0xFF123456u);
    D4MATRIX m;
    m.SetBoxMapping(CANVAS::Current(), RASTER::Current().rect);
    KPTR<KGEN_RENDERER> kept = new KGEN_RENDERER(doc, frame, RASTER::Current().rect, m, RASTER::Current(), 0, 0);
    doc->ClearChangedArea();
    EXPECT_TRUE(rect_is_empty(kept->GetDirtyRect()));
    kept->Start();
    EXPECT_EQ(kept->GetState(), 1);
    std::vector<int> states;
    while (kept->GetState() != 0) {
        kept->Step();
        states.push_back(kept->GetState());
        EXPECT_TRUE(kept->GetQueue().IsEmpty());
    }
    EXPECT_EQ(states, (std::vector<int>{2, 3, 4, 0}));
    EXPECT_EQ(Pixel(frame, 10, 10), 0xFF123456u);

    // A box without width adds nothing; another adds its pixels and 3 more, within the buffer.
    WRECT flat;
    flat.Set(1, 1, 1, -1);
    kept->AddChangedBox(flat);
    EXPECT_TRUE(rect_is_empty(kept->GetDirtyRect()));
    WRECT box;
    box.Set(0, 1, 1, 0);  // 90 x 96 pixels from the middle
    kept->AddChangedBox(box);
    EXPECT_EQ(kept->GetDirtyRect().left, 357);
    EXPECT_EQ(kept->GetDirtyRect().top, 189);
    EXPECT_EQ(kept->GetDirtyRect().right, 453);
    EXPECT_EQ(kept->GetDirtyRect().bottom, 291);
    box.Set(3.9, 3, 5, 2);
    kept->AddChangedBox(box);
    EXPECT_EQ(kept->GetDirtyRect().right, 720);
    EXPECT_EQ(kept->GetDirtyRect().top, 0);
}

TEST(Strips, SortOrderAndBandHeights) {
    auto strip = [](double key, BYTE alpha, int index) {
        STRIP s;
        s.key = key;
        s.colour = RGBA{1, 2, 3, alpha};
        s.index = index;
        return s;
    };
    struct Case {
        STRIP a, b;
        bool before;
    } cases[] = {
        {strip(2012, 255, 1), strip(1012, 255, 2), true},           // higher keys lie beneath
        {strip(1010, 255, 1), strip(1010 + 1e-12, 128, 2), false},  // equal keys: more translucent first
        {strip(1010, 128, 1), strip(1010, 255, 2), true},
        {strip(1010, 255, 1), strip(1010, 255, 2), false},  // then the later one
        {strip(1010, 255, 2), strip(1010, 255, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareStrips(c.a, c.b), c.before) << c.a.key << " " << c.b.key;
    EXPECT_EQ(KGEN_RENDERER::GetBandHeight(100, 100), 100);   // exactly the budget
    EXPECT_EQ(KGEN_RENDERER::GetBandHeight(100, 101), 101);   // one row more: 10000 / 100 + 1
    EXPECT_EQ(KGEN_RENDERER::GetBandHeight(720, 576), 14);
    EXPECT_EQ(KGEN_RENDERER::GetBandHeight(20000, 2), 1);
    EXPECT_EQ(KGEN_RENDERER::GetBandHeight(0, 50), 50);
}

TEST_F(RenderPass, StripsByLevelAndPriorityAndTheirComposition) {
    Eval("rectangle (fbox 2 -1 -3 1) (look (face (rgb 100 0 0)) (edge (rgb 0 0 100) size=3))");
    Eval("rectangle (fbox 1 -2 -1 3) (look (face (rgb 0 100 0)) (edge (rgb 0 0 100) size=3))");
    KPTR<FBUF> frame = RenderAll();
    Save(frame, "titler_render_layers");
    // The first layer lies in front where they overlap.
    EXPECT_EQ(Pixel(frame, 360, 300), Packed(255, 0, 0));
    EXPECT_EQ(Pixel(frame, 500, 400), 0xFF00FF00u);

    KPTR<KGEN_RENDERER> r = Renderer();
    r->Start();
    while (r->GetState() != 0 && r->GetState() < 3)
        r->Step();
    ASSERT_EQ(r->BuildStrips(), 4);
    std::vector<double> keys;
    for (size_t i = 1; i < r->GetStrips().size(); i++)
        keys.push_back(r->GetStrips()[i].key);
    EXPECT_EQ(keys, (std::vector<double>{2030, 2010, 1030, 1010}));  // edges lie beneath faces
    // A layer of the same priority shares the level of the layer before it.
    LAYER* second = GetLayerByNumber(doc, 2);
    second->m_samePriority = 1;
    ASSERT_EQ(r->BuildStrips(), 4);
    keys.clear();
    for (size_t i = 1; i < r->GetStrips().size(); i++)
        keys.push_back(r->GetStrips()[i].key);
    EXPECT_EQ(keys, (std::vector<double>{1030, 1030, 1010, 1010}));
    r->FreeStrips();
    second->m_samePriority = 0;

    // Translucent faces of one colour and level are one run, painted once through their joined
    // coverage: where they overlap the colour is not laid on twice.
    doc->DeleteContents();
    doc->OnNewDocument();
    Eval("rectangle (fbox 2 -1 -3 1) (look (face (rgb 100 0 0 50)))");
    Eval("rectangle (fbox 1 -2 -1 3) (look (face (rgb 100 0 0 50)))");
    GetLayerByNumber(doc, 2)->m_samePriority = 1;
    frame = RenderAll();
    const uint32_t single = Pixel(frame, 150, 150), both = Pixel(frame, 360, 300);
    EXPECT_EQ(Alpha(single), 0x7Fu);
    EXPECT_EQ(both, single);
    // Opaque strips are painted one by one: the front one covers.
    GetLayerByNumber(doc, 2)->m_samePriority = 0;
}

// A background ramp's opacity outside the percentages (a damaged file's) paints as the nearest of
// 0 and 100, and one that is not a number as 0.
TEST_F(RenderPass, ABackgroundOpacityOutsideThePercentagesPaintsAsTheNearestEnd) {
    KPTR<RAMP> ramp = EvalAs<RAMP>("ramp top_left=(rgb 10 10 60) top_right=(rgb 10 10 60) bottom_left=(rgb 60 10 10) "
                                   "bottom_right=(rgb 60 10 10)");
    KGEN_DOC::SetBackgroundShader(doc, ramp, 0);
    auto paint = [&](double opacity) {
        ramp->m_opacity = opacity;
        doc->SetRedrawLevel(3);
        KPTR<FBUF> frame = RenderAll();
        return std::pair{Pixel(frame, 100, 100), Pixel(frame, 600, 500)};
    };
    const auto opaque = paint(100), clear = paint(0);
    ASSERT_NE(opaque, clear);
    EXPECT_EQ(paint(1e300), opaque);
    EXPECT_EQ(paint(-1e300), clear);
    EXPECT_EQ(paint(std::nan("")), clear);
}

TEST_F(RenderPass, StoredPagePicturesAreCopiedWhileTheTitleIsUnchanged) {
    Eval("rectangle (fbox 2 -1 -3 1) (look (face (rgb 100 0 0)))");
    // A file with two page pictures after some other bytes.
    const std::string path = "C:\\render_pass_pages.vxa";
    std::vector<uint32_t> offsets;
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        const char lead[16] = "leading bytes";
        file.Write(lead, sizeof(lead));
        for (uint32_t colour : {0xFF0000AAu, 0xFF00AA00u}) {
            KPTR<FBUF> page = new FBUF(720, 576);
            page->Fill(colour);
            KPTR<PIXARR> picture = new PIXARR(page, &RASTER::Current());
            offsets.push_back(static_cast<uint32_t>(file.GetPosition()));
            ThroughDocArchive(doc, &file, CArchive::store, [&](CArchive& ar) { picture->Serialize(ar); });
        }
    }
    doc->SetPathName(path.c_str(), FALSE);
    doc->m_raster = RASTER::Current();
    doc->m_pictureOffsets = offsets;
    doc->SetModified(FALSE);

    // The whole first page: copied, nothing rendered.
    KPTR<KGEN_RENDERER> r = Renderer();
    r->Start();
    EXPECT_EQ(r->GetState(), 0);
    EXPECT_EQ(Pixel(r->GetFbuf(), 100, 100), 0xFF0000AAu);
    EXPECT_EQ(Pixel(r->GetFbuf(), 360, 300), 0xFF0000AAu);
    EXPECT_TRUE(r->GetQueue().IsEmpty());

    // A dirty rectangle across the page border takes the top of the second picture below it.
    D4MATRIX down;
    down.SetBoxMapping(CANVAS::Current(), RASTER::Current().rect);
    down.m31 -= 288;  // the title rolled half a page up
    KPTR<FBUF> frame = new FBUF(720, 576);
    KPTR<KGEN_RENDERER> across = new KGEN_RENDERER(doc, frame, RASTER::Current().rect, down, RASTER::Current(), 0, 0);
    across->AddDirtyRect(RECT{0, 0, 720, 576});
    across->Start();
    EXPECT_EQ(across->GetState(), 0);
    EXPECT_EQ(Pixel(frame, 10, 10), 0xFF0000AAu);
    EXPECT_EQ(Pixel(frame, 10, 570), 0xFF00AA00u);

    // Without the second page neither is used; nor for parts 1 and 2; nor after an edit.
    doc->m_pictureOffsets = {offsets[0]};
    across = new KGEN_RENDERER(doc, frame, RASTER::Current().rect, down, RASTER::Current(), 0, 0);
    across->AddDirtyRect(RECT{0, 0, 720, 576});
    across->Start();
    EXPECT_EQ(across->GetState(), 1);
    doc->m_pictureOffsets = offsets;
    for (int part : {1, 2}) {
        KPTR<KGEN_RENDERER> other = Renderer(part);
        other->Start();
        EXPECT_EQ(other->GetState(), 1) << part;
    }
    // Pictures made for another raster are resampled when the preference allows it, and the
    // title notes it; never for a renderer of mode 2.
    doc->m_raster.SetSize(720, 486, 4.0 / 3.0);
    r = Renderer();
    r->Start();
    EXPECT_EQ(r->GetState(), 0);
    EXPECT_EQ(doc->m_resampledPicture, 1);
    KPTR<KGEN_RENDERER> mode2 = Renderer(0, 2);
    mode2->Start();
    EXPECT_EQ(mode2->GetState(), 1);
    GetPreference()->m_useNonnativeBitmap = 0;
    r = Renderer();
    r->Start();
    EXPECT_EQ(r->GetState(), 1);
    GetPreference()->m_useNonnativeBitmap = 1;
    // A picture that is not the size of its raster, or that states a size beyond any raster (a
    // blank one of 40000 by 30000 pixels takes a few bytes in the file), is not resampled: the page
    // is rendered.
    for (const auto& [width, height, rasterWidth, rasterHeight] :
         {std::tuple{800, 600, 720, 486}, std::tuple{40000, 30000, 40000, 30000}}) {
        RASTER stated;
        stated.SetSize(rasterWidth, rasterHeight, 4.0 / 3.0);
        KPTR<PIXARR> odd = new PIXARR(TRUE, width, height, stated);
        CFile file(path.c_str(), CFile::modeWrite);
        file.SeekToEnd();
        doc->m_pictureOffsets = {static_cast<uint32_t>(file.GetPosition())};
        ThroughDocArchive(doc, &file, CArchive::store, [&](CArchive& ar) { odd->Serialize(ar); });
        file.Close();
        doc->m_resampledPicture = 0;
        r = Renderer();
        r->Start();
        EXPECT_EQ(r->GetState(), 1) << width;
        EXPECT_EQ(doc->m_resampledPicture, 0) << width;
    }
    doc->m_pictureOffsets = offsets;
    doc->m_raster = RASTER::Current();

    doc->SetModified(TRUE);
    r = Renderer();
    r->Start();
    EXPECT_EQ(r->GetState(), 1);
    r->Render(FALSE);
    EXPECT_EQ(Pixel(r->GetFbuf(), 200, 200), Packed(255, 0, 0));
    CFile::Remove(path.c_str());
}

// Shaders and nodes that run out of memory when armed.
class STARVED_SHADER : public NOTING_SHADER {
public:
    GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER* renderer) override;
    static int armed;
};
int STARVED_SHADER::armed = 0;

class STARVED_DESC : public GLYPH_DESC {
public:
    STARVED_DESC() : GLYPH_DESC(KCLASS_RECORD(GLYPH_DESC), nullptr, RASTER(), 0) {}
    int RenderStep(int) override {
        steps++;
        AfxThrowMemoryException();
    }
    static int steps;
};
int STARVED_DESC::steps = 0;

GLYPH_DESC* STARVED_SHADER::GetGlyphDesc(KGEN_RENDERER* renderer) {
    if (armed == 1)
        AfxThrowMemoryException();
    if (armed == 2) {
        KPTR<GLYPH_DESC> desc = new STARVED_DESC;
        renderer->QueueGlyph(desc);
    }
    return nullptr;
}

class STARVED_NODE : public RECTANGLE {
public:
    STARVED_NODE() : RECTANGLE(new FBOX(-1, 1, 1, -1), MakeLook({"face (rgb 0 0 100)"}), nullptr, 0, 1, 0) {}
    void AddStrips(KGEN_RENDERER*) override { AfxThrowMemoryException(); }
};

TEST_F(RenderPass, RunningOutOfMemoryInAStateStillCompletesThePass) {
    KGEN_DOC::SetBackgroundShader(doc, new STARVED_SHADER, 0);
    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        STARVED_SHADER::armed = state;
        STARVED_DESC::steps = 0;
        KPTR<KGEN_RENDERER> r = Renderer();
        r->Render(FALSE);
        EXPECT_EQ(r->GetState(), 0);
        EXPECT_TRUE(rect_is_empty(r->GetDirtyRect()));
        EXPECT_EQ(STARVED_DESC::steps, state == 2 ? 1 : 0);
        // The background of no known kind is painted all the same.
        EXPECT_EQ(Pixel(r->GetFbuf(), 5, 5), kGreen);
    }
    STARVED_SHADER::armed = 0;
    // Building the strips: the background is painted and the pass ends.
    KGEN_DOC::SetBackgroundShader(doc, new KCOLOR(RGBA{0, 0, 200, 255}), 0);
    KPTR<STARVED_NODE> node = new STARVED_NODE;
    doc->GetRoot()->AttachChild(node, 'e');
    doc->SetRedrawLevel(3);
    KPTR<KGEN_RENDERER> r = Renderer();
    r->Render(FALSE);
    EXPECT_EQ(r->GetState(), 0);
    EXPECT_EQ(Pixel(r->GetFbuf(), 360, 288), (RGBA{0, 0, 200, 255}.Value()));
}


// The ink of a frame from column left on: pixels that are not clear.
int InkFrom(FBUF* f, int left) {
    int n = 0;
    for (int y = 0; y < f->Height(); y++)
        for (int x = left; x < f->Width(); x++)
            n += Alpha(f->GetPixel(x, y)) != 0;
    return n;
}

// Pixels that differ between two frames in the columns [left, right).
int Differing(FBUF* a, FBUF* b, int left, int right) {
    int n = 0;
    for (int y = 0; y < a->Height(); y++)
        for (int x = left; x < right; x++)
            n += a->GetPixel(x, y) != b->GetPixel(x, y);
    return n;
}

// A renderer kept from pass to pass, as a view keeps its own: a selected word whose letters are
// switched to bold or italic, or given a look with an underline, is drawn again in its new face
// and look, and plain again when switched back; the word before it stays as it was.
TEST_F(RenderPass, AKeptRendererDrawsLettersAgainWhenTheirFontOrLookChanges) {
    FIELD* field = Field(font, 0, 3.5);
    field->SetBox(new FBOX(-3.5, 1, 3.5, -1));
    KPTR<LOOK> look = MakeLook({"face (rgb 100 100 100)"});
    field->AssignLook(look);
    Put(field, u"Hello world");
    doc->SetRedrawLevel(3);
    KPTR<KGEN_RENDERER> r = Renderer();
    r->Render(FALSE);
    KPTR<FBUF> plain(r->GetFbuf()->Clone());
    const std::vector<LETTER*> letters = Letters(field);
    ASSERT_GE(letters.size(), 11u);
    // The word's first column: the end of the widest gap between inked columns; the first word
    // ends before the gap's middle.
    int left = -1, widest = 0;
    for (int x = 0, gap = 0, seen = 0; x < plain->Width(); x++) {
        bool inked = false;
        for (int y = 0; y < plain->Height() && !inked; y++)
            inked = Alpha(plain->GetPixel(x, y)) != 0;
        if (!inked) {
            gap++;
            continue;
        }
        if (seen && gap > widest)
            widest = gap, left = x;
        seen = 1;
        gap = 0;
    }
    ASSERT_GT(left, 0);
    const int width = plain->Width();
    const int word = InkFrom(plain, left);
    ASSERT_GT(word, 500);
    ASSERT_GT(InkFrom(plain, 0) - word, 500);
    // The word's baseline: its lowest inked row (it has no descender).
    int base = 0;
    for (int y = 0; y < plain->Height(); y++)
        for (int x = left; x < width; x++)
            if (Alpha(plain->GetPixel(x, y)))
                base = y;
    auto below = [&](FBUF* f) {
        int n = 0;
        for (int y = base + 1; y < f->Height(); y++)
            for (int x = left; x < width; x++)
                n += Alpha(f->GetPixel(x, y)) != 0;
        return n;
    };

    // The word selected as the text cursor selects it: the cursor on its first letter.
    doc->SetCurrentObject(letters[6]);
    doc->SelectBetweenCarets(letters[6], 0, letters[10], 1);
    ASSERT_TRUE(doc->HasSelection());
    KPTR<LOOK> underlined = MakeLook({"face (rgb 100 100 100)", "underline"});
    const struct {
        const char* name;
        std::function<void()> on, off;
        std::function<void(FBUF*)> shows;
    } cases[] = {
        {"bold", [] { Exec("bold"); }, [] { Exec("bold status=off"); },
         [&](FBUF* f) { EXPECT_GT(InkFrom(f, left), word * 12 / 10) << word; }},
        {"italic", [] { Exec("italic"); }, [] { Exec("italic status=off"); },
         [&](FBUF* f) { EXPECT_GT(Differing(f, plain, left, width), word / 3) << word; }},
        {"underline", [&] { KGEN_DOC::SetSelectedLook(doc, nullptr, underlined, 0); },
         [&] { KGEN_DOC::SetSelectedLook(doc, nullptr, look, 0); },
         [&](FBUF* f) { EXPECT_GT(below(f), (width - left) / 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.on();
        r->Render(FALSE);
        Save(r->GetFbuf(), (std::string("titler_word_") + c.name).c_str());
        c.shows(r->GetFbuf());
        EXPECT_EQ(Differing(r->GetFbuf(), plain, 0, left - widest / 2), 0) << "the first word is untouched";
        c.off();
        r->Render(FALSE);
        EXPECT_EQ(Differing(r->GetFbuf(), plain, 0, width), 0) << "plain again";
    }
}

// A ramp face spread over each letter alone: letters of the same shape on one row get ramps of the
// same size, and the glyph manager hands them one shared descriptor, whose offset pair is the place
// of whichever ramp made it. Each letter's gradient is painted at its own ramp's place, so every
// letter of the word shows it (a shared place once left a letter of "yellow" undrawn).
TEST_F(RenderPass, EveryLetterOfARampFacedWordIsPaintedAtItsOwnPlace) {
    FIELD* field = Field(font, 0, 3.5);
    field->SetBox(new FBOX(-3.5, 1, 3.5, -1));
    field->AssignLook(MakeLook({"face (ramp top_left=(rgb 0 0 100) bottom_left=(rgb 0 0 100) group=letter)"}));
    Put(field, u"yellooow");
    doc->SetRedrawLevel(3);
    KPTR<KGEN_RENDERER> r = Renderer();
    r->Render(FALSE);
    FBUF* frame = r->GetFbuf();
    Save(frame, "titler_ramp_faced_word");
    std::vector<LETTER*> letters = Letters(field);
    letters.pop_back();  // the closing newline
    ASSERT_EQ(letters.size(), 8u);
    std::vector<GLYPH_DESC*> descs;
    for (LETTER* letter : letters) {
        SCOPED_TRACE(std::string(1, char(letter->GetCode())));
        auto* ramp = dynamic_cast<RAMP*>(letter->GetLook()->GetDetail(0)->GetShader());
        ASSERT_TRUE(ramp && ramp->GetDesc());
        descs.push_back(ramp->GetDesc());
        // The letter's own rectangle on the raster holds blue ink.
        D2POINT a{letter->GetScreenRect().left, letter->GetScreenRect().top};
        D2POINT b{letter->GetScreenRect().right, letter->GetScreenRect().bottom};
        a.Transform(r->GetRasterMatrix());
        b.Transform(r->GetRasterMatrix());
        int blue = 0;
        for (int y = int(std::min(a.y, b.y)); y < int(std::max(a.y, b.y)); y++)
            for (int x = int(std::min(a.x, b.x)); x < int(std::max(a.x, b.x)); x++)
                blue += Blue(Pixel(frame, x, y)) > 0x80 && Red(Pixel(frame, x, y)) < 0x40;
        EXPECT_GT(blue, 20);
    }
    // Three letters "o" of one row take at most two sizes: some ramps share their descriptor.
    std::sort(descs.begin(), descs.end());
    EXPECT_NE(std::adjacent_find(descs.begin(), descs.end()), descs.end()) << "no descriptor is shared";
}

// The ink of a letter's face as its last render left it: the coverage of the first array of its
// glyph; -1 when the glyph was not rendered.
int FaceInk(LETTER* letter) {
    GLYPH_DESC* desc = letter->GetGlyphDesc();
    if (!desc || !GLYPH_DESC::IsRendered(desc) || !desc->GetGlyph())
        return -1;
    auto* face = static_cast<PIXARR*>(desc->GetGlyph()->GetFirstChild());
    if (!face || face->Width() == 0)
        return 0;
    KPTR<FBUF> f = new FBUF(face->Width(), face->Height());
    f->Fill(kBlack);
    face->MonoComposeFbuf(f, 0xFFFFFFFFu);
    int n = 0;
    for (int y = 0; y < f->Height(); y++)
        for (int x = 0; x < f->Width(); x++)
            n += f->GetPixel(x, y) != kBlack;
    return n;
}

// Words styled as the toolbar styles a selection, rendered at every size the editor asks of a
// title: the picture it keeps with the title (160 x 120, from which the title tool's picture, the
// clip's thumbnail, the preview and a movie file are made), a file at twice that, and the box at
// both standards. Every letter has ink and no glyph reports an error. Outlines of two contours
// whose first points lie on neighbouring scan lines (the bold italic "o" at the picture's size)
// once lost a crossing of the second contour there.
TEST_F(RenderPass, StyledWordsHaveEveryLetterAtTheSizesTheEditorRenders) {
    KPTR<FONT> arial = Font("Arial");
    ASSERT_TRUE(arial->GetFace());
    arial->SetSize(0.9);  // the longest line bold within the canvas
    KPTR<LOOK> look = MakeLook({"face (rgb 100 100 100)"});
    KPTR<LOOK> underlined = MakeLook({"face (rgb 100 100 100)", "underline"});
    const struct {
        const char* name;
        std::function<void()> on, off;
    } styles[] = {
        {"plain", [] {}, [] {}},
        {"bold", [] { Exec("bold"); }, [] { Exec("bold status=off"); }},
        {"italic", [] { Exec("italic"); }, [] { Exec("italic status=off"); }},
        {"underline", [&] { KGEN_DOC::SetSelectedLook(doc, nullptr, underlined, 0); },
         [&] { KGEN_DOC::SetSelectedLook(doc, nullptr, look, 0); }},
        {"bold italic underline",
         [&] {
             Exec("bold");
             Exec("italic");
             KGEN_DOC::SetSelectedLook(doc, nullptr, underlined, 0);
         },
         [&] {
             Exec("bold status=off");
             Exec("italic status=off");
             KGEN_DOC::SetSelectedLook(doc, nullptr, look, 0);
         }},
    };
    const struct {
        int width, height;
    } sizes[] = {{160, 120}, {320, 240}, {720, 480}, {720, 572}};
    double top = 2.6;  // a row of the canvas for each line of words
    for (const char16_t* words : {u"Summer Holiday", u"Bold 86%", u"Quiz @ 9"}) {
        FIELD* field = Field(arial, 0, 3.5);
        field->SetBox(new FBOX(-3.8, top, 3.8, top - 1.8));
        top -= 2;
        field->AssignLook(look);
        Put(field, words);
        const std::vector<LETTER*> letters = Letters(field);
        doc->SetCurrentObject(letters.front());
        doc->SelectBetweenCarets(letters.front(), 0, letters[letters.size() - 2], 1);
        ASSERT_TRUE(doc->HasSelection());
        for (const auto& style : styles) {
            style.on();
            for (const auto& size : sizes) {
                const std::string at = std::string(style.name) + " at " + std::to_string(size.width) + " x " +
                                       std::to_string(size.height);
                SetRaster(size.width, size.height, 4.0 / 3.0);
                doc->SetRaster(RASTER::Current(), 0);
                doc->SetRedrawLevel(3);
                StatusSetText("");
                KPTR<FBUF> frame = RenderAll();
                EXPECT_STREQ(StatusBuffer(), "") << at;
                if (&style == &styles[4] && letters.front()->GetCode() == 'S' && size.height != 572)
                    Save(frame, ("titler_styled_words_" + std::to_string(size.width)).c_str());
                for (LETTER* letter : letters)
                    if (letter->GetCode() != ' ' && letter->GetCode() != '\n')
                        EXPECT_GT(FaceInk(letter), 0) << at << ": '" << char(letter->GetCode()) << "'";
            }
            style.off();
        }
    }
}

}  // namespace
