/*
 * Builds logical palettes from a bitmap's colour table, a grey ramp or the current system palette.
 * Every route that makes a new palette object ends in Create, while the two system-palette methods
 * refill an existing object in place. Those two treat the static colours as two halves, one at
 * each end of the system palette, and change only what lies between. The application palette is
 * merely registered here as a pointer, under a build switch that decides where it is kept.
 */
#include "shell/XPalette.h"

#include <algorithm>
#include <vector>

// The title designer builds this same source: its traces go to its own debug output, and it keeps
// the application's palette here, as its application object has no place for it.
#if defined(TITLEVEXA_VARIANT)
#include "lang/KStrings.h"
#define LogMessage debug_printf

namespace {
XPalette* g_appPalette = nullptr;
}

void SetAppPalette(XPalette* palette) { g_appPalette = palette; }
XPalette* GetAppPalette() { return g_appPalette; }
#else
#include "shell/MessageLog.h"
#include "shell/ZandorApp.h"

void SetAppPalette(XPalette* palette) {
    // the application owns the palette and answers it through GetAppPalette
    if (ZandorApp* app = GetApp())
        app->m_pPalette = palette;
}
#endif

IMPLEMENT_DYNAMIC(XPalette, CPalette)

XPalette::~XPalette() { DeleteObject(); }

BOOL XPalette::Create(const PALETTEENTRY* entries, int count) {
    // The old palette goes first, since CreatePalette needs an object without a handle; if
    // creating fails, the object is left empty. LOGPALETTE already holds one entry, so the block
    // has room for one more than count.
    DeleteObject();
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(count);
    std::copy(entries, entries + count, log->palPalEntry);
    if (!CreatePalette(log)) {
        LogMessage("XPalette - could not create palette\n");
        return FALSE;
    }
    return TRUE;
}

BOOL XPalette::LoadFromResource(LPCTSTR name) {
    Dib picture;
    if (!picture.LoadResource(name)) {
        LogMessage("XPalette::LoadFromResource failed\n");
        return FALSE;
    }
    if (picture.ColorCount() != 256) {
        LogMessage("XPalette:: palette is not 256 colors\n");
        return FALSE;
    }
    return CreateFromDib(picture);
}

BOOL XPalette::CreateFromDib(const Dib& picture) {
    PALETTEENTRY entries[256] = {};
    const RGBQUAD* colours = picture.GetColors();
    // a shorter table leaves the rest black rather than reading past it
    int n = colours ? std::min(picture.ColorCount(), 256) : 0;
    // Copied field by field, because RGBQUAD stores blue first and PALETTEENTRY red first.
    for (int i = 0; i < n; ++i)
        entries[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    return Create(entries, 256);
}

BOOL XPalette::CreateGreyRamp(int n) {
    if (n == 0)
        n = 256;
    if (n < 0 || n > 256) {
        LogMessage("XPalette - could not create palette\n");
        return FALSE;
    }
    PALETTEENTRY entries[256];
    // The ramp is not stretched: n = 64 gives greys 0 to 63, all in the dark quarter.
    for (int i = 0; i < n; ++i)
        entries[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), PC_NOCOLLAPSE};
    return Create(entries, n);
}

CPalette* XPalette::SelectInto(CDC* dc, BOOL background) {
    CPalette* previous = dc->SelectPalette(this, background);
    // NULL means the selection failed, so there is nothing to realise. The caller selects the
    // returned palette again when done.
    if (previous)
        dc->RealizePalette();
    return previous;
}

UINT XPalette::SetSystemPalette(CDC* dc, BOOL background) {
    // In the background the palette is only selected and realised; it stays selected and its
    // entries are not rewritten.
    if (background) {
        dc->SelectPalette(this, background);
        return dc->RealizePalette();
    }
    if (!(dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE))
        return 0;
    int statics = dc->GetDeviceCaps(NUMCOLORS);
    int size = dc->GetDeviceCaps(SIZEPALETTE);
    if (statics > 256) {
        LogMessage("XPalette::SetSystemPalette() - too many palette colors\n");
        return 0;
    }
    if (size <= 0 || size > 256)
        return 0;
    statics = std::max(statics, 0);
    // The pair of calls must end with SYSPAL_STATIC, as the loop below relies on the static
    // colours sitting at both ends.
    HDC hdc = dc->GetSafeHdc();
    ::SetSystemPaletteUse(hdc, SYSPAL_NOSTATIC);
    ::SetSystemPaletteUse(hdc, SYSPAL_STATIC);
    CPalette* previous = dc->SelectPalette(this, FALSE);
    UINT changed = dc->RealizePalette();
    dc->SelectPalette(previous, FALSE);

    // Reading the system palette back after realising puts each colour at its system index, which
    // makes this an identity palette. With 20 statics of 256, entries 0 to 9 and 246 to 255 get
    // flag 0; the rest get PC_NOCOLLAPSE, so equal colours are not merged into one entry.
    PALETTEENTRY entries[256] = {};
    ::GetSystemPaletteEntries(hdc, 0, UINT(size), entries);
    for (int i = 0; i < size; ++i)
        entries[i].peFlags = (i < statics / 2 || i >= size - statics / 2) ? 0 : PC_NOCOLLAPSE;
    if (!m_hObject)
        Create(entries, size);
    else {
        ResizePalette(UINT(size));
        SetPaletteEntries(0, UINT(size), entries);
    }
    return changed;
}

BOOL XPalette::CreateGreyScalePalette(CDC* dc, int levels) {
    int statics = dc->GetDeviceCaps(NUMCOLORS);
    int size = dc->GetDeviceCaps(SIZEPALETTE);
    if (statics > 256) {
        LogMessage("XPalette::CreateGreyScalePalette() - too many palette colors\n");
        return FALSE;
    }
    if (size <= 0 || size > 256)
        return FALSE;
    statics = std::max(statics, 0);
    // With 256 entries and 20 statics at most 236 levels fit.
    levels = std::min(levels, size - statics);
    if (levels <= 0)
        return FALSE;
    PALETTEENTRY entries[256] = {};
    ::GetSystemPaletteEntries(dc->GetSafeHdc(), 0, UINT(size), entries);
    // For 64 levels the step is 255 / 64: entry first + 63 is grey 251, and from first + 64 on
    // everything is 255.
    int first = statics / 2, end = size - statics / 2;
    for (int i = 0; i < size; ++i) {
        if (i < first || i >= end) {
            entries[i].peFlags = 0;
            continue;
        }
        // a ramp of fewer levels than free entries stays at white after its end
        int grey = std::min(255, static_cast<int>((i - first) * (255.0 / levels)));
        entries[i] = PALETTEENTRY{BYTE(grey), BYTE(grey), BYTE(grey), PC_NOCOLLAPSE};
    }
    if (!m_hObject)
        return Create(entries, size);
    // Resized first, so that an older, shorter palette has room for all the entries.
    ResizePalette(UINT(size));
    SetPaletteEntries(0, UINT(size), entries);
    return TRUE;
}
