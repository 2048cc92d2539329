// HSVA: hue, saturation and value in 1024 steps with an 8-bit alpha, computed from packed colours
// with integer tables; and the second hue/saturation/value, computed through video YCbCr, that
// the colour controls and the hsl form use. Packed YCbCr: byte 0 alpha, 1 Y, 2 U, 3 V (U and V
// signed).
#pragma once
#include <cstdint>

class KCOLOR;

struct HSVA {
    // A full turn is 1024: 0 red, 341 green, 682 blue.
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
    int32_t alpha = 255;

    bool operator==(const HSVA& other) const = default;

    // Alpha from the top byte; a black colour leaves hue and saturation, a grey one the hue.
    void FromRgba(uint32_t packed);
    // The packed colour; a grey keeps the record's alpha, any other colour is opaque.
    uint32_t ToRgba() const;
    // Each capped at 1024.
    void Set(int h, int s, int v, int a);
    // The stored values of an hsv colour, else the colour's packed value.
    void FromColor(const KCOLOR& colour);

    // In the user's units: degrees, and percent.
    double GetHueDegrees() const { return hue * 360.0 / 1024; }
    double GetSaturationPercent() const { return saturation * 100.0 / 1024; }
    double GetValuePercent() const { return value * 100.0 / 1024; }
    double GetAlphaPercent() const { return alpha * 100.0 / 255; }
};

// The tables, by their rule (integer divisions truncate towards zero).
namespace colour_tables {
int From1024(int i);     // 0..1024 -> 0..255
int To1024(int i);       // 0..255 -> 0..1024
int LumaFrom8(int i);    // 0..255 -> 16..235
int ChromaFrom8(int i);  // 0..255 -> -112..+112 (128 is 0)
int EightFromLuma(int y);
int EightFromChroma(int c);  // chroma -128..127 -> -128..127
int Cosine(int degrees);     // 0..360, x 1024, rounded
int Sine(int degrees);
}  // namespace colour_tables

void YuvToHsv(uint32_t yuv, HSVA& hsva);
uint32_t HsvToYuv(const HSVA& hsva);
void RgbToHsvThroughYuv(uint32_t rgba, HSVA& hsva);
uint32_t HsvToRgbThroughYuv(const HSVA& hsva);
