// Damaged video files through scene detection over a file: the raw samples of the box's formats,
// decoded pictures of any other, frames that cannot be read; the cuts stay inside the frames
// examined.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <afx.h>

#include "fuzz_kit.h"
#include "capture/AviSceneDetect.h"
#include "plat/Trace.h"
#include "shell/ZandorApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        new ZandorApp;
        AVIFileInit();
        // The codec module stays loaded (the fuzzer keeps counting coverage in it).
        LoadLibraryA("ZandCode.dll");
        return true;
    }();
    (void)ready;
    if (!fuzz_kit::WriteInput("C:\\fuzz.avi", data, size))
        return 0;
    {
        AviSceneDetect detect("C:\\fuzz.avi");
        // Enough frames to pass the window of five, few enough to stay quick.
        detect.SetEnd(48);
        detect.Run(NULL);
        const CDWordArray& cuts = detect.GetCuts();
        for (INT_PTR i = 0; i < cuts.GetSize(); i++)
            if (static_cast<int>(cuts[i]) < detect.GetStart() || static_cast<int>(cuts[i]) >= detect.GetStart() + 48)
                __builtin_trap();
    }
    return 0;
}
