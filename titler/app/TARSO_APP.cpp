#include "app/TARSO_APP.h"

#include <shellapi.h>

#include <afxdlgs.h>
#include <afxres.h>
#include <windows.h>
#include <wincrt.h>

#include "app/ABOUT_DLG.h"
#include "app/CHANNEL_MANAGER.h"
#include "app/CHILD_FRAME.h"
#include "app/CLIPBOARD.h"
#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/DocCommands.h"
#include "app/FFONT.h"
#include "app/INSYNC.h"
#include "app/LAYOUT_LIST.h"
#include "app/OWNERDRAW_BUTTON.h"
#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/PRESETS_VIEW.h"
#include "app/SETTINGS.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoGdi.h"
#include "app/TarsoStatus.h"
#include "imaging/ImagingStartup.h"
#include "lang/KBindings.h"
#include "lang/KClass.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KEDIT_VIEW.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang/TextDelete.h"
#include "lang/UNDOER.h"
#include "lang/RowCommands.h"
#include "render/GraphicCommands.h"
#include "scene/LetterCase.h"
#include "render/GLYPH_MGR.h"
#include "render/HARDWARE.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/LOOK.h"
#include "render/RASTER.h"
#include "render/TV_BOARD.h"
#include "scene/DETAIL.h"
#include "scene/DNODE.h"
#include "scene/KEYBOARD.h"
#include "scene/KEY_HANDLER.h"
#include "scene/StyleStartup.h"
#include "scene/TYPEFACE.h"

namespace {

BOOL g_closing = FALSE;
BOOL g_idleEnabled = TRUE;
int g_priorityClass = 0x20;
DWORD g_idleDelayUntil = 0;
DWORD g_mainThread = 0;
const char* const kRequiredFaces[] = {"Arial", "MS Sans Serif"};
const UINT kAppKStep = 0x240A;

// The machine key of the installation, read only: the program never writes the machine's settings.
const char kInstallKey[] = "Software\\Velmora Systems\\Kavlo 400\\Install";

BOOL IsLanguageCode(const CString& code) {
    if (code.GetLength() < 2 || code.GetLength() > 3)
        return FALSE;
    for (int i = 0; i < code.GetLength(); i++) {
        const char c = code[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return FALSE;
    }
    return TRUE;
}

CString LoadText(UINT id) {
    CString text;
    load_string(text, id);
    return text;
}

void ErrorBox(UINT id, const char* argument = nullptr) {
    CString text = LoadText(id);
    if (argument) {
        CString formatted;
        formatted.Format(text, argument);
        text = formatted;
    }
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

}  // namespace

BEGIN_MESSAGE_MAP(TARSO_APP, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
ON_COMMAND(ID_HELP, OnHelpIndex)
ON_COMMAND(ID_DEFAULT_HELP, OnHelpIndex)
ON_COMMAND(34048, OnToggleTooltips)
ON_UPDATE_COMMAND_UI(34048, OnUpdateTooltips)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateLinkedFile)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateLinkedFile)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateLinkedFile)
END_MESSAGE_MAP()

TARSO_APP::TARSO_APP() : CWinApp("TitleVexa") {}

TARSO_APP::~TARSO_APP() = default;

TARSO_APP* GetTarsoApp() { return dynamic_cast<TARSO_APP*>(AfxGetApp()); }

BOOL IsMainThread() { return g_mainThread == 0 || GetCurrentThreadId() == g_mainThread; }

BOOL TARSO_APP::IsIdleEnabled() { return g_idleEnabled; }
int TARSO_APP::GetPriorityClass() { return g_priorityClass; }

// ---- start-up ----

CString TARSO_APP::ReadLanguage() {
    CString language = "US";
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Made when missing; a machine key the user may not write is still read.
    const bool writable = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key, &disposition) == ERROR_SUCCESS;
    if (!writable && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return language;
    char value[16] = {};
    DWORD size = sizeof value - 1, type = 0;
    const LONG status = RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if ((status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && type == REG_SZ) {
        value[sizeof value - 1] = '\0';
        if (status == ERROR_SUCCESS && IsLanguageCode(value))
            language = value;
    } else if (writable) {
        // Missing or not a string: the default goes back, so the next start finds it.
        RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>("US"), 3);
    }
    RegCloseKey(key);
    return language;
}

