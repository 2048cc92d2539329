// AVI and wave files as the editor's media files read them: both stream kinds, frames decoded and
// raw, stream formats, sound read by samples and by bytes, the PCM format and drawing a frame; then
// the kind the media-file factory picks for each name, its sound converted into several formats
// along every path of the conversion, and its peaks.
#include <afxwin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/MediaFile.h"
#include "fuzz_video.h"
#include "media/VfwFile.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"

namespace {

// Each input goes to disk twice, first as an AVI and then as a wave file, and is opened through
// the editor's own classes. The entry point drives VfwFile directly, kind 0 for pictures and kind
// 1 for sound, then passes the same bytes to Convert, where MediaFile::Create picks the class for
// each name. Convert writes the wave file itself but relies on the AVI the entry point left
// behind. What the reads return is mostly dropped: making the calls is the test.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // Whole bytes for one sample of all channels: 16-bit stereo gives 2 * 16 / 8 = 4, hence 44100
    // * 4 = 176400 bytes a second below.
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

void Convert(const uint8_t* data, size_t size) {
    if (!fuzz_kit::WriteInput("C:\\fuzz.wav", data, size))
        return;
    const WAVEFORMATEX targets[] = {Pcm(2, 44100, 16), Pcm(1, 11025, 8), Pcm(2, 22050, 8), Pcm(1, 48000, 16)};
    std::vector<uint8_t> buffer(8192);
    for (const char* name : {"C:\\fuzz.wav", "C:\\fuzz.avi"}) {
        RefPtr<MediaFile> file = MediaFile::Create(name, 1, 0);
        if (!file->IsOpen())
            continue;
        const WAVEFORMATEX* pcm = file->GetPcmWaveFormatEx();
        const int length = file->GetLength();
        short low = 0, high = 0;
        file->GetPeaks(0, 100, &low, &high);
        // Straddles the end: a length of 100 asks for 90 to 105. A length under 10 makes the start
        // negative as well.
        file->GetPeaks(length - 10, length + 5, &low, &high);
        // For sound shorter than three samples the last start is negative, and 777 may lie past
        // the end.
        for (int first : {0, 1, 777, length - 3}) {
            for (const WAVEFORMATEX& target : targets)
                for (BOOL direct : {TRUE, FALSE})
                    file->ConvertSamples(&target, int(buffer.size()), buffer.data(), first, direct);
            if (pcm) {
                // Three bytes hold less than one 16-bit stereo block of four.
                file->ConvertSamples(pcm, 3, buffer.data(), first, FALSE);
                file->ReadPcmSamples(first, 100, buffer.data(), int(buffer.size()), TRUE);
            }
        }
        file->ReadSamples(&targets[0], int(buffer.size()), buffer.data(), 1234567, TRUE);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::StartVideo();
    if (!fuzz_kit::WriteInput("C:\\fuzz.avi", data, size))
        return 0;
    for (UINT kind : {0u, 1u}) {
        RefPtr<VfwFile> file(new VfwFile("C:\\fuzz.avi", kind, 0));
        if (!file->IsOpen())
            continue;
        file->GetLength();
        file->GetRate();
        file->GetFrameRect();
        if (kind == 0) {
            for (int i : {0, 1, 2}) {
                RefPtr<Dib> raw = file->GetRawFrame(i);
                if (raw && raw->Width() > 0 && raw->Height() > 0 && raw->Width() <= 256 && raw->Height() <= 256)
                    raw->GetPixel(raw->Width() - 1, raw->Height() - 1);
                RefPtr<Dib> frame = file->GetFrame(i, nullptr);
                if (frame && frame->Width() > 0 && frame->Height() > 0)
                    frame->GetPixel(0, 0);
            }
            DibSection target;
            // The section is declared outside this block, so it outlives the device context that
            // draws into it.
            if (target.CreateDIBSection(16, 12, 24, FALSE, NULL)) {
                DibSectionDC dc(target, NULL);
                RECT rect = {0, 0, 16, 12};
                file->Draw(&dc, rect, Timecode(0));
            }
        } else {
            file->GetWaveFormat();
            file->GetPcmWaveFormatEx();
            std::vector<uint8_t> buffer(4096);
            file->Read(0, 64, buffer.data(), int(buffer.size()));
            file->ReadSource(3, buffer.data(), int(buffer.size()));
            if (const WAVEFORMATEX* pcm = file->GetPcmWaveFormatEx())
                file->ReadSamples(pcm, int(buffer.size()), buffer.data(), 0);
        }
    }
    // Reached even when neither kind opened, since the bytes may still be a valid wave file.
    Convert(data, size);
    return 0;
}
