// Icons and cursors as drawing objects (AND and XOR masks, or colour with alpha), their resource
// layouts, the bitmap, icon and cursor loaders, and the system's own icons and cursors, which are
// drawn here as small pictures of this platform's own.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "Gdi.h"
#include "w32file.h"
#include "w32kernel.h"
#include "w32res.h"

namespace plat::gdi {

// The drawn system pictures, resource images, files and caller bitmaps all become an IconObject
// first and get their handle here. Drawing, copying, querying and destroying then find that object
// again through LookupIcon.
HICON MakeIcon(std::shared_ptr<IconObject> icon) {
    return static_cast<HICON>(AddObject(std::move(icon)));
}

namespace {

// Built byte by byte, so the address need not be aligned and the host's byte order does not
// matter. The top byte is widened to unsigned first because shifting it as an int could reach the
// sign bit. Bytes 28 01 00 00 (hex) give 296.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Index 0 is black and 1 is white, so a set bit in either plane of a mask reads as white.
// CreateIconIndirect relies on the same convention when it turns white pixels into 1.
std::shared_ptr<Surface> MonoSurface(int w, int h) {
    auto s = std::make_shared<Surface>(w, h, 1, false);
    s->ColorTable() = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return s;
}

// ---------------------------------------------------------------------------------------------
// The system's pictures. Pixels: ' ' transparent, 'X' black, '.' white, '~' inverted, and for
// icons the colour letters below.

struct Canvas {
    int w, h;
    // One letter per pixel, row after row from the top. It starts as all spaces, which means
    // transparent.
    std::vector<char> px;
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<size_t>(width) * height, ' ') {}
    // Points outside the canvas are dropped, so the shapes below may run over an edge without
    // checks of their own. At has no such test and needs coordinates inside the canvas.
    void Set(int x, int y, char c) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[static_cast<size_t>(y) * w + x] = c;
    }
    char At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    // A space leaves the pixel beneath as it is, so one picture can be laid over another. Rows may
    // differ in length, since each ends at its own terminator.
    void Art(int x0, int y0, std::initializer_list<const char*> rows) {
        int y = y0;
        for (const char* r : rows) {
            for (int x = 0; r[x]; ++x)
                if (r[x] != ' ')
                    Set(x0 + x, y, r[x]);
            ++y;
        }
    }
    // Tests pixel centres, so a centre of 16 on a 32 pixel canvas is symmetric: with radius 14.5,
    // row 15 runs from x 2 to x 29. Unlike Art, a space passed as c does clear pixels.
    void Disc(double cx, double cy, double r, char c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                    Set(x, y, c);
    }
    // The right and bottom edges are exclusive: Rect(8, 8, 24, 24) covers 8 to 23 both ways.
    void Rect(int x0, int y0, int x1, int y1, char c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }
    // Takes one step per pixel of the longer axis and draws both end points. Each step stamps a
    // square of the given width around the point: width 3 covers offsets -1 to 1, so a thick line
    // also reaches one pixel past its ends.
    void Line(int x0, int y0, int x1, int y1, char c, int width = 1) {
        int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) {
            // With both ends at the same point n is 0; the test avoids the division and leaves a
            // single dot.
            int x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
            for (int dy = 0; dy < width; ++dy)
                for (int dx = 0; dx < width; ++dx)
                    Set(x + dx - width / 2, y + dy - width / 2, c);
        }
    }
};

// A double-headed arrow, black with a white rim, between two points.
void SizeArrow(Canvas& c, int x0, int y0, int x1, int y1) {
    // Draws a triangle with its tip at (tx, ty), pointing away from (fx, fy). Going back k steps
    // from the tip it sets a row from -k to k across the direction, so the widths are 1, 3, 5, 7,
    // 9. The two points must differ, because their distance is the divisor.
    auto head = [&](int tx, int ty, int fx, int fy, char col, int grow) {
        double dx = tx - fx, dy = ty - fy, len = std::sqrt(dx * dx + dy * dy);
        dx /= len;
        dy /= len;
        for (int k = 0; k <= 4 + grow; ++k) {
            double bx = tx - dx * k, by = ty - dy * k;
            for (int s = -k; s <= k; ++s)
                c.Set(static_cast<int>(std::lround(bx - dy * s * 0.999)),
                      static_cast<int>(std::lround(by + dx * s * 0.999)), col);
        }
    };
    // White goes first and black over it; the reverse order would hide the black. The three pixel
    // shaft leaves white on both sides of the black one, and grow gives the white heads one more
    // row at the back.
    c.Line(x0, y0, x1, y1, '.', 3);
    head(x0, y0, x1, y1, '.', 1);
    head(x1, y1, x0, y0, '.', 1);
    c.Line(x0, y0, x1, y1, 'X', 1);
    head(x0, y0, x1, y1, 'X', 0);
    head(x1, y1, x0, y0, 'X', 0);
}

// The tip is the first letter of the first row. The cursors that use this art place it at (0, 0)
// and keep the default hot spot, so the two agree.
void ArrowArt(Canvas& c, int x0, int y0) {
    c.Art(x0, y0,
          {"X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X",
           "X........X", "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "     X..X",
           "      X..X", "      X..X", "       XX"});
}

// The picture is 11 by 18 pixels. At (10, 7) it covers x 10 to 20 and y 7 to 24, which puts the
// wait cursor's hot spot (15, 15) in its middle; at (16, 12) it ends at x 26 and y 29, still
// inside 32.
void HourglassArt(Canvas& c, int x0, int y0) {
    c.Art(x0, y0,
          {"XXXXXXXXXXX", "X.........X", "XXXXXXXXXXX", " X.......X", " X.X.X.X.X", " XX.X.X.XX",
           "  XX.X.XX", "   XX.XX", "    X.X", "   XX.XX", "  XX...XX", " XX..X..XX", " X...X...X",
           " X..X.X..X", " X.X.X.X.X", "XXXXXXXXXXX", "X.........X", "XXXXXXXXXXX"});
}

// Builds a monochrome cursor: no colour surface, and a mask of twice the height with the AND plane
// in rows 0 to h-1 and the XOR plane below it. A 32 by 32 canvas gives a 32 by 64 mask.
std::shared_ptr<IconObject> CursorFrom(const Canvas& c, int hx, int hy) {
    auto icon = std::make_shared<IconObject>();
    icon->icon = false;
    icon->hotspot = POINT{hx, hy};
    icon->width = c.w;
    icon->height = c.h;
    icon->mask = MonoSurface(c.w, 2 * c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            char p = c.At(x, y);
            // The AND bit keeps the ground and the XOR bit flips it. As AND/XOR pairs, 'X' is 0/0
            // (black), '.' is 0/1 (white), ' ' is 1/0 (ground kept) and '~' is 1/1 (ground
            // inverted).
            bool andBit = p == ' ' || p == '~';
            bool xorBit = p == '.' || p == '~';
            icon->mask->SetRaw(x, y, andBit);
            icon->mask->SetRaw(x, y + c.h, xorBit);
        }
    // DestroyIcon must not remove it, since SystemImage hands the same handle to every caller.
    icon->shared = true;
    return icon;
}

