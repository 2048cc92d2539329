// Music library descriptions (".sdi"): the kit's reader of styles, songs and versions, with the
// lists a library answers, and the editor's reading of a description's library name.
#include <cstddef>
#include <cstdint>
#include <string>

#include <afx.h>

#include "Catalogue.h"
#include "content/SonicDesktop.h"
#include "fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    musickit::Library library;
    if (musickit::ParseLibrary(text, &library)) {
        musickit::Catalogue catalogue;
        catalogue.Add(library);
        for (const std::string& style : catalogue.Styles()) {
            for (const std::string& song : catalogue.Songs(style)) {
                musickit::Catalogue::Found found;
                if (catalogue.Find(style, song, &found))
                    for (const std::string& version : catalogue.Versions(found, 30))
                        catalogue.FindVersion(found, version);
            }
        }
        catalogue.Songs("All");
    }
    if (fuzz_kit::WriteInput("C:\\fuzz.sdi", data, size))
        GetSdiFileEntry("C:\\fuzz.sdi");
    return 0;
}
