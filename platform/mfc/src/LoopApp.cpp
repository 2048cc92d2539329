// What the frames and views plug into the framework core: documents and their views and frames,
// templates making frames, the thread's message loop and idle-time updates, the file dialog of
// the document manager, the recent-file entries of the File menu and closing the main window.
//
// The message loop: while nothing waits, OnIdle(0), OnIdle(1) ... until it answers FALSE (after
// the count-1 call the thread's temporary objects go); then messages are pumped (GetMessage, the
// thread's PreTranslateMessage, TranslateMessage, DispatchMessage) until the queue is empty again;
// a message that IsIdleMessage accepts starts a new idle period at count 0. WM_QUIT ends the loop
// with ExitInstance, its wParam being the exit code.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FrameInternal.h"
#include "plat/Trace.h"

namespace {

AFX_LOOP_STATS g_loopStats = {0, 0};

// ---- documents, views and frames ----------------------------------------------------------------

void SetViewDocument(CView* pView, CDocument* pDoc) { pView->m_pDocument = pDoc; }

void UpdateView(CView* pView, CView* pSender, LPARAM lHint, CObject* pHint) {
    pView->OnUpdate(pSender, lHint, pHint);
}

CFrameWnd* GetParentFrameOf(CView* pView) { return pView->GetParentFrame(); }

void ActivateFrameHook(CFrameWnd* pFrame) { pFrame->ActivateFrame(); }

void DestroyFrameHook(CFrameWnd* pFrame) {
    // The views go with the window and leave their document as they go.
    if (pFrame->m_hWnd)
        pFrame->DestroyWindow();
}

void UpdateFrameCountsHook(CDocument* pDoc) {
    // Frames of visible views are numbered 1, 2, ... in view order; a frame alone gets 0.
    POSITION pos = pDoc->GetFirstViewPosition();
    while (pos) {
        CView* pView = pDoc->GetNextView(pos);
        if (pView->GetSafeHwnd() && pView->IsWindowVisible()) {
            if (CFrameWnd* pFrame = pView->GetParentFrame())
                pFrame->m_nWindow = -1;
        }
    }
    int nFrames = 0;
    pos = pDoc->GetFirstViewPosition();
    while (pos) {
        CView* pView = pDoc->GetNextView(pos);
        if (pView->GetSafeHwnd() && pView->IsWindowVisible()) {
            CFrameWnd* pFrame = pView->GetParentFrame();
            if (pFrame && pFrame->m_nWindow == -1)
                pFrame->m_nWindow = ++nFrames;
        }
    }
    int iFrame = 1;
    pos = pDoc->GetFirstViewPosition();
    while (pos) {
        CView* pView = pDoc->GetNextView(pos);
        if (pView->GetSafeHwnd() && pView->IsWindowVisible()) {
            CFrameWnd* pFrame = pView->GetParentFrame();
            if (pFrame && pFrame->m_nWindow == iFrame) {
                if (nFrames == 1)
                    pFrame->m_nWindow = 0;
                pFrame->OnUpdateFrameTitle(TRUE);
                ++iFrame;
            }
        }
    }
}

// ---- templates ----------------------------------------------------------------------------------

void LoadTemplateHook(CDocTemplate* pTemplate) {
    // Documents of a multi-document template share one menu and accelerator table.
    auto* pMulti = DYNAMIC_DOWNCAST(CMultiDocTemplate, pTemplate);
    if (!pMulti || pMulti->m_nIDResource == 0 || pMulti->m_hMenuShared)
        return;
    LPCTSTR lpszResource = MAKEINTRESOURCE(pMulti->m_nIDResource);
    HINSTANCE hInst = AfxFindResourceHandle(lpszResource, RT_MENU);
    pMulti->m_hMenuShared = ::LoadMenuA(hInst, lpszResource);
    hInst = AfxFindResourceHandle(lpszResource, RT_ACCELERATOR);
    pMulti->m_hAccelTable = ::LoadAcceleratorsA(hInst, lpszResource);
}

CFrameWnd* CreateNewFrameHook(CDocTemplate* pTemplate, CDocument* pDoc, CFrameWnd* pOther) {
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = pTemplate->m_pViewClass;
    context.m_pNewDocTemplate = pTemplate;
    if (!pTemplate->m_pFrameClass) {
        plat::Trace("Error: you must override CDocTemplate::CreateNewFrame\n");
        return NULL;
    }
    CObject* pObject = pTemplate->m_pFrameClass->CreateObject();
    auto* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pObject);
    if (!pFrame) {
        plat::Trace("Warning: Dynamic create of frame %s failed\n",
                    pTemplate->m_pFrameClass->m_lpszClassName);
        delete pObject;
        return NULL;
    }
    if (!context.m_pNewViewClass)
        plat::Trace("Warning: creating frame with no default view\n");
    // A frame that fails deletes itself.
    if (!pFrame->LoadFrame(pTemplate->m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL,
                           &context)) {
        plat::Trace("Warning: CDocTemplate couldn't create a frame\n");
        return NULL;
    }
    return pFrame;
}

