// Device-dependent bitmaps, DIB sections and the DIB transfers (GetDIBits, SetDIBits,
// SetDIBitsToDevice, StretchDIBits), with the header parsing they share. Headers from outside
// (resources, files) are read with a byte budget; every size is checked before use.
#include <algorithm>
#include <climits>
#include <unordered_map>

#include "Gdi.h"
#include "w32kernel.h"

namespace plat::gdi {
namespace {

// With both sides held to 65536, a row's width times 32 bits is at most 2097152 and fits an int.
// The sides alone do not bound the memory, since 65536 by 65536 at 32 bits is 16 GiB, so
// ParseDibHeader also holds the whole image to kMaxImage, 1 GiB.
constexpr int kMaxDimension = 1 << 16;
constexpr size_t kMaxImage = size_t{1} << 30;

// Assembled byte by byte, so the pointer needs no alignment. The top byte is widened to unsigned
// before the shift, because a value of 128 or more shifted by 24 would not fit a signed int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

const PaletteEntry kVga[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};

// Colour table for a depth when no better one is known. Depths above 8 have no table and get an
// empty vector, which callers store as it is.
std::vector<PaletteEntry> DefaultTable(int bpp) {
    std::vector<PaletteEntry> t;
    if (bpp == 1) {
        t = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bpp == 4) {
        t.assign(kVga, kVga + 16);
    } else if (bpp == 8) {
        SystemPaletteInfo sys = SystemPalette();
        t.resize(256);
        for (int i = 0; i < 256; ++i)
            t[i] = PaletteEntry{sys.entries[i].peRed, sys.entries[i].peGreen, sys.entries[i].peBlue,
                                0};
        // The middle as a colour cube and grey ramp, as the halftone palette has it.
        int index = 10;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t[index++] = {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
        for (int i = 0; index < 246; ++i)
            t[index++] = {uint8_t(8 + i * 12), uint8_t(8 + i * 12), uint8_t(8 + i * 12), 0};
    }
    return t;
}

// A surface of the format of the device a DC stands for.
std::shared_ptr<Surface> CompatibleSurface(DeviceContext* dc, int w, int h) {
    std::shared_ptr<Surface> model;
    if (dc && dc->kind == DcKind::Memory)
        model = dc->surface;
    else
        model = ScreenSurface();
    auto s = std::make_shared<Surface>(w, h, model->BitsPerPixel(), false);
    s->redMask = model->redMask;
    s->greenMask = model->greenMask;
    s->blueMask = model->blueMask;
    s->paletteDevice = model->paletteDevice;
    if (model->IsIndexed()) {
        // The model may be shared with other threads, so its table is read under its lock. The new
        // surface is still private and needs none.
        std::lock_guard guard(model->Lock());
        s->ColorTable() = model->ColorTable();
        if (s->ColorTable().empty())
            s->ColorTable() = DefaultTable(model->BitsPerPixel());
    }
    return s;
}

HBITMAP AddBitmap(std::shared_ptr<Surface> s, bool dib = false) {
    auto b = std::make_shared<BitmapObject>(std::move(s));
    b->isDibSection = dib;
    return static_cast<HBITMAP>(AddObject(b));
}

// Pixels of one row from one surface into another, colour by colour (tables for indexed sources).
class RowConverter {
public:
    // Settles the format question once per transfer. For an indexed source of another format each
    // possible pixel value is mapped up front, 256 for 8 bits, so a later change to the source's
    // colour table is not seen. Both surfaces are held by reference and must outlive the
    // converter.
    RowConverter(const Surface& src, Surface& dst, DeviceContext* dc)
        : src_(src), dst_(dst), dc_(dc) {
        // The palette flag counts as part of the format: equal depths and masks are not enough for
        // a raw copy when only one side holds device palette pixels.
        same_ = src.SameFormat(dst) && src.paletteDevice == dst.paletteDevice;
        if (!same_ && src.IsIndexed()) {
            size_t n = size_t{1} << src.BitsPerPixel();
            table_.resize(n);
            for (size_t i = 0; i < n; ++i)
                table_[i] = Map(src.Unpack(static_cast<uint32_t>(i)));
        }
    }
    void Row(int sy, int dy, int width) {
        // Whole-byte pixels of one format can be copied as a block. With 1 or 4 bits several
        // pixels share a byte, and copying whole bytes could overwrite destination pixels beyond
        // width, so those go through the loop below.
        if (same_ && src_.BitsPerPixel() >= 8) {
            size_t bytes = static_cast<size_t>(width) * (src_.BitsPerPixel() / 8);
            std::memcpy(dst_.Row(dy), src_.Row(sy), bytes);
            return;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t raw = src_.GetRaw(x, sy);
            // Three cases: the raw value as it is, a table lookup for indexed sources, or a
            // conversion for each pixel. A raw value outside the table falls back to entry 0.
            uint32_t v = same_             ? raw
                         : !table_.empty() ? table_[raw < table_.size() ? raw : 0]
                                           : Map(src_.Unpack(raw));
            dst_.SetRaw(x, dy, v);
        }
    }

private:
    uint32_t Map(COLORREF c) {
        // A palette device resolves colours through the DC, so this test must come before the one
        // for plain indexed surfaces. Without a DC, as in BitmapFromSurface, such a destination is
        // treated like the others.
        if (dst_.paletteDevice && dc_)
            return RawColor(*dc_, dst_, c);
        if (dst_.IsIndexed()) {
            // Finding the index for a colour can mean a search of the table, so each answer is
            // remembered for the life of the converter. Direct colour formats are packed at once,
            // without the cache.
            auto it = cache_.find(c);
            if (it != cache_.end())
                return it->second;
            uint32_t v = dst_.Pack(c);
            cache_.emplace(c, v);
            return v;
        }
        return dst_.Pack(c);
    }
    const Surface& src_;
    Surface& dst_;
    DeviceContext* dc_;
    bool same_ = false;
    std::vector<uint32_t> table_;
    std::unordered_map<COLORREF, uint32_t> cache_;
};

// Expands run-length data into a top-down surface of the DIB's size.
bool DecodeRle(const DibFormat& f, const uint8_t* data, size_t size, Surface& out) {
    int x = 0, row = 0;  // row counts from the bottom
    bool four = f.compression == BI_RLE4;
    // Pixels outside the picture are dropped, but x still advances, so an overlong run cannot
    // write out of bounds and does not wrap into the next row.
    auto put = [&](uint32_t v) {
        if (x < f.width && row < f.height)
            out.SetRaw(x, f.height - 1 - row, v);
        ++x;
    };
    size_t i = 0;
    while (i + 1 < size) {
        uint8_t n = data[i], c = data[i + 1];
        i += 2;
        if (n > 0) {
            for (int k = 0; k < n; ++k)
                put(four ? ((k & 1) ? (c & 0x0F) : (c >> 4)) : c);
            continue;
        }
        // A count of zero is an escape, and the second byte selects it: 0 ends the row, 1 ends the
        // picture, 2 moves the position right and up by the next two bytes, and 3 or more is a run
        // of literal pixels.
        if (c == 0) {
            x = 0;
            ++row;
        } else if (c == 1) {
            return true;
        } else if (c == 2) {
            if (i + 1 >= size)
                return false;
            x += data[i];
            row += data[i + 1];
            i += 2;
        } else {
            // Literal pixels are packed two to a byte in 4-bit data, the odd one taking a byte of
            // its own: 5 pixels need 3 bytes. Only these bytes must be present; the padding after
            // them may be cut off.
            size_t bytes = four ? (static_cast<size_t>(c) + 1) / 2 : c;
            if (i + bytes > size)
                return false;
            for (int k = 0; k < c; ++k) {
                uint8_t b = data[i + (four ? k / 2 : k)];
                put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // Literal runs are padded to an even length, so 3 bytes of pixels advance by 4.
            // Without this the next count and value pair would be read one byte out of step.
            i += (bytes + 1) & ~size_t{1};
        }
        // Rows only ever increase, so once past the top nothing more can land in the picture.
        if (row >= f.height)
            return true;
    }
    return true;
}

}  // namespace

// Turns either kind of header into one DibFormat with a positive height, a topDown flag, masks,
// stride and byte counts. After a false return f may be half filled and must not be used. The
// budget covers the header and masks only; whether the colour table and pixels fit is for the
// caller to check, as DecodePackedDib does.
bool ParseDibHeader(const void* info, size_t available, UINT usage, DibFormat& f) {
    f = DibFormat{};
    if (!info || available < 4)
        return false;
    const auto* p = static_cast<const uint8_t*>(info);
    uint32_t size = Le32(p);
    if (size > available)
        return false;
    int planes;
    // The 12-byte core header has 16-bit unsigned sizes, so it cannot be top-down, and no
    // used-colours field, so its table is always full length. Its colours take 3 bytes, not 4.
    if (size == 12) {
        f.core = true;
        f.width = Le16(p + 4);
        f.height = Le16(p + 6);
        planes = Le16(p + 8);
        f.bpp = Le16(p + 10);
        f.compression = BI_RGB;
        f.headerSize = 12;
        if (f.bpp <= 8)
            f.colorCount = size_t{1} << f.bpp;
        f.colorBytes = f.colorCount * (usage == DIB_PAL_COLORS ? 2 : 3);
    } else {
        if (size < 40 || size > 4096)
            return false;
        int32_t w = static_cast<int32_t>(Le32(p + 4)), h = static_cast<int32_t>(Le32(p + 8));
        planes = Le16(p + 12);
        f.bpp = Le16(p + 14);
        f.compression = Le32(p + 16);
        uint32_t sizeImage = Le32(p + 20);
        uint32_t clrUsed = Le32(p + 32);
        // INT32_MIN is refused because its negation below does not fit an int32_t.
        if (w <= 0 || h == 0 || h == INT32_MIN)
            return false;
        f.width = w;
        f.topDown = h < 0;
        f.height = h < 0 ? -h : h;
        f.headerSize = size;
        if (f.compression == BI_BITFIELDS) {
            if (f.bpp != 16 && f.bpp != 32)
                return false;
            if (size >= 52) {
                f.masks[0] = Le32(p + 40);
                f.masks[1] = Le32(p + 44);
                f.masks[2] = Le32(p + 48);
            } else {
                // A 40-byte header has its masks right behind it rather than inside, so the size
                // check above does not cover them. Moving headerSize to 52 makes the colour table
                // and pixel offsets skip them.
                if (available < 52)
                    return false;
                f.masks[0] = Le32(p + 40);
                f.masks[1] = Le32(p + 44);
                f.masks[2] = Le32(p + 48);
                f.headerSize = 52;
            }
        } else if (f.compression == BI_RLE8) {
            // Run-length data is bottom-up only. DecodeRle and the transfer functions rely on
            // topDown being false for it.
            if (f.bpp != 8 || f.topDown)
                return false;
        } else if (f.compression == BI_RLE4) {
            if (f.bpp != 4 || f.topDown)
                return false;
        } else if (f.compression != BI_RGB) {
            return false;
        }
        size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
        if (f.bpp <= 8) {
            size_t full = size_t{1} << f.bpp;
            // Zero means a full table. The limit of 65536 keeps the byte count small before it is
            // multiplied and added to offsets.
            size_t used = clrUsed ? clrUsed : full;
            if (used > 65536)
                return false;
            // More entries than the depth can address are not used, but they still lie before the
            // pixels. With 8 bits and 300 declared colours, colorCount is 256 while colorBytes is
            // 1200.
            f.colorCount = std::min(used, full);
            f.colorBytes = used * entry;
        } else {
            if (clrUsed > 65536)
                return false;
            // Direct colour DIBs may still carry a table of suggested colours. It is not read,
            // only skipped, so that the pixels are found after it.
            f.colorBytes = static_cast<size_t>(clrUsed) * 4;
        }
        // The length of run-length data cannot be worked out from the dimensions, so the header's
        // value is kept and may be zero. For plain data the field is ignored and the size computed
        // further down.
        if (f.compression == BI_RLE8 || f.compression == BI_RLE4)
            f.imageSize = sizeImage;
    }
    if (planes != 1)
        return false;
    if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 16 && f.bpp != 24 && f.bpp != 32)
        return false;
    // Must come before the stride is computed, since it keeps the row size arithmetic within
    // range.
    if (f.width <= 0 || f.height <= 0 || f.width > kMaxDimension || f.height > kMaxDimension)
        return false;
    // Without explicit masks 16-bit pixels are 5-5-5 and 32-bit pixels have red in the third byte.
    // 24-bit pixels need no masks.
    if (f.bpp == 16 && f.compression != BI_BITFIELDS) {
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
    } else if (f.bpp == 32 && f.compression != BI_BITFIELDS) {
        f.masks[0] = 0xFF0000;
        f.masks[1] = 0x00FF00;
        f.masks[2] = 0x0000FF;
    }
    f.stride = static_cast<size_t>(Surface::StrideFor(f.width, f.bpp));
    if (f.stride * static_cast<size_t>(f.height) > kMaxImage)
        return false;
    if (f.compression == BI_RGB || f.compression == BI_BITFIELDS)
        f.imageSize = f.stride * static_cast<size_t>(f.height);
    return true;
}

// Needs a format that ParseDibHeader has accepted, and reads colorCount entries right after
// headerSize without a length check, so a caller with a byte budget must check colorBytes first.
std::vector<PaletteEntry> DibColors(const void* info, const DibFormat& f, UINT usage,
                                    DeviceContext* dc) {
    std::vector<PaletteEntry> colors(f.colorCount, PaletteEntry{0, 0, 0, 0});
    const auto* p = static_cast<const uint8_t*>(info) + f.headerSize;
    if (usage == DIB_PAL_COLORS) {
        // With DIB_PAL_COLORS the table holds 16-bit indices into the DC's selected palette,
        // resolved here to fixed colours. Without a DC or palette every entry becomes black.
        auto pal = dc ? std::dynamic_pointer_cast<PaletteObject>(dc->st.palette) : nullptr;
        for (size_t i = 0; i < f.colorCount; ++i) {
            COLORREF c = pal ? PaletteEntryColor(*pal, Le16(p + 2 * i)) : 0;
            colors[i] = PaletteEntry{GetRValue(c), GetGValue(c), GetBValue(c), 0};
        }
        return colors;
    }
    size_t entry = f.core ? 3 : 4;
    for (size_t i = 0; i < f.colorCount; ++i) {
        // Colours are stored blue first, in both the 3-byte and the 4-byte form.
        const uint8_t* q = p + entry * i;
        colors[i] = PaletteEntry{q[2], q[1], q[0], 0};
    }
    return colors;
}

// Lays a surface over the caller's pixels without copying, so bits must outlive the result. rows
// may be less than f.height when the buffer holds only a band of the picture. The const_cast
// serves the read-only transfers; CreateDIBSection passes memory that may be written.
std::shared_ptr<Surface> DibSurface(const DibFormat& f, const void* bits,
                                    const std::vector<PaletteEntry>& colors, int rows) {
    auto s = std::make_shared<Surface>(f.width, rows, f.bpp, !f.topDown,
                                       const_cast<uint8_t*>(static_cast<const uint8_t*>(bits)),
                                       static_cast<int>(f.stride));
    s->ColorTable() = colors;
    if (f.bpp == 16 || f.bpp == 32) {
        s->redMask = f.masks[0];
        s->greenMask = f.masks[1];
        s->blueMask = f.masks[2];
    }
    return s;
}

// Decodes a header, colour table and pixels lying one after another in a single block. The result
// owns its pixels and is always top-down, whatever the order in the data; *out is written only on
// success and its topDown still tells the order of the source.
std::shared_ptr<Surface> DecodePackedDib(const uint8_t* data, size_t size, DibFormat* out) {
    DibFormat f;
    if (!ParseDibHeader(data, size, DIB_RGB_COLORS, f))
        return nullptr;
    size_t offset = f.headerSize + f.colorBytes;
    if (offset > size)
        return nullptr;
    bool rle = f.compression == BI_RLE8 || f.compression == BI_RLE4;
    // Check the bytes before allocating: plain pictures need all their rows, and run-length ones
    // are kept to a size a picture from a resource can have.
    if (!rle && size - offset < f.imageSize)
        return nullptr;
    if (rle && f.stride * static_cast<size_t>(f.height) > (size_t{64} << 20))
        return nullptr;
    auto colors = DibColors(data, f, DIB_RGB_COLORS, nullptr);
    auto s = std::make_shared<Surface>(f.width, f.height, f.bpp, false);
    s->ColorTable() = colors;
    if (f.bpp == 16 || f.bpp == 32) {
        s->redMask = f.masks[0];
        s->greenMask = f.masks[1];
        s->blueMask = f.masks[2];
    }
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        // A declared size may be zero or larger than the data, so it can only shorten what the
        // decoder reads, never extend it past the block.
        size_t n = f.imageSize ? std::min<size_t>(f.imageSize, size - offset) : size - offset;
        if (!DecodeRle(f, data + offset, n, *s))
            return nullptr;
        // The pixels handed back are no longer compressed, and the reported format has to match
        // them.
        f.compression = BI_RGB;
    } else {
        if (size - offset < f.imageSize)
            return nullptr;
        // The view knows the row order of the data, so copying row y to row y turns a bottom-up
        // picture over without any index arithmetic here.
        auto view = DibSurface(f, data + offset, colors, f.height);
        for (int y = 0; y < f.height; ++y)
            std::memcpy(s->Row(y), view->Row(y), f.stride);
    }
    if (out)
        *out = f;
    return s;
}

}  // namespace plat::gdi

