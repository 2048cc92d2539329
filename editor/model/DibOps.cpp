// The pixel operations of Dib: copies with format conversion, run-length decoding, fills, alpha,
// keys, compositing, dissolves and grey scale.
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "model/Dib.h"
#include "model/DibTrace.h"

// Carries out Dib's work on pixel data: converting copies, run-length decoding, fills, alpha and
// key handling, compositing, blending and grey mapping. Rows are reached through RowStart,
// numbered from the top, so pictures stored in opposite row orders can be combined. Copy is the
// hub: it picks a converter from the two depths, clips both rectangles together and passes them
// on, while CopyBorder, Tile, ConvertBitCount and the full-strength cases of Dissolve and Blend go
// through it. The row converters do no checking or clipping themselves and rely on their caller
// for both.
inline namespace KAVLO_DIB_NS {

namespace {

// d[i] += ((s[i] - d[i]) * level) >> 8 for n bytes, the shift arithmetic; level 0 to 255. With the
// vector instructions as (d * (256 - level) + s * level) >> 8, which is the same and never passes
// 16 bits: 32 bytes at a time where the processor has AVX2, else 16 (every x86-64 has SSE2).
#if defined(__x86_64__) || defined(__i386__)
#define KAVLO_AVX2 __attribute__((target("avx2")))
// Works on sixteen 16-bit lanes. The weights toD and toS add up to 256, so the sum is at most 255
// x 256 = 65280 and fits an unsigned lane; the shift must therefore be the logical one, since an
// arithmetic shift would take large sums for negative numbers.
KAVLO_AVX2 inline __m256i BlendHalfAvx2(__m256i dv, __m256i sv, __m256i toD, __m256i toS) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(dv, toD), _mm256_mullo_epi16(sv, toS)), 8);
}

// Blends whole blocks of 32 bytes and returns how many bytes it has done, leaving the remainder to
// the caller. It must be called only after the processor has been found to support AVX2.
KAVLO_AVX2 size_t BlendBytesAvx2(BYTE* d, const BYTE* s, size_t n, int level) {
    const __m256i zero = _mm256_setzero_si256(), toS = _mm256_set1_epi16(static_cast<short>(level)),
                  toD = _mm256_set1_epi16(static_cast<short>(256 - level));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // Unpacking works within each 128-bit lane and packing puts the lanes back the same way.
        const __m256i low = BlendHalfAvx2(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero), toD, toS);
        const __m256i high = BlendHalfAvx2(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero), toD, toS);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(low, high));
    }
    // A multiple of 32, at most n: for n = 70 it is 64, and the last 6 bytes are still untouched.
    return i;
}
#endif

// Runs up to three stages over one shared index: AVX2 blocks, then 16-byte blocks, then single
// bytes. All stages give the same result, so the place where one hands over to the next does not
// show. With d = 100, s = 200 and level = 127 the byte loop gives 100 + (12700 >> 8) = 149, and
// the vector form gives (12900 + 25400) >> 8 = 149.
void BlendBytes(BYTE* d, const BYTE* s, size_t n, int level) {
    size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, on the first call, and the answer is kept for later calls.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        i = BlendBytesAvx2(d, s, n, level);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), toS = _mm_set1_epi16(static_cast<short>(level)),
                  toD = _mm_set1_epi16(static_cast<short>(256 - level));
    auto half = [&](__m128i dv, __m128i sv) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dv, toD), _mm_mullo_epi16(sv, toS)), 8);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i low = half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
        const __m128i high = half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(low, high));
    }
#endif
    // Finishes the tail shorter than a block, or does the whole job where no vector stage was
    // compiled in. The difference can be negative, and the rounding then goes downwards, which is
    // what keeps it equal to the vector form.
    for (; i < n; ++i)
        d[i] = static_cast<BYTE>(d[i] + (((s[i] - d[i]) * level) >> 8));
}

// Pictures whose rows the loops may walk: plain or bit-field rows, not run-length data or frames.
bool HasRows(const Dib& dib) {
    // Compression answers 0 for a picture without a header, which is also the value of BI_RGB, so
    // the header has to be tested separately below.
    DWORD c = dib.Compression();
    return dib.GetInfo() && dib.GetBits() && (c == BI_RGB || c == BI_BITFIELDS) && dib.LineSize() > 0;
}

// Whether a picture has the depth an operation needs; the trace says which one had not.
bool HasBitCount(const Dib& dib, int bits, const char* trace) {
    if (dib.BitCount() == bits)
        return true;
    DIB_TRACE("%s", trace);
    return false;
}

// screen(i, j) = i + j - (i x j + 128) / 255: the coverage of two keys over each other.
const BYTE* ScreenTable() {
    // Built on first use and kept for the life of the program, so callers may hold the pointer.
    // The index is i * 256 + j, and the result stays within a byte: 128 over 128 gives 256 - 16512
    // / 255 = 256 - 64 = 192, and 255 over anything gives 255.
    static const std::vector<BYTE> table = [] {
        std::vector<BYTE> t(256 * 256);
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j)
                t[i * 256 + j] = static_cast<BYTE>(i + j - (i * j + 128) / 255);
        return t;
    }();
    return table.data();
}

// unshape(v, k) = (min(v, k) x 255 + k / 2) / k: undoes a key's premultiplication.
const BYTE* UnshapeTable() {
    // The index is v * 256 + k. The column for k = 0 has no quotient and stays 0. Limiting v to k
    // keeps the result at 255 or below when a colour is brighter than its key allows. For v = 64
    // and k = 128 the entry is (16320 + 64) / 128 = 128.
    static const std::vector<BYTE> table = [] {
        std::vector<BYTE> t(256 * 256);
        for (int v = 0; v < 256; ++v)
            for (int k = 1; k < 256; ++k)
                t[v * 256 + k] = static_cast<BYTE>((std::min(v, k) * 255 + k / 2) / k);
        return t;
    }();
    return table.data();
}

// The even pixel of a pair sits in the high half of its byte: x = 4 reads the high half of byte 2
// and x = 5 the low half.
inline BYTE Nibble(const BYTE* row, int x) { return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); }

// The source's own colour table, up to 256 entries, black beyond it.
void OwnColors(const Dib& source, RGBQUAD out[256]) {
    // Clearing first gives an index beyond the stored colours a defined value, so converters may
    // look up any byte without a range test.
    std::memset(out, 0, 256 * sizeof(RGBQUAD));
    int n = std::min(source.ColorCount(), 256);
    if (n > 0)
        std::memcpy(out, source.GetColors(), static_cast<size_t>(n) * 4);
}

// Unlike OwnColors this asks GetColorTable, which also resolves pictures whose table holds palette
// indices instead of colours. Entries it does not fill stay black.
void LookupColors(const Dib& source, RGBQUAD out[256]) {
    std::memset(out, 0, 256 * sizeof(RGBQUAD));
    source.GetColorTable(out);
}

