// The drawing layer's object table (pens, brushes, fonts, bitmaps, regions, palettes) and the
// device context internals that the window layer and the text layer reach.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "windef.h"
#include "Region.h"
#include "Surface.h"

namespace plat::gdi {

enum class ObjectKind { Pen, Brush, Font, Bitmap, Region, Palette, ExtPen, MetaFile, Icon, DC };

class GdiObject {
public:
    explicit GdiObject(ObjectKind kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    ObjectKind Kind() const { return kind_; }
    // GetObject for kinds the drawing core does not describe itself (fonts): the bytes written to
    // out (at most size), or the whole size when out is null.
    virtual int Describe(int size, void* out) const {
        (void)size;
        (void)out;
        return 0;
    }
    bool stock = false;          // stock objects ignore DeleteObject
    int selectCount = 0;         // device context states that hold it (current and saved)
    bool deletePending = false;  // DeleteObject while selected: goes when deselected

private:
    ObjectKind kind_;
};

// Handles of drawing objects (device contexts included). A deleted object that is still selected
// into a DC lives on until it is deselected, as on the platform. Handle values lie between
// 0x00400000 and 0x7FFFFFFF: the low 24 bits name the slot, the high bits count its reuse.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupObjectAs(HGDIOBJ handle) {
    return std::dynamic_pointer_cast<T>(LookupObject(handle));
}
bool RemoveObject(HGDIOBJ handle);

// A bitmap: its surface, shared with the DIB section's bits when it is one.
class BitmapObject : public GdiObject {
public:
    explicit BitmapObject(std::shared_ptr<Surface> s)
        : GdiObject(ObjectKind::Bitmap), surface(std::move(s)) {}
    std::shared_ptr<Surface> surface;
    bool isDibSection = false;
    HANDLE section = nullptr;  // a file mapping the bits live in, when given
    SIZE dimension{0, 0};      // SetBitmapDimensionEx
    DWORD sectionOffset = 0;
    HDC selectedInto = nullptr;       // a bitmap is selected into one memory DC at a time
    std::shared_ptr<void> keepAlive;  // a mapped view the surface points into
};

// The surface a DC draws on, where on it the DC's device origin lies, and which pixels it may
// touch. Window DCs get these from the window layer; memory DCs from the selected bitmap.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT deviceOrigin, const Region& visible);
void SetSurfaceDCArea(HDC dc, POINT deviceOrigin, const Region& visible);
// Visible is in surface pixels (for a window DC: its part of the screen not covered by other
// windows); the DC's clip region, kept in device coordinates, is intersected with it.
// DeleteDC frees such DCs. Drawing locks the surface for each operation (Surface::Lock) and calls
// Touch afterwards.
// The window a DC was made for (WindowFromDC); the window layer sets it.
void SetDCWindow(HDC dc, HWND window);
HWND DCWindow(HDC dc);

// What text drawing needs of a DC, read under the surface's lock.
struct TextTarget {
    std::shared_ptr<Surface> surface;
    Region clip;         // in surface pixels: visible region ∩ clip region ∩ surface
    POINT origin{0, 0};  // surface pixel of device point (0,0)
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = 2;  // OPAQUE
    UINT textAlign = 0;
    POINT currentPosition{0, 0};  // logical
    int rop2 = 13;                // R2_COPYPEN
    HFONT font = nullptr;
    int charExtra = 0;
};
bool GetTextTarget(HDC dc, TextTarget* target);
void SetCurrentPosition(HDC dc, POINT logical);
// Logical to device coordinates and back under the DC's mapping mode.
POINT LogicalToDevice(HDC dc, POINT p);
POINT DeviceToLogical(HDC dc, POINT p);
int LogicalToDeviceHeight(HDC dc, int height);

// The screen, as the display layer provides it (the display library links this one, so it registers
// itself here). Without a provider the screen is a headless 1024x768 32-bit surface.
using ScreenProvider = std::shared_ptr<Surface> (*)();
void SetScreenProvider(ScreenProvider provider);
std::shared_ptr<Surface> ScreenSurface();

// The font selected into a DC, and the hook through which the font layer answers for fonts:
// creating stock fonts, SelectObject of a font. Implemented by the font layer.
std::shared_ptr<GdiObject> StockFont(int stockObject);

// FillRect and FrameRect take a system colour index + 1 in place of a brush; the window layer,
// which keeps the system colours, answers for them here.
using SysColorBrushProvider = HBRUSH (*)(int index);
void SetSysColorBrushProvider(SysColorBrushProvider provider);

// A bitmap from a packed DIB of known size (header, colours, bits; run-length pictures expanded),
// as a DIB section or as a bitmap of the screen's format. Null when the bytes are not a picture.
HBITMAP CreateBitmapFromPackedDib(const void* data, size_t size, bool dibSection);

// The surface a DC currently draws on (a memory DC's selected bitmap, the screen ...), null for
// an unknown DC.
std::shared_ptr<Surface> DCSurface(HDC dc);
// Clip of a DC in surface pixels (visible region, clip region and surface bounds together).
Region DCClip(HDC dc);

// An icon or cursor as a picture of its own, for a display that shows it: 0xAARRGGBB words with
// premultiplied colour, rows from the top, and the hot spot. Pixels that the masks invert show
// black with a white rim where they border transparent ones, so an inverting shape (the I-beam)
// stays visible over any ground. False when the handle is no icon.
struct IconPixels {
    int width = 0, height = 0;
    POINT hotspot{0, 0};
    std::vector<uint32_t> argb;
};
bool GetIconPixels(HICON icon, IconPixels* out);

}  // namespace plat::gdi
