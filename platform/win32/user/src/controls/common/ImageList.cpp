// Image lists: equal-sized images kept one below the other in a 32-bit DIB section, with an
// optional one-bit mask of the same layout (bit set = transparent). Drawing goes through the
// drawing layer (BitBlt for opaque images, MaskBlt for transparent ones), so any device context
// works, the 8-bit desktop included.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "Common.h"

// Keeps image lists behind the ImageList_* functions and draws, edits and drags their images. A
// handle is a pointer that counts as valid while it is in a global registry; functions check this
// first and take the list's own lock before touching pixels. Pictures are read as 32-bit pixels,
// cut to the list's image size and stored once Reserve has made room. The drawing calls meet in
// DrawCore, which selects the bitmaps into temporary device contexts. Dragging uses a separate
// global state with a private one-image list, in the order BeginDrag, DragEnter, moves, DragLeave,
// EndDrag.
struct _IMAGELIST {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 4;
    int count = 0;
    // Slots allocated in the bitmaps, of which the first count are in use. Slots beyond may still
    // hold pixels of removed images.
    int capacity = 0;
    HBITMAP image = nullptr;  // 32-bit top-down DIB section, cx wide, cy * capacity high
    // Points into the memory of image: row y of image i starts at (i * cy + y) * cx. It dies with
    // the bitmap, so the two are replaced together.
    uint32_t* bits = nullptr;
    HBITMAP mask = nullptr;  // 1-bit DIB section, same layout; only with ILC_MASK
    uint8_t* maskBits = nullptr;
    int maskStride = 0;
    COLORREF bk = CLR_NONE;
    // Image index for an overlay number, -1 for none. Slot 0 stays unused, because overlay number
    // 0 in a draw style means no overlay.
    int overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Recursive because DrawCore calls itself on the same list to draw an overlay.
    std::recursive_mutex lock;
};

namespace plat::cc {
namespace {

// Guards the registry, not the lists' contents. ImageList_Duplicate takes it while holding a
// list's lock, so code holding this one must not lock a list. It is not deleted, so it stays
// usable during static destruction.
std::mutex& ListsLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::set<HIMAGELIST>& Lists() {
    static auto* s = new std::set<HIMAGELIST>;
    return *s;
}
// Looks the pointer up without following it, so null or an unregistered handle simply gives false.
bool Valid(HIMAGELIST h) {
    std::lock_guard<std::mutex> g(ListsLock());
    return h && Lists().count(h);
}

bool HasMask(const _IMAGELIST& l) { return (l.flags & ILC_MASK) != 0; }

// The struct leaves room behind the header for the colour table of a 1-bit bitmap: entry 0 stays
// black, entry 1 is white. The caller owns the bitmap, and bits is valid as long as it exists.
HBITMAP MakeDib(int w, int h, int bpp, void** bits) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } bi{};
    bi.h.biSize = sizeof(BITMAPINFOHEADER);
    bi.h.biWidth = w;
    bi.h.biHeight = -h;  // top-down
    bi.h.biPlanes = 1;
    bi.h.biBitCount = static_cast<WORD>(bpp);
    bi.h.biCompression = BI_RGB;
    if (bpp == 1) {
        bi.colors[1] = RGBQUAD{255, 255, 255, 0};
        bi.h.biClrUsed = 2;
    }
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, bits,
                            nullptr, 0);
}

// The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1. The list must have a mask,
// and y counts from the top of the whole bitmap, so callers add i * cy.
bool MaskBit(const _IMAGELIST& l, int x, int y) {
    return (l.maskBits[y * l.maskStride + x / 8] >> (7 - x % 8)) & 1;
}
void SetMaskBit(_IMAGELIST& l, int x, int y, bool on) {
    uint8_t& b = l.maskBits[y * l.maskStride + x / 8];
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    b = on ? (b | bit) : (b & ~bit);
}

// Makes room for at least n images, keeping the ones there are.
bool Reserve(_IMAGELIST& l, int n) {
    if (n <= l.capacity)
        return true;
    // Grows by at least l.grow slots, so adding images singly need not reallocate each time: from
    // 4 slots with grow 4, a request for 5 gives 8 and one for 12 gives 12.
    int cap = std::max(n, l.capacity + std::max(1, l.grow));
    void* bits = nullptr;
    HBITMAP image = MakeDib(l.cx, l.cy * cap, 32, &bits);
    if (!image)
        return false;
    HBITMAP mask = nullptr;
    void* maskBits = nullptr;
    if (HasMask(l)) {
        mask = MakeDib(l.cx, l.cy * cap, 1, &maskBits);
        // Both bitmaps must exist before the list is touched, so a failure leaves it as it was.
        if (!mask) {
            DeleteObject(image);
            return false;
        }
    }
    size_t pixels = static_cast<size_t>(l.cx) * l.cy;
    // Zeroed slots read as black and, since a clear mask bit means opaque, as opaque.
    std::memset(bits, 0, pixels * cap * 4);
    if (l.bits)
        std::memcpy(bits, l.bits, pixels * l.count * 4);
    // Mask rows are padded to 4 bytes as DIB rows are: 16 pixels take 4 bytes, 33 take 8. The
    // 32-bit rows need no padding.
    int stride = ((l.cx + 31) / 32) * 4;
    if (mask) {
        std::memset(maskBits, 0, static_cast<size_t>(stride) * l.cy * cap);
        if (l.maskBits)
            std::memcpy(maskBits, l.maskBits, static_cast<size_t>(stride) * l.cy * l.count);
    }
    // The old bitmaps go after their contents were copied. Handles given out earlier by
    // ImageList_GetImageInfo end here too.
    if (l.image)
        DeleteObject(l.image);
    if (l.mask)
        DeleteObject(l.mask);
    l.image = image;
    l.bits = static_cast<uint32_t*>(bits);
    l.mask = mask;
    l.maskBits = static_cast<uint8_t*>(maskBits);
    l.maskStride = stride;
    l.capacity = cap;
    return true;
}

