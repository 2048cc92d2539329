// The object table, stock objects, pens and brushes, and the object calls common to every kind.
#include <algorithm>

#include "Gdi.h"
#include "wingdi.h"
#include "w32kernel.h"

namespace plat::gdi {
namespace {

// Maps GDI handles to shared objects and carries out the calls that create, query and delete them.
// A handle packs a slot index and a 7-bit generation, so LookupObject rejects a handle whose slot
// has since been emptied. Create calls build an object and pass it to AddObject, and later calls
// go back through LookupObject, whose shared pointer keeps the object alive while it is used.
// Selection into a DC is counted separately under SelectLock: DeleteObject only marks a selected
// pen, brush, font or palette, and the last ReleaseObject then removes it. Stock objects are built
// on first request and marked so that DeleteObject leaves them alone.
constexpr uintptr_t kSlotBase = 0x00400000;
// Highest address the low 24 bits may hold. Slots sit four apart from kSlotBase, which leaves room
// for 0xC00000 / 4 = 3,145,728 of them.
constexpr uintptr_t kSlotLimit = 0x00FFFFFF;

// A null object marks an empty slot. The generation outlives the object, which is how an old
// handle is told from a new one in the same slot.
struct Slot {
    std::shared_ptr<GdiObject> object;
    uint8_t generation = 0;
};

struct Table {
    std::mutex lock;
    std::vector<Slot> slots;
    // Indices of emptied slots. AddObject takes from the back, so the slot freed last is reused
    // first.
    std::vector<size_t> free;
};

Table& TheTable() {
    static Table* table = new Table;  // objects may be used by statics at exit
    return *table;
}

// Splits a handle into index and generation without touching the table, so callers must still
// check the index against the slot count. Null, values below kSlotBase, values not divisible by
// four and anything above 31 bits are refused. For example, 0x03400008 gives index 2, generation
// 3.
bool SlotOf(HGDIOBJ handle, size_t& index, uint8_t& generation) {
    auto v = reinterpret_cast<uintptr_t>(handle);
    uintptr_t low = v & 0xFFFFFF;
    if (low < kSlotBase || (low & 3) || v > 0x7FFFFFFF)
        return false;
    index = (low - kSlotBase) / 4;
    generation = static_cast<uint8_t>((v >> 24) & 0x7F);
    return true;
}

// Inverse of SlotOf: index 2 with generation 3 becomes 0x03000000 | 0x00400008 = 0x03400008. Bit
// 31 stays clear because the generation is cut to seven bits.
HGDIOBJ HandleFor(size_t index, uint8_t generation) {
    return reinterpret_cast<HGDIOBJ>((static_cast<uintptr_t>(generation & 0x7F) << 24) |
                                     (kSlotBase + 4 * index));
}

// Guards selectCount and deletePending of every object. Like the table it is allocated once and
// not destroyed, so it still works during exit.
std::mutex& SelectLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

}  // namespace

// Takes shared ownership and returns the new handle, or null for a null object or a full table.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object) {
    if (!object)
        return nullptr;
    auto& t = TheTable();
    std::lock_guard guard(t.lock);
    size_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        // The slot about to be appended must still fit the 24-bit part of a handle; beyond that
        // its address would spill into the generation bits.
        if (kSlotBase + 4 * t.slots.size() > kSlotLimit)
            return nullptr;
        index = t.slots.size();
        t.slots.emplace_back();
    }
    Slot& slot = t.slots[index];
    slot.object = std::move(object);
    // A reused slot keeps the generation that RemoveObject advanced, so this handle differs from
    // the one the slot's previous object had.
    return HandleFor(index, slot.generation);
}

