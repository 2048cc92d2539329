// The picture record inside archives (movie files, clipboard data).
#include <afx.h>

#include <cstddef>
#include <cstdint>

#include "model/Dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    Dib dib;
    try {
        dib.Serialize(ar);
        // Any picture that loads answers its pixels, compressed or not.
        int w = dib.Width(), h = dib.Height();
        for (int y : {0, h / 2, h - 1})
            for (int x : {0, w / 2, w - 1})
                dib.GetPixel(x, y);
        if (dib.Width() > 0 && dib.Height() > 0 && dib.Width() <= 256 && dib.Height() <= 256) {
            Dib grey;
            grey.MapToGreyScale(dib);
            Dib rgb(dib.Width(), dib.Height(), 24);
            rgb.Copy(dib);
        }
    } catch (CException* e) {
        e->Delete();
        ar.Abort();
    }
    return 0;
}
