// Frame and alpha buffers, colour conversion and the blur.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "app/PREFERENCE.h"
#include "imaging/ABUF.h"
#include "shell/XPalette.h"
#include "imaging/BlurLine.h"
#include "imaging/FBUF.h"
#include "imaging/FBUF_BLUR.h"
#include "imaging/RGBA.h"
#include "imaging/VideoColor.h"
#include "lang/KPTR.h"

namespace {

uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}
uint32_t Ycc(int y, int cb, int cr, int a = 255) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(y & 0xFF) << 8 |
           static_cast<uint32_t>(cb & 0xFF) << 16 | static_cast<uint32_t>(cr & 0xFF) << 24;
}
int YOf(uint32_t v) { return (v >> 8) & 0xFF; }
int CbOf(uint32_t v) { return static_cast<int8_t>(v >> 16); }
int CrOf(uint32_t v) { return static_cast<int8_t>(v >> 24); }

TEST(FrameBuffer, BlockLayoutAndRows) {
    KPTR<FBUF> f = new FBUF(3, 2);
    EXPECT_EQ(FbufByteSize(3, 2), 76);
    const uint8_t* block = f->GetBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(f->Row(0) - block, 64);  // the top row is stored last
    EXPECT_EQ(f->Row(1) - block, 52);
    const BITMAPINFOHEADER* h = f->GetHeader();
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biBitCount, 32);
    EXPECT_EQ(h->biCompression, 3u);
    EXPECT_EQ(h->biSizeImage, 24u);
    uint32_t masks[3];
    std::memcpy(masks, block + 40, 12);
    EXPECT_EQ(masks[0], 0xFF0000u);
    EXPECT_EQ(masks[1], 0xFF00u);
    EXPECT_EQ(masks[2], 0xFFu);
    f->SetPixel(2, 0, 0x11223344);
    EXPECT_EQ(block[64 + 8], 0x44);  // blue first
    EXPECT_EQ(block[64 + 11], 0x11);

    // Sizes that do not fit a 32-bit block get no memory instead of a short one.
    EXPECT_EQ(FbufByteSize(40000, 40000), -1);
    KPTR<FBUF> huge = new FBUF(40000, 40000);
    EXPECT_FALSE(huge->HasPixels());
    huge->Fill(1);  // does nothing rather than write
    EXPECT_EQ(huge->GetPixel(0, 0), 0u);
}