// Draws the cursor on a 32 by 32 canvas, later shapes covering earlier ones. An unknown id gives
// null, which Shared passes on without storing it.
std::shared_ptr<IconObject> SystemCursor(int id) {
    Canvas c(32, 32);
    int hx = 0, hy = 0;
    switch (id) {
        case 32512:  // IDC_ARROW
            ArrowArt(c, 0, 0);
            break;
        case 32513:  // IDC_IBEAM
            // Drawn in inverted pixels, so the beam shows on light and dark ground alike. The stem
            // is column 3 of art placed at x 12, hence hot spot x 15; the 17 rows run from y 5 to
            // 21, with 13 in the middle.
            c.Art(12, 5,
                  {"~~~ ~~~", "   ~", "   ~", "   ~", "   ~", "   ~", "   ~", "   ~", "   ~",
                   "   ~", "   ~", "   ~", "   ~", "   ~", "   ~", "   ~", "~~~ ~~~"});
            hx = 15;
            hy = 13;
            break;
        case 32514:  // IDC_WAIT
            HourglassArt(c, 10, 7);
            hx = 15;
            hy = 15;
            break;
        case 32515:  // IDC_CROSS
            // Both white bars come before both black ones; otherwise the second white bar would
            // cut through the first black one at the crossing.
            c.Line(15, 4, 15, 26, '.', 3);
            c.Line(4, 15, 26, 15, '.', 3);
            c.Line(15, 5, 15, 25, 'X');
            c.Line(5, 15, 25, 15, 'X');
            hx = hy = 15;
            break;
        case 32516:  // IDC_UPARROW
            c.Line(15, 3, 15, 28, '.', 5);
            // White row k spans 14-k to 16+k and the black row drawn later spans 15-k to 15+k,
            // which leaves one white pixel at each side.
            for (int k = 0; k < 8; ++k)
                c.Line(15 - k - 1, 4 + k, 15 + k + 1, 4 + k, '.');
            c.Line(15, 4, 15, 27, 'X', 3);
            for (int k = 0; k < 7; ++k)
                c.Line(15 - k, 4 + k, 15 + k, 4 + k, 'X');
            // The black shaft starts at y 4 with width 3, so its top row is y 3, and the hot spot
            // lies there.
            hx = 15;
            hy = 3;
            break;
        case 32640:  // IDC_SIZE
        case 32646:  // IDC_SIZEALL
            SizeArrow(c, 15, 3, 15, 27);
            SizeArrow(c, 3, 15, 27, 15);
            hx = hy = 15;
            break;
        case 32641:  // IDC_ICON
            c.Rect(8, 8, 24, 24, 'X');
            c.Rect(9, 9, 23, 23, '.');
            hx = hy = 15;
            break;
        case 32642:  // IDC_SIZENWSE
            SizeArrow(c, 6, 6, 24, 24);
            hx = hy = 15;
            break;
        case 32643:  // IDC_SIZENESW
            SizeArrow(c, 24, 6, 6, 24);
            hx = hy = 15;
            break;
        case 32644:  // IDC_SIZEWE
            SizeArrow(c, 3, 15, 27, 15);
            hx = hy = 15;
            break;
        case 32645:  // IDC_SIZENS
            SizeArrow(c, 15, 3, 15, 27);
            hx = hy = 15;
            break;
        case 32648:  // IDC_NO
            // Each smaller disc covers the middle of the one before, leaving a white ring with
            // black edges. The last one is drawn in spaces to make the hole transparent, and the
            // bar has to come after it or it would be cleared too.
            c.Disc(16, 16, 11, 'X');
            c.Disc(16, 16, 10, '.');
            c.Disc(16, 16, 7, 'X');
            c.Disc(16, 16, 6, ' ');
            c.Line(9, 9, 23, 23, '.', 3);
            c.Line(9, 9, 23, 23, 'X', 1);
            hx = hy = 16;
            break;
        case 32649:  // IDC_HAND
            c.Art(6, 0,
                  {"    XX",           "   X..X",          "   X..X",          "   X..X",
                   "   X..X",          "   X..XXX",        "   X..X..XXX",     "   X..X..X..XX",
                   "XX X..X..X..X.X",  "X..X........X..X", "X..X...........X", " X.............X",
                   " X.............X", "  X............X", "  X...........X",  "   X..........X",
                   "   X.........X",   "    X........X",   "    X........X",   "    XXXXXXXXXX"});
            // The fingertip is columns 4 and 5 of the first row; with the art at x 6 they are x 10
            // and 11, y 0.
            hx = 11;
            hy = 0;
            break;
        case 32650:  // IDC_APPSTARTING
            ArrowArt(c, 0, 0);
            HourglassArt(c, 16, 12);
            break;
        case 32651:  // IDC_HELP
            ArrowArt(c, 0, 0);
            c.Art(14, 10,
                  {" XXXXX", "X.....X", "X..X..X", "XXX...X", "  X..X", "  X..X", "  XXXX",
                   "  X..X", "  XXXX"});
            break;
        default: return nullptr;
    }
    return CursorFrom(c, hx, hy);
}

// Icon pictures: '#' black, 'w' white, 'r' red, 'y' yellow, 'b' blue, 'g' grey, 'n' navy.
COLORREF IconColor(char p) {
    switch (p) {
        case '#': return RGB(0, 0, 0);
        case 'w': return RGB(255, 255, 255);
        case 'r': return RGB(255, 0, 0);
        case 'y': return RGB(255, 255, 0);
        case 'b': return RGB(0, 0, 255);
        case 'g': return RGB(192, 192, 192);
        case 'n': return RGB(0, 0, 128);
    }
    return 0;
}

