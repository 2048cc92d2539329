// The edit control, single and multi-line: the text with its selection and caret, typing with the
// limit and the case and digit filters, word wrap or scrolling, the keyboard and the mouse, one
// level of undo (which undoes itself), the clipboard, the line interface (EM_GETLINE and its kin),
// margins and the format rectangle, tab stops, password characters and the EN_ notifications.
//
// Lines end with "\r\n"; a lone '\n' is an ordinary character, as on the platform. A multi-line
// edit wraps words at its format rectangle unless it scrolls horizontally (ES_AUTOHSCROLL or
// WS_HSCROLL).
#include <algorithm>
#include <cstring>

#include "Controls.h"
#include "plat/CodePage.h"
#include "w32kernel.h"
#include "windlg.h"

namespace plat::user::ctrl {
namespace {

constexpr UINT kDefaultLimit = 32767;
// In dialog units, a quarter of the average character width each: with an average of 6 pixels the
// default tab step is 32 * 6 / 4 = 48 pixels.
constexpr int kDefaultTabDlus = 32;

// One displayed row as offsets into the text. For "ab\r\ncd" the rows are {0, 2, 2} and {4, 2, 0}:
// the break belongs to the first row but is not counted in its length.
struct Line {
    int start = 0;
    int len = 0;  // without the line break
    int brk = 0;  // 2 after a hard break ("\r\n"), 0 for a wrapped or the last line
};

// Everything one edit window knows. Positions are byte offsets into text, and lines caches such
// offsets too, so a change of text, font, width or tab stops must be followed by Relayout before
// lines is read again. The list of lines holds at least one entry from WM_NCCREATE on, which lets
// other code index it without an empty check.
struct Edit {
    bool multi = false;
    std::string text;
    int anchor = 0;  // the fixed end of the selection
    int caret = 0;   // the moving end, where the caret is
    UINT limit = kDefaultLimit;
    bool modified = false;
    char password = 0;
    HFONT font = nullptr;
    FontMetrics fm;
    int leftMargin = 0, rightMargin = 0;
    RECT format{0, 0, 0, 0};
    // While this is set, a font change leaves the rectangle as the program chose it.
    bool formatFixed = false;   // EM_SETRECT chose it
    std::vector<int> tabStops;  // dialog units
    std::vector<Line> lines;
    int firstLine = 0;
    int xOffset = 0;  // pixels scrolled to the left
    // A client x coordinate, or -1 when there is none. VerticalTarget fills it on the first
    // vertical move, and edits, clicks and horizontal moves reset it.
    int goalX = -1;   // where vertical moves aim
    // Undo: the text and selection before the last change.
    bool canUndo = false;
    std::string undoText;
    int undoAnchor = 0, undoCaret = 0;
    // Replace moves the caret without SetSelection and so keeps this set between characters. A
    // selection change, an undo or the loss of focus ends the run.
    bool typing = false;  // typed characters join the undo step they started
    bool focus = false;
    bool mouseDown = false;
    // One-shot flag: set on the key press and cleared by the matching character message, which
    // then inserts no line break.
    bool swallowReturn = false;  // the Return key went to the dialog's default button
    bool swallowTab = false;
    bool swallowEscape = false;
    HWND combo = nullptr;
    // While this is set, text and block mirror each other: SyncToHandle writes edits out, and
    // SyncFromHandle reads the program's writes back.
    HLOCAL handle = nullptr;  // EM_GETHANDLE: the text kept in local memory
    EDITWORDBREAKPROCA wordBreak = nullptr;
};

using Ptr = std::shared_ptr<Edit>;

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

bool Wraps(HWND hwnd, const Edit& e) {
    return e.multi && !(Style(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL));
}

bool InDialog(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    // "#32770" is the window class of the system's dialog boxes.
    return parent && IsClass(parent, "#32770");
}

// ---- measuring
// ------------------------------------------------------------------------------------

class Measure {
public:
    // Holds a screen DC with the edit's font selected for as long as the object lives. It keeps a
    // reference to the Edit, so it must not outlive it, and a font set later is not picked up.
    explicit Measure(const Edit& e) : e_(e) {
        dc_ = GetDC(nullptr);
        old_ = SelectObject(dc_, DrawFont(e.font));
    }
    ~Measure() {
        SelectObject(dc_, old_);
        ReleaseDC(nullptr, dc_);
    }
    // A copy would release the same DC twice.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    HDC dc() const { return dc_; }

    int NextTab(int x) const {
        int ave = e_.fm.aveWidth;
        // At least one pixel, because the step below is used as a divisor.
        auto px = [&](int dlu) { return std::max(1, dlu * ave / 4); };
        // Two or more stops are positions, and the first one beyond x is taken. Past the last of
        // them the default step applies. A single stop is not a position but the spacing of all
        // tabs.
        if (e_.tabStops.size() > 1) {
            for (int stop : e_.tabStops)
                if (px(stop) > x)
                    return px(stop);
        }
        int step = e_.tabStops.size() == 1 ? px(e_.tabStops[0]) : px(kDefaultTabDlus);
        // Moves strictly past x for x of zero or more: with a step of 48, x = 50 gives 96, and x =
        // 48 also gives 96 instead of staying put.
        return (x / step + 1) * step;
    }

    // x of every boundary of s[0..n): out[0] = 0 ... out[n] = width.
    void Offsets(const char* s, int n, std::vector<int>& out) const {
        // One more entry than characters, so back() is valid and zero for an empty string.
        out.assign(static_cast<size_t>(n) + 1, 0);
        std::string masked;
        // A password edit is measured by its mask character, so caret and mouse positions agree
        // with what Paint draws.
        if (e_.password) {
            masked.assign(static_cast<size_t>(n), e_.password);
            s = masked.c_str();
        }
        std::vector<int> dx;
        int x = 0, i = 0;
        while (i < n) {
            // Tabs expand in a multi-line edit. In a single-line one they are measured as part of
            // the text run.
            if (s[i] == '\t' && e_.multi) {
                x = NextTab(x);
                out[++i] = x;
                continue;
            }
            int j = i;
            while (j < n && !(s[j] == '\t' && e_.multi))
                ++j;
            dx.assign(static_cast<size_t>(j - i), 0);
            SIZE size{0, 0};
            // With a null fit pointer the extent limit is ignored and all of dx is filled. Its
            // entries count from the start of the run, so x is added to each below.
            GetTextExtentExPointA(dc_, s + i, j - i, 0, nullptr, dx.data(), &size);
            for (int k = 0; k < j - i; ++k)
                out[i + k + 1] = x + dx[k];
            x += size.cx;
            out[j] = x;
            i = j;
        }
    }

