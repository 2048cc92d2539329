// The tick counts, sleeping, and calendar time in the platform's records.
#include <time.h>

#include "plat/Clock.h"
#include "timeapi.h"
#include "w32kernel.h"

using plat::Clock;

namespace {

constexpr int64_t kEpochDifferenceUs = 11644473600LL * 1000000LL;  // 1601 to 1970

// A FILETIME counts ticks of 100 ns, so dividing by 10 gives microseconds and drops a remaining
// fraction. For example, 116444736000000010 ticks become 11644473600000001 microseconds since
// 1601, which is Unix time 1.
int64_t FileTimeToUnixUs(const FILETIME* ft) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    int64_t ticks = (static_cast<int64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    return ticks / 10 - kEpochDifferenceUs;
}

void UnixUsToFileTime(int64_t us, FILETIME* ft) {
    uint64_t ticks = static_cast<uint64_t>(us + kEpochDifferenceUs) * 10;
    ft->dwLowDateTime = static_cast<DWORD>(ticks);
    ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
// from 1. Both number the week days from Sunday as 0.
void TmToSystemTime(const tm& t, int ms, SYSTEMTIME* st) {
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms);
}

// Rounds towards minus infinity, where plain division rounds towards zero. FloorDiv(-1, 1000000)
// is 0 - 1 = -1, so a moment just before 1970 falls in the second before it. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Seconds between local time and UTC at the given moment.
int64_t LocalOffsetSeconds(int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

}  // namespace

// The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days. Intervals come
// out right across the wrap when taken by unsigned subtraction.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(Clock::NowMs()); }
DWORD WINAPI timeGetTime(void) { return static_cast<DWORD>(Clock::NowMs()); }
MMRESULT WINAPI timeBeginPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT WINAPI timeEndPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }

void WINAPI Sleep(DWORD ms) {
    // INFINITE is the largest DWORD and would otherwise be a finite sleep of about 49.7 days; the
    // loop never returns.
    if (ms == INFINITE) {
        for (;;)
            Clock::SleepMs(1000000);
    }
    Clock::SleepMs(ms);
}

// The alertable flag is ignored, and the result is always 0, the answer for a sleep that ran its
// full time.
DWORD WINAPI SleepEx(DWORD ms, BOOL) {
    Sleep(ms);
    return 0;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count)
        return FALSE;
    // The counter is in microseconds and must stay in step with the 1000000 that
    // QueryPerformanceFrequency reports: a difference of 2500 counts is 2.5 ms.
    count->QuadPart = static_cast<LONGLONG>(Clock::NowUs());
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000;
    return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) { UnixUsToFileTime(Clock::WallUs(), ft); }

void WINAPI GetSystemTime(LPSYSTEMTIME st) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

// The shift to local time happens on the FILETIME, and FileTimeToSystemTime then splits it without
// applying a zone, so the offset is counted once.
void WINAPI GetLocalTime(LPSYSTEMTIME st) {
    FILETIME ft, local;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToLocalFileTime(&ft, &local);
    FileTimeToSystemTime(&local, st);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    // A set top bit would make the signed tick count in FileTimeToUnixUs negative, so such times
    // are refused.
    if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t us = FileTimeToUnixUs(ft);
    int64_t seconds = FloorDiv(us, 1000000);
    // Flooring the seconds keeps this between 0 and 999. With us = -1, seconds is -1 and the
    // remainder 999999 gives 999 ms.
    int ms = static_cast<int>((us - seconds * 1000000) / 1000);
    time_t t = static_cast<time_t>(seconds);
    tm utc{};
    if (!gmtime_r(&t, &utc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TmToSystemTime(utc, ms, st);
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    // wDayOfWeek is neither checked nor used. The lower year limit keeps the resulting tick count
    // from going below zero.
    if (!st || !ft || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999 ||
        st->wYear < 1601 || st->wYear > 30827) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    // timegm would quietly turn 30 February into a day in March, so the day is checked against its
    // own month first.
    if (st->wDay > days[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1 : 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    tm t{};
    t.tm_year = st->wYear - 1900;
    t.tm_mon = st->wMonth - 1;
    t.tm_mday = st->wDay;
    t.tm_hour = st->wHour;
    t.tm_min = st->wMinute;
    t.tm_sec = st->wSecond;
    int64_t seconds = static_cast<int64_t>(timegm(&t));
    UnixUsToFileTime(seconds * 1000000 + st->wMilliseconds * 1000, ft);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
    if (!ft || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t us = FileTimeToUnixUs(ft);
    UnixUsToFileTime(us + LocalOffsetSeconds(FloorDiv(us, 1000000)) * 1000000, local);
    return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
    if (!ft || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t us = FileTimeToUnixUs(local);
    UnixUsToFileTime(us - LocalOffsetSeconds(FloorDiv(us, 1000000)) * 1000000, ft);
    return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
    // Joining the halves into unsigned 64-bit numbers lets the high word decide before the low
    // one.
    uint64_t x = (static_cast<uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
    uint64_t y = (static_cast<uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
    return x < y ? -1 : x > y ? 1 : 0;
}
