// The window manager's drawing helpers over the drawing layer: 3-D edges, frame controls (caption
// buttons, scroll arrows, check boxes, radio buttons, menu marks) drawn as fixed pixel glyphs so
// that screenshots are exact, and the scroll bars.
#include "UserInternal.h"

namespace plat::user {
namespace {

// Fills from l, t up to but not including r, b; an empty or inverted area draws nothing. The
// colour is a COLOR_ index passed in place of a brush, and FillRect expects that as index + 1, so
// that index 0 (COLOR_SCROLLBAR) is not mistaken for a null brush.
void Fill(HDC dc, int l, int t, int r, int b, int color) {
    if (r <= l || b <= t)
        return;
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(color + 1)));
}

// One ring of an edge: top and left in one colour, then bottom and right in the other (they own
// the corners they share).
void Ring(HDC dc, RECT& r, UINT sides, int tl, int br) {
    if (sides & BF_TOP)
        Fill(dc, r.left, r.top, r.right, r.top + 1, tl);
    if (sides & BF_LEFT)
        Fill(dc, r.left, r.top, r.left + 1, r.bottom, tl);
    if (sides & BF_BOTTOM)
        Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
    if (sides & BF_RIGHT)
        Fill(dc, r.right - 1, r.top, r.right, r.bottom, br);
    // The rectangle shrinks only after all four sides are drawn, and only on the sides asked for,
    // so that the next ring or the middle fits exactly inside.
    if (sides & BF_TOP)
        r.top++;
    if (sides & BF_LEFT)
        r.left++;
    if (sides & BF_BOTTOM)
        r.bottom--;
    if (sides & BF_RIGHT)
        r.right--;
}

// Draws a glyph given as rows of characters; each letter picks a colour from the map, '.' is left.
void Glyph(HDC dc, int x, int y, std::initializer_list<const char*> rows,
           std::initializer_list<std::pair<char, int>> colors) {
    int row = 0;
    for (const char* line : rows) {
        for (int col = 0; line[col]; ++col) {
            char c = line[col];
            if (c == '.')
                continue;
            // A letter missing from the map draws nothing, just like a dot.
            for (auto& [key, color] : colors)
                if (key == c) {
                    // Runs of one colour go as one rectangle.
                    int end = col;
                    // The terminator differs from c and ends the run at the end of the line. In
                    // ".##." the run starts at column 1 and end stops at 2, so one rectangle
                    // covers columns 1 and 2; the loop then goes on from column 3.
                    while (line[end + 1] == c)
                        ++end;
                    Fill(dc, x + col, y + row, x + end + 1, y + row + 1, color);
                    col = end;
                    break;
                }
        }
        ++row;
    }
}

// Rows may differ in length, so the widest one counts.
int GlyphWidth(std::initializer_list<const char*> rows) {
    int w = 0;
    for (const char* r : rows)
        w = std::max<int>(w, static_cast<int>(std::char_traits<char>::length(r)));
    return w;
}

// Draws a caption or arrow glyph centred, greyed with an etched copy when inactive.
void CenteredGlyph(HDC dc, const RECT& r, std::initializer_list<const char*> rows, bool inactive,
                   bool pushed, int color = COLOR_BTNTEXT) {
    int w = GlyphWidth(rows), h = static_cast<int>(rows.size());
    // Centring rounds towards the top left: a glyph 8 wide in a button 16 wide starts 4 in, or 5
    // when pushed, as the face seems to move down and right by a pixel.
    int x = r.left + (Width(r) - w) / 2 + (pushed ? 1 : 0);
    int y = r.top + (Height(r) - h) / 2 + (pushed ? 1 : 0);
    if (inactive) {
        // The light copy goes first, one pixel down and right, and the dark one over it; the other
        // order would let the highlight cover the glyph. Only '#' is mapped here, so rows for this
        // helper use no other letter.
        Glyph(dc, x + 1, y + 1, rows, {{'#', COLOR_3DHILIGHT}});
        Glyph(dc, x, y, rows, {{'#', COLOR_3DSHADOW}});
    } else {
        Glyph(dc, x, y, rows, {{'#', color}});
    }
}

