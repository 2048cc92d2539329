// Lines, figures, raster operations, patterns, clipping and mapping modes, pixel by pixel.
#include <gtest/gtest.h>

#include "core_fixture.h"

using gditest::Canvas;
using gditest::Rows;

namespace {

// Draws small figures through GDI calls on an in-memory Canvas and checks the resulting pixels,
// along with return values and DC state. A test selects pens, brushes, clip regions or modes into
// the DC, draws, then reads the surface as text through Map or by pixel through At and Raw. Steps
// within a test build on one another: DC settings carry over, and paint stays until Fill whitens
// the surface. Created pens and brushes are selected out of the DC before they are deleted.
TEST(GdiLines, LeaveOutTheLastPixel) {
    struct Case {
        POINT from, to;
        std::string map;
    } cases[] = {
        {{0, 1}, {5, 1}, Rows({"......", "#####.", "......", "......"})},
        {{5, 2}, {0, 2}, Rows({"......", "......", ".#####", "......"})},
        {{1, 0},
         {1, 4},
         Rows({
             ".#....",
             ".#....",
             ".#....",
             ".#....",
         })},
        {{0, 0}, {3, 3}, Rows({"#.....", ".#....", "..#...", "......"})},
        {{0, 3},
         {4, 1},
         Rows({"......", "......", "..##..", "##...."})},  // ties stay on the start's row
        {{2, 2}, {2, 2}, Rows({"......", "......", "......", "......"})},
    };
    // In the case from (0, 3) to (4, 1), y falls half a pixel per column: x = 1 lies at 2.5 and
    // stays on row 3, x = 2 is on row 2, x = 3 lies at 1.5 and stays on row 2, and x = 4 is the
    // omitted end. A line of zero length is nothing but its end, so it paints nothing.
    for (const Case& c : cases) {
        Canvas cv(6, 4);
        MoveToEx(cv.dc, c.from.x, c.from.y, nullptr);
        EXPECT_TRUE(LineTo(cv.dc, c.to.x, c.to.y));
        EXPECT_EQ(cv.Map(), c.map)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        // The current position moves to the unpainted end, so a following LineTo would start there
        // and fill the gap.
        POINT cp;
        GetCurrentPositionEx(cv.dc, &cp);
        EXPECT_EQ(cp.x, c.to.x);
    }
}

TEST(GdiLines, PolylineAndPolygonOutlines) {
    Canvas cv(6, 5);
    HGDIOBJ old = SelectObject(cv.dc, GetStockObject(NULL_BRUSH));
    POINT pts[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    Polyline(cv.dc, pts, 4);  // open: the last point is left out
    EXPECT_EQ(cv.Map(), Rows({"#####.", "....#.", "....#.", ".####.", "......"}));
    cv.Fill(RGB(255, 255, 255));
    Polygon(cv.dc, pts, 4);  // closed: every corner drawn
    EXPECT_EQ(cv.Map(), Rows({"#####.", "#...#.", "#...#.", "#####.", "......"}));
    SelectObject(cv.dc, old);
}

TEST(GdiLines, StyledPensAndBackgroundMode) {
    Canvas cv(12, 1);
    HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(cv.dc, dot);
    SetBkColor(cv.dc, RGB(0, 0, 255));
    SetBkMode(cv.dc, TRANSPARENT);
    MoveToEx(cv.dc, 0, 0, nullptr);
    LineTo(cv.dc, 12, 0);
    EXPECT_EQ(cv.Map(), "##..##..##..\n");
    // No Fill is needed, as the opaque line repaints the same twelve pixels. Map would show both
    // dashes and gaps as '#' now, hence the checks by colour.
    SetBkMode(cv.dc, OPAQUE);
    MoveToEx(cv.dc, 0, 0, nullptr);
    LineTo(cv.dc, 12, 0);
    EXPECT_EQ(cv.At(2, 0), RGB(0, 0, 255));  // gaps in the background colour
    EXPECT_EQ(cv.At(1, 0), RGB(255, 0, 0));
    // A user style of 1 on and 3 off.
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    // Lengths alternate between on and off, so the period is 4 and the marks fall on x = 0, 4 and
    // 8.
    DWORD style[] = {1, 3};
    HPEN user = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 2, style);
    ASSERT_TRUE(user);
    SelectObject(cv.dc, user);
    SetBkMode(cv.dc, TRANSPARENT);
    cv.Fill(RGB(255, 255, 255));
    MoveToEx(cv.dc, 0, 0, nullptr);
    LineTo(cv.dc, 12, 0);
    EXPECT_EQ(cv.Map(), "#...#...#...\n");
    // A user style needs at least one length; an empty array is refused.
    EXPECT_FALSE(ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 0, nullptr));
    // Puts back the pen from before the first SelectObject. A pen must not be deleted while a DC
    // still holds it.
    SelectObject(cv.dc, old);
    DeleteObject(dot);
    DeleteObject(user);
}

