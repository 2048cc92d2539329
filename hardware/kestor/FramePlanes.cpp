/*
 * Converts pictures to and from three byte planes that share one line layout, so the same offset
 * and insertion point serve luminance, chroma and alpha. Allocate sets the geometry and blanks the
 * planes the caller will not fill itself. FromDib and AlphaFromDib turn picture lines into rows of
 * values, which StoreLine places and pads, and FillFrom blanks what lies below. ToDib and
 * ToDibNearest go the other way and skip the extra byte. With a single field, even picture lines
 * are stored and odd ones are rebuilt from the line above. The conversions return FALSE while no
 * planes are allocated.
 */
#include "FramePlanes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "media/YuvConvert.h"

namespace {

// Copies w values into a stored line, inserting the extra 0 byte, and pads the line to its length.
void StoreLine(uint8_t* line, const uint8_t* values, int w, int insertion, int lineBytes, uint8_t fill) {
    // Nothing is clipped here: w, plus one when the extra byte goes in, must not exceed lineBytes.
    // With 720 values and insertion 512, values 512 to 719 land on bytes 513 to 720, and a
    // 768-byte line takes the fill from byte 721. With w = 512 no value follows the insertion
    // point, so no byte is inserted.
    int out = 0;
    if (insertion >= 0 && insertion < w) {
        std::memcpy(line, values, static_cast<size_t>(insertion));
        line[insertion] = 0;
        std::memcpy(line + insertion + 1, values + insertion, static_cast<size_t>(w - insertion));
        out = w + 1;
    } else if (w > 0) {
        std::memcpy(line, values, static_cast<size_t>(w));
        out = w;
    }
    if (out < lineBytes)
        std::memset(line + out, fill, static_cast<size_t>(lineBytes - out));
}

// Reads w values from column x0 of a stored line, skipping the extra byte.
void GatherLine(uint8_t* values, const uint8_t* line, int x0, int w, int insertion) {
    // With insertion 512, column 511 reads byte 511 and column 512 reads byte 513. The test uses
    // the column in the whole line, so a read from x0 = 600 is shifted from its first value.
    for (int i = 0; i < w; ++i) {
        const int p = x0 + i;
        values[i] = line[p + (p >= insertion ? 1 : 0)];
    }
}

}  // namespace

FramePlanes::FramePlanes(int width, int height, int layout, int singleField, int written)
    : m_width(width), m_height(height), m_layout(layout), m_singleField(singleField) {
    // A 0 by 0 object owns no planes until Allocate is called.
    if (width || height)
        Allocate(width, height, layout, singleField, written);
}

FramePlanes::~FramePlanes() { Free(); }

// Nulling the pointers lets Allocate and the destructor call this repeatedly. Width, height and
// layout keep their old values.
void FramePlanes::Free() {
    delete[] m_luma;
    delete[] m_chroma;
    delete[] m_alpha;
    m_luma = m_chroma = m_alpha = nullptr;
    m_planeSize = 0;
}

int FramePlanes::StoredLineOffset(int line) const {
    switch (m_layout) {
    case 0:
        return kHeadBytes + line * 768;
    case 1:
        return kHeadBytes + line * 256;
    default:
        return line * m_width;
    }
}

int FramePlanes::LineBytes() const { return m_layout == 0 ? 768 : m_layout == 1 ? 256 : m_width; }

int FramePlanes::InsertionPoint(int storedLine) const {
    if (m_layout == 2)
        return INT_MAX;
    return (storedLine & 1) ? 256 : 512;
}

void FramePlanes::Allocate(int width, int height, int layout, int singleField, int written) {
    Free();
    m_width = width;
    m_height = height;
    m_layout = layout;
    m_singleField = singleField;
    // StoredLines reads m_height and m_singleField, so both must be set first. A 480-line
    // single-field frame in layout 0 takes (240 + 2) * 768 = 185856 bytes per plane.
    const int stored = StoredLines();
    m_planeSize = layout == 0 ? (stored + 2) * 768 : layout == 1 ? (stored + 6) * 256 : width * stored;
    const size_t size = static_cast<size_t>(std::max(m_planeSize, 0));
    m_luma = new uint8_t[size];
    m_chroma = new uint8_t[size];
    m_alpha = new uint8_t[size];
    // The blank head, and the same blank beyond it until pictures are stored.
    if (!(written & 8))
        std::memset(m_luma, kBlankY, size);
    if (!(written & 16))
        std::memset(m_chroma, kBlankChroma, size);
    if (!(written & 32))
        std::memset(m_alpha, kBlankAlpha, size);
}

