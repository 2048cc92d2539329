// Device contexts and drawing objects of the framework: CDC with its window kinds (CPaintDC,
// CClientDC, CWindowDC) and CGdiObject with its kinds (CPen, CBrush, CFont, CBitmap, CPalette,
// CRgn).
//
// Handle maps: an object that owns a handle (created through it or Attach'ed) is the permanent
// object of that handle. FromHandle answers the permanent object, or else a temporary object of
// the calling thread that AfxDeleteTempMaps (idle time) deletes; temporary objects never delete
// their handles. A permanent object deletes its drawing object (or its DC) when destroyed.
#pragma once
#include "afx.h"
#include "afxgeom.h"

// Gives drawing handles C++ owners and forwards drawing calls to them. An object starts empty, and
// a Create, Load or Attach call puts a handle in m_hObject or m_hDC. To draw, select objects into
// a CDC, keep the pointer each selection answers, draw, then select the old object back before the
// new one is destroyed, since GDI does not delete a pen or brush still in use by a DC. The window
// DC kinds instead acquire their DC in the constructor and give it back in the destructor, so they
// suit local variables. Pointers answered by FromHandle may be temporary and must not be kept past
// idle time.
class CWnd;
class CDC;
class CPen;
class CBrush;
class CFont;
class CBitmap;
class CPalette;
class CRgn;

// ---- CGdiObject ---------------------------------------------------------------------------------
class CGdiObject : public CObject {
    DECLARE_DYNCREATE(CGdiObject)
public:
    // NULL while the object is empty. Go through Attach and Detach instead of assigning it, or the
    // handle map will no longer agree with the object about who owns the handle.
    HGDIOBJ m_hObject;

    CGdiObject();
    virtual ~CGdiObject();

    operator HGDIOBJ() const { return GetSafeHandle(); }
    HGDIOBJ GetSafeHandle() const;

    // The result may be a temporary object, so use it at once and do not store it. To keep
    // something longer, store the handle and look it up again.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
    // Answers NULL when no permanent object owns the handle, and creates no temporary one, which
    // makes it a test of whether the framework owns a handle.
    static CGdiObject* PASCAL FromHandlePermanent(HGDIOBJ hObject);
    static void PASCAL DeleteTempMap();
    // Takes over ownership: from here on the destructor deletes the handle. The object should be
    // empty beforehand, or its earlier handle loses its owner.
    BOOL Attach(HGDIOBJ hObject);
    // Gives up ownership without deleting: the object becomes empty and the caller must see that
    // the returned handle is deleted.
    HGDIOBJ Detach();

    // Deletes the drawing object and forgets it; FALSE when there is none.
    BOOL DeleteObject();
    // Fills the buffer with the structure that fits the kind of object and returns the number of
    // bytes stored, 0 on failure. The typed getters of the derived classes supply the right size.
    int GetObject(int nCount, LPVOID lpObject) const;
    UINT GetObjectType() const;
    // A stock object (never deleted by the platform, so DeleteObject is harmless).
    BOOL CreateStockObject(int nIndex);
    BOOL UnrealizeObject();
    // Compares handles, not contents: two pens of the same colour and width differ, while two
    // empty objects are equal.
    BOOL operator==(const CGdiObject& obj) const { return obj.m_hObject == m_hObject; }
    BOOL operator!=(const CGdiObject& obj) const { return obj.m_hObject != m_hObject; }