// Returns a shared pointer, so a concurrent RemoveObject cannot destroy the object while the
// caller works with it. A stale generation, an index past the end and an emptied slot all yield
// null.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle) {
    size_t index;
    uint8_t generation;
    if (!SlotOf(handle, index, generation))
        return nullptr;
    auto& t = TheTable();
    std::lock_guard guard(t.lock);
    // The generation wraps after 128 removals of the same slot, at which point a very old handle
    // would match again.
    if (index >= t.slots.size() || (t.slots[index].generation & 0x7F) != generation)
        return nullptr;
    return t.slots[index].object;
}

bool RemoveObject(HGDIOBJ handle) {
    size_t index;
    uint8_t generation;
    if (!SlotOf(handle, index, generation))
        return false;
    // Declared outside the locked scope so that the last reference is dropped after the table is
    // unlocked. A destructor that called back into the table would otherwise block on the
    // non-recursive mutex.
    std::shared_ptr<GdiObject> dying;
    auto& t = TheTable();
    {
        std::lock_guard guard(t.lock);
        if (index >= t.slots.size() || (t.slots[index].generation & 0x7F) != generation ||
            !t.slots[index].object)
            return false;
        dying = std::move(t.slots[index].object);
        // Advancing the generation before the slot goes on the free list invalidates every copy of
        // the old handle at once.
        t.slots[index].generation = static_cast<uint8_t>((t.slots[index].generation + 1) & 0x7F);
        t.free.push_back(index);
    }
    return true;  // the object dies here, outside the lock
}

