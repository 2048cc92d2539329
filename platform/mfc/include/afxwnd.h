// Windows of the framework: CWnd over a window handle, its message maps for window messages, the
// framework's window procedure, handle maps, subclassing, message reflection, the modal loop and
// tool tips.
//
// A CWnd is attached to its window from the first message on (a creation hook of the calling
// thread subclasses the window before WM_NCCREATE), so message-map handlers see WM_NCCREATE and
// WM_CREATE. Every message of an attached window runs
//     AfxWndProc -> CWnd::WindowProc -> OnWndMsg (the message map) -> DefWindowProc (the window's
//     previous procedure)
// and a handler that wants the previous procedure's answer calls Default() (the message being
// handled is kept per thread). When the window goes, WM_NCDESTROY detaches the object and calls
// PostNcDestroy (where windows that own themselves delete themselves).
//
// Handlers are named in the map with the ON_WM_* macros below, each for the handler of the
// framework's name and signature (OnPaint, OnSize ...), or with ON_MESSAGE for any message.
// Notifications of child controls come to the parent as WM_COMMAND (ON_CONTROL, ON_BN_CLICKED ...)
// or WM_NOTIFY (ON_NOTIFY ...); before the parent's map is asked, the control's own CWnd (when it
// has one) is offered them as reflected messages (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT,
// ON_WM_CTLCOLOR_REFLECT, ON_WM_DRAWITEM_REFLECT ...); a control that handles one eats it.
#pragma once
#include "afxcmd.h"
#include "afxdc.h"
#include "afxgeom.h"
#include "afxpriv.h"
#include "commctrl.h"

class CWnd;
class CMenu;
class CScrollBar;
class CFrameWnd;
class CToolTipCtrl;
class COleDropTarget;
class CDataExchange;
class CListBox;
struct CCreateContext;

// The window layer's GetNextWindow is a macro of two arguments; CWnd has a member of that name.
#ifdef GetNextWindow
#undef GetNextWindow
inline HWND GetNextWindow(HWND hWnd, UINT wCmd) { return ::GetWindow(hWnd, wCmd); }
#endif

#ifndef DYNAMIC_DOWNCAST
// The object as class_name*, or NULL when it is not of that class.
inline CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
    return pObject != NULL && pObject->IsKindOf(pClass) ? pObject : NULL;
}
#define DYNAMIC_DOWNCAST(class_name, object) \
    static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
#endif

// ---- window classes of the framework ------------------------------------------------------------
// The framework's own window classes (registered on first use with DefWindowProc as their
// procedure; windows of them become framework windows through the creation hook).
#define AFX_WND_REG 0x00001
#define AFX_WNDCONTROLBAR_REG 0x00002
#define AFX_WNDMDIFRAME_REG 0x00004
#define AFX_WNDFRAMEORVIEW_REG 0x00008
#define AFX_WNDCOMMCTLS_REG 0x00010
#define AFX_WNDOLECONTROL_REG 0x00020

extern const char _afxWnd[];            // "AfxWnd42": child windows, no background
extern const char _afxWndControlBar[];  // "AfxControlBar42": button-face background
extern const char _afxWndMDIFrame[];    // "AfxMDIFrame42"
extern const char _afxWndFrameOrView[]; // "AfxFrameOrView42": window background
extern const char _afxWndOleControl[];  // "AfxOleControl42"
#define AFX_WND _afxWnd
#define AFX_WNDCONTROLBAR _afxWndControlBar
#define AFX_WNDMDIFRAME _afxWndMDIFrame
#define AFX_WNDFRAMEORVIEW _afxWndFrameOrView
#define AFX_WNDOLECONTROL _afxWndOleControl

// Registers the framework classes named by the AFX_*_REG bits that are not registered yet.
BOOL AFXAPI AfxDeferRegisterClass(LONG fToRegister);
// Registers a class of the current instance unless one of that name exists; FALSE on failure.
BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass);
// A class with the framework's window procedure for these attributes, named
// "Afx:<instance>:<style>:<cursor>:<brush>:<icon>" (in hex); registered once, the name is kept.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0,
                                   HICON hIcon = 0);

// The framework's window procedure, and the call it makes for an attached window.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
WNDPROC AFXAPI AfxGetAfxWndProc();
LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam = 0,
                              LPARAM lParam = 0);
// The dialog procedure of the framework's dialogs: WM_INITDIALOG runs OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The next window created on this thread becomes pWnd's window (before its first message).
void AFXAPI AfxHookWindowCreate(CWnd* pWnd);
// Ends that; FALSE when the hook never ran (the window was not created).
BOOL AFXAPI AfxUnhookWindowCreate();

// ---- per-thread state ---------------------------------------------------------------------------
struct _AFX_THREAD_STATE {
    // The message being handled (what Default() hands to the previous procedure).
    MSG m_lastSentMsg;
    // Window creation.
    CWnd* m_pWndInit;
    HHOOK m_hHookOldCbtFilter;
    int m_nHookDepth;
    // Control notifications to this window are ignored (during UpdateData).
    HWND m_hLockoutNotifyWindow;
    // The message loop (kept here for the application's loop and the modal loops).
    MSG m_msgCur;
    POINT m_ptCursorLast;
    UINT m_nMsgLast;
    // Tool tips: the thread's tool-tip control and the last tool the mouse was over.
    CToolTipCtrl* m_pToolTip;
    CWnd* m_pLastHit;
    int m_nLastHit;
    int m_nLastStatus;
    TOOLINFO m_lastInfo;  // the last tool (cbSize 0: none)
    // Routing of commands during a frame's or view's handling (for the frames).
    CFrameWnd* m_pRoutingFrame;
    class CView* m_pRoutingView;
};
_AFX_THREAD_STATE* AFXAPI AfxGetThreadState();

