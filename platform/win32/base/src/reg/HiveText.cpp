// The hive text format. One file per hive, in the ANSI code page, lines ending in LF (CR LF and CR
// read):
//
//   ; comment
//   [Software\Example\Settings] class="Class type"
//   "Count"=dword:00000000
//   @=sz:"C:\\WINDOWS\\"
//   "List"=multi_sz:"one","two"
//   "Blob"=hex:01,02,ff
//   "Odd"=hex(11):00,00,00,00,00,00,00,00
//
// A key is its path in brackets ("[]" is the hive's own key), then optionally class="..." and
// volatile=<session in hex>. Bytes of a name in a path that would break the line (%, [, ], control
// characters) are written %HH. Value names and texts are quoted with \\, \", \n, \r, \t and \xHH.
// sz, expand_sz and multi_sz stand for data that ends in its terminators; data of those types that
// does not, a dword that is not 4 bytes, and every other type are written as hex(type number).
// Keys come in tree order, each parent before its children; siblings and values in creation order.
#include <cstdio>
#include <cstring>

#include "plat/IniFile.h"
#include "plat/Registry.h"
#include "plat/Trace.h"
#include "reg/Hive.h"
#include "winreg.h"

namespace plat::reg {

// Deeper paths than the platform allows are refused, so that recursion over the tree stays bounded.
constexpr size_t kMaxDepth = 512;

// Names that are equal here must also hash alike in FoldedHash, which folds ASCII letters, or the
// index lookups would miss them.
bool FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return NamesEqual(a, b);
}

// ---- the tree -----------------------------------------------------------------------------------

Key* Key::FindChild(std::string_view name) const {
    auto it = childIndex_.find(name);
    return it == childIndex_.end() ? nullptr : children_[it->second].get();
}

// The index stores positions in children_, so the key is appended first and its position is the
// new size minus one. The cached text stays valid, since it holds this key's own lines and none of
// its children's.
Key* Key::AddChild(std::string name) {
    children_.push_back(std::make_unique<Key>(std::move(name), this));
    childIndex_.emplace(children_.back()->Name(), children_.size() - 1);
    return children_.back().get();
}

// The pointer is compared as well as the name, so a key of the same name from another parent is
// left alone. Removal destroys the child and its whole subtree, so pointers into it must not be
// used afterwards.
void Key::RemoveChild(const Key* child) {
    auto it = childIndex_.find(child->Name());
    if (it == childIndex_.end() || children_[it->second].get() != child)
        return;
    size_t at = it->second;
    childIndex_.erase(it);
    children_.erase(children_.begin() + static_cast<ptrdiff_t>(at));
    // Later children moved down one place, so their positions are stored again. Removing the first
    // of a, b, c leaves b at 0 and c at 1.
    for (size_t i = at; i < children_.size(); ++i)
        childIndex_[children_[i]->Name()] = i;
}

