/*
 * Keeps a surface's pixels in a DIB section and hands them out in two ways, as a raw pointer from
 * Lock or as a device context from GetDC. The two exclude each other: m_locked and m_dc, both
 * guarded by m_lock, record which one is out, and each must be given back through Unlock or
 * ReleaseDC before the next is granted. Size, format and pitch are settled in the constructor, so
 * the describing methods read them without the lock. The format helpers serve the creator of a
 * surface, which has to settle on a supported format before constructing one.
 */
#include "DrawSurface.h"

#include <cstring>

#include "plat/Display.h"

namespace ddraw_impl {

bool SupportedFormat(const DDPIXELFORMAT& pf) {
    // The alpha flag is masked off before the comparison, so a palette or four-character-code flag
    // fails here whatever the masks say.
    if (pf.dwSize != sizeof(DDPIXELFORMAT) || (pf.dwFlags & ~DDPF_ALPHAPIXELS) != DDPF_RGB)
        return false;
    const DWORD r = pf.dwRBitMask, g = pf.dwGBitMask, b = pf.dwBBitMask;
    switch (pf.dwRGBBitCount) {
    case 16:
        return !(pf.dwFlags & DDPF_ALPHAPIXELS) &&
               ((r == 0xF800 && g == 0x07E0 && b == 0x001F) || (r == 0x7C00 && g == 0x03E0 && b == 0x001F));
    case 24:
        return !(pf.dwFlags & DDPF_ALPHAPIXELS) && r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    case 32:
        // The alpha mask counts only when the alpha flag is set; without the flag its value is
        // ignored.
        return r == 0xFF0000 && g == 0xFF00 && b == 0xFF &&
               (!(pf.dwFlags & DDPF_ALPHAPIXELS) || pf.dwRGBAlphaBitMask == 0xFF000000);
    default:
        return false;
    }
}

DDPIXELFORMAT DisplayFormat() {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = DWORD(plat::display::ScreenDepth());
    switch (pf.dwRGBBitCount) {
    case 16: pf.dwRBitMask = 0xF800, pf.dwGBitMask = 0x07E0, pf.dwBBitMask = 0x001F; break;
    case 24:
    case 32: pf.dwRBitMask = 0xFF0000, pf.dwGBitMask = 0xFF00, pf.dwBBitMask = 0xFF; break;
    // The masks stay zero and the palette flag is added, so SupportedFormat refuses this format
    // and a surface cannot take it over from such a desktop.
    default: pf.dwFlags |= DDPF_PALETTEINDEXED8; break;
    }
    return pf;
}

DrawSurface::DrawSurface(DWORD width, DWORD height, const DDPIXELFORMAT& pf, HRESULT* phr)
    : CUnknown("Drawing surface", nullptr), m_width(width), m_height(height), m_format(pf) {
    // BITMAPINFO has room for only one colour entry, so this layout places the three masks
    // directly behind the header, where BI_BITFIELDS expects them.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = LONG(width);
    info.header.biHeight = -LONG(height);  // rows from the top, as a locked surface shows them
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(pf.dwRGBBitCount);
    // BI_RGB at 16 bits would mean 5-5-5, so 5-6-5 has to be spelled out by masks. At 24 and 32
    // bits BI_RGB already means 8-8-8 with blue first.
    info.header.biCompression = pf.dwRGBBitCount == 16 ? BI_BITFIELDS : BI_RGB;
    info.masks[0] = pf.dwRBitMask, info.masks[1] = pf.dwGBitMask, info.masks[2] = pf.dwBBitMask;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_bitmap || !bits) {
        *phr = DDERR_OUTOFMEMORY;
        return;
    }
    m_bits = static_cast<BYTE*>(bits);
    // Must match the DIB section's own row layout, which pads to four bytes: 7 pixels at 24 bits
    // are 168 bits, (168 + 31) / 32 = 6 words, 24 bytes.
    m_pitch = LONG((uint64_t(width) * pf.dwRGBBitCount + 31) / 32 * 4);
}

DrawSurface::~DrawSurface() {
    // A context still out is taken down first, because a bitmap cannot be deleted properly while
    // it is selected into one.
    if (m_dc) {
        SelectObject(m_dc, m_oldBitmap);
        DeleteDC(m_dc);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

STDMETHODIMP DrawSurface::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IDirectDrawSurface)
        return GetInterface(static_cast<IDirectDrawSurface*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Overwrites the whole structure, so the caller has to check dwSize beforehand. The pixel pointer
// stays null; Lock adds it afterwards.
void DrawSurface::Describe(DDSURFACEDESC* desc) const {
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = m_width;
    desc->dwHeight = m_height;
    desc->lPitch = m_pitch;
    desc->ddpfPixelFormat = m_format;
    desc->ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
}

STDMETHODIMP DrawSurface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    Describe(desc);
    return DD_OK;
}

STDMETHODIMP DrawSurface::GetPixelFormat(LPDDPIXELFORMAT pf) {
    if (!pf)
        return DDERR_INVALIDPARAMS;
    *pf = m_format;
    return DD_OK;
}

// The flags and the event are ignored: even with DDLOCK_WAIT a busy surface is answered at once
// instead of being waited for.
STDMETHODIMP DrawSurface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    RECT r{0, 0, LONG(m_width), LONG(m_height)};
    if (rect) {
        // Right and bottom are exclusive, so they may equal the width and height; empty and
        // inverted rectangles are refused.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > LONG(m_width) || rect->bottom > LONG(m_height))
            return DDERR_INVALIDRECT;
        r = *rect;
    }
    std::lock_guard g(m_lock);
    if (m_locked || m_dc)
        return DDERR_SURFACEBUSY;
    m_locked = true;
    // GDI may batch drawing calls, so they are flushed before the caller touches the memory
    // directly.
    GdiFlush();
    Describe(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // For left 3, top 2 on a 24-bit surface with pitch 24 the offset is 2 * 24 + 3 * 3 = 57 bytes.
    // The pitch reported stays that of the whole surface.
    desc->lpSurface = m_bits + ptrdiff_t(r.top) * m_pitch + ptrdiff_t(r.left) * ptrdiff_t(m_format.dwRGBBitCount / 8);
    return DD_OK;
}

STDMETHODIMP DrawSurface::Unlock(LPVOID) {
    std::lock_guard g(m_lock);
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    return DD_OK;
}

STDMETHODIMP DrawSurface::GetDC(HDC* dc) {
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    std::lock_guard g(m_lock);
    if (m_dc)
        return DDERR_DCALREADYCREATED;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    HDC made = CreateCompatibleDC(nullptr);
    if (!made)
        return DDERR_CANTCREATEDC;
    // The bitmap that came with the new context is kept, since it has to be selected back before
    // the context is deleted. m_dc is set only once this has worked, so a failure leaves the
    // surface free to lock.
    m_oldBitmap = SelectObject(made, m_bitmap);
    if (!m_oldBitmap) {
        DeleteDC(made);
        return DDERR_CANTCREATEDC;
    }
    m_dc = made;
    *dc = made;
    return DD_OK;
}

STDMETHODIMP DrawSurface::ReleaseDC(HDC dc) {
    std::lock_guard g(m_lock);
    if (!m_dc)
        return DDERR_NODC;
    // A foreign handle changes nothing; the real context stays out.
    if (dc != m_dc)
        return DDERR_INVALIDPARAMS;
    GdiFlush();
    SelectObject(m_dc, m_oldBitmap);
    DeleteDC(m_dc);
    m_dc = nullptr;
    m_oldBitmap = nullptr;
    return DD_OK;
}

}  // namespace ddraw_impl
