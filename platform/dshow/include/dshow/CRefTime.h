// A stream time in 100-ns units with conversions.
#pragma once
#include "strmif.h"

// Keeps a time as one 64-bit count and converts to and from milliseconds by the ratio of these
// constants, 10000.
#define MILLISECONDS (1000)
#define UNITS (10000000)
#define NANOSECONDS (1000000000)

class CRefTime {
public:
    REFERENCE_TIME m_time = 0;
    CRefTime() = default;
    // Widened before multiplying, since a 32-bit product would overflow beyond 214748 ms; 1500
    // gives 15000000.
    CRefTime(LONG msecs) : m_time(REFERENCE_TIME(msecs) * (UNITS / MILLISECONDS)) {}
    CRefTime(REFERENCE_TIME rt) : m_time(rt) {}
    operator REFERENCE_TIME() const { return m_time; }
    CRefTime& operator=(REFERENCE_TIME rt) { m_time = rt; return *this; }
    CRefTime& operator+=(const CRefTime& rt) { m_time += rt.m_time; return *this; }
    CRefTime& operator-=(const CRefTime& rt) { m_time -= rt.m_time; return *this; }
    // Division drops the remainder: 15009999 gives 1500.
    LONG Millisecs() const { return LONG(m_time / (UNITS / MILLISECONDS)); }
    LONGLONG GetUnits() const { return m_time; }
};
