// Logical palettes and the system palette of an 8-bit screen: realization lays a palette's entries
// into the free system entries (lowest first), so that a palette that repeats the static colours at
// both ends and reserves the rest with PC_NOCOLLAPSE realizes as an identity palette.
#include <algorithm>

#include "Gdi.h"
#include "w32kernel.h"

namespace plat::gdi {
namespace {

// Turns COLORREFs into pixel values and manages the single system palette behind Sys(). Each
// logical palette carries a map from its entries to system indices, which counts as valid while
// its realizedGeneration equals the system generation. RealizePalette builds that map, RawColor
// reads it, and ShownColor turns the pixel value back into a colour. Changes to the system entries
// are made under the lock in SysPal; SyncScreen then copies them to an 8-bit screen, and must be
// called after that lock is released because it takes it again.
const PALETTEENTRY kLowStatic[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0}};
const PALETTEENTRY kHighStatic[10] = {{255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0},
                                      {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
                                      {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},
                                      {255, 255, 255, 0}};

// State shared by all DCs. Apart from the atomic generation, the fields are read and written under
// lock.
struct SysPal {
    std::mutex lock;
    bool initialized = false;
    std::array<PALETTEENTRY, 256> entries{};
    // System entries claimed by realized palettes. A foreground realization or a change of use
    // clears all claims.
    std::array<bool, 256> inUse{};
    UINT use = SYSPAL_STATIC;
    // Atomic so that SystemPaletteGeneration can read it without the lock. It starts at 1, which
    // leaves 0 to mean "not realized" in a palette.
    std::atomic<uint64_t> generation{1};
    // The screen that last received the system palette. Being weak, it does not keep a replaced
    // screen alive.
    std::weak_ptr<Surface> synced;
};

SysPal& Sys() {
    static SysPal* s = new SysPal;
    return *s;
}

// Tells which system entries realization may not overwrite: 20 under SYSPAL_STATIC, 2 under
// SYSPAL_NOSTATIC and none under SYSPAL_NOSTATIC256, which reaches the default case.
bool IsStatic(UINT use, int i) {
    switch (use) {
        case SYSPAL_STATIC: return i < 10 || i >= 246;
        case SYSPAL_NOSTATIC: return i == 0 || i == 255;
        default: return false;
    }
}

// Rewrites entries 0 to 9 and 246 to 255 and leaves the middle alone. The caller holds the lock.
void RestoreStatics(SysPal& sp) {
    for (int i = 0; i < 10; ++i) {
        sp.entries[i] = kLowStatic[i];
        sp.entries[246 + i] = kHighStatic[i];
    }
}

// Caller holds sp.lock.
void EnsureInit(SysPal& sp) {
    if (sp.initialized)
        return;
    sp.initialized = true;
    RestoreStatics(sp);
    // The free entries start as whatever the screen shows (its own default table).
    auto screen = ScreenSurface();
    if (screen && screen->BitsPerPixel() == 8) {
        std::lock_guard guard(screen->Lock());
        const auto& t = screen->ColorTable();
        // The second bound covers a colour table shorter than 246; entries it does not reach stay
        // black.
        for (int i = 10; i < 246 && i < static_cast<int>(t.size()); ++i)
            sp.entries[i] = PALETTEENTRY{t[i].red, t[i].green, t[i].blue, 0};
    }
}

// Copies the system palette into the 8-bit screen's colour table.
void SyncScreen() {
    auto screen = ScreenSurface();
    if (!screen || screen->BitsPerPixel() != 8)
        return;
    // A local copy lets the palette lock go before the screen's lock is taken for the write.
    std::array<PALETTEENTRY, 256> entries;
    {
        auto& sp = Sys();
        std::lock_guard guard(sp.lock);
        EnsureInit(sp);
        entries = sp.entries;
        // Recorded so that SyncIfNewScreen can tell this screen from a later replacement.
        sp.synced = screen;
    }
    std::lock_guard guard(screen->Lock());
    auto& table = screen->ColorTable();
    table.resize(256);
    for (int i = 0; i < 256; ++i)
        table[i] = PaletteEntry{entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0};
    screen->Touch();
}

// A new screen (reconfigured) gets the system palette.
void SyncIfNewScreen() {
    auto screen = ScreenSurface();
    if (!screen || screen->BitsPerPixel() != 8)
        return;
    bool fresh;
    {
        auto& sp = Sys();
        std::lock_guard guard(sp.lock);
        // Before the first sync, or once the old screen is gone, the weak pointer yields null and
        // the screen counts as new.
        fresh = sp.synced.lock() != screen;
    }
    if (fresh)
        SyncScreen();
}

// Squared distance with equal weight for the channels; a COLORREF keeps red in its low byte. The
// largest result is 3 * 255 * 255 = 195,075, well below the 1 << 30 that the searches start from.
int Distance(const PALETTEENTRY& e, COLORREF rgb) {
    int dr = e.peRed - static_cast<int>(rgb & 0xFF);
    int dg = e.peGreen - static_cast<int>((rgb >> 8) & 0xFF);
    int db = e.peBlue - static_cast<int>((rgb >> 16) & 0xFF);
    return dr * dr + dg * dg + db * db;
}

COLORREF ColorOf(const PALETTEENTRY& e) {
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

std::shared_ptr<PaletteObject> DcPalette(DeviceContext& dc) {
    return std::dynamic_pointer_cast<PaletteObject>(dc.st.palette);
}

}  // namespace

// Returns a copy, so the caller can read it without the lock while other threads realize palettes.
SystemPaletteInfo SystemPalette() {
    auto& sp = Sys();
    std::lock_guard guard(sp.lock);
    EnsureInit(sp);
    SystemPaletteInfo info;
    info.entries = sp.entries;
    for (int i = 0; i < 256; ++i)
        info.isStatic[i] = IsStatic(sp.use, i);
    return info;
}

uint64_t SystemPaletteGeneration() {
    return Sys().generation;
}

int NearestStaticIndex(COLORREF rgb) {
    auto& sp = Sys();
    std::lock_guard guard(sp.lock);
    EnsureInit(sp);
    int best = 0, bestD = 1 << 30;
    bool any = false;
    for (int i = 0; i < 256; ++i) {
        // Under SYSPAL_NOSTATIC256 no entry is static, so all 256 are searched instead. On a tie
        // the lowest index wins.
        if (!IsStatic(sp.use, i) && !(sp.use == SYSPAL_NOSTATIC256))
            continue;
        any = true;
        int d = Distance(sp.entries[i], rgb);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return any ? best : 0;
}

COLORREF PaletteEntryColor(const PaletteObject& pal, int index) {
    // An index outside the palette gives black.
    if (index < 0 || index >= static_cast<int>(pal.entries.size()))
        return 0;
    return ColorOf(pal.entries[index]);
}

// Returns the first entry with the smallest distance and stops at an exact match. An empty palette
// would also give 0, so callers check for entries before using the result as an index.
int NearestPaletteEntry(const PaletteObject& pal, COLORREF rgb) {
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < pal.entries.size(); ++i) {
        int d = Distance(pal.entries[i], rgb);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
            if (!d)
                break;
        }
    }
    return best;
}

// Converts a COLORREF to the pixel value for this surface. The top byte selects the form: 1 is a
// palette index, as in 0x01000005 for entry 5, 2 asks for a palette-matched RGB, and 0 is a plain
// RGB. On a palette device the result is a system palette index, otherwise the value Pack makes
// for the surface.
uint32_t RawColor(DeviceContext& dc, Surface& s, COLORREF color) {
    int flag = static_cast<int>(color >> 24);
    COLORREF rgb = color & 0xFFFFFF;
    auto pal = DcPalette(dc);
    if (s.paletteDevice) {
        // The map can be used only if it was built for the current system palette and still
        // matches the entry count. The default palette skips the generation test, since its map
        // points at fixed positions.
        bool realized = pal &&
                        (pal->isDefault || pal->realizedGeneration == SystemPaletteGeneration()) &&
                        pal->map.size() == pal->entries.size() && !pal->entries.empty();
        if (flag == 1 && pal && !pal->entries.empty()) {
            size_t idx = color & 0xFFFF;
            // On a palette device an index past the end falls back to entry 0; on other surfaces,
            // further down, it gives black.
            if (idx >= pal->entries.size())
                idx = 0;
            if (realized)
                return pal->map[idx];
            rgb = ColorOf(pal->entries[idx]);
        }
        // With a realized palette even a plain RGB is matched against the logical entries and sent
        // through the map, so it uses colours the palette has placed. Otherwise the search is
        // limited to static colours, which a realization does not move.
        if (realized && !pal->isDefault)
            return pal->map[static_cast<size_t>(NearestPaletteEntry(*pal, rgb))];
        return static_cast<uint32_t>(NearestStaticIndex(rgb));
    }
    if (pal && !pal->entries.empty()) {
        if (flag == 1) {
            size_t idx = color & 0xFFFF;
            rgb = idx < pal->entries.size() ? ColorOf(pal->entries[idx]) : 0;
        } else if (flag == 2 && !pal->isDefault && s.IsIndexed()) {
            // Snapping to the palette first makes Pack work from a colour the palette contains.
            rgb = ColorOf(pal->entries[static_cast<size_t>(NearestPaletteEntry(*pal, rgb))]);
        }
    }
    return s.Pack(rgb);
}

// Answers which colour would really appear, by converting to a pixel value and back. On a palette
// device the value is looked up in the system palette.
COLORREF ShownColor(DeviceContext& dc, Surface& s, COLORREF color) {
    uint32_t raw = RawColor(dc, s, color);
    if (s.paletteDevice) {
        SystemPaletteInfo sys = SystemPalette();
        return ColorOf(sys.entries[raw & 0xFF]);
    }
    return s.Unpack(raw);
}

}  // namespace plat::gdi

