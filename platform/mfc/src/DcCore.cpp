// Device contexts of the framework: CDC with its handle map, and the window DCs.
#include <algorithm>

#include "WndInternal.h"
#include "afxmt.h"

// Wraps GDI device contexts in CDC objects whose methods forward to the matching Win32 calls. A
// CDC holds two handles: m_hDC takes output and changed settings, while m_hAttribDC answers
// questions about attributes, text metrics and coordinate conversion. Attach makes the two equal,
// and SetAttribDC or SetOutputDC can split them. Attach and Detach also keep the handle map in
// step, through which FromHandle gets from a raw HDC to an object. The base destructor deletes a
// DC that is still held, so CPaintDC, CClientDC and CWindowDC give theirs back to the window and
// detach before it runs.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace plat::mfc {

HandleMap<HDC, CDC>& DcMap() {
    // The map is allocated once and not destroyed at exit, so CDC objects with static lifetime can
    // still reach it from their destructors. The callback clears both handles of a CDC, which
    // leaves ~CDC nothing to delete: the map's own wrappers do not own their DCs.
    static auto* map = new HandleMap<HDC, CDC>([](CDC* p) { p->m_hDC = p->m_hAttribDC = NULL; });
    return *map;
}

}  // namespace plat::mfc

using plat::mfc::DcMap;

// ---- handles ------------------------------------------------------------------------------------

CDC::CDC() : m_hDC(NULL), m_hAttribDC(NULL), m_bPrinting(FALSE) {}

// Detach runs first, as the argument, so the map entry is gone before the handle dies and its
// value can be reused by the system. A CDC whose handle was already detached or cleared skips this
// altogether.
CDC::~CDC() {
    if (m_hDC)
        ::DeleteDC(Detach());
}

// The null test is made on the pointer that Laundered returns, because a compiler may assume that
// this is never null and drop a direct test. Methods that take another CDC, such as BitBlt, get
// its handle through here.
HDC CDC::GetSafeHdc() const {
    const CDC* p = plat::mfc::Laundered(this);
    return p ? p->m_hDC : NULL;
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

CDC* PASCAL CDC::FromHandle(HDC hDC) {
    // The factory fills in the handles directly instead of calling Attach, which would enter the
    // wrapper as the permanent owner of the handle. Callers should not keep the returned pointer,
    // since DeleteTempMap discards the temporary wrappers.
    return DcMap().FromHandle(hDC, [](HDC h) {
        auto* p = new CDC;
        p->m_hDC = p->m_hAttribDC = h;
        return p;
    });
}

void PASCAL CDC::DeleteTempMap() {
    DcMap().DeleteTemp();
}

// Takes over the handle, so ~CDC will delete it unless Detach comes first. NULL returns FALSE and
// leaves the object as it was, which lets the Create methods and the window DC constructors pass
// an API result straight in. The object should be empty beforehand: an earlier handle is
// overwritten, not deleted.
BOOL CDC::Attach(HDC hDC) {
    if (!hDC)
        return FALSE;
    m_hDC = hDC;
    DcMap().SetPermanent(hDC, this);
    SetAttribDC(m_hDC);
    return TRUE;
}

// Hands ownership back to the caller without deleting the DC. The map entry must go while the
// handle is still known, hence the local copy and the clearing of both members at the end. On an
// empty object it returns NULL.
HDC CDC::Detach() {
    HDC hDC = m_hDC;
    if (hDC)
        DcMap().RemoveHandle(hDC, this);
    ReleaseAttribDC();
    m_hDC = NULL;
    return hDC;
}

// These four change one member only. The handle map is not updated and no DC is deleted, so
// whoever supplied the handle remains responsible for it.
void CDC::SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
void CDC::SetOutputDC(HDC hDC) { m_hDC = hDC; }
void CDC::ReleaseAttribDC() { m_hAttribDC = NULL; }
void CDC::ReleaseOutputDC() { m_hDC = NULL; }

BOOL CDC::CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput,
                   const void* lpInitData) {
    // The result goes to Attach unchecked because a failed creation gives NULL, which Attach turns
    // into FALSE. The init data is untyped in the signature but must point to an ANSI DEVMODEA or
    // be NULL.
    return Attach(::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput,
                              static_cast<const DEVMODEA*>(lpInitData)));
}

// Works like CreateDC but yields an information context, which can be queried for device data and
// not drawn on.
BOOL CDC::CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput,
                   const void* lpInitData) {
    return Attach(::CreateICA(lpszDriverName, lpszDeviceName, lpszOutput,
                              static_cast<const DEVMODEA*>(lpInitData)));
}

