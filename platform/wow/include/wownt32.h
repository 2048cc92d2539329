// Generic thunks: a 32-bit library called from 16-bit code maps the caller's 16:16 pointers to flat
// memory and calls back into 16-bit functions. The 16-bit side is whatever registered itself with
// the platform (plat/Wow.h).
#pragma once
#include "windows.h"

#define WCB16_PASCAL 0x0
#define WCB16_CDECL 0x1
#define WCB16_MAX_CBARGS 16

#ifdef __cplusplus
extern "C" {
#endif

// Flat address of size bytes at the 16:16 address vp, or NULL when vp does not name that much
// mapped memory. The Fix form also counts the mapping as fixed until the matching Unfix.
LPVOID WINAPI WOWGetVDMPointer(DWORD vp, DWORD dwBytes, BOOL fProtectedMode);
LPVOID WINAPI WOWGetVDMPointerFix(DWORD vp, DWORD dwBytes, BOOL fProtectedMode);
VOID WINAPI WOWGetVDMPointerUnfix(DWORD vp);

// Calls the 16-bit function at vpfn16 with cbArgs bytes of arguments; its DX:AX result goes to
// pdwRetCode. FALSE when nothing is registered at vpfn16.
BOOL WINAPI WOWCallback16Ex(DWORD vpfn16, DWORD dwFlags, DWORD cbArgs, PVOID pArgs, PDWORD pdwRetCode);
DWORD WINAPI WOWCallback16(DWORD vpfn16, DWORD dwParam);

#ifdef __cplusplus
}
#endif