// The pixels of a bitmap as 0x00RRGGBB, top row first.
bool ReadBitmap(HBITMAP hbm, int* w, int* h, std::vector<uint32_t>& out) {
    BITMAP bm{};
    if (!hbm || !GetObjectA(hbm, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0)
        return false;
    *w = bm.bmWidth;
    *h = std::abs(bm.bmHeight);
    out.assign(static_cast<size_t>(*w) * *h, 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = *w;
    bi.bmiHeader.biHeight = -*h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    int lines = GetDIBits(screen, hbm, 0, static_cast<UINT>(*h), out.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // The fourth byte is not part of the colour and would upset the comparisons with the key
    // colour and, for masks, with zero.
    for (auto& p : out)
        p &= 0xFFFFFF;
    return lines > 0;
}

// COLORREF keeps red in the low byte and the pixels keep blue there, so the outer channels swap:
// RGB(255, 128, 0) is 0x000080FF and becomes 0xFF8000.
uint32_t ToPixel(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

// Stores image i from a picture w wide (row stride w) at column offset x0; mask pixels are
// transparent where non-zero, or where the picture has the key colour.
void StoreImage(_IMAGELIST& l, int i, const std::vector<uint32_t>& px, int w, int x0,
                const std::vector<uint32_t>* maskPx, bool useKey, uint32_t key) {
    for (int y = 0; y < l.cy; ++y) {
        for (int x = 0; x < l.cx; ++x) {
            int sx = x0 + x;
            // Parts of the image outside the picture are stored black and opaque, which covers
            // pictures smaller than an image.
            bool inside = sx < w && y < static_cast<int>(px.size() / w);
            uint32_t p = inside ? px[static_cast<size_t>(y) * w + sx] : 0;
            bool transparent = false;
            if (HasMask(l)) {
                // The mask picture takes precedence over the key. It is read with the picture's
                // own index, so both must have the same size.
                if (maskPx && inside)
                    transparent = (*maskPx)[static_cast<size_t>(y) * w + sx] != 0;
                else if (useKey)
                    transparent = inside && p == key;
            }
            if (transparent && useKey)
                p = 0;  // the key colour goes black, as the mask takes its place
            l.bits[(static_cast<size_t>(i) * l.cy + y) * l.cx + x] = p;
            if (HasMask(l))
                SetMaskBit(l, x, i * l.cy + y, transparent);
        }
    }
}

// Cuts the picture by width and appends the images, returning the index of the first or -1. With
// cx = 16, a picture 40 wide gives 2 images and loses its last 8 columns; one 10 wide gives a
// single padded image.
int AddPicture(HIMAGELIST himl, HBITMAP hbm, HBITMAP hbmMask, bool useKey, COLORREF key) {
    if (!Valid(himl))
        return -1;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> px, mpx;
    if (!ReadBitmap(hbm, &w, &h, px))
        return -1;
    // A mask that cannot be read or differs in size is ignored rather than refused.
    bool haveMask = hbmMask && ReadBitmap(hbmMask, &mw, &mh, mpx) && mw == w && mh == h;
    int n = std::max(1, w / l.cx);
    // Room must come first, since StoreImage writes without checking the capacity.
    if (!Reserve(l, l.count + n))
        return -1;
    int first = l.count;
    for (int k = 0; k < n; ++k)
        StoreImage(l, first + k, px, w, k * l.cx, haveMask ? &mpx : nullptr, useKey,
                   ToPixel(key));
    l.count += n;
    return first;
}

// Device context holding a bitmap for reading, released on scope exit.
class SourceDC {
public:
    // A bitmap can be selected into one device context at a time, so this object must end before
    // the bitmap is deleted or selected elsewhere.
    explicit SourceDC(HBITMAP bm) : dc_(CreateCompatibleDC(nullptr)) {
        old_ = SelectObject(dc_, bm);
    }
    ~SourceDC() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    HDC get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

const DWORD kKeepDest = 0x00AA0029;
// Packs two raster operations for MaskBlt: fore applies where the mask bit is 1, back where it is
// 0. Rop4(kKeepDest, SRCCOPY) is 0xCCAA0029, which leaves the destination alone at transparent
// pixels and copies the image elsewhere.
DWORD Rop4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// Draws the mask alone, or the picture, blended if asked, with an overlay on top. False means a
// bad list, index or device context; an empty part counts as success.
bool DrawCore(const IMAGELISTDRAWPARAMS& p) {
    if (!Valid(p.himl) || !p.hdcDst)
        return false;
    _IMAGELIST& l = *p.himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (p.i < 0 || p.i >= l.count)
        return false;
    int w = p.cx > 0 ? std::min(p.cx, l.cx) : l.cx;
    int h = p.cy > 0 ? std::min(p.cy, l.cy) : l.cy;
    // The start is clamped into the image and the size cut to what is left: with cx = 16, xBitmap
    // 4 and no width given, 12 columns are drawn.
    int sx = std::clamp(p.xBitmap, 0, l.cx), sy = std::clamp(p.yBitmap, 0, l.cy);
    w = std::min(w, l.cx - sx);
    h = std::min(h, l.cy - sy);
    if (w <= 0 || h <= 0)
        return true;
    int top = p.i * l.cy + sy;

    if (p.fStyle & ILD_MASK) {
        if (l.mask) {
            SourceDC src(l.mask);
            BitBlt(p.hdcDst, p.x, p.y, w, h, src.get(), sx, top, SRCCOPY);
        } else {
            // Without a mask the image is opaque, which a mask shows as black.
            RECT r{p.x, p.y, p.x + w, p.y + h};
            FillColor(p.hdcDst, r, RGB(0, 0, 0));
        }
        return true;
    }

    // The colour behind transparent pixels: none (see-through), or a solid colour.
    COLORREF bk = p.rgbBk == CLR_DEFAULT ? l.bk : p.rgbBk;
    // The style overrides both the caller's background colour and the list's own.
    if (p.fStyle & ILD_TRANSPARENT)
        bk = CLR_NONE;
    bool transparent = l.mask && bk == CLR_NONE;

    // Blending towards the selection colour works on a private copy.
    HBITMAP blended = nullptr;
    HBITMAP source = l.image;
    int srcTop = top, srcLeft = sx;
    UINT blend = p.fStyle & (ILD_BLEND25 | ILD_BLEND50);
    if (blend && p.rgbFg != CLR_NONE) {
        COLORREF fg = (p.rgbFg == CLR_DEFAULT) ? GetSysColor(COLOR_HIGHLIGHT) : p.rgbFg;
        // Weight of the selection colour out of 256. At 64, a channel of 200 blended towards 100
        // becomes (200 * 192 + 100 * 64) >> 8 = 175.
        int part = (blend & ILD_BLEND50) ? 128 : 64;
        void* bits = nullptr;
        blended = MakeDib(w, h, 32, &bits);
        // If the copy cannot be made, the image is drawn unblended.
        if (blended) {
            auto* out = static_cast<uint32_t*>(bits);
            uint32_t f = ToPixel(fg);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t s = l.bits[static_cast<size_t>(top + y) * l.cx + sx + x];
                    uint32_t r = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        int a = (s >> shift) & 0xFF, b = (f >> shift) & 0xFF;
                        r |= static_cast<uint32_t>((a * (256 - part) + b * part) >> 8) << shift;
                    }
                    out[static_cast<size_t>(y) * w + x] = r;
                }
            source = blended;
            // The copy holds just the part being drawn, so it is read from its own corner while
            // the mask keeps the list's coordinates.
            srcTop = 0;
            srcLeft = 0;
        }
    }

    {
        // This scope must close before blended is deleted and before the overlay selects the
        // list's bitmap again.
        SourceDC src(source);
        if (transparent) {
            // MaskBlt reads the mask at its own coordinates.
            MaskBlt(p.hdcDst, p.x, p.y, w, h, src.get(), srcLeft, srcTop, l.mask, sx, top,
                    Rop4(kKeepDest, SRCCOPY));
        } else {
            // With a mask, the background is laid first and shows where the mask keeps the
            // destination. Without one the image covers the whole rectangle and the background
            // colour has no effect.
            if (l.mask) {
                RECT r{p.x, p.y, p.x + w, p.y + h};
                FillColor(p.hdcDst, r, bk);
                MaskBlt(p.hdcDst, p.x, p.y, w, h, src.get(), srcLeft, srcTop, l.mask, sx, top,
                        Rop4(kKeepDest, SRCCOPY));
            } else {
                BitBlt(p.hdcDst, p.x, p.y, w, h, src.get(), srcLeft, srcTop, SRCCOPY);
            }
        }
    }
    if (blended)
        DeleteObject(blended);

    int overlay = (p.fStyle & ILD_OVERLAYMASK) >> 8;
    if (overlay > 0 && overlay < 16 && l.overlays[overlay] >= 0 && l.overlays[overlay] != p.i) {
        IMAGELISTDRAWPARAMS o = p;
        o.i = l.overlays[overlay];
        // Replacing the style drops the overlay bits, so the nested call draws no further overlay.
        // Position and cropping carry over.
        o.fStyle = ILD_TRANSPARENT;
        DrawCore(o);
    }
    return true;
}

// ---- drag images ------------------------------------------------------------------------------
struct DragState {
    HIMAGELIST image = nullptr;  // private copy of the dragged image
    POINT hotspot{0, 0};
    // The window that is drawn on and whose coordinates pos uses.
    HWND lock = nullptr;
    POINT pos{0, 0};
    // Set from DragEnter to DragLeave. The image may be hidden in that time, which shown tracks.
    bool entered = false;
    bool shown = false;
    HBITMAP saved = nullptr;  // what the image covers, in window coordinates at pos - hotspot
    POINT savedAt{0, 0};
};
std::recursive_mutex& DragLock() {
    static auto* m = new std::recursive_mutex;
    return *m;
}
DragState& ImageDrag() {
    static auto* d = new DragState;
    return *d;
}

// Puts the covered pixels back at savedAt, where the image was really drawn, rather than working
// the place out from pos.
void DragHide(DragState& d) {
    if (!d.shown || !d.saved)
        return;
    // DCX_WINDOW covers the whole window, so coordinates start at the corner of its frame and not
    // at the client area.
    HDC dc = GetDCEx(d.lock, nullptr, DCX_WINDOW | DCX_CACHE);
    SourceDC src(d.saved);
    BitBlt(dc, d.savedAt.x, d.savedAt.y, d.image->cx, d.image->cy, src.get(), 0, 0, SRCCOPY);
    ReleaseDC(d.lock, dc);
    d.shown = false;
}

// Saves what lies under the image before drawing it, as DragHide needs those pixels. The hotspot
// is the point of the image kept at pos: pos (100, 50) with hotspot (8, 8) draws at (92, 42).
void DragShow(DragState& d) {
    if (d.shown || !d.image)
        return;
    HDC dc = GetDCEx(d.lock, nullptr, DCX_WINDOW | DCX_CACHE);
    int x = d.pos.x - d.hotspot.x, y = d.pos.y - d.hotspot.y;
    // Made on first use and reused for the rest of the drag, as the image size does not change.
    if (!d.saved)
        d.saved = CreateCompatibleBitmap(dc, d.image->cx, d.image->cy);
    {
        SourceDC keep(d.saved);
        BitBlt(keep.get(), 0, 0, d.image->cx, d.image->cy, dc, x, y, SRCCOPY);
    }
    d.savedAt = POINT{x, y};
    ImageList_Draw(d.image, 0, dc, x, y, ILD_TRANSPARENT);
    ReleaseDC(d.lock, dc);
    d.shown = true;
}

}  // namespace

// ---- shared helpers of the controls ---------------------------------------------------------------
int ImageListPut(HIMAGELIST himl, int index, HBITMAP picture, COLORREF key, int maxImages) {
    if (!Valid(himl) || index < 0)
        return 0;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ReadBitmap(picture, &w, &h, px))
        return 0;
    int n = std::min(std::max(1, w / l.cx), maxImages);
    if (n <= 0 || !Reserve(l, index + n))
        return 0;
    for (int k = 0; k < n; ++k)
        StoreImage(l, index + k, px, w, k * l.cx, nullptr, key != CLR_NONE, ToPixel(key));
    // Overwriting inside the list leaves the count alone: of 3 images, putting 4 at index 2 gives
    // 6, while putting 1 at index 0 leaves 3.
    l.count = std::max(l.count, index + n);
    return n;
}

bool ImageListPixels(HIMAGELIST himl, int i, std::vector<uint32_t>& pixels,
                     std::vector<uint8_t>& transparent) {
    if (!Valid(himl))
        return false;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (i < 0 || i >= l.count)
        return false;
    size_t n = static_cast<size_t>(l.cx) * l.cy;
    pixels.assign(l.bits + i * n, l.bits + (i + 1) * n);
    // Without a mask these zeros stand, and the whole image is reported opaque.
    transparent.assign(n, 0);
    if (l.maskBits)
        for (int y = 0; y < l.cy; ++y)
            for (int x = 0; x < l.cx; ++x)
                transparent[static_cast<size_t>(y) * l.cx + x] = MaskBit(l, x, i * l.cy + y);
    return true;
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace plat::cc

using namespace plat::cc;

// Makes at least one slot, so bits is set from the start. The list enters the registry after its
// bitmaps exist, and Valid accepts it from then on. The caller ends it with ImageList_Destroy.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || cInitial < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* l = new _IMAGELIST;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    l->grow = std::max(1, cGrow);
    if (!Reserve(*l, std::max(1, std::min(cInitial, 4096)))) {
        delete l;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(ListsLock());
    Lists().insert(l);
    return l;
}

// The handle leaves the registry before anything is freed, so a second destroy finds it missing
// and returns FALSE without following the pointer.
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    {
        std::lock_guard<std::mutex> g(ListsLock());
        if (!himl || !Lists().erase(himl))
            return FALSE;
    }
    if (himl->image)
        DeleteObject(himl->image);
    if (himl->mask)
        DeleteObject(himl->mask);
    delete himl;
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    if (!Valid(himl))
        return 0;
    std::lock_guard<std::recursive_mutex> g(himl->lock);
    return himl->count;
}

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
    if (!Valid(himl) || uNewCount > 1u << 20)
        return FALSE;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    int n = static_cast<int>(uNewCount);
    if (!Reserve(l, n))
        return FALSE;
    // Slots past the count may hold pixels of removed images, and Reserve zeroes memory just when
    // it grows, so new images are cleared here to black and opaque.
    for (int i = l.count; i < n; ++i) {
        std::memset(l.bits + static_cast<size_t>(i) * l.cx * l.cy, 0,
                    static_cast<size_t>(l.cx) * l.cy * 4);
        if (l.maskBits)
            std::memset(l.maskBits + static_cast<size_t>(i) * l.cy * l.maskStride, 0,
                        static_cast<size_t>(l.cy) * l.maskStride);
    }
    l.count = n;
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
    return AddPicture(himl, hbmImage, hbmMask, false, 0);
}

