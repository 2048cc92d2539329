#include "capture/FrameGrabberTool.h"

#include <thread>

#include "capture/HardwareManager.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"
#include "model/DibScale.h"
#include "output/Deck.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(FrameGrabberTool, Tool)

BEGIN_MESSAGE_MAP(FrameGrabberTool, Tool)
    ON_COMMAND(FrameGrabberTool::idGrab, FrameGrabberTool::OnGrab)
    ON_COMMAND(FrameGrabberTool::idInsert, FrameGrabberTool::OnInsertFrame)
    ON_COMMAND(FrameGrabberTool::idSave, FrameGrabberTool::OnSaveFrame)
END_MESSAGE_MAP()

FrameGrabberTool::FrameGrabberTool(CWnd* parent) : Tool(IDD, parent) {}

FrameGrabberTool::~FrameGrabberTool() {
    delete m_pDeckPanel;
    StopPreviewThread(0);
}

DibButton& FrameGrabberTool::GetButton(UINT id) {
    return id == idInsert ? m_insertButton : id == idSave ? m_saveButton : m_grabButton;
}

void FrameGrabberTool::DoDataExchange(CDataExchange* dx) {
    Tool::DoDataExchange(dx);
    DDX_Control(dx, idGrab, m_grabButton);
    DDX_Control(dx, idInsert, m_insertButton);
    DDX_Control(dx, idSave, m_saveButton);
    DDX_Control(dx, idPicture, m_picture);
}

