// The 16-bit samples of an AVI file's first sound stream, read through the AVI file library.
#pragma once
#include <cstdint>
#include <vector>

#include "vfw.h"

namespace avi_sound_kit {

inline std::vector<int16_t> Samples(const char* path) {
    std::vector<int16_t> pcm;
    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    if (AVIFileOpenA(&file, path, OF_READ, nullptr) == 0 && AVIFileGetStream(file, &stream, streamtypeAUDIO, 0) == 0) {
        LONG bytes = 0, count = 0;
        AVIStreamRead(stream, 0, AVIStreamLength(stream), nullptr, 0, &bytes, &count);
        pcm.resize(size_t(bytes) / 2);
        AVIStreamRead(stream, 0, AVIStreamLength(stream), pcm.data(), bytes, &bytes, &count);
    }
    if (stream)
        AVIStreamRelease(stream);
    if (file)
        AVIFileRelease(file);
    AVIFileExit();
    return pcm;
}

}  // namespace avi_sound_kit
