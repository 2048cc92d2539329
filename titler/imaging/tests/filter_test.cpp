// The resampling filter's kernels and totals, its slices and bounds, and an outline taken to
// coverage with the reference point in the right place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/GLYPH_EXCEPTION.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/GLYPH_RASTER.h"
#include "imaging/PIXARR.h"
#include "imaging/POLYDATA.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/SCAN_CONVERT.h"
#include "imaging/XSHELL.h"
#include "lang/KPTR.h"
#include "render/RASTER.h"

namespace {

std::vector<int> RowOf(const FILTER_KERNEL& k, int r) { return std::vector<int>(k.rows[r], k.rows[r] + 8); }

std::string Thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (GLYPH_EXCEPTION* e) {
        std::string text = static_cast<const char*>(e->m_text);
        e->Delete();
        return text;
    }
    return "";
}

// A shell of `lines` lines each covering [from, to) units.
KPTR<XSHELL> Block(int lines, int from, int to, int firstLine = 0) {
    KPTR<XSHELL> s = new XSHELL(lines);
    s->box = RECT{0, 0, to + 20, lines};
    for (int i = firstLine; i < lines; i++) {
        s->AppendCrossing(from << 14, 0, 0, s->GetLine(i));
        s->AppendCrossing(to << 14, 0, 0, s->GetLine(i));
    }
    return s;
}

// The output image with guard cells past every row and after the last row.
struct Image {
    Image(int rows, int length) : rows_(rows), length_(length), cells(static_cast<size_t>((rows + 1) * (length + 4)), 0) {
        for (int i = 0; i < rows; i++)
            table.push_back(&cells[static_cast<size_t>(i * (length + 4))]);
    }
    uint16_t At(int r, int c) const { return table[static_cast<size_t>(r)][c]; }
    bool GuardsClear() const {
        for (int i = 0; i <= rows_; i++)
            for (int c = (i < rows_ ? length_ : 0); c < length_ + 4; c++)
                if (cells[static_cast<size_t>(i * (length_ + 4) + c)])
                    return false;
        return true;
    }
    int rows_, length_;
    std::vector<uint16_t> cells;
    std::vector<uint16_t*> table;
};

// Runs the filter to the end; answers the number of slices.
int FilterAll(const XSHELL& s, Image& img, POINT translate, int choice, int type = 3, int scale = 60) {
    FILTER_PASS pass;
    int slices = 1;
    while (!FilterGlyph(s, img.table.data(), img.rows_, img.length_, translate, choice, type, scale, pass))
        slices++;
    return slices;
}

TEST(ResampleFilter, KernelRowsAndTotals) {
    BuildFilterKernel(3, 15, 60);
    const FILTER_KERNEL& k = GetFilterKernel();
    EXPECT_EQ(RowOf(k, 7), (std::vector<int>{1, 5, 18, 55, 129, 236, 339, 383}));
    EXPECT_EQ(k.full, 9891);
    BuildFilterKernel(3, 15, 40);
    EXPECT_EQ(RowOf(k, 7), (std::vector<int>{0, 0, 0, 11, 75, 291, 657, 861}));
    EXPECT_EQ(k.full, 9937);
    // The sum tables add the row weights of the set bits; a full row is S[255] + S[127].
    EXPECT_EQ(k.sums[7][0x80], 861);
    EXPECT_EQ(k.sums[7][0x81], 861);
    EXPECT_EQ(k.sums[7][0x88], 861 + 11);
    EXPECT_EQ(k.reverse7[0x01], 0x40);
    // Box: at scale 200 the whole 15 x 15 window lies within half of the argument, so every
    // weight is 1 and the total is 15 x 15 equal shares of 10000.
    BuildFilterKernel(1, 15, 200);
    EXPECT_EQ(k.quarter[0][0], 44);
    EXPECT_EQ(k.full, 44 * 225);
    // Tent: a weight that falls off with the distance i + l.
    BuildFilterKernel(2, 15, 100);
    EXPECT_GT(k.quarter[7][7], k.quarter[7][6]);
    EXPECT_EQ(k.weight[0][0], 0);
    // Scale 0 takes 0.001 for 100 / scale: every gauss weight nearly 1.
    BuildFilterKernel(3, 15, 0);
    EXPECT_GT(k.weight[0][0], 0.9999);
    EXPECT_EQ(k.quarter[0][0], 44);
    // nice2 is 1 at the centre and 0 beyond |x| = 2.
    BuildFilterKernel(4, 15, 50);
    EXPECT_DOUBLE_EQ(k.weight[7][7], 1.0);
    EXPECT_EQ(GaussianWeight(0.5, 1), 0.5);
    EXPECT_DOUBLE_EQ(TentWeight(0.25, 2), 0.5);
}