void FramePlanes::FillFrom(int storedLine, bool colour, bool alpha) {
    const int from = StoredLineOffset(storedLine);
    // When the picture reached the last stored line, the offset equals the plane size and nothing
    // is left to blank. Freed planes have size 0 and stop here too.
    if (from >= m_planeSize)
        return;
    const size_t n = static_cast<size_t>(m_planeSize - from);
    if (colour) {
        std::memset(m_luma + from, kBlankY, n);
        std::memset(m_chroma + from, kBlankChroma, n);
    }
    if (alpha)
        std::memset(m_alpha + from, kBlankAlpha, n);
}

void FramePlanes::UnpackLine(uint8_t* lumaOut, uint8_t* chromaOut, uint8_t* alphaOut, const uint8_t* pixels,
                             int count) {
    const int bytes = alphaOut ? 4 : 3;
    for (int i = 0; i < count; i += 2) {
        const uint8_t* p0 = pixels + i * bytes;
        // A lone last pixel is paired with itself, which leaves its chroma unchanged. Both chroma
        // bytes are still written, so chromaOut needs room for count rounded up to even.
        const uint8_t* p1 = i + 1 < count ? p0 + bytes : p0;
        lumaOut[i] = p0[0];
        // The average rounds halves up: 100 and 103 give 102.
        chromaOut[i] = static_cast<uint8_t>((p0[1] + p1[1] + 1) >> 1);
        chromaOut[i + 1] = static_cast<uint8_t>((p0[2] + p1[2] + 1) >> 1);
        if (alphaOut)
            alphaOut[i] = p0[3];
        if (i + 1 < count) {
            lumaOut[i + 1] = p1[0];
            if (alphaOut)
                alphaOut[i + 1] = p1[3];
        }
    }
}

void FramePlanes::PackLine(uint8_t* pixelsOut, const uint8_t* luma, const uint8_t* chroma, const uint8_t* alpha,
                           int count) {
    const int bytes = alpha ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        uint8_t* p = pixelsOut + i * bytes;
        // Pixels 4 and 5 both take chroma bytes 4 and 5. With an odd count, chroma[count] is read
        // as well, so the caller must supply it.
        const int pair = i & ~1;
        p[0] = luma[i];
        p[1] = chroma[pair];
        p[2] = chroma[pair + 1];
        if (alpha)
            p[3] = alpha[i];
    }
}

BOOL FramePlanes::FromDib(const Dib& picture, KR_COLOR_SPACE space) {
    if (picture.IsEmpty() || !m_luma)
        return FALSE;
    const int bits = picture.BitCount();
    if (bits == 4) {
        // Expanded to indexes first, then to colour like any other indexed picture.
        Dib indexes(picture.Width(), picture.Height(), 8);
        indexes.CopyColorTable(picture);
        indexes.Copy(picture);
        return FromDib(indexes, KR_RGB);
    }
    // Indexed and 16-bit pictures are treated as RGB whatever space was asked for, because the
    // recursive call replaces it.
    if (bits == 8 || bits == 16) {
        Dib rgb(picture.Width(), picture.Height(), 24);
        if (!rgb.Copy(picture))
            return FALSE;
        return FromDib(rgb, KR_RGB);
    }
    if (bits != 24 && bits != 32)
        return FALSE;
    const bool withAlpha = bits == 32;
    const int w = std::min(picture.Width(), m_width);
    const int h = std::min(picture.Height(), m_height);
    // The spare chroma entries hold the second half of an odd last pair. The alpha row is
    // overwritten only for 32-bit pictures, so a 24-bit one stores 255 across its width.
    std::vector<uint8_t> y(static_cast<size_t>(w) + 1), c(static_cast<size_t>(w) + 2), a(static_cast<size_t>(w) + 1, 255);
    const int lineBytes = LineBytes();
    int lastStored = -1;
    for (int n = 0; n < h; ++n) {
        if (m_singleField && (n & 1))
            continue;
        const int stored = m_singleField ? n / 2 : n;
        const uint8_t* in = picture.PixelAddress(0, n);
        uint8_t* alphaOut = withAlpha ? a.data() : nullptr;
        switch (space) {
        case KR_YUV:
            UnpackLine(y.data(), c.data(), alphaOut, in, w);
            break;
        case KR_LUMINANCE:
            // No chroma comes out of a luminance transfer: the pixels keep neutral chroma.
            RgbToYRow(y.data(), alphaOut, in, w);
            std::fill(c.begin(), c.end(), kBlankChroma);
            break;
        default:
            RgbToYuv422Row(y.data(), c.data(), alphaOut, in, w);
            break;
        }
        const int offset = StoredLineOffset(stored);
        const int insertion = InsertionPoint(stored);
        StoreLine(m_luma + offset, y.data(), w, insertion, lineBytes, kBlankY);
        StoreLine(m_chroma + offset, c.data(), w, insertion, lineBytes, kBlankChroma);
        StoreLine(m_alpha + offset, a.data(), w, insertion, lineBytes, kBlankAlpha);
        lastStored = stored;
    }
    FillFrom(lastStored + 1, true, true);
    return TRUE;
}

