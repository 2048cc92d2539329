// The RIFF chunk walker on any bytes: every chunk and list descended into, read and ascended from,
// as the wave-file reader walks a file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mmsystem.h"

namespace {

void Walk(HMMIO h, const MMCKINFO* parent, int depth, std::vector<char>& buffer) {
    for (int count = 0; count < 64; ++count) {
        MMCKINFO ck{};
        if (mmioDescend(h, &ck, parent, 0) != MMSYSERR_NOERROR)
            return;
        if ((ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST) && depth < 8) {
            Walk(h, &ck, depth + 1, buffer);
        } else {
            const LONG n = LONG(ck.cksize < buffer.size() ? ck.cksize : buffer.size());
            mmioRead(h, buffer.data(), n);
        }
        if (mmioAscend(h, &ck, 0) != MMSYSERR_NOERROR)
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    bytes.reserve(1);
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = bytes.data();
    info.cchBuffer = LONG(bytes.size());
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
    if (!h)
        return 0;
    std::vector<char> buffer(4096);
    Walk(h, nullptr, 0, buffer);
    // The wave reader's own path: the WAVE form, its format and data chunks.
    mmioSeek(h, 0, SEEK_SET);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
        MMCKINFO fmt{};
        fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
        if (mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
            mmioRead(h, buffer.data(), 18);
            mmioAscend(h, &fmt, 0);
        }
        MMCKINFO wave{};
        wave.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (mmioDescend(h, &wave, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR)
            mmioRead(h, buffer.data(), LONG(buffer.size()));
    }
    mmioClose(h, 0);
    return 0;
}
