// Text output: runs of glyphs drawn into the DC's surface through its clip, with the opaque
// background cell, underline and strike-out; TextOut, ExtTextOut, TabbedTextOut, GrayString.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "text/Engine.h"
#include "text/TextDc.h"
#include "w32kernel.h"
#include "winerror.h"

namespace plat::gdi::text {
namespace {

// Lays strings out as runs of glyphs and paints them, with their backgrounds and bars, into the
// surface behind a DC. The entry points prepare a DcText, widen narrow text and scale the caller's
// spacing; ExtTextOutWide and TabbedOut then map the reference point, build a Run and pass it to
// DrawRun. DrawRun collects the glyph images under the engine lock, lets go of it, and takes the
// surface lock to paint through Painter. Painting goes from back to front: rectangle, text cell,
// glyphs, then underline and strike-out. Runs are measured in device pixels, so logical values
// have to be converted before they get there.
constexpr int kOpaque = 2;

// Writes pixels of one colour into a surface inside a clip (surface coordinates).
class Painter {
public:
    // The clip is held by reference and must outlive the painter. The colour is kept twice: packed
    // for plain writes, and as a COLORREF for blending.
    Painter(Surface& s, const Region& clip, COLORREF color)
            : s_(s),
              clip_(clip),
              color_(color & 0xFFFFFF),
              raw_(s.Pack(color & 0xFFFFFF)),
              wide_(s.BitsPerPixel() == 32) {}

    // Intersects with each clip rectangle in turn. An empty or inverted rectangle paints nothing,
    // because the loops never start.
    void FillRect(RECT r) {
        for (const RECT& c : clip_.Rects()) {
            RECT i{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                   std::min(r.bottom, c.bottom)};
            for (int y = i.top; y < i.bottom; ++y)
                for (int x = i.left; x < i.right; ++x) Put(x, y);
        }
    }

    // A convex quadrilateral: the pixels whose centres lie inside.
    void FillQuad(const double (&px)[4], const double (&py)[4]) {
        double top = *std::min_element(py, py + 4), bottom = *std::max_element(py, py + 4);
        for (int y = static_cast<int>(std::floor(top)); y <= static_cast<int>(std::ceil(bottom));
             ++y) {
            // lo and hi start crossed over, so a row that no edge touches is recognised below by
            // lo > hi.
            double yc = y + 0.5, lo = 1e18, hi = -1e18;
            for (int e = 0; e < 4; ++e) {
                double x0 = px[e], y0 = py[e], x1 = px[(e + 1) % 4], y1 = py[(e + 1) % 4];
                // The test is half-open, so a corner shared by two edges on the same side counts
                // once; it also drops horizontal edges, which would divide by zero.
                if ((yc < std::min(y0, y1)) || (yc >= std::max(y0, y1)) || y0 == y1) continue;
                double x = x0 + (yc - y0) * (x1 - x0) / (y1 - y0);
                lo = std::min(lo, x), hi = std::max(hi, x);
            }
            if (lo > hi) continue;
            // Turns the span into whole pixels by their centres: lo = 2.3 and hi = 5.5 give 2 up
            // to but not including 5, the pixels with centres 2.5, 3.5 and 4.5.
            FillRect({static_cast<LONG>(std::ceil(lo - 0.5)), y,
                      static_cast<LONG>(std::ceil(hi - 0.5)), y + 1});
        }
    }

