// Formatted text in a rectangle: lines, word wrapping, tabs, '&' prefixes, ellipses, alignment,
// measuring (DT_CALCRECT). Laid out in device pixels; the answers are logical.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "plat/CodePage.h"
#include "text/TextDc.h"
#include "w32kernel.h"
#include "winerror.h"

namespace plat::gdi::text {
namespace {

// Lays out text in a rectangle and either measures or draws it. The W and A entry points check
// their arguments, prepare the DC and pass UTF-16 text to DrawTextCore, which strips the '&'
// marks, cuts the text into lines, wraps and shortens them with Formatter, and then resizes the
// rectangle or draws one run per line. A Line keeps its text, marks and advances in step, one
// entry per UTF-16 unit, so changed text must be measured again.
constexpr std::u16string_view kEllipsis = u"...";

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

struct Line {
    std::u16string text;
    std::vector<bool> underline;  // per unit: a prefixed character
    std::vector<int> adv;         // per unit, device
    int width = 0;
};

class Formatter {
public:
    Formatter(const DcText& d, UINT format, int tabWidth)
            : d_(d), format_(format), tabWidth_(tabWidth) {}

    // Advances of a line's units, tabs expanded from the line's start when asked.
    std::vector<int> Advances(std::u16string_view s) const {
        std::vector<int> adv = text::Advances(d_, s);
        if (format_ & DT_EXPANDTABS) {
            int x = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                // A tab reaches to the next multiple of tabWidth_: with 40 and x = 50 it is 30
                // wide, and at exactly 80 it is a full 40. tabWidth_ must be above zero.
                if (s[i] == u'\t') adv[i] = tabWidth_ - x % tabWidth_;
                x += adv[i];
            }
        }
        return adv;
    }

    void Measure(Line* line) const {
        line->adv = Advances(line->text);
        line->width = 0;
        for (int a : line->adv) line->width += a;
    }

    // Fits a line into maxWidth with the ellipsis the format asks for; true when it changed.
    bool Ellipsize(Line* line, int maxWidth) const {
        if (line->width <= maxWidth ||
            !(format_ & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)))
            return false;
        const std::u16string& s = line->text;
        int dots = Width(kEllipsis);
        // Builds head + "..." + tail, with the marks cut the same way and none on the dots. The
        // result is measured afresh because a tab behind the cut may now reach a different stop.
        auto keep = [&](size_t head, size_t tailStart) {
            Line out;
            out.text = s.substr(0, head) + std::u16string(kEllipsis) + s.substr(tailStart);
            out.underline.assign(line->underline.begin(), line->underline.begin() + head);
            out.underline.resize(head + kEllipsis.size(), false);
            out.underline.insert(out.underline.end(), line->underline.begin() + tailStart,
                                 line->underline.end());
            Measure(&out);
            return out;
        };
        auto fits = [&](const Line& l) { return l.width <= maxWidth; };
        // True when a cut at i would fall before a low surrogate and split a pair; such positions
        // are skipped.
        auto unitStart = [&](size_t i) {
            return i > 0 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000;
        };
        if (format_ & DT_PATH_ELLIPSIS) {
            size_t slash = s.rfind(u'\\');
            if (slash != std::u16string::npos) {
                // As much of the folder part as fits before the last component, then of that
                // component's end.
                for (size_t head = slash; head != static_cast<size_t>(-1); --head) {
                    if (unitStart(head)) continue;
                    Line l = keep(head, slash);
                    if (fits(l)) return *line = l, true;
                }
                // The last round has tail == s.size(), which returns whatever its width, so a text
                // with a backslash does not go on to the loop below.
                for (size_t tail = slash + 1; tail <= s.size(); ++tail) {
                    if (unitStart(tail)) continue;
                    Line l = keep(0, tail);
                    if (fits(l) || tail == s.size()) return *line = l, true;
                }
            }
            // No folders: the middle goes.
            for (size_t kept = s.size(); kept-- > 0;) {
                // Splits the kept units between both ends, the odd one going to the front: 7 of 11
                // keeps units 0 to 3 and 8 to 10.
                size_t head = kept - kept / 2, tail = s.size() - kept / 2;
                if (unitStart(head) || unitStart(tail)) continue;
                Line l = keep(head, tail);
                if (fits(l) || kept == 0) return *line = l, true;
            }
            // Reached when the text is empty, since a kept count of 0 returns above for any other.
            return false;
        }
        // The end goes (DT_END_ELLIPSIS; DT_WORD_ELLIPSIS the same way).
        int x = 0;
        size_t head = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            x += line->adv[i];
            if (x + dots > maxWidth) break;
            // head moves just to positions that do not split a pair, so a pair whose second half
            // no longer fits is dropped whole.
            if (!unitStart(i + 1)) head = i + 1;
        }
        *line = keep(head, s.size());
        return true;
    }

    int Width(std::u16string_view s) const {
        int w = 0;
        for (int a : Advances(s)) w += a;
        return w;
    }