void Arrow(HDC dc, const RECT& r, int direction, bool inactive, bool pushed) {
    // direction: 0 up, 1 down, 2 left, 3 right. The triangle grows with the button.
    int size = std::max(2, (std::min(Width(r), Height(r)) - 4) / 3);
    // The triangle is len deep and 2 * size - 1 wide at its base, an odd number so that the tip is
    // one pixel. A 16 by 16 button gives size (16 - 4) / 3 = 4, hence 4 deep and 7 wide.
    int len = size, span = 2 * size - 1;
    int w = (direction < 2) ? span : len, h = (direction < 2) ? len : span;
    int x0 = r.left + (Width(r) - w) / 2 + (pushed ? 1 : 0);
    int y0 = r.top + (Height(r) - h) / 2 + (pushed ? 1 : 0);
    auto draw = [&](int ox, int oy, int color) {
        for (int i = 0; i < len; ++i) {
            int half = i;  // rows widen away from the tip
            switch (direction) {
            case 0:
                // Row i covers 2 * i + 1 pixels around column size - 1. With size 4, row 0 fills
                // column 3 only and row 3 fills columns 0 to 6.
                Fill(dc, ox + size - 1 - half, oy + i, ox + size + half, oy + i + 1, color);
                break;
            case 1:
                // The same rows in reverse: len - 1 - i makes the first row the widest and the
                // last one the tip.
                Fill(dc, ox + size - 1 - (len - 1 - i), oy + i, ox + size + (len - 1 - i),
                     oy + i + 1, color);
                break;
            case 2:
                // Left and right repeat the two cases above with the axes exchanged, drawing
                // columns in place of rows.
                Fill(dc, ox + i, oy + size - 1 - half, ox + i + 1, oy + size + half, color);
                break;
            case 3:
                Fill(dc, ox + i, oy + size - 1 - (len - 1 - i), ox + i + 1,
                     oy + size + (len - 1 - i), color);
                break;
            }
        }
    };
    if (inactive) {
        draw(x0 + 1, y0 + 1, COLOR_3DHILIGHT);
        draw(x0, y0, COLOR_3DSHADOW);
    } else {
        draw(x0, y0, COLOR_BTNTEXT);
    }
}

// The caller's rectangle changes only when DFCS_ADJUSTRECT is set, and then it becomes the area
// inside the edges.
void ButtonFace(HDC dc, RECT& r, UINT state) {
    bool pushed = state & DFCS_PUSHED;
    UINT flags = BF_RECT | BF_MIDDLE | BF_SOFT;
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    if (state & DFCS_MONO)
        flags |= BF_MONO;
    RECT face = r;
    DrawEdge(dc, &face, pushed ? EDGE_SUNKEN : EDGE_RAISED, flags | BF_ADJUST);
    if (state & DFCS_ADJUSTRECT)
        r = face;
}

