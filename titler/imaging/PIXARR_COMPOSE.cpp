// Putting pixel arrays into frame and alpha buffers, and coding a frame buffer into one. Rows are
// decoded in place, runs of full alpha written as fills and runs that change nothing skipped.
#include <algorithm>
#include <cstring>

#include "app/PREFERENCE.h"
#include "imaging/ABUF.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "imaging/PixarrCode.h"
#include "lang/KStrings.h"

namespace {

// The blends below can land outside a byte; clamping makes 256 into 255 instead of wrapping to 0.
inline uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

struct Px {
    int b, g, r, a;
};
inline Px Unpack(uint32_t v) {
    return Px{static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
              static_cast<int>(v >> 24)};
}
inline uint32_t Pack(const Px& p) {
    return static_cast<uint32_t>(Byte(p.b)) | static_cast<uint32_t>(Byte(p.g)) << 8 |
           static_cast<uint32_t>(Byte(p.r)) << 16 | static_cast<uint32_t>(Byte(p.a)) << 24;
}

// The source s with alpha m (its own alpha byte) over the destination pixel.
[[gnu::always_inline]] inline void Blend(uint8_t* dst, const Px& s, bool shaped) {
    uint32_t dv;
    std::memcpy(&dv, dst, 4);
    Px d = Unpack(dv);
    const int m = s.a;
    // An empty destination takes the source as it stands, so colour bytes left under alpha 0 never
    // mix in.
    if (d.a == 0) {
        dv = Pack(s);
        std::memcpy(dst, &dv, 4);
        return;
    }
    if (shaped) {
        // Premultiplied colour: the source already carries its alpha, so only the destination is
        // scaled. With m 128, source b 100 over an opaque b 200 gives 100 + ((127 * 200 + 128) >>
        // 8) = 199, and the alpha gives 128 + 127 = 255.
        const int k = 255 - m;
        d.b = s.b + ((k * d.b + 128) >> 8);
        d.g = s.g + ((k * d.g + 128) >> 8);
        d.r = s.r + ((k * d.r + 128) >> 8);
        d.a = m + ((k * d.a + 128) >> 8);
    } else {
        int v;
        // Straight colour over a nearly or fully opaque pixel: the result is made opaque and m
        // itself is the weight.
        if (d.a > 253) {
            d.a = 255;
            v = m;
        } else {
            // w is the joint alpha and v the source's share of it in 256ths. Alphas 100 and 100
            // give w = 200 - 40 = 160 and v = 160, so b moves from 100 towards 200 by 63, to 163.
            const int w = d.a + m - ((d.a * m + 255) >> 8);
            d.a = w;
            v = w ? (m * 256) / w : 0;
        }
        d.b += ((s.b - d.b) * v + 128) >> 8;
        d.g += ((s.g - d.g) * v + 128) >> 8;
        d.r += ((s.r - d.r) * v + 128) >> 8;
    }
    dv = Pack(d);
    std::memcpy(dst, &dv, 4);
}

inline void Write(uint8_t* dst, uint32_t v, int n) {
    for (int k = 0; k < n; k++)
        std::memcpy(dst + 4 * k, &v, 4);
}

// Coverage scaled by an opacity; the run the skip ended in rounds down.
inline int ScaleCoverage(int c, int a, bool partial) {
    // Full opacity must return early, since the rounding down below would turn 200 into 199.
    if (a == 255)
        return c;
    // Rounding up keeps full coverage at exactly a, which MonoAddAbuf tests for: opacity 128 gives
    // (128 * 255 + 255) >> 8 = 128, while rounding down gives 127.
    return partial ? (a * c) >> 8 : (a * c + 255) >> 8;
}

}  // namespace

int GetShapedVideo() { return GetPreference()->m_shapedVideo; }
// Stored as 0 or 1 in the preference, which MonoComposeFbuf and ComposeToFbuf read once at their
// start, so a change takes effect from the next call.
void SetShapedVideo(int shaped) { GetPreference()->m_shapedVideo = shaped ? 1 : 0; }

bool PIXARR::BlitAreas(const RECT& bounds, const RECT* rect, const POINT* offset, RECT& s, RECT& d) const {
    d = rect ? *rect : bounds;
    const POINT o = offset ? *offset : POINT{0, 0};
    // The source area takes the destination's size before both are clipped: a destination from
    // (10, 20) to (30, 40) with offset (5, 0) reads from (5, 0) to (25, 20).
    s = RECT{o.x, o.y, o.x + (d.right - d.left), o.y + (d.bottom - d.top)};
    ClipBlitRects(s, d, RECT{0, 0, m_width, m_height}, bounds);
    return d.right > d.left && d.bottom > d.top;
}