void TARSO_APP::LoadLanguageLibrary() {
    // Only from the program's own folder: the value names a library, never a path.
    CString path = GetModulePath();
    const int slash = path.ReverseFind('\\');
    path = slash >= 0 ? path.Left(slash + 1) : CString();
    path += "V400Res" + ReadLanguage() + ".dll";
    if (HINSTANCE library = LoadLibraryA(path))
        AfxSetResourceHandle(library);
}

BOOL TARSO_APP::RegisterWindowClasses() {
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA main{};
    main.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    main.lpfnWndProc = ::DefWindowProcA;
    main.hInstance = instance;
    main.hIcon = ::LoadIconA(AfxFindResourceHandle(MAKEINTRESOURCE(128), RT_GROUP_ICON), MAKEINTRESOURCE(128));
    main.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    main.lpszClassName = "VexaMainClass";
    if (!::RegisterClassA(&main)) {
        ErrorBox(2096);
        return FALSE;
    }
    WNDCLASSA noCursor{};
    noCursor.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    noCursor.lpfnWndProc = ::DefWindowProcA;
    noCursor.hInstance = instance;
    noCursor.hIcon = ::LoadIconA(instance, MAKEINTRESOURCE(31234));
    if (!noCursor.hIcon)
        noCursor.hIcon = ::LoadIconA(nullptr, IDI_APPLICATION);
    noCursor.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    noCursor.lpszClassName = "VexaNoCursor";
    if (!::RegisterClassA(&noCursor)) {
        ErrorBox(2097);
        return FALSE;
    }
    m_noCursorClass = TRUE;
    return TRUE;
}

void TARSO_APP::OpenStartupDocuments() {
    for (int type : {3, 6, 2})
        if (DOC_TEMPLATE* docTemplate = GetDocManager()->GetTemplate(type))
            docTemplate->CreateDocument(FALSE, CHANNEL_A, 0);
}

BOOL TARSO_APP::FontFaceInstalled(const char* face) {
    TARSO_FRAME* frame = GetMainFrame();
    if (!frame || !frame->GetSafeHwnd())
        return FALSE;
    CClientDC dc(frame);
    CFont font;
    if (!font.CreateFont(50, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face))
        return FALSE;
    CFont* old = dc.SelectObject(&font);
    if (!old)
        return FALSE;
    char selected[34] = {};
    const int n = dc.GetTextFace(33, selected);
    dc.SelectObject(old);
    // The count read includes the terminator, so the whole names are compared.
    return n > 0 && strncmp(selected, face, static_cast<size_t>(n)) == 0;
}