void CheckBox(HDC dc, const RECT& r, UINT state) {
    int size = 13;
    RECT box{r.left, r.top + (Height(r) - size) / 2, r.left + size,
             r.top + (Height(r) - size) / 2 + size};
    // The box is centred vertically in any case, but horizontally only when there is room to spare
    // and the caller has not asked for an adjusted rectangle; otherwise it stays at the left.
    if (Width(r) > size && !(state & DFCS_ADJUSTRECT))
        box = OffsetR(box, (Width(r) - size) / 2, 0);
    // The frame shrinks this by 1 pixel on each side when flat and by 2 when sunken, leaving 11 or
    // 9 of the 13 pixels. The 7-pixel tick, drawn one pixel in, is exactly centred in the sunken
    // box.
    RECT inner = box;
    if (state & DFCS_FLAT) {
        Ring(dc, inner, BF_RECT, COLOR_3DSHADOW, COLOR_3DSHADOW);
    } else {
        DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    // A box being pressed shows the same grey inside as a disabled one; only the colour of the
    // tick tells them apart.
    bool greyed = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
    Fill(dc, inner.left, inner.top, inner.right, inner.bottom,
         greyed ? COLOR_3DFACE : COLOR_WINDOW);
    if (state & DFCS_CHECKED) {
        // Disabled takes precedence over the three-state grey.
        int color = (state & DFCS_INACTIVE)       ? COLOR_GRAYTEXT
                    : (state & DFCS_BUTTON3STATE) ? COLOR_3DSHADOW
                                                  : COLOR_WINDOWTEXT;
        Glyph(dc, inner.left + 1, inner.top + 1,
              {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."},
              {{'#', color}});
    }
}

void Radio(HDC dc, const RECT& r, UINT state) {
    int size = 12;
    int x = r.left + (Width(r) - size) / 2, y = r.top + (Height(r) - size) / 2;
    // The mask is a bare silhouette and ignores the pushed, checked and inactive states.
    if (state & DFCS_BUTTONRADIOMASK) {
        // The mask: black where the button is.
        Glyph(dc, x, y,
              {"....####....", "..########..", ".##########.", ".##########.", "############",
               "############", "############", "############", ".##########.", ".##########.",
               "..########..", "....####...."},
              {{'#', COLOR_WINDOWFRAME}});
        return;
    }
    bool greyed = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
    int inside = greyed ? COLOR_3DFACE : COLOR_WINDOW;
    // The letters shade the circle as if lit from the top left: S and K are its dark upper rim, L
    // and H its light lower rim, which makes it look sunken. Only W, the inside, changes with the
    // state.
    Glyph(dc, x, y,
          {"....SSSS....", "..SSKKKKSS..", ".SKKWWWWKKH.", ".SKWWWWWWLH.", "SKWWWWWWWWLH",
           "SKWWWWWWWWLH", "SKWWWWWWWWLH", "SKWWWWWWWWLH", ".SLWWWWWWLH.", ".SLLWWWWLLH.",
           "..HHLLLLHH..", "....HHHH...."},
          {{'S', COLOR_3DSHADOW},
           {'K', COLOR_3DDKSHADOW},
           {'H', COLOR_3DHILIGHT},
           {'L', COLOR_3DLIGHT},
           {'W', inside}});
    if (state & DFCS_CHECKED) {
        int color = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
        // The 4-pixel dot is placed 4 in from the 12-pixel circle's corner, leaving 4 on each
        // side.
        Glyph(dc, x + 4, y + 4, {".##.", "####", "####", ".##."}, {{'#', color}});
    }
}

}  // namespace

// Computes where the thumb lies, as an offset from the bar's own top or left end rather than in
// the coordinates of rect. Painting and hit testing both use it, so what is drawn and what is
// clicked agree. A length of 0 means that there is no thumb.
void ScrollBarThumb(const RECT& rect, bool vertical, const SCROLLINFO& info, int* start,
                    int* length) {
    int len = vertical ? Height(rect) : Width(rect);
    int thick = vertical ? Width(rect) : Height(rect);
    // The arrows are square unless the bar is too short, in which case they share it. A bar 16
    // thick and 20 long has two arrows of 10 and no track.
    int arrow = std::min(thick, len / 2);
    int track = len - 2 * arrow;
    // Computed in 64 bits, because nMin and nMax at opposite ends of the int range would overflow.
    long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    *start = arrow;
    *length = 0;
    // No thumb when the track is shorter than the smallest one (8), when the range is empty, or
    // when a page shows the whole range.
    if (track < 8 || range <= 0 || (info.nPage && static_cast<long long>(info.nPage) >= range))
        return;
    // With a page the thumb is proportional: a bar 16 by 200 has a track of 168, and a page of 25
    // in the range 0 to 99 gives 168 * 25 / 100 = 42. Without a page it has the system's fixed
    // size.
    int thumb = info.nPage ? static_cast<int>(std::max<long long>(
                                 track * static_cast<long long>(info.nPage) / range, 8))
                           : std::min(Metric(vertical ? SM_CYVTHUMB : SM_CXHTHUMB), track);
    thumb = std::min(thumb, track);
    // The last position still shows a full page, so it falls short of nMax by the page less one:
    // 99 - 24 = 75 in the same example. Without a page it is nMax itself.
    long long maxPos = info.nMax - std::max<long long>(static_cast<long long>(info.nPage) - 1, 0);
    // An out-of-range position is pulled in. The upper bound is held at nMin or above because
    // std::clamp requires ordered bounds.
    long long pos =
        std::clamp<long long>(info.nPos, info.nMin, std::max<long long>(maxPos, info.nMin));
    // A range with a single position has a span of 0, and the test below avoids dividing by it. In
    // the example, position 30 gives 16 + 30 * 126 / 75 = 66, and position 75 gives 142, where the
    // thumb ends at 184, right at the lower arrow.
    long long span = maxPos - info.nMin;
    *start = arrow + (span > 0 ? static_cast<int>((pos - info.nMin) * (track - thumb) / span) : 0);
    *length = thumb;
}

// Sorts a point into the parts of the bar, with the right and bottom edges outside. The arrow size
// must be worked out as in DrawScrollBar, or clicks would miss what is shown.
ScrollPart ScrollBarHitTest(const RECT& rect, bool vertical, const SCROLLINFO& info, POINT p) {
    if (p.x < rect.left || p.x >= rect.right || p.y < rect.top || p.y >= rect.bottom)
        return ScrollPart::None;
    int len = vertical ? Height(rect) : Width(rect);
    int thick = vertical ? Width(rect) : Height(rect);
    int arrow = std::min(thick, len / 2);
    int at = vertical ? p.y - rect.top : p.x - rect.left;
    // The arrows are tested before the thumb is computed, so they are still reported on a bar that
    // has no thumb.
    if (at < arrow)
        return ScrollPart::LineUp;
    if (at >= len - arrow)
        return ScrollPart::LineDown;
    int start, length;
    ScrollBarThumb(rect, vertical, info, &start, &length);
    if (!length)
        return ScrollPart::None;
    // With a thumb from 66 to 108 on a bar of 200, an offset of 50 is PageUp, 70 is Thumb and 120
    // is PageDown.
    if (at < start)
        return ScrollPart::PageUp;
    if (at >= start + length)
        return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

// Draws the arrows first, then the track, then the pressed page area, and the thumb last. pressed
// names the part held down, and anything but an arrow or a page area changes nothing in the
// picture.
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SCROLLINFO& info, bool enabled,
                   ScrollPart pressed) {
    int len = vertical ? Height(rect) : Width(rect);
    int thick = vertical ? Width(rect) : Height(rect);
    int arrow = std::min(thick, len / 2);
    RECT a1 = vertical ? RECT{rect.left, rect.top, rect.right, rect.top + arrow}
                       : RECT{rect.left, rect.top, rect.left + arrow, rect.bottom};
    RECT a2 = vertical ? RECT{rect.left, rect.bottom - arrow, rect.right, rect.bottom}
                       : RECT{rect.right - arrow, rect.top, rect.right, rect.bottom};
    UINT dis = enabled ? 0 : DFCS_INACTIVE;
    // A pressed arrow is pushed and flat together: its edge becomes a plain shadow line instead of
    // a sunken one, and the triangle moves by a pixel.
    DrawFrameControl(dc, &a1, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | dis |
                         (pressed == ScrollPart::LineUp ? DFCS_PUSHED | DFCS_FLAT : 0));
    DrawFrameControl(dc, &a2, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | dis |
                         (pressed == ScrollPart::LineDown ? DFCS_PUSHED | DFCS_FLAT : 0));
    RECT track = vertical ? RECT{rect.left, a1.bottom, rect.right, a2.top}
                          : RECT{a1.right, rect.top, a2.left, rect.bottom};
    // On a short bar the two arrows meet and nothing is left between them.
    if (EmptyRect(track))
        return;
    Fill(dc, track.left, track.top, track.right, track.bottom, COLOR_SCROLLBAR);
    int start, length;
    ScrollBarThumb(rect, vertical, info, &start, &length);
    // A disabled bar, or one with nothing to scroll, shows a bare track.
    if (!enabled || !length)
        return;
    // Turns offsets along the bar, as ScrollBarThumb gives them, into a rectangle across its full
    // thickness.
    auto along = [&](int from, int to) {
        return vertical ? RECT{rect.left, rect.top + from, rect.right, rect.top + to}
                        : RECT{rect.left + from, rect.top, rect.left + to, rect.bottom};
    };
    // While a page area is held down, the track between the arrow and the thumb on that side is
    // darkened.
    if (pressed == ScrollPart::PageUp) {
        RECT p = along(arrow, start);
        Fill(dc, p.left, p.top, p.right, p.bottom, COLOR_3DDKSHADOW);
    } else if (pressed == ScrollPart::PageDown) {
        RECT p = along(start + length, len - arrow);
        Fill(dc, p.left, p.top, p.right, p.bottom, COLOR_3DDKSHADOW);
    }
    RECT thumb = along(start, start + length);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
}

}  // namespace plat::user

