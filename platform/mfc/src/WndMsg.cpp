// Message maps for window messages: the dispatch of OnWndMsg, commands and notifications from
// controls, message reflection, and CWnd's default handlers.
#include "WndInternal.h"

#include <shellapi.h>

// Routes window messages to CWnd member functions. OnWndMsg sends commands and notifications
// through OnCommand and OnNotify and looks other messages up along the chain of message maps,
// unpacking wParam and lParam to suit the signature of the entry it finds. Parents offer many
// control messages back to the control first, from ReflectLastMsg down to ReflectChildNotify, and
// fall back on Default() when the control declines. Reflection reads the message from the thread
// state's m_lastSentMsg, not from the handler's arguments, so it must run while that message is
// being handled.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_MESSAGE(WM_CTLCOLORSTATIC, OnNTCtlColor)
    ON_MESSAGE(WM_CTLCOLOREDIT, OnNTCtlColor)
    ON_MESSAGE(WM_CTLCOLORBTN, OnNTCtlColor)
    ON_MESSAGE(WM_CTLCOLORLISTBOX, OnNTCtlColor)
    ON_MESSAGE(WM_CTLCOLORDLG, OnNTCtlColor)
    ON_MESSAGE(WM_CTLCOLORMSGBOX, OnNTCtlColor)
    ON_MESSAGE(WM_CTLCOLORSCROLLBAR, OnNTCtlColor)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
    ON_WM_COMPAREITEM()
    ON_WM_ENTERIDLE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_DELETEITEM()
    ON_WM_CHARTOITEM()
    ON_WM_VKEYTOITEM()
    ON_WM_NCDESTROY()
    ON_WM_PARENTNOTIFY()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_DEVMODECHANGE()
    ON_WM_SETTINGCHANGE()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
END_MESSAGE_MAP()

namespace {

// The entry for a window message in one map's table: registered messages (0xC000 and up) by the
// variable their entry names, others by number.
const AFX_MSGMAP_ENTRY* FindWndEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT message) {
    // A registered message gets its number at run time, so its entry cannot hold it. The entry has
    // the marker 0xC000 as nMessage and the address of a UINT variable in nSig. For message 0xC123
    // the loop passes over marked entries until one whose variable holds 0xC123.
    if (message >= 0xC000 && message <= 0xFFFF) {
        for (; lpEntry->nSig != AfxSig_end; ++lpEntry)
            if (lpEntry->nMessage == 0xC000 && *reinterpret_cast<const UINT*>(lpEntry->nSig) == message)
                return lpEntry;
        return NULL;
    }
    // Entries for plain window messages carry code 0 and id 0, hence the two zeros.
    return AfxFindMessageEntry(lpEntry, message, 0, 0);
}

// A reflected WM_COMMAND or WM_NOTIFY entry of the map chain for the notification code.
const AFX_MSGMAP_ENTRY* FindReflectEntry(const AFX_MSGMAP* pMap, UINT message, UINT nCode) {
    // The walk goes from the most derived class to its bases, so an entry in a derived control
    // class hides one for the same code further down. A map without pfnGetBaseMap ends the chain.
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL)
        if (const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(pMap->lpEntries, message, nCode, 0))
            return e;
    return NULL;
}

}  // namespace

