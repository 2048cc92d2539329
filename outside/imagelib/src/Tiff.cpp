// TIFF over libtiff, in memory. Every picture is read through libtiff's RGBA interface and becomes
// 24-bit; writing makes an uncompressed RGB file.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <tiffio.h>

#include "Picture.h"

namespace imagelib {

namespace {

// The in-memory file behind libtiff's callbacks. When reading, `data` is borrowed and must outlive
// the TIFF handle; when writing, `owned` grows as needed and its size is the file's size. `pos`
// serves both modes.
struct Stream {
    std::vector<uint8_t> owned;  // the file being written
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool writing = false;
};

// Works in write mode as well, on the bytes written so far. A read that crosses the end is
// shortened, and one at or past the end gives 0.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<Stream*>(h);
    const uint8_t* base = s->writing ? s->owned.data() : s->data;
    size_t size = s->writing ? s->owned.size() : s->size;
    if (n < 0 || s->pos >= size)
        return 0;
    size_t count = std::min<size_t>(size_t(n), size - s->pos);
    std::memcpy(buf, base + s->pos, count);
    s->pos += count;
    return tmsize_t(count);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<Stream*>(h);
    if (!s->writing || n < 0)
        return 0;
    // Writing inside the file overwrites in place, and only a write past the end enlarges it. If a
    // seek had moved beyond the end, resize fills the gap with zeros.
    if (s->pos + size_t(n) > s->owned.size())
        s->owned.resize(s->pos + size_t(n));
    std::memcpy(s->owned.data() + s->pos, buf, size_t(n));
    s->pos += size_t(n);
    return n;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Stream*>(h);
    size_t size = s->writing ? s->owned.size() : s->size;
    // The offset type is unsigned, so a step backwards arrives as a huge value; the signed casts
    // turn it back into a negative one. A target past the end is accepted, one before the start is
    // refused.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->pos) : int64_t(size);
    int64_t to = base + int64_t(off);
    if (to < 0)
        return toff_t(-1);
    s->pos = size_t(to);
    return toff_t(to);
}

// Nothing to release: the Stream is a local of the caller and is still needed after TIFFClose when
// writing.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h) {
    auto* s = static_cast<Stream*>(h);
    return s->writing ? s->owned.size() : s->size;
}

// Answering 0 says that the file can't be mapped, which leaves libtiff to use ReadProc and
// SeekProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff reports through process-wide handlers: its last message is kept for the error stack.
std::mutex gTiffLock;
std::string gTiffMessage;

// Each message replaces the one before it and is cut to 255 characters.
void OnTiffError(const char* module, const char* fmt, va_list ap) {
    char text[256];
    std::vsnprintf(text, sizeof text, fmt, ap);
    gTiffMessage = text;
}

void OnTiffWarning(const char*, const char*, va_list) {}

// Call with gTiffLock held. Clearing the message keeps an earlier picture's error from being
// reported for this one.
void InstallHandlers() {
    TIFFSetErrorHandler(OnTiffError);
    TIFFSetWarningHandler(OnTiffWarning);
    gTiffMessage.clear();
}

}  // namespace

bool ReadTiff(const uint8_t* data, size_t size, Picture& out, int where) {
    // Held to the end of the function, because another thread's call would otherwise change the
    // shared message before it is used here.
    std::lock_guard guard(gTiffLock);
    InstallHandlers();
    Stream s;
    s.data = data;
    s.size = size;
    TIFF* tif = TIFFClientOpen("picture", "rm", &s, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                               MapProc, UnmapProc);
    if (!tif) {
        PushError(kCorruptFile, where, "TIFF: " + (gTiffMessage.empty() ? std::string("bad header") : gTiffMessage));
        return false;
    }
    // The zeros matter: a file without one of these tags leaves its variable as it is and is then
    // refused as a bad size.
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The product is taken in 64 bits; in 32 bits 65536 x 65536 would wrap to 0 and pass.
    if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide) || uint64_t(w) * h > kMaxPixels) {
        TIFFClose(tif);
        PushError(kCorruptFile, where, "TIFF: bad picture size");
        return false;
    }
    std::vector<uint32_t> raster;
    bool ok = false;
    try {
        // The raster takes four bytes a pixel, in addition to the 24-bit picture made afterwards.
        // The handle has no owner that closes it, so the catch below must do so.
        raster.resize(size_t(w) * h);
        ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    } catch (const std::bad_alloc&) {
        TIFFClose(tif);
        PushError(kNoMemory, where, "TIFF: picture too large");
        return false;
    }
    TIFFClose(tif);
    if (!ok) {
        PushError(kCorruptFile, where, "TIFF: " + (gTiffMessage.empty() ? std::string("can't read the picture") : gTiffMessage));
        return false;
    }
    if (!MakePicture(out, int(w), int(h), 24, 0)) {
        PushError(kNoMemory, where, "TIFF: picture too large");
        return false;
    }
    // The raster was asked for with its top row first, so its row y goes to Row(y) directly. Each
    // word is split into blue, green, red order and its alpha is dropped.
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* dst = out.Row(int(y));
        const uint32_t* src = raster.data() + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            dst[3 * x] = uint8_t(TIFFGetB(src[x]));
            dst[3 * x + 1] = uint8_t(TIFFGetG(src[x]));
            dst[3 * x + 2] = uint8_t(TIFFGetR(src[x]));
        }
    }
    return true;
}

bool WriteTiff(const Picture& p, std::vector<uint8_t>& out, int where) {
    std::lock_guard guard(gTiffLock);
    InstallHandlers();
    Stream s;
    s.writing = true;
    TIFF* tif = TIFFClientOpen("picture", "w", &s, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                               MapProc, UnmapProc);
    if (!tif) {
        PushError(kCantWrite, where, "TIFF: " + gTiffMessage);
        return false;
    }
    int w = p.Width(), h = p.Height();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The default strip size is worked out from the length of a row, so width, samples, bits and
    // planar layout must be set before this call.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<uint8_t> line(size_t(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        for (int x = 0; x < w; ++x)
            p.Rgb(x, y, line.data() + 3 * x);
        // Rgb's red, green, blue order is already that of the file, so the line goes out as it is.
        // The first failure ends the loop.
        ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) == 1;
    }
    // Closing writes out what libtiff still holds, including the directory, so `owned` is complete
    // only after this and must not be taken earlier.
    TIFFClose(tif);
    if (!ok) {
        PushError(kCantWrite, where, "TIFF: " + gTiffMessage);
        return false;
    }
    out.swap(s.owned);
    return true;
}

}  // namespace imagelib