// Turns CLR_DEFAULT into a real key colour before adding. CLR_NONE adds the picture without a key.
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    if (Valid(himl) && crMask == CLR_DEFAULT) {
        // The colour of the picture's top-left pixel.
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        if (ReadBitmap(hbmImage, &w, &h, px) && !px.empty())
            crMask = RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
    }
    return AddPicture(himl, hbmImage, nullptr, crMask != CLR_NONE, crMask);
}

// Takes one image from the left edge of the picture; further columns are ignored and a smaller
// picture is padded with black.
BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
    if (!Valid(himl))
        return FALSE;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (i < 0 || i >= l.count)
        return FALSE;
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> px, mpx;
    if (!ReadBitmap(hbmImage, &w, &h, px))
        return FALSE;
    bool haveMask = hbmMask && ReadBitmap(hbmMask, &mw, &mh, mpx) && mw == w && mh == h;
    StoreImage(l, i, px, w, 0, haveMask ? &mpx : nullptr, false, 0);
    return TRUE;
}

// Replaces image i, or appends when i is -1, and returns the index used or -1 on failure.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    if (!Valid(himl) || !hicon)
        return -1;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (i >= l.count || i < -1)
        return -1;
    // The icon drawn at the list's size: its picture over black, its mask over white.
    void* colorBits = nullptr;
    void* maskBits = nullptr;
    HBITMAP color = MakeDib(l.cx, l.cy, 32, &colorBits);
    HBITMAP mask = MakeDib(l.cx, l.cy, 32, &maskBits);
    if (!color || !mask) {
        DeleteObject(color);
        DeleteObject(mask);
        return -1;
    }
    size_t n = static_cast<size_t>(l.cx) * l.cy;
    std::memset(colorBits, 0, n * 4);
    std::memset(maskBits, 0xFF, n * 4);
    {
        SourceDC c(color);
        DrawIconEx(c.get(), 0, 0, hicon, l.cx, l.cy, 0, nullptr, DI_IMAGE);
        SourceDC m(mask);
        DrawIconEx(m.get(), 0, 0, hicon, l.cx, l.cy, 0, nullptr, DI_MASK);
    }
    // Copied out before the bitmaps are deleted, as their memory goes with them.
    std::vector<uint32_t> px(static_cast<uint32_t*>(colorBits),
                             static_cast<uint32_t*>(colorBits) + n);
    std::vector<uint32_t> mpx(static_cast<uint32_t*>(maskBits),
                              static_cast<uint32_t*>(maskBits) + n);
    // The top byte was filled with 0xFF above, and StoreImage takes a nonzero value as
    // transparent, so it must be cleared for opaque pixels to count as such.
    for (auto& m : mpx)
        m &= 0xFFFFFF;
    DeleteObject(color);
    DeleteObject(mask);
    if (i == -1) {
        if (!Reserve(l, l.count + 1))
            return -1;
        i = l.count++;
    }
    StoreImage(l, i, px, l.cx, 0, &mpx, false, 0);
    return i;
}

