// Enhanced metafiles (wipe shapes from resources and files): every record is played into a small
// 8-bit section, the records' own objects and transforms included; then the same file grows into a
// shape wipe's pattern, whose own pen and brush replace the file's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/PatternWipe.h"
#include "fuzz_kit.h"
#include "model/RefObject.h"
#include "shell/ZandorApp.h"
#include "wingdi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_kit::MakeRoot();
    static ZandorApp* app = new ZandorApp;
    (void)app;
    return 0;
}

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

    // The same shape as a wipe read from a file, grown at a small size.
    if (!fuzz_kit::WriteInput("C:\\fuzz.emf", data, size))
        return 0;
    {
        RefPtr<PatternWipe> wipe(PatternWipe::PatternWipeFull(0, 0.6, 0.62, "C:\\fuzz.emf", 0));
        wipe->GetPatternDib(32, 24, 1.0);
    }
    RefObject::DeleteOrphans();
    return 0;
}
