// The title designer's own Targa reader over any bytes (see picture_reader_fuzz.h).
#include "picture_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return picture_fuzz::ReadOne(data, size, &PICTURE_FILE::ReadTargaHeader,
                                 [](CFile* file, FBUF* fbuf) { ReadTargaPixels(file, fbuf); });
}
