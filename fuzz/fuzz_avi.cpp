// AVI files as the media files read them: headers and index, every stream's information and format,
// samples by size query and read, and the first frames decoded through the installed decompressors.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_video.h"
#include "vfw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::StartVideo();
    if (!fuzz_kit::WriteInput("C:\\fuzz.avi", data, size))
        return 0;
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, "C:\\fuzz.avi", OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK)
        return 0;
    AVIFILEINFOA info{};
    AVIFileInfoA(file, &info, sizeof info);
    std::vector<uint8_t> buffer;
    for (LONG n = 0;; ++n) {
        PAVISTREAM s = nullptr;
        if (AVIFileGetStream(file, &s, 0, n) != AVIERR_OK)
            break;
        AVISTREAMINFOA si{};
        AVIStreamInfoA(s, &si, sizeof si);
        // Sums of positions in 64 bits: the reader vouches for its own, not for this target's.
        const int64_t start = AVIStreamStart(s), length = AVIStreamLength(s);
        auto at = [&](int64_t offset) { return LONG(std::clamp<int64_t>(start + offset, INT32_MIN, INT32_MAX)); };
        LONG formatSize = 0;
        if (AVIStreamReadFormat(s, at(0), nullptr, &formatSize) == AVIERR_OK && formatSize > 0) {
            buffer.resize(size_t(formatSize));
            AVIStreamReadFormat(s, at(0), buffer.data(), &formatSize);
        }
        for (int64_t i = 0; i < length && i < 16; ++i) {
            LONG bytes = 0, samples = 0;
            if (AVIStreamRead(s, at(i), 4, nullptr, 0, &bytes, &samples) != AVIERR_OK || bytes <= 0)
                continue;
            buffer.resize(size_t(bytes));
            AVIStreamRead(s, at(i), 4, buffer.data(), bytes, &bytes, &samples);
            AVIStreamRead(s, at(i), AVISTREAMREAD_CONVENIENT, buffer.data(), bytes, &bytes, &samples);
        }
        AVIStreamPrevKeyFrame(s, at(length - 1));
        if (si.fccType == streamtypeVIDEO) {
            if (PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr)) {
                for (int64_t i : {2, 0, 1})
                    AVIStreamGetFrame(g, at(i));
                AVIStreamGetFrameClose(g);
            }
        }
        AVIStreamRelease(s);
    }
    AVIFileRelease(file);
    return 0;
}
