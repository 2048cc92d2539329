/*
 * Checks a resource table where it lies and answers lookups in it. Table::Parse tests the header,
 * the records and the names against the table's size before it indexes them, so Find and FindAny
 * can hand out entries without checking again. Entries point into the caller's bytes instead of
 * copying them, so those bytes must outlive the Table. Parse does not look inside string blocks,
 * which is why StringInBlock checks each count itself.
 */
#include "res/ResTable.h"

#include <cstring>

#include "plat/CodePage.h"
#include "w32res.h"
#include "winerror.h"

namespace plat::res {

namespace {

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntrySize = 24;
// Top bit of a type or name reference. Set, the other bits are a byte offset into the name pool;
// clear, the value is an id: 0x80000010 is the name at pool offset 16, 0x10 is id 16.
constexpr uint32_t kNamed = 0x80000000u;

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

// Languages tried, in order, when the caller names none: neutral, the user's (English, United
// States), English of any kind, the system defaults, then whatever the module has.
constexpr WORD kNeutral = 0x0000;
constexpr WORD kUserLanguage = 0x0409;

}  // namespace

// Changes a to z only, whatever the locale. Stored names and arguments both pass through here, or
// they would not compare equal.
std::u16string FoldAscii(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return s;
}

Key KeyFromArgument(LPCSTR arg) {
    Key k;
    if (IS_INTRESOURCE(arg)) {
        k.id = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(arg));
        return k;
    }
    if (arg[0] == '#') {
        // "#123" names id 123; anything not a number stays a name.
        uint32_t v = 0;
        size_t i = 1;
        // The bound on v ends the loop long before 32 bits overflow: "#70000" stops with v at
        // 70000 and stays a name, as do "#" and "#12x".
        for (; arg[i] >= '0' && arg[i] <= '9' && v <= 0xFFFF; ++i)
            v = v * 10 + static_cast<uint32_t>(arg[i] - '0');
        if (i > 1 && arg[i] == 0 && v <= 0xFFFF) {
            k.id = static_cast<uint16_t>(v);
            return k;
        }
    }
    k.isId = false;
    k.name = FoldAscii(AnsiToWide(arg));
    return k;
}

std::unique_ptr<Table> Table::Parse(const uint8_t* data, size_t available) {
    if (!data || (reinterpret_cast<uintptr_t>(data) & 1) || available < kHeaderSize ||
        std::memcmp(data, "KRES", 4) != 0)
        return nullptr;
    // Held in 64 bits so that count * entrySize, a product of two 32-bit values, cannot wrap in
    // the check below.
    const uint64_t version = Get16(data + 4), headerSize = Get16(data + 6), size = Get32(data + 8);
    const uint64_t count = Get32(data + 12), entryOffset = Get32(data + 16);
    const uint64_t poolOffset = Get32(data + 20), poolSize = Get32(data + 24),
                   entrySize = Get32(data + 28);
    if (version != 1 || headerSize < kHeaderSize || entrySize < kEntrySize || size > available ||
        size < headerSize)
        return nullptr;
    // The offset is compared first so that the subtraction cannot wrap. Passing also bounds count
    // by the bytes really there, which the reserve below relies on.
    if (entryOffset < headerSize || entryOffset > size || count * entrySize > size - entryOffset)
        return nullptr;
    if (poolOffset > size || poolSize > size - poolOffset)
        return nullptr;

    auto t = std::unique_ptr<Table>(new Table);
    t->base_ = data;
    t->size_ = size;
    t->records_ = data + entryOffset;
    t->recordSize_ = entrySize;
    const uint8_t* pool = data + poolOffset;
    auto key = [&](uint32_t ref, Key& out) {
        if (!(ref & kNamed)) {
            if (ref > 0xFFFF)
                return false;
            out.id = static_cast<uint16_t>(ref);
            return true;
        }
        uint64_t at = ref & ~kNamed;
        if (at + 2 > poolSize)
            return false;
        // A pool name is a 16-bit count, then that many characters. In a pool of 10 bytes with at
        // = 0, a count of 4 fits (8 bytes) and 5 is refused.
        uint64_t length = Get16(pool + at);
        if (length * 2 > poolSize - at - 2)
            return false;
        out.isId = false;
        out.name.resize(length);
        for (uint64_t i = 0; i < length; ++i)
            out.name[i] = static_cast<char16_t>(Get16(pool + at + 2 + 2 * i));
        out.name = FoldAscii(std::move(out.name));
        return true;
    };
    t->entries_.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* r = t->records_ + i * entrySize;
        Entry e;
        e.record = r;
        if (!key(Get32(r), e.type) || !key(Get32(r + 4), e.name))
            return nullptr;
        e.language = Get16(r + 8);
        uint64_t offset = Get32(r + 12), length = Get32(r + 16);
        if (offset > size || length > size - offset || (offset & 1))
            return nullptr;  // data must lie inside, 2-aligned for its 16-bit characters
        e.data = data + offset;
        e.size = static_cast<uint32_t>(length);
        // Takes the entry's position before it is appended, and its keys before the move empties
        // them. Appending in record order keeps entry i on record i, which FromRecord needs.
        t->index_[e.type][e.name].push_back(t->entries_.size());
        t->entries_.push_back(std::move(e));
    }
    return t;
}