// A NULL source handle makes GDI create a memory DC compatible with the screen. A new memory DC
// holds a 1 by 1 monochrome bitmap, so a real bitmap has to be selected before drawing.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC->GetSafeHdc())); }

// Deletes the DC early and leaves the object empty, so the destructor does not delete it again and
// the object can be attached anew.
BOOL CDC::DeleteDC() {
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

// Saving and restoring act on the output DC alone; a separate attribute DC keeps its state.
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

CPoint CDC::GetBrushOrg() const {
    // The zeroed point is what the caller receives if the API call fails, so failure cannot be
    // told from a true origin of (0, 0). The other getters and setters here that return a CPoint
    // or CSize follow the same pattern.
    POINT point = {};
    ::GetBrushOrgEx(m_hDC, &point);
    return point;
}

// Returns the origin that was in force before the call, so the caller can put it back later.
CPoint CDC::SetBrushOrg(int x, int y) {
    POINT point = {};
    ::SetBrushOrgEx(m_hDC, x, y, &point);
    return point;
}

CPoint CDC::SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }

// ---- objects ------------------------------------------------------------------------------------

CGdiObject* PASCAL CDC::SelectGdiObject(HDC hDC, HGDIOBJ h) {
    // The wrapper returned stands for the object that was selected before, not for the new one.
    // Callers keep it to select it back in, since a GDI object should not be deleted while a DC
    // still has it selected.
    return CGdiObject::FromHandle(::SelectObject(hDC, h));
}

CPen* CDC::GetCurrentPen() const {
    return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)));
}

CBrush* CDC::GetCurrentBrush() const {
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}

CPalette* CDC::GetCurrentPalette() const {
    return CPalette::FromHandle(static_cast<HPALETTE>(::GetCurrentObject(m_hDC, OBJ_PAL)));
}

CFont* CDC::GetCurrentFont() const {
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    HGDIOBJ hObject = ::GetStockObject(nIndex);
    // An unknown index yields no stock object, and the DC's selection is then left alone.
    return hObject ? SelectGdiObject(m_hDC, hObject) : NULL;
}

CPen* CDC::SelectObject(CPen* pPen) {
    return static_cast<CPen*>(SelectGdiObject(m_hDC, pPen->GetSafeHandle()));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    return static_cast<CBrush*>(SelectGdiObject(m_hDC, pBrush->GetSafeHandle()));
}

CFont* CDC::SelectObject(CFont* pFont) {
    return static_cast<CFont*>(SelectGdiObject(m_hDC, pFont->GetSafeHandle()));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return static_cast<CBitmap*>(SelectGdiObject(m_hDC, pBitmap->GetSafeHandle()));
}

// For a region SelectObject returns a code for the kind of region instead of the previous object,
// so the handle-typed result is narrowed to an int and no wrapper is made.
int CDC::SelectObject(CRgn* pRgn) {
    return static_cast<int>(reinterpret_cast<INT_PTR>(::SelectObject(m_hDC, pRgn->GetSafeHandle())));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    return SelectGdiObject(m_hDC, pObject->GetSafeHandle());
}

// Works on raw handles at both ends, so no wrapper object is looked up or created for the previous
// selection.
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

// ---- colours and palettes -----------------------------------------------------------------------

COLORREF CDC::GetNearestColor(COLORREF crColor) const {
    return ::GetNearestColor(m_hAttribDC, crColor);
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    // Palettes need this call of their own because the general SelectObject does not accept them.
    // RealizePalette must follow before the new entries are mapped to the device.
    return CPalette::FromHandle(::SelectPalette(
        m_hDC, static_cast<HPALETTE>(pPalette->GetSafeHandle()), bForceBackground));
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
void CDC::UpdateColors() { ::UpdateColors(m_hDC); }

// ---- attributes ---------------------------------------------------------------------------------

COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hAttribDC); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hAttribDC); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
// Setters write to m_hDC while the getters above read m_hAttribDC. A value set here is therefore
// read back only while both members name the same DC, as they do after Attach.
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
int CDC::SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
int CDC::SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }

// ---- mapping ------------------------------------------------------------------------------------

int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
int CDC::SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }

CPoint CDC::GetViewportOrg() const {
    POINT point = {};
    ::GetViewportOrgEx(m_hAttribDC, &point);
    return point;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    POINT point = {};
    ::SetViewportOrgEx(m_hDC, x, y, &point);
    return point;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
    POINT point = {};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &point);
    return point;
}

