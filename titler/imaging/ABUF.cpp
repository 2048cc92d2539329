/*
 * Keeps an 8-bit picture in one memory block and copies or fills rectangles of it. SetSize only
 * records the size; Allocate or AttachMemory must follow, and both write the bitmap header and
 * rebuild the row table. Copying and filling reach the pixels through that table, so row 0 is the
 * top row whatever the storage order, and they do nothing while the table is empty. The block is
 * released only if this object allocated it.
 */
#include "imaging/ABUF.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "lang/KRect.h"
#include "lang/KTemp.h"

IMPLEMENT_DYNCREATE(ABUF, KOBJ)
IMPLEMENT_KCLASS(ABUF, "abuf")

ABUF::ABUF() : KOBJ(KCLASS_RECORD(ABUF)) {}

ABUF::ABUF(int width, int height) : KOBJ(KCLASS_RECORD(ABUF)) {
    SetSize(width, height);
    Allocate();
}

// Sets the size but allocates nothing, so HasPixels stays false until Allocate or AttachMemory is
// called.
ABUF::ABUF(const KCLASS_REC* kclass, int width, int height) : KOBJ(kclass) { SetSize(width, height); }

ABUF::ABUF(const PIXARR& pixels) : KOBJ(KCLASS_RECORD(ABUF)) {
    SetSize(pixels.Width(), pixels.Height());
    Allocate();
    pixels.ExpandToAbuf(this);
}

ABUF::~ABUF() { FreeMemory(); }

// Both ways of getting memory call this first, so a repeated call does not leak the earlier block.
// An attached block is merely forgotten.
void ABUF::FreeMemory() {
    if (m_ownsBlock)
        temp_free(m_block);
    m_block = nullptr;
    m_ownsBlock = false;
    m_header = nullptr;
    m_pixels = nullptr;
    m_rows.clear();
}

void ABUF::SetSize(int width, int height) {
    // The upper limit keeps the + 3 in the rounding from overflowing. A width of 5 becomes 8, and
    // 8 stays 8.
    width = std::clamp(width, 0, INT_MAX - 3);
    m_width = (width + 3) / 4 * 4;
    m_height = std::max(height, 0);
    m_bounds = RECT{0, 0, m_width, m_height};
}

void ABUF::Allocate(BOOL zeroed) {
    FreeMemory();
    if (m_width == 0 || m_height == 0)
        return;
    // Worked out in 64 bits so that a huge picture is caught by the test below instead of
    // wrapping. The 44 bytes are the header and its gap: 8 by 2 pixels need 60.
    int64_t size = static_cast<int64_t>(m_width) * m_height + 44;
    if (size > INT_MAX - 16)
        return;
    void* block = temp_alloc(static_cast<int>(size), TEMP_REPORT | (zeroed ? TEMP_ZERO : 0), ktag("abuf"));
    if (!block)
        return;
    AttachMemory(block);
    // Has to come after AttachMemory, which clears the flag through FreeMemory.
    m_ownsBlock = true;
}

void ABUF::AttachMemory(void* block) {
    FreeMemory();
    if (!block)
        return;
    m_block = static_cast<uint8_t*>(block);
    m_header = reinterpret_cast<BITMAPINFOHEADER*>(m_block);
    // Clears the 4 unused bytes too, although biSize counts only the 40 of the header.
    std::memset(m_header, 0, 44);
    m_header->biSize = 40;
    m_header->biWidth = m_width;
    m_header->biHeight = m_height;
    m_header->biPlanes = 1;
    m_header->biBitCount = 8;
    m_header->biCompression = 0;
    m_header->biSizeImage = static_cast<DWORD>(m_width) * static_cast<DWORD>(m_height);
    BuildRows(m_block + 44, TRUE);
}

void ABUF::BuildRows(uint8_t* pixels, BOOL bottomUp) {
    m_pixels = pixels;
    // With three bottom-up rows, row 0 points two widths into the pixels and row 2 at their start.
    m_rows.assign(static_cast<size_t>(m_height), nullptr);
    for (int r = 0; r < m_height; r++)
        m_rows[static_cast<size_t>(r)] =
            pixels + static_cast<size_t>(m_width) * static_cast<size_t>(bottomUp ? m_height - 1 - r : r);
}

BOOL ABUF::Pair(const ABUF* source, const RECT* rect, const POINT* point, RECT& src, RECT& dst) const {
    if (!source || !HasPixels() || !source->HasPixels())
        return FALSE;
    dst = rect ? *rect : m_bounds;
    POINT p = point ? *point : POINT{0, 0};
    src = RECT{p.x, p.y, p.x + (dst.right - dst.left), p.y + (dst.bottom - dst.top)};
    ClipBlitRects(src, dst, source->m_bounds, m_bounds);
    // Only the width is tested; with no height left the callers' row loops simply do not run.
    return dst.right > dst.left;
}

void ABUF::CopyFrom(const ABUF* source, const RECT* rect, const POINT* point) {
    RECT s, d;
    if (!Pair(source, rect, point, s, d))
        return;
    for (int i = 0; i < d.bottom - d.top; i++)
        std::memmove(Row(d.top + i) + d.left, source->Row(s.top + i) + s.left,
                     static_cast<size_t>(d.right - d.left));
}

void ABUF::CopyReversed(const ABUF* source, const RECT* rect, const POINT* point) {
    RECT s, d;
    if (!Pair(source, rect, point, s, d))
        return;
    const int w = d.right - d.left;
    for (int i = 0; i < d.bottom - d.top; i++) {
        const uint8_t* from = source->Row(s.top + i) + s.left;
        uint8_t* to = Row(d.top + i) + d.left;
        int k = 0;
        // Groups are counted from the left edge of the clipped span. With w = 6, bytes 0 to 3 land
        // in places 3 to 0, and bytes 4 and 5 keep their places.
        for (; k + 4 <= w; k += 4)
            for (int j = 0; j < 4; j++)
                to[k + 3 - j] = from[k + j];
        for (; k < w; k++)
            to[k] = from[k];
    }
}

void ABUF::Fill(int value, const RECT* rect) {
    RECT a = rect ? *rect : m_bounds;
    if (!HasPixels() || !rect_intersect(a, m_bounds))
        return;
    for (int y = a.top; y < a.bottom; y++)
        std::memset(Row(y) + a.left, value & 0xFF, static_cast<size_t>(a.right - a.left));
}

void ABUF::FillMargins(int value, const RECT& rect, const RECT& clipped) {
    if (IsRectEmpty(&clipped)) {
        Fill(value, &rect);
        return;
    }
    // The upper and lower strips take the full width and the side strips only the height of the
    // clipped part, so the corners are not filled twice.
    const RECT above{rect.left, rect.top, rect.right, clipped.top};
    const RECT below{rect.left, clipped.bottom, rect.right, rect.bottom};
    const RECT left{rect.left, clipped.top, clipped.left, clipped.bottom};
    const RECT right{clipped.right, clipped.top, rect.right, clipped.bottom};
    for (const RECT* r : {&above, &below, &left, &right})
        Fill(value, r);
}

// The copy gets a block of its own even when this picture uses attached memory. The caller owns
// the result.
KOBJ* ABUF::Dup() const {
    auto* copy = new ABUF(m_width, m_height);
    copy->CopyFrom(this);
    return copy;
}
