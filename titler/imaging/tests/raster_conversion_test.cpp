// Pixel arrays converted to another output raster: the scale and offset rules, the converted
// arrays, and the report line.
#include <afxapp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "lang/KPTR.h"
#include "lang/MEMFILE.h"
#include "render/RASTER.h"

namespace {

std::vector<std::string> g_lines;
int CollectLine(LPCTSTR text, UINT, UINT) {
    g_lines.emplace_back(text ? text : "");
    return IDOK;
}

RASTER Raster(int w, int h, double aspect) {
    RASTER r;
    if (w)
        r.SetSize(w, h, aspect);
    return r;
}

const double k43 = 4.0 / 3.0, k169 = 16.0 / 9.0;

// A colour array of one opaque colour, each row a single run.
KPTR<PIXARR> RasterConversionFlat(int w, int h, const RASTER& raster, uint32_t colour) {
    KPTR<PIXARR> p = new PIXARR(TRUE, w, h, raster);
    for (int y = 0; y < h; y++) {
        uint8_t* at = p->ReserveRow(y);
        const int32_t count = w;
        std::memcpy(at, &count, 4);
        std::memcpy(at + 4, &colour, 4);
        std::memset(at + 8, 0, 8);
        p->SetWritePosition(at + 16);
    }
    p->FinishRows();
    return p;
}

struct RasterConversionScale {
    double sx, sy;
    int dx, dy;
};

RasterConversionScale Known(int w, int h, const RASTER& s, const RASTER& t, int rule) {
    RasterConversionScale r{};
    PIXARR::ScaleKnownRaster(w, h, &s, &t, rule, &r.sx, &r.sy, &r.dx, &r.dy);
    return r;
}

RasterConversionScale Unknown(int w, int h, const RASTER& t, int rule) {
    RasterConversionScale r{};
    PIXARR::ScaleUnknownRaster(w, h, &t, rule, &r.sx, &r.sy, &r.dx, &r.dy);
    return r;
}

TEST(RasterConversion, KnownRasterRules) {
    const RASTER ntsc = Raster(720, 486, k43), pal = Raster(720, 576, k43), wide = Raster(720, 486, k169);
    // The same aspect: only the ratio of the sizes, whatever the rule.
    for (int rule : {1, 2, 3}) {
        const RasterConversionScale s = Known(720, 486, ntsc, pal, rule);
        EXPECT_DOUBLE_EQ(s.sx, 1.0);
        EXPECT_DOUBLE_EQ(s.sy, 576.0 / 486.0);
        EXPECT_EQ(s.dx, 0);
        EXPECT_EQ(s.dy, 0);
    }
    // 4:3 to 16:9, padding: x narrowed by 0.75 and centred.
    RasterConversionScale s = Known(720, 486, ntsc, wide, 2);
    EXPECT_DOUBLE_EQ(s.sx, 0.75);
    EXPECT_DOUBLE_EQ(s.sy, 1.0);
    EXPECT_EQ(s.dx, 90);
    EXPECT_EQ(s.dy, 0);
    // Clipping: y stretched by (16/9) / (4/3) and moved up by half the overflow.
    s = Known(720, 486, ntsc, wide, 1);
    EXPECT_DOUBLE_EQ(s.sx, 1.0);
    EXPECT_NEAR(s.sy, 4.0 / 3.0, 1e-12);
    EXPECT_EQ(s.dx, 0);
    const int up = static_cast<int>((k169 / k43 - 1) * 486) / 2;
    EXPECT_EQ(s.dy, -up);
    EXPECT_NEAR(up, 81, 1);
    // And the other way: 16:9 to 4:3 pads top and bottom, clips left and right.
    s = Known(720, 486, wide, ntsc, 2);
    EXPECT_NEAR(s.sy, 0.75, 1e-12);
    EXPECT_EQ(s.dy, 60);
    s = Known(720, 486, wide, ntsc, 1);
    EXPECT_NEAR(s.sx, 4.0 / 3.0, 1e-12);
    EXPECT_EQ(s.dx, -(static_cast<int>((k169 / k43 - 1) * 720) / 2));
    // Scaling to fit centres what the scale leaves over.
    s = Known(700, 480, ntsc, wide, 3);
    EXPECT_DOUBLE_EQ(s.sx, 1.0);
    EXPECT_EQ(s.dx, 10);
    EXPECT_EQ(s.dy, 3);
}

TEST(RasterConversion, UnknownRasterRules) {
    const RASTER pal = Raster(720, 576, k43);  // pixel aspect 576 x 4/3 / 720 = 16/15
    RasterConversionScale s = Unknown(100, 50, pal, 3);
    EXPECT_DOUBLE_EQ(s.sx, 7.2);
    EXPECT_DOUBLE_EQ(s.sy, 11.52);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.dy, 0);
    s = Unknown(100, 50, pal, 1);  // keeps the height
    EXPECT_DOUBLE_EQ(s.sx, 15.0 / 16.0);
    EXPECT_DOUBLE_EQ(s.sy, 1.0);
    EXPECT_EQ(s.dx, (720 - 93) / 2);
    EXPECT_EQ(s.dy, (576 - 50) / 2);
    s = Unknown(100, 50, pal, 2);  // keeps the width
    EXPECT_DOUBLE_EQ(s.sx, 1.0);
    EXPECT_DOUBLE_EQ(s.sy, 16.0 / 15.0);
    EXPECT_EQ(s.dx, 310);
    EXPECT_EQ(s.dy, (576 - 53) / 2);
}

