// Letters of an installed face rendered by the render state with a look of face, edge and shadow:
// the detail shells, the filter and the coverage arrays, composed into a 720 x 576 frame buffer
// and kept as a screenshot.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "imaging/POLYDATA.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "look_kit.h"
#include "render/GLYPH_DESC.h"
#include "render/LOOK.h"
#include "render/RASTER.h"
#include "scene/DNODE_GLYPH_DESC.h"
#include "scene/DNODE_RENDER.h"
#include "scene/FONT.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"

namespace {

// The render state of one letter of a font: outline and metrics from the font's face.
class LETTER_RENDER : public DNODE_RENDER {
public:
    LETTER_RENDER(GLYPH_DESC* owner, const D4MATRIX& m, FONT* font, LOOK* look, uint16_t code)
        : DNODE_RENDER(owner, m), m_font(font), m_look(look), m_code(code) {}
    TYPEFACE* GetTypeface() override { return m_font->GetFace(); }
    TFCHAR* GetTfchar() override { return GetTypeface() ? GetTypeface()->GetTfchar(m_code, 0) : nullptr; }
    FONT* GetFont() override { return m_font; }
    LOOK* GetLook() override { return m_look; }
    uint16_t GetCharCode() override { return m_code; }
    POLYDATA* GetOutline() override { return GetTfchar() ? GetTfchar()->GetOutline() : nullptr; }
    double GetUnderlineSize() override { return GetTypeface()->GetUnderlineSize(); }
    double GetUnderlinePosition() override { return GetTypeface()->GetUnderlinePosition(); }

private:
    KPTR<FONT> m_font;
    KPTR<LOOK> m_look;
    uint16_t m_code;
};

class LETTER_DESC : public DNODE_GLYPH_DESC {
public:
    LETTER_DESC(const D4MATRIX& m, const RASTER& raster, FONT* font, LOOK* look, uint16_t code)
        : DNODE_GLYPH_DESC(KCLASS_RECORD(DNODE_GLYPH_DESC), nullptr, m, raster, 0),
          m_font(font),
          m_look(look),
          m_code(code) {}
    DNODE_RENDER* GetRender() override { return m_render.get(); }
    void PrepareRender() override { m_render = std::make_unique<LETTER_RENDER>(this, m_matrix, m_font, m_look, m_code); }
    int ReleaseRenderState() override {
        m_render.reset();
        return 1;
    }
    std::vector<PIXARR*> Arrays() const {
        std::vector<PIXARR*> arrays;
        for (KNODE* k = GetGlyph() ? GetGlyph()->GetFirstChild() : nullptr; k; k = k->GetNext())
            arrays.push_back(static_cast<PIXARR*>(k));
        return arrays;
    }

private:
    KPTR<FONT> m_font;
    KPTR<LOOK> m_look;
    uint16_t m_code;
    std::unique_ptr<LETTER_RENDER> m_render;
};

KPTR<FONT> MakeFont(const char* text) {
    KVAL* result = eval_command_text(text);
    return KPTR<FONT>(result ? dynamic_cast<FONT*>(result->Object()) : nullptr);
}

constexpr uint32_t kSky = 0xFF302818u;
constexpr uint32_t kFace = 0xFFF0F0F0u;
constexpr uint32_t kEdge = 0xFFD03020u;
constexpr uint32_t kShadow = 0xFF000000u;

// Renders one letter at (x, baseline) at size pixels an em; its arrays composed back to front in
// the colours of the look's details. Answers the advance in pixels.
double SetLetter(FBUF& frame, FONT* font, LOOK* look, const RASTER& raster, uint16_t code, int x, int baseline,
                 double size, std::vector<int>* painted,
                 const std::vector<uint32_t>& colours = {kFace, kEdge, kShadow}) {
    D4MATRIX m;
    m.SetScale(size, -size, 1);  // outlines have y up, frame buffers y down
    KPTR<LETTER_DESC> desc = new LETTER_DESC(m, raster, font, look, code);
    desc->CreateGlyph();
    EXPECT_EQ(desc->RenderStep(1), 1);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(desc));
    const std::vector<PIXARR*> arrays = desc->Arrays();
    EXPECT_EQ(arrays.size(), colours.size());
    for (size_t i = std::min(arrays.size(), colours.size()); i-- > 0;) {
        const PIXARR* a = arrays[i];
        if (a->Width() == 0)
            continue;
        (*painted)[i]++;
        const int left = x - a->origin_x, top = baseline - a->origin_y;
        RECT at{left, top, left + a->Width(), top + a->Height()};
        a->MonoComposeFbuf(&frame, colours[i], &at);
    }
    return font->GetFace()->GetCharWidth(code, 0) * size;
}

