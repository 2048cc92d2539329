// The application's start-up gates, start-up and shutdown, and the mode switch.
#include <afxdisp.h>
#include <vfw_avi.h>

#include "audio/AudioMixer.h"
#include "capture/Diskometer.h"
#include "capture/HardwareManager.h"
#include "capture/TapeAlbum.h"
#include "content/MediaFile.h"
#include "content/TransitionAlbum.h"
#include "content/VmraCodec.h"
#include "media/Player.h"
#include "model/AssetManager.h"
#include "output/VersionDlg.h"
#include "model/Movie.h"
#include "model/RefObject.h"
#include "model/Undoer.h"
#include "shell/Caliper.h"
#include "shell/FirstTimeSetup.h"
#include "shell/Fonts.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/SmallDialogs.h"
#include "shell/SplashScreen.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/WarningDlgs.h"
#include "shell/XDocManager.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorFrame.h"
#include "shell/ZandorView.h"
#include "views/TopBar.h"

namespace {

// {D4184DC1-B734-11D1-BA20-0020AFEDAB52}
const CLSID kMovieClassId = {0xD4184DC1, 0xB734, 0x11D1, {0xBA, 0x20, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52}};
const char* const kAutoCdKey = "SOFTWARE\\Classes\\AudioCD\\shell\\play\\command";
// The editor mark of the machine root. A start holds it from its beginning until its frame exists,
// and an editor from its accepted close until its exit processing is over; a start that finds it
// held waits for it before it looks for a running editor, so two editors started together end as
// one (the second hands over to the first's frame), and a start never hands over to an editor that
// is going.
const char* const kEditorMark = "Kavlo400 starting or closing";
const DWORD kMarkWaitMs = 60000;
HANDLE g_hStartingMark = NULL;
HANDLE g_hClosingMark = NULL;

// The mark taken (or its holder ended without letting go); null when it is not had in time.
HANDLE TakeEditorMark(DWORD timeoutMs) {
    HANDLE mark = ::CreateMutexA(NULL, FALSE, kEditorMark);
    if (!mark)
        return NULL;
    const DWORD result = ::WaitForSingleObject(mark, timeoutMs);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
        return mark;
    ::CloseHandle(mark);
    return NULL;
}

void LetGoOfEditorMark(HANDLE& mark) {
    if (!mark)
        return;
    ::ReleaseMutex(mark);
    ::CloseHandle(mark);
    mark = NULL;
}

// The framework's plain box: the skinned one needs the window the start-up has not made yet.
int PlainMessage(UINT id, UINT style) { return AfxMessageBox(LoadResString(id), style); }

CString ReadValue(HKEY key, const char* name) {
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    if (::RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return CString();
    return CString(buffer);
}

BOOL WriteValue(HKEY key, const char* name, const CString& value) {
    return ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>((LPCTSTR)value),
                            value.GetLength() + 1) == ERROR_SUCCESS;
}

}  // namespace

// ---- gates -------------------------------------------------------------------------------------

int CheckColorDepth() {
    HWND desktop = ::GetDesktopWindow();
    HDC dc = ::GetDC(desktop);
    int bits = ::GetDeviceCaps(dc, BITSPIXEL) * ::GetDeviceCaps(dc, PLANES);
    ::ReleaseDC(desktop, dc);
    if (bits >= 8)
        return 1;
    PlainMessage(50663, MB_ICONHAND);
    return 0;
}

int CheckUpdateVersion() {
    Settings* settings = GetSettings();
    if (settings && settings->GetUpdateVersion() < 100) {
        PlainMessage(50743, MB_ICONHAND);
        return 0;
    }
    return 1;
}

int CheckInstallStatus() {
    Settings* settings = GetSettings();
    if (settings && settings->GetInstallStatus() != "Completed")
        return PlainMessage(50742, MB_ICONEXCLAMATION | MB_OKCANCEL) == IDOK;
    return 1;
}

int CheckScreenSize() {
    Settings* settings = GetSettings();
    bool small = ::GetSystemMetrics(SM_CXSCREEN) < 800 || ::GetSystemMetrics(SM_CYSCREEN) < 600;
    if (small && settings && settings->GetWarn640x480()) {
        ResWarningDlg dialog;
        return dialog.DoModal() == IDOK;
    }
    return 1;
}

int CheckPaletteDisplay() {
    Settings* settings = GetSettings();
    HDC dc = ::GetDC(NULL);
    bool palette = (::GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) && ::GetDeviceCaps(dc, SIZEPALETTE) == 256;
    ::ReleaseDC(NULL, dc);
    if (palette && settings && settings->GetWarn256Colors()) {
        ColorWarningDlg dialog;
        return dialog.DoModal() == IDOK;
    }
    return 1;
}