CSize CDC::GetViewportExt() const {
    SIZE size = {};
    ::GetViewportExtEx(m_hAttribDC, &size);
    return size;
}

// The extents take effect only in the isotropic and anisotropic mapping modes; in the fixed modes
// GDI ignores the request.
CSize CDC::SetViewportExt(int cx, int cy) {
    SIZE size = {};
    ::SetViewportExtEx(m_hDC, cx, cy, &size);
    return size;
}

// The size returned holds the extents from before the scaling. With an x extent of 100 and the
// fraction 3/2 the DC ends up with 150 and the caller receives 100.
CSize CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    SIZE size = {};
    ::ScaleViewportExtEx(m_hDC, xNum, xDenom, yNum, yDenom, &size);
    return size;
}

CPoint CDC::GetWindowOrg() const {
    POINT point = {};
    ::GetWindowOrgEx(m_hAttribDC, &point);
    return point;
}

CPoint CDC::SetWindowOrg(int x, int y) {
    POINT point = {};
    ::SetWindowOrgEx(m_hDC, x, y, &point);
    return point;
}

CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight) {
    POINT point = {};
    ::OffsetWindowOrgEx(m_hDC, nWidth, nHeight, &point);
    return point;
}

CSize CDC::GetWindowExt() const {
    SIZE size = {};
    ::GetWindowExtEx(m_hAttribDC, &size);
    return size;
}

CSize CDC::SetWindowExt(int cx, int cy) {
    SIZE size = {};
    ::SetWindowExtEx(m_hDC, cx, cy, &size);
    return size;
}

CSize CDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    SIZE size = {};
    ::ScaleWindowExtEx(m_hDC, xNum, xDenom, yNum, yDenom, &size);
    return size;
}

void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const { ::DPtoLP(m_hAttribDC, lpPoints, nCount); }
// A RECT is laid out as two consecutive POINTs, left/top and right/bottom, so it can be converted
// as an array of two. The result is not normalised: in a mapping mode whose y axis points up, top
// and bottom come out in reversed numeric order.
void CDC::DPtoLP(LPRECT lpRect) const {
    ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2);
}
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const { ::LPtoDP(m_hAttribDC, lpPoints, nCount); }
void CDC::LPtoDP(LPRECT lpRect) const {
    ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2);
}

// Sizes map as the vector between two mapped points, so origins do not matter.
void CDC::DPtoLP(LPSIZE lpSize) const {
    // With a viewport origin of (10, 20) and a 1:1 scale, a size of 30 by 40 gives the points
    // (-10, -20) and (20, 20), whose difference is again 30 by 40.
    POINT pts[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    ::DPtoLP(m_hAttribDC, pts, 2);
    // The components keep their sign, so an axis that runs the other way in logical space turns a
    // positive extent negative.
    lpSize->cx = pts[1].x - pts[0].x;
    lpSize->cy = pts[1].y - pts[0].y;
}

// The same two-point method in the other direction; the size is replaced in place.
void CDC::LPtoDP(LPSIZE lpSize) const {
    POINT pts[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    ::LPtoDP(m_hAttribDC, pts, 2);
    lpSize->cx = pts[1].x - pts[0].x;
    lpSize->cy = pts[1].y - pts[0].y;
}

namespace {

// Device pixels and HIMETRIC (0.01 mm) through the device's pixels per inch.
LONG Scale(LONG value, LONG num, LONG den) {
    // The divisor can be a GetDeviceCaps result, which is 0 when the DC cannot be queried; the
    // size then becomes 0 instead of dividing by zero.
    if (den == 0)
        return 0;
    // The product is formed in 64 bits because LONG has 32: multiplied by 2540, values beyond
    // roughly 845,000 would overflow.
    long long p = static_cast<long long>(value) * num;
    long long half = (den > 0 ? den : -den) / 2;
    // Integer division truncates towards zero, so half the divisor is added in the direction of
    // the sign to round to nearest. Two pixels at 96 per inch give (5080 + 48) / 96 = 53 rather
    // than 52, and minus two give -53.
    return static_cast<LONG>(p >= 0 ? (p + half) / den : (p - half) / den);
}

}  // namespace

// An inch is 2540 units of 0.01 mm, so 96 pixels at 96 per inch become 2540. The axes are scaled
// separately because their resolutions can differ.
void CDC::DPtoHIMETRIC(LPSIZE lpSize) const {
    int cxPerInch = GetDeviceCaps(LOGPIXELSX);
    int cyPerInch = GetDeviceCaps(LOGPIXELSY);
    lpSize->cx = Scale(lpSize->cx, 2540, cxPerInch);
    lpSize->cy = Scale(lpSize->cy, 2540, cyPerInch);
}

// Inverse of DPtoHIMETRIC with the factors swapped. At 96 per inch 53 units give (5088 + 1270) /
// 2540 = 2 pixels, the value that conversion started from.
void CDC::HIMETRICtoDP(LPSIZE lpSize) const {
    int cxPerInch = GetDeviceCaps(LOGPIXELSX);
    int cyPerInch = GetDeviceCaps(LOGPIXELSY);
    lpSize->cx = Scale(lpSize->cx, cxPerInch, 2540);
    lpSize->cy = Scale(lpSize->cy, cyPerInch, 2540);
}

void CDC::LPtoHIMETRIC(LPSIZE lpSize) const {
    // The mapping mode has to be applied first, as the resolution relates device pixels, not
    // logical units, to physical length.
    LPtoDP(lpSize);
    DPtoHIMETRIC(lpSize);
}

void CDC::HIMETRICtoLP(LPSIZE lpSize) const {
    // Goes through device pixels as well, in the opposite order, so the result is rounded to whole
    // pixels before it is turned into logical units.
    HIMETRICtoDP(lpSize);
    DPtoLP(lpSize);
}

// ---- regions and clipping -----------------------------------------------------------------------

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
    return ::FillRgn(m_hDC, static_cast<HRGN>(pRgn->GetSafeHandle()),
                     static_cast<HBRUSH>(pBrush->GetSafeHandle()));
}

BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
    return ::FrameRgn(m_hDC, static_cast<HRGN>(pRgn->GetSafeHandle()),
                      static_cast<HBRUSH>(pBrush->GetSafeHandle()), nWidth, nHeight);
}

