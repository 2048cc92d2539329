#include "scene/MARKER.h"

IMPLEMENT_DYNAMIC(MARKER, KOBJ)
IMPLEMENT_KCLASS(MARKER, "mark")

BOOL MARKER::IsEqualData(const KOBJ& other) const {
    return m_node == static_cast<const MARKER&>(other).m_node;
}
