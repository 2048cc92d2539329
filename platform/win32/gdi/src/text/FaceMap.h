// The face mapping table and the installed families.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wingdi_text.h"

namespace plat::gdi::text {

struct MappedFace {
    const char16_t* key;        // folded to lower case
    const char16_t* canonical;  // as GetTextFace and enumeration spell it
    const char* family;         // installed family
    bool forceBold;
    bool raster;  // a raster font on the platform: enumerated as such
    bool listed;  // enumerated (aliases are not)
};
std::span<const MappedFace> MappedFaces();
const MappedFace* FindMappedFace(std::u16string_view name);

struct InstalledStyle {
    std::u16string style;
    std::string file;
    int index = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool fixed = false;
    std::vector<BYTE> charsets;
};
struct InstalledFamily {
    std::u16string name;
    bool raster = false;
    std::vector<InstalledStyle> styles;  // upright first, then by weight
};
// Sorted by name without case; the platform names of the mapping included. Built once.
const std::vector<InstalledFamily>& InstalledFamilies();

struct CharsetScript {
    BYTE charset;
    const char16_t* script;
};
std::span<const CharsetScript> CharsetScripts();

}  // namespace plat::gdi::text
