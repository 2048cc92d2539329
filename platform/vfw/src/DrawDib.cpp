// DrawDib over the drawing layer. A handle keeps a private copy of the last picture it was given,
// so that DDF_UPDATE can draw it again after the caller's buffer is gone.
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "vfw.h"

namespace {

// Draws device-independent bitmaps for callers that hold an opaque handle, which is the address of
// a DrawDibState listed in one process-wide set. DrawDibOpen adds to that set, DrawDibClose
// removes from it, and DrawDibDraw refuses a handle that is not in it. A new picture goes through
// TakePicture, which copies it as it is when PlainInfoSize accepts its header and otherwise has
// Decompress turn it into 24-bit rows. Drawing then works from the stored copy alone, so
// DDF_UPDATE takes the same path without a picture, once an earlier call has stored one.
struct DrawDibState {
    std::vector<uint8_t> info;  // header and colour table (and masks)
    std::vector<uint8_t> bits;  // no picture yet while info is empty
    // Source rectangle and destination size of the last new picture, stored after -1 has been
    // replaced by real sizes; DDF_UPDATE reads them back.
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int dstW = 0, dstH = 0;
    // The decompressor of the last compressed picture, kept while its format stays the same.
    HIC hic = nullptr;
    // Input header that hic was begun with; it means something only while hic is set.
    BITMAPINFOHEADER hicFormat{};
    ~DrawDibState() { Forget(); }
    void Forget() {
        if (hic) {
            ICDecompressEnd(hic);
            ICClose(hic);
        }
        hic = nullptr;
    }
};

struct Handles {
    std::mutex lock;
    std::set<DrawDibState*> live;
};

// The set is allocated once and not destroyed, so calls made while the process shuts down still
// find a working lock.
Handles& All() {
    static Handles* h = new Handles;
    return *h;
}

bool IsLive(DrawDibState* s) {
    Handles& h = All();
    std::lock_guard guard(h.lock);
    return h.live.count(s) != 0;
}

// Bytes of the header and colour table of a picture the drawing layer can take as it is; 0 for a
// picture it cannot.
size_t PlainInfoSize(const BITMAPINFOHEADER& h) {
    // The 4096 limit keeps an absurd biSize from making TakePicture copy a huge header.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biPlanes != 1)
        return 0;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 0;
    }
    size_t colours = 0;
    // A biClrUsed of 0 stands for the full table: an 8-bit picture with a 40-byte header gets 256
    // colours and 40 + 4 * 256 = 1064 bytes.
    if (h.biBitCount <= 8)
        colours = h.biClrUsed ? h.biClrUsed : size_t{1} << h.biBitCount;
    if (colours > (size_t{1} << h.biBitCount))
        return 0;
    size_t size = h.biSize + 4 * colours;
    switch (h.biCompression) {
    case BI_RGB:
        break;
    case BI_BITFIELDS:
        if (h.biBitCount != 16 && h.biBitCount != 32)
            return 0;
        // With the plain 40-byte header the three colour masks follow it as 12 more bytes; larger
        // headers carry the masks inside biSize.
        if (h.biSize == sizeof(BITMAPINFOHEADER))
            size += 12;
        break;
    case BI_RLE8:
        // Run-length pictures exist only bottom-up, so a negative height is refused.
        if (h.biBitCount != 8 || h.biHeight < 0)
            return 0;
        break;
    case BI_RLE4:
        if (h.biBitCount != 4 || h.biHeight < 0)
            return 0;
        break;
    default:
        return 0;
    }
    return size;
}