using namespace plat::gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
    if (!plpal || plpal->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PaletteObject>();
    // The entries are copied, flags included. No system indices are assigned until RealizePalette
    // runs.
    p->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return static_cast<HPALETTE>(AddObject(p));
}

HPALETTE WINAPI CreateHalftonePalette(HDC) {
    auto p = std::make_shared<PaletteObject>();
    p->entries.resize(256);
    for (int i = 0; i < 10; ++i) {
        p->entries[i] = kLowStatic[i];
        p->entries[246 + i] = kHighStatic[i];
    }
    // The cube fills 6 * 6 * 6 = 216 entries, 10 to 225, in steps of 51 from 0 to 255. The greys
    // fill the 20 left up to 245, running from 8 to 8 + 19 * 12 = 236. The static colours take
    // both ends.
    int index = 10;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p->entries[index++] = PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0};
    for (int i = 0; index < 246; ++i)
        p->entries[index++] = PALETTEENTRY{BYTE(8 + i * 12), BYTE(8 + i * 12), BYTE(8 + i * 12), 0};
    return static_cast<HPALETTE>(AddObject(p));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
    auto dc = LookupDC(hdc);
    auto pal = LookupObjectAs<PaletteObject>(hPal);
    if (!dc || !pal) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = dc->st.paletteHandle;
    auto old = dc->st.palette;
    // The new palette is retained before the old one is released. If both are the same palette
    // with a delete pending, the opposite order would drop its count to 0 and remove it.
    RetainObject(pal);
    dc->st.palette = pal;
    dc->st.paletteHandle = hPal;
    // RealizePalette reads this to decide whether it may take over entries claimed by other
    // palettes.
    dc->st.paletteBackground = bForceBkgd != FALSE;
    ReleaseObject(old, previous);
    return static_cast<HPALETTE>(previous);
}

