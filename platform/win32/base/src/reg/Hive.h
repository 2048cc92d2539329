// The in-memory tree of one hive and its text form.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "windef.h"

namespace plat::reg {

// ASCII case-folding hash and equality, so that lookups by any spelling find the stored name
// without building a folded copy.
struct FoldedHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : s) {
            if (c >= 'A' && c <= 'Z')
                c += 32;
            h = (h ^ c) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};
struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

struct Value {
    std::string name;
    DWORD type = 0;
    std::string data;
};

// A key. Sub-keys and values keep the order in which they were created; names keep their stored
// case and are found case-insensitively.
class Key {
public:
    explicit Key(std::string name, Key* parent = nullptr) : name_(std::move(name)), parent_(parent) {}

    const std::string& Name() const { return name_; }
    Key* Parent() const { return parent_; }

    const std::string& ClassName() const { return className_; }
    void SetClassName(std::string className) {
        className_ = std::move(className);
        text_.clear();
    }
    uint64_t VolatileSession() const { return volatileSession_; }
    void SetVolatileSession(uint64_t session) {  // non-zero: a volatile key of that session
        volatileSession_ = session;
        text_.clear();
    }
    bool IsVolatile() const { return volatileSession_ != 0; }
    FILETIME lastWrite{};

    // This key's own lines in the hive text (its header and values), kept until it changes, so
    // that rewriting a large hive after a small change costs little more than copying.
    const std::string& CachedText() const { return text_; }
    void SetCachedText(std::string text) const { text_ = std::move(text); }

    Key* FindChild(std::string_view name) const;
    Key* AddChild(std::string name);  // the caller made sure it is not there
    void RemoveChild(const Key* child);
    const std::vector<std::unique_ptr<Key>>& Children() const { return children_; }

    const Value* FindValue(std::string_view name) const;
    // Replaces an existing value (keeping its stored name and place) or appends a new one.
    void SetValue(std::string_view name, DWORD type, std::string_view data);
    // Appends a value unless one of that name exists (then answers false).
    bool AddValue(Value&& value);
    bool DeleteValue(std::string_view name);
    const std::vector<Value>& Values() const { return values_; }

private:
    std::string name_;
    Key* parent_;
    std::string className_;
    uint64_t volatileSession_ = 0;
    mutable std::string text_;
    std::vector<std::unique_ptr<Key>> children_;
    std::unordered_map<std::string, size_t, FoldedHash, FoldedEqual> childIndex_;
    std::vector<Value> values_;
    std::unordered_map<std::string, size_t, FoldedHash, FoldedEqual> valueIndex_;
};

// Reads hive text. Damaged lines are skipped with a trace naming fileName and the line; volatile
// keys of another session are dropped. Every key gets lastWrite.
std::unique_ptr<Key> ParseHive(std::string_view text, std::string_view fileName, uint64_t session,
                               FILETIME lastWrite, bool* damaged = nullptr);

// The text of a hive; title names it in the leading comment. sizeHint: the size it is likely to
// have (the last one written).
std::string WriteHive(const Key& root, std::string_view title, size_t sizeHint = 0);

}  // namespace plat::reg
