// Drawing text: glyphs through the clip, opaque cells, lpDx spacing, alignment and the current
// position, DrawText's flags (lines, word wrapping, ellipses, prefixes, tabs, measuring).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

// Paper, ink and background differ, so counting one colour tells untouched pixels, glyphs and
// filled cells apart.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A 32-bit white canvas with one font selected.
class Canvas {
public:
    // Sets up a memory DC drawing into a DIB section, so the tests read pixels straight from
    // memory. Text starts black on red in transparent mode: red appears only where something fills
    // a background.
    Canvas(int width = 240, int height = 80) : w_(width), h_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        // A negative height makes the rows run top-down, so row y starts at bits_ + y * w_.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The pixels belong to the bitmap: the pointer is good until the destructor deletes it.
        bits_ = static_cast<uint32_t*>(bits);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        Clear();
        SetTextColor(dc_, kBlack);
        SetBkColor(dc_, kRed);
        SetBkMode(dc_, TRANSPARENT);
    }
    // Order matters: the font and bitmap are deselected while the DC still exists, since a
    // selected bitmap cannot be deleted. The bitmap goes last, after the DC that drew into it.
    ~Canvas() {
        Font(nullptr);
        SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }

    // Selects a new font and owns it until the next call; a null face puts the DC's original font
    // back. A positive height is that of the whole cell, a negative one that of the characters
    // without internal leading.
    void Font(const char* face, int height = 16, DWORD quality = DEFAULT_QUALITY,
              DWORD underline = 0) {
        HFONT font = face ? CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, underline, 0, ANSI_CHARSET,
                                        0, 0, quality, DEFAULT_PITCH, face)
                          : nullptr;
        if (font) {
            HGDIOBJ old = SelectObject(dc_, font);
            // Only the first call records what was selected. Later calls get back the canvas's own
            // previous font, which is deleted below and must not be restored.
            if (!oldFont_) oldFont_ = old;
        } else if (oldFont_) {
            SelectObject(dc_, oldFont_);
            oldFont_ = nullptr;
        }
        // By now the previous font is out of the DC, so deleting it takes effect at once.
        if (font_) DeleteObject(font_);
        font_ = font;
    }
    void Clear() { std::fill(bits_, bits_ + w_ * h_, 0xFFFFFFu); }
    COLORREF At(int x, int y) const {
        // A 32-bit pixel holds red in bits 16-23 and blue in the low byte, while a COLORREF has
        // red lowest, so the channels are taken apart and rebuilt.
        uint32_t v = bits_[y * w_ + x];
        return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    }
    // Bounding box of the pixels of a colour (empty when none).
    RECT Box(COLORREF c) const {
        // Starts inside out, so the first hit sets all four edges. Right and bottom are one past
        // the last pixel: any hit makes right at least 1, and 0 means none was found.
        RECT r{w_, h_, 0, 0};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (At(x, y) == c)
                    r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                         std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
        return r.right ? r : RECT{0, 0, 0, 0};
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int i = 0; i < w_ * h_; ++i) n += At(i % w_, i / w_) == c;
        return n;
    }
    std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(bits_, bits_ + w_ * h_); }
    TEXTMETRICA Metrics() const {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc_, &tm);
        return tm;
    }
    // The advance width of the text in logical units, not the width of its ink. A negative count
    // measures up to the terminating zero.
    int Extent(const char* s, int n = -1) const {
        SIZE size{};
        GetTextExtentPoint32A(dc_, s, n < 0 ? static_cast<int>(strlen(s)) : n, &size);
        return size.cx;
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    uint32_t* bits_ = nullptr;
    // oldFont_ is null as long as the DC still has its original font, which is how Font knows
    // whether there is something to restore.
    HGDIOBJ oldBitmap_, oldFont_ = nullptr;
    HFONT font_ = nullptr;
};

