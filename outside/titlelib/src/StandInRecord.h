// The stand-in's title: a short text record,
//   Stand-in title 1
//   Colour=RRGGBB
//   Text=<the text, "\n" for a line break and "\\" for a backslash>
// Lines end with "\n"; unknown lines are skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct StandInRecord {
    static constexpr size_t kMaxBytes = 8192;
    static constexpr size_t kMaxText = 1000;

    std::string text;
    uint32_t colour = 0xFFFFFF;  // 0xRRGGBB

    std::string Format() const;
    // False, with the reason, for bytes that are not such a record.
    bool Parse(const uint8_t* data, size_t size, std::string* error);
};