BOOL TARSO_APP::InitInstance() {
    g_mainThread = GetCurrentThreadId();
    SetClosing(FALSE);
    UNDOER::SetFrameClosing(0);
    // The shared pens and brushes, with the system colours of this start.
    CreateSharedGdiObjects();
    // 1. One designer at a time: a second start brings the first one forward.
    if (HWND first = ::FindWindowA("VexaMainClass", nullptr)) {
        HWND popup = ::GetLastActivePopup(first);
        if (::IsIconic(first))
            ::ShowWindow(first, SW_RESTORE);
        ::SetForegroundWindow(popup ? popup : first);
        return FALSE;
    }
    // 2. Only the DDE start is taken from the command line.
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    m_ddeStart = commandLine.m_nShellCommand == CCommandLineInfo::FileDDE;
    // 3 to 6.
    m_link = new INSYNC;
    SetInsync(m_link);
    // Started hidden for a host: its block is noted at once, so that a host that goes while the
    // designer starts is noticed too (the frame watches for it from the end of start-up).
    if (m_nCmdShow == SW_HIDE)
        m_link->HostGone();
    CreateKeyboard();
    Enable3dControls();
    // 7.
    LoadLanguageLibrary();
    // 8. The single-instance mutex.
    const CString mutexName = LoadText(2095);
    m_mutex = ::CreateMutexA(nullptr, TRUE, mutexName.IsEmpty() ? "TitleVexaInstance" : static_cast<LPCSTR>(mutexName));
    if (!m_mutex) {
        if (!m_ddeStart)
            ErrorBox(2094, mutexName);
        return FALSE;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(m_mutex);
        m_mutex = nullptr;
        if (!m_ddeStart)
            ErrorBox(4324);
        return FALSE;
    }
    // 9 to 11.
    SetRegistryKey(2443);
    if (!RegisterWindowClasses())
        return FALSE;
    LoadStdProfileSettings(4);
    // 12 to 16: the output board, made by its class name so that a board class can stand in; the
    // glyph manager keeps within its heap limit; the command registry; the documents.
    if (TV_BOARD* board = CreateTvBoard("TV_BOARD"))
        board->StartOutput();
    GetGlyphMgr()->EnableHeapLimit(1);
    TarsoRegisterKClasses();
    // Made again when an earlier run of the program in this process freed it at its exit.
    build_command_registry();
    SetDocManager(new DOC_MANAGER);
    RegisterDocTemplates(TRUE);
    // 17, 18.
    GetPreference();
    if (m_ddeStart)
        m_nCmdShow = SW_HIDE;
    // 19, 20.
    auto* frame = new TARSO_FRAME;
    if (!frame->LoadFrame(128, 0xFF0000)) {
        // A window that was made and went again took its frame object with it.
        if (GetMainFrame() == frame)
            delete frame;
        return FALSE;
    }
    GetTarsoSettings();
    m_pMainWnd = frame;
    // 21 to 25.
    GetHardware()->ComputeRaster();
    GetPreference()->UpdateSafeTitleBox();
    GetChannelManager();
    const CString directory = GetPreference()->GetDocDirectory(1);
    if (!directory.IsEmpty() && !::SetCurrentDirectoryA(directory)) {
        ::CreateDirectoryA(directory, nullptr);
        ::SetCurrentDirectoryA(directory);
    }
    GetClipboard();
    // 26 to 29.
    frame->RestorePlacement(TRUE);
    GetLayoutList();
    m_layoutCommands = new LAYOUT_COMMANDS;
    StatusShow();
    frame->DragAcceptFiles();
    EnableShellOpen();
    RegisterShellFileTypes(FALSE);
    // 30 to 34.
    OpenStartupDocuments();
    GetChannelManager()->SetChannelUsage(0);
    GetTarsoSettings()->ApplyChanges();
    if (PRESETS_DOC* presets = GetPresetsDoc(0))
        PRESETS_DOC::SelectPreset(presets, 1);
    frame->RestoreBars();
    // 35 to 38.
    GetLayoutList()->ShowView(-6, TRUE, FALSE, CHANNEL_A, 1, 0, 1);
    GetDocManager()->ActivateDoc(1, 0);
    GetLayoutList()->ApplyCurrentLayout();
    frame->ShowWindow(m_nCmdShow == SW_HIDE ? SW_HIDE : frame->IsIconic() ? SW_SHOWMINIMIZED : SW_SHOW);
    frame->UpdateWindow();
    // 39 to 41.
    get_undoer();
    if (GetTarsoSettings()->IsUndoEnabled() && !get_undoer()->IsEnabled())
        get_undoer()->Enable();
    _heapmin();
    m_link->SetReady(TRUE);
    frame->StartHostWatch();
    // 42.
    for (const char* face : kRequiredFaces)
        if (!FontFaceInstalled(face)) {
            CString text;
            text.Format(LoadText(2191), face);
            AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        }
    return TRUE;
}

// ---- exit ----

