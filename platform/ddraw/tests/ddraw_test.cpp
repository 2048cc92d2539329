// Drawing surfaces: the display object, its cooperative level, off-screen surfaces in the formats a
// media stream decodes into, and the device context over a surface's pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "ddraw.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"

namespace {

DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD flags = DDPF_RGB) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = flags;
    pf.dwRGBBitCount = bits;
    pf.dwRBitMask = r, pf.dwGBitMask = g, pf.dwBBitMask = b;
    return pf;
}

// Without a format DDSD_PIXELFORMAT stays clear, which makes CreateSurface fall back to the
// display's format.
DDSURFACEDESC Desc(DWORD w, DWORD h, const DDPIXELFORMAT* pf = nullptr) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (pf ? DDSD_PIXELFORMAT : 0);
    d.dwWidth = w, d.dwHeight = h;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (pf)
        d.ddpfPixelFormat = *pf;
    return d;
}

class DrawingSurfaces : public ::testing::Test {
protected:
    // Fixes the desktop's mode so that the expected sizes and formats are known. The cooperative
    // level is left unset, so each test sets it before making a surface.
    void SetUp() override {
        plat::display::Configure(640, 480, 32);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and dd may then be null.
        if (dd)
            dd->Release();
    }
    // The caller owns the surface returned. A failure is only recorded here and gives null, so
    // callers assert on the pointer before using it.
    IDirectDrawSurface* Make(DWORD w, DWORD h, const DDPIXELFORMAT* pf) {
        DDSURFACEDESC d = Desc(w, h, pf);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }
    kavlo::test::TempRoot root_;
    IDirectDraw* dd = nullptr;
};

TEST_F(DrawingSurfaces, TheDesktopsDisplayOnlyAndNoSurfaceBeforeTheCooperativeLevel) {
    // Any non-null GUID is refused, even this familiar one, because only null names the desktop's
    // display.
    GUID other = IID_IDirectDraw;
    IDirectDraw* second = nullptr;
    EXPECT_EQ(DirectDrawCreate(&other, &second, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(DirectDrawCreate(nullptr, &second, dd), CLASS_E_NOAGGREGATION);

    DDPIXELFORMAT rgb24 = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
    DDSURFACEDESC d = Desc(8, 8, &rgb24);
    IDirectDrawSurface* s = nullptr;
    // The same description is refused here and accepted further down, so the missing level is the
    // only reason for this failure.
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_UNSUPPORTED);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, 0), DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    s->Release();

    DDSURFACEDESC mode{};
    mode.dwSize = sizeof mode;
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.dwHeight, 480u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
}

TEST_F(DrawingSurfaces, DescriptionsThatMakeNoSurface) {
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    // Depth and flags are those of a supported format and only the red and blue masks are swapped,
    // which shows that the masks themselves are compared.
    const DDPIXELFORMAT bgr = Rgb(24, 0xFF, 0xFF00, 0xFF0000);
    const DDPIXELFORMAT eight = Rgb(8, 0, 0, 0, DDPF_RGB | DDPF_PALETTEINDEXED8);
    // The flags alone rule this one out, before its depth of 16 or its masks are looked at.
    const DDPIXELFORMAT yuv = Rgb(16, 0, 0, 0, DDPF_FOURCC);
    const DDPIXELFORMAT twelve = Rgb(12, 0xF00, 0xF0, 0xF);
    const DDPIXELFORMAT rgb24 = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
    // The last two sizes meet different limits: 16384 x 16384 has allowed sides but too many
    // pixels (2^28 against 2^26), while 70000 x 1 has few pixels but too long a side.
    struct Case {
        const char* what;
        DDSURFACEDESC desc;
        HRESULT expected;
    } cases[] = {
        {"blue mask high", Desc(8, 8, &bgr), DDERR_INVALIDPIXELFORMAT},
        {"palette", Desc(8, 8, &eight), DDERR_INVALIDPIXELFORMAT},
        {"four-character code", Desc(8, 8, &yuv), DDERR_INVALIDPIXELFORMAT},
        {"12 bits", Desc(8, 8, &twelve), DDERR_INVALIDPIXELFORMAT},
        {"no width", Desc(0, 8, &rgb24), DDERR_INVALIDPARAMS},
        {"huge", Desc(16384, 16384, &rgb24), DDERR_INVALIDPARAMS},
        {"wider than any picture", Desc(70000, 1, &rgb24), DDERR_INVALIDPARAMS},
    };
    // A refused call must also leave the output pointer null, so both are checked for each
    // description.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&c.desc, &s, nullptr), c.expected);
        EXPECT_EQ(s, nullptr);
    }
    DDSURFACEDESC primary = Desc(8, 8, &rgb24);
    // Desc has already set DDSD_CAPS, without which CreateSurface would not look at the caps at
    // all.
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&primary, &s, nullptr), DDERR_UNSUPPORTED);
    DDSURFACEDESC sizeless = Desc(8, 8, &rgb24);
    sizeless.dwSize = 0;
    EXPECT_EQ(dd->CreateSurface(&sizeless, &s, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DrawingSurfaces, WithoutAFormatASurfaceTakesTheDisplays) {
    // The display object was made while the desktop had 32 bits; the format is asked for at each
    // CreateSurface, so the new depth applies.
    ASSERT_TRUE(plat::display::Configure(640, 480, 16));
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* s = Make(5, 3, nullptr);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xF800u);
    // 5 pixels at 16 bits are 80 bits, (80 + 31) / 32 = 3 words, 12 bytes.
    EXPECT_EQ(d.lPitch, 12);
    s->Release();

    // An 8-bit desktop would need palettes, which surfaces do not have.
    ASSERT_TRUE(plat::display::Configure(640, 480, 8));
    DDSURFACEDESC none = Desc(5, 3);
    IDirectDrawSurface* t = nullptr;
    EXPECT_EQ(dd->CreateSurface(&none, &t, nullptr), DDERR_INVALIDPIXELFORMAT);
}