BOOL CDC::InvertRgn(CRgn* pRgn) {
    return ::InvertRgn(m_hDC, static_cast<HRGN>(pRgn->GetSafeHandle()));
}

BOOL CDC::PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, static_cast<HRGN>(pRgn->GetSafeHandle())); }

// Clipping and visibility queries use m_hDC, unlike the attribute getters, so they describe the
// surface that drawing will reach even when the attribute DC is a different one.
int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

int CDC::SelectClipRgn(CRgn* pRgn) {
    // GDI works with a copy of the region, so the caller still owns pRgn and may change or delete
    // it afterwards. A NULL region handle removes the clipping region.
    return ::SelectClipRgn(m_hDC, static_cast<HRGN>(pRgn->GetSafeHandle()));
}

int CDC::SelectClipRgn(CRgn* pRgn, int nMode) {
    // nMode says how the region combines with the current clipping; RGN_COPY replaces it, as the
    // overload without a mode does.
    return ::ExtSelectClipRgn(m_hDC, static_cast<HRGN>(pRgn->GetSafeHandle()), nMode);
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
    return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
}

int CDC::ExcludeClipRect(LPCRECT lpRect) {
    return ::ExcludeClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::ExcludeUpdateRgn(CWnd* pWnd) { return ::ExcludeUpdateRgn(m_hDC, pWnd->GetSafeHwnd()); }

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}

