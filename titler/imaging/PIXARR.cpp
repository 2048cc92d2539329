/*
 * Creates, fills, saves and loads a picture's run-length coded rows, and copies them out to frame
 * and alpha buffers. The rows share one byte store, m_data, which the table m_rows points into by
 * offset, with -1 for a row without code, and data_bytes marks where the code ends. A row is
 * filled by ReserveRow followed by SetWritePosition, and FinishRows closes the fill. The buffer
 * writers look a row up with CodeOf and pass it to WalkRow with DataEnd as the limit. Serialize
 * checks a stored picture in local variables and only then moves it into the members.
 */
#include "imaging/PIXARR.h"

#include <algorithm>
#include <cstring>

#include "imaging/ABUF.h"
#include "imaging/FBUF.h"
#include "imaging/PixarrCode.h"
#include "imaging/RGBA.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/KStrings.h"

IMPLEMENT_SERIAL(PIXARR, KNODE, 1)
IMPLEMENT_KCLASS(PIXARR, "pixr")

PIXARR::PIXARR() : KNODE(KCLASS_RECORD(PIXARR)) {}

// Negative sizes become 0. m_rows takes its length from m_height, which works because the header
// declares m_height before it; swapping the two declarations would read an unset height.
PIXARR::PIXARR(BOOL isColour, int width, int height, const RASTER& r)
    : KNODE(KCLASS_RECORD(PIXARR)), colour(isColour ? 1 : 0), origin_y(std::max(height, 0)), raster(r),
      m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_rows(static_cast<size_t>(m_height), -1) {}

// m_filling is left out, so a copy made in the middle of a fill starts with no row open.
PIXARR::PIXARR(const PIXARR& o)
    : KNODE(KCLASS_RECORD(PIXARR)), colour(o.colour), pass(o.pass), origin_x(o.origin_x), origin_y(o.origin_y),
      raster(o.raster), m_width(o.m_width), m_height(o.m_height), m_rows(o.m_rows), m_data(o.m_data),
      data_bytes(o.data_bytes) {}

// colour is set to 1 before the body runs because EncodeFromFbuf returns at once for a coverage
// array. Without a frame buffer the area stays empty and the array is 0 by 0.
PIXARR::PIXARR(FBUF* fbuf, const RASTER* r, const RECT* rect) : KNODE(KCLASS_RECORD(PIXARR)), colour(1) {
    RECT area{0, 0, 0, 0};
    if (fbuf) {
        area = fbuf->Bounds();
        if (rect && !IntersectRect(&area, &area, rect))
            area = RECT{0, 0, 0, 0};
    }
    m_width = std::max<int>(0, area.right - area.left);
    m_height = std::max<int>(0, area.bottom - area.top);
    origin_y = m_height;
    if (r) {
        raster = *r;
    } else {
        raster.SetSize(m_width, m_height, RASTER::Current().aspect);
    }
    m_rows.assign(static_cast<size_t>(m_height), -1);
    if (fbuf && m_height > 0)
        EncodeFromFbuf(fbuf, &area);
}

KOBJ* PIXARR::Dup() const { return new PIXARR(*this); }

void PIXARR::Reinit(BOOL isColour, int width, int height, POINT origin, const RASTER& r) {
    colour = isColour ? 1 : 0;
    pass = 0;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    origin_x = origin.x;
    origin_y = origin.y;
    raster = r;
    ResetRowTable();
}

void PIXARR::ResetRowTable() {
    m_rows.assign(static_cast<size_t>(m_height), -1);
    m_data.clear();
    data_bytes = 0;
    m_filling = -1;
}

// Gives null for a row outside the table as well as for one marked -1, so a loaded picture whose
// table is empty needs no special case. The pointer holds only until m_data next moves.
const uint8_t* PIXARR::CodeOf(int row) const {
    const int64_t at = row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[static_cast<size_t>(row)] : -1;
    return at >= 0 ? m_data.data() + at : nullptr;
}

