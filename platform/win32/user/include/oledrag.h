// Drag and drop between windows, and the OLE clipboard: data objects on the clipboard of
// winmenu.h. OleInitialize is the component layer's (ole2.h).
//
// DoDragDrop runs a modal loop that follows the mouse (injected or real): the source's
// QueryContinueDrag and GiveFeedback, and the target registered for the window under the pointer
// (or its nearest ancestor) gets DragEnter, DragOver, DragLeave and Drop. Escape cancels. Like the
// menu loops it never blocks a headless run: see plat/Menus.h.
#pragma once
#include "ole2.h"
#include "winmenu.h"

// The Alt key in a drag's key state (MK_SHIFT, MK_CONTROL and the buttons are winuser.h's).
#ifndef MK_ALT
#define MK_ALT 0x0020
#endif

// Defaults of the drag settings that programs read from their profile.
#define DD_DEFSCROLLINSET 11
#define DD_DEFSCROLLDELAY 50
#define DD_DEFSCROLLINTERVAL 50
#define DD_DEFDRAGDELAY 200
#define DD_DEFDRAGMINDIST 2

// The target is kept (AddRef) until revoked; a window destroyed without RevokeDragDrop lets go of
// it later. Answers DRAGDROP_E_INVALIDHWND, DRAGDROP_E_ALREADYREGISTERED, E_INVALIDARG.
STDAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget);
STDAPI RevokeDragDrop(HWND hwnd);  // DRAGDROP_E_NOTREGISTERED when none
// DRAGDROP_S_DROP (the effect the target chose, DROPEFFECT_NONE when nothing took it) or
// DRAGDROP_S_CANCEL; the effect is within dwOKEffects.
STDAPI DoDragDrop(LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects,
                  LPDWORD pdwEffect);

// The data object's formats are put on the clipboard at once (global blocks; stream data as a
// global block of the stream's bytes), so that other processes read them too; the object itself
// stays the clipboard's until the clipboard changes or OleFlushClipboard.
STDAPI OleSetClipboard(LPDATAOBJECT pDataObj);
// The object set in this process while it is still current, else a data object over the
// clipboard's formats (TYMED_HGLOBAL and TYMED_ISTREAM media, a copy each time).
STDAPI OleGetClipboard(LPDATAOBJECT* ppDataObj);
STDAPI OleFlushClipboard(void);
STDAPI OleIsCurrentClipboard(LPDATAOBJECT pDataObj);  // S_OK or S_FALSE
