// Enhanced metafiles (wipe shapes from resources and files): every record is played into a small
// 8-bit section, the records' own objects and transforms included.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wingdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!emf)
        return 0;
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(emf, sizeof(header), &header);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{{sizeof(BITMAPINFOHEADER), 48, -48, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
    for (int i = 0; i < 256; ++i)
        info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits;
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                       &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, section);
    RECT box{4, 4, 44, 44};
    PlayEnhMetaFile(dc, emf, &box);
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
    return 0;
}