    // Copying is barred because two objects holding one handle would both try to delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // A constructor cannot return a failure. When creation may fail, use the default constructor
    // and test the result of CreatePen.
    CPen(int nPenStyle, int nWidth, COLORREF crColor);
    CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0,
         const DWORD* lpStyle = NULL);
    // The downcast is unchecked, so the handle must really be a pen's. The pattern repeats in the
    // other kinds, and it relies on these classes adding no data members to CGdiObject, since a
    // temporary object need not have been built as the derived class.
    static CPen* PASCAL FromHandle(HPEN hPen) {
        return static_cast<CPen*>(CGdiObject::FromHandle(hPen));
    }
    operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }

    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    // Makes a geometric or cosmetic pen. The style array counts for PS_USERSTYLE, where its
    // entries are alternating dash and gap lengths; otherwise leave the count 0 and the pointer
    // NULL.
    BOOL CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0,
                   const DWORD* lpStyle = NULL);
    BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
    int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
    // EXTLOGPEN ends in room for a single style entry. A pen with a longer dash pattern needs
    // GetObject with a larger buffer.
    int GetExtLogPen(EXTLOGPEN* pLogPen) { return GetObject(sizeof(EXTLOGPEN), pLogPen); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor);
    CBrush(int nIndex, COLORREF crColor);  // hatched
    // explicit keeps a bitmap pointer from silently turning into a brush in a call, just as it
    // does for a bare colour number above.
    explicit CBrush(CBitmap* pBitmap);     // pattern
    static CBrush* PASCAL FromHandle(HBRUSH hBrush) {
        return static_cast<CBrush*>(CGdiObject::FromHandle(hBrush));
    }
    operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }

    BOOL CreateSolidBrush(COLORREF crColor);
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
    BOOL CreatePatternBrush(CBitmap* pBitmap);
    // HGLOBAL is itself a void pointer, so a pointer to non-const memory picks this overload and
    // is treated as a memory handle. Convert to const void* to reach the one that reads the packed
    // bitmap directly.
    BOOL CreateDIBPatternBrush(HGLOBAL hPackedDIB, UINT nUsage);
    BOOL CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage);
    // The argument is a COLOR_ index, not a colour value; the brush follows the system colour of
    // that index.
    BOOL CreateSysColorBrush(int nIndex);
    int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    CFont() = default;
    static CFont* PASCAL FromHandle(HFONT hFont) {
        return static_cast<CFont*>(CGdiObject::FromHandle(hFont));
    }
    operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }

    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    // The sign of nHeight matters: positive asks for a cell height, negative for the character
    // height without internal leading. Zero lets the font mapper choose a default.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                    BYTE nPitchAndFamily, LPCTSTR lpszFacename);
    // Size in tenths of a point, for pDC (the screen when NULL).
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = NULL);
    // Reads lfHeight as tenths of a point instead of logical units: 120 means 12 points, which on
    // a 96 dpi device is 120 * 96 / 720 = 16 pixels.
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = NULL);
    int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    CBitmap() = default;
    static CBitmap* PASCAL FromHandle(HBITMAP hBitmap) {
        return static_cast<CBitmap*>(CGdiObject::FromHandle(hBitmap));
    }
    operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }

    // From the module that holds the bitmap resource (AfxFindResourceHandle).
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadOEMBitmap(UINT nIDBitmap);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
    // Takes its colour format from pDC. A fresh memory DC holds a one-bit bitmap, so pass the
    // window or screen DC here, or the result is monochrome.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    BOOL CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight);

    int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
    // Records a size in tenths of a millimetre for other code to read. The pixel size and the way
    // the bitmap draws stay unchanged.
    CSize SetBitmapDimension(int nWidth, int nHeight);
    CSize GetBitmapDimension() const;
};

class CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    CPalette() = default;
    static CPalette* PASCAL FromHandle(HPALETTE hPalette) {
        return static_cast<CPalette*>(CGdiObject::FromHandle(hPalette));
    }
    operator HPALETTE() const { return static_cast<HPALETTE>(GetSafeHandle()); }

    BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
    BOOL CreateHalftonePalette(CDC* pDC);
    int GetEntryCount();
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
    UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
    // Changes entries in place, so pixels already drawn change colour at once. It works on entries
    // made with the PC_RESERVED flag.
    void AnimatePalette(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
    UINT GetNearestPaletteIndex(COLORREF crColor) const;
    BOOL ResizePalette(UINT nNumEntries);
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    CRgn() = default;
    static CRgn* PASCAL FromHandle(HRGN hRgn) {
        return static_cast<CRgn*>(CGdiObject::FromHandle(hRgn));
    }
    operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }

    // The right and bottom edges are outside the region: (0, 0, 10, 10) covers pixels 0 to 9 both
    // ways.
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT lpRect);
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    BOOL CreateEllipticRgnIndirect(LPCRECT lpRect);
    BOOL CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode);
    BOOL CreatePolyPolygonRgn(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount, int nPolyFillMode);
    // x3 and y3 are the width and height of the ellipse that rounds the corners, not a third
    // point.
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);
    // Uses up the path of the DC. The path must have been closed off by EndPath, and the region
    // comes out in device coordinates.
    BOOL CreateFromPath(CDC* pDC);
    BOOL CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData);

    // Reshapes a region that already exists, so an empty CRgn needs CreateRectRgn first.
    void SetRectRgn(int x1, int y1, int x2, int y2);
    void SetRectRgn(LPCRECT lpRect);
    // Stores the result in this object, which must already hold a region; a small one from
    // CreateRectRgn will do. Returns the kind of region produced, so NULLREGION means an empty
    // result and ERROR a failure.
    int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode);
    int CopyRgn(CRgn* pRgnSrc);
    BOOL EqualRgn(CRgn* pRgn) const;
    int OffsetRgn(int x, int y);
    int OffsetRgn(POINT point);
    int GetRgnBox(LPRECT lpRect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT point) const;
    BOOL RectInRegion(LPCRECT lpRect) const;
    // Ask twice: with a count of 0 and a NULL buffer it answers the bytes needed, then the second
    // call fills a buffer of that size. CreateFromData takes the same data back.
    int GetRegionData(LPRGNDATA lpRgnData, int nCount) const;
};