// Moves the later images down one slot, so their indices drop by one: removing image 1 of 5 moves
// images 2 to 4. An index of -1 empties the list but keeps its memory.
BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
    if (!Valid(himl))
        return FALSE;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (i == -1) {
        l.count = 0;
        return TRUE;
    }
    if (i < 0 || i >= l.count)
        return FALSE;
    size_t image = static_cast<size_t>(l.cx) * l.cy;
    std::memmove(l.bits + i * image, l.bits + (i + 1) * image, (l.count - i - 1) * image * 4);
    if (l.maskBits) {
        size_t rows = static_cast<size_t>(l.cy) * l.maskStride;
        std::memmove(l.maskBits + i * rows, l.maskBits + (i + 1) * rows, (l.count - i - 1) * rows);
    }
    --l.count;
    return TRUE;
}

// The colour serves draws that pass CLR_DEFAULT without ILD_TRANSPARENT, and shows where the mask
// marks pixels transparent. CLR_NONE is also the answer for an invalid list.
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
    if (!Valid(himl))
        return CLR_NONE;
    std::lock_guard<std::recursive_mutex> g(himl->lock);
    COLORREF old = himl->bk;
    himl->bk = clrBk;
    return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
    if (!Valid(himl))
        return CLR_NONE;
    std::lock_guard<std::recursive_mutex> g(himl->lock);
    return himl->bk;
}

