// RGBA: the 32-bit colour of a frame-buffer pixel, bytes blue, green, red, alpha in memory order
// (the little-endian value 0xAARRGGBB). Colours held in frame buffers are usually premultiplied.
#pragma once
#include <cstdint>

class CArchive;
class HARDWARE;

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

    // The platform's colour reference 0x00BBGGRR; alpha is dropped, and set to 255 on the way in.
    uint32_t GetRGB() const { return static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(green) << 8 | red; }
    void SetRGB(uint32_t colour);
    int IsLight() const { return blue + green + red > 382; }
    // Every byte, alpha too, to the integer part of f x c + 0.5.
    void Scale(double f);
    // This premultiplied colour in front of the other, into this.
    void Over(RGBA other);
    void Serialize(CArchive& ar);

    // Luma plus chroma amplitude, through the output gamma when one is in force.
    double GetPeakLevel() const;
    // Prepares the table for the current board; green up to 204 is always legal.
    int IsVideoLegal() const;
    // Raises the smallest colour byte until the peak level is within the legal limit.
    void MakeVideoLegal();
    static void PrepareLegalTable(HARDWARE* hardware);
    // The limit in percent (0 until a PAL or NTSC standard was prepared).
    static int LegalLimit();
};

extern const RGBA rgba_clear, rgba_black, rgba_white, rgba_grey, rgba_light_grey, rgba_dark_grey,
    rgba_red, rgba_green, rgba_blue, rgba_yellow, rgba_cyan, rgba_magenta, rgba_red_75, rgba_green_75, rgba_blue_75,
    rgba_yellow_75, rgba_cyan_75, rgba_magenta_75;

// Rows of the 4:2:2 video format with alpha (pixel 2k: 0, Y, Cb, A; 2k+1: 0, Y, Cr, A) to and from
// RGBA pixels, n / 2 pairs; an odd last pixel is left alone.
void yuva_row_to_bgra(const uint8_t* source, uint8_t* destination, int n);
void bgra_row_to_yuva(const uint8_t* source, uint8_t* destination, int n);
void init_yuv_tables();
