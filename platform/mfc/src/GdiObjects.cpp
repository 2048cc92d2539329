// Drawing objects of the framework: CGdiObject with its handle map, and its kinds.
#include <cstdlib>

#include "WndInternal.h"
#include "afxmt.h"

// Wraps GDI handles in C++ objects that own them. A creating call hands the new system handle to
// Attach, which stores it in m_hObject and registers the object in one shared handle map, so that
// a raw handle can be traced back to its object. Detach undoes both steps, and DeleteObject, also
// run by the base destructor, detaches before freeing the handle. Looking up a handle that has no
// object yields a temporary wrapper, which lives until the temporary entries are deleted. The
// other members pass m_hObject to the system call of the same purpose, so they need a successful
// creation first.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

namespace plat::mfc {

// The map is allocated on first use and not deleted, so global drawing objects destroyed at
// program exit can still unregister themselves. The callback clears m_hObject, which makes the
// DeleteObject call in a temporary wrapper's destructor do nothing; without it, dropping a wrapper
// would destroy a handle that belongs to someone else.
HandleMap<HGDIOBJ, CGdiObject>& GdiMap() {
    static auto* map =
        new HandleMap<HGDIOBJ, CGdiObject>([](CGdiObject* p) { p->m_hObject = NULL; });
    return *map;
}

}  // namespace plat::mfc

using plat::mfc::GdiMap;

// ---- CGdiObject ---------------------------------------------------------------------------------

CGdiObject::CGdiObject() : m_hObject(NULL) {}

CGdiObject::~CGdiObject() {
    // Temporary wrappers let go of their handles before they are deleted.
    DeleteObject();
}

HGDIOBJ CGdiObject::GetSafeHandle() const {
    // The compiler may assume that this is not null and drop a direct test, so the test is made on
    // a pointer that went through Laundered. It lets a call through a null pointer answer NULL.
    const CGdiObject* p = plat::mfc::Laundered(this);
    return p ? p->m_hObject : NULL;
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
    return GdiMap().FromHandle(hObject, [](HGDIOBJ h) {
        auto* p = new CGdiObject;
        // The handle is stored directly and not through Attach, which would register the wrapper
        // as permanent owner. The wrapper is a plain CGdiObject whatever the kind of handle, so a
        // dynamic cast to CPen or CFont fails on it.
        p->m_hObject = h;
        return p;
    });
}

// Finds only objects registered by Attach and creates no wrapper, so NULL means that no permanent
// object holds the handle.
CGdiObject* PASCAL CGdiObject::FromHandlePermanent(HGDIOBJ hObject) {
    return hObject ? GdiMap().LookupPermanent(hObject) : NULL;
}

// Pointers to temporary wrappers got from FromHandle dangle after this call, so they must not be
// stored for longer use.
void PASCAL CGdiObject::DeleteTempMap() {
    GdiMap().DeleteTemp();
}

// Takes over ownership: the destructor will delete hObject unless Detach is called first. The
// object should be empty beforehand, as m_hObject is simply overwritten. A null handle changes
// nothing and gives FALSE, which is how the Create functions report a failed system call.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject)
        return FALSE;
    m_hObject = hObject;
    GdiMap().SetPermanent(hObject, this);
    return TRUE;
}

// Hands ownership back to the caller, who must now delete the handle. On an empty object the map
// is left alone and the result is NULL.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ hObject = m_hObject;
    if (hObject)
        GdiMap().RemoveHandle(hObject, this);
    m_hObject = NULL;
    return hObject;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    // Detach runs first, so the map has no entry for the handle by the time the system may give
    // the same value to a new object. The object ends up empty even if the system call fails.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObjectA(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }

// The stock handle is attached like an owned one, so it also reaches ::DeleteObject in the end;
// the system keeps its stock objects regardless.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

// ---- pens and brushes ---------------------------------------------------------------------------

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
    // A constructor has no return value, so failure is thrown, while the CreatePen functions
    // answer FALSE. The base destructor still runs during the throw and finds no handle to delete.
    if (!Attach(::CreatePen(nPenStyle, nWidth, crColor)))
        AfxThrowResourceException();
}

CPen::CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount,
           const DWORD* lpStyle) {
    if (!Attach(::ExtCreatePen(static_cast<DWORD>(nPenStyle), static_cast<DWORD>(nWidth), pLogBrush,
                               static_cast<DWORD>(nStyleCount), lpStyle)))
        AfxThrowResourceException();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount,
                     const DWORD* lpStyle) {
    return Attach(::ExtCreatePen(static_cast<DWORD>(nPenStyle), static_cast<DWORD>(nWidth),
                                 pLogBrush, static_cast<DWORD>(nStyleCount), lpStyle));
}

BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }

CBrush::CBrush(COLORREF crColor) {
    if (!Attach(::CreateSolidBrush(crColor)))
        AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor) {
    if (!Attach(::CreateHatchBrush(nIndex, crColor)))
        AfxThrowResourceException();
}

CBrush::CBrush(CBitmap* pBitmap) {
    // The bitmap's handle is only borrowed here, and pBitmap keeps owning it.
    if (!Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->GetSafeHandle()))))
        AfxThrowResourceException();
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
    return Attach(::CreateHatchBrush(nIndex, crColor));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) {
    return Attach(::CreateBrushIndirect(lpLogBrush));
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    return Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->GetSafeHandle())));
}

BOOL CBrush::CreateDIBPatternBrush(HGLOBAL hPackedDIB, UINT nUsage) {
    return Attach(::CreateDIBPatternBrush(hPackedDIB, nUsage));
}

// Takes a pointer to the packed bitmap, where the overload above takes a global memory handle.
BOOL CBrush::CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage) {
    return Attach(::CreateDIBPatternBrushPt(lpPackedDIB, nUsage));
}

// The brush belongs to the system, which ignores the deletion that the destructor later asks for.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }

// ---- fonts --------------------------------------------------------------------------------------

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    return Attach(::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                       BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                                bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                                nQuality, nPitchAndFamily, lpszFacename));
}

// nPointSize is in tenths of a point, so 120 means 12 points. lfHeight carries that value only
// until CreatePointFontIndirect converts it. A face name longer than LF_FACESIZE - 1 characters is
// cut.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    LOGFONT logFont = {};
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfHeight = nPointSize;
    lstrcpynA(logFont.lfFaceName, lpszFaceName ? lpszFaceName : "", LF_FACESIZE);
    return CreatePointFontIndirect(&logFont, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
    // lfHeight is in tenths of a point: made a pixel height of the device (the screen's by
    // default), measured in the DC's logical units.
    HDC hDC = pDC ? pDC->m_hAttribDC : ::GetDC(NULL);
    // The height is changed in a copy, which leaves the caller's structure in tenths of a point.
    LOGFONT logFont = *lpLogFont;
    POINT pt;
    // An inch has 720 tenths of a point, and adding 360 rounds a positive height to the nearest
    // pixel. At 96 dots per inch, 80 gives (7680 + 360) / 720 = 11, where plain division would
    // give 10. The product is formed in 64 bits so that it cannot overflow.
    pt.y = static_cast<LONG>((static_cast<long long>(::GetDeviceCaps(hDC, LOGPIXELSY)) *
                                  logFont.lfHeight + 360) / 720);
    pt.x = 0;
    ::DPtoLP(hDC, &pt, 1);
    // DPtoLP also applies the DC's origins, so the converted zero point is subtracted to leave a
    // pure length. With a viewport origin of 100 in MM_TEXT, 16 becomes -84 and 0 becomes -100,
    // and the difference is 16 again.
    POINT ptOrg = {0, 0};
    ::DPtoLP(hDC, &ptOrg, 1);
    // A negative lfHeight asks for a character height instead of a cell height. The absolute value
    // comes first because in mapping modes with y pointing up the difference is already negative.
    logFont.lfHeight = -std::abs(pt.y - ptOrg.y);
    // Only the screen DC obtained above is released; a DC passed in stays with its owner.
    if (!pDC)
        ::ReleaseDC(NULL, hDC);
    return CreateFontIndirect(&logFont);
}

// ---- bitmaps ------------------------------------------------------------------------------------

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    return Attach(::LoadBitmapA(hInst, lpszResourceName));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }

BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) {
    // A null instance makes the system look among its own predefined bitmaps.
    return Attach(::LoadBitmapA(NULL, MAKEINTRESOURCE(nIDBitmap)));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount,
                           const void* lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) {
    return Attach(::CreateBitmapIndirect(lpBitmap));
}

// The format follows the bitmap selected into pDC. A fresh memory DC holds a monochrome one, so
// pass the DC of the window or screen to get colour.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateDiscardableBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
    return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits));
}

DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
    return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject),
                                              static_cast<LONG>(dwCount), lpBits));
}

// Returns the previous dimensions, or zeros if the call fails. These are values noted with the
// bitmap for the caller's use, not its size in pixels.
CSize CBitmap::SetBitmapDimension(int nWidth, int nHeight) {
    SIZE size = {};
    ::SetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), nWidth, nHeight, &size);
    return size;
}

