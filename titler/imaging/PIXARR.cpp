#include "imaging/PIXARR.h"

#include <algorithm>
#include <cstring>

#include "imaging/ABUF.h"
#include "imaging/FBUF.h"

IMPLEMENT_DYNCREATE(PIXARR, KNODE)
IMPLEMENT_KCLASS(PIXARR, "pixr")

PIXARR::PIXARR() : KNODE(KCLASS_RECORD(PIXARR)) {}

PIXARR::PIXARR(BOOL isColour, int width, int height, const RASTER& r)
    : KNODE(KCLASS_RECORD(PIXARR)), colour(isColour ? 1 : 0), origin_y(std::max(height, 0)), raster(r),
      m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_rows(static_cast<size_t>(m_height), -1) {}

PIXARR::PIXARR(const PIXARR& o)
    : KNODE(KCLASS_RECORD(PIXARR)), colour(o.colour), pass(o.pass), origin_x(o.origin_x), origin_y(o.origin_y),
      raster(o.raster), m_width(o.m_width), m_height(o.m_height), m_rows(o.m_rows), m_data(o.m_data),
      m_used(o.m_used) {}

KOBJ* PIXARR::Dup() const { return new PIXARR(*this); }

uint8_t* PIXARR::ReserveRow(int i) {
    if (i < 0 || i >= m_height)
        return nullptr;
    // The most a row can need: a literal count before every value, and the end code.
    const int64_t unit = colour ? 4 : 1;
    const int64_t room = (2 * static_cast<int64_t>(m_width) + 2) * unit;
    if (static_cast<int64_t>(m_data.size()) < m_used + room)
        m_data.resize(static_cast<size_t>(m_used + room));
    m_filling = i;
    m_rows[static_cast<size_t>(i)] = m_used;
    return m_data.data() + m_used;
}

void PIXARR::SetWritePosition(uint8_t* end) {
    if (m_filling < 0)
        return;
    const int64_t at = end - m_data.data();
    if (at >= m_used && at <= static_cast<int64_t>(m_data.size()))
        m_used = at;
    m_filling = -1;
}

void PIXARR::FinishRows() {
    m_data.resize(static_cast<size_t>(m_used));
    m_filling = -1;
}

namespace {

// Walks one row's code, bounded by the row's data; produces width values after skipping skip.
// Put(position, value, count) receives runs; the end code (or the end of the data) is a run of 0
// to the end of the row.
template <class Value, class Put>
void WalkRow(const uint8_t* code, const uint8_t* limit, int skip, int width, Put put) {
    const size_t unit = sizeof(Value);
    auto read = [&](Value& v) {
        if (code + unit > limit)
            return false;
        std::memcpy(&v, code, unit);
        code += unit;
        return true;
    };
    int produced = 0;
    while (produced < width) {
        Value raw = 0;
        if (!read(raw))
            break;
        const int64_t count = static_cast<std::make_signed_t<Value>>(raw);
        if (count == 0)
            break;
        const bool literal = count < 0;
        int64_t n = literal ? -count : count;
        Value value = 0;
        if (!literal && !read(value))
            break;
        while (n > 0 && produced < width) {
            if (literal && !read(value))
                return put(produced, Value(0), width - produced);
            int64_t take = literal ? 1 : n;
            if (skip > 0) {
                const int64_t skipped = std::min<int64_t>(take, skip);
                skip -= static_cast<int>(skipped);
                n -= skipped;
                if (literal || skipped == take)
                    continue;
                take -= skipped;
            }
            take = std::min<int64_t>(take, width - produced);
            put(produced, value, static_cast<int>(take));
            produced += static_cast<int>(take);
            n -= take;
        }
    }
    if (produced < width)
        put(produced, Value(0), width - produced);
}

}  // namespace

void PIXARR::BlitToFbuf(FBUF* fbuf, const RECT* rect, const POINT* offset) const {
    if (!fbuf || !fbuf->HasPixels() || !colour)
        return;
    RECT d = rect ? *rect : fbuf->Bounds();
    const POINT o = offset ? *offset : POINT{0, 0};
    RECT s{o.x, o.y, o.x + (d.right - d.left), o.y + (d.bottom - d.top)};
    ClipBlitRects(s, d, RECT{0, 0, m_width, m_height}, fbuf->Bounds());
    const uint8_t* end = m_data.data() + m_used;
    for (int i = 0; i < d.bottom - d.top; i++) {
        auto* dst = reinterpret_cast<uint32_t*>(fbuf->Pixel(d.left, d.top + i));
        const int64_t at = m_rows[static_cast<size_t>(s.top + i)];
        const uint8_t* code = at >= 0 ? m_data.data() + at : end;
        WalkRow<uint32_t>(code, end, s.left, d.right - d.left,
                          [dst](int pos, uint32_t v, int n) { std::fill(dst + pos, dst + pos + n, v); });
    }
}

void PIXARR::ExpandToAbuf(ABUF* abuf) const {
    if (!abuf || !abuf->HasPixels() || colour)
        return;
    const uint8_t* end = m_data.data() + m_used;
    const int rows = std::min(m_height, abuf->Height());
    // The padding of each row past the array's width is empty too.
    const int width = abuf->Width();
    for (int i = 0; i < rows; i++) {
        uint8_t* dst = abuf->Row(i);
        const int64_t at = m_rows[static_cast<size_t>(i)];
        const uint8_t* code = at >= 0 ? m_data.data() + at : end;
        // Pixel n lands on byte 4 (n / 4) + 3 - n mod 4; the buffer's width is a multiple of 4.
        WalkRow<uint8_t>(code, end, 0, width, [dst](int pos, uint8_t v, int n) {
            for (int k = pos; k < pos + n; k++)
                dst[4 * (k / 4) + 3 - k % 4] = v;
        });
    }
}