// ---- message map entries for window messages ----------------------------------------------------
// Signature tags of window-message handlers (see CWnd::OnWndMsg). The names tell the handler's
// form: return value first, then the arguments (v void, b BOOL, i int, w UINT, l LPARAM, W CWnd*,
// D CDC*, p CPoint, h handle, s string, M CMenu*, x CScrollBar*, P pointer).
enum AfxWndSig : UINT {
    AfxSig_vv = AfxSig_window_first,  // void ()
    AfxSig_bv,      // BOOL ()
    AfxSig_wv,      // UINT ()
    AfxSig_hv,      // HANDLE ()                            OnQueryDragIcon
    AfxSig_is,      // int (LPCREATESTRUCT)                 OnCreate, OnNcCreate
    AfxSig_lwl,     // LRESULT (WPARAM, LPARAM)             ON_MESSAGE
    AfxSig_vw,      // void (UINT) from wParam              OnTimer, OnCompacting
    AfxSig_vb,      // void (BOOL) from wParam              OnEnable, OnEndSession
    AfxSig_bb,      // BOOL (BOOL) from wParam              OnNcActivate
    AfxSig_vii,     // void (int x, int y) from lParam      OnMove
    AfxSig_vwii,    // void (UINT, int, int)                OnSize
    AfxSig_vwWb,    // void (UINT, CWnd*, BOOL)             OnActivate
    AfxSig_vWw,     // void (CWnd*) from wParam             OnSetFocus, OnKillFocus, OnPaletteChanged
    AfxSig_vWl,     // void (CWnd*) from lParam             OnCaptureChanged
    AfxSig_bD,      // BOOL (CDC*)                          OnEraseBkgnd
    AfxSig_vD,      // void (CDC*)                          OnIconEraseBkgnd
    AfxSig_vbw,     // void (BOOL, UINT)                    OnShowWindow
    AfxSig_hDWw,    // HBRUSH (CDC*, CWnd*, UINT)           OnCtlColor
    AfxSig_vs,      // void (LPCTSTR) from lParam           OnWinIniChange
    AfxSig_vS,      // void (LPTSTR) from lParam            OnDevModeChange
    AfxSig_vws,     // void (UINT, LPCTSTR)                 OnSettingChange
    AfxSig_vbh,     // void (BOOL, HTASK)                   OnActivateApp
    AfxSig_bWww,    // BOOL (CWnd*, UINT, UINT)             OnSetCursor
    AfxSig_iWww,    // int (CWnd*, UINT, UINT)              OnMouseActivate
    AfxSig_vMMI,    // void (MINMAXINFO*)                   OnGetMinMaxInfo
    AfxSig_vPOS,    // void (WINDOWPOS*)                    OnWindowPosChanging/Changed
    AfxSig_vDIS,    // void (int, LPDRAWITEMSTRUCT)         OnDrawItem
    AfxSig_vMIS,    // void (int, LPMEASUREITEMSTRUCT)      OnMeasureItem
    AfxSig_vDELIS,  // void (int, LPDELETEITEMSTRUCT)       OnDeleteItem
    AfxSig_iCIS,    // int (int, LPCOMPAREITEMSTRUCT)       OnCompareItem
    AfxSig_iwWw,    // int (UINT, CListBox*, UINT)          OnVKeyToItem, OnCharToItem
    AfxSig_vbNCC,   // void (BOOL, NCCALCSIZE_PARAMS*)      OnNcCalcSize
    AfxSig_wp,      // UINT (CPoint) screen point           OnNcHitTest
    AfxSig_vwp,     // void (UINT, CPoint)                  mouse messages
    AfxSig_vwpNC,   // void (UINT, CPoint) screen point     non-client mouse messages
    AfxSig_bwsp,    // BOOL (UINT, short, CPoint)           OnMouseWheel
    AfxSig_vwww,    // void (UINT, UINT, UINT)              key and character messages
    AfxSig_vwl,     // void (UINT, LPARAM)                  OnSysCommand, OnParentNotify
    AfxSig_vwwx,    // void (UINT, UINT, CScrollBar*)       OnHScroll, OnVScroll
    AfxSig_vM,      // void (CMenu*)                        OnInitMenu
    AfxSig_vMwb,    // void (CMenu*, UINT, BOOL)            OnInitMenuPopup
    AfxSig_vwwh,    // void (UINT, UINT, HMENU)             OnMenuSelect
    AfxSig_lwwM,    // LRESULT (UINT, UINT, CMenu*)         OnMenuChar
    AfxSig_vwW,     // void (UINT, CWnd*)                   OnEnterIdle
    AfxSig_vWp,     // void (CWnd*, CPoint)                 OnContextMenu
    AfxSig_vhDROP,  // void (HDROP)                         OnDropFiles
    AfxSig_vbWW,    // void (BOOL, CWnd*, CWnd*)            OnMDIActivate
    AfxSig_viSS,    // void (int, LPSTYLESTRUCT)            OnStyleChanging/Changed
    AfxSig_vwR,     // void (UINT, LPRECT)                  OnSizing, OnMoving
    AfxSig_bHELPINFO,  // BOOL (HELPINFO*)                  OnHelpInfo
    AfxSig_bWCDS,   // BOOL (CWnd*, COPYDATASTRUCT*)        OnCopyData
    AfxSig_vhh,     // void (HWND, HWND)                    OnChangeCbChain
    // Reflected messages, handled by the control itself.
    AfxSig_hDw,     // HBRUSH (CDC*, UINT)                  =WM_CTLCOLOR
    AfxSig_vRDIS,   // void (LPDRAWITEMSTRUCT)              =WM_DRAWITEM
    AfxSig_vRMIS,   // void (LPMEASUREITEMSTRUCT)           =WM_MEASUREITEM
    AfxSig_vRDELIS, // void (LPDELETEITEMSTRUCT)            =WM_DELETEITEM
    AfxSig_iRCIS,   // int (LPCOMPAREITEMSTRUCT)            =WM_COMPAREITEM
    AfxSig_iww,     // int (UINT, UINT)                     =WM_VKEYTOITEM, =WM_CHARTOITEM
    AfxSig_vww,     // void (UINT, UINT)                    =WM_HSCROLL, =WM_VSCROLL
    AfxSig_vRwl,    // void (UINT, LPARAM)                  =WM_PARENTNOTIFY
    AfxSig_bRv,     // BOOL ()                              ON_CONTROL_REFLECT_EX
    AfxSig_bRNOTIFY,  // BOOL (NMHDR*, LRESULT*)            ON_NOTIFY_REFLECT_EX
    AfxSig_window_last
};

// A window-message entry for a handler of a fixed name; the handler is checked against the
// signature at compile time.
#define AFX_WND_ENTRY(msg, sig, fnType, memberFxn) \
    {(UINT)(msg), 0, 0, 0, (UINT_PTR)(sig), AFX_MSG_PTR(fnType, memberFxn)},

