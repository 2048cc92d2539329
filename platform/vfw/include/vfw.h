// Video for Windows: the parts the programs use. Each service has its own section below; the
// installable compressors and AVI files join this header as their own sections.
#pragma once
#include "windows.h"
#include "wingdi.h"

// ---------------------------------------------------------------------------------------------
// Four-character codes (shared by every section)

#ifndef mmioFOURCC
typedef DWORD FOURCC;
#define mmioFOURCC(ch0, ch1, ch2, ch3)                                                      \
    ((DWORD)(BYTE)(ch0) | ((DWORD)(BYTE)(ch1) << 8) | ((DWORD)(BYTE)(ch2) << 16) |          \
     ((DWORD)(BYTE)(ch3) << 24))
#endif

// ---------------------------------------------------------------------------------------------
// DrawDib: drawing device-independent pictures, stretched or not, on a device context

typedef HANDLE HDRAWDIB;

#define DDF_UPDATE 0x0002         // redraw the last picture drawn through the handle
#define DDF_SAME_HDC 0x0004       // hints: the context, the picture format or size are unchanged
#define DDF_SAME_DRAW 0x0008
#define DDF_DONTDRAW 0x0010       // take the picture (for a later update), draw nothing
#define DDF_ANIMATE 0x0020
#define DDF_BUFFER 0x0040
#define DDF_JUSTDRAWIT 0x0080
#define DDF_FULLSCREEN 0x0100
#define DDF_BACKGROUNDPAL 0x0200
#define DDF_NOTKEYFRAME 0x0400
#define DDF_HURRYUP 0x0800
#define DDF_HALFTONE 0x1000       // average when shrinking instead of dropping pixels
#define DDF_PREROLL DDF_DONTDRAW
#define DDF_SAME_DIB DDF_SAME_DRAW
#define DDF_SAME_SIZE DDF_SAME_DRAW

HDRAWDIB WINAPI DrawDibOpen(void);
BOOL WINAPI DrawDibClose(HDRAWDIB hdd);
// The source rectangle counts from the top-left corner of the picture whatever its row order;
// -1 for the source width or height means the whole picture, -1 for the destination width or
// height the picture's own size. Without bits they follow the header's colour table.
BOOL WINAPI DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst,
                        LPBITMAPINFOHEADER lpbi, LPVOID lpBits, int xSrc, int ySrc, int dxSrc,
                        int dySrc, UINT wFlags);
#define DrawDibUpdate(hdd, hdc, x, y) \
    DrawDibDraw(hdd, hdc, x, y, 0, 0, NULL, NULL, 0, 0, 0, 0, DDF_UPDATE)

#include "vfw_ic.h"
#include "vfw_avi.h"