    // (ox, oy) is the surface position of the image's top left corner. The clip's rectangles must
    // not overlap, or a partly covered pixel would be blended twice.
    void Glyph(const GlyphImage& g, int ox, int oy) {
        RECT box{ox, oy, ox + g.width, oy + g.height};
        for (const RECT& c : clip_.Rects()) {
            RECT i{std::max(box.left, c.left), std::max(box.top, c.top),
                   std::min(box.right, c.right), std::min(box.bottom, c.bottom)};
            for (int y = i.top; y < i.bottom; ++y) {
                // Shifted back by ox so that the row is indexed with surface x: x = ox reads the
                // first coverage byte of the row.
                const uint8_t* row = g.coverage.data() + static_cast<size_t>(y - oy) * g.width - ox;
                for (int x = i.left; x < i.right; ++x) {
                    uint8_t cover = row[x];
                    // Full coverage writes the packed colour without reading the pixel below, and
                    // zero coverage leaves it alone; the edges in between are the ones that need
                    // blending.
                    if (cover == 255)
                        Put(x, y);
                    else if (cover)
                        Blend(x, y, cover);
                }
            }
        }
    }

private:
    // Does no bounds check of its own in the 32-bit case; callers pass pixels that were already
    // cut to the clip, which must itself lie within the surface.
    void Put(int x, int y) {
        if (wide_)
            std::memcpy(s_.Row(y) + 4 * x, &raw_, 4);  // 32-bit pixels are stored little-endian
        else
            s_.SetRaw(x, y, raw_);
    }

    // Mixes the three 8-bit channels separately. From 0 towards 200 at coverage 64: (12800 + 127)
    // / 255 = 50.
    void Blend(int x, int y, int cover) {
        uint32_t dst = s_.GetPixel(x, y);
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int a = dst >> shift & 0xFF, b = color_ >> shift & 0xFF;
            out |= static_cast<uint32_t>(a + ((b - a) * cover + 127) / 255) << shift;
        }
        s_.SetPixel(x, y, out);
    }

    Surface& s_;
    const Region& clip_;
    COLORREF color_;
    uint32_t raw_;
    bool wide_;
};

}  // namespace

// Hidden glyphs count too, so an expanded tab keeps its space in alignment, background and
// underline.
int Run::Width() const {
    int w = 0;
    for (int v : dx) w += v;
    return w;
}

// `advances` needs an entry for every UTF-16 unit of the text, while the run gets one glyph per
// code point.
Run MakeRun(const DcText& d, std::u16string_view text, const std::vector<int>& advances) {
    Run run;
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        char32_t ch = NextChar(text, &i);
        int adv = 0;
        // Adds up the units of a surrogate pair, since a caller's spacing may put a share on each:
        // 10 and 3 become one advance of 13.
        for (size_t k = at; k < i; ++k) adv += advances[k];
        run.glyphs.push_back(d.font->GlyphIndex(ch));
        run.dx.push_back(adv);
        run.hidden.push_back(false);
    }
    return run;
}

