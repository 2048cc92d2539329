#include "media/Player.h"

#include "media/Playee.h"
#include "shell/ZandorView.h"

Player::Player(CWnd*) {}

void Player::Activate(BOOL active) {
    if (!active)
        Stop();
}

void Player::Close() {
    Stop();
    m_pPlayee = NULL;
    m_nCloses++;
}

void Player::Stop() {
    m_bPlaying = FALSE;
    m_nStops++;
}

void Player::Suspend() {
    m_bPlaying = FALSE;
    m_bSuspended = TRUE;
}

void Player::Invalidate() {
    m_bSuspended = FALSE;
    m_nInvalidates++;
}

Timecode Player::GetPosition() const { return m_pPlayee ? m_pPlayee->GetPosition() : Timecode(0); }

void Player::SetPlayee(Playee* playee) {
    CSingleLock lock(&m_sync, TRUE);
    m_pPlayee = playee;
}

void Player::SetPlayeeById(int id) { SetPlayee(Playee::Find(id)); }

void Player::SetPosition(Timecode position) {
    if (m_bSuspended || !m_pPlayee)
        return;
    if (m_bPlaying)
        Stop();
    m_pPlayee->SetPosition(position);
}

Player* GetPlayer() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pPlayer : NULL;
}
