// An off-screen surface in system memory: its pixels are a top-down DIB section of the drawing
// layer, so a device context can draw on them while no lock is held.
#pragma once
#include <mutex>

#include "combase.h"
#include "ddraw.h"

namespace ddraw_impl {

// RGB formats a surface can hold: 16 bits (5-6-5 or 5-5-5), 24 and 32 bits (8-8-8).
bool SupportedFormat(const DDPIXELFORMAT& pf);
// The desktop's pixel format (palette-indexed below 16 bits).
DDPIXELFORMAT DisplayFormat();

class DrawSurface final : public CUnknown, public IDirectDrawSurface {
public:
    DECLARE_IUNKNOWN
    // A surface of a supported format and a size the caller checked; *phr fails when the pixels
    // could not be had.
    DrawSurface(DWORD width, DWORD height, const DDPIXELFORMAT& pf, HRESULT* phr);
    ~DrawSurface() override;
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    STDMETHODIMP GetPixelFormat(LPDDPIXELFORMAT pf) override;
    STDMETHODIMP Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    STDMETHODIMP Unlock(LPVOID rect) override;
    STDMETHODIMP GetDC(HDC* dc) override;
    STDMETHODIMP ReleaseDC(HDC dc) override;
    STDMETHODIMP IsLost() override { return DD_OK; }
    STDMETHODIMP Restore() override { return DD_OK; }

private:
    void Describe(DDSURFACEDESC* desc) const;

    const DWORD m_width, m_height;
    const DDPIXELFORMAT m_format;
    LONG m_pitch = 0;
    HBITMAP m_bitmap = nullptr;
    BYTE* m_bits = nullptr;
    std::mutex m_lock;  // the lock and DC state below
    bool m_locked = false;
    HDC m_dc = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
};

}  // namespace ddraw_impl
