/*
 * Turns a title into its short text record and back. Format writes the fixed first line, then the
 * colour and the text, escaped so that the text stays on one line. Parse checks the size and the
 * first line, then reads the other lines into a fresh record. It replaces its own fields only when
 * everything has passed, so a failed read leaves the old title in place.
 */
#include "StandInRecord.h"

#include <cstdio>

namespace {

constexpr char kFirstLine[] = "Stand-in title 1";

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string StandInRecord::Format() const {
    char colourLine[32];
    std::snprintf(colourLine, sizeof colourLine, "Colour=%06X\n", static_cast<unsigned>(colour & 0xFFFFFF));
    std::string out = std::string(kFirstLine) + "\n" + colourLine + "Text=";
    // The cut to kMaxText comes before escaping: 1000 backslashes become 2000 bytes, still well
    // under kMaxBytes for Parse.
    for (char c : text.substr(0, kMaxText)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r' && c != '\0')
            out += c;
    }
    return out + "\n";
}

bool StandInRecord::Parse(const uint8_t* data, size_t size, std::string* error) {
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (!data || size == 0 || size > kMaxBytes)
        return fail("The title data has no possible size.");
    const std::string all(reinterpret_cast<const char*>(data), size);
    if (all.find('\0') != std::string::npos)
        return fail("The title data is not a stand-in title.");
    size_t pos = 0;
    auto nextLine = [&](std::string* line) {
        if (pos >= all.size())
            return false;
        size_t end = all.find('\n', pos);
        if (end == std::string::npos)
            end = all.size();
        *line = all.substr(pos, end - pos);
        // For a last line without "\n" this lands past the end, and the next call returns false.
        pos = end + 1;
        return true;
    };
    std::string line;
    if (!nextLine(&line) || line != kFirstLine)
        return fail("The title data is not a stand-in title.");
    StandInRecord read;
    bool sawColour = false, sawText = false;
    while (nextLine(&line)) {
        if (line.rfind("Colour=", 0) == 0) {
            const std::string hex = line.substr(7);
            if (hex.size() != 6)
                return fail("The title's colour is damaged.");
            uint32_t value = 0;
            for (char c : hex) {
                int d = HexDigit(c);
                if (d < 0)
                    return fail("The title's colour is damaged.");
                // Each digit moves the earlier ones up four bits: "80" gives 8, then 8 * 16 + 0 =
                // 128.
                value = value << 4 | static_cast<uint32_t>(d);
            }
            read.colour = value;
            // A repeated line replaces the earlier value.
            sawColour = true;
        } else if (line.rfind("Text=", 0) == 0) {
            std::string text;
            for (size_t i = 5; i < line.size(); ++i) {
                char c = line[i];
                // Carriage returns are no part of a title, escaped or not.
                if (c == '\\' && i + 1 < line.size()) {
                    // An escaped character other than "n" stands for itself, so two backslashes
                    // give one. A lone backslash at the end of the line is kept.
                    const char e = line[++i];
                    if (e == 'n')
                        text += '\n';
                    else if (e != '\r')
                        text += e;
                } else if (c != '\r') {
                    text += c;
                }
            }
            // Measured after unescaping, the same count that Format cuts to.
            if (text.size() > kMaxText)
                return fail("The title's text is too long.");
            read.text = text;
            sawText = true;
        }
    }
    if (!sawColour || !sawText)
        return fail("The title data is incomplete.");
    *this = read;
    return true;
}