// Assigns a system entry to each entry of the DC's palette and returns how many system colours
// changed. The default palette and surfaces that are not palette devices need no work and return
// 0.
UINT WINAPI RealizePalette(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GDI_ERROR;
    }
    auto pal = std::dynamic_pointer_cast<PaletteObject>(dc->st.palette);
    auto surface = dc->CurrentSurface();
    if (!pal || !surface || !surface->paletteDevice || pal->isDefault)
        return 0;
    // Must come before the lock below, because it takes the same non-recursive mutex.
    SyncIfNewScreen();
    auto& sp = Sys();
    UINT changed = 0;
    {
        std::lock_guard guard(sp.lock);
        EnsureInit(sp);
        bool foreground = !dc->st.paletteBackground;
        if (pal->realizedGeneration == sp.generation && pal->map.size() == pal->entries.size())
            return 0;  // already laid out in the current system palette
        // A foreground palette drops all claims and starts a new generation, which makes every
        // other palette's map stale. A background palette keeps both and fits into the entries
        // still free.
        if (foreground) {
            for (int i = 0; i < 256; ++i)
                sp.inUse[i] = false;
            ++sp.generation;
        }
        // Finds the lowest entry that is neither static nor claimed, or -1 when none is left.
        // Under SYSPAL_STATIC there are 236 to hand out.
        auto takeFree = [&]() -> int {
            for (int i = 0; i < 256; ++i)
                if (!IsStatic(sp.use, i) && !sp.inUse[i])
                    return i;
            return -1;
        };
        auto nearest = [&](COLORREF rgb) {
            int best = 0, bestD = 1 << 30;
            for (int i = 0; i < 256; ++i) {
                int d = Distance(sp.entries[i], rgb);
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            return best;
        };
        pal->map.assign(pal->entries.size(), 0);
        for (size_t i = 0; i < pal->entries.size(); ++i) {
            const PALETTEENTRY& e = pal->entries[i];
            COLORREF rgb = ColorOf(e);
            if (e.peFlags & PC_EXPLICIT) {
                // An explicit entry names a system index directly instead of a colour, so nothing
                // is claimed. The mask keeps the value within the 256 entries.
                pal->map[i] = static_cast<uint8_t>((e.peRed | (e.peGreen << 8)) & 0xFF);
                continue;
            }
            int slot = -1;
            // An ordinary entry shares a static or claimed slot that already has its exact colour.
            // Since claims made in this loop count too, a colour repeated within the palette takes
            // one slot. Reserved and no-collapse entries skip this and get a slot of their own
            // while one is free.
            if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE))) {
                for (int j = 0; j < 256 && slot < 0; ++j)
                    if ((IsStatic(sp.use, j) || sp.inUse[j]) && ColorOf(sp.entries[j]) == rgb)
                        slot = j;
            }
            if (slot < 0) {
                slot = takeFree();
                if (slot >= 0) {
                    // A slot that already held the colour is claimed but not counted, so an
                    // unchanged screen needs no sync.
                    if (ColorOf(sp.entries[slot]) != rgb)
                        ++changed;
                    sp.entries[slot] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
                    sp.inUse[slot] = true;
                } else {
                    // With every slot taken, the entry shares the closest system colour and claims
                    // nothing.
                    slot = nearest(rgb);
                }
            }
            pal->map[i] = static_cast<uint8_t>(slot);
        }
        // Stamped after the possible increment above, so the new map counts as current.
        pal->realizedGeneration = sp.generation;
    }
    if (changed)
        SyncScreen();
    return changed;
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY out) {
    auto pal = LookupObjectAs<PaletteObject>(hpal);
    if (!pal)
        return 0;
    UINT size = static_cast<UINT>(pal->entries.size());
    if (!out)
        return size;
    if (iStart >= size)
        return 0;
    // The check above ensures iStart is below size, so the subtraction cannot wrap; a request
    // running past the end is shortened.
    UINT n = std::min(cEntries, size - iStart);
    std::copy_n(pal->entries.begin() + iStart, n, out);
    return n;
}

UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* in) {
    auto pal = LookupObjectAs<PaletteObject>(hpal);
    // Stock palettes are shared by the whole process and cannot be edited.
    if (!pal || !in || pal->stock)
        return 0;
    UINT size = static_cast<UINT>(pal->entries.size());
    if (iStart >= size)
        return 0;
    UINT n = std::min(cEntries, size - iStart);
    std::copy_n(in, n, pal->entries.begin() + iStart);
    // Marks the map as outdated. The screen keeps its colours until the palette is realized again.
    pal->realizedGeneration = 0;
    return n;
}

BOOL WINAPI ResizePalette(HPALETTE hpal, UINT n) {
    auto pal = LookupObjectAs<PaletteObject>(hpal);
    if (!pal || pal->stock || n == 0 || n > 1024)
        return FALSE;
    // Growing adds black entries and shrinking drops the last ones. The map keeps its old length
    // until the next realization, which is why its users compare the two sizes.
    pal->entries.resize(n, PALETTEENTRY{0, 0, 0, 0});
    pal->realizedGeneration = 0;
    return TRUE;
}

// Changes reserved entries in place, without a new realization. For a realized palette the new
// colour goes straight into the mapped system entry, so pixels already drawn with that index
// change colour on an 8-bit screen.
BOOL WINAPI AnimatePalette(HPALETTE hPal, UINT iStart, UINT cEntries, const PALETTEENTRY* ppe) {
    auto pal = LookupObjectAs<PaletteObject>(hPal);
    if (!pal || !ppe || pal->stock)
        return FALSE;
    UINT size = static_cast<UINT>(pal->entries.size());
    if (iStart >= size)
        return FALSE;
    UINT n = std::min(cEntries, size - iStart);
    bool live = false;
    {
        auto& sp = Sys();
        std::lock_guard guard(sp.lock);
        // A palette that is not currently realized has its own entries updated but leaves the
        // system palette untouched. The generation does not move, so existing maps stay valid.
        bool realized = pal->realizedGeneration == sp.generation && pal->map.size() == size;
        for (UINT i = 0; i < n; ++i) {
            PALETTEENTRY& e = pal->entries[iStart + i];
            // Only entries reserved for animation change, on screen too.
            if (!(e.peFlags & PC_RESERVED))
                continue;
            e.peRed = ppe[i].peRed;
            e.peGreen = ppe[i].peGreen;
            e.peBlue = ppe[i].peBlue;
            if (realized) {
                sp.entries[pal->map[iStart + i]] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
                live = true;
            }
        }
    }
    if (live)
        SyncScreen();
    return TRUE;
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
    auto pal = LookupObjectAs<PaletteObject>(h);
    if (!pal || pal->entries.empty())
        return CLR_INVALID;
    // A colour in palette-index form is answered with its own index, or 0 when past the end,
    // without a colour search.
    if ((color >> 24) == 1) {
        UINT idx = color & 0xFFFF;
        return idx < pal->entries.size() ? idx : 0;
    }
    return static_cast<UINT>(NearestPaletteEntry(*pal, color & 0xFFFFFF));
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    auto s = dc->CurrentSurface();
    if (!s)
        return CLR_INVALID;
    std::lock_guard guard(s->Lock());
    // Returns the colour the surface can actually show, which may differ from the one asked for.
    return ShownColor(*dc, *s, color);
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY out) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    if (GetDeviceCaps(hdc, BITSPIXEL) != 8)
        return 0;
    // A null buffer asks for the size of the system palette.
    if (!out)
        return 256;
    if (iStart >= 256)
        return 0;
    SystemPaletteInfo info = SystemPalette();
    UINT n = std::min(cEntries, 256 - iStart);
    for (UINT i = 0; i < n; ++i) {
        out[i] = info.entries[iStart + i];
        out[i].peFlags = 0;
    }
    return n;
}