void DrawRun(const DcText& d, POINT ref, UINT align, UINT options, const RECT* rect,
             const Run& run) {
    const TextTarget& t = d.target;
    if (!t.surface) return;
    const RealizedFont& font = *d.font;
    const TEXTMETRICW& tm = font.Metrics();
    const int escapement = font.impl().escapement;
    // Escapement is in tenths of a degree, counter-clockwise, so 900 becomes pi / 2.
    const double angle = escapement * std::numbers::pi / 1800.0;
    // Upright text takes exact unit vectors and plain rectangles, free of any trigonometric
    // rounding.
    const bool straight = escapement == 0;
    // Baseline direction and the glyphs' up direction in device pixels (y down).
    const double ux = straight ? 1 : std::cos(angle), uy = straight ? 0 : -std::sin(angle);
    // At 900 the baseline direction is (0, -1), up the screen, and the glyphs' up is (-1, 0), to
    // the left.
    const double upx = straight ? 0 : -std::sin(angle), upy = straight ? -1 : -std::cos(angle);

    int width = run.Width();
    // TA_CENTER includes the TA_RIGHT bit, so the full mask has to be compared first. `along` is
    // where the run starts relative to the reference point: a width of 25 gives -12 centred and
    // -25 right-aligned.
    double along = (align & TA_CENTER) == TA_CENTER ? -(width / 2)
                   : (align & TA_RIGHT)             ? -width
                                                    : 0;
    // TA_BASELINE likewise includes TA_BOTTOM. `above` is the height of the reference point over
    // the baseline; with top alignment and an ascent of 12, the baseline of upright text lands 12
    // pixels below the point.
    double above = (align & TA_BASELINE) == TA_BASELINE ? 0
                   : (align & TA_BOTTOM)                ? -tm.tmDescent
                                                        : tm.tmAscent;
    // Pen start in surface pixels.
    double ox = ref.x + t.origin.x + ux * along - upx * above;
    double oy = ref.y + t.origin.y + uy * along - upy * above;

    // A copy, so that ETO_CLIPPED narrows this call and leaves the target's clip as it was.
    Region clip = t.clip;
    RECT surfaceRect{};
    if (rect) {
        // A mapping that flips an axis delivers the corners swapped, so they are sorted before
        // use.
        surfaceRect = {std::min(rect->left, rect->right) + t.origin.x,
                       std::min(rect->top, rect->bottom) + t.origin.y,
                       std::max(rect->left, rect->right) + t.origin.x,
                       std::max(rect->top, rect->bottom) + t.origin.y};
    }
    if (rect && (options & ETO_CLIPPED)) clip = clip.Intersect(Region(surfaceRect));

    // Glyph images first: the engine's lock is never held with the surface's.
    std::vector<std::shared_ptr<const GlyphImage>> images(run.glyphs.size());
    {
        // ImageLocked expects this lock to be held. The shared pointers keep the images alive
        // after it is released; hidden glyphs keep a null entry, which the drawing loop skips.
        std::lock_guard guard(Lock());
        for (size_t i = 0; i < run.glyphs.size(); ++i)
            if (!run.hidden[i]) images[i] = font.impl().ImageLocked(run.glyphs[i]);
    }

    // The quadrilateral between two offsets along the baseline and two heights above it.
    auto quad = [&](double a0, double a1, double h0, double h1, double(&qx)[4], double(&qy)[4]) {
        // Corners go round the outline, because FillQuad joins each one to the next; a crosswise
        // order would give a bow tie.
        const double as[4] = {a0, a1, a1, a0}, hs[4] = {h1, h1, h0, h0};
        for (int k = 0; k < 4; ++k) {
            qx[k] = ox + ux * as[k] + upx * hs[k];
            qy[k] = oy + uy * as[k] + upy * hs[k];
        }
    };
    // h0 is the lower height and h1 the upper one, both measured from the baseline, so h1 gives
    // the smaller y.
    auto fill = [&](Painter& p, double a0, double a1, double h0, double h1) {
        if (straight) {
            p.FillRect({static_cast<LONG>(std::lround(ox + a0)),
                        static_cast<LONG>(std::lround(oy - h1)),
                        static_cast<LONG>(std::lround(ox + a1)),
                        static_cast<LONG>(std::lround(oy - h0))});
        } else {
            double qx[4], qy[4];
            quad(a0, a1, h0, h1, qx, qy);
            p.FillQuad(qx, qy);
        }
    };

    Surface& s = *t.surface;
    std::lock_guard surfaceGuard(s.Lock());
    // Comes before the exit for empty runs, so a call without text can still fill a rectangle. It
    // does not depend on the background mode.
    if (rect && (options & ETO_OPAQUE)) {
        Painter bk(s, t.clip, t.bkColor);
        bk.FillRect(surfaceRect);
    }
    if (run.glyphs.empty()) {
        s.Touch();
        return;
    }
    // The cell spans the whole run from descent to ascent and must precede the glyphs, or it would
    // cover them.
    if (t.bkMode == kOpaque) {
        Painter bk(s, clip, t.bkColor);
        fill(bk, 0, width, -tm.tmDescent, tm.tmAscent);
    }
    Painter ink(s, clip, t.textColor);
    double penA = 0, penY = 0;  // along the baseline; ETO_PDY moves add straight down
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        if (images[i] && images[i]->width > 0) {
            // Each position is rounded afresh from the exact pen, so rounding errors do not build
            // up along slanted text.
            int gx = static_cast<int>(std::lround(ox + ux * penA));
            int gy = static_cast<int>(std::lround(oy + uy * penA + penY));
            // `left` and `top` are the image's offsets from the pen; `top` counts upwards from the
            // baseline and is therefore subtracted.
            ink.Glyph(*images[i], gx + images[i]->left, gy - images[i]->top);
        }
        // The pen also moves past glyphs that were not drawn, which is how a hidden tab leaves its
        // gap.
        penA += run.dx[i];
        if (!run.dy.empty()) penY += run.dy[i];
    }
    // `top` is the height of the bar's upper edge over the baseline, and thickness grows
    // downwards. With the baseline at y = 100, position -2 and thickness 1 fill just row 102.
    auto bar = [&](int a0, int a1, int top, int thick) { fill(ink, a0, a1, top - thick, top); };
    if (tm.tmUnderlined) bar(0, width, font.UnderlinePosition(), font.UnderlineThickness());
    if (tm.tmStruckOut) bar(0, width, font.StrikeoutPosition(), font.StrikeoutThickness());
    for (auto [a0, a1] : run.underlines)
        bar(a0, a1, font.UnderlinePosition(), font.UnderlineThickness());
    s.Touch();
}