int CDC::IntersectClipRect(LPCRECT lpRect) {
    return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
int CDC::OffsetClipRgn(SIZE size) { return ::OffsetClipRgn(m_hDC, size.cx, size.cy); }

// ---- lines --------------------------------------------------------------------------------------

CPoint CDC::GetCurrentPosition() const {
    // The position is read from the attribute DC, whereas MoveTo and LineTo move it in the output
    // DC.
    POINT point = {};
    ::GetCurrentPositionEx(m_hAttribDC, &point);
    return point;
}

// Returns the position from before the move.
CPoint CDC::MoveTo(int x, int y) {
    POINT point = {};
    ::MoveToEx(m_hDC, x, y, &point);
    return point;
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd) {
    return ::Arc(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, ptStart.x,
                 ptStart.y, ptEnd.x, ptEnd.y);
}

BOOL CDC::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::ArcTo(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::AngleArc(int x, int y, int nRadius, float fStartAngle, float fSweepAngle) {
    return ::AngleArc(m_hDC, x, y, static_cast<DWORD>(nRadius), fStartAngle, fSweepAngle);
}

int CDC::GetArcDirection() const { return ::GetArcDirection(m_hAttribDC); }
int CDC::SetArcDirection(int nArcDirection) { return ::SetArcDirection(m_hDC, nArcDirection); }

BOOL CDC::Polyline(const POINT* lpPoints, int nCount) {
    return ::Polyline(m_hDC, lpPoints, nCount);
}

BOOL CDC::PolylineTo(const POINT* lpPoints, int nCount) {
    return ::PolylineTo(m_hDC, lpPoints, static_cast<DWORD>(nCount));
}

// nCount is the number of polylines, not of points. Counts of {2, 3} need nCount 2 and five points
// stored one after another in lpPoints.
BOOL CDC::PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount) {
    return ::PolyPolyline(m_hDC, lpPoints, lpPolyPoints, static_cast<DWORD>(nCount));
}

// The first point starts the curve and each segment adds three more, so two segments take 7
// points.
BOOL CDC::PolyBezier(const POINT* lpPoints, int nCount) {
    return ::PolyBezier(m_hDC, lpPoints, static_cast<DWORD>(nCount));
}

// The current position serves as the starting point, so two segments take only 6 points here.
BOOL CDC::PolyBezierTo(const POINT* lpPoints, int nCount) {
    return ::PolyBezierTo(m_hDC, lpPoints, static_cast<DWORD>(nCount));
}

BOOL CDC::PolyDraw(const POINT* lpPoints, const BYTE* lpTypes, int nCount) {
    return ::PolyDraw(m_hDC, lpPoints, lpTypes, nCount);
}

// ---- simple drawing -----------------------------------------------------------------------------

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(pBrush->GetSafeHandle()));
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FrameRect(m_hDC, lpRect, static_cast<HBRUSH>(pBrush->GetSafeHandle()));
}

void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    // Through the background colour, as the opaque box of an empty text.
    CRect rect(lpRect);
    // Draw3dRect passes negative widths and heights, which give a reversed rectangle; normalising
    // the local copy makes those fillable and leaves the caller's rectangle alone. The DC's
    // background colour stays at clr after the fill, so a caller that needs the old one must set
    // it back.
    rect.NormalizeRect();
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &rect, NULL, 0, NULL);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    CRect rect(x, y, x + cx, y + cy);
    FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
               lpRect->bottom - lpRect->top, clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft,
                     COLORREF clrBottomRight) {
    // For a box of 10 by 5 at (0, 0) the top line covers columns 0 to 8 and the left line rows 0
    // to 3. Both stop one pixel short, which leaves the top-right and bottom-left corners to the
    // other colour.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // A width of -1 from the right edge fills the last column inside the box: x from 10 to 9
    // normalises to column 9. The bottom line uses a height of -1 in the same way and fills row 4.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

CBrush* PASCAL CDC::GetHalftoneBrush() {
    // Built on the first call and then shared for the life of the program, so callers must not
    // delete the brush or detach its handle.
    static CBrush* s_pBrush = [] {
        WORD grayPattern[8];
        // Rows alternate between 0x5555 and that value shifted by one bit, 0xAAAA, which makes a
        // one-pixel checkerboard. Each row is a WORD because CreateBitmap expects word-aligned
        // scan lines, even for 8 pixels.
        for (int i = 0; i < 8; i++)
            grayPattern[i] = static_cast<WORD>(0x5555 << (i & 1));
        HBITMAP hBitmap = ::CreateBitmap(8, 8, 1, 1, grayPattern);
        auto* pBrush = new CBrush;
        if (hBitmap) {
            // The pattern brush keeps its own copy of the pattern, so the bitmap can be deleted
            // straight after.
            pBrush->Attach(::CreatePatternBrush(hBitmap));
            ::DeleteObject(hBitmap);
        }
        return pBrush;
    }();
    return s_pBrush;
}

// Moves a drag frame by inverting the old one away and then inverting the new one in. sizeLast and
// the last brush must match those the old frame was drawn with, or traces of it remain.
void CDC::DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast,
                       CBrush* pBrush, CBrush* pBrushLast) {
    // Each frame is inverted with its brush: drawing the last one again takes it away.
    auto frame = [this](LPCRECT r, SIZE s, CBrush* pBr) {
        CRect rc(r);
        rc.NormalizeRect();
        HGDIOBJ hOld = ::SelectObject(m_hDC, pBr->GetSafeHandle());
        int w = rc.Width(), h = rc.Height();
        // Limits the strip thickness to the rectangle so that a small one is not overdrawn. A
        // frame of 100 by 60 with 4 by 4 edges becomes two strips of 100 by 4 and two sides of 4
        // by 52. They do not overlap, which matters because a pixel inverted twice returns to its
        // old colour.
        int sx = std::min<int>(s.cx, w), sy = std::min<int>(s.cy, h);
        ::PatBlt(m_hDC, rc.left, rc.top, w, sy, PATINVERT);
        // If the rectangle is no taller than the strip, the top strip has covered it already and a
        // second pass would cancel it.
        if (h > sy)
            ::PatBlt(m_hDC, rc.left, rc.bottom - sy, w, sy, PATINVERT);
        // The sides fill only the rows between the two strips; at exactly twice the strip height
        // there are none left.
        if (h > 2 * sy) {
            ::PatBlt(m_hDC, rc.left, rc.top + sy, sx, h - 2 * sy, PATINVERT);
            // When the left side already spans the whole width, inverting the right side too would
            // undo it.
            if (w > sx)
                ::PatBlt(m_hDC, rc.right - sx, rc.top + sy, sx, h - 2 * sy, PATINVERT);
        }
        ::SelectObject(m_hDC, hOld);
    };
    if (!pBrush)
        pBrush = GetHalftoneBrush();
    // This follows the default for pBrush, so when both brushes are NULL the old and the new frame
    // use the same halftone brush.
    if (!pBrushLast)
        pBrushLast = pBrush;
    // A NULL lpRectLast suits the start of a drag, with nothing to remove, and a NULL lpRect its
    // end, when the old frame is only taken away.
    if (lpRectLast)
        frame(lpRectLast, sizeLast, pBrushLast);
    if (lpRect)
        frame(lpRect, size, pBrush);
}

