#include "media/Playee.h"

#include "shell/MessageLog.h"

namespace {
CList<Playee*, Playee*>& Registry() {
    static CList<Playee*, Playee*> registry(10);
    return registry;
}
}  // namespace

Playee::Playee(int id, ClipList* clips, CWnd* owner)
    : m_nId(id),
      m_bPlaysSelectionOnly(FALSE),
      m_nGeneration(0),
      m_counterOffset(0),
      m_pClips(clips),
      m_pOwner(owner),
      m_position(0),
      m_bPlaySelection(FALSE) {
    if (Find(id))
        LogMessage("Playee: duplicate registration\n");
    Registry().AddTail(this);
}

Playee::~Playee() {
    POSITION pos = Registry().Find(this);
    if (pos)
        Registry().RemoveAt(pos);
    else
        LogMessage("~Playee: not registered\n");
}

Playee* Playee::Find(int id) {
    for (POSITION pos = Registry().GetHeadPosition(); pos;) {
        Playee* playee = Registry().GetNext(pos);
        if (playee->m_nId == id)
            return playee;
    }
    return NULL;
}

void Playee::SetClipList(ClipList* clips) {
    m_pClips = clips;
    SetPosition(0);
}

void Playee::SetPosition(Timecode position) { m_position = position; }

void Playee::SetPlaySelection(BOOL playSelection) { m_bPlaySelection = playSelection; }

void Playee::Invalidate() {}
