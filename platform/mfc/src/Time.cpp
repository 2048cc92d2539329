// CTime and CTimeSpan: conversions through the platform's local time, the runtime library's
// strftime codes, and the 32-bit stored forms.
#include <time.h>

#include <cstring>
#include <string>

#include "afx.h"
#include "w32kernel.h"

namespace {

constexpr int64_t kFileTimeEpoch = 116444736000000000LL;  // 1601 to 1970 in 100 ns units
// Because the terminator counts, the longest text FormatTime returns has 127 characters.
constexpr size_t kMaxTimeText = 128;  // the framework's buffer, terminator included

// Indexed by tm_wday, where Sunday is 0. The abbreviated codes take the first three letters of
// these names.
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

// A time_t value of the 32-bit range, or -1 (the framework's invalid time) outside it.
int64_t Clamp32(int64_t t) { return t < INT32_MIN || t > INT32_MAX ? -1 : t; }

// printf's %0*d: the sign counts towards the width.
void AppendNumber(std::string& out, int value, int width, bool bNoLeadingZeros) {
    // Widened to 64 bits before negation, because the negative of INT_MIN does not fit an int.
    std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
    if (value < 0)
        out += '-';
    // With width 3, the value 5 becomes "005" and -5 becomes "-05". A number wider than the field
    // is written in full.
    int pad = width - static_cast<int>(digits.size()) - (value < 0 ? 1 : 0);
    if (!bNoLeadingZeros && pad > 0)
        out.append(pad, '0');
    out += digits;
}

void FormatTm(std::string& out, const char* pFormat, const tm& t, const char* pszZone);

void FormatCode(std::string& out, char code, bool bAlt, const tm& t, const char* pszZone) {
    // Both midnight (0) and noon (12) read as 12 on the twelve-hour clock, while 13 becomes 1.
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    switch (code) {
    case 'a': out.append(kDayNames[t.tm_wday], 3); break;
    case 'A': out += kDayNames[t.tm_wday]; break;
    case 'b': out.append(kMonthNames[t.tm_mon], 3); break;
    case 'B': out += kMonthNames[t.tm_mon]; break;
    case 'c':
        // This recursion ends after one level, because the nested formats contain none of the
        // codes c, x and X.
        FormatTm(out, bAlt ? "%A, %B %#d, %Y, %H:%M:%S" : "%m/%d/%y %H:%M:%S", t, pszZone);
        break;
    case 'd': AppendNumber(out, t.tm_mday, 2, bAlt); break;
    case 'H': AppendNumber(out, t.tm_hour, 2, bAlt); break;
    case 'I': AppendNumber(out, hour12, 2, bAlt); break;
    case 'j': AppendNumber(out, t.tm_yday + 1, 3, bAlt); break;
    case 'm': AppendNumber(out, t.tm_mon + 1, 2, bAlt); break;
    case 'M': AppendNumber(out, t.tm_min, 2, bAlt); break;
    case 'p': out += t.tm_hour < 12 ? "AM" : "PM"; break;
    case 'S': AppendNumber(out, t.tm_sec, 2, bAlt); break;
    // Weeks start on Sunday, and the days before the first Sunday are week 0. If January 1 is a
    // Wednesday, it gives (0 + 7 - 3) / 7 = 0, and Sunday the 5th gives (4 + 7 - 0) / 7 = 1.
    case 'U': AppendNumber(out, (t.tm_yday + 7 - t.tm_wday) / 7, 2, bAlt); break;
    case 'w': AppendNumber(out, t.tm_wday, 1, bAlt); break;
    // The same count with weeks starting on Monday: (tm_wday + 6) % 7 turns Monday into 0 and
    // Sunday into 6. In that same year Sunday the 5th gives (4 + 7 - 6) / 7 = 0 and Monday the 6th
    // gives (5 + 7 - 0) / 7 = 1.
    case 'W': AppendNumber(out, (t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, bAlt); break;
    case 'x': FormatTm(out, bAlt ? "%A, %B %#d, %Y" : "%m/%d/%y", t, pszZone); break;
    case 'X': FormatTm(out, "%H:%M:%S", t, pszZone); break;
    case 'y': AppendNumber(out, (t.tm_year + 1900) % 100, 2, bAlt); break;
    case 'Y': AppendNumber(out, t.tm_year + 1900, 4, bAlt); break;
    case 'z':
    case 'Z': out += pszZone ? pszZone : ""; break;
    case '%': out += '%'; break;
    default: break;  // unknown codes write nothing
    }
}

void FormatTm(std::string& out, const char* pFormat, const tm& t, const char* pszZone) {
    for (const char* p = pFormat; *p; p++) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // A format that ends in "%" or "%#" stops here, and the incomplete code writes nothing.
        if (!*++p)
            break;
        // The # flag drops leading zeros from numbers and selects the long forms of c and x. Codes
        // that write names ignore it.
        bool bAlt = *p == '#';
        if (bAlt && !*++p)
            break;
        FormatCode(out, *p, bAlt, t, pszZone);
    }
}

CString FormatTime(LPCTSTR pFormat, const tm* pTm, const char* pszZone) {
    if (!pFormat || !pTm)
        return CString();
    std::string text;
    FormatTm(text, pFormat, *pTm, pszZone);
    // Text that is too long gives an empty string, not a shortened one.
    if (text.size() >= kMaxTimeText)
        return CString();
    return CString(text.data(), static_cast<int>(text.size()));
}

CString LoadFormat(UINT nFormatID) {
    CString format;
    format.LoadString(nFormatID);
    return format;
}

}  // namespace