int CheckMixerDevice() {
    HMIXER mixer = NULL;
    if (::mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) {
        PlainMessage(50684, MB_ICONHAND);
        return 0;
    }
    ::mixerClose(mixer);
    return 1;
}

void MarkEditorClosing() {
    if (g_hClosingMark)
        return;
    // A start that holds the mark lets go of it as soon as it has seen this editor's window.
    g_hClosingMark = TakeEditorMark(kMarkWaitMs);
}

void EndClosingMark() { LetGoOfEditorMark(g_hClosingMark); }

void EndStartingMark() { LetGoOfEditorMark(g_hStartingMark); }

int WaitForClosingEditor(DWORD timeoutMs) {
    HANDLE mark = ::OpenMutexA(SYNCHRONIZE, FALSE, kEditorMark);
    if (!mark)
        return 1;
    // Taken when the editor let go of it or ended without (abandoned).
    const DWORD result = ::WaitForSingleObject(mark, timeoutMs);
    const int ended = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    if (ended)
        ::ReleaseMutex(mark);
    ::CloseHandle(mark);
    return ended;
}

int ActivateRunningInstance() {
    // An editor still starting has no window yet, and one still closing has a window about to go
    // with it: the start waits for either, holding the mark itself until its own frame exists
    // (EndStartingMark) when no editor runs.
    if (!g_hStartingMark)
        g_hStartingMark = TakeEditorMark(kMarkWaitMs);
    HWND running = ::FindWindowA(ZandorApp::GetWindowClassName(), NULL);
    if (!running)
        return 1;
    EndStartingMark();
    HWND popup = ::GetLastActivePopup(running);
    if (::IsIconic(running))
        ::ShowWindow(running, SW_RESTORE);
    ::SetForegroundWindow(popup);
    CCommandLineInfo info;
    AfxGetApp()->ParseCommandLine(info);
    if (info.m_nShellCommand == CCommandLineInfo::FileOpen) {
        ATOM atom = ::GlobalAddAtomA(info.m_strFileName);
        ::PostMessageA(running, WM_OPEN_FILE_REQUEST, atom, 0);
    }
    return 0;
}

void ReleaseOpenMediaFiles() {
    if (Player* player = GetPlayer())
        player->ReleaseGraph();
    // Scenes write their tapes' scene files, which hold the captured files open otherwise.
    if (Movie* movie = Movie::GetCurrent())
        movie->SaveSceneFiles();
    if (TapeAlbum* album = FindTapeAlbum())
        album->CloseTape();
    MediaFile::CloseShared();
}

void DisableAutoCd() {
    HKEY key = NULL;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAutoCdKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        LogMessage("DisableAutoCd:: could not open registry key\n");
        return;
    }
    CString command = ReadValue(key, NULL);
    if (!command.IsEmpty()) {
        if (!WriteValue(key, "save", command))
            LogMessage("DisableAutoCd:: could not save command string\n");
        else if (!WriteValue(key, NULL, CString()))
            LogMessage("DisableAutoCd:: could not clear command string\n");
    }
    ::RegCloseKey(key);
}

void EnableAutoCd() {
    HKEY key = NULL;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAutoCdKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        LogMessage("EnableAutoCd:: could not open registry key\n");
        return;
    }
    if (!ReadValue(key, NULL).IsEmpty()) {
        LogMessage("EnableAutoCd:: play command not null\n");
    } else if (!WriteValue(key, NULL, ReadValue(key, "save"))) {
        LogMessage("DisableAutoCd:: could restore play command\n");
    } else if (::RegDeleteValueA(key, "save") != ERROR_SUCCESS) {
        LogMessage("EnableAutoCd:: could not delete saved value\n");
    }
    ::RegCloseKey(key);
}

// ---- ZandorApp ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ZandorApp, CWinApp)
    ON_COMMAND(57664, ZandorApp::OnAppAbout)
    ON_COMMAND(57667, ZandorApp::OnHelpFinder)
    ON_COMMAND(33050, ZandorApp::OnHelpFinder)
    ON_COMMAND(33052, ZandorApp::ShowInfoMessage)
    ON_COMMAND(33056, ZandorApp::ShowVersionDialog)
    ON_COMMAND(57600, ZandorApp::OnFileNewCommand)
    ON_COMMAND(57601, ZandorApp::OnFileOpenCommand)
END_MESSAGE_MAP()

