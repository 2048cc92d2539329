// Files dropped from the desktop: the drop handle that WM_DROPFILES carries in its first parameter
// and the queries of it. The handle is a global memory block holding a DROPFILES record followed by
// the names, each ended by a zero and the list by a second zero; the receiver frees it with
// DragFinish.
#pragma once
#include "windef.h"

#pragma pack(push, 1)
typedef struct _DROPFILES {
    DWORD pFiles;  // offset of the name list from the start of the record
    POINT pt;      // the drop point, client coordinates of the window the message went to
    BOOL fNC;      // the point lies outside that window's client area
    BOOL fWide;    // names in 16-bit characters
} DROPFILES, *LPDROPFILES;
#pragma pack(pop)

// iFile 0xFFFFFFFF answers the number of names; otherwise copies name iFile (at most cch - 1
// characters and a zero) and answers its length, or without a buffer the length it needs.
UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// TRUE when the drop point lies in the client area of the window.
BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt);
void WINAPI DragFinish(HDROP hDrop);
void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
#define DragQueryFile DragQueryFileA
