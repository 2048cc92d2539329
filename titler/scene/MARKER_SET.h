// MARKER_SET: the markers a graphic view shows. So far the least form the nodes need: adding a
// marker answers the equal one the set already shows, so that an unchanged marker is kept (and not
// drawn again), or the new one, now shown.
#pragma once
#include <vector>

#include "lang/KPTR.h"
#include "scene/MARKER.h"

class MARKER_SET {
public:
    MARKER* Add(MARKER* marker);
    BOOL Contains(const MARKER* marker) const;
    int Count() const { return static_cast<int>(m_markers.size()); }
    void RemoveAll() { m_markers.clear(); }

private:
    std::vector<KPTR<MARKER>> m_markers;
};