BOOL ZandorApp::RegisterWindowClass() {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIconA(FindResourceModule(MAKEINTRESOURCE(104), RT_GROUP_ICON), MAKEINTRESOURCE(104));
    wc.hCursor = ::LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = GetWindowClassName();
    m_bWindowClassRegistered = ::RegisterClassA(&wc) != 0;
    if (!m_bWindowClassRegistered) {
        CString error;
        GetLastErrorText(error);
        LogMessage("Class Registration Failed: %s\n", (LPCTSTR)error);
    }
    return m_bWindowClassRegistered;
}

void ZandorApp::InitializePalette() {
    if (!m_pPalette->LoadFromResource("PALETTE")) {
        LogMessage("Zandor::InitializePalette(): could not initialize palette\n");
        return;
    }
    RealizePalette(0);
    SetAppPalette(m_pPalette);
    if (m_pScreenLayout)
        m_pScreenLayout->LoadColors();
}

void ZandorApp::RealizePalette(int background) {
    if (!m_pPalette || !m_pPalette->GetSafeHandle())
        return;
    CClientDC dc(NULL);
    if (m_pPalette->SetSystemPalette(&dc, background) && m_pView && m_pView->GetSafeHwnd())
        m_pView->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

namespace {
bool g_bDiskSpaceHeld = false;
// Every exit puts the AutoPlay command back, whichever gate ended the start, except that of a
// start that handed over to the running editor: that editor cleared the command and still runs.
bool g_bHandedOver = false;
}  // namespace

BOOL ZandorApp::InitInstance() {
    m_bStartingUp = 1;
    if (!CheckColorDepth())
        return FALSE;
    if (!ActivateRunningInstance()) {
        g_bHandedOver = true;
        return FALSE;
    }
    if (!AfxOleInit()) {
        PlainMessage(50201, MB_ICONHAND);
        return FALSE;
    }
    RegisterWindowClass();
    AVIFileInit();
    AfxEnableControlContainer();
    SetRegistryKey("Velmora Systems");
    LoadStdProfileSettings(4);

    m_pSettings = new Settings;
    m_pResourceLibraries = new ResourceLibraries;
    m_pHardwareManager = new HardwareManager;
    m_pFonts = new Fonts;
    m_pUndoer = new Undoer;
    m_pScreenLayout = new ScreenLayout;
    m_pAssetManager = new AssetManager;
    m_pMessageLog = new MessageLog(m_pSettings->GetProgramFolder() + "Message.log");
    m_pAudioMixer = new AudioMixer;
    // The disk-space service stays loaded for the whole run.
    if (!g_bDiskSpaceHeld)
        BeginDiskSpace();
    g_bDiskSpaceHeld = true;

    if (!CheckUpdateVersion() || !CheckInstallStatus() || !CheckScreenSize() || !CheckPaletteDisplay())
        return FALSE;

    m_pPalette = new XPalette;
    InitializePalette();
    ShowSplash();
    Enable3dControls();

    delete m_pDocManager;
    m_pDocManager = new XDocManager;
    CSingleDocTemplate* docTemplate = new CSingleDocTemplate(
        104, RUNTIME_CLASS(Movie), RUNTIME_CLASS(ZandorFrame), RUNTIME_CLASS(ZandorView));
    docTemplate->SetContainerInfo(102);
    AddDocTemplate(docTemplate);
    // Each client that asks for a movie gets an editor of its own.
    m_server.ConnectTemplate(kMovieClassId, docTemplate, TRUE);
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    CCommandLineInfo info;
    ParseCommandLine(info);
    if (info.m_bRunEmbedded || info.m_bRunAutomated) {
        EndStartingMark();
        COleTemplateServer::RegisterAll();
        return TRUE;
    }
    m_server.UpdateRegistry(OAT_DISPATCH_OBJECT);
    COleObjectFactory::UpdateRegistryAll();
    const BOOL opened = ProcessShellCommand(info);
    // The frame exists (or will not): another start now finds this editor's window.
    EndStartingMark();
    if (!opened)
        return FALSE;

    m_pMainWnd->DragAcceptFiles();
    DisableAutoCd();
    if (m_pSplash && m_pSplash->GetSafeHwnd()) {
        m_pSplash->BringWindowToTop();
        m_pSplash->UpdateWindow();
    }
    // Invalidated with its children, so nothing the splash or the first placement covered stays.
    m_pMainWnd->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (TapeAlbum* album = FindTapeAlbum())
        album->OpenDefaultTape();
    HideSplash();
    SetFocusToView();
    if (Player* player = GetPlayer()) {
        player->Activate(FALSE);
        player->Invalidate();
        player->SetPosition(Timecode(0));
    }
    m_bStartingUp = 0;
    // Until the hardware is set up, the editor offers the set-up once its window is up.
    if (!FirstTimeSetup::IsDone()) {
        FirstTimeSetup setup(m_pMainWnd, ZandorView::Get());
        setup.Run();
    }
    if (GetMixerSetupDone())
        m_pHardwareManager->GetKestor();
    return TRUE;
}

int ZandorApp::ExitInstance() {
    if (m_bWindowClassRegistered)
        ::UnregisterClassA(GetWindowClassName(), AfxGetInstanceHandle());
    m_bWindowClassRegistered = 0;
    HideSplash();
    if (!g_bHandedOver)
        EnableAutoCd();
    g_bHandedOver = false;
    // The mixer's lines are found by the names the settings hold: it closes while they are there.
    if (m_pAudioMixer)
        m_pAudioMixer->Close();
    if (g_bDiskSpaceHeld)
        EndDiskSpace();
    g_bDiskSpaceHeld = false;
    // Each service goes only when start-up made it.
    auto drop = [](auto*& service) {
        delete service;
        service = NULL;
    };
    drop(m_pSettings);
    drop(m_pHardwareManager);
    drop(m_pFonts);
    drop(m_pUndoer);
    drop(m_pScreenLayout);
    // The calipers' shared images point into the resource libraries that go next.
    Caliper::FreeBitmaps();
    FreeTransitionFrameDib();
    drop(m_pResourceLibraries);
    drop(m_pAssetManager);
    drop(m_pVmraCodec);
    if (m_pPalette && GetAppPalette() == m_pPalette)
        SetAppPalette(NULL);
    drop(m_pPalette);
    drop(m_pMessageLog);
    drop(m_pAudioMixer);
    MediaFile::CloseShared();
    AVIFileExit();
    RefObject::DeleteOrphans();
    const int result = CWinApp::ExitInstance();
    // Nothing of this editor holds the box, the files or the registry any more: another may start.
    EndStartingMark();
    EndClosingMark();
    return result;
}

BOOL ZandorApp::PreTranslateMessage(MSG* msg) {
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && msg->wParam == VK_F1) {
        CFrameWnd* frame = GetMainFrame();
        CWnd* focus = CWnd::GetFocus();
        CWnd* owner = focus ? focus->GetParentOwner() : NULL;
        if (frame && owner && frame->m_hAccelTable)
            return ::TranslateAcceleratorA(owner->GetSafeHwnd(), frame->m_hAccelTable, msg);
    }
    return CWinApp::PreTranslateMessage(msg);
}

