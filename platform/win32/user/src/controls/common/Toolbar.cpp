// The toolbar: a row (or rows) of buttons with images from bitmaps or an image list, push, check
// and check-group buttons, separators whose width can carry other controls, WM_COMMAND to the
// notify window on a click, and tool tips for the buttons through TTN_NEEDTEXT to that window.
//
// Layout: buttons start at (indent, 2), or (indent, 0) with CCS_NODIVIDER, and touch each other;
// a button is the button size (24 x 22 unless set), grown to the bitmap size plus 7 each way and,
// when buttons have text, by a line of text below the image (beside it with TBSTYLE_LIST); a
// separator is its iBitmap wide, or 8. A new row starts after a TBSTATE_WRAP button and, with
// TBSTYLE_WRAPABLE, where the next button would cross the right edge. Unless CCS_NORESIZE, the
// bar is as wide as its parent's client area and 2 pixels higher than its rows; it sits at the
// top of the parent (the bottom with CCS_BOTTOM) unless CCS_NOPARENTALIGN.
//
// Bitmaps added with TB_ADDBITMAP go into the bar's own image list with light grey (192,192,192)
// as the transparent colour, so the bar's background shows around the pictures.
#include <cstring>

#include "Common.h"

namespace plat::cc {
namespace {

constexpr int kDefaultSeparator = 8;
// Used twice and must agree: BuiltinBitmap fills its background with this colour, and AddBitmap
// passes the same colour to ImageListPut as the transparent one. A shape drawn in this grey would
// vanish.
const COLORREF kButtonGrey = RGB(192, 192, 192);

// One entry of buttons_. A separator reuses image as its width, so code that treats image as a
// picture index has to rule out Sep() first. The default string of -1 means no pool text.
struct Button {
    int image = 0;
    int id = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
    DWORD_PTR data = 0;
    INT_PTR string = -1;  // index into the string pool, or a text pointer copied into text
    std::string text;     // the button's own text (TBIF_TEXT or a string pointer)
    int cx = 0;           // explicit width (TBIF_SIZE)
    bool Sep() const { return (style & TBSTYLE_SEP) != 0; }
    bool Hidden() const { return (state & TBSTATE_HIDDEN) != 0; }
};

// One entry for each bitmap that AddBitmap put into own_: where it came from, and the range of
// images first to first + count - 1. AddBitmap uses it to spot repeats, TB_REPLACEBITMAP to find
// the images to overwrite.
struct BitmapRecord {
    HINSTANCE hinst;
    UINT_PTR id;
    int first;
    int count;
};

// ---- the built-in pictures (HINST_COMMCTRL) -------------------------------------------------------
// Small pictograms drawn from rectangles, 16 x 16 (centred in 24 x 24 for the large sets), on the
// button grey.
struct Shape {
    // Edges inside a 16 x 16 cell, with right and bottom exclusive: {3, 1, 12, 15} covers columns
    // 3 to 11 and rows 1 to 14.
    int l, t, r, b;
    COLORREF c;
};

// Returns one list of shapes per picture. The position in the outer list is the image index and
// follows the order of the VIEW_ and STD_ constants, so entries must not be moved or dropped. An
// id that is not one of the two view sets gets the standard set.
std::vector<std::vector<Shape>> BuiltinShapes(UINT_PTR which) {
    const COLORREF k = RGB(0, 0, 0), w = RGB(255, 255, 255), y = RGB(255, 255, 0),
                   n = RGB(0, 0, 128), g = RGB(128, 128, 128), r = RGB(128, 0, 0);
    // Shapes are painted in list order, later ones on top. The black rectangle with a white one a
    // pixel smaller on each side leaves a one pixel outline, and the extra shapes then land on the
    // white.
    auto page = [&](std::vector<Shape> extra) {
        std::vector<Shape> s{{3, 1, 12, 15, k}, {4, 2, 11, 14, w}};
        s.insert(s.end(), extra.begin(), extra.end());
        return s;
    };
    auto folder = [&](std::vector<Shape> extra) {
        std::vector<Shape> s{{1, 5, 15, 14, k}, {2, 6, 14, 13, y}, {1, 3, 7, 5, k}, {2, 4, 6, 5, y}};
        s.insert(s.end(), extra.begin(), extra.end());
        return s;
    };
    // Makes count black lines one pixel high, two pixels apart. lines(4, 4, 5) gives lines at rows
    // 4, 6, 8 and 10, starting at column 5.
    auto lines = [&](int top, int count, int left) {
        std::vector<Shape> s;
        for (int i = 0; i < count; ++i)
            s.push_back({left, top + 2 * i, 14, top + 2 * i + 1, k});
        return s;
    };
    if (which == IDB_VIEW_SMALL_COLOR || which == IDB_VIEW_LARGE_COLOR) {
        auto small = [&](int x, int yy) { return Shape{x, yy, x + 3, yy + 3, n}; };
        std::vector<Shape> list{small(1, 2), small(1, 7), small(1, 12), small(8, 2), small(8, 7)};
        for (int i = 0; i < 3; ++i)
            list.push_back({5, 3 + 5 * i, 7, 4 + 5 * i, k});
        std::vector<Shape> details{small(1, 2), small(1, 7), small(1, 12)};
        for (int i = 0; i < 3; ++i)
            details.push_back({5, 3 + 5 * i, 15, 4 + 5 * i, k});
        return {
            {{1, 1, 7, 7, n}, {9, 1, 15, 7, n}, {1, 9, 7, 15, n}, {9, 9, 15, 15, n}},  // large
            {small(1, 2), small(6, 2), small(11, 2), small(1, 8), small(6, 8), small(11, 8)},
            list,
            details,
            page(lines(4, 4, 5)),                              // sort by name
            page({{5, 10, 7, 13, n}, {8, 7, 10, 13, n}}),      // sort by size
            page({{5, 4, 10, 5, r}, {5, 6, 10, 10, k}}),       // sort by date
            page({{5, 5, 10, 7, n}, {5, 9, 10, 11, g}}),       // sort by type
            folder({{7, 7, 9, 12, k}, {6, 8, 10, 9, k}}),      // up one level
            {{2, 2, 14, 10, k}, {3, 3, 13, 9, n}, {7, 10, 9, 14, k}, {4, 14, 12, 15, k}},
            {{2, 2, 14, 10, k}, {3, 3, 13, 9, g}, {7, 10, 9, 14, k}, {4, 14, 12, 15, r}},
            folder({{10, 0, 12, 4, r}, {9, 1, 13, 3, r}}),     // new folder
        };
    }
    // The standard set.
    return {
        {{3, 1, 5, 9, k}, {11, 1, 13, 9, k}, {2, 10, 6, 14, k}, {10, 10, 14, 14, k}},  // cut
        {{1, 1, 9, 11, k}, {2, 2, 8, 10, w}, {7, 5, 15, 15, k}, {8, 6, 14, 14, w}},    // copy
        {{2, 3, 12, 15, k}, {3, 4, 11, 14, y}, {5, 1, 9, 4, g}, {7, 7, 15, 15, k}},    // paste
        {{3, 5, 12, 7, n}, {3, 3, 5, 9, n}, {11, 7, 13, 12, n}},                       // undo
        {{4, 5, 13, 7, n}, {11, 3, 13, 9, n}, {3, 7, 5, 12, n}},                       // redo
        {{3, 3, 5, 5, r}, {5, 5, 7, 7, r}, {7, 7, 9, 9, r}, {9, 9, 11, 11, r},
         {11, 3, 13, 5, r}, {9, 5, 11, 7, r}, {5, 9, 7, 11, r}, {3, 11, 5, 13, r}},    // delete
        page({}),                                                                      // new
        folder({}),                                                                    // open
        {{1, 1, 15, 15, k}, {2, 2, 14, 8, w}, {4, 10, 12, 15, g}},                      // save
        page({{5, 5, 10, 10, k}, {6, 6, 9, 9, w}, {9, 9, 12, 12, k}}),                 // preview
        {{2, 2, 14, 14, k}, {3, 3, 13, 13, w}, {5, 5, 11, 6, k}, {5, 8, 11, 9, k}},     // properties
        {{5, 1, 11, 3, n}, {10, 3, 12, 7, n}, {7, 7, 10, 9, n}, {7, 11, 10, 14, n}},   // help
        {{2, 2, 8, 8, k}, {3, 3, 7, 7, w}, {8, 8, 14, 14, k}},                         // find
        page({{5, 5, 10, 6, r}, {5, 9, 10, 10, n}}),                                   // replace
        {{4, 1, 12, 6, w}, {1, 6, 15, 12, g}, {4, 10, 12, 15, w}, {1, 6, 15, 7, k}},    // print
    };
}

// Draws a whole set as one strip, a cell per picture, and stores the number of cells in count. The
// standard small set has 15 pictures, so its strip is 240 x 16. The caller owns the returned
// bitmap and must delete it.
HBITMAP BuiltinBitmap(UINT_PTR which, int* count) {
    bool large = which == IDB_STD_LARGE_COLOR || which == IDB_VIEW_LARGE_COLOR;
    // The large sets reuse the 16 x 16 shapes in 24 x 24 cells, and (24 - 16) / 2 = 4 centres
    // them. Picture 3 of a large set therefore starts its drawing at column 3 * 24 + 4 = 76.
    int size = large ? 24 : 16, offset = large ? 4 : 0;
    auto shapes = BuiltinShapes(which);
    *count = static_cast<int>(shapes.size());
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would lose the colours.
    HBITMAP bm = CreateCompatibleBitmap(screen, size * *count, size);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    FillColor(dc, RECT{0, 0, size * *count, size}, kButtonGrey);
    for (int i = 0; i < *count; ++i)
        for (const Shape& s : shapes[i])
            FillColor(dc,
                      RECT{i * size + offset + s.l, offset + s.t, i * size + offset + s.r,
                           offset + s.b},
                      s.c);
    // The bitmap has to leave the DC before the DC goes, since a bitmap can be selected into only
    // one DC at a time and the caller goes on to use it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

class Toolbar {
public:
    // The parent at creation becomes the notify window. Without a CREATESTRUCT it stays null, and
    // NotifyTarget then asks for the current parent on each call.
    Toolbar(HWND hwnd, const CREATESTRUCTA* cs) : hwnd_(hwnd), notify_(cs ? cs->hwndParent : nullptr) {}
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    // Ids need not be unique: the first button with the id wins, so later duplicates can be
    // reached only through messages that take an index.
    int IndexOf(int id) const {
        for (size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i].id == id)
                return static_cast<int>(i);
        return -1;
    }
    // The pointer goes into buttons_ and dies with the next insert or erase, so it must not be
    // kept beyond the message being handled.
    Button* ById(int id) {
        int i = IndexOf(id);
        return i >= 0 ? &buttons_[i] : nullptr;
    }
    bool HasText() const;
    std::string TextOf(const Button& b) const;
    SIZE ButtonSize() const;
    int WidthOf(const Button& b) const;
    void Layout();
    int HitTest(POINT p) const;  // button index, -1 none
    // Lays out again at the present window size and repaints, but does not resize the window;
    // AutoSize does that. The erase flag matters because flat buttons do not fill their own
    // background.
    void Changed() {
        Layout();
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    void AutoSize();
    int AddBitmap(int count, const TBADDBITMAP* ab);
    bool Insert(int index, const TBBUTTON* b);
    void SetState(Button& b, BYTE state);
    void CheckInGroup(int index);
    void NotifyButton(UINT code, int index);
    void SyncTools();
    void Paint(HDC dc);
    void PaintButton(HDC dc, int index);
    void DrawImage(HDC dc, const Button& b, int x, int y, bool enabled, bool hot);
    // A list set by TB_SETIMAGELIST hides the bar's own list without destroying it, so setting a
    // null list brings the own pictures back.
    HIMAGELIST Images() const { return images_ ? images_ : own_; }
    HWND NotifyTarget() const { return notify_ ? notify_ : GetParent(hwnd_); }
    bool FillInfo(int index, TBBUTTONINFOA* info) const;

    HWND hwnd_;
    HWND notify_;
    std::vector<Button> buttons_;
    std::vector<RECT> rects_;  // per button, client coordinates; empty for hidden buttons
    // Counted by Layout. A wrap flag on the last visible button opens one more, empty row, and
    // that row is counted too.
    int rows_ = 1;
    std::vector<std::string> strings_;
    std::vector<BitmapRecord> bitmaps_;
    // Created by the first AddBitmap that needs it and destroyed in WM_NCDESTROY. The three lists
    // in the next field come from the program and are never destroyed here.
    HIMAGELIST own_ = nullptr;
    HIMAGELIST images_ = nullptr, disabled_ = nullptr, hot_ = nullptr;
    // Picture size used for layout and drawing. own_ takes this size when it is created, and
    // TB_SETIMAGELIST overwrites it with the icon size of the new list.
    SIZE bitmap_{16, 15};
    SIZE button_{24, 22};
    // Limits for the common button width from TB_SETBUTTONWIDTH; zero means no limit. The maximum
    // is applied last, so it wins if the two conflict.
    int minWidth_ = 0, maxWidth_ = 0;
    int indent_ = 0;
    int pressed_ = -1;  // button held by the mouse
    bool pressedInside_ = false;
    // Index of the button under the mouse in a flat bar, or the one set by TB_SETHOTITEM; -1 for
    // none. PaintButton ignores it unless the bar is flat and the button enabled.
    int hotItem_ = -1;
    HWND tooltips_ = nullptr;
    bool ownTooltips_ = false;
    DWORD exStyle_ = 0;
    int maxTextRows_ = 1;
    SIZE padding_{7, 6};
    HFONT font_ = nullptr;
    // True while AutoSize is inside SetWindowPos. The WM_SIZE that this call causes would
    // otherwise start AutoSize again.
    bool sizing_ = false;
};

// Tells whether any button that is not a separator shows text. One such button is enough to make
// room for text in every button, as they share a height. TB_SETMAXTEXTROWS with zero turns text
// off for the whole bar.
bool Toolbar::HasText() const {
    if (maxTextRows_ <= 0)
        return false;
    for (const Button& b : buttons_)
        if (!b.Sep() && !TextOf(b).empty())
            return true;
    return false;
}

// The button's own text comes before the pool string. The pool is looked up on each call, so
// strings added after the buttons still appear, and an index outside the pool just gives an empty
// text.
std::string Toolbar::TextOf(const Button& b) const {
    if (!b.text.empty())
        return b.text;
    if (b.string >= 0 && b.string < static_cast<INT_PTR>(strings_.size()))
        return strings_[static_cast<size_t>(b.string)];
    return {};
}

SIZE Toolbar::ButtonSize() const {
    SIZE s{std::max<LONG>(button_.cx, bitmap_.cx + 7), std::max<LONG>(button_.cy, bitmap_.cy + 7)};
    if (HasText()) {
        int line = LineHeight(font_);
        int widest = 0;
        for (const Button& b : buttons_)
            if (!b.Sep())
                widest = std::max<int>(widest, TextExtent(font_, TextOf(b)).cx);
        // Beside the picture, text adds to the width and the height only has to hold the taller of
        // the two. Below the picture, the text line is added to the height and only the wider of
        // the two counts for the width.
        if (Style() & TBSTYLE_LIST) {
            s.cx = std::max<LONG>(s.cx, bitmap_.cx + widest + 10);
            s.cy = std::max<LONG>(s.cy, line + 7);
        } else {
            s.cx = std::max<LONG>(s.cx, widest + 6);
            s.cy += line + 1;
        }
    }
    if (minWidth_ > 0)
        s.cx = std::max<LONG>(s.cx, minWidth_);
    if (maxWidth_ > 0)
        s.cx = std::min<LONG>(s.cx, maxWidth_);
    return s;
}

// Order of precedence: a separator's image field, an explicit width, the width of the button's own
// text with TBSTYLE_AUTOSIZE, and last the common size. The minimum and maximum widths apply only
// in that last case.
int Toolbar::WidthOf(const Button& b) const {
    if (b.Sep())
        return b.image > 0 ? b.image : kDefaultSeparator;
    if (b.cx > 0)
        return b.cx;
    if ((b.style & TBSTYLE_AUTOSIZE) && !TextOf(b).empty() && !(Style() & TBSTYLE_LIST))
        return std::max<int>(bitmap_.cx + 7, TextExtent(font_, TextOf(b)).cx + 6);
    return ButtonSize().cx;
}

// Computes rects_, parallel to buttons_, and rows_ from the current client width. Any change to
// the number, size or visibility of buttons must be followed by this, since painting, hit tests
// and tips all work from rects_.
void Toolbar::Layout() {
    RECT c;
    GetClientRect(hwnd_, &c);
    SIZE bs = ButtonSize();
    int top = (Style() & CCS_NODIVIDER) ? 0 : 2;
    int x = indent_, y = top;
    rows_ = 1;
    // Everything starts out empty and hidden buttons are skipped below. The empty rectangle is
    // what keeps them out of HitTest, Paint and SyncTools.
    rects_.assign(buttons_.size(), RECT{0, 0, 0, 0});
    bool wrapable = (Style() & TBSTYLE_WRAPABLE) != 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& b = buttons_[i];
        if (b.Hidden())
            continue;
        int w = WidthOf(b);
        // In a client area 60 wide, buttons of 24 go to 0 and 24; the third would end at 72 and
        // moves to a new row. The test x > indent_ keeps a button wider than the bar from leaving
        // an empty row before it. A separator is never moved down.
        if (wrapable && x > indent_ && x + w > c.right && !b.Sep()) {
            x = indent_;
            y += bs.cy;
            ++rows_;
        }
        rects_[i] = RECT{x, y, x + w, y + bs.cy};
        x += w;
        // A separator that wraps also puts its own width between the rows: with width 8 and rows
        // of 22 the next row starts 30 lower. A hidden button never gets here, so its wrap flag
        // has no effect.
        if (b.state & TBSTATE_WRAP) {
            x = indent_;
            y += bs.cy + (b.Sep() ? w : 0);
            ++rows_;
        }
    }
    SyncTools();
}

// Can return a separator, so callers that want a button must check Sep(). Touching buttons never
// both match because PtInRect leaves out the right and bottom edges: with buttons 24 wide from 0,
// x = 24 belongs to the second.
int Toolbar::HitTest(POINT p) const {
    for (size_t i = 0; i < rects_.size(); ++i)
        if (!IsRectEmpty(&rects_[i]) && PtInRect(&rects_[i], p))
            return static_cast<int>(i);
    return -1;
}

// Lays out the buttons and then fits the window to the parent's width and to the height of the
// rows. With CCS_NORESIZE, without a parent or during its own resize it stops after the layout, so
// rects_ is current in those cases as well.
void Toolbar::AutoSize() {
    DWORD style = Style();
    HWND parent = GetParent(hwnd_);
    Layout();
    if ((style & CCS_NORESIZE) || !parent || sizing_)
        return;
    RECT pc;
    GetClientRect(parent, &pc);
    // One row of 22 gives 22 + 2 for the divider + 2 = 26. The rectangles are looked at as well
    // because wrapped separators add space between rows that the row count does not include.
    int h = (rows_ > 0 ? rows_ : 1) * ButtonSize().cy + ((style & CCS_NODIVIDER) ? 0 : 2) + 2;
    if (!rects_.empty()) {
        int bottom = 0;
        for (const RECT& r : rects_)
            bottom = std::max<int>(bottom, r.bottom);
        h = std::max(h, bottom + 2);
    }
    RECT mine;
    GetWindowRect(hwnd_, &mine);
    // SetWindowPos takes the position of a child window in the parent's client coordinates, while
    // GetWindowRect reports screen coordinates. The converted position is kept where the styles
    // forbid moving the bar.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&mine), 2);
    int x = mine.left, y = mine.top;
    if (!(style & CCS_NOPARENTALIGN)) {
        x = 0;
        if (!(style & CCS_NOMOVEY))
            y = ((style & CCS_BOTTOM) == CCS_BOTTOM) ? pc.bottom - h : 0;
    }
    sizing_ = true;
    SetWindowPos(hwnd_, nullptr, x, y, Width(pc), h, SWP_NOZORDER | SWP_NOACTIVATE);
    sizing_ = false;
    // WM_SIZE was ignored while sizing_ was set, so the buttons have to be laid out here for the
    // new width.
    Layout();
}

// Returns the index of the bitmap's first image in own_, which callers add to their picture
// numbers, or -1 on failure. The id is a built-in set, a bitmap handle or a resource id, depending
// on hInst.
int Toolbar::AddBitmap(int count, const TBADDBITMAP* ab) {
    if (!ab || count < 0)
        return -1;
    HBITMAP bm = nullptr;
    // Bitmaps drawn or loaded here are deleted once their pixels are in the list. A handle passed
    // in with a null hInst stays the caller's.
    bool owned = false;
    int builtinCount = 0;
    if (ab->hInst == HINST_COMMCTRL) {
        bm = BuiltinBitmap(ab->nID, &builtinCount);
        owned = true;
        bool large = ab->nID == IDB_STD_LARGE_COLOR || ab->nID == IDB_VIEW_LARGE_COLOR;
        // A built-in set fixes the picture size, overriding an earlier TB_SETBITMAPSIZE. This has
        // to come before own_ is created below, as the list takes its size from bitmap_.
        bitmap_ = large ? SIZE{24, 24} : SIZE{16, 16};
        if (count == 0)
            count = builtinCount;
    } else if (!ab->hInst) {
        bm = reinterpret_cast<HBITMAP>(ab->nID);
    } else {
        bm = LoadBitmapA(ab->hInst, MAKEINTRESOURCEA(ab->nID));
        owned = true;
    }
    if (!bm)
        return -1;
    // The same bitmap twice gives the same images.
    for (const BitmapRecord& r : bitmaps_)
        if (r.hinst == ab->hInst && r.id == ab->nID && ab->hInst) {
            // The bitmap was already made before the repeat was found, so it has to be deleted on
            // this way out too. Bitmaps given by handle are not compared; each such call adds
            // images again.
            if (owned)
                DeleteObject(bm);
            return r.first;
        }
    if (!own_)
        own_ = ImageList_Create(bitmap_.cx, bitmap_.cy, ILC_COLOR32 | ILC_MASK, 8, 8);
    int first = ImageList_GetImageCount(own_);
    int added = ImageListPut(own_, first, bm, kButtonGrey, count > 0 ? count : 1 << 16);
    if (owned)
        DeleteObject(bm);
    if (added <= 0)
        return -1;
    bitmaps_.push_back(BitmapRecord{ab->hInst, ab->nID, first, added});
    Changed();
    return first;
}

// Puts a copy of the button at index; an index past the end appends. It does no layout, so that
// TB_ADDBUTTONSA can add many buttons and lay out once. Callers must run AutoSize afterwards,
// because rects_ is out of step until then.
bool Toolbar::Insert(int index, const TBBUTTON* in) {
    if (!in)
        return false;
    Button b;
    b.image = in->iBitmap;
    b.id = in->idCommand;
    b.state = in->fsState;
    b.style = in->fsStyle;
    b.data = in->dwData;
    // iString is a pool index, or a pointer to the button's own text.
    if (in->iString != -1 && !IS_INTRESOURCE(in->iString)) {
        b.text = reinterpret_cast<const char*>(in->iString);
        b.string = -1;
    } else {
        b.string = in->iString;
    }
    index = std::clamp(index, 0, static_cast<int>(buttons_.size()));
    buttons_.insert(buttons_.begin() + index, b);
    // Keeps the held button the same one when others are inserted before it: with button 2 held,
    // an insert at 1 makes it 3. With nothing held, -1 is below any index and stays.
    if (pressed_ >= index)
        ++pressed_;
    return true;
}

// The exclusive or leaves just the bits that change. Going from enabled to enabled and hidden
// leaves TBSTATE_HIDDEN and calls for a new layout; checking or disabling a button only needs a
// repaint.
void Toolbar::SetState(Button& b, BYTE state) {
    bool relayout = (b.state ^ state) & (TBSTATE_HIDDEN | TBSTATE_WRAP);
    b.state = state;
    if (relayout)
        AutoSize();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// Clears the neighbours in both directions up to the first button of another kind, then checks
// this one. A separator ends a group, so two groups side by side need one between them. Callers
// repaint.
void Toolbar::CheckInGroup(int index) {
    // A check group is the run of TBSTYLE_CHECKGROUP buttons around the button.
    auto inGroup = [&](int i) {
        return i >= 0 && i < static_cast<int>(buttons_.size()) &&
               (buttons_[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
    };
    for (int i = index - 1; inGroup(i); --i)
        buttons_[i].state &= ~TBSTATE_CHECKED;
    for (int i = index + 1; inGroup(i); ++i)
        buttons_[i].state &= ~TBSTATE_CHECKED;
    buttons_[index].state |= TBSTATE_CHECKED;
}

// Sends a notification with a copy of the button's data, so the button must still be in buttons_
// at this point. With index -1 the item is -1 and the button data stays zero.
void Toolbar::NotifyButton(UINT code, int index) {
    NMTOOLBARA nm{};
    nm.iItem = index >= 0 ? buttons_[index].id : -1;
    if (index >= 0) {
        const Button& b = buttons_[index];
        nm.tbButton.iBitmap = b.image;
        nm.tbButton.idCommand = b.id;
        nm.tbButton.fsState = b.state;
        nm.tbButton.fsStyle = b.style;
        nm.tbButton.dwData = b.data;
        nm.tbButton.iString = b.string;
    }
    Notify(NotifyTarget(), hwnd_, code, &nm.hdr);
}

// Runs at the end of Layout because it needs finished rectangles. A tool gets the callback text,
// so the tip asks the bar for it with WM_NOTIFY when it is about to show, and Handle passes that
// on to the notify window.
void Toolbar::SyncTools() {
    if (!tooltips_ || !IsWindow(tooltips_))
        return;
    // One tool per visible button, named by its command; rebuilt whenever the layout changes.
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // Index 0 is asked for each time because a deletion moves the remaining tools down. The
    // structure is reset after each round so that nothing from the last tool carries over.
    while (SendMessageA(tooltips_, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti)) &&
           ti.hwnd == hwnd_) {
        SendMessageA(tooltips_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        ti = TTTOOLINFOA{};
        ti.cbSize = sizeof ti;
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& b = buttons_[i];
        if (b.Sep() || IsRectEmpty(&rects_[i]))
            continue;
        TTTOOLINFOA t{};
        t.cbSize = sizeof t;
        t.hwnd = hwnd_;
        t.uId = static_cast<UINT_PTR>(b.id);
        t.rect = rects_[i];
        t.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t));
    }
}

// Draws the picture in one of three ways: normally, from the disabled list, or as an embossed
// outline made from its pixels. A picture number outside the chosen list draws nothing.
void Toolbar::DrawImage(HDC dc, const Button& b, int x, int y, bool enabled, bool hot) {
    HIMAGELIST list = Images();
    if (hot && hot_)
        list = hot_;
    if (!list || b.image < 0 || b.image >= ImageList_GetImageCount(list))
        return;
    if (enabled) {
        ImageList_Draw(list, b.image, dc, x, y,
                       (b.state & TBSTATE_INDETERMINATE) ? ILD_TRANSPARENT | ILD_BLEND50
                                                         : ILD_TRANSPARENT);
        return;
    }
    if (disabled_ && b.image < ImageList_GetImageCount(disabled_)) {
        ImageList_Draw(disabled_, b.image, dc, x, y, ILD_TRANSPARENT);
        return;
    }
    // Embossed: the dark pixels of the picture in highlight one pixel down and right, then in
    // shadow.
    std::vector<uint32_t> px;
    std::vector<uint8_t> clear;
    if (!ImageListPixels(list, b.image, px, clear))
        return;
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    // Says whether a pixel counts as part of the outline: it is not transparent and its weighted
    // brightness is below 192. Black gives 0 and dark blue 14, so both are drawn; yellow gives 226
    // and is left out, as is the button grey at exactly 192.
    auto ink = [&](int i) {
        if (clear[i])
            return false;
        uint32_t p = px[i];
        int lum = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        return lum < 192;
    };
    // The highlight goes first, shifted by one pixel, and the shadow second, so the shadow covers
    // the highlight where they overlap and leaves only a light rim.
    for (int pass = 0; pass < 2; ++pass) {
        COLORREF c = GetSysColor(pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
        int d = pass == 0 ? 1 : 0;
        for (int yy = 0; yy < cy; ++yy)
            for (int xx = 0; xx < cx; ++xx)
                if (ink(yy * cx + xx))
                    SetPixelV(dc, x + xx + d, y + yy + d, c);
    }
}

// Draws the frame first, then the picture, then the text. It reads rects_[index], so the layout
// must match buttons_; Paint sees to that and leaves out empty rectangles.
void Toolbar::PaintButton(HDC dc, int index) {
    const Button& b = buttons_[index];
    RECT r = rects_[index];
    bool flat = (Style() & TBSTYLE_FLAT) != 0;
    if (b.Sep()) {
        if (flat) {
            // Two lines side by side form the groove. For a separator from 50 to 58, mid is 53, so
            // the shadow takes column 53 and the highlight 54. In a bar that is not flat a
            // separator is just a gap.
            int mid = r.left + Width(r) / 2 - 1;
            FillSys(dc, RECT{mid, r.top + 2, mid + 1, r.bottom - 2}, COLOR_BTNSHADOW);
            FillSys(dc, RECT{mid + 1, r.top + 2, mid + 2, r.bottom - 2}, COLOR_BTNHIGHLIGHT);
        }
        return;
    }
    // A disabled bar shows all its buttons as disabled though their own state is unchanged, which
    // is why WM_ENABLE triggers a repaint.
    bool enabled = (b.state & TBSTATE_ENABLED) && IsWindowEnabled(hwnd_);
    // Down either because the program set the state or because the mouse holds the button. In the
    // second case it comes up again while the pointer is outside, to show that letting go there
    // does nothing.
    bool pressed = (b.state & TBSTATE_PRESSED) || (index == pressed_ && pressedInside_);
    bool checked = (b.state & TBSTATE_CHECKED) != 0;
    bool hot = flat && index == hotItem_ && enabled;
    if (flat) {
        if (pressed || checked)
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        else if (hot)
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        // The checker pattern marks a button that is checked but not held. The rectangle shrinks
        // by a pixel so that the edge stays visible; in the other branch BF_ADJUST has already
        // shrunk face.
        if (checked && !pressed) {
            RECT inner = r;
            InflateRect(&inner, -1, -1);
            FillChecker(dc, inner);
        }
    } else {
        RECT face = r;
        if (pressed || checked)
            DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
        else
            DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST);
        if (checked && !pressed)
            FillChecker(dc, face);
    }
    // Picture and text move one pixel right and down with the sunken edge, which gives the
    // impression of a pushed button.
    int shift = (pressed || checked) ? 1 : 0;
    std::string text = TextOf(b);
    bool list = (Style() & TBSTYLE_LIST) != 0;
    int imgX, imgY;
    if (list) {
        imgX = r.left + 3 + shift;
        imgY = r.top + (Height(r) - bitmap_.cy) / 2 + shift;
    } else {
        // A button without text centres its picture in the full height, even where others have
        // text. With text, a 36 high button, a 15 high picture and a 13 high line, the picture
        // starts (36 - 14 - 15) / 2 = 3 below the top.
        int textH = text.empty() || !HasText() ? 0 : LineHeight(font_) + 1;
        imgX = r.left + (Width(r) - bitmap_.cx) / 2 + shift;
        imgY = r.top + (Height(r) - textH - bitmap_.cy) / 2 + shift;
    }
    DrawImage(dc, b, imgX, imgY, enabled, hot);
    if (!text.empty() && HasText()) {
        RECT tr = list ? RECT{imgX + bitmap_.cx + 3, r.top + shift, r.right - 2, r.bottom + shift}
                       : RECT{r.left + 2 + shift, imgY + bitmap_.cy + 1, r.right - 2 + shift,
                              r.bottom - 1 + shift};
        UINT format = (list ? DT_LEFT : DT_CENTER) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        if (b.style & TBSTYLE_NOPREFIX)
            format |= DT_NOPREFIX;
        if (enabled)
            DrawLabel(dc, font_, text, tr, format, GetSysColor(COLOR_BTNTEXT));
        else
            DrawEtchedLabel(dc, font_, text, tr, format);
    }
}

void Toolbar::Paint(HDC dc) {
    // The divider fills rows 0 and 1, the space that Layout keeps free by starting the buttons at
    // 2.
    if (!(Style() & CCS_NODIVIDER)) {
        RECT c;
        GetClientRect(hwnd_, &c);
        FillSys(dc, RECT{c.left, 0, c.right, 1}, COLOR_BTNSHADOW);
        FillSys(dc, RECT{c.left, 1, c.right, 2}, COLOR_BTNHIGHLIGHT);
    }
    if (rects_.size() != buttons_.size())
        Layout();
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (!IsRectEmpty(&rects_[i]))
            PaintButton(dc, static_cast<int>(i));
}

// Fills only the fields named in dwMask and does not check index; the caller must. The size
// reported is the laid out width, so a hidden button gives 0.
bool Toolbar::FillInfo(int index, TBBUTTONINFOA* info) const {
    const Button& b = buttons_[index];
    DWORD m = info->dwMask;
    if (m & TBIF_COMMAND)
        info->idCommand = b.id;
    if (m & TBIF_IMAGE)
        info->iImage = b.image;
    if (m & TBIF_STATE)
        info->fsState = b.state;
    if (m & TBIF_STYLE)
        info->fsStyle = b.style;
    if (m & TBIF_LPARAM)
        info->lParam = b.data;
    if (m & TBIF_SIZE)
        info->cx = static_cast<WORD>(index < static_cast<int>(rects_.size())
                                         ? Width(rects_[index])
                                         : WidthOf(b));
    if (m & TBIF_TEXT)
        CopyOut(TextOf(b), info->pszText, info->cchText);
    return true;
}

// The entry point for every message. Those that change what the bar shows end in AutoSize, Changed
// or an invalidation. Some take a button's position and others its command id, and the two are not
// interchangeable.
LRESULT Toolbar::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The tip hears about the mouse over the bar.
    if (tooltips_ && IsWindow(tooltips_) && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST &&
        msg != WM_MOUSEWHEEL) {
        MSG m{hwnd_, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {0, 0}};
        GetCursorPos(&m.pt);
        SendMessageA(tooltips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    switch (msg) {
    case WM_CREATE:
        if (Style() & TBSTYLE_TOOLTIPS) {
            tooltips_ = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                        hwnd_, nullptr, nullptr, nullptr);
            ownTooltips_ = tooltips_ != nullptr;
        }
        AutoSize();
        return 0;
    case WM_NCDESTROY:
        if (ownTooltips_ && tooltips_ && IsWindow(tooltips_))
            DestroyWindow(tooltips_);
        // Only the list made by the bar is destroyed. The lists from TB_SETIMAGELIST and its hot
        // and disabled counterparts stay with the program, which may share them between bars.
        if (own_)
            ImageList_Destroy(own_);
        own_ = nullptr;
        return DefControlProc(hwnd_, msg, wParam, lParam);
    case WM_SIZE:
        if (!sizing_)
            AutoSize();
        return 0;
    case WM_NOTIFY: {
        // The tips ask the bar; the bar asks its notify window.
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // The structure is passed on unchanged, so text that the notify window writes into it goes
        // straight back to the tip, and its result is returned as well.
        if (hdr && hdr->hwndFrom == tooltips_)
            return SendMessageA(NotifyTarget(), WM_NOTIFY, wParam, lParam);
        return 0;
    }
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_INDETERMINATE:
    case TB_MARKBUTTON: {
        int i = IndexOf(static_cast<int>(wParam));
        if (i < 0)
            return FALSE;
        BYTE bit = msg == TB_ENABLEBUTTON     ? TBSTATE_ENABLED
                   : msg == TB_CHECKBUTTON    ? TBSTATE_CHECKED
                   : msg == TB_PRESSBUTTON    ? TBSTATE_PRESSED
                   : msg == TB_HIDEBUTTON     ? TBSTATE_HIDDEN
                   : msg == TB_INDETERMINATE  ? TBSTATE_INDETERMINATE
                                              : TBSTATE_MARKED;
        bool on = LOWORD(lParam) != 0;
        // Checking a group button has to clear its neighbours, which SetState does not do.
        // Unchecking takes the general way below and can leave a group with nothing checked.
        if (msg == TB_CHECKBUTTON && on &&
            (buttons_[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) {
            CheckInGroup(i);
            InvalidateRect(hwnd_, nullptr, TRUE);
            return TRUE;
        }
        SetState(buttons_[i], static_cast<BYTE>(on ? (buttons_[i].state | bit)
                                                   : (buttons_[i].state & ~bit)));
        return TRUE;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE:
    case TB_ISBUTTONHIGHLIGHTED: {
        Button* b = ById(static_cast<int>(wParam));
        if (!b)
            return -1;
        BYTE bit = msg == TB_ISBUTTONENABLED         ? TBSTATE_ENABLED
                   : msg == TB_ISBUTTONCHECKED       ? TBSTATE_CHECKED
                   : msg == TB_ISBUTTONPRESSED       ? TBSTATE_PRESSED
                   : msg == TB_ISBUTTONHIDDEN        ? TBSTATE_HIDDEN
                   : msg == TB_ISBUTTONINDETERMINATE ? TBSTATE_INDETERMINATE
                                                     : TBSTATE_MARKED;
        // The result is the state bit itself, not 1, so callers should test for nonzero. An
        // unknown id has already returned -1.
        return b->state & bit;
    }
    case TB_SETSTATE: {
        Button* b = ById(static_cast<int>(wParam));
        if (!b)
            return FALSE;
        // Replaces the whole state. Passing TBSTATE_CHECKED alone also clears TBSTATE_ENABLED, so
        // callers have to combine every bit they want to keep.
        SetState(*b, static_cast<BYTE>(LOWORD(lParam)));
        return TRUE;
    }
    case TB_GETSTATE: {
        Button* b = ById(static_cast<int>(wParam));
        return b ? b->state : -1;
    }
    case TB_ADDBITMAP: return AddBitmap(static_cast<int>(wParam), reinterpret_cast<TBADDBITMAP*>(lParam));
    case TB_LOADIMAGES: {
        TBADDBITMAP ab{HINST_COMMCTRL, static_cast<UINT_PTR>(wParam)};
        AddBitmap(0, &ab);
        return ImageList_GetImageCount(own_);
    }
    case TB_REPLACEBITMAP: {
        auto* rb = reinterpret_cast<const TBREPLACEBITMAP*>(lParam);
        if (!rb)
            return FALSE;
        for (BitmapRecord& r : bitmaps_) {
            if (r.hinst != rb->hInstOld || r.id != rb->nIDOld)
                continue;
            HBITMAP bm = rb->hInstNew ? LoadBitmapA(rb->hInstNew, MAKEINTRESOURCEA(rb->nIDNew))
                                      : reinterpret_cast<HBITMAP>(rb->nIDNew);
            if (!bm)
                return FALSE;
            int n = rb->nButtons > 0 ? rb->nButtons : r.count;
            // In place when it fits; images beyond the old count go to the end of the list.
            int inPlace = ImageListPut(own_, r.first, bm, kButtonGrey, std::min(n, r.count));
            if (n > r.count)
                ImageListPut(own_, ImageList_GetImageCount(own_), bm, kButtonGrey, n);
            if (rb->hInstNew)
                DeleteObject(bm);
            // The record takes on the new bitmap's identity, so the next replacement must name
            // this one as the old bitmap.
            r.hinst = rb->hInstNew;
            r.id = rb->nIDNew;
            (void)inPlace;
            InvalidateRect(hwnd_, nullptr, TRUE);
            return TRUE;
        }
        return FALSE;
    }
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSA: {
        auto* b = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!b)
            return FALSE;
        for (WPARAM i = 0; i < wParam; ++i)
            Insert(static_cast<int>(buttons_.size()), &b[i]);
        AutoSize();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case TB_INSERTBUTTONA:
        if (!Insert(static_cast<int>(wParam), reinterpret_cast<const TBBUTTON*>(lParam)))
            return FALSE;
        AutoSize();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    case TB_DELETEBUTTON: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= static_cast<int>(buttons_.size()))
            return FALSE;
        // Sent before the erase, while the button's data can still be copied into the
        // notification.
        NotifyButton(TBN_DELETINGBUTTON, i);
        buttons_.erase(buttons_.begin() + i);
        // Keeps pressed_ on the same button after the others move down. If the held button itself
        // goes, -1 makes the later mouse release do nothing.
        if (pressed_ == i)
            pressed_ = -1;
        else if (pressed_ > i)
            --pressed_;
        hotItem_ = -1;
        AutoSize();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case TB_MOVEBUTTON: {
        int from = static_cast<int>(wParam), to = static_cast<int>(lParam);
        int n = static_cast<int>(buttons_.size());
        if (from < 0 || from >= n || to < 0 || to >= n)
            return FALSE;
        // The target index refers to the row after removal. Moving 0 to 2 in A B C D removes A and
        // inserts it at 2, giving B C A D.
        Button b = buttons_[from];
        buttons_.erase(buttons_.begin() + from);
        buttons_.insert(buttons_.begin() + to, b);
        Changed();
        return TRUE;
    }
    case TB_GETBUTTON: {
        int i = static_cast<int>(wParam);
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        if (!out || i < 0 || i >= static_cast<int>(buttons_.size()))
            return FALSE;
        const Button& b = buttons_[i];
        *out = TBBUTTON{};
        out->iBitmap = b.image;
        out->idCommand = b.id;
        out->fsState = b.state;
        out->fsStyle = b.style;
        out->dwData = b.data;
        out->iString = b.string;
        return TRUE;
    }
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(buttons_.size());
    case TB_COMMANDTOINDEX: return IndexOf(static_cast<int>(wParam));
    // Takes a position, whereas TB_GETRECT takes a command id. Both lay out first if rects_ is out
    // of step and fail for a hidden button.
    case TB_GETITEMRECT: {
        int i = static_cast<int>(wParam);
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (rects_.size() != buttons_.size())
            Layout();
        if (!r || i < 0 || i >= static_cast<int>(buttons_.size()) || buttons_[i].Hidden())
            return FALSE;
        *r = rects_[i];
        return TRUE;
    }
    case TB_GETRECT: {
        int i = IndexOf(static_cast<int>(wParam));
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (rects_.size() != buttons_.size())
            Layout();
        if (!r || i < 0 || buttons_[i].Hidden())
            return FALSE;
        *r = rects_[i];
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        button_ = SIZE{std::max(1, static_cast<int>(LOWORD(lParam))),
                       std::max(1, static_cast<int>(HIWORD(lParam)))};
        Changed();
        return TRUE;
    case TB_GETBUTTONSIZE: {
        SIZE s = ButtonSize();
        return MAKELONG(s.cx, s.cy);
    }
    case TB_SETBITMAPSIZE:
        bitmap_ = SIZE{std::max(1, static_cast<int>(LOWORD(lParam))),
                       std::max(1, static_cast<int>(HIWORD(lParam)))};
        // Changing the icon size of an image list removes all its images, so the list is resized
        // only while it is empty.
        if (own_ && ImageList_GetImageCount(own_) == 0)
            ImageList_SetIconSize(own_, bitmap_.cx, bitmap_.cy);
        Changed();
        return TRUE;
    case TB_SETBUTTONWIDTH:
        minWidth_ = LOWORD(lParam);
        maxWidth_ = HIWORD(lParam);
        Changed();
        return TRUE;
    case TB_AUTOSIZE: AutoSize(); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(tooltips_);
    case TB_SETTOOLTIPS:
        // The bar destroys a tip window only if it made it. From here on the window belongs to the
        // caller, even if it is the same one as before.
        if (ownTooltips_ && tooltips_ && tooltips_ != reinterpret_cast<HWND>(wParam))
            DestroyWindow(tooltips_);
        tooltips_ = reinterpret_cast<HWND>(wParam);
        ownTooltips_ = false;
        SyncTools();
        return 0;
    case TB_SETPARENT: {
        // Only the receiver of notifications and commands changes. The window keeps its real
        // parent, which AutoSize goes on measuring.
        HWND old = NotifyTarget();
        notify_ = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETROWS: {
        // Wrap so that the buttons take about the asked number of rows.
        int want = std::max(1, static_cast<int>(LOWORD(wParam)));
        int visible = 0;
        for (const Button& b : buttons_)
            visible += !b.Hidden();
        // Rounds up, and separators count as buttons. Seven visible buttons in 2 rows give (7 + 1)
        // / 2 = 4 per row, so 4 and 3. Five in 4 rows give 2 per row and end up as 3 rows.
        int perRow = std::max(1, (visible + want - 1) / want);
        int k = 0;
        for (Button& b : buttons_) {
            b.state &= ~TBSTATE_WRAP;
            if (b.Hidden())
                continue;
            // The test k < visible keeps the wrap flag off the last button, where it would open an
            // empty row and make the bar higher.
            if (++k % perRow == 0 && k < visible)
                b.state |= TBSTATE_WRAP;
        }
        AutoSize();
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            GetWindowRect(hwnd_, r);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case TB_GETROWS: return rows_;
    case TB_SETCMDID: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= static_cast<int>(buttons_.size()))
            return FALSE;
        buttons_[i].id = static_cast<int>(lParam);
        // Tools are named by command id, so they must be added again under the new one.
        SyncTools();
        return TRUE;
    }
    case TB_CHANGEBITMAP: {
        Button* b = ById(static_cast<int>(wParam));
        if (!b)
            return FALSE;
        b->image = static_cast<int>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case TB_GETBITMAP: {
        Button* b = ById(static_cast<int>(wParam));
        return b ? b->image : -1;
    }
    case TB_GETBUTTONTEXTA: {
        Button* b = ById(static_cast<int>(wParam));
        if (!b)
            return -1;
        std::string t = TextOf(*b);
        // A null pointer asks for the length alone. The length does not count the closing zero, so
        // a buffer needs one character more than the result.
        if (auto* out = reinterpret_cast<LPSTR>(lParam)) {
            t.copy(out, t.size());
            out[t.size()] = '\0';
        }
        return static_cast<LRESULT>(t.size());
    }
    case TB_ADDSTRINGA: {
        int first = static_cast<int>(strings_.size());
        if (wParam) {
            char buf[512] = "";
            if (!LoadStringA(reinterpret_cast<HINSTANCE>(wParam), LOWORD(lParam), buf, sizeof buf))
                return -1;
            // A resource string holds several strings, each ended by its first character.
            std::string all = buf;
            if (all.empty())
                return -1;
            // "|New|Open|" has '|' as its separator and gives "New" and "Open". Empty pieces are
            // skipped and take no index, so two separators in a row do not shift the strings after
            // them by an extra place.
            char sep = all[0];
            size_t start = 1;
            for (size_t i = 1; i <= all.size(); ++i)
                if (i == all.size() || all[i] == sep) {
                    if (i > start)
                        strings_.push_back(all.substr(start, i - start));
                    start = i + 1;
                }
        } else {
            auto* p = reinterpret_cast<const char*>(lParam);
            if (!p)
                return -1;
            // The strings lie one after another, each with its closing zero, and an empty string
            // ends the list. Without that second zero the loop would run on past the end.
            while (*p) {
                strings_.emplace_back(p);
                p += std::strlen(p) + 1;
            }
        }
        Changed();
        // The index of the first new string. The others follow in order, so a caller can add its
        // own offset to get the iString of a button.
        return first;
    }
    case TB_SETINDENT: indent_ = static_cast<int>(wParam); Changed(); return TRUE;
    case TB_SETIMAGELIST: {
        HIMAGELIST old = images_;
        images_ = reinterpret_cast<HIMAGELIST>(lParam);
        int cx = 0, cy = 0;
        if (images_ && ImageList_GetIconSize(images_, &cx, &cy))
            bitmap_ = SIZE{cx, cy};
        Changed();
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(Images());
    case TB_SETDISABLEDIMAGELIST: {
        HIMAGELIST old = disabled_;
        disabled_ = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(disabled_);
    case TB_SETHOTIMAGELIST: {
        HIMAGELIST old = hot_;
        hot_ = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(hot_);
    case TB_SETSTYLE:
        SetWindowLongA(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(lParam));
        Changed();
        return 0;
    case TB_GETSTYLE: return Style();
    case TB_SETMAXTEXTROWS: maxTextRows_ = static_cast<int>(wParam); Changed(); return TRUE;
    case TB_GETTEXTROWS: return maxTextRows_;
    case TB_GETBUTTONINFOA: {
        auto* info = reinterpret_cast<TBBUTTONINFOA*>(lParam);
        if (!info)
            return -1;
        int i = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam)
                                              : IndexOf(static_cast<int>(wParam));
        if (i < 0 || i >= static_cast<int>(buttons_.size()))
            return -1;
        FillInfo(i, info);
        return i;
    }
    case TB_SETBUTTONINFOA: {
        auto* info = reinterpret_cast<const TBBUTTONINFOA*>(lParam);
        if (!info)
            return FALSE;
        int i = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam)
                                              : IndexOf(static_cast<int>(wParam));
        if (i < 0 || i >= static_cast<int>(buttons_.size()))
            return FALSE;
        Button& b = buttons_[i];
        DWORD m = info->dwMask;
        if (m & TBIF_COMMAND)
            b.id = info->idCommand;
        if (m & TBIF_IMAGE)
            b.image = info->iImage;
        if (m & TBIF_STATE)
            b.state = info->fsState;
        if (m & TBIF_STYLE)
            b.style = info->fsStyle;
        if (m & TBIF_LPARAM)
            b.data = info->lParam;
        // Comes after the style and image fields on purpose: Sep() has to see the new style, and
        // for a separator the size overrides an image given in the same call.
        if (m & TBIF_SIZE) {
            b.cx = info->cx;
            if (b.Sep())
                b.image = info->cx;  // a separator's width is its image field
        }
        // An empty text does not blank a button that has a pool string, because TextOf then falls
        // back to the pool.
        if (m & TBIF_TEXT)
            b.text = Str(info->pszText);
        AutoSize();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case TB_HITTEST: {
        auto* p = reinterpret_cast<const POINT*>(lParam);
        if (!p)
            return -1;
        int i = HitTest(*p);
        if (i >= 0 && !buttons_[i].Sep())
            return i;
        // Negative results mean no button was hit, and the extra 1 keeps index 0 apart from a hit
        // on button 0. A separator at index 2 gives -3.
        if (i >= 0)
            return -i - 1;
        // Off every button: the nearest one, negated.
        int best = 0, bestDist = INT32_MAX;
        for (size_t k = 0; k < rects_.size(); ++k) {
            if (IsRectEmpty(&rects_[k]))
                continue;
            int cx = (rects_[k].left + rects_[k].right) / 2, cy = (rects_[k].top + rects_[k].bottom) / 2;
            // Distance is measured from the centre of each button as the sum of the horizontal and
            // vertical offsets. If nothing is visible, best stays 0 and the result is -1.
            int d = std::abs(cx - p->x) + std::abs(cy - p->y);
            if (d < bestDist)
                bestDist = d, best = static_cast<int>(k);
        }
        return -best - 1;
    }
    case TB_GETHOTITEM: return hotItem_;
    case TB_SETHOTITEM: {
        int old = hotItem_;
        hotItem_ = static_cast<int>(wParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return old;
    }
    case TB_GETMAXSIZE: {
        auto* s = reinterpret_cast<SIZE*>(lParam);
        if (!s)
            return FALSE;
        if (rects_.size() != buttons_.size())
            Layout();
        int right = 0, bottom = 0;
        for (const RECT& r : rects_) {
            right = std::max<int>(right, r.right);
            bottom = std::max<int>(bottom, r.bottom);
        }
        *s = SIZE{right, bottom};
        return TRUE;
    }
    case TB_SETEXTENDEDSTYLE: {
        DWORD old = exStyle_;
        exStyle_ = static_cast<DWORD>(lParam);
        return old;
    }
    case TB_GETEXTENDEDSTYLE: return exStyle_;
    case TB_SETPADDING: {
        LRESULT old = MAKELONG(padding_.cx, padding_.cy);
        padding_ = SIZE{LOWORD(lParam), HIWORD(lParam)};
        return old;
    }
    case TB_GETPADDING: return MAKELONG(padding_.cx, padding_.cy);
    case TB_SAVERESTOREA:
    case TB_CUSTOMIZE:
    case TB_MAPACCELERATORA: return FALSE;  // no customisation here

    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        Changed();
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_STYLECHANGED:
    case WM_ENABLE: Changed(); return 0;
    case WM_LBUTTONDOWN:
    // The second press of two quick clicks can arrive as a double click. It is handled like the
    // first, so that fast clicking does not lose every other click.
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int i = HitTest(p);
        if (i < 0 || buttons_[i].Sep() || !(buttons_[i].state & TBSTATE_ENABLED))
            return 0;
        // A drop-down button tells the notify window at once, on the press. Only the answer
        // TBDDRET_TREATPRESSED lets it go on as a normal push; with any other answer no capture is
        // taken and no WM_COMMAND follows.
        if (buttons_[i].style & TBSTYLE_DROPDOWN) {
            NMTOOLBARA nm{};
            nm.iItem = buttons_[i].id;
            LRESULT r = Notify(NotifyTarget(), hwnd_, TBN_DROPDOWN, &nm.hdr);
            if (r != TBDDRET_TREATPRESSED)
                return 0;
        }
        pressed_ = i;
        pressedInside_ = true;
        // With the capture the bar hears of the release even when it happens outside the window;
        // otherwise the button could stay down.
        SetCapture(hwnd_);
        NotifyButton(TBN_BEGINDRAG, i);
        InvalidateRect(hwnd_, &rects_[i], TRUE);
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int i = HitTest(p);
        // While a button is held only that button reacts, coming up when the pointer leaves it and
        // going down again on return. Hot tracking waits until the release.
        if (pressed_ >= 0) {
            bool inside = i == pressed_;
            if (inside != pressedInside_) {
                pressedInside_ = inside;
                InvalidateRect(hwnd_, &rects_[pressed_], TRUE);
            }
        } else if ((Style() & TBSTYLE_FLAT) && i != hotItem_) {
            hotItem_ = (i >= 0 && !buttons_[i].Sep()) ? i : -1;
            InvalidateRect(hwnd_, nullptr, TRUE);
            // A request for WM_MOUSELEAVE is good for one message only, so it is renewed here
            // whenever the item under the mouse changes.
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd_, 0};
            TrackMouseEvent(&tme);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        if (hotItem_ >= 0) {
            hotItem_ = -1;
            InvalidateRect(hwnd_, nullptr, TRUE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (pressed_ < 0)
            return 0;
        // The press is copied and cleared before the capture is released. ReleaseCapture sends
        // WM_CAPTURECHANGED at once, and with pressed_ still set that case would send TBN_ENDDRAG
        // a second time.
        int i = pressed_;
        bool inside = pressedInside_;
        pressed_ = -1;
        pressedInside_ = false;
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        // Saved now because the window that receives TBN_ENDDRAG may change the buttons before the
        // command is sent.
        int id = buttons_[i].id;
        // The check state changes before WM_COMMAND goes out, so a handler that asks
        // TB_ISBUTTONCHECKED gets the new state. A plain check button toggles, while a group
        // button stays checked when clicked again.
        if (inside) {
            BYTE style = buttons_[i].style;
            if ((style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
                CheckInGroup(i);
            else if (style & TBSTYLE_CHECK)
                buttons_[i].state ^= TBSTATE_CHECKED;
        }
        InvalidateRect(hwnd_, nullptr, TRUE);
        NotifyButton(TBN_ENDDRAG, i);
        // Comes last because the handler may rebuild the bar; no member is read here after it
        // returns.
        if (inside)
            SendMessageA(NotifyTarget(), WM_COMMAND, MAKEWPARAM(id, 0),
                         reinterpret_cast<LPARAM>(hwnd_));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Reached with a button still held only if another window took the capture. The press is
        // dropped without a command, and the drag that began with the press is still reported as
        // ended.
        if (pressed_ >= 0 && reinterpret_cast<HWND>(lParam) != hwnd_) {
            int i = pressed_;
            pressed_ = -1;
            pressedInside_ = false;
            InvalidateRect(hwnd_, nullptr, TRUE);
            NotifyButton(TBN_ENDDRAG, i);
        }
        return 0;
    case WM_RBUTTONUP: {
        NMMOUSE nm{};
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int i = HitTest(p);
        // Off every button the item is -1. A nonzero answer from the notify window means it dealt
        // with the click, and the default handling is skipped.
        nm.dwItemSpec = i >= 0 ? static_cast<DWORD_PTR>(buttons_[i].id) : static_cast<DWORD_PTR>(-1);
        nm.pt = p;
        if (Notify(NotifyTarget(), hwnd_, NM_RCLICK, &nm.hdr))
            return 0;
        return DefControlProc(hwnd_, msg, wParam, lParam);
    }
    case WM_ERASEBKGND:
        // Returning 1 without painting leaves whatever is already behind a transparent bar in
        // place.
        if (!(Style() & TBSTYLE_TRANSPARENT))
            EraseClient(hwnd_, reinterpret_cast<HDC>(wParam), COLOR_BTNFACE);
        return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); });
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<Toolbar, &Toolbar::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc

// Does the usual setup through the bar's own messages. The bar is returned even if adding the
// bitmap or the buttons failed; null means only that the window could not be created.
HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst,
                            UINT_PTR wBMID, LPCTBBUTTON lpButtons, int iNumButtons, int dxButton,
                            int dyButton, int dxBitmap, int dyBitmap, UINT) {
    // The size is only a start: AutoSize in WM_CREATE fits the bar to its parent, unless ws
    // contains CCS_NORESIZE.
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, ws, 0, 0, 100, 30, hwnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(wID)), nullptr, nullptr);
    if (!tb)
        return nullptr;
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Has to come before the bitmap is added, since the image list takes its picture size at
    // creation. Zero or negative sizes are skipped and leave the defaults of 16 x 15 and 24 x 22.
    if (dxBitmap > 0 && dyBitmap > 0)
        SendMessageA(tb, TB_SETBITMAPSIZE, 0, MAKELONG(dxBitmap, dyBitmap));
    if (dxButton > 0 && dyButton > 0)
        SendMessageA(tb, TB_SETBUTTONSIZE, 0, MAKELONG(dxButton, dyButton));
    if (nBitmaps > 0 || hBMInst) {
        TBADDBITMAP ab{hBMInst, wBMID};
        SendMessageA(tb, TB_ADDBITMAP, static_cast<WPARAM>(nBitmaps), reinterpret_cast<LPARAM>(&ab));
    }
    if (lpButtons && iNumButtons > 0)
        SendMessageA(tb, TB_ADDBUTTONSA, static_cast<WPARAM>(iNumButtons),
                     reinterpret_cast<LPARAM>(lpButtons));
    return tb;
}