const Value* Key::FindValue(std::string_view name) const {
    auto it = valueIndex_.find(name);
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

void Key::SetValue(std::string_view name, DWORD type, std::string_view data) {
    // The cached lines include the values, so they are dropped on a change and AppendKey builds
    // them anew at the next write.
    text_.clear();
    auto it = valueIndex_.find(name);
    if (it != valueIndex_.end()) {
        Value& v = values_[it->second];
        v.type = type;
        v.data.assign(data);
        return;
    }
    values_.push_back(Value{std::string(name), type, std::string(data)});
    valueIndex_.emplace(values_.back().name, values_.size() - 1);
}

bool Key::AddValue(Value&& value) {
    // The index gets a copy of the name before the value is moved, with the position the value is
    // about to take. If the name exists, nothing is changed and the caller's value is not moved
    // from.
    auto [it, added] = valueIndex_.emplace(value.name, values_.size());
    if (!added)
        return false;
    text_.clear();
    values_.push_back(std::move(value));
    return true;
}

bool Key::DeleteValue(std::string_view name) {
    auto it = valueIndex_.find(name);
    if (it == valueIndex_.end())
        return false;
    text_.clear();
    size_t at = it->second;
    valueIndex_.erase(it);
    values_.erase(values_.begin() + static_cast<ptrdiff_t>(at));
    // The values behind the gap moved down one place, so the index must follow, or FindValue would
    // return a neighbour.
    for (size_t i = at; i < values_.size(); ++i)
        valueIndex_[values_[i].name] = i;
    return true;
}

// ---- writing ------------------------------------------------------------------------------------

namespace {

const char kHex[] = "0123456789abcdef";

// Bytes from 0x80 up count as plain and are written as they are, in the code page of the file.
bool Plain(unsigned char c) {
    return c >= 0x20 && c != 0x7F && c != '\\' && c != '"';
}

// Copies runs of plain bytes in one go and escapes the byte that ends each run. A zero byte inside
// a text becomes \x00, so it survives the round trip through ReadQuoted.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        size_t run = i;
        while (run < text.size() && Plain(static_cast<unsigned char>(text[run])))
            ++run;
        out.append(text.data() + i, run - i);
        if (run == text.size())
            break;
        i = run + 1;
        const unsigned char c = static_cast<unsigned char>(text[run]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += '"';
}

// A name such as 50% is written 50%25. The backslash is not escaped, because ReadHeader splits
// paths at it, so a key name written here must not contain one.
void AppendPathName(std::string& out, std::string_view name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == '[' || c == ']') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

void AppendHexBytes(std::string& out, std::string_view data) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        unsigned char c = static_cast<unsigned char>(data[i]);
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
}

void AppendValue(std::string& out, const Value& v) {
    if (v.name.empty())
        out += '@';
    else
        AppendQuoted(out, v.name);
    out += '=';
    const std::string& d = v.data;
    // The text forms leave out the final zero byte and ReadValueLine puts it back. Data without
    // one must therefore go out as hex, or it would come back one byte longer.
    const bool terminated = !d.empty() && d.back() == '\0';
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && terminated) {
        out += v.type == REG_SZ ? "sz:" : "expand_sz:";
        AppendQuoted(out, std::string_view(d).substr(0, d.size() - 1));
    } else if (v.type == REG_MULTI_SZ && terminated &&
               (d.size() == 1 || d[d.size() - 2] == '\0')) {
        out += "multi_sz:";
        // Only the list's own terminator is cut, so each string still ends in a zero byte and the
        // find below succeeds. The data one\0two\0\0 leaves one\0two\0 and is written as
        // "one","two"; a single zero byte is an empty list and writes no strings.
        std::string_view rest = std::string_view(d).substr(0, d.size() - 1);
        bool first = true;
        while (!rest.empty()) {
            size_t nul = rest.find('\0');
            if (!first)
                out += ',';
            first = false;
            AppendQuoted(out, rest.substr(0, nul));
            rest.remove_prefix(nul + 1);
        }
    } else if (v.type == REG_DWORD && d.size() == 4) {
        uint32_t n = 0;
        std::memcpy(&n, d.data(), 4);
        // Six characters of prefix and eight digits fill the buffer exactly, leaving no
        // terminator, which is why the append gives the length.
        char buf[14] = "dword:";
        // Takes four bits at a time from the top: the number 256 gives 00000100.
        for (int i = 0; i < 8; ++i)
            buf[6 + i] = kHex[(n >> (28 - 4 * i)) & 15];
        out.append(buf, 14);
    } else if (v.type == REG_BINARY) {
        out += "hex:";
        AppendHexBytes(out, d);
    } else {
        // The type number is decimal here, as ReadValueLine expects, while the bytes after it are
        // hexadecimal.
        out += "hex(" + std::to_string(v.type) + "):";
        AppendHexBytes(out, d);
    }
    out += '\n';
}

// Writes the key and then, by recursion, its subtree. path is one buffer shared by the whole walk:
// each child adds its part, and the resize cuts it back before the next sibling.
void AppendKey(std::string& out, const Key& key, std::string& path) {
    // Built text begins with a line break and a bracket, so it can't be empty, and an empty string
    // can stand for "must be rebuilt". The cached header contains the full path, which holds
    // because a key's name has no setter.
    if (key.CachedText().empty()) {
        std::string text = "\n[";
        text += path;
        text += ']';
        if (!key.ClassName().empty()) {
            text += " class=";
            AppendQuoted(text, key.ClassName());
        }
        if (key.IsVolatile()) {
            char buf[40];
            std::snprintf(buf, sizeof buf, " volatile=%llx",
                          static_cast<unsigned long long>(key.VolatileSession()));
            text += buf;
        }
        text += '\n';
        for (const Value& v : key.Values())
            AppendValue(text, v);
        key.SetCachedText(std::move(text));
    }
    out += key.CachedText();
    for (const auto& child : key.Children()) {
        size_t mark = path.size();
        if (!path.empty())
            path += '\\';
        AppendPathName(path, child->Name());
        AppendKey(out, *child, path);
        path.resize(mark);
    }
}

}  // namespace

