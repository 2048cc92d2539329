/*
 * Reads a TIFF picture into a frame buffer in two stages that share one TIFF_INFO.
 * ParseTiffDirectory opens the buffered reader, takes the first directory and accepts only four
 * samples of 8 bits, chunky or planar, uncompressed or PackBits. ReadTiffStrips then needs that
 * same info, with the file still open, and the strip offsets and counts as lists. It fetches,
 * unpacks and stores the strips from the top down. Failures return 0 or FALSE, some after a
 * message box and some with a text for the caller.
 */
#include "imaging/TIFF_INFO.h"

#include <afxapp.h>

#include <algorithm>
#include <cstring>

#include "imaging/FBUF.h"
#include "lang/KStrings.h"

namespace {

constexpr size_t kBufferSize = 65536;
constexpr UINT kReadError = 2453;

void ShowReadError() {
    CString text;
    load_string(text, kReadError);
    AfxMessageBox(text, MB_OK);
}

// The byte size of an entry's values by type: LONG 4 each, SHORT 2 each, RATIONAL and ASCII 8,
// anything else 1.
uint64_t ValueSize(uint32_t type, uint32_t count) {
    // The size decides whether an entry holds its values or an offset to them: up to 4 bytes fit
    // in the entry. Two SHORTs take 4 bytes and fit, four take 8 and do not. The product is 64
    // bits wide so that a large count cannot wrap.
    switch (type) {
    case 4:
        return uint64_t{count} * 4;
    case 3:
        return uint64_t{count} * 2;
    case 5:
    case 2:
        return 8;
    default:
        return 1;
    }
}

}  // namespace

// ---- the buffered reader -----------------------------------------------------------------------------

int TIFF_INFO::Open(CFile* f) {
    // Only the pointer is kept, so the file must stay open for as long as this reader is used.
    file = f;
    length = f->GetLength();
    position = 0;
    buffered = at = 0;
    buffer.assign(kBufferSize, 0);
    f->SeekToBegin();
    return 1;
}

BOOL TIFF_INFO::Seek(uint64_t p) {
    if (!file || p > length) {
        ShowReadError();
        return FALSE;
    }
    // Inside the buffer the position only moves.
    const uint64_t start = position - at;
    if (p >= start && p < start + at + buffered) {
        // Moving back works too, since bytes already read are still in the buffer. After a full
        // first fill and a read of 8 bytes, a seek to 4 sets at to 4 and buffered from 65528 to
        // 65532.
        const size_t moved = static_cast<size_t>(p - start);
        buffered = at + buffered - moved;
        at = moved;
    } else {
        file->Seek(static_cast<LONG>(p), CFile::begin);
        // The buffer no longer matches the file position, so it is emptied and the next Read fills
        // it from p.
        buffered = at = 0;
    }
    position = p;
    return TRUE;
}

BOOL TIFF_INFO::Read(void* out, size_t n) {
    auto* o = static_cast<uint8_t*>(out);
    while (n) {
        if (!buffered) {
            // The inner min keeps the unsigned subtraction from wrapping. At the end of the file
            // want is 0, which counts as a read error.
            const uint64_t left = length - std::min(length, position);
            const UINT want = static_cast<UINT>(std::min<uint64_t>(kBufferSize, left));
            const UINT got = want ? file->Read(buffer.data(), want) : 0;
            if (!got) {
                ShowReadError();
                return FALSE;
            }
            buffered = got;
            at = 0;
        }
        // A request may span several fills, so each pass copies what the buffer still has. When a
        // later fill fails, the start of out has already been written.
        const size_t k = std::min(n, buffered);
        std::memcpy(o, buffer.data() + at, k);
        o += k;
        n -= k;
        at += k;
        buffered -= k;
        position += k;
    }
    return TRUE;
}

uint32_t TIFF_INFO::Value16(const uint8_t* p) const {
    // The bytes 01 02 give 513 in a little-endian file and 258 in a big-endian one.
    return little_endian ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : uint32_t(p[1]) | uint32_t(p[0]) << 8;
}

