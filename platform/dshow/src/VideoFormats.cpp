/*
 * Builds VIDEOINFO media types for uncompressed RGB video: UncompressedFormat turns an index into
 * a bit depth and mask choice, and UncompressedType fills the header and derives subtype and
 * sample size from it.
 */
#include "VideoFormats.h"

#include <cstring>

namespace dshow_impl {

CMediaType UncompressedType(LONG width, LONG height, WORD bits, bool rgb565, REFERENCE_TIME frameTime) {
    CMediaType mt(&MEDIATYPE_Video);
    const ULONG size = sizeof(VIDEOINFOHEADER) + (rgb565 ? 3 * sizeof(DWORD) : 0);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(size));
    std::memset(vih, 0, size);
    vih->AvgTimePerFrame = frameTime;
    BITMAPINFOHEADER& h = vih->bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = rgb565 ? BI_BITFIELDS : BI_RGB;
    // Rows are padded to 4 bytes and a top-down (negative) height counts as positive: 5 x -3 at 24
    // bits gives 16 * 3 = 48.
    h.biSizeImage = DWORD(DIBWIDTHBYTES(h) * DWORD(height < 0 ? -height : height));
    if (rgb565) {
        // BI_BITFIELDS needs its red, green and blue masks straight after the bitmap header.
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(reinterpret_cast<BYTE*>(vih) + sizeof(VIDEOINFOHEADER), masks, sizeof masks);
    }
    mt.SetFormatType(&FORMAT_VideoInfo);
    const GUID sub = rgb565 ? MEDIASUBTYPE_RGB565 : GetBitmapSubtype(&h);
    mt.SetSubtype(&sub);
    mt.SetSampleSize(h.biSizeImage);
    mt.SetTemporalCompression(FALSE);
    return mt;
}

CMediaType UncompressedFormat(int i, LONG width, LONG height, REFERENCE_TIME frameTime) {
    switch (i) {
    case 0: return UncompressedType(width, height, 24, false, frameTime);
    case 1: return UncompressedType(width, height, 32, false, frameTime);
    case 2: return UncompressedType(width, height, 16, true, frameTime);
    // Any other index also gives RGB555, so callers must stop at kUncompressedFormats.
    default: return UncompressedType(width, height, 16, false, frameTime);
    }
}

}  // namespace dshow_impl