#define ON_WM_CREATE() \
    AFX_WND_ENTRY(WM_CREATE, AfxSig_is, int (AFX_MSG_CALL CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_NCCREATE() \
    AFX_WND_ENTRY(WM_NCCREATE, AfxSig_is, BOOL (AFX_MSG_CALL CWnd::*)(LPCREATESTRUCT), OnNcCreate)
#define ON_WM_DESTROY() \
    AFX_WND_ENTRY(WM_DESTROY, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnDestroy)
#define ON_WM_NCDESTROY() \
    AFX_WND_ENTRY(WM_NCDESTROY, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnNcDestroy)
#define ON_WM_MOVE() \
    AFX_WND_ENTRY(WM_MOVE, AfxSig_vii, void (AFX_MSG_CALL CWnd::*)(int, int), OnMove)
#define ON_WM_SIZE() \
    AFX_WND_ENTRY(WM_SIZE, AfxSig_vwii, void (AFX_MSG_CALL CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_ACTIVATE()                                                                   \
    AFX_WND_ENTRY(WM_ACTIVATE, AfxSig_vwWb, void (AFX_MSG_CALL CWnd::*)(UINT, CWnd*, BOOL), \
                  OnActivate)
#define ON_WM_SETFOCUS() \
    AFX_WND_ENTRY(WM_SETFOCUS, AfxSig_vWw, void (AFX_MSG_CALL CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() \
    AFX_WND_ENTRY(WM_KILLFOCUS, AfxSig_vWw, void (AFX_MSG_CALL CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_ENABLE() \
    AFX_WND_ENTRY(WM_ENABLE, AfxSig_vb, void (AFX_MSG_CALL CWnd::*)(BOOL), OnEnable)
#define ON_WM_PAINT() \
    AFX_WND_ENTRY(WM_PAINT, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnPaint)
#define ON_WM_CLOSE() \
    AFX_WND_ENTRY(WM_CLOSE, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnClose)
#define ON_WM_QUERYENDSESSION()                                                          \
    AFX_WND_ENTRY(WM_QUERYENDSESSION, AfxSig_bv, BOOL (AFX_MSG_CALL CWnd::*)(void), \
                  OnQueryEndSession)
#define ON_WM_QUERYOPEN() \
    AFX_WND_ENTRY(WM_QUERYOPEN, AfxSig_bv, BOOL (AFX_MSG_CALL CWnd::*)(void), OnQueryOpen)
#define ON_WM_ERASEBKGND() \
    AFX_WND_ENTRY(WM_ERASEBKGND, AfxSig_bD, BOOL (AFX_MSG_CALL CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_ICONERASEBKGND()                                                         \
    AFX_WND_ENTRY(WM_ICONERASEBKGND, AfxSig_vD, void (AFX_MSG_CALL CWnd::*)(CDC*), \
                  OnIconEraseBkgnd)
#define ON_WM_SYSCOLORCHANGE()                                                            \
    AFX_WND_ENTRY(WM_SYSCOLORCHANGE, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), \
                  OnSysColorChange)
#define ON_WM_ENDSESSION() \
    AFX_WND_ENTRY(WM_ENDSESSION, AfxSig_vb, void (AFX_MSG_CALL CWnd::*)(BOOL), OnEndSession)
#define ON_WM_SHOWWINDOW()                                                               \
    AFX_WND_ENTRY(WM_SHOWWINDOW, AfxSig_vbw, void (AFX_MSG_CALL CWnd::*)(BOOL, UINT), \
                  OnShowWindow)
// Every WM_CTLCOLOR* message (nCtlColor: CTLCOLOR_EDIT ...).
#define ON_WM_CTLCOLOR()                                                                       \
    AFX_WND_ENTRY(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (AFX_MSG_CALL CWnd::*)(CDC*, CWnd*, UINT), \
                  OnCtlColor)
#define ON_WM_WININICHANGE()                                                             \
    AFX_WND_ENTRY(WM_WININICHANGE, AfxSig_vs, void (AFX_MSG_CALL CWnd::*)(LPCTSTR), \
                  OnWinIniChange)
#define ON_WM_SETTINGCHANGE()                                                                  \
    AFX_WND_ENTRY(WM_SETTINGCHANGE, AfxSig_vws, void (AFX_MSG_CALL CWnd::*)(UINT, LPCTSTR), \
                  OnSettingChange)
#define ON_WM_DEVMODECHANGE()                                                            \
    AFX_WND_ENTRY(WM_DEVMODECHANGE, AfxSig_vS, void (AFX_MSG_CALL CWnd::*)(LPTSTR), \
                  OnDevModeChange)
#define ON_WM_ACTIVATEAPP()                                                               \
    AFX_WND_ENTRY(WM_ACTIVATEAPP, AfxSig_vbh, void (AFX_MSG_CALL CWnd::*)(BOOL, HTASK), \
                  OnActivateApp)
#define ON_WM_FONTCHANGE() \
    AFX_WND_ENTRY(WM_FONTCHANGE, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnFontChange)
#define ON_WM_TIMECHANGE() \
    AFX_WND_ENTRY(WM_TIMECHANGE, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnTimeChange)
#define ON_WM_CANCELMODE() \
    AFX_WND_ENTRY(WM_CANCELMODE, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnCancelMode)
#define ON_WM_SETCURSOR()                                                                     \
    AFX_WND_ENTRY(WM_SETCURSOR, AfxSig_bWww, BOOL (AFX_MSG_CALL CWnd::*)(CWnd*, UINT, UINT), \
                  OnSetCursor)
#define ON_WM_MOUSEACTIVATE()                                                                   \
    AFX_WND_ENTRY(WM_MOUSEACTIVATE, AfxSig_iWww, int (AFX_MSG_CALL CWnd::*)(CWnd*, UINT, UINT), \
                  OnMouseActivate)
#define ON_WM_CHILDACTIVATE()                                                            \
    AFX_WND_ENTRY(WM_CHILDACTIVATE, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), \
                  OnChildActivate)
#define ON_WM_GETMINMAXINFO()                                                                 \
    AFX_WND_ENTRY(WM_GETMINMAXINFO, AfxSig_vMMI, void (AFX_MSG_CALL CWnd::*)(MINMAXINFO*), \
                  OnGetMinMaxInfo)
#define ON_WM_DRAWITEM()                                                                        \
    AFX_WND_ENTRY(WM_DRAWITEM, AfxSig_vDIS, void (AFX_MSG_CALL CWnd::*)(int, LPDRAWITEMSTRUCT), \
                  OnDrawItem)
#define ON_WM_MEASUREITEM()                                               \
    AFX_WND_ENTRY(WM_MEASUREITEM, AfxSig_vMIS,                            \
                  void (AFX_MSG_CALL CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_DELETEITEM()                                                \
    AFX_WND_ENTRY(WM_DELETEITEM, AfxSig_vDELIS,                           \
                  void (AFX_MSG_CALL CWnd::*)(int, LPDELETEITEMSTRUCT), OnDeleteItem)
#define ON_WM_COMPAREITEM()                                               \
    AFX_WND_ENTRY(WM_COMPAREITEM, AfxSig_iCIS,                            \
                  int (AFX_MSG_CALL CWnd::*)(int, LPCOMPAREITEMSTRUCT), OnCompareItem)
#define ON_WM_VKEYTOITEM()                                                \
    AFX_WND_ENTRY(WM_VKEYTOITEM, AfxSig_iwWw,                             \
                  int (AFX_MSG_CALL CWnd::*)(UINT, CListBox*, UINT), OnVKeyToItem)
#define ON_WM_CHARTOITEM()                                                \
    AFX_WND_ENTRY(WM_CHARTOITEM, AfxSig_iwWw,                             \
                  int (AFX_MSG_CALL CWnd::*)(UINT, CListBox*, UINT), OnCharToItem)
#define ON_WM_QUERYDRAGICON()                                                                 \
    AFX_WND_ENTRY(WM_QUERYDRAGICON, AfxSig_hv, HCURSOR (AFX_MSG_CALL CWnd::*)(void), \
                  OnQueryDragIcon)
#define ON_WM_COMPACTING() \
    AFX_WND_ENTRY(WM_COMPACTING, AfxSig_vw, void (AFX_MSG_CALL CWnd::*)(UINT), OnCompacting)
#define ON_WM_NCCALCSIZE()                                                \
    AFX_WND_ENTRY(WM_NCCALCSIZE, AfxSig_vbNCC,                            \
                  void (AFX_MSG_CALL CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_NCHITTEST() \
    AFX_WND_ENTRY(WM_NCHITTEST, AfxSig_wp, UINT (AFX_MSG_CALL CWnd::*)(CPoint), OnNcHitTest)
#define ON_WM_NCPAINT() \
    AFX_WND_ENTRY(WM_NCPAINT, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), OnNcPaint)
#define ON_WM_NCACTIVATE() \
    AFX_WND_ENTRY(WM_NCACTIVATE, AfxSig_bb, BOOL (AFX_MSG_CALL CWnd::*)(BOOL), OnNcActivate)
#define ON_WM_GETDLGCODE() \
    AFX_WND_ENTRY(WM_GETDLGCODE, AfxSig_wv, UINT (AFX_MSG_CALL CWnd::*)(void), OnGetDlgCode)
#define AFX_NC_MOUSE(msg, fn) \
    AFX_WND_ENTRY(msg, AfxSig_vwpNC, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), fn)
#define ON_WM_NCMOUSEMOVE() AFX_NC_MOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_NC_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_NC_MOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_NC_MOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() AFX_NC_MOUSE(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() AFX_NC_MOUSE(WM_NCRBUTTONUP, OnNcRButtonUp)
#define ON_WM_NCRBUTTONDBLCLK() AFX_NC_MOUSE(WM_NCRBUTTONDBLCLK, OnNcRButtonDblClk)
#define ON_WM_NCMBUTTONDOWN() AFX_NC_MOUSE(WM_NCMBUTTONDOWN, OnNcMButtonDown)
#define ON_WM_NCMBUTTONUP() AFX_NC_MOUSE(WM_NCMBUTTONUP, OnNcMButtonUp)
#define ON_WM_NCMBUTTONDBLCLK() AFX_NC_MOUSE(WM_NCMBUTTONDBLCLK, OnNcMButtonDblClk)
#define AFX_KEY_ENTRY(msg, fn) \
    AFX_WND_ENTRY(msg, AfxSig_vwww, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, UINT), fn)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_DEADCHAR() AFX_KEY_ENTRY(WM_DEADCHAR, OnDeadChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_KEY_ENTRY(WM_SYSCHAR, OnSysChar)
#define ON_WM_SYSDEADCHAR() AFX_KEY_ENTRY(WM_SYSDEADCHAR, OnSysDeadChar)
#define ON_WM_SYSCOMMAND()                                                                \
    AFX_WND_ENTRY(WM_SYSCOMMAND, AfxSig_vwl, void (AFX_MSG_CALL CWnd::*)(UINT, LPARAM), \
                  OnSysCommand)
#define ON_WM_TIMER() AFX_WND_ENTRY(WM_TIMER, AfxSig_vw, void (AFX_MSG_CALL CWnd::*)(UINT), OnTimer)
#define ON_WM_HSCROLL()                                                                          \
    AFX_WND_ENTRY(WM_HSCROLL, AfxSig_vwwx, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, CScrollBar*), \
                  OnHScroll)
#define ON_WM_VSCROLL()                                                                          \
    AFX_WND_ENTRY(WM_VSCROLL, AfxSig_vwwx, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, CScrollBar*), \
                  OnVScroll)
#define ON_WM_INITMENU() \
    AFX_WND_ENTRY(WM_INITMENU, AfxSig_vM, void (AFX_MSG_CALL CWnd::*)(CMenu*), OnInitMenu)
#define ON_WM_INITMENUPOPUP()                                             \
    AFX_WND_ENTRY(WM_INITMENUPOPUP, AfxSig_vMwb,                          \
                  void (AFX_MSG_CALL CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_MENUSELECT()                                                                      \
    AFX_WND_ENTRY(WM_MENUSELECT, AfxSig_vwwh, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, HMENU), \
                  OnMenuSelect)
#define ON_WM_MENUCHAR()                                                                       \
    AFX_WND_ENTRY(WM_MENUCHAR, AfxSig_lwwM, LRESULT (AFX_MSG_CALL CWnd::*)(UINT, UINT, CMenu*), \
                  OnMenuChar)
#define ON_WM_ENTERIDLE() \
    AFX_WND_ENTRY(WM_ENTERIDLE, AfxSig_vwW, void (AFX_MSG_CALL CWnd::*)(UINT, CWnd*), OnEnterIdle)
#define ON_WM_ENTERMENULOOP()                                                               \
    AFX_WND_ENTRY(WM_ENTERMENULOOP, AfxSig_vb, void (AFX_MSG_CALL CWnd::*)(BOOL), \
                  OnEnterMenuLoop)
#define ON_WM_EXITMENULOOP() \
    AFX_WND_ENTRY(WM_EXITMENULOOP, AfxSig_vb, void (AFX_MSG_CALL CWnd::*)(BOOL), OnExitMenuLoop)
#define AFX_MOUSE_ENTRY(msg, fn) \
    AFX_WND_ENTRY(msg, AfxSig_vwp, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), fn)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEWHEEL()                                                \
    AFX_WND_ENTRY(WM_MOUSEWHEEL, AfxSig_bwsp,                             \
                  BOOL (AFX_MSG_CALL CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_PARENTNOTIFY()                                                                 \
    AFX_WND_ENTRY(WM_PARENTNOTIFY, AfxSig_vwl, void (AFX_MSG_CALL CWnd::*)(UINT, LPARAM), \
                  OnParentNotify)
#define ON_WM_MDIACTIVATE()                                               \
    AFX_WND_ENTRY(WM_MDIACTIVATE, AfxSig_vbWW,                            \
                  void (AFX_MSG_CALL CWnd::*)(BOOL, CWnd*, CWnd*), OnMDIActivate)
#define ON_WM_CAPTURECHANGED()                                                            \
    AFX_WND_ENTRY(WM_CAPTURECHANGED, AfxSig_vWl, void (AFX_MSG_CALL CWnd::*)(CWnd*), \
                  OnCaptureChanged)
#define ON_WM_DROPFILES() \
    AFX_WND_ENTRY(WM_DROPFILES, AfxSig_vhDROP, void (AFX_MSG_CALL CWnd::*)(HDROP), OnDropFiles)
#define ON_WM_PALETTECHANGED()                                                           \
    AFX_WND_ENTRY(WM_PALETTECHANGED, AfxSig_vWw, void (AFX_MSG_CALL CWnd::*)(CWnd*), \
                  OnPaletteChanged)
#define ON_WM_PALETTEISCHANGING()                                                           \
    AFX_WND_ENTRY(WM_PALETTEISCHANGING, AfxSig_vWw, void (AFX_MSG_CALL CWnd::*)(CWnd*), \
                  OnPaletteIsChanging)
#define ON_WM_QUERYNEWPALETTE()                                                           \
    AFX_WND_ENTRY(WM_QUERYNEWPALETTE, AfxSig_bv, BOOL (AFX_MSG_CALL CWnd::*)(void), \
                  OnQueryNewPalette)
#define ON_WM_WINDOWPOSCHANGING()                                                              \
    AFX_WND_ENTRY(WM_WINDOWPOSCHANGING, AfxSig_vPOS, void (AFX_MSG_CALL CWnd::*)(WINDOWPOS*), \
                  OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED()                                                              \
    AFX_WND_ENTRY(WM_WINDOWPOSCHANGED, AfxSig_vPOS, void (AFX_MSG_CALL CWnd::*)(WINDOWPOS*), \
                  OnWindowPosChanged)
#define ON_WM_STYLECHANGING()                                                                   \
    AFX_WND_ENTRY(WM_STYLECHANGING, AfxSig_viSS, void (AFX_MSG_CALL CWnd::*)(int, LPSTYLESTRUCT), \
                  OnStyleChanging)
#define ON_WM_STYLECHANGED()                                                                   \
    AFX_WND_ENTRY(WM_STYLECHANGED, AfxSig_viSS, void (AFX_MSG_CALL CWnd::*)(int, LPSTYLESTRUCT), \
                  OnStyleChanged)
#define ON_WM_SIZING() \
    AFX_WND_ENTRY(WM_SIZING, AfxSig_vwR, void (AFX_MSG_CALL CWnd::*)(UINT, LPRECT), OnSizing)
#define ON_WM_MOVING() \
    AFX_WND_ENTRY(WM_MOVING, AfxSig_vwR, void (AFX_MSG_CALL CWnd::*)(UINT, LPRECT), OnMoving)
#define ON_WM_CONTEXTMENU()                                                                 \
    AFX_WND_ENTRY(WM_CONTEXTMENU, AfxSig_vWp, void (AFX_MSG_CALL CWnd::*)(CWnd*, CPoint), \
                  OnContextMenu)
#define ON_WM_HELPINFO() \
    AFX_WND_ENTRY(WM_HELP, AfxSig_bHELPINFO, BOOL (AFX_MSG_CALL CWnd::*)(HELPINFO*), OnHelpInfo)
#define ON_WM_COPYDATA()                                                  \
    AFX_WND_ENTRY(WM_COPYDATA, AfxSig_bWCDS,                              \
                  BOOL (AFX_MSG_CALL CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_RENDERFORMAT() \
    AFX_WND_ENTRY(WM_RENDERFORMAT, AfxSig_vw, void (AFX_MSG_CALL CWnd::*)(UINT), OnRenderFormat)
#define ON_WM_RENDERALLFORMATS()                                                            \
    AFX_WND_ENTRY(WM_RENDERALLFORMATS, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), \
                  OnRenderAllFormats)
#define ON_WM_DESTROYCLIPBOARD()                                                            \
    AFX_WND_ENTRY(WM_DESTROYCLIPBOARD, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), \
                  OnDestroyClipboard)
#define ON_WM_DRAWCLIPBOARD()                                                            \
    AFX_WND_ENTRY(WM_DRAWCLIPBOARD, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(void), \
                  OnDrawClipboard)
#define ON_WM_CHANGECBCHAIN()                                                                 \
    AFX_WND_ENTRY(WM_CHANGECBCHAIN, AfxSig_vhh, void (AFX_MSG_CALL CWnd::*)(HWND, HWND), \
                  OnChangeCbChain)

// Any message, by number: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                 \
    {(UINT)(message), 0, 0, 0, AfxSig_lwl,                                             \
     AFX_MSG_PTR(LRESULT (AFX_MSG_CALL CWnd::*)(WPARAM, LPARAM), memberFxn)},
// A message number kept in a UINT variable (RegisterWindowMessage); the entry holds its address.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                             \
    {0xC000, 0, 0, 0, (UINT_PTR)(UINT*)(&nMessageVariable),                            \
     AFX_MSG_PTR(LRESULT (AFX_MSG_CALL CWnd::*)(WPARAM, LPARAM), memberFxn)},
// Messages posted to a thread (no window) in a thread object's map: void handler(WPARAM, LPARAM).
#define ON_THREAD_MESSAGE(message, memberFxn)                                          \
    {(UINT)(message), 0, 0, 0, AfxSig_vwl,                                             \
     AFX_MSG_PTR(void (AFX_MSG_CALL CWinThread::*)(WPARAM, LPARAM), memberFxn)},
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                      \
    {0xC000, 0, 0, 0, (UINT_PTR)(UINT*)(&nMessageVariable),                            \
     AFX_MSG_PTR(void (AFX_MSG_CALL CWinThread::*)(WPARAM, LPARAM), memberFxn)},
// A control's own command-UI update (UpdateDialogControls asks it first).
#define ON_UPDATE_COMMAND_UI_REFLECT(memberFxn)                                        \
    {WM_COMMAND + WM_REFLECT_BASE, 0xFFFF, 0, 0, AfxSigCmdUI,                          \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(CCmdUI*), memberFxn)},

// Reflected messages: entries of the control's own map.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                     \
    {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigCmd_v,       \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(void), memberFxn)},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                  \
    {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSig_bRv,        \
     AFX_MSG_PTR(BOOL (AFX_MSG_CALL CCmdTarget::*)(void), memberFxn)},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                      \
    {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(int)(wNotifyCode), 0, 0, AfxSigNotify_v, \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                   \
    {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(int)(wNotifyCode), 0, 0, AfxSig_bRNOTIFY, \
     AFX_MSG_PTR(BOOL (AFX_MSG_CALL CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_WM_CTLCOLOR_REFLECT()                                                       \
    AFX_WND_ENTRY(WM_CTLCOLOR + WM_REFLECT_BASE, AfxSig_hDw,                          \
                  HBRUSH (AFX_MSG_CALL CWnd::*)(CDC*, UINT), CtlColor)
#define ON_WM_DRAWITEM_REFLECT()                                                       \
    AFX_WND_ENTRY(WM_DRAWITEM + WM_REFLECT_BASE, AfxSig_vRDIS,                        \
                  void (AFX_MSG_CALL CWnd::*)(LPDRAWITEMSTRUCT), DrawItem)
#define ON_WM_MEASUREITEM_REFLECT()                                                    \
    AFX_WND_ENTRY(WM_MEASUREITEM + WM_REFLECT_BASE, AfxSig_vRMIS,                     \
                  void (AFX_MSG_CALL CWnd::*)(LPMEASUREITEMSTRUCT), MeasureItem)
#define ON_WM_DELETEITEM_REFLECT()                                                     \
    AFX_WND_ENTRY(WM_DELETEITEM + WM_REFLECT_BASE, AfxSig_vRDELIS,                    \
                  void (AFX_MSG_CALL CWnd::*)(LPDELETEITEMSTRUCT), DeleteItem)
#define ON_WM_COMPAREITEM_REFLECT()                                                    \
    AFX_WND_ENTRY(WM_COMPAREITEM + WM_REFLECT_BASE, AfxSig_iRCIS,                     \
                  int (AFX_MSG_CALL CWnd::*)(LPCOMPAREITEMSTRUCT), CompareItem)
#define ON_WM_VKEYTOITEM_REFLECT()                                                     \
    AFX_WND_ENTRY(WM_VKEYTOITEM + WM_REFLECT_BASE, AfxSig_iww,                        \
                  int (AFX_MSG_CALL CWnd::*)(UINT, UINT), VKeyToItem)
#define ON_WM_CHARTOITEM_REFLECT()                                                     \
    AFX_WND_ENTRY(WM_CHARTOITEM + WM_REFLECT_BASE, AfxSig_iww,                        \
                  int (AFX_MSG_CALL CWnd::*)(UINT, UINT), CharToItem)
#define ON_WM_HSCROLL_REFLECT()                                                        \
    AFX_WND_ENTRY(WM_HSCROLL + WM_REFLECT_BASE, AfxSig_vww,                           \
                  void (AFX_MSG_CALL CWnd::*)(UINT, UINT), HScroll)
#define ON_WM_VSCROLL_REFLECT()                                                        \
    AFX_WND_ENTRY(WM_VSCROLL + WM_REFLECT_BASE, AfxSig_vww,                           \
                  void (AFX_MSG_CALL CWnd::*)(UINT, UINT), VScroll)
#define ON_WM_PARENTNOTIFY_REFLECT()                                                   \
    AFX_WND_ENTRY(WM_PARENTNOTIFY + WM_REFLECT_BASE, AfxSig_vRwl,                     \
                  void (AFX_MSG_CALL CWnd::*)(UINT, LPARAM), ParentNotify)

// Control notifications by kind (WM_COMMAND codes of the standard controls).
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_BN_PAINT(id, memberFxn) ON_CONTROL(BN_PAINT, id, memberFxn)
#define ON_BN_HILITE(id, memberFxn) ON_CONTROL(BN_HILITE, id, memberFxn)
#define ON_BN_UNHILITE(id, memberFxn) ON_CONTROL(BN_UNHILITE, id, memberFxn)
#define ON_BN_DISABLE(id, memberFxn) ON_CONTROL(BN_DISABLE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_LBN_ERRSPACE(id, memberFxn) ON_CONTROL(LBN_ERRSPACE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_ERRSPACE(id, memberFxn) ON_CONTROL(CBN_ERRSPACE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_STN_ENABLE(id, memberFxn) ON_CONTROL(STN_ENABLE, id, memberFxn)
#define ON_STN_DISABLE(id, memberFxn) ON_CONTROL(STN_DISABLE, id, memberFxn)

// ---- CWnd flags (m_nFlags) ----------------------------------------------------------------------
#define WF_TOOLTIPS 0x0001      // tool tips are enabled for the window
#define WF_TEMPHIDE 0x0002      // hidden for a while (frames)
#define WF_STAYDISABLED 0x0004  // stays disabled after a modal loop
#define WF_MODALLOOP 0x0008     // in a modal loop
#define WF_CONTINUEMODAL 0x0010 // the modal loop goes on
#define WF_OLECTLCONTAINER 0x0100
#define WF_TRACKINGTOOLTIPS 0x0400
#define WF_STAYACTIVE 0x0020    // keeps its caption active (frames)
#define WF_NOPOPMSG 0x0040
#define WF_MODALDISABLE 0x0080  // disabled by a modal loop
#define WF_KEEPMINIACTIVE 0x0200

// The framework's own flags of a TOOLINFO from OnToolHitTest: not a button (the tip stays while
// the mouse is pressed), and a tip shown even when the window is not active.
#define TTF_NOTBUTTON 0x80000000L
#define TTF_ALWAYSTIP 0x40000000L

// RunModalLoop flags.
#define MLF_NOIDLEMSG 0x0001   // no WM_ENTERIDLE to the parent
#define MLF_NOKICKIDLE 0x0002  // no WM_KICKIDLE to the window
#define MLF_SHOWONIDLE 0x0004  // shows the window when the queue first runs dry

// ---- CWnd ---------------------------------------------------------------------------------------
class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    HWND m_hWnd;

    CWnd();
    explicit CWnd(HWND hWnd);  // an unowned wrapper (as temporary objects are)
    virtual ~CWnd();

    // The window handle; NULL for a NULL object (callers may ask through a null pointer).
    HWND GetSafeHwnd() const;
    operator HWND() const { return GetSafeHwnd(); }
    BOOL operator==(const CWnd& wnd) const { return wnd.m_hWnd == m_hWnd; }
    BOOL operator!=(const CWnd& wnd) const { return wnd.m_hWnd != m_hWnd; }

    // The windows for SetWindowPos's insert-after argument.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // ---- handle maps ----------------------------------------------------------------------------
    // The permanent object of the window, else a temporary wrapper (deleted at idle time); NULL
    // for a NULL handle.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HWND hWndNew);
    HWND Detach();

    // ---- subclassing ----------------------------------------------------------------------------
    // Makes an existing window this object's: attaches it, calls PreSubclassWindow, and routes its
    // messages through the framework (its previous procedure becomes DefWindowProc's).
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();
    // Where the previous procedure is kept (per object by default; a class may keep one for all
    // its windows).
    virtual WNDPROC* GetSuperWndProcAddr();

    // ---- creation -------------------------------------------------------------------------------
    // A child window (WS_CHILD added); nID its control id, pContext handed to WM_CREATE.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = NULL);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                  LPVOID lpParam = NULL);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
    virtual BOOL DestroyWindow();
    // A dialog of the template as a child or owned window of this object (CDialog's creation).
    BOOL CreateDlg(LPCTSTR lpszTemplateName, CWnd* pParentWnd);
    BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd,
                           HINSTANCE hInst = NULL);

    // ---- styles and text ------------------------------------------------------------------------
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // Changes style bits; with nFlags, also SetWindowPos(nFlags | SWP_NOSIZE | SWP_NOMOVE |
    // SWP_NOZORDER | SWP_NOACTIVATE) so the frame follows. FALSE when nothing changed.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;

    // ---- menus ----------------------------------------------------------------------------------
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar();
    CMenu* GetSystemMenu(BOOL bRevert) const;

    // ---- size and position ----------------------------------------------------------------------
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
    enum AdjustType { adjustBorder = 0, adjustOutside = 1 };
    // The window rectangle for a client rectangle (the window's styles and menu).
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = adjustBorder);
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
    // Centres the window over its owner (or pAlternateOwner, or the work area), kept inside the
    // work area.
    void CenterWindow(CWnd* pAlternateOwner = NULL);
    void BringWindowToTop();
    BOOL IsIconic() const;
    BOOL IsZoomed() const;

    // ---- painting -------------------------------------------------------------------------------
    CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
    void EndPaint(LPPAINTSTRUCT lpPaint);
    CDC* GetDC();
    CDC* GetWindowDC();
    CDC* GetDCEx(CRgn* prgnClip, DWORD flags);
    int ReleaseDC(CDC* pDC);
    void UpdateWindow();
    void SetRedraw(BOOL bRedraw = TRUE);
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
    int GetUpdateRgn(CRgn* pRgn, BOOL bErase = FALSE);
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void ValidateRgn(CRgn* pRgn);
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void ShowOwnedPopups(BOOL bShow = TRUE);
    BOOL LockWindowUpdate();
    void UnlockWindowUpdate();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, CRgn* prgnUpdate = NULL,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL FlashWindow(BOOL bInvert);

    // ---- timers ---------------------------------------------------------------------------------
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = NULL);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // ---- state ----------------------------------------------------------------------------------
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    static CWnd* PASCAL GetActiveWindow();
    CWnd* SetActiveWindow();
    static CWnd* PASCAL GetForegroundWindow();
    BOOL SetForegroundWindow();
    static CWnd* PASCAL GetCapture();
    CWnd* SetCapture();
    static CWnd* PASCAL GetFocus();
    CWnd* SetFocus();
    static CWnd* PASCAL GetDesktopWindow();

    // ---- dialog items ---------------------------------------------------------------------------
    void CheckDlgButton(int nIDButton, UINT nCheck);
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    // The id of the first checked radio button of the range, 0 when none.
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const;
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    UINT IsDlgButtonChecked(int nIDButton) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    BOOL IsDialogMessage(LPMSG lpMsg);

    // ---- scrolling ------------------------------------------------------------------------------
    int GetScrollPos(int nBar) const;
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = NULL,
                      LPCRECT lpClipRect = NULL);
    int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip,
                       CRgn* prgnUpdate, LPRECT lpRectUpdate, UINT flags);
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
    void EnableScrollBarCtrl(int nBar, BOOL bEnable = TRUE);
    // The sibling scroll-bar control that stands for the window's own bar (none by default).
    virtual CScrollBar* GetScrollBarCtrl(int nBar) const;
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    // The largest position the bar can reach (maximum less page, at least the minimum).
    int GetScrollLimit(int nBar);
    BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH);

    // ---- window tree ----------------------------------------------------------------------------
    CWnd* ChildWindowFromPoint(POINT point) const;
    CWnd* ChildWindowFromPoint(POINT point, UINT nFlags) const;
    static CWnd* PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
    CWnd* GetTopWindow() const;
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetLastActivePopup() const;
    BOOL IsChild(const CWnd* pWnd) const;
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    static CWnd* PASCAL WindowFromPoint(POINT point);
    // The owner (GW_OWNER for top-level windows, the parent for children).
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    // The top-level window above this one (itself when top-level).
    CWnd* GetTopLevelParent() const;
    CWnd* GetTopLevelOwner() const;
    CWnd* GetParentOwner() const;
    // The nearest frame among the parents (frames answer IsFrameWnd).
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    virtual BOOL IsFrameWnd() const;
    // The window a modal box of pParent should be owned by: the top-level window above pParent,
    // else the main window; NULL when that is disabled... (see the implementation).
    static CWnd* PASCAL GetSafeOwner(CWnd* pParent = NULL, HWND* pWndTop = NULL);

    // ---- messages -------------------------------------------------------------------------------
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The message to every child (with bDeep, every descendant); with bOnlyPerm only to windows
    // that have a permanent object, which are called directly.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    static void PASCAL SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam,
                                                LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm);
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);
    void DragAcceptFiles(BOOL bAccept = TRUE);

    // Command-UI state of the window's controls, as the owner's handlers set it.
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    // Lays out the control bars among the children with ids nIDFirst..nIDLast (WM_SIZEPARENT)
    // and puts nIDLeftOver into the rest. nFlag: reposDefault, reposQuery (lpRectParam gets the
    // rest), reposExtra (lpRectParam is a border kept around the rest).
    enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver,
                        UINT nFlag = reposDefault, LPRECT lpRectParam = NULL,
                        LPCRECT lpRectClient = NULL, BOOL bStretch = TRUE);

    // ---- caret ----------------------------------------------------------------------------------
    void CreateSolidCaret(int nWidth, int nHeight);
    void CreateGrayCaret(int nWidth, int nHeight);
    static CPoint PASCAL GetCaretPos();
    static void PASCAL SetCaretPos(POINT point);
    void HideCaret();
    void ShowCaret();

    // ---- data exchange --------------------------------------------------------------------------
    // Moves data between the controls and the members (DoDataExchange); FALSE when validation
    // failed (the user has been told). Control notifications are ignored meanwhile.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Combo and list box strings of the dialog-init resource of the template.
    BOOL ExecuteDlgInit(LPCTSTR lpszResourceName);
    BOOL ExecuteDlgInit(LPVOID lpResource);

    // ---- tool tips ------------------------------------------------------------------------------
    // The thread's tool-tip control shows the tips of the tools OnToolHitTest finds under the
    // mouse in this window; the text comes back to the window as TTN_NEEDTEXT unless the tool
    // names it.
    BOOL EnableToolTips(BOOL bEnable = TRUE);
    // The tool at the point (client coordinates): its id, or -1. The default: the child window
    // under the point, by handle, with the text asked back (centred tip and not-a-button for
    // children that are not buttons).
    virtual int OnToolHitTest(CPoint point, TOOLINFO* pTI) const;
    // Relays mouse messages to the tool-tip control and changes the tool as the mouse moves.
    void FilterToolTipMessage(MSG* pMsg);
    static void PASCAL CancelToolTips(BOOL bKeys = FALSE);

    // ---- modal loops ----------------------------------------------------------------------------
    // Pumps messages (through the thread's PreTranslateMessage) until EndModalLoop; answers its
    // result, or -1 when WM_QUIT came (posted again). When nothing will ever answer (no display,
    // no queued input, nothing from the modal idle hook) the dialog layer's unanswered policy
    // presses the window's default button (or Cancel); a window that still goes on is ended with
    // IDCANCEL.
    int RunModalLoop(DWORD dwFlags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int nResult);

    // ---- overridables ---------------------------------------------------------------------------
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers the message to the PreTranslateMessage of the window it is for and of each parent up
    // to hWndStop (included); TRUE when one took it.
    static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void PostNcDestroy();
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void WinHelp(DWORD dwData, UINT nCmd = HELP_CONTEXT);

    // Offers the message being handled (a child's notification) to the child's object.
    static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = NULL);
    BOOL SendChildNotifyLastMsg(LRESULT* pResult = NULL);
    // The reflected-message entries of the map (ON_CONTROL_REFLECT ...).
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // The previous procedure's answer to the message being handled.
    LRESULT Default();

    // ---- message handlers (the defaults run the previous procedure) -----------------------------
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnActivateApp(BOOL bActive, HTASK hTask);
    afx_msg void OnCancelMode();
    afx_msg void OnChildActivate();
    afx_msg void OnClose();
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg BOOL OnHelpInfo(HELPINFO* lpHelpInfo);
    afx_msg void OnIconEraseBkgnd(CDC* pDC);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnPaint();
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnQueryEndSession();
    afx_msg BOOL OnQueryNewPalette();
    afx_msg BOOL OnQueryOpen();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTCard(UINT idAction, DWORD dwActionData);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnStyleChanging(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
    afx_msg void OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
    afx_msg void OnSizing(UINT nSide, LPRECT lpRect);
    afx_msg void OnMoving(UINT nSide, LPRECT lpRect);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnPaletteIsChanging(CWnd* pRealizeWnd);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnNcDestroy();
    afx_msg UINT OnNcHitTest(CPoint point);
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
    afx_msg void OnNcMButtonDblClk(UINT nHitTest, CPoint point);
    afx_msg void OnNcMButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcMButtonUp(UINT nHitTest, CPoint point);
    afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
    afx_msg void OnNcPaint();
    afx_msg void OnNcRButtonDblClk(UINT nHitTest, CPoint point);
    afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcRButtonUp(UINT nHitTest, CPoint point);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
    afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    afx_msg int OnCharToItem(UINT nChar, CListBox* pListBox, UINT nIndex);
    afx_msg int OnVKeyToItem(UINT nKey, CListBox* pListBox, UINT nIndex);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDeadChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnSysDeadChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnCompacting(UINT nCpuTime);
    afx_msg void OnDevModeChange(LPTSTR lpDeviceName);
    afx_msg void OnFontChange();
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg void OnSysColorChange();
    afx_msg void OnTimeChange();
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnWinIniChange(LPCTSTR lpszSection);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT nIDEvent);
    afx_msg void OnInitMenu(CMenu* pMenu);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnEnterMenuLoop(BOOL bIsTrackPopupMenu);
    afx_msg void OnExitMenuLoop(BOOL bIsTrackPopupMenu);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    afx_msg void OnRenderFormat(UINT nFormat);
    afx_msg void OnRenderAllFormats();
    afx_msg void OnDestroyClipboard();
    afx_msg void OnDrawClipboard();
    afx_msg void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter);
    afx_msg LRESULT OnNTCtlColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);

    // ---- implementation -------------------------------------------------------------------------
    UINT m_nFlags;       // WF_*
    WNDPROC m_pfnSuper;  // the previous procedure (GetSuperWndProcAddr's default place)
    int m_nModalResult;  // EndModalLoop's result
    COleDropTarget* m_pDropTarget;  // registered drop target (revoked in WM_NCDESTROY)

    // The framework's default tool-tip text: for TTN_NEEDTEXT, the string whose id is the
    // tool's control id (the part after a '\n' when it has one), at most 79 characters. Frames
    // map it; any window may call it from its own handler.
    BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    // Hook for the OLE part: revokes a window's drop target as its window goes.
    static void (*s_pfnRevokeDropTarget)(COleDropTarget* pDropTarget);

protected:
    friend LRESULT AFXAPI AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// Helps with WM_INITDIALOG of dialogs: before and after the message, to center a modal dialog
// that its initialisation did not place.
void AFXAPI AfxCenterDialogAfterInit(CWnd* pWnd, const RECT& rectOld, DWORD dwStyleOld);

// Installs the window half's command-UI, pre-translation, wait-cursor and message-box handlers
// into the framework core (only where none is installed). Runs at load time and whenever a
// framework window is made.
void AFXAPI AfxInstallWndHooks();

// The default PreTranslateMessage of a thread: the walk from the message's window up to the main
// window, then the main window's own PreTranslateMessage for windows outside it.
BOOL AFXAPI AfxInternalPreTranslateMessage(MSG* pMsg);
// The default idle test of a thread: mouse moves that did not move and paints are not input.
BOOL AFXAPI AfxInternalIsIdleMessage(MSG* pMsg);

#include "afxmenu.h"
