#include "views/Album.h"

#include "media/Playee.h"

Album::Album(int playeeId) : m_clips(new ClipList) { m_playee.reset(new Playee(playeeId, m_clips, this)); }

Album::~Album() = default;

void Album::ClearSelection() {
    m_clips->ClearSelection();
    RedrawChangedSnapshots(FALSE);
}
