// The frame grabber over arbitrary bytes: the extension walk over a file-type string of any shape,
// the gamma pass over any picture the box may hand back with any gamma, and the insert command's
// undo record read from any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <afx.h>

#include "fuzz_kit.h"
#include <afxfile.h>
#include "shell/ZandorApp.h"
#include "views/FrameGrab.h"
#include "views/InsertGrabbedFrameCommand.h"

namespace {

void Start() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        new ZandorApp;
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
    if (size < 4)
        return 0;
    const int index = static_cast<int8_t>(data[0]);
    const int width = 1 + data[1] % 40, height = 1 + data[2] % 30;
    const double gamma = static_cast<int8_t>(data[3]) * 0.1;
    data += 4;
    size -= 4;

    // The file-type string: the input up to its first zero byte.
    const size_t textLength = strnlen(reinterpret_cast<const char*>(data), size);
    const CString filter(reinterpret_cast<const char*>(data), static_cast<int>(textLength));
    const CString extension = FrameGrab::ExtensionFromFilter(filter, index);
    if (!extension.IsEmpty() && (extension.GetLength() != 4 || extension.Find('*') >= 0))
        __builtin_trap();

    // The gamma pass over a picture filled from the input.
    FrameGrab grab;
    grab.m_dGamma = gamma;
    grab.BuildGammaTable();
    if (grab.m_gammaTable[0] != 0 || grab.m_gammaTable[255] != 255)
        __builtin_trap();
    RefPtr<Dib> picture(new Dib(width, height, 24));
    const size_t bytes = picture->ImageSize();
    for (size_t i = 0; i < bytes; i++)
        picture->GetBits()[i] = size ? data[i % size] : 0;
    grab.ApplyGamma(picture);

    // The insert command's record.
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    InsertGrabbedFrameCommand command;
    try {
        command.Serialize(ar);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
