// Windows and OS/2 bitmap files. Run-length pictures are expanded, top-down pictures turned
// bottom-up and bit-field pictures of other masks than the usual ones made 24-bit.
#include <algorithm>
#include <cstring>

#include "Picture.h"

namespace imagelib {

namespace {

// Expands run-length data into one byte per pixel, row 0 at the bottom. Pixels outside the
// picture are dropped; a stream that ends early leaves the rest at index 0.
void ExpandRle(const uint8_t* s, size_t n, bool four, int w, int h, std::vector<uint8_t>& out) {
    out.assign(size_t(w) * size_t(h), 0);
    int x = 0, y = 0;
    size_t i = 0;
    // Counts x on even when the pixel is dropped, so a run that passes the right edge does not
    // wrap into the next row; only the escapes below change y.
    auto put = [&](uint8_t v) {
        if (x < w && y < h)
            out[size_t(y) * w + x] = v;
        ++x;
    };
    while (i + 1 < n && y < h) {
        uint8_t count = s[i], value = s[i + 1];
        i += 2;
        // A run of one value. With four bits the two halves alternate, high half first: count 5
        // with value 0x3A gives 3, 10, 3, 10, 3.
        if (count) {
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        // After a zero count the second byte is an escape: 0 ends the row, 1 ends the picture, 2
        // moves the position, and 3 or more is the length of a literal run.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= n)
                break;
            // The move goes right and up. The pixels it skips keep index 0.
            x += s[i];
            y += s[i + 1];
            i += 2;
        } else {
            // Four-bit literals pack two to a byte, so 5 pixels take 3 bytes. A literal run that
            // the data cannot fill ends the expansion without storing any of it.
            size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n)
                break;
            for (int k = 0; k < value; ++k)
                put(four ? ((k & 1) ? s[i + k / 2] & 0x0F : s[i + k / 2] >> 4) : s[i + k]);
            // Literal runs are padded to an even length: 3 bytes of pixels advance i by 4. Without
            // this the next pair would be read one byte off.
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

}  // namespace

// Every failure pushes an error and returns false. Up to the MakePicture call a failure leaves out
// untouched; the check for missing rows comes after it, when out is already set up.
bool ReadBmp(const uint8_t* data, size_t size, Picture& out, int where) {
    // 14 bytes of file header plus the smallest info header, 12 bytes, so the fixed fields read
    // next lie inside the data.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
        PushError(kCorruptFile, where, "BMP: not a bitmap file");
        return false;
    }
    uint32_t offBits = Le32(data + 10);
    const uint8_t* ih = data + 14;
    size_t left = size - 14;
    uint32_t headerSize = Le32(ih);
    int width, height, bitCount;
    uint32_t compression = BI_RGB, clrUsed = 0;
    size_t entry = 4;
    // The OS/2 header has 16-bit sizes and colour entries of 3 bytes instead of 4.
    if (headerSize == 12) {
        width = Le16(ih + 4);
        height = int16_t(Le16(ih + 6));
        bitCount = Le16(ih + 10);
        entry = 3;
    } else if (headerSize >= 40 && headerSize <= left && headerSize <= 1024) {
        width = int32_t(Le32(ih + 4));
        height = int32_t(Le32(ih + 8));
        bitCount = Le16(ih + 14);
        compression = Le32(ih + 16);
        clrUsed = Le32(ih + 32);
    } else {
        PushError(kCorruptFile, where, "BMP: bad info header");
        return false;
    }
    bool topDown = height < 0;
    // Widened before negating, because the lowest 32-bit height has no positive int. It is
    // narrowed to h only after the limits are checked.
    int64_t h64 = topDown ? -int64_t(height) : height;
    bool known = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                 bitCount == 32;
    bool okCompression = compression == BI_RGB || (compression == BI_RLE8 && bitCount == 8) ||
                         (compression == BI_RLE4 && bitCount == 4) ||
                         (compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32));
    if (!known || !okCompression || width <= 0 || h64 == 0 || width > kMaxSide || h64 > kMaxSide ||
        uint64_t(width) * uint64_t(h64) > kMaxPixels || (topDown && compression != BI_RGB &&
                                                       compression != BI_BITFIELDS)) {
        PushError(kCorruptFile, where, "BMP: unsupported or bad picture format");
        return false;
    }
    int h = int(h64);
    // colour table and masks
    size_t pos = 14 + headerSize;
    uint32_t masks[3] = {0, 0, 0};
    // A header of 52 bytes or more holds the masks itself, at offset 40. After a shorter one they
    // follow as 12 separate bytes, and the colour table starts behind them.
    if (compression == BI_BITFIELDS) {
        if (headerSize >= 52) {
            masks[0] = Le32(ih + 40);
            masks[1] = Le32(ih + 44);
            masks[2] = Le32(ih + 48);
        } else {
            if (pos + 12 > size) {
                PushError(kCorruptFile, where, "BMP: file is truncated");
                return false;
            }
            masks[0] = Le32(data + pos);
            masks[1] = Le32(data + pos + 4);
            masks[2] = Le32(data + pos + 8);
            pos += 12;
        }
    }
    uint64_t colours = 0;
    if (bitCount <= 8) {
        // A count of zero means the full table, so 256 entries at 8 bits.
        colours = clrUsed ? clrUsed : (1u << bitCount);
        if (colours > (1u << bitCount)) {
            PushError(kCorruptFile, where, "BMP: bad colour count");
            return false;
        }
    } else if (clrUsed) {
        colours = clrUsed;  // a table that a true-colour picture does not use
    }
    // pos is at most size here, so the subtraction cannot wrap, and the 64-bit product cannot
    // overflow whatever count the file gives.
    if (colours * entry > size - pos) {
        PushError(kCorruptFile, where, "BMP: file is truncated");
        return false;
    }
    const uint8_t* table = data + pos;
    pos += size_t(colours * entry);
    // the rows: at bfOffBits when that lies in the file after the table, else right after it
    if (offBits >= pos && offBits < size)
        pos = offBits;
    size_t avail = size - pos;
    const uint8_t* bits = data + pos;

    bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    bool usual16 = compression != BI_BITFIELDS ||
                   (bitCount == 16 && masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F);
    bool usual32 = compression != BI_BITFIELDS ||
                   (bitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
    // Masks of 5-5-5 at 16 bits and 8-8-8 at 32 bits keep their depth. Others, such as 5-6-5, are
    // converted to 24 bits.
    int outBits = bitCount;
    if ((bitCount == 16 && !usual16) || (bitCount == 32 && !usual32))
        outBits = 24;
    if (!MakePicture(out, width, h, outBits, bitCount <= 8 ? int(colours) : 0)) {
        PushError(kNoMemory, where, "BMP: picture too large");
        return false;
    }
    for (uint64_t i = 0; bitCount <= 8 && i < colours; ++i) {
        const uint8_t* c = table + i * entry;
        out.Colours()[i] = RGBQUAD{c[0], c[1], c[2], 0};
    }
    if (rle) {
        std::vector<uint8_t> idx;
        // A stored image size of zero means everything up to the end of the file; a larger one
        // than the file holds is cut to what is there.
        uint32_t n = std::min<uint64_t>(Le32(ih + 20) ? Le32(ih + 20) : avail, avail);
        ExpandRle(bits, n, compression == BI_RLE4, width, h, idx);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = out.Row(h - 1 - y);  // run-length rows count from the bottom
            const uint8_t* src = idx.data() + size_t(y) * width;
            // Four-bit indices are packed again, even x in the high half. The OR relies on the
            // row's bytes starting at zero.
            if (bitCount == 8)
                std::memcpy(row, src, width);
            else
                for (int x = 0; x < width; ++x)
                    row[x / 2] |= (x & 1) ? (src[x] & 0x0F) : uint8_t(src[x] << 4);
        }
        return true;
    }
    size_t stride = Picture::StrideFor(width, bitCount);
    if (uint64_t(stride) * h > avail) {
        PushError(kCorruptFile, where, "BMP: file is truncated");
        return false;
    }
    for (int y = 0; y < h; ++y) {
        // Row 0 of the result is the top one: with h = 3, a bottom-up file supplies it from its
        // row 2, a top-down file from its row 0.
        const uint8_t* src = bits + (topDown ? size_t(y) : size_t(h - 1 - y)) * stride;
        uint8_t* dst = out.Row(y);
        if (outBits == bitCount) {
            std::memcpy(dst, src, stride);
            continue;
        }
        // other masks: through a temporary view of the source
        for (int x = 0; x < width; ++x) {
            uint32_t v = bitCount == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
            uint8_t rgb[3];
            for (int c = 0; c < 3; ++c) {
                uint32_t m = masks[c], val = v;
                // A channel without a mask becomes 0. It must be skipped, since the shift loop
                // below would never end on a zero mask.
                if (!m) {
                    rgb[c] = 0;
                    continue;
                }
                while (!(m & 1)) {
                    m >>= 1;
                    val >>= 1;
                }
                // Stretches the channel to 0..255: with red mask 0xF800, the pixel 0x8000 shifts
                // down to 16 of 31 and gives 131.
                rgb[c] = uint8_t((val & m) * 255 / m);
            }
            // The masks run red, green, blue, but 24-bit pixels are stored blue first.
            dst[3 * x] = rgb[2];
            dst[3 * x + 1] = rgb[1];
            dst[3 * x + 2] = rgb[0];
        }
    }
    return true;
}

bool WriteBmp(const Picture& p, std::vector<uint8_t>& out, int where) {
    size_t total = 14 + p.block.size();
    // The file header keeps the total in 32 bits. A larger picture is refused before out is
    // changed.
    if (total > 0xFFFFFFFFu) {
        PushError(kCantWrite, where, "BMP: picture too large");
        return false;
    }
    out.assign(14, 0);
    out[0] = 'B';
    out[1] = 'M';
    // Writes the low byte first whatever the machine's byte order: 0x1234 becomes 34 12 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, uint32_t(total));
    // The pixels start infoSize bytes into the block, which is appended unchanged after the
    // 14-byte file header.
    put32(10, uint32_t(14 + p.infoSize));
    out.insert(out.end(), p.block.begin(), p.block.end());
    return true;
}

}  // namespace imagelib
