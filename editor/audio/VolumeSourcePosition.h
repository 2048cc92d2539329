// The seeking object of a volume filter: the graph seeks the filter like a renderer, and each new
// start becomes the position the filter's next run begins at.
#pragma once
#include "media/SourcePosition.h"

class VolumeFilter;

class VolumeSourcePosition : public ASourcePosition {
public:
    VolumeSourcePosition(LPUNKNOWN outer, CCritSec* lock, VolumeFilter* filter);

    HRESULT ChangePositions(LONGLONG start, LONGLONG stop) override;

private:
    VolumeFilter* m_pFilter;
};