const Entry* Table::Find(const Key& type, const Key& name, WORD language, DWORD* error) const {
    auto byType = index_.find(type);
    if (byType == index_.end()) {
        *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return nullptr;
    }
    auto byName = byType->second.find(name);
    if (byName == byType->second.end()) {
        *error = ERROR_RESOURCE_NAME_NOT_FOUND;
        return nullptr;
    }
    // Positions are in table order, so of two entries with the same language the first wins.
    const std::vector<size_t>& list = byName->second;
    auto exact = [&](WORD lang) -> const Entry* {
        for (size_t i : list)
            if (entries_[i].language == lang)
                return &entries_[i];
        return nullptr;
    };
    if (language != 0) {
        // The language asked for, else its neutral form.
        if (const Entry* e = exact(language))
            return e;
        // The low ten bits are the primary language: 0x0C07 falls back to 0x0007. A language named
        // by the caller never reaches the default order below.
        if (const Entry* e = exact(static_cast<WORD>(language & 0x3FF)))
            return e;
        *error = ERROR_RESOURCE_LANG_NOT_FOUND;
        return nullptr;
    }
    for (WORD lang : {kNeutral, kUserLanguage})
        if (const Entry* e = exact(lang))
            return e;
    for (size_t i : list)
        if ((entries_[i].language & 0x3FF) == (kUserLanguage & 0x3FF))
            return &entries_[i];
    for (WORD lang : {WORD(0x0400), WORD(0x0800)})
        if (const Entry* e = exact(lang))
            return e;
    return &entries_[list.front()];
}

const Entry* Table::FindAny(const Key& type, const Key& preferredName) const {
    auto byType = index_.find(type);
    if (byType == index_.end())
        return nullptr;
    DWORD error = 0;
    if (const Entry* e = Find(type, preferredName, 0, &error))
        return e;
    // Ids sort before names in Key, so this is the type's lowest id, or its first name when it has
    // no ids.
    const std::vector<size_t>& first = byType->second.begin()->second;
    return &entries_[first.front()];
}

const Entry* Table::FromRecord(const void* record) const {
    auto p = static_cast<const uint8_t*>(record);
    if (p < records_ || p >= records_ + entries_.size() * recordSize_)
        return nullptr;
    // With 24-byte records, 48 bytes in is entry 2, while 50 falls inside a record and is refused.
    size_t at = static_cast<size_t>(p - records_);
    if (at % recordSize_)
        return nullptr;
    return &entries_[at / recordSize_];
}

bool StringInBlock(const Entry& block, UINT index, const char16_t** text, size_t* length) {
    size_t at = 0;
    // Strings have no offsets, so the earlier ones must be stepped over. For index 2 after lengths
    // 3 and 0, the counts lie at 0, 8 and 10 and the text at 12.
    for (UINT i = 0; i <= index; ++i) {
        if (at + 2 > block.size)
            return false;
        size_t n = Get16(block.data + at);
        at += 2;
        if (n * 2 > block.size - at)
            return false;
        if (i == index) {
            // Tables are 8-aligned and so are their resources, so the characters are 2-aligned.
            *text = reinterpret_cast<const char16_t*>(block.data + at);
            *length = n;
            return true;
        }
        at += n * 2;
    }
    return false;
}

}  // namespace plat::res
