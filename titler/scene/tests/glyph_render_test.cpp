// Letters of an installed face rendered through their glyph descriptors with a look of face, edge
// and shadow: the detail shells, the filter and the coverage arrays, composed into a 720 x 576
// frame buffer and kept as a screenshot.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

#include <algorithm>
#include <functional>
#include <map>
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
#include "render/LTR_GLYPH_DESC.h"
#include "render/GLYPH_MGR.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/LOOK_LIBRARY.h"
#include "render/RAMP.h"
#include "render/TEXTURE.h"
#include "app/TarsoStatus.h"
#include "imaging/PICTURE_FILE.h"
#include "lang/ARCHIVE.h"
#include "lang/KPaths.h"
#include "scene/SHADOW.h"
#include "scene/FONT.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"

namespace {

// The glyph arrays of a descriptor, in the order the details finished.
std::vector<PIXARR*> Arrays(const GLYPH_DESC* desc) {
    std::vector<PIXARR*> arrays;
    for (KNODE* k = desc->GetGlyph() ? desc->GetGlyph()->GetFirstChild() : nullptr; k; k = k->GetNext())
        arrays.push_back(static_cast<PIXARR*>(k));
    return arrays;
}

// A letter descriptor of the font with the look, at size pixels an em (outlines have y up, frame
// buffers y down), rendered to the end. The font carries the look while it renders, as the glyph
// manager's copy of it does.
KPTR<LTR_GLYPH_DESC> RenderLetter(FONT* font, LOOK* look, const RASTER& raster, uint16_t code, double size,
                                  uint16_t glyphCode = 0) {
    D4MATRIX m;
    m.SetScale(size, -size, 1);
    font->m_look = look;
    KPTR<LTR_GLYPH_DESC> desc = new LTR_GLYPH_DESC(font->GetGlyphDescList(), code,
                                                   static_cast<int16_t>(glyphCode ? glyphCode : code), m, raster, 0);
    desc->CreateGlyph();
    desc->RenderStep(1);
    font->m_look = nullptr;
    return desc;
}

KPTR<FONT> GlyphRenderMakeFont(const char* text) {
    KVAL* result = eval_command_text(text);
    return KPTR<FONT>(result ? dynamic_cast<FONT*>(result->Object()) : nullptr);
}

constexpr uint32_t kSky = 0xFF302818u;
constexpr uint32_t kGlyphRenderFace = 0xFFF0F0F0u;
constexpr uint32_t kGlyphRenderEdge = 0xFFD03020u;
constexpr uint32_t kGlyphRenderShadow = 0xFF000000u;

// Renders one letter at (x, baseline) at size pixels an em; its arrays composed back to front in
// the colours of the look's details. Answers the advance in pixels.
double SetLetter(FBUF& frame, FONT* font, LOOK* look, const RASTER& raster, uint16_t code, int x, int baseline,
                 double size, std::vector<int>* painted,
                 const std::vector<uint32_t>& colours = {kGlyphRenderFace, kGlyphRenderEdge, kGlyphRenderShadow}) {
    KPTR<LTR_GLYPH_DESC> desc = RenderLetter(font, look, raster, code, size);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(desc));
    const std::vector<PIXARR*> arrays = Arrays(desc);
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
    KPTR<FONT> font = GlyphRenderMakeFont("font typeface=\"DejaVu Sans\" bold=1");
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
    EXPECT_EQ(frame->GetPixel(midX, midY), kGlyphRenderFace);
    // Left of the bar, within the edge's 5 % of the em (7.5 pixels, less the pixel aspect).
    EXPECT_EQ(frame->GetPixel(px(box.left) - 4, midY), kGlyphRenderEdge);
    // Down and right of the bar: the shadow of the edged shape, 8 % of the em away.
    const int shadowX = px(box.right) + 7 + 5, shadowY = py(box.bottom) + 4;
    EXPECT_EQ(frame->GetPixel(shadowX, midY + 20), kGlyphRenderShadow);
    EXPECT_EQ(frame->GetPixel(px(box.right) - 2, shadowY + 6), kGlyphRenderShadow);
    // Up and left of the bar only the sky.
    EXPECT_EQ(frame->GetPixel(px(box.left) - 15, py(box.top) - 15), kSky);
    EXPECT_EQ(frame->GetPixel(650, 60), kSky);
    // Anti-aliased: between the face and the edge lie mixed values.
    int mixed = 0;
    for (int x = px(box.left) - 12; x < midX; x++) {
        const uint32_t p = frame->GetPixel(x, midY);
        mixed += p != kGlyphRenderFace && p != kGlyphRenderEdge && p != kGlyphRenderShadow && p != kSky;
    }
    EXPECT_GE(mixed, 1);

    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, 720, 576};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_letters_face_edge_shadow"), &area));
}