// The host's copy made straight on the way equals the buffer made straight in place, and the
// buffer itself stays premultiplied. The copy passes over runs of clear and opaque pixels in groups:
// pictures with edge pixels at the groups' and the copy's chunks' borders, alone among clear or
// opaque ones, and alphas next to 0 and 255.
TEST(FrameBuffer, CopyBlockUnpremultipliedMatchesTheInPlaceResult) {
    // Pixels are numbered in the block's order (the bottom row first); the copy works in chunks of
    // 4096 pixels.
    const auto edgeAt = [](std::vector<int> places, uint32_t around = 0) {
        return [places, around](int i, int) {
            for (int at : places)
                if (i == at)
                    return Argb(128, 100, 60, 20);
            return around;
        };
    };
    struct Case {
        const char* name;
        int w, h;
        std::function<uint32_t(int i, int n)> pixel;
    };
    const Case cases[] = {
        {"mixed alphas", 97, 61,
         [](int i, int) {
             const int x = i % 97, y = i / 97, a = (x * 7 + y * 3) % 256, c = a * ((x + y) % 5) / 4;
             return Argb(a, c, a - c, c / 2);
         }},
        {"all opaque", 97, 61, [](int i, int) { return Argb(255, i % 256, i * 3 % 256, i * 7 % 256); }},
        {"all clear", 97, 61, [](int, int) { return 0u; }},
        {"clear and opaque in every group", 97, 61, [](int i, int) { return i % 3 ? 0u : Argb(255, 1, 2, 3); }},
        {"edges at group borders", 97, 61, edgeAt({0, 15, 16, 63, 64, 5916})},
        {"edges at group borders among opaque pixels", 97, 61,
         edgeAt({0, 15, 16, 63, 64, 5916}, Argb(255, 40, 50, 60))},
        {"edges at the chunk border", 97, 61, edgeAt({4095, 4096})},
        {"a short last group", 33, 7, edgeAt({224, 230})},
        {"alphas 1 and 254 among clear and opaque runs", 97, 61,
         [](int i, int) {
             if (i % 64 == 17)
                 return Argb(1, 1, 0, 1);
             if (i % 64 == 40)
                 return Argb(254, 200, 100, 3);
             return i / 16 % 2 ? Argb(255, 9, 8, 7) : 0u;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPTR<FBUF> f = new FBUF(c.w, c.h);
        for (int i = 0; i < c.w * c.h; i++)
            f->SetPixel(i % c.w, c.h - 1 - i / c.w, c.pixel(i, c.w * c.h));
        const size_t size = static_cast<size_t>(FbufByteSize(c.w, c.h));
        std::vector<uint8_t> before(f->GetBlock(), f->GetBlock() + size), copied(size, 0xEE);
        f->CopyBlockUnpremultiplied(copied.data(), size);
        EXPECT_EQ(std::memcmp(f->GetBlock(), before.data(), size), 0);
        f->UnpremultiplyRect();
        EXPECT_EQ(std::memcmp(f->GetBlock(), copied.data(), size), 0);
    }
}

TEST(FrameBuffer, ClipBlitRectsPairsBothSides) {
    struct Case {
        RECT src, dst, expectSrc, expectDst;
    } cases[] = {
        // Inside both: unchanged.
        {{0, 0, 2, 2}, {1, 1, 3, 3}, {0, 0, 2, 2}, {1, 1, 3, 3}},
        // Source half outside on the left: both lose the same columns.
        {{-2, 0, 2, 2}, {0, 0, 4, 2}, {0, 0, 2, 2}, {2, 0, 4, 2}},
        // Destination beyond the right and bottom.
        {{0, 0, 4, 4}, {8, 8, 12, 12}, {0, 0, 2, 2}, {8, 8, 10, 10}},
        // Nothing overlaps: both empty.
        {{20, 0, 24, 4}, {0, 0, 4, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    const RECT srcBounds{0, 0, 10, 10}, dstBounds{0, 0, 10, 10};
    for (const Case& c : cases) {
        RECT s = c.src, d = c.dst;
        ClipBlitRects(s, d, srcBounds, dstBounds);
        EXPECT_TRUE(EqualRect(&s, &c.expectSrc)) << s.left << "," << s.top << "," << s.right << "," << s.bottom;
        EXPECT_TRUE(EqualRect(&d, &c.expectDst)) << d.left << "," << d.top << "," << d.right << "," << d.bottom;
    }
}

TEST(FrameBuffer, CopyFromCopiesOnlyTheOverlap) {
    KPTR<FBUF> src = new FBUF(4, 1), dst = new FBUF(4, 1);
    for (int x = 0; x < 4; x++)
        src->SetPixel(x, 0, 10 + x);
    dst->Fill(7);
    POINT p{2, 0};
    dst->CopyFrom(src, nullptr, &p);  // the source area is half outside the source
    EXPECT_EQ(dst->GetPixel(0, 0), 12u);
    EXPECT_EQ(dst->GetPixel(1, 0), 13u);
    EXPECT_EQ(dst->GetPixel(2, 0), 7u);  // not covered: kept
    EXPECT_EQ(dst->GetPixel(3, 0), 7u);
}

TEST(FrameBuffer, CompositionFormulas) {
    // Compose under: opaque pixels stay, others add the source x (255 - alpha) with +128 >> 8
    // rounding, so an opaque source under a transparent pixel gives 254 and 199 from 255 and 200.
    KPTR<FBUF> top = new FBUF(3, 1), under = new FBUF(3, 1);
    top->SetPixel(0, 0, Argb(255, 10, 20, 30));
    top->SetPixel(1, 0, 0);
    top->SetPixel(2, 0, Argb(128, 100, 0, 0));
    under->Fill(Argb(255, 200, 200, 200));
    top->ComposeUnder(under);
    EXPECT_EQ(top->GetPixel(0, 0), Argb(255, 10, 20, 30));
    EXPECT_EQ(top->GetPixel(1, 0), Argb(254, 199, 199, 199));
    // 100 + (200 x 127 + 128) >> 8 = 199; alpha 128 + (255 x 127 + 128) >> 8 = 255.
    EXPECT_EQ(top->GetPixel(2, 0), Argb(255, 199, 99, 99));

    // Fill over: alpha 0 nothing, 255 a plain fill, else colour + pixel x (255 - a).
    KPTR<FBUF> f = new FBUF(2, 1);
    f->Fill(Argb(255, 100, 100, 100));
    f->FillOver(Argb(0, 50, 50, 50));
    EXPECT_EQ(f->GetPixel(0, 0), Argb(255, 100, 100, 100));
    f->FillOver(Argb(64, 64, 0, 0));
    EXPECT_EQ(f->GetPixel(1, 0), Argb(64 + 190, 64 + ((100 * 191 + 128) >> 8), (100 * 191 + 128) >> 8,
                                      (100 * 191 + 128) >> 8));
    f->FillOver(Argb(255, 1, 2, 3));
    EXPECT_EQ(f->GetPixel(0, 0), Argb(255, 1, 2, 3));

    // Mix at t = 0.5: both weights 127.
    KPTR<FBUF> a = new FBUF(1, 1), b = new FBUF(1, 1), m = new FBUF(1, 1);
    a->Fill(Argb(255, 255, 0, 100));
    b->Fill(Argb(255, 0, 255, 100));
    m->Mix(a, b, 0.5);
    const int h255 = (255 * 127 + 128) >> 8, h100 = (100 * 127 + 128) >> 8;
    EXPECT_EQ(m->GetPixel(0, 0), Argb(2 * h255, h255, h255, 2 * h100));
}

TEST(FrameBuffer, PaintThroughMask) {
    KPTR<ABUF> mask = new ABUF(4, 1);
    const uint8_t coverage[4] = {255, 0, 128, 128};
    std::memcpy(mask->Row(0), coverage, 4);
    struct Case {
        BOOL premultiplied;
        uint32_t colour, before[4], after[4];
    } cases[] = {
        // Mask 255 with an opaque colour replaces; mask 0 leaves; mask 128 halves the alpha and,
        // premultiplied, the colour too, then composes over the pixel.
        {TRUE, Argb(255, 200, 100, 50),
         {Argb(255, 1, 1, 1), Argb(255, 1, 1, 1), 0, Argb(255, 0, 0, 0)},
         {Argb(255, 200, 100, 50), Argb(255, 1, 1, 1), Argb(127, 100, 50, 25), Argb(255, 100, 50, 25)}},
        // Straight: n = d + a' - ((d a' + 255) >> 8), u = a' x 256 / n, c + ((colour - c) u + 128) >> 8.
        {FALSE, Argb(255, 200, 100, 50),
         {Argb(255, 1, 1, 1), Argb(255, 1, 1, 1), 0, Argb(100, 0, 0, 0)},
         {Argb(255, 200, 100, 50), Argb(255, 1, 1, 1), Argb(127, 200, 100, 50),
          Argb(177, (200 * 183 + 128) >> 8, (100 * 183 + 128) >> 8, (50 * 183 + 128) >> 8)}},
    };
    // The form follows the preference of shaped video.
    PREFERENCE* preference = GetPreference();
    const int shaped = preference->m_shapedVideo;
    for (const Case& c : cases) {
        KPTR<FBUF> f = new FBUF(4, 1);
        for (int x = 0; x < 4; x++)
            f->SetPixel(x, 0, c.before[x]);
        preference->m_shapedVideo = c.premultiplied;
        f->PaintThroughMask(mask, c.colour);
        preference->m_shapedVideo = shaped;
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(f->GetPixel(x, 0), c.after[x]) << c.premultiplied << " " << x << std::hex << " "
                                                     << f->GetPixel(x, 0);
    }
}

TEST(FrameBuffer, KeyersAndTests) {
    // Luma key, hard: Y at or above the level goes; soft 3: one below keeps a quarter.
    KPTR<FBUF> f = new FBUF(3, 1);
    f->SetPixel(0, 0, Argb(255, 255, 255, 255));  // Y 235
    f->SetPixel(1, 0, Argb(255, 0, 0, 0));        // Y 16
    f->SetPixel(2, 0, Argb(200, 200, 200, 200));  // straight 255 -> Y 235
    f->LumaKey(235, 0, TRUE);
    EXPECT_EQ(f->GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(f->GetPixel(1, 0) >> 24, 255u);
    EXPECT_EQ(f->GetPixel(2, 0), 0u);  // transparent, so premultiplied to nothing
    f->SetPixel(0, 0, Argb(255, 255, 255, 255));
    f->LumaKey(236, 3, TRUE);
    EXPECT_EQ(f->GetPixel(0, 0) >> 24, 63u);  // trunc(1 / 4 x 255)

    // Colour key with tolerance 0 clears only the exact (unpremultiplied) colour.
    KPTR<FBUF> k = new FBUF(3, 1);
    k->SetPixel(0, 0, Argb(255, 10, 20, 30));
    k->SetPixel(1, 0, Argb(255, 10, 20, 31));
    k->SetPixel(2, 0, Argb(128, 5, 10, 15));  // unpremultiplies to 10, 20, 30
    k->ColorKey(Argb(255, 10, 20, 30), 0);
    EXPECT_EQ(k->GetPixel(0, 0), 0u);
    EXPECT_NE(k->GetPixel(1, 0), 0u);
    EXPECT_EQ(k->GetPixel(2, 0), 0u);

    // Mostly opaque means every alpha above 230 (232 and 247 both are).
    KPTR<FBUF> o = new FBUF(2, 1);
    o->SetPixel(0, 0, Argb(232, 0, 0, 0));
    o->SetPixel(1, 0, Argb(247, 0, 0, 0));
    EXPECT_TRUE(o->IsMostlyOpaque());
    o->SetPixel(1, 0, Argb(230, 0, 0, 0));
    EXPECT_FALSE(o->IsMostlyOpaque());

    KPTR<FBUF> g = new FBUF(4, 3);
    g->Fill(0);
    EXPECT_TRUE(g->IsEmpty());
    EXPECT_TRUE(g->IsFullyTransparent());
    RECT none = g->GetAlphaBounds();
    EXPECT_TRUE(IsRectEmpty(&none));
    g->SetPixel(1, 1, Argb(1, 0, 0, 0));
    g->SetPixel(2, 2, Argb(1, 0, 0, 0));
    RECT ab = g->GetAlphaBounds(), expect{1, 1, 3, 3};
    EXPECT_TRUE(EqualRect(&ab, &expect));
    EXPECT_TRUE(g->IsPremultiplied());
    g->SetPixel(0, 0, Argb(10, 20, 0, 0));
    EXPECT_FALSE(g->IsPremultiplied());
}

TEST(FrameBuffer, RowsAndSpreading) {
    // Motion suppression on two rows: each row's neighbours are the other row.
    KPTR<FBUF> f = new FBUF(1, 2);
    f->SetPixel(0, 0, 0x10101010);
    f->SetPixel(0, 1, 0x30303030);
    f->SuppressMotion(FALSE, TRUE);
    EXPECT_EQ(f->GetPixel(0, 0), 0x30303030u);
    KPTR<FBUF> one = new FBUF(1, 1);
    one->SetPixel(0, 0, 5);
    one->SuppressMotion(FALSE, TRUE);  // needs two rows: untouched
    EXPECT_EQ(one->GetPixel(0, 0), 5u);

    KPTR<FBUF> s = new FBUF(6, 1);
    s->Fill(0);
    s->SetPixel(3, 0, Argb(255, 9, 9, 9));
    s->SpreadColor(2, 0);
    EXPECT_EQ(s->GetPixel(1, 0), Argb(0, 9, 9, 9));
    EXPECT_EQ(s->GetPixel(2, 0), Argb(0, 9, 9, 9));
    EXPECT_EQ(s->GetPixel(5, 0), Argb(0, 9, 9, 9));
    EXPECT_EQ(s->GetPixel(0, 0), 0u);  // beyond the distance

    KPTR<FBUF> r = new FBUF(1, 4);
    for (int y = 0; y < 4; y++)
        r->SetPixel(0, y, Argb(10 * (y + 1), 0, 0, 0));
    r->ShiftAlphaTwoRows();
    EXPECT_EQ(r->GetPixel(0, 0), 0u);
    EXPECT_EQ(r->GetPixel(0, 1), 0u);
    EXPECT_EQ(r->GetPixel(0, 3) >> 24, 20u);
}

TEST(FrameBuffer, ColorBars) {
    KPTR<FBUF> f = new FBUF(10, 2);
    f->FillColorBars();
    const uint32_t expect[10] = {rgba_white.Value(),   rgba_yellow_75.Value(),  rgba_cyan_75.Value(),
                                 rgba_green_75.Value(), rgba_green_75.Value(), rgba_magenta_75.Value(),
                                 rgba_red_75.Value(),   rgba_blue_75.Value(),   rgba_black.Value(),
                                 rgba_black.Value()};
    for (int x = 0; x < 10; x++)
        EXPECT_EQ(f->GetPixel(x, 1), expect[x]) << x;  // bars start at 0, 1, 2, 3, 5, 6, 7, 8
    EXPECT_EQ(rgba_yellow_75.Value(), Argb(255, 191, 191, 0));
}

TEST(AlphaBuffer, LayoutFillAndReversedCopy) {
    KPTR<ABUF> a = new ABUF(5, 3);
    EXPECT_EQ(a->Width(), 8);
    RECT b = a->Bounds(), expect{0, 0, 8, 3};
    EXPECT_TRUE(EqualRect(&b, &expect));
    EXPECT_EQ(a->Row(0) - a->GetBlock(), 44 + 16);
    const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(a->GetBlock());
    EXPECT_EQ(h->biBitCount, 8);
    EXPECT_EQ(h->biSizeImage, 24u);

    KPTR<ABUF> empty = new ABUF(0, 10);
    EXPECT_FALSE(empty->HasPixels());
    RECT eb = empty->Bounds();
    EXPECT_TRUE(IsRectEmpty(&eb));

    a->Fill(1);
    RECT outside{20, 20, 30, 30};
    a->Fill(9, &outside);
    EXPECT_EQ(a->Row(2)[7], 1);

    KPTR<ABUF> src = new ABUF(8, 1), dst = new ABUF(8, 1);
    for (int i = 0; i < 8; i++)
        src->Row(0)[i] = static_cast<uint8_t>(i + 1);
    dst->CopyReversed(src);
    const uint8_t reversed[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(dst->Row(0), reversed, 8), 0);
    // A span of 6: one whole group reversed, the last two bytes copied, nothing beyond.
    dst->Fill(0);
    RECT six{0, 0, 6, 1};
    dst->CopyReversed(src, &six);
    const uint8_t partial[8] = {4, 3, 2, 1, 5, 6, 0, 0};
    EXPECT_EQ(std::memcmp(dst->Row(0), partial, 8), 0);
}

TEST(VideoColour, Tables) {
    EXPECT_EQ(RgbToYcbcr(Argb(255, 255, 255, 255)), Ycc(235, 0, 0));
    EXPECT_EQ(RgbToYcbcr(Argb(255, 0, 0, 0)), Ycc(16, 0, 0));
    uint32_t yellow = RgbToYcbcr(Argb(255, 191, 191, 0));
    EXPECT_EQ(YOf(yellow), 161);
    EXPECT_EQ(CbOf(yellow), -83);  // the bar constant says -84, 13
    EXPECT_EQ(CrOf(yellow), 14);
    EXPECT_EQ(ycbcr_yellow_bar, Ycc(161, -84, 13));

    int legal = -1;
    EXPECT_EQ(YcbcrToRgb(Ycc(235, 0, 0), &legal), Argb(255, 255, 255, 255));
    EXPECT_EQ(legal, 1);
    YcbcrToRgb(Ycc(16, 112, 112), &legal);
    EXPECT_EQ(legal, 0);
    // The remembered answer keeps its legality.
    EXPECT_EQ(YcbcrToRgbChecked(Ycc(16, 112, 112)), 0);
    EXPECT_EQ(YcbcrToRgbChecked(Ycc(16, 112, 112)), 0);
    EXPECT_EQ(YcbcrToRgbChecked(Ycc(128, 0, 0)), 1);

    EXPECT_EQ(YOf(BoardYuvToYcbcr(Ycc(0, 0, 0))), 0);
    EXPECT_EQ(YOf(BoardYuvToYcbcr(Ycc(63, 0, 0))), 16);
    EXPECT_EQ(YOf(BoardYuvToYcbcr(Ycc(223, 0, 0))), 235);
    EXPECT_EQ(YOf(YcbcrToBoardYuv(Ycc(235, 0, 0))), 222);
    EXPECT_EQ(YOf(YcbcrToBoardYuv(Ycc(16, 0, 0))), 63);
    EXPECT_EQ(CbOf(YcbcrToBoardYuv(Ycc(128, 112, 0))), 69);  // (5076 x 112 + 4096) / 8192
    EXPECT_EQ(BoardYuvToRgb(Ycc(63, 0, 0, 9)), Argb(9, 0, 0, 0));
    EXPECT_EQ(BoardYuvToRgb(Ycc(223, 0, 0)), Argb(255, 255, 255, 255));
}

std::vector<int16_t> Blurred(std::vector<int16_t> line, int32_t length) {
    BlurLine(line.data(), static_cast<int>(line.size()), length);
    return line;
}

TEST(Blur, Lines) {
    using V = std::vector<int16_t>;
    EXPECT_EQ(Blurred({0, 0, 8, 0, 0}, 2 << 16), (V{0, 2, 4, 2, 0}));
    // Box length 3: weights 1 2 3 2 1 over 9.
    EXPECT_EQ(Blurred({0, 0, 0, 90, 0, 0, 0}, 3 << 16), (V{0, 10, 20, 30, 20, 10, 0}));
    // 2.5: halfway between lengths 2 and 3 (16384 x difference >> 15).
    EXPECT_EQ(Blurred({0, 0, 0, 72, 0, 0, 0}, (2 << 16) | 0x8000), (V{0, 4, 17, 30, 17, 4, 0}));
    EXPECT_EQ(Blurred({7, 7, 7, 7}, 3 << 16), (V{7, 7, 7, 7}));
    EXPECT_EQ(Blurred({5, 6, 7}, 1 << 16), (V{5, 6, 7}));
    // Boxes longer than the line (and than the old fixed rings) repeat the end values safely.
    EXPECT_EQ(Blurred({100, 100, 0}, 2000 << 16), (V{50, 50, 49}));
    EXPECT_EQ(Blurred({-8, 0, 8}, 2 << 16), (V{-6, 0, 6}));  // truncated toward zero
}

TEST(Blur, FrameBufferJob) {
    KPTR<FBUF> f = new FBUF(5, 5);
    f->Fill(0);
    f->SetPixel(2, 2, Argb(255, 255, 255, 255));
    // Below one pixel in both directions: no job at all.
    FBUF_BLUR none(f, nullptr, 0.9, 0.9, FALSE);
    EXPECT_EQ(none.Step(), 0);
    EXPECT_EQ(f->GetPixel(2, 2), Argb(255, 255, 255, 255));

    FBUF_BLUR job(f, nullptr, 2.0, 2.0, FALSE);
    int steps = 0;
    while (job.Step())
        steps++;
    EXPECT_EQ(steps, 1 + 5 + 5);  // set-up, five rows, five columns
    // 255 x 2/4 x 2/4 in two passes (each truncated): 127 then 63.
    EXPECT_EQ(f->GetPixel(2, 2), Argb(63, 63, 63, 63));
    EXPECT_EQ(f->GetPixel(1, 2), Argb(31, 31, 31, 31));
    EXPECT_EQ(f->GetPixel(0, 0), 0u);

    // Only the vertical pass when the horizontal length is below a pixel.
    KPTR<FBUF> v = new FBUF(3, 3);
    v->Fill(0);
    v->SetPixel(1, 1, Argb(200, 200, 0, 0));
    FBUF_BLUR(v, nullptr, 0.5, 2.0, TRUE);
    EXPECT_EQ(v->GetPixel(1, 0), Argb(50, 50, 0, 0));
    EXPECT_EQ(v->GetPixel(0, 1), 0u);
}

}  // namespace

namespace {

// A packed bitmap: header, colours, rows as given.
std::vector<uint8_t> Dib(int width, int height, int bits, const std::vector<uint32_t>& colours,
                         const std::vector<uint8_t>& rows, uint32_t sizeImage = 0) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biSizeImage = sizeImage;
    h.biClrUsed = static_cast<DWORD>(colours.size());
    std::vector<uint8_t> block(sizeof h);
    std::memcpy(block.data(), &h, sizeof h);
    for (uint32_t c : colours)
        block.insert(block.end(), reinterpret_cast<const uint8_t*>(&c), reinterpret_cast<const uint8_t*>(&c) + 4);
    block.insert(block.end(), rows.begin(), rows.end());
    return block;
}

const BITMAPINFO* Info(const std::vector<uint8_t>& block) { return reinterpret_cast<const BITMAPINFO*>(block.data()); }

TEST(FrameBuffer, FromBitmaps) {
    // 24 bits, bottom-up, rows padded to 4 bytes: the stored first row is the picture's bottom.
    std::vector<uint8_t> rgb = Dib(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    KPTR<FBUF> a = new FBUF(Info(rgb), rgb.size());
    ASSERT_TRUE(a->HasPixels());
    EXPECT_EQ(a->GetPixel(0, 0), 0xFF090807u);
    EXPECT_EQ(a->GetPixel(1, 1), 0xFF060504u);

    // 32 bits (the view counts three masks before the pixels): top-down and bottom-up give the
    // same picture.
    const std::vector<uint32_t> masks = {0xFF0000, 0xFF00, 0xFF};
    std::vector<uint8_t> rows = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    std::vector<uint8_t> up = Dib(2, 2, 32, masks, rows);
    std::vector<uint8_t> flipped = {3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2};
    std::vector<uint8_t> down = Dib(2, -2, 32, masks, flipped);
    KPTR<FBUF> b = new FBUF(Info(up), up.size()), c = new FBUF(Info(down), down.size());
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(b->GetPixel(x, y), c->GetPixel(x, y));
    EXPECT_EQ(b->GetPixel(0, 0), 0x03030303u);

    // An image size larger than the picture copies the picture only.
    std::vector<uint8_t> big = Dib(2, 2, 32, masks, rows, 1u << 30);
    KPTR<FBUF> d = new FBUF(2, 2);
    EXPECT_EQ(Bitmap2Fbuf(d, Info(big), big.size()), 1);
    EXPECT_EQ(d->GetPixel(1, 1), 0x02020202u);

    // Refused: a core header, pixels beyond the block, a buffer of another size.
    std::vector<uint8_t> core = rgb;
    core[0] = 12;
    KPTR<FBUF> e = new FBUF;
    EXPECT_EQ(Bitmap2Fbuf(e, Info(core), core.size()), 0);
    EXPECT_EQ(Bitmap2Fbuf(e, Info(rgb), rgb.size() - 1), 0);
    KPTR<FBUF> wrong = new FBUF(3, 3);
    EXPECT_EQ(Bitmap2Fbuf(wrong, Info(rgb), rgb.size()), 0);

    // Other depths through the platform: 8 bits with two colours.
    std::vector<uint8_t> pal = Dib(2, 1, 8, {0x00FF0000, 0x0000FF00}, {0, 1, 0, 0});
    KPTR<FBUF> f = new FBUF(Info(pal), pal.size());
    ASSERT_TRUE(f->HasPixels());
    EXPECT_EQ(f->GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(f->GetPixel(1, 0) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace

#include "imaging/PIXARR.h"
#include "imaging/PixarrCode.h"

namespace {

// Writes one row's code through the array's fill protocol.
template <class Value>
void PixelsPutRow(PIXARR& p, int i, const std::vector<int64_t>& words) {
    uint8_t* at = p.ReserveRow(i);
    for (int64_t w : words) {
        const Value v = static_cast<Value>(w);
        std::memcpy(at, &v, sizeof v);
        at += sizeof v;
    }
    p.SetWritePosition(at);
}

// A frame buffer's rows coded into an array give the code the row-by-row fill gives: pictures of
// runs, literals, runs past 127, a ramp with noise, and a rectangle inside the buffer; and one row
// pinned word by word.
TEST(PixelArrays, CodedFromAFrameBufferAsRowByRow) {
    RASTER raster;
    raster.SetSize(720, 486, 4.0 / 3.0);
    const uint32_t A = 0xFF0000FF, B = 0xFF00FF00, C = 0xFFFF0000;
    KPTR<FBUF> small = new FBUF(6, 1);
    const uint32_t row[6] = {A, A, A, B, C, C};
    for (int x = 0; x < 6; x++)
        small->SetPixel(x, 0, row[x]);
    KPTR<PIXARR> coded = new PIXARR(small, &raster);
    size_t bytes = 0;
    const uint8_t* code = coded->RowCode(0, &bytes);
    ASSERT_TRUE(code);
    ASSERT_EQ(bytes, 8u * 4);
    const int64_t want[8] = {3, A, -1, B, 2, C, 0, 0};
    for (int k = 0; k < 8; k++) {
        uint32_t w;
        std::memcpy(&w, code + 4 * k, 4);
        EXPECT_EQ(w, static_cast<uint32_t>(want[k])) << k;
    }

    struct Case {
        const char* name;
        int width, height;
        std::function<uint32_t(int, int)> pixel;
        RECT rect;
    };
    const Case cases[] = {
        {"flat", 300, 4, [](int, int) { return 0xFF102030u; }, {0, 0, 300, 4}},
        {"ramp with noise", 720, 20, [](int x, int y) { return 0xFF000000u | uint32_t((x * 7 + y * 13 + (x * x) % 5) & 0xFFFFFF); },
         {0, 0, 720, 20}},
        {"runs and literals", 401, 9, [](int x, int y) { return uint32_t((x / (1 + y)) % 3 == 0 ? x : 5 * y); }, {0, 0, 401, 9}},
        {"one column", 1, 5, [](int, int y) { return uint32_t(y); }, {0, 0, 1, 5}},
        {"inside", 50, 30, [](int x, int y) { return uint32_t((x + y) % 4 ? 9 : x); }, {7, 3, 41, 22}},
    };
    for (const Case& c : cases) {
        KPTR<FBUF> f = new FBUF(c.width, c.height);
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++)
                f->SetPixel(x, y, c.pixel(x, y));
        KPTR<PIXARR> fast = new PIXARR(f, &raster, &c.rect);
        const int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
        KPTR<PIXARR> slow = new PIXARR(TRUE, w, h, raster);
        for (int y = 0; y < h; y++) {
            std::vector<uint32_t> line(static_cast<size_t>(w));
            for (int x = 0; x < w; x++)
                line[static_cast<size_t>(x)] = c.pixel(c.rect.left + x, c.rect.top + y);
            uint8_t* at = slow->ReserveRow(y);
            EncodeRun<uint32_t>(
                line.data(), w, [&](int n) { const int32_t v = n; std::memcpy(at, &v, 4); at += 4; },
                [&](uint32_t v) { std::memcpy(at, &v, 4); at += 4; });
            slow->SetWritePosition(at);
        }
        slow->FinishRows();
        ASSERT_EQ(fast->DataBytes(), slow->DataBytes()) << c.name;
        for (int y = 0; y < h; y++) {
            size_t fb = 0, sb = 0;
            const uint8_t* fc = fast->RowCode(y, &fb);
            const uint8_t* sc = slow->RowCode(y, &sb);
            ASSERT_TRUE(fc && sc) << c.name << " row " << y;
            ASSERT_EQ(fb, sb) << c.name << " row " << y;
            EXPECT_EQ(std::memcmp(fc, sc, fb), 0) << c.name << " row " << y;
        }
    }
}

TEST(PixelArrays, IntoFrameAndAlphaBuffers) {
    RASTER raster;
    raster.SetSize(720, 486, 4.0 / 3.0);
    KPTR<PIXARR> colour = new PIXARR(TRUE, 4, 2, raster);
    const int64_t A = 0xFF0000FF, B = 0xFF00FF00, C = 0xFFFF0000;
    PixelsPutRow<uint32_t>(*colour, 0, {2, A, -2, B, C, 0, 0});
    PixelsPutRow<uint32_t>(*colour, 1, {1, B, 0, 0});  // ends early: the rest is empty
    colour->FinishRows();
    KPTR<FBUF> f = new FBUF(*colour);
    EXPECT_EQ(f->GetPixel(0, 0), static_cast<uint32_t>(A));
    EXPECT_EQ(f->GetPixel(1, 0), static_cast<uint32_t>(A));
    EXPECT_EQ(f->GetPixel(2, 0), static_cast<uint32_t>(B));
    EXPECT_EQ(f->GetPixel(3, 0), static_cast<uint32_t>(C));
    EXPECT_EQ(f->GetPixel(0, 1), static_cast<uint32_t>(B));
    EXPECT_EQ(f->GetPixel(1, 1), 0u);
    // From the array's column 1 into a two-pixel rectangle: the skip ends inside the run.
    KPTR<FBUF> g = new FBUF(4, 2);
    g->Fill(7);
    RECT r{0, 0, 2, 1};
    POINT from{1, 0};
    colour->BlitToFbuf(g, &r, &from);
    EXPECT_EQ(g->GetPixel(0, 0), static_cast<uint32_t>(A));
    EXPECT_EQ(g->GetPixel(1, 0), static_cast<uint32_t>(B));
    EXPECT_EQ(g->GetPixel(2, 0), 7u);

    // Coverage rows land reversed in groups of four.
    KPTR<PIXARR> cover = new PIXARR(FALSE, 5, 1, raster);
    PixelsPutRow<uint8_t>(*cover, 0, {-5, 1, 2, 3, 4, 5, 0, 0});
    cover->FinishRows();
    KPTR<ABUF> a = new ABUF(*cover);
    ASSERT_EQ(a->Width(), 8);
    const uint8_t expect[8] = {4, 3, 2, 1, 0, 0, 0, 5};
    EXPECT_EQ(std::memcmp(a->Row(0), expect, 8), 0);

    // Runs longer than the row and codes cut short stay inside the row and the data.
    KPTR<PIXARR> bad = new PIXARR(FALSE, 4, 2, raster);
    PixelsPutRow<uint8_t>(*bad, 0, {100, 9});
    PixelsPutRow<uint8_t>(*bad, 1, {-100, 1, 2});
    bad->FinishRows();
    KPTR<ABUF> b = new ABUF(*bad);
    const uint8_t row0[4] = {9, 9, 9, 9}, row1[4] = {0, 0, 2, 1};
    EXPECT_EQ(std::memcmp(b->Row(0), row0, 4), 0);
    EXPECT_EQ(std::memcmp(b->Row(1), row1, 4), 0);
}

}  // namespace

namespace {

TEST(FrameBuffer, AddShiftedWeighsFourNeighbours) {
    KPTR<FBUF> src = new FBUF(3, 3), dst = new FBUF(3, 3);
    src->Fill(0);
    src->SetPixel(1, 1, 0xC8C8C8C8);  // 200 in every byte
    dst->Fill(0);
    // Whole pixels: a plain add at the offset (weight 255: 200 x 255 >> 8 = 199).
    dst->AddShifted(src, nullptr, 1, 0);
    EXPECT_EQ(dst->GetPixel(2, 1), 0xC7C7C7C7u);
    EXPECT_EQ(dst->GetPixel(1, 1), 0u);
    // Half a pixel across: the pixel and the one left of it share the source, 127 each.
    dst->Fill(0);
    dst->AddShifted(src, nullptr, 0.5, 0);
    EXPECT_EQ(dst->GetPixel(1, 1) & 0xFF, static_cast<uint32_t>((200 * 127) >> 8));
    EXPECT_EQ(dst->GetPixel(0, 1) & 0xFF, static_cast<uint32_t>((200 * 127) >> 8));
    EXPECT_EQ(dst->GetPixel(2, 1), 0u);
    // Sums stop at 255.
    dst->Fill(0xF0F0F0F0);
    dst->AddShifted(src, nullptr, 0, 0);
    EXPECT_EQ(dst->GetPixel(1, 1), 0xFFFFFFFFu);
}

}  // namespace

namespace {

TEST(FrameBuffer, MarginsAroundAClippedArea) {
    KPTR<FBUF> f = new FBUF(4, 4);
    f->Fill(1);
    f->FillMargins(0, RECT{0, 0, 4, 4}, RECT{1, 1, 3, 3});
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(f->GetPixel(x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? 1u : 0u) << x << "," << y;
    KPTR<ABUF> a = new ABUF(4, 2);
    a->Fill(1);
    a->FillMargins(0, RECT{0, 0, 4, 2}, RECT{0, 0, 4, 1});
    EXPECT_EQ(a->Row(0)[3], 1);
    EXPECT_EQ(a->Row(1)[0], 0);
    KPTR<ABUF> copy = a->Clone();
    EXPECT_EQ(copy->Row(0)[2], 1);
}

}  // namespace

namespace {

// Draws into a 32-bit memory surface and reads the pixels back.
struct Surface {
    Surface(int w, int h) : width(w) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        std::memset(bits, 0x11, static_cast<size_t>(w) * h * 4);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    uint32_t At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
    int width;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint32_t* bits = nullptr;
};

TEST(FrameBuffer, DrawsIntoADeviceContext) {
    KPTR<FBUF> f = new FBUF(4, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            f->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(y * 16 + x));
    Surface whole(6, 5);
    RECT at{1, 1, 5, 4};
    f->SetDIBitsToDevice(whole.dc, &at, nullptr);  // the whole buffer, in one call
    EXPECT_EQ(whole.At(1, 1), 0x00u);
    EXPECT_EQ(whole.At(4, 3), 0x23u);
    EXPECT_EQ(whole.At(0, 0), 0x111111u);

    Surface part(6, 5);
    RECT two{0, 0, 2, 2};
    POINT from{2, 1};
    f->SetDIBitsToDevice(part.dc, &two, &from);  // a part, through a bitmap
    EXPECT_EQ(part.At(0, 0), 0x12u);
    EXPECT_EQ(part.At(1, 1), 0x23u);
    EXPECT_EQ(part.At(2, 0), 0x111111u);

    // Both ways select the program's palette into the device context first.
    XPalette palette;
    ASSERT_TRUE(palette.CreateGreyRamp(256));
    SetAppPalette(&palette);
    for (const POINT& origin : {POINT{0, 0}, POINT{1, 1}}) {
        Surface shown(6, 5);
        f->SetDIBitsToDevice(shown.dc, origin.x ? &two : &at, &origin);
        EXPECT_EQ(GetCurrentObject(shown.dc, OBJ_PAL), palette.GetSafeHandle()) << origin.x;
        EXPECT_EQ(shown.At(origin.x ? 0 : 1, origin.x ? 0 : 1), origin.x ? 0x11u : 0x00u) << origin.x;
    }
    SetAppPalette(nullptr);

    Surface ring(4, 3);
    RECT all{0, 0, 4, 3}, inner{1, 1, 3, 2};
    f->DrawExcluding(ring.dc, all, inner);
    EXPECT_EQ(ring.At(0, 0), 0x00u);
    EXPECT_EQ(ring.At(3, 2), 0x23u);
    EXPECT_EQ(ring.At(1, 1), 0x111111u);  // the inner part is left alone
    EXPECT_EQ(ring.At(3, 1), 0x13u);
}

}  // namespace
