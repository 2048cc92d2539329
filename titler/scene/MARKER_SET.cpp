#include "scene/MARKER_SET.h"

MARKER* MARKER_SET::Add(MARKER* marker) {
    if (!marker)
        return nullptr;
    for (const KPTR<MARKER>& shown : m_markers)
        if (shown == marker || shown->IsEqual(marker))
            return shown;
    m_markers.emplace_back(marker);
    return marker;
}

BOOL MARKER_SET::Contains(const MARKER* marker) const {
    for (const KPTR<MARKER>& shown : m_markers)
        if (shown == marker)
            return TRUE;
    return FALSE;
}