void PIXARR::MonoComposeFbuf(FBUF* fbuf, uint32_t colour32, const RECT* rect, const POINT* offset) const {
    if (!fbuf || !fbuf->HasPixels() || colour)
        return;
    const bool shaped = GetShapedVideo() != 0;
    RECT s, d;
    if (!BlitAreas(fbuf->Bounds(), rect, offset, s, d))
        return;
    const Px c = Unpack(colour32);
    const int width = d.right - d.left;
    for (int i = 0; i < d.bottom - d.top; i++) {
        uint8_t* row = fbuf->Pixel(d.left, d.top + i);
        // Paints n pixels of coverage f from column pos; the WalkRow path and the hand-written
        // walk both end up here.
        auto put = [&](int pos, uint8_t f, int n) {
            if (f == 0)
                return;
            Px src = c;
            // Full coverage skips the scaling because (255 * 255) >> 8 is 254, which would keep an
            // opaque colour off the plain fill below. In the premultiplied model the colour bytes
            // shrink along with the alpha; in the straight model only the alpha does.
            if (f != 255) {
                src.a = (f * c.a) >> 8;
                if (shaped) {
                    src.b = (f * c.b) >> 8;
                    src.g = (f * c.g) >> 8;
                    src.r = (f * c.r) >> 8;
                }
            }
            if (src.a == 255) {
                Write(row + 4 * pos, Pack(src), n);
                return;
            }
            if (src.a == 0)
                return;
            for (int k = 0; k < n; k++)
                Blend(row + 4 * (pos + k), src, shaped);
        };
        if (s.left != 0) {
            WalkRow<uint8_t>(CodeOf(s.top + i), DataEnd(), s.left, width,
                             [&](int pos, uint8_t f, int n, bool, bool) { put(pos, f, n); });
            continue;
        }
        // A row read from its start, as glyphs inside the picture are, walks its code here: coverage
        // 0 changes nothing, so where the code ends early nothing more is done.
        const uint8_t* code = CodeOf(s.top + i);
        const uint8_t* const end = DataEnd();
        int pos = 0;
        // A null code, from a row never written, paints nothing. pos may pass width after a long
        // run, which ends the loop.
        while (code && pos < width && code < end) {
            const int count = static_cast<int8_t>(*code++);
            if (count == 0 || code >= end)
                break;
            if (count > 0) {
                // A run is cut at the right edge: a count of 50 at position 90 of 100 paints 10
                // pixels.
                put(pos, *code++, std::min(count, width - pos));
                pos += count;
                continue;
            }
            for (int k = -count; k > 0 && pos < width && code < end; k--)
                put(pos++, *code++, 1);
        }
    }
}

void PIXARR::ComposeToFbuf(FBUF* fbuf, int opacity, ABUF* mask, const RECT* rect, const POINT* offset) const {
    if (!fbuf || !fbuf->HasPixels() || !colour)
        return;
    const bool shaped = GetShapedVideo() != 0;
    const int a = std::clamp(opacity, 0, 255);
    RECT s, d;
    if (!BlitAreas(fbuf->Bounds(), rect, offset, s, d))
        return;
    const bool useMask = mask && mask->HasPixels();
    for (int i = 0; i < d.bottom - d.top; i++) {
        const int y = d.top + i;
        uint8_t* row = fbuf->Pixel(d.left, y);
        // A buffer row below the mask gets a null maskRow and is left untouched, whereas without
        // any mask pixels the whole source is composed.
        uint8_t* maskRow = useMask && y < mask->Height() ? mask->Row(y) : nullptr;
        WalkRow<uint32_t>(CodeOf(s.top + i), DataEnd(), s.left, d.right - d.left,
                          [&](int pos, uint32_t v, int n, bool, bool) {
                              Px src = Unpack(v);
                              if (a != 255) {
                                  src.a = (a * src.a) >> 8;
                                  if (shaped) {
                                      src.b = (a * src.b) >> 8;
                                      src.g = (a * src.g) >> 8;
                                      src.r = (a * src.r) >> 8;
                                  }
                              }
                              if (!useMask) {
                                  if (src.a == 255) {
                                      Write(row + 4 * pos, Pack(src), n);
                                      return;
                                  }
                                  for (int k = 0; k < n; k++)
                                      Blend(row + 4 * (pos + k), src, shaped);
                                  return;
                              }
                              for (int k = 0; k < n; k++) {
                                  const int x = d.left + pos + k;
                                  // Pixels outside the mask have nothing to let through.
                                  if (!maskRow || x >= mask->Width())
                                      continue;
                                  const int t = maskRow[x];
                                  // Cleared before the tests that follow, so a fully transparent
                                  // source pixel uses up its mask byte too. An array drawn later
                                  // through the same mask cannot touch this pixel until the mask
                                  // is filled again.
                                  maskRow[x] = 0;
                                  if (t == 0 || src.a == 0)
                                      continue;
                                  Px p = src;
                                  // A partial mask byte scales the alpha, 128 over an alpha of 200
                                  // giving 100, and in the premultiplied model the colour bytes
                                  // with it.
                                  if (t != 255) {
                                      p.a = (t * src.a) >> 8;
                                      if (p.a == 0)
                                          continue;
                                      if (shaped) {
                                          p.b = (t * src.b) >> 8;
                                          p.g = (t * src.g) >> 8;
                                          p.r = (t * src.r) >> 8;
                                      }
                                  }
                                  if (p.a == 255)
                                      Write(row + 4 * (pos + k), Pack(p), 1);
                                  else
                                      Blend(row + 4 * (pos + k), p, shaped);
                              }
                          });
    }
}

