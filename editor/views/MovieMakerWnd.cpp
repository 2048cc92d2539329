/*
 * Hosts the bar and two panels, one for tape and one for file, and makes each panel when it is
 * first needed. SetConformerType switches between them: it activates one panel, deactivates the
 * other, refreshes the bar and stores the setting. Make, pause and cancel go to the active panel
 * and do nothing without one, as after Show(FALSE). Further commands list the compressors and make
 * a tape of the whole movie with a TapeMaker of their own, apart from the panels.
 */
#include "views/MovieMakerWnd.h"

#include "capture/DeviceEnumerator.h"
#include "capture/HardwareManager.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/SetConformerTypeCommand.h"
#include "output/FileConformer.h"
#include "output/TapeConformer.h"
#include "output/TapeMaker.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/MovieMakerBar.h"


namespace {

const CLSID kVideoCompressorCategory = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const CLSID kAudioCompressorCategory = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

}  // namespace

BEGIN_MESSAGE_MAP(MovieMakerWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_COMMAND(MovieMakerWnd::idTapeType, MovieMakerWnd::OnTapeType)
    ON_COMMAND(MovieMakerWnd::idFileType, MovieMakerWnd::OnFileType)
    ON_UPDATE_COMMAND_UI(MovieMakerWnd::idTapeType, MovieMakerWnd::OnUpdateTapeType)
    ON_UPDATE_COMMAND_UI(MovieMakerWnd::idFileType, MovieMakerWnd::OnUpdateFileType)
    ON_COMMAND(MovieMakerWnd::idMake, MovieMakerWnd::OnMake)
    ON_COMMAND(MovieMakerWnd::idPause, MovieMakerWnd::OnPause)
    ON_COMMAND(MovieMakerWnd::idCancel, MovieMakerWnd::OnCancelMake)
    ON_UPDATE_COMMAND_UI(MovieMakerWnd::idMake, MovieMakerWnd::OnUpdateMake)
    ON_UPDATE_COMMAND_UI(MovieMakerWnd::idPause, MovieMakerWnd::OnUpdatePause)
    ON_UPDATE_COMMAND_UI(MovieMakerWnd::idCancel, MovieMakerWnd::OnUpdateCancel)
    ON_COMMAND(MovieMakerWnd::idListVideoCompressors, MovieMakerWnd::OnListVideoCompressors)
    ON_COMMAND(MovieMakerWnd::idListAudioCompressors, MovieMakerWnd::OnListAudioCompressors)
    ON_COMMAND(MovieMakerWnd::idMakeWholeTape, MovieMakerWnd::OnMakeWholeTape)
END_MESSAGE_MAP()

MovieMakerWnd::MovieMakerWnd(CWnd*) {}

// The tape panel, the file panel and the bar go in that order.
MovieMakerWnd::~MovieMakerWnd() {
    // This pointer only borrows a panel that one of the two unique_ptrs owns, so it is cleared
    // before they free theirs.
    m_pActiveConformer = NULL;
    m_pTapeConformer.reset();
    m_pFileConformer.reset();
    m_pMakerBar.reset();
}

int MovieMakerWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetWindowText("MovieMakerWnd");
    // The bar and the panels paint their own backgrounds edge to edge: the window's skin goes only
    // where none of them stands, never over a bar that painted at once (UpdateButtons) while the
    // window's own paint was still to come.
    ModifyStyle(0, WS_CLIPCHILDREN);
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT& r = *layout->GetMovieMakerWndRect();
        SetWindowPos(NULL, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Show(TRUE) brings the window up later. Only the bar is made now; the panels wait for a
    // getter called with create set.
    ShowWindow(SW_HIDE);
    GetMovieMakerBar(true);
    return 0;
}

TapeConformer* MovieMakerWnd::GetTapeConformer(bool create) {
    // A panel, once made, is kept until the destructor, so switching away and back returns to the
    // same object.
    if (!m_pTapeConformer && create) {
        m_pTapeConformer = std::make_unique<TapeConformer>();
        m_pTapeConformer->Create(814, this);
    }
    return m_pTapeConformer.get();
}

FileConformer* MovieMakerWnd::GetFileConformer(bool create) {
    if (!m_pFileConformer && create) {
        m_pFileConformer = std::make_unique<FileConformer>();
        m_pFileConformer->Create(815, this);
    }
    return m_pFileConformer.get();
}

MovieMakerBar* MovieMakerWnd::GetMovieMakerBar(bool create) {
    if (!m_pMakerBar && create) {
        m_pMakerBar = std::make_unique<MovieMakerBar>();
        // The bar's window needs this one as its parent. Without it only the bar object is made,
        // and UpdateButtons records the type but has no buttons to light.
        if (GetSafeHwnd())
            m_pMakerBar->CreateBar(this);
        else
            m_pMakerBar->UpdateButtons();
    }
    return m_pMakerBar.get();
}

void MovieMakerWnd::SetConformerType(int type) {
    // Set before the bar is refreshed below, because UpdateButtons reads it back through
    // GetMovieMakerWnd. With type 1 the file panel is made if missing and activated, an existing
    // tape panel is deactivated, and the setting is stored as true. A type other than 0 or 1
    // leaves no panel active.
    m_nConformerType = type;
    m_pActiveConformer = type == 0 ? static_cast<Conformer*>(GetTapeConformer(true))
                         : type == 1 ? static_cast<Conformer*>(GetFileConformer(true))
                                     : NULL;
    // Takes the stored pointers, not the creating getters, so a panel that was never used is not
    // made just to be deactivated.
    Conformer* panels[] = {m_pTapeConformer.get(), m_pFileConformer.get()};
    for (Conformer* panel : panels)
        if (panel)
            panel->Activate(panel == m_pActiveConformer);
    if (GetSafeHwnd())
        Invalidate(TRUE);
    if (m_pMakerBar)
        m_pMakerBar->UpdateButtons();
    if (Settings* settings = GetSettings())
        settings->SetConformer(type == 1);
}

void MovieMakerWnd::Show(BOOL show) {
    m_bShown = show;
    if (show) {
        // True on the first showing and after each hiding. A panel that is still active stays as
        // it is, and the setting is not read.
        if (!m_pActiveConformer) {
            Settings* settings = GetSettings();
            SetConformerType(settings && settings->GetConformer() ? 1 : 0);
        }
        if (GetSafeHwnd())
            ShowWindow(SW_SHOW);
        return;
    }
    if (m_pActiveConformer)
        m_pActiveConformer->Activate(false);
    // The panels and m_nConformerType are kept. It is this null that makes the next Show(TRUE) go
    // through SetConformerType and activate a panel again.
    m_pActiveConformer = NULL;
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

// ---- commands

void MovieMakerWnd::OnTapeType() {
    if (m_nConformerType != 0)
        SetConformerTypeCommand(0).Execute(TRUE);
}

void MovieMakerWnd::OnFileType() {
    if (m_nConformerType != 1)
        SetConformerTypeCommand(1).Execute(TRUE);
}

void MovieMakerWnd::OnUpdateTapeType(CCmdUI* ui) { ui->SetCheck(m_nConformerType == 0); }

void MovieMakerWnd::OnUpdateFileType(CCmdUI* ui) { ui->SetCheck(m_nConformerType == 1); }

void MovieMakerWnd::OnMake() {
    if (m_pActiveConformer)
        m_pActiveConformer->OnMake();
}

void MovieMakerWnd::OnPause() {
    if (m_pActiveConformer)
        m_pActiveConformer->OnPause();
}

void MovieMakerWnd::OnCancelMake() {
    if (m_pActiveConformer)
        m_pActiveConformer->OnCancel();
}

void MovieMakerWnd::OnUpdateMake(CCmdUI* ui) {
    // Without an active panel the item is left untouched here, and the command itself does
    // nothing.
    if (m_pActiveConformer)
        m_pActiveConformer->UpdateMake(ui);
}

void MovieMakerWnd::OnUpdatePause(CCmdUI* ui) {
    if (m_pActiveConformer)
        m_pActiveConformer->UpdatePause(ui);
}

// Cancel is offered as pause is: while the panel makes.
void MovieMakerWnd::OnUpdateCancel(CCmdUI* ui) {
    if (m_pActiveConformer)
        m_pActiveConformer->UpdatePause(ui);
}

// The format must take a %d and then a %s, in that order, since Format cannot check its arguments.
// With two devices A and B the video list reads "Video Compressor 1: A" and "Video Compressor 2:
// B", each ended by a line break.
CString MovieMakerWnd::ListCompressors(REFCLSID category, const char* format) {
    CString text;
    DeviceEnumerator devices(category);
    // Select doubles as the loop's test: the first index it refuses ends the list, and with no
    // devices the text stays empty.
    for (int i = 0; devices.Select(i); i++) {
        CString line;
        line.Format(format, i + 1, static_cast<LPCTSTR>(devices.GetFriendlyName()));
        text += line;
    }
    return text;
}

void MovieMakerWnd::OnListVideoCompressors() {
    ShowTextMessage(ListCompressors(kVideoCompressorCategory, "Video Compressor %d: %s\n"), MB_OK);
}

void MovieMakerWnd::OnListAudioCompressors() {
    ShowTextMessage(ListCompressors(kAudioCompressorCategory, "Audio Compressor %d: %s\n"), MB_OK);
}

// The whole movie to tape without a panel. The run's worker drives the player's display, so the
// wait keeps this thread's messages flowing; between them it sleeps until the run ends or a
// message comes (what the worker sends is answered within the wait, after a quit request too).
void MovieMakerWnd::OnMakeWholeTape() {
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = movie ? movie->GetClipList() : NULL;
    if (!clips)
        return;
    HardwareManager* hardware = GetHardwareManager();
    // The maker is a local object, so the loop below also keeps it alive until the run has ended.
    TapeMaker maker(NULL, hardware ? hardware->GetKestor() : NULL);
    maker.DoMakeTape(NULL, clips, 0, movie->GetLength(), 0);
    BOOL quit = FALSE;
    int quitCode = 0;
    while (maker.IsBusy()) {
        MSG msg;
        BOOL pumped = FALSE;
        // After a quit request only the wait goes on; the request is passed on afterwards.
        while (!quit && ::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            pumped = TRUE;
            // PeekMessage has already taken the quit message off the queue, so its exit code is
            // saved here and posted again after the run.
            if (msg.message == WM_QUIT) {
                quit = TRUE;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // After handling messages the loop asks IsBusy again before it sleeps, as the run may have
        // ended meanwhile. Once quit is set the inner loop is skipped, so the wait uses mask 0:
        // with QS_ALLINPUT it would wake for messages that are no longer removed.
        if (!pumped) {
            HANDLE idle = maker.GetIdleEvent();
            ::MsgWaitForMultipleObjects(1, &idle, FALSE, INFINITE, quit ? 0 : QS_ALLINPUT);
        }
    }
    // Without this the outer message loop would never see the request. A quit with code 3 that
    // arrived during the run is posted here with code 3 again.
    if (quit)
        ::PostQuitMessage(quitCode);
}

MovieMakerWnd* GetMovieMakerWnd() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pMovieMakerWnd : NULL;
}