const uint8_t* PIXARR::RowCode(int i, size_t* bytes) const {
    const uint8_t* code = CodeOf(i);
    if (bytes)
        *bytes = code ? static_cast<size_t>(DataEnd() - code) : 0;
    return code;
}

void PIXARR::ClampToAlpha() {
    if (!colour)
        return;
    for (size_t i = 0; i < m_rows.size(); i++) {
        int64_t at = m_rows[i];
        if (at < 0)
            continue;
        int produced = 0;
        for (;;) {
            int32_t count;
            if (at + 4 > data_bytes)
                break;
            std::memcpy(&count, &m_data[static_cast<size_t>(at)], 4);
            at += 4;
            if (count == 0 || produced >= m_width)
                break;
            // A repeat holds a single stored pixel and a literal run holds one for each position:
            // count 5 clamps one pixel, count -3 clamps three. Widening before the sign change
            // keeps the smallest 32-bit count from overflowing.
            const int64_t n = count > 0 ? 1 : -static_cast<int64_t>(count);
            for (int64_t k = 0; k < n && at + 4 <= data_bytes; k++, at += 4) {
                RGBA px;
                std::memcpy(&px, &m_data[static_cast<size_t>(at)], 4);
                px.ClampToAlpha();
                std::memcpy(&m_data[static_cast<size_t>(at)], &px, 4);
            }
            produced += static_cast<int>(count > 0 ? count : -static_cast<int64_t>(count));
        }
    }
}

namespace {

constexpr int64_t kLoadBlock = 4194304;

// Whether a stored row's code keeps to the row: counts that add up to at most the width, every
// value inside the bytes, and the end code before limit.
bool RowCodeFits(const uint8_t* code, const uint8_t* limit, int unit, int width) {
    int64_t produced = 0;
    for (;;) {
        // Two units must be left at each step, because a count has at least one value after it and
        // the end code is itself a pair.
        if (code + 2 * unit > limit)
            return false;
        int64_t count;
        if (unit == 1) {
            count = static_cast<int8_t>(code[0]);
        } else {
            int32_t c;
            std::memcpy(&c, code, 4);
            count = c;
        }
        code += unit;
        if (count == 0)
            return true;
        const int64_t n = count > 0 ? count : -count;
        const int64_t values = count > 0 ? 1 : n;
        if (unit == 4 && n > 127)
            return false;
        // With width 10 and one-byte units, 4 v -3 a b c 0 0 gives 4, then 7, and ends with the
        // last three positions empty.
        produced += n;
        if (produced > width || values * unit > limit - code)
            return false;
        code += values * unit;
    }
}

}  // namespace