namespace {

// Advances for lpDx given in logical units, as device pixels without drift: each glyph ends where
// the running logical total lands.
std::vector<int> DeviceSteps(const INT* dx, size_t n, size_t stride, size_t offset, double scale) {
    // Example: 3, 3, 3 at scale 1.5 run to 4.5, 9 and 13.5, rounded to 5, 9 and 14, so the steps
    // are 5, 4, 5. Rounding each alone would give 15 in total. `stride` and `offset` pick one half
    // of interleaved x and y entries, and a negative scale turns the direction round.
    std::vector<int> out(n);
    long long total = 0;
    int previous = 0;
    for (size_t i = 0; i < n; ++i) {
        total += dx[i * stride + offset];
        int at = scale == 1 ? static_cast<int>(total)
                            : static_cast<int>(std::llround(total * scale));
        out[i] = at - previous;
        previous = at;
    }
    return out;
}

BOOL ExtTextOutWide(const DcText& d, int x, int y, UINT options, const RECT* lprect,
                    std::u16string_view text, const std::vector<int>* dxWide,
                    const std::vector<int>* dyWide) {
    const TextTarget& t = d.target;
    // With TA_UPDATECP the DC's current position replaces the caller's x and y.
    POINT logical = (t.textAlign & TA_UPDATECP) ? t.currentPosition : POINT{x, y};
    POINT ref = LogicalToDevice(d.dc, logical);
    RECT deviceRect{};
    if (lprect) {
        // The corners are mapped one by one and may come out swapped; DrawRun puts them in order.
        POINT a = LogicalToDevice(d.dc, {lprect->left, lprect->top});
        POINT b = LogicalToDevice(d.dc, {lprect->right, lprect->bottom});
        deviceRect = {a.x, a.y, b.x, b.y};
    }
    Run run;
    // The units are glyph numbers already: no cmap lookup and no pairing of surrogates. Without
    // given spacing, each gets its own advance plus the character extra.
    if (options & ETO_GLYPH_INDEX) {
        for (size_t i = 0; i < text.size(); ++i) {
            run.glyphs.push_back(text[i]);
            run.dx.push_back(dxWide ? (*dxWide)[i] : d.font->Glyph(text[i]).advance + d.charExtra);
            run.hidden.push_back(false);
        }
    } else {
        // Spacing from the caller replaces the computed advances altogether, so character extra
        // and justification are not added to it.
        run = MakeRun(d, text, dxWide ? *dxWide : Advances(d, text));
    }
    if (dyWide) {
        // Vertical moves per glyph: the units of a surrogate pair add up like their advances.
        for (size_t i = 0, g = 0; i < text.size() && g < run.glyphs.size(); ++g) {
            size_t at = i;
            if (!(options & ETO_GLYPH_INDEX))
                NextChar(text, &i);
            else
                ++i;
            int v = 0;
            for (size_t k = at; k < i; ++k) v += (*dyWide)[k];
            run.dy.push_back(v);
        }
    }
    DrawRun(d, ref, t.textAlign, options, lprect ? &deviceRect : nullptr, run);
    if (t.textAlign & TA_UPDATECP) {
        int width = run.Width();
        // The position moves to where the next piece would join on: forward by the width for left
        // alignment, back by it for right alignment, and not at all when centred.
        int move = (t.textAlign & TA_CENTER) == TA_CENTER ? 0
                   : (t.textAlign & TA_RIGHT)             ? -width
                                                          : width;
        double angle = d.font->impl().escapement * std::numbers::pi / 1800.0;
        // Follows the slanted baseline; y is subtracted because device y grows downwards while the
        // angle turns counter-clockwise.
        POINT end{ref.x + static_cast<LONG>(std::lround(move * std::cos(angle))),
                  ref.y - static_cast<LONG>(std::lround(move * std::sin(angle)))};
        SetCurrentPosition(d.dc, DeviceToLogical(d.dc, end));
    }
    return TRUE;
}

// Tab stops in device pixels: a list, one repeating width, or eight average characters.
struct TabStops {
    // Distances from `origin`, tried in the order given.
    std::vector<int> stops;
    int every = 0;
    int origin = 0;
    // The result lies beyond x, so a tab always advances. With every = 64 and origin = 10, x = 80
    // gives rel = 70 and the stop 10 + 2 * 64 = 138; an x exactly on a stop moves to the following
    // one. Left of the origin, the origin itself is the stop.
    int Next(int x) const {
        for (int s : stops)
            if (origin + s > x) return origin + s;
        int step = every > 0 ? every : 1;
        int rel = x - origin;
        return origin + (rel < 0 ? 0 : (rel / step + 1) * step);
    }
};

TabStops MakeTabStops(const DcText& d, int n, const INT* positions, int origin) {
    TabStops tabs;
    tabs.origin = LogicalToDevice(d.dc, {origin, 0}).x;
    // The default width, which also serves once the text has run past the last stop of a list.
    tabs.every = 8 * d.font->Metrics().tmAveCharWidth;
    // A single positive entry is a repeating width; a single zero or negative one leaves the
    // default in place.
    if (n == 1 && positions && positions[0] > 0) {
        tabs.every = d.DeviceX(positions[0]);
    } else if (n > 1 && positions) {
        // Negative positions count by their magnitude.
        for (int i = 0; i < n; ++i) tabs.stops.push_back(d.DeviceX(std::abs(positions[i])));
    }
    // Next divides by this width, and scaling can round a small one down to 0.
    if (tabs.every <= 0) tabs.every = 1;
    return tabs;
}

// A text with tabs: device advances, the tab characters hidden. start: device x of the text.
Run TabbedRun(const DcText& d, std::u16string_view text, const TabStops& tabs, int start) {
    std::vector<int> adv = Advances(d, text);
    int x = start;
    for (size_t i = 0; i < text.size(); ++i) {
        // A tab's advance depends on everything before it, so x is carried along from the text's
        // device start.
        if (text[i] == u'\t') adv[i] = tabs.Next(x) - x;
        x += adv[i];
    }
    Run run = MakeRun(d, text, adv);
    // `hidden` is per glyph and the text per UTF-16 unit, so the two indexes move separately.
    // Without this the font's glyph for the tab character would be drawn.
    size_t g = 0;
    for (size_t i = 0; i < text.size(); ++g) {
        bool tab = text[i] == u'\t';
        NextChar(text, &i);
        run.hidden[g] = tab;
    }
    return run;
}

LONG TabbedOut(const DcText& d, int x, int y, std::u16string_view text, int n, const INT* positions,
               int origin, bool draw) {
    const TextTarget& t = d.target;
    POINT logical = draw && (t.textAlign & TA_UPDATECP) ? t.currentPosition : POINT{x, y};
    POINT ref = LogicalToDevice(d.dc, logical);
    TabStops tabs = MakeTabStops(d, n, positions, origin);
    // When measuring there is no real start point, so the text is taken to begin at the tab
    // origin.
    Run run = TabbedRun(d, text, tabs, draw ? ref.x : tabs.origin);
    int width = run.Width();
    if (draw) {
        DrawRun(d, ref, t.textAlign & ~TA_UPDATECP, 0, nullptr, run);
        if (t.textAlign & TA_UPDATECP)
            SetCurrentPosition(d.dc, DeviceToLogical(d.dc, {ref.x + width, ref.y}));
    }
    // Logical width in the low word and height in the high word, 16 bits each: 300 by 16 is
    // 0x0010012C.
    return MAKELONG(d.LogicalX(width), d.LogicalY(d.font->Metrics().tmHeight));
}

}  // namespace
}  // namespace plat::gdi::text