// The rectangle is not const because the BF_ADJUST flag makes the API shrink it to the area inside
// the edge.
BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) {
    return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags);
}

BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) {
    return ::DrawFrameControl(m_hDC, lpRect, nType, nState);
}

// ---- ellipses and polygons ----------------------------------------------------------------------

BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Chord(LPCRECT lpRect, POINT ptStart, POINT ptEnd) {
    return ::Chord(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, ptStart.x,
                   ptStart.y, ptEnd.x, ptEnd.y);
}

// The focus rectangle is drawn by XOR, so a second call with the same rectangle removes it.
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }

BOOL CDC::Ellipse(LPCRECT lpRect) {
    return ::Ellipse(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Pie(LPCRECT lpRect, POINT ptStart, POINT ptEnd) {
    return ::Pie(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, ptStart.x,
                 ptStart.y, ptEnd.x, ptEnd.y);
}

BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }

// As with PolyPolyline, nCount counts the polygons, and lpPolyCounts holds the number of points of
// each.
BOOL CDC::PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount) {
    return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }

BOOL CDC::Rectangle(LPCRECT lpRect) {
    return ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

// x3 and y3 are the width and height of the ellipse that rounds the corners, not a third point;
// the other overload takes them from point.x and point.y.
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}

BOOL CDC::RoundRect(LPCRECT lpRect, POINT point) {
    return ::RoundRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x,
                       point.y);
}

// ---- bitmaps ------------------------------------------------------------------------------------

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
    return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
    // A raster operation without a source, such as BLACKNESS, works with a NULL source handle.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

BOOL CDC::MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  CBitmap& maskBitmap, int xMask, int yMask, DWORD dwRop) {
    return ::MaskBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc,
                     static_cast<HBITMAP>(maskBitmap.GetSafeHandle()), xMask, yMask, dwRop);
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
// Reports only success or failure, whereas SetPixel returns the colour actually set.
BOOL CDC::SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }

BOOL CDC::FloodFill(int x, int y, COLORREF crColor) {
    return ::FloodFill(m_hDC, x, y, crColor);
}

BOOL CDC::ExtFloodFill(int x, int y, COLORREF crColor, UINT nFillType) {
    return ::ExtFloodFill(m_hDC, x, y, crColor, nFillType);
}

// ---- text ---------------------------------------------------------------------------------------

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    return ::TextOutA(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::TextOut(int x, int y, const CString& str) {
    // The length comes from the string object, so the text is not cut at an embedded null
    // character.
    return TextOut(x, y, static_cast<LPCTSTR>(str), str.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                     LPINT lpDxWidths) {
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str,
                     LPINT lpDxWidths) {
    return ExtTextOut(x, y, nOptions, lpRect, static_cast<LPCTSTR>(str),
                      static_cast<UINT>(str.GetLength()), lpDxWidths);
}

CSize CDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                         LPINT lpnTabStopPositions, int nTabOrigin) {
    LONG l = ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions, lpnTabStopPositions,
                              nTabOrigin);
    // The API packs the width into the low word and the height into the high word. The casts to
    // short extend the sign, so a word of 0xFFFF is read as -1.
    return CSize(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
}

CSize CDC::TabbedTextOut(int x, int y, const CString& str, int nTabPositions,
                         LPINT lpnTabStopPositions, int nTabOrigin) {
    return TabbedTextOut(x, y, static_cast<LPCTSTR>(str), str.GetLength(), nTabPositions,
                         lpnTabStopPositions, nTabOrigin);
}

// With DT_CALCRECT the API draws nothing and writes the needed size into lpRect, which is why the
// rectangle is not const.
int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return DrawText(static_cast<LPCTSTR>(str), str.GetLength(), lpRect, nFormat);
}

