// MARKER_VIEW: what the marker set and the selection handles need of the graphic view they draw
// over: its matrices between world units and view pixels, its visible rectangle and client size,
// its display mode, its frame buffer, its document, and a prepared client device context. The
// graphic view provides it; tests provide it over a drawing context of their own.
#pragma once
#include <windows.h>

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/WRECT.h"

class FBUF;
class KGEN_DOC;

class MARKER_VIEW {
public:
    virtual ~MARKER_VIEW() = default;
    // World to view pixels, and back.
    virtual const D4MATRIX& GetViewMatrix() const = 0;
    virtual const D4MATRIX& GetPixelMatrix() const = 0;
    // The visible rectangle and the client rectangle, in pixels.
    virtual RECT GetVisibleRect() const = 0;
    virtual RECT GetClientRect() const { return GetVisibleRect(); }
    // 0 scale, 1 size, 2 rotate, 3 skew.
    virtual int GetDisplayMode() const { return 0; }
    // The rendered picture the view repaints from; may be null.
    virtual FBUF* ViewFbuf() { return nullptr; }
    virtual KGEN_DOC* GetDocument() { return nullptr; }
    // Whether the sequence player plays (markers then stay as they are).
    virtual BOOL IsPlaying() const { return FALSE; }
    // A client device context prepared with the view's mapping, and its release.
    virtual HDC OpenClientDC() = 0;
    virtual void CloseClientDC(HDC dc) = 0;
    // Paints the rectangle when the debug option asks for it.
    virtual void FlashRect(const RECT&) {}
    // The safe-title box in world units.
    virtual WRECT GetSafeTitleBox() const;
    // A view pixel as a canvas point.
    D2POINT DeviceToCanvas(int x, int y) const;
};
