// Packed DIBs and icon images as they come from resources and files: headers, colour tables,
// bit fields and run-length data, bounded by the bytes given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <plat/gdi/Objects.h>

#include "wingdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);  // the decoders may not keep pointers into it
    for (bool section : {false, true}) {
        HBITMAP bmp = plat::gdi::CreateBitmapFromPackedDib(bytes.data(), bytes.size(), section);
        if (!bmp)
            continue;
        BITMAP bm;
        if (GetObjectA(bmp, sizeof(bm), &bm) && bm.bmWidth <= 256 && bm.bmHeight <= 256) {
            HDC dc = CreateCompatibleDC(nullptr);
            BITMAPINFO bi{};
            bi.bmiHeader = {
                sizeof(BITMAPINFOHEADER), bm.bmWidth, bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            std::vector<uint32_t> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
            GetDIBits(dc, bmp, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &bi,
                      DIB_RGB_COLORS);
            DeleteDC(dc);
        }
        DeleteObject(bmp);
    }
    for (BOOL icon : {TRUE, FALSE}) {
        HICON h = CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), icon,
                                           0x30000, 0, 0, 0);
        if (h)
            DestroyIcon(h);
    }
    return 0;
}
