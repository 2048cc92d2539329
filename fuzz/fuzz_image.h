// The still-image library's readers, as every picture a user adds reaches them: a reader either
// fills the picture or refuses; what it fills is walked to its last pixel and written back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Picture.h"

namespace fuzz_image {

using Reader = bool (*)(const uint8_t*, size_t, imagelib::Picture&, int);
using Writer = bool (*)(const imagelib::Picture&, std::vector<uint8_t>&, int);

// With KAVLO_IMAGE_SEEDS set to a folder, writes a few small pictures there in the writer's format:
// 24 bits, grey 8 bits, 4 and 1 bit, odd sizes.
inline void WriteSeeds(Writer write, const char* extension) {
    const char* folder = getenv("KAVLO_IMAGE_SEEDS");
    if (!folder)
        return;
    struct Shape {
        int width, height, bits;
    };
    const Shape shapes[] = {{5, 3, 24}, {7, 4, 8}, {9, 2, 4}, {13, 3, 1}, {16, 16, 24}};
    int n = 0;
    for (const Shape& s : shapes) {
        imagelib::Picture p;
        if (!imagelib::MakePicture(p, s.width, s.height, s.bits, s.bits <= 8 ? 1 << s.bits : 0))
            continue;
        imagelib::GreyTable(p);
        for (size_t i = p.infoSize; i < p.block.size(); ++i)
            p.block[i] = uint8_t(i * 37);
        std::vector<uint8_t> bytes;
        if (!write(p, bytes, 7011))
            continue;
        std::string path = std::string(folder) + "/seed" + std::to_string(n++) + extension;
        if (FILE* out = fopen(path.c_str(), "wb")) {
            fwrite(bytes.data(), 1, bytes.size(), out);
            fclose(out);
        }
    }
}

inline int Run(Reader read, const uint8_t* data, size_t size) {
    imagelib::Picture picture;
    if (!read(data, size, picture, 7010))
        return 0;
    int w = picture.Width(), h = picture.Height();
    if (w <= 0 || h <= 0 || picture.block.size() < picture.infoSize + picture.Stride() * size_t(h))
        __builtin_trap();
    uint8_t rgb[3];
    for (int y = 0; y < h; y += h > 8 ? h / 8 : 1)
        for (int x = 0; x < w; x += w > 8 ? w / 8 : 1)
            picture.Rgb(x, y, rgb);
    picture.Rgb(w - 1, h - 1, rgb);
    std::vector<uint8_t> bmp;
    imagelib::WriteBmp(picture, bmp, 7011);
    return 0;
}

}  // namespace fuzz_image