// A stored picture's hostile raster (a tiny or huge screen aspect, a one-pixel raster under a wide
// picture) scales it far beyond the integers: each offset saturates where its integer part would
// not fit, and an aspect that is not a number gives none.
TEST(RasterConversion, OffsetsOfHostileRastersSaturate) {
    const RASTER pal = Raster(720, 576, k43);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int half = INT32_MAX / 2;
    struct Case {
        const char* name;
        RasterConversionScale got;
        int dx, dy;
    } cases[] = {
        {"a one-pixel raster, scaled to fit", Known(1000000000, 1, Raster(1, 1, 1.0), pal, 3), (720 - INT32_MAX) / 2, 0},
        {"a tiny aspect, clipped", Known(720, 576, Raster(720, 576, 1e-300), pal, 1), 0, -half},
        {"a huge aspect, clipped", Known(720, 576, Raster(720, 576, 1e300), pal, 1), -half, 0},
        {"an aspect not a number, clipped", Known(720, 576, Raster(720, 576, nan), pal, 1), 0, 0},
        {"no raster on a tiny pixel aspect, height kept", Unknown(1000, 10, Raster(720, 576, 1e-12), 1),
         (720 - INT32_MAX) / 2, (576 - 10) / 2},
        {"no raster on a huge pixel aspect, width kept", Unknown(1000, 10, Raster(720, 576, 1e300), 2),
         (720 - 1000) / 2, (576 - INT32_MAX) / 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.dx, c.dx) << c.name;
        EXPECT_EQ(c.got.dy, c.dy) << c.name;
    }
}

TEST(RasterConversion, ConvertedArrays) {
    const uint32_t red = 0xFFC00000u;
    const RASTER ntsc = Raster(720, 486, k43), pal = Raster(720, 576, k43), wide = Raster(720, 486, k169);
    KPTR<PIXARR> source = RasterConversionFlat(720, 486, ntsc, red);
    int mode = 0;
    KPTR<PIXARR> p = source->Transform(pal, 0, "", 1, 1, &mode);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 720);
    EXPECT_EQ(p->Height(), 576);
    EXPECT_EQ(p->raster.Height(), 576);
    // A new array's reference point is its bottom left; no offset moves it.
    EXPECT_EQ(p->origin_x, 0);
    EXPECT_EQ(p->origin_y, 576);
    KPTR<FBUF> f = new FBUF(*p);
    EXPECT_EQ(f->GetPixel(0, 0), red);
    EXPECT_EQ(f->GetPixel(719, 575), red);
    // The converted rows are coded as any array's: a flat row is one run, and the array loads again.
    EXPECT_LT(p->DataBytes(), 576 * 200);
    {
        MEMFILE file;
        {
            CArchive ar(&file, CArchive::store);
            p->Serialize(ar);
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        KPTR<PIXARR> again = new PIXARR;
        again->Serialize(ar);
        ASSERT_EQ(again->Height(), 576);
        EXPECT_EQ(FBUF(*again).GetPixel(360, 300), red);
    }

    // Padding into 16:9: the picture is 540 wide and its reference point moves by the border.
    mode = 4;
    p = source->Transform(wide, 0, "", 2, 0, &mode);
    ASSERT_TRUE(p);
    EXPECT_EQ(mode, 1);  // the transformer's mode comes back
    EXPECT_EQ(p->Width(), 540);
    EXPECT_EQ(p->Height(), 486);
    EXPECT_EQ(p->origin_x, -90);
    EXPECT_DOUBLE_EQ(p->raster.aspect, k169);
    f = new FBUF(*p);
    EXPECT_EQ(f->GetPixel(270, 243), red);

    // Clipping: taller by a third, moved up by the overflow's half.
    mode = 0;
    p = source->Transform(wide, 0, "", 1, 0, &mode);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 720);
    EXPECT_EQ(p->Height(), 648);
    EXPECT_EQ(p->origin_y, 648 + static_cast<int>((k169 / k43 - 1) * 486) / 2);

    // An extra matrix applies after the raster's scale.
    D4MATRIX half;
    half.m00 = half.m11 = 0.5;
    p = source->Warp(ntsc, 0, "", 0, 0, &half, &mode);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 360);
    EXPECT_EQ(p->Height(), 243);

    // Coverage arrays and empty targets give nothing.
    KPTR<PIXARR> coverage = new PIXARR(FALSE, 4, 4, ntsc);
    EXPECT_FALSE(coverage->Transform(pal, 0, "", 0, 0, &mode));
    EXPECT_FALSE(source->Transform(RASTER(), 0, "", 0, 0, &mode));
}