TEST(ResampleFilter, KernelsAreBuiltOnlyForANewTypeOrScale) {
    KPTR<XSHELL> s = Block(8, 0, 8);
    Image img(6, 8);
    FilterAll(*s, img, POINT{0, 0}, FILTER_VERY_SOFT);
    const int builds = GetFilterKernel().builds;
    Image again(6, 8);
    FilterAll(*s, again, POINT{0, 0}, FILTER_CUSTOM, 3, 100);
    EXPECT_EQ(GetFilterKernel().builds, builds);
    EXPECT_EQ(img.cells, again.cells);
    // The narrow gauss builds the wide one's kernel: the same coverage.
    Image narrow(6, 8);
    FilterAll(*s, narrow, POINT{0, 0}, FILTER_CUSTOM, 7, 100);
    EXPECT_EQ(GetFilterKernel().builds, builds + 1);
    EXPECT_EQ(narrow.cells, img.cells);
}

// The filter written out plainly: each output pixel sums the kernel weights of the covered
// sub-pixels within 7 of its centre (4 (c - 1), 4 (r - 1) after the translate).
std::vector<uint16_t> Reference(const XSHELL& s, int rows, int length, POINT t) {
    const FILTER_KERNEL& k = GetFilterKernel();
    std::vector<uint16_t> out(static_cast<size_t>(rows * length), 0);
    for (int line = 0; line < s.line_count; line++)
        for (const XSHELL::Node* p = s.GetLine(line).first; p && p->next; p = p->next->next)
            for (int q = t.x + (p->x >> 14); q < t.x + (p->next->x >> 14); q++)
                for (int r = 0; r < rows; r++)
                    for (int c = 0; c < length; c++) {
                        const int dy = std::abs(line + t.y - 4 * (r - 1)), dx = std::abs(q - 4 * (c - 1));
                        if (dy <= 7 && dx <= 7)
                            out[static_cast<size_t>(r * length + c)] += static_cast<uint16_t>(k.quarter[7 - dy][7 - dx]);
                    }
    return out;
}

TEST(ResampleFilter, MatchesThePlainSumOverTheWindow) {
    // A disc-like shape with a hole and narrow spans, at two phases and three filters.
    KPTR<XSHELL> s = new XSHELL(37);
    s->box = RECT{0, 0, 90, 37};
    for (int i = 0; i < 37; i++) {
        const int w = 20 - std::abs(18 - i);
        s->AppendCrossing((40 - w) << 14, 0, 0, s->GetLine(i));
        if (i % 5 == 2) {
            s->AppendCrossing((40 - 1) << 14, 0, 0, s->GetLine(i));
            s->AppendCrossing((40 + 2) << 14, 0, 0, s->GetLine(i));
        }
        s->AppendCrossing((40 + w + 3) << 14, 0, 0, s->GetLine(i));
        s->AppendCrossing((70 + i % 3) << 14, 0, 0, s->GetLine(i));
        s->AppendCrossing((71 + i % 3) << 14, 0, 0, s->GetLine(i));
    }
    // And a staircase whose lines come in runs of equal spans, 1 to 6 lines long, ending on a
    // full group of four.
    KPTR<XSHELL> stairs = new XSHELL(40);
    stairs->box = RECT{0, 0, 90, 40};
    for (int i = 0, run = 0, step = 1; i < 40; i++) {
        const int left = 10 + 3 * step, right = 60 - 2 * step;
        stairs->AppendCrossing(left << 14, 0, 0, stairs->GetLine(i));
        stairs->AppendCrossing(right << 14, 0, 0, stairs->GetLine(i));
        if (step % 2) {
            stairs->AppendCrossing((right + 4) << 14, 0, 0, stairs->GetLine(i));
            stairs->AppendCrossing((right + 9) << 14, 0, 0, stairs->GetLine(i));
        }
        if (++run == step % 6 + 1 && i < 36)
            run = 0, step++;
    }
    for (XSHELL* shape : {s.Get(), stairs.Get()})
        for (POINT t : {POINT{0, 0}, POINT{5, 7}, POINT{2, 4}})
            for (int choice : {FILTER_HARD, FILTER_MEDIUM, FILTER_VERY_SOFT}) {
                Image img(14, 28);
                FilterAll(*shape, img, t, choice);
                std::vector<uint16_t> got;
                for (int r = 0; r < 14; r++)
                    for (int c = 0; c < 28; c++)
                        got.push_back(img.At(r, c));
                EXPECT_EQ(got, Reference(*shape, 14, 28, t)) << choice << " " << t.x << " " << t.y;
                EXPECT_TRUE(img.GuardsClear());
            }
}

