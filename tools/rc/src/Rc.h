// Shared types of the resource compiler: source places, errors, resource names and the compiled
// set.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

struct SourceLoc {
    std::shared_ptr<const std::string> file;
    int line = 0;
    std::string Text() const {
        return (file ? *file : std::string("<input>")) + ":" + std::to_string(line);
    }
};

// A script error; the driver prints it as "file:line: error: message".
class Error : public std::runtime_error {
public:
    Error(SourceLoc loc, const std::string& message)
        : std::runtime_error(message), loc_(std::move(loc)) {}
    const SourceLoc& Where() const { return loc_; }
    std::string Formatted() const { return loc_.Text() + ": error: " + what(); }

private:
    SourceLoc loc_;
};

// A resource type or name: a 16-bit id or a text (kept upper-case, as lookups fold case).
struct NameOrId {
    bool isId = true;
    uint16_t id = 0;
    std::u16string name;

    static NameOrId Id(uint16_t v) { return {true, v, {}}; }
    static NameOrId Name(std::u16string text);
    bool operator<(const NameOrId& o) const;
    bool operator==(const NameOrId& o) const {
        return isId == o.isId && (isId ? id == o.id : name == o.name);
    }
    std::string Describe() const;
};

struct Resource {
    NameOrId type;
    NameOrId name;
    uint16_t language = 0;
    uint16_t memoryFlags = 0x1030;  // MOVEABLE | PURE | DISCARDABLE, informational only
    std::vector<uint8_t> data;
    SourceLoc loc;
};

struct ResourceKey {
    NameOrId type, name;
    uint16_t language;
    bool operator<(const ResourceKey& o) const {
        if (!(type == o.type))
            return type < o.type;
        if (!(name == o.name))
            return name < o.name;
        return language < o.language;
    }
};

// Everything one run compiles, kept in table order.
class ResourceSet {
public:
    // Fails with the place of the first definition when the key is taken.
    void Add(Resource r);
    bool Contains(const ResourceKey& key) const { return items_.count(key) != 0; }
    const std::map<ResourceKey, Resource>& Items() const { return items_; }

private:
    std::map<ResourceKey, Resource> items_;
};

// Little-endian byte building for the binary layouts.
class Bytes {
public:
    void U8(uint32_t v) { data_.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Raw(const void* p, size_t n) {
        auto b = static_cast<const uint8_t*>(p);
        data_.insert(data_.end(), b, b + n);
    }
    void Raw(const std::vector<uint8_t>& v) { data_.insert(data_.end(), v.begin(), v.end()); }
    // A text with its 16-bit terminator.
    void WideZ(const std::u16string& s) {
        for (char16_t c : s)
            U16(c);
        U16(0);
    }
    // A name or an ordinal (0xFFFF, id) as dialog and menu templates store them.
    void NameOrOrdinal(const NameOrId& n) {
        if (n.isId) {
            U16(0xFFFF);
            U16(n.id);
        } else {
            WideZ(n.name);
        }
    }
    void Align(size_t to) {
        while (data_.size() % to)
            U8(0);
    }
    void Put16(size_t at, uint32_t v) {
        data_[at] = v & 0xFF;
        data_[at + 1] = (v >> 8) & 0xFF;
    }
    void Put32(size_t at, uint32_t v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }
    size_t Size() const { return data_.size(); }
    std::vector<uint8_t>& Data() { return data_; }
    std::vector<uint8_t> Take() { return std::move(data_); }

private:
    std::vector<uint8_t> data_;
};

std::u16string AsciiUpper(std::u16string s);
std::string Narrow(const std::u16string& s);  // for messages: non-ASCII becomes '?'

}  // namespace rc