// Reverse lookup by a linear scan under the table lock, so its cost grows with the number of
// slots. An object that is not in the table gives null.
HGDIOBJ HandleOf(const GdiObject* object) {
    if (!object)
        return nullptr;
    auto& t = TheTable();
    std::lock_guard guard(t.lock);
    for (size_t i = 0; i < t.slots.size(); ++i)
        if (t.slots[i].object.get() == object)
            return HandleFor(i, t.slots[i].generation);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Selection counts

void RetainState(DcState& st) {
    // One lock covers all five increments; members that are null are skipped. Each call has to be
    // balanced by one ReleaseState on the same selections.
    std::lock_guard guard(SelectLock());
    for (auto* o : {&st.pen, &st.brush, &st.font, &st.palette, &st.bitmap})
        if (*o)
            ++(*o)->selectCount;
}

void RetainObject(const std::shared_ptr<GdiObject>& object) {
    if (!object)
        return;
    std::lock_guard guard(SelectLock());
    ++object->selectCount;
}

// Drops one selection and finishes a delayed delete when it was the last. With a pen selected
// twice and then deleted, the first release takes the count from 2 to 1 and keeps it, the second
// reaches 0 and removes it. The handle must belong to the object, since it is what gets removed.
void ReleaseObject(const std::shared_ptr<GdiObject>& object, HGDIOBJ handle) {
    if (!object)
        return;
    bool remove = false;
    {
        std::lock_guard guard(SelectLock());
        if (--object->selectCount <= 0 && object->deletePending) {
            object->selectCount = 0;
            remove = true;
        }
    }
    // Runs after SelectLock is released, so the table lock and any destructor are not entered
    // while the selection lock is held.
    if (remove)
        RemoveObject(handle);
}

// Leaves the pointers and handles in the state as they are, so a second call on the same state
// would lower the counts twice.
void ReleaseState(DcState& st) {
    ReleaseObject(st.pen, st.penHandle);
    ReleaseObject(st.brush, st.brushHandle);
    ReleaseObject(st.font, st.fontHandle);
    ReleaseObject(st.palette, st.paletteHandle);
    ReleaseObject(st.bitmap, st.bitmapHandle);
}

// ---------------------------------------------------------------------------------------------
// Stock objects

namespace {

constexpr int kStockCount = STOCK_LAST + 2;  // the default bitmap after the public ones
// An internal index beyond STOCK_LAST, which GetStockObject refuses; code reaches this bitmap
// through DefaultBitmap.
constexpr int kDefaultBitmap = STOCK_LAST + 1;

// Handles and objects run in parallel, indexed by stock number. The shared pointers held here keep
// each stock object alive for the rest of the process.
struct Stock {
    std::mutex lock;
    std::array<HGDIOBJ, kStockCount> handles{};
    std::array<std::shared_ptr<GdiObject>, kStockCount> objects{};
};

Stock& TheStock() {
    static Stock* stock = new Stock;
    return *stock;
}

// Builds a new object for a stock number; StockObjectPtr caches the result, so this is not meant
// to be called directly. Null comes back for a number without a case or a font that StockFont
// cannot supply.
std::shared_ptr<GdiObject> MakeStock(int index) {
    auto brush = [](UINT style, COLORREF color) {
        auto b = std::make_shared<BrushObject>();
        b->style = style;
        b->color = color;
        return b;
    };
    auto pen = [](int style, COLORREF color) {
        auto p = std::make_shared<PenObject>();
        p->style = static_cast<DWORD>(style);
        p->width = 0;
        p->color = color;
        return p;
    };
    switch (index) {
        case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
        case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
        case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
        case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
        case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
        case NULL_BRUSH: return brush(BS_NULL, 0);
        case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
        case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
        case NULL_PEN: return pen(PS_NULL, 0);
        case DC_BRUSH: {
            auto b = brush(BS_SOLID, RGB(255, 255, 255));
            b->dcBrush = true;
            return b;
        }
        case DC_PEN: return pen(PS_SOLID, 0);
        // Holds the 20 static colours, copied from the system palette when the object is first
        // requested. The map is filled here rather than by RealizePalette, which skips the default
        // palette: entry 9 maps to system index 9, entry 10 to 246.
        case DEFAULT_PALETTE: {
            auto p = std::make_shared<PaletteObject>();
            p->isDefault = true;
            SystemPaletteInfo sys = SystemPalette();
            static const int kStatic[20] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,
                                            246, 247, 248, 249, 250, 251, 252, 253, 254, 255};
            for (int i : kStatic) {
                PALETTEENTRY e = sys.entries[i];
                e.peFlags = 0;
                p->entries.push_back(e);
                p->map.push_back(static_cast<uint8_t>(i));
            }
            return p;
        }
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case SYSTEM_FIXED_FONT:
        case DEFAULT_GUI_FONT: return StockFont(index);
        case kDefaultBitmap: {
            // One pixel at one bit, with colour 0 black and colour 1 white.
            auto s = std::make_shared<Surface>(1, 1, 1, false);
            s->ColorTable() = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            return std::make_shared<BitmapObject>(s);
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<GdiObject> StockObjectPtr(int index) {
    if (index < 0 || index >= kStockCount)
        return nullptr;
    auto& stock = TheStock();
    // Held while the object is built, so two threads asking for the same number get one object.
    // MakeStock must therefore not ask for another stock object, because the mutex is not
    // recursive.
    std::lock_guard guard(stock.lock);
    if (!stock.objects[index]) {
        auto object = MakeStock(index);
        if (!object)
            return nullptr;
        // Set before AddObject publishes the handle, so nobody can look the object up and delete
        // it while it is still unmarked.
        object->stock = true;
        stock.handles[index] = AddObject(object);
        stock.objects[index] = object;
    }
    return stock.objects[index];
}

HGDIOBJ StockObject(int index) {
    // Creates the object if needed. That call releases the stock lock before returning, which is
    // why it can be taken again below.
    if (!StockObjectPtr(index))
        return nullptr;
    auto& stock = TheStock();
    std::lock_guard guard(stock.lock);
    return stock.handles[index];
}

std::shared_ptr<BitmapObject> DefaultBitmap() {
    // The static cast holds because MakeStock builds nothing but a BitmapObject for this index.
    return std::static_pointer_cast<BitmapObject>(StockObjectPtr(kDefaultBitmap));
}

// The font layer replaces this; without it a DC has no font.
__attribute__((weak)) std::shared_ptr<GdiObject> StockFont(int) {
    // StockObjectPtr does not cache a null result, so a later request tries again.
    return nullptr;
}

}  // namespace plat::gdi

using namespace plat::gdi;

HGDIOBJ WINAPI GetStockObject(int i) {
    // Index 9 lies inside the range but has no stock object.
    if (i < 0 || i > STOCK_LAST || i == 9)
        return nullptr;
    return StockObject(i);
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
    auto o = LookupObject(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->Kind()) {
        case ObjectKind::Pen: return OBJ_PEN;
        case ObjectKind::ExtPen: return OBJ_EXTPEN;
        case ObjectKind::Brush: return OBJ_BRUSH;
        case ObjectKind::Font: return OBJ_FONT;
        case ObjectKind::Bitmap: return OBJ_BITMAP;
        case ObjectKind::Region: return OBJ_REGION;
        case ObjectKind::Palette: return OBJ_PAL;
        case ObjectKind::MetaFile: return OBJ_ENHMETAFILE;
        // Icons share the table but have no type code here; they return 0 without setting an
        // error.
        case ObjectKind::Icon: return 0;
        case ObjectKind::DC: {
            auto dc = std::static_pointer_cast<DeviceContext>(o);
            return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
        }
    }
    return 0;
}

// Removes an object at once, or marks it when it is still selected. DCs and icons share the table
// but are refused here.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto o = LookupObject(ho);
    if (!o || o->Kind() == ObjectKind::DC || o->Kind() == ObjectKind::Icon) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Deleting a stock object reports success and changes nothing, so callers may delete whatever
    // handle they were given.
    if (o->stock)
        return TRUE;
    {
        // The count is tested and the mark set under the lock ReleaseObject uses. Either this call
        // sees the last deselection, or that deselection sees the mark; without the shared lock
        // the object could stay in the table for good.
        std::lock_guard guard(SelectLock());
        if (o->selectCount > 0) {
            // A bitmap in a DC cannot go; pens, brushes, fonts and palettes go when deselected.
            if (o->Kind() == ObjectKind::Bitmap)
                return FALSE;
            // The handle keeps working until the last ReleaseObject removes it.
            o->deletePending = true;
            return TRUE;
        }
    }
    return RemoveObject(ho) ? TRUE : FALSE;
}

BOOL WINAPI UnrealizeObject(HGDIOBJ h) {
    auto o = LookupObject(h);
    if (!o)
        return FALSE;
    if (auto pal = std::dynamic_pointer_cast<PaletteObject>(o)) {
        // The system generation starts at 1 and only grows, so 0 matches no realization and the
        // next RealizePalette lays the entries out again. Objects that are not palettes succeed
        // unchanged.
        if (!pal->isDefault)
            pal->realizedGeneration = 0;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Pens and brushes

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    // PS_USERSTYLE and PS_ALTERNATE lie above this range and are accepted by ExtCreatePen instead.
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    p->style = static_cast<DWORD>(iStyle);
    // A negative width becomes 0. PS_DASH with width 3 is then stored as PS_SOLID, while with
    // width 1 or 0 it stays dashed.
    p->width = std::max(0, cWidth);
    // Wide pens draw only solid.
    if (p->width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT)
        p->style = PS_SOLID;
    p->color = color;
    return static_cast<HPEN>(AddObject(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen)
        return nullptr;
    // The width is taken from lopnWidth.x; y is ignored.
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                         const DWORD* pstyle) {
    if (!plbrush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD type = iPenStyle & PS_TYPE_MASK;
    int style = static_cast<int>(iPenStyle & PS_STYLE_MASK);
    // A user style needs 1 to 16 lengths and a pointer to them; every other style must pass
    // neither.
    if (style == PS_USERSTYLE) {
        if (cStyle == 0 || cStyle > 16 || !pstyle) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    } else if (cStyle != 0 || pstyle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Cosmetic pens must have a width of exactly 1, and the check below allows PS_ALTERNATE for
    // cosmetic pens alone.
    if (type == PS_COSMETIC && cWidth != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (style == PS_ALTERNATE && type != PS_COSMETIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>(ObjectKind::ExtPen);
    // The whole style word is kept, type, cap and join bits included, because GetObjectA reports
    // it back.
    p->style = iPenStyle;
    p->width = static_cast<int>(cWidth);
    p->color = plbrush->lbStyle == BS_NULL ? 0 : plbrush->lbColor;
    p->brushStyle = plbrush->lbStyle;
    p->hatch = plbrush->lbHatch;
    // A null brush turns the pen into a PS_NULL pen by replacing the style bits; the other bits
    // survive.
    if (plbrush->lbStyle == BS_NULL)
        p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
    if (style == PS_USERSTYLE)
        p->userStyle.assign(pstyle, pstyle + cStyle);
    return static_cast<HPEN>(AddObject(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->style = BS_SOLID;
    b->color = color;
    return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    // Hatch numbers outside HS_HORIZONTAL to HS_DIAGCROSS are refused, so a stored hatch is in
    // range.
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->style = BS_HATCHED;
    b->color = color;
    b->hatch = iHatch;
    return static_cast<HBRUSH>(AddObject(b));
}

// Gives the brush its own copy of the pixels, so drawing on the bitmap or deleting it later does
// not change the brush.
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    auto bmp = LookupBitmap(hbm);
    if (!bmp) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Held until the copy is finished, so the pixels and colour table belong to the same moment.
    std::lock_guard guard(bmp->surface->Lock());
    const Surface& src = *bmp->surface;
    auto copy = std::make_shared<Surface>(src.Width(), src.Height(), src.BitsPerPixel(), false);
    copy->ColorTable() = src.ColorTable();
    copy->redMask = src.redMask;
    copy->greenMask = src.greenMask;
    copy->blueMask = src.blueMask;
    copy->paletteDevice = src.paletteDevice;
    // The two surfaces may pad their rows differently. Copying the smaller of both lengths, row by
    // row, keeps each read inside a source row.
    size_t rowBytes = static_cast<size_t>(Surface::StrideFor(src.Width(), src.BitsPerPixel()));
    for (int y = 0; y < src.Height(); ++y)
        std::memcpy(copy->Row(y), src.Row(y),
                    std::min<size_t>(rowBytes, static_cast<size_t>(src.Stride())));
    auto b = std::make_shared<BrushObject>();
    b->style = BS_PATTERN;
    b->pattern = copy;
    // Set for a 1-bit device bitmap but not for a 1-bit DIB section, which carries colours of its
    // own.
    b->monoUsesDcColors = src.BitsPerPixel() == 1 && !bmp->isDibSection;
    // Kept so GetObjectA can report it in lbHatch. It takes no selection count, so the bitmap can
    // be deleted before the brush.
    b->patternBitmap = hbm;
    return static_cast<HBRUSH>(AddObject(b));
}

// Copies the pattern out of a packed DIB, where header, colour table and pixels follow each other.
// No length is passed, so the caller must supply a complete DIB. Run-length data is refused
// because the rows are copied at a fixed stride.
HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
    DibFormat f;
    if (!lpPackedDIB || !ParseDibHeader(lpPackedDIB, SIZE_MAX, iUsage, f) ||
        f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->style = BS_DIBPATTERN;
    std::vector<PaletteEntry> colors = DibColors(lpPackedDIB, f, DIB_RGB_COLORS, nullptr);
    // With DIB_PAL_COLORS the table after the header holds 16-bit palette indices. They are kept,
    // and their presence is what makes GetObjectA report DIB_PAL_COLORS.
    if (iUsage == DIB_PAL_COLORS) {
        const auto* idx =
            reinterpret_cast<const WORD*>(static_cast<const uint8_t*>(lpPackedDIB) + f.headerSize);
        b->palIndices.assign(idx, idx + f.colorCount);
    }
    // With a 40-byte header and two 4-byte colours, the pixels begin at byte 48.
    const uint8_t* bits = static_cast<const uint8_t*>(lpPackedDIB) + f.headerSize + f.colorBytes;
    auto view = DibSurface(f, bits, colors, f.height);
    auto copy = std::make_shared<Surface>(f.width, f.height, f.bpp, false);
    copy->ColorTable() = colors;
    copy->redMask = view->redMask;
    copy->greenMask = view->greenMask;
    copy->blueMask = view->blueMask;
    for (int y = 0; y < f.height; ++y)
        std::memcpy(copy->Row(y), view->Row(y), f.stride);
    b->pattern = copy;
    return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH WINAPI CreateDIBPatternBrush(HGLOBAL h, UINT iUsage) {
    // GlobalLock returns null for a bad handle, which the called function rejects as an invalid
    // parameter.
    return CreateDIBPatternBrushPt(GlobalLock(h), iUsage);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (!plbrush)
        return nullptr;
    // The style decides what lbHatch means: a hatch number, a bitmap handle, a pointer to a packed
    // DIB or a global memory handle. For the DIB styles lbColor carries the colour usage instead
    // of a colour.
    switch (plbrush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
        case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
        case BS_PATTERN:
        case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
        case BS_DIBPATTERNPT:
        case BS_DIBPATTERN8X8:
            return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch),
                                           plbrush->lbColor);
        case BS_DIBPATTERN:
            return CreateDIBPatternBrush(reinterpret_cast<HGLOBAL>(plbrush->lbHatch),
                                         plbrush->lbColor);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// GetObject

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    auto o = LookupObject(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Shared ending for the cases below: a null buffer asks for the full size, otherwise at most c
    // bytes are copied and that number is returned. A zero or negative c copies nothing.
    auto put = [&](const void* data, int size) -> int {
        if (!pv)
            return size;
        int n = std::min(c, size);
        if (n <= 0)
            return 0;
        std::memcpy(pv, data, static_cast<size_t>(n));
        return n;
    };
    switch (o->Kind()) {
        case ObjectKind::Pen: {
            auto& p = static_cast<PenObject&>(*o);
            LOGPEN lp{static_cast<UINT>(p.style), POINT{p.width, 0}, p.color};
            return put(&lp, sizeof(lp));
        }
        case ObjectKind::ExtPen: {
            auto& p = static_cast<PenObject&>(*o);
            size_t entries = p.userStyle.size();
            // Sized for at least one style entry even if the pen has none, because EXTLOGPEN
            // itself declares one.
            std::vector<uint8_t> buf(offsetof(EXTLOGPEN, elpStyleEntry) +
                                     std::max<size_t>(1, entries) * 4);
            EXTLOGPEN lp{};
            lp.elpPenStyle = p.style;
            lp.elpWidth = static_cast<DWORD>(p.width);
            lp.elpBrushStyle = p.brushStyle;
            lp.elpColor = p.color;
            lp.elpHatch = p.hatch;
            lp.elpNumEntries = static_cast<DWORD>(entries);
            std::memcpy(buf.data(), &lp, offsetof(EXTLOGPEN, elpStyleEntry));
            if (entries)
                std::memcpy(buf.data() + offsetof(EXTLOGPEN, elpStyleEntry), p.userStyle.data(),
                            entries * 4);
            // With elpStyleEntry at offset 28, three entries make 28 + 12 = 40 bytes. Without
            // entries the size is raised to the full structure, and the final minimum keeps the
            // read inside the buffer.
            int size = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + entries * 4);
            if (size < static_cast<int>(sizeof(EXTLOGPEN)))
                size = sizeof(EXTLOGPEN);
            return put(buf.data(), std::min<int>(size, static_cast<int>(buf.size())));
        }
        case ObjectKind::Brush: {
            auto& b = static_cast<BrushObject&>(*o);
            LOGBRUSH lb{b.style, b.color, static_cast<ULONG_PTR>(b.hatch)};
            if (b.style == BS_PATTERN) {
                lb.lbColor = 0;
                lb.lbHatch = reinterpret_cast<ULONG_PTR>(b.patternBitmap);
            } else if (b.style == BS_DIBPATTERN) {
                // No pointer to the original DIB is kept, so lbHatch is 0 and only the colour
                // usage is reported.
                lb.lbColor = b.palIndices.empty() ? DIB_RGB_COLORS : DIB_PAL_COLORS;
                lb.lbHatch = 0;
            }
            return put(&lb, sizeof(lb));
        }
        case ObjectKind::Palette: {
            auto& p = static_cast<PaletteObject&>(*o);
            // A palette describes itself by its entry count alone; the colours come from
            // GetPaletteEntries.
            WORD n = static_cast<WORD>(p.entries.size());
            return put(&n, sizeof(n));
        }
        case ObjectKind::Bitmap: {
            auto& b = static_cast<BitmapObject&>(*o);
            const Surface& s = *b.surface;
            // A 24-bit device bitmap 3 pixels wide has 72 bits per row, which round up to 5 words,
            // so bmWidthBytes is 10.
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = s.Width();
            bm.bmHeight = s.Height();
            // Device bitmaps report rows padded to two bytes, DIB sections to four.
            bm.bmWidthBytes =
                b.isDibSection ? s.Stride() : ((s.Width() * s.BitsPerPixel() + 15) / 16) * 2;
            bm.bmPlanes = 1;
            bm.bmBitsPixel = static_cast<WORD>(s.BitsPerPixel());
            bm.bmBits = b.isDibSection ? const_cast<uint8_t*>(s.Bits()) : nullptr;
            // The longer structure is returned only into a buffer that can hold all of it. A
            // smaller buffer, or a null one asking for the size, gets BITMAP.
            if (b.isDibSection && (c >= static_cast<int>(sizeof(DIBSECTION))) && pv) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
                ds.dsBmih.biWidth = s.Width();
                // A negative height marks a top-down DIB.
                ds.dsBmih.biHeight = s.BottomUp() ? s.Height() : -s.Height();
                ds.dsBmih.biPlanes = 1;
                ds.dsBmih.biBitCount = static_cast<WORD>(s.BitsPerPixel());
                // Red masks other than 0x7C00 at 16 bits or 0xFF0000 at 32 bits are reported as
                // BI_BITFIELDS. A 5-6-5 section, with red mask 0xF800, is one such case.
                bool fields = (s.BitsPerPixel() == 16 && s.redMask != 0x7C00) ||
                              (s.BitsPerPixel() == 32 && s.redMask != 0xFF0000);
                ds.dsBmih.biCompression = fields ? BI_BITFIELDS : BI_RGB;
                ds.dsBmih.biSizeImage =
                    static_cast<DWORD>(s.Stride()) * static_cast<DWORD>(s.Height());
                ds.dsBmih.biClrUsed =
                    s.BitsPerPixel() <= 8 ? static_cast<DWORD>(s.ColorTable().size()) : 0;
                if (s.BitsPerPixel() == 16 || s.BitsPerPixel() == 32) {
                    ds.dsBitfields[0] = s.redMask;
                    ds.dsBitfields[1] = s.greenMask;
                    ds.dsBitfields[2] = s.blueMask;
                }
                ds.dshSection = b.section;
                ds.dsOffset = b.sectionOffset;
                return put(&ds, sizeof(ds));
            }
            return put(&bm, sizeof(bm));
        }
        case ObjectKind::Region:
        case ObjectKind::MetaFile:
        case ObjectKind::Icon:
        case ObjectKind::DC: return 0;
        // The font writes its own description; a null buffer is passed on with size 0.
        case ObjectKind::Font: return o->Describe(pv ? c : 0, pv);
    }
    return 0;
}
