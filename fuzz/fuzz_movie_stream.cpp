// Video files as the editor's multimedia-stream media file reads them: opened, read frame by frame
// to the end, sought back and forth, and drawn.
#include <afxwin.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_kit.h"
#include "media/AMovieFile.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "objbase.h"
#include "plat/Trace.h"
#include "vfw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        CoInitialize(nullptr);
        Timecode::SetFramesPerSample(1);
        // Every installed decoder stays loaded for the whole run: a module unloaded when a graph
        // goes would take its coverage counters with it.
        ICINFO info = {};
        for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); i++)
            ICOpen(info.fccType, info.fccHandler, ICMODE_DECOMPRESS);
        return true;
    }();
    (void)ready;
    if (!fuzz_kit::WriteInput("C:\\fuzz.avi", data, size))
        return 0;
    RefPtr<AMovieFile> file(new AMovieFile("C:\\fuzz.avi", 0, 0));
    if (!file->IsOpen())
        return 0;
    file->GetFrameRect();
    // Every frame up to the end, but never more than a few dozen.
    for (int i = 0; i < 40 && !file->IsAtEnd(); i++) {
        RefPtr<Dib> frame = file->GetSample();
        if (frame && frame->Width() > 0 && frame->Height() > 0)
            frame->GetPixel(frame->Width() - 1, frame->Height() - 1);
    }
    const int length = file->GetLength();
    for (int sample : {length / 2, 0, length < INT_MAX - 5 ? length + 5 : length})
        file->GetFrame(sample, nullptr);
    DibSection target;
    if (target.CreateDIBSection(16, 12, 24, FALSE, NULL)) {
        DibSectionDC dc(target, NULL);
        RECT rect = {0, 0, 16, 12};
        file->Draw(&dc, rect, Timecode(1));
    }
    return 0;
}