// Builds a colour icon. The mask has only the AND plane at single height, because the colour
// surface takes the place of the XOR plane. The object is an icon by default, so only CursorFrom
// has to change that flag.
std::shared_ptr<IconObject> IconFrom(const Canvas& c) {
    auto icon = std::make_shared<IconObject>();
    icon->width = c.w;
    icon->height = c.h;
    icon->hotspot = POINT{c.w / 2, c.h / 2};
    icon->mask = MonoSurface(c.w, c.h);
    icon->color = std::make_shared<Surface>(c.w, c.h, 32, false);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            char p = c.At(x, y);
            // A set mask bit keeps the ground, so only transparent pixels get 1.
            icon->mask->SetRaw(x, y, p == ' ');
            if (p != ' ')
                icon->color->SetPixel(x, y, IconColor(p));
        }
    icon->shared = true;
    return icon;
}

// Every '#' becomes a 2 by 2 block and other letters draw nothing. With x0 at 10, column 3 lands
// on x 16 and 17.
void Glyph(Canvas& c, int x0, int y0, char col, std::initializer_list<const char*> rows) {
    // Glyphs at twice their size.
    int y = y0;
    for (const char* r : rows) {
        for (int x = 0; r[x]; ++x)
            if (r[x] == '#')
                c.Rect(x0 + 2 * x, y, x0 + 2 * x + 2, y + 2, col);
        y += 2;
    }
}

// Ids 32512 to 32516 also name cursors with other pictures, so callers must keep icons and cursors
// apart; the type in SharedKey does that for the cache.
std::shared_ptr<IconObject> SystemIcon(int id) {
    Canvas c(32, 32);
    switch (id) {
        case 32512:  // IDI_APPLICATION
        case 32517:  // IDI_WINLOGO
            c.Rect(2, 4, 30, 28, '#');
            c.Rect(3, 5, 29, 27, 'w');
            c.Rect(3, 5, 29, 9, 'n');
            c.Rect(25, 6, 28, 8, 'g');
            break;
        case 32513:  // IDI_HAND
            c.Disc(16, 16, 14.5, '#');
            c.Disc(16, 16, 13.5, 'r');
            // Three one pixel lines side by side make each stroke of the cross three pixels wide.
            for (int k = -1; k <= 1; ++k) {
                c.Line(10 + k, 10, 22 + k, 22, 'w');
                c.Line(22 + k, 10, 10 + k, 22, 'w');
            }
            break;
        case 32514:  // IDI_QUESTION
            c.Disc(16, 16, 14.5, '#');
            c.Disc(16, 16, 13.5, 'w');
            Glyph(c, 10, 6, 'b',
                  {" ### ", "#   #", "    #", "   # ", "  #  ", "  #  ", "     ", "  #  "});
            break;
        case 32515:  // IDI_EXCLAMATION
            for (int y = 2; y < 30; ++y) {
                // The triangle widens by one pixel on each side every two rows: at y 2 half is 1
                // (x 15 to 16), at y 29 it is 14 (x 2 to 29).
                int half = (y - 2) / 2 + 1;
                c.Rect(16 - half, y, 16 + half, y + 1, '#');
                // The yellow is inset by one pixel at each side and skips the first two rows and
                // the last, which leaves the black outline.
                if (y > 3 && y < 29 && half > 1)
                    c.Rect(16 - half + 1, y, 16 + half - 1, y + 1, 'y');
            }
            Glyph(c, 14, 10, '#', {"##", "##", "##", "##", "##", "  ", "##"});
            break;
        case 32516:  // IDI_ASTERISK
            c.Disc(16, 16, 14.5, '#');
            c.Disc(16, 16, 13.5, 'w');
            Glyph(c, 12, 6, 'b', {" ## ", "    ", "### ", " ## ", " ## ", " ## ", " ## ", "####"});
            break;
        default: return nullptr;
    }
    return IconFrom(c);
}

// ---------------------------------------------------------------------------------------------
// Resources

struct SharedKey {
    // These three fields identify a shared image. The size is not among them, so a later LR_SHARED
    // request for other dimensions gets the handle that was loaded first.
    HINSTANCE module;
    std::string name;  // "#n" for numbers
    UINT type;
    // A strict order over all three fields, as std::map needs; a field left out would make
    // different images share one entry.
    bool operator<(const SharedKey& o) const {
        return std::tie(module, name, type) < std::tie(o.module, o.name, o.type);
    }
};

// Guards SharedImages. It is allocated and not freed, so it stays usable even while static objects
// are being destroyed at exit.
std::mutex& SharedLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// A stored handle may have been removed since, so an entry counts only when LookupObject still
// finds it; Shared makes that check. Access needs SharedLock.
std::map<SharedKey, HANDLE>& SharedImages() {
    static auto* m = new std::map<SharedKey, HANDLE>;
    return *m;
}

