/*
 * Keeps the registry of playable lists and passes changes on to the player when they concern the
 * playee it holds. IsPlaying chooses the path: the player's current playee is changed under the
 * graph lock together with the player, while the others just store the new value.
 */
#include "media/Playee.h"

#include "media/Player.h"
#include "shell/MessageLog.h"

namespace {
CList<Playee*, Playee*>& Registry() {
    // Constructed on first use, so a Playee with static storage can register whatever the order of
    // initialization.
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
    // Looked up before adding, or it would find itself. A duplicate is registered all the same,
    // but Find answers with the older one.
    if (Find(id))
        LogMessage("Playee: duplicate registration\n");
    Registry().AddTail(this);
}

Playee::~Playee() {
    // The player must never be left holding a playee that is gone.
    if (Player* player = GetPlayer())
        player->ForgetPlayee(this);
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

BOOL Playee::IsPlaying() const {
    Player* player = GetPlayer();
    // Holds for a stopped player too, as long as this is its playee; GetPosition therefore asks
    // the player separately whether it is running.
    return player && player->GetPlayee() == this;
}

void Playee::SetClipList(ClipList* clips) {
    if (IsPlaying()) {
        CSingleLock lock(GetPlayer()->GetSyncObject(), TRUE);
        m_pClips = clips;
        // Otherwise the player would go on playing, and listening to, the list it was given before.
        GetPlayer()->FollowClipList();
        // SetPosition takes the same lock again, so the sync object must let its owning thread
        // lock it repeatedly.
        SetPosition(0);
    } else {
        m_pClips = clips;
        SetPosition(0);
    }
}

void Playee::SetPosition(Timecode position) {
    if (IsPlaying()) {
        Player* player = GetPlayer();
        CSingleLock lock(player->GetSyncObject(), TRUE);
        m_position = position;
        player->SetPosition(position);
    }
    m_position = position;
}

Timecode Playee::GetPosition() {
    if (IsPlaying()) {
        Player* player = GetPlayer();
        // When the player is stopped, the position stored last stands.
        if (player->IsPlaying()) {
            CSingleLock lock(player->GetSyncObject(), TRUE);
            m_position = player->GetPosition();
        }
    }
    return m_position;
}

void Playee::SetPlaySelection(BOOL playSelection) {
    if (playSelection == m_bPlaySelection)
        return;
    if (IsPlaying()) {
        Player* player = GetPlayer();
        CSingleLock lock(player->GetSyncObject(), TRUE);
        m_bPlaySelection = playSelection;
        player->Invalidate();
    } else {
        m_bPlaySelection = playSelection;
    }
}

void Playee::Invalidate() {
    if (IsPlaying())
        GetPlayer()->Invalidate();
}