// Switches how many entries are static and returns the previous setting. It is refused unless the
// device has 8 bits per pixel.
UINT WINAPI SetSystemPaletteUse(HDC hdc, UINT use) {
    if (!LookupDC(hdc) || GetDeviceCaps(hdc, BITSPIXEL) != 8)
        return SYSPAL_ERROR;
    if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC && use != SYSPAL_NOSTATIC256)
        return SYSPAL_ERROR;
    UINT previous;
    {
        auto& sp = Sys();
        std::lock_guard guard(sp.lock);
        EnsureInit(sp);
        previous = sp.use;
        sp.use = use;
        // Every realization is undone; the static colours come back with the static use.
        for (int i = 0; i < 256; ++i)
            sp.inUse[i] = false;
        if (use == SYSPAL_STATIC) {
            RestoreStatics(sp);
        } else if (use == SYSPAL_NOSTATIC) {
            // Entries 0 and 255 are the ones still static in this mode, so they are forced to
            // black and white. SYSPAL_NOSTATIC256 leaves all colours as they were.
            sp.entries[0] = PALETTEENTRY{0, 0, 0, 0};
            sp.entries[255] = PALETTEENTRY{255, 255, 255, 0};
        }
        // The new generation makes every map stale, so each palette has to be realized again under
        // the new rules.
        ++sp.generation;
    }
    SyncScreen();
    return previous;
}

UINT WINAPI GetSystemPaletteUse(HDC hdc) {
    if (!LookupDC(hdc))
        return SYSPAL_ERROR;
    auto& sp = Sys();
    std::lock_guard guard(sp.lock);
    return sp.use;
}

BOOL WINAPI UpdateColors(HDC hdc) {
    return LookupDC(hdc) ? TRUE : FALSE;
}