// ---- CDC ----------------------------------------------------------------------------------------
class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    HDC m_hDC;        // where output goes
    // Measurements and attribute queries use this DC while output goes to m_hDC. In a preview that
    // lets text be laid out by the printer's metrics but drawn on the screen, so the two handles
    // must not be swapped for one another.
    HDC m_hAttribDC;  // what attribute queries ask (the same DC, except for print preview)
    BOOL m_bPrinting;

    CDC();
    virtual ~CDC();

    operator HDC() const { return GetSafeHdc(); }
    HDC GetSafeHdc() const;
    // The window the DC draws into (NULL for memory and screen DCs).
    CWnd* GetWindow() const;

    static CDC* PASCAL FromHandle(HDC hDC);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HDC hDC);
    // The caller takes the DC over and must give it back the way it was obtained: DeleteDC for a
    // created one, ReleaseDC for one borrowed from a window.
    virtual HDC Detach();
    virtual void SetAttribDC(HDC hDC);
    virtual void SetOutputDC(HDC hDC);
    virtual void ReleaseAttribDC();
    virtual void ReleaseOutputDC();
    BOOL IsPrinting() const { return m_bPrinting; }

    BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput,
                  const void* lpInitData);
    BOOL CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput,
                  const void* lpInitData);
    // A memory DC compatible with pDC (the screen when NULL).
    BOOL CreateCompatibleDC(CDC* pDC);
    // For DCs made by the Create members. Select the original objects back first, so that the
    // bitmap, pen or brush that was in use can be deleted.
    BOOL DeleteDC();

    virtual int SaveDC();
    // Takes a value from SaveDC, or -1 for the latest save. Restoring also discards later saves:
    // after saves 1, 2 and 3, RestoreDC(1) drops the whole stack.
    virtual BOOL RestoreDC(int nSavedDC);
    int GetDeviceCaps(int nIndex) const;
    CPoint GetBrushOrg() const;
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point);

    // Objects. Each Select answers the object it replaced (a temporary object unless permanent).
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CPalette* GetCurrentPalette() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    virtual CGdiObject* SelectStockObject(int nIndex);
    // NULL means failure. Otherwise keep the result just long enough to select it back, and do
    // that before pPen is destroyed.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    virtual CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // Unlike its siblings it does not answer the former object. The DC works from a copy of the
    // region, so pRgn may be deleted straight afterwards.
    int SelectObject(CRgn* pRgn);  // the region's kind, as SelectClipRgn
    CGdiObject* SelectObject(CGdiObject* pObject);
    // Works on raw handles, so no framework object is looked up or created for the replaced one.
    // It suits code that holds handles already.
    HGDIOBJ SelectObject(HGDIOBJ hObject);

    // Colours and palettes.
    COLORREF GetNearestColor(COLORREF crColor) const;
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    // Call it after SelectPalette and before drawing. It answers how many entries changed in the
    // system palette; on a change the window should be redrawn.
    UINT RealizePalette();
    void UpdateColors();

    // Attributes.
    COLORREF GetBkColor() const;
    int GetBkMode() const;
    int GetPolyFillMode() const;
    int GetROP2() const;
    int GetStretchBltMode() const;
    COLORREF GetTextColor() const;
    virtual COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    int SetPolyFillMode(int nPolyFillMode);
    int SetROP2(int nDrawMode);
    int SetStretchBltMode(int nStretchMode);
    virtual COLORREF SetTextColor(COLORREF crColor);

    // Mapping.
    int GetMapMode() const;
    CPoint GetViewportOrg() const;
    virtual int SetMapMode(int nMapMode);
    virtual CPoint SetViewportOrg(int x, int y);
    // Forwards to the virtual pair version, so an override of that one serves both. A derived
    // class that overrides one overload hides the others by name, though, unless it adds a using
    // declaration.
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    virtual CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CSize GetViewportExt() const;
    // Has effect in MM_ISOTROPIC and MM_ANISOTROPIC modes; the other modes fix their extents. For
    // MM_ISOTROPIC, set the window extent first.
    virtual CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
    // Multiplies, then divides: an extent of 200 with 3 and 2 becomes 200 * 3 / 2 = 300. The
    // divisors must not be zero.
    virtual CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    CPoint GetWindowOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint OffsetWindowOrg(int nWidth, int nHeight);
    CSize GetWindowExt() const;
    virtual CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
    virtual CSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
    void DPtoLP(LPRECT lpRect) const;
    // Converts a size rather than a position, so the origins must play no part, unlike in the
    // point and rectangle versions.
    void DPtoLP(LPSIZE lpSize) const;
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
    void LPtoDP(LPRECT lpRect) const;
    void LPtoDP(LPSIZE lpSize) const;
    // HIMETRIC units are hundredths of a millimetre, 2540 to the inch: 96 pixels on a 96 dpi
    // device come to 2540.
    void DPtoHIMETRIC(LPSIZE lpSize) const;
    void LPtoHIMETRIC(LPSIZE lpSize) const;
    void HIMETRICtoDP(LPSIZE lpSize) const;
    void HIMETRICtoLP(LPSIZE lpSize) const;

    // Regions.
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
    BOOL InvertRgn(CRgn* pRgn);
    BOOL PaintRgn(CRgn* pRgn);

    // Clipping.
    virtual int GetClipBox(LPRECT lpRect) const;
    virtual BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
    virtual BOOL RectVisible(LPCRECT lpRect) const;
    // A NULL region removes the clipping. Coordinates of the region are device units, so convert
    // logical ones with LPtoDP first.
    int SelectClipRgn(CRgn* pRgn);
    int SelectClipRgn(CRgn* pRgn, int nMode);
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(LPCRECT lpRect);
    int ExcludeUpdateRgn(CWnd* pWnd);
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);
    int OffsetClipRgn(int x, int y);
    int OffsetClipRgn(SIZE size);

    // Lines and curves.
    CPoint GetCurrentPosition() const;
    // Returns the former position. Paired with LineTo, which leaves out the end pixel and moves
    // the position there, it lets joined segments be drawn without painting a joint twice.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL AngleArc(int x, int y, int nRadius, float fStartAngle, float fSweepAngle);
    int GetArcDirection() const;
    int SetArcDirection(int nArcDirection);
    BOOL Polyline(const POINT* lpPoints, int nCount);
    BOOL PolylineTo(const POINT* lpPoints, int nCount);
    BOOL PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount);
    // The first curve takes four points and a further one three more, starting where the last
    // ended, so nCount is 4, 7, 10 and so on. PolyBezierTo starts at the current position and
    // takes 3, 6, 9.
    BOOL PolyBezier(const POINT* lpPoints, int nCount);
    BOOL PolyBezierTo(const POINT* lpPoints, int nCount);
    BOOL PolyDraw(const POINT* lpPoints, const BYTE* lpTypes, int nCount);

    // Simple drawing.
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    // Draws the border inside the rectangle, one logical unit wide, with a brush instead of the
    // current pen.
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    // Inverting the same rectangle twice restores the pixels, so a highlight can be taken off by
    // repeating the call.
    void InvertRect(LPCRECT lpRect);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
    // Fills with a colour through the background colour, which it leaves set to clr.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    // One-pixel frame: top and left in one colour, bottom and right in the other.
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // The rubber-band frame: erases the last frame (when given) and draws the new one, each as a
    // frame of the given thickness inverted with the brush (the halftone brush by default).
    void DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast,
                      CBrush* pBrush = NULL, CBrush* pBrushLast = NULL);
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
    BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState);

    // Ellipses and polygons.
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Chord(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    // Drawn by XOR: a second call with the same rectangle erases the first. Repainting without
    // clearing the background can therefore make the frame vanish.
    void DrawFocusRect(LPCRECT lpRect);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT lpRect);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL Polygon(const POINT* lpPoints, int nCount);
    BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect);
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL RoundRect(LPCRECT lpRect, POINT point);

    // Bitmaps.
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop);
    // Source and destination sizes of opposite sign mirror the image. SetStretchBltMode decides
    // how rows and columns are merged when shrinking.
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, DWORD dwRop);
    BOOL MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 CBitmap& maskBitmap, int xMask, int yMask, DWORD dwRop);
    // Answers CLR_INVALID for a point outside the clipping area, so test for that before treating
    // the result as a colour.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
    BOOL SetPixelV(int x, int y, COLORREF crColor);
    BOOL SetPixelV(POINT point, COLORREF crColor) { return SetPixelV(point.x, point.y, crColor); }
    BOOL FloodFill(int x, int y, COLORREF crColor);
    BOOL ExtFloodFill(int x, int y, COLORREF crColor, UINT nFillType);

    // Text.
    virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString,
                            UINT nCount, LPINT lpDxWidths);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str,
                    LPINT lpDxWidths);
    virtual CSize TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                                LPINT lpnTabStopPositions, int nTabOrigin);
    CSize TabbedTextOut(int x, int y, const CString& str, int nTabPositions,
                        LPINT lpnTabStopPositions, int nTabOrigin);
    // A count of -1 means zero-terminated text. With DT_CALCRECT nothing is drawn: lpRect is
    // resized to fit the text, and a second call can then draw it.
    virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    // Measures with the output DC instead of the attribute DC that GetTextExtent asks. The two
    // answers differ when those DCs do, as in print preview.
    CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetOutputTextExtent(const CString& str) const;
    CSize GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions,
                              LPINT lpnTabStopPositions) const;
    CSize GetTabbedTextExtent(const CString& str, int nTabPositions,
                              LPINT lpnTabStopPositions) const;
    virtual BOOL GrayString(CBrush* pBrush, BOOL(CALLBACK* lpfnOutput)(HDC, LPARAM, int),
                            LPARAM lpData, int nCount, int x, int y, int nWidth, int nHeight);
    virtual int Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData);
    UINT GetTextAlign() const;
    UINT SetTextAlign(UINT nFlags);
    int GetTextFace(int nCount, LPTSTR lpszFacename) const;
    int GetTextFace(CString& rString) const;
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
    BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const;
    // Spreads nBreakExtra over nBreakCount break characters in later text output. Call it again
    // with zeros after a line, or the rounding error carries over to the next.
    int SetTextJustification(int nBreakExtra, int nBreakCount);
    int GetTextCharacterExtra() const;
    int SetTextCharacterExtra(int nCharExtra);
    // Both ends are included, so the buffer needs nLastChar - nFirstChar + 1 entries: 65 to 90
    // takes 26.
    BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;
    BOOL GetOutputCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;
    BOOL GetCharABCWidths(UINT nFirstChar, UINT nLastChar, LPABC lpabc) const;
    DWORD SetMapperFlags(DWORD dwFlag);
    DWORD GetFontData(DWORD dwTable, DWORD dwOffset, LPVOID lpData, DWORD cbData) const;
    int GetKerningPairs(int nPairs, LPKERNINGPAIR lpkrnpair) const;
    UINT GetOutlineTextMetrics(UINT cbData, LPOUTLINETEXTMETRIC lpotm) const;
    DWORD GetGlyphOutline(UINT nChar, UINT nFormat, LPGLYPHMETRICS lpgm, DWORD cbBuffer,
                          LPVOID lpBuffer, const MAT2* lpmat2) const;

    // Scrolling.
    BOOL ScrollDC(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* pRgnUpdate,
                  LPRECT lpRectUpdate);

    // Paths.
    BOOL AbortPath();
    // Drawing calls up to EndPath are recorded instead of shown. The Fill and Stroke members then
    // use the path up, so record it again to draw it twice.
    BOOL BeginPath();
    BOOL CloseFigure();
    BOOL EndPath();
    BOOL FillPath();
    BOOL FlattenPath();
    BOOL StrokeAndFillPath();
    BOOL StrokePath();
    BOOL WidenPath();
    float GetMiterLimit() const;
    BOOL SetMiterLimit(float fMiterLimit);
    // With nCount 0 it answers how many points there are, so both arrays can be sized before the
    // real call.
    int GetPath(LPPOINT lpPoints, LPBYTE lpTypes, int nCount) const;
    BOOL SelectClipPath(int nMode);

    // The 50% grey brush of drag frames (one per process, never deleted).
    static CBrush* PASCAL GetHalftoneBrush();

    // Not copyable, for the same reason as the drawing objects: two owners would release one DC
    // twice.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

