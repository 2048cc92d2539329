// Video format blocks of the media graph.
#pragma once
#include "strmif.h"
#include "wingdi.h"

typedef struct tagVIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;

#define iPALETTE_COLORS 256
#define iMASK_COLORS 3

typedef struct tag_TRUECOLORINFO {
    DWORD dwBitMasks[iMASK_COLORS];
    RGBQUAD bmiColors[iPALETTE_COLORS];
} TRUECOLORINFO;

// A header with room for a full colour table (or the three bit-field masks).
typedef struct tagVIDEOINFO {
    // The fields up to bmiHeader repeat VIDEOINFOHEADER in order and type, which lets HEADER cast
    // a pointer to either struct.
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
    union {
        RGBQUAD bmiColors[iPALETTE_COLORS];
        DWORD dwBitMasks[iMASK_COLORS];
        TRUECOLORINFO TrueColorInfo;
    };
} VIDEOINFO;
// 48 bytes before bmiHeader, 40 for it and 1036 for the union (12 of masks, 1024 of colours) make
// 1124, padded to 1128 for the 8-byte time field.
static_assert(sizeof(VIDEOINFO) == 1128, "VIDEOINFO is stored in media types as 1128 bytes");

#define HEADER(pVideoInfo) (&(((VIDEOINFOHEADER*)(pVideoInfo))->bmiHeader))
#define SIZE_PREHEADER (offsetof(VIDEOINFOHEADER, bmiHeader))
#define SIZE_VIDEOHEADER (sizeof(BITMAPINFOHEADER) + SIZE_PREHEADER)
#define BIT_MASKS_MATCH(pbmi1, pbmi2) ((pbmi1)->dwBitMasks[0] == (pbmi2)->dwBitMasks[0])
// Rounds a row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, which become 256, or
// 32 bytes.
#define WIDTHBYTES(bits) ((DWORD)(((bits) + 31) & (~31)) / 8)
#define DIBWIDTHBYTES(bi) (DWORD)WIDTHBYTES((DWORD)(bi).biWidth * (DWORD)(bi).biBitCount)
#define _DIBSIZE(bi) (DIBWIDTHBYTES(bi) * (DWORD)(bi).biHeight)
// A top-down bitmap has a negative height, which wraps in the unsigned product; multiplying by -1
// wraps it back. With 32-byte rows and height -2 the result is 64.
#define DIBSIZE(bi) ((bi).biHeight < 0 ? (-1) * (_DIBSIZE(bi)) : _DIBSIZE(bi))