// Ties an image to a number from 1 to 15 that a draw style can then name; an image of -1 clears
// the number.
BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay) {
    if (!Valid(himl) || iOverlay < 1 || iOverlay > 15)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(himl->lock);
    if (iImage < -1 || iImage >= himl->count)
        return FALSE;
    himl->overlays[iOverlay] = iImage;
    return TRUE;
}

// A structure may end before dwRop, as that field has no effect: DrawCore picks its raster
// operations itself.
BOOL WINAPI ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* pimldp) {
    if (!pimldp || pimldp->cbSize < offsetof(IMAGELISTDRAWPARAMS, dwRop))
        return FALSE;
    return DrawCore(*pimldp) ? TRUE : FALSE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                             COLORREF rgbBk, COLORREF rgbFg, UINT fStyle) {
    // Zeroing leaves xBitmap and yBitmap at 0, so drawing starts at the image's corner. A dx or dy
    // of 0 takes the full size.
    IMAGELISTDRAWPARAMS p{};
    p.cbSize = sizeof p;
    p.himl = himl;
    p.i = i;
    p.hdcDst = hdcDst;
    p.x = x;
    p.y = y;
    p.cx = dx;
    p.cy = dy;
    p.rgbBk = rgbBk;
    p.rgbFg = rgbFg;
    p.fStyle = fStyle;
    p.dwRop = SRCCOPY;
    return DrawCore(p) ? TRUE : FALSE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
    if (!Valid(himl))
        return nullptr;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (i < 0 || i >= l.count)
        return nullptr;
    void* bits = nullptr;
    HBITMAP color = MakeDib(l.cx, l.cy, 32, &bits);
    std::vector<uint8_t> monoBits(static_cast<size_t>((l.cx + 15) / 16 * 2) * l.cy, 0);
    // Rows for CreateBitmap are padded to 2 bytes, unlike the list's 4: 16 pixels take 2 bytes, 20
    // take 4.
    int monoStride = (l.cx + 15) / 16 * 2;
    auto* out = static_cast<uint32_t*>(bits);
    for (int y = 0; y < l.cy; ++y)
        for (int x = 0; x < l.cx; ++x) {
            bool clear = l.maskBits && !(flags & ILD_MASK) ? MaskBit(l, x, i * l.cy + y) : false;
            // Transparent pixels must be black, because an icon's colour is combined with the
            // screen by XOR where its mask bit is 1.
            out[y * l.cx + x] = clear ? 0 : l.bits[(static_cast<size_t>(i) * l.cy + y) * l.cx + x];
            if (clear)
                monoBits[y * monoStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    HBITMAP mask = CreateBitmap(l.cx, l.cy, 1, 1, monoBits.data());
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = color;
    ii.hbmMask = mask;
    HICON icon = CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so they can go. The icon belongs to the caller.
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    if (!Valid(himl) || !cx || !cy)
        return FALSE;
    *cx = himl->cx;
    *cy = himl->cy;
    return TRUE;
}

BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
    if (!Valid(himl) || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return FALSE;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    // Changing the size empties the list, as the images no longer fit.
    if (l.image)
        DeleteObject(l.image);
    if (l.mask)
        DeleteObject(l.mask);
    // Cleared before Reserve, which would otherwise delete the freed bitmaps again. The capacity
    // of 0 makes it allocate for the new size.
    l.image = l.mask = nullptr;
    l.bits = nullptr;
    l.maskBits = nullptr;
    l.cx = cx;
    l.cy = cy;
    l.count = l.capacity = 0;
    return Reserve(l, 1) ? TRUE : FALSE;
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
    if (!Valid(himl) || !pImageInfo)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(himl->lock);
    if (i < 0 || i >= himl->count)
        return FALSE;
    // Both bitmaps stay the list's property: the caller must not delete them, and they become
    // invalid when the list grows, is resized or is destroyed.
    pImageInfo->hbmImage = himl->image;
    pImageInfo->hbmMask = himl->mask;
    pImageInfo->Unused1 = pImageInfo->Unused2 = 0;
    pImageInfo->rcImage = RECT{0, i * himl->cy, himl->cx, (i + 1) * himl->cy};
    return TRUE;
}

BOOL WINAPI ImageList_Copy(HIMAGELIST himlDst, int iDst, HIMAGELIST himlSrc, int iSrc, UINT uFlags) {
    // Only within one list, as on the platform.
    if (!Valid(himlDst) || himlDst != himlSrc)
        return FALSE;
    _IMAGELIST& l = *himlDst;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (iDst < 0 || iDst >= l.count || iSrc < 0 || iSrc >= l.count)
        return FALSE;
    if (iDst == iSrc)
        return TRUE;
    size_t image = static_cast<size_t>(l.cx) * l.cy;
    // The copy below overwrites the destination, so its pixels are kept for a swap to write back
    // to the source.
    std::vector<uint32_t> keep(l.bits + iDst * image, l.bits + (iDst + 1) * image);
    std::memcpy(l.bits + iDst * image, l.bits + iSrc * image, image * 4);
    if (uFlags & ILCF_SWAP)
        std::memcpy(l.bits + iSrc * image, keep.data(), image * 4);
    if (l.maskBits) {
        size_t rows = static_cast<size_t>(l.cy) * l.maskStride;
        std::vector<uint8_t> keepMask(l.maskBits + iDst * rows, l.maskBits + (iDst + 1) * rows);
        std::memcpy(l.maskBits + iDst * rows, l.maskBits + iSrc * rows, rows);
        if (uFlags & ILCF_SWAP)
            std::memcpy(l.maskBits + iSrc * rows, keepMask.data(), rows);
    }
    return TRUE;
}

HIMAGELIST WINAPI ImageList_Duplicate(HIMAGELIST himl) {
    if (!Valid(himl))
        return nullptr;
    _IMAGELIST& l = *himl;
    std::lock_guard<std::recursive_mutex> g(l.lock);
    HIMAGELIST copy = ImageList_Create(l.cx, l.cy, l.flags, std::max(1, l.count), l.grow);
    if (!copy)
        return nullptr;
    // ImageList_Create caps the initial size at 4096 slots, so a longer list needs the rest
    // reserved here.
    Reserve(*copy, l.count);
    std::memcpy(copy->bits, l.bits, static_cast<size_t>(l.cx) * l.cy * l.count * 4);
    if (l.maskBits && copy->maskBits)
        std::memcpy(copy->maskBits, l.maskBits, static_cast<size_t>(l.cy) * l.maskStride * l.count);
    copy->count = l.count;
    copy->bk = l.bk;
    std::memcpy(copy->overlays, l.overlays, sizeof l.overlays);
    return copy;
}

// Builds a new one-image list that just encloses both images, the second shifted by dx and dy and
// lying on top.
HIMAGELIST WINAPI ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy) {
    if (!Valid(himl1) || !Valid(himl2))
        return nullptr;
    if (i1 < 0 || i1 >= ImageList_GetImageCount(himl1) || i2 < 0 ||
        i2 >= ImageList_GetImageCount(himl2))
        return nullptr;
    // Negative offsets move the origin: two 16 by 16 images with dx = -4 and dy = 8 give left -4,
    // right 16 and bottom 24, so the result is 20 by 24 and the first image starts at x = 4.
    int left = std::min(0, dx), top = std::min(0, dy);
    int right = std::max(himl1->cx, dx + himl2->cx), bottom = std::max(himl1->cy, dy + himl2->cy);
    HIMAGELIST out = ImageList_Create(right - left, bottom - top, ILC_MASK | ILC_COLOR32, 1, 1);
    if (!out)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(out->lock);
    Reserve(*out, 1);
    out->count = 1;
    // Start fully transparent, then lay the first image and the second over it.
    std::memset(out->maskBits, 0xFF, static_cast<size_t>(out->cy) * out->maskStride);
    auto lay = [&](HIMAGELIST src, int i, int ox, int oy) {
        std::lock_guard<std::recursive_mutex> gs(src->lock);
        for (int y = 0; y < src->cy; ++y)
            for (int x = 0; x < src->cx; ++x) {
                if (src->maskBits && MaskBit(*src, x, i * src->cy + y))
                    continue;
                int tx = x + ox - left, ty = y + oy - top;
                out->bits[ty * out->cx + tx] =
                    src->bits[(static_cast<size_t>(i) * src->cy + y) * src->cx + x];
                SetMaskBit(*out, tx, ty, false);
            }
    };
    lay(himl1, i1, 0, 0);
    lay(himl2, i2, dx, dy);
    return out;
}

HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow,
                                       COLORREF crMask, UINT uType, UINT uFlags) {
    if (uType != IMAGE_BITMAP)
        return nullptr;  // icon strips are not used here
    HBITMAP bm = static_cast<HBITMAP>(LoadImageA(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags));
    if (!bm)
        return nullptr;
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    int h = std::abs(info.bmHeight);
    // No width given means square images: a picture of 64 by 16 gives four of 16 by 16.
    if (cx <= 0)
        cx = h;
    UINT flags = ILC_COLORDDB | (crMask != CLR_NONE ? ILC_MASK : 0);
    HIMAGELIST l = ImageList_Create(cx, h, flags, std::max(1, info.bmWidth / std::max(1, cx)),
                                    cGrow);
    if (l) {
        int added = crMask != CLR_NONE ? ImageList_AddMasked(l, bm, crMask)
                                       : ImageList_Add(l, bm, nullptr);
        if (added < 0) {
            ImageList_Destroy(l);
            l = nullptr;
        }
    }
    DeleteObject(bm);
    return l;
}