TEST(ResampleFilter, SpansBeyondTheRowEndsMatchThePlainSum) {
    // Spans that begin left of the first column (some far left of it), end past the last one or
    // lie wholly outside, under a gauss kernel and a nice2 kernel with negative weights.
    KPTR<XSHELL> s = new XSHELL(30);
    s->box = RECT{0, 0, 200, 30};
    const int spans[][2] = {{-60, -40}, {-50, 3}, {-3, 10}, {20, 200}, {150, 160}};
    for (int i = 0; i < 30; i++) {
        const auto& [from, to] = spans[i % 5];
        s->AppendCrossing((from + i % 3) * 16384, 0, 0, s->GetLine(i));
        s->AppendCrossing((to - i % 2) * 16384, 0, 0, s->GetLine(i));
        if (i % 4 == 1) {
            s->AppendCrossing(90 * 16384, 0, 0, s->GetLine(i));
            s->AppendCrossing(300 * 16384, 0, 0, s->GetLine(i));
        }
    }
    for (auto [choice, type, scale] : {std::tuple{FILTER_MEDIUM, 3, 60}, std::tuple{FILTER_CUSTOM, 4, 70}})
        for (POINT t : {POINT{0, 0}, POINT{3, 5}}) {
            Image img(10, 28);
            FilterAll(*s, img, t, choice, type, scale);
            std::vector<uint16_t> got;
            for (int r = 0; r < 10; r++)
                for (int c = 0; c < 28; c++)
                    got.push_back(img.At(r, c));
            EXPECT_EQ(got, Reference(*s, 10, 28, t)) << type << " " << t.x << " " << t.y;
            EXPECT_TRUE(img.GuardsClear());
        }
}

TEST(ResampleFilter, PassesTakenInTurnKeepApart) {
    // Two passes sliced in turn, each with its own filter, give what each gives alone: what a
    // pass still owes the rows below its current one stays with that pass.
    KPTR<XSHELL> a = Block(40, 3, 50), b = Block(33, 10, 30, 2);
    Image aloneA(14, 20), aloneB(14, 20), turnA(14, 20), turnB(14, 20);
    FilterAll(*a, aloneA, POINT{1, 2}, FILTER_HARD);
    FilterAll(*b, aloneB, POINT{2, 6}, FILTER_SOFT);
    FILTER_PASS passA, passB;
    bool doneA = false, doneB = false;
    while (!doneA || !doneB) {
        if (!doneA)
            doneA = FilterGlyph(*a, turnA.table.data(), 14, 20, POINT{1, 2}, FILTER_HARD, 0, 0, passA) != 0;
        if (!doneB)
            doneB = FilterGlyph(*b, turnB.table.data(), 14, 20, POINT{2, 6}, FILTER_SOFT, 0, 0, passB) != 0;
    }
    EXPECT_EQ(turnA.cells, aloneA.cells);
    EXPECT_EQ(turnB.cells, aloneB.cells);
}

TEST(ResampleFilter, FullCoverageFarFromEdges) {
    // 60 lines of 0..80 units: pixels whose window lies inside get the total exactly.
    KPTR<XSHELL> s = Block(60, 0, 80);
    Image img(20, 26);
    FilterAll(*s, img, POINT{0, 0}, FILTER_MEDIUM);
    const int full = GetFilterKernel().full;
    EXPECT_EQ(full, 9891);
    EXPECT_EQ(img.At(8, 10), full);
    EXPECT_EQ(img.At(3, 3), full);  // centre (8, 8): the window 1..15 inside
    EXPECT_LT(img.At(3, 2), full);
    // Column 1 is centred on the first covered sub-pixel: a little over half.
    EXPECT_GT(img.At(8, 1), full / 2);
    EXPECT_LT(img.At(8, 0), full / 2);
    // The last column that receives anything lies within 7 sub-pixels of the last covered one.
    EXPECT_GT(img.At(8, 22), 0);
    EXPECT_EQ(img.At(8, 23), 0);
    EXPECT_TRUE(img.GuardsClear());
}

