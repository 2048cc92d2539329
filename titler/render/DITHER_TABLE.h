// DITHER_TABLE: 50000 16-bit noise values, the same on every run, with which the four-corner
// gradient painter dithers its colours. Built on first use, kept to the end of the program.
#pragma once
#include <cstdint>

class DITHER_TABLE {
public:
    static constexpr int kCount = 50000;
    // The first value and one past the last.
    static const uint16_t* Begin();
    static const uint16_t* End();
};
