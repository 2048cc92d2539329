// RGBA: the 32-bit colour of a frame-buffer pixel, bytes blue, green, red, alpha in memory order
// (the little-endian value 0xAARRGGBB). Colours held in frame buffers are usually premultiplied.
#pragma once
#include <cstdint>

struct RGBA {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;

    static RGBA FromValue(uint32_t v) {
        return RGBA{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    }
    uint32_t Value() const {
        return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 |
               static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(alpha) << 24;
    }
    // Alpha 0 clears the colour, 255 leaves it, else c x alpha >> 8.
    void Premultiply();
    // Nothing for alpha 0 or 255, else (c x 255 + alpha / 2) / alpha.
    void Unpremultiply();
    // Alpha 0 clears the colour, else each colour byte at most the alpha.
    void ClampToAlpha();
    int IsValidPremultiplied() const;
};

extern const RGBA rgba_clear, rgba_black, rgba_white, rgba_red_75, rgba_green_75, rgba_blue_75,
    rgba_yellow_75, rgba_cyan_75, rgba_magenta_75;
