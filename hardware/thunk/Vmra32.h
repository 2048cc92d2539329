// The exports of the thunk library, as the 16-bit capture driver calls them through the generic
// thunks. Arguments and results are 32-bit; 16:16 addresses arrive as DWORDs.
#pragma once
#include "windows.h"

#define VMRA32_API __attribute__((visibility("default")))

extern "C" {
// The box and the detector: command codes 0..33 (unknown codes give 0).
VMRA32_API int Vmra32KestorCommand(int code, int a, int b, int c);
// Effects: codes 0..8.
VMRA32_API int Vmra32KestorEffect(int code, int a, int b, int c, int d);
// Pictures; flag non-zero reads luminance only.
VMRA32_API int Vmra32ReadBitmap(BITMAPINFO* info, unsigned char* bits, int scale, int flag);
VMRA32_API int Vmra32ReadBitmap16(DWORD header16, DWORD bits16, int scale, int flag);
VMRA32_API int Vmra32WriteBitmap16(DWORD header16, DWORD bits16, int scale);
VMRA32_API int Vmra32WriteAlpha16(DWORD header16, DWORD bits16, int scale);
}