// Bands of outer that lie outside inner: above, left, right, below.
int OutsideBands(CRect outer, CRect inner, CRect bands[4]) {
    // Works with the part of inner that lies within outer, so an inner rectangle that sticks out
    // cannot produce bands beyond outer. Without any overlap the whole of outer is the single
    // band.
    CRect in;
    if (!in.IntersectRect(inner, outer)) {
        bands[0] = outer;
        return outer.IsRectEmpty() ? 0 : 1;
    }
    // The upper and lower bands take the full width and the side bands only the height between
    // them, so no pixel belongs to two bands. Outer (0,0,100,80) with inner (20,10,80,70) gives
    // (0,0,100,10), (0,10,20,70), (80,10,100,70) and (0,70,100,80).
    CRect all[4] = {CRect(outer.left, outer.top, outer.right, in.top),
                    CRect(outer.left, in.top, in.left, in.bottom),
                    CRect(in.right, in.top, outer.right, in.bottom),
                    CRect(outer.left, in.bottom, outer.right, outer.bottom)};
    int n = 0;
    for (const CRect& band : all)
        if (!band.IsRectEmpty())
            bands[n++] = band;
    return n;
}

}  // namespace

// ---- clipping and copying ------------------------------------------------------------------------

BOOL Dib::ClipCopyRects(const Dib& destinationPicture, const Dib& sourcePicture, CRect& destination,
                        CRect& source) {
    int dw = destinationPicture.Width(), dh = destinationPicture.Height();
    int sw = sourcePicture.Width(), sh = sourcePicture.Height();
    // Each side is cut by the larger of the two overhangs, and by the same amount in both
    // rectangles, which keeps every destination pixel paired with its source pixel. A destination
    // from -10 to 90 with a source from 0 to 100 is cut by 10 on the left, giving 0 to 90 and 10
    // to 100.
    int left = std::max({0, -destination.left, -source.left});
    int top = std::max({0, -destination.top, -source.top});
    int right = std::max({0, destination.right - dw, source.right - sw});
    int bottom = std::max({0, destination.bottom - dh, source.bottom - sh});
    destination.DeflateRect(left, top, right, bottom);
    source.DeflateRect(left, top, right, bottom);
    // Both rectangles are emptied together, so a caller that goes on using either of them finds
    // nothing to do.
    if (destination.IsRectEmpty() || source.IsRectEmpty()) {
        destination.SetRectEmpty();
        source.SetRectEmpty();
        return FALSE;
    }
    return TRUE;
}

// Returns FALSE for a missing picture or an unsupported pair of formats, and TRUE when clipping
// leaves nothing to copy. The colour table of this picture is not changed here; a caller who
// copies indices has to see to it separately.
BOOL Dib::Copy(const Dib& source, const RECT* destination, const POINT* sourceOrigin) {
    if (!m_pInfo || !m_pBits || !source.m_pInfo || !source.m_pBits) {
        DIB_TRACE("Dib::Copy no bitmap\n");
        return FALSE;
    }
    const int S = source.BitCount(), D = BitCount();
    const DWORD C = source.Compression();
    (void)C;

#if !defined(KESTOR98_VARIANT) && !defined(TITLEVEXA_VARIANT)
    // Frames of the box are moved whole, whatever the rectangles (never more than both hold).
    static const struct {
        DWORD code, size;
    } frames[] = {{FormatVmra, VmraImageSize}, {FormatYvu9, Yvu9ImageSize}, {FormatNbxl, NbxlImageSize}};
    for (const auto& f : frames) {
        if (C == f.code && Compression() == f.code) {
            // A block too small for its format ends the search. Such pictures have no rows to
            // walk, so control falls through to the unimplemented-format trace and FALSE.
            if (source.ImageSize() < f.size || ImageSize() < f.size)
                break;
            std::memmove(m_pBits, source.m_pBits, f.size);
            return TRUE;
        }
    }
#endif

    // Run-length data always fills the whole picture.
    if (HasRows(*this)) {
#if !defined(TITLEVEXA_VARIANT) && !defined(KESTOR98_VARIANT)
        // These tests must come before the row converters, because a run-length source fails
        // HasRows and would otherwise be refused. The destination rectangle plays no part here.
        if (S == 4 && C == BI_RLE4 && D == 8) {
            CopyRle4To8(source, sourceOrigin);
            return TRUE;
        }
        if (S == 4 && C == BI_RLE4 && D == 24) {
            CopyRle4To24(source, sourceOrigin);
            return TRUE;
        }
#endif
#if !defined(KESTOR98_VARIANT)
        if (S == 8 && C == BI_RLE8 && D == 24) {
            CopyRle8To24(source, sourceOrigin);
            return TRUE;
        }
        if (S == 8 && C == BI_RLE8 && D == 8) {
            CopyRle8To8(source, sourceOrigin);
            return TRUE;
        }
#endif
    }

    CRect dst = destination ? CRect(*destination) : GetRect();
    CPoint origin = sourceOrigin ? CPoint(*sourceOrigin) : CPoint(0, 0);
    CRect src(origin, dst.Size());

    // Everything else walks rows, which both pictures must have.
    bool rows = HasRows(*this) && HasRows(source);
    // The converter is chosen before clipping, so an unsupported pair of depths is reported even
    // when the rectangles do not meet. None stands for both missing rows and an unknown pair.
    enum Op { None, Same, F4To4, F4To8, F4To24, F8To24, F16To24, F1To24, F32To24, F24To32 } op = None;
    if (rows) {
#if defined(KESTOR98_VARIANT)
        // This variant accepts fewer pairs than the other two: no 4 to 4 bits, no 1-bit source and
        // nothing between 24 and 32 bits.
        if (S == D && S >= 8)
            op = Same;
        else if (S == 4 && D == 8)
            op = F4To8;
        else if (S == 4 && D == 24)
            op = F4To24;
        else if (S == 8 && D == 24)
            op = F8To24;
        else if (S == 16 && D == 24)
            op = F16To24;
#else
        // Equal depths below 8 bits are kept out because CopySameFormat addresses whole bytes; 4
        // to 4 bits has its own converter that can deal with half bytes.
        if (S == D && S >= 8)
            op = Same;
        else if (S == 4 && D == 4)
            op = F4To4;
        else if (S == 4 && D == 8)
            op = F4To8;
        else if (S == 4 && D == 24)
            op = F4To24;
        else if (S == 8 && D == 24)
            op = F8To24;
        else if (S == 16 && D == 24)
            op = F16To24;
        else if (S == 1 && C == BI_RGB && D == 24)
            op = F1To24;
        else if (S == 32 && D == 24)
            op = F32To24;
        else if (S == 24 && D == 32)
            op = F24To32;
#endif
    }
    if (op == None) {
        DIB_TRACE("Dib::Copy unimplemented format\n");
        return FALSE;
    }
    // A copy that lies wholly outside either picture counts as done. Tile and CopyBorder depend on
    // this for pieces that fall beyond the edge.
    if (!ClipCopyRects(*this, source, dst, src))
        return TRUE;
    switch (op) {
    case Same:
        CopySameFormat(source, dst, src);
        break;
    case F4To4:
        Copy4To4(source, dst, src);
        break;
    case F4To8:
        Copy4To8(source, dst, src);
        break;
    case F4To24:
        Copy4To24(source, dst, src);
        break;
    case F8To24:
        Copy8To24(source, dst, src);
        break;
    case F16To24:
        // The one converter that can still fail, since the layout of its 16-bit pixels is examined
        // only inside it.
        return Copy16To24(source, dst, src);
    case F1To24:
        Copy1To24(source, dst, src);
        break;
    case F32To24:
        Copy32To24(source, dst, src);
        break;
    case F24To32:
        Copy24To32(source, dst, src);
        break;
    case None:
        break;
    }
    return TRUE;
}