int TARSO_APP::ExitInstance() {
    if (m_mutex) {
        ::ReleaseMutex(m_mutex);
        ::CloseHandle(m_mutex);
        m_mutex = nullptr;
    }
    SetInsync(nullptr);
    delete m_link;
    m_link = nullptr;
    GetChannelManager()->Reset();
    DeleteTvBoard();
    SetDocManager(nullptr);
    delete m_layoutCommands;
    m_layoutCommands = nullptr;
    ReleaseLayoutList();
    GetGlyphMgr()->Flush();
    ReleaseClipboard();
    if (UNDOER* undoer = get_undoer())
        undoer->Disable();
    DestroyKeyboard();
    ReleaseTarsoSettings();
    // The objects the system variables hold and the temporary blocks still recorded.
    sysvar_reset_indexes();
    temp_free_all();
    free_command_registry();
    OWNERDRAW_BUTTON::ReleaseDitherBrush();
    DeleteSharedGdiObjects();
    if (m_noCursorClass) {
        ::UnregisterClassA("VexaNoCursor", AfxGetInstanceHandle());
        m_noCursorClass = FALSE;
    }
    ::UnregisterClassA("VexaMainClass", AfxGetInstanceHandle());
    g_mainThread = 0;
    return CWinApp::ExitInstance();
}

// ---- idle ----

void TARSO_APP::SetIdleDelay(BOOL on) { g_idleDelayUntil = on ? GetTickCount() + 250 : 0; }

void TARSO_APP::SetBusy(int state, BOOL) {
    if (state != m_renderState)
        m_renderState = state;
}