class ConversionReport : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        AfxSetMessageBoxHandler(CollectLine);
        GetDebugOptions()->prompt_if_converting = 1;
    }
    void TearDown() override { GetDebugOptions()->prompt_if_converting = 0; }
};

TEST_F(ConversionReport, Texts) {
    const RASTER ntsc = Raster(720, 486, k43), pal = Raster(720, 576, k43), wide = Raster(720, 486, k169);
    const RASTER custom = Raster(100, 50, 1.5), none;
    struct Case {
        RASTER target, source;
        const char* name;
        int aspect_rule, no_raster_rule;
        const char* text;
    };
    const Case cases[] = {
        {pal, ntsc, "logo.tga", 1, 1, "Converting resolution of \"logo.tga\" from original NTSC to PAL"},
        {wide, ntsc, "", 1, 0, "Converting resolution from original NTSC to NTSC 16x9 by clipping"},
        {wide, ntsc, "", 2, 0, "Converting resolution from original NTSC to NTSC 16x9 by padding"},
        {wide, ntsc, "", 3, 0, "Converting resolution from original NTSC to NTSC 16x9 by scaling to fit"},
        {pal, none, "", 0, 1, "Converting resolution from original (unknown resolution) to PAL by maintaining height"},
        {pal, none, "", 0, 2, "Converting resolution from original (unknown resolution) to PAL by maintaining width"},
        {custom, none, "", 0, 0,
         "Converting resolution from original (unknown resolution) to (100 x 50 pixels, screen aspect 1.500000) "
         "by scaling to full screen"},
        {pal, custom, "", 2, 0,
         "Converting resolution from original (100 x 50 pixels, screen aspect 1.500000) to PAL by padding"},
    };
    for (const Case& c : cases) {
        g_lines.clear();
        PIXARR::ReportConversion(c.target, c.source, c.name, c.aspect_rule, c.no_raster_rule);
        ASSERT_EQ(g_lines.size(), 1u) << c.text;
        EXPECT_EQ(g_lines[0], c.text);
    }
    // A conversion reports only when asked to.
    KPTR<PIXARR> source = RasterConversionFlat(8, 6, ntsc, 0xFF000000u);
    int mode = 0;
    g_lines.clear();
    KPTR<PIXARR> p = source->Transform(pal, 0, "x", 1, 1, &mode);
    EXPECT_TRUE(g_lines.empty());
    p = source->Transform(pal, 1, "x", 1, 1, &mode);
    EXPECT_EQ(g_lines.size(), 1u);
}

TEST_F(ConversionReport, NothingWhileTheOptionIsOff) {
    GetDebugOptions()->prompt_if_converting = 0;
    const RASTER pal = Raster(720, 576, k43), none;
    for (int rule : {0, 1, 2, 3})
        PIXARR::ReportConversion(pal, none, "name", rule, rule);
    EXPECT_TRUE(g_lines.empty());
}

}  // namespace
