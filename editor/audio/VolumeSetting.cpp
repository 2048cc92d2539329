/*
 * Stores one envelope point as two 32-bit values; loading must take them in the order they were
 * stored.
 */
#include "audio/VolumeSetting.h"

void VolumeSetting::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_time.GetValue()) << static_cast<LONG>(m_nLevel);
    } else {
        DWORD time = 0;
        LONG level = 0;
        ar >> time >> level;
        m_time = Timecode(static_cast<int>(time));
        m_nLevel = level;
    }
}