using namespace plat::gdi;
using plat::gdi::text::DcText;

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                        UINT c, const INT* lpDx) {
    DcText d;
    if (!text::PrepareDc(hdc, &d)) return FALSE;
    // A null string counts as no text, and the call can still fill the opaque rectangle.
    if (!lpString) c = 0;
    std::u16string_view str(lpString ? lpString : u"", c);
    std::vector<int> dx, dy;
    if (lpDx && c) {
        // With ETO_PDY, lpDx holds an x and a y entry for each unit, so it must have 2 * c values.
        size_t stride = options & ETO_PDY ? 2 : 1;
        dx = text::DeviceSteps(lpDx, c, stride, 0, d.sx);
        // The direction is probed over 1000 units because a single one could round to the same
        // device y under a small scale.
        if (stride == 2) {
            // Vertical moves go the way the mapping turns logical y.
            bool down = LogicalToDevice(hdc, {0, 1000}).y >= LogicalToDevice(hdc, {0, 0}).y;
            dy = text::DeviceSteps(lpDx, c, 2, 1, down ? d.sy : -d.sy);
        }
    }
    return text::ExtTextOutWide(d, x, y, options, lprect, str, dx.empty() ? nullptr : &dx,
                                dy.empty() ? nullptr : &dy);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                        UINT c, const INT* lpDx) {
    DcText d;
    if (!text::PrepareDc(hdc, &d)) return FALSE;
    if (!lpString) c = 0;
    if (options & ETO_GLYPH_INDEX) {
        std::u16string glyphs(lpString, lpString + c);
        return ExtTextOutW(hdc, x, y, options, lprect, glyphs.c_str(), c, lpDx);
    }
    std::vector<int> charOfByte;
    std::u16string wide = d.Wide(lpString ? lpString : "", static_cast<int>(c), &charOfByte);
    std::vector<int> dx, dy;
    if (lpDx && c) {
        // One entry per byte: a double-byte character advances by both of its entries.
        size_t stride = options & ETO_PDY ? 2 : 1;
        // The sums stay in logical units; ExtTextOutW scales them. A double-byte character with
        // entries 8 and 8 ends up with 16 on its one unit.
        std::vector<INT> sum(wide.size() * stride, 0);
        for (UINT i = 0; i < c; ++i)
            for (size_t k = 0; k < stride; ++k)
                sum[charOfByte[i] * stride + k] += lpDx[i * stride + k];
        return ExtTextOutW(hdc, x, y, options, lprect, wide.c_str(), static_cast<UINT>(wide.size()),
                           sum.data());
    }
    // Without spacing the DC prepared above is used directly, sparing a second PrepareDc.
    return text::ExtTextOutWide(d, x, y, options, lprect, wide, nullptr, nullptr);
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    // Checked before the cast to unsigned, where -1 would become a length of over four billion. It
    // does not stand for a null-terminated string here.
    if (c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    if (c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

LONG WINAPI TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int chCount, int nTabPositions,
                           const INT* lpnTabStopPositions, int nTabOrigin) {
    DcText d;
    // A null string is accepted only with a count of zero.
    if (!text::PrepareDc(hdc, &d) || chCount < 0 || (!lpString && chCount)) return 0;
    return text::TabbedOut(d, x, y, std::u16string_view(lpString ? lpString : u"", chCount),
                           nTabPositions, lpnTabStopPositions, nTabOrigin, true);
}

LONG WINAPI TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                           const INT* lpnTabStopPositions, int nTabOrigin) {
    DcText d;
    if (!text::PrepareDc(hdc, &d) || chCount < 0 || (!lpString && chCount)) return 0;
    // chCount is in bytes here; tabs are expanded after the conversion to UTF-16.
    return text::TabbedOut(d, x, y, d.Wide(lpString ? lpString : "", chCount), nTabPositions,
                           lpnTabStopPositions, nTabOrigin, true);
}

DWORD WINAPI GetTabbedTextExtentW(HDC hdc, LPCWSTR lpString, int chCount, int nTabPositions,
                                  const INT* lpnTabStopPositions) {
    DcText d;
    if (!text::PrepareDc(hdc, &d) || chCount < 0 || (!lpString && chCount)) return 0;
    // Measures from x = 0 with a tab origin of 0, and neither draws nor moves the current
    // position.
    return static_cast<DWORD>(
            text::TabbedOut(d, 0, 0, std::u16string_view(lpString ? lpString : u"", chCount),
                            nTabPositions, lpnTabStopPositions, 0, false));
}

DWORD WINAPI GetTabbedTextExtentA(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                  const INT* lpnTabStopPositions) {
    DcText d;
    if (!text::PrepareDc(hdc, &d) || chCount < 0 || (!lpString && chCount)) return 0;
    return static_cast<DWORD>(text::TabbedOut(d, 0, 0, d.Wide(lpString ? lpString : "", chCount),
                                              nTabPositions, lpnTabStopPositions, 0, false));
}

// Dimmed text: the string (or what the callback draws) in grey. The callback draws straight into
// the DC rather than into a separate bitmap that is then dithered.
BOOL WINAPI GrayStringA(HDC hDC, HBRUSH hBrush, GRAYSTRINGPROC lpOutputFunc, LPARAM lpData,
                        int nCount, int X, int Y, int nWidth, int nHeight) {
    DcText d;
    if (!text::PrepareDc(hDC, &d)) return FALSE;
    if (lpOutputFunc) return lpOutputFunc(hDC, lpData, nCount);
    const char* s = reinterpret_cast<const char*>(lpData);
    if (!s) return FALSE;
    // A count of zero or less means the string is null-terminated and its length is taken from it.
    int n = nCount > 0 ? nCount : static_cast<int>(strlen(s));
    std::u16string wide = d.Wide(s, n);
    // Changes this call's own copy of the drawing state, so the DC keeps its colour and background
    // mode.
    d.target.textColor = RGB(128, 128, 128);
    d.target.bkMode = 1;
    POINT ref = LogicalToDevice(hDC, {X, Y});
    // Fixed top left alignment: the DC's text alignment is not applied, and the current position
    // is neither used nor moved.
    text::DrawRun(d, ref, TA_LEFT | TA_TOP, 0, nullptr,
                  text::MakeRun(d, wide, text::Advances(d, wide)));
    return TRUE;
}