uint32_t TIFF_INFO::Value32(const uint8_t* p) const {
    return little_endian ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                         : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

BOOL TIFF_INFO::Read16(uint32_t& v) {
    uint8_t b[2];
    if (!Read(b, 2))
        return FALSE;
    v = Value16(b);
    return TRUE;
}

BOOL TIFF_INFO::Read32(uint32_t& v) {
    uint8_t b[4];
    if (!Read(b, 4))
        return FALSE;
    v = Value32(b);
    return TRUE;
}

// ---- the directory -----------------------------------------------------------------------------------

int ParseTiffDirectory(TIFF_INFO& info, CFile* file, CString& error_text) {
    // Clears what an earlier parse left behind. It must come before Open, because it would also
    // wipe the reader's state. Some refusals below return 0 without touching error_text.
    info = TIFF_INFO();
    info.Open(file);
    if (info.Length() < 8)
        return 0;
    uint8_t head[8];
    if (!info.Read(head, 8))
        return 0;
    // Both bytes of the mark are equal, so it can be read before the byte order is known.
    // Everything after it goes through Value16 and Value32, which depend on the flag set here.
    const uint32_t order = uint32_t(head[0]) | uint32_t(head[1]) << 8;
    if (order == 0x4949)
        info.little_endian = 1;
    else if (order == 0x4D4D)
        info.little_endian = 0;
    else
        return 0;
    if (info.Value16(head + 2) != 42)
        return 0;
    uint32_t count = 0;
    if (!info.Seek(info.Value32(head + 4)) || !info.Read16(count))
        return 0;
    // Each entry takes 12 bytes. A count that the rest of the file cannot hold is refused before
    // the loop: 65535 entries would need 786420 bytes.
    if (uint64_t{count} * 12 > info.Length() - info.Position()) {
        CString text;
        load_string(text, 2453);
        AfxMessageBox(text, MB_OK);
        return 0;
    }
    uint32_t bits_value = 0;
    bool bits_inline = true;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t e[12];
        if (!info.Read(e, 12))
            return 0;
        // An entry is the tag (2 bytes), type (2), count (4) and then the value or its offset (4).
        const uint32_t tag = info.Value16(e), type = info.Value16(e + 2), n = info.Value32(e + 4);
        uint32_t value = info.Value32(e + 8);
        const uint64_t size = ValueSize(type, n);
        // A SHORT stored in the entry is its first two bytes.
        if (type == 3 && size < 4)
            value = info.Value16(e + 8);
        auto array = [&](TIFF_INFO::ARRAY_TAG& a) {
            a.count = n;
            a.value = value;
            a.is_long = type == 4;
            // The four bytes are also kept raw, because value has already been decoded as one
            // number and may stand for two SHORTs.
            std::memcpy(a.inline_bytes, e + 8, 4);
        };
        switch (tag) {
        case 254: info.new_subfile_type = value; break;
        case 255: info.subfile_type = value; break;
        case 256: info.width = value; break;
        case 257: info.height = value; break;
        case 258:
            info.bits_count = n;
            bits_value = value;
            // There is one depth per sample, so four SHORTs take 8 bytes and the entry holds an
            // offset. With two, both sit in the entry and value mixes them, so the first is read
            // again by itself.
            bits_inline = size <= 4;
            if (bits_inline)
                bits_value = info.Value16(e + 8);
            break;
        case 259: info.compression = value; break;
        case 262: info.photometric = value; break;
        case 273: array(info.strip_offsets); break;
        case 277: info.samples_per_pixel = value; break;
        case 278: info.rows_per_strip = value; break;
        case 279:
            array(info.strip_byte_counts);
            info.has_strip_byte_counts = true;
            break;
        case 282: info.x_resolution = value; break;
        case 283: info.y_resolution = value; break;
        case 284: info.planar_configuration = value; break;
        case 317: info.predictor = value; break;
        case 320: info.has_color_map = true; break;
        default: break;
        }
    }
    if (info.has_color_map) {
        load_string(error_text, 2454);
        return 0;
    }
    if (!info.width || !info.height || info.samples_per_pixel != 4)
        return 0;
    info.bits_per_sample = bits_value;
    // This waits until the loop is done, since a seek inside it would lose the place in the
    // directory. Only the first depth in the list is read.
    if (!bits_inline) {
        if (!info.Seek(bits_value) || !info.Read16(info.bits_per_sample))
            return 0;
    }
    if (info.bits_per_sample != 8) {
        format_string_id(error_text, 2451, static_cast<int>(info.bits_per_sample),
                         static_cast<int>(info.samples_per_pixel));
        return 0;
    }
    if (info.planar_configuration == 1 || info.planar_configuration == 2) {
        // From here on store gives the layout: 1 for samples interleaved by pixel, 2 for one plane
        // per channel.
        info.store = static_cast<int>(info.planar_configuration);
    } else {
        format_string_id(error_text, 2452, static_cast<int>(info.planar_configuration));
        return 0;
    }
    if (info.compression == 1 || info.compression == 32773)
        return 1;
    format_string_id(error_text, 2455, static_cast<int>(info.compression));
    return 0;
}

