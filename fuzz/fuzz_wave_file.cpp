// Sound files as the editor's wave file reads them: the RIFF chunks checked on opening, the
// length, the format, byte reads of the samples from several offsets, the peaks of runs of samples,
// the wave asset's measuring of the file and the waveform of its whole sound.
#include <afxwin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "audio/WaveAsset.h"
#include "audio/WaveFile.h"
#include "audio/WaveformData.h"
#include "fuzz_kit.h"
#include "plat/Trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        return true;
    }();
    (void)ready;
    if (!fuzz_kit::WriteInput("C:\\fuzz.wav", data, size))
        return 0;
    {
        RefPtr<WaveFile> file(new WaveFile("C:\\fuzz.wav", 1, 0));
        if (file->IsOpen()) {
            file->GetLength();
            file->GetRate();
            file->GetPcmWaveFormatEx();
            file->GetBytesPerSample();
            std::vector<uint8_t> buffer(4096);
            for (int offset : {0, 3, 1000, 1 << 20})
                file->ReadSource(offset, buffer.data(), int(buffer.size()));
            if (const WAVEFORMATEX* pcm = file->GetPcmWaveFormatEx())
                file->ReadSamples(pcm, int(buffer.size()), buffer.data(), 0);
            // The peaks the waveform and the meters read, across the file and past its end.
            short low = 0, high = 0;
            const int length = std::min(file->GetLength(), 0x7FFFFFFF - 200);
            for (int from : {0, 1, length / 2, length - 1, length, length + 100})
                file->GetPeaks(from, from + 50, &low, &high);
        }
    }
    {
        // The audio tool's picture: the whole sound laid over a small rectangle.
        RefPtr<WaveAsset> shown(WaveAsset::WaveAssetOfFile("C:\\fuzz.wav"));
        WaveformData waveform;
        waveform.PrepareForAsset(shown, CRect(0, 0, 64, 20));
        if (waveform.DataExists()) {
            waveform.SetPosition(waveform.GetFirstNeededColumn());
            for (int i = 0; i < 64; i++)
                waveform.NextSlot();
        }
    }
    RefPtr<WaveAsset> asset(WaveAsset::WaveAssetOfFile("C:\\fuzz.wav"));
    asset->GetDuration();
    MediaFile::CloseShared();
    return 0;
}
