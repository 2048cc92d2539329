/*
 * Turns description texts into libraries and answers which styles, songs and versions they hold.
 * ReadDescription fetches a text, ParseLibrary makes a Library of it and Catalogue::Add keeps it;
 * the lookups then walk the stored libraries in the order their names were first added. Find
 * resolves a style and a song to a Found, from which Versions and FindVersion go on. The pointers
 * handed out point into the stored libraries, so they must not be used after the next Add or
 * Clear.
 */
#include "Catalogue.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace musickit {
namespace {

constexpr size_t kLargestDescription = 4u << 20;
// Entries beyond these counts are passed over; they do not make the parse fail.
constexpr size_t kMostStyles = 1024, kMostSongs = 65536, kMostVersions = 65536, kMostParts = 64;
constexpr size_t kLongestName = 63;

std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(line);
    while (std::getline(in, piece, by))
        out.push_back(piece);
    // getline yields no piece after a final separator, so it is added here: "a,b," gives "a", "b"
    // and "". An empty line gives no pieces at all.
    if (!line.empty() && line.back() == by)
        out.emplace_back();
    return out;
}

// A name as lists show it: printable characters, without surrounding blanks, at most 63 long.
std::string Name(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out += c;
    // Text made only of blanks and control characters gives an empty name, which ParseLibrary
    // treats as missing.
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    return out.substr(0, kLongestName);
}

// Reads the number at the start and ignores what follows it: "120x" gives 120. Without a number
// the fallback comes back as it is, not clamped. With low 40 and high 240, "500" gives 240.
int Number(const std::string& text, int fallback, int low, int high) {
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return fallback;
    return static_cast<int>(std::clamp<long>(v, low, high));
}

// The value of "key=value" among the fields from index first on; empty when missing.
std::string Field(const std::vector<std::string>& fields, size_t first, const char* key) {
    const size_t n = std::strlen(key);
    // The size test comes first so that fields[i][n] exists, and the '=' test keeps "min" from
    // matching "minor=1". The first match wins.
    for (size_t i = first; i < fields.size(); i++)
        if (fields[i].size() > n && fields[i].compare(0, n, key) == 0 && fields[i][n] == '=')
            return fields[i].substr(n + 1);
    return {};
}

// Degrees of roman numerals (either case), I to VII.
std::vector<int> Chords(const std::string& text) {
    // The index is the degree: "I,V,vi,IV" gives 0, 4, 5, 3. Pieces that match no numeral are
    // dropped.
    static const char* const numerals[] = {"i", "ii", "iii", "iv", "v", "vi", "vii"};
    std::vector<int> out;
    for (const std::string& piece : Split(text, ',')) {
        std::string lower;
        for (char c : Name(piece))
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (int d = 0; d < 7; d++)
            if (lower == numerals[d] && out.size() < kMostParts)
                out.push_back(d);
    }
    return out;
}

}  // namespace

bool ParseLibrary(const std::string& text, Library* out) {
    // Filled apart from *out, which therefore keeps its old content when the parse fails.
    Library library;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // With CRLF line ends the '\r' would stay on the last field, and "scale=minor" at the end
        // of a line would no longer compare equal.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> f = Split(line, '\t');
        if (f.empty())
            continue;
        const std::string& kind = f[0];
        // Once a FILE line has given a name, later ones are ignored.
        if (kind == "FILE" && library.name.empty() && f.size() >= 3) {
            // Keeps what stands before the colon. Without a colon find gives npos, and substr
            // keeps the whole field.
            library.name = Name(f[2].substr(0, f[2].find(':')));
        } else if (kind == "VOLUME" && f.size() >= 2) {
            const std::string label = Name(f[1]);
            if (!label.empty())
                library.volume = label;
        } else if (kind == "STYLE" && f.size() >= 2 && library.styles.size() < kMostStyles) {
            Style s;
            s.name = Name(f[1]);
            if (s.name.empty())
                continue;
            // The defaults of Style serve as fallbacks, so a line may leave out any field. The
            // lower limit of the tempo matters: Composer::Make divides by it.
            s.tempo = Number(Field(f, 2, "tempo"), s.tempo, 40, 240);
            s.key = Number(Field(f, 2, "key"), s.key, 36, 84);
            s.minor = Field(f, 2, "scale") == "minor";
            s.lead = Number(Field(f, 2, "lead"), s.lead, 0, 127);
            s.pad = Number(Field(f, 2, "pad"), s.pad, 0, 127);
            s.bass = Number(Field(f, 2, "bass"), s.bass, 0, 127);
            const std::string drums = Name(Field(f, 2, "drums"));
            if (!drums.empty())
                s.drums = drums;
            s.swing = Field(f, 2, "swing") == "1";
            library.styles.push_back(s);
        } else if (kind == "SONG" && f.size() >= 3 && library.songs.size() < kMostSongs) {
            Song s;
            s.style = Name(f[1]);
            s.name = Name(f[2]);
            s.chords = Chords(Field(f, 3, "chords"));
            // A song must not end up without chords, since Plan in Composer.cpp takes indices
            // modulo their count.
            if (s.chords.empty())
                s.chords = {0, 4, 5, 3};
            s.seed = static_cast<uint32_t>(Number(Field(f, 3, "seed"), 1, 0, 0x7FFFFFFF));
            // The style need not be known yet, as Find looks it up by name later.
            if (!s.style.empty() && !s.name.empty())
                library.songs.push_back(s);
        } else if (kind == "VERSION" && f.size() >= 4 && library.versions.size() < kMostVersions) {
            Version v;
            v.style = Name(f[1]);
            v.song = Name(f[2]);
            v.name = Name(f[3]);
            v.minSeconds = Number(Field(f, 4, "min"), v.minSeconds, 0, 1 << 20);
            v.maxSeconds = Number(Field(f, 4, "max"), v.maxSeconds, 0, 1 << 20);
            // Blank parts are skipped. The form may stay empty, and Plan then fills the piece with
            // verses.
            for (const std::string& part : Split(Field(f, 4, "form"), ','))
                if (!Name(part).empty() && v.form.size() < kMostParts)
                    v.form.push_back(Name(part));
            if (!v.style.empty() && !v.song.empty() && !v.name.empty())
                library.versions.push_back(v);
        }
    }
    if (library.name.empty() || library.styles.empty())
        return false;
    *out = std::move(library);
    return true;
}

