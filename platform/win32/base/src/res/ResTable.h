// A module's resource table as kavlo-rc writes it (tools/rc/src/Table.h has the layout), checked
// in full before use: a damaged table is refused, never read out of bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "windef.h"

namespace plat::res {

// A resource type or name: an id, or a text compared without regard to ASCII case.
struct Key {
    bool isId = true;
    uint16_t id = 0;
    std::u16string name;  // upper-case

    bool operator<(const Key& o) const {
        if (isId != o.isId)
            return isId;
        return isId ? id < o.id : name < o.name;
    }
    bool operator==(const Key& o) const {
        return isId == o.isId && (isId ? id == o.id : name == o.name);
    }
};

// The key of a type or name argument: MAKEINTRESOURCE ids, "#123", or a name.
Key KeyFromArgument(LPCSTR arg);
std::u16string FoldAscii(std::u16string s);

struct Entry {
    const uint8_t* record;  // the entry in the table: what an HRSRC points at
    Key type, name;
    uint16_t language;
    const uint8_t* data;
    uint32_t size;
};

class Table {
public:
    // Checks the table at data (at most available bytes) and indexes it; null when damaged.
    static std::unique_ptr<Table> Parse(const uint8_t* data, size_t available);

    // The entry of a type and name in the language asked for (0: the platform's choice), or the
    // error code of what is missing.
    const Entry* Find(const Key& type, const Key& name, WORD language, DWORD* error) const;
    // Any entry of a type (for version blocks), preferring the name when it exists.
    const Entry* FindAny(const Key& type, const Key& preferredName) const;
    // The entry an HRSRC points at, or null when it is not one of this table's.
    const Entry* FromRecord(const void* record) const;

    const uint8_t* Base() const { return base_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* base_ = nullptr;
    size_t size_ = 0;
    const uint8_t* records_ = nullptr;
    size_t recordSize_ = 0;
    std::vector<Entry> entries_;
    std::map<Key, std::map<Key, std::vector<size_t>>> index_;  // type -> name -> entries
};

// The string of a string-table block (16 counted strings), or false when the block is damaged.
bool StringInBlock(const Entry& block, UINT index, const char16_t** text, size_t* length);

}  // namespace plat::res
