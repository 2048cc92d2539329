#include "scene/MA_MARKED.h"

IMPLEMENT_DYNAMIC(MA_MARKED, MARKER)
IMPLEMENT_KCLASS(MA_MARKED, "mmrk")

BOOL MA_MARKED::IsEqualData(const KOBJ& other) const {
    return MARKER::IsEqualData(other) && m_layer == static_cast<const MA_MARKED&>(other).m_layer;
}