TEST(GdiShapes, RectangleCoversItsBoxLessRightAndBottom) {
    Canvas cv(7, 6);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(cv.dc, red);
    // Columns 1 to 5 and rows 1 to 4 are painted. The DC's default black pen takes the outer ring,
    // which leaves columns 2 to 4 and rows 2 to 3 to the brush.
    Rectangle(cv.dc, 1, 1, 6, 5);
    EXPECT_EQ(cv.Map(), Rows({".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}));
    EXPECT_EQ(cv.At(1, 1), RGB(0, 0, 0));    // pen
    EXPECT_EQ(cv.At(2, 2), RGB(255, 0, 0));  // brush
    EXPECT_EQ(cv.At(4, 3), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(5, 3), RGB(0, 0, 0));
    // Without a pen the figure is one pixel smaller.
    cv.Fill(RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(cv.dc, GetStockObject(NULL_PEN));
    Rectangle(cv.dc, 1, 1, 6, 5);
    EXPECT_EQ(cv.Map(), Rows({".......", ".####..", ".####..", ".####..", ".......", "......."}));
    // An inside-frame wide pen stays in the box.
    cv.Fill(RGB(255, 255, 255));
    HPEN wide = CreatePen(PS_INSIDEFRAME, 2, RGB(0, 0, 255));
    SelectObject(cv.dc, wide);
    // The two-pixel frame takes columns 0, 1, 5 and 6 and rows 0, 1, 4 and 5 of the 7x6 box. A
    // solid pen of this width would be centred on the edge and spill over it.
    Rectangle(cv.dc, 0, 0, 7, 6);
    EXPECT_EQ(cv.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(4, 3), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(5, 4), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(6, 5), RGB(0, 0, 255));
    SelectObject(cv.dc, oldPen);
    SelectObject(cv.dc, oldBrush);
    DeleteObject(red);
    DeleteObject(wide);
}

TEST(GdiShapes, EllipseIsSymmetricClosedAndInsideItsBox) {
    for (SIZE size : {SIZE{10, 10}, SIZE{11, 7}, SIZE{3, 3}, SIZE{20, 9}}) {
        // The margin of one pixel on each side makes paint outside the box visible. Even and odd
        // sizes put the centre between pixels or on one.
        Canvas cv(size.cx + 2, size.cy + 2);
        HGDIOBJ old = SelectObject(cv.dc, GetStockObject(NULL_BRUSH));
        Ellipse(cv.dc, 1, 1, 1 + size.cx, 1 + size.cy);
        int painted = 0;
        for (int y = 0; y < cv.h; ++y)
            for (int x = 0; x < cv.w; ++x) {
                bool on = cv.At(x, y) != RGB(255, 255, 255);
                painted += on;
                if (on) {
                    EXPECT_GE(x, 1);
                    EXPECT_LT(x, 1 + size.cx);  // right and bottom edges are exclusive
                    EXPECT_LT(y, 1 + size.cy);
                }
                // Mirror image across both axes of the pixels [1, size].
                int mx = 1 + (size.cx - 1) - (x - 1), my = 1 + (size.cy - 1) - (y - 1);
                // Both coordinates flip at once, so a pixel is compared with the one half a turn
                // away. For a width of 10, x = 1 pairs with 10, and the margin column 11 pairs
                // with column 0.
                if (x >= 1 && y >= 1 && mx >= 0 && my >= 0 && mx < cv.w && my < cv.h) {
                    EXPECT_EQ(on, cv.At(mx, my) != RGB(255, 255, 255))
                        << size.cx << "x" << size.cy;
                }
            }
        // A blank surface would pass the symmetry check, so some paint is required.
        EXPECT_GT(painted, 0);
        // Nothing at the exclusive right edge.
        for (int y = 0; y < cv.h; ++y)
            EXPECT_EQ(cv.At(1 + size.cx, y), RGB(255, 255, 255));
        // The outline is closed: a flood fill from the centre stays inside.
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // Flood filling uses the selected brush, so red replaces the null brush once the outline
        // is drawn.
        SelectObject(cv.dc, red);
        if (size.cx > 4 && size.cy > 4) {
            EXPECT_TRUE(ExtFloodFill(cv.dc, 1 + size.cx / 2, 1 + size.cy / 2, RGB(255, 255, 255),
                                     FLOODFILLSURFACE));
            // The margin joins up around the ellipse, so a leak through the outline would turn
            // these corners red.
            EXPECT_EQ(cv.At(0, 0), RGB(255, 255, 255));
            EXPECT_EQ(cv.At(cv.w - 1, cv.h - 1), RGB(255, 255, 255));
        }
        SelectObject(cv.dc, old);
        DeleteObject(red);
    }
}

TEST(GdiShapes, PolygonFillModes) {
    // A pentagram: its centre is outside under the alternate rule, inside under winding.
    POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    Canvas cv(42, 40);
    HGDIOBJ oldPen = SelectObject(cv.dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(cv.dc, ALTERNATE);
    Polygon(cv.dc, star, 5);
    // The outline winds twice around the centre: an even count is outside under ALTERNATE, a
    // nonzero one inside under WINDING. The point (20, 5) lies in the top tip, which is wound
    // around once.
    EXPECT_EQ(cv.At(20, 20), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(20, 5), RGB(0, 0, 0));
    cv.Fill(RGB(255, 255, 255));
    EXPECT_EQ(SetPolyFillMode(cv.dc, WINDING), ALTERNATE);
    Polygon(cv.dc, star, 5);
    EXPECT_EQ(cv.At(20, 20), RGB(0, 0, 0));
    // A pen-less square polygon fills exactly its left and top edges in.
    Canvas sq(6, 6);
    SelectObject(sq.dc, GetStockObject(NULL_PEN));
    SelectObject(sq.dc, GetStockObject(BLACK_BRUSH));
    // Corners at 1 and 4 give three columns and three rows. Rectangle with the null pen and the
    // same corners would give two, because it drops one more pixel.
    POINT box[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    Polygon(sq.dc, box, 4);
    EXPECT_EQ(sq.Map(), Rows({"......", ".###..", ".###..", ".###..", "......", "......"}));
    SelectObject(cv.dc, oldPen);
    SelectObject(cv.dc, oldBrush);
}

TEST(GdiShapes, PieDrawnAsPathFillsItsSector) {
    Canvas cv(40, 40);
    HGDIOBJ oldPen = SelectObject(cv.dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    BeginPath(cv.dc);
    MoveToEx(cv.dc, 20, 20, nullptr);
    // AngleArc first joins the current position (20, 20) to the arc's start at (35, 20), then runs
    // counter-clockwise to (20, 5). CloseFigure adds the straight edge back to the centre.
    AngleArc(cv.dc, 20, 20, 15, 0, 90);  // the upper right quarter
    CloseFigure(cv.dc);
    EndPath(cv.dc);
    EXPECT_TRUE(FillPath(cv.dc));
    EXPECT_EQ(cv.At(27, 13), RGB(0, 0, 0));
    EXPECT_EQ(cv.At(13, 13), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(27, 27), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(36, 19), RGB(255, 255, 255));  // beyond the radius
    EXPECT_FALSE(FillPath(cv.dc));                 // the path is used up
    // The same pie through Pie, counter-clockwise from the start point.
    Canvas pie(40, 40);
    SelectObject(pie.dc, GetStockObject(BLACK_BRUSH));
    // The radial through (36, 20) points right and the one through (20, 5) points up, which
    // selects the upper right quarter. Swapping the two points would fill the other three
    // quarters.
    Pie(pie.dc, 5, 5, 36, 36, 36, 20, 20, 5);
    EXPECT_EQ(pie.At(27, 13), RGB(0, 0, 0));
    EXPECT_EQ(pie.At(13, 27), RGB(255, 255, 255));
    SelectObject(cv.dc, oldPen);
    SelectObject(cv.dc, oldBrush);
}

// Reference result for one raster operation on pattern p, source s and destination d. It works on
// the full 32 bits, so the unused top byte counts too: NOTSRCCOPY of 0x00AA55F0 gives 0xFF55AA0F.
uint32_t Expected(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
        case SRCCOPY: return s;
        case SRCPAINT: return s | d;
        case SRCAND: return s & d;
        case SRCINVERT: return s ^ d;
        case SRCERASE: return s & ~d;
        case NOTSRCCOPY: return ~s;
        case NOTSRCERASE: return ~(s | d);
        case MERGECOPY: return p & s;
        case MERGEPAINT: return ~s | d;
        case PATCOPY: return p;
        case PATPAINT: return p | ~s | d;
        case PATINVERT: return p ^ d;
        case DSTINVERT: return ~d;
        case BLACKNESS: return 0;
        case WHITENESS: return ~0u;
        // Selects by source bit: d where s is 1, p where s is 0. The next case gives p where s is
        // 1 and d where it is 0.
        case 0x00B8074A: return ((d ^ p) & s) ^ p;  // PSDPxax
        case 0x00E20746: return ((p ^ d) & s) ^ d;  // DSPDxax
        // The low word is zero, so the operation has to come from the byte 0x96. Its set bits 1,
        // 2, 4 and 7 are the p, s, d combinations with an odd number of ones.
        case 0x00960000: return p ^ s ^ d;          // by its truth table alone
    }
    // Reached only if a code is added to the test's list without a formula here.
    return 0xDEADBEEF;
}

TEST(GdiRaster, TernaryOperationsFollowTheirTruthTables) {
    // The top colour bytes F0, AA and C3 already contain all eight combinations of pattern, source
    // and destination bits, so a wrong entry in a truth table shows up.
    const uint32_t P = 0x00F0CC33, S = 0x00AA55F0, D = 0x00C3A50F;
    for (DWORD rop : std::initializer_list<DWORD>{
             SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, NOTSRCERASE, MERGECOPY,
             MERGEPAINT, PATCOPY, PATPAINT, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS,
             DWORD(0x00B8074A), DWORD(0x00E20746), DWORD(0x00960000)}) {
        Canvas src(2, 2), dst(2, 2);
        for (int i = 0; i < 4; ++i) {
            src.bits[i] = S;
            dst.bits[i] = D;
        }
        // P is laid out as a raw pixel with red in the high byte, while RGB takes red first, so
        // the channels are unpacked.
        HBRUSH b = CreateSolidBrush(RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF));
        HGDIOBJ old = SelectObject(dst.dc, b);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, rop));
        EXPECT_EQ(dst.Raw(1, 1), Expected(rop, P, S, D)) << std::hex << rop;
        SelectObject(dst.dc, old);
        DeleteObject(b);
    }
}

TEST(GdiRaster, BinaryOperationsOfPensFollowTheirTruthTables) {
    const uint32_t P = 0x00F0CC33, D = 0x00C3A50F;
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        Canvas cv(3, 1);
        for (int i = 0; i < 3; ++i)
            cv.bits[i] = D;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF));
        HGDIOBJ old = SelectObject(cv.dc, pen);
        SetROP2(cv.dc, mode);
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 2, 0);
        // Bit (P, D) of the code minus one is the result.
        uint32_t expect = 0;
        // Bit p * 2 + d of t is the result for that pair. R2_XORPEN is 7, so t is 6, binary 0110:
        // bits 1 and 2 are set, the two pairs where pen and destination differ.
        int t = mode - 1;
        for (int bit = 0; bit < 32; ++bit) {
            int p = (P >> bit) & 1, d = (D >> bit) & 1;
            expect |= static_cast<uint32_t>((t >> (p * 2 + d)) & 1) << bit;
        }
        EXPECT_EQ(cv.Raw(1, 0), expect) << "R2 mode " << mode;
        // The line ends at x = 2, so this pixel keeps its value in every mode.
        EXPECT_EQ(cv.Raw(2, 0), D);
        SelectObject(cv.dc, old);
        DeleteObject(pen);
    }
    // XOR twice restores.
    Canvas cv(8, 8);
    SetROP2(cv.dc, R2_XORPEN);
    HGDIOBJ old = SelectObject(cv.dc, GetStockObject(WHITE_PEN));
    // The first pass turns the white diagonal black, the second turns it white again.
    for (int k = 0; k < 2; ++k) {
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 7, 7);
    }
    EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 64);
    SelectObject(cv.dc, old);
}