// ---- CTimeSpan ----------------------------------------------------------------------------------

CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan(static_cast<int32_t>(
          nSecs + 60 * (nMins + 60 * (nHours + 24 * static_cast<int64_t>(lDays))))) {}

// Knows only D, H, M and S; after a % any other character is written as itself, so "%%" gives "%".
// Days are not padded, and the length limit of FormatTime does not apply. A null format gives an
// empty string.
CString CTimeSpan::Format(LPCTSTR pFormat) const {
    std::string text;
    for (const char* p = pFormat ? pFormat : ""; *p; p++) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        if (!*++p)
            break;  // a lone % at the end
        switch (*p) {
        case 'D': AppendNumber(text, GetDays(), 1, false); break;
        case 'H': AppendNumber(text, GetHours(), 2, false); break;
        case 'M': AppendNumber(text, GetMinutes(), 2, false); break;
        case 'S': AppendNumber(text, GetSeconds(), 2, false); break;
        default: text += *p; break;
        }
    }
    return CString(text.data(), static_cast<int>(text.size()));
}

CString CTimeSpan::Format(UINT nFormatID) const { return Format(LoadFormat(nFormatID)); }

CArchive& AFXAPI operator<<(CArchive& ar, CTimeSpan timeSpan) {
    return ar << static_cast<DWORD>(timeSpan.m_timeSpan);
}

CArchive& AFXAPI operator>>(CArchive& ar, CTimeSpan& rtimeSpan) {
    DWORD dw;
    ar >> dw;
    // The cast back to a signed type restores negative spans: -1 is stored as 0xFFFFFFFF and read
    // back as -1.
    rtimeSpan.m_timeSpan = static_cast<int32_t>(dw);
    return ar;
}

// ---- CTime --------------------------------------------------------------------------------------

CTime PASCAL CTime::GetCurrentTime() {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                         ft.dwLowDateTime);
    int64_t units = ticks - kFileTimeEpoch;
    // Integer division truncates toward zero, so times before 1970 need one second less to round
    // down: -1 unit gives 0 - 1 = -1.
    int64_t seconds = units / 10000000 - (units % 10000000 < 0 ? 1 : 0);
    return CTime(seconds);
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    tm atm{};
    atm.tm_sec = nSec;
    atm.tm_min = nMin;
    atm.tm_hour = nHour;
    atm.tm_mday = nDay;
    atm.tm_mon = nMonth - 1;
    atm.tm_year = nYear - 1900;
    atm.tm_isdst = nDST;
    // The fields are taken as local time, and mktime carries those out of range, so January 32
    // becomes February 1. A negative nDST lets mktime decide whether daylight time applies.
    // Failure yields -1, the same value Clamp32 gives for dates that do not fit 32 bits.
    time_t t = mktime(&atm);
    m_time = static_cast<int32_t>(Clamp32(static_cast<int64_t>(t)));
}

