// What the window half of the framework plugs into the command and document core: menus and
// controls for CCmdUI, views and frames for documents and templates, the message loop, the wait
// cursor and the file prompt. Every hook may be NULL; the core then does what needs no window (a
// document without views or frames, a thread without a message loop, a prompt answered "cancel").
//
// Message boxes have their own hook: AfxSetMessageBoxHandler (afxexcept.h).
#pragma once
#include "afxcmd.h"

class CView;
class CFrameWnd;
class CDocument;
class CDocTemplate;
class CWinThread;
class CRecentFileList;
class CPtrList;
struct tagMSG;

struct AFX_WND_HOOKS {
    // CCmdUI on a menu item (m_pMenu) or a window (m_pOther).
    void (*pfnCmdUIEnable)(CCmdUI* pCmdUI, BOOL bOn);
    void (*pfnCmdUISetCheck)(CCmdUI* pCmdUI, int nCheck);
    void (*pfnCmdUISetRadio)(CCmdUI* pCmdUI, BOOL bOn);
    void (*pfnCmdUISetText)(CCmdUI* pCmdUI, LPCTSTR lpszText);

    // Views and frames of documents. pfnSetViewDocument runs after AddView (with the document) and
    // after RemoveView (with NULL). pfnDestroyFrame must take the frame's views out of their
    // document (RemoveView).
    void (*pfnSetViewDocument)(CView* pView, CDocument* pDoc);
    void (*pfnUpdateView)(CView* pView, CView* pSender, LPARAM lHint, CObject* pHint);
    CFrameWnd* (*pfnGetParentFrame)(CView* pView);
    void (*pfnActivateFrame)(CFrameWnd* pFrame);
    void (*pfnDestroyFrame)(CFrameWnd* pFrame);
    // The titles of the document's frames ("name:n" when several show it).
    void (*pfnUpdateFrameCounts)(CDocument* pDoc);

    // Document templates: menus and accelerators of the resource, a new frame (with its view) for
    // a document, and its first update. A template whose frame class is set needs pfnCreateNewFrame
    // to open documents.
    void (*pfnLoadTemplate)(CDocTemplate* pTemplate);
    CFrameWnd* (*pfnCreateNewFrame)(CDocTemplate* pTemplate, CDocument* pDoc, CFrameWnd* pOther);
    void (*pfnInitialUpdateFrame)(CDocTemplate* pTemplate, CFrameWnd* pFrame, CDocument* pDoc,
                                  BOOL bMakeVisible);
    // A thread's first document frame becomes its main window.
    void (*pfnSetMainFrame)(CWinThread* pThread, CFrameWnd* pFrame);
    // File New with several templates: the one the user picks, NULL when cancelled.
    CDocTemplate* (*pfnChooseTemplate)(CPtrList* pTemplateList);

    // Threads: the message loop and its parts, and idle-time command-UI updates of the windows.
    int (*pfnRun)(CWinThread* pThread);
    BOOL (*pfnPumpMessage)(CWinThread* pThread);
    BOOL (*pfnPreTranslateMessage)(CWinThread* pThread, tagMSG* pMsg);
    BOOL (*pfnIsIdleMessage)(CWinThread* pThread, tagMSG* pMsg);
    void (*pfnIdleUpdateCmdUI)(CWinThread* pThread);

    // The application: wait cursor (1 begin, -1 end, 0 restore); the file dialog (filter: pairs of
    // name and pattern, each ending with a zero character; nFilterIndex 1-based; TRUE for OK, with
    // fileName set to the choice); the recent-file entries of a menu; closing the thread's main
    // window (File Exit, and the last automation object gone while the user does not control the
    // application).
    void (*pfnWaitCursor)(int nCode);
    BOOL (*pfnPromptFileName)(CString& fileName, LPCTSTR lpszTitle, DWORD lFlags,
                              BOOL bOpenFileDialog, const CString& strFilter, LPCTSTR lpszDefExt,
                              int nFilterIndex);
    void (*pfnUpdateRecentFileMenu)(CRecentFileList* pList, CCmdUI* pCmdUI);
    void (*pfnCloseMainWindow)(CWinThread* pThread);
};

// Installs the window half's hooks (copied; NULL removes them all) and answers the current ones
// (never NULL: an all-NULL set when none are installed).
void AFXAPI AfxSetWndHooks(const AFX_WND_HOOKS* pHooks);
const AFX_WND_HOOKS* AFXAPI AfxGetWndHooks();
