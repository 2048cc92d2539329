/*
 * Passes each new start to the filter before the base class handles the seek, both under the lock
 * given at construction.
 */
#include "audio/VolumeSourcePosition.h"

#include "audio/VolumeFilter.h"

VolumeSourcePosition::VolumeSourcePosition(LPUNKNOWN outer, CCritSec* lock, VolumeFilter* filter)
    : ASourcePosition(nullptr, outer, lock, nullptr), m_pFilter(filter) {}

HRESULT VolumeSourcePosition::ChangePositions(LONGLONG start, LONGLONG stop) {
    CAutoLock lock(m_pLock);
    m_pFilter->SetStartPosition(start);
    return ASourcePosition::ChangePositions(start, stop);
}