    int Width(const char* s, int n) const {
        std::vector<int> xs;
        Offsets(s, n, xs);
        return xs.back();
    }

private:
    const Edit& e_;
    HDC dc_;
    HGDIOBJ old_;
};

int FormatWidth(const Edit& e) { return std::max<int>(0, e.format.right - e.format.left); }
int EditLineHeight(const Edit& e) { return std::max(1, e.fm.height); }
int VisibleLines(const Edit& e) {
    // At least one, even in a window shorter than a row, so paging and scrolling to the caret
    // still have a row to work with.
    return std::max(1, static_cast<int>(e.format.bottom - e.format.top) / EditLineHeight(e));
}

// ---- layout
// ----------------------------------------------------------------------------------------

void WrapParagraph(const Edit& e, const Measure& m, int start, int end, int brk, int width,
                   std::vector<Line>& out) {
    const char* t = e.text.data();
    std::vector<int> xs;
    int pos = start;
    while (true) {
        int remaining = end - pos;
        // Every character is at least one pixel wide: no line holds more than width + 1.
        int chunk = std::min(remaining, width + 2);
        m.Offsets(t + pos, chunk, xs);
        if (chunk == remaining && xs[chunk] <= width) {
            out.push_back(Line{pos, remaining, brk});
            return;
        }
        int fit = 0;
        // Counts the characters whose right edge lies within the width. xs has chunk + 1 entries,
        // so fit + 1 stays in range while fit is below chunk.
        while (fit < chunk && xs[fit + 1] <= width)
            ++fit;
        if (fit == chunk && chunk == remaining) {
            out.push_back(Line{pos, remaining, brk});
            return;
        }
        // Break after the last blank that fits; blanks after it stay on the line.
        int cut = 0;
        for (int k = fit; k > 0; --k)
            if (t[pos + k - 1] == ' ' || t[pos + k - 1] == '\t') {
                cut = k;
                break;
            }
        // If the character just past the edge is a blank, the word before it fits whole and need
        // not move to the next row: "hello you" in 5 columns breaks after "hello".
        if (t[pos + fit] == ' ' || t[pos + fit] == '\t')
            cut = fit;
        // A word longer than the row is split where it stops fitting. Taking at least one
        // character keeps the loop advancing when the row is narrower than a character.
        if (cut == 0)
            cut = std::max(1, fit);
        // Spaces at the break hang past the right edge, so the next row starts with a word.
        while (pos + cut < end && (t[pos + cut] == ' '))
            ++cut;
        // The trailing blanks reached the paragraph's end. Finishing here avoids an extra empty
        // row and gives the hard break to this one.
        if (pos + cut >= end) {
            out.push_back(Line{pos, end - pos, brk});
            return;
        }
        out.push_back(Line{pos, cut, 0});
        pos += cut;
    }
}

void Layout(HWND hwnd, Edit& e) {
    e.lines.clear();
    // A single-line edit has one row holding the whole text, whatever characters are in it.
    if (!e.multi) {
        e.lines.push_back(Line{0, static_cast<int>(e.text.size()), 0});
        return;
    }
    bool wrap = Wraps(hwnd, e);
    // The minimum of 1 keeps wrapping defined when the format rectangle has no width.
    int width = std::max(1, FormatWidth(e));
    std::unique_ptr<Measure> m;
    // A DC is needed just for wrapping; splitting at hard breaks measures nothing.
    if (wrap)
        m = std::make_unique<Measure>(e);
    int n = static_cast<int>(e.text.size());
    int start = 0;
    while (true) {
        size_t found = e.text.find("\r\n", static_cast<size_t>(start));
        int end = found == std::string::npos ? n : static_cast<int>(found);
        int brk = found == std::string::npos ? 0 : 2;
        // An empty paragraph still becomes a row. Text that ends in a break therefore gets an
        // empty last row: "a\r\n" gives {0, 1, 2} and {3, 0, 0}, and the caret can stand there.
        if (wrap && end > start)
            WrapParagraph(e, *m, start, end, brk, width, e.lines);
        else
            e.lines.push_back(Line{start, end - start, brk});
        if (found == std::string::npos)
            break;
        start = end + 2;
    }
}

int LineOf(const Edit& e, int index) {
    // The last line whose start is at or before the index.
    auto it = std::upper_bound(e.lines.begin(), e.lines.end(), index,
                               [](int i, const Line& l) { return i < l.start; });
    // The end of a wrapped row and the start of the next share one offset, and this picks the
    // later row: with rows starting at 0, 4 and 8, index 4 is on row 1.
    int line = static_cast<int>(it - e.lines.begin()) - 1;
    return std::clamp(line, 0, static_cast<int>(e.lines.size()) - 1);
}

int LineEnd(const Edit& e, int line) { return e.lines[line].start + e.lines[line].len; }

int AlignShift(HWND hwnd, const Edit& e, int lineWidth) {
    DWORD style = Style(hwnd);
    int room = FormatWidth(e) - lineWidth;
    // A line that fills or exceeds the room gets no shift, so its beginning stays at the left edge
    // and scrolling starts from there.
    if (room <= 0)
        return 0;
    if (style & ES_RIGHT)
        return room;
    if (style & ES_CENTER)
        return room / 2;
    return 0;
}

// Client position of a character boundary (its left edge, top of its line).
POINT PosOf(HWND hwnd, const Edit& e, const Measure& m, int index) {
    int line = LineOf(e, index);
    const Line& l = e.lines[line];
    std::vector<int> xs;
    m.Offsets(e.text.data() + l.start, l.len, xs);
    // An index inside the line break counts as the end of the row. The result may lie outside the
    // client area when the row is scrolled out of view.
    int col = std::clamp(index - l.start, 0, l.len);
    int x = e.format.left + AlignShift(hwnd, e, xs.back()) + xs[col] - e.xOffset;
    int y = e.format.top + (line - e.firstLine) * EditLineHeight(e);
    return POINT{x, y};
}

int IndexAt(HWND hwnd, const Edit& e, const Measure& m, POINT p) {
    int line = e.firstLine;
    if (e.multi) {
        int dy = p.y - e.format.top;
        // Rounds down for points above the rectangle too: one pixel above, with rows of 13, gives
        // -((1 + 12) / 13) = -1, the row before the first visible one. Plain division would give
        // 0, and dragging upwards would not scroll.
        int rows = dy >= 0 ? dy / EditLineHeight(e) : -((-dy + EditLineHeight(e) - 1) / EditLineHeight(e));
        line = std::clamp(e.firstLine + rows, 0, static_cast<int>(e.lines.size()) - 1);
    } else {
        line = 0;
    }
    const Line& l = e.lines[line];
    std::vector<int> xs;
    m.Offsets(e.text.data() + l.start, l.len, xs);
    int x = p.x - e.format.left - AlignShift(hwnd, e, xs.back()) + e.xOffset;
    int best = 0;
    for (int c = 0; c <= l.len; ++c) {
        // The nearer edge of a character wins. With edges at 0, 6 and 12, x = 2 gives boundary 0,
        // while x = 3 gives boundary 1 because the midpoint (0 + 6 + 1) / 2 = 3 is not beyond it.
        if (c > 0 && (xs[c - 1] + xs[c] + 1) / 2 > x)
            break;
        best = c;
    }
    return l.start + best;
}

int EditLength(const Edit& e) { return static_cast<int>(e.text.size()); }
int SelMin(const Edit& e) { return std::min(e.anchor, e.caret); }
int SelMax(const Edit& e) { return std::max(e.anchor, e.caret); }

// Keeps an index off the middle of a line break.
int Snap(const Edit& e, int index) {
    index = std::clamp(index, 0, EditLength(e));
    // In "ab\r\ncd" index 3 lies between '\r' and '\n' and becomes 2. Typing there would otherwise
    // tear the break apart.
    if (index > 0 && index < EditLength(e) && e.text[index - 1] == '\r' && e.text[index] == '\n')
        --index;
    return index;
}

// ---- scroll bars, caret, redraw
// -------------------------------------------------------------------

int MaxLineWidth(const Edit& e) {
    Measure m(e);
    int w = 0;
    for (const Line& l : e.lines)
        w = std::max(w, m.Width(e.text.data() + l.start, l.len));
    return w;
}

void UpdateScrollBars(HWND hwnd, const Edit& e) {
    if (!e.multi)
        return;
    DWORD style = Style(hwnd);
    if (style & WS_VSCROLL) {
        SCROLLINFO si{sizeof si,
                      SIF_ALL | SIF_DISABLENOSCROLL,
                      0,
                      static_cast<int>(e.lines.size()) - 1,
                      static_cast<UINT>(VisibleLines(e)),
                      e.firstLine,
                      0};
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
    if (style & WS_HSCROLL) {
        int widest = MaxLineWidth(e);
        SCROLLINFO si{sizeof si,
                      SIF_ALL | SIF_DISABLENOSCROLL,
                      0,
                      std::max(0, widest - 1),
                      static_cast<UINT>(std::max(1, FormatWidth(e))),
                      e.xOffset,
                      0};
        SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
    }
}

void PlaceCaret(HWND hwnd, const Edit& e) {
    // The caret is shared by the windows of a thread, so moving it without the focus would move
    // another window's caret.
    if (!e.focus)
        return;
    Measure m(e);
    POINT p = PosOf(hwnd, e, m, e.caret);
    SetCaretPos(p.x, p.y);
}

// No erase is requested because Paint fills the whole client area itself.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Scrolls so that the caret shows; answers whether anything moved.
bool ScrollToCaret(HWND hwnd, Edit& e, bool horizontal = true, bool vertical = true) {
    bool moved = false;
    if (e.multi && vertical) {
        int line = LineOf(e, e.caret);
        int visible = VisibleLines(e);
        int first = e.firstLine;
        if (line < first)
            first = line;
        else if (line >= first + visible)
            first = line - visible + 1;
        if (first != e.firstLine) {
            e.firstLine = first;
            moved = true;
        }
    }
    if (horizontal && !Wraps(hwnd, e)) {
        Measure m(e);
        const Line& l = e.lines[LineOf(e, e.caret)];
        std::vector<int> xs;
        m.Offsets(e.text.data() + l.start, l.len, xs);
        int x = xs[std::clamp(e.caret - l.start, 0, l.len)];
        int width = FormatWidth(e);
        int off = e.xOffset;
        // A centred or right-aligned line that fits is drawn in full, so an offset left from
        // longer text is dropped.
        if (AlignShift(hwnd, e, xs.back()) > 0 && !e.multi) {
            off = 0;
        } else if (x < off) {
            off = std::max(0, x - width / 3);
        } else if (x >= off + width) {
            // Jumps instead of creeping, so typing at the edge does not scroll on each character.
            // With width 90 and offset 0, a caret at 100 gives offset 40 and shows at 60. Going
            // left, a caret at 30 then gives max(0, 30 - 30) = 0.
            off = x - width * 2 / 3;
        }
        if (off != e.xOffset) {
            e.xOffset = off;
            moved = true;
        }
    }
    if (moved) {
        UpdateScrollBars(hwnd, e);
        Redraw(hwnd);
    }
    return moved;
}

void DefaultFormat(HWND hwnd, Edit& e) {
    RECT client;
    GetClientRect(hwnd, &client);
    e.format = client;
    e.format.left += e.leftMargin;
    e.format.right -= e.rightMargin;
    // The one-pixel gap on top is given when the row still fits with it: rows of 13 need a client
    // height of 15.
    if (client.bottom - client.top >= EditLineHeight(e) + 2)
        e.format.top += 1;
    // Margins wider than the window leave an empty rectangle, not an inverted one.
    if (e.format.right < e.format.left)
        e.format.right = e.format.left;
}

// Rebuilds the rows and brings the scroll position back into range. It neither repaints nor moves
// the caret, which is left to the callers because some of them scroll to the caret first.
void Relayout(HWND hwnd, Edit& e) {
    Layout(hwnd, e);
    int count = static_cast<int>(e.lines.size());
    e.firstLine = std::clamp(e.firstLine, 0, std::max(0, count - 1));
    if (Wraps(hwnd, e))
        e.xOffset = 0;
    UpdateScrollBars(hwnd, e);
}

// ---- the local-memory copy
// ------------------------------------------------------------------------

void SyncToHandle(Edit& e) {
    if (!e.handle)
        return;
    // Room for the terminator is included, since the program reads the block as a C string.
    SIZE_T need = e.text.size() + 1;
    if (LocalSize(e.handle) < need) {
        // Growing the block may yield a new handle, so the result is stored.
        if (HLOCAL grown = LocalReAlloc(e.handle, need, LMEM_MOVEABLE))
            e.handle = grown;
        else
            return;
    }
    if (auto* p = static_cast<char*>(LocalLock(e.handle))) {
        std::memcpy(p, e.text.c_str(), need);
        LocalUnlock(e.handle);
    }
}

// The program may have written into the block it got: the block holds the text.
void SyncFromHandle(HWND hwnd, Edit& e) {
    if (!e.handle)
        return;
    auto* p = static_cast<const char*>(LocalLock(e.handle));
    if (!p)
        return;
    // The search is bounded by the block's size, in case the program overwrote the terminator.
    size_t n = strnlen(p, LocalSize(e.handle));
    // EditProc calls this ahead of nearly each message, so the layout is redone just when the
    // contents differ.
    if (n != e.text.size() || std::memcmp(p, e.text.data(), n) != 0) {
        e.text.assign(p, n);
        // The new text may be shorter, so the selection is pulled back into it before the layout
        // and painting use it.
        e.anchor = Snap(e, e.anchor);
        e.caret = Snap(e, e.caret);
        Relayout(hwnd, e);
        Redraw(hwnd);
    }
    LocalUnlock(e.handle);
}

// ---- changing the text
// -----------------------------------------------------------------------------

void Changed(HWND hwnd, Edit& e) {
    // The block must be current before the parent hears of the change. A message the parent sends
    // from its handler runs SyncFromHandle first, which would otherwise bring the old text back.
    SyncToHandle(e);
    Notify(hwnd, EN_UPDATE);
    // The EN_UPDATE handler may have destroyed the window. The procedure's copy of the state
    // pointer keeps e valid, but the window must not be used again.
    if (!IsWindow(hwnd))
        return;
    Redraw(hwnd);
    Notify(hwnd, EN_CHANGE);
}

// Tells whether the text has outgrown an edit that may not scroll automatically. The multi-line
// case counts the rows, so Relayout must have run on the text being tested.
bool Overflows(HWND hwnd, Edit& e) {
    DWORD style = Style(hwnd);
    if (!e.multi) {
        if (style & ES_AUTOHSCROLL)
            return false;
        Measure m(e);
        return m.Width(e.text.data(), EditLength(e)) > FormatWidth(e);
    }
    if (style & ES_AUTOVSCROLL)
        return false;
    return static_cast<int>(e.lines.size()) > VisibleLines(e);
}

std::string Filter(HWND hwnd, const Edit& e, std::string s) {
    DWORD style = Style(hwnd);
    if (!e.multi) {
        // A single-line edit takes the first line alone: "ab\r\ncd" becomes "ab".
        size_t cut = s.find_first_of("\r\n");
        if (cut != std::string::npos)
            s.resize(cut);
    }
    if (style & ES_UPPERCASE)
        s = plat::AnsiUpper(s);
    else if (style & ES_LOWERCASE)
        s = plat::AnsiLower(s);
    return s;
}

// Replaces the selection with s; answers whether the text changed. A user change respects
// read-only; every change respects the limit and, without automatic scrolling, the room.
bool Replace(HWND hwnd, Edit& e, std::string s, bool undoable, bool fromTyping, bool user) {
    if (user && (Style(hwnd) & ES_READONLY))
        return false;
    int lo = SelMin(e), hi = SelMax(e);
    bool maxText = false;
    // What remains once the selection is gone. With limit 10, 8 characters and 2 of them selected,
    // 6 remain, so 4 new ones are accepted. If the text is already past the limit the room is 0,
    // not negative.
    long long keep = EditLength(e) - (hi - lo);
    if (keep + static_cast<long long>(s.size()) > static_cast<long long>(e.limit)) {
        long long room = std::max<long long>(0, static_cast<long long>(e.limit) - keep);
        size_t cut = static_cast<size_t>(room);
        // Does not let the limit cut between '\r' and '\n'.
        if (cut > 0 && cut < s.size() && s[cut - 1] == '\r' && s[cut] == '\n')
            --cut;
        s.resize(cut);
        maxText = true;
    }
    // Nothing to insert and nothing to delete. With a selection the call goes on even if s was cut
    // to nothing, and the selection is removed.
    if (s.empty() && lo == hi) {
        if (maxText)
            Notify(hwnd, EN_MAXTEXT);
        return false;
    }
    std::string before = e.text;
    int beforeAnchor = e.anchor, beforeCaret = e.caret, beforeFirst = e.firstLine,
        beforeX = e.xOffset;
    // Each attempt starts again from the saved text and lays it out, so attempts do not build on
    // each other and Overflows sees current rows.
    auto apply = [&](size_t n) {
        e.text = before;
        e.text.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), s, 0, n);
        e.anchor = e.caret = lo + static_cast<int>(n);
        Relayout(hwnd, e);
    };
    apply(s.size());
    if (Overflows(hwnd, e)) {
        // As much as fits.
        size_t good = 0, bad = s.size();
        // Binary search between a count taken to fit and one known not to. If 5 of 8 characters
        // fit, it tries 4 (fits), 6 (does not) and 5 (fits), then stops with good = 5.
        while (bad - good > 1) {
            size_t mid = (good + bad) / 2;
            apply(mid);
            (Overflows(hwnd, e) ? bad : good) = mid;
        }
        if (good > 0 && good < s.size() && s[good - 1] == '\r')
            --good;
        // The last attempt may have been one that did not fit, so the chosen count is applied once
        // more.
        apply(good);
        maxText = true;
        // Nothing fitted and nothing was selected, so the text is as before. The selection and
        // scroll position go back as well, since apply changed them, and the parent just hears
        // EN_MAXTEXT.
        if (good == 0 && lo == hi) {
            e.text = before;
            e.anchor = beforeAnchor, e.caret = beforeCaret;
            e.firstLine = beforeFirst, e.xOffset = beforeX;
            Relayout(hwnd, e);
            Notify(hwnd, EN_MAXTEXT);
            return false;
        }
    }
    // The undo step: typing joins the step it started; anything else begins a new one.
    if (!undoable) {
        e.canUndo = false;
    } else if (!(fromTyping && e.typing)) {
        e.undoText = before;
        e.undoAnchor = beforeAnchor;
        e.undoCaret = beforeCaret;
        e.canUndo = true;
    }
    // The state is settled before Changed notifies the parent, because its handler can send
    // messages back to this control.
    e.typing = fromTyping;
    e.modified = true;
    e.goalX = -1;
    ScrollToCaret(hwnd, e);
    PlaceCaret(hwnd, e);
    Changed(hwnd, e);
    // EN_MAXTEXT comes after the update notifications, and just if their handlers left the window
    // alive.
    if (maxText && IsWindow(hwnd))
        Notify(hwnd, EN_MAXTEXT);
    return true;
}

void SetSelection(HWND hwnd, Edit& e, int anchor, int caret) {
    anchor = Snap(e, anchor);
    caret = Snap(e, caret);
    // An unchanged selection returns before typing is cleared, so it does not split the undo step.
    if (anchor == e.anchor && caret == e.caret)
        return;
    bool hadSel = e.anchor != e.caret;
    e.anchor = anchor;
    e.caret = caret;
    e.typing = false;
    // A bare caret move needs no repaint; one is due when a highlight appears, changes or goes
    // away.
    if (hadSel || anchor != caret)
        Redraw(hwnd);
    PlaceCaret(hwnd, e);
}

// Replaces everything and resets selection, scrolling, undo and the modified flag. It applies
// neither the limit nor the filters and sends no notifications; the WM_SETTEXT handler adds those
// where they are due.
void SetText(HWND hwnd, Edit& e, const char* text) {
    e.text = text ? text : "";
    e.anchor = e.caret = 0;
    e.firstLine = 0;
    e.xOffset = 0;
    e.modified = false;
    e.canUndo = false;
    e.typing = false;
    e.goalX = -1;
    Relayout(hwnd, e);
    PlaceCaret(hwnd, e);
    // Without this the next message would copy the block's old text back over the new one.
    SyncToHandle(e);
    Redraw(hwnd);
}

bool Undo(HWND hwnd, Edit& e) {
    if (!e.canUndo)
        return false;
    // Swapping instead of copying makes the undone state the next undo step: after typing 'c' onto
    // "ab", the first undo gives "ab" and the second gives "abc" again. canUndo stays true for
    // that reason.
    std::swap(e.text, e.undoText);
    std::swap(e.anchor, e.undoAnchor);
    std::swap(e.caret, e.undoCaret);
    e.anchor = Snap(e, e.anchor);
    e.caret = Snap(e, e.caret);
    e.typing = false;
    e.modified = true;
    Relayout(hwnd, e);
    ScrollToCaret(hwnd, e);
    PlaceCaret(hwnd, e);
    Changed(hwnd, e);
    return true;
}

std::string Selected(const Edit& e) {
    return e.text.substr(static_cast<size_t>(SelMin(e)),
                         static_cast<size_t>(SelMax(e) - SelMin(e)));
}

void Copy(HWND hwnd, const Edit& e) {
    // Masked text is not put on the clipboard, and an empty selection leaves the clipboard's
    // contents alone.
    if (e.password || SelMin(e) == SelMax(e))
        return;
    WriteClipboardText(hwnd, Selected(e));
}

void Clear(HWND hwnd, Edit& e, bool user) {
    if (SelMin(e) == SelMax(e))
        return;
    Replace(hwnd, e, std::string(), true, false, user);
}

void Paste(HWND hwnd, Edit& e) {
    auto text = ReadClipboardText(hwnd);
    if (!text)
        return;
    // Filtered first, so the limit counts just the characters that would go in. The whole paste is
    // one undo step.
    Replace(hwnd, e, Filter(hwnd, e, *text), true, false, true);
}

// ---- words
// -----------------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int WordLeft(const Edit& e, int from) {
    if (e.wordBreak) {
        // The callback takes a writable pointer, so it gets a copy and cannot alter the text. Its
        // answer passes through Snap in SetSelection, which brings it into range.
        std::string copy = e.text;
        return e.wordBreak(copy.data(), from, EditLength(e), WB_LEFT);
    }
    int i = from;
    // Blanks go first, then the word: in "one two" position 7 leads to 4, and 4 leads to 0.
    while (i > 0 && IsBlank(e.text[i - 1]))
        --i;
    while (i > 0 && !IsBlank(e.text[i - 1]))
        --i;
    return i;
}