BOOL TARSO_APP::HasPendingMessage() {
    MSG msg;
    return ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

BOOL TARSO_APP::IsIdleMessage(MSG* msg) {
    if (msg->message == WM_TIMER)
        return msg->wParam == 100;
    return CWinApp::IsIdleMessage(msg);
}

namespace {
void PostKStepToFrame() {
    if (TARSO_FRAME* frame = GetMainFrame())
        frame->PostKStep();
}
}  // namespace

BOOL TARSO_APP::IdleBody(LONG count, BOOL& answer) {
    if (!g_idleEnabled)
        return answer = TRUE;
    if (g_idleDelayUntil) {
        if (static_cast<LONG>(GetTickCount() - g_idleDelayUntil) < 0)
            return answer = TRUE;
        g_idleDelayUntil = 0;
    }
    {
        DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
        while (TARSO_DOC* doc = docs.Next())
            if (doc->DoIdle())
                return answer = TRUE;
    }
    if (k_frame_ready() == 1) {
        PostKStepToFrame();
        return answer = FALSE;
    }
    if (GetDebugOptions()->gm_sanity)
        GetGlyphMgr()->CheckConsistency();
    TARSO_FRAME::ClearDeferredUpdate();
    if (count == 0) {
        if (kframe_current() == kframe_base()) {
            kval_pool_reset();
            temp_free_all();
            kframe_clear_result(nullptr);
        }
        StatusRefreshStale();
        TvBoardIdle(GetTvBoard());
        RenderStep(0);
        PurgeTypefaces();
    }
    if (k_frame_ready() == 1) {
        PostKStepToFrame();
        return answer = FALSE;
    }
    BOOL result;
    if (count <= 1) {
        // The status bar and the font and justification bars leave their updates out while a
        // document still renders.
        if (count == 0)
            m_barsHeldBack = AnyDocNeedsIdle();
        CWinApp::OnIdle(count);
        result = TRUE;
    } else {
        TvBoardIdle(GetTvBoard());
        result = RenderStep(count);
        m_renderState = result;
    }
    if (result)
        return answer = TRUE;
    m_renderState = 0;
    PurgeTypefaces();
    // The render pass is over: bars that waited for it show what is now true, not what they
    // showed before it (a designer shown with a title to render would otherwise keep its first
    // texts until the user moves the mouse).
    if (m_barsHeldBack) {
        m_barsHeldBack = FALSE;
        CWinApp::OnIdle(0);
    }
    if (k_frame_ready())
        PostKStepToFrame();
    else if (TARSO_FRAME* frame = GetMainFrame())
        frame->StartIdleTimer();
    return answer = FALSE;
}

BOOL TARSO_APP::OnIdle(LONG count) {
    BOOL answer = FALSE;
    try {
        return IdleBody(count, answer);
    } catch (CMemoryException* e) {
        RecoverFromMemoryError(nullptr);
        HandleCommandException(e);
        e->Delete();
    } catch (CException* e) {
        HandleCommandException(e);
        e->Delete();
    }
    return answer;
}

int TARSO_APP::RenderStep(LONG count) {
    if (count == 0) {
        m_docIndex = 0;
        m_stepIndex = 0;
        m_passProgram = GetChannelManager()->GetProgramDoc();
        m_programFirst = m_passProgram != nullptr;
    }
    TARSO_DOC* doc = nullptr;
    if (m_programFirst) {
        doc = m_passProgram;
    } else {
        int index = 0;
        DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
        while (TARSO_DOC* next = docs.Next()) {
            if (next == m_passProgram) {
                // Rendered first already.
                if (index == m_docIndex)
                    m_docIndex++;
                index++;
                continue;
            }
            if (index++ == m_docIndex) {
                doc = next;
                break;
            }
        }
    }
    if (!doc)
        return 0;
    int more = 0;
    try {
        more = doc->UpdateViews(m_stepIndex);
    } catch (CMemoryException* e) {
        RecoverFromMemoryError(doc);
        e->Delete();
        more = 0;
    }
    if (more) {
        m_stepIndex++;
        return 1;
    }
    doc->m_renderingFinished = 1;
    if (m_programFirst && doc == m_passProgram) {
        m_programFirst = FALSE;
        m_docIndex = 0;
        m_stepIndex = 0;
    } else {
        m_stepIndex = 0;
        m_docIndex++;
    }
    return 1;
}

// ---- messages and exceptions ----

BOOL TARSO_APP::PreTranslateMessage(MSG* msg) {
    if (KEY_HANDLER* handler = GetKeyHandler())
        if (handler->TranslateKey(msg))
            return TRUE;
    if (msg->message == WM_DROPFILES) {
        // The drop goes to the visible child frame under the drop point; the handle carries the
        // point in the client coordinates of the window the message came to.
        HDROP drop = reinterpret_cast<HDROP>(msg->wParam);
        BOOL taken = FALSE;
        if (TARSO_FRAME* frame = GetMainFrame()) {
            frame->SetActiveWindow();
            POINT at{};
            ::DragQueryPoint(drop, &at);
            ::ClientToScreen(msg->hwnd, &at);
            CHILD_FRAME_ITERATOR frames(nullptr, FALSE, FALSE, TRUE);
            while (CHILD_FRAME* child = frames.Next()) {
                CRect r;
                child->GetWindowRect(&r);
                if (r.PtInRect(at)) {
                    child->SendMessage(WM_DROPFILES, msg->wParam, msg->lParam);
                    taken = TRUE;
                    break;
                }
            }
        }
        // A drop beside every child frame is over: its handle is freed here.
        if (!taken)
            ::DragFinish(drop);
        return TRUE;
    }
    return CWinApp::PreTranslateMessage(msg);
}

int TARSO_APP::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    // Nobody is there to answer a box with only OK while a render request is served: not shown.
    INSYNC* link = GetInsync();
    if ((nType & 0xF) == 0 && link && link->IsRenderLinked())
        return 0;
    int answer = CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
    UINT icon = nType & MB_ICONMASK;
    if (icon == MB_ICONHAND || icon == MB_ICONEXCLAMATION)
        k_set_wait(2000);
    return answer;
}

void TARSO_APP::HandleCommandException(CException* e) {
    int code = 4;
    if (auto* tarso = dynamic_cast<TARSO_EXCEPTION*>(e)) {
        code = tarso->m_code == 0 ? 4 : tarso->m_code;
        if (code == 5)
            tarso->HandleFatal();
    }
    k_unwind_frames(code);
}

