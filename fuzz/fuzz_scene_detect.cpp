// Damaged video files through scene detection over a file: the raw samples of the box's formats,
// decoded pictures of any other, frames that cannot be read; the cuts stay inside the frames
// examined.
#include <cstddef>
#include <cstdint>

#include <afx.h>

#include "fuzz_video.h"
#include "capture/AviSceneDetect.h"
#include "shell/ZandorApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::StartVideo();
    static ZandorApp* app = new ZandorApp;
    (void)app;
    if (!fuzz_kit::WriteInput("C:\\fuzz.avi", data, size))
        return 0;
    AviSceneDetect detect("C:\\fuzz.avi");
    // Enough frames to pass the window of five, few enough to stay quick.
    detect.SetEnd(48);
    detect.Run(NULL);
    const CDWordArray& cuts = detect.GetCuts();
    for (INT_PTR i = 0; i < cuts.GetSize(); i++)
        if (static_cast<int>(cuts[i]) < detect.GetStart() || static_cast<int>(cuts[i]) >= detect.GetStart() + 48)
            __builtin_trap();
    return 0;
}
