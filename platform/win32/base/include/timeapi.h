// The multimedia millisecond clock.
#pragma once
#include "windef.h"

// Declares a DWORD millisecond clock, which wraps after about 49.7 days, and its paired period
// calls.
typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

DWORD WINAPI timeGetTime(void);
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