// A handler of a class whose CCmdTarget part is not its first base is called with the this
// adjustment its member pointer carries (see _AfxDispatchCmdMsg).
__attribute__((no_sanitize("vptr"))) BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam,
                                                          LPARAM lParam, LRESULT* pResult) {
    LRESULT lResult = 0;
    // Commands and notifications are taken out before the map search, because their entries are
    // chosen by id and code as well as by message number. That work belongs to OnCmdMsg, which
    // OnCommand and OnNotify call.
    if (message == WM_COMMAND) {
        // FALSE leaves the message unhandled and *pResult untouched, so the caller can still give
        // it default processing.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        lResult = 1;
        if (pResult)
            *pResult = lResult;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // The checks run from left to right: OnNotify reads hwndFrom without testing it, so a null
        // header or a null sender has to be refused first.
        if (!pNMHDR || !pNMHDR->hwndFrom || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
        // lResult started at 0 and OnNotify was given its address, so a handler that sets no
        // result answers 0.
        if (pResult)
            *pResult = lResult;
        return TRUE;
    }

    const AFX_MSGMAP_ENTRY* lpEntry = NULL;
    // The most derived map is searched first and the loop stops at the first entry found. That is
    // how a derived class's handler overrides the entry of a base class.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap && !lpEntry;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL)
        lpEntry = FindWndEntry(pMap->lpEntries, message);
    if (!lpEntry)
        return FALSE;

    // For a registered message nSig is an address and not a signature code, so it must not reach
    // the switch. Such handlers all have the ON_MESSAGE form, taking WPARAM and LPARAM and
    // returning LRESULT.
    UINT_PTR nSig = lpEntry->nMessage == 0xC000 ? static_cast<UINT_PTR>(AfxSig_lwl) : lpEntry->nSig;
    AFX_PMSG pfn = lpEntry->pfn;
// Casts the stored generic member pointer back to the handler's real type and calls it on this
// window. Nothing checks the type at run time: the F in each case must agree with what the entry's
// signature code promises, or the arguments arrive garbled.
#define AFX_CALL(F, ...) (this->*AfxMsgCast<F>(pfn))(__VA_ARGS__)
    switch (nSig) {
    case AfxSig_vv:
        AFX_CALL(void (CWnd::*)());
        break;
    case AfxSig_bv:
        lResult = AFX_CALL(BOOL (CWnd::*)());
        break;
    case AfxSig_wv:
        lResult = static_cast<LRESULT>(AFX_CALL(UINT (CWnd::*)()));
        break;
    case AfxSig_hv:
        lResult = reinterpret_cast<LRESULT>(AFX_CALL(HCURSOR (CWnd::*)()));
        break;
    // The handler's int goes into the signed lResult, so the -1 with which OnCreate refuses a
    // window stays -1.
    case AfxSig_is:
        lResult = AFX_CALL(int (CWnd::*)(LPCREATESTRUCT), reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case AfxSig_lwl:
        lResult = AFX_CALL(LRESULT (CWnd::*)(WPARAM, LPARAM), wParam, lParam);
        break;
    case AfxSig_vw:
        AFX_CALL(void (CWnd::*)(UINT), static_cast<UINT>(wParam));
        break;
    case AfxSig_vb:
        AFX_CALL(void (CWnd::*)(BOOL), static_cast<BOOL>(wParam));
        break;
    case AfxSig_bb:
        lResult = AFX_CALL(BOOL (CWnd::*)(BOOL), static_cast<BOOL>(wParam));
        break;
    // Both halves of lParam are signed. A window moved to x = -10 arrives with a low word of
    // 0xFFF6, which the cast to short turns back into -10; without it the handler would see 65526.
    case AfxSig_vii:
        AFX_CALL(void (CWnd::*)(int, int), static_cast<short>(LOWORD(lParam)),
                 static_cast<short>(HIWORD(lParam)));
        break;
    case AfxSig_vwii:
        AFX_CALL(void (CWnd::*)(UINT, int, int), static_cast<UINT>(wParam),
                 static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        break;
    // WM_ACTIVATE packs two values in wParam: the low word is the activation state, the high word
    // is nonzero when the window is minimized.
    case AfxSig_vwWb:
        AFX_CALL(void (CWnd::*)(UINT, CWnd*, BOOL), static_cast<UINT>(LOWORD(wParam)),
                 CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),
                 static_cast<BOOL>(HIWORD(wParam)));
        break;
    case AfxSig_vWw:
        AFX_CALL(void (CWnd::*)(CWnd*), CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    case AfxSig_vWl:
        AFX_CALL(void (CWnd::*)(CWnd*), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
        break;
    case AfxSig_bD:
        lResult = AFX_CALL(BOOL (CWnd::*)(CDC*), CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        break;
    case AfxSig_vD:
        AFX_CALL(void (CWnd::*)(CDC*), CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        break;
    case AfxSig_vbw:
        AFX_CALL(void (CWnd::*)(BOOL, UINT), static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        break;
    case AfxSig_hDWw: {
        // The control colour of WM_CTLCOLOR (made from WM_CTLCOLOR* by OnNTCtlColor). Stack
        // wrappers spare the temporary maps.
        const AFX_CTLCOLOR* pCtl = reinterpret_cast<const AFX_CTLCOLOR*>(lParam);
        // The wrapper only borrows the DC that came with the message. Both handles are set, since
        // CDC draws through m_hDC and asks for attributes through m_hAttribDC.
        CDC dcTemp;
        dcTemp.m_hDC = dcTemp.m_hAttribDC = pCtl->hDC;
        CWnd wndTemp(pCtl->hWnd);
        // A control that has its own C++ object is passed as that object, so the handler can
        // compare pointers or use the derived class. The stack wrapper serves only for windows
        // without one, and neither wrapper may be kept after the handler returns.
        CWnd* pWnd = CWnd::FromHandlePermanent(pCtl->hWnd);
        if (!pWnd)
            pWnd = &wndTemp;
        HBRUSH hbr = AFX_CALL(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), &dcTemp, pWnd, pCtl->nCtlType);
        // The handles must be cleared before the wrappers go out of scope. Their destructors would
        // otherwise treat the borrowed DC and window as their own.
        dcTemp.m_hDC = dcTemp.m_hAttribDC = NULL;
        wndTemp.m_hWnd = NULL;
        lResult = reinterpret_cast<LRESULT>(hbr);
        break;
    }
    case AfxSig_vs:
        AFX_CALL(void (CWnd::*)(LPCTSTR), reinterpret_cast<LPCTSTR>(lParam));
        break;
    case AfxSig_vS:
        AFX_CALL(void (CWnd::*)(LPTSTR), reinterpret_cast<LPTSTR>(lParam));
        break;
    case AfxSig_vws:
        AFX_CALL(void (CWnd::*)(UINT, LPCTSTR), static_cast<UINT>(wParam),
                 reinterpret_cast<LPCTSTR>(lParam));
        break;
    case AfxSig_vbh:
        AFX_CALL(void (CWnd::*)(BOOL, HTASK), static_cast<BOOL>(wParam),
                 reinterpret_cast<HTASK>(lParam));
        break;
    // The hit code in the low word is signed: HTERROR (-2) arrives as 0xFFFE, and going through
    // short gives the UINT 0xFFFFFFFE, which still compares equal to HTERROR. The high word is a
    // message number and stays unsigned.
    case AfxSig_bWww:
        lResult = AFX_CALL(BOOL (CWnd::*)(CWnd*, UINT, UINT),
                           CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                           static_cast<UINT>(static_cast<short>(LOWORD(lParam))),
                           static_cast<UINT>(HIWORD(lParam)));
        break;
    case AfxSig_iWww:
        lResult = AFX_CALL(int (CWnd::*)(CWnd*, UINT, UINT),
                           CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                           static_cast<UINT>(static_cast<short>(LOWORD(lParam))),
                           static_cast<UINT>(HIWORD(lParam)));
        break;
    case AfxSig_vMMI:
        AFX_CALL(void (CWnd::*)(MINMAXINFO*), reinterpret_cast<MINMAXINFO*>(lParam));
        break;
    case AfxSig_vPOS:
        AFX_CALL(void (CWnd::*)(WINDOWPOS*), reinterpret_cast<WINDOWPOS*>(lParam));
        break;
    // The handler returns nothing, but the system expects TRUE from whoever processes an
    // owner-draw message, so the result is supplied here.
    case AfxSig_vDIS:
        AFX_CALL(void (CWnd::*)(int, LPDRAWITEMSTRUCT), static_cast<int>(wParam),
                 reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        lResult = TRUE;
        break;
    case AfxSig_vMIS:
        AFX_CALL(void (CWnd::*)(int, LPMEASUREITEMSTRUCT), static_cast<int>(wParam),
                 reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        lResult = TRUE;
        break;
    case AfxSig_vDELIS:
        AFX_CALL(void (CWnd::*)(int, LPDELETEITEMSTRUCT), static_cast<int>(wParam),
                 reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        lResult = TRUE;
        break;
    case AfxSig_iCIS:
        lResult = AFX_CALL(int (CWnd::*)(int, LPCOMPAREITEMSTRUCT), static_cast<int>(wParam),
                           reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        break;
    // The list box pointer is a reinterpret_cast of whatever CWnd FromHandle gives, so it need not
    // point to a real CListBox object. OnCharToItem and OnVKeyToItem cast it back to CWnd before
    // using it.
    case AfxSig_iwWw:
        lResult = AFX_CALL(int (CWnd::*)(UINT, CListBox*, UINT),
                           static_cast<UINT>(LOWORD(wParam)),
                           reinterpret_cast<CListBox*>(
                               CWnd::FromHandle(reinterpret_cast<HWND>(lParam))),
                           static_cast<UINT>(HIWORD(wParam)));
        break;
    case AfxSig_vbNCC:
        AFX_CALL(void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), static_cast<BOOL>(wParam),
                 reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
        break;
    // HTTRANSPARENT (-1) leaves the handler as the UINT 0xFFFFFFFF. Converted straight to a 64-bit
    // LRESULT it would become 4294967295; through int it becomes -1 again.
    case AfxSig_wp:
        // Hit codes below zero (HTERROR, HTTRANSPARENT) keep their sign.
        lResult = static_cast<int>(AFX_CALL(UINT (CWnd::*)(CPoint), CPoint(lParam)));
        break;
    case AfxSig_vwp:
    case AfxSig_vwpNC:
        AFX_CALL(void (CWnd::*)(UINT, CPoint), static_cast<UINT>(wParam), CPoint(lParam));
        break;
    // The wheel distance in the high word is signed: one notch towards the user is 0xFF88, which
    // is -120 as a short. The low word holds the key flags.
    case AfxSig_bwsp:
        lResult = AFX_CALL(BOOL (CWnd::*)(UINT, short, CPoint), static_cast<UINT>(LOWORD(wParam)),
                           static_cast<short>(HIWORD(wParam)), CPoint(lParam));
        break;
    // Used for key messages: wParam is the key or character, the low word of lParam the repeat
    // count and the high word the scan code and flags. An lParam of 0x001E0001 gives a count of 1
    // and flags of 0x1E.
    case AfxSig_vwww:
        AFX_CALL(void (CWnd::*)(UINT, UINT, UINT), static_cast<UINT>(wParam),
                 static_cast<UINT>(LOWORD(lParam)), static_cast<UINT>(HIWORD(lParam)));
        break;
    case AfxSig_vwl:
        AFX_CALL(void (CWnd::*)(UINT, LPARAM), static_cast<UINT>(wParam), lParam);
        break;
    // The low word of wParam is the scroll code and the high word the position, so a position
    // received this way is limited to 16 bits.
    case AfxSig_vwwx:
        AFX_CALL(void (CWnd::*)(UINT, UINT, CScrollBar*), static_cast<UINT>(LOWORD(wParam)),
                 static_cast<UINT>(HIWORD(wParam)),
                 reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))));
        break;
    case AfxSig_vM:
        AFX_CALL(void (CWnd::*)(CMenu*), CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
        break;
    case AfxSig_vMwb:
        AFX_CALL(void (CWnd::*)(CMenu*, UINT, BOOL),
                 CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)),
                 static_cast<UINT>(LOWORD(lParam)), static_cast<BOOL>(HIWORD(lParam)));
        break;
    case AfxSig_vwwh:
        AFX_CALL(void (CWnd::*)(UINT, UINT, HMENU), static_cast<UINT>(LOWORD(wParam)),
                 static_cast<UINT>(HIWORD(wParam)), reinterpret_cast<HMENU>(lParam));
        break;
    case AfxSig_lwwM:
        lResult = AFX_CALL(LRESULT (CWnd::*)(UINT, UINT, CMenu*),
                           static_cast<UINT>(LOWORD(wParam)), static_cast<UINT>(HIWORD(wParam)),
                           CMenu::FromHandle(reinterpret_cast<HMENU>(lParam)));
        break;
    case AfxSig_vwW:
        AFX_CALL(void (CWnd::*)(UINT, CWnd*), static_cast<UINT>(wParam),
                 CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
        break;
    // CPoint splits lParam into signed halves. A context menu opened from the keyboard has an
    // lParam of -1 and so reaches the handler as the point (-1, -1).
    case AfxSig_vWp:
        AFX_CALL(void (CWnd::*)(CWnd*, CPoint), CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                 CPoint(lParam));
        break;
    case AfxSig_vhDROP:
        AFX_CALL(void (CWnd::*)(HDROP), reinterpret_cast<HDROP>(wParam));
        break;
    // In WM_MDIACTIVATE lParam names the child being activated and wParam the one being
    // deactivated. Both children receive the message, so the flag is worked out by comparing this
    // window with lParam.
    case AfxSig_vbWW:
        AFX_CALL(void (CWnd::*)(BOOL, CWnd*, CWnd*),
                 static_cast<BOOL>(m_hWnd == reinterpret_cast<HWND>(lParam)),
                 CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),
                 CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    // wParam is GWL_STYLE (-16) or GWL_EXSTYLE (-20); the cast to int keeps the sign, so handlers
    // can compare it with those constants.
    case AfxSig_viSS:
        AFX_CALL(void (CWnd::*)(int, LPSTYLESTRUCT), static_cast<int>(wParam),
                 reinterpret_cast<LPSTYLESTRUCT>(lParam));
        break;
    // WM_SIZING and WM_MOVING let the handler change the rectangle in place, and TRUE tells the
    // system that the message was processed.
    case AfxSig_vwR:
        AFX_CALL(void (CWnd::*)(UINT, LPRECT), static_cast<UINT>(wParam),
                 reinterpret_cast<LPRECT>(lParam));
        lResult = TRUE;
        break;
    case AfxSig_bHELPINFO:
        lResult = AFX_CALL(BOOL (CWnd::*)(HELPINFO*), reinterpret_cast<HELPINFO*>(lParam));
        break;
    case AfxSig_bWCDS:
        lResult = AFX_CALL(BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*),
                           CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                           reinterpret_cast<COPYDATASTRUCT*>(lParam));
        break;
    case AfxSig_vhh:
        AFX_CALL(void (CWnd::*)(HWND, HWND), reinterpret_cast<HWND>(wParam),
                 reinterpret_cast<HWND>(lParam));
        break;

    // Reflected messages (ReflectChildNotify).
    case AfxSig_hDw: {
        // The reflected form of the colour message: the control is this window itself, so only the
        // DC and the control type are passed on. The DC is borrowed, as in the parent's form, and
        // has to be detached before dcTemp is destroyed.
        const AFX_CTLCOLOR* pCtl = reinterpret_cast<const AFX_CTLCOLOR*>(lParam);
        CDC dcTemp;
        dcTemp.m_hDC = dcTemp.m_hAttribDC = pCtl->hDC;
        HBRUSH hbr = AFX_CALL(HBRUSH (CWnd::*)(CDC*, UINT), &dcTemp, pCtl->nCtlType);
        dcTemp.m_hDC = dcTemp.m_hAttribDC = NULL;
        lResult = reinterpret_cast<LRESULT>(hbr);
        break;
    }
    // The reflected owner-draw forms drop the control id, since the control is handling its own
    // message, but must answer TRUE just as the parent's handlers do.
    case AfxSig_vRDIS:
        AFX_CALL(void (CWnd::*)(LPDRAWITEMSTRUCT), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        lResult = TRUE;
        break;
    case AfxSig_vRMIS:
        AFX_CALL(void (CWnd::*)(LPMEASUREITEMSTRUCT),
                 reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        lResult = TRUE;
        break;
    case AfxSig_vRDELIS:
        AFX_CALL(void (CWnd::*)(LPDELETEITEMSTRUCT), reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        lResult = TRUE;
        break;
    case AfxSig_iRCIS:
        lResult = AFX_CALL(int (CWnd::*)(LPCOMPAREITEMSTRUCT),
                           reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        break;
    // A reflected WM_CHARTOITEM or WM_VKEYTOITEM: the key is in the low word and the caret
    // position in the high word. The list box argument is dropped because this window is the list
    // box.
    case AfxSig_iww:
        lResult = AFX_CALL(int (CWnd::*)(UINT, UINT), static_cast<UINT>(LOWORD(wParam)),
                           static_cast<UINT>(HIWORD(wParam)));
        break;
    case AfxSig_vww:
        AFX_CALL(void (CWnd::*)(UINT, UINT), static_cast<UINT>(LOWORD(wParam)),
                 static_cast<UINT>(HIWORD(wParam)));
        break;
    case AfxSig_vRwl:
        AFX_CALL(void (CWnd::*)(UINT, LPARAM), static_cast<UINT>(wParam), lParam);
        break;
    default:
        // A command entry (or a signature this version does not know): not a window message.
        return FALSE;
    }
#undef AFX_CALL
    // Reached only after a handler has run. Handlers that return nothing leave the initial 0
    // unless their case set TRUE.
    if (pResult)
        *pResult = lResult;
    return TRUE;
}

// ---- commands and notifications -----------------------------------------------------------------

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // For a control, wParam holds its id in the low word and the notification code in the high
    // word, and lParam its window handle. Menus and accelerators send no handle, which is what
    // tells the two kinds apart below.
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // A menu command or an accelerator: refused while its update handler disables it.
        if (nID == 0)
            return FALSE;
        // The command's own update handler is run against a test object to learn whether the
        // command is enabled now. This matters for accelerators, which can arrive without the menu
        // having been opened and updated. The return value is ignored: without an update handler
        // the state stays enabled.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, NULL);
        // TRUE, not FALSE: a disabled command counts as dealt with, so nobody further along
        // carries it out.
        if (!state.m_bEnabled)
            return TRUE;
        // The high word is 0 from a menu but 1 from an accelerator. Replacing it with CN_COMMAND
        // makes both reach the same ON_COMMAND entry.
        nCode = CN_COMMAND;
    } else {
        // A control's notification: ignored while the window exchanges data, first offered to
        // the control itself.
        if (AfxGetThreadState()->m_hLockoutNotifyWindow == m_hWnd)
            return TRUE;
        // Reflection comes before the id test, so a control with id 0 can still handle its own
        // notification, although the parent has no id by which to route it.
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = pNMHDR->hwndFrom;
    // The id is taken from the sending window and not from wParam, which is why that parameter is
    // unnamed.
    UINT nID = static_cast<UINT>(::GetDlgCtrlID(hWndCtrl));
    int nCode = static_cast<int>(pNMHDR->code);
    // UpdateData stores its window here for the length of the exchange. Notifications caused by
    // filling the controls are swallowed, and the result keeps the value the caller gave it.
    if (AfxGetThreadState()->m_hLockoutNotifyWindow == m_hWnd)
        return TRUE;
    if (ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;
    // The handler needs both the header and a place for its result, but OnCmdMsg has a single
    // pointer for extra data, so the two travel in one structure.
    AFX_NOTIFY notify;
    notify.pResult = pResult;
    notify.pNMHDR = pNMHDR;
    // The code parameter carries two things: the notification code in the low word and WM_NOTIFY
    // in the high word. NM_CLICK (-2) becomes 0x004EFFFE, which cannot be mistaken for a
    // WM_COMMAND code.
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, NULL);
}

// ---- reflection ---------------------------------------------------------------------------------

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    // Only a window with a lasting C++ object can have handlers of its own. For any other, FALSE
    // tells the parent to handle the message itself.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild);
    if (!pWnd)
        return FALSE;
    return pWnd->SendChildNotifyLastMsg(pResult);
}

// Runs on the control's object but replays the message last sent to the parent, taken from the
// thread state. If a handler is called directly, outside its message, some other message would be
// reflected.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    return OnChildNotify(pState->m_lastSentMsg.message, pState->m_lastSentMsg.wParam,
                         pState->m_lastSentMsg.lParam, pResult);
}

// The point where a control class can step in before its message map is consulted; this default
// goes straight to the map.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

__attribute__((no_sanitize("vptr"))) BOOL CWnd::ReflectChildNotify(UINT uMsg, WPARAM wParam,
                                                                    LPARAM lParam,
                                                                    LRESULT* pResult) {
    switch (uMsg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        // The offset gives reflected messages numbers of their own, so a control's entry for its
        // own WM_HSCROLL is not confused with one reflected by its parent. The qualified call
        // skips any OnWndMsg override but still searches the control's own map.
        return CWnd::OnWndMsg(WM_REFLECT_BASE + uMsg, wParam, lParam, pResult);
    case WM_COMMAND: {
        const AFX_MSGMAP_ENTRY* e = FindReflectEntry(GetMessageMap(), WM_REFLECT_BASE + WM_COMMAND,
                                                     static_cast<UINT>(HIWORD(wParam)));
        if (!e)
            return FALSE;
        BOOL bHandled = TRUE;
        // The BOOL form decides for itself: FALSE passes the notification on to the parent as
        // well. The void form always counts as handled, so the parent does not see it.
        if (e->nSig == AfxSig_bRv)
            bHandled = (this->*AfxMsgCast<BOOL (CWnd::*)()>(e->pfn))();
        else if (e->nSig == AfxSigCmd_v)
            (this->*e->pfn)();
        else
            bHandled = FALSE;
        if (bHandled && pResult)
            *pResult = 1;
        return bHandled;
    }
    case WM_NOTIFY: {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // Entries are matched on the low 16 bits of the code, so the 32-bit code is cut down
        // first: NM_CLICK, 0xFFFFFFFE, is looked up as 0xFFFE.
        const AFX_MSGMAP_ENTRY* e = FindReflectEntry(GetMessageMap(), WM_REFLECT_BASE + WM_NOTIFY,
                                                     static_cast<UINT>(static_cast<WORD>(pNMHDR->code)));
        if (!e)
            return FALSE;
        LRESULT lDummy = 0;
        // Handlers write through the result pointer without having to test it, so a caller that
        // wants no result gets a dummy to write to.
        LRESULT* pRes = pResult ? pResult : &lDummy;
        using NotifyFn = BOOL (CWnd::*)(NMHDR*, LRESULT*);
        if (e->nSig == AfxSig_bRNOTIFY)
            return (this->*AfxMsgCast<NotifyFn>(e->pfn))(pNMHDR, pRes);
        if (e->nSig == AfxSigNotify_v) {
            (this->*AfxMsgCast<void (CWnd::*)(NMHDR*, LRESULT*)>(e->pfn))(pNMHDR, pRes);
            return TRUE;
        }
        return FALSE;
    }
    default:
        // The seven WM_CTLCOLOR* numbers are consecutive, from the message box at 0x0132 to static
        // at 0x0138. Subtracting the first gives the CTLCOLOR_* type, for example 0x0138 - 0x0132
        // = 6, CTLCOLOR_STATIC.
        if (uMsg >= WM_CTLCOLORMSGBOX && uMsg <= WM_CTLCOLORSTATIC) {
            AFX_CTLCOLOR ctl;
            ctl.hDC = reinterpret_cast<HDC>(wParam);
            ctl.hWnd = m_hWnd;
            ctl.nCtlType = uMsg - WM_CTLCOLORMSGBOX;
            LRESULT lResult = 0;
            // ctl lives on the stack, which is enough because the handler runs before this call
            // returns.
            BOOL bResult = CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0,
                                          reinterpret_cast<LPARAM>(&ctl), &lResult);
            // A control that answers no brush leaves the colours to its parent.
            if (!lResult)
                return FALSE;
            if (pResult)
                *pResult = lResult;
            return bResult;
        }
        return FALSE;
    }
}

LRESULT CWnd::OnNTCtlColor(WPARAM wParam, LPARAM lParam) {
    // One handler for every WM_CTLCOLOR* message; Default() still hands the original message on.
    AFX_CTLCOLOR ctl;
    ctl.hDC = reinterpret_cast<HDC>(wParam);
    ctl.hWnd = reinterpret_cast<HWND>(lParam);
    // The handler is not told which message it was called for, so the type comes from the thread
    // state. An edit control's 0x0133 gives 1, CTLCOLOR_EDIT.
    ctl.nCtlType = AfxGetThreadState()->m_lastSentMsg.message - WM_CTLCOLORMSGBOX;
    // WindowProc is called directly, so m_lastSentMsg still holds the original message. OnCtlColor
    // depends on that: ReflectChildNotify recognizes the WM_CTLCOLOR* range, not WM_CTLCOLOR
    // itself.
    return WindowProc(WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl));
}

// ---- default handlers ---------------------------------------------------------------------------

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    LRESULT lResult;
    // lResult is read only when the reflection succeeded, and ReflectChildNotify has then stored a
    // brush that is not null. A window known only by the temporary wrapper has no permanent object
    // and goes on to Default().
    if (pWnd && pWnd->m_hWnd && ReflectLastMsg(pWnd->m_hWnd, &lResult))
        return reinterpret_cast<HBRUSH>(lResult);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // For a menu item hwndItem is really the menu's handle, so it must be looked up among menus
    // and not reflected as a window. A menu without a permanent CMenu object falls through to
    // Default().
    if (lpDrawItemStruct->CtlType == ODT_MENU) {
        CMenu* pMenu =
            CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem));
        if (pMenu) {
            pMenu->DrawItem(lpDrawItemStruct);
            return;
        }
    } else if (ReflectLastMsg(lpDrawItemStruct->hwndItem)) {
        return;
    }
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (lpMeasureItemStruct->CtlType != ODT_MENU) {
        // The control may not be a child of ours in the usual sense yet: look it up by id.
        HWND hWndChild = ::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID));
        // Unlike the draw, compare and delete structures, MEASUREITEMSTRUCT has no window handle,
        // so the id is all there is to go by. If two children share an id, GetDlgItem finds just
        // one of them.
        if (hWndChild && ReflectLastMsg(hWndChild))
            return;
    }
    Default();
}

