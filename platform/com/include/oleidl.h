// Drag and drop interfaces and their effect and result values.
#pragma once
#include "objidl.h"

// Declares the two sides of a drag: the source decides whether it goes on, while the target
// receives the data object and negotiates the effect.
DEFINE_OLEGUID(IID_IDropSource, 0x00000121, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IDropTarget, 0x00000122, 0x0000, 0x0000);

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

struct IDropSource : public IUnknown {
    STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) = 0;
    STDMETHOD(GiveFeedback)(DWORD dwEffect) = 0;
};
typedef IDropSource* LPDROPSOURCE;

struct IDropTarget : public IUnknown {
    // *pdwEffect enters with the effects the source allows and leaves with the one the target
    // chose.
    STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    STDMETHOD(DragLeave)() = 0;
    STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};
typedef IDropTarget* LPDROPTARGET;