BOOL FrameGrabberTool::OnInitDialog() {
    m_background.LoadResource("TOOL_FRAME_GRABBER_BGD");
    Tool::OnInitDialog();
    for (DibButton* button : {&m_grabButton, &m_insertButton, &m_saveButton})
        button->Initialize(2, 3);
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return TRUE;
    const RECT* picture = layout->GetFrameGrabberToolRect1();
    m_picture.CreateSurface(*picture);
    m_picture.Fill(RGB(0, 0, 0));
    m_picture.SetWindowPos(NULL, picture->left, picture->top, picture->right - picture->left,
                           picture->bottom - picture->top, SWP_NOZORDER | SWP_NOACTIVATE);
    auto moveTo = [](CWnd& control, const RECT* r) {
        control.SetWindowPos(NULL, r->left, r->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    moveTo(m_grabButton, layout->GetFrameGrabberToolRect3());
    moveTo(m_insertButton, layout->GetFrameGrabberToolRect4());
    moveTo(m_saveButton, layout->GetFrameGrabberToolRect5());
    // The deck panel: right-aligned in the row of its rectangle, its bottom on the first source
    // choice, over the tool's picture.
    m_pDeckPanel = new SmallCamcorder(this);
    if (m_pDeckPanel->GetSafeHwnd()) {
        CRect panel;
        m_pDeckPanel->GetWindowRect(&panel);
        const RECT* row = layout->GetFrameGrabberToolRect2();
        const RECT* choices = layout->GetFrameGrabberToolRect6();
        m_pDeckPanel->SetWindowPos(NULL, row->right - panel.Width(), choices->top - panel.Height(), 0, 0,
                                   SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_pDeckPanel->PlaceOverParent(m_background);
    }
    return TRUE;
}

void FrameGrabberTool::Activate(bool activate, bool animated) {
    m_active = activate ? 1 : 0;
    if (activate) {
        m_grab.m_lastSavedPath.Empty();
        // The box is used by the grabs, not by a player graph.
        if (Player* player = GetPlayer())
            player->ReleaseGraph();
    } else {
        m_grab.m_pPicture = NULL;
        StopPreviewThread(1);
        if (HardwareManager* hardware = GetHardwareManager())
            hardware->CloseKestor();
    }
    Tool::Activate(activate, animated);
    if (m_pDeckPanel)
        m_pDeckPanel->SetPollTimer(activate);
}

void FrameGrabberTool::Refresh() {
    if (!m_active || !GetSafeHwnd())
        return;
    Tool::Refresh();
    const BOOL held = m_grab.m_pPicture ? TRUE : FALSE;
    if (m_insertButton.GetSafeHwnd())
        m_insertButton.EnableWindow(held);
    if (m_saveButton.GetSafeHwnd())
        m_saveButton.EnableWindow(held);
    if (m_picture.GetSafeHwnd())
        m_picture.ShowWindow(held ? SW_SHOW : SW_HIDE);
    if (m_grabButton.GetSafeHwnd())
        m_grabButton.EnableWindow(TRUE);
    Player* player = GetPlayer();
    PlayerWnd* graph = player ? player->GetPlayerWnd() : NULL;
    if ((!graph || graph->GetDuration().GetValue() == 0) && IsWindowVisible()) {
        StartPreviewThread();
        return;
    }
    StopPreviewThread(1);
}

void FrameGrabberTool::Stop() { StopPreviewThread(0); }

void FrameGrabberTool::StartPreviewThread() {
    if (m_previewState.load() != previewNone)
        return;
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware || !hardware->GetKestor(1))
        return;
    LogMessage("FrameGrabberTool::StartPreviewThread()\n");
    Player* player = GetPlayer();
    StillView* view = NULL;
    if (player) {
        player->ReleaseGraph();
        view = player->GetStillView();
    }
    m_pStillView = view;
    m_pStillPicture = view ? &view->m_picture : NULL;
    if (view) {
        view->m_picture.Set(0);
        view->ShowWindow(SW_SHOW);
    }
    // Running before the worker exists: a stop that comes before its first look is seen by it, and
    // a second start finds the preview already running.
    m_previewState.store(previewRunning);
    m_pPreviewThread = AfxBeginThread(&FrameGrabberTool::PreviewThreadEntry, this);
    if (!m_pPreviewThread)
        m_previewState.store(previewNone);
}

UINT FrameGrabberTool::PreviewThreadEntry(LPVOID tool) {
    static_cast<FrameGrabberTool*>(tool)->PreviewThread();
    return 0;
}

void FrameGrabberTool::PreviewThread() {
    while (m_previewState.load() == previewRunning) {
        if (m_pStillPicture) {
            m_grab.GrabFrame(m_pStillPicture, 1);
            ::InvalidateRect(m_pStillView->GetSafeHwnd(), NULL, FALSE);
        } else {
            std::this_thread::yield();
        }
    }
    m_previewState.store(previewStopped);
}

void FrameGrabberTool::StopPreviewThread(int restore) {
    if (m_previewState.load() != previewRunning)
        return;
    LogMessage("FrameGrabberTool::StopPreviewThread(%d)\n", restore);
    m_previewState.store(previewStopRequested);
    while (m_previewState.load() != previewStopped)
        std::this_thread::yield();
    m_previewState.store(previewNone);
    m_pPreviewThread = NULL;
    if (!restore)
        return;
    if (m_pStillView && m_pStillView->GetSafeHwnd())
        m_pStillView->ShowWindow(SW_HIDE);
    if (Player* player = GetPlayer()) {
        if (player->GetSafeHwnd())
            player->Invalidate();
        if (Movie* movie = Movie::GetCurrent())
            player->SetPosition(movie->GetPlayerTime());
    }
}

void FrameGrabberTool::OnGrab() {
    if (Player* player = GetPlayer())
        player->Stop();
    StopPreviewThread(0);
    m_grab.m_pPicture = NULL;
    GrabLive();
    if (m_grab.m_pPicture && m_picture.GetSafeHwnd() && !m_picture.m_picture.IsEmpty()) {
        DibScale(&m_picture.m_picture, m_grab.m_pPicture, 1);
        m_picture.Invalidate(TRUE);
    }
    Refresh();
}

void FrameGrabberTool::GrabLive() {
    CWaitCursor wait;
    Settings* settings = GetSettings();
    const int height = settings && settings->GetMixerVideoHeight() > 0 ? settings->GetMixerVideoHeight() : 480;
    RefPtr<Dib> picture(new Dib(height * 4 / 3, height, 24));
    int position = 0;
    int state = 1;  // without a deck: as stopped
    HardwareManager* hardware = GetHardwareManager();
    if (Deck* deck = hardware ? hardware->GetSourceDeck(0, 0) : NULL)
        deck->GetStatus(&position, &state);
    m_grab.m_pPicture = picture;
    if (state == 3) {
        // The paused deck's frame, reached again by a seek to where it stands.
        m_grab.GrabFromTape(Timecode(position));
    } else if (!m_grab.GrabFrame(picture, 0)) {
        // Nothing was read (no box): no picture, rather than a black one to insert or save.
        m_grab.m_pPicture = NULL;
    }
    if (Player* player = GetPlayer())
        player->ReleaseGraph();
}

void FrameGrabberTool::OnInsertFrame() {
    m_grab.OnInsertFrame();
    Refresh();
}

void FrameGrabberTool::OnSaveFrame() {
    m_grab.OnSaveFrame();
    Refresh();
}
