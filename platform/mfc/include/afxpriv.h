// The framework's private window messages (the range WM_AFXFIRST..WM_AFXLAST) and the records some
// of them carry. Programs include this header for WM_SETMESSAGESTRING, WM_KICKIDLE and friends.
#pragma once
#include "windows.h"

#define WM_QUERYAFXWNDPROC 0x0360  // answers 1 when the window runs through the framework
#define WM_SIZEPARENT 0x0361       // lParam: AFX_SIZEPARENTPARAMS*
#define WM_SETMESSAGESTRING 0x0362 // wParam: string id (or 0 with lParam: the text)
#define WM_IDLEUPDATECMDUI 0x0363  // wParam: bDisableIfNoHandler
#define WM_INITIALUPDATE 0x0364    // (sent to every descendant of a new frame)
#define WM_COMMANDHELP 0x0365      // lResult: TRUE when help was given; lParam: help context
#define WM_HELPHITTEST 0x0366      // lParam: point; lResult: help context or 0
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368     // the frame lays out its bars again
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A         // wParam: MSGF_DIALOGBOX; lParam: idle count; result: more
#define WM_QUERYCENTERWND 0x036B   // lResult: the window to center a message box or dialog over
#define WM_DISABLEMODAL 0x036C     // lResult: TRUE to keep the window enabled during a modal loop
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_QUERY3DCONTROLS 0x036F
#define WM_SOCKET_NOTIFY 0x0373
#define WM_SOCKET_DEAD 0x0374
#define WM_POPMESSAGESTRING 0x0375
#define WM_HELPPROMPTADDR 0x0376
#define WM_QUEUE_SENTINEL 0x0379
#define WM_FORWARDMSG 0x037F

// WM_SIZEPARENT: what a frame hands to its bars while laying out.
struct AFX_SIZEPARENTPARAMS {
    HDWP hDWP;     // deferred positions; NULL to measure only
    RECT rect;     // the space that is left
    SIZE sizeTotal; // what the bars took
    BOOL bStretch; // stretch to fill the width or height
};

// WM_CTLCOLOR (the single control-colour message the framework maps its handlers to).
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
struct AFX_CTLCOLOR {
    HWND hWnd;
    HDC hDC;
    UINT nCtlType;
};

// Messages offered back to the control that sent them to its parent (message reflection).
#define WM_REFLECT_BASE 0xBC00