// Gives one spelling to names that mean the same resource: number 100 and the string "#100" both
// become "#100", and "app" becomes "APP". The text is copied, so the key does not depend on the
// caller's string.
SharedKey KeyOf(HINSTANCE module, LPCSTR name, UINT type) {
    std::string n =
        IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name;
    // A number must not be read as a string pointer, hence the second test. The lambda takes
    // unsigned char because toupper is undefined for negative values.
    if (!IS_INTRESOURCE(name))
        std::transform(n.begin(), n.end(), n.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return SharedKey{module, n, type};
}

// On success data points at the module's own resource bytes, not at a copy, so it must not outlive
// the module. On false the outputs must not be read; callers leave them uninitialised.
bool Resource(HINSTANCE module, LPCSTR name, LPCSTR type, const uint8_t*& data, size_t& size) {
    HRSRC r = FindResourceA(module, name, type);
    if (!r)
        return false;
    HGLOBAL g = LoadResource(module, r);
    data = static_cast<const uint8_t*>(LockResource(g));
    size = SizeofResource(module, r);
    return data != nullptr;
}

// Returns the whole file, or an empty vector when it cannot be opened, is larger than 64 MB or
// reads short. An empty file looks the same as a failure, so callers test for a minimum size.
std::vector<uint8_t> ReadFileBytes(LPCSTR path) {
    std::vector<uint8_t> out;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return out;
    DWORD high = 0;
    DWORD size = GetFileSize(f, &high);
    // A nonzero high part means 4 GB or more. The limit is tested before the resize, so a huge
    // file causes no huge allocation.
    if (size != INVALID_FILE_SIZE && high == 0 && size <= (64u << 20)) {
        out.resize(size);
        DWORD got = 0;
        if (!ReadFile(f, out.data(), size, &got, nullptr) || got != size)
            out.clear();
    }
    CloseHandle(f);
    return out;
}

// The best entry of an icon or cursor directory (resource or file form); returns its index.
int BestEntry(const uint8_t* dir, size_t size, bool fIcon, int cx, int cy, bool fileForm) {
    // The header is three words: zero, the type (1 for icons, 2 for cursors) and the number of
    // entries. A directory of the other type is refused.
    if (size < 6 || Le16(dir) != 0 || Le16(dir + 2) != (fIcon ? 1 : 2))
        return -1;
    int count = Le16(dir + 4);
    // Both forms agree up to the image's byte count at offset 8. The file form then has a four
    // byte file offset, the resource form a two byte resource id.
    size_t entry = fileForm ? 16 : 14;
    // Checks the whole table at once, so the loop can read any entry without further tests.
    if (count == 0 || size < 6 + entry * count)
        return -1;
    int screenBpp = ScreenSurface()->BitsPerPixel();
    int best = -1;
    long bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = dir + 6 + entry * i;
        int w, h, bpp;
        if (fIcon || fileForm) {
            // The size fields are single bytes, so 256 is stored as 0.
            w = e[0] ? e[0] : 256;
            h = e[1] ? e[1] : 256;
            // In a cursor file this word is the hot spot's y and not a depth, so the depth is
            // estimated from the colour count: 16 colours give 4 bits. Icons without a stated
            // depth use the same estimate.
            bpp = fileForm && !fIcon ? 0 : Le16(e + 6);
            if (!bpp && e[2])
                bpp = e[2] <= 2 ? 1 : e[2] <= 16 ? 4 : 8;
        } else {
            // Cursor resources hold words, and their height counts both planes: 64 stands for 32
            // rows.
            w = Le16(e);
            h = Le16(e + 2) / 2;
            bpp = Le16(e + 6);
        }
        // One pixel of size difference weighs 1000, so depth only decides between equally close
        // sizes. For 32 by 32 on a 32 bit screen, a matching 8 bit entry scores 8, a matching 32
        // bit one 32, and 48 by 48 at 32 bits -31968.
        long sizeDiff = std::abs(w - cx) + std::abs(h - cy);
        // Depths the screen cannot show turn negative and the deepest loses most: on an 8 bit
        // screen 4 bits scores 4 and 32 bits scores -32.
        long depth = bpp <= screenBpp ? bpp : -bpp;
        long score = -sizeDiff * 1000 + depth;
        // Equal scores keep the earlier entry.
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// An icon or cursor image: [hot spot] BITMAPINFOHEADER (double height), colours, XOR rows, AND
// rows.
std::shared_ptr<IconObject> IconFromImage(const uint8_t* data, size_t size, bool fIcon) {
    // Only cursor resources start with the two hot spot words. Images in files lack them, which is
    // why IconFromFile passes true here even for cursors.
    POINT hotspot{0, 0};
    if (!fIcon) {
        if (size < 4)
            return nullptr;
        hotspot = POINT{Le16(data), Le16(data + 2)};
        data += 4;
        size -= 4;
    }
    if (size >= 8 && data[0] == 0x89 && data[1] == 'P')
        return nullptr;  // compressed images are not read
    DibFormat f;
    // The header's height counts the XOR and AND rows together, so a height below 2 leaves no row
    // for one of the planes.
    if (!ParseDibHeader(data, size, DIB_RGB_COLORS, f) || f.compression != BI_RGB || f.topDown ||
        f.height < 2)
        return nullptr;
    int w = f.width, h = f.height / 2;
    // For 32 by 32 at 4 bits: 40 header bytes and 64 of colours put the XOR rows at 104; they take
    // 32 * 16 = 512 bytes, and the AND rows 32 * 4 = 128, for 744 in all.
    size_t xorOffset = f.headerSize + f.colorBytes;
    size_t xorBytes = f.stride * static_cast<size_t>(h);
    size_t andStride = static_cast<size_t>(Surface::StrideFor(w, 1));
    size_t andBytes = andStride * static_cast<size_t>(h);
    // The offset is checked first so that the subtraction cannot wrap around. Later size
    // arithmetic depends on this test having passed.
    if (xorOffset > size || size - xorOffset < xorBytes)
        return nullptr;
    auto colors = DibColors(data, f, DIB_RGB_COLORS, nullptr);
    // A copy of the format with the real height, so that the view covers the XOR rows alone and
    // not the AND rows after them.
    DibFormat half = f;
    half.height = h;
    auto xorView = DibSurface(half, data + xorOffset, colors, h);
    auto icon = std::make_shared<IconObject>();
    icon->icon = fIcon;
    icon->hotspot = fIcon ? POINT{w / 2, h / 2} : hotspot;
    icon->width = w;
    icon->height = h;
    // Missing AND rows do not fail the image; the mask then stays as MonoSurface made it.
    bool haveAnd = size - xorOffset - xorBytes >= andBytes;
    bool mono = f.bpp == 1;
    icon->mask = MonoSurface(w, mono ? 2 * h : h);
    if (haveAnd) {
        // The AND rows have the same size as the picture but are always one bit deep, with a
        // stride of their own.
        DibFormat af = half;
        af.bpp = 1;
        af.stride = andStride;
        auto andView =
            DibSurface(af, data + xorOffset + xorBytes, {{0, 0, 0, 0}, {255, 255, 255, 0}}, h);
        for (int y = 0; y < h; ++y)
            std::memcpy(icon->mask->Row(y), andView->Row(y), andStride);
    }
    // Luma's weights add up to 100, so white gives 25500 and black 0, and 12800 splits them near
    // the middle. Going through the colours keeps the plane right when the table lists white
    // first.
    if (mono) {
        // The XOR plane of a monochrome image is its colour index, read through its table.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                icon->mask->SetRaw(x, h + y, Luma(xorView->GetPixel(x, y)) >= 12800 * 1 ? 1 : 0);
    } else {
        // The view lies over the caller's bytes, which may be a file buffer about to be freed, so
        // the icon takes a copy.
        icon->color = CopySurface(*xorView);
    }
    return icon;
}

// Works in two steps: the group resource lists the available sizes, and the chosen entry names the
// separate resource holding the image.
std::shared_ptr<IconObject> IconFromGroup(HINSTANCE module, LPCSTR name, bool fIcon, int cx,
                                          int cy) {
    const uint8_t* dir;
    size_t dirSize;
    if (!Resource(module, name, fIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR, dir, dirSize))
        return nullptr;
    int best = BestEntry(dir, dirSize, fIcon, cx, cy, false);
    if (best < 0)
        return nullptr;
    // The id is the last word of a 14 byte entry: for entry 2 it is at 6 + 28 + 12 = 46.
    WORD id = Le16(dir + 6 + 14 * best + 12);
    const uint8_t* img;
    size_t imgSize;
    if (!Resource(module, MAKEINTRESOURCE(id), fIcon ? RT_ICON : RT_CURSOR, img, imgSize))
        return nullptr;
    return IconFromImage(img, imgSize, fIcon);
}

std::shared_ptr<IconObject> IconFromFile(LPCSTR path, bool fIcon, int cx, int cy) {
    auto bytes = ReadFileBytes(path);
    if (bytes.size() < 6)
        return nullptr;
    // The type comes from the file and not from the request, so an icon file can be loaded as a
    // cursor and the other way round.
    bool isIcon = Le16(bytes.data() + 2) == 1;
    int best = BestEntry(bytes.data(), bytes.size(), isIcon, cx, cy, true);
    if (best < 0)
        return nullptr;
    const uint8_t* e = bytes.data() + 6 + 16 * best;
    uint32_t len = Le32(e + 8), off = Le32(e + 12);
    // Comparing the length with what remains after the offset avoids a 32 bit sum that could wrap.
    if (off > bytes.size() || len > bytes.size() - off)
        return nullptr;
    auto icon = IconFromImage(bytes.data() + off, len, true);
    if (icon && !isIcon) {
        icon->icon = false;
        // In a cursor file the directory entry carries the hot spot, so it replaces the centre
        // that IconFromImage chose.
        icon->hotspot = POINT{Le16(e + 4), Le16(e + 6)};
    }
    // The request decides the final kind. An icon file loaded as a cursor therefore keeps its
    // centre as the hot spot.
    if (icon)
        icon->icon = fIcon;
    return icon;
}

}  // namespace

// Null data and data that does not decode both give null. The bitmap keeps the picture's own size
// and is not turned monochrome, unlike in BitmapFromDib.
HBITMAP CreateBitmapFromPackedDib(const void* data, size_t size, bool dibSection) {
    DibFormat f;
    auto s = data ? DecodePackedDib(static_cast<const uint8_t*>(data), size, &f) : nullptr;
    if (!s)
        return nullptr;
    return BitmapFromSurface(*s, s->Width(), s->Height(), dibSection, false);
}

namespace {

HBITMAP BitmapFromDib(const uint8_t* data, size_t size, int cx, int cy, UINT flags) {
    DibFormat f;
    auto s = DecodePackedDib(data, size, &f);
    if (!s)
        return nullptr;
    // Width and height fall back separately: with cx 64 and cy 0 a 32 by 32 picture becomes 64 by
    // 32.
    int w = cx > 0 ? cx : s->Width(), h = cy > 0 ? cy : s->Height();
    bool mono = (flags & LR_MONOCHROME) != 0;
    if (!mono && !(flags & LR_CREATEDIBSECTION) && s->BitsPerPixel() == 1) {
        // A black and white picture stays a monochrome bitmap.
        const auto& t = s->ColorTable();
        // Only a table of exactly black, then white qualifies. Any other two colours would be lost
        // in a monochrome bitmap, so they go to the screen's format.
        mono = t.size() == 2 && t[0].red == 0 && t[0].green == 0 && t[0].blue == 0 &&
               t[1].red == 255 && t[1].green == 255 && t[1].blue == 255;
    }
    return BitmapFromSurface(*s, w, h, (flags & LR_CREATEDIBSECTION) != 0, mono);
}

HBITMAP LoadBitmapImage(HINSTANCE module, LPCSTR name, int cx, int cy, UINT flags) {
    if (flags & LR_LOADFROMFILE) {
        auto bytes = ReadFileBytes(name);
        if (bytes.size() < sizeof(BITMAPFILEHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
            return nullptr;
        // Without its 14 byte file header a bitmap file is a packed DIB, the same form as an
        // RT_BITMAP resource, so both share one path.
        return BitmapFromDib(bytes.data() + 14, bytes.size() - 14, cx, cy, flags);
    }
    const uint8_t* data;
    size_t size;
    if (!Resource(module, name, RT_BITMAP, data, size))
        return nullptr;
    return BitmapFromDib(data, size, cx, cy, flags);
}

// Returns the handle already stored for the key if it is still alive, and otherwise calls make and
// stores the result. make runs without the lock held. A failed make is not stored, so the next
// call tries again.
HANDLE Shared(HINSTANCE module, LPCSTR name, UINT type, const std::function<HANDLE()>& make) {
    SharedKey key = KeyOf(module, name, type);
    {
        std::lock_guard guard(SharedLock());
        auto it = SharedImages().find(key);
        if (it != SharedImages().end() && LookupObject(it->second))
            return it->second;
    }
    HANDLE h = make();
    if (!h)
        return nullptr;
    // Has to be set before the handle is given out: DestroyIcon then leaves it alone, and the
    // stored handle stays good for the next caller.
    if (auto icon = LookupObjectAs<IconObject>(h))
        icon->shared = true;
    std::lock_guard guard(SharedLock());
    SharedImages()[key] = h;
    return h;
}

// System images have numbers only, so a string name fails. The null module in the key keeps them
// apart from a program's own resources.
HICON SystemImage(LPCSTR name, bool fIcon) {
    if (!IS_INTRESOURCE(name))
        return nullptr;
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    return static_cast<HICON>(
        Shared(nullptr, name, fIcon ? IMAGE_ICON : IMAGE_CURSOR, [&]() -> HANDLE {
            auto icon = fIcon ? SystemIcon(id) : SystemCursor(id);
            return icon ? MakeIcon(icon) : nullptr;
        }));
}

std::shared_ptr<IconObject> LookupIcon(HICON h) {
    return LookupObjectAs<IconObject>(h);
}

// The bitmap gets its own copy of the pixels, so the caller of GetIconInfo can change or delete it
// without touching the icon.
HBITMAP BitmapOf(const std::shared_ptr<Surface>& s) {
    auto b = std::make_shared<BitmapObject>(CopySurface(*s));
    return static_cast<HBITMAP>(AddObject(b));
}

}  // namespace

// Gives the icon as ARGB with colours already multiplied by alpha. The first pass classifies each
// pixel, the second replaces the inverted ones, which ARGB cannot express. out is written only on
// success.
bool GetIconPixels(HICON handle, IconPixels* out) {
    auto icon = LookupIcon(handle);
    if (!icon || !out || !icon->mask)
        return false;
    const int w = icon->width, h = icon->height;
    // kInvert is a marker and not a colour: alpha 0 with blue 1 cannot come from the
    // multiplication below, where alpha 0 makes every channel 0.
    constexpr uint32_t kClear = 0, kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kInvert = 1;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, kClear);
    const Surface& mask = *icon->mask;
    const Surface* color = icon->color.get();
    std::lock_guard maskGuard(const_cast<Surface&>(mask).Lock());
    // A 32 bit image counts as having alpha once any pixel has a nonzero top byte. If all are
    // zero, the AND mask decides instead; otherwise such a picture would vanish entirely.
    bool alpha = false;
    if (color && color->BitsPerPixel() == 32)
        for (int y = 0; y < std::min(h, color->Height()) && !alpha; ++y)
            for (int x = 0; x < std::min(w, color->Width()) && !alpha; ++x)
                alpha = (color->GetRaw(x, y) >> 24) != 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Mask and colour may come from bitmaps of different sizes, so each is checked against
            // its own bounds.
            const bool andBit = x < mask.Width() && y < mask.Height() && mask.GetRaw(x, y) != 0;
            uint32_t& p = px[static_cast<size_t>(y) * w + x];
            if (color) {
                if (x >= color->Width() || y >= color->Height())
                    continue;
                const COLORREF c = color->GetPixel(x, y);
                const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                if (alpha) {
                    const uint32_t a = color->GetRaw(x, y) >> 24;
                    // The 127 rounds to nearest: red 200 at alpha 128 is (25600 + 127) / 255 =
                    // 100. COLORREF has red in the low byte, so red and blue change places here.
                    p = (a << 24) | ((r * a + 127) / 255) << 16 | ((g * a + 127) / 255) << 8 |
                        (b * a + 127) / 255;
                } else if (!andBit) {
                    p = 0xFF000000u | r << 16 | g << 8 | b;
                } else if (c & 0xFFFFFF) {
                    // A kept ground XORed with a colour other than black counts as inverted. With
                    // black the XOR changes nothing and the pixel stays clear.
                    p = kInvert;
                }
                continue;
            }
            const bool xorBit = y + h < mask.Height() && mask.GetRaw(x, y + h) != 0;
            p = andBit ? (xorBit ? kInvert : kClear) : (xorBit ? kWhite : kBlack);
        }
    // What inverts the ground has no colour of its own: black, ringed in white.
    std::vector<uint32_t> shown = px;
    // Reads px and writes shown, so the white ring does not spread from pixel to pixel. Only clear
    // pixels next to an inverted one turn white; the picture's own colours are kept.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[static_cast<size_t>(y) * w + x];
            if (p == kInvert) {
                shown[static_cast<size_t>(y) * w + x] = kBlack;
                continue;
            }
            if (p != kClear)
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h &&
                        px[static_cast<size_t>(ny) * w + nx] == kInvert)
                        shown[static_cast<size_t>(y) * w + x] = kWhite;
                }
        }
    out->width = w;
    out->height = h;
    out->hotspot = icon->hotspot;
    out->argb = std::move(shown);
    return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

