// The set-up of the targets that read video files: the root, no traces, the AVI file library, and
// the codec's module kept loaded (the fuzzer keeps counting coverage in every module it has seen,
// and unloading one after each decode leaves it reading unmapped counters).
#pragma once
#include <string_view>

#include "fuzz_kit.h"
#include "plat/Trace.h"
#include "vfw.h"

namespace fuzz_kit {

inline void StartVideo() {
    static const bool ready = [] {
        MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        AVIFileInit();
        LoadLibraryA("ZandCode.dll");
        return true;
    }();
    (void)ready;
}

}  // namespace fuzz_kit