// ---- the strips --------------------------------------------------------------------------------------

void TiffStoreChunky(FBUF* fbuf, int first_row, int rows, const uint8_t* data, int samples) {
    // The input stride comes from the buffer's width, so the buffer must be as wide as the picture
    // the data was read for.
    const int w = fbuf->Width();
    for (int r = 0; r < rows; r++) {
        const int y = first_row + r;
        // Rows only go up, so once one lies below the buffer the rest do too.
        if (y < 0 || y >= fbuf->Height())
            return;
        uint8_t* out = fbuf->Row(y);
        const uint8_t* in = data + static_cast<size_t>(r) * w * samples;
        for (int x = 0; x < w; x++, out += 4, in += samples) {
            // The file has red, green, blue and the buffer blue, green, red. With three samples
            // the buffer's fourth byte keeps its old value.
            out[2] = in[0];
            out[1] = in[1];
            out[0] = in[2];
            if (samples == 4)
                out[3] = in[3];
        }
    }
}

void TiffStorePlanar(FBUF* fbuf, int first_row, int rows, const uint8_t* data, int, int image_height) {
    const int w = fbuf->Width();
    // The planes follow one another, each width times the full picture height. At 720 by 486 a
    // plane is 349920 bytes, so the first pixel's green is at 349920 and its blue at 699840. The
    // buffer's fourth byte is not written.
    const size_t plane = static_cast<size_t>(w) * image_height;
    for (int r = 0; r < rows; r++) {
        const int y = first_row + r;
        if (y < 0 || y >= fbuf->Height())
            return;
        uint8_t* out = fbuf->Row(y);
        const size_t at = static_cast<size_t>(r) * w;
        for (int x = 0; x < w; x++, out += 4) {
            out[2] = data[at + x];
            out[1] = data[plane + at + x];
            out[0] = data[2 * plane + at + x];
        }
    }
}

namespace {

// PackBits into out (capacity bytes, cut there); FALSE unless the input is used up exactly.
bool UnpackBits(const uint8_t* in, size_t n, uint8_t* out, size_t capacity) {
    size_t i = 0, o = 0;
    while (i < n) {
        // The control byte is signed. From 0 up, c + 1 literal bytes follow; from -1 to -127, the
        // next byte is repeated 1 - c times; -128 does nothing. So 02 0A 0B 0C FE 07 unpacks to 0A
        // 0B 0C 07 07 07.
        const int c = static_cast<int8_t>(in[i++]);
        if (c >= 0) {
            const size_t k = static_cast<size_t>(c) + 1;
            if (i + k > n)
                return false;
            // o never passes capacity, so the subtraction cannot wrap. Once the output is full,
            // input is still consumed but nothing more is written.
            const size_t put = std::min(k, capacity - o);
            std::memcpy(out + o, in + i, put);
            o += put;
            i += k;
        } else if (c != -128) {
            if (i >= n)
                return false;
            const size_t k = static_cast<size_t>(1 - c);
            const size_t put = std::min(k, capacity - o);
            std::memset(out + o, in[i], put);
            o += put;
            i++;
        }
    }
    return true;
}

}  // namespace

