// Arbitrary bytes as an INI text: parsing, queries, edits and the text round trip never crash, and
// what was set is read back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plat/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    plat::IniFile ini = plat::IniFile::Parse(text);
    for (const std::string& section : ini.Sections()) {
        for (const std::string& key : ini.Keys(section))
            (void)ini.Get(section, key);
    }
    // An edit with names taken from the input, then the text round trip.
    std::string section = size > 2 ? text.substr(0, size / 3) : "S";
    std::string key = size > 2 ? text.substr(size / 3, size / 3) : "k";
    bool plain = section.find_first_of("[]\r\n") == std::string::npos && key.find_first_of("=[;\r\n") == std::string::npos &&
                 !key.empty() && key.find_first_not_of(" \t") != std::string::npos &&
                 section.find_first_not_of(" \t") != std::string::npos;
    ini.Set(section, key, "value");
    plat::IniFile again = plat::IniFile::Parse(ini.Text());
    if (plain && again.Get(section, key) != std::optional<std::string>("value"))
        abort();
    again.DeleteKey(section, key);
    again.DeleteSection(section);
    (void)again.Text();
    return 0;
}
