/*
 * Holds the application object that the rest of the editor reaches through free accessor
 * functions. The constructor publishes the object in g_pApp and the destructor withdraws it, so
 * the accessors answer NULL outside its life. The methods pass focus, title text and help requests
 * on to windows that may not exist yet, and manage the splash screen and the codec object.
 */
#include "shell/ZandorApp.h"

#include "content/VmraCodec.h"
#include "shell/SplashScreen.h"
#include "shell/ZandorView.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"

namespace {
ZandorApp* g_pApp = NULL;
}

ZandorApp::ZandorApp()
    : m_pSettings(NULL),
      m_pHardwareManager(NULL),
      m_pFonts(NULL),
      m_pMovie(NULL),
      m_pView(NULL),
      m_pUndoer(NULL),
      m_pScreenLayout(NULL),
      m_pResourceLibraries(NULL),
      m_pPalette(NULL),
      m_pAssetManager(NULL),
      m_bWindowClassRegistered(0),
      m_pSplash(NULL),
      m_pVmraCodec(NULL),
      m_pMessageLog(NULL),
      m_pAudioMixer(NULL),
      m_nMode(modeCapture),
      m_bShuttingDown(0),
      m_bStartingUp(1) {
    g_pApp = this;
}

ZandorApp::~ZandorApp() {
    // The exit processing deletes it; an application that never ran lets go here.
    delete m_pVmraCodec;
    m_pVmraCodec = NULL;
    // Cleared only when it still points here, so a later application object stays registered.
    if (g_pApp == this)
        g_pApp = NULL;
}

CFrameWnd* ZandorApp::GetMainFrame() {
    return m_pView && m_pView->GetSafeHwnd() ? m_pView->GetParentFrame() : NULL;
}

void ZandorApp::SetFocusToView() {
    if (m_pView && m_pView->GetSafeHwnd())
        m_pView->SetFocus();
}


void ZandorApp::SetMovieTitleBarText(CString text) {
    // Kept even when there is no movie window or title bar to show it.
    m_movieTitleBarText = text;
    if (MovieWnd* wnd = GetMovieWnd())
        if (MovieTitleBar* bar = wnd->GetTitleBar())
            bar->SetTitle(text);
}

// Created at the first request. The application owns it, so callers must not delete it.
VmraCodec* ZandorApp::GetVmraCodec() {
    if (!m_pVmraCodec)
        m_pVmraCodec = new VmraCodec;
    return m_pVmraCodec;
}

void ZandorApp::ShowHelp(UINT command, DWORD data) {
    CWnd* pMain = AfxGetMainWnd();
    ::WinHelp(pMain ? pMain->GetSafeHwnd() : NULL, m_pszHelpFilePath, command, data);
}

void ZandorApp::ShowSplash() {
    // A splash object remains even if its window could not be created, and blocks further calls
    // until HideSplash deletes it.
    if (m_pSplash)
        return;
    m_pSplash = new SplashScreen(CWnd::GetDesktopWindow());
    if (m_pSplash->GetSafeHwnd()) {
        m_pSplash->ShowWindow(SW_SHOWNOACTIVATE);
        m_pSplash->UpdateWindow();
    }
}

void ZandorApp::HideSplash() {
    if (!m_pSplash)
        return;
    CWnd* frame = AfxGetMainWnd();
    auto redrawFrame = [frame]() {
        if (frame && frame->GetSafeHwnd())
            frame->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    if (m_pSplash->GetSafeHwnd()) {
        m_pSplash->BringWindowToTop();
        m_pSplash->UpdateWindow();
    }
    // The frame is painted while the splash still covers it, so no unpainted frame appears when
    // the splash goes. The second call paints what its removal uncovered. Without RDW_INVALIDATE
    // both touch only areas already marked for painting.
    redrawFrame();
    if (m_pSplash->GetSafeHwnd())
        m_pSplash->DestroyWindow();
    delete m_pSplash;
    m_pSplash = NULL;
    redrawFrame();
}

// A NULL from the accessors below can also mean that the member has not been set yet, so callers
// have to check.
ZandorApp* GetApp() { return g_pApp; }
Settings* GetSettings() { return g_pApp ? g_pApp->m_pSettings : NULL; }
HardwareManager* GetHardwareManager() { return g_pApp ? g_pApp->m_pHardwareManager : NULL; }
Fonts* GetFonts() { return g_pApp ? g_pApp->m_pFonts : NULL; }
ResourceLibraries* GetResourceLibraries() { return g_pApp ? g_pApp->m_pResourceLibraries : NULL; }
ScreenLayout* GetScreenLayout() { return g_pApp ? g_pApp->m_pScreenLayout : NULL; }
XPalette* GetAppPalette() { return g_pApp ? g_pApp->m_pPalette : NULL; }