TEST(GdiRaster, CheckerboardPatternInvertsAlternatePixels) {
    // Monochrome rows are padded to 16 bits and the low byte comes first in memory. Its high bit
    // is the leftmost pixel, so 0x55 starts with a clear pixel and 0xAA with a set one.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    Canvas cv(10, 4);
    HGDIOBJ old = SelectObject(cv.dc, brush);
    EXPECT_TRUE(PatBlt(cv.dc, 0, 0, 10, 4, PATINVERT));
    // Bits set (white) invert; clear ones (black, the text colour) leave the pixel.
    EXPECT_EQ(cv.Map(), Rows({".#.#.#.#.#", "#.#.#.#.#.", ".#.#.#.#.#", "#.#.#.#.#."}));
    EXPECT_EQ(cv.At(1, 0), RGB(0, 0, 0));
    PatBlt(cv.dc, 0, 0, 10, 4, PATINVERT);
    EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 40);
    // The brush origin moves the pattern.
    SetBrushOrgEx(cv.dc, 1, 0, nullptr);
    // With the origin at x = 1, pixel 0 takes pattern column 7, which is set in 0x55, and pixel 1
    // takes column 0, which is clear.
    PatBlt(cv.dc, 0, 0, 2, 1, PATINVERT);
    EXPECT_EQ(cv.Map().substr(0, 3), "#..");
    SelectObject(cv.dc, old);
    DeleteObject(brush);
    DeleteObject(pattern);
}

