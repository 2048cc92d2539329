// .bmp files as the editor loads them: file header, info header, colour table, bits.
#include <afx.h>

#include <cstddef>
#include <cstdint>

#include "model/Dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    Dib dib;
    if (dib.LoadFromFile(file) && dib.Width() > 0 && dib.Height() > 0) {
        // Walk what was loaded the way the editor does.
        Dib rgb(dib.Width() > 64 ? 64 : dib.Width(), dib.Height() > 64 ? 64 : dib.Height(), 24);
        rgb.Copy(dib);
        dib.GetPixel(dib.Width() - 1, dib.Height() - 1);
    }
    // Whatever loads answers its pixels, compressed or not.
    dib.GetPixel(0, 0);
    dib.GetPixel(dib.Width() - 1, dib.Height() - 1);
    CMemFile again(const_cast<BYTE*>(data), static_cast<UINT>(size));
    Dib skip;
    skip.SkipBitmap(again);
    return 0;
}