// ---- drag images ----------------------------------------------------------------------------------
BOOL WINAPI ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot) {
    if (!Valid(himlTrack) || iTrack < 0 || iTrack >= ImageList_GetImageCount(himlTrack))
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(DragLock());
    // Ends a drag still in progress and restores the screen before its state is overwritten. This
    // takes DragLock again, so that mutex must be recursive.
    ImageList_EndDrag();
    DragState& d = ImageDrag();
    // The copy has a mask even if the source has none; its zeroed bits then mean fully opaque.
    // Being separate, it is not affected by later changes to the source list.
    HIMAGELIST copy = ImageList_Create(himlTrack->cx, himlTrack->cy, himlTrack->flags | ILC_MASK,
                                       1, 1);
    if (!copy)
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> gs(himlTrack->lock);
        size_t image = static_cast<size_t>(himlTrack->cx) * himlTrack->cy;
        std::memcpy(copy->bits, himlTrack->bits + iTrack * image, image * 4);
        if (himlTrack->maskBits)
            std::memcpy(copy->maskBits,
                        himlTrack->maskBits +
                            static_cast<size_t>(iTrack) * himlTrack->cy * himlTrack->maskStride,
                        static_cast<size_t>(himlTrack->cy) * himlTrack->maskStride);
        copy->count = 1;
    }
    d.image = copy;
    d.hotspot = POINT{dxHotspot, dyHotspot};
    return TRUE;
}

