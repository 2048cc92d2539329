// The compiled resources as one byte table, and the C++ source that carries it into a module.
//
// Layout (little-endian; every offset counts from the start of the table):
//   header, 32 bytes: "KRES", u16 version (1), u16 header size (32), u32 table size,
//                     u32 entry count, u32 entry offset, u32 name pool offset, u32 name pool size,
//                     u32 entry size (24)
//   entries, sorted by type, name and language (ids before names), 24 bytes each:
//                     u32 type, u32 name (an id, or 0x80000000 | offset of a name in the pool),
//                     u16 language, u16 memory flags, u32 data offset, u32 data size, u32 0
//   name pool:        u16 length and that many 16-bit characters, upper-case
//   data:             each resource's bytes, 8-aligned, in the platform's binary layouts
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Rc.h"

namespace rc {

constexpr uint32_t kTableVersion = 1;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntrySize = 24;
constexpr uint32_t kNamedFlag = 0x80000000u;
// The symbol a module exports its table under.
constexpr const char* kTableSymbol = "KavloResourceTable";

std::vector<uint8_t> BuildTable(const ResourceSet& set);
std::string CppSource(const std::vector<uint8_t>& table, const std::vector<std::string>& scripts);

}  // namespace rc
