// Surfaces and regions: pixel packing per depth, banded region algebra, region objects.
#include <gtest/gtest.h>
#include <plat/gdi/Region.h>
#include <plat/gdi/Surface.h>

#include "wingdi.h"

using plat::gdi::Region;
using plat::gdi::Surface;

namespace {

// Each case writes one colour and reads it back, so packing and unpacking are checked together. At
// 5 bits, 12 becomes 1 and reads back as 8, 100 becomes 12 and reads 96 + 3 = 99, and 200 becomes
// 25 and reads 200 + 6 = 206.
TEST(GdiSurface, PacksAndUnpacksEveryDepth) {
    struct Case {
        int bpp;
        uint32_t r, g, b;
        COLORREF in, out;
    } cases[] = {
        {16, 0x7C00, 0x03E0, 0x001F, RGB(255, 0, 0), RGB(255, 0, 0)},
        {16, 0x7C00, 0x03E0, 0x001F, RGB(255, 255, 255), RGB(255, 255, 255)},
        {16, 0xF800, 0x07E0, 0x001F, RGB(0, 255, 0), RGB(0, 255, 0)},
        {16, 0x7C00, 0x03E0, 0x001F, RGB(12, 100, 200),
         RGB(8, 99, 206)},  // 5 bits, replicated down
        {24, 0, 0, 0, RGB(1, 2, 3), RGB(1, 2, 3)},
        {32, 0, 0, 0, RGB(1, 2, 3), RGB(1, 2, 3)},
    };
    for (const Case& c : cases) {
        Surface s(4, 4, c.bpp);
        // Zero masks in a case mean that the surface keeps the channel layout it was built with.
        if (c.r) {
            s.redMask = c.r;
            s.greenMask = c.g;
            s.blueMask = c.b;
        }
        s.SetPixel(1, 2, c.in);
        EXPECT_EQ(s.GetPixel(1, 2), c.out) << c.bpp << " bpp";
        // A pixel that was not written reads as zero, so a new surface starts cleared and the
        // write touched no neighbour.
        EXPECT_EQ(s.GetPixel(0, 0), 0u);
    }
    Surface s24(2, 1, 24);
    s24.SetPixel(0, 0, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(s24.Row(0)[0], 0x33);  // blue first in memory
    EXPECT_EQ(s24.Row(0)[2], 0x11);
}

TEST(GdiSurface, IndexedDepthsUseTheNearestTableEntry) {
    Surface s(9, 2, 4, true);
    s.ColorTable() = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {250, 250, 250, 0}};
    // The nearest entry by distance is the red at index 1, off by 15, 10 and 5. White below goes
    // to the light grey at index 3 in the same way.
    s.SetPixel(8, 1, RGB(240, 10, 5));
    EXPECT_EQ(s.GetRaw(8, 1), 1u);
    s.SetPixel(7, 1, RGB(255, 255, 255));
    EXPECT_EQ(s.GetRaw(7, 1), 3u);
    // Bottom-up: row 1 from the top is the first row in memory, high nibble first.
    EXPECT_EQ(s.Bits()[3], 0x03);
    // Two pixels share a byte: pixel 7 is the low nibble of byte 3, and pixel 8 the high nibble of
    // byte 4.
    EXPECT_EQ(s.Bits()[4], 0x10);
    Surface mono(10, 1, 1);
    mono.SetRaw(9, 0, 1);
    // The leftmost pixel is the highest bit, so pixel 9 is the second bit of the second byte,
    // 0x40.
    EXPECT_EQ(mono.Row(0)[1], 0x40);
    EXPECT_EQ(mono.GetRaw(9, 0), 1u);
    EXPECT_EQ(mono.GetRaw(8, 0), 0u);
}

TEST(GdiRegion, SetOperationsStayBanded) {
    Region a(RECT{0, 0, 10, 10});
    Region b(RECT{5, 5, 15, 15});
    Region u = a.Union(b);
    // The bands are y 0-5 with x 0-10, y 5-10 with x 0-15, and y 10-15 with x 5-15. Right and
    // bottom edges are exclusive.
    ASSERT_EQ(u.Rects().size(), 3u);
    EXPECT_EQ(u.Rects()[0].right, 10);
    EXPECT_EQ(u.Rects()[1].left, 0);
    EXPECT_EQ(u.Rects()[1].right, 15);
    EXPECT_EQ(u.Rects()[2].left, 5);
    Region i = a.Intersect(b);
    EXPECT_TRUE(i == Region(RECT{5, 5, 10, 10}));
    Region d = a.Subtract(b);
    EXPECT_FALSE(d.Contains(7, 7));
    // The overlap is cut from the lower right corner, so the strip above it and the strip to its
    // left remain.
    EXPECT_TRUE(d.Contains(7, 4));
    EXPECT_TRUE(d.Contains(4, 9));
    Region x = a.Xor(b);
    // Comparing results reached by different routes works because equal areas end up as the same
    // list of rectangles.
    EXPECT_TRUE(x == u.Subtract(i));
    // A hole, then filling the hole gives back the plain rectangle.
    Region hole = Region(RECT{0, 0, 30, 30}).Subtract(Region(RECT{10, 10, 20, 20}));
    // One band above the hole, a left and a right piece beside it, and one band below.
    EXPECT_EQ(hole.Rects().size(), 4u);
    EXPECT_FALSE(hole.Contains(15, 15));
    EXPECT_TRUE(hole.Union(Region(RECT{10, 10, 20, 20})) == Region(RECT{0, 0, 30, 30}));
    // Touching rectangles merge into one.
    EXPECT_EQ(Region::FromRects({{0, 0, 5, 5}, {5, 0, 10, 5}, {0, 5, 10, 8}}).Rects().size(), 1u);
    RECT bounds = hole.Bounds();
    EXPECT_EQ(bounds.right, 30);
    // The region now spans x 5-35 and y -5 to 25, with the hole at x 15-25 and y 5-15. So (20, 10)
    // and the second probe rectangle below fall wholly in the hole.
    hole.Offset(5, -5);
    EXPECT_TRUE(hole.Contains(5, -5));
    EXPECT_FALSE(hole.Contains(20, 10));
    EXPECT_TRUE(hole.Intersects(RECT{0, 0, 6, 6}));
    EXPECT_FALSE(hole.Intersects(RECT{16, 6, 24, 14}));
    EXPECT_TRUE(Region(RECT{3, 3, 3, 9}).IsEmpty());
}

TEST(GdiRegion, RegionObjectsCombineAndReport) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 0, 30, 10);
    // CombineRgn writes into an existing region, so the destination is created empty first; each
    // call replaces its contents.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), NULLREGION);
    EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(r, a, b, 99), ERROR);
    CombineRgn(r, a, b, RGN_OR);
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 30);
    EXPECT_TRUE(PtInRegion(r, 25, 5));
    EXPECT_FALSE(PtInRegion(r, 15, 5));
    // The probe lies in the gap between x 10 and 20: inside the bounding box, but touching neither
    // rectangle.
    RECT probe{12, 0, 18, 10};
    EXPECT_FALSE(RectInRegion(r, &probe));
    // Region data round trip.
    DWORD size = GetRegionData(r, 0, nullptr);
    std::vector<char> data(size);
    EXPECT_EQ(GetRegionData(r, size, reinterpret_cast<RGNDATA*>(data.data())), size);
    HRGN copy = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data()));
    EXPECT_TRUE(EqualRgn(copy, r));
    EXPECT_EQ(OffsetRgn(copy, 1, 0), COMPLEXREGION);
    EXPECT_FALSE(EqualRgn(copy, r));
    // An elliptic region is symmetric and stays in its box.
    HRGN e = CreateEllipticRgn(0, 0, 20, 12);
    GetRgnBox(e, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 12);
    // Pixels run from 0 to 19 and 0 to 11, so a half turn of the box sends (x, y) to (19 - x, 11 -
    // y).
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(PtInRegion(e, x, y), PtInRegion(e, 19 - x, 11 - y)) << x << "," << y;
    HRGN tri;
    POINT pts[] = {{0, 0}, {10, 0}, {0, 10}};
    tri = CreatePolygonRgn(pts, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(tri, 0, 0));
    // The slanted edge is x + y = 10: (4, 5) sums to 9 and is inside, (6, 5) sums to 11 and is
    // outside.
    EXPECT_TRUE(PtInRegion(tri, 4, 5));
    EXPECT_FALSE(PtInRegion(tri, 6, 5));
    for (HRGN h : {a, b, r, copy, e, tri})
        EXPECT_TRUE(DeleteObject(h));
}

}  // namespace