void PIXARR::MonoRemoveFbuf(FBUF* fbuf, const RECT* rect, const POINT* offset) const {
    if (!fbuf || !fbuf->HasPixels() || colour)
        return;
    RECT s, d;
    if (!BlitAreas(fbuf->Bounds(), rect, offset, s, d))
        return;
    for (int i = 0; i < d.bottom - d.top; i++) {
        uint8_t* row = fbuf->Pixel(d.left, d.top + i);
        WalkRow<uint8_t>(CodeOf(s.top + i), DataEnd(), s.left, d.right - d.left,
                         [&](int pos, uint8_t c, int n, bool, bool) {
                             if (c == 0)
                                 return;
                             if (c == 255) {
                                 Write(row + 4 * pos, 0, n);
                                 return;
                             }
                             for (int k = 0; k < n; k++) {
                                 uint8_t* p = row + 4 * (pos + k);
                                 if (p[3] == 0)
                                     continue;
                                 // All four bytes shrink by one factor whatever the colour model
                                 // is: coverage 55 takes 100 to (200 * 100) >> 8 = 78.
                                 for (int b = 0; b < 4; b++)
                                     p[b] = static_cast<uint8_t>(((255 - c) * p[b]) >> 8);
                                 // Scaling by one factor keeps a colour byte at or below its
                                 // alpha, so this message means the pixel broke that rule before
                                 // it was scaled; the loop goes on with the scaled pixel in place.
                                 if (p[3] < p[0] || p[3] < p[1] || p[3] < p[2])
                                     debug_printf("PIXARR::MonoRemoveFbuf(): Invalid shaped video\n");
                             }
                         });
    }
}

void PIXARR::MonoAddAbuf(ABUF* abuf, int opacity, int useMaximum, const RECT* rect, const POINT* offset) const {
    if (!abuf || !abuf->HasPixels() || colour)
        return;
    // Opacity 0 has to return before the loop, where a is a divisor.
    const int a = std::clamp(opacity, 0, 255);
    // Nothing is added at opacity 0.
    if (a == 0)
        return;
    RECT s, d;
    if (!BlitAreas(abuf->Bounds(), rect, offset, s, d))
        return;
    for (int i = 0; i < d.bottom - d.top; i++) {
        uint8_t* row = abuf->Row(d.top + i) + d.left;
        WalkRow<uint8_t>(CodeOf(s.top + i), DataEnd(), s.left, d.right - d.left,
                         [&](int pos, uint8_t v, int n, bool repeat, bool partial) {
                             const int c = ScaleCoverage(v, a, partial);
                             if (c == 0)
                                 return;
                             for (int k = 0; k < n; k++) {
                                 uint8_t& t = row[pos + k];
                                 // Without useMaximum, full coverage sets the byte to the opacity
                                 // outright, and other coverage joins what is there as a union on
                                 // the scale 0..a. At opacity 128, 64 added to 64 gives 64 + 64 -
                                 // (64 * 64) / 128 = 96.
                                 if (useMaximum)
                                     t = static_cast<uint8_t>(std::max<int>(t, c));
                                 else if (c == a || t == 0)
                                     t = static_cast<uint8_t>(c);
                                 else
                                     t = static_cast<uint8_t>(t + c - (c * t) / a);
                             }
                             (void)repeat;
                         });
    }
}