// The face pixels of one letter of the font set alone into a frame buffer.
int FaceInk(FONT* font, const RASTER& raster, uint16_t code) {
    KPTR<FBUF> frame = new FBUF(400, 400);
    frame->Fill(kSky);
    std::vector<int> painted(1);
    SetLetter(*frame, font, MakeLook({"face"}), raster, code, 100, 300, 200, &painted, {kGlyphRenderFace});
    int ink = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 400; x++)
            ink += frame->GetPixel(x, y) == kGlyphRenderFace;
    return ink;
}

TEST(LetterRender, ABoldLetterCarriesMoreInkThanItsPlainSelf) {
    RASTER raster;
    raster.SetSize(720, 576, 4.0 / 3.0);
    RASTER::Current() = raster;
    for (const char* face : {"Arial", "DejaVu Sans"}) {
        KPTR<FONT> font = GlyphRenderMakeFont((std::string("font typeface=\"") + face + "\" bold=0").c_str());
        ASSERT_TRUE(font && font->GetFace() && font->GetFace()->m_valid) << face;
        for (uint16_t code : {uint16_t('l'), uint16_t('o')}) {
            font->SetBold(0);
            const int plain = FaceInk(font, raster, code);
            // Made bold as the font toolbar does it: the letter's own font switched.
            font->SetBold(1);
            ASSERT_TRUE(font->GetFace()) << face;
            EXPECT_TRUE(font->GetFace()->m_bold) << face;
            const int bold = FaceInk(font, raster, code);
            EXPECT_GT(plain, 500) << face << " " << char(code);
            EXPECT_GT(bold, plain * 13 / 10) << face << " " << char(code) << ": plain " << plain;
        }
    }
}

TEST(LetterRender, ABlurredShadowIsSoftAndTheFaceStaysSharp) {
    RASTER raster;
    raster.SetSize(720, 576, 4.0 / 3.0);
    RASTER::Current() = raster;
    KPTR<FONT> font = GlyphRenderMakeFont("font typeface=\"DejaVu Sans\" bold=1");
    ASSERT_TRUE(font && font->GetFace() && font->GetFace()->m_valid);
    KPTR<FBUF> frame = new FBUF(720, 576);
    frame->Fill(kSky);
    // The same letter twice: on the left with a sharp shadow, on the right with blur 8 (16 pixels
    // at 200 pixels an em).
    const double size = 200;
    const int baseline = 380;
    std::vector<int> painted(2);
    const std::vector<uint32_t> colours = {kGlyphRenderFace, kGlyphRenderShadow};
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
                n += p != kSky && p != kGlyphRenderFace && p != kGlyphRenderShadow;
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
            faceLeft += frame->GetPixel(x, y) == kGlyphRenderFace;
            faceRight += frame->GetPixel(x + 340, y) == kGlyphRenderFace;
        }
    EXPECT_NEAR(faceLeft, faceRight, faceLeft / 50);

    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, 720, 576};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_letter_blurred_shadow"), &area));
}