bool ReadDescription(const std::string& windowsPath, std::string* text) {
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text->clear();
    char buffer[65536];
    DWORD got = 0;
    // The last block is cut to what still fits, so the text never passes the limit.
    while (text->size() < kLargestDescription && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text->append(buffer, std::min<size_t>(got, kLargestDescription - text->size()));
    CloseHandle(file);
    return true;
}

bool Catalogue::Add(Library library) {
    for (Library& known : libraries_) {
        if (known.name != library.name)
            continue;
        if (known.volume == kHardDisk && library.volume != kHardDisk)
            return false;
        // Replaced in place: the library keeps its position, and with it its rank in the lookups
        // that take the first match.
        known = std::move(library);
        return true;
    }
    libraries_.push_back(std::move(library));
    return true;
}

const Library* Catalogue::FindLibrary(const std::string& name) const {
    for (const Library& l : libraries_)
        if (l.name == name)
            return &l;
    return nullptr;
}

std::vector<std::string> Catalogue::Styles() const {
    // A style name shared by several libraries is listed once, at its first place.
    std::vector<std::string> out;
    for (const Library& l : libraries_)
        for (const Style& s : l.styles)
            if (std::find(out.begin(), out.end(), s.name) == out.end())
                out.push_back(s.name);
    return out;
}

std::vector<std::string> Catalogue::Songs(const std::string& style) const {
    std::vector<std::string> out;
    // Under "All", songs of the same name in different styles give a single entry.
    for (const Library& l : libraries_)
        for (const Song& s : l.songs)
            if ((style == "All" || s.style == style) && std::find(out.begin(), out.end(), s.name) == out.end())
                out.push_back(s.name);
    return out;
}

// The library argument may be null when only the style is wanted. When nothing matches, *library
// is left as it was.
const Style* Catalogue::FindStyle(const std::string& name, const Library** library) const {
    for (const Library& l : libraries_)
        for (const Style& s : l.styles)
            if (s.name == name) {
                if (library)
                    *library = &l;
                return &s;
            }
    return nullptr;
}

bool Catalogue::Find(const std::string& style, const std::string& song, Found* out) const {
    const bool any = style.empty() || style == "All";
    for (const Library& l : libraries_) {
        for (const Song& s : l.songs) {
            if (s.name != song || (!any && s.style != style))
                continue;
            // The song's style, from its own library first.
            const Library* owner = &l;
            const Style* st = nullptr;
            for (const Style& candidate : l.styles)
                if (candidate.name == s.style)
                    st = &candidate;
            // Falling back to another library moves owner there too, so Found.library is where the
            // style lives, which may not be where the song lives.
            if (!st)
                st = FindStyle(s.style, &owner);
            // A song whose style is in no library is skipped, and the search goes on to another
            // song of that name.
            if (!st)
                continue;
            *out = {owner, st, &s};
            return true;
        }
    }
    // ParseLibrary keeps no song without a name, so for its libraries an empty song name matches
    // nothing above and arrives here.
    if (song.empty() && !any) {
        const Library* owner = nullptr;
        if (const Style* st = FindStyle(style, &owner)) {
            *out = {owner, st, nullptr};
            return true;
        }
    }
    return false;
}

std::vector<std::string> Catalogue::Versions(const Found& found, double seconds) const {
    std::vector<std::string> out;
    if (!found.song)
        return out;
    // Both length limits are inclusive. All libraries are searched, so one library can bring
    // versions for a song of another.
    for (const Library& l : libraries_)
        for (const Version& v : l.versions)
            if (v.style == found.song->style && (v.song == "*" || v.song == found.song->name) &&
                seconds >= v.minSeconds && seconds <= v.maxSeconds &&
                std::find(out.begin(), out.end(), v.name) == out.end())
                out.push_back(v.name);
    return out;
}

const Version* Catalogue::FindVersion(const Found& found, const std::string& name) const {
    if (!found.song)
        return nullptr;
    // The length is not checked here, unlike in Versions. The first match wins, so an earlier "*"
    // version comes before a later one for the song itself.
    for (const Library& l : libraries_)
        for (const Version& v : l.versions)
            if (v.style == found.song->style && (v.song == "*" || v.song == found.song->name) && v.name == name)
                return &v;
    return nullptr;
}

}  // namespace musickit