void InitialUpdateFrameHook(CDocTemplate*, CFrameWnd* pFrame, CDocument* pDoc,
                            BOOL bMakeVisible) {
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void SetMainFrameHook(CWinThread* pThread, CFrameWnd* pFrame) { pThread->m_pMainWnd = pFrame; }

// File New with several templates: a list of their file-new names.
constexpr int kIdcTypeList = 100;

struct ChooserState {
    std::vector<CDocTemplate*> templates;
    CDocTemplate* pChosen = nullptr;
};

INT_PTR CALLBACK ChooserProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pState = reinterpret_cast<ChooserState*>(::GetWindowLongPtrA(hDlg, DWLP_USER));
    switch (uMsg) {
    case WM_INITDIALOG: {
        ::SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        pState = reinterpret_cast<ChooserState*>(lParam);
        HWND hList = ::GetDlgItem(hDlg, kIdcTypeList);
        for (CDocTemplate* pTemplate : pState->templates) {
            CString name;
            pTemplate->GetDocString(name, CDocTemplate::fileNewName);
            int nIndex = static_cast<int>(
                ::SendMessageA(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(
                                                           static_cast<LPCTSTR>(name))));
            ::SendMessageA(hList, LB_SETITEMDATA, static_cast<WPARAM>(nIndex),
                           reinterpret_cast<LPARAM>(pTemplate));
        }
        ::SendMessageA(hList, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND hList = ::GetDlgItem(hDlg, kIdcTypeList);
            LRESULT nSel = ::SendMessageA(hList, LB_GETCURSEL, 0, 0);
            if (nSel >= 0 && pState)
                pState->pChosen = reinterpret_cast<CDocTemplate*>(
                    ::SendMessageA(hList, LB_GETITEMDATA, static_cast<WPARAM>(nSel), 0));
            ::EndDialog(hDlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            ::EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case kIdcTypeList:
            if (HIWORD(wParam) == LBN_DBLCLK)
                ::SendMessageA(hDlg, WM_COMMAND, IDOK, 0);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// An in-memory dialog template: a list box and OK and Cancel.
class TemplateWriter {
public:
    void Word(WORD w) {
        m_bytes.push_back(static_cast<BYTE>(w & 0xFF));
        m_bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    void Dword(DWORD d) {
        Word(static_cast<WORD>(d & 0xFFFF));
        Word(static_cast<WORD>(d >> 16));
    }
    void Text(const char* s) {
        for (; *s; ++s)
            Word(static_cast<BYTE>(*s));
        Word(0);
    }
    void Align() {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
              const char* text) {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
    std::vector<BYTE> m_bytes;
};

CDocTemplate* ChooseTemplateHook(CPtrList* pTemplateList) {
    ChooserState state;
    POSITION pos = pTemplateList->GetHeadPosition();
    while (pos) {
        auto* pTemplate = static_cast<CDocTemplate*>(pTemplateList->GetNext(pos));
        CString name;
        // Only templates with a file-new name are offered.
        if (pTemplate->GetDocString(name, CDocTemplate::fileNewName) && !name.IsEmpty())
            state.templates.push_back(pTemplate);
    }
    if (state.templates.empty())
        return static_cast<CDocTemplate*>(pTemplateList->GetHead());
    if (state.templates.size() == 1)
        return state.templates.front();
    TemplateWriter w;
    w.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    w.Dword(0);
    w.Word(3);
    w.Word(0);
    w.Word(0);
    w.Word(180);
    w.Word(76);
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    w.Text("New");
    w.Word(8);
    w.Text("MS Sans Serif");
    w.Item(LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 7, 110, 62, kIdcTypeList, 0x0083,
           "");
    w.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 123, 7, 50, 14, IDOK, 0x0080, "OK");
    w.Item(BS_PUSHBUTTON | WS_TABSTOP, 123, 24, 50, 14, IDCANCEL, 0x0080, "Cancel");
    w.Align();
    CWnd* pMain = AfxGetMainWnd();
    INT_PTR nResult = ::DialogBoxIndirectParamA(
        AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATE>(w.m_bytes.data()),
        pMain ? pMain->GetSafeHwnd() : NULL, &ChooserProc, reinterpret_cast<LPARAM>(&state));
    return nResult == IDOK ? state.pChosen : NULL;
}

// ---- the message loop ---------------------------------------------------------------------------

BOOL PumpMessageHook(CWinThread* pThread) {
    MSG& msg = AfxGetThreadState()->m_msgCur;
    BOOL bGot = ::GetMessageA(&msg, NULL, 0, 0);
    if (bGot <= 0) {
        // WM_QUIT (or a broken queue) ends the loop.
        pThread->m_nExitCode = bGot == 0 ? static_cast<int>(msg.wParam) : -1;
        return FALSE;
    }
    ++g_loopStats.nMessages;
    if (msg.message != WM_KICKIDLE && !pThread->PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return TRUE;
}

int RunHook(CWinThread* pThread) {
    MSG& msgCur = AfxGetThreadState()->m_msgCur;
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        // Idle work while nothing waits.
        while (bIdle && !::PeekMessageA(&msgCur, NULL, 0, 0, PM_NOREMOVE)) {
            LONG lCount = lIdleCount++;
            ++g_loopStats.nIdleCalls;
            BOOL bMore = pThread->OnIdle(lCount);
            // The framework's count-1 work: temporary objects go.
            if (lCount == 1)
                AfxDeleteTempMaps();
            if (!bMore)
                bIdle = FALSE;
        }
        do {
            if (!pThread->PumpMessage())
                return pThread->ExitInstance();
            if (pThread->IsIdleMessage(&msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&msgCur, NULL, 0, 0, PM_NOREMOVE));
    }
}

// Updates the main window, its bars and the floating frames of the thread.
void IdleUpdateCmdUIHook(CWinThread* pThread) {
    CWnd* pMainWnd = pThread->m_pMainWnd;
    if (pMainWnd && pMainWnd->m_hWnd && pMainWnd->IsWindowVisible()) {
        AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    // Frames outside the main window (the small frames of floating bars) update too.
    std::vector<CFrameWnd*> frames = plat::mfc::ThreadFrames();
    for (CFrameWnd* pFrame : frames) {
        auto& live = plat::mfc::ThreadFrames();
        if (std::find(live.begin(), live.end(), pFrame) == live.end())
            continue;  // went during the updates
        if (!pFrame->m_hWnd || pFrame == pMainWnd || !pFrame->IsWindowVisible())
            continue;
        if (pMainWnd && pMainWnd->m_hWnd && ::IsChild(pMainWnd->m_hWnd, pFrame->m_hWnd))
            continue;  // reached through the main window
        AfxCallWndProc(pFrame, pFrame->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        pFrame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
}

// ---- the application ----------------------------------------------------------------------------

BOOL PromptFileNameHook(CString& fileName, LPCTSTR lpszTitle, DWORD lFlags, BOOL bOpenFileDialog,
                        const CString& strFilter, LPCTSTR lpszDefExt, int nFilterIndex) {
    CFileDialog dlgFile(bOpenFileDialog, lpszDefExt, NULL, lFlags, NULL, NULL);
    // The filter comes with its zero separators already.
    dlgFile.m_ofn.lpstrFilter = strFilter;
    dlgFile.m_ofn.nFilterIndex = static_cast<DWORD>(nFilterIndex);
    dlgFile.m_ofn.lpstrTitle = lpszTitle;
    dlgFile.m_ofn.Flags |= lFlags;
    char szFile[_MAX_PATH] = "";
    ::lstrcpynA(szFile, fileName, _MAX_PATH);
    dlgFile.m_ofn.lpstrFile = szFile;
    dlgFile.m_ofn.nMaxFile = _MAX_PATH;
    INT_PTR nResult = dlgFile.DoModal();
    if (nResult == IDOK)
        fileName = szFile;
    return nResult == IDOK;
}

void CloseMainWindowHook(CWinThread* pThread) {
    CWnd* pMainWnd = pThread ? pThread->m_pMainWnd : NULL;
    if (pMainWnd && pMainWnd->m_hWnd)
        pMainWnd->SendMessage(WM_CLOSE);
    else
        ::PostQuitMessage(0);  // nothing to close: the loop ends
}

struct InstallAtLoad {
    InstallAtLoad() { AfxInstallFrameHooks(); }
} g_installAtLoad;

}  // namespace

// ---- the recent-file entries of a menu ----------------------------------------------------------

namespace plat::mfc {

void UpdateRecentFileMenu(CRecentFileList* pList, CCmdUI* pCmdUI) {
    CMenu* pMenu = pCmdUI->m_pMenu;
    if (pList->m_strOriginal.IsEmpty() && pMenu)
        pMenu->GetMenuString(pCmdUI->m_nID, pList->m_strOriginal, MF_BYCOMMAND);
    // No files: the original item, greyed.
    if (pList->GetSize() <= 0 || (*pList)[0].IsEmpty()) {
        if (!pList->m_strOriginal.IsEmpty())
            pCmdUI->SetText(pList->m_strOriginal);
        pCmdUI->Enable(FALSE);
        return;
    }
    if (!pMenu)
        return;
    // The old entries go, the current ones come in at the item's place.
    for (int iMRU = 0; iMRU < pList->GetSize(); ++iMRU)
        pMenu->DeleteMenu(pCmdUI->m_nID + static_cast<UINT>(iMRU), MF_BYCOMMAND);
    char szCurDir[_MAX_PATH] = "";
    ::GetCurrentDirectoryA(_MAX_PATH, szCurDir);
    int nCurDir = static_cast<int>(std::strlen(szCurDir));
    if (nCurDir > 0 && szCurDir[nCurDir - 1] != '\\') {
        szCurDir[nCurDir++] = '\\';
        szCurDir[nCurDir] = '\0';
    }
    int iMRU;
    for (iMRU = 0; iMRU < pList->GetSize(); ++iMRU) {
        CString strName;
        if (!pList->GetDisplayName(strName, iMRU, szCurDir, nCurDir))
            break;
        // Ampersands of the name stay literal.
        CString strEscaped;
        for (int i = 0; i < strName.GetLength(); ++i) {
            if (strName[i] == '&')
                strEscaped += '&';
            strEscaped += strName[i];
        }
        CString strTemp;
        // The mnemonic runs 1 to 9, then 0.
        strTemp.Format("&%d %s", (iMRU + 1 + static_cast<int>(pList->m_nStart)) % 10,
                       static_cast<LPCTSTR>(strEscaped));
        pMenu->InsertMenu(pCmdUI->m_nIndex++, MF_STRING | MF_BYPOSITION,
                          pCmdUI->m_nID + static_cast<UINT>(iMRU), strTemp);
    }
    // The loop goes on after the inserted entries.
    pCmdUI->m_nIndex--;
    pCmdUI->m_nIndexMax = pMenu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}

}  // namespace plat::mfc

namespace {

void UpdateRecentFileMenuHook(CRecentFileList* pList, CCmdUI* pCmdUI) {
    plat::mfc::UpdateRecentFileMenu(pList, pCmdUI);
}

}  // namespace

// ---- installing ---------------------------------------------------------------------------------

void AFXAPI AfxInstallFrameHooks() {
    AfxInstallWndHooks();
    const AFX_WND_HOOKS* pCurrent = AfxGetWndHooks();
    if (pCurrent->pfnRun && pCurrent->pfnCreateNewFrame && pCurrent->pfnSetViewDocument &&
        pCurrent->pfnCloseMainWindow)
        return;
    AFX_WND_HOOKS hooks = *pCurrent;
    auto fill = [](auto& slot, auto fn) {
        if (!slot)
            slot = fn;
    };
    fill(hooks.pfnSetViewDocument, &SetViewDocument);
    fill(hooks.pfnUpdateView, &UpdateView);
    fill(hooks.pfnGetParentFrame, &GetParentFrameOf);
    fill(hooks.pfnActivateFrame, &ActivateFrameHook);
    fill(hooks.pfnDestroyFrame, &DestroyFrameHook);
    fill(hooks.pfnUpdateFrameCounts, &UpdateFrameCountsHook);
    fill(hooks.pfnLoadTemplate, &LoadTemplateHook);
    fill(hooks.pfnCreateNewFrame, &CreateNewFrameHook);
    fill(hooks.pfnInitialUpdateFrame, &InitialUpdateFrameHook);
    fill(hooks.pfnSetMainFrame, &SetMainFrameHook);
    fill(hooks.pfnChooseTemplate, &ChooseTemplateHook);
    fill(hooks.pfnRun, &RunHook);
    fill(hooks.pfnPumpMessage, &PumpMessageHook);
    fill(hooks.pfnIdleUpdateCmdUI, &IdleUpdateCmdUIHook);
    fill(hooks.pfnPromptFileName, &PromptFileNameHook);
    fill(hooks.pfnUpdateRecentFileMenu, &UpdateRecentFileMenuHook);
    fill(hooks.pfnCloseMainWindow, &CloseMainWindowHook);
    AfxSetWndHooks(&hooks);
}

const AFX_LOOP_STATS* AFXAPI AfxGetLoopStats() { return &g_loopStats; }