int WordRight(const Edit& e, int from) {
    if (e.wordBreak) {
        std::string copy = e.text;
        return e.wordBreak(copy.data(), from, EditLength(e), WB_RIGHT);
    }
    int n = EditLength(e), i = from;
    // Here the word goes first, then the blanks after it: in "one two" position 0 leads to 4, the
    // start of the next word.
    while (i < n && !IsBlank(e.text[i]))
        ++i;
    while (i < n && IsBlank(e.text[i]) && !(e.text[i] == '\r'))
        ++i;
    return i;
}

// ---- keyboard
// --------------------------------------------------------------------------------------

int Step(const Edit& e, int index, int dir) {
    if (dir < 0) {
        if (index <= 0)
            return 0;
        if (index >= 2 && e.text[index - 2] == '\r' && e.text[index - 1] == '\n')
            return index - 2;
        return index - 1;
    }
    if (index >= EditLength(e))
        return EditLength(e);
    if (e.text[index] == '\r' && index + 1 < EditLength(e) && e.text[index + 1] == '\n')
        return index + 2;
    return index + 1;
}

int VerticalTarget(HWND hwnd, Edit& e, int lines) {
    Measure m(e);
    // The column is remembered from the first vertical move, so a caret that passes through a
    // short line returns to its old column on the next long one.
    if (e.goalX < 0)
        e.goalX = PosOf(hwnd, e, m, e.caret).x;
    int line = std::clamp(LineOf(e, e.caret) + lines, 0, static_cast<int>(e.lines.size()) - 1);
    POINT p{e.goalX, e.format.top + (line - e.firstLine) * EditLineHeight(e)};
    int index = IndexAt(hwnd, e, m, p);
    // A wrapped line's end sits on the next line: keep the caret on the aimed line.
    const Line& l = e.lines[line];
    // That offset is also the start of the next row, where LineOf would place the caret. One
    // character back keeps it on the intended row.
    if (index >= l.start + l.len && l.brk == 0 && l.len > 0 &&
        line + 1 < static_cast<int>(e.lines.size()))
        index = l.start + l.len - 1;
    return index;
}