using namespace plat::gdi;

// ---------------------------------------------------------------------------------------------
// Device-dependent bitmaps

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const void* lpBits) {
    // Planes and bits are each limited to 32 before they are multiplied, so the product is at most
    // 1024 and cannot wrap.
    if (nWidth < 0 || nHeight < 0 || nWidth > kMaxDimension || nHeight > kMaxDimension ||
        nPlanes > 32 || nBitCount > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int bpp = static_cast<int>(nPlanes * nBitCount);
    // An empty size is not an error: it gives a 1 by 1 monochrome bitmap.
    if (nWidth == 0 || nHeight == 0) {
        nWidth = nHeight = 1;
        bpp = 1;
    }
    // Planes are folded into one depth, rounded up to the next supported one: 4 planes of 1 bit
    // become 4 bits, 15 bits become 16, and anything above 24 becomes 32.
    if (bpp <= 1)
        bpp = 1;
    else if (bpp <= 4)
        bpp = 4;
    else if (bpp <= 8)
        bpp = 8;
    else if (bpp <= 16)
        bpp = 16;
    else if (bpp <= 24)
        bpp = 24;
    else
        bpp = 32;
    auto s = std::make_shared<Surface>(nWidth, nHeight, bpp, false);
    s->ColorTable() = DefaultTable(bpp);
    // Marks 8-bit bitmaps as holding device palette pixels when the screen does, so that
    // RowConverter can copy between them and the screen's format without mapping colours.
    if (bpp == 8 && ScreenSurface()->paletteDevice)
        s->paletteDevice = true;
    if (lpBits) {
        // The caller's rows are padded to 16 bits: 17 monochrome pixels take (17 + 15) / 16 = 2
        // words, 4 bytes. The surface has its own stride, so the rows are copied one at a time.
        size_t wb = static_cast<size_t>((nWidth * bpp + 15) / 16) * 2;
        const auto* src = static_cast<const uint8_t*>(lpBits);
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(s->Row(y), src + wb * y, wb);
    }
    return AddBitmap(s);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
    if (!pbm)
        return nullptr;
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    auto dc = LookupDC(hdc);
    if (!dc || cx < 0 || cy < 0 || cx > kMaxDimension || cy > kMaxDimension) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Handled before CompatibleSurface, so an empty size gives a monochrome bitmap whatever the
    // DC's format.
    if (cx == 0 || cy == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    return AddBitmap(CompatibleSurface(dc.get(), cx, cy));
}

HBITMAP WINAPI CreateDiscardableBitmap(HDC hdc, int cx, int cy) {
    return CreateCompatibleBitmap(hdc, cx, cy);
}

// Without a buffer this returns the size needed, whatever cb is. Rows are handed out from the top
// with 16-bit padding, as CreateBitmap takes them in.
LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
    auto b = LookupBitmap(hbit);
    if (!b || cb < 0)
        return 0;
    Surface& s = *b->surface;
    std::lock_guard guard(s.Lock());
    size_t wb = static_cast<size_t>((s.Width() * s.BitsPerPixel() + 15) / 16) * 2;
    size_t total = wb * static_cast<size_t>(s.Height());
    if (!lpvBits)
        return static_cast<LONG>(total);
    size_t n = std::min(total, static_cast<size_t>(cb));
    auto* out = static_cast<uint8_t*>(lpvBits);
    for (size_t done = 0, y = 0; done < n; ++y) {
        // The last piece may be part of a row: with 2-byte rows, 3 rows and cb of 5, the pieces
        // are 2, 2 and 1 bytes.
        size_t k = std::min(wb, n - done);
        std::memcpy(out + done, s.Row(static_cast<int>(y)), k);
        done += k;
    }
    return static_cast<LONG>(n);
}

// Mirror of GetBitmapBits. Bytes beyond the bitmap are ignored, and with fewer bytes than the
// bitmap holds the remaining pixels stay as they were.
LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
    auto b = LookupBitmap(hbm);
    if (!b || !pvBits)
        return 0;
    Surface& s = *b->surface;
    std::lock_guard guard(s.Lock());
    size_t wb = static_cast<size_t>((s.Width() * s.BitsPerPixel() + 15) / 16) * 2;
    size_t total = wb * static_cast<size_t>(s.Height());
    size_t n = std::min(total, static_cast<size_t>(cb));
    const auto* in = static_cast<const uint8_t*>(pvBits);
    for (size_t done = 0, y = 0; done < n; ++y) {
        size_t k = std::min(wb, n - done);
        std::memcpy(s.Row(static_cast<int>(y)), in + done, k);
        done += k;
    }
    // Functions here that change the pixels or colour table of an existing bitmap call Touch after
    // the write, while they still hold the lock. A new function of that sort has to do the same.
    s.Touch();
    return static_cast<LONG>(n);
}