// Leaves the window first, because restoring the screen needs the image's size and the saved
// pixels that are freed next. With no drag active nothing changes.
void WINAPI ImageList_EndDrag(void) {
    std::lock_guard<std::recursive_mutex> g(DragLock());
    DragState& d = ImageDrag();
    if (d.entered)
        ImageList_DragLeave(d.lock);
    if (d.image)
        ImageList_Destroy(d.image);
    if (d.saved)
        DeleteObject(d.saved);
    d = DragState{};
}

// Coordinates count from the corner of the window's frame, and null stands for the desktop. Fails
// before ImageList_BeginDrag or while a window is still entered.
BOOL WINAPI ImageList_DragEnter(HWND hwndLock, int x, int y) {
    std::lock_guard<std::recursive_mutex> g(DragLock());
    DragState& d = ImageDrag();
    if (!d.image || d.entered)
        return FALSE;
    d.lock = hwndLock ? hwndLock : GetDesktopWindow();
    d.pos = POINT{x, y};
    d.entered = true;
    DragShow(d);
    return TRUE;
}

// The argument is ignored: the window given to ImageList_DragEnter is the one restored. The drag
// stays alive and can enter another window.
BOOL WINAPI ImageList_DragLeave(HWND) {
    std::lock_guard<std::recursive_mutex> g(DragLock());
    DragState& d = ImageDrag();
    if (!d.entered)
        return FALSE;
    DragHide(d);
    d.entered = false;
    return TRUE;
}