// ---------------------------------------------------------------------------------------------
// Icon objects

HICON WINAPI CreateIconIndirect(PICONINFO ii) {
    if (!ii)
        return nullptr;
    // The mask is required even for a colour icon. Both bitmaps are only copied from, so they stay
    // the caller's to delete.
    auto mask = LookupBitmap(ii->hbmMask);
    if (!mask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto color = ii->hbmColor ? LookupBitmap(ii->hbmColor) : nullptr;
    auto icon = std::make_shared<IconObject>();
    icon->icon = ii->fIcon != FALSE;
    {
        std::lock_guard guard(mask->surface->Lock());
        // The mask in one bit per pixel whatever its depth: white pixels are 1.
        const Surface& m = *mask->surface;
        icon->mask = MonoSurface(m.Width(), m.Height());
        // A one bit mask is taken bit for bit without its colour table. In deeper masks only exact
        // white counts as 1.
        for (int y = 0; y < m.Height(); ++y)
            for (int x = 0; x < m.Width(); ++x)
                icon->mask->SetRaw(x, y,
                                   m.BitsPerPixel() == 1
                                       ? m.GetRaw(x, y)
                                       : (m.GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF);
    }
    icon->width = icon->mask->Width();
    // Without colour the mask holds the AND plane over the XOR plane, so a 32 by 64 bitmap is an
    // icon 32 high.
    icon->height = color ? icon->mask->Height() : icon->mask->Height() / 2;
    if (color) {
        std::lock_guard guard(color->surface->Lock());
        icon->color = CopySurface(*color->surface);
    }
    // Icons get their centre whatever the caller passed; only cursors use the given hot spot.
    icon->hotspot = icon->icon
                        ? POINT{icon->width / 2, icon->height / 2}
                        : POINT{static_cast<LONG>(ii->xHotspot), static_cast<LONG>(ii->yHotspot)};
    return MakeIcon(icon);
}

HICON WINAPI CreateIcon(HINSTANCE, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel,
                        const BYTE* lpbANDbits, const BYTE* lpbXORbits) {
    if (!lpbANDbits || !lpbXORbits || nWidth <= 0 || nHeight <= 0)
        return nullptr;
    int bpp = cPlanes * cBitsPixel;
    ICONINFO ii{TRUE, 0, 0, nullptr, nullptr};
    if (bpp == 1) {
        // Monochrome: AND over XOR in one bitmap.
        size_t wb = static_cast<size_t>((nWidth + 15) / 16) * 2;
        // Rows are padded to 16 bits, so a width of 17 takes 4 bytes. The AND plane fills the
        // first half and the XOR plane the second, the layout CreateIconIndirect expects when
        // there is no colour bitmap.
        std::vector<uint8_t> both(wb * nHeight * 2);
        std::memcpy(both.data(), lpbANDbits, wb * nHeight);
        std::memcpy(both.data() + wb * nHeight, lpbXORbits, wb * nHeight);
        ii.hbmMask = CreateBitmap(nWidth, nHeight * 2, 1, 1, both.data());
    } else {
        ii.hbmMask = CreateBitmap(nWidth, nHeight, 1, 1, lpbANDbits);
        ii.hbmColor = CreateBitmap(nWidth, nHeight, cPlanes, cBitsPixel, lpbXORbits);
    }
    HICON icon = CreateIconIndirect(&ii);
    // The icon holds its own copies by now, so the temporary bitmaps go whether or not it was
    // created.
    DeleteObject(ii.hbmMask);
    if (ii.hbmColor)
        DeleteObject(ii.hbmColor);
    return icon;
}

HCURSOR WINAPI CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                            const void* pvANDPlane, const void* pvXORPlane) {
    HICON h = CreateIcon(nullptr, nWidth, nHeight, 1, 1, static_cast<const BYTE*>(pvANDPlane),
                         static_cast<const BYTE*>(pvXORPlane));
    // CreateIcon made an icon with a centred hot spot; this turns it into a cursor with the
    // caller's. If creation failed the lookup finds nothing and the null handle is returned.
    if (auto icon = LookupIcon(h)) {
        icon->icon = false;
        icon->hotspot = POINT{xHotSpot, yHotSpot};
    }
    return h;
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO ii) {
    auto icon = LookupIcon(hIcon);
    if (!icon || !ii)
        return FALSE;
    ii->fIcon = icon->icon;
    ii->xHotspot = static_cast<DWORD>(icon->hotspot.x);
    ii->yHotspot = static_cast<DWORD>(icon->hotspot.y);
    // Both bitmaps are new on each call and the caller must delete them. For a monochrome icon the
    // mask has both planes at double height and hbmColor is null, which CreateIconIndirect accepts
    // back.
    ii->hbmMask = BitmapOf(icon->mask);
    ii->hbmColor = icon->color ? BitmapOf(icon->color) : nullptr;
    return TRUE;
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
    auto icon = LookupIcon(hIcon);
    if (!icon)
        return FALSE;
    // Reports success but keeps the object, because the shared table and other callers hold the
    // same handle.
    if (icon->shared)
        return TRUE;
    return RemoveObject(hIcon) ? TRUE : FALSE;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    return DestroyIcon(hCursor);
}

HICON WINAPI CopyIcon(HICON hIcon) {
    auto icon = LookupIcon(hIcon);
    if (!icon)
        return nullptr;
    // The member copy shares the surfaces and takes over the object's bookkeeping. The flags and
    // the selection count are therefore reset and the surfaces duplicated, so the copy of a shared
    // icon can be destroyed like any other.
    auto copy = std::make_shared<IconObject>(*icon);
    copy->shared = false;
    copy->stock = false;
    copy->selectCount = 0;
    copy->deletePending = false;
    copy->mask = CopySurface(*icon->mask);
    if (icon->color)
        copy->color = CopySurface(*icon->color);
    return MakeIcon(copy);
}

// Draws pixel by pixel, sampling the icon at the nearest point. Only the top left corner goes
// through the mapping mode; cx and cy count device pixels. Pixels are blended by alpha, combined
// by AND and XOR, or show a single plane, as the image and diFlags decide.
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                       HBRUSH hbrFlicker, UINT diFlags) {
    auto dc = LookupDC(hdc);
    auto icon = LookupIcon(hIcon);
    if (!dc || !icon)
        return FALSE;
    int cx = cxWidth, cy = cyWidth;
    if (cx == 0)
        cx = (diFlags & DI_DEFAULTSIZE) ? 32 : icon->width;
    if (cy == 0)
        cy = (diFlags & DI_DEFAULTSIZE) ? 32 : icon->height;
    // Neither plane requested means both.
    if (!(diFlags & DI_NORMAL))
        diFlags |= DI_NORMAL;
    // The fill comes before the ground is read, so masking and blending work against the brush's
    // colour.
    if (hbrFlicker) {
        RECT r{xLeft, yTop, xLeft + cx, yTop + cy};
        FillRect(hdc, &r, hbrFlicker);
    }
    POINT o = dc->LpToDp(POINT{xLeft, yTop});
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    Surface& s = painter.S();
    const Surface& mask = *icon->mask;
    const Surface* color = icon->color.get();
    int w = icon->width, h = icon->height;
    // The same rule as in GetIconPixels: one nonzero top byte switches the whole image to alpha.
    // The two should stay in step.
    bool alpha = false;
    if (color && color->BitsPerPixel() == 32)
        for (int y = 0; y < color->Height() && !alpha; ++y)
            for (int x = 0; x < color->Width() && !alpha; ++x)
                alpha = (color->GetRaw(x, y) >> 24) != 0;
    uint32_t white = RawColor(*dc, s, RGB(255, 255, 255)), black = RawColor(*dc, s, 0);
    // Remembers the raw value of each colour, since icons repeat few colours over many pixels. It
    // holds for this call only, as the values depend on the DC and its surface.
    std::unordered_map<COLORREF, uint32_t> cache;
    auto raw = [&](COLORREF c) {
        auto it = cache.find(c);
        if (it != cache.end())
            return it->second;
        uint32_t v = RawColor(*dc, s, c);
        cache.emplace(c, v);
        return v;
    };
    uint32_t pmask = PixelMask(s.BitsPerPixel());
    RECT clip = painter.DeviceBounds();
    if (cx <= 0 || cy <= 0 || w <= 0 || h <= 0)
        return TRUE;
    for (int dy = std::max(0, clip.top - o.y); dy < std::min(cy, clip.bottom - o.y); ++dy) {
        // Samples at the middle of the target pixel. Shrinking 32 rows to 16, dy 0 reads row 1 and
        // dy 15 row 31. As 2 * dy + 1 is less than 2 * cy, the result stays below h.
        int sy = static_cast<int>((static_cast<int64_t>(2 * dy + 1) * h) / (2 * cy));
        for (int dx = std::max(0, clip.left - o.x); dx < std::min(cx, clip.right - o.x); ++dx) {
            int x = o.x + dx, y = o.y + dy;
            // The loops are limited only to the clip's bounding box; a clip of several rectangles
            // has gaps inside it.
            if (!painter.Visible(x, y))
                continue;
            int sx = static_cast<int>((static_cast<int64_t>(2 * dx + 1) * w) / (2 * cx));
            int px = x + dc->origin.x, py = y + dc->origin.y;
            uint32_t d = s.GetRaw(px, py);
            bool andBit = mask.GetRaw(sx, sy) != 0;
            // With alpha the AND mask is not consulted, and alpha 0 leaves the ground untouched.
            if (alpha && (diFlags & DI_IMAGE)) {
                uint32_t v = color->GetRaw(sx, sy);
                uint32_t a = v >> 24;
                if (a == 0)
                    continue;
                COLORREF src = color->Unpack(v & 0xFFFFFF);
                // On a palette device the raw pixel is an index, so its shown colour has to be
                // looked up before it can be mixed.
                COLORREF dst =
                    s.paletteDevice ? ShownColor(*dc, s, s.GetPixel(px, py)) : s.Unpack(d);
                // Mixes one channel in place at its shift, rounded: 255 over 0 at alpha 128 gives
                // (32640 + 127) / 255 = 128.
                auto mix = [&](int shift) {
                    uint32_t cs = (src >> shift) & 0xFF, cd = (dst >> shift) & 0xFF;
                    return ((cs * a + cd * (255 - a) + 127) / 255) << shift;
                };
                s.SetRaw(px, py, raw(mix(0) | mix(8) | mix(16)));
                continue;
            }
            uint32_t image =
                color ? raw(color->GetPixel(sx, sy)) : (mask.GetRaw(sx, sy + h) ? white : black);
            uint32_t out;
            // With the AND bit clear the image replaces the ground. With it set, a black image
            // leaves the ground and a white one inverts it. pmask cuts the result to the surface's
            // depth, such as 0xFF at 8 bits.
            if ((diFlags & DI_NORMAL) == DI_NORMAL)
                out = ((andBit ? d : 0) ^ image) & pmask;
            else if (diFlags & DI_MASK)
                out = andBit ? white : black;
            else
                out = image;
            s.SetRaw(px, py, out);
        }
    }
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    // Zero sizes without DI_DEFAULTSIZE select the icon's own size.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT);
}

