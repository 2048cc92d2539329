// An INI text held in memory with the platform's profile rules: case-insensitive sections and keys,
// the first of duplicate keys wins, comments and unknown lines kept when written back.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class IniFile {
public:
    static IniFile Parse(std::string_view text);
    // Written back with CR LF line ends.
    std::string Text() const;

    // The value as stored, trimmed of blanks (quotes are the caller's business).
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::string> Keys(std::string_view section) const;
    // The section's keys with their values (trimmed), each name once, in file order.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
    std::vector<std::string> Sections() const;
    bool HasSection(std::string_view section) const;

    void Set(std::string_view section, std::string_view key, std::string_view value);
    void DeleteKey(std::string_view section, std::string_view key);
    void DeleteSection(std::string_view section);
    // Replaces a section's keys with "key=value" lines (WritePrivateProfileSection).
    void ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

private:
    struct Line {
        std::string text;     // as read, without line end
        std::string section;  // for a section header: its name
        std::string key;      // for a key line: its name
        bool isSection = false;
        bool isKey = false;
    };
    std::vector<Line> lines_;
    // Index of the header of a section, or -1.
    long FindSection(std::string_view section) const;
    long FindKey(long sectionIndex, std::string_view key) const;
    long SectionEnd(long sectionIndex) const;
};

// ASCII case-insensitive equality, the profile's and the registry's rule for names.
bool NamesEqual(std::string_view a, std::string_view b);

// Values of the root's machine.ini (drives, volumes, names) and bench.ini (connected devices),
// re-read when the file changes.
std::string MachineSetting(std::string_view section, std::string_view key, std::string_view fallback = "");
std::vector<std::string> MachineKeys(std::string_view section);
std::string BenchSetting(std::string_view section, std::string_view key, std::string_view fallback = "");
std::vector<std::string> BenchKeys(std::string_view section);

}  // namespace plat
