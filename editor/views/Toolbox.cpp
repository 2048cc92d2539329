/*
 * Keeps one child dialog per kind of tool, made at its first request, and shows at most one of
 * them in a panel that slides up and down. Selecting stores an index and marks its button; the
 * index is then turned into a tool, the old tool is hidden, the new one shown, and the main view
 * told to show the toolbox. For the media index the tool depends on the clip at the player time,
 * so selecting and refreshing compare it with the tool on show, except during a trim. Create must
 * run first, because the tools and the button row take this window as parent.
 */
#include "views/Toolbox.h"

#include "audio/AudioTool.h"
#include "audio/CdTool.h"
#include "audio/VoiceoverRecorderTool.h"
#include "audio/VolumeChangerTool.h"
#include "capture/FrameGrabberTool.h"
#include "content/Library.h"
#include "content/MusicGeneratorTool.h"
#include "content/TransitionTool.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/GraphicTool.h"
#include "views/MediaTool.h"
#include "views/Timeline.h"
#include "views/ToolboxButtons.h"
#include "views/TrimmerTool.h"
#include "views/VideoTool.h"

namespace {

enum { idButtonsTemplate = 1007 };

// Without a screen layout the rectangle is empty; its height of 0 makes either slide in Animate
// end after its first frame.
CRect ToolboxRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetToolboxRect()) : CRect(0, 0, 0, 0);
}

// Makes a tool on first request, always with the toolbox as parent: the trimming kinds through
// the trimmer tool's creation, which registers their playee, the others as plain dialogs.
template <class T>
T* Make(T*& tool, int create, CWnd* parent) {
    // The tool is taken by reference, so the caller's member is filled before the window is
    // created, and a request for the same tool during creation gets this object, not a second one.
    // With create 0 a tool not made yet gives null.
    if (!tool && create) {
        tool = new T(parent);
        tool->Create(T::IDD, parent);
    }
    return tool;
}

}  // namespace

IMPLEMENT_DYNAMIC(Toolbox, ToolTipDlg)

BEGIN_MESSAGE_MAP(Toolbox, ToolTipDlg)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

Toolbox::Toolbox(CWnd* parent)
    : ToolTipDlg(1008, parent),
      m_pButtons(NULL),
      m_bOpenedBefore(0),
      m_nSelectedIndex(0),
      m_pCurrentTool(NULL),
      m_nCurrentAssetType(0),
      m_pVideoTool(NULL),
      m_pGraphicTool(NULL),
      m_pTransitionTool(NULL),
      m_pAudioTool(NULL),
      m_pVolumeChangerTool(NULL),
      m_pVoiceoverRecorderTool(NULL),
      m_pMusicGeneratorTool(NULL),
      m_pCdTool(NULL),
      m_pFrameGrabberTool(NULL) {}

// The toolbox owns its button row and tools. The current tool is only a second pointer to one of
// them, so it is cleared, not deleted.
Toolbox::~Toolbox() {
    m_pCurrentTool = NULL;
    delete m_pButtons;
    delete m_pVideoTool;
    delete m_pGraphicTool;
    delete m_pTransitionTool;
    delete m_pAudioTool;
    delete m_pVolumeChangerTool;
    delete m_pVoiceoverRecorderTool;
    delete m_pMusicGeneratorTool;
    delete m_pCdTool;
    delete m_pFrameGrabberTool;
}