// RECT has no comparison operator; an array can be compared by EXPECT_EQ, which prints all four
// edges on failure.
std::array<LONG, 4> Edges(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

class TextDrawTest : public ::testing::Test {
protected:
    TempRoot root_;
};

// ---- TextOut and ExtTextOut -----------------------------------------------------------------

TEST_F(TextDrawTest, OpaqueCellAndTransparentMode) {
    // Draws the same text twice, first without and then with its background, and uses the ink of
    // the first pass to check the second.
    Canvas c;
    c.Font("Arial", 16);
    TEXTMETRICA tm = c.Metrics();
    int width = c.Extent("Ab");
    ASSERT_TRUE(TextOutA(c.dc(), 10, 10, "Ab", 2));
    EXPECT_EQ(c.Count(kRed), 0);
    EXPECT_GT(c.Count(kBlack), 0);
    RECT ink = c.Box(kBlack);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + tm.tmHeight);

    c.Clear();
    SetBkMode(c.dc(), OPAQUE);
    ASSERT_TRUE(TextOutA(c.dc(), 10, 10, "Ab", 2));
    // The cell is the text's advance wide and the font's height high, every pixel text or
    // background; nothing outside it is touched.
    int cell = 0;
    for (int y = 10; y < 10 + tm.tmHeight; ++y)
        for (int x = 10; x < 10 + width; ++x) cell += c.At(x, y) == kRed || c.At(x, y) == kBlack;
    EXPECT_EQ(cell, width * tm.tmHeight);
    // The same total over the whole canvas as inside the cell means no pixel outside the cell was
    // painted.
    EXPECT_EQ(c.Count(kRed) + c.Count(kBlack), width * tm.tmHeight);
    // The glyphs are the same pixels as in transparent mode.
    EXPECT_EQ(Edges(c.Box(kBlack)), Edges(ink));
}

TEST_F(TextDrawTest, SpacingFromLpDx) {
    Canvas c;
    c.Font("Arial", -20);
    // One distance per character, well above the natural advance of an I, so the result cannot
    // come from the font's own spacing.
    const INT dx[] = {30, 30, 30};
    ASSERT_TRUE(ExtTextOutA(c.dc(), 5, 5, 0, nullptr, "III", 3, dx));
    // Each I is the same stem; the stems start 30 pixels apart.
    std::vector<int> starts;
    for (int x = 1; x < 200; ++x)
        if (c.At(x, 20) == kBlack && c.At(x - 1, 20) != kBlack) starts.push_back(x);
    // Stops here if the count is off, since the lines below index the vector.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1] - starts[0], 30);
    EXPECT_EQ(starts[2] - starts[1], 30);
    // Without lpDx the advance of the font applies.
    c.Clear();
    ExtTextOutA(c.dc(), 5, 5, 0, nullptr, "II", 2, nullptr);
    int advance = 0;
    // The advance is asked of the font through another call, so drawing and measuring have to
    // agree.
    GetCharWidth32A(c.dc(), 'I', 'I', &advance);
    starts.clear();
    for (int x = 1; x < 200; ++x)
        if (c.At(x, 20) == kBlack && c.At(x - 1, 20) != kBlack) starts.push_back(x);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1] - starts[0], advance);
}