std::string WriteHive(const Key& root, std::string_view title, size_t sizeHint) {
    std::string out;
    // Leaves room for an eighth more than the hint plus the leading comment, so that a hive of
    // similar size is built with few reallocations.
    out.reserve(sizeHint + sizeHint / 8 + 256);
    out += "; ";
    out += title;
    out += ": registry hive of this machine root, text in the ANSI code page.\n"
           "; Kept by the platform; edit it only while no program of the root runs.\n";
    std::string path;
    // A root with neither values nor a class name has nothing to say in a "[]" line, so its
    // children are written directly.
    if (!root.Values().empty() || !root.ClassName().empty()) {
        AppendKey(out, root, path);
    } else {
        for (const auto& child : root.Children()) {
            // AppendKey restores the path to the length it was given, which still includes this
            // child's name, so it is emptied for the next one.
            path.clear();
            AppendPathName(path, child->Name());
            AppendKey(out, *child, path);
        }
    }
    return out;
}

// ---- reading ------------------------------------------------------------------------------------

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void SkipBlanks(std::string_view s, size_t& pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
}

// pos may equal the length of s but not exceed it, since substr throws beyond the end.
bool StartsWith(std::string_view s, size_t pos, std::string_view prefix) {
    return s.substr(pos, prefix.size()) == prefix;
}

