/*
 * Parses and edits INI text while keeping the lines it does not understand, and answers settings
 * from two such files under the machine root. Parse cuts text into lines tagged as header, key or
 * neither; the lookups walk those tags by index, and the edits change the same line list, which
 * Text joins again. Edits stay in memory. The setting functions at the end go through Load, which
 * parses a file again when its path, stamp or inode changed; both caches share one lock, held
 * until the answer has been copied out.
 */
#include "plat/IniFile.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <unordered_set>

#include "plat/Root.h"
#include "plat/Shared.h"

namespace plat {
namespace {

// The result is a view into s and lives no longer than its storage. A carriage return is dropped
// at the end but not at the front; a blank line gives an empty view.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Hashing and equality of names under the profile's ASCII case rule.
struct FoldedNameHash {
    // Folds A-Z exactly as NamesEqual does. If the two rules drifted apart, names that compare
    // equal could hash differently, and the sets in Entries and Sections would let duplicates
    // through.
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
struct FoldedNameEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept { return NamesEqual(a, b); }
};

}  // namespace

// ASCII letters alone are folded, whatever the locale: "Port" equals "PORT", while bytes above 127
// must match exactly. Neither side is trimmed here; callers do that.
bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// Each line keeps its raw text beside its tags, so comments, blank lines and lines without '='
// survive an edit. Empty text gives no lines.
IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // A line end at the very end of the text does not start another line: "a=1\n" yields one
        // line, as does "a=1".
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        Line line;
        line.text = std::string(raw);
        std::string_view t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            line.isSection = true;
            // The count is close - 1 because the name starts at index 1: in "[ab]" close is 3, so
            // 2 characters are taken. Text after the bracket is ignored, and without a closing
            // bracket the rest of the line is the name.
            line.section = std::string(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        } else if (!t.empty() && t.front() != ';') {
            size_t eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.isKey = true;
                line.key = std::string(Trim(t.substr(0, eq)));
            }
        }
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

// Line ends come out as CR LF, after the last line too, whichever kind the parsed text had.
std::string IniFile::Text() const {
    std::string out;
    for (const Line& l : lines_) {
        out += l.text;
        out += "\r\n";
    }
    return out;
}

// The first header of that name wins, so keys under a later header of the same name are not
// reached. The result is an index into lines_ and goes stale once an edit inserts or erases lines.
long IniFile::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].isSection && NamesEqual(lines_[i].section, Trim(section)))
            return static_cast<long>(i);
    return -1;
}

// Gives the index one past the section's last line: the next header, or the line count for the
// last section.
long IniFile::SectionEnd(long sectionIndex) const {
    size_t i = static_cast<size_t>(sectionIndex) + 1;
    while (i < lines_.size() && !lines_[i].isSection)
        ++i;
    return static_cast<long>(i);
}

// Takes the -1 of a failed FindSection, so the two calls can be nested without a check between
// them.
long IniFile::FindKey(long sectionIndex, std::string_view key) const {
    if (sectionIndex < 0)
        return -1;
    long end = SectionEnd(sectionIndex);
    for (long i = sectionIndex + 1; i < end; ++i)
        if (lines_[i].isKey && NamesEqual(lines_[i].key, Trim(key)))
            return i;
    return -1;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    long k = FindKey(FindSection(section), key);
    if (k < 0)
        return std::nullopt;
    std::string_view t = Trim(lines_[k].text);
    // Splits at the first '=', so "a=b=c" gives "b=c". Quotes around a value are returned as
    // stored.
    return std::string(Trim(t.substr(t.find('=') + 1)));
}

std::vector<std::pair<std::string, std::string>> IniFile::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    long s = FindSection(section);
    if (s < 0)
        return entries;
    long end = SectionEnd(s);
    // The set holds views of the keys inside lines_, which is sound because nothing changes lines_
    // during the loop.
    std::unordered_set<std::string_view, FoldedNameHash, FoldedNameEqual> seen;
    for (long i = s + 1; i < end; ++i) {
        if (!lines_[i].isKey || !seen.insert(lines_[i].key).second)
            continue;  // the first of duplicate keys wins
        std::string_view t = Trim(lines_[i].text);
        entries.emplace_back(lines_[i].key, std::string(Trim(t.substr(t.find('=') + 1))));
    }
    return entries;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& entry : Entries(section))
        keys.push_back(std::move(entry.first));
    return keys;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    std::unordered_set<std::string_view, FoldedNameHash, FoldedNameEqual> seen;
    for (const Line& l : lines_)
        if (l.isSection && seen.insert(l.section).second)
            names.push_back(l.section);
    return names;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) >= 0; }