private:
    const DcText& d_;
    UINT format_;
    int tabWidth_;
};

// The text without its '&' prefixes; the characters they mark.
void StripPrefixes(std::u16string_view in, UINT format, std::u16string* out,
                   std::vector<bool>* marked) {
    // "&Save && Exit" becomes "Save & Exit" with unit 0 marked. A single '&' at the very end is
    // dropped, and DT_HIDEPREFIX removes the '&' but leaves the character unmarked. Both outputs
    // grow together and stay equally long.
    for (size_t i = 0; i < in.size(); ++i) {
        if (!(format & DT_NOPREFIX) && in[i] == u'&') {
            if (i + 1 >= in.size()) break;
            if (in[i + 1] == u'&') {
                out->push_back(u'&');
                marked->push_back(false);
                ++i;
                continue;
            }
            ++i;
            out->push_back(in[i]);
            marked->push_back(!(format & DT_HIDEPREFIX));
            continue;
        }
        out->push_back(in[i]);
        marked->push_back(false);
    }
}

// Greedy word wrapping of one paragraph: breaks after runs of spaces; a word longer than the
// width stays whole (the rectangle grows under DT_CALCRECT) unless DT_EDITCONTROL breaks it.
void Wrap(const Formatter& fmt, const std::u16string& s, const std::vector<bool>& marks, size_t b,
          size_t e, int width, UINT format, int tabWidth, std::vector<Line>* lines) {
    // Measured once for the whole paragraph and indexed by i - b. Tab widths from here are not
    // used under DT_EXPANDTABS, because they depend on where the wrapped line starts.
    std::vector<int> base = fmt.Advances(std::u16string_view(s).substr(b, e - b));
    // Drops trailing blanks before measuring, so that centred and right-aligned lines are placed
    // by their visible text.
    auto push = [&](size_t from, size_t to) {
        while (to > from && s[to - 1] == u' ') --to;
        Line l;
        l.text = s.substr(from, to - from);
        l.underline.assign(marks.begin() + from, marks.begin() + to);
        fmt.Measure(&l);
        lines->push_back(std::move(l));
    };
    size_t pos = b;
    // Runs at least once, so an empty paragraph still adds an empty line and keeps its height.
    do {
        int x = 0;
        size_t lastBreak = 0, i = pos, end = e, next = e;
        bool broke = false;
        while (i < e) {
            int adv = s[i] == u'\t' && (format & DT_EXPANDTABS) ? tabWidth - x % tabWidth
                                                                : base[i - b];
            // Blanks do not trigger a break; they may hang past the width. At 10 pixels a
            // character and width 50, "ab cd ef" breaks at the 'e', and the first line is trimmed
            // to "ab cd", exactly 50 wide.
            if (IsSpace(s[i])) {
                x += adv;
                lastBreak = ++i;
                continue;
            }
            // The i > pos test puts at least one unit on a line, which keeps the outer loop
            // advancing even when the width is zero or negative.
            if (x + adv > width && i > pos) {
                // lastBreak is 0 until a blank has been passed on this line, so the comparison
                // with pos also tells whether there is a break to use.
                if (lastBreak > pos) {
                    end = next = lastBreak;
                } else if (format & DT_EDITCONTROL) {
                    end = next = i;
                } else {
                    size_t j = i;
                    while (j < e && !IsSpace(s[j])) ++j;
                    end = next = j;
                }
                broke = true;
                break;
            }
            x += adv;
            ++i;
        }
        if (!broke) end = next = e;
        push(pos, end);
        while (next < e && s[next] == u' ') ++next;
        pos = next;
    } while (pos < e);
}

// The least logical length from `from` whose device span reaches `need` pixels. A length rounded
// to the nearest unit can fall a pixel short at a scaled mapping, and a text measured so would wrap
// once more when drawn into its own rectangle.
int LogicalSpan(const DcText& d, POINT from, int need, bool vertical) {
    const double scale = vertical ? d.sy : d.sx;
    // Unscaled mappings need no search, as one unit is one pixel.
    if (scale == 1) return need;
    if (need <= 0) return vertical ? d.LogicalY(need) : d.LogicalX(need);
    const POINT start = LogicalToDevice(d.dc, from);
    // Pixels covered by n units from the real starting point, with the rounding that drawing will
    // meet; the absolute value handles a flipped axis.
    auto reach = [&](int n) {
        POINT p = from;
        (vertical ? p.y : p.x) += n;
        const POINT q = LogicalToDevice(d.dc, p);
        return std::abs(vertical ? q.y - start.y : q.x - start.x);
    };
    // A first guess, then corrected by single steps both ways. At scale 3 and need 10 the nearest
    // length, 3, covers 9 pixels; the ceiling, 4, covers 12, and reach(3) < 10 keeps it at 4.
    const double first = std::ceil(need / scale);
    // Written as a negation so that a NaN is caught as well as an infinite or huge value, before
    // the cast to int.
    if (!(first < 1 << 30)) return 1 << 30;  // a mapping too small to count in whole units
    int n = static_cast<int>(first);
    while (reach(n) < need) ++n;
    while (n > 0 && reach(n - 1) >= need) --n;
    return n;
}