LRESULT TARSO_APP::ProcessWndProcException(CException* e, const MSG* msg) {
    if (dynamic_cast<CMemoryException*>(e)) {
        HandleCommandException(e);
        RecoverFromMemoryError(nullptr);
        return CWinApp::ProcessWndProcException(e, msg);
    }
    HandleCommandException(e);
    if (dynamic_cast<TARSO_EXCEPTION*>(e)) {
        if (msg->message == WM_CREATE || msg->message == WM_PAINT)
            return CWinApp::ProcessWndProcException(e, msg);
        if (msg->message == WM_COMMAND && msg->lParam == 0)
            return 1;
        return 0;
    }
    return CWinApp::ProcessWndProcException(e, msg);
}

void TARSO_APP::RecoverFromMemoryError(TARSO_DOC* doc) {
    if (!doc)
        doc = FindCurrentKgenDoc();
    // The document that ran out starts anew by its own new-document operation.
    if (doc)
        doc->OnNewDocument();
    GetGlyphMgr()->Flush();
    AfxMessageBox(LoadText(2190), MB_OK);
}

// ---- small things ----

BOOL TARSO_APP::IsNT351() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return FALSE;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 3 &&
           info.dwMinorVersion == 50 && info.dwBuildNumber <= 807;
}

int TARSO_APP::GetSystemMajorVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) ? static_cast<int>(info.dwMajorVersion) : 0;
}

CString TARSO_APP::GetModulePath() {
    char path[261] = {};
    GetModuleFileNameA(nullptr, path, 260);
    return path;
}

void TARSO_APP::NewGraphic() {
    if (KGEN_DOC* title = FindCurrentKgenDoc())
        title->OnFileNew();
}

BOOL TARSO_APP::AnyDocNeedsIdle() {
    DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
    while (TARSO_DOC* doc = docs.Next())
        if (doc->NeedsIdle())
            return TRUE;
    return FALSE;
}

BOOL TARSO_APP::IsClosing() { return g_closing; }

void TARSO_APP::SetClosing(BOOL closing) { g_closing = closing; }

void TARSO_APP::RegisterDocTemplates(BOOL withWindows) {
    DOC_MANAGER* manager = GetDocManager();
    auto frame = [&](CRuntimeClass* c) { return withWindows ? c : nullptr; };
    new DOC_TEMPLATE(500, RUNTIME_CLASS(KGEN_DOC), frame(RUNTIME_CLASS(KGEN_FRAME)), frame(RUNTIME_CLASS(KGEN_VIEW)), 1,
                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | FWS_ADDTOTITLE, 27);
    new STYLE_DOC_TEMPLATE(500, RUNTIME_CLASS(STYLE_DOC), frame(RUNTIME_CLASS(KEDIT_FRAME)),
                           frame(RUNTIME_CLASS(KEDIT_VIEW)), 3,
                           WS_DISABLED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | FWS_ADDTOTITLE, 27);
    new DOC_TEMPLATE(500, RUNTIME_CLASS(PRESETS_DOC), frame(RUNTIME_CLASS(PRESETS_FRAME)),
                     frame(RUNTIME_CLASS(PRESETS_VIEW)), 6, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | FWS_ADDTOTITLE, 6);
    new DOC_TEMPLATE(500, RUNTIME_CLASS(KEDIT_DOC), frame(RUNTIME_CLASS(KEDIT_FRAME)), frame(RUNTIME_CLASS(KEDIT_VIEW)),
                     2, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | FWS_ADDTOTITLE, 66);
    manager->BuildTypeKeywords();
}

// ---- the application's commands ----

void TARSO_APP::OnAppAbout() {
    ABOUT_DLG about;
    about.DoModal();
}

void TARSO_APP::OnHelpIndex() {
    CString path = GetModulePath();
    const int slash = path.ReverseFind('\\');
    path = (slash >= 0 ? path.Left(slash + 1) : CString()) + "Kavlo400.hlp";
    ::WinHelpA(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, path, HELP_CONTEXT, 15);
}

void TARSO_APP::OnToggleTooltips() {
    SETTINGS* settings = GetTarsoSettings();
    settings->SetTooltips(!settings->GetTooltips());
    if (TARSO_FRAME* frame = GetMainFrame())
        frame->SetBarTips(settings->GetTooltips());
}

