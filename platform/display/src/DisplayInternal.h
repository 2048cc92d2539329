// What the display's sources share: a locked view of pixel memory for the conversions, and the
// delivery of input to the installed sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <plat/Display.h>

namespace plat::display::detail {

// Pixel memory described well enough to convert it without the surface (the presenter converts a
// copy made under the screen's lock, outside the lock).
struct PixelView {
    const uint8_t* bits = nullptr;
    int width = 0, height = 0, bitsPerPixel = 32, stride = 0;
    bool bottomUp = false;
    const gdi::PaletteEntry* colors = nullptr;
    size_t colorCount = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;

    const uint8_t* Row(int y) const {
        return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride;
    }
};
PixelView ViewOf(const gdi::Surface& surface);
// Rows y..y+h of columns x..x+w as 0x00RRGGBB; the caller clips.
void ConvertView(const PixelView& view, int x, int y, int w, int h, uint32_t* destination,
                 size_t dstPitch);

// The real display's size becomes the screen's, unless Configure or $KAVLO_SCREEN chose one; answers
// whether it did.
bool AdoptDisplaySize(int width, int height);

// Calls fn with the installed sink, if any; SetInputSink waits for such calls to end.
void DeliverInput(const std::function<void(InputSink&)>& fn);

// Locks a surface that the caller only reads (the screen is drawn on by other threads).
inline std::recursive_mutex& LockOf(const gdi::Surface& surface) {
    return const_cast<gdi::Surface&>(surface).Lock();
}

}  // namespace plat::display::detail