// Needs equal depths of at least 8 bits and rectangles already clipped to equal size; pixel values
// are moved as they are, without any colour conversion.
void Dib::CopySameFormat(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    const int ps = PixelSize();
    const size_t bytes = static_cast<size_t>(ps) * destination.Width();
    const int n = destination.Height();
    // Within one picture, copy from the last row upwards when the destination rows follow the source
    // rows, so that no row is overwritten before it is read (whichever way the rows lie in memory).
    bool backwards = &source == this && destination.top > sourceRect.top;
    for (int i = 0; i < n; ++i) {
        int k = backwards ? n - 1 - i : i;
        // Source and destination may overlap within one row when a picture is shifted sideways
        // onto itself, which memmove allows and memcpy does not.
        std::memmove(RowStart(destination.top + k) + destination.left * ps,
                     source.RowStart(sourceRect.top + k) + sourceRect.left * ps, bytes);
    }
}

// When both left edges are even, the half bytes of source and destination line up and whole bytes
// can be moved. Otherwise every pixel is taken out and merged singly.
void Dib::Copy4To4(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    const int w = destination.Width();
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k);
        BYTE* d = RowStart(destination.top + k);
        if (!(sourceRect.left & 1) && !(destination.left & 1)) {
            std::memmove(d + destination.left / 2, s + sourceRect.left / 2, static_cast<size_t>(w + 1) / 2);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            BYTE v = Nibble(s, sourceRect.left + x);
            int dx = destination.left + x;
            BYTE& b = d[dx >> 1];
            // Replaces one half of the byte and keeps the other, which belongs to the neighbouring
            // pixel: dx = 5 changes only the low half of byte 2.
            b = (dx & 1) ? static_cast<BYTE>((b & 0xF0) | v) : static_cast<BYTE>((b & 0x0F) | (v << 4));
        }
    }
}

// Writes the 4-bit indices unchanged, one to a byte, so they keep their meaning only if this
// picture's colour table agrees with the source's first 16 entries.
void Dib::Copy4To8(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k);
        BYTE* d = RowStart(destination.top + k) + destination.left;
        for (int x = 0; x < destination.Width(); ++x)
            d[x] = Nibble(s, sourceRect.left + x);
    }
}

// Takes the colours straight from the source's own table, where Copy8To24 goes through
// LookupColors; a 4-bit source is thus read as holding real colours, not palette indices.
void Dib::Copy4To24(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    RGBQUAD colors[256];
    OwnColors(source, colors);
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k);
        BYTE* d = RowStart(destination.top + k) + destination.left * 3;
        for (int x = 0; x < destination.Width(); ++x, d += 3) {
            const RGBQUAD& c = colors[Nibble(s, sourceRect.left + x)];
            d[0] = c.rgbBlue;
            d[1] = c.rgbGreen;
            d[2] = c.rgbRed;
        }
    }
}

// Resolves the 256 colours once before the loop, so a lookup in a system or program palette is not
// repeated for each pixel.
void Dib::Copy8To24(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    RGBQUAD colors[256];
    LookupColors(source, colors);
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k) + sourceRect.left;
        BYTE* d = RowStart(destination.top + k) + destination.left * 3;
        for (int x = 0; x < destination.Width(); ++x, d += 3) {
            const RGBQUAD& c = colors[s[x]];
            d[0] = c.rgbBlue;
            d[1] = c.rgbGreen;
            d[2] = c.rgbRed;
        }
    }
}

// Each channel is moved to the top of its byte and the low bits stay 0, so full intensity in five
// bits becomes 248, not 255. In 5-5-5 the value 0x7FFF gives 248 for all three channels.
BOOL Dib::Copy16To24(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    BOOL is555 = TRUE;
    if (!source.Get16BitFormat(&is555)) {
        DIB_TRACE("Dib::Copy16To24 invalid format\n");
        return FALSE;
    }
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k) + sourceRect.left * 2;
        BYTE* d = RowStart(destination.top + k) + destination.left * 3;
        for (int x = 0; x < destination.Width(); ++x, d += 3, s += 2) {
            unsigned v = s[0] | (s[1] << 8);
            // The cast drops everything above the low byte, which leaves just the five blue bits,
            // at the same place in both layouts.
            d[0] = static_cast<BYTE>(v << 3);
            if (is555) {
                d[1] = static_cast<BYTE>((v >> 2) & 0xF8);
                d[2] = static_cast<BYTE>((v >> 7) & 0xF8);
            } else {
                // Green has six bits here, hence the wider mask: 0x07E0 shifted by 3 is 0xFC, or
                // 252.
                d[1] = static_cast<BYTE>((v >> 3) & 0xFC);
                d[2] = static_cast<BYTE>((v >> 8) & 0xF8);
            }
        }
    }
    return TRUE;
}

// Turns each bit into a byte of 0 or 1; these are indices, not black and white. The leftmost pixel
// is the highest bit: sx = 10 reads byte 1 shifted right by 5.
void Dib::Copy1To8(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k);
        BYTE* d = RowStart(destination.top + k) + destination.left;
        for (int x = 0; x < destination.Width(); ++x) {
            int sx = sourceRect.left + x;
            d[x] = (s[sx >> 3] >> (7 - (sx & 7))) & 1;
        }
    }
}

void Dib::Copy1To24(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    RGBQUAD colors[256];
    OwnColors(source, colors);
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k);
        BYTE* d = RowStart(destination.top + k) + destination.left * 3;
        for (int x = 0; x < destination.Width(); ++x, d += 3) {
            int sx = sourceRect.left + x;
            const RGBQUAD& c = colors[(s[sx >> 3] >> (7 - (sx & 7))) & 1];
            d[0] = c.rgbBlue;
            d[1] = c.rgbGreen;
            d[2] = c.rgbRed;
        }
    }
}