void PIXARR::MonoSubtractAbuf(ABUF* abuf, int opacity, const RECT* rect, const POINT* offset) const {
    if (!abuf || !abuf->HasPixels() || colour)
        return;
    // No early return is needed for opacity 0, since every scaled coverage is then 0 and is
    // skipped below.
    const int a = std::clamp(opacity, 0, 255);
    RECT s, d;
    if (!BlitAreas(abuf->Bounds(), rect, offset, s, d))
        return;
    for (int i = 0; i < d.bottom - d.top; i++) {
        uint8_t* row = abuf->Row(d.top + i) + d.left;
        WalkRow<uint8_t>(CodeOf(s.top + i), DataEnd(), s.left, d.right - d.left,
                         [&](int pos, uint8_t v, int n, bool, bool partial) {
                             const int c = ScaleCoverage(v, a, partial);
                             if (c == 0)
                                 return;
                             for (int k = 0; k < n; k++) {
                                 uint8_t& t = row[pos + k];
                                 if (t == 0)
                                     continue;
                                 t = c > t ? 0 : static_cast<uint8_t>(t - ((c * c + 255) >> 8));
                             }
                         });
    }
}

void PIXARR::SubtractAlphaAbuf(ABUF* abuf, int opacity, const RECT* rect, const POINT* offset) const {
    if (!abuf || !abuf->HasPixels() || !colour)
        return;
    const int a = std::clamp(opacity, 0, 255);
    RECT s, d;
    if (!BlitAreas(abuf->Bounds(), rect, offset, s, d))
        return;
    for (int i = 0; i < d.bottom - d.top; i++) {
        uint8_t* row = abuf->Row(d.top + i) + d.left;
        WalkRow<uint32_t>(CodeOf(s.top + i), DataEnd(), s.left, d.right - d.left,
                          [&](int pos, uint32_t v, int n, bool, bool) {
                              // Only the top byte of the pixel counts; its colour bytes play no
                              // part.
                              const int alpha = static_cast<int>(v >> 24);
                              const int c = a == 255 ? alpha : (a * alpha) >> 8;
                              for (int k = 0; k < n; k++) {
                                  uint8_t& t = row[pos + k];
                                  if (c == a)
                                      t = 0;
                                  else if (t == 0 || c == 0)
                                      continue;
                                  else
                                      t = t >= c ? static_cast<uint8_t>(t - c) : 0;
                              }
                          });
    }
}

void PIXARR::EncodeFromFbuf(FBUF* fbuf, const RECT* rect) {
    if (!fbuf || !fbuf->HasPixels() || !colour)
        return;
    RECT area = fbuf->Bounds();
    if (rect && !IntersectRect(&area, &area, rect))
        return;
    // Where the area is smaller than the array, the pixels to the right are left to the row's end
    // code, and the rows below keep their earlier entries.
    const int width = std::min<int>(m_width, area.right - area.left);
    const int rows = std::min<int>(m_height, area.bottom - area.top);
    if (rows <= 0) {
        FinishRows();
        return;
    }
    if (m_rows.size() != static_cast<size_t>(m_height))
        m_rows.resize(static_cast<size_t>(m_height), -1);
    auto row = [&](int i) { return reinterpret_cast<const uint32_t*>(fbuf->Pixel(area.left, area.top + i)); };
    // Every row's code measured first, so that the store is made once at its final size (growing
    // it row by row moved and cleared the whole picture several times over); each row is coded
    // into a small buffer and appended, so that the store is written once and never cleared.
    int64_t end = data_bytes;
    for (int i = 0; i < rows; i++) {
        int64_t units = 0;
        // Both passes must produce the same code for a row, since the offsets come from this count
        // and the bytes from the second pass. Counts and values are 4-byte units alike, so 6 units
        // move end on by 24.
        EncodeRun<uint32_t>(row(i), width, [&](int) { units++; }, [&](uint32_t) { units++; });
        m_rows[static_cast<size_t>(i)] = end;
        end += 4 * units;
    }
    // New rows are appended at the end of the vector, so any spare room past data_bytes has to go
    // first, or the offsets would be off.
    m_data.resize(static_cast<size_t>(data_bytes));
    m_data.reserve(static_cast<size_t>(end));
    // Room for a count before each value plus the end code: a width of 4 gives 10 units, 40 bytes.
    // The callbacks rely on this bound and do not test for it.
    std::vector<uint8_t> line(static_cast<size_t>(2 * std::max(width, 0) + 2) * 4);
    for (int i = 0; i < rows; i++) {
        uint8_t* at = line.data();
        EncodeRun<uint32_t>(
            row(i), width,
            [&](int c) {
                const int32_t w = c;
                std::memcpy(at, &w, 4);
                at += 4;
            },
            [&](uint32_t v) {
                std::memcpy(at, &v, 4);
                at += 4;
            });
        m_data.insert(m_data.end(), line.data(), at);
    }
    // Must be set before FinishRows, which cuts the store to data_bytes and would otherwise drop
    // the new rows.
    data_bytes = end;
    FinishRows();
}