void TARSO_APP::OnUpdateTooltips(CCmdUI* cmd) { cmd->SetCheck(GetTarsoSettings()->GetTooltips() ? 1 : 0); }

void TARSO_APP::OnFileNew() { NewGraphic(); }

// Opening and saving go through the editor while it has a title edited here.
void TARSO_APP::OnFileOpen() {
    // Files are the host's: while a title is linked, opening one ends the edit with its path.
    INSYNC* link = GetInsync();
    if (link && link->IsEditLinked())
        link->FileOpen();
}

void TARSO_APP::OnUpdateLinkedFile(CCmdUI* cmd) {
    INSYNC* link = GetInsync();
    cmd->Enable(link && link->IsEditLinked());
}

// ---- K commands ----

namespace {

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

int cmd_set_idle(int on) {
    g_idleEnabled = on ? TRUE : FALSE;
    return 1;
}

int cmd_set_default_priority(int priority) {
    g_priorityClass = priority;
    ::SetPriorityClass(::GetCurrentProcess(), static_cast<DWORD>(priority));
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    return 1;
}

// As if the user chose Close.
int cmd_shutdown() {
    if (TARSO_FRAME* frame = GetMainFrame(); frame && frame->GetSafeHwnd())
        frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return 1;
}

int cmd_set_idle_wrapper(KVAL* a, int) {
    kval_set_int(cmd_set_idle(kval_int(&a[0])), &a[0]);
    return 0;
}

int cmd_set_default_priority_wrapper(KVAL* a, int) {
    kval_set_int(cmd_set_default_priority(kval_int(&a[0])), &a[0]);
    return 0;
}

int cmd_shutdown_wrapper(KVAL* a, int) {
    kval_set_int(cmd_shutdown(), &a[0]);
    return 0;
}

const K_BINDING kAppBindings[] = {
    {"set_idle", cmd_set_idle_wrapper, ROUTINE(cmd_set_idle), nullptr},
    {"set_default_priority", cmd_set_default_priority_wrapper, ROUTINE(cmd_set_default_priority), nullptr},
    {"shutdown", cmd_shutdown_wrapper, ROUTINE(cmd_shutdown), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_app_commands() { k_plug_commands(kAppBindings); }

void TarsoRegisterKClasses() {
    // Once per process: a second start in the same process (tests) finds the classes there.
    static BOOL registered = FALSE;
    if (registered)
        return;
    registered = TRUE;
    // Classes first, in a fixed order: the object system and the language, then the other
    // subsystems as they join. Their k_plug_command and k_plug_sysvar calls come next, and the
    // language starts last, so that the registry is built over rows that already have their
    // bodies and @variables answer with their owners' getters from the first read.
    register_lang_kclasses();
    register_scene_kclasses();
    register_render_kclasses();
    register_detail_kclasses();
    register_style_kclasses();
    register_imaging_kclasses();
    register_kclass(KCLASS_RECORD(PREFERENCE));
    register_kclass(KCLASS_RECORD(DEBUG_OPTIONS));
    register_kclass(KCLASS_RECORD(SETTINGS));
    register_kclass(KCLASS_RECORD(WINDOWS));
    register_kclass(KCLASS_RECORD(TOOLBARS));
    register_kclass(KCLASS_RECORD(STYLES));
    register_kclass(KCLASS_RECORD(LAYOUT_ITEM));
    register_kclass(KCLASS_RECORD(LAYOUT));
    register_kclass(KCLASS_RECORD(LAYOUT_LIST));
    register_imaging_commands();
    register_scene_commands();
    register_named_colours();
    register_colour_commands();
    register_shader_commands();
    register_glyph_mgr_commands();
    register_detail_commands();
    register_keyboard_params();
    register_style_commands();
    register_document_commands();
    register_clipboard_commands();
    register_status_commands();
    register_raster_sysvars();
    register_preference();
    register_text_delete_command();
    register_style_document();
    register_presets_document();
    register_settings();
    register_debug_options();
    register_layout_commands();
    register_graphic_commands();
    register_case_command();
    register_row_commands();
    register_document_menu_commands();
    register_app_commands();
    k_language_startup();
}

