// The beginning of a scene file as the file maker reads it before deleting one: magic, version,
// flags and the tape object's class and name. Whatever the bytes, the name read fits in the file.
#include <cstddef>
#include <cstdint>

#include <afx.h>

#include "fuzz_kit.h"
#include "media/FileGraph.h"

namespace {

const char kPath[] = "C:\\input.scn";

void Start() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        return true;
    }();
    (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (!fuzz_kit::WriteInput(kPath, data, size))
        return 0;
    CString tape;
    if (FileGraph::ReadSceneFileTape(kPath, &tape) && static_cast<size_t>(tape.GetLength()) > size)
        __builtin_trap();
    return 0;
}
