// Conversions of single packed colours between RGBA, limited-range YCbCr (byte 0 alpha, 1 Y,
// 2 Cb, 3 Cr, chroma signed) and the older output board's YUV (alpha, Y 63..223, U, V within
// +-80), in 13-bit fixed point. Each conversion remembers its last answer (UI thread only).
#pragma once
#include <cstdint>

uint32_t RgbToYcbcr(uint32_t rgba);
// legal, when given, is 0 when a channel fell more than one step outside 0..255.
uint32_t YcbcrToRgb(uint32_t ycbcr, int* legal = nullptr);
int YcbcrToRgbChecked(uint32_t ycbcr);
uint32_t BoardYuvToRgb(uint32_t yuv);
uint32_t YcbcrToBoardYuv(uint32_t ycbcr);
uint32_t BoardYuvToYcbcr(uint32_t yuv);

// The colour-bar constants in YCbCr form.
extern const uint32_t ycbcr_yellow_bar, ycbcr_cyan_bar, ycbcr_green_bar, ycbcr_magenta_bar,
    ycbcr_red_bar, ycbcr_blue_bar;
