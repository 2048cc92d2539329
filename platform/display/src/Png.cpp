// Screenshots as PNG, and PNG files read back into surfaces for comparisons.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <plat/Display.h>
#include <plat/DisplayTesting.h>
#include <plat/Trace.h>

#include "DisplayInternal.h"

namespace plat::display {
namespace {

// Writes surfaces as 8-bit RGB PNG files and reads PNG files into 32-bit surfaces. For writing,
// SaveSurfacePng clips and converts the pixels into its own buffers, then hands row pointers to
// WriteRgbRows, which makes the libpng calls. An error there is traced and jumps back into
// WriteRgbRows, which frees libpng's structures and answers false. LoadPng uses libpng's
// simplified interface instead, which reports failure by return value and needs no jump.
void OnPngError(png_structp png, png_const_charp message) {
    Trace("display: PNG error: %s", message);
    png_longjmp(png, 1);
}
// Warnings are dropped and the writing goes on; without a handler libpng would print them to
// stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Nothing with a destructor lives in this frame: libpng leaves it by longjmp on errors.
bool WriteRgbRows(std::FILE* file, int width, int height, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError,
                                              OnPngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp answers 0 when first called and 1 when OnPngError jumps back, so this branch cleans
    // up after any later libpng error. Both pointers are set before it and stay unchanged until
    // the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Fixed settings, so the same pixels always give the same bytes.
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// The area is clipped to the surface; if nothing is left it answers false and creates no file.
bool SaveSurfacePng(const gdi::Surface& surface, const std::string& linuxPath, const RECT* area) {
    RECT r = area ? *area : RECT{0, 0, surface.Width(), surface.Height()};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, surface.Width());
    r.bottom = std::min<LONG>(r.bottom, surface.Height());
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    const int w = r.right - r.left, h = r.bottom - r.top;

    std::vector<uint32_t> xrgb(size_t(w) * h);
    // Only this step takes the surface's lock, so drawing does not wait for compression or the
    // disk.
    ConvertToXrgb(surface, r, xrgb.data(), size_t(w));
    std::vector<png_byte> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < xrgb.size(); ++i) {
        // The cast keeps the low eight bits: 0x00123456 is stored as 0x12, 0x34, 0x56.
        rgb[i * 3] = png_byte(xrgb[i] >> 16);
        rgb[i * 3 + 1] = png_byte(xrgb[i] >> 8);
        rgb[i * 3 + 2] = png_byte(xrgb[i]);
    }
    // These point into rgb, which must not be resized or freed before the rows are written.
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; ++y)
        rows[y] = rgb.data() + size_t(y) * w * 3;

    std::FILE* file = std::fopen(linuxPath.c_str(), "wb");
    if (!file) {
        Trace("display: cannot write %s: %s", linuxPath.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = WriteRgbRows(file, w, h, rows.data());
    // Closing flushes the buffered rest, so a full disk may show only here. The file is closed
    // first in the expression, so that it also happens after a failed write.
    ok = std::fclose(file) == 0 && ok;
    // No half-written file is left at the path.
    if (!ok)
        std::remove(linuxPath.c_str());
    return ok;
}

bool SaveScreenshot(const std::string& linuxPath, const RECT* area) {
    return SaveSurfacePng(*Screen(), linuxPath, area);
}

std::shared_ptr<gdi::Surface> LoadPng(const std::string& linuxPath) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, linuxPath.c_str()))
        return nullptr;
    // Has to be read now, as the format is replaced below by the one wanted for the output.
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Bounds the memory a file's header can ask for and keeps both sizes well within an int.
    if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    auto surface = std::make_shared<gdi::Surface>(int(image.width), int(image.height), 32, false);
    surface->redMask = 0xFF0000;
    surface->greenMask = 0x00FF00;
    surface->blueMask = 0x0000FF;
    if (!png_image_finish_read(&image, nullptr, surface->Bits(), surface->Stride(), nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    // For an image without alpha libpng fills in 0xFF. Clearing it gives 0x00RRGGBB words, while
    // an image with alpha keeps its own values.
    if (!hasAlpha) {
        for (int y = 0; y < surface->Height(); ++y) {
            uint8_t* row = surface->Row(y);
            for (int x = 0; x < surface->Width(); ++x)
                row[x * 4 + 3] = 0;
        }
    }
    return surface;
}

}  // namespace plat::display