using namespace plat::user;

BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    if (!rect)
        return FALSE;
    RECT r = *rect;
    // -1 means that no ring is drawn; it cannot be mistaken for a colour, since the COLOR_ indexes
    // start at 0.
    int outerTL = -1, outerBR = -1, innerTL = -1, innerBR = -1;
    // Mono takes precedence over flat, and both ignore whether the edge is raised or sunken.
    if (flags & BF_MONO) {
        if (edge & BDR_OUTER)
            outerTL = outerBR = COLOR_WINDOWFRAME;
        if (edge & BDR_INNER)
            innerTL = innerBR = COLOR_WINDOW;
    } else if (flags & BF_FLAT) {
        if (edge & BDR_OUTER)
            outerTL = outerBR = COLOR_3DSHADOW;
        if (edge & BDR_INNER)
            innerTL = innerBR = COLOR_3DFACE;
    } else {
        // The soft style exchanges the two shades on the top and left, so a raised soft edge has
        // its brightest line outermost. The bottom and right colours stay the same.
        bool soft = flags & BF_SOFT;
        if (edge & BDR_RAISEDOUTER)
            outerTL = soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, outerBR = COLOR_3DDKSHADOW;
        else if (edge & BDR_SUNKENOUTER)
            outerTL = soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, outerBR = COLOR_3DHILIGHT;
        if (edge & BDR_RAISEDINNER)
            innerTL = soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, innerBR = COLOR_3DSHADOW;
        else if (edge & BDR_SUNKENINNER)
            innerTL = soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, innerBR = COLOR_3DLIGHT;
    }
    if (flags & BF_DIAGONAL) {
        // A diagonal line of the outer colour across the rectangle.
        int color = outerBR >= 0 ? outerBR : innerBR;
        int n = std::min(Width(r), Height(r));
        for (int i = 0; i < n && color >= 0; ++i) {
            bool up = (flags & BF_DIAGONAL_ENDTOPRIGHT) == BF_DIAGONAL_ENDTOPRIGHT ||
                      (flags & BF_DIAGONAL_ENDTOPLEFT) == BF_DIAGONAL_ENDTOPLEFT;
            int x = r.left + i, y = up ? r.bottom - 1 - i : r.top + i;
            RECT px{x, y, x + 1, y + 1};
            FillRect(dc, &px, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(color + 1)));
        }
        return TRUE;
    }
    // Sides left out are neither drawn nor taken off the rectangle.
    UINT sides = flags & BF_RECT;
    // The outer ring shrinks r, so the inner one lands just inside it. For EDGE_RAISED on all
    // sides, a rectangle from 0 to 20 ends up from 2 to 18, which is what BF_MIDDLE fills and
    // BF_ADJUST hands back.
    if (outerTL >= 0)
        Ring(dc, r, sides, outerTL, outerBR);
    if (innerTL >= 0)
        Ring(dc, r, sides, innerTL, innerBR);
    if (flags & BF_MIDDLE)
        Fill(dc, r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

// Draws one standard control part, chosen by type and the low bits of state. A null rectangle or
// an unknown type gives FALSE with nothing drawn.
BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
    if (!rect)
        return FALSE;
    RECT r = *rect;
    bool inactive = state & DFCS_INACTIVE;
    bool pushed = state & DFCS_PUSHED;
    switch (type) {
    case DFC_BUTTON: {
        // The low five bits hold the kind of button. DFCS_BUTTONCHECK is 0 and cannot be tested as
        // a bit, so check boxes, three-state ones included, are what remains after the other
        // tests.
        UINT kind = state & 0x1F;
        if (kind & DFCS_BUTTONPUSH) {
            UINT face = state;
            // A checked push button stays down, so it is drawn as a pushed one.
            if (state & DFCS_CHECKED)
                face |= DFCS_PUSHED;
            ButtonFace(dc, r, face);
        } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            Radio(dc, r, state);
        } else {
            CheckBox(dc, r, state);
        }
        break;
    }
    case DFC_CAPTION: {
        RECT inner = r;
        ButtonFace(dc, inner, state & ~DFCS_ADJUSTRECT);
        switch (state & 0xFF) {
        case DFCS_CAPTIONCLOSE:
            CenteredGlyph(dc, r,
                          {"##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.",
                           "##....##"},
                          inactive, pushed);
            break;
        case DFCS_CAPTIONMIN:
            // The bar belongs near the bottom, so it is centred in the lower half less 2 pixels.
            // On a button 14 high that is the band from 7 to 12, and the two rows land on 8 and 9.
            CenteredGlyph(dc, RECT{r.left, r.top + Height(r) / 2, r.right, r.bottom - 2},
                          {"######", "######"}, inactive, pushed);
            break;
        case DFCS_CAPTIONMAX:
            CenteredGlyph(dc, r,
                          {"#########", "#########", "#.......#", "#.......#", "#.......#",
                           "#.......#", "#.......#", "#.......#", "#########"},
                          inactive, pushed);
            break;
        case DFCS_CAPTIONRESTORE:
            CenteredGlyph(dc, r,
                          {"..######", "..######", "..#....#", "######.#", "######.#", "#....###",
                           "#....#..", "#....#..", "######.."},
                          inactive, pushed);
            break;
        case DFCS_CAPTIONHELP:
            CenteredGlyph(
                dc, r,
                {".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##.."},
                inactive, pushed);
            break;
        }
        if (state & DFCS_ADJUSTRECT)
            *rect = inner;
        return TRUE;
    }
    case DFC_SCROLL: {
        UINT kind = state & 0xFF;
        if (kind & (DFCS_SCROLLSIZEGRIP | DFCS_SCROLLSIZEGRIPRIGHT)) {
            Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
            int n = std::min(Width(r), Height(r));
            // Three diagonal strokes run from the bottom edge up to the right, each 4 pixels
            // shorter than the last: a grip of 16 has strokes of 14, 10 and 6. Each step is one
            // light pixel followed by two dark ones. For a very small grip d falls to 0 or below
            // and the stroke is skipped.
            for (int k = 0; k < 3; ++k) {
                int d = n - 2 - 4 * k;  // this stroke's length
                for (int i = 0; i < d; ++i) {
                    int x = r.right - 2 - d + i, y = r.bottom - 1 - i;
                    Fill(dc, x, y, x + 1, y + 1, COLOR_3DHILIGHT);
                    Fill(dc, x + 1, y, std::min<int>(x + 3, r.right), y + 1, COLOR_3DSHADOW);
                }
            }
            break;
        }
        RECT face = r;
        ButtonFace(dc, face, state & ~DFCS_ADJUSTRECT);
        // Compared as whole values because DFCS_SCROLLUP is 0. The combo box button shares the
        // down arrow, and any kind not listed gets the right arrow.
        int dir = kind == DFCS_SCROLLUP                                    ? 0
                  : kind == DFCS_SCROLLDOWN || kind == DFCS_SCROLLCOMBOBOX ? 1
                  : kind == DFCS_SCROLLLEFT                                ? 2
                                                                           : 3;
        // The arrow is centred in the whole button, not in the face inside the edges, so its size
        // follows the outer dimensions.
        Arrow(dc, r, dir, inactive, pushed);
        if (state & DFCS_ADJUSTRECT)
            *rect = face;
        return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
        // Menu marks have no button face: the background is filled and the glyph set on it in the
        // frame colour. They look the same whether inactive or pushed, and an unlisted kind leaves
        // just the background.
        Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_WINDOW);
        switch (state & 0xFF) {
        case DFCS_MENUCHECK:
            CenteredGlyph(
                dc, r,
                {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."},
                false, false, COLOR_WINDOWFRAME);
            break;
        case DFCS_MENUBULLET:
            CenteredGlyph(dc, r, {".##.", "####", "####", ".##."}, false, false, COLOR_WINDOWFRAME);
            break;
        case DFCS_MENUARROW:
        case DFCS_MENUARROWRIGHT:
            CenteredGlyph(dc, r, {"#...", "##..", "###.", "####", "###.", "##..", "#..."}, false,
                          false, COLOR_WINDOWFRAME);
            break;
        }
        return TRUE;
    }
    default: return FALSE;
    }
    return TRUE;
}