// Restores the old place before drawing at the new one, so the saved pixels do not include the
// image itself. A hidden image stays hidden but keeps the new position for the next show.
BOOL WINAPI ImageList_DragMove(int x, int y) {
    std::lock_guard<std::recursive_mutex> g(DragLock());
    DragState& d = ImageDrag();
    if (!d.entered)
        return FALSE;
    bool wasShown = d.shown;
    DragHide(d);
    d.pos = POINT{x, y};
    if (wasShown)
        DragShow(d);
    return TRUE;
}

// Hide the image before painting underneath it and show it afterwards; otherwise DragHide would
// put old pixels back over the new ones.
BOOL WINAPI ImageList_DragShowNolock(BOOL fShow) {
    std::lock_guard<std::recursive_mutex> g(DragLock());
    DragState& d = ImageDrag();
    if (!d.entered)
        return FALSE;
    if (fShow)
        DragShow(d);
    else
        DragHide(d);
    return TRUE;
}

BOOL WINAPI ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot,
                                         int dyHotspot) {
    // The cursor picture is merged into the drag image on the platform; here the drag image
    // stays as it is and the real cursor shows beside it.
    (void)dxHotspot;
    (void)dyHotspot;
    return Valid(himlDrag) && iDrag >= 0 && iDrag < ImageList_GetImageCount(himlDrag);
}

// The list belongs to the drag and ImageList_EndDrag destroys it, so the caller must not destroy
// it. Without a drag the points are left unwritten.
HIMAGELIST WINAPI ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot) {
    std::lock_guard<std::recursive_mutex> g(DragLock());
    DragState& d = ImageDrag();
    if (!d.image)
        return nullptr;
    if (ppt)
        *ppt = d.pos;
    if (pptHotspot)
        *pptHotspot = d.hotspot;
    return d.image;
}
