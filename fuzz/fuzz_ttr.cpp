// Title picture files (".ttr") as the editor reads them: the tag, the picture and its key, each a
// complete bitmap file, back to back.
#include <cstddef>
#include <cstdint>

#include <afx.h>

#include "fuzz_kit.h"
#include "model/Dib.h"
#include "model/FileDib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::MakeRoot();
    const char* path = "C:\\fuzz.ttr";
    if (!fuzz_kit::WriteInput(path, data, size))
        return 0;

    Dib::IsTtrFile(path);
    // Whatever loads answers its pixels.
    Dib picture;
    if (picture.LoadTtrImage(path)) {
        picture.GetPixel(0, 0);
        picture.GetPixel(picture.Width() - 1, picture.Height() - 1);
    }
    Dib key;
    if (key.LoadTitleAlpha(path)) {
        key.GetPixel(0, 0);
        key.GetPixel(key.Width() - 1, key.Height() - 1);
    }
    return 0;
}