// The dimension is a pair of numbers kept for the application. It is separate from the pixel size
// and no drawing in this file uses it.
BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
    auto b = LookupBitmap(hbit);
    if (!b || !lpsize)
        return FALSE;
    *lpsize = b->dimension;
    return TRUE;
}

BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz) {
    auto b = LookupBitmap(hbm);
    if (!b)
        return FALSE;
    // The old value goes out before the new one is stored, otherwise the caller would get back
    // what it just set.
    if (lpsz)
        *lpsz = b->dimension;
    b->dimension = SIZE{w, h};
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// DIB sections

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                HANDLE hSection, DWORD offset) {
    // Cleared first, so the caller finds a null pointer after every failure below.
    if (ppvBits)
        *ppvBits = nullptr;
    DibFormat f;
    if (!pbmi || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) ||
        !ParseDibHeader(pbmi, SIZE_MAX, usage, f) || f.compression == BI_RLE8 ||
        f.compression == BI_RLE4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = LookupDC(hdc);
    // Palette indices can only be resolved through a DC. With plain colours hdc may be null.
    if (usage == DIB_PAL_COLORS && !dc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto colors = DibColors(pbmi, f, usage, dc.get());
    // Fills a short table up so that every pixel value has an entry. With 8 bits and 16 declared
    // colours, 240 black ones are added, and SetDIBColorTable, which never grows the table, can
    // then reach all 256.
    if (f.bpp <= 8 && colors.size() < (size_t{1} << f.bpp))
        colors.resize(size_t{1} << f.bpp, PaletteEntry{0, 0, 0, 0});
    std::shared_ptr<Surface> s;
    std::shared_ptr<void> view;
    if (hSection) {
        if (offset % 4) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The view starts at the beginning of the section and offset is added to the pointer
        // afterwards, because MapViewOfFile accepts only file offsets that are multiples of the
        // allocation granularity, while here any multiple of 4 is valid.
        void* base = MapViewOfFile(hSection, FILE_MAP_WRITE, 0, 0, offset + f.imageSize);
        if (!base) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Owns the mapping from here on, so it is unmapped even if a later step throws.
        view = std::shared_ptr<void>(base, [](void* p) { UnmapViewOfFile(p); });
        s = DibSurface(f, static_cast<uint8_t*>(base) + offset, colors, f.height);
    } else {
        s = std::make_shared<Surface>(f.width, f.height, f.bpp, !f.topDown);
        s->ColorTable() = colors;
        if (f.bpp == 16 || f.bpp == 32) {
            s->redMask = f.masks[0];
            s->greenMask = f.masks[1];
            s->blueMask = f.masks[2];
        }
    }
    auto b = std::make_shared<BitmapObject>(s);
    b->isDibSection = true;
    b->section = hSection;
    b->sectionOffset = offset;
    // The surface only points into the mapping, so the bitmap object holds the view to keep those
    // pixels valid. It is empty when the surface has its own memory.
    b->keepAlive = view;
    if (ppvBits)
        *ppvBits = s->Bits();
    return static_cast<HBITMAP>(AddObject(b));
}

// Works only on a DIB section of 8 bits or less that is selected into a memory DC. Returns the
// number of entries set, with 0 for any failure.
UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
    auto dc = LookupDC(hdc);
    if (!dc || !prgbq || dc->kind != DcKind::Memory)
        return 0;
    auto b = std::dynamic_pointer_cast<BitmapObject>(dc->st.bitmap);
    if (!b || !b->isDibSection || !b->surface->IsIndexed())
        return 0;
    Surface& s = *b->surface;
    std::lock_guard guard(s.Lock());
    auto& table = s.ColorTable();
    if (iStart >= table.size())
        return 0;
    // The start has been checked against the size, so the subtraction cannot wrap. For 256
    // entries, a start of 250 and a count of 10, 6 are written.
    UINT n = std::min<UINT>(cEntries, static_cast<UINT>(table.size()) - iStart);
    for (UINT i = 0; i < n; ++i)
        table[iStart + i] = PaletteEntry{prgbq[i].rgbRed, prgbq[i].rgbGreen, prgbq[i].rgbBlue, 0};
    s.Touch();
    return n;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
    auto dc = LookupDC(hdc);
    if (!dc || !prgbq || dc->kind != DcKind::Memory)
        return 0;
    auto b = std::dynamic_pointer_cast<BitmapObject>(dc->st.bitmap);
    if (!b || !b->isDibSection || !b->surface->IsIndexed())
        return 0;
    Surface& s = *b->surface;
    std::lock_guard guard(s.Lock());
    const auto& table = s.ColorTable();
    if (iStart >= table.size())
        return 0;
    UINT n = std::min<UINT>(cEntries, static_cast<UINT>(table.size()) - iStart);
    for (UINT i = 0; i < n; ++i) {
        const auto& e = table[iStart + i];
        prgbq[i] = RGBQUAD{e.blue, e.green, e.red, 0};
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// DIB transfers

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
    auto dc = LookupDC(hdc);
    auto b = LookupBitmap(hbm);
    if (!dc || !b || !lpbmi || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return 0;
    Surface& s = *b->surface;
    std::lock_guard guard(s.Lock());
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER))
        return 0;  // the core header is not served
    // Plain BI_RGB implies fixed masks, so a bitmap whose red mask differs from them has to be
    // described with BI_BITFIELDS. The caller then needs room for three DWORDs behind the header.
    bool fields16 = s.BitsPerPixel() == 16 && s.redMask != 0x7C00;
    bool fields32 = s.BitsPerPixel() == 32 && s.redMask != 0xFF0000;
    if (h.biBitCount == 0) {
        if (lpvBits)
            return 0;
        // Describe the bitmap.
        h.biWidth = s.Width();
        h.biHeight = s.Height();
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(s.BitsPerPixel());
        h.biCompression = (fields16 || fields32) ? BI_BITFIELDS : BI_RGB;
        h.biSizeImage =
            static_cast<DWORD>(Surface::StrideFor(s.Width(), s.BitsPerPixel()) * s.Height());
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
        h.biClrUsed = h.biClrImportant = 0;
        if (h.biCompression == BI_BITFIELDS) {
            auto* masks = reinterpret_cast<DWORD*>(lpbmi->bmiColors);
            masks[0] = s.redMask;
            masks[1] = s.greenMask;
            masks[2] = s.blueMask;
        }
        return 1;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return 0;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return 0;
    // Width and stride come from the bitmap, not from the caller's header. Of biHeight only the
    // sign is used, to choose the row order.
    int width = s.Width();
    bool topDown = h.biHeight < 0;
    int stride = Surface::StrideFor(width, bpp);
    // The target format and its colour table.
    std::vector<PaletteEntry> table;
    if (bpp <= 8)
        table = (bpp == s.BitsPerPixel() && !s.ColorTable().empty()) ? s.ColorTable()
                                                                     : DefaultTable(bpp);
    uint32_t masks[3] = {0, 0, 0};
    if (bpp == 16)
        h.biCompression == BI_BITFIELDS
            ? (void)(masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F)
            : (void)(masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F);
    if (bpp == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    // With BI_BITFIELDS at the bitmap's own depth its masks are reported and no conversion is
    // needed. A 5-6-5 bitmap asked for as BI_RGB keeps the 5-5-5 masks set above and is converted.
    if (h.biCompression == BI_BITFIELDS && bpp == s.BitsPerPixel()) {
        masks[0] = s.redMask;
        masks[1] = s.greenMask;
        masks[2] = s.blueMask;
    }
    h.biSizeImage = static_cast<DWORD>(stride * s.Height());
    if (bpp <= 8) {
        // All entries for the depth are written whatever biClrUsed says, so bmiColors needs room
        // for 256 of them at 8 bits.
        size_t n = size_t{1} << bpp;
        if (h.biClrUsed == 0 || h.biClrUsed > n)
            h.biClrUsed = 0;
        if (usage == DIB_PAL_COLORS) {
            auto* idx = reinterpret_cast<WORD*>(lpbmi->bmiColors);
            // The indices are simply 0, 1, 2 and so on, not looked up in the DC's palette.
            for (size_t i = 0; i < n; ++i)
                idx[i] = static_cast<WORD>(i);
        } else {
            for (size_t i = 0; i < n; ++i) {
                const auto& e = i < table.size() ? table[i] : PaletteEntry{0, 0, 0, 0};
                lpbmi->bmiColors[i] = RGBQUAD{e.blue, e.green, e.red, 0};
            }
        }
    } else if (h.biCompression == BI_BITFIELDS) {
        auto* m = reinterpret_cast<DWORD*>(lpbmi->bmiColors);
        m[0] = masks[0];
        m[1] = masks[1];
        m[2] = masks[2];
    }
    if (!lpvBits)
        return 1;
    int height = s.Height();
    if (start >= static_cast<UINT>(height))
        return 0;
    int lines = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(height) - start));
    // A surface over the caller's rows [start, start + lines).
    Surface out(width, lines, bpp, !topDown, static_cast<uint8_t*>(lpvBits), stride);
    out.ColorTable() = table;
    if (bpp == 16 || bpp == 32) {
        out.redMask = masks[0];
        out.greenMask = masks[1];
        out.blueMask = masks[2];
    }
    RowConverter conv(s, out, dc.get());
    for (int i = 0; i < lines; ++i) {
        // Example for a bottom-up request with height 10, start 2 and 3 lines: i = 0 gives r = 2,
        // bitmap row 7 and partial row 2, which is the first row in the caller's buffer.
        int r = static_cast<int>(start) + i;    // DIB row in its own order
        int sy = topDown ? r : height - 1 - r;  // bitmap row from the top
        int oy = topDown ? i : lines - 1 - i;   // row of the partial surface from its top
        conv.Row(sy, oy, width);
    }
    return lines;
}