// ---- the letter descriptor ------------------------------------------------------------------------

class LetterGlyphs : public ::testing::Test {
protected:
    void SetUp() override {
        raster.SetSize(720, 576, 4.0 / 3.0);
        RASTER::Current() = raster;
        font = GlyphRenderMakeFont("font typeface=\"DejaVu Sans\"");
        ASSERT_TRUE(font && font->GetFace() && font->GetFace()->m_valid);
    }
    RASTER raster;
    KPTR<FONT> font;
};

TEST_F(LetterGlyphs, DetailsWithNothingToPaintKeepTheArraysInStep) {
    KPTR<LOOK> none = new LOOK;
    KPTR<LTR_GLYPH_DESC> bare = RenderLetter(font, none, raster, 'A', 50);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(bare));
    EXPECT_TRUE(Arrays(bare).empty());
    struct Case {
        const char* detail;
        uint16_t code;
        bool painted;
    } cases[] = {
        {"underline spaces=0", ' ', false},  // a space without its underline
        {"underline", ' ', true},
        {"frame spaces=0", ' ', false},
        {"edge", ' ', false},  // no outline: nothing to edge
        {"shadow", ' ', false},
        {"face", 'A', true},
    };
    for (const Case& c : cases) {
        KPTR<LTR_GLYPH_DESC> desc = RenderLetter(font, MakeLook({c.detail}), raster, c.code, 50);
        ASSERT_TRUE(GLYPH_DESC::IsRendered(desc)) << c.detail;
        const std::vector<PIXARR*> arrays = Arrays(desc);
        ASSERT_EQ(arrays.size(), 1u) << c.detail;
        EXPECT_EQ(arrays[0]->Width() > 0, c.painted) << c.detail;
    }
}

TEST_F(LetterGlyphs, ABadShadowTypeFailsTheGlyph) {
    KPTR<LOOK> look = MakeLook({"face", "shadow"});
    static_cast<SHADOW*>(look->GetDetail(1))->m_type = 3;
    StatusSetText("");
    KPTR<LTR_GLYPH_DESC> desc = RenderLetter(font, look, raster, 'A', 50);
    EXPECT_TRUE(desc->m_failed);
    EXPECT_FALSE(GLYPH_DESC::IsRendered(desc));
    EXPECT_FALSE(desc->IsRendering());
    EXPECT_STREQ(StatusBuffer(), "DNODE_RENDER: invalid shadow type");
}

TEST_F(LetterGlyphs, ContextualFormsAndNearlyEqualMatrices) {
    D4MATRIX m, closeBy, farOff;
    m.SetScale(40, -40, 1);
    closeBy = m;
    closeBy.m30 += 0.000004;
    farOff = m;
    farOff.m30 += 0.001;
    KPTR<LOOK> look = MakeLook({"face"});
    font->m_look = look;
    GLYPH_DESC_LIST* list = font->GetGlyphDescList();
    KPTR<LTR_GLYPH_DESC> initial = new LTR_GLYPH_DESC(list, 0x0628, 0x0628, m, raster, 0);
    KPTR<LTR_GLYPH_DESC> medial = new LTR_GLYPH_DESC(list, 0x0628, static_cast<int16_t>(0xFE92), m, raster, 0);
    KPTR<LTR_GLYPH_DESC> nearly = new LTR_GLYPH_DESC(list, 0x0628, 0x0628, closeBy, raster, 0);
    KPTR<LTR_GLYPH_DESC> moved = new LTR_GLYPH_DESC(list, 0x0628, 0x0628, farOff, raster, 0);
    EXPECT_FALSE(initial->Matches(medial));
    EXPECT_TRUE(initial->Matches(nearly));
    EXPECT_EQ(initial->GetMatchKey(), nearly->GetMatchKey());
    EXPECT_FALSE(initial->Matches(moved));
    // Through the cache (the font keyed by the look, as a letter asks) the forms get glyphs of
    // their own and the near matrix shares one.
    GLYPH_MGR* mgr = GetGlyphMgr();
    font->m_look = look;
    GLYPH_DESC* a = mgr->ObtainGlyph(initial);
    GLYPH_DESC* b = mgr->ObtainGlyph(medial);
    EXPECT_NE(a, b);
    EXPECT_EQ(mgr->ObtainGlyph(nearly), a);
    font->m_look = nullptr;
    // The managed descriptors render from the cache's copy of the font, which keeps the look.
    ASSERT_TRUE(a->GetGlyph());
    ASSERT_TRUE(static_cast<LTR_GLYPH_DESC*>(a)->GetFont()->m_look);
    EXPECT_TRUE(static_cast<LTR_GLYPH_DESC*>(a)->GetFont()->m_look->IsEqual(look));
    mgr->Flush();
}

