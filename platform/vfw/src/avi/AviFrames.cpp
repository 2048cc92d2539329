// Decoded frames of a video stream. The frame reader finds a decompressor among the installed ones
// for the stream's format and the wanted one, and decodes from the nearest key frame (or on from the
// frame it decoded last). Uncompressed streams are copied, or turned between 24 and 32 bits.
#include <algorithm>
#include <cstring>

#include "AviInternal.h"
#include "plat/Trace.h"

struct AviGetFrameObject {
    PAVISTREAM stream = nullptr;
    HIC hic = nullptr;
    std::vector<uint8_t> in;         // the stream's format, its size field set per sample
    std::vector<uint8_t> out;        // the packed picture handed out: header, colours, bits
    size_t bitsAt = 0;
    std::vector<uint8_t> sample;
    LONG last = -1;                  // the position whose picture is in out
};

namespace {

BITMAPINFOHEADER* Header(std::vector<uint8_t>& v) { return reinterpret_cast<BITMAPINFOHEADER*>(v.data()); }

DWORD Stride(const BITMAPINFOHEADER& b) { return DWORD(((uint64_t(b.biWidth) * b.biBitCount + 31) / 32) * 4); }
DWORD Rows(const BITMAPINFOHEADER& b) { return DWORD(b.biHeight < 0 ? -int64_t(b.biHeight) : b.biHeight); }

bool Plausible(const BITMAPINFOHEADER& b) {
    return b.biWidth > 0 && b.biWidth <= 8192 && b.biHeight != 0 && b.biHeight >= -8192 && b.biHeight <= 8192;
}

// The picture the reader hands out: the wanted header (its blanks from the stream) with room for
// its colours, but not yet for its bits; false when it cannot describe a picture.
bool Describe(const BITMAPINFOHEADER& wanted, const BITMAPINFOHEADER& src, std::vector<uint8_t>* head) {
    BITMAPINFOHEADER o = wanted;
    o.biSize = sizeof o;
    if (!o.biWidth)
        o.biWidth = src.biWidth;
    if (!o.biHeight)
        o.biHeight = LONG(Rows(src));
    if (!o.biPlanes)
        o.biPlanes = 1;
    if (!Plausible(o) || !o.biBitCount)
        return false;
    if (o.biCompression == BI_RGB)
        o.biSizeImage = Stride(o) * Rows(o);
    const DWORD colours = o.biBitCount <= 8 ? std::min<DWORD>(o.biClrUsed ? o.biClrUsed : 1u << o.biBitCount, 256) : 0;
    head->assign(sizeof o + colours * 4, 0);
    std::memcpy(head->data(), &o, sizeof o);
    return true;
}

// Room for the bits of the described picture, made once the stream is known to give pictures.
void Shape(AviGetFrameObject& g, std::vector<uint8_t>&& head) {
    const BITMAPINFOHEADER o = *Header(head);
    g.bitsAt = head.size();
    g.out = std::move(head);
    g.out.resize(g.bitsAt + std::max<DWORD>(o.biSizeImage, Stride(o) * Rows(o)), 0);
}

// Uncompressed pictures: handed out as they are, or turned into 24 or 32 bits (from 8 bits through
// the format's colours, from 16 bits as 5-5-5).
bool Convert(const std::vector<uint8_t>& format, const uint8_t* src, size_t size, BITMAPINFOHEADER& out,
             uint8_t* dst) {
    BITMAPINFOHEADER in;
    std::memcpy(&in, format.data(), sizeof in);
    if (in.biWidth != out.biWidth || Rows(in) != Rows(out))
        return false;
    const DWORD si = Stride(in), so = Stride(out), rows = Rows(in);
    if (uint64_t(si) * rows > size)
        return false;
    uint8_t colours[256][4] = {};
    if (in.biBitCount == 8) {
        const size_t have = (format.size() - std::min<size_t>(format.size(), in.biSize)) / 4;
        const size_t n = std::min<size_t>({in.biClrUsed ? in.biClrUsed : 256, 256, have});
        if (in.biSize <= format.size())
            std::memcpy(colours, format.data() + in.biSize, n * 4);
    }
    const int outBytes = out.biBitCount / 8;
    const bool flip = (in.biHeight < 0) != (out.biHeight < 0);
    for (DWORD y = 0; y < rows; ++y) {
        const uint8_t* s = src + size_t(flip ? rows - 1 - y : y) * si;
        uint8_t* d = dst + size_t(y) * so;
        if (in.biBitCount == out.biBitCount) {
            std::memcpy(d, s, std::min(si, so));
            continue;
        }
        for (LONG x = 0; x < in.biWidth; ++x) {
            uint8_t b, g, r;
            switch (in.biBitCount) {
            case 8:
                b = colours[s[x]][0], g = colours[s[x]][1], r = colours[s[x]][2];
                break;
            case 16: {
                const unsigned p = s[2 * x] | s[2 * x + 1] << 8;
                b = uint8_t((p & 31) << 3 | (p & 31) >> 2);
                g = uint8_t(((p >> 5) & 31) << 3 | ((p >> 5) & 31) >> 2);
                r = uint8_t(((p >> 10) & 31) << 3 | ((p >> 10) & 31) >> 2);
                break;
            }
            case 24:
                b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
                break;
            default:
                b = s[4 * x], g = s[4 * x + 1], r = s[4 * x + 2];
                break;
            }
            uint8_t* p = d + size_t(x) * outBytes;
            p[0] = b, p[1] = g, p[2] = r;
            if (outBytes == 4)
                p[3] = 0;
        }
    }
    return true;
}

bool ReadSample(AviGetFrameObject& g, LONG pos, LONG* size) {
    LONG need = 0;
    if (AVIStreamRead(g.stream, pos, 1, nullptr, 0, &need, nullptr) != AVIERR_OK)
        return false;
    if (g.sample.size() < size_t(need))
        g.sample.resize(size_t(need));
    *size = need;
    return need == 0 || AVIStreamRead(g.stream, pos, 1, g.sample.data(), need, nullptr, nullptr) == AVIERR_OK;
}

}  // namespace

