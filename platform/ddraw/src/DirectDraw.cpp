// The display object: one per DirectDrawCreate, sharing the desktop (normal cooperative level), a
// maker of off-screen surfaces.
#include <cstring>
#include <new>

#include "DrawSurface.h"
#include "plat/Display.h"

namespace ddraw_impl {
namespace {

// A surface gets no pointer back to the display object that made it, so it can outlive this
// object. The one state kept here is the cooperative level, which CreateSurface requires.
class DirectDraw final : public CUnknown, public IDirectDraw {
public:
    DECLARE_IUNKNOWN
    DirectDraw() : CUnknown("DirectDraw", nullptr) {}

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IDirectDraw)
            return GetInterface(static_cast<IDirectDraw*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP SetCooperativeLevel(HWND, DWORD flags) override {
        // The full-screen flags are tested first, so DDSCL_NORMAL combined with DDSCL_FULLSCREEN
        // is refused as well. A refused call leaves the earlier level in force.
        if (flags & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE))
            return DDERR_UNSUPPORTED;
        if (!(flags & DDSCL_NORMAL))
            return DDERR_INVALIDPARAMS;
        std::lock_guard g(m_lock);
        m_level = flags;
        return DD_OK;
    }

    STDMETHODIMP GetDisplayMode(LPDDSURFACEDESC desc) override {
        if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
            return DDERR_INVALIDPARAMS;
        std::memset(desc, 0, sizeof *desc);
        // The memset has just wiped the caller's size too, so it is put back.
        desc->dwSize = sizeof *desc;
        desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = DWORD(plat::display::ScreenWidth());
        desc->dwHeight = DWORD(plat::display::ScreenHeight());
        desc->ddpfPixelFormat = DisplayFormat();
        // Rows are padded to whole 32-bit words: 640 pixels at 32 bits give (20480 + 31) / 32 * 4
        // = 2560 bytes.
        desc->lPitch = LONG((uint64_t(desc->dwWidth) * desc->ddpfPixelFormat.dwRGBBitCount + 31) / 32 * 4);
        return DD_OK;
    }

    STDMETHODIMP CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
            return DDERR_INVALIDPARAMS;
        {
            // The lock covers the level check alone; the rest works on the arguments and locals.
            std::lock_guard g(m_lock);
            if (!m_level)
                return DDERR_NOCOOPERATIVELEVELSET;
        }
        if (desc->dwFlags & DDSD_CAPS) {
            const DWORD caps = desc->ddsCaps.dwCaps;
            if (caps & DDSCAPS_PRIMARYSURFACE)
                return DDERR_UNSUPPORTED;  // the desktop is drawn through windows
            if (caps & ~DWORD(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))
                return DDERR_INVALIDCAPS;
        }
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
            return DDERR_INVALIDPARAMS;
        // Sizes a picture can have, and a bound on the memory one surface takes.
        const DWORD w = desc->dwWidth, h = desc->dwHeight;
        // The product is taken in 64 bits and may reach 2^26 pixels: 16384 x 4096 just passes,
        // while 16384 x 16384 is 2^28 and is refused although each side is allowed.
        if (w == 0 || h == 0 || w > 16384 || h > 16384 || uint64_t(w) * h > (uint64_t(1) << 26))
            return DDERR_INVALIDPARAMS;
        const DDPIXELFORMAT pf = (desc->dwFlags & DDSD_PIXELFORMAT) ? desc->ddpfPixelFormat : DisplayFormat();
        if (!SupportedFormat(pf))
            return DDERR_INVALIDPIXELFORMAT;
        HRESULT hr = S_OK;
        // Two failures are possible: the object itself (a null pointer) or its pixels, which the
        // constructor reports through hr. It writes hr only on failure, so hr has to start as
        // S_OK.
        auto* surface = new (std::nothrow) DrawSurface(w, h, pf, &hr);
        if (!surface)
            return DDERR_OUTOFMEMORY;
        // This reference becomes the caller's on success. On failure, giving it back destroys the
        // surface.
        surface->NonDelegatingAddRef();
        if (FAILED(hr)) {
            surface->NonDelegatingRelease();
            return hr;
        }
        *out = surface;
        return DD_OK;
    }

private:
    std::mutex m_lock;
    // Zero means no level was set yet; a stored level contains DDSCL_NORMAL and so is never zero.
    DWORD m_level = 0;
};

}  // namespace
}  // namespace ddraw_impl

HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
    if (!lplpDD)
        return DDERR_INVALIDPARAMS;
    *lplpDD = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    if (lpGUID)
        return DDERR_INVALIDDIRECTDRAWGUID;  // only the desktop's display exists
    auto* dd = new (std::nothrow) ddraw_impl::DirectDraw;
    if (!dd)
        return DDERR_OUTOFMEMORY;
    // The caller owns this reference and ends it with Release.
    dd->NonDelegatingAddRef();
    *lplpDD = dd;
    return DD_OK;
}