// The DC is optional and serves only palette colours. Returns the number of rows that landed in
// the bitmap, which can be fewer than requested.
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                     const BITMAPINFO* lpbmi, UINT ColorUse) {
    auto b = LookupBitmap(hbm);
    DibFormat f;
    if (!b || !lpBits || !ParseDibHeader(lpbmi, SIZE_MAX, ColorUse, f))
        return 0;
    auto dc = LookupDC(hdc);
    auto colors = DibColors(lpbmi, f, ColorUse, dc.get());
    std::shared_ptr<Surface> src;
    int rows;
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        src = std::make_shared<Surface>(f.width, f.height, f.bpp, false);
        src->ColorTable() = colors;
        // biSizeImage is the only length known for the data. The decoder's result is not checked,
        // so data that breaks off still delivers the rows decoded before that point.
        DecodeRle(f, static_cast<const uint8_t*>(lpBits), f.imageSize, *src);
        // Run-length data cannot be entered in the middle, so the whole picture is transferred and
        // the requested band is ignored.
        start = 0;
        cLines = static_cast<UINT>(f.height);
        rows = f.height;
    } else {
        if (start >= static_cast<UINT>(f.height))
            return 0;
        rows = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(f.height) - start));
        src = DibSurface(f, lpBits, colors, rows);
    }
    Surface& d = *b->surface;
    std::lock_guard guard(d.Lock());
    RowConverter conv(*src, d, dc.get());
    int width = std::min(f.width, d.Width());
    int done = 0;
    for (int i = 0; i < rows; ++i) {
        int r = static_cast<int>(start) + i;
        // Rows are placed by the DIB's own height, which lines both pictures up at the top. With a
        // DIB of 10 rows and a bitmap of 8, bottom-up rows 0 and 1 map to 9 and 8 and are skipped.
        int dy = f.topDown ? r : f.height - 1 - r;
        if (dy < 0 || dy >= d.Height())
            continue;
        // A decoded picture is complete and top-down, so it is indexed by the full height. A plain
        // source holds only the band, so its rows are counted within that.
        int sy = (f.compression == BI_RLE8 || f.compression == BI_RLE4) ? f.height - 1 - r
                 : f.topDown                                            ? i
                                                                        : rows - 1 - i;
        conv.Row(sy, dy, width);
        ++done;
    }
    d.Touch();
    return done;
}