int DrawTextCore(const DcText& d, std::u16string_view input, RECT* lprc, UINT format,
                 DRAWTEXTPARAMS* params, std::u16string* modified, bool* didModify) {
    const TEXTMETRICW& tm = d.font->Metrics();
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = (format >> 8) & 0xFF;
        // With DT_TABSTOP, bits 8 to 15 hold the tab length, but the same bits are flags such as
        // DT_CALCRECT. They have to be cleared before Formatter and the tests below see the
        // format: 0x0480 is a tab of 4, not a measuring call.
        format &= ~0xFF00u;
        if (tabChars == 0) tabChars = 8;
    }
    // The length in the parameters wins over the one packed into the format.
    if (params && params->iTabLength > 0) tabChars = params->iTabLength;
    int tabWidth = std::max(1, tabChars * tm.tmAveCharWidth);
    int lineHeight = tm.tmHeight + (format & DT_EXTERNALLEADING ? tm.tmExternalLeading : 0);
    Formatter fmt(d, format, tabWidth);

    POINT a = LogicalToDevice(d.dc, {lprc->left, lprc->top});
    POINT b = LogicalToDevice(d.dc, {lprc->right, lprc->bottom});
    RECT rect{a.x, a.y, b.x, b.y};
    int leftMargin = params ? d.DeviceX(params->iLeftMargin) : 0;
    int rightMargin = params ? d.DeviceX(params->iRightMargin) : 0;
    int left = rect.left + leftMargin, right = rect.right - rightMargin;
    int width = right - left;

    std::u16string s;
    std::vector<bool> marks;
    // Stripped before any measuring, so the '&' marks take up no width.
    StripPrefixes(input, format, &s, &marks);

    std::vector<Line> lines;
    bool single = format & DT_SINGLELINE;
    size_t pos = 0;
    // No text gives no lines and a height of 0. "a\n" is one line, because the loop ends at the
    // break, while "a\n\nb" is three.
    while (pos < s.size()) {
        size_t end = s.size(), next = s.size();
        if (!single) {
            size_t nl = s.find_first_of(u"\r\n", pos);
            if (nl != std::u16string::npos) {
                end = nl;
                next = nl + 1;
                // A CR LF pair counts as one break; on its own, either character is a break too.
                if (s[nl] == u'\r' && next < s.size() && s[next] == u'\n') ++next;
            }
        }
        if ((format & DT_WORDBREAK) && !single) {
            Wrap(fmt, s, marks, pos, end, width, format, tabWidth, &lines);
        } else {
            Line l;
            l.text = s.substr(pos, end - pos);
            l.underline.assign(marks.begin() + pos, marks.begin() + end);
            fmt.Measure(&l);
            lines.push_back(std::move(l));
        }
        pos = next;
    }
    // Measuring into an empty rectangle asks for the whole text: no ellipsis then.
    bool changed = false;
    if (!(format & DT_CALCRECT) || width > 0)
        for (Line& l : lines) changed |= fmt.Ellipsize(&l, width);
    // Text is handed back when it ended up as one line; several shortened lines could not be
    // joined into the caller's string again.
    if (modified && changed && lines.size() == 1) {
        *modified = lines[0].text;
        *didModify = true;
    }
    if (params) params->uiLengthDrawn = static_cast<UINT>(input.size());

    int total = static_cast<int>(lines.size()) * lineHeight;
    // Measuring ends here without drawing. The left and top edges stay put, and the width takes in
    // both margins.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines) widest = std::max(widest, l.width);
        const POINT corner{lprc->left, lprc->top};
        const int height = LogicalSpan(d, corner, total, true);
        lprc->right = lprc->left + LogicalSpan(d, corner, widest + leftMargin + rightMargin, false);
        lprc->bottom = lprc->top + height;
        return height;
    }

    int y = rect.top;
    if (single) {
        if (format & DT_VCENTER)
            y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect.bottom - lineHeight;
    }
    const int firstY = y;
    UINT options = format & DT_NOCLIP ? 0 : ETO_CLIPPED;
    // Works on a copy, so the background mode set for DT_PREFIXONLY does not reach the caller's
    // DcText.
    DcText drawing = d;
    if (format & DT_PREFIXONLY) drawing.target.bkMode = 1;
    for (size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
        const Line& l = lines[i];
        // An edit control shows no partly visible line at the bottom, but the first line is drawn
        // however low the rectangle is.
        if ((format & DT_EDITCONTROL) && i > 0 && y + lineHeight > rect.bottom) break;
        // DT_CENTER is tested before DT_RIGHT. A line wider than the space gets a negative offset
        // and overhangs both sides.
        int x = format & DT_CENTER  ? left + (width - l.width) / 2
                : format & DT_RIGHT ? right - l.width
                                    : left;
        Run run = MakeRun(drawing, l.text, l.adv);
        int at = 0;
        // u counts UTF-16 units and g characters: NextChar moves u over a whole surrogate pair,
        // whose advances are summed, while hidden has one entry for it.
        for (size_t u = 0, g = 0; u < l.text.size(); ++g) {
            size_t start = u;
            bool tab = l.text[u] == u'\t' && (format & DT_EXPANDTABS);
            NextChar(l.text, &u);
            int adv = 0;
            for (size_t k = start; k < u; ++k) adv += l.adv[k];
            if (l.underline[start]) run.underlines.push_back({at, at + adv});
            // Hidden glyphs still take their advance, so DT_PREFIXONLY puts the underlines where
            // the full text would have them.
            run.hidden[g] = tab || (format & DT_PREFIXONLY);
            at += adv;
        }
        DrawRun(drawing, {x, y}, TA_LEFT | TA_TOP, options, &rect, run);
    }
    const POINT corner{lprc->left, lprc->top};
    // With vertical alignment the result runs from the rectangle's top to the text's bottom: a
    // 20-pixel line centred in 100 gives 40 + 20 = 60.
    if (single && !lines.empty() && (format & (DT_VCENTER | DT_BOTTOM)))
        return LogicalSpan(d, corner, firstY - rect.top + total, true);
    return LogicalSpan(d, corner, total, true);
}

}  // namespace
}  // namespace plat::gdi::text

