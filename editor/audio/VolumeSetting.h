// One point of a volume envelope: a level (0 silence .. 1000 full, 500 the default) at a time
// inside the envelope.
#pragma once
#include <afx.h>

#include "model/Timecode.h"

class VolumeSetting {
public:
    enum { defaultLevel = 500, defaultMarker = 123456 };

    VolumeSetting() : m_nLevel(defaultLevel), m_time(0) {}
    // The marker level 123456 stands for the default level.
    VolumeSetting(int level, Timecode time)
        : m_nLevel(level == defaultMarker ? defaultLevel : level), m_time(time) {}

    static int GetDefaultLevel() { return defaultLevel; }
    int GetLevel() const { return m_nLevel; }
    void SetLevel(int level) { m_nLevel = level; }
    Timecode GetTime() const { return m_time; }
    void SetTime(Timecode time) { m_time = time; }

    bool operator==(const VolumeSetting& o) const { return m_nLevel == o.m_nLevel && m_time == o.m_time; }
    bool operator!=(const VolumeSetting& o) const { return !(*this == o); }

    // The single-point form: time first, then level.
    void Serialize(CArchive& ar);

private:
    int m_nLevel;
    Timecode m_time;
};