BOOL FramePlanes::AlphaFromDib(const Dib& picture) {
    if (picture.IsEmpty() || picture.BitCount() != 8 || !m_alpha)
        return FALSE;
    uint8_t table[256];
    // The table starts as the identity, so indexes without a palette entry serve directly as alpha
    // levels. A palette entry becomes its plain average: 255, 0, 0 gives 85.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);
    if (const RGBQUAD* colors = picture.GetColors()) {
        const int count = std::min(picture.ColorCount(), 256);
        for (int i = 0; i < count; ++i)
            table[i] = static_cast<uint8_t>((colors[i].rgbBlue + colors[i].rgbGreen + colors[i].rgbRed) / 3);
    }
    const int w = std::min(picture.Width(), m_width);
    const int h = std::min(picture.Height(), m_height);
    std::vector<uint8_t> levels(static_cast<size_t>(std::max(w, 1)));
    const int lineBytes = LineBytes();
    int lastStored = -1;
    for (int n = 0; n < h; ++n) {
        if (m_singleField && (n & 1))
            continue;
        const int stored = m_singleField ? n / 2 : n;
        const uint8_t* in = picture.PixelAddress(0, n);
        for (int x = 0; x < w; ++x)
            levels[static_cast<size_t>(x)] = table[in[x]];
        StoreLine(m_alpha + StoredLineOffset(stored), levels.data(), w, InsertionPoint(stored), lineBytes, kBlankAlpha);
        lastStored = stored;
    }
    // Only alpha is blanked below the mask, so the colour already stored there survives.
    FillFrom(lastStored + 1, false, true);
    return TRUE;
}

BOOL FramePlanes::ToDib(Dib& picture, KR_COLOR_SPACE space, int x0) const {
    if (picture.IsEmpty() || !m_luma)
        return FALSE;
    const int bits = picture.BitCount();
    if (bits != 8 && bits != 24 && bits != 32)
        return FALSE;  // other pictures stay as they are
    const int bytes = bits / 8;
    // x0 must be even: chroma is gathered from that column and its first byte is taken as Cb, so
    // an odd start would swap Cb and Cr.
    const int w = std::min(m_width - x0, picture.Width());
    const int h = std::min(m_height, picture.Height());
    if (w <= 0 || h <= 0)
        return FALSE;
    std::vector<uint8_t> y(static_cast<size_t>(w) + 1), c(static_cast<size_t>(w) + 2), a(static_cast<size_t>(w) + 1);
    for (int n = 0; n < h; ++n) {
        uint8_t* out = picture.PixelAddress(0, n);
        if (m_singleField && (n & 1)) {
            // The even line above was finished in the previous pass, so its converted pixels can
            // simply be copied.
            std::memcpy(out, picture.PixelAddress(0, n - 1), static_cast<size_t>(w) * bytes);
            continue;
        }
        const int stored = m_singleField ? n / 2 : n;
        const int offset = StoredLineOffset(stored);
        const int insertion = InsertionPoint(stored);
        if (bits != 24)
            GatherLine(a.data(), m_alpha + offset, x0, w, insertion);
        // An 8-bit picture receives the alpha plane alone and needs no colour work.
        if (bits == 8) {
            std::memcpy(out, a.data(), static_cast<size_t>(w));
            continue;
        }
        GatherLine(y.data(), m_luma + offset, x0, w, insertion);
        const uint8_t* alpha = bits == 32 ? a.data() : nullptr;
        if (space == KR_LUMINANCE) {
            GreyToRgbRow(y.data(), alpha, out, w);
            continue;
        }
        // A lone last pixel still needs the red difference stored beside it.
        const bool pairTail = (w & 1) && x0 + w < m_width;
        GatherLine(c.data(), m_chroma + offset, x0, w + (pairTail ? 1 : 0), insertion);
        // At the right edge of an odd-width frame no partner byte was stored, so the missing half
        // is set to neutral.
        if ((w & 1) && !pairTail)
            c[static_cast<size_t>(w)] = kBlankChroma;
        if (space == KR_YUV)
            PackLine(out, y.data(), c.data(), alpha, w);
        else
            Yuv422ToRgbRow(y.data(), c.data(), alpha, out, w);
    }
    // The box leaves its last two columns and lines unusable.
    const int clear = std::min(2, picture.Width());
    // The cleared columns count from the picture's own right edge, on every line, even where the
    // picture is larger than the frame.
    for (int n = 0; n < picture.Height(); ++n)
        std::memset(picture.PixelAddress(picture.Width() - clear, n), 0, static_cast<size_t>(clear) * bytes);
    // Only a picture of the full frame height contains the unusable lines. With 480 lines, 478 and
    // 479 repeat 477; h >= 3 keeps the source line from going negative.
    if (picture.Height() == m_height && h >= 3) {
        const size_t row = static_cast<size_t>(picture.Width()) * bytes;
        std::memcpy(picture.PixelAddress(0, h - 2), picture.PixelAddress(0, h - 3), row);
        std::memcpy(picture.PixelAddress(0, h - 1), picture.PixelAddress(0, h - 3), row);
    }
    return TRUE;
}

