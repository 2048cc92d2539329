/*
 * Records what the player shows and puts it back on undo. Capture copies the values from the
 * current playee, Serialize carries them through the archive, and Restore selects the playee by id
 * and hands them back.
 */
#include "media/PlayerState.h"

#include "media/Playee.h"
#include "media/Player.h"

void PlayerState::Capture() {
    Player* player = GetPlayer();
    Playee* playee = player ? player->GetPlayee() : NULL;
    // The fields keep their old values here; in a fresh object the id stays 0, which Restore takes
    // as nothing recorded.
    if (!playee)
        return;
    m_nPlayeeId = playee->m_nId;
    m_bPlaySelection = playee->GetPlaySelection();
    m_position = playee->GetPosition();
    m_nGeneration = playee->m_nGeneration;
}

void PlayerState::Restore() {
    if (m_nPlayeeId == 0)
        return;
    Player* player = GetPlayer();
    if (!player)
        return;
    player->Suspend();
    player->SetPlayeeById(m_nPlayeeId);
    Playee* playee = player->GetPlayee();
    if (!playee)
        return;
    playee->SetPlaySelection(m_bPlaySelection);
    playee->m_nGeneration = m_nGeneration;
    player->Invalidate();
    // The position comes last because a suspended player ignores position changes until
    // Invalidate.
    playee->SetPosition(m_position);
}

void PlayerState::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nPlayeeId) << static_cast<DWORD>(m_bPlaySelection);
        ar << m_position;
        ar << static_cast<DWORD>(m_nGeneration);
    } else {
        DWORD id, flag, generation;
        ar >> id >> flag;
        ar >> m_position;
        ar >> generation;
        m_nPlayeeId = static_cast<int>(id);
        m_bPlaySelection = static_cast<BOOL>(flag);
        m_nGeneration = static_cast<int>(generation);
    }
}

bool PlayerState::operator==(const PlayerState& other) const {
    return m_nPlayeeId == other.m_nPlayeeId && m_bPlaySelection == other.m_bPlaySelection &&
           m_position == other.m_position && m_nGeneration == other.m_nGeneration;
}