int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
    LRESULT lResult;
    // The control's order (-1, 0 or 1) is passed back as the result; lResult is set whenever
    // ReflectLastMsg returns TRUE here.
    if (ReflectLastMsg(lpCompareItemStruct->hwndItem, &lResult))
        return static_cast<int>(lResult);
    return static_cast<int>(Default());
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct) {
    if (ReflectLastMsg(lpDeleteItemStruct->hwndItem))
        return;
    Default();
}

int CWnd::OnCharToItem(UINT, CListBox* pListBox, UINT) {
    LRESULT lResult;
    // The cast undoes the one made in OnWndMsg and gives back the CWnd pointer, from which only
    // the handle is needed.
    if (pListBox && ReflectLastMsg(reinterpret_cast<CWnd*>(pListBox)->m_hWnd, &lResult))
        return static_cast<int>(lResult);
    return static_cast<int>(Default());
}

int CWnd::OnVKeyToItem(UINT, CListBox* pListBox, UINT) {
    LRESULT lResult;
    if (pListBox && ReflectLastMsg(reinterpret_cast<CWnd*>(pListBox)->m_hWnd, &lResult))
        return static_cast<int>(lResult);
    return static_cast<int>(Default());
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    // A message from the window's own scroll bar names no control, so there is nothing to reflect
    // to and Default() handles it.
    if (pScrollBar && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
    if (pScrollBar && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        return;
    Default();
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
    // Only for creation and destruction is lParam a child's handle; for mouse clicks it holds
    // coordinates and must not be used as one. The low word is compared because the high word can
    // carry the child's id: 0x03E80001 is WM_CREATE from child 1000.
    if (LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY) {
        if (ReflectLastMsg(reinterpret_cast<HWND>(lParam)))
            return;
    }
    Default();
}

void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }

void CWnd::OnSysColorChange() {
    // Top-level windows pass the news on to their children.
    if (!(GetStyle() & WS_CHILD))
        SendMessageToDescendants(WM_SYSCOLORCHANGE, 0, 0, TRUE, TRUE);
    Default();
}

void CWnd::OnDevModeChange(LPTSTR lpDeviceName) {
    // Only a window that is not a child starts the broadcast. The send is already deep, so
    // children repeating it would deliver the message several times over.
    if (!(GetStyle() & WS_CHILD)) {
        // The handler receives just the device name, so the message number and wParam are taken
        // from the thread state.
        const MSG& m = AfxGetThreadState()->m_lastSentMsg;
        SendMessageToDescendants(m.message, m.wParam, reinterpret_cast<LPARAM>(lpDeviceName), TRUE,
                                 TRUE);
    }
    Default();
}

void CWnd::OnSettingChange(UINT, LPCTSTR) {
    if (!(GetStyle() & WS_CHILD)) {
        // The stored message is forwarded unchanged, not rebuilt from the arguments, so
        // descendants get exactly what this window got.
        const MSG& m = AfxGetThreadState()->m_lastSentMsg;
        SendMessageToDescendants(m.message, m.wParam, m.lParam, TRUE, TRUE);
    }
    Default();
}

LRESULT CWnd::OnDisplayChange(WPARAM wParam, LPARAM lParam) {
    // The two final flags make the send reach all levels of descendants, but only those with
    // permanent C++ objects.
    if (!(GetStyle() & WS_CHILD))
        SendMessageToDescendants(WM_DISPLAYCHANGE, wParam, lParam, TRUE, TRUE);
    return Default();
}

// The rest hand the message to the previous procedure.
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, HTASK) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnChildActivate() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
// An override should call this first and stop if it returns -1, the answer that makes creation
// fail.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnEndSession(BOOL) { Default(); }
// Nonzero means the background has been erased; an override that paints everything itself returns
// TRUE without calling this.
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnIconEraseBkgnd(CDC*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
// Returned as a whole LRESULT because the answer is packed: the high word is the action and the
// low word the item.
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) { return Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
// The default procedure validates the update region. An override that paints through CPaintDC has
// already done so and should not call this as well.
void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnQueryNewPalette() { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnQueryOpen() { return static_cast<BOOL>(Default()); }
// TRUE ends the search for a cursor; an override that sets its own returns TRUE instead of calling
// this, or the default would set the class cursor over it.
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTCard(UINT, DWORD) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnStyleChanging(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
// Files dropped on a frame (whose message map routes WM_DROPFILES here): the frame becomes active
// and the application opens each of them. Other windows leave the drop to the default handling.
void CWnd::OnDropFiles(HDROP hDropInfo) {
    // The type is tested at run time, so this one handler serves classes derived from CFrameWnd
    // and leaves other windows as they were.
    if (!dynamic_cast<CFrameWnd*>(this)) {
        Default();
        return;
    }
    SetActiveWindow();
    // With the index 0xFFFFFFFF DragQueryFile returns the number of files and copies no name.
    const UINT count = ::DragQueryFileA(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    CWinApp* app = AfxGetApp();
    for (UINT i = 0; i < count; i++) {
        char name[MAX_PATH];
        ::DragQueryFileA(hDropInfo, i, name, MAX_PATH);
        // Without an application object the names are read but nothing is opened. The drop handle
        // is still released after the loop, and not earlier, since each query needs it.
        if (app)
            app->OpenDocumentFile(name);
    }
    ::DragFinish(hDropInfo);
}
void CWnd::OnPaletteIsChanging(CWnd*) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }
// A negative hit code becomes a large UINT here; OnWndMsg restores its sign before the system sees
// it.
UINT CWnd::OnNcHitTest(CPoint) { return static_cast<UINT>(Default()); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnNcRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonUp(UINT, CPoint) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnDeadChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnSysDeadChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnCompacting(UINT) { Default(); }
void CWnd::OnFontChange() { Default(); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
void CWnd::OnTimeChange() { Default(); }
void CWnd::OnWinIniChange(LPCTSTR) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
// Arguments changed by an override do not reach the default procedure, because Default() sends on
// the message as it was received. The same holds for the other handlers here.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnTimer(UINT) { Default(); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnEnterMenuLoop(BOOL) { Default(); }
void CWnd::OnExitMenuLoop(BOOL) { Default(); }
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) { Default(); }
void CWnd::OnRenderFormat(UINT) { Default(); }
void CWnd::OnRenderAllFormats() { Default(); }
void CWnd::OnDestroyClipboard() { Default(); }
void CWnd::OnDrawClipboard() { Default(); }
void CWnd::OnChangeCbChain(HWND, HWND) { Default(); }