// Takes one offset per strip. The counts list may be empty, but otherwise needs an entry for each
// offset. Strips stored before a failure stay in the buffer.
int ReadTiffStrips(TIFF_INFO& info, FBUF* fbuf, const std::vector<uint32_t>& offsets,
                   const std::vector<uint32_t>& counts) {
    const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
    const int samples = static_cast<int>(info.samples_per_pixel);
    const size_t row_bytes = static_cast<size_t>(w) * samples;
    const int strips = static_cast<int>(offsets.size());
    // A missing or oversized rows-per-strip means one strip for the whole picture. The limit also
    // keeps the size of the unpacking buffer within the picture.
    uint32_t rps = info.rows_per_strip ? info.rows_per_strip : info.height;
    rps = std::min(rps, info.height);
    // The strips must cover the picture with a last strip of 1 to rows-per-strip rows, and a
    // planar picture keeps its planes in one strip.
    const int64_t last_rows = int64_t{h} - int64_t{strips - 1} * rps;
    if (strips < 1 || last_rows <= 0 || last_rows > int64_t{rps} || (info.store == 2 && strips != 1)) {
        ShowReadError();
        return 0;
    }
    const bool packbits = info.compression == 32773;
    std::vector<uint8_t> unpacked;
    if (packbits)
        unpacked.resize(row_bytes * rps);
    std::vector<uint8_t> data, undone;
    int row = 0;
    for (int s = 0; s < strips; s++) {
        const int rows = s == strips - 1 ? static_cast<int>(last_rows) : static_cast<int>(rps);
        // What the store reads of the strip.
        const size_t need = info.store == 2 ? 3 * static_cast<size_t>(w) * h : row_bytes * rows;
        // Without counts, an uncompressed strip has a known size, but a packed one does not. It
        // takes the rest of the file, and UnpackBits cuts the output at the size of a strip.
        uint64_t bytes;
        if (!counts.empty())
            bytes = counts[static_cast<size_t>(s)];
        else if (!packbits)
            bytes = need;
        else
            bytes = info.Length() - std::min<uint64_t>(info.Length(), offsets[static_cast<size_t>(s)]);
        // Extra bytes in an uncompressed strip are dropped here, while a strip with too few is
        // refused below.
        if (!packbits)
            bytes = std::min<uint64_t>(bytes, need);
        // Nothing is allocated beyond what the file holds.
        if (offsets[static_cast<size_t>(s)] > info.Length() ||
            bytes > info.Length() - offsets[static_cast<size_t>(s)] || (!packbits && bytes < need)) {
            ShowReadError();
            return 0;
        }
        if (!info.Seek(offsets[static_cast<size_t>(s)]))
            return 0;
        data.resize(static_cast<size_t>(bytes));
        if (bytes && !info.Read(data.data(), data.size()))
            return 0;
        const uint8_t* strip = data.data();
        if (packbits) {
            // The buffer is reused, so a strip that unpacks short ends in zeros and not in pixels
            // of the strip before it.
            std::fill(unpacked.begin(), unpacked.end(), 0);
            if (!UnpackBits(data.data(), data.size(), unpacked.data(), unpacked.size()) ||
                unpacked.size() < need) {
                ShowReadError();
                return 0;
            }
            strip = unpacked.data();
        } else if (info.predictor != 1) {
            // Horizontal differencing: a running sum per channel along each row.
            undone.assign(strip, strip + need);
            // The step is the distance to the previous value of the same channel: a whole pixel
            // when interleaved, one byte in a plane. With step 4, the pixels 10 20 30 255 and 1 2
            // 3 0 become 10 20 30 255 and 11 22 33 255.
            const int step = info.store == 1 && (samples == 3 || samples == 4) ? samples : 1;
            // The sum starts afresh on each line, so planar data is walked as three times h lines
            // of w bytes.
            const int lines = info.store == 2 ? 3 * h : rows;
            const size_t line_bytes = info.store == 2 ? static_cast<size_t>(w) : row_bytes;
            for (int r = 0; r < lines; r++) {
                uint8_t* p = undone.data() + r * line_bytes;
                // The first pixel of a line is stored as it is, so the sum starts one step in. It
                // wraps at 256: 250 plus 10 gives 4.
                for (size_t i = static_cast<size_t>(step); i < line_bytes; i++)
                    p[i] = static_cast<uint8_t>(p[i] + p[i - static_cast<size_t>(step)]);
            }
            strip = undone.data();
        }
        if (info.store == 2)
            TiffStorePlanar(fbuf, row, rows, strip, samples, h);
        else
            TiffStoreChunky(fbuf, row, rows, strip, samples);
        row += rows;
    }
    return 1;
}
