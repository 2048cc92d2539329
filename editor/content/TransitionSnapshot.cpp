#include "content/TransitionSnapshot.h"

#include "content/TransitionAlbum.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/MovieSelectViaMouseCommand.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "views/ClipSnapshot.h"
#include "views/MovieView.h"

BEGIN_MESSAGE_MAP(TransitionSnapshot, Snapshot)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void TransitionSnapshot::ComposeFrame() {
    ScreenLayout* layout = GetScreenLayout();
    if (!m_clip || !layout)
        return;
    Settings* settings = GetSettings();
    bool large = settings && settings->GetLargeThumbnails();
    LoadTransitionFrameDib(large ? "STORYBOARD_BIG_CLIP_TRANSITION" : "STORYBOARD_SMALL_CLIP_TRANSITION");
    CRect picture(*layout->GetTransitionSnapshotStoryboardBigClipTransitionRect());
    Draw(TransitionFrameDib(), picture);
    m_nDrawnShownState = IsShownSelected();
    if (m_nDrawnShownState && m_frame.GetBits()) {
        // The band round the picture in the colour of selected clips on the video track; unselected
        // it keeps the skin's own band.
        CRect outer(*layout->GetTransitionSnapshotRect1());
        m_frame.Set(layout->GetVideoTrackColor1(), &outer, &picture);
    }
}

void TransitionSnapshot::OnPaint() {
    CPaintDC dc(this);
    if (!IsPictureValid()) {
        ComposeFrame();
        m_bPictureValid = TRUE;
    }
    if (m_frame.GetBits())
        m_frame.Draw(&dc);
}

// A transition is selected by the press itself, as a recorded step, and then dragged with the
// rest of the selection.
void TransitionSnapshot::OnLButtonDown(UINT flags, CPoint) {
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    MovieView* view = GetMovieView();
    ClipList* clips = Movie::GetCurrentClipList();
    if (m_nIndex < 0 || !m_clip || !view || !clips)
        return;
    view->SelectViaMouse(m_nIndex, flags, TRUE);
    MovieSelectViaMouseCommand(m_nIndex, flags, -1).Execute(TRUE);
    CRect start;
    GetWindowRect(&start);
    bool dragStarted = false;
    ClipSnapshot::DragMarkedClips(*clips, flags, true, start, &dragStarted);
}

void TransitionSnapshot::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