// Unpacks the DOS bit fields: date 0x5A21 is year 45 + 1980 = 2025, month 1, day 1, and time
// 0x6005 is 12:00 and 5 * 2 = 10 seconds. Seconds are stored in steps of two, so odd ones cannot
// occur.
CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
    : CTime((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0x0F, wDosDate & 0x1F, wDosTime >> 11,
            (wDosTime >> 5) & 0x3F, (wDosTime & 0x1F) * 2, nDST) {}

// A year before 1900 leaves the value 0, not the invalid time -1. Milliseconds are dropped.
CTime::CTime(const SYSTEMTIME& sysTime, int nDST) : m_time(0) {
    if (sysTime.wYear < 1900)
        return;
    *this = CTime(sysTime.wYear, sysTime.wMonth, sysTime.wDay, sysTime.wHour, sysTime.wMinute,
                  sysTime.wSecond, nDST);
}

// The file time is UTC while the SYSTEMTIME constructor expects local fields, hence the conversion
// to local time first. If either call fails the value stays 0.
CTime::CTime(const FILETIME& fileTime, int nDST) : m_time(0) {
    FILETIME localTime;
    SYSTEMTIME sysTime;
    if (!::FileTimeToLocalFileTime(&fileTime, &localTime) ||
        !::FileTimeToSystemTime(&localTime, &sysTime))
        return;
    *this = CTime(sysTime, nDST);
}

// Without a caller's buffer the result lies in a buffer of the calling thread, which its next such
// call overwrites. GetLocalTm works the same way with a buffer of its own.
struct tm* CTime::GetGmtTm(struct tm* ptm) const {
    static thread_local tm t_tm;
    time_t t = m_time;
    tm* pResult = ptm ? ptm : &t_tm;
    return gmtime_r(&t, pResult) ? pResult : NULL;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
    static thread_local tm t_tm;
    time_t t = m_time;
    tm* pResult = ptm ? ptm : &t_tm;
    return localtime_r(&t, pResult) ? pResult : NULL;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& timeDest) const {
    tm t;
    if (!GetLocalTm(&t))
        return FALSE;
    timeDest.wYear = static_cast<WORD>(t.tm_year + 1900);
    timeDest.wMonth = static_cast<WORD>(t.tm_mon + 1);
    // Sunday is 0 here, whereas GetDayOfWeek counts from 1.
    timeDest.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    timeDest.wDay = static_cast<WORD>(t.tm_mday);
    timeDest.wHour = static_cast<WORD>(t.tm_hour);
    timeDest.wMinute = static_cast<WORD>(t.tm_min);
    timeDest.wSecond = static_cast<WORD>(t.tm_sec);
    timeDest.wMilliseconds = 0;
    return TRUE;
}

// Like the getters below, converts afresh on each call and returns 0 if the conversion fails. For
// hours, minutes and seconds that 0 is also a valid value.
int CTime::GetYear() const {
    tm t;
    return GetLocalTm(&t) ? t.tm_year + 1900 : 0;
}
int CTime::GetMonth() const {
    tm t;
    return GetLocalTm(&t) ? t.tm_mon + 1 : 0;
}
int CTime::GetDay() const {
    tm t;
    return GetLocalTm(&t) ? t.tm_mday : 0;
}
int CTime::GetHour() const {
    tm t;
    return GetLocalTm(&t) ? t.tm_hour : 0;
}
int CTime::GetMinute() const {
    tm t;
    return GetLocalTm(&t) ? t.tm_min : 0;
}
int CTime::GetSecond() const {
    tm t;
    return GetLocalTm(&t) ? t.tm_sec : 0;
}
int CTime::GetDayOfWeek() const {
    tm t;
    return GetLocalTm(&t) ? t.tm_wday + 1 : 0;
}

CString CTime::Format(LPCTSTR pFormat) const {
    tm t;
    tm* pTm = GetLocalTm(&t);
    // A failed conversion passes a null pTm, for which FormatTime returns an empty string.
    return FormatTime(pFormat, pTm, pTm ? pTm->tm_zone : NULL);
}

// The zone named in UTC text is the local standard zone, as the runtime library names it.
CString CTime::FormatGmt(LPCTSTR pFormat) const {
    // Loads the zone names into tzname first, because gmtime_r is not required to do so.
    tzset();
    tm t;
    return FormatTime(pFormat, GetGmtTm(&t), tzname[0]);
}

CString CTime::Format(UINT nFormatID) const { return Format(LoadFormat(nFormatID)); }
CString CTime::FormatGmt(UINT nFormatID) const { return FormatGmt(LoadFormat(nFormatID)); }

CArchive& AFXAPI operator<<(CArchive& ar, CTime time) {
    return ar << static_cast<DWORD>(time.m_time);
}

CArchive& AFXAPI operator>>(CArchive& ar, CTime& rtime) {
    DWORD dw;
    ar >> dw;
    // The signed cast brings the invalid time -1 back from its stored form 0xFFFFFFFF.
    rtime.m_time = static_cast<int32_t>(dw);
    return ar;
}
