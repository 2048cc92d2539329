// Targa files: colour-mapped, true-colour and grey pictures, plain or run-length encoded. Colour
// maps of 8-bit indices stay 8-bit pictures, 32-bit pictures keep their alpha in the fourth byte,
// and the other true-colour depths become 24-bit.
#include <algorithm>
#include <cstring>

#include "Picture.h"

namespace imagelib {

namespace {

// One pixel of `depth` bits as blue, green, red, alpha.
void Unpack(const uint8_t* p, int depth, uint8_t bgra[4]) {
    // The two-byte forms hold five bits a channel, blue lowest. Multiplying by 255 and dividing by
    // 31 stretches 0..31 to 0..255, so 16 gives 131 and 31 gives 255. The top bit is ignored and
    // alpha is set to 255.
    if (depth == 15 || depth == 16) {
        uint16_t v = Le16(p);
        bgra[0] = uint8_t(((v & 0x1F) * 255) / 31);
        bgra[1] = uint8_t((((v >> 5) & 0x1F) * 255) / 31);
        bgra[2] = uint8_t((((v >> 10) & 0x1F) * 255) / 31);
        bgra[3] = 255;
    } else {
        bgra[0] = p[0];
        bgra[1] = p[1];
        bgra[2] = p[2];
        bgra[3] = depth == 32 ? p[3] : 255;
    }
}

}  // namespace

// Checks the header, then whether the data could fill the picture, and only then makes `out`; a
// refusal before that point leaves `out` untouched. Every false return has pushed an error first.
bool ReadTarga(const uint8_t* data, size_t size, Picture& out, int where) {
    if (size < 18) {
        PushError(kCorruptFile, where, "TGA: file is truncated");
        return false;
    }
    int idLength = data[0], mapType = data[1], type = data[2];
    int mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapDepth = data[7];
    int w = Le16(data + 12), h = Le16(data + 14), depth = data[16], descriptor = data[17];
    // Types 9 to 11 are the run-length forms of 1 to 3, so type 10 becomes base 2, true colour.
    bool rle = type >= 9;
    int base = rle ? type - 8 : type;
    bool mapped = base == 1, grey = base == 3;
    bool okType = (base == 1 || base == 2 || base == 3) && (type < 4 || (type >= 9 && type <= 11));
    // The map's range must end within 256 because its entries are later written at mapFirst + i
    // into a table made with 256 colours.
    bool okDepth = mapped ? depth == 8 && mapType == 1 &&
                                (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32) &&
                                mapFirst + mapLength <= 256
                 : grey ? depth == 8
                        : (depth == 15 || depth == 16 || depth == 24 || depth == 32);
    if (!okType || !okDepth || w == 0 || h == 0 || uint64_t(w) * h > kMaxPixels) {
        PushError(kCorruptFile, where, "TGA: unsupported or bad picture format");
        return false;
    }
    size_t pos = 18 + size_t(idLength);
    // Rounded up to whole bytes: a 15-bit entry takes 2. A map that comes with a true-colour or
    // grey picture is counted too, so that its bytes are skipped.
    size_t mapEntry = size_t((mapDepth + 7) / 8);
    size_t mapBytes = mapType == 1 ? size_t(mapLength) * mapEntry : 0;
    // Passing this check also keeps size - pos from wrapping round when the remaining bytes are
    // counted.
    if (pos + mapBytes > size) {
        PushError(kCorruptFile, where, "TGA: file is truncated");
        return false;
    }
    const uint8_t* map = data + pos;
    pos += mapBytes;
    // The picture is made only when the data that follow can fill it: a plain picture needs all
    // its pixels, a run-length one at least a packet for every 128 of them.
    size_t pixelBytes = size_t((depth + 7) / 8);
    uint64_t total = uint64_t(w) * h;
    uint64_t left = size - pos;
    // The division rounds up, so a cut last packet still counts. With 138 bytes left at 24 bits,
    // (138 + 3) / 4 gives 35 packets and at most 4480 pixels, far too few for 7480 x 7480.
    uint64_t most = rle ? (left + pixelBytes) / (1 + pixelBytes) * 128 : left / pixelBytes;
    if (total > most) {
        PushError(kCorruptFile, where, "TGA: file is truncated");
        return false;
    }
    int outBits = (mapped || grey) ? 8 : depth == 32 ? 32 : 24;
    if (!MakePicture(out, w, h, outBits, outBits == 8 ? 256 : 0)) {
        PushError(kNoMemory, where, "TGA: picture too large");
        return false;
    }
    if (grey)
        GreyTable(out);
    for (int i = 0; mapped && i < mapLength; ++i) {
        uint8_t bgra[4];
        Unpack(map + i * mapEntry, mapDepth, bgra);
        out.Colours()[mapFirst + i] = RGBQUAD{bgra[0], bgra[1], bgra[2], 0};
    }
    bool topFirst = descriptor & 0x20, rightFirst = descriptor & 0x10;
    uint64_t done = 0;
    // Stores the next pixel in file order; `done` alone gives its place. In a 3 x 2 picture with
    // the bottom row first, the fourth pixel (done = 3) has row 1 and column 0, which lands at y =
    // 0, x = 0.
    auto store = [&](const uint8_t* p) {
        int row = int(done / w), col = int(done % w);
        int y = topFirst ? row : h - 1 - row;
        int x = rightFirst ? w - 1 - col : col;
        uint8_t* dst = out.Row(y);
        if (outBits == 8) {
            dst[x] = p[0];
        } else {
            uint8_t bgra[4];
            Unpack(p, depth, bgra);
            std::memcpy(dst + x * (outBits / 8), bgra, outBits / 8);
        }
        ++done;
    };
    // Running out of data breaks out with `done` short of `total`, which is reported after the
    // loop.
    while (done < total) {
        if (!rle) {
            if (pos + pixelBytes > size)
                break;
            store(data + pos);
            pos += pixelBytes;
            continue;
        }
        if (pos >= size)
            break;
        uint8_t head = data[pos++];
        // The low seven bits hold the count less one: 0x82 is a run of 3 pixels, 0x01 is 2 raw
        // ones.
        int count = (head & 0x7F) + 1;
        if (head & 0x80) {
            if (pos + pixelBytes > size)
                break;
            // A packet may run on from one row into the next. The test on `total` drops the
            // surplus of a last packet, which would otherwise be stored outside the picture.
            for (int k = 0; k < count && done < total; ++k)
                store(data + pos);
            pos += pixelBytes;
        } else {
            for (int k = 0; k < count && done < total; ++k) {
                if (pos + pixelBytes > size)
                    break;
                store(data + pos);
                pos += pixelBytes;
            }
        }
    }
    if (done < total) {
        PushError(kCorruptFile, where, "TGA: file is truncated");
        return false;
    }
    return true;
}

bool WriteTarga(const Picture& p, std::vector<uint8_t>& out, int where) {
    int w = p.Width(), h = p.Height();
    // The header has only 16 bits for each side.
    if (w > 0xFFFF || h > 0xFFFF) {
        PushError(kCantWrite, where, "TGA: picture too large");
        return false;
    }
    bool alpha = p.Header().biBitCount == 32 && p.Header().biCompression == BI_RGB;
    int bytes = alpha ? 4 : 3;
    out.assign(18, 0);
    out[2] = 2;
    out[12] = uint8_t(w);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h);
    out[15] = uint8_t(h >> 8);
    out[16] = uint8_t(bytes * 8);
    // The 8 is the number of alpha bits. Bit 0x20 stays clear, so the rows have to follow from h -
    // 1 up to 0.
    out[17] = alpha ? 8 : 0;  // bottom row first
    out.reserve(18 + size_t(w) * h * bytes);
    for (int y = h - 1; y >= 0; --y) {
        const uint8_t* row = p.Row(y);
        for (int x = 0; x < w; ++x) {
            uint8_t rgb[3];
            p.Rgb(x, y, rgb);
            // Rgb fills in red, green, blue, while Targa stores blue first.
            out.push_back(rgb[2]);
            out.push_back(rgb[1]);
            out.push_back(rgb[0]);
            if (alpha)
                out.push_back(row[4 * x + 3]);
        }
    }
    return true;
}

}  // namespace imagelib
