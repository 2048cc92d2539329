// The codec's driver with random bitmap headers and buffers: the compressor messages and the frame
// calls must answer without reading or writing outside what the headers state.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CodecDriver.h"

namespace {

// Walks the input once from front to back: p is the next unread byte and n the count still left,
// and they move together. Every choice the harness makes is drawn from here, so adding, dropping
// or reordering a Take changes what an existing input means.
struct Reader {
    const uint8_t* p;
    size_t n;
    // Taking never fails. A value that runs past the end keeps zeros in its missing bytes, so a
    // DWORD taken with only the byte 05 left is 5, and an empty input yields 0.
    template <class T>
    T Take() {
        T v{};
        size_t k = n < sizeof v ? n : sizeof v;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

// WholeFrame compares against entries 0, 1 and 2, so their order is fixed.
const DWORD kCodes[] = {mmioFOURCC('v', 'm', 'r', 'a'), mmioFOURCC('n', 'b', 'x', 'l'), mmioFOURCC('Y', 'V', 'U', '9'),
                        BI_RGB, mmioFOURCC('V', 'M', 'R', 'A')};
const WORD kBits[] = {24, 9, 8, 32, 0};
const LONG kSizes[] = {160, 120, 320, 240, 0, -120, 1};

// One byte steers several fields through overlapping bits. For 0x60, 96 % 5 picks code 1, 12 % 5
// picks 8 bits, and bits 6 and 5 fix 160 by 120 without taking more bytes.
BITMAPINFOHEADER RandomHeader(Reader& r) {
    uint8_t pick = r.Take<uint8_t>();
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biCompression = (pick & 0x80) ? r.Take<DWORD>() : kCodes[pick % 5];
    h.biBitCount = kBits[(pick >> 3) % 5];
    h.biWidth = (pick & 0x40) ? 160 : kSizes[r.Take<uint8_t>() % 7];
    h.biHeight = (pick & 0x20) ? 120 : kSizes[r.Take<uint8_t>() % 7];
    // Sixteen bits keep the buffers sized from this field below 64 KB.
    h.biSizeImage = r.Take<uint16_t>();
    return h;
}

// The bytes of a whole frame of the format, which a header's size of 0 stands for.
size_t WholeFrame(DWORD compression) {
    if (compression == kCodes[0])
        return kVmraFrameBytes;
    if (compression == kCodes[1])
        return kNbxlFrameBytes;
    return compression == kCodes[2] ? kYvu9FrameBytes : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One driver serves all inputs, so state set by one message can still be there for later steps
    // and later runs.
    static CodecDriver* driver = new CodecDriver;
    Reader r{data, size};
    LRESULT answer = 0;
    // A last step may run partly on padding: the single byte 02 makes two all-zero picks, that is
    // code 0, 24 bits and 160 by 160.
    for (int step = 0; step < 4 && r.n > 0; ++step) {
        uint8_t op = r.Take<uint8_t>();
        BITMAPINFOHEADER in = RandomHeader(r);
        BITMAPINFOHEADER out = RandomHeader(r);
        bool withOut = op & 0x80;
        // Buffers exactly as large as their headers say (a size of 0 stands for a whole frame), so
        // that any read or write past a stated size is caught.
        std::vector<uint8_t> inBits(in.biSizeImage ? in.biSizeImage : WholeFrame(in.biCompression));
        // A short input leaves the rest of inBits zero.
        size_t take = r.n < inBits.size() ? r.n : inBits.size();
        if (take)
            std::memcpy(inBits.data(), r.p, take);
        r.p += take;
        r.n -= take;
        std::vector<uint8_t> outBits(out.biSizeImage ? out.biSizeImage : 57600);
        LPARAM l1 = reinterpret_cast<LPARAM>(&in), l2 = withOut ? reinterpret_cast<LPARAM>(&out) : 0;
        switch (op & 0x0F) {
        case 0: {
            // Only the top flag bit is passed on, taken from the bytes that follow the frame data.
            ICDECOMPRESS ic{r.Take<DWORD>() & 0x80000000u, &in, inBits.data(), withOut ? &out : nullptr,
                            outBits.data(), 0};
            driver->HandleMessage(171, nullptr, ICM_DECOMPRESS, reinterpret_cast<LPARAM>(&ic), sizeof ic, &answer);
            break;
        }
        case 1: {
            // The compressor reads a whole picture when the stated size allows it.
            in.biSizeImage = 0;
            std::vector<uint8_t> picture(57600, 0x40);
            DWORD flags = 0;
            out.biSizeImage = 12600;
            std::vector<uint8_t> coded(12600);
            ICCOMPRESS ic{};
            ic.lpbiInput = &in;
            ic.lpInput = picture.data();
            ic.lpbiOutput = withOut ? &out : nullptr;
            ic.lpOutput = coded.data();
            ic.lpdwFlags = &flags;
            driver->HandleMessage(171, nullptr, ICM_COMPRESS, reinterpret_cast<LPARAM>(&ic), sizeof ic, &answer);
            break;
        }
        case 2:
            driver->HandleMessage(171, nullptr, ICM_DECOMPRESS_GET_FORMAT, l1, l2, &answer);
            break;
        case 3:
            driver->HandleMessage(171, nullptr, ICM_COMPRESS_GET_FORMAT, l1, l2, &answer);
            break;
        case 4:
            driver->HandleMessage(171, nullptr, ICM_DECOMPRESS_QUERY, l1, l2, &answer);
            break;
        case 5:
            driver->HandleMessage(171, nullptr, ICM_COMPRESS_GET_SIZE, l1, l2, &answer);
            break;
        case 6: {
            // Lengths run from 0 to 7, with a null pointer for 0. The buffer is all zeros, so
            // ICM_SETSTATE gets no input bytes.
            std::vector<uint8_t> buffer(r.Take<uint8_t>() % 8);
            UINT msg = (op & 0x10) ? ICM_GETSTATE : ICM_SETSTATE;
            driver->HandleMessage(171, nullptr, msg, buffer.empty() ? 0 : reinterpret_cast<LPARAM>(buffer.data()),
                                  static_cast<LPARAM>(buffer.size()), &answer);
            break;
        }
        case 7: {
            // An ICINFO takes 568 bytes, so lengths of 560 to 575 fall on both sides of it.
            std::vector<uint8_t> buffer(560 + r.Take<uint8_t>() % 16);
            driver->HandleMessage(171, nullptr, ICM_GETINFO, reinterpret_cast<LPARAM>(buffer.data()),
                                  static_cast<LPARAM>(buffer.size()), &answer);
            break;
        }
        default: {
            // Messages whose parameters are headers or nothing, and unknown ones.
            static const UINT kOthers[] = {ICM_COMPRESS_QUERY, ICM_COMPRESS_BEGIN, ICM_DECOMPRESS_BEGIN,
                                           ICM_COMPRESS_END,   ICM_DECOMPRESS_END, ICM_DECOMPRESSEX_QUERY,
                                           0x4001,             0x0800,             DRV_QUERYCONFIGURE};
            // Bit 7 of op also decides l2, so 0x18 and 0xA8 both send entry 1, without and with
            // the output header.
            driver->HandleMessage(171, nullptr, kOthers[(op >> 4) % 9], l1, l2, &answer);
            break;
        }
        }
    }
    return 0;
}