// Replaces the first matching key, or adds the key to the section, or appends a new section. The
// value is stored untrimmed, though Get trims it on reading.
void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    Line line;
    line.isKey = true;
    line.key = std::string(Trim(key));
    line.text = line.key + "=" + std::string(value);
    long s = FindSection(section);
    if (s < 0) {
        // A blank line sets the new section off from what stands before it, unless the text is
        // empty or ends in one already.
        if (!lines_.empty() && !Trim(lines_.back().text).empty())
            lines_.push_back(Line{});
        Line header;
        header.isSection = true;
        header.section = std::string(Trim(section));
        header.text = "[" + header.section + "]";
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(line));
        return;
    }
    long k = FindKey(s, key);
    if (k >= 0) {
        line.key = lines_[k].key;  // the stored spelling of the name stays
        line.text = line.key + "=" + std::string(value);
        lines_[k] = std::move(line);
        return;
    }
    // after the section's last non-blank line
    long end = SectionEnd(s);
    long at = end;
    // With "[a]", "x=1", a blank line and "[b]" at 0 to 3, end is 3 and at steps back to 2: the
    // new key follows "x=1" and the blank line still parts the sections.
    while (at - 1 > s && Trim(lines_[at - 1].text).empty())
        --at;
    lines_.insert(lines_.begin() + at, std::move(line));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    long k = FindKey(FindSection(section), key);
    if (k >= 0)
        lines_.erase(lines_.begin() + k);
}

// Everything up to the next header goes, including comments and blank lines.
void IniFile::DeleteSection(std::string_view section) {
    long s = FindSection(section);
    if (s >= 0)
        lines_.erase(lines_.begin() + s, lines_.begin() + SectionEnd(s));
}

void IniFile::ReplaceSection(std::string_view section, const std::vector<std::string>& newLines) {
    long s = FindSection(section);
    if (s < 0) {
        Set(section, "", "");  // creates the header and one placeholder key line
        s = FindSection(section);
        lines_.erase(lines_.begin() + s + 1);
    } else {
        lines_.erase(lines_.begin() + s + 1, lines_.begin() + SectionEnd(s));
    }
    long at = s + 1;
    for (const std::string& text : newLines) {
        // Parsing the line under a dummy header gives it the same tags a file's line would get. An
        // empty text leaves the header as the sole line, hence the blank Line fallback.
        IniFile one = Parse("[x]\n" + text);
        Line line = one.lines_.size() > 1 ? one.lines_[1] : Line{};
        line.text = text;
        lines_.insert(lines_.begin() + at++, std::move(line));
    }
}

// ---- the root's own configuration files ------------------------------------------------------------

namespace {

struct CachedIni {
    std::string path;
    long long stamp = -1;
    unsigned long long inode = 0;
    IniFile ini;
};

// Allocated once and never freed, so settings can still be read while static objects are being
// destroyed.
std::mutex& CacheLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

const IniFile& Load(CachedIni& cache, const std::string& path) {
    struct stat st {};
    // A file that cannot be examined gets -2, which differs from the -1 of an unused cache. While
    // it stays missing the cached result is kept; once it appears the stamp differs and it is
    // read.
    long long stamp = -2;
    unsigned long long inode = 0;
    // The stamp is taken before the file is read. If the file changes in between, the new text is
    // stored under the old stamp and the next call reads it again; the other order could keep old
    // text under a new stamp.
    if (stat(path.c_str(), &st) == 0) {
        stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec + st.st_size;
        inode = st.st_ino;
    }
    // The file system's times move in coarse steps: two versions of a file written within one step
    // and of one size look alike by time. A version written beside the file and renamed over it
    // (as the simulators rewrite the bench) has its own inode, which tells them apart.
    if (cache.path != path || cache.stamp != stamp || cache.inode != inode) {
        std::string text;
        ReadWholeFile(path, &text);
        cache.ini = IniFile::Parse(text);
        cache.path = path;
        cache.stamp = stamp;
        cache.inode = inode;
    }
    return cache.ini;
}

CachedIni& Machine() {
    static CachedIni* c = new CachedIni;
    return *c;
}
CachedIni& Bench() {
    static CachedIni* c = new CachedIni;
    return *c;
}

}  // namespace

// The fallback stands in for a missing key or section. A key present with nothing after '=' gives
// an empty string instead.
std::string MachineSetting(std::string_view section, std::string_view key, std::string_view fallback) {
    std::lock_guard<std::mutex> guard(CacheLock());
    auto v = Load(Machine(), MachineRoot() + "/machine.ini").Get(section, key);
    return v ? *v : std::string(fallback);
}

std::vector<std::string> MachineKeys(std::string_view section) {
    std::lock_guard<std::mutex> guard(CacheLock());
    return Load(Machine(), MachineRoot() + "/machine.ini").Keys(section);
}

std::string BenchSetting(std::string_view section, std::string_view key, std::string_view fallback) {
    std::lock_guard<std::mutex> guard(CacheLock());
    auto v = Load(Bench(), MachineRoot() + "/bench.ini").Get(section, key);
    return v ? *v : std::string(fallback);
}

std::vector<std::string> BenchKeys(std::string_view section) {
    std::lock_guard<std::mutex> guard(CacheLock());
    return Load(Bench(), MachineRoot() + "/bench.ini").Keys(section);
}

}  // namespace plat