// The fourth source byte is dropped without being applied to the colours.
void Dib::Copy32To24(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k) + sourceRect.left * 4;
        BYTE* d = RowStart(destination.top + k) + destination.left * 3;
        for (int x = 0; x < destination.Width(); ++x, d += 3, s += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

// Leaves the fourth byte of each destination pixel as it was, so an alpha channel already there
// survives. A caller who needs a known alpha sets it with SetAlpha or CopyAlpha.
void Dib::Copy24To32(const Dib& source, const CRect& destination, const CRect& sourceRect) {
    for (int k = 0; k < destination.Height(); ++k) {
        const BYTE* s = source.RowStart(sourceRect.top + k) + sourceRect.left * 3;
        BYTE* d = RowStart(destination.top + k) + destination.left * 4;
        for (int x = 0; x < destination.Width(); ++x, d += 4, s += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

// ---- run-length decoding ------------------------------------------------------------------------

void Dib::DecodeRle(const Dib& source, bool fourBit, bool toIndices) {
    // Runs may skip pixels or end early, so the picture is cleared first; what the data does not
    // reach stays index 0, or black in 24 bits.
    std::memset(m_pBits, 0, ImageSize());
    const int w = Width(), h = Height();
    const int ps = toIndices ? 1 : 3;
    RGBQUAD colors[256];
    if (!toIndices)
        LookupColors(source, colors);
    const BYTE* in = source.GetBits();
    // The length of the run data comes from the source header and bounds every read below.
    const size_t n = source.GetHeader()->biSizeImage;
    size_t i = 0;
    int x = 0, y = h - 1;  // y counts from the top: decoding starts on the bottom row
    // Stores one pixel if it lies inside the picture and moves on in either case, so data that
    // runs past the right edge is passed over without being written.
    auto put = [&](BYTE v) {
        if (x < w && y >= 0) {
            BYTE* d = RowStart(y) + x * ps;
            if (toIndices) {
                d[0] = v;
            } else {
                d[0] = colors[v].rgbBlue;
                d[1] = colors[v].rgbGreen;
                d[2] = colors[v].rgbRed;
            }
        }
        ++x;
    };
    // Codes come in pairs, so two bytes must remain. The loop also ends once the position has
    // moved above the top row.
    while (y >= 0 && i + 1 < n) {
        BYTE count = in[i], code = in[i + 1];
        i += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its code byte, high half first: count 5
            // with code 0x3A gives 3, 10, 3, 10, 3.
            for (int k = 0; k < count && x < w; ++k)
                put(fourBit ? ((k & 1) ? (code & 0x0F) : (code >> 4)) : code);
            continue;
        }
        if (code == 0) {  // end of line
            x = 0;
            --y;
        } else if (code == 1) {  // end of picture
            break;
        } else if (code == 2) {  // delta
            if (i + 1 >= n)
                break;
            // The two bytes after the code move the position right and up. Up means a smaller y
            // here, because y counts from the top while the data is stored bottom row first.
            x += in[i];
            y -= in[i + 1];
            i += 2;
        } else {  // absolute run, padded to an even number of bytes
            // In 4 bits two pixels share a byte, rounded up: code 5 takes 3 bytes plus 1 of
            // padding, so the input moves on by 4. In 8 bits it takes 5 plus 1.
            size_t bytes = fourBit ? (code + 1u) / 2 : code;
            // A run cut off by the end of the data is shortened to what is left, and the loop
            // below stops at the last byte present.
            if (i + bytes > n)
                bytes = n - i;
            for (int k = 0; k < code; ++k) {
                size_t at = fourBit ? static_cast<size_t>(k) / 2 : static_cast<size_t>(k);
                if (at >= bytes)
                    break;
                BYTE v = in[i + at];
                put(fourBit ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
            }
            i += bytes + (bytes & 1);
        }
        if (x > 0x10000)  // far past any row: nothing more can land
            x = 0x10000;
    }
}

// Produces indices only; the colour table of this picture stays as it is.
void Dib::CopyRle4To8(const Dib& source, const POINT* sourceOrigin) {
    (void)sourceOrigin;
    DecodeRle(source, true, true);
}

void Dib::CopyRle4To24(const Dib& source, const POINT* sourceOrigin) {
    // A shifted origin is only reported. The decoding still runs and puts the picture at its
    // normal place.
    if (sourceOrigin && (sourceOrigin->x != 0 || sourceOrigin->y != 0))
        DIB_TRACE("Dib::CopyRle4To24 copy with offset not implemented\n");
    DecodeRle(source, true, false);
}

void Dib::CopyRle8To8(const Dib& source, const POINT* sourceOrigin) {
    if (sourceOrigin && (sourceOrigin->x != 0 || sourceOrigin->y != 0))
        DIB_TRACE("Dib::CopyRle8To8 copy with offset not implemented\n");
    DecodeRle(source, false, true);
}

void Dib::CopyRle8To24(const Dib& source, const POINT* sourceOrigin) {
    if (sourceOrigin && (sourceOrigin->x != 0 || sourceOrigin->y != 0))
        DIB_TRACE("Dib::CopyRle8To24 copy with offset not implemented\n");
    DecodeRle(source, false, false);
}

// ---- whole areas ----------------------------------------------------------------------------------

BOOL Dib::CopyBorder(const Dib& source, const RECT& outer, const RECT& inner) {
    // The bands serve as source rectangles too, so the frame is taken from the same coordinates in
    // the other picture.
    CRect bands[4];
    int n = OutsideBands(outer, inner, bands);
    BOOL ok = TRUE;
    for (int i = 0; i < n; ++i) {
        POINT at = {bands[i].left, bands[i].top};
        // Copy stands before the && so that the remaining bands are still copied after one has
        // failed, while the failure stays in the result. No bands at all gives TRUE.
        ok = Copy(source, &bands[i], &at) && ok;
    }
    return ok;
}

BOOL Dib::Tile(const Dib& source, const RECT* area, const POINT* sourceOrigin) {
    CRect box = area ? CRect(*area) : GetRect();
    int w = source.Width(), h = source.Height();
    // An empty source would give a step of 0 and a loop that never ends.
    if (w <= 0 || h <= 0)
        return FALSE;
    CPoint origin = sourceOrigin ? CPoint(*sourceOrigin) : CPoint(0, 0);
    for (int y = box.top; y < box.bottom; y += h) {
        for (int x = box.left; x < box.right; x += w) {
            // The last column and row are cut at the area's edge: a source 40 wide over an area
            // 100 wide gives tiles of 40, 40 and 20.
            CRect tile(x, y, std::min(x + w, static_cast<int>(box.right)), std::min(y + h, static_cast<int>(box.bottom)));
            if (!Copy(source, &tile, &origin))
                return FALSE;
        }
    }
    return TRUE;
}

// Works on a temporary picture and takes its memory over only after the copy has succeeded, so a
// failure at any step leaves this picture as it was. Only depth pairs that Copy knows can be
// converted.
BOOL Dib::ConvertBitCount(int bitCount) {
    if (BitCount() == bitCount)
        return TRUE;
    Dib converted;
    // Passes the signed height from the header, not Height(), so the new picture is asked for in
    // the same row order.
    if (!converted.Create(Width(), m_pInfo ? m_pInfo->bmiHeader.biHeight : 0, bitCount, FALSE))
        return FALSE;
    // Keeps the picture when it cannot be converted.
    if (!converted.Copy(*this))
        return FALSE;
    TakeOver(converted);
    return TRUE;
}

// The meaning of value depends on the depth. In 8 bits its low byte is the index; in 24 bits it is
// a COLORREF with red in the low byte; in 32 bits its four bytes are stored in memory order as
// they stand. Parts of the area outside the picture are ignored.
void Dib::Set(DWORD value, const RECT* area) {
    int bits = BitCount();
    if (bits != 8 && bits != 24 && bits != 32) {
        DIB_TRACE("Dib::Set invalid bitcount\n");
        return;
    }
    if (!HasRows(*this))
        return;
    CRect box = area ? CRect(*area) : GetRect();
    if (!box.IntersectRect(box, GetRect()))
        return;
    const int w = box.Width();
    for (int y = box.top; y < box.bottom; ++y) {
        BYTE* d = RowStart(y);
        if (bits == 8) {
            std::memset(d + box.left, static_cast<BYTE>(value), static_cast<size_t>(w));
        } else if (bits == 24) {
            // Pixels are stored blue first, the reverse of a COLORREF: 0x0000FF has red 255 and is
            // written as 0, 0, 255.
            BYTE b = static_cast<BYTE>(value >> 16), g = static_cast<BYTE>(value >> 8), r = static_cast<BYTE>(value);
            for (BYTE* p = d + box.left * 3, *e = p + w * 3; p < e; p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        } else {
            for (BYTE* p = d + box.left * 4, *e = p + w * 4; p < e; p += 4)
                std::memcpy(p, &value, 4);
        }
    }
}

// Paints the frame between the two rectangles. A null inner rectangle stands for the whole
// picture, so in that case no pixel is painted.
void Dib::Set(DWORD value, const RECT* outer, const RECT* inner) {
    CRect out = outer ? CRect(*outer) : GetRect();
    CRect in = inner ? CRect(*inner) : GetRect();
    CRect bands[4];
    int n = OutsideBands(out, in, bands);
    for (int i = 0; i < n; ++i)
        Set(value, &bands[i]);
}

void Dib::FillColorBars() {
    static const DWORD bars[8] = {0xFFFFFF, 0x00BFBF, 0xBFBF00, 0x00BF00, 0xBF00BF, 0x0000BF, 0xBF0000, 0};
    int w = Width(), h = Height();
    for (int k = 0; k < 8; ++k) {
        // Both edges come from the same formula, so neighbouring bars meet without gap or overlap
        // and the last ends exactly at w. A width of 100 puts the edges at 0, 12, 25, 37, 50, 62,
        // 75, 87 and 100.
        CRect bar(k * w / 8, 0, (k + 1) * w / 8, h);
        Set(bars[k], &bar);
    }
}

void Dib::FillGreyRamp(const RECT* area) {
    if (!HasRows(*this))
        return;
    CRect box = area ? CRect(*area) : GetRect();
    // The ramp is measured over the width before clipping, so an area that is partly outside shows
    // the matching section of the ramp and not a compressed one.
    const int areaWidth = box.Width();
    CRect clipped;
    if (areaWidth <= 0 || !clipped.IntersectRect(box, GetRect()))
        return;
    const int ps = PixelSize();
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        BYTE* d = RowStart(y);
        // The level is rounded down and stays below 255: in an area 256 wide the last column gets
        // 255 * 255 / 256 = 254. All bytes of a pixel get the same value, including a fourth one.
        for (int x = clipped.left; x < clipped.right; ++x)
            std::memset(d + x * ps, (x - box.left) * 255 / areaWidth, static_cast<size_t>(ps));
    }
}

template <class Row>
void Dib::ForSharedRows(const Dib& source, Row row) const {
    // Limits the walk to the smaller width and height, so pictures of different size are processed
    // in their common top-left part and the rest of this picture is not touched.
    int w = std::min(Width(), source.Width()), h = std::min(Height(), source.Height());
    for (int y = 0; y < h; ++y)
        row(RowStart(y), static_cast<const BYTE*>(source.RowStart(y)), w);
}

// ---- alpha and keys ---------------------------------------------------------------------------------

BOOL Dib::CopyAlpha(const Dib& key) {
    if (!HasBitCount(*this, 32, "Dib::CopyAlpha: target bitcount != 32\n"))
        return FALSE;
    if (!HasBitCount(key, 8, "Dib::CopyAlpha: source bitcount != 8\n"))
        return FALSE;
    if (!HasRows(*this) || !HasRows(key))
        return FALSE;
    // Only the fourth byte of each pixel changes. The key bytes are taken as levels directly,
    // without looking at the key's colour table.
    ForSharedRows(key, [](BYTE* d, const BYTE* s, int w) {
        for (int x = 0; x < w; ++x)
            d[x * 4 + 3] = s[x];
    });
    return TRUE;
}

BOOL Dib::ExtractAlpha(const Dib& picture) {
    if (!HasBitCount(*this, 8, "Dib::ExtractAlpha: target bitcount != 8\n"))
        return FALSE;
    if (!HasBitCount(picture, 32, "Dib::ExtractAlpha: source bitcount != 32\n"))
        return FALSE;
    if (!HasRows(*this) || !HasRows(picture))
        return FALSE;
    // Asks for a ramp from black to white over 256 entries, so that the alpha levels stored below
    // as indices also read as greys.
    SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    ForSharedRows(picture, [](BYTE* d, const BYTE* s, int w) {
        for (int x = 0; x < w; ++x)
            d[x] = s[x * 4 + 3];
    });
    return TRUE;
}

BOOL Dib::SetAlpha(BYTE level, const RECT* area) {
    if (!HasBitCount(*this, 32, "Dib::SetAlpha: source bitcount != 32\n"))
        return FALSE;
    if (!HasRows(*this))
        return FALSE;
    CRect box = area ? CRect(*area) : GetRect();
    // An area outside the picture is not an error; there is simply nothing to set.
    if (!box.IntersectRect(box, GetRect()))
        return TRUE;
    for (int y = box.top; y < box.bottom; ++y) {
        BYTE* d = RowStart(y);
        for (int x = box.left; x < box.right; ++x)
            d[x * 4 + 3] = level;
    }
    return TRUE;
}

// Makes a hard key: pixels equal to the picture's top-left pixel become 0 and all others 255. Raw
// bytes are compared, so 8-bit pictures are judged by index and not by colour.
BOOL Dib::SelfKey(const Dib& picture) {
    if (!HasBitCount(*this, 8, "Dib::SelfKey invalid bitcount\n"))
        return FALSE;
    if (!HasRows(*this) || !HasRows(picture))
        return FALSE;
    SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    const int ps = picture.PixelSize();
    BYTE background[4];
    std::memcpy(background, picture.RowStart(0), static_cast<size_t>(ps));
    ForSharedRows(picture, [&](BYTE* d, const BYTE* s, int w) {
        // The common depths compare their bytes in place; the others through memcmp.
        if (ps == 3) {
            for (int x = 0; x < w; ++x, s += 3)
                d[x] = s[0] == background[0] && s[1] == background[1] && s[2] == background[2] ? 0 : 255;
        } else if (ps == 4) {
            // All four bytes take part in the comparison, so a pixel with the background's colour
            // but another fourth byte still gets 255.
            uint32_t key, pixel;
            std::memcpy(&key, background, 4);
            for (int x = 0; x < w; ++x, s += 4) {
                std::memcpy(&pixel, s, 4);
                d[x] = pixel == key ? 0 : 255;
            }
        } else {
            for (int x = 0; x < w; ++x)
                d[x] = std::memcmp(s + x * ps, background, static_cast<size_t>(ps)) == 0 ? 0 : 255;
        }
    });
    return TRUE;
}

// Divides each colour by its key level, the opposite of MultiplyByKey, changing this picture in
// place. A stored 64 under level 128 comes back as 128.
BOOL Dib::Unshape(const Dib& key) {
    if (BitCount() != 24 || key.BitCount() != 8) {
        DIB_TRACE("Dib::Unshape invalid pixel size\n");
        return FALSE;
    }
    if (!HasRows(*this) || !HasRows(key))
        return FALSE;
    BYTE grey[256];
    // The key is read through its colour table here, so an index counts with the grey level it
    // shows, whatever its number.
    key.GetGreyTable(grey);
    const BYTE* table = UnshapeTable();
    ForSharedRows(key, [&](BYTE* d, const BYTE* k, int w) {
        for (int x = 0; x < w; ++x, d += 3) {
            int level = grey[k[x]];
            // At level 255 the division would change nothing, and at level 0 there is no colour to
            // recover, so both leave the pixel alone.
            if (level == 0 || level == 255)
                continue;
            d[0] = table[d[0] * 256 + level];
            d[1] = table[d[1] * 256 + level];
            d[2] = table[d[2] * 256 + level];
        }
    });
    return TRUE;
}

// Scales each colour by key / 255, rounding down: 128 under a key of 128 becomes 16384 / 255 = 64.
// The key byte is used directly, without the grey table that Unshape consults.
BOOL Dib::MultiplyByKey(const Dib& key) {
    if (BitCount() != 24 || key.BitCount() != 8 || !HasRows(*this) || !HasRows(key))
        return FALSE;
    ForSharedRows(key, [](BYTE* d, const BYTE* k, int w) {
        for (int x = 0; x < w; ++x, d += 3) {
            d[0] = static_cast<BYTE>(d[0] * k[x] / 255);
            d[1] = static_cast<BYTE>(d[1] * k[x] / 255);
            d[2] = static_cast<BYTE>(d[2] * k[x] / 255);
        }
    });
    return TRUE;
}

// ---- compositing ------------------------------------------------------------------------------

namespace {

// Puts s over d with opacity o. With s = 200, d = 100 and o = 128 the plain form gives (25600 +
// 12800) >> 8 = 150. The weights follow 256, so o = 255 would still let a trace of d through;
// callers therefore copy such pixels directly.
inline BYTE Mix(int o, int s, int d, BOOL premultiplied) {
    if (premultiplied)
        return static_cast<BYTE>(std::min(o, s) + (((256 - o) * d) >> 8));
    return static_cast<BYTE>((s * o + d * (256 - o)) >> 8);
}

// The rectangles of a keyed copy: clipped against this picture and against both source pictures.
bool ClipKeyed(const Dib& target, const Dib& picture, const Dib& key, const RECT* destination,
               const POINT* sourceOrigin, CRect& dst, CRect& src) {
    // The two clippings build on each other: the second starts from what the first has left, and
    // both cut dst and src alike. The result is a pair of equal rectangles that lie inside all
    // three pictures.
    dst = destination ? CRect(*destination) : target.GetRect();
    CPoint origin = sourceOrigin ? CPoint(*sourceOrigin) : CPoint(0, 0);
    src = CRect(origin, dst.Size());
    if (!Dib::ClipCopyRects(target, picture, dst, src))
        return false;
    return Dib::ClipCopyRects(target, key, dst, src) != FALSE;
}

}  // namespace

// Lays picture over this 24-bit picture with the key as opacity. The key is read at the source's
// coordinates, so picture and key must be aligned with each other. One 32-bit picture can serve as
// both.
BOOL Dib::Composite(const Dib& picture, const Dib& key, const RECT* destination, const POINT* sourceOrigin,
                    BOOL premultiplied) {
    const int ps = picture.BitCount() / 8, ks = key.BitCount() / 8;
    if (BitCount() != 24 || (ps != 3 && ps != 4) || (key.BitCount() != 8 && key.BitCount() != 32) ||
        !HasRows(*this) || !HasRows(picture) || !HasRows(key)) {
        DIB_TRACE("Dib::Composite invalid bitcount\n");
        return FALSE;
    }
    CRect dst, src;
    if (!ClipKeyed(*this, picture, key, destination, sourceOrigin, dst, src))
        return TRUE;
    // In a 32-bit key the opacity is the fourth byte of each pixel; in an 8-bit key the pixel is
    // the opacity itself.
    const int keyByte = ks == 4 ? 3 : 0;
    for (int k = 0; k < dst.Height(); ++k) {
        const BYTE* s = picture.RowStart(src.top + k) + src.left * ps;
        const BYTE* m = key.RowStart(src.top + k) + src.left * ks + keyByte;
        BYTE* d = RowStart(dst.top + k) + dst.left * 3;
        for (int x = 0; x < dst.Width(); ++x, s += ps, m += ks, d += 3) {
            int o = *m;
            if (o == 0)
                continue;
            if (o == 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                continue;
            }
            d[0] = Mix(o, s[0], d[0], premultiplied);
            d[1] = Mix(o, s[1], d[1], premultiplied);
            d[2] = Mix(o, s[2], d[2], premultiplied);
        }
    }
    return TRUE;
}

// Does the same for a target that has a key of its own, and updates that key along with the
// colours, so that the pair can be composited further. ownKey is aligned with this picture, while
// key is aligned with the incoming one.
BOOL Dib::Composite(Dib& ownKey, const Dib& picture, const Dib& key, const RECT* destination,
                    const POINT* sourceOrigin, BOOL premultiplied) {
    if (BitCount() != 24 || picture.BitCount() != 24 || ownKey.BitCount() != 8 || key.BitCount() != 8 ||
        !HasRows(*this) || !HasRows(picture) || !HasRows(key) || !HasRows(ownKey)) {
        DIB_TRACE("Dib::Composite invalid bitcount\n");
        return FALSE;
    }
    CRect dst, src;
    if (!ClipKeyed(*this, picture, key, destination, sourceOrigin, dst, src))
        return TRUE;
    // This picture's key is read at the destination's places.
    CRect ownDst = dst, ownSrc = dst;
    if (!ClipCopyRects(*this, ownKey, ownDst, ownSrc))
        return TRUE;
    // Takes from src whatever the target's key has cut from dst, side by side. If the own key is
    // 50 wide and dst runs from 0 to 80, both lose 30 on the right.
    src.DeflateRect(ownDst.left - dst.left, ownDst.top - dst.top, dst.right - ownDst.right,
                    dst.bottom - ownDst.bottom);
    dst = ownDst;
    const BYTE* screen = ScreenTable();
    for (int k = 0; k < dst.Height(); ++k) {
        const BYTE* s = picture.RowStart(src.top + k) + src.left * 3;
        const BYTE* m = key.RowStart(src.top + k) + src.left;
        BYTE* t = ownKey.RowStart(dst.top + k) + dst.left;
        BYTE* d = RowStart(dst.top + k) + dst.left * 3;
        for (int x = 0; x < dst.Width(); ++x, s += 3, d += 3) {
            int o = m[x];
            if (o == 0)
                continue;
            // Where the new pixel is opaque, or nothing has been laid down yet, there is nothing
            // to mix with: colour and key are taken over as they are, so leftover colour under a
            // zero key does not show through.
            if (o == 255 || t[x] == 0) {
                t[x] = static_cast<BYTE>(o);
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                continue;
            }
            // The joint coverage grows but cannot pass 255: 128 over 128 gives 192.
            t[x] = screen[o * 256 + t[x]];
            d[0] = Mix(o, s[0], d[0], premultiplied);
            d[1] = Mix(o, s[1], d[1], premultiplied);
            d[2] = Mix(o, s[2], d[2], premultiplied);
        }
    }
    return TRUE;
}

// Fades this picture towards the other at the same coordinates, byte by byte, so in 32 bits the
// fourth byte fades too and in 8 bits the indices themselves do.
BOOL Dib::Dissolve(const Dib& picture, double level, const RECT* area) {
    if (!m_pInfo || !m_pBits) {
        DIB_TRACE("Dib::Dissolve no bitmap\n");
        return FALSE;
    }
    CRect box = area ? CRect(*area) : GetRect();
    if (level < 1.0 / 256)
        return TRUE;
    // Near full strength the result is a plain copy, which also accepts pairs of depths that the
    // fading below refuses.
    if (level >= 255.0 / 256) {
        POINT at = {box.left, box.top};
        return Copy(picture, &box, &at);
    }
    int bits = BitCount();
    if (picture.BitCount() != bits || (bits != 8 && bits != 24 && bits != 32) || !HasRows(*this) ||
        !HasRows(picture)) {
        DIB_TRACE("Dib::Dissolve unimplemented format\n");
        return FALSE;
    }
    // Starting from equal rectangles, clipping keeps them equal, so box can address both pictures
    // in the loop below.
    CRect src = box;
    if (!ClipCopyRects(*this, picture, box, src))
        return TRUE;
    // Rounded down into the range BlendBytes expects: 0.5 becomes 127, and the early returns above
    // keep the result at 254 or below.
    const int L = static_cast<int>(level * 255);
    const int ps = PixelSize();
    for (int y = box.top; y < box.bottom; ++y)
        BlendBytes(RowStart(y) + box.left * ps, picture.RowStart(y) + box.left * ps,
                   static_cast<size_t>(box.Width()) * ps, L);
    return TRUE;
}

// Mixes in the other picture at the given strength while respecting its transparency: the fourth
// byte in 32 bits, or the colour of its top-left pixel in 24 bits. Unlike Dissolve it does not
// clip; an area that is empty or leaves either picture is refused.
BOOL Dib::Blend(const Dib& picture, double level, const RECT* area) {
    CRect box = area ? CRect(*area) : GetRect();
    if (box.IsRectEmpty())
        return FALSE;
    CRect mine = GetRect(), theirs = picture.GetRect();
    if (box.left < 0 || box.top < 0 || box.right > std::min(mine.right, theirs.right) ||
        box.bottom > std::min(mine.bottom, theirs.bottom))
        return FALSE;
    if (level < 1.0 / 256)
        return TRUE;
    if (level >= 255.0 / 256) {
        POINT at = {box.left, box.top};
        return Copy(picture, &box, &at);
    }
    const int ps = picture.BitCount() / 8;
    if (BitCount() != 24 || (picture.BitCount() != 24 && picture.BitCount() != 32) || !HasRows(*this) ||
        !HasRows(picture)) {
        DIB_TRACE("Dib::Composite unimplemented format\n");
        return FALSE;
    }
    // The strength is in 256ths, so 0.5 becomes 128 and moves a colour from 100 towards 200 to
    // 150.
    const int g = static_cast<int>(level * 256);
    BYTE keyColor[3];
    std::memcpy(keyColor, picture.RowStart(0), 3);
    for (int y = box.top; y < box.bottom; ++y) {
        const BYTE* s = picture.RowStart(y) + box.left * ps;
        BYTE* d = RowStart(y) + box.left * 3;
        for (int x = box.left; x < box.right; ++x, s += ps, d += 3) {
            if (ps == 3) {
                if (std::memcmp(s, keyColor, 3) == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<BYTE>(d[c] + (g * (s[c] - d[c])) / 256);
                continue;
            }
            int a = s[3];
            if (a == 0)
                continue;
            if (a == 255 && g == 256) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                continue;
            }
            // Combines the overall strength with the pixel's own alpha: g = 128 and a = 128 give
            // 16384 / 255 = 64, a quarter.
            int o = g * a / 255;
            for (int c = 0; c < 3; ++c) {
                // An additive picture adds its light without dimming what lies beneath, so the sum
                // can pass 255 and is held there. Otherwise the colour moves towards s and stays
                // between the two values.
                if (picture.IsAdditive())
                    d[c] = static_cast<BYTE>(std::min(255, d[c] + (o * s[c]) / 256));
                else
                    d[c] = static_cast<BYTE>(d[c] + ((s[c] - d[c]) * o) / 256);
            }
        }
    }
    return TRUE;
}

// ---- grey scale and adjustments ---------------------------------------------------------------------

BOOL Dib::MapToGreyScale(const Dib& picture) {
    int bits = picture.BitCount();
    if ((bits != 4 && bits != 8 && bits != 16 && bits != 24) || !HasRows(picture)) {
        DIB_TRACE("Dib::MapToGreyScale invalid pixel size\n");
        return FALSE;
    }
    // Creating the result would replace the pixels still to be read, so the work goes into a
    // separate picture, with a temporary view of this one as its source. This picture takes over
    // the result only on success.
    if (&picture == this) {
        Dib copy;
        if (!copy.MapToGreyScale(Dib(this)))
            return FALSE;
        TakeOver(copy);
        return TRUE;
    }
    if (bits == 16)
        return Map16ToGreyScale(picture);
    if (!Create(picture.Width(), picture.GetHeader()->biHeight, 8, FALSE))
        return FALSE;
    SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    BYTE grey[256];
    // The table is filled only for indexed depths; the 24-bit branch averages the channels itself
    // and does not read it.
    if (bits <= 8)
        picture.GetGreyTable(grey);
    const int w = Width();
    for (int y = 0; y < Height(); ++y) {
        const BYTE* s = picture.RowStart(y);
        BYTE* d = RowStart(y);
        if (bits == 4) {
            for (int x = 0; x < w; ++x)
                d[x] = grey[Nibble(s, x)];
        } else if (bits == 8) {
            for (int x = 0; x < w; ++x)
                d[x] = grey[s[x]];
        } else {
            // Adding 1 before dividing by 3 rounds to the nearest level: channels of 10, 20 and 32
            // sum to 62 and give 63 / 3 = 21.
            for (int x = 0; x < w; ++x, s += 3)
                d[x] = static_cast<BYTE>((s[0] + s[1] + s[2] + 1) / 3);
        }
    }
    return TRUE;
}

BOOL Dib::Map16ToGreyScale(const Dib& picture) {
    BOOL is555 = TRUE;
    if (!picture.Get16BitFormat(&is555) || !HasRows(picture)) {
        DIB_TRACE("Dib::Map16ToGreyScale invalid format\n");
        return FALSE;
    }
    // Goes back to MapToGreyScale, which calls in again with a separate target, so the two do not
    // call each other endlessly.
    if (&picture == this)
        return MapToGreyScale(picture);
    // An 8-bit picture of the right size is reused as it stands, whichever way its rows are
    // stored, since the loop finds them through RowStart.
    if (BitCount() != 8 || Width() != picture.Width() || Height() != picture.Height() || !HasRows(*this)) {
        if (!Create(picture.Width(), picture.GetHeader()->biHeight, 8, FALSE))
            return FALSE;
    }
    SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    for (int y = 0; y < Height(); ++y) {
        const BYTE* s = picture.RowStart(y);
        BYTE* d = RowStart(y);
        for (int x = 0; x < Width(); ++x, s += 2) {
            unsigned v = s[0] | (s[1] << 8);
            // The channels are brought to 8-bit scale before averaging, so the extra green bit of
            // 5-6-5 does not give green more weight. Pure red in 5-5-5, 0x7C00, gives (248 + 1) /
            // 3 = 83.
            int r, g, b = (v & 0x1F) << 3;
            if (is555) {
                g = ((v >> 5) & 0x1F) << 3;
                r = ((v >> 10) & 0x1F) << 3;
            } else {
                g = ((v >> 5) & 0x3F) << 2;
                r = ((v >> 11) & 0x1F) << 3;
            }
            d[x] = static_cast<BYTE>((r + g + b + 1) / 3);
        }
    }
    return TRUE;
}

// Scales each byte of a row without regard to depth, so a fourth byte is scaled as well, and in an
// indexed picture the indices are. A level of 0.5 gives b = 127 and turns 200 into 25400 >> 8 =
// 99; results outside 0 to 255 are held at the limits.
void Dib::ScaleBrightness(double level) {
    if (!HasRows(*this))
        return;
    const int b = static_cast<int>(level * 255);
    const int line = LineSize();
    for (int y = 0; y < Height(); ++y) {
        BYTE* d = RowStart(y);
        for (int i = 0; i < line; ++i)
            d[i] = static_cast<BYTE>(std::min(255, std::max(0, (b * d[i]) >> 8)));
    }
}

// Flips every bit of each row, so a second call restores the picture. Indexed pictures get other
// indices and keep their colour table.
void Dib::Invert() {
    if (!HasRows(*this))
        return;
    const int line = LineSize();
    for (int y = 0; y < Height(); ++y) {
        BYTE* d = RowStart(y);
        for (int i = 0; i < line; ++i)
            d[i] = static_cast<BYTE>(~d[i]);
    }
}

// Reduces each byte to one of four levels: 0, 128, 192 or 255. The limits are fractions of the
// colour count.
void Dib::Threshold(double low, double high) {
    if (!HasRows(*this))
        return;
    const int count = ColorCount();
    const int lo = static_cast<int>(count * low + 0.5), hi = static_cast<int>(count * high + 0.5);
    // Each byte is treated as one pixel, so the walk must also stop at the row's length in bytes,
    // which is below the width for depths under 8 bits.
    const int w = std::min(Width(), LineSize());
    for (int y = 0; y < Height(); ++y) {
        BYTE* d = RowStart(y);
        for (int x = 0; x < w; ++x) {
            int v = d[x];
            // With 256 colours, low 0.25 and high 0.75 the limits are 64 and 192: up to 64 gives
            // 0, 65 to 128 gives 128, 129 to 191 gives 192, and from 192 on gives 255. The lower
            // limit is tested first and wins if the two cross.
            d[x] = v <= lo ? 0 : v >= hi ? 255 : v > lo + (hi - lo) / 2 ? 192 : 128;
        }
    }
}

// Rebuilds every second row from its neighbours and keeps the rows whose number has the parity of
// keptParity, of which only the lowest bit counts. The neighbours used are kept rows, so the order
// of the walk does not affect the result.
void Dib::InterpolateField(int keptParity) {
    if (!HasRows(*this))
        return;
    const int h = Height(), line = LineSize();
    std::vector<BYTE> row(static_cast<size_t>(line));
    for (int y = 0; y < h; ++y) {
        if ((y & 1) == (keptParity & 1))
            continue;
        // At the top or bottom edge one neighbour is missing and the row's own old content takes
        // its place.
        const BYTE* above = RowStart(y > 0 ? y - 1 : 0);
        const BYTE* below = RowStart(y < h - 1 ? y + 1 : h - 1);
        for (int i = 0; i < line; ++i)
            row[i] = static_cast<BYTE>((above[i] + below[i] + 1) / 2);
        std::memcpy(RowStart(y), row.data(), static_cast<size_t>(line));
    }
}

}  // inline namespace KAVLO_DIB_NS