// The device context draws on the very pixels a lock shows, rows from the top, blue byte first.
TEST_F(DrawingSurfaces, TheDeviceContextAndTheLockShareTheSurfacesPixels) {
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    const DDPIXELFORMAT rgb24 = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
    IDirectDrawSurface* s = Make(7, 4, &rgb24);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 7u);
    EXPECT_EQ(d.dwHeight, 4u);
    EXPECT_EQ(d.lPitch, 24);  // 21 bytes padded to four
    EXPECT_EQ(d.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN, DWORD(DDSCAPS_OFFSCREENPLAIN));

    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    HDC again = nullptr;
    EXPECT_EQ(s->GetDC(&again), DDERR_DCALREADYCREATED);
    DDSURFACEDESC locked{};
    // The size has to be set before the first Lock. A successful Lock writes it again, so the same
    // structure serves for the later locks.
    locked.dwSize = sizeof locked;
    EXPECT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    // FillRect leaves out the right and bottom edges, so this covers exactly the first row of the
    // 7 x 4 surface.
    RECT top{0, 0, 7, 1};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &top, red);
    // The brush was passed to FillRect and never selected into the context, so it can go right
    // away.
    DeleteObject(red);
    SetPixel(dc, 2, 3, RGB(1, 2, 3));
    // A handle that does not match must leave the context out, or the proper release on the next
    // line would fail.
    EXPECT_EQ(s->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);

    ASSERT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    const auto* p = static_cast<const BYTE*>(locked.lpSurface);
    EXPECT_EQ(locked.lPitch, 24);
    // Pure red is stored as 0, 0, 255, since the blue byte comes first.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
    // The pixel at x 2, y 3 lies 3 * 24 + 2 * 3 = 78 bytes in. SetPixel gave it red 1, green 2,
    // blue 3, which reads back from memory as 3, 2, 1.
    const BYTE* pixel = p + 3 * locked.lPitch + 2 * 3;
    EXPECT_EQ(pixel[0], 3);
    EXPECT_EQ(pixel[1], 2);
    EXPECT_EQ(pixel[2], 1);
    // The last pixel of the third row, at 2 * 24 + 6 * 3 = 66 bytes; the three bytes after it are
    // row padding.
    BYTE* written = static_cast<BYTE*>(locked.lpSurface) + 2 * locked.lPitch + 6 * 3;
    written[0] = 0x30, written[1] = 0x20, written[2] = 0x10;
    HDC busy = nullptr;
    EXPECT_EQ(s->GetDC(&busy), DDERR_SURFACEBUSY);
    // The refusal comes before the description is filled in, so locked still holds the values of
    // the lock in force.
    EXPECT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // The other direction: bytes written through the lock as 0x30, 0x20, 0x10 come back as blue,
    // green and red.
    EXPECT_EQ(GetPixel(dc, 6, 2), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(255, 0, 0));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);

    // A rectangle's lock starts at its corner; one outside the surface is refused.
    RECT inner{3, 2, 5, 4};
    ASSERT_EQ(s->Lock(&inner, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // The DIB section stays at one address for the surface's life, so p from the earlier lock
    // still serves as the base: 2 * 24 + 3 * 3 = 57 bytes in.
    EXPECT_EQ(static_cast<const BYTE*>(locked.lpSurface), p + 2 * 24 + 3 * 3);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    // Only the right edge is wrong here, 8 on a surface 7 pixels wide.
    RECT outside{3, 2, 8, 4};
    EXPECT_EQ(s->Lock(&outside, &locked, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    s->Release();
}

// A surface let go with its device context still out frees both.
TEST_F(DrawingSurfaces, ReleasingASurfaceWithItsContextOut) {
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    const DDPIXELFORMAT rgb32 = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
    IDirectDrawSurface* s = Make(3, 3, &rgb32);
    ASSERT_NE(s, nullptr);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // A count of zero shows that the context handed out holds no reference of its own. The
    // destructor deletes it, so dc must not be used after this.
    EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