TEST(ResampleFilter, SlicesSkipsAndEndings) {
    // A translate of 8 lines: the first slice does all the skipping (two groups), the next
    // ones a group each until the shell's last line is used.
    KPTR<XSHELL> s = Block(12, 0, 8);
    Image img(12, 8);
    FILTER_PASS pass;
    EXPECT_EQ(FilterGlyph(*s, img.table.data(), 12, 8, POINT{0, 8}, FILTER_MEDIUM, 0, 0, pass), 0);
    EXPECT_EQ(pass.row, 2);
    EXPECT_EQ(pass.line, 0);
    EXPECT_EQ(FilterGlyph(*s, img.table.data(), 12, 8, POINT{0, 8}, FILTER_MEDIUM, 0, 0, pass), 0);
    EXPECT_EQ(pass.line, 4);
    EXPECT_EQ(FilterGlyph(*s, img.table.data(), 12, 8, POINT{0, 8}, FILTER_MEDIUM, 0, 0, pass), 0);
    EXPECT_EQ(FilterGlyph(*s, img.table.data(), 12, 8, POINT{0, 8}, FILTER_MEDIUM, 0, 0, pass), 1);
    EXPECT_EQ(pass.line, 12);
    // Two lines down: the first covered line sits at row 1 + 8 / 4.
    EXPECT_EQ(img.At(1, 1), 0);
    EXPECT_GT(img.At(3, 1), 0);
    // The rows run out before the shell does: done at the last row.
    Image small(2, 8);
    KPTR<XSHELL> tall = Block(40, 0, 8);
    EXPECT_EQ(FilterAll(*tall, small, POINT{0, 0}, FILTER_MEDIUM), 2);
    EXPECT_TRUE(small.GuardsClear());
    // A negative translate is a glyph error.
    FILTER_PASS fresh;
    EXPECT_EQ(Thrown([&] { FilterGlyph(*s, img.table.data(), 12, 8, POINT{-1, 0}, FILTER_MEDIUM, 0, 0, fresh); }),
              "Filter_15Tap: xy_translate < 0!");
}

TEST(ResampleFilter, OutputTooSmallIsNeverWrittenPast) {
    // Rows shorter than the shell and fewer than its lines: the filter keeps inside them.
    KPTR<XSHELL> s = Block(40, 0, 200);
    Image img(5, 9);
    FilterAll(*s, img, POINT{4, 4}, FILTER_SOFT);
    EXPECT_TRUE(img.GuardsClear());
    EXPECT_EQ(img.At(4, 8), GetFilterKernel().full);
    // Crossings far outside to the left or right of the row.
    KPTR<XSHELL> wild = new XSHELL(4);
    wild->AppendCrossing(-900000 << 8, 0, 0, wild->GetLine(0));
    wild->AppendCrossing(2000000000, 0, 0, wild->GetLine(0));
    Image w(3, 6);
    FilterAll(*wild, w, POINT{0, 0}, FILTER_MEDIUM);
    EXPECT_TRUE(w.GuardsClear());
}