TEST(GdiRaster, FillFrameAndInvertRectangles) {
    Canvas cv(6, 5);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{1, 1, 5, 4};
    EXPECT_EQ(FillRect(cv.dc, &r, blue), 1);
    EXPECT_EQ(cv.Map(), Rows({"......", ".####.", ".####.", ".####.", "......"}));
    cv.Fill(RGB(255, 255, 255));
    FrameRect(cv.dc, &r, blue);
    EXPECT_EQ(cv.Map(), Rows({"......", ".####.", ".#..#.", ".####.", "......"}));
    InvertRect(cv.dc, &r);
    EXPECT_EQ(cv.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(cv.At(1, 1), RGB(255, 255, 0));
    // The focus rectangle is drawn with XOR, so a second call removes the first.
    DrawFocusRect(cv.dc, &r);
    DrawFocusRect(cv.dc, &r);
    EXPECT_EQ(cv.At(1, 1), RGB(255, 255, 0));
    DeleteObject(blue);
}

TEST(GdiClip, ComplexRegionsLimitEveryOperation) {
    Canvas cv(20, 20);
    HRGN outer = CreateRectRgn(2, 2, 18, 18);
    HRGN hole = CreateRectRgn(6, 6, 14, 14);
    CombineRgn(outer, outer, hole, RGN_DIFF);
    EXPECT_EQ(SelectClipRgn(cv.dc, outer), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(cv.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 18);
    PatBlt(cv.dc, 0, 0, 20, 20, BLACKNESS);
    EXPECT_EQ(cv.At(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(10, 10), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(3, 10), RGB(0, 0, 0));
    // The right and bottom edges of regions are exclusive: a 16x16 square less an 8x8 hole.
    EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 16 * 16 - 8 * 8);
    EXPECT_FALSE(PtVisible(cv.dc, 10, 10));
    EXPECT_TRUE(PtVisible(cv.dc, 3, 3));
    // The first lies wholly in the hole; the second reaches row and column 5 of the ring, and a
    // partial overlap is enough.
    RECT inHole{7, 7, 9, 9}, across{5, 5, 9, 9};
    EXPECT_FALSE(RectVisible(cv.dc, &inHole));
    EXPECT_TRUE(RectVisible(cv.dc, &across));
    EXPECT_EQ(SetPixel(cv.dc, 10, 10, RGB(255, 0, 0)), CLR_INVALID);
    // Reading obeys the clip as well, so clipped pixels have to be checked through the canvas
    // memory.
    EXPECT_EQ(GetPixel(cv.dc, 10, 10), CLR_INVALID);
    // The clip region is a copy: changing the region object later does nothing.
    SetRectRgn(outer, 0, 0, 1, 1);
    EXPECT_TRUE(PtVisible(cv.dc, 3, 3));
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(cv.dc, got), 1);
    EXPECT_FALSE(PtInRegion(got, 10, 10));
    // Saved states keep their clip.
    int saved = SaveDC(cv.dc);
    // The ring cut at x = 4 leaves one strip, columns 2 and 3 of rows 2 to 17, hence a simple
    // region. Excluding its corner pixel makes it complex again.
    EXPECT_EQ(IntersectClipRect(cv.dc, 0, 0, 4, 20), SIMPLEREGION);
    EXPECT_FALSE(PtVisible(cv.dc, 5, 3));
    EXPECT_EQ(ExcludeClipRect(cv.dc, 2, 2, 3, 3), COMPLEXREGION);
    EXPECT_FALSE(PtVisible(cv.dc, 2, 2));
    RestoreDC(cv.dc, saved);
    EXPECT_TRUE(PtVisible(cv.dc, 5, 3));
    // The ring now starts at (3, 3), which uncovers (2, 2).
    EXPECT_EQ(OffsetClipRgn(cv.dc, 1, 1), COMPLEXREGION);
    EXPECT_FALSE(PtVisible(cv.dc, 2, 2));
    EXPECT_TRUE(PtVisible(cv.dc, 3, 3));
    EXPECT_EQ(SelectClipRgn(cv.dc, nullptr), SIMPLEREGION);
    // Zero means that no clip region is set, as opposed to an empty one.
    EXPECT_EQ(GetClipRgn(cv.dc, got), 0);
    EXPECT_TRUE(PtVisible(cv.dc, 10, 10));
    // Clipping everything away.
    IntersectClipRect(cv.dc, 30, 30, 40, 40);
    // The rectangle lies beyond the 20x20 surface, so nothing is left to draw on.
    EXPECT_EQ(GetClipBox(cv.dc, &box), NULLREGION);
    for (HRGN h : {outer, hole, got})
        DeleteObject(h);
}

TEST(GdiMapping, ModesMapLogicalToDevice) {
    Canvas cv(100, 100);
    HDC dc = cv.dc;
    POINT p{10, 20};
    // Fixed modes: y grows upwards.
    EXPECT_EQ(SetMapMode(dc, MM_LOENGLISH), MM_TEXT);
    // A unit is 0.01 inch: 10 units are 9.6 pixels, rounded to 10, and 20 units are 19.2, rounded
    // to 19 and negated.
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 10);  // 0.1 inch at 96 per inch
    EXPECT_EQ(p.y, -19);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 200, -50, nullptr);
    SetViewportOrgEx(dc, 10, 90, nullptr);
    SetWindowOrgEx(dc, 5, 0, nullptr);
    p = POINT{15, 40};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 30);  // (15 - 5) * 2 + 10
    EXPECT_EQ(p.y, 70);  // 40 * -0.5 + 90
    DPtoLP(dc, &p, 1);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 40);
    POINT old;
    OffsetViewportOrgEx(dc, 5, 5, &old);
    EXPECT_EQ(old.x, 10);
    // Isotropic keeps one scale: the smaller one.
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    // The window extent has to be set first, as the viewport is fitted to it here. The scales
    // would be 2 and 0.5, so the width shrinks to 50.
    SetViewportExtEx(dc, 200, 50, nullptr);
    SIZE ext;
    GetViewportExtEx(dc, &ext);
    EXPECT_EQ(ext.cx, 50);
    EXPECT_EQ(ext.cy, 50);
    // Drawing follows the mapping; extents are ignored in MM_TEXT.
    SetMapMode(dc, MM_TEXT);
    // Clears the origins set above, which would shift the drawing below.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    EXPECT_TRUE(SetViewportExtEx(dc, 5, 5, nullptr));
    GetViewportExtEx(dc, &ext);
    EXPECT_EQ(ext.cx, 1);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 4, 4, nullptr);
    // At four pixels per unit this covers device pixels 4 to 7 both ways, 16 in total.
    RECT r{1, 1, 2, 2};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 16);
    EXPECT_EQ(cv.At(4, 4), RGB(0, 0, 0));
    EXPECT_EQ(cv.At(8, 8), RGB(255, 255, 255));
    RECT clip;
    GetClipBox(dc, &clip);
    // The clip box is in logical units: 100 pixels / 4.
    EXPECT_EQ(clip.right, 25);
    // The world transform in the advanced mode.
    SetMapMode(dc, MM_TEXT);
    XFORM shift{1, 0, 0, 1, 10, 0};
    // World transforms are refused until the DC is in GM_ADVANCED.
    EXPECT_FALSE(SetWorldTransform(dc, &shift));
    SetGraphicsMode(dc, GM_ADVANCED);
    EXPECT_TRUE(SetWorldTransform(dc, &shift));
    p = POINT{1, 1};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0);  // not while the transform is set
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(GdiPixels, SetAndGetPixel) {
    Canvas cv(4, 4);
    EXPECT_EQ(SetPixel(cv.dc, 1, 2, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(cv.dc, 1, 2), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(cv.dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(cv.dc, -1, 0, 0), CLR_INVALID);
}

}  // namespace
