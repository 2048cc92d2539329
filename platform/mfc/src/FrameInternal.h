// Internals shared by the frames, views, bars and the message loop.
#pragma once
#include <vector>

#include "afxwin.h"

namespace plat::mfc {

// A framework string: the program's resource, else the framework's built-in text (and the
// indicator names), else empty.
CString FrameString(UINT nID);

// The frames made on this thread, in creation order (for the idle updates of floating frames).
std::vector<CFrameWnd*>& ThreadFrames();

// The first descendant of hWnd with control id nID (framework windows only with bOnlyPerm).
CWnd* FindDescendant(HWND hWnd, int nID, BOOL bOnlyPerm);

// The recent-file entries of a File menu (the window half's part of CRecentFileList::UpdateMenu).
void UpdateRecentFileMenu(CRecentFileList* pList, CCmdUI* pCmdUI);

// The mini frame that floats a bar, made by the frame that owns it.
CMiniDockFrameWnd* CreateFloatingFrame(CFrameWnd* pFrame, DWORD dwStyle);

// The common part of the frame's WM_INITMENUPOPUP: each item of the menu asks pTarget.
void UpdateMenuCmdUI(CCmdTarget* pTarget, CMenu* pMenu, BOOL bAutoMenuEnable);

}  // namespace plat::mfc