// The bitmap's size comes from pbmih, while the layout of the pixels comes from pbmi. The bitmap
// takes the DC's format, not the DIB's, and SetDIBits converts the pixels into it. It is returned
// even if no row could be copied.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit,
                              const void* pjBits, const BITMAPINFO* pbmi, UINT iUsage) {
    if (!pbmih)
        return nullptr;
    int w, h;
    if (pbmih->biSize == sizeof(BITMAPCOREHEADER)) {
        auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(pbmih);
        w = core->bcWidth;
        h = core->bcHeight;
    } else {
        w = pbmih->biWidth;
        h = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    }
    if (w <= 0 || h <= 0 || w > kMaxDimension || h > kMaxDimension) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = LookupDC(hdc);
    HBITMAP bm = AddBitmap(CompatibleSurface(dc.get(), w, h));
    if ((flInit & CBM_INIT) && pjBits && pbmi)
        SetDIBits(hdc, bm, 0, static_cast<UINT>(h), pjBits, pbmi, iUsage);
    return bm;
}

// Draws a band of a DIB unscaled: only the destination corner goes through the mapping, while w
// and h are device pixels. ySrc counts from the bottom for bottom-up DIBs. Returns the lines in
// the band, not the rows that became visible.
int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                             UINT StartScan, UINT cLines, const void* lpvBits,
                             const BITMAPINFO* lpbmi, UINT ColorUse) {
    auto dc = LookupDC(hdc);
    DibFormat f;
    if (!dc || !lpvBits || !ParseDibHeader(lpbmi, SIZE_MAX, ColorUse, f) || w > INT_MAX ||
        h > INT_MAX)
        return 0;
    auto colors = DibColors(lpbmi, f, ColorUse, dc.get());
    std::shared_ptr<Surface> src;
    RECT sr;
    int lines;
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        src = std::make_shared<Surface>(f.width, f.height, f.bpp, false);
        src->ColorTable() = colors;
        DecodeRle(f, static_cast<const uint8_t*>(lpvBits), f.imageSize, *src);
        lines = f.height;
        // The decoded surface is top-down, so the rectangle is turned over: with height 100, ySrc
        // 10 and h 20 it covers rows 70 to 90.
        sr = RECT{xSrc, f.height - (ySrc + static_cast<int>(h)), xSrc + static_cast<int>(w),
                  f.height - ySrc};
    } else {
        if (StartScan >= static_cast<UINT>(f.height))
            return 0;
        lines = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(f.height) - StartScan));
        if (lines <= 0)
            return 0;
        src = DibSurface(f, lpvBits, colors, lines);
        int s = static_cast<int>(StartScan);
        if (f.topDown)
            sr = RECT{xSrc, ySrc - s, xSrc + static_cast<int>(w), ySrc - s + static_cast<int>(h)};
        else
            sr = RECT{xSrc, lines - (ySrc + static_cast<int>(h) - s), xSrc + static_cast<int>(w),
                      lines - (ySrc - s)};
    }
    POINT d = dc->LpToDp(POINT{xDest, yDest});
    RECT dr{d.x, d.y, d.x + static_cast<int>(w), d.y + static_cast<int>(h)};
    BlitSource bs;
    bs.surface = src.get();
    std::lock_guard guard(src->Lock());
    if (!BlitToDc(*dc, dr, bs, sr, SRCCOPY))
        return 0;
    return lines;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                         int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                         const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    // Both corners are mapped, so the size scales with the mapping mode, and a negative width or
    // height leaves the corners in reverse order for BlitToDc.
    POINT a = dc->LpToDp(POINT{xDest, yDest});
    POINT b = dc->LpToDp(POINT{xDest + DestWidth, yDest + DestHeight});
    RECT dr{a.x, a.y, b.x, b.y};
    // Bits 16 to 23 of the raster operation hold its code: SRCCOPY, 0x00CC0020, gives 0xCC. Codes
    // that ignore the source are drawn before the header is looked at, so lpBits and lpbmi may be
    // null for them.
    uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    if (!RopUsesSource(code))
        return BlitToDc(*dc, dr, BlitSource{}, RECT{}, rop) ? std::abs(SrcHeight) : 0;
    DibFormat f;
    if (!lpBits || !ParseDibHeader(lpbmi, SIZE_MAX, iUsage, f))
        return 0;
    auto colors = DibColors(lpbmi, f, iUsage, dc.get());
    std::shared_ptr<Surface> src;
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        src = std::make_shared<Surface>(f.width, f.height, f.bpp, false);
        src->ColorTable() = colors;
        DecodeRle(f, static_cast<const uint8_t*>(lpBits), f.imageSize, *src);
    } else {
        src = DibSurface(f, lpBits, colors, f.height);
    }
    // A bottom-up source counts its rows from the bottom.
    RECT sr = f.topDown || f.compression == BI_RLE8 || f.compression == BI_RLE4
                  ? RECT{xSrc, ySrc, xSrc + SrcWidth, ySrc + SrcHeight}
                  : RECT{xSrc, f.height - (ySrc + SrcHeight), xSrc + SrcWidth, f.height - ySrc};
    // Run-length DIBs are bottom-up although their decoded surface is not, so the rectangle chosen
    // above is replaced by the flipped one. With height 50, ySrc 0 and SrcHeight 20 it covers rows
    // 30 to 50.
    if ((f.compression == BI_RLE8 || f.compression == BI_RLE4))
        sr = RECT{xSrc, f.height - (ySrc + SrcHeight), xSrc + SrcWidth, f.height - ySrc};
    BlitSource bs;
    bs.surface = src.get();
    std::lock_guard guard(src->Lock());
    if (!BlitToDc(*dc, dr, bs, sr, rop))
        return 0;
    return std::abs(SrcHeight);
}