TEST_F(TextDrawTest, OpaqueRectangleAndClipping) {
    Canvas c;
    c.Font("Arial", 16);
    // ETO_OPAQUE fills the rectangle even in transparent mode, with no text at all.
    RECT r{20, 10, 60, 30};
    // The background mode governs text cells only; this flag fills its rectangle by itself, here
    // with a null string of length 0.
    ASSERT_TRUE(ExtTextOutA(c.dc(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    EXPECT_EQ(Edges(c.Box(kRed)), Edges(r));
    // The right and bottom edges are exclusive: 60 - 20 by 30 - 10 pixels.
    EXPECT_EQ(c.Count(kRed), 40 * 20);
    // ETO_CLIPPED keeps the ink inside the rectangle.
    c.Clear();
    RECT clip{10, 0, 25, 40};
    // The text starts at x 5, left of the clip, and four Ws run past x 25, so both sides have
    // something to cut off.
    ExtTextOutA(c.dc(), 5, 5, ETO_CLIPPED, &clip, "WWWW", 4, nullptr);
    RECT ink = c.Box(kBlack);
    EXPECT_GE(ink.left, clip.left);
    EXPECT_LE(ink.right, clip.right);
    // Without this check, text that was clipped away completely would pass the two tests above.
    EXPECT_GT(c.Count(kBlack), 0);
}

TEST_F(TextDrawTest, AlignmentTable) {
    Canvas c;
    c.Font("Times New Roman", 20);
    TEXTMETRICA tm = c.Metrics();
    int w = c.Extent("Hog");
    SetTextAlign(c.dc(), TA_LEFT | TA_TOP);
    TextOutA(c.dc(), 40, 20, "Hog", 3);
    RECT reference = c.Box(kBlack);
    // Each case moves the reference point by as much as its alignment shifts the text back, so the
    // ink lands where it did at (40, 20) with left and top. With TA_RIGHT the point is the end of
    // the advance, 40 + w; with TA_BASELINE it is lower by the ascent.
    struct Case {
        UINT align;
        int x, y;
    } cases[] = {
            {TA_RIGHT | TA_TOP, 40 + w, 20},
            {TA_CENTER | TA_TOP, 40 + w / 2, 20},
            {TA_LEFT | TA_BASELINE, 40, 20 + tm.tmAscent},
            {TA_LEFT | TA_BOTTOM, 40, 20 + tm.tmHeight},
            {TA_RIGHT | TA_BOTTOM, 40 + w, 20 + tm.tmHeight},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.align);
        // Left-over ink would widen the bounding box and mix the cases up.
        c.Clear();
        SetTextAlign(c.dc(), k.align);
        TextOutA(c.dc(), k.x, k.y, "Hog", 3);
        EXPECT_EQ(Edges(c.Box(kBlack)), Edges(reference));
    }
}

TEST_F(TextDrawTest, UpdateCurrentPosition) {
    Canvas c;
    c.Font("Arial", 16);
    SetTextAlign(c.dc(), TA_UPDATECP);
    // With TA_UPDATECP the text starts at the current position, so this call sets the origin for
    // both pieces.
    MoveToEx(c.dc(), 10, 5, nullptr);
    TextOutA(c.dc(), 999, 999, "ab", 2);  // the position, not the arguments
    POINT cp{};
    GetCurrentPositionEx(c.dc(), &cp);
    // The position moves by the advance in x and stays in y, ready for the next piece on the same
    // line.
    EXPECT_EQ(cp.x, 10 + c.Extent("ab"));
    EXPECT_EQ(cp.y, 5);
    TextOutA(c.dc(), 0, 0, "cd", 2);
    GetCurrentPositionEx(c.dc(), &cp);
    // The widths of both pieces have to add up to the width of the joined text; otherwise the
    // pixel comparison below would fail too.
    EXPECT_EQ(cp.x, 10 + c.Extent("abcd"));
    // Written in two parts, the text is the same as written at once.
    auto split = c.Pixels();
    c.Clear();
    // TA_LEFT also clears TA_UPDATECP, so the coordinates passed to TextOut count again.
    SetTextAlign(c.dc(), TA_LEFT);
    TextOutA(c.dc(), 10, 5, "abcd", 4);
    EXPECT_EQ(c.Pixels(), split);
}

TEST_F(TextDrawTest, DrawingIsStableAndMonochromeByDefault) {
    Canvas a, b;
    a.Font("Arial", 14);
    b.Font("Arial", 14);
    // Two canvases with separately created fonts have to give the same pixels, which the
    // comparisons between canvases in the other tests rely on.
    TextOutA(a.dc(), 3, 3, "0:00:00.00 Mixer", 16);
    TextOutA(b.dc(), 3, 3, "0:00:00.00 Mixer", 16);
    EXPECT_EQ(a.Pixels(), b.Pixels());
    EXPECT_EQ(a.Count(kBlack) + a.Count(kWhite), 240 * 80);  // no grey levels
    Canvas smooth;
    smooth.Font("Arial", 14, ANTIALIASED_QUALITY);
    TextOutA(smooth.dc(), 3, 3, "0:00:00.00 Mixer", 16);
    // Smoothing leaves pixels that are neither black nor white, so the two counts no longer cover
    // the 240 by 80 canvas.
    EXPECT_LT(smooth.Count(kBlack) + smooth.Count(kWhite), 240 * 80);
}

// The two canvases differ in the underline alone, so any surplus black pixels belong to the bar.
TEST_F(TextDrawTest, UnderlineBelowTheBaseline) {
    Canvas plain, under;
    plain.Font("Arial", 20);
    under.Font("Arial", 20, DEFAULT_QUALITY, TRUE);
    TextOutA(plain.dc(), 5, 5, "ace", 3);
    TextOutA(under.dc(), 5, 5, "ace", 3);
    TEXTMETRICA tm = under.Metrics();
    // The added pixels form a bar below the baseline, across the advance of the text.
    int added = under.Count(kBlack) - plain.Count(kBlack);
    EXPECT_GT(added, 0);
    RECT bar = under.Box(kBlack);
    // The bar runs from the origin over the full advance, including the blank margins beside the
    // letters, so it sets both the left and right edges of the ink.
    EXPECT_EQ(bar.left, 5);
    EXPECT_EQ(bar.right, 5 + under.Extent("ace"));
    // The box reaches below the baseline, which is at 5 plus the ascent, but stays within the
    // cell.
    EXPECT_GT(bar.bottom, 5 + tm.tmAscent);
    EXPECT_LE(bar.bottom, 5 + tm.tmHeight);
}

// In the Hebrew code page the bytes E0, E1 and E2 are the letters U+05D0 to U+05D2. The narrow
// call has to convert through the charset of the selected font to give the same pixels as the wide
// one.
TEST_F(TextDrawTest, HebrewNarrowTextDrawsItsLetters) {
    Canvas narrow, wide;
    // Canvas::Font always asks for ANSI_CHARSET, so the fonts are created and selected by hand
    // here.
    for (Canvas* c : {&narrow, &wide}) {
        HFONT f =
                CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, HEBREW_CHARSET, 0, 0, 0, 0, "Arial");
        // What comes out of the DC is its initial stock font, and deleting a stock object does
        // nothing.
        DeleteObject(SelectObject(c->dc(), f));
    }
    TextOutA(narrow.dc(), 5, 5, "\xE0\xE1\xE2", 3);
    TextOutW(wide.dc(), 5, 5, u"\u05D0\u05D1\u05D2", 3);
    EXPECT_GT(narrow.Count(kBlack), 0);
    EXPECT_EQ(narrow.Pixels(), wide.Pixels());
    // Canvas did not record these fonts, so its destructor would not free them. Selecting a stock
    // font hands each one back for deletion.
    DeleteObject(SelectObject(narrow.dc(), GetStockObject(SYSTEM_FONT)));
    DeleteObject(SelectObject(wide.dc(), GetStockObject(SYSTEM_FONT)));
}

TEST_F(TextDrawTest, EscapementTurnsTheBaseline) {
    Canvas c(120, 120);
    c.Font("Arial", -16);
    // Measured with the level font: this is the length the turned text should have along its
    // baseline.
    int length = c.Extent("HHHH");
    // Angles are in tenths of a degree, counter-clockwise: 900 points the baseline up, 2700 points
    // it down.
    for (int escapement : {900, 2700}) {
        SCOPED_TRACE(escapement);
        c.Clear();
        HFONT f = CreateFontA(-16, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0,
                              0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(c.dc(), f);
        // With baseline alignment (60, 60) is the point the text turns about, so the bounds below
        // can be read off from it.
        SetTextAlign(c.dc(), TA_LEFT | TA_BASELINE);
        TextOutA(c.dc(), 60, 60, "HHHH", 4);
        RECT ink = c.Box(kBlack);
        // A column along the turned baseline: up from the origin at 90 degrees, down at 270.
        EXPECT_GE(ink.bottom - ink.top, length - 3);
        // Across the baseline the ink is at most the character height asked for, 16.
        EXPECT_LE(ink.right - ink.left, 16);
        if (escapement == 900) {
            // Edges are exclusive, so 61 means that no ink lies beyond pixel 60, the origin
            // itself.
            EXPECT_LE(ink.bottom, 61);
            EXPECT_LE(ink.right, 61);  // the glyphs stand on the left of an upward baseline
        } else {
            EXPECT_GE(ink.top, 59);
            EXPECT_GE(ink.left, 59);
        }
        // The turned font has to leave the DC before it is deleted, or the delete would wait for
        // it.
        SelectObject(c.dc(), old);
        DeleteObject(f);
    }
}

TEST_F(TextDrawTest, WidthScalesTheAverageCharacter) {
    Canvas c;
    c.Font("Arial", -20);
    // The width argument of CreateFont is an average character width, so the natural average is
    // read first and then doubled.
    int natural = c.Metrics().tmAveCharWidth;
    int normal = c.Extent("nnnnnnnn");
    HFONT wide = CreateFontA(-20, 2 * natural, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                             "Arial");
    HGDIOBJ old = SelectObject(c.dc(), wide);
    EXPECT_EQ(c.Metrics().tmAveCharWidth, 2 * natural);
    // The lambda selects the normal font, reads its height and puts the wide one back. It leaves
    // the DC as it found it, so the order in which the two arguments are evaluated does not
    // matter.
    EXPECT_EQ(c.Metrics().tmHeight, [&] {
        TEXTMETRICA tm{};
        SelectObject(c.dc(), old);
        GetTextMetricsA(c.dc(), &tm);
        SelectObject(c.dc(), wide);
        return tm.tmHeight;
    }());
    // Stretched glyphs are not hinted, the normal ones are: the ratio is near two, not exact.
    EXPECT_GT(c.Extent("nnnnnnnn"), normal * 9 / 5);
    EXPECT_LT(c.Extent("nnnnnnnn"), normal * 5 / 2);
    SelectObject(c.dc(), old);
    DeleteObject(wide);
}

TEST_F(TextDrawTest, TabbedText) {
    Canvas c;
    c.Font("Arial", 16);
    // Tab stops are measured from the start of the text, in logical units.
    const INT stops[] = {50};
    DWORD size = GetTabbedTextExtentA(c.dc(), "a\tb", 3, 1, stops);
    // The tab moves b to 50 whatever the width of a, so the total is 50 plus b. Width is in the
    // low word, height in the high word.
    EXPECT_EQ(LOWORD(size), 50 + c.Extent("b"));
    EXPECT_EQ(HIWORD(size), c.Metrics().tmHeight);
    // The last argument is the point tab stops count from. It equals the x of the text, so b is
    // drawn at 10 + 50 = 60.
    LONG drawn = TabbedTextOutA(c.dc(), 10, 5, "a\tb", 3, 1, stops, 10);
    EXPECT_EQ(LOWORD(drawn), 50 + c.Extent("b"));
    RECT ink = c.Box(kBlack);
    // The ink has to reach past 60, where b starts; the extra pixel in the upper bound leaves room
    // for a glyph that overhangs its advance.
    EXPECT_GE(ink.right, 60);
    EXPECT_LE(ink.right, 60 + c.Extent("b") + 1);
}

// ---- DrawText -------------------------------------------------------------------------------

TEST_F(TextDrawTest, DrawTextMeasuring) {
    Canvas c;
    c.Font("Arial", 16);
    const int lh = c.Metrics().tmHeight;
    const int ave = c.Metrics().tmAveCharWidth;
    // The expected sizes come from the same DC and font as the measuring, so they hold whatever
    // font is found. Width is that of the widest line and height a whole number of lines:
    // "one\ntwo words" gives the width of "two words" and two lines. A trailing newline adds no
    // line, and DT_SINGLELINE does not break at one.
    struct Case {
        const char* text;
        UINT format;
        int width;  // of the rectangle given
        int expectWidth, expectHeight;
    } cases[] = {
            {"Timeline", DT_SINGLELINE, 0, c.Extent("Timeline"), lh},
            {"one\ntwo words", 0, 0, c.Extent("two words"), 2 * lh},
            {"one\r\ntwo", 0, 0, std::max(c.Extent("one"), c.Extent("two")), 2 * lh},
            {"one\n", 0, 0, c.Extent("one"), lh},
            {"one\ntwo", DT_SINGLELINE, 0, c.Extent("one\ntwo"), lh},
            // Word wrapping breaks after spaces and drops them at the break.
            {"aaa bbb ccc", DT_WORDBREAK, c.Extent("aaa bbb") + 1, c.Extent("aaa bbb"), 2 * lh},
            {"aaa bbb ccc", DT_WORDBREAK, c.Extent("aaa"),
             std::max(c.Extent("aaa"), c.Extent("ccc")), 3 * lh},
            // A word wider than the rectangle stays whole and widens it.
            {"a unbreakableword b", DT_WORDBREAK, 30, c.Extent("unbreakableword"), 3 * lh},
            // Prefixes.
            {"&File", DT_SINGLELINE, 0, c.Extent("File"), lh},
            {"a&&b", DT_SINGLELINE, 0, c.Extent("a&b"), lh},
            {"&File", DT_SINGLELINE | DT_NOPREFIX, 0, c.Extent("&File"), lh},
            // Tabs to multiples of eight average characters.
            {"a\tb", DT_SINGLELINE | DT_EXPANDTABS, 0, 8 * ave + c.Extent("b"), lh},
            {"", DT_SINGLELINE, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The rectangle starts away from the origin with no height, so a result that moved its
        // corner or added the offset to its size would show.
        RECT r{7, 3, 7 + k.width, 3};
        int height = DrawTextA(c.dc(), k.text, -1, &r, k.format | DT_CALCRECT);
        EXPECT_EQ(r.left, 7);
        EXPECT_EQ(r.top, 3);
        EXPECT_EQ(r.right - r.left, k.expectWidth);
        EXPECT_EQ(r.bottom - r.top, k.expectHeight);
        EXPECT_EQ(height, k.expectHeight);
    }
    EXPECT_EQ(c.Count(kBlack), 0);  // measuring draws nothing

    // Other tab widths: DrawTextEx's parameters, or DT_TABSTOP's count in bits 8-15 (which then
    // cannot carry DT_CALCRECT: compare with the text drawn at the tab).
    DRAWTEXTPARAMS params{sizeof(params), 4, 0, 0, 0};
    // DrawTextEx takes a writable string, hence an array and not a literal.
    char text[] = "a\tb";
    RECT r{0, 0, 0, 0};
    DrawTextExA(c.dc(), text, -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT, &params);
    // The tab length of 4 in the parameters replaces the default of 8, so b starts at four average
    // widths.
    EXPECT_EQ(r.right, 4 * ave + c.Extent("b"));
    // The count covers the whole input: a, the tab and b.
    EXPECT_EQ(params.uiLengthDrawn, 3u);
    Canvas tabbed, expected;
    tabbed.Font("Arial", 16);
    expected.Font("Arial", 16);
    r = {0, 0, 200, 30};
    // 4 << 8 is 0x400, the very bit of DT_CALCRECT. With DT_TABSTOP it has to be read as the tab
    // count, so this call must draw and not just measure.
    DrawTextA(tabbed.dc(), "a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    TextOutA(expected.dc(), 0, 0, "a", 1);
    TextOutA(expected.dc(), 4 * ave, 0, "b", 1);
    EXPECT_EQ(tabbed.Pixels(), expected.Pixels());
}

TEST_F(TextDrawTest, DrawTextEllipses) {
    Canvas c;
    c.Font("Arial", 16);
    // Each width is taken from the expected result, with a little room in one case, so the
    // shortened text just fits and one more character would not.
    struct Case {
        const char* text;
        UINT format;
        int width;
        const char* expect;
    } cases[] = {
            {"Short", DT_END_ELLIPSIS, 200, "Short"},
            {"A rather long clip title", DT_END_ELLIPSIS, c.Extent("A rather...") + 2,
             "A rather..."},
            {"C:\\Movies\\Holiday\\beach.avi", DT_PATH_ELLIPSIS, c.Extent("C:\\Mo...\\beach.avi"),
             "C:\\Mo...\\beach.avi"},
            // Without folders the middle goes.
            {"abcdefghij", DT_PATH_ELLIPSIS, c.Extent("abc...hij"), "abc...hij"},
            {"abcdefghij", DT_END_ELLIPSIS, 2, "..."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The text is edited in place through DT_MODIFYSTRING, so each case gets a fresh copy with
        // room to spare for the dots.
        char buf[64];
        strcpy(buf, k.text);
        RECT r{0, 0, k.width, 20};
        DrawTextA(c.dc(), buf, -1, &r, k.format | DT_SINGLELINE | DT_MODIFYSTRING | DT_NOPREFIX);
        std::string got = buf;
        EXPECT_EQ(got, k.expect);
        // Skips text that was not shortened and the 2 pixel case, where even the bare dots are
        // wider than the rectangle and are kept anyway.
        if (got != k.text && k.width > c.Extent("...")) {
            EXPECT_LE(c.Extent(got.c_str()), k.width);
        }
    }
    // Drawing with an ellipsis draws what the modified string says.
    Canvas a, b;
    a.Font("Arial", 16);
    b.Font("Arial", 16);
    RECT r{0, 0, a.Extent("A rather...") + 2, 20};
    // Without DT_MODIFYSTRING the caller's string is left alone, so passing a literal is fine; the
    // shortening shows in the pixels only.
    DrawTextA(a.dc(), "A rather long clip title", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    TextOutA(b.dc(), 0, 0, "A rather...", 11);
    EXPECT_EQ(a.Pixels(), b.Pixels());
}

TEST_F(TextDrawTest, DrawTextPlacesAsTextOut) {
    // The box is 200 wide and 60 high, the two numbers used in the centring below.
    const RECT box{10, 5, 210, 65};
    // DT_VCENTER and DT_BOTTOM act on single lines only.
    const UINT cases[] = {DT_LEFT | DT_TOP | DT_SINGLELINE, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                          DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, DT_CENTER, DT_BOTTOM};
    for (UINT format : cases) {
        SCOPED_TRACE(format);
        Canvas drawn, expected;
        drawn.Font("Arial", 16);
        expected.Font("Arial", 16);
        int lh = drawn.Metrics().tmHeight, w = drawn.Extent("Capture");
        // DrawText takes a writable rectangle, so it gets a copy and the expected position is
        // worked out from the untouched box.
        RECT r = box;
        int h = DrawTextA(drawn.dc(), "Capture", -1, &r, format);
        int x = format & DT_CENTER  ? box.left + (200 - w) / 2
                : format & DT_RIGHT ? box.right - w
                                    : box.left;
        // Without DT_SINGLELINE the text stays at the top, so the plain DT_BOTTOM case is expected
        // at box.top and not at the lower edge.
        int y = !(format & DT_SINGLELINE) ? box.top
                : format & DT_VCENTER     ? box.top + (60 - lh) / 2
                : format & DT_BOTTOM      ? box.bottom - lh
                                          : box.top;
        TextOutA(expected.dc(), x, y, "Capture", 7);
        EXPECT_EQ(drawn.Pixels(), expected.Pixels());
        // The return value runs from the top of the rectangle to the bottom of the text. With lh =
        // 16 and DT_VCENTER that is (60 - 16) / 2 + 16 = 38.
        EXPECT_EQ(h, y - box.top + lh);
    }
}

TEST_F(TextDrawTest, DrawTextWrapsAndClips) {
    Canvas drawn, expected;
    drawn.Font("Arial", 16);
    expected.Font("Arial", 16);
    int lh = drawn.Metrics().tmHeight;
    // Wide enough for "Insert the" and one pixel more, so "tape" has to go to the second line.
    RECT r{5, 5, 5 + drawn.Extent("Insert the") + 1, 200};
    EXPECT_EQ(DrawTextA(drawn.dc(), "Insert the tape now", -1, &r, DT_WORDBREAK), 2 * lh);
    TextOutA(expected.dc(), 5, 5, "Insert the", 10);
    // The second line starts exactly at the left edge: the space at the break is dropped, not
    // carried over.
    TextOutA(expected.dc(), 5, 5 + lh, "tape now", 8);
    EXPECT_EQ(drawn.Pixels(), expected.Pixels());

    // Clipped to the rectangle unless DT_NOCLIP.
    Canvas clipped, free;
    clipped.Font("Arial", 16);
    free.Font("Arial", 16);
    // Only 20 pixels wide, so the text runs past the right edge on any single line.
    RECT narrow{5, 5, 25, 25};
    DrawTextA(clipped.dc(), "Wider than its box", -1, &narrow, DT_SINGLELINE);
    RECT wide = narrow;
    DrawTextA(free.dc(), "Wider than its box", -1, &wide, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_LE(clipped.Box(kBlack).right, 25);
    // This shows that the text really is too wide; without it the clipping check above could pass
    // for nothing.
    EXPECT_GT(free.Box(kBlack).right, 25);
}

// What DrawText measures holds what it draws: a text measured at a width and drawn into the
// measured rectangle (unclipped) keeps every line inside it, at one-to-one and scaled mappings.
TEST_F(TextDrawTest, TheMeasuredRectangleHoldsEveryLineDrawn) {
    const char* texts[] = {
            "The video file C:\\Video\\Headers.avi holds no whole picture: it may have been cut short.",
            "Insert the tape now",
            "a unbreakableword b c d e f g",
            "one\ntwo three four five six seven\n\neight",
            "Tabs\tbetween\twords\tgo\tto\ttheir\tstops",
            "iiii llll WWWW mmmm .... iiii llll WWWW mmmm ....",
    };
    // From 1, narrower than any word, up to 320, where some of the texts fit on a single line.
    const int widths[] = {1, 40, 97, 150, 211, 320};
    // The scale is viewport over window: 2 and 3 draw at one and a half times the size, 3 and 2 at
    // two thirds.
    struct Mapping {
        const char* name;
        int window, viewport;  // x and y extents of an anisotropic mapping; 0 for one-to-one
    } mappings[] = {{"one to one", 0, 0}, {"three halves", 2, 3}, {"two thirds", 3, 2},
                    {"seven fifths", 5, 7}};
    for (const Mapping& m : mappings)
        for (const char* text : texts)
            for (int width : widths) {
                SCOPED_TRACE(testing::Message() << m.name << ", " << width << ": " << text);
                Canvas c(700, 500);
                c.Font("Arial", 16);
                if (m.window) {
                    // The mode has to be set first: window and viewport extents are ignored in the
                    // default MM_TEXT mode.
                    SetMapMode(c.dc(), MM_ANISOTROPIC);
                    SetWindowExtEx(c.dc(), m.window, m.window, nullptr);
                    SetViewportExtEx(c.dc(), m.viewport, m.viewport, nullptr);
                }
                const UINT format = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
                // Starts with the width asked for and no height; the measuring call fills in the
                // height and may widen it.
                RECT r{3, 5, 3 + width, 5};
                const int height = DrawTextA(c.dc(), text, -1, &r, format | DT_CALCRECT);
                EXPECT_EQ(height, r.bottom - r.top);
                // A word wider than the width asked widens the rectangle, where the drawing may
                // then fit more words on a line: never more lines.
                EXPECT_LE(DrawTextA(c.dc(), text, -1, &r, format | DT_NOCLIP), height);
                POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
                // The rectangle is in logical units while the ink is read in device pixels, so its
                // corners are converted. At seven fifths the top at 5 becomes device row 7.
                LPtoDP(c.dc(), corners, 2);
                RECT ink = c.Box(kBlack);
                // The text was drawn with DT_NOCLIP, so a line that is longer than measured leaves
                // ink outside these edges instead of being cut off.
                EXPECT_GE(ink.left, corners[0].x);
                EXPECT_GE(ink.top, corners[0].y);
                EXPECT_LE(ink.right, corners[1].x);
                EXPECT_LE(ink.bottom, corners[1].y);
            }
}

TEST_F(TextDrawTest, PrefixUnderlinesItsCharacter) {
    Canvas marked, plain, hidden;
    for (Canvas* c : {&marked, &plain, &hidden}) c->Font("Arial", 20);
    // One rectangle serves all three calls, as drawing without DT_CALCRECT leaves it unchanged.
    RECT r{5, 5, 200, 40};
    DrawTextA(marked.dc(), "&File", -1, &r, DT_SINGLELINE);
    DrawTextA(plain.dc(), "File", -1, &r, DT_SINGLELINE);
    DrawTextA(hidden.dc(), "&File", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    // DT_HIDEPREFIX still removes the ampersand but draws no underline, so the result equals the
    // plain word.
    EXPECT_EQ(hidden.Pixels(), plain.Pixels());
    EXPECT_GT(marked.Count(kBlack), plain.Count(kBlack));
    // The underline spans the F only, below the baseline.
    int f = marked.Extent("F");
    int ascent = marked.Metrics().tmAscent;
    // Starts at the first row under the baseline and stops at the bottom of the rectangle, 40.
    for (int y = 5 + ascent; y < 40; ++y) {
        for (int x = 0; x < 240; ++x) {
            // Black here but not in the plain drawing: that leaves just the pixels the underline
            // added.
            if (marked.At(x, y) == kBlack && plain.At(x, y) != kBlack) {
                EXPECT_GE(x, 5);
                EXPECT_LT(x, 5 + f);
            }
        }
    }
}

}  // namespace

namespace {

// The faces that were bitmap fonts kept every glyph inside the cell: an underscore drawn into a box
// one cell high, as a one-line static text is, is seen whole in every cell size of those faces.
TEST_F(TextDrawTest, AnUnderscoreOfADialogFaceLiesInsideItsCell) {
    // Positive heights ask for a cell height and the negative one for a character height, so both
    // ways of choosing a size are covered.
    struct Case {
        const char* face;
        int height;
    } cases[] = {{"MS Sans Serif", 13}, {"MS Sans Serif", -11}, {"MS Sans Serif", 16}, {"MS Shell Dlg", 13},
                 {"MS Sans Serif", 20}, {"Courier", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        Canvas canvas(80, 40);
        canvas.Font(c.face, c.height);
        const TEXTMETRICA tm = canvas.Metrics();
        // The box is exactly one cell high and DT_NOCLIP is not given, so an underscore placed
        // below the cell would be cut away and leave too few black pixels.
        RECT box{4, 4, 76, 4 + tm.tmHeight};
        DrawTextA(canvas.dc(), "_", 1, &box, DT_LEFT | DT_SINGLELINE);
        // On failure the ascent and descent are printed, as they tell how much room the cell has
        // under the baseline.
        EXPECT_GE(canvas.Count(kBlack), 3) << tm.tmAscent << " " << tm.tmDescent;
    }
}

}  // namespace
