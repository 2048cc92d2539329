// Title files as the titler reads them: the tag, the schema, the text, the library's data and the
// file's picture; whatever is read is handed to the title library, as a load does.
#include <cstddef>
#include <cstdint>

#include <afx.h>

#include "content/Titler.h"
#include "fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::MakeRoot();
    static Titler* titler = new Titler;
    if (!fuzz_kit::WriteInput("C:\\fuzz.vtl", data, size))
        return 0;
    Titler::IsTitleFile("C:\\fuzz.vtl");
    if (titler->LoadFromFile("C:\\fuzz.vtl")) {
        // A title the library took renders from the file's picture or through the library.
        Dib picture, key;
        titler->RenderToDib(picture, "C:\\fuzz.vtl", 80, 60, 24);
        titler->RenderAlphaToDib(key, "C:\\fuzz.vtl", 200, 150);
    }
    return 0;
}
