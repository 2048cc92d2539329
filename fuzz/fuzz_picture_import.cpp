// Pictures imported through the imaging library as the title designer asks for them: any bytes
// under one of the extensions it imports (the first byte chooses), loaded at a requested size
// (the next two bytes), converted to 24 bits and copied into a frame buffer. No crash, no read
// outside a buffer; every failure ends in one of the messages naming the file.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>

#include "titler_fuzz.h"
#include "fuzz_kit.h"
#include "imaging/FBUF.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "render/IMAGEGEAR_PICTURE.h"

namespace {

void Setup() {
    titler_fuzz::Setup();
    if (HMODULE texts = LoadLibraryA("V400ResUs.dll"))
        AfxSetResourceHandle(texts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < 3)
        return 0;
    static const char* const kPaths[] = {"C:\\import.bmp", "C:\\import.tga", "C:\\import.tif", "C:\\import.jpg",
                                         "C:\\import.rle"};
    const char* path = kPaths[data[0] % 5];
    const int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    if (!fuzz_kit::WriteInput(path, data + 3, size - 3))
        return 0;
    IMAGEGEAR_PICTURE picture;
    if (!picture.Load(path, width, height)) {
        if (picture.GetErrorText().IsEmpty())
            __builtin_trap();
        return 0;
    }
    const BITMAPINFO* bitmap = picture.GetBitmap();
    if (!bitmap || bitmap->bmiHeader.biBitCount != 24 || bitmap->bmiHeader.biWidth != width)
        __builtin_trap();
    KPTR<FBUF> fbuf = new FBUF(width, height);
    Bitmap2Fbuf(fbuf, bitmap, picture.GetBitmapSize());
    return 0;
}