// ---------------------------------------------------------------------------------------------
// Resource layouts

int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired,
                                       UINT Flags) {
    if (!presbits)
        return 0;
    if (cxDesired == 0 && (Flags & LR_DEFAULTSIZE))
        cxDesired = 32;
    if (cyDesired == 0 && (Flags & LR_DEFAULTSIZE))
        cyDesired = 32;
    if (cxDesired == 0)
        cxDesired = 32;
    if (cyDesired == 0)
        cyDesired = 32;
    // The directory's size is unknown here; its count tells it.
    size_t count = Le16(presbits + 4);
    // The size passed is derived from the count, so BestEntry's length check always holds here.
    // The caller must supply a complete directory in the resource form.
    int best = BestEntry(presbits, 6 + 14 * count, fIcon != FALSE, cxDesired, cyDesired, false);
    if (best < 0)
        return 0;
    return Le16(presbits + 6 + 14 * best + 12);
}

int WINAPI LookupIconIdFromDirectory(PBYTE presbits, BOOL fIcon) {
    return LookupIconIdFromDirectoryEx(presbits, fIcon, 0, 0, LR_DEFAULTSIZE);
}

HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD, int, int,
                                      UINT) {
    if (!presbits)
        return nullptr;
    // Expects a single image, not a directory. The version, the desired size and the flags are
    // ignored, so the icon has the image's own size, and each call makes a new one.
    auto icon = IconFromImage(presbits, dwResSize, fIcon != FALSE);
    return icon ? MakeIcon(icon) : nullptr;
}