TEST(LetterRender, FaceEdgeAndShadowOfInstalledLettersIntoAFrameBuffer) {
    RASTER raster;
    raster.SetSize(720, 576, 4.0 / 3.0);
    RASTER::Current() = raster;
    KPTR<FONT> font = MakeFont("font typeface=\"DejaVu Sans\" bold=1");
    ASSERT_TRUE(font && font->GetFace() && font->GetFace()->m_valid);
    KPTR<LOOK> look = MakeLook({"face", "edge size=5", "shadow direction=135 distance=8"});
    KPTR<FBUF> frame = new FBUF(720, 576);
    frame->Fill(kSky);

    const double size = 150;
    const int baseline = 330;
    std::vector<int> painted(3);
    double pen = 70;
    for (char ch : std::string("Rag I")) {
        const uint16_t code = static_cast<unsigned char>(ch);
        const int at = static_cast<int>(pen + 0.5);
        pen += SetLetter(*frame, font, look, raster, code, at, baseline, size, &painted);
    }
    // Every letter but the space paints all three details.
    EXPECT_EQ(painted, (std::vector<int>{4, 4, 4}));

    // The 'I' is a bar: its box from the face, placed where the pen put it.
    TFCHAR* bar = font->GetFace()->GetTfchar('I', 0);
    ASSERT_TRUE(bar);
    const RECT box = bar->GetBox();  // font units, y up
    const int barX = static_cast<int>(pen - font->GetFace()->GetCharWidth('I', 0) * size + 0.5);
    auto px = [&](double fx) { return barX + static_cast<int>(fx * size / 2048); };
    auto py = [&](double fy) { return baseline - static_cast<int>(fy * size / 2048); };
    const int midX = px((box.left + box.right) / 2.0), midY = py((box.top + box.bottom) / 2.0);
    EXPECT_EQ(frame->GetPixel(midX, midY), kFace);
    // Left of the bar, within the edge's 5 % of the em (7.5 pixels, less the pixel aspect).
    EXPECT_EQ(frame->GetPixel(px(box.left) - 4, midY), kEdge);
    // Down and right of the bar: the shadow of the edged shape, 8 % of the em away.
    const int shadowX = px(box.right) + 7 + 5, shadowY = py(box.bottom) + 4;
    EXPECT_EQ(frame->GetPixel(shadowX, midY + 20), kShadow);
    EXPECT_EQ(frame->GetPixel(px(box.right) - 2, shadowY + 6), kShadow);
    // Up and left of the bar only the sky.
    EXPECT_EQ(frame->GetPixel(px(box.left) - 15, py(box.top) - 15), kSky);
    EXPECT_EQ(frame->GetPixel(650, 60), kSky);
    // Anti-aliased: between the face and the edge lie mixed values.
    int mixed = 0;
    for (int x = px(box.left) - 12; x < midX; x++) {
        const uint32_t p = frame->GetPixel(x, midY);
        mixed += p != kFace && p != kEdge && p != kShadow && p != kSky;
    }
    EXPECT_GE(mixed, 1);

    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, 720, 576};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_letters_face_edge_shadow"), &area));
}

TEST(LetterRender, ABlurredShadowIsSoftAndTheFaceStaysSharp) {
    RASTER raster;
    raster.SetSize(720, 576, 4.0 / 3.0);
    RASTER::Current() = raster;
    KPTR<FONT> font = MakeFont("font typeface=\"DejaVu Sans\" bold=1");
    ASSERT_TRUE(font && font->GetFace() && font->GetFace()->m_valid);
    KPTR<FBUF> frame = new FBUF(720, 576);
    frame->Fill(kSky);
    // The same letter twice: on the left with a sharp shadow, on the right with blur 8 (16 pixels
    // at 200 pixels an em).
    const double size = 200;
    const int baseline = 380;
    std::vector<int> painted(2);
    const std::vector<uint32_t> colours = {kFace, kShadow};
    SetLetter(*frame, font, MakeLook({"face", "shadow direction=135 distance=8"}), raster, 'R', 80, baseline, size,
              &painted, colours);
    SetLetter(*frame, font, MakeLook({"face", "shadow direction=135 distance=8 blur=8"}), raster, 'R', 420, baseline,
              size, &painted, colours);
    EXPECT_EQ(painted, (std::vector<int>{2, 2}));

    // Pixels that are neither sky, face nor full shadow: the anti-aliased rims, and on the right the
    // shadow's soft band.
    auto mixed = [&](int left, int right) {
        int n = 0;
        for (int y = 0; y < 576; y++)
            for (int x = left; x < right; x++) {
                const uint32_t p = frame->GetPixel(x, y);
                n += p != kSky && p != kFace && p != kShadow;
            }
        return n;
    };
    const int sharp = mixed(0, 360), soft = mixed(360, 720);
    EXPECT_GT(soft, 3 * sharp) << sharp << " " << soft;
    // Below the letter's foot the blurred shadow fades out up to the radius beyond where the sharp
    // one stops.
    int sharpBottom = 0, softBottom = 0;
    for (int y = 0; y < 576; y++)
        for (int x = 0; x < 360; x++) {
            if (frame->GetPixel(x, y) != kSky)
                sharpBottom = std::max(sharpBottom, y);
            if (frame->GetPixel(x + 340, y) != kSky)
                softBottom = std::max(softBottom, y);
        }
    EXPECT_GE(softBottom - sharpBottom, 8);
    EXPECT_LE(softBottom - sharpBottom, 16);
    // The face over the shadow keeps its colour: the middle of the letter's stem is face in both.
    int faceLeft = 0, faceRight = 0;
    for (int y = 0; y < 576; y++)
        for (int x = 0; x < 340; x++) {
            faceLeft += frame->GetPixel(x, y) == kFace;
            faceRight += frame->GetPixel(x + 340, y) == kFace;
        }
    EXPECT_NEAR(faceLeft, faceRight, faceLeft / 50);

    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, 720, 576};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_letter_blurred_shadow"), &area));
}

}  // namespace