protected:
    static CGdiObject* PASCAL SelectGdiObject(HDC hDC, HGDIOBJ h);
};

// The DC of a WM_PAINT (BeginPaint and EndPaint).
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    // Create one per WM_PAINT and nowhere else. BeginPaint marks the update region as painted, so
    // a second one in the same handler finds nothing left to draw.
    explicit CPaintDC(CWnd* pWnd);
    virtual ~CPaintDC();
    // Filled by BeginPaint. rcPaint is the area that needs drawing, and fErase tells whether the
    // background still has to be erased.
    PAINTSTRUCT m_ps;

protected:
    // The window handle is held apart from the CWnd, since EndPaint needs it again in the
    // destructor.
    HWND m_hWnd;
};

// The client-area DC of a window (GetDC and ReleaseDC); the screen for NULL.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    // Its origin is the client area's top left corner. It does not validate the update region, so
    // it is no substitute for CPaintDC in a paint handler.
    explicit CClientDC(CWnd* pWnd);
    virtual ~CClientDC();

protected:
    // ReleaseDC must name the window GetDC was called for; NULL stands for the screen in both
    // calls.
    HWND m_hWnd;
};

// The whole-window DC (GetWindowDC and ReleaseDC); the screen for NULL.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    // Covers the caption and borders too, so point (0, 0) is the window's own corner and not that
    // of the client area.
    explicit CWindowDC(CWnd* pWnd);
    virtual ~CWindowDC();

protected:
    HWND m_hWnd;
};

// Deletes the calling thread's temporary windows, DCs, drawing objects, menus and image lists.
// The message loop calls it when idle.
void AFXAPI AfxDeleteTempMaps();