CSize CBitmap::GetBitmapDimension() const {
    SIZE size = {};
    ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &size);
    return size;
}

// ---- palettes -----------------------------------------------------------------------------------

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) {
    return Attach(::CreatePalette(lpLogPalette));
}

BOOL CPalette::CreateHalftonePalette(CDC* pDC) {
    return Attach(::CreateHalftonePalette(pDC->GetSafeHdc()));
}

// For a palette, GetObject writes just a WORD with the number of entries. It starts at 0, which is
// therefore the answer when the call fails.
int CPalette::GetEntryCount() {
    WORD nEntries = 0;
    ::GetObjectA(m_hObject, sizeof(WORD), &nEntries);
    return nEntries;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries,
                                 LPPALETTEENTRY lpPaletteColors) const {
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries,
                               lpPaletteColors);
}

UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries,
                                 LPPALETTEENTRY lpPaletteColors) {
    return ::SetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries,
                               lpPaletteColors);
}

// Affects only entries created with the PC_RESERVED flag.
void CPalette::AnimatePalette(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
    ::AnimatePalette(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
    return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), crColor);
}

BOOL CPalette::ResizePalette(UINT nNumEntries) {
    return ::ResizePalette(static_cast<HPALETTE>(m_hObject), nNumEntries);
}

// ---- regions ------------------------------------------------------------------------------------

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) {
    return Attach(::CreateRectRgnIndirect(lpRect));
}

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateEllipticRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect) {
    return Attach(::CreateEllipticRgnIndirect(lpRect));
}

BOOL CRgn::CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) {
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}

// lpPolyCounts holds nCount numbers, one for each polygon, and lpPoints holds the points of all
// polygons in sequence. Counts of 3 and 4 thus need 7 points.
BOOL CRgn::CreatePolyPolygonRgn(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount,
                                int nPolyFillMode) {
    return Attach(::CreatePolyPolygonRgn(lpPoints, lpPolyCounts, nCount, nPolyFillMode));
}

BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}

// The path in the DC must be finished, and converting it removes it from the DC.
BOOL CRgn::CreateFromPath(CDC* pDC) { return Attach(::PathToRegion(pDC->GetSafeHdc())); }

// nCount is the size of pRgnData in bytes, not a number of rectangles.
BOOL CRgn::CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData) {
    return Attach(::ExtCreateRegion(lpXForm, static_cast<DWORD>(nCount), pRgnData));
}

// Reshapes the existing region in place and keeps its handle, so a region must have been created
// before.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    ::SetRectRgn(static_cast<HRGN>(m_hObject), x1, y1, x2, y2);
}

void CRgn::SetRectRgn(LPCRECT lpRect) {
    ::SetRectRgn(static_cast<HRGN>(m_hObject), lpRect->left, lpRect->top, lpRect->right,
                 lpRect->bottom);
}

// This object receives the result and must already hold a region, whose old shape is replaced. The
// return value tells the kind of the resulting region, or ERROR.
int CRgn::CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgn1->GetSafeHandle()),
                        static_cast<HRGN>(pRgn2->GetSafeHandle()), nCombineMode);
}

// RGN_COPY reads only the first source, hence the NULL for the second. The shape is copied into
// this object's own region, so the two objects never share a handle.
int CRgn::CopyRgn(CRgn* pRgnSrc) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgnSrc->GetSafeHandle()),
                        NULL, RGN_COPY);
}

BOOL CRgn::EqualRgn(CRgn* pRgn) const {
    return ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgn->GetSafeHandle()));
}

int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), x, y); }

int CRgn::OffsetRgn(POINT point) {
    return ::OffsetRgn(static_cast<HRGN>(m_hObject), point.x, point.y);
}

int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), lpRect); }

BOOL CRgn::PtInRegion(int x, int y) const {
    return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y);
}

BOOL CRgn::PtInRegion(POINT point) const {
    return ::PtInRegion(static_cast<HRGN>(m_hObject), point.x, point.y);
}

BOOL CRgn::RectInRegion(LPCRECT lpRect) const {
    return ::RectInRegion(static_cast<HRGN>(m_hObject), lpRect);
}

// With a null lpRgnData the result is the number of bytes needed, so callers can ask for the size,
// allocate and call again.
int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
    return static_cast<int>(
        ::GetRegionData(static_cast<HRGN>(m_hObject), static_cast<DWORD>(nCount), lpRgnData));
}
