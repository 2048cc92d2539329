// Command targets: message map lookup and command routing, and the wait cursor.
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// The root of every message map: no entries, no base.
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {{0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};
    static const AFX_MSGMAP messageMap = {NULL, &_messageEntries[0]};
    return &messageMap;
}

CCmdTarget::CCmdTarget()
    : m_dwRef(1),
      m_pOuterUnknown(NULL),
      m_bResultExpected(TRUE),
      m_bAutomation(FALSE),
      m_bAggregation(FALSE) {}

CCmdTarget::~CCmdTarget() = default;

// ---- message maps -------------------------------------------------------------------------------

const AFX_MSGMAP_ENTRY* AFXAPI AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg,
                                                  UINT nCode, UINT nID) {
    for (; lpEntry && lpEntry->nSig != AfxSig_end; ++lpEntry) {
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID &&
            nID <= lpEntry->nLastID)
            return lpEntry;
    }
    return NULL;
}

// A handler of a class whose CCmdTarget part is not its first base is called with the this
// adjustment its member pointer carries; the sanitizer's type check looks at the adjusted object
// and would call that wrong, so it is off here.
__attribute__((no_sanitize("vptr"))) BOOL AFXAPI _AfxDispatchCmdMsg(
    CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig,
    AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (pHandlerInfo) {
        // Only asked which handler would run.
        pHandlerInfo->pTarget = pTarget;
        pHandlerInfo->pmf = pfn;
        return TRUE;
    }
    switch (nSig) {
    case AfxSigCmd_v:
        (pTarget->*pfn)();
        return TRUE;
    case AfxSigCmd_EX: {
        auto pfnEx = AfxMsgCast<BOOL (CCmdTarget::*)(UINT)>(pfn);
        return (pTarget->*pfnEx)(nID);
    }
    case AfxSigCmd_RANGE: {
        auto pfnRange = AfxMsgCast<void (CCmdTarget::*)(UINT)>(pfn);
        (pTarget->*pfnRange)(nID);
        return TRUE;
    }
    case AfxSigCmdUI: {
        auto pfnUI = AfxMsgCast<void (CCmdTarget::*)(CCmdUI*)>(pfn);
        CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
        if (!pCmdUI)
            return FALSE;
        // A handler that calls ContinueRouting lets the command travel on.
        pCmdUI->m_bContinueRouting = FALSE;
        (pTarget->*pfnUI)(pCmdUI);
        BOOL bResult = !pCmdUI->m_bContinueRouting;
        pCmdUI->m_bContinueRouting = FALSE;
        return bResult;
    }
    case AfxSigNotify_v: {
        auto pfnNotify = AfxMsgCast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn);
        AFX_NOTIFY* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        if (!pNotify)
            return FALSE;
        (pTarget->*pfnNotify)(pNotify->pNMHDR, pNotify->pResult);
        return TRUE;
    }
    case AfxSigNotify_RANGE: {
        auto pfnNotify = AfxMsgCast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn);
        AFX_NOTIFY* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        if (!pNotify)
            return FALSE;
        (pTarget->*pfnNotify)(nID, pNotify->pNMHDR, pNotify->pResult);
        return TRUE;
    }
    case AfxSigNotify_EX: {
        auto pfnNotify = AfxMsgCast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn);
        AFX_NOTIFY* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        if (!pNotify)
            return FALSE;
        return (pTarget->*pfnNotify)(nID, pNotify->pNMHDR, pNotify->pResult);
    }
    default:
        // A window message entry met by command routing: not a command handler.
        return FALSE;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT nMsg = WM_COMMAND;
    UINT nEntryCode = static_cast<UINT>(nCode);
    if (static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI) {
        // MAKELONG(code, message) for notifications; a plain code is a WM_COMMAND one.
        UINT nHigh = HIWORD(static_cast<DWORD>(nCode));
        nEntryCode = LOWORD(static_cast<DWORD>(nCode));
        if (nHigh != 0)
            nMsg = nHigh;
    }
    // The class's own entries first, then each base class's.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL) {
        const AFX_MSGMAP_ENTRY* lpEntry =
            AfxFindMessageEntry(pMap->lpEntries, nMsg, nEntryCode, nID);
        if (lpEntry)
            return _AfxDispatchCmdMsg(this, nID, nCode, lpEntry->pfn, pExtra, lpEntry->nSig,
                                      pHandlerInfo);
    }
    return FALSE;
}

// ---- wait cursor --------------------------------------------------------------------------------

void CCmdTarget::BeginWaitCursor() {
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor() {
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor() {
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(0);
}