void PIXARR::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    KNODE::Serialize(ar);
    if (ar.IsStoring()) {
        // Rows are stored only when each one has been written; a partly filled array is saved with
        // both sizes 0 and loads as an array of empty rows.
        bool complete = data_bytes > 0 && m_rows.size() == static_cast<size_t>(m_height);
        for (int64_t at : m_rows)
            complete = complete && at >= 0;
        const int32_t rowBytes = complete && m_height > 0 ? 4 * m_height : 0;
        const int32_t dataBytes = rowBytes ? static_cast<int32_t>(data_bytes) : 0;
        ar << static_cast<BYTE>(colour) << static_cast<BYTE>(pass) << static_cast<int32_t>(m_width)
           << static_cast<int32_t>(m_height) << static_cast<int32_t>(origin_x) << static_cast<int32_t>(origin_y);
        ar << static_cast<int32_t>(raster.Width()) << static_cast<int32_t>(raster.Height()) << raster.aspect;
        ar << rowBytes << dataBytes;
        if (rowBytes)
            for (int64_t at : m_rows)
                ar << static_cast<int32_t>(at);
        if (dataBytes)
            ar.Write(m_data.data(), static_cast<UINT>(dataBytes));
        return;
    }
    BYTE c = 0, ps = 0;
    int32_t width = 0, height = 0, ox = 0, oy = 0, rw = 0, rh = 0, rowBytes = 0, dataBytes = 0;
    double aspect = 0;
    ar >> c >> ps >> width >> height >> ox >> oy >> rw >> rh >> aspect >> rowBytes >> dataBytes;
    if (width < 0 || height < 0 || dataBytes < 0)
        KOBJ::ReportBadInput(this);
    // Compared in 64 bits so that a large height cannot wrap; a height of 100 calls for exactly
    // 400 bytes. A negative rowBytes fails too, as it never equals 4 times a height of 0 or more.
    if (rowBytes != 0 && (dataBytes == 0 || static_cast<int64_t>(rowBytes) != 4 * static_cast<int64_t>(height)))
        KOBJ::ReportBadInput(this);
    if (dataBytes != 0 && rowBytes == 0)
        KOBJ::ReportBadInput(this);
    // The row table and the data must be in the file before anything is allocated for them.
    ar.EnsureRemaining(static_cast<ULONGLONG>(rowBytes) + static_cast<ULONGLONG>(dataBytes));
    std::vector<int64_t> offsets;
    if (rowBytes) {
        // Read one by one, so that a height the file does not hold allocates nothing large.
        offsets.reserve(static_cast<size_t>(std::min<int32_t>(height, 65536)));
        for (int32_t i = 0; i < height; i++) {
            int32_t o = 0;
            if (ar.Read(&o, 4) != 4)
                KOBJ::ReportBadInput(this);
            // The first offset must be 0 and each later one greater than the last, because the
            // code below takes the distance to the next offset as a row's size. Rows that were
            // filled out of order would therefore be refused when loaded.
            if (i == 0 ? o != 0 : (o <= offsets.back() || o >= dataBytes))
                KOBJ::ReportBadInput(this);
            offsets.push_back(o);
        }
    }
    std::vector<uint8_t> data;
    // The data in blocks of at most 4 MB, each read before the next is allocated.
    for (int32_t s = 0; s < height && static_cast<int64_t>(data.size()) < dataBytes;) {
        int32_t e = s + 1;
        // e stops at the first row that starts more than a block after row s, and is then stepped
        // back. Offsets 0, 3000000, 4000000 and 6000000 with 7000000 bytes in all give rows 0 and
        // 1 (4000000 bytes), then rows 2 and 3 (3000000 bytes).
        while (e < height && offsets[static_cast<size_t>(e)] - offsets[static_cast<size_t>(s)] <= kLoadBlock)
            e++;
        if (e < height)
            e--;
        else if (dataBytes - offsets[static_cast<size_t>(s)] > kLoadBlock && e != s + 1)
            e--;
        if (e == s) {
            debug_printf("Long line %d in pixarr\n", s);
            e = s + 1;
        }
        const int64_t end = e == height ? dataBytes : offsets[static_cast<size_t>(e)];
        const int64_t size = end - offsets[static_cast<size_t>(s)];
        // Read a piece at a time, so that a size the file only states costs no more than a piece.
        for (int64_t left = size; left > 0;) {
            const int64_t piece = std::min(left, kLoadBlock);
            const size_t at = data.size();
            data.resize(at + static_cast<size_t>(piece));
            if (ar.Read(data.data() + at, static_cast<UINT>(piece)) != static_cast<UINT>(piece))
                KOBJ::ReportBadInput(this);
            left -= piece;
        }
        s = e;
    }
    const int unit = c ? 4 : 1;
    for (int32_t i = 0; rowBytes && i < height; i++) {
        const uint8_t* code = data.data() + offsets[static_cast<size_t>(i)];
        // A row may use bytes only up to the start of the next one, so no row's code can run on
        // into its neighbour.
        const uint8_t* limit = data.data() + (i + 1 < height ? offsets[static_cast<size_t>(i) + 1] : dataBytes);
        if (!RowCodeFits(code, limit, unit, width))
            KOBJ::ReportBadInput(this);
    }
    colour = c ? 1 : 0;
    pass = ps;
    m_width = width;
    m_height = height;
    origin_x = ox;
    origin_y = oy;
    raster.rect = RECT{0, 0, rw, rh};
    raster.aspect = aspect;
    // Without stored rows the table stays empty (every row reads as empty), so that a height the
    // file merely states allocates nothing.
    m_rows = std::move(offsets);
    m_data = std::move(data);
    data_bytes = static_cast<int64_t>(m_data.size());
    m_filling = -1;
}