TEST_F(LetterGlyphs, AStoredDescriptorOfAMissingTypefaceNeverReadsItsGlyph) {
    KGEN_DOC doc;
    auto roundTrip = [&](FONT* f) {
        D4MATRIX m;
        m.SetScale(30, -30, 1);
        KPTR<LTR_GLYPH_DESC> desc = new LTR_GLYPH_DESC(f->GetGlyphDescList(), 'Q', 'Q', m, raster, 0);
        desc->m_sourceOffset = 77;
        desc->m_sourcePath = "C:\\Gold.sty";
        CMemFile file;
        {
            ARCHIVE ar(&doc, &file, CArchive::store);
            KPTR<GLYPH_DESC> slot = desc.Get();
            slot.Serialize(ar);
            ar.Close();
        }
        file.SeekToBegin();
        KPTR<GLYPH_DESC> back;
        ARCHIVE ar(&doc, &file, CArchive::load);
        back.Serialize(ar);
        return KPTR<LTR_GLYPH_DESC>(dynamic_cast<LTR_GLYPH_DESC*>(back.Get()));
    };
    KPTR<LTR_GLYPH_DESC> kept = roundTrip(font);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->m_charCode, 'Q');
    EXPECT_EQ(kept->m_sourceOffset, 77);
    ASSERT_TRUE(kept->GetFont());
    EXPECT_EQ(kept->m_list, kept->GetFont()->GetGlyphDescList());
    KPTR<FONT> missing = GlyphRenderMakeFont("font typeface=\"Nowhere Sans Zq\"");
    ASSERT_TRUE(missing);
    KPTR<LTR_GLYPH_DESC> dropped = roundTrip(missing);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->m_sourceOffset, 0);
    EXPECT_TRUE(dropped->m_sourcePath.IsEmpty());
}

// ---- the sheet of the built-in looks -------------------------------------------------------------

// Paints the coverage of the array at the rectangle, each pixel in the colour the function gives
// for that frame position (straight colour with its alpha).
void PaintCoverage(FBUF& frame, const PIXARR* array, const RECT& at, const std::function<RGBA(int, int)>& colourAt) {
    KPTR<FBUF> mask = new FBUF(array->Width(), array->Height());
    mask->Fill(0);
    array->MonoComposeFbuf(mask, 0xFFFFFFFFu);
    for (int y = 0; y < array->Height(); y++)
        for (int x = 0; x < array->Width(); x++) {
            const int fx = at.left + x, fy = at.top + y;
            if (fx < 0 || fy < 0 || fx >= frame.Width() || fy >= frame.Height())
                continue;
            const int coverage = mask->GetPixel(x, y) >> 24;
            if (!coverage)
                continue;
            const RGBA c = colourAt(fx, fy);
            const int a = coverage * c.alpha / 255;
            RGBA under = RGBA::FromValue(frame.GetPixel(fx, fy));
            under.red = static_cast<uint8_t>((c.red * a + under.red * (255 - a)) / 255);
            under.green = static_cast<uint8_t>((c.green * a + under.green * (255 - a)) / 255);
            under.blue = static_cast<uint8_t>((c.blue * a + under.blue * (255 - a)) / 255);
            under.alpha = 255;
            frame.SetPixel(fx, fy, under.Value());
        }
}

