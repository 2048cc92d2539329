// AVI files as the editor's media files read them: both stream kinds, frames decoded and raw,
// stream formats, sound read by samples and by bytes, the PCM format and drawing a frame.
#include <afxwin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_video.h"
#include "media/VfwFile.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"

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
    return 0;
}