BOOL FramePlanes::ToDibNearest(Dib& picture, int x0, int width, int height) const {
    const int ow = picture.Width(), oh = picture.Height();
    if (!m_luma || picture.IsEmpty() || !picture.GetBits() || picture.BitCount() != 24 ||
        picture.Compression() != BI_RGB || ow <= 0 || oh <= 0 || x0 < 0 || width < 3 || height < 3 ||
        width > m_width - x0 || height > m_height)
        return FALSE;
    // DibScale's steps: the source column and line of each picture column and line.
    const long long across = static_cast<long long>(width) * 65536 / ow;
    const long long down = static_cast<long long>(height) * 65536 / oh;
    std::vector<int> columns(static_cast<size_t>(ow));
    // Steps are in 1/65536 of a column: 720 columns into 180 give a step of 262144, so column 10
    // reads column 40. Truncation keeps the last index below width.
    for (int x = 0; x < ow; ++x)
        columns[static_cast<size_t>(x)] = static_cast<int>((x * across) >> 16);
    std::vector<uint8_t> pixels(static_cast<size_t>(ow) * 3);
    for (int yo = 0; yo < oh; ++yo) {
        int n = static_cast<int>((yo * down) >> 16);
        // ToDib's whole-frame last two lines repeat the one before; a single field's odd lines
        // repeat the even one above.
        if (height == m_height && n >= height - 2)
            n = height - 3;
        if (m_singleField && (n & 1))
            --n;
        const int stored = m_singleField ? n / 2 : n;
        const uint8_t* luma = m_luma + StoredLineOffset(stored);
        const uint8_t* chroma = m_chroma + StoredLineOffset(stored);
        const int insertion = InsertionPoint(stored);
        // The picked pixels as Y, U, V, converted in one go; the box's last two columns are black.
        // Lines whose extra byte lies past the picture are read straight.
        const bool straight = insertion > x0 + width;
        // Insertion points are even, so with an even x0 the extra byte falls between chroma pairs
        // and never splits one.
        const auto at = [insertion](const uint8_t* line, int p) { return line[p + (p >= insertion ? 1 : 0)]; };
        uint8_t* yuv = pixels.data();
        int xo = 0;
        // Source columns never decrease, so the first one at or past width - 2 ends the loop, and
        // everything from xo on is blackened below.
        for (; xo < ow && columns[static_cast<size_t>(xo)] < width - 2; ++xo, yuv += 3) {
            const int sc = columns[static_cast<size_t>(xo)];
            const int p = x0 + sc, pair = x0 + (sc & ~1);
            if (straight) {
                yuv[0] = luma[p];
                yuv[1] = chroma[pair];
                yuv[2] = chroma[pair + 1];
            } else {
                yuv[0] = at(luma, p);
                yuv[1] = at(chroma, pair);
                yuv[2] = at(chroma, pair + 1);
            }
        }
        uint8_t* out = picture.PixelAddress(0, yo);
        YuvToRgbRow(pixels.data(), out, xo);
        std::memset(out + xo * 3, 0, static_cast<size_t>(ow - xo) * 3);
    }
    return TRUE;
}