PGETFRAME WINAPI AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted) {
    AVISTREAMINFOA info{};
    if (AVIStreamInfoA(pavi, &info, sizeof info) != AVIERR_OK || info.fccType != streamtypeVIDEO)
        return nullptr;
    auto g = std::make_unique<AviGetFrameObject>();
    LONG size = 0;
    if (AVIStreamReadFormat(pavi, AVIStreamStart(pavi), nullptr, &size) != AVIERR_OK ||
        size_t(size) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    g->in.resize(size_t(size));
    if (AVIStreamReadFormat(pavi, AVIStreamStart(pavi), g->in.data(), &size) != AVIERR_OK)
        return nullptr;
    BITMAPINFOHEADER src = *Header(g->in);
    if (!Plausible(src))
        return nullptr;
    if (reinterpret_cast<UINT_PTR>(lpbiWanted) == AVIGETFRAMEF_BESTDISPLAYFMT)
        lpbiWanted = nullptr;
    BITMAPINFOHEADER wanted{};
    if (lpbiWanted) {
        wanted = *lpbiWanted;
    } else {
        wanted.biBitCount = 24;
        wanted.biCompression = BI_RGB;
    }
    uint32_t largest = 0;
    {
        std::lock_guard guard(pavi->file->lock);
        largest = pavi->s.largest;
    }
    // Nothing the size of a picture is made before the stream is known to hold such pictures and,
    // for compressed ones, a decompressor takes them.
    if (!avi::PicturesFit(src, largest)) {
        plat::Trace("AVI frames: %ldx%ld pictures cannot come from samples of at most %u bytes\n",
                    long(src.biWidth), long(src.biHeight), largest);
        return nullptr;
    }
    std::vector<uint8_t> head;
    if (src.biCompression == BI_RGB &&
        (src.biBitCount == 8 || src.biBitCount == 16 || src.biBitCount == 24 || src.biBitCount == 32)) {
        if (!Describe(wanted, src, &head))
            return nullptr;
        const BITMAPINFOHEADER& o = *Header(head);
        if (o.biCompression != BI_RGB || (o.biBitCount != src.biBitCount && o.biBitCount != 24 && o.biBitCount != 32))
            return nullptr;
        if (o.biBitCount == 8 && src.biBitCount == 8 && src.biSize <= g->in.size()) {
            // The same colours as the stream's.
            const size_t n =
                std::min(g->in.size() - std::min<size_t>(g->in.size(), src.biSize), head.size() - sizeof o);
            std::memcpy(head.data() + sizeof o, g->in.data() + src.biSize, n);
        }
        Shape(*g, std::move(head));
    } else {
        if (!Describe(wanted, src, &head))
            return nullptr;
        g->hic = ICLocate(ICTYPE_VIDEO, info.fccHandler, Header(g->in), Header(head), ICMODE_DECOMPRESS);
        if (!g->hic && !lpbiWanted) {
            // The decompressor's own choice when it gives no 24-bit pictures.
            g->hic = ICLocate(ICTYPE_VIDEO, info.fccHandler, Header(g->in), nullptr, ICMODE_DECOMPRESS);
            if (!g->hic) {
                plat::Trace("AVI frames: no decompressor reads the stream's pictures\n");
                return nullptr;
            }
            LRESULT n = ICDecompressGetFormatSize(g->hic, Header(g->in));
            std::vector<uint8_t> own(size_t(std::clamp<LRESULT>(n, sizeof(BITMAPINFOHEADER), 1 << 16)));
            if (ICDecompressGetFormat(g->hic, Header(g->in), own.data()) != ICERR_OK ||
                !Describe(*Header(own), src, &head)) {
                ICClose(g->hic);
                return nullptr;
            }
        }
        if (!g->hic)
            return nullptr;
        Shape(*g, std::move(head));
        if (ICDecompressBegin(g->hic, Header(g->in), Header(g->out)) != ICERR_OK) {
            ICClose(g->hic);
            return nullptr;
        }
    }
    AVIStreamAddRef(pavi);
    g->stream = pavi;
    return g.release();
}

LPVOID WINAPI AVIStreamGetFrame(PGETFRAME pg, LONG lPos) {
    if (!pg)
        return nullptr;
    AviGetFrameObject& g = *pg;
    const int64_t start = AVIStreamStart(g.stream), end = start + AVIStreamLength(g.stream);
    if (lPos < start || lPos >= end)
        return nullptr;
    if (lPos == g.last)
        return g.out.data();
    BITMAPINFOHEADER* out = Header(g.out);
    uint8_t* bits = g.out.data() + g.bitsAt;
    LONG size = 0;
    if (!g.hic) {
        if (!ReadSample(g, lPos, &size))
            return nullptr;
        // An empty chunk repeats the picture before it.
        if (size && !Convert(g.in, g.sample.data(), size_t(size), *out, bits))
            return nullptr;
        g.last = lPos;
        return g.out.data();
    }
    // From the key frame at or before the position, or on from the last picture when that is nearer.
    LONG from = AVIStreamPrevKeyFrame(g.stream, lPos);
    if (from < 0)
        from = LONG(start);
    if (g.last >= from && g.last < lPos)
        from = g.last + 1;
    for (LONG p = from; p <= lPos; ++p) {
        if (!ReadSample(g, p, &size)) {
            g.last = -1;
            return nullptr;
        }
        if (size == 0)
            continue;
        BITMAPINFOHEADER* in = Header(g.in);
        in->biSizeImage = DWORD(size);
        DWORD flags = AVIStreamIsKeyFrame(g.stream, p) ? 0 : ICDECOMPRESS_NOTKEYFRAME;
        if (p != lPos)
            flags |= ICDECOMPRESS_PREROLL;
        if (ICDecompress(g.hic, flags, in, g.sample.data(), out, bits) != ICERR_OK) {
            g.last = -1;
            return nullptr;
        }
    }
    g.last = lPos;
    return g.out.data();
}

HRESULT WINAPI AVIStreamGetFrameClose(PGETFRAME pg) {
    if (!pg)
        return AVIERR_BADHANDLE;
    if (pg->hic) {
        ICDecompressEnd(pg->hic);
        ICClose(pg->hic);
    }
    AVIStreamRelease(pg->stream);
    delete pg;
    return AVIERR_OK;
}