uint8_t* PIXARR::ReserveRow(int i) {
    if (i < 0 || i >= m_height)
        return nullptr;
    if (m_rows.size() != static_cast<size_t>(m_height))
        m_rows.resize(static_cast<size_t>(m_height), -1);
    // The most a row can need: a literal count before every value, and the end code.
    const int64_t unit = colour ? 4 : 1;
    // A colour row 3 wide gets (2 * 3 + 2) * 4 = 32 bytes.
    const int64_t room = (2 * static_cast<int64_t>(m_width) + 2) * unit;
    if (static_cast<int64_t>(m_data.size()) < data_bytes + room)
        m_data.resize(static_cast<size_t>(data_bytes + room));
    m_filling = i;
    // data_bytes moves on only in SetWritePosition, so that must be called before the next
    // ReserveRow, or both rows would start at the same offset. The resize above may also move the
    // store and make earlier pointers stale.
    m_rows[static_cast<size_t>(i)] = data_bytes;
    return m_data.data() + data_bytes;
}

void PIXARR::SetWritePosition(uint8_t* end) {
    if (m_filling < 0)
        return;
    const int64_t at = end - m_data.data();
    if (at >= data_bytes && at <= static_cast<int64_t>(m_data.size()))
        data_bytes = at;
    m_filling = -1;
}

void PIXARR::FinishRows() {
    // Cuts off the unused room of the last ReserveRow; pointers into the store may be stale
    // afterwards.
    TrimStorage(m_height);
    m_filling = -1;
}

void PIXARR::TrimStorage(int) {
    // Rows are held as offsets into the storage, so a moved block needs no row to follow it.
    m_data.resize(static_cast<size_t>(data_bytes));
    if (m_data.capacity() - m_data.size() > 256)
        m_data.shrink_to_fit();
}


void PIXARR::BlitToFbuf(FBUF* fbuf, const RECT* rect, const POINT* offset) const {
    if (!fbuf || !fbuf->HasPixels() || !colour)
        return;
    RECT d = rect ? *rect : fbuf->Bounds();
    const POINT o = offset ? *offset : POINT{0, 0};
    RECT s{o.x, o.y, o.x + (d.right - d.left), o.y + (d.bottom - d.top)};
    ClipBlitRects(s, d, RECT{0, 0, m_width, m_height}, fbuf->Bounds());
    for (int i = 0; i < d.bottom - d.top; i++) {
        auto* dst = reinterpret_cast<uint32_t*>(fbuf->Pixel(d.left, d.top + i));
        WalkRow<uint32_t>(CodeOf(s.top + i), DataEnd(), s.left, d.right - d.left,
                          [dst](int pos, uint32_t v, int n, bool, bool) { std::fill(dst + pos, dst + pos + n, v); });
    }
}

void PIXARR::ExpandToAbuf(ABUF* abuf) const {
    if (!abuf || !abuf->HasPixels() || colour)
        return;
    const int rows = std::min(m_height, abuf->Height());
    // The padding of each row past the array's width is empty too.
    const int width = abuf->Width();
    for (int i = 0; i < rows; i++) {
        uint8_t* dst = abuf->Row(i);
        // Pixel n lands on byte 4 (n / 4) + 3 - n mod 4; the buffer's width is a multiple of 4.
        WalkRow<uint8_t>(CodeOf(i), DataEnd(), 0, width, [dst](int pos, uint8_t v, int n, bool, bool) {
            // Pixels 0 to 3 go to bytes 3, 2, 1 and 0, and pixel 5 to byte 4 + 3 - 1 = 6.
            for (int k = pos; k < pos + n; k++)
                dst[4 * (k / 4) + 3 - k % 4] = v;
        });
    }
}
