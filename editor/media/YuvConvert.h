// Fixed-point colour conversion between 8-bit RGB and 8-bit YUV (BT.601, luma 16..235, chroma around
// 128). Every product comes from a table of 16.16 values, so no pixel needs a multiplication.
//
// The hardware library and the codec compile the same source into libraries of their own; each copy
// lives in its own inline namespace (KAVLO_YUV_NS), so a program holding two copies keeps them apart.
//
// RGB pixels are stored blue, green, red (then alpha when there is one); 3-byte YUV pixels Y, U, V.
#pragma once

#include <cstdint>

#ifndef KAVLO_YUV_NS
#define KAVLO_YUV_NS yuv_editor
#endif

inline namespace KAVLO_YUV_NS {

struct YuvTables {
    int32_t y[256];         // (i - 16) x 1.164
    int32_t vToR[256];      // (i - 128) x 1.596
    int32_t vToG[256];      // (i - 128) x -0.813
    int32_t uToG[256];      // (i - 128) x -0.392
    int32_t uToB[256];      // (i - 128) x 2.017
    int32_t rToY[256];      // i x 0.257
    int32_t gToY[256];      // i x 0.504
    int32_t bToY[256];      // i x 0.098
    int32_t rToU[256];      // i x -0.148
    int32_t gToU[256];      // i x -0.291
    int32_t bToU[256];      // i x 0.439
    int32_t rToV[256];      // i x 0.439
    int32_t gToV[256];      // i x -0.368
    int32_t bToV[256];      // i x -0.071
    int32_t yLimited[256];  // y limited to 0..0xFF0000, for grey pictures
};

// Built once, before any code of the program runs.
const YuvTables& GetYuvTables();

void YuvToRgbRow(const uint8_t* yuv, uint8_t* rgb, int count);
// map: 256 bytes applied to each luma value (a gamma table, or the identity).
void RgbToYuvRow(const uint8_t* rgb, uint8_t* yuv, int count, const uint8_t* map);

// Planar rows. uv holds one U byte then one V byte per pixel pair, (width + 1) / 2 pairs (a lone
// last pixel forms a pair of its own); null for grey. With an alpha row the RGB side has four bytes a
// pixel.
void Yuv422ToRgbRow(const uint8_t* y, const uint8_t* uv, const uint8_t* alpha, uint8_t* out, int width);
void GreyToRgbRow(const uint8_t* y, const uint8_t* alpha, uint8_t* out, int width);
void RgbToYuv422Row(uint8_t* y, uint8_t* uv, uint8_t* alpha, const uint8_t* in, int width);
void RgbToYRow(uint8_t* y, uint8_t* alpha, const uint8_t* in, int width);

void RgbToYuvPixel(int r, int g, int b, uint8_t* outY, uint8_t* outU, uint8_t* outV);
void YuvToRgbPixel(int y, int u, int v, uint8_t* outR, uint8_t* outG, uint8_t* outB);

}  // inline namespace KAVLO_YUV_NS
