#include "content/TransitionSnapshot.h"

#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

BEGIN_MESSAGE_MAP(TransitionSnapshot, Snapshot)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void TransitionSnapshot::OnPaint() {
    CPaintDC dc(this);
    ScreenLayout* layout = GetScreenLayout();
    if (!m_bPictureValid && m_clip && layout) {
        Settings* settings = GetSettings();
        bool large = settings && settings->GetLargeThumbnails();
        Dib frame;
        frame.LoadResource(large ? "STORYBOARD_BIG_CLIP_TRANSITION" : "STORYBOARD_SMALL_CLIP_TRANSITION");
        Draw(frame, *layout->GetTransitionSnapshotStoryboardBigClipTransitionRect());
        m_bPictureValid = TRUE;
    }
    if (m_frame.GetBits())
        m_frame.Draw(&dc);
}
