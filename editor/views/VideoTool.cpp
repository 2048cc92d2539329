/*
 * Adds pictures of the clip's first and last frames to the media tool. The picture windows are
 * attached and placed when the dialog starts, and each UpdateControls gives them the loaded clip
 * or hides them.
 */
#include "views/VideoTool.h"

#include "model/Clip.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(VideoTool, MediaTool)

BEGIN_MESSAGE_MAP(VideoTool, MediaTool)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, VideoTool::OnVideoToolTip)
END_MESSAGE_MAP()

VideoTool::VideoTool(CWnd* parent) : MediaTool(IDD, parent) {}

void VideoTool::DoDataExchange(CDataExchange* dx) {
    MediaTool::DoDataExchange(dx);
    DDX_Control(dx, idLastFrame, m_lastFrame);
    DDX_Control(dx, idFirstFrame, m_firstFrame);
}

BOOL VideoTool::OnInitDialog() {
    // Loaded before the base call, which sets up controls that paint this background behind
    // themselves.
    m_background.LoadResource("TOOL_VIDEO_BGD");
    MediaTool::OnInitDialog();
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT* first = layout->GetTransitionToolControl1959Rect();
        const RECT* last = layout->GetVideoToolControl1871Rect();
        m_firstFrame.CreateSurface(*first);
        m_lastFrame.CreateSurface(*last);
        for (auto [picture, r] : {std::pair<PiconWnd*, const RECT*>{&m_firstFrame, first}, {&m_lastFrame, last}})
            picture->SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                                  SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    return TRUE;
}

void VideoTool::UpdateControls() {
    // A clip without a scene counts as none. Clearing before the base call makes the base update
    // see the empty state as well.
    if (!m_clip || !m_clip->GetScene())
        Clear();
    MediaTool::UpdateControls();
    const BOOL scene = m_clip && m_clip->GetScene();
    if (scene) {
        m_firstFrame.SetClip(m_clip, 0);
        // Frames count from 0 within the clip: a duration of 50 shows frame 49.
        m_lastFrame.SetClip(m_clip, m_clip->GetDuration() - 1);
    }
    for (PiconWnd* picture : {&m_firstFrame, &m_lastFrame})
        if (picture->GetSafeHwnd())
            picture->ShowWindow(scene ? SW_SHOW : SW_HIDE);
}

BOOL VideoTool::OnVideoToolTip(UINT, NMHDR* header, LRESULT* result) {
    // Straight to the tool base: here the set buttons show the strings of their own ids.
    *result = 0;
    return ToolTipFromControlId(header);
}