CDocument* ZandorApp::OpenDocumentFile(LPCTSTR path) {
    if (!Movie::GetCurrent())
        OnFileNew();
    Movie* movie = Movie::GetCurrent();
    CDocTemplate* docTemplate = movie ? movie->GetDocTemplate() : NULL;
    CString ext, wanted(path);
    int dot = wanted.ReverseFind('.');
    ext = dot >= 0 ? wanted.Mid(dot) : CString();
    CString filterExt;
    if (!docTemplate || !docTemplate->GetDocString(filterExt, CDocTemplate::filterExt) || ext != filterExt)
        return NULL;
    movie->OnOpenDocument(path);
    return movie;
}

void ZandorApp::OnHelpFinder() { ShowHelp(HELP_FINDER, 0); }

void ZandorApp::OnAppAbout() {
    AboutDlg dialog;
    dialog.DoModal();
}

void ZandorApp::ShowInfoMessage() { ShowMessageBoxId(50766, 0x80, NULL); }

void ZandorApp::ShowVersionDialog() {
    VersionDlg dialog;
    dialog.DoModal();
}

void ZandorApp::SetMode(int mode) {
    CWaitCursor wait;
    m_nMode = mode;
    if (TopBar* topBar = GetTopBar()) {
        topBar->SetModeButtons(mode);
        if (topBar->GetSafeHwnd())
            topBar->UpdateWindow();
    }
    if (m_pView)
        m_pView->SetMode(mode);
    if (m_pSettings)
        m_pSettings->SetMode(mode);
    if (mode == modeEdit && m_pSettings && m_pSettings->GetSourceDeckType() == 2 && m_pHardwareManager &&
        m_pHardwareManager->GetSourceDeck(0, 0))
        m_pHardwareManager->DisconnectDecks();
}

LPCTSTR ZandorApp::GetTypeLibraryKey() { return "TypeLib\\{6A1F3C20-4B2D-11D2-9E5A-00A0C9A1B400}"; }

BOOL ZandorApp::IsTypeLibraryRegistered() {
    HKEY key = NULL;
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, GetTypeLibraryKey(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    ::RegCloseKey(key);
    return TRUE;
}