// Measures with the font of the attribute DC. SelectObject puts fonts into m_hDC only, so once the
// two handles differ, GetOutputTextExtent is the one that sees a newly selected font.
CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
    SIZE size = {};
    ::GetTextExtentPoint32A(m_hAttribDC, lpszString, nCount, &size);
    return size;
}

CSize CDC::GetTextExtent(const CString& str) const {
    return GetTextExtent(static_cast<LPCTSTR>(str), str.GetLength());
}

CSize CDC::GetOutputTextExtent(LPCTSTR lpszString, int nCount) const {
    SIZE size = {};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return size;
}

CSize CDC::GetOutputTextExtent(const CString& str) const {
    return GetOutputTextExtent(static_cast<LPCTSTR>(str), str.GetLength());
}

CSize CDC::GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions,
                               LPINT lpnTabStopPositions) const {
    DWORD d = ::GetTabbedTextExtentA(m_hAttribDC, lpszString, nCount, nTabPositions,
                                     lpnTabStopPositions);
    // The words are taken as unsigned here, so 0xFFFF is read as 65535 and not as -1.
    return CSize(LOWORD(d), HIWORD(d));
}

CSize CDC::GetTabbedTextExtent(const CString& str, int nTabPositions,
                               LPINT lpnTabStopPositions) const {
    return GetTabbedTextExtent(static_cast<LPCTSTR>(str), str.GetLength(), nTabPositions,
                               lpnTabStopPositions);
}

BOOL CDC::GrayString(CBrush* pBrush, BOOL(CALLBACK* lpfnOutput)(HDC, LPARAM, int), LPARAM lpData,
                     int nCount, int x, int y, int nWidth, int nHeight) {
    return ::GrayStringA(m_hDC, static_cast<HBRUSH>(pBrush->GetSafeHandle()), lpfnOutput, lpData,
                         nCount, x, y, nWidth, nHeight);
}

int CDC::Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData) {
    return ::Escape(m_hDC, nEscape, nCount, lpszInData, lpOutData);
}

UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }
UINT CDC::SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }

int CDC::GetTextFace(int nCount, LPTSTR lpszFacename) const {
    return ::GetTextFaceA(m_hAttribDC, nCount, lpszFacename);
}

int CDC::GetTextFace(CString& rString) const {
    // The count of 256 includes the terminating null, so at most 255 characters of the name
    // arrive. ReleaseBuffer must follow the direct write, because it sets the string's length from
    // that terminator.
    int nResult = ::GetTextFaceA(m_hAttribDC, 256, rString.GetBuffer(256));
    rString.ReleaseBuffer();
    return nResult;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const {
    return ::GetTextMetricsA(m_hAttribDC, lpMetrics);
}

// Reads the output DC, as a counterpart to GetTextMetrics on the attribute DC.
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const {
    return ::GetTextMetricsA(m_hDC, lpMetrics);
}

int CDC::SetTextJustification(int nBreakExtra, int nBreakCount) {
    return ::SetTextJustification(m_hDC, nBreakExtra, nBreakCount);
}

int CDC::GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hAttribDC); }
int CDC::SetTextCharacterExtra(int nCharExtra) {
    return ::SetTextCharacterExtra(m_hDC, nCharExtra);
}

BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const {
    return ::GetCharWidthA(m_hAttribDC, nFirstChar, nLastChar, lpBuffer);
}

BOOL CDC::GetOutputCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const {
    return ::GetCharWidthA(m_hDC, nFirstChar, nLastChar, lpBuffer);
}

BOOL CDC::GetCharABCWidths(UINT nFirstChar, UINT nLastChar, LPABC lpabc) const {
    return ::GetCharABCWidthsA(m_hAttribDC, nFirstChar, nLastChar, lpabc);
}

DWORD CDC::SetMapperFlags(DWORD dwFlag) { return ::SetMapperFlags(m_hDC, dwFlag); }