void Move(HWND hwnd, Edit& e, int to, bool extend, bool keepGoal = false) {
    if (!keepGoal)
        e.goalX = -1;
    SetSelection(hwnd, e, extend ? e.anchor : to, to);
    ScrollToCaret(hwnd, e);
    // SetSelection placed the caret before the scrolling, so it is placed again. That also covers
    // calls in which the selection did not change.
    PlaceCaret(hwnd, e);
}

// Answers whether the key was used; on false EditProc passes it to DefWindowProcA. Shift extends
// the selection on caret moves, and Ctrl turns character steps into word steps and line ends into
// text ends.
bool EditKeyDown(HWND hwnd, const Ptr& ep, UINT vk) {
    Edit& e = *ep;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    // The combo box gets the first say, so its arrow and list keys do not move the caret here.
    if (e.combo && ComboWantsKey(e.combo, vk, alt)) {
        SendMessageA(e.combo, WM_KEYDOWN, vk, 0);
        return true;
    }
    switch (vk) {
    case VK_LEFT:
        // A plain arrow with a selection collapses it to the side of the arrow and does not move
        // any further.
        if (!shift && e.anchor != e.caret && !ctrl)
            Move(hwnd, e, SelMin(e), false);
        else
            Move(hwnd, e, ctrl ? WordLeft(e, e.caret) : Step(e, e.caret, -1), shift);
        return true;
    case VK_RIGHT:
        if (!shift && e.anchor != e.caret && !ctrl)
            Move(hwnd, e, SelMax(e), false);
        else
            Move(hwnd, e, ctrl ? WordRight(e, e.caret) : Step(e, e.caret, +1), shift);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (!e.multi) {
            Move(hwnd, e, Step(e, e.caret, vk == VK_UP ? -1 : +1), shift);
            return true;
        }
        Move(hwnd, e, VerticalTarget(hwnd, e, vk == VK_UP ? -1 : +1), shift, true);
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        if (e.multi) {
            // One row less than the view, so a row of the old page stays visible: 10 visible rows
            // page by 9.
            int page = std::max(1, VisibleLines(e) - 1);
            int delta = vk == VK_PRIOR ? -page : page;
            int to = VerticalTarget(hwnd, e, delta);
            // The view moves by the same amount as the caret, which keeps the caret at its height
            // in the window unless an end of the text is reached.
            e.firstLine = std::clamp(e.firstLine + delta, 0, static_cast<int>(e.lines.size()) - 1);
            UpdateScrollBars(hwnd, e);
            Redraw(hwnd);
            Move(hwnd, e, to, shift, true);
        }
        return true;
    case VK_HOME: Move(hwnd, e, ctrl ? 0 : e.lines[LineOf(e, e.caret)].start, shift); return true;
    case VK_END:
        Move(hwnd, e, ctrl ? EditLength(e) : LineEnd(e, LineOf(e, e.caret)), shift);
        return true;
    case VK_DELETE:
        // Tested here although Replace refuses as well: the code below widens the selection first,
        // and a refused delete would leave it widened.
        if (Style(hwnd) & ES_READONLY)
            return true;
        if (shift) {
            // Sent as a message, so a program that subclasses the control sees the cut as it would
            // any other.
            SendMessageA(hwnd, WM_CUT, 0, 0);
        } else if (e.anchor != e.caret) {
            Clear(hwnd, e, true);
        } else if (e.caret < EditLength(e)) {
            // Selects the next character or line break, then deletes it as a selection. Undo
            // restores that selection along with the text.
            e.anchor = Step(e, e.caret, +1);
            Replace(hwnd, e, std::string(), true, false, true);
        }
        return true;
    case VK_INSERT:
        if (ctrl)
            SendMessageA(hwnd, WM_COPY, 0, 0);
        else if (shift)
            SendMessageA(hwnd, WM_PASTE, 0, 0);
        return true;
    case VK_TAB:
        // A multi-line edit asks for all keys, so the dialog manager does not handle Tab for it.
        // The control moves the focus itself, backwards with Shift.
        if (e.multi && InDialog(hwnd) && !ctrl) {
            e.swallowTab = true;
            SendMessageA(GetParent(hwnd), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
            return true;
        }
        return false;
    case VK_RETURN:
        // Without ES_WANTRETURN the key belongs to the dialog's default button. Ctrl+Return is let
        // through and breaks the line.
        if (e.multi && InDialog(hwnd) && !(Style(hwnd) & ES_WANTRETURN) && !ctrl) {
            e.swallowReturn = true;
            HWND dialog = GetParent(hwnd);
            LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            // The high word says whether there is a default id at all, and the low word holds it.
            if (HIWORD(def) == DC_HASDEFID) {
                UINT id = LOWORD(def);
                HWND button = nullptr;
                for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                    if (static_cast<UINT>(GetWindowLongA(c, GWL_ID)) == id)
                        button = c;
                // Posted, so this key press is finished before the dialog reacts, perhaps by
                // closing. The handle is null if no child has the id.
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
            }
            return true;
        }
        return false;
    case VK_ESCAPE:
        if (e.multi && InDialog(hwnd)) {
            e.swallowEscape = true;
            PostMessageA(GetParent(hwnd), WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    }
    return false;
}

void Char(HWND hwnd, const Ptr& ep, UINT ch) {
    Edit& e = *ep;
    DWORD style = Style(hwnd);
    switch (ch) {
    // Ctrl with C, V, X and Z arrives as these control characters. They go out as messages, so the
    // read-only and password checks of those handlers apply.
    case 3: SendMessageA(hwnd, WM_COPY, 0, 0); return;
    case 22: SendMessageA(hwnd, WM_PASTE, 0, 0); return;
    case 24: SendMessageA(hwnd, WM_CUT, 0, 0); return;
    case 26: SendMessageA(hwnd, WM_UNDO, 0, 0); return;
    case 8:
        // As with Delete, the check comes before the selection is widened.
        if (style & ES_READONLY)
            return;
        if (e.anchor != e.caret) {
            Clear(hwnd, e, true);
        } else if (e.caret > 0) {
            e.anchor = Step(e, e.caret, -1);
            Replace(hwnd, e, std::string(), true, false, true);
        }
        return;
    case '\r':
    // Return arrives as '\r' and Ctrl+Return as '\n'; both insert a full "\r\n", the form Layout
    // recognises as a hard break.
    case '\n':
        if (e.swallowReturn) {
            e.swallowReturn = false;
            return;
        }
        if (e.multi)
            Replace(hwnd, e, "\r\n", true, true, true);
        return;
    case '\t':
        if (e.swallowTab) {
            e.swallowTab = false;
            return;
        }
        if (e.multi)
            Replace(hwnd, e, "\t", true, true, true);
        return;
    case 27: e.swallowEscape = false; return;
    }
    // The remaining control characters, among them the 127 that Ctrl+Backspace produces, insert
    // nothing.
    if (ch < 32 || ch == 127)
        return;
    // The digit filter applies to typed characters; Filter does not test it.
    if ((style & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
        MessageBeep(MB_OK);
        return;
    }
    std::string s(1, static_cast<char>(ch));
    Replace(hwnd, e, Filter(hwnd, e, s), true, true, true);
}

// ---- painting
// --------------------------------------------------------------------------------------

void Paint(HWND hwnd, HDC dc, Edit& e) {
    DWORD style = Style(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    bool readOnly = (style & ES_READONLY) != 0;
    HBRUSH brush =
        ControlColor(hwnd, dc, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    // Read after ControlColor, since the parent sets the text colour on this DC while it answers.
    COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    HGDIOBJ oldFont = SelectObject(dc, DrawFont(e.font));
    // Saved with the font already selected: RestoreDC undoes the clipping, colours and background
    // mode, and the caller's font goes back after it.
    int saved = SaveDC(dc);
    IntersectClipRect(
        dc, e.format.left, e.format.top, e.format.right,
        e.multi ? e.format.bottom : std::max<int>(e.format.bottom, e.format.top + EditLineHeight(e)));
    SetBkMode(dc, TRANSPARENT);
    // The selection is hidden while the focus is elsewhere, unless ES_NOHIDESEL asks for it.
    bool showSel = (e.focus || (style & ES_NOHIDESEL)) && e.anchor != e.caret;
    int lo = SelMin(e), hi = SelMax(e);
    Measure m(e);
    std::vector<int> xs;
    int h = EditLineHeight(e);
    int last = e.multi ? std::min<int>(static_cast<int>(e.lines.size()) - 1,
                                       e.firstLine + (e.format.bottom - e.format.top) / h)
                       : 0;
    std::string masked;
    for (int li = e.multi ? e.firstLine : 0; li <= last; ++li) {
        const Line& l = e.lines[li];
        const char* s = e.text.data() + l.start;
        if (e.password) {
            masked.assign(static_cast<size_t>(l.len), e.password);
            s = masked.data();
        }
        // Takes the real text, because Offsets does its own masking.
        m.Offsets(e.text.data() + l.start, l.len, xs);
        int x0 = e.format.left + AlignShift(hwnd, e, xs.back()) - e.xOffset;
        int y = e.format.top + (li - (e.multi ? e.firstLine : 0)) * h;
        // Runs of plain or selected text between tabs.
        int c = 0;
        // Each pass draws one run of equal selection state without tabs, or a single tab. For
        // "ab\tcd" with offsets 1 to 4 selected the runs are "a", "b", the tab, "c" and "d".
        while (c < l.len) {
            int idx = l.start + c;
            bool sel = showSel && idx >= lo && idx < hi;
            int end = c;
            while (end < l.len && (showSel && l.start + end >= lo && l.start + end < hi) == sel &&
                   !(e.multi && s[end] == '\t'))
                ++end;
            bool isTab = end == c;  // a tab on its own
            if (isTab)
                end = c + 1;
            // The edges come from the offsets of the whole row, so selecting text does not shift
            // it and the caret falls between the drawn characters.
            RECT cell{x0 + xs[c], y, x0 + xs[end], y + h};
            if (sel) {
                SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                // A selected tab draws no characters; the opaque rectangle alone paints its cell.
                // A plain tab needs nothing, as the background is already filled.
                ExtTextOutA(dc, cell.left, y, ETO_OPAQUE, &cell, isTab ? "" : s + c,
                            isTab ? 0 : static_cast<UINT>(end - c), nullptr);
            } else if (!isTab) {
                SetTextColor(dc, textColor);
                ExtTextOutA(dc, cell.left, y, 0, nullptr, s + c, static_cast<UINT>(end - c),
                            nullptr);
            }
            c = end;
        }
    }
    RestoreDC(dc, saved);
    SelectObject(dc, oldFont);
}

// ---- scrolling by the window's bars
// -----------------------------------------------------------------

void ScrollLines(HWND hwnd, Edit& e, int delta) {
    // The last line may scroll up to the top of the window, but no further.
    int first =
        std::clamp(e.firstLine + delta, 0, std::max(0, static_cast<int>(e.lines.size()) - 1));
    if (first == e.firstLine)
        return;
    e.firstLine = first;
    UpdateScrollBars(hwnd, e);
    Redraw(hwnd);
    // The caret keeps its place in the text and may leave the view, so its screen position has to
    // follow.
    PlaceCaret(hwnd, e);
}

void ScrollPixels(HWND hwnd, Edit& e, int delta) {
    // Wrapped text fits its width and keeps offset 0, as Relayout does.
    if (Wraps(hwnd, e))
        return;
    int off = std::max(0, e.xOffset + delta);
    if (off == e.xOffset)
        return;
    e.xOffset = off;
    UpdateScrollBars(hwnd, e);
    Redraw(hwnd);
    PlaceCaret(hwnd, e);
}

int VScrollCode(HWND hwnd, Edit& e, int code) {
    int before = e.firstLine;
    int page = std::max(1, VisibleLines(e) - 1);
    switch (code) {
    case SB_LINEUP: ScrollLines(hwnd, e, -1); break;
    case SB_LINEDOWN: ScrollLines(hwnd, e, 1); break;
    case SB_PAGEUP: ScrollLines(hwnd, e, -page); break;
    case SB_PAGEDOWN: ScrollLines(hwnd, e, page); break;
    case SB_TOP: ScrollLines(hwnd, e, -e.firstLine); break;
    // Deliberately too far; ScrollLines clamps it to the last line.
    case SB_BOTTOM: ScrollLines(hwnd, e, static_cast<int>(e.lines.size())); break;
    }
    return e.firstLine - before;
}

// ---- the focus
// -------------------------------------------------------------------------------------

void GotFocus(HWND hwnd, Edit& e) {
    // Set first, because PlaceCaret does nothing without it.
    e.focus = true;
    CreateCaret(hwnd, nullptr, 1, EditLineHeight(e));
    PlaceCaret(hwnd, e);
    // A new caret starts hidden, and it is shown once it is in place.
    ShowCaret(hwnd);
    if (e.anchor != e.caret)
        Redraw(hwnd);
    // Comes last, since the parent may destroy the window in its handler.
    Notify(hwnd, EN_SETFOCUS);
}

void LostFocus(HWND hwnd, Edit& e) {
    e.focus = false;
    e.typing = false;
    if (e.mouseDown) {
        // Cleared before the release, which itself sends WM_CAPTURECHANGED to this window.
        e.mouseDown = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    DestroyCaret();
    if (e.anchor != e.caret && !(Style(hwnd) & ES_NOHIDESEL))
        Redraw(hwnd);
    Notify(hwnd, EN_KILLFOCUS);
}

UINT DialogCode(HWND hwnd, const Edit& e, const MSG* msg) {
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (e.multi)
        code |= DLGC_WANTALLKEYS;
    // While the list is down, Enter and Escape are claimed so that the dialog does not press a
    // button or close. msg is null when the dialog asks about no particular message.
    if (e.combo && msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) && ComboDropped(e.combo))
        code |= DLGC_WANTMESSAGE;
    return code;
}

}  // namespace

// WM_NCCREATE attaches the state and WM_NCDESTROY detaches it; messages outside that span go to
// DefWindowProcA. In between, the local shared pointer keeps the state alive even if a
// notification destroys the window.
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto e = AttachState<Edit>(hwnd);
        e->multi = (Style(hwnd) & ES_MULTILINE) != 0;
        if (!e->multi) {
            // One line can neither scroll nor wrap vertically.
            DWORD style = Style(hwnd);
            // Done before the frame is first calculated, so no room is set aside for bars.
            if (style & (WS_VSCROLL | WS_HSCROLL))
                SetWindowLongA(hwnd, GWL_STYLE, style & ~(WS_VSCROLL | WS_HSCROLL));
        }
        if (Style(hwnd) & ES_PASSWORD)
            e->password = e->multi ? 0 : '*';
        e->limit = kDefaultLimit;
        e->fm = MeasureFont(nullptr);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // A name that is a resource ordinal is a number, not a string to read.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            e->text = cs->lpszName;
        // A provisional row, so lines is not empty before WM_CREATE, where the client size is
        // known and the real layout is made.
        e->lines.push_back(Line{0, static_cast<int>(e->text.size()), 0});
        // The text is the control's: the window manager keeps none of it.
        if (cs) {
            CREATESTRUCTA copy = *cs;
            copy.lpszName = nullptr;
            return DefWindowProcA(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&copy));
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Ptr e = StateOf<Edit>(hwnd);
    if (!e)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // Picks up what the program wrote into the block before the message looks at the text. It is
    // left out when the block is about to be freed or exchanged.
    if (e->handle && msg != WM_NCDESTROY && msg != EM_SETHANDLE)
        SyncFromHandle(hwnd, *e);
    switch (msg) {
    case WM_CREATE: {
        HWND parent = GetParent(hwnd);
        // For a popup GetParent gives the owner, so WS_CHILD is tested as well.
        if (parent && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) && IsClass(parent, "COMBOBOX"))
            e->combo = parent;
        DefaultFormat(hwnd, *e);
        Relayout(hwnd, *e);
        return 0;
    }
    case WM_NCDESTROY:
        // The block in use at the end belongs to the control and is freed with it.
        if (e->handle)
            LocalFree(e->handle);
        e->handle = nullptr;
        DetachState<Edit>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
        DefaultFormat(hwnd, *e);
        Relayout(hwnd, *e);
        ScrollToCaret(hwnd, *e);
        PlaceCaret(hwnd, *e);
        Redraw(hwnd);
        return 0;
    case WM_GETDLGCODE: return DialogCode(hwnd, *e, reinterpret_cast<const MSG*>(lParam));
    // Reports the background as erased; Paint fills it, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps;
        // A DC in wParam belongs to the sender, so BeginPaint and EndPaint are both left out.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *e);
        if (!wParam)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED: Redraw(hwnd); return 0;
    case WM_SETFONT:
        e->font = reinterpret_cast<HFONT>(wParam);
        e->fm = MeasureFont(e->font);
        if (!e->formatFixed)
            DefaultFormat(hwnd, *e);
        Relayout(hwnd, *e);
        if (e->focus) {
            // The caret is as tall as a row and cannot be resized, so a new font needs a new one.
            DestroyCaret();
            CreateCaret(hwnd, nullptr, 1, EditLineHeight(*e));
            PlaceCaret(hwnd, *e);
            ShowCaret(hwnd);
        }
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_SETTEXT:
        SetText(hwnd, *e, reinterpret_cast<const char*>(lParam));
        // Setting the text of a multi-line edit sends no change notifications.
        if (!e->multi) {
            Notify(hwnd, EN_UPDATE);
            if (IsWindow(hwnd))
                Notify(hwnd, EN_CHANGE);
        }
        return TRUE;
    case WM_GETTEXT: {
        if (!wParam || !lParam)
            return 0;
        // One byte is kept for the terminator: "hello" into a buffer of 4 gives "hel" and returns
        // 3. The zero size was turned away above, where the subtraction would wrap around.
        size_t n = std::min<size_t>(e->text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), e->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text.size());
    case WM_SETFOCUS: GotFocus(hwnd, *e); return 0;
    case WM_KILLFOCUS: LostFocus(hwnd, *e); return 0;
    case WM_KEYDOWN:
        if (EditKeyDown(hwnd, e, static_cast<UINT>(wParam)))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SYSKEYDOWN:
        if (e->combo && (wParam == VK_DOWN || wParam == VK_UP))
            return SendMessageA(e->combo, msg, wParam, lParam);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        // The list takes the key press itself, so the character that follows it is dropped here.
        if (e->combo && (wParam == '\r' || wParam == 27) && ComboDropped(e->combo))
            return 0;
        Char(hwnd, e, static_cast<UINT>(wParam & 0xFF));
        return 0;
    case WM_LBUTTONDOWN: {
        if (!e->focus)
            SetFocus(hwnd);
        // SetFocus runs handlers of other windows, which may destroy this one or move the focus
        // on.
        if (!IsWindow(hwnd) || GetFocus() != hwnd)
            return 0;
        Measure m(*e);
        int at = IndexAt(hwnd, *e, m, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        e->goalX = -1;
        SetSelection(hwnd, *e, (wParam & MK_SHIFT) ? e->anchor : at, at);
        ScrollToCaret(hwnd, *e);
        PlaceCaret(hwnd, *e);
        e->mouseDown = true;
        // With the capture, a drag that leaves the window still reports its moves and its release
        // here.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->mouseDown && GetCapture() == hwnd) {
            Measure m(*e);
            int at = IndexAt(hwnd, *e, m, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            SetSelection(hwnd, *e, e->anchor, at);
            ScrollToCaret(hwnd, *e);
            PlaceCaret(hwnd, *e);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->mouseDown) {
            e->mouseDown = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: e->mouseDown = false; return 0;
    case WM_LBUTTONDBLCLK: {
        Measure m(*e);
        int at = IndexAt(hwnd, *e, m, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        int from = at, to = at;
        // Grows both ways from the click to the nearest blanks: in "one two" a click at 5 selects
        // 4 to 7, with the caret at the end.
        while (from > 0 && !IsBlank(e->text[from - 1]))
            --from;
        while (to < EditLength(*e) && !IsBlank(e->text[to]))
            ++to;
        SetSelection(hwnd, *e, from, to);
        PlaceCaret(hwnd, *e);
        return 0;
    }
    case WM_VSCROLL:
        if (!e->multi)
            return 0;
        Notify(hwnd, EN_VSCROLL);
        if (LOWORD(wParam) == SB_THUMBTRACK || LOWORD(wParam) == SB_THUMBPOSITION)
            ScrollLines(hwnd, *e, static_cast<short>(HIWORD(wParam)) - e->firstLine);
        else
            VScrollCode(hwnd, *e, LOWORD(wParam));
        return 0;
    case WM_HSCROLL: {
        if (!e->multi)
            return 0;
        Notify(hwnd, EN_HSCROLL);
        int ave = e->fm.aveWidth, width = FormatWidth(*e);
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: ScrollPixels(hwnd, *e, -ave); break;
        case SB_LINERIGHT: ScrollPixels(hwnd, *e, ave); break;
        case SB_PAGELEFT: ScrollPixels(hwnd, *e, -width); break;
        case SB_PAGERIGHT: ScrollPixels(hwnd, *e, width); break;
        case SB_LEFT: ScrollPixels(hwnd, *e, -e->xOffset); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            ScrollPixels(hwnd, *e, static_cast<short>(HIWORD(wParam)) - e->xOffset);
            break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (e->multi) {
            Notify(hwnd, EN_VSCROLL);
            // Turning the wheel away from the user is positive and scrolls up: one notch of 120
            // gives -3 lines.
            ScrollLines(hwnd, *e, -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CUT:
        if (Style(hwnd) & ES_READONLY)
            return 0;
        Copy(hwnd, *e);
        // Copy does nothing for a password, so the text is not deleted either; otherwise it would
        // be lost.
        if (!e->password)
            Clear(hwnd, *e, true);
        return 0;
    case WM_COPY: Copy(hwnd, *e); return 0;
    case WM_PASTE:
        if (!(Style(hwnd) & ES_READONLY))
            Paste(hwnd, *e);
        return 0;
    case WM_CLEAR:
        if (!(Style(hwnd) & ES_READONLY))
            Clear(hwnd, *e, true);
        return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo(hwnd, *e) ? TRUE : FALSE;

    // ---- EM_ messages ----
    case EM_GETSEL: {
        int lo = SelMin(*e), hi = SelMax(*e);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(lo);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(hi);
        // Each half of the result has 16 bits, so larger positions are reported as 0xFFFF. The
        // pointers receive the full values.
        return MAKELRESULT(lo > 0xFFFF ? 0xFFFF : lo, hi > 0xFFFF ? 0xFFFF : hi);
    }
    case EM_SETSEL: {
        int start = static_cast<int>(static_cast<LONG>(wParam));
        int end = static_cast<int>(static_cast<LONG>(lParam));
        // A start of -1 drops the selection and leaves the caret where it is.
        if (start == -1) {
            SetSelection(hwnd, *e, e->caret, e->caret);
            return 0;
        }
        // A negative end means the end of the text, so 0 and -1 select everything. The caret goes
        // to the second value even when it is the smaller one. Nothing scrolls here;
        // EM_SCROLLCARET does that.
        if (end < 0)
            end = EditLength(*e);
        e->goalX = -1;
        SetSelection(hwnd, *e, std::min(start, EditLength(*e)), std::min(end, EditLength(*e)));
        return 0;
    }
    case EM_REPLACESEL: {
        const char* s = reinterpret_cast<const char*>(lParam);
        std::string text = s ? s : "";
        if (!e->multi) {
            size_t cut = text.find_first_of("\r\n");
            if (cut != std::string::npos)
                text.resize(cut);
        }
        // Counts as a program change, so it works in a read-only edit too. The limit still holds,
        // and wParam decides whether it can be undone.
        Replace(hwnd, *e, text, wParam != 0, false, false);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. A new limit affects later insertions; text already
        // present is not shortened.
        e->limit = wParam ? static_cast<UINT>(wParam) : (e->multi ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_GETMODIFY: return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_CANUNDO: return e->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        e->canUndo = false;
        e->typing = false;
        e->undoText.clear();
        return 0;
    case EM_SETREADONLY: {
        DWORD style = Style(hwnd);
        DWORD want = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
        if (want != style)
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(want));
        Redraw(hwnd);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        if (e->multi)
            return 0;
        // Zero shows the text as it is. The style bit follows the character, and since the mask
        // changes the widths the caret is placed again.
        e->password = static_cast<char>(wParam);
        DWORD style = Style(hwnd);
        DWORD want = wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
        if (want != style)
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(want));
        Relayout(hwnd, *e);
        PlaceCaret(hwnd, *e);
        Redraw(hwnd);
        return 0;
    }
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(e->password);
    case EM_GETLINECOUNT: return e->multi ? static_cast<LRESULT>(e->lines.size()) : 1;
    case EM_LINEINDEX: {
        if (!e->multi)
            return 0;
        int line = static_cast<int>(static_cast<LONG>(wParam));
        // A negative line number stands for the line with the caret.
        if (line < 0)
            line = LineOf(*e, e->caret);
        if (line >= static_cast<int>(e->lines.size()))
            return -1;
        return e->lines[line].start;
    }
    case EM_LINELENGTH: {
        // This is a character index, not a line number; the answer is the length of the row
        // containing it.
        int index = static_cast<int>(static_cast<LONG>(wParam));
        if (!e->multi)
            return EditLength(*e);
        if (index < 0) {
            int lo = SelMin(*e), hi = SelMax(*e);
            int l1 = LineOf(*e, lo), l2 = LineOf(*e, hi);
            // Counts the unselected characters on the rows the selection touches. For "one
            // two\r\nsix ten" with 4 to 12 selected that is 4 before it and 16 - 12 = 4 after it,
            // together 8.
            return (lo - e->lines[l1].start) + (LineEnd(*e, l2) - hi);
        }
        if (index > EditLength(*e))
            return 0;
        return e->lines[LineOf(*e, index)].len;
    }
    case EM_LINEFROMCHAR: {
        if (!e->multi)
            return 0;
        int index = static_cast<int>(static_cast<LONG>(wParam));
        if (index < 0)
            index = e->anchor != e->caret ? SelMin(*e) : e->caret;
        return LineOf(*e, std::min(index, EditLength(*e)));
    }
    case EM_GETLINE: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer)
            return 0;
        // The buffer's first word holds its size in characters. It is read before the copy
        // overwrites it, and with memcpy because the buffer need not be aligned.
        WORD room;
        std::memcpy(&room, buffer, sizeof room);
        int line = e->multi ? static_cast<int>(static_cast<LONG>(wParam)) : 0;
        if (line < 0 || line >= static_cast<int>(e->lines.size()))
            return 0;
        const Line& l = e->lines[line];
        int n = std::min<int>(l.len, room);
        std::memcpy(buffer, e->text.data() + l.start, static_cast<size_t>(n));
        // No terminator is written; the caller relies on the returned count.
        return n;
    }
    case EM_GETFIRSTVISIBLELINE: {
        if (e->multi)
            return e->firstLine;
        Measure m(*e);
        std::vector<int> xs;
        m.Offsets(e->text.data(), EditLength(*e), xs);
        int first = 0;
        // For a single line the answer is the first character that starts at or after the scroll
        // offset: with 6-pixel characters and offset 10 that is index 2.
        while (first < EditLength(*e) && xs[first] < e->xOffset)
            ++first;
        return first;
    }
    case EM_LINESCROLL:
        if (!e->multi)
            return FALSE;
        // Columns are counted in average character widths.
        ScrollPixels(hwnd, *e, static_cast<int>(static_cast<LONG>(wParam)) * e->fm.aveWidth);
        ScrollLines(hwnd, *e, static_cast<int>(static_cast<LONG>(lParam)));
        return TRUE;
    case EM_SCROLL: {
        if (!e->multi)
            return FALSE;
        int moved = VScrollCode(hwnd, *e, static_cast<int>(wParam));
        return MAKELRESULT(static_cast<WORD>(moved), TRUE);
    }
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd, *e);
        PlaceCaret(hwnd, *e);
        return TRUE;
    case EM_GETTHUMB: return e->multi ? e->firstLine : 0;
    case EM_FMTLINES: return static_cast<LRESULT>(wParam);
    case EM_SETTABSTOPS: {
        if (!e->multi)
            return FALSE;
        // A count of zero leaves the list empty, which brings the default spacing back. The values
        // stay in dialog units, so NextTab follows later font changes.
        e->tabStops.clear();
        const INT* stops = reinterpret_cast<const INT*>(lParam);
        for (WPARAM i = 0; stops && i < wParam; ++i)
            e->tabStops.push_back(stops[i]);
        Relayout(hwnd, *e);
        PlaceCaret(hwnd, *e);
        Redraw(hwnd);
        return TRUE;
    }
    case EM_SETMARGINS: {
        int left = LOWORD(lParam), right = HIWORD(lParam);
        // Lets the font decide: half an average character, so 3 pixels for an average of 6.
        if (left == EC_USEFONTINFO)
            left = e->fm.aveWidth / 2;
        if (right == EC_USEFONTINFO)
            right = e->fm.aveWidth / 2;
        if (wParam & EC_LEFTMARGIN)
            e->leftMargin = left;
        if (wParam & EC_RIGHTMARGIN)
            e->rightMargin = right;
        // The margins take effect through the default rectangle, which replaces one set by
        // EM_SETRECT.
        DefaultFormat(hwnd, *e);
        e->formatFixed = false;
        Relayout(hwnd, *e);
        PlaceCaret(hwnd, *e);
        Redraw(hwnd);
        return 0;
    }
    case EM_GETMARGINS: return MAKELRESULT(e->leftMargin, e->rightMargin);
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = e->format;
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (lParam) {
            e->format = *reinterpret_cast<const RECT*>(lParam);
            e->formatFixed = true;
        } else {
            // A null rectangle returns the edit to the default one.
            e->formatFixed = false;
            DefaultFormat(hwnd, *e);
        }
        Relayout(hwnd, *e);
        PlaceCaret(hwnd, *e);
        // EM_SETRECTNP does the same work but leaves the repaint to the program.
        if (msg == EM_SETRECT)
            Redraw(hwnd);
        return 0;
    case EM_POSFROMCHAR: {
        int index = static_cast<int>(static_cast<LONG>(wParam));
        // The position just past the last character has no character, so it gives -1 as well.
        if (index < 0 || index >= EditLength(*e))
            return -1;
        Measure m(*e);
        POINT p = PosOf(hwnd, *e, m, index);
        return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
        Measure m(*e);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int index = IndexAt(hwnd, *e, m, p);
        int line = e->multi ? LineOf(*e, index) : 0;
        return MAKELRESULT(static_cast<WORD>(index), static_cast<WORD>(line));
    }
    case EM_GETHANDLE:
        // Created on the first request. From then on Changed and SetText keep it current, and
        // later calls return the same block unless it had to grow.
        if (!e->handle) {
            e->handle = LocalAlloc(LMEM_MOVEABLE, e->text.size() + 1);
            SyncToHandle(*e);
        }
        return reinterpret_cast<LRESULT>(e->handle);
    case EM_SETHANDLE: {
        // The earlier block is not freed here. The new one's text is copied out before SetText,
        // which writes back into the block through SyncToHandle.
        e->handle = reinterpret_cast<HLOCAL>(wParam);
        std::string text;
        if (e->handle) {
            if (auto* p = static_cast<const char*>(LocalLock(e->handle))) {
                text.assign(p, strnlen(p, LocalSize(e->handle)));
                LocalUnlock(e->handle);
            }
        }
        SetText(hwnd, *e, text.c_str());
        return 0;
    }
    // A null procedure brings the built-in blank rule of WordLeft and WordRight back.
    case EM_SETWORDBREAKPROC: e->wordBreak = reinterpret_cast<EDITWORDBREAKPROCA>(lParam); return 0;
    case EM_GETWORDBREAKPROC: return reinterpret_cast<LRESULT>(e->wordBreak);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace plat::user::ctrl