// A quoted text at pos; pos moves past the closing quote.
bool ReadQuoted(std::string_view s, size_t& pos, std::string& out) {
    // On failure out may hold part of the text and pos may stand anywhere in it, so callers give
    // up the whole line.
    out.clear();
    if (pos >= s.size() || s[pos] != '"')
        return false;
    for (++pos; pos < s.size(); ++pos) {
        size_t run = pos;
        while (run < s.size() && s[run] != '"' && s[run] != '\\')
            ++run;
        out.append(s.data() + pos, run - pos);
        pos = run;
        if (pos == s.size())
            return false;
        if (s[pos] == '"') {
            ++pos;
            return true;
        }
        // Steps from the backslash to the escape letter; the loop's own increment then moves past
        // the letter or, after \x, past the last digit.
        if (++pos >= s.size())
            return false;
        switch (s[pos]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both digits must be present: \x41 gives 4 * 16 + 1 = 65, while \x4 at the end of the
            // line is refused.
            if (pos + 2 >= s.size())
                return false;
            int hi = HexDigit(s[pos + 1]), lo = HexDigit(s[pos + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool ReadHexBytes(std::string_view s, size_t pos, std::string& out) {
    out.clear();
    SkipBlanks(s, pos);
    // Nothing after the colon is valid and means a value with no bytes, as AppendHexBytes writes
    // it.
    if (pos == s.size())
        return true;
    for (;;) {
        SkipBlanks(s, pos);
        if (pos + 1 >= s.size())
            return false;
        int hi = HexDigit(s[pos]), lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        SkipBlanks(s, pos);
        if (pos == s.size())
            return true;
        // After a comma the loop demands another pair of digits, so 01,02 gives two bytes and 01,
        // is refused.
        if (s[pos++] != ',')
            return false;
    }
}

// v is filled as the line is read, so after a false result its contents are partial and must not
// be stored.
bool ReadValueLine(std::string_view s, Value& v) {
    size_t pos = 0;
    // The line must not be empty; ParseHive passes only lines that begin with a quote or @.
    if (s[0] == '@') {
        v.name.clear();
        pos = 1;
    } else if (!ReadQuoted(s, pos, v.name)) {
        return false;
    }
    SkipBlanks(s, pos);
    if (pos >= s.size() || s[pos++] != '=')
        return false;
    SkipBlanks(s, pos);
    std::string text;
    auto onlyBlanksFrom = [&](size_t p) {
        SkipBlanks(s, p);
        return p == s.size();
    };
    if (StartsWith(s, pos, "sz:") || StartsWith(s, pos, "expand_sz:")) {
        // The first letter is enough to tell the two prefixes apart; 3 and 10 are their lengths.
        v.type = s[pos] == 's' ? REG_SZ : REG_EXPAND_SZ;
        pos += v.type == REG_SZ ? 3 : 10;
        SkipBlanks(s, pos);
        if (!ReadQuoted(s, pos, text) || !onlyBlanksFrom(pos))
            return false;
        v.data = text;
        v.data += '\0';
        return true;
    }
    if (StartsWith(s, pos, "multi_sz:")) {
        v.type = REG_MULTI_SZ;
        v.data.clear();
        pos += 9;
        SkipBlanks(s, pos);
        bool first = true;
        // An empty list skips the loop and yields the single zero byte added after it. A trailing
        // comma fails, because ReadQuoted then finds no opening quote.
        while (pos < s.size()) {
            if (!first) {
                if (s[pos++] != ',')
                    return false;
                SkipBlanks(s, pos);
            }
            first = false;
            if (!ReadQuoted(s, pos, text))
                return false;
            v.data += text;
            v.data += '\0';
            SkipBlanks(s, pos);
        }
        v.data += '\0';
        return true;
    }
    if (StartsWith(s, pos, "dword:")) {
        pos += 6;
        SkipBlanks(s, pos);
        uint32_t n = 0;
        int digits = 0;
        // Too many digits merely wrap n, which is harmless because the count is checked before n
        // is used. Fewer than eight are accepted: dword:10 is 16.
        for (; pos < s.size() && HexDigit(s[pos]) >= 0; ++pos, ++digits)
            n = n * 16 + static_cast<uint32_t>(HexDigit(s[pos]));
        if (digits < 1 || digits > 8 || !onlyBlanksFrom(pos))
            return false;
        v.type = REG_DWORD;
        // Copies the number in the machine's byte order, the mirror of the memcpy in AppendValue.
        v.data.assign(reinterpret_cast<const char*>(&n), 4);
        return true;
    }
    if (StartsWith(s, pos, "hex:")) {
        v.type = REG_BINARY;
        return ReadHexBytes(s, pos + 4, v.data);
    }
    if (StartsWith(s, pos, "hex(")) {
        pos += 4;
        // Ten decimal digits can exceed 32 bits, so the sum is kept in 64 bits for the range check
        // to work: 4294967296 is refused rather than becoming type 0.
        uint64_t type = 0;
        int digits = 0;
        for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++digits)
            type = type * 10 + static_cast<uint64_t>(s[pos] - '0');
        if (digits < 1 || digits > 10 || type > 0xFFFFFFFFull || !StartsWith(s, pos, "):"))
            return false;
        v.type = static_cast<DWORD>(type);
        return ReadHexBytes(s, pos + 2, v.data);
    }
    return false;
}

// One parsed key line. path holds the decoded names from the root down and is empty for "[]"; a
// session of 0 means the key is not volatile.
struct Header {
    std::vector<std::string> path;
    std::string className;
    uint64_t session = 0;
};

bool ReadHeader(std::string_view s, Header& h) {
    // The first closing bracket ends the path, since AppendPathName writes one inside a name as
    // %5d.
    size_t close = s.find(']');
    if (close == std::string_view::npos)
        return false;
    std::string_view path = s.substr(1, close - 1);
    if (!path.empty()) {
        std::string name;
        // Runs one step past the end so that the last name is stored like the others. Empty names,
        // from a leading, trailing or doubled backslash, make the line invalid.
        for (size_t i = 0; i <= path.size(); ++i) {
            if (i == path.size() || path[i] == '\\') {
                if (name.empty() || h.path.size() >= kMaxDepth)
                    return false;
                h.path.push_back(std::move(name));
                // A moved-from string has unspecified contents, so it is cleared before collecting
                // the next name.
                name.clear();
            } else if (path[i] == '%') {
                if (i + 2 >= path.size())
                    return false;
                int hi = HexDigit(path[i + 1]), lo = HexDigit(path[i + 2]);
                if (hi < 0 || lo < 0)
                    return false;
                name += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else if (path[i] == '[') {
                return false;
            } else {
                name += path[i];
            }
        }
    }
    size_t pos = close + 1;
    bool haveClass = false, haveSession = false;
    for (;;) {
        size_t before = pos;
        SkipBlanks(s, pos);
        if (pos == s.size())
            return true;
        if (pos == before)
            return false;  // attributes are separated by blanks
        // The two attributes may come in either order but once each; a repeated one falls through
        // to the refusal at the end.
        if (!haveClass && StartsWith(s, pos, "class=")) {
            pos += 6;
            if (!ReadQuoted(s, pos, h.className))
                return false;
            haveClass = true;
        } else if (!haveSession && StartsWith(s, pos, "volatile=")) {
            pos += 9;
            int digits = 0;
            for (; pos < s.size() && HexDigit(s[pos]) >= 0; ++pos, ++digits)
                h.session = h.session * 16 + static_cast<uint64_t>(HexDigit(s[pos]));
            // Sixteen hex digits fill the 64-bit number. Zero is refused because it would mark the
            // key as not volatile.
            if (digits < 1 || digits > 16 || h.session == 0)
                return false;
            haveSession = true;
        } else {
            return false;
        }
    }
}

void SetTimes(Key& key, FILETIME t) {
    key.lastWrite = t;
    for (const auto& child : key.Children())
        SetTimes(*child, t);
}

}  // namespace

// Goes line by line, with current as the key that receives values. It is null after a damaged or
// dropped key line, so the values below such a line can't land in the key before it. Damage is
// reported and skipped, and a tree is returned even then.
std::unique_ptr<Key> ParseHive(std::string_view text, std::string_view fileName, uint64_t session,
                               FILETIME lastWrite, bool* damaged) {
    auto root = std::make_unique<Key>(std::string());
    if (damaged)
        *damaged = false;
    auto complain = [&](size_t line, const char* what) {
        if (damaged)
            *damaged = true;
        Trace("registry: %.*s line %zu: %s", static_cast<int>(fileName.size()), fileName.data(),
              line, what);
    };
    // Value lines before the first key line go to the hive's own key.
    Key* current = root.get();
    bool inDroppedKey = false;  // values of a volatile key of an earlier session: silently gone
    size_t lineNo = 0, pos = 0;
    Value value;
    while (pos < text.size()) {
        ++lineNo;
        // a line ends at LF, CR LF or a lone CR (files saved by other editors)
        size_t end = text.find_first_of("\r\n", pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        if (end == std::string_view::npos)
            pos = text.size();
        else
            pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        // pos already points at the next line here, so every continue below makes progress.
        size_t b = 0, e = line.size();
        while (b < e && (line[b] == ' ' || line[b] == '\t'))
            ++b;
        while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t'))
            --e;
        line = line.substr(b, e - b);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            Header h;
            inDroppedKey = false;
            if (!ReadHeader(line, h)) {
                complain(lineNo, "damaged key line; the values under it are skipped");
                current = nullptr;
                continue;
            }
            // Keys without a session pass this test whatever the current session is.
            if (h.session && h.session != session) {
                current = nullptr;
                inDroppedKey = true;
                continue;
            }
            Key* key = root.get();
            // After the walk this tells whether the last name of the path was new. Missing parents
            // are created on the way, so a key line may come before its parent's.
            bool created = false;
            for (std::string& name : h.path) {
                Key* child = key->FindChild(name);
                created = !child;
                key = child ? child : key->AddChild(std::move(name));
            }
            // A key may have several key lines: their values add up, and the first class name that
            // isn't empty stays.
            if (key->ClassName().empty() && !h.className.empty())
                key->SetClassName(std::move(h.className));
            // Only the newly created last key is marked; parents made on the way and keys that
            // existed already keep their session. The root is excluded, so it is not marked
            // volatile by its own line.
            if (created && key != root.get())
                key->SetVolatileSession(h.session);
            current = key;
            continue;
        }
        if (line[0] == '"' || line[0] == '@') {
            if (!current) {
                if (!inDroppedKey)
                    complain(lineNo, "value of a damaged key skipped");
                continue;
            }
            if (!ReadValueLine(line, value)) {
                complain(lineNo, "damaged value line skipped");
                continue;
            }
            // The first value of a name wins. Moving from value is fine, because ReadValueLine
            // sets its name, type and data again before the next use.
            if (!current->AddValue(std::move(value)))
                complain(lineNo, "second value of the same name skipped");
            continue;
        }
        complain(lineNo, "unrecognised line skipped");
    }
    // Times are set in one pass at the end, when all keys exist, including parents created without
    // a line of their own.
    SetTimes(*root, lastWrite);
    return root;
}

}  // namespace plat::reg

namespace plat {

// Normalises a hive by parsing and writing it again. Session 0 matches no volatile key, so those
// are left out, as are damaged lines and comments; the empty time doesn't matter, as the text
// holds no times.
std::string RewriteHiveText(std::string_view text, std::string_view fileName) {
    auto root = reg::ParseHive(text, fileName, 0, FILETIME{});
    return reg::WriteHive(*root, fileName);
}

}  // namespace plat