RGBA Straight(uint32_t packed) {
    RGBA c = RGBA::FromValue(packed);
    c.Unpremultiply();
    return c;
}

TEST_F(LetterGlyphs, ASheetOfASampleLetterInEveryBuiltInLook) {
    font = GlyphRenderMakeFont("font typeface=\"DejaVu Sans\" bold=1");
    LOOK_LIBRARY library;
    std::map<CString, KPTR<FBUF>> pictures;
    auto picture = [&](const CString& name) -> FBUF* {
        KPTR<FBUF>& slot = pictures[name];
        if (!slot) {
            CString file = name;
            path_name_ext(file);
            PICTURE_FILE reader("C:\\PROGRAM FILES\\Titles\\" + file);
            reader.Probe();
            slot = reader.Decode(RASTER());
        }
        return slot;
    };
    KPTR<FBUF> sheet = new FBUF(1020, 768);
    sheet->Fill(0xFF404048u);
    int missingPictures = 0;
    for (int row = 0; row < 320; row++) {
        LOOK* look = library.GetCached(row);
        ASSERT_TRUE(look) << row;
        KPTR<LTR_GLYPH_DESC> desc = RenderLetter(font, look, raster, 'A', 30);
        ASSERT_TRUE(GLYPH_DESC::IsRendered(desc)) << row << ": " << LOOK_LIBRARY::GetRowText(row);
        const std::vector<PIXARR*> arrays = Arrays(desc);
        const int cellX = (row % 20) * 51, cellY = (row / 20) * 48;
        // Back to front: the details after the face lie behind it.
        for (int i = static_cast<int>(arrays.size()) - 1; i >= 0; i--) {
            const PIXARR* a = arrays[static_cast<size_t>(i)];
            const DETAIL* detail = look->GetDetail(std::min(i, LOOK::GetDetailCount(look) - 1));
            if (!a->Width() || !detail || detail->m_hide)
                continue;
            const RECT at{cellX + 12 - a->origin_x, cellY + 36 - a->origin_y, 0, 0};
            const SHADER* shader = detail->GetShader();
            if (auto* colour = dynamic_cast<const KCOLOR*>(shader)) {
                const RGBA c = Straight(colour->GetPacked());
                PaintCoverage(*sheet, a, at, [&](int, int) { return c; });
            } else if (auto* ramp = dynamic_cast<const RAMP*>(shader)) {
                // Down the cell from the top corners to the bottom ones.
                const RGBA top = Straight(ramp->GetCornerPacked(0)), bottom = Straight(ramp->GetCornerPacked(2));
                PaintCoverage(*sheet, a, at, [&](int, int y) {
                    const double t = std::clamp((y - cellY) / 48.0, 0.0, 1.0);
                    auto mix = [t](int p, int q) { return static_cast<uint8_t>(p + (q - p) * t); };
                    return RGBA{mix(top.blue, bottom.blue), mix(top.green, bottom.green), mix(top.red, bottom.red),
                                mix(top.alpha, bottom.alpha)};
                });
            } else if (auto* texture = dynamic_cast<const TEXTURE*>(shader)) {
                FBUF* p = picture(texture->m_name);
                if (!p) {
                    missingPictures++;
                    continue;
                }
                PaintCoverage(*sheet, a, at, [&](int x, int y) {
                    return RGBA::FromValue(p->GetPixel(x % p->Width(), y % p->Height()) | 0xFF000000u);
                });
            }
        }
    }
    EXPECT_EQ(missingPictures, 0) << "the look pictures are made at build time";
    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, 1020, 768};
    sheet->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_look_library_sheet"), &area));
}

}  // namespace
