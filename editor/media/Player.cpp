#include "media/Player.h"

#include "media/Playee.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

Player::Player(CWnd*) {}

BEGIN_MESSAGE_MAP(StillView, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void StillView::OnPaint() {
    CPaintDC dc(this);
    m_picture.Draw(&dc);
}

StillView* Player::GetStillView() {
    if (!GetSafeHwnd())
        return NULL;
    if (!m_still.GetSafeHwnd()) {
        ScreenLayout* layout = GetScreenLayout();
        CRect rect = layout ? CRect(*layout->GetVideoPreviewRect()) : CRect(0, 0, 320, 240);
        if (!m_still.Create("", WS_CHILD | SS_NOTIFY, rect, this))
            return NULL;
        m_still.m_picture.CreateDIBSection(rect.Width(), rect.Height(), 24);
    }
    return &m_still;
}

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

void Player::ExecuteStop() {
    if (m_bPlaying)
        Stop();
}

void Player::Suspend() {
    m_bPlaying = FALSE;
    m_bSuspended = TRUE;
}

void Player::Invalidate() {
    m_bSuspended = FALSE;
    m_nInvalidates++;
}

Timecode Player::GetPosition() const { return m_pPlayee ? m_position : Timecode(0); }

void Player::SetPlayee(Playee* playee) {
    CSingleLock lock(&m_sync, TRUE);
    m_pPlayee = playee;
    m_position = playee ? playee->m_position : Timecode(0);
}

void Player::ForgetPlayee(Playee* playee) {
    if (!playee || playee != m_pPlayee)
        return;
    CSingleLock lock(&m_sync, TRUE);
    if (m_bPlaying)
        Stop();
    m_pPlayee = NULL;
    m_position = 0;
}

void Player::SetPlayeeById(int id) { SetPlayee(Playee::Find(id)); }

void Player::SetPosition(Timecode position) {
    if (m_bSuspended || !m_pPlayee)
        return;
    if (m_bPlaying)
        Stop();
    CSingleLock lock(&m_sync, TRUE);
    m_position = position;
    m_pPlayee->m_position = position;
}

namespace {
// Calls f(start, duration) for each selected video clip in list order.
template <class F>
void ForSelectedVideo(const ClipList* clips, F f) {
    if (!clips)
        return;
    const ClipPtrList& list = clips->GetClips();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const Clip* clip = list.GetNext(pos);
        if (clip->IsSelected() && clip->GetTrack() == 0)
            f(clip->GetStart(), clip->GetDuration());
    }
}
}  // namespace

Timecode Player::GetDuration() const {
    if (!m_pPlayee || !m_pPlayee->GetClipList())
        return 0;
    ClipList* clips = m_pPlayee->GetClipList();
    if (!m_pPlayee->GetPlaySelection() && !m_pPlayee->m_bPlaysSelectionOnly)
        return clips->GetLength();
    Timecode total = 0;
    ForSelectedVideo(clips, [&](Timecode, Timecode duration) { total = total + duration; });
    return total;
}

Timecode Player::GetSelectedPosition(Timecode position) const {
    if (!m_pPlayee || !m_pPlayee->GetPlaySelection())
        return position;
    Timecode before = 0;
    Timecode mapped = 0;
    bool found = false;
    ForSelectedVideo(m_pPlayee->GetClipList(), [&](Timecode start, Timecode duration) {
        if (found)
            return;
        if (position < start + duration) {
            mapped = before + (start < position ? position - start : Timecode(0));
            found = true;
            return;
        }
        before = before + duration;
    });
    return found ? mapped : before;
}

Timecode Player::GetUnselectedPosition(Timecode position) const {
    if (!m_pPlayee || !m_pPlayee->GetPlaySelection())
        return position;
    Timecode before = 0;
    Timecode mapped = 0;
    Timecode last = 0;
    bool found = false;
    ForSelectedVideo(m_pPlayee->GetClipList(), [&](Timecode start, Timecode duration) {
        last = start + duration;
        if (found)
            return;
        if (position < before + duration) {
            mapped = start + (position - before);
            found = true;
        }
        before = before + duration;
    });
    return found ? mapped : last;
}

Player* GetPlayer() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pPlayer : NULL;
}