BOOL Toolbox::Create(UINT templateId, CWnd* parent) {
    if (!ToolTipDlg::Create(templateId, parent)) {
        LogMessage("Toolbox::Create failed\n");
        return 0;
    }
    CRect r = ToolboxRect();
    SetWindowPos(NULL, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    ShowWindow(SW_HIDE);
    m_pButtons = new ToolboxButtons(this);
    m_pButtons->Create(idButtonsTemplate, this);
    return 1;
}

BOOL Toolbox::OnInitDialog() {
    ToolTipDlg::OnInitDialog();
    SetWindowText("Toolbox");
    return TRUE;
}

VideoTool* Toolbox::GetVideoTool(int create) { return Make(m_pVideoTool, create, this); }
GraphicTool* Toolbox::GetGraphicTool(int create) { return Make(m_pGraphicTool, create, this); }
TransitionTool* Toolbox::GetTransitionTool(int create) { return Make(m_pTransitionTool, create, this); }
AudioTool* Toolbox::GetAudioTool(int create) { return Make(m_pAudioTool, create, this); }
CdTool* Toolbox::GetCdTool(int create) { return Make(m_pCdTool, create, this); }
VolumeChangerTool* Toolbox::GetVolumeChangerTool(int create) { return Make(m_pVolumeChangerTool, create, this); }
VoiceoverRecorderTool* Toolbox::GetVoiceoverRecorderTool(int create) {
    return Make(m_pVoiceoverRecorderTool, create, this);
}
MusicGeneratorTool* Toolbox::GetMusicGeneratorTool(int create) { return Make(m_pMusicGeneratorTool, create, this); }
FrameGrabberTool* Toolbox::GetFrameGrabberTool(int create) { return Make(m_pFrameGrabberTool, create, this); }

// The asset type is stored even when create is 0 and no tool comes back. Without a movie, clip
// list or matching clip the type becomes 2, which takes the default branch to the video tool, as
// does any type not listed.
Tool* Toolbox::GetMediaToolForClip(int create) {
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = movie ? movie->GetClipList() : NULL;
    Clip* clip = clips ? clips->FindClipAt(movie->GetPlayerTime(), -1, 0, 3) : NULL;
    m_nCurrentAssetType = clip ? clip->GetAssetType() : 2;
    switch (m_nCurrentAssetType) {
    case 1:
        return GetTransitionTool(create);
    case 3:
        return GetGraphicTool(create);
    case 4:
    case 5:
        return GetAudioTool(create);
    case 6:
        return GetCdTool(create);
    case 8:
        return GetMusicGeneratorTool(create);
    default:
        return GetVideoTool(create);
    }
}

int Toolbox::GetCurrentToolType() const { return m_pCurrentTool ? m_pCurrentTool->GetToolType() : 0; }

// Null when no tool is current or when the current one is of another class; the same holds for the
// media tool below.
TrimmerTool* Toolbox::GetTrimmerTool() const { return DYNAMIC_DOWNCAST(TrimmerTool, m_pCurrentTool); }

MediaTool* Toolbox::GetMediaTool() const { return DYNAMIC_DOWNCAST(MediaTool, m_pCurrentTool); }

BOOL Toolbox::CurrentToolOwnsPlayer() const { return m_pCurrentTool ? m_pCurrentTool->OwnsPlayer() : FALSE; }

BOOL Toolbox::TrimInProgress() {
    Timeline* timeline = GetTimeline();
    return timeline && timeline->IsTrimming();
}

// Makes the tool if needed. An unknown index gives null, upon which SwitchTool hides the current
// tool and leaves none.
Tool* Toolbox::ToolForIndex(int index) {
    switch (index) {
    case toolMedia:
        return GetMediaToolForClip(1);
    case toolVolumeChanger:
        return GetVolumeChangerTool(1);
    case toolGraphic:
        return GetGraphicTool(1);
    case toolVoiceoverRecorder:
        return GetVoiceoverRecorderTool(1);
    case toolMusicGenerator:
        return GetMusicGeneratorTool(1);
    case toolCd:
        return GetCdTool(1);
    case toolFrameGrabber:
        return GetFrameGrabberTool(1);
    default:
        return NULL;
    }
}

void Toolbox::SwitchTool(int animate) {
    Tool* tool = ToolForIndex(m_nSelectedIndex);
    // The tool already on show is not activated again; bringing it up to date is left to the
    // callers' Refresh.
    if (tool == m_pCurrentTool)
        return;
    if (m_pCurrentTool) {
        m_pCurrentTool->Activate(false, animate != 0);
        if (m_pCurrentTool->GetSafeHwnd())
            m_pCurrentTool->ShowWindow(SW_HIDE);
    }
    // Set before Activate, so that code called from there already finds the new tool as the
    // current one.
    m_pCurrentTool = tool;
    if (tool) {
        tool->Activate(true, animate != 0);
        if (tool->GetSafeHwnd()) {
            tool->ShowWindow(SW_SHOW);
            tool->UpdateWindow();
        }
    }
}

void Toolbox::MarkAndSwitch(int animate) {
    if (m_pButtons) {
        // The button is marked and painted first, since the switch may have to create a tool
        // before it returns.
        m_pButtons->SetSelected(m_nSelectedIndex);
        if (m_pButtons->GetSafeHwnd())
            m_pButtons->UpdateWindow();
    }
    SwitchTool(animate);
    if (ZandorView* view = ZandorView::Get())
        view->ShowToolbox(1, 1);
}

void Toolbox::SelectTool(int index, int animate) {
    // The media tool can change under the selection once; the repetition then finds it current.
    for (int round = 0; round < 3; ++round) {
        m_nSelectedIndex = index;
        MarkAndSwitch(animate);
        if (!m_pCurrentTool)
            return;
        // The trim test stands before the clip lookup, so during a trim neither the stored asset
        // type nor the tool changes.
        if (index != toolMedia || TrimInProgress() || GetMediaToolForClip(1) == m_pCurrentTool)
            break;
        animate = 1;
    }
    if (m_pCurrentTool)
        m_pCurrentTool->Refresh();
}

// Closing keeps the selected index, so this brings back the last selection, or the media tool at
// first.
void Toolbox::Open() { SelectTool(m_nSelectedIndex, 0); }

void Toolbox::RefreshCurrentTool() {
    if (!m_pCurrentTool)
        return;
    // If the video tool is showing and the player now stands on a clip of type 3, this switches to
    // the graphic tool, which is then refreshed below.
    if (m_nSelectedIndex == toolMedia && !TrimInProgress() && GetMediaToolForClip(1) != m_pCurrentTool)
        MarkAndSwitch(1);
    if (m_pCurrentTool)
        m_pCurrentTool->Refresh();
}

void Toolbox::CloseCurrentTool(int animate) {
    if (!m_pCurrentTool)
        return;
    m_pCurrentTool->Activate(false, false);
    if (m_pCurrentTool->GetSafeHwnd())
        m_pCurrentTool->ShowWindow(SW_HIDE);
    // With no current tool, RefreshCurrentTool does nothing while the toolbox is closed, and the
    // next SwitchTool activates even the same tool again.
    m_pCurrentTool = NULL;
    if (ZandorView* view = ZandorView::Get())
        view->ShowToolbox(0, animate);
}

void Toolbox::SoundHook(LPCTSTR name) { m_sounds.Add(name); }

// Runs the whole slide before returning and handles no messages meanwhile, so each frame is
// painted at once with RDW_UPDATENOW.
void Toolbox::Animate(int open) {
    if (!GetSafeHwnd())
        return;
    const CRect r = ToolboxRect();
    const int height = r.Height();
    if (open) {
        if (m_bOpenedBefore)
            SoundHook("ToolboxOpen.wav");
        const DWORD start = ::GetTickCount();
        int shown = -1;
        for (;;) {
            const DWORD t = ::GetTickCount() - start;
            // The bottom edge stays put while the height grows: for a height of 300, 375 ms gives
            // 150. From 750 ms on it is the full height, so the last frame is exact however slow
            // the painting.
            const int h = t < 750 ? static_cast<int>(static_cast<long long>(height) * t / 750) : height;
            if (h == shown)
                continue;  // the same frame again: nothing to move or paint
            shown = h;
            SetWindowPos(NULL, r.left, r.bottom - h, r.Width(), h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            ::SetCursor(::LoadCursorA(NULL, IDC_ARROW));
            if (h >= height)
                break;
        }
        m_bOpenedBefore = 1;
        return;
    }
    SoundHook("ToolboxClose.wav");
    Library* library = GetLibrary(0);
    const DWORD end = ::GetTickCount() + 250;
    int shown = -1;
    for (;;) {
        const DWORD now = ::GetTickCount();
        // Height still showing: of 300, with 125 ms left, 150.
        const int e = now < end ? static_cast<int>(static_cast<long long>(height) * (end - now) / 250) : 0;
        if (e == shown)
            continue;
        shown = e;
        SetWindowPos(NULL, r.left, r.bottom - e, r.Width(), e, SWP_NOZORDER | SWP_NOACTIVATE);
        if (library && library->GetSafeHwnd()) {
            // The library's bottom edge follows the toolbox's top edge, both at r.bottom - e, so
            // no gap opens between them.
            library->SetWindowPos(NULL, r.left, r.top, r.Width(), height - e, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            library->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (e < 1)
            break;
    }
    ShowWindow(SW_HIDE);
}

Toolbox* GetToolbox(int create) {
    ZandorView* view = ZandorView::Get();
    return view ? view->GetToolbox(create) : NULL;
}

Toolbox* GetToolboxMade() {
    // Asked without creating first, so the wait cursor appears only when a toolbox has to be made.
    // The result is still null without a main view.
    Toolbox* toolbox = GetToolbox(0);
    if (!toolbox) {
        CWaitCursor wait;
        toolbox = GetToolbox(1);
    }
    return toolbox;
}