namespace plat::gdi {

// The copy is always top-down and owns its pixels. Going through Row on both sides handles either
// row order of the source. No lock is taken, so guarding a shared src is up to the caller.
std::shared_ptr<Surface> CopySurface(const Surface& src) {
    auto s = std::make_shared<Surface>(src.Width(), src.Height(), src.BitsPerPixel(), false);
    s->ColorTable() = src.ColorTable();
    s->redMask = src.redMask;
    s->greenMask = src.greenMask;
    s->blueMask = src.blueMask;
    s->paletteDevice = src.paletteDevice;
    size_t bytes = static_cast<size_t>(Surface::StrideFor(src.Width(), src.BitsPerPixel()));
    for (int y = 0; y < src.Height(); ++y)
        std::memcpy(s->Row(y), src.Row(y), bytes);
    return s;
}

// Copies or scales src into a new bitmap. monochrome wins over dibSection: with both set the
// result is an ordinary 1-bit bitmap. src is read without a lock, and a bad size returns null
// without setting an error code.
HBITMAP BitmapFromSurface(const Surface& src, int width, int height, bool dibSection,
                          bool monochrome) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
        return nullptr;
    std::shared_ptr<Surface> d;
    if (monochrome) {
        d = std::make_shared<Surface>(width, height, 1, false);
        d->ColorTable() = DefaultTable(1);
    } else if (dibSection) {
        d = std::make_shared<Surface>(width, height, src.BitsPerPixel(), true);
        d->ColorTable() = src.ColorTable();
        d->redMask = src.redMask;
        d->greenMask = src.greenMask;
        d->blueMask = src.blueMask;
    } else {
        // A null DC selects the screen's format. This takes the screen surface's lock for a moment
        // if the screen is indexed.
        d = CompatibleSurface(nullptr, width, height);
    }
    if (width == src.Width() && height == src.Height()) {
        RowConverter conv(src, *d, nullptr);
        for (int y = 0; y < height; ++y)
            conv.Row(y, y, width);
    } else {
        for (int y = 0; y < height; ++y) {
            // Samples the source at the centre of each target row. From 10 rows to 4 it picks rows
            // 1, 3, 6 and 8. Since 2y + 1 is below 2 * height the result stays inside the source,
            // and the 64-bit product is needed because 131071 * 65536 exceeds an int.
            int sy =
                static_cast<int>((static_cast<int64_t>(2 * y + 1) * src.Height()) / (2 * height));
            for (int x = 0; x < width; ++x) {
                int sx =
                    static_cast<int>((static_cast<int64_t>(2 * x + 1) * src.Width()) / (2 * width));
                // Going through colours rather than raw values converts between the formats at the
                // same time, so this path needs no RowConverter.
                d->SetPixel(x, y, src.GetPixel(sx, sy));
            }
        }
    }
    auto b = std::make_shared<BitmapObject>(d);
    b->isDibSection = dibSection && !monochrome;
    return static_cast<HBITMAP>(AddObject(b));
}

}  // namespace plat::gdi