DWORD CDC::GetFontData(DWORD dwTable, DWORD dwOffset, LPVOID lpData, DWORD cbData) const {
    return ::GetFontData(m_hAttribDC, dwTable, dwOffset, lpData, cbData);
}

int CDC::GetKerningPairs(int nPairs, LPKERNINGPAIR lpkrnpair) const {
    return static_cast<int>(::GetKerningPairsA(m_hAttribDC, static_cast<DWORD>(nPairs), lpkrnpair));
}

UINT CDC::GetOutlineTextMetrics(UINT cbData, LPOUTLINETEXTMETRIC lpotm) const {
    return ::GetOutlineTextMetricsA(m_hAttribDC, cbData, lpotm);
}

DWORD CDC::GetGlyphOutline(UINT nChar, UINT nFormat, LPGLYPHMETRICS lpgm, DWORD cbBuffer,
                           LPVOID lpBuffer, const MAT2* lpmat2) const {
    return ::GetGlyphOutlineA(m_hAttribDC, nChar, nFormat, lpgm, cbBuffer, lpBuffer, lpmat2);
}

BOOL CDC::ScrollDC(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* pRgnUpdate,
                   LPRECT lpRectUpdate) {
    return ::ScrollDC(m_hDC, dx, dy, lpRectScroll, lpRectClip,
                      static_cast<HRGN>(pRgnUpdate->GetSafeHandle()), lpRectUpdate);
}

// ---- paths --------------------------------------------------------------------------------------

BOOL CDC::AbortPath() { return ::AbortPath(m_hDC); }
// Drawing calls between BeginPath and EndPath are recorded instead of shown. The fill and stroke
// calls need the path closed by EndPath and use it up, so FlattenPath or WidenPath has to come
// before them.
BOOL CDC::BeginPath() { return ::BeginPath(m_hDC); }
BOOL CDC::CloseFigure() { return ::CloseFigure(m_hDC); }
BOOL CDC::EndPath() { return ::EndPath(m_hDC); }
BOOL CDC::FillPath() { return ::FillPath(m_hDC); }
BOOL CDC::FlattenPath() { return ::FlattenPath(m_hDC); }
BOOL CDC::StrokeAndFillPath() { return ::StrokeAndFillPath(m_hDC); }
BOOL CDC::StrokePath() { return ::StrokePath(m_hDC); }
BOOL CDC::WidenPath() { return ::WidenPath(m_hDC); }

float CDC::GetMiterLimit() const {
    // Stays 0 if the query fails; a valid miter limit is at least 1.
    float fMiterLimit = 0;
    ::GetMiterLimit(m_hDC, &fMiterLimit);
    return fMiterLimit;
}

// The NULL drops the previous limit, so a caller that wants to restore it must call GetMiterLimit
// first.
BOOL CDC::SetMiterLimit(float fMiterLimit) { return ::SetMiterLimit(m_hDC, fMiterLimit, NULL); }

int CDC::GetPath(LPPOINT lpPoints, LPBYTE lpTypes, int nCount) const {
    // An nCount of 0 returns the number of points in the path, which allows the arrays to be sized
    // before a second call.
    return ::GetPath(m_hDC, lpPoints, lpTypes, nCount);
}

BOOL CDC::SelectClipPath(int nMode) { return ::SelectClipPath(m_hDC, nMode); }

// ---- window DCs ---------------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->GetSafeHwnd()) {
    // If BeginPaint fails, Attach returns FALSE and the constructor throws. ~CPaintDC does not run
    // for a half-built object, so EndPaint is not called, and ~CDC finds no handle to delete.
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        AfxThrowResourceException();
}

// EndPaint takes the DC from m_ps, so that structure must stay as BeginPaint filled it. Detach
// then clears m_hDC, which keeps ~CDC from calling DeleteDC on a DC that has already been
// released.
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    // With a NULL window handle GetDC returns the DC of the whole screen.
    if (!Attach(::GetDC(m_hWnd)))
        AfxThrowResourceException();
}

// Detach is evaluated before the call, so the base destructor finds no handle. A DC from GetDC has
// to go back through ReleaseDC with the same window, not through DeleteDC.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    // Unlike GetDC, this covers the whole window including caption and borders, with the origin at
    // the window's top-left corner.
    if (!Attach(::GetWindowDC(m_hWnd)))
        AfxThrowResourceException();
}

// Returns the DC in the same way as ~CClientDC, since GetWindowDC also pairs with ReleaseDC.
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