size_t ImageBytes(const BITMAPINFOHEADER& h) {
    // Run-length data has no size that follows from the dimensions; a biSizeImage of 0 is passed
    // on and makes TakePicture refuse the picture.
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
        return h.biSizeImage;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes. The 64-bit types keep the product and the negated height from overflowing.
    uint64_t stride = ((uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    uint64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    return static_cast<size_t>(stride * rows);
}

// Heights are compared with their sign, so a change of row order also counts as a new format.
bool SameFormat(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
    return a.biCompression == b.biCompression && a.biWidth == b.biWidth && a.biHeight == b.biHeight &&
           a.biBitCount == b.biBitCount;
}

// Compressed formats are decoded to 24 bits by an installed decompressor that takes them.
bool Decompress(DrawDibState& s, const BITMAPINFOHEADER& in, const void* from, std::vector<uint8_t>& info,
                std::vector<uint8_t>& bits) {
    if (in.biWidth <= 0 || in.biWidth > 8192 || in.biHeight == 0 || in.biHeight < -8192 || in.biHeight > 8192)
        return false;
    BITMAPINFOHEADER out{};
    out.biSize = sizeof out;
    out.biWidth = in.biWidth;
    out.biHeight = in.biHeight < 0 ? -in.biHeight : in.biHeight;
    out.biPlanes = 1;
    out.biBitCount = 24;
    out.biCompression = BI_RGB;
    out.biSizeImage = DWORD(ImageBytes(out));
    // Must come before the lookup below: a decompressor begun for another format is ended and
    // closed here, which leaves hic null so that a new one is located.
    if (s.hic && !SameFormat(s.hicFormat, in))
        s.Forget();
    // The copy carries this picture's own biSizeImage, which can differ from frame to frame even
    // when the decompressor is kept.
    BITMAPINFOHEADER query = in;
    if (!s.hic) {
        s.hic = ICLocate(ICTYPE_VIDEO, 0, &query, &out, ICMODE_DECOMPRESS);
        if (!s.hic)
            return false;
        if (ICDecompressBegin(s.hic, &query, &out) != ICERR_OK) {
            s.Forget();
            return false;
        }
        s.hicFormat = in;
    }
    // The buffer starts as zeroes, so a decompressor that reports success without writing a
    // picture leaves a black one.
    std::vector<uint8_t> decoded(out.biSizeImage);
    // With no separate bits, the data is taken to follow the header in memory. This relies on in
    // being a reference to the caller's header, not a copy.
    if (!from)
        from = reinterpret_cast<const uint8_t*>(&in) + in.biSize;
    if (ICDecompress(s.hic, 0, &query, const_cast<void*>(from), &out, decoded.data()) != ICERR_OK)
        return false;
    // The results are handed over only after decoding succeeded, so a failed picture leaves the
    // stored one as it was.
    info.assign(reinterpret_cast<const uint8_t*>(&out), reinterpret_cast<const uint8_t*>(&out) + sizeof out);
    bits.swap(decoded);
    return true;
}

// Copies the picture into the handle in a form the drawing layer takes.
bool TakePicture(DrawDibState& s, const BITMAPINFOHEADER* lpbi, const void* lpBits) {
    size_t infoSize = PlainInfoSize(*lpbi);
    if (!infoSize) {
        std::vector<uint8_t> info, bits;
        if (!Decompress(s, *lpbi, lpBits, info, bits))
            return false;
        s.info.swap(info);
        s.bits.swap(bits);
        return true;
    }
    const uint8_t* from = static_cast<const uint8_t*>(lpBits);
    if (!from)
        from = reinterpret_cast<const uint8_t*>(lpbi) + infoSize;
    size_t bytes = ImageBytes(*lpbi);
    // Refuses an unknown size and anything above 1 GiB before the stored picture is touched.
    if (!bytes || bytes > (size_t{1} << 30))
        return false;
    s.info.assign(reinterpret_cast<const uint8_t*>(lpbi), reinterpret_cast<const uint8_t*>(lpbi) + infoSize);
    s.bits.assign(from, from + bytes);
    return true;
}

}  // namespace

HDRAWDIB WINAPI DrawDibOpen(void) {
    auto* s = new DrawDibState;
    Handles& h = All();
    std::lock_guard guard(h.lock);
    h.live.insert(s);
    return s;
}

BOOL WINAPI DrawDibClose(HDRAWDIB hdd) {
    auto* s = static_cast<DrawDibState*>(hdd);
    Handles& h = All();
    {
        std::lock_guard guard(h.lock);
        // Erasing under the lock decides who owns the state: a second close of the same handle
        // finds nothing and returns FALSE instead of deleting twice.
        if (!s || !h.live.erase(s))
            return FALSE;
    }
    // Done after the lock is released, because the destructor calls into the decompressor.
    delete s;
    return TRUE;
}

BOOL WINAPI DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst,
                        LPBITMAPINFOHEADER lpbi, LPVOID lpBits, int xSrc, int ySrc, int dxSrc,
                        int dySrc, UINT wFlags) {
    auto* s = static_cast<DrawDibState*>(hdd);
    if (!s || !IsLive(s))
        return FALSE;
    if (wFlags & DDF_UPDATE) {
        if (s->info.empty())
            return FALSE;
        // One non-positive size replaces both by the remembered ones; the source rectangle passed
        // with an update is ignored.
        if (dxDst <= 0 || dyDst <= 0) {
            dxDst = s->dstW;
            dyDst = s->dstH;
        }
    } else {
        if (!lpbi || !TakePicture(*s, lpbi, lpBits))
            return FALSE;
        // Sizes come from the stored header, which for a compressed picture is the decoded 24-bit
        // one.
        const auto& h = *reinterpret_cast<const BITMAPINFOHEADER*>(s->info.data());
        int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        if (dxSrc == -1)
            dxSrc = h.biWidth;
        if (dySrc == -1)
            dySrc = height;
        if (dxDst == -1)
            dxDst = h.biWidth;
        if (dyDst == -1)
            dyDst = height;
        s->srcX = xSrc;
        s->srcY = ySrc;
        s->srcW = dxSrc;
        s->srcH = dySrc;
        s->dstW = dxDst;
        s->dstH = dyDst;
    }
    // Tested after the picture is stored and before hdc is looked at, so a caller can load a
    // picture without a device context and draw it later with DDF_UPDATE.
    if (wFlags & DDF_DONTDRAW)
        return TRUE;
    if (!hdc)
        return FALSE;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(s->info.data());
    const auto& h = info->bmiHeader;
    // The unsigned row count is needed for the flip: in a bottom-up picture of 100 rows, a source
    // at row 10 that is 20 high starts at 100 - 30 = 70.
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The drawing layer counts the rows of a bottom-up picture from the bottom.
    int y = h.biHeight < 0 ? s->srcY : height - (s->srcY + s->srcH);
    int oldMode = SetStretchBltMode(hdc, (wFlags & DDF_HALFTONE) ? HALFTONE : COLORONCOLOR);
    int lines = StretchDIBits(hdc, xDst, yDst, dxDst, dyDst, s->srcX, y, s->srcW, s->srcH,
                              s->bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
    // Zero means the mode could not be set, so there is nothing to restore.
    if (oldMode)
        SetStretchBltMode(hdc, oldMode);
    return lines > 0 ? TRUE : FALSE;
}
