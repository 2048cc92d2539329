// CTime: a point in time as 32-bit seconds since 1970-01-01 00:00 UTC, the framework's stored form.
// CTimeSpan: a difference of two such times, 32-bit seconds as well.
//
// The calendar fields, GetLocalTm and Format are in the platform's local time; GetGmtTm and
// FormatGmt in UTC. Arithmetic wraps at 32 bits as the stored form does.
#pragma once
#include <cstdint>
#include <ctime>
#include "afxcore.h"
#include "afxstr.h"

class CArchive;

class CTimeSpan {
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(int64_t time) : m_timeSpan(static_cast<int32_t>(time)) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);
    CTimeSpan(const CTimeSpan& timeSpanSrc) = default;
    CTimeSpan& operator=(const CTimeSpan& timeSpanSrc) = default;

    LONG GetDays() const { return m_timeSpan / (24 * 3600); }
    LONG GetTotalHours() const { return m_timeSpan / 3600; }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    LONG GetTotalMinutes() const { return m_timeSpan / 60; }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONG GetTotalSeconds() const { return m_timeSpan; }
    int GetSeconds() const { return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60); }

    CTimeSpan operator-(CTimeSpan timeSpan) const {
        return CTimeSpan(static_cast<int64_t>(m_timeSpan) - timeSpan.m_timeSpan);
    }
    CTimeSpan operator+(CTimeSpan timeSpan) const {
        return CTimeSpan(static_cast<int64_t>(m_timeSpan) + timeSpan.m_timeSpan);
    }
    const CTimeSpan& operator+=(CTimeSpan timeSpan) { return *this = *this + timeSpan; }
    const CTimeSpan& operator-=(CTimeSpan timeSpan) { return *this = *this - timeSpan; }

    bool operator==(CTimeSpan timeSpan) const { return m_timeSpan == timeSpan.m_timeSpan; }
    bool operator!=(CTimeSpan timeSpan) const { return m_timeSpan != timeSpan.m_timeSpan; }
    bool operator<(CTimeSpan timeSpan) const { return m_timeSpan < timeSpan.m_timeSpan; }
    bool operator>(CTimeSpan timeSpan) const { return m_timeSpan > timeSpan.m_timeSpan; }
    bool operator<=(CTimeSpan timeSpan) const { return m_timeSpan <= timeSpan.m_timeSpan; }
    bool operator>=(CTimeSpan timeSpan) const { return m_timeSpan >= timeSpan.m_timeSpan; }

    // %D total days, %H hours, %M minutes and %S seconds of the day (two digits), %% a percent
    // sign; any other character after % stands for itself.
    CString Format(LPCTSTR pFormat) const;
    CString Format(UINT nFormatID) const;

    friend CArchive& AFXAPI operator<<(CArchive& ar, CTimeSpan timeSpan);
    friend CArchive& AFXAPI operator>>(CArchive& ar, CTimeSpan& rtimeSpan);

private:
    int32_t m_timeSpan;
};

class CTime {
public:
    // The current time of the platform clock (virtual time moves it).
    static CTime PASCAL GetCurrentTime();

    CTime() : m_time(0) {}
    CTime(int64_t time) : m_time(static_cast<int32_t>(time)) {}
    // Local time; nDST -1 lets the platform decide whether daylight saving applies, 0 says it
    // does not, 1 that it does. A time outside the 32-bit range gives -1.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    // A DOS date and time (local).
    CTime(WORD wDosDate, WORD wDosTime, int nDST = -1);
    // A local calendar time; a year before 1900 gives 0.
    CTime(const SYSTEMTIME& sysTime, int nDST = -1);
    // A UTC file time, taken through local time as the framework does.
    CTime(const FILETIME& fileTime, int nDST = -1);
    CTime(const CTime& timeSrc) = default;
    CTime& operator=(const CTime& timeSrc) = default;
    const CTime& operator=(int64_t t) {
        m_time = static_cast<int32_t>(t);
        return *this;
    }

    int32_t GetTime() const { return m_time; }

    // The broken-down time, into *ptm or (NULL) a buffer of the calling thread that the next call
    // reuses.
    struct tm* GetGmtTm(struct tm* ptm = NULL) const;
    struct tm* GetLocalTm(struct tm* ptm = NULL) const;
    // The local calendar time.
    BOOL GetAsSystemTime(SYSTEMTIME& timeDest) const;

    int GetYear() const;
    int GetMonth() const;      // 1 to 12
    int GetDay() const;        // 1 to 31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 Sunday to 7 Saturday

    CTimeSpan operator-(CTime time) const {
        return CTimeSpan(static_cast<int64_t>(m_time) - time.m_time);
    }
    CTime operator-(CTimeSpan timeSpan) const {
        return CTime(static_cast<int64_t>(m_time) - timeSpan.GetTotalSeconds());
    }
    CTime operator+(CTimeSpan timeSpan) const {
        return CTime(static_cast<int64_t>(m_time) + timeSpan.GetTotalSeconds());
    }
    const CTime& operator+=(CTimeSpan timeSpan) { return *this = *this + timeSpan; }
    const CTime& operator-=(CTimeSpan timeSpan) { return *this = *this - timeSpan; }

    bool operator==(const CTime& time) const { return m_time == time.m_time; }
    bool operator!=(const CTime& time) const { return m_time != time.m_time; }
    bool operator<(const CTime& time) const { return m_time < time.m_time; }
    bool operator>(const CTime& time) const { return m_time > time.m_time; }
    bool operator<=(const CTime& time) const { return m_time <= time.m_time; }
    bool operator>=(const CTime& time) const { return m_time >= time.m_time; }

    // The runtime library's strftime codes (%a %A %b %B %c %d %H %I %j %m %M %p %S %U %w %W %x
    // %X %y %Y %z %Z %%, with # for the long forms and no leading zeros), English names; an
    // unknown code writes nothing. A result of 128 characters or more gives an empty string.
    CString Format(LPCTSTR pFormat) const;
    CString FormatGmt(LPCTSTR pFormat) const;
    CString Format(UINT nFormatID) const;
    CString FormatGmt(UINT nFormatID) const;

    // The stored form: the 32-bit value, little-endian.
    friend CArchive& AFXAPI operator<<(CArchive& ar, CTime time);
    friend CArchive& AFXAPI operator>>(CArchive& ar, CTime& rtime);

protected:
    int32_t m_time;
};
