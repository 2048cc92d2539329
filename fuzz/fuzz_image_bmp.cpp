// The image library's BMP reader.
#include "fuzz_image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Runs once, before the first input.
    fuzz_image::WriteSeeds(imagelib::WriteBmp, ".bmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refused input returns 0 too, so libFuzzer may keep it.
    return fuzz_image::Run(imagelib::ReadBmp, data, size);
}
