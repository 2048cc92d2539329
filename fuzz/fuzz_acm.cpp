// The compression manager's decoders on random formats and blocks: the first bytes choose the
// source format (its tag, fields and extra bytes), the rest is converted to PCM in block-aligned calls.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "msacm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Eight header bytes are read unconditionally below, and size - 8 is unsigned, so short inputs
    // must leave here.
    if (size < 20)
        return 0;
    static const WORD tags[] = {WAVE_FORMAT_PCM, WAVE_FORMAT_ADPCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW,
                                WAVE_FORMAT_IMA_ADPCM, WAVE_FORMAT_GSM610, WAVE_FORMAT_MPEGLAYER3};
    // The extra bytes start at offset 18; cbSize is at most 39, so the 64 bytes behind it hold
    // them all.
    std::vector<uint8_t> format(18 + 64, 0);
    auto* f = reinterpret_cast<WAVEFORMATEX*>(format.data());
    f->wFormatTag = tags[data[0] % 7];
    f->nChannels = WORD(data[1] % 4);
    f->nSamplesPerSec = 8000u * (data[2] % 7);
    f->nAvgBytesPerSec = uint32_t(data[3]) * 97;
    // Ranges from 0 to 2047, zero included.
    f->nBlockAlign = WORD(data[4] | (data[5] & 7) << 8);
    f->wBitsPerSample = WORD(data[6] % 20);
    f->cbSize = WORD(data[7] % 40);
    // cbSize keeps its claimed value even when the input is shorter: with 20 bytes and cbSize 39,
    // 12 are copied, the rest stay zero and nothing is left to convert.
    std::memcpy(format.data() + 18, data + 8, std::min<size_t>(f->cbSize, size - 8));
    const size_t skip = 8 + std::min<size_t>(f->cbSize, size - 8);
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, f->nChannels ? f->nChannels : WORD(1), f->nSamplesPerSec, 0, 0, 16, 0};
    // Zero source channels become one and three become two, so the two formats can differ in
    // channel count.
    pcm.nChannels = pcm.nChannels > 2 ? 2 : pcm.nChannels;
    pcm.nBlockAlign = WORD(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    HACMSTREAM s = nullptr;
    if (acmStreamOpen(&s, nullptr, f, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
        return 0;
    const uint8_t* src = data + skip;
    size_t left = size - skip;
    for (int calls = 0; left && calls < 64; ++calls) {
        // With a block of 256 and 1000 bytes left, this takes 768; a zero block align takes
        // nothing.
        DWORD take = DWORD(std::min<size_t>(left, size_t(f->nBlockAlign) * 3)), room = 0;
        if (acmStreamSize(s, take, &room, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || room > (16u << 20))
            break;
        std::vector<uint8_t> in(src, src + take), out(room + 1);
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = in.data();
        h.cbSrcLength = take;
        h.pbDst = out.data();
        h.cbDstLength = room;
        acmStreamPrepareHeader(s, &h, 0);
        acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN);
        acmStreamUnprepareHeader(s, &h, 0);
        // Used lengths beyond what was offered would mean an overrun, so the process stops here.
        if (h.cbDstLengthUsed > room || h.cbSrcLengthUsed > take)
            __builtin_trap();
        // Without progress the next call would only repeat this one.
        if (!h.cbSrcLengthUsed)
            break;
        src += h.cbSrcLengthUsed;
        left -= h.cbSrcLengthUsed;
    }
    acmStreamClose(s, 0);
    return 0;
}