HICON WINAPI CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer) {
    return CreateIconFromResourceEx(presbits, dwResSize, fIcon, dwVer, 0, 0, LR_DEFAULTSIZE);
}

// ---------------------------------------------------------------------------------------------
// Loaders

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    if (!lpBitmapName)
        return nullptr;
    return LoadBitmapImage(hInstance, lpBitmapName, 0, 0, 0);
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!lpIconName)
        return nullptr;
    if (!hInstance)
        return SystemImage(lpIconName, true);
    // Repeated calls return the same handle while it lives, and DestroyIcon does not remove it.
    return static_cast<HICON>(Shared(hInstance, lpIconName, IMAGE_ICON, [&]() -> HANDLE {
        auto icon = IconFromGroup(hInstance, lpIconName, true, 32, 32);
        return icon ? MakeIcon(icon) : nullptr;
    }));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (!lpCursorName)
        return nullptr;
    if (!hInstance)
        return SystemImage(lpCursorName, false);
    return static_cast<HCURSOR>(Shared(hInstance, lpCursorName, IMAGE_CURSOR, [&]() -> HANDLE {
        auto icon = IconFromGroup(hInstance, lpCursorName, false, 32, 32);
        return icon ? MakeIcon(icon) : nullptr;
    }));
}

HCURSOR WINAPI LoadCursorFromFileA(LPCSTR lpFileName) {
    if (!lpFileName)
        return nullptr;
    // Does not go through Shared: each call reads the file again and returns a cursor the caller
    // destroys.
    auto icon = IconFromFile(lpFileName, false, 32, 32);
    return icon ? MakeIcon(icon) : nullptr;
}

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (!name)
        return nullptr;
    bool fromFile = (fuLoad & LR_LOADFROMFILE) != 0;
    switch (type) {
        case IMAGE_BITMAP:
            if (!hInst && !fromFile)
                return nullptr;  // the system's own bitmaps are not provided
            return LoadBitmapImage(hInst, name, cx, cy, fuLoad);
        case IMAGE_ICON:
        case IMAGE_CURSOR: {
            bool fIcon = type == IMAGE_ICON;
            // The size only guides the choice among the stored images; the chosen one is not
            // scaled to it.
            int w = cx ? cx : 32, h = cy ? cy : 32;
            if (fromFile) {
                auto icon = IconFromFile(name, fIcon, w, h);
                return icon ? MakeIcon(icon) : nullptr;
            }
            // System images are shared whether or not LR_SHARED is given.
            if (!hInst)
                return SystemImage(name, fIcon);
            auto make = [&]() -> HANDLE {
                auto icon = IconFromGroup(hInst, name, fIcon, w, h);
                return icon ? MakeIcon(icon) : nullptr;
            };
            // Without LR_SHARED the caller gets a handle of its own and has to destroy it.
            if (fuLoad & LR_SHARED)
                return Shared(hInst, name, type, make);
            return make();
        }
    }
    return nullptr;
}

HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
    HANDLE out = nullptr;
    if (type == IMAGE_BITMAP) {
        auto b = LookupBitmap(h);
        if (!b)
            return nullptr;
        {
            std::lock_guard guard(b->surface->Lock());
            const Surface& s = *b->surface;
            int w = cx ? cx : s.Width(), hh = cy ? cy : s.Height();
            // A DIB section stays one unless LR_COPYRETURNORG is given; LR_CREATEDIBSECTION asks
            // for one in any case.
            bool dib = (flags & LR_CREATEDIBSECTION) != 0 ||
                       (b->isDibSection && !(flags & LR_COPYRETURNORG));
            out = BitmapFromSurface(s, w, hh, dib, (flags & LR_MONOCHROME) != 0);
        }
        // The original goes only after the copy exists, so a failure leaves the caller's bitmap in
        // place. The lock's scope has ended by then.
        if (out && (flags & LR_COPYDELETEORG))
            DeleteObject(h);
        return out;
    }
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        // Icons and cursors are copied at their own size; cx and cy have no effect.
        // LR_COPYDELETEORG goes through DestroyIcon, so a shared original survives it.
        out = CopyIcon(static_cast<HICON>(h));
        if (out && (flags & LR_COPYDELETEORG))
            DestroyIcon(static_cast<HICON>(h));
        return out;
    }
    return nullptr;
}
