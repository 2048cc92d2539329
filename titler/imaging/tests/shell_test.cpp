// Scan conversion of outlines into shells, the span operations on shells, and the shells of
// edges and shadows. The dumps are compared as whole texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "app/FPOLY.h"
#include "app/GLYPH_EXCEPTION.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/DETAIL_SHELLS.h"
#include "imaging/POLYDATA.h"
#include "imaging/SCAN_CONVERT.h"
#include "imaging/XSHELL.h"
#include "kavlo/Golden.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"

namespace {

constexpr int M = PT_MOVETO, L = PT_LINETO, B = PT_BEZIERTO;
using ShellPoints = std::vector<std::tuple<int, int, int>>;

KPTR<POLYDATA> Path(const ShellPoints& points) {
    KPTR<POLYDATA> p = new POLYDATA;
    for (auto [t, x, y] : points)
        p->AppendPoint(t, x, y);
    return p;
}

// The path in shell units into a shell of the given lines and width, sorted.
KPTR<XSHELL> Convert(const ShellPoints& points, int lines = 40, int width = 60) {
    KPTR<XSHELL> s = new XSHELL(lines);
    s->box = RECT{0, 0, width, lines};
    KPTR<POLYDATA> p = Path(points);
    scan_convert_path(FPOLY(*p), *s);
    sort_xshell_crossings(*s);
    return s;
}

// The shell's dump without the object's address.
std::string DumpOf(const XSHELL& s, int first = 0, int last = 1000) {
    std::string text;
    set_debug_sink([&text](const char* t) { text += t; });
    s.Dump(first, last);
    set_debug_sink(nullptr);
    return std::regex_replace(text, std::regex("SHELL = 0[0-9a-f]+   "), "SHELL = @   ");
}

// Only the line part of the dump: "i: crossings" for every line that holds some.
std::string LinesOf(const XSHELL& s) {
    std::string out;
    char buf[64];
    for (int i = 0; i < s.line_count; i++) {
        if (!s.GetLine(i).first)
            continue;
        out += std::to_string(i) + ":";
        for (const XSHELL::Node* n = s.GetLine(i).first; n; n = n->next) {
            std::snprintf(buf, sizeof buf, " %g%s%d", n->x / 16384.0,
                          n->direction == -1 ? "u" : n->direction == 1 ? "d" : "?", n->tag);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

std::string ShellThrown(const std::function<void()>& f) {
    try {
        f();
    } catch (GLYPH_EXCEPTION* e) {
        std::string text = static_cast<const char*>(e->m_text);
        e->Delete();
        return text;
    }
    return "";
}

// Each line as a row of characters, '#' where a unit is covered, placed by the pin.
std::string ShellPicture(const XSHELL& s) {
    std::string out;
    for (int i = 0; i < s.line_count; i++) {
        std::string row(static_cast<size_t>(s.box.right + 1), '.');
        for (const XSHELL::Node* p = s.GetLine(i).first; p && p->next; p = p->next->next)
            for (int u = p->x >> 14; u < (p->next->x >> 14) && u <= s.box.right; u++)
                if (u >= 0)
                    row[static_cast<size_t>(u)] = '#';
        out += row + "\n";
    }
    return out;
}

// Compares a text with its golden file; KAVLO_WRITE_GOLDEN=1 writes the file instead.
void ShellExpectGolden(const std::string& name, const std::string& text) {
    kavlo::test::ExpectGolden(std::string(IMAGING_GOLDEN_DIR) + "/" + name + ".txt", text);
}

TEST(ScanConversion, RectangleCrossings) {
    KPTR<XSHELL> r = Convert({{M, 12, 12}, {L, 22, 12}, {L, 22, 22}, {L, 12, 22}, {L, 12, 12}});
    for (int i = 0; i < r->line_count; i++) {
        const XSHELL::Node* n = r->GetLine(i).first;
        if (i < 12 || i > 22) {
            EXPECT_EQ(n, nullptr) << i;
            continue;
        }
        ASSERT_TRUE(n && n->next && !n->next->next) << i;
        EXPECT_EQ(n->x, 12 * 16384 + 8192);
        EXPECT_EQ(n->next->x, 22 * 16384 + 8192);
        EXPECT_EQ(n->direction, 1);
        EXPECT_EQ(n->next->direction, -1);
    }
    ShellExpectGolden("rectangle", DumpOf(*r, 10, 24));
}

TEST(ScanConversion, ExtremaTurningPointsAndHorizontalEdges) {
    // The start point as the top extremum: two crossings on the start line.
    KPTR<XSHELL> top = Convert({{M, 20, 5}, {L, 30, 15}, {L, 10, 15}, {L, 20, 5}});
    EXPECT_EQ(LinesOf(*top).substr(0, 22), "5: 20.5u5 20.5d5\n6: 19");
    // A contour passing straight through its start line: one crossing there from the start.
    KPTR<XSHELL> through = Convert({{M, 10, 10}, {L, 20, 5}, {L, 30, 10}, {L, 20, 15}, {L, 10, 10}});
    EXPECT_NE(LinesOf(*through).find("\n10: 10.5d5 30.5u3\n"), std::string::npos);
    // Horizontal edges: the step down after the edge at (20..30, 6) crosses at its right end.
    KPTR<XSHELL> step = Convert({{M, 10, 5}, {L, 20, 5}, {L, 20, 6}, {L, 30, 6}, {L, 30, 9}, {L, 10, 9}, {L, 10, 5}});
    EXPECT_EQ(LinesOf(*step), "5: 10.5d5 20.5u5\n6: 10.5d4 30.5u4\n7: 10.5d4 30.5u4\n8: 10.5d4 30.5u4\n9: 10.5d4 30.5u4\n");
    // Moving up, the step after an edge crosses at the edge's left end.
    KPTR<XSHELL> up = Convert({{M, 10, 9}, {L, 30, 9}, {L, 30, 6}, {L, 20, 6}, {L, 20, 5}, {L, 10, 5}, {L, 10, 9}});
    EXPECT_NE(LinesOf(*up).find("\n6: 10.5u4 20.5d4\n"), std::string::npos) << LinesOf(*up);
    ShellExpectGolden("extrema", DumpOf(*top, 4, 16) + DumpOf(*through, 4, 16) + DumpOf(*step, 4, 10));
}

TEST(ScanConversion, NonZeroWindingFillsUnionsAndKeepsHoles) {
    const ShellPoints a = {{M, 5, 5}, {L, 25, 5}, {L, 25, 15}, {L, 5, 15}, {L, 5, 5}};
    ShellPoints same = a, opposite = a;
    for (auto p : ShellPoints{{M, 15, 8}, {L, 35, 8}, {L, 35, 18}, {L, 15, 18}, {L, 15, 8}})
        same.push_back(p);
    for (auto p : ShellPoints{{M, 10, 8}, {L, 10, 12}, {L, 20, 12}, {L, 20, 8}, {L, 10, 8}})
        opposite.push_back(p);
    KPTR<XSHELL> u = Convert(same);
    apply_nonzero_winding(*u);
    EXPECT_NE(LinesOf(*u).find("\n10: 5.5d4 35.5u4\n"), std::string::npos);
    KPTR<XSHELL> h = Convert(opposite);
    apply_nonzero_winding(*h);
    EXPECT_NE(LinesOf(*h).find("\n10: 5.5d4 10.5u4 20.5d4 25.5u2\n"), std::string::npos);
    ShellExpectGolden("winding", DumpOf(*u, 4, 19) + DumpOf(*h, 4, 16));
}

TEST(ScanConversion, CurvesStepByAtMostOneUnit) {
    // Control points within one unit: only the two end points.
    KPTR<XSHELL> tiny = Convert({{M, 10, 10}, {B, 10, 10}, {B, 11, 10}, {B, 11, 10}, {L, 20, 20}, {L, 10, 10}});
    EXPECT_EQ(LinesOf(*tiny).substr(0, 17), "10: 10.5d5 11.5u5");
    // A bulge: every line it spans gets a crossing, the widest at the middle (x(0.5) = 25).
    KPTR<XSHELL> c = Convert({{M, 10, 5}, {B, 30, 5}, {B, 30, 25}, {B, 10, 25}, {L, 10, 5}});
    for (int i = 5; i <= 25; i++)
        EXPECT_TRUE(c->GetLine(i).first && c->GetLine(i).first->next) << i;
    EXPECT_EQ(c->GetLine(15).first->next->x >> 14, 25);
    EXPECT_EQ(c->GetLine(6).first->next->x >> 14, 17);
    EXPECT_EQ(c->GetLine(24).first->next->x >> 14, 17);
}

// Each contour's crossings are its own: a contour that starts with a curve whose first step lands
// on the line the contour before it closed on still crosses that line (a glyph with a counter
// whose first point lies a line below the outer contour's first point).
TEST(ScanConversion, AContourStartsFreshOnTheLineTheOneBeforeClosedOn) {
    const ShellPoints outer = {{M, 10, 30}, {L, 10, 40}, {L, 20, 40}, {L, 20, 20}, {L, 10, 20}, {L, 10, 30}};
    const ShellPoints inner = {{M, 40, 31}, {B, 40, 29}, {B, 40, 28}, {B, 40, 25}, {L, 30, 25}, {L, 30, 35}, {L, 40, 35}, {L, 40, 31}};
    ShellPoints both = outer;
    both.insert(both.end(), inner.begin(), inner.end());
    KPTR<XSHELL> s = Convert(both, 50);
    const std::string lines = LinesOf(*s);
    EXPECT_NE(lines.find("\n30: 10.5u5 20.5d3 30.5u4 40.5d4\n"), std::string::npos) << lines;
    EXPECT_EQ(ShellThrown([&] { check_xshell_pairs(*s); }), "");
    // Line for line the crossings of the two contours converted apart.
    KPTR<XSHELL> a = Convert(outer, 50), b = Convert(inner, 50);
    for (int i = 0; i < 50; i++) {
        int n = 0, apart = 0;
        for (const XSHELL::Node* p = s->GetLine(i).first; p; p = p->next)
            n++;
        for (const XSHELL* t : {a.Get(), b.Get()})
            for (const XSHELL::Node* p = t->GetLine(i).first; p; p = p->next)
                apart++;
        EXPECT_EQ(n, apart) << i;
    }
}

TEST(ScanConversion, LongCurvesStepInWideArithmetic) {
    // A straight curve over 70,000 lines (more than 16,384 device pixels): the step exponent
    // passes 16, which 32-bit stepping cannot hold.
    const int top = 100, bottom = 70100;
    KPTR<XSHELL> s = Convert({{M, 100, top}, {B, 100, top + 23333}, {B, 100, top + 46666}, {B, 100, bottom},
                              {L, 300, bottom}, {L, 300, top}, {L, 100, top}},
                             70200, 400);
    int checked = 0;
    for (int i = top + 1; i < bottom; i += 997) {
        const XSHELL::Node* n = s->GetLine(i).first;
        ASSERT_TRUE(n && n->next) << i;
        EXPECT_EQ(n->x >> 14, 100) << i;
        EXPECT_EQ(n->next->x >> 14, 300) << i;
        checked++;
    }
    EXPECT_GT(checked, 60);
}

TEST(ScanConversion, ErrorsLeaveNothingForTheNextConversion) {
    // The second contour leaves the box in the middle: the glyph error, and the next conversion
    // starts clean.
    const ShellPoints bad = {{M, 5, 5}, {L, 15, 5}, {L, 15, 15}, {L, 5, 15}, {L, 5, 5}, {M, 20, 5}, {L, 30, 8}, {L, 90, 9}};
    EXPECT_EQ(ShellThrown([&] { Convert(bad); }), "glyph: plot_scan_cross: x > box right");
    EXPECT_EQ(ShellThrown([&] { Convert({{M, 5, 5}, {L, 5, 50}}); }), "glyph: plot_scan_cross: y > box bot");
    const ShellPoints rect = {{M, 12, 12}, {L, 22, 12}, {L, 22, 22}, {L, 12, 22}, {L, 12, 12}};
    KPTR<XSHELL> after = Convert(rect);
    EXPECT_EQ(LinesOf(*after), LinesOf(*Convert(rect)));
    EXPECT_EQ(LinesOf(*after).substr(0, 20), "12: 12.5d5 22.5u5\n13");
    // A path that does not begin with a move, and a curve cut short, draw nothing.
    EXPECT_EQ(LinesOf(*Convert({{L, 5, 5}, {L, 20, 20}, {B, 3, 3}})), "");
    // An odd number of crossings on a line is the inconsistent-outline error.
    KPTR<XSHELL> odd = new XSHELL(2);
    odd->AppendCrossing(5 << 14, 0, 0, odd->GetLine(1));
    EXPECT_NE(ShellThrown([&] { check_xshell_pairs(*odd); }), "");
}

TEST(ScanConversion, BuildFromOutlineWithPinAndBox) {
    // A 20-pixel square at (10, 10) in device pixels, through a matrix that halves a 40-unit one.
    KPTR<POLYDATA> p = Path({{M, 20, 20}, {L, 60, 20}, {L, 60, 60}, {L, 20, 60}, {L, 20, 20}});
    D4MATRIX m;
    m.SetScale(0.5, 0.5, 1);
    D2POINT pin{4, 2};
    KPTR<XSHELL> s = build_xshell(*p, pin, 4, m);
    // Box: (10 - 3, 10 - 3) to (30 + 3, 30 + 3) pixels, at four units a pixel from (0, 0).
    EXPECT_EQ(s->box.right, 104);
    EXPECT_EQ(s->box.bottom, 104);
    EXPECT_EQ(s->line_count, 104);
    // The pin moves with the matrix's linear part and the box: (2 - 7, 1 - 7) x 4.
    EXPECT_EQ(s->pin.x, -20);
    EXPECT_EQ(s->pin.y, -24);
    EXPECT_DOUBLE_EQ(pin.x, -20);
    EXPECT_EQ(LinesOf(*s).substr(0, 20), "12: 12.5d5 92.5u5\n13");
    EXPECT_NE(LinesOf(*s).find("92: 12.5d4 92.5u4\n"), std::string::npos);
    // An outline on a single line is empty; so is a flat one.
    KPTR<POLYDATA> flat = Path({{M, 0, 0}, {L, 40, 0}, {L, 0, 0}});
    D2POINT zero;
    KPTR<XSHELL> e = build_xshell(*flat, zero, 4, m);
    EXPECT_EQ(LinesOf(*e), "");
    KPTR<XSHELL> one = new XSHELL(3);
    one->AppendCrossing(1 << 14, 0, 0, one->GetLine(1));
    one->AppendCrossing(2 << 14, 0, 0, one->GetLine(1));
    drop_single_line(*one);
    EXPECT_EQ(LinesOf(*one), "");
}

// A shell of one line and the given spans, in whole units.
KPTR<XSHELL> Spans(const std::vector<std::pair<int, int>>& spans, POINT pin = {0, 0}) {
    KPTR<XSHELL> s = new XSHELL(1);
    s->box = RECT{0, 0, 200, 1};
    s->pin = pin;
    for (auto [a, b] : spans) {
        s->AppendCrossing(a << 14, 0, 1, s->GetLine(0));
        s->AppendCrossing(b << 14, 0, 2, s->GetLine(0));
    }
    return s;
}

std::string SpansOf(const XSHELL& s, int line = 0) {
    std::string out;
    for (const XSHELL::Node* n = s.GetLine(line).first; n; n = n->next)
        out += std::to_string(n->x >> 14) + (n->next ? " " : "");
    return out;
}

TEST(ShellSpans, AddMergeUnionIntersectAndEmptySpans) {
    KPTR<XSHELL> a = Spans({{0, 10}, {20, 30}});
    a->AddSpan(10 << 14, 3, 20 << 14, 4, a->GetLine(0));
    EXPECT_EQ(SpansOf(*a), "0 30");
    struct Case {
        std::vector<std::pair<int, int>> line;
        int s, e;
        const char* result;
    } cases[] = {
        {{{0, 10}, {20, 30}}, 12, 15, "0 10 12 15 20 30"},  // between: inserted
        {{{0, 10}, {20, 30}}, 40, 50, "0 10 20 30 40 50"},  // after all: appended
        {{{10, 20}}, 0, 5, "0 5 10 20"},                    // before all
        {{{10, 20}}, 5, 15, "5 20"},                        // start moves
        {{{10, 20}, {30, 40}, {50, 60}}, 5, 55, "5 60"},    // absorbs and merges
        {{{10, 20}, {30, 40}}, 12, 35, "10 40"},            // end moves and merges
        {{{10, 20}}, 12, 18, "10 20"},                      // inside: nothing
    };
    for (const Case& c : cases) {
        KPTR<XSHELL> s = Spans(c.line);
        s->AddSpan(c.s << 14, 1, c.e << 14, 2, s->GetLine(0));
        EXPECT_EQ(SpansOf(*s), c.result) << c.s << ".." << c.e;
    }
    struct Clip {
        std::vector<std::pair<int, int>> line;
        int s, e;
        const char* result;
    } clips[] = {
        {{{0, 10}, {20, 30}}, 5, 25, "5 10 20 25"},  // both narrowed
        {{{0, 10}, {20, 30}}, 12, 15, "0 10 12 15 20 30"},  // no overlap: inserted
        {{{0, 40}, {50, 60}}, 5, 20, "5 20 50 60"},  // stops at the span reaching past the end
        {{{10, 20}}, 30, 40, "10 20 30 40"},  // after all: appended
    };
    for (const Clip& c : clips) {
        KPTR<XSHELL> s = Spans(c.line);
        s->ClipSpan(c.s << 14, 1, c.e << 14, 2, s->GetLine(0));
        EXPECT_EQ(SpansOf(*s), c.result) << "clip " << c.s << ".." << c.e;
    }
    KPTR<XSHELL> m = merge_xshells(Spans({{0, 100}}), Spans({{20, 80}}));
    EXPECT_EQ(SpansOf(*m), "0 20 80 100");
    KPTR<XSHELL> u = union_xshells(Spans({{0, 30}}), Spans({{20, 80}}));
    EXPECT_EQ(SpansOf(*u), "0 80");
    KPTR<XSHELL> only = Spans({{1, 2}});
    EXPECT_EQ(union_xshells(only, nullptr), only.Get());
    EXPECT_EQ(merge_xshells(nullptr, only), only.Get());
    // Registered by the pins: b's content lies 10..15 from its pin, next to a's 0..10; the
    // result's pin is 5 units in.
    KPTR<XSHELL> shifted = union_xshells(Spans({{0, 10}}), Spans({{15, 20}}, POINT{5, 0}));
    EXPECT_EQ(shifted->pin.x, 5);
    EXPECT_EQ(SpansOf(*shifted), "5 20");
    EXPECT_EQ(SpansOf(*KPTR<XSHELL>(intersect_xshells(*Spans({{0, 10}}), *Spans({{10, 20}}), 0, 0))), "");
    EXPECT_EQ(SpansOf(*KPTR<XSHELL>(intersect_xshells(*Spans({{0, 10}, {20, 30}}), *Spans({{5, 25}}), 0, 0))),
              "5 10 20 25");
    KPTR<XSHELL> rows = Spans({{0, 10}, {20, 30}});
    intersect_xshell_rows(*Spans({{5, 25}}), 0, 0, *rows);
    EXPECT_EQ(SpansOf(*rows), "5 10 20 25");
    KPTR<XSHELL> empty = Spans({{5, 5}, {7, 9}});
    remove_empty_spans(*empty);
    EXPECT_EQ(SpansOf(*empty), "7 9");
    // A line that ends in the middle of a pair.
    KPTR<XSHELL> broken = Spans({{0, 10}});
    broken->AppendCrossing(12 << 14, 0, 0, broken->GetLine(0));
    EXPECT_NE(ShellThrown([&] { union_xshells(Spans({{0, 1}}), broken); }), "");
}

TEST(ShellSpans, TranslateCopyRowsAndTagLines) {
    KPTR<XSHELL> s = Spans({{2, 4}});
    KPTR<XSHELL> t = translate_xshell(*s, POINT{3, 1}, POINT{0, 0});
    EXPECT_EQ(t->line_count, 2);
    EXPECT_EQ(SpansOf(*t, 1), "5 7");
    KPTR<XSHELL> dst = new XSHELL(3);
    dst->pin = POINT{0, 2};
    copy_xshell_rows(*s, 1, 0, *dst);
    EXPECT_EQ(SpansOf(*dst, 2), "1 3");
    EXPECT_EQ(SpansOf(*dst, 0), "");

    // find_tag_line: the first line whose first pair carries the tag; with both tagged, the
    // line below decides, and a last line or an empty one below counts as not tagged.
    KPTR<XSHELL> tags = new XSHELL(3);
    tags->AppendCrossing(3 << 14, 0, 7, tags->GetLine(1));
    tags->AppendCrossing(9 << 14, 0, 7, tags->GetLine(1));
    EXPECT_EQ(find_tag_line(*tags, 7).x, 9);
    EXPECT_EQ(find_tag_line(*tags, 7).y, 1);
    tags->AppendCrossing(4 << 14, 0, 7, tags->GetLine(2));
    tags->AppendCrossing(8 << 14, 0, 7, tags->GetLine(2));
    EXPECT_EQ(find_tag_line(*tags, 7).x, 3);
    KPTR<XSHELL> last = new XSHELL(1);
    last->AppendCrossing(3 << 14, 0, 7, last->GetLine(0));
    last->AppendCrossing(9 << 14, 0, 7, last->GetLine(0));
    EXPECT_EQ(find_tag_line(*last, 7).x, 9);
    EXPECT_EQ(find_tag_line(*last, 2).x, 0);
    EXPECT_EQ(find_tag_line(*last, 2).y, 0);

    std::string text;
    set_debug_sink([&text](const char* t) { text += t; });
    dump_xshell(KPTR<POLYDATA>(new POLYDATA), 0, 1);
    set_debug_sink(nullptr);
    EXPECT_EQ(text, "\nPARAMETER DOESN'T POINT TO AN XSHELL!\n");
}

KPTR<XSHELL> Square() {
    KPTR<XSHELL> sq = Convert({{M, 3, 3}, {L, 9, 3}, {L, 9, 8}, {L, 3, 8}, {L, 3, 3}}, 12, 14);
    apply_nonzero_winding(*sq);
    return sq;
}

TEST(DetailShells, EdgesOfEveryTypeWithBothPens) {
    // Size 10 % at 5 pixels an em is a pen of radius 2 units.
    EXPECT_EQ(BuildPenTable(2, 2, 1.0), (std::vector<int>{2, 1, 0}));
    KPTR<XSHELL> sq = Square();
    std::string text;
    for (int shape : {EDGE_ROUND, EDGE_SQUARE})
        for (int type = EDGE_FILLED; type <= EDGE_BORDER; type++) {
            KPTR<XSHELL> e = BuildEdgeShell(*sq, type, 10, shape, 5, 1.0);
            EXPECT_EQ(e->pin.x, 2);
            EXPECT_EQ(e->ring, type == EDGE_FILLED ? 0 : 1);
            text += "shape " + std::to_string(shape) + " type " + std::to_string(type) + "\n" + ShellPicture(*e) + DumpOf(*e);
        }
    ShellExpectGolden("edges", text);
    // Size 0 with the square pen: the shape itself, or an empty band.
    KPTR<XSHELL> same = BuildEdgeShell(*sq, EDGE_FILLED, 0, EDGE_SQUARE, 5, 1.0);
    EXPECT_EQ(ShellPicture(*same), ShellPicture(*sq));
    KPTR<XSHELL> none = BuildEdgeShell(*sq, EDGE_OUTER, 0, EDGE_SQUARE, 5, 1.0);
    remove_empty_spans(*none);
    EXPECT_EQ(LinesOf(*none), "");
    EXPECT_NE(ShellThrown([&] { BuildEdgeShell(*sq, 5, 10, EDGE_ROUND, 5, 1.0); }), "");
}

TEST(DetailShells, OuterEdgeOfALetterWithACounter) {
    // A square ring: the outer edge lies outside the stroke, also inside the counter.
    KPTR<XSHELL> o = Convert({{M, 4, 4}, {L, 20, 4}, {L, 20, 20}, {L, 4, 20}, {L, 4, 4},
                              {M, 9, 9}, {L, 9, 15}, {L, 15, 15}, {L, 15, 9}, {L, 9, 9}}, 26, 26);
    apply_nonzero_winding(*o);
    KPTR<XSHELL> e = BuildEdgeShell(*o, EDGE_OUTER, 5, EDGE_SQUARE, 5, 1.0);
    ShellExpectGolden("outer_edge_counter", ShellPicture(*o) + "\n" + ShellPicture(*e));
}

TEST(DetailShells, DropAndDeepShadows) {
    KPTR<XSHELL> sq = Square();
    // Direction 90, dx 2.3 units: moved 3 units to the right (the pin 3 to the left).
    KPTR<XSHELL> drop = BuildDropShadowShell(*sq, 90, 11.5, 5, 1.0);
    EXPECT_EQ(drop->pin.x, -3);
    EXPECT_EQ(drop->pin.y, 0);
    // Straight up: no step across from rounding noise.
    KPTR<XSHELL> up = BuildDropShadowShell(*sq, 0, 10, 5, 1.0);
    EXPECT_EQ(up->pin.x, 0);
    EXPECT_EQ(up->pin.y, 2);
    // Deep, direction 90, dx 3 units: copies 1, 2 and 3 units right, none at the shape itself.
    KPTR<XSHELL> deep = BuildDeepShadowShell(*sq, 90, 15, 5, 1.0);
    EXPECT_EQ(deep->line_count, sq->line_count);
    EXPECT_EQ(deep->pin.x, 0);
    EXPECT_EQ(SpansOf(*deep, 4), "4 12");
    KPTR<XSHELL> diagonal = BuildDeepShadowShell(*sq, 135, 10, 5, 1.0);
    ShellExpectGolden("shadows", ShellPicture(*drop) + DumpOf(*drop) + ShellPicture(*deep) + DumpOf(*deep) + ShellPicture(*diagonal) +
                                DumpOf(*diagonal));
}

TEST(DetailShells, SplitRingOfAnUnderline) {
    // An underline 24 units long and 6 high, ringed by an outer edge of 2 units.
    KPTR<XSHELL> u = Convert({{M, 8, 10}, {L, 32, 10}, {L, 32, 16}, {L, 8, 16}, {L, 8, 10}}, 28, 44);
    u->underline_based = 1;
    KPTR<XSHELL> ring = BuildEdgeShell(*u, EDGE_OUTER, 10, EDGE_SQUARE, 5, 1.0);
    ASSERT_TRUE(ring->ring && ring->underline_based);
    XSHELL *a = nullptr, *b = nullptr, *c = nullptr;
    SplitRing(*ring, &a, &b, &c);
    KPTR<XSHELL> ka = a, kb = b, kc = c;
    // a keeps the left cap, b the right one, c only the bands above and below; all three in
    // the ring's frame.
    const std::string top = "10: 8.5?5 36.5?5\n11: 8.5?5 36.5?5\n", bottom = "19: 8.5?4 36.5?2\n20: 8.5?4 36.5?4\n";
    EXPECT_EQ(LinesOf(*ka), top + "12: 8.5?5 10.5?5\n13: 8.5?5 10.5?4\n14: 8.5?5 10.5?4\n15: 8.5?4 10.5?4\n"
                                  "16: 8.5?4 10.5?4\n17: 8.5?4 10.5?4\n18: 8.5?4 10.5?4\n" + bottom);
    EXPECT_EQ(LinesOf(*kb), top + "12: 34.5?5 36.5?5\n13: 34.5?2 36.5?5\n14: 34.5?2 36.5?5\n15: 34.5?2 36.5?2\n"
                                  "16: 34.5?2 36.5?2\n17: 34.5?2 36.5?2\n18: 34.5?4 36.5?2\n" + bottom);
    EXPECT_EQ(LinesOf(*kc), top + bottom);
    for (XSHELL* piece : {a, b, c}) {
        EXPECT_EQ(piece->pin.x, ring->pin.x);
        EXPECT_EQ(piece->pin.y, ring->pin.y);
        EXPECT_EQ(piece->box.right, ring->box.right);
    }
}

}  // namespace