using namespace plat::gdi;
using plat::gdi::text::DcText;

int WINAPI DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format,
                       LPDRAWTEXTPARAMS lpdtp) {
    DcText d;
    // Null text is accepted with a count of 0. A negative count with null is refused here, before
    // the terminator is looked for.
    if (!lprc || (!lpchText && cchText != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!text::PrepareDc(hdc, &d)) return 0;
    size_t n = 0;
    if (cchText < 0) {
        while (lpchText[n]) ++n;
    } else {
        n = static_cast<size_t>(cchText);
    }
    std::u16string modified;
    bool didModify = false;
    bool modify = (format & DT_MODIFYSTRING) && lpchText;
    int height = text::DrawTextCore(d, std::u16string_view(lpchText ? lpchText : u"", n), lprc,
                                    format, lpdtp, modify ? &modified : nullptr, &didModify);
    if (didModify) {
        // The buffer holds the text and up to four more characters, as the caller must allow.
        size_t room = n + 4;
        // One place of the room is kept for the terminator, so the last write is at n + 3 at the
        // furthest.
        size_t k = std::min(modified.size(), room - 1);
        std::copy_n(modified.begin(), k, lpchText);
        lpchText[k] = 0;
    }
    return height;
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    return DrawTextExW(hdc, const_cast<LPWSTR>(lpchText), cchText, lprc, format, nullptr);
}

int WINAPI DrawTextExA(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format,
                       LPDRAWTEXTPARAMS lpdtp) {
    DcText d;
    if (!lprc || (!lpchText && cchText != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!text::PrepareDc(hdc, &d)) return 0;
    int n = cchText < 0 ? static_cast<int>(strlen(lpchText)) : cchText;
    // Converted after PrepareDc, because the bytes are read according to the font now selected in
    // the DC.
    std::u16string wide = d.Wide(lpchText ? lpchText : "", n);
    std::u16string modified;
    bool didModify = false;
    bool modify = (format & DT_MODIFYSTRING) && lpchText;
    int height = text::DrawTextCore(d, wide, lprc, format, lpdtp, modify ? &modified : nullptr,
                                    &didModify);
    if (didModify) {
        UINT page = d.font->CodePage();
        std::string narrow;
        // Page 0 marks a symbol font, where a character code is the byte itself, so narrowing is a
        // plain cast.
        if (page == 0)
            for (char16_t c : modified) narrow.push_back(static_cast<char>(c));
        else
            narrow = plat::WideToAnsi(modified, page);
        // The limit counts bytes here, not characters, and again leaves room for the terminator.
        size_t k = std::min(narrow.size(), static_cast<size_t>(n) + 3);
        std::memcpy(lpchText, narrow.data(), k);
        lpchText[k] = 0;
    }
    return height;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    return DrawTextExA(hdc, const_cast<LPSTR>(lpchText), cchText, lprc, format, nullptr);
}