TEST(GlyphRaster, CoverageImageSizeOriginAndPhase) {
    COVERAGE_IMAGE image;
    PrepareCoverageImage(image, 40, 24, 1, 1, 1.0);
    // k = 8: margin 10, x0 = y0 = 11 raised to 12, phases 4 + 1, origin (3, 3).
    EXPECT_EQ(image.origin.x, 3);
    EXPECT_EQ(image.origin.y, 3);
    EXPECT_EQ(image.phase.x, 5);
    EXPECT_EQ(image.phase.y, 5);
    EXPECT_EQ(image.row_length, (40 + 8 + 15) / 4);
    EXPECT_EQ(image.row_count, (24 + 8 + 15) / 4);
    // A negative offset rounds toward the larger multiple as well.
    COVERAGE_IMAGE neg;
    PrepareCoverageImage(neg, 8, 8, -21, -21, 1.0);
    EXPECT_EQ(neg.origin.x, -2);
    EXPECT_EQ(neg.phase.x, 4 + 3);
    EXPECT_EQ(Thrown([&] { PrepareCoverageImage(image, 4, 4, 0, 0, 1.0); }),
              "DNODE_RENDER: XshellToBitmap - 'DRbitmap' or 'DRbitmap_shell' not NULL!");
    COVERAGE_IMAGE huge;
    EXPECT_EQ(Thrown([&] { PrepareCoverageImage(huge, 2000000000, 2000000000, 0, 0, 1.0); }),
              "glyph: not enough memory available");
}

TEST(GlyphRaster, OutlineToShellToCoverageWithItsOrigin) {
    // A 20-pixel square at device (10, 10)..(30, 30), reference point at device (0, 0).
    KPTR<POLYDATA> p = new POLYDATA;
    for (auto [t, x, y] : std::vector<std::tuple<int, int, int>>{
             {PT_MOVETO, 10, 10}, {PT_LINETO, 30, 10}, {PT_LINETO, 30, 30}, {PT_LINETO, 10, 30}, {PT_LINETO, 10, 10}})
        p->AppendPoint(t, x, y);
    D4MATRIX identity;
    D2POINT pin;
    KPTR<XSHELL> s = build_xshell(*p, pin, 4, identity);
    apply_nonzero_winding(*s);
    COVERAGE_IMAGE image;
    PrepareCoverageImage(image, s->box.right, s->box.bottom, s->pin.x, s->pin.y, 1.0);
    FILTER_PASS pass;
    while (!FilterGlyph(*s, image.rows.data(), image.row_count, image.row_length, image.phase, FILTER_MEDIUM, 0, 0, pass)) {
    }
    const int full = GetFilterKernel().full;
    // Device pixel (x, y) is image pixel (x + origin.x, y + origin.y).
    auto at = [&](int x, int y) { return static_cast<int>(image.rows[static_cast<size_t>(y + image.origin.y)][x + image.origin.x]); };
    EXPECT_EQ(at(20, 20), full);
    EXPECT_EQ(at(13, 20), full);
    // The edges lie between pixels 9 | 10 and 29 | 30: the coverage passes one half there.
    for (int y : {12, 20, 27}) {
        EXPECT_LT(at(9, y), full / 2);
        EXPECT_GT(at(10, y), full / 2);
        EXPECT_GT(at(29, y), full / 2);
        EXPECT_LT(at(30, y), full / 2);
        EXPECT_LT(at(y, 9), full / 2);
        EXPECT_GT(at(y, 10), full / 2);
        EXPECT_GT(at(y, 29), full / 2);
        EXPECT_LT(at(y, 30), full / 2);
    }
    EXPECT_EQ(at(7, 20), 0);
    EXPECT_EQ(at(32, 20), 0);

    // Coded into a coverage array: full coverage is 255, runs and literals as the rules give.
    RASTER raster;
    raster.SetSize(720, 576, 4.0 / 3.0);
    const int cell = image.rows[static_cast<size_t>(20 + image.origin.y)][10 + image.origin.x];
    KPTR<PIXARR> arr = new PIXARR(FALSE, image.row_length, image.row_count, raster);
    EncodeCoverageRows(arr, image.row_count, image.row_length, image.rows.data(), 1);
    const uint8_t* code = arr->RowCode(20 + image.origin.y);
    ASSERT_TRUE(code);
    std::vector<uint8_t> row(static_cast<size_t>(image.row_length));
    int pos = 0;
    while (static_cast<int8_t>(*code) != 0) {
        const int n = static_cast<int8_t>(*code++);
        for (int k = 0; k < (n > 0 ? n : -n); k++)
            row[static_cast<size_t>(pos++)] = n > 0 ? code[0] : code[k];
        code += n > 0 ? 1 : -n;
    }
    EXPECT_EQ(pos, image.row_length);
    EXPECT_EQ(row[static_cast<size_t>(20 + image.origin.x)], 255);
    EXPECT_EQ(row[static_cast<size_t>(10 + image.origin.x)], static_cast<int>(cell * (255.0 / full)));
}

}  // namespace
