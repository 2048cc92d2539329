// The title designer's image transformer and picture readers. Warps of a 720 x 486 picture to
// 576 lines by the scaled copy, bilinear mapping and the two-pass resizer, and a 10 degree turn,
// beside libswscale scaling the same BGRA picture (point, bilinear and area filters); decoding a
// 3000 x 3000 run-length Targa file and 4-sample TIFF files (PackBits, differencing) with
// premultiplying and the shrink to the raster, beside libtiff reading the same TIFF files.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <tiffio.h>
extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/TARSO_APP.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/PICTURE_FILE.h"
#include "imaging/TRANSFORMER.h"
#include "lang/KPTR.h"
#include "render/RASTER.h"

namespace {

struct Registered {
    Registered() {
        TarsoRegisterKClasses();
        // The current raster is shared state, set here before main so that it is in place for each
        // benchmark.
        RASTER::Current().SetSize(720, 486, 4.0 / 3.0);
    }
};
const Registered g_registered;

constexpr int kW = 720, kH = 486, kOutH = 576;

// An opaque test pattern whose channels wrap at 256: at x = 100 the second byte is 300 & 255 = 44.
// Neighbouring pixels differ, so the picture is not flat.
KPTR<FBUF> Picture(int w, int h) {
    KPTR<FBUF> f = new FBUF(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            f->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 3) & 255) << 16 |
                                  static_cast<uint32_t>((y * 5) & 255) << 8 | static_cast<uint32_t>((x ^ y) & 255));
    return f;
}

// Arg: 0 scaled copy, 1 bilinear, 2 resizer, 3 a 10 degree turn with the resizer, 4 the same turn bilinear.
void BM_TransformerWarp(benchmark::State& state) {
    KPTR<FBUF> src = Picture(kW, kH);
    KPTR<FBUF> dst = new FBUF(kW, kOutH);
    D4MATRIX m;
    int mode = 0;
    switch (state.range(0)) {
    // Only the vertical scale is set, 576 / 486 or about 1.185; the width stays at 720. Cases 0 to
    // 2 use this same matrix and differ only in mode.
    case 0: m.m11 = double(kOutH) / kH; break;
    case 1: m.m11 = double(kOutH) / kH; mode = 1; break;
    case 2: m.m11 = double(kOutH) / kH; mode = 2; break;
    // Serves arguments 3 and 4: the same turn and shift, with mode 2 for the first and mode 1 for
    // the second.
    default: {
        const double a = 10 * 3.14159265358979 / 180;
        m.m00 = std::cos(a);
        m.m01 = std::sin(a);
        m.m10 = -std::sin(a);
        m.m11 = std::cos(a);
        m.m30 = 60;
        mode = state.range(0) == 3 ? 2 : 1;
    }
    }
    for (auto _ : state) {
        // The warp happens through the object's construction alone; no method is called on it.
        TRANSFORMER t(src, dst, &m, 1, mode);
        benchmark::DoNotOptimize(dst->GetBlock());
    }
    // Throughput counts output pixels, 720 x 576, here and in the libswscale reference, so the two
    // rates compare directly.
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kOutH * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TransformerWarp)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Arg: 0 point, 1 bilinear, 2 area.
void BM_SwscaleReference(benchmark::State& state) {
    const int flags[] = {SWS_POINT, SWS_BILINEAR, SWS_AREA};
    std::vector<uint8_t> in(size_t(kW) * kH * 4, 7), out(size_t(kW) * kOutH * 4);
    SwsContext* ctx = sws_getContext(kW, kH, AV_PIX_FMT_BGRA, kW, kOutH, AV_PIX_FMT_BGRA,
                                     flags[state.range(0)], nullptr, nullptr, nullptr);
    // BGRA is packed, so only the first plane and stride are filled in; the rest are zero.
    const uint8_t* src[4] = {in.data()};
    uint8_t* dst[4] = {out.data()};
    const int ss[4] = {kW * 4}, ds[4] = {kW * 4};
    for (auto _ : state) {
        sws_scale(ctx, src, ss, 0, kH, dst, ds);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(ctx);
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kOutH * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwscaleReference)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// ---- picture files ----

constexpr int kSide = 3000;

// Writes the low byte first, so 3000 (0x0BB8) becomes B8 0B. The vector must already reach at + 1,
// as nothing is grown here.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

std::vector<uint8_t> TargaRle() {
    // The 18-byte header stays zero except for the fields set below: image type 10 (run-length
    // true colour), width and height, 32 bits per pixel, and the flag for top row first.
    std::vector<uint8_t> b(18, 0);
    b[2] = 10;
    Put16(b, 12, kSide);
    Put16(b, 14, kSide);
    b[16] = 32;
    b[17] = 0x20;
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide;) {
            // Runs of 8 and literal packets of 8 in turn.
            const int n = std::min(8, kSide - x);
            // Even groups are literal and odd ones are runs. At x = 0 the header is 7, followed by
            // 8 pixels (33 bytes); at x = 8 it is 0x87, followed by one pixel (5 bytes). A row has
            // 188 literals and 187 runs, 7,139 bytes, and no packet crosses into the next row.
            if ((x / 8) % 2) {
                b.push_back(uint8_t(0x80 | (n - 1)));
                b.insert(b.end(), {uint8_t(x), uint8_t(y), 50, 200});
            } else {
                b.push_back(uint8_t(n - 1));
                for (int k = 0; k < n; k++)
                    b.insert(b.end(), {uint8_t(x + k), uint8_t(y), 50, 200});
            }
            x += n;
        }
    return b;
}

// One strip a row, 4 samples; compression 1 (with or without differencing) or PackBits.
std::vector<uint8_t> Tiff(int compression, int predictor) {
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets, counts;
    std::vector<uint8_t> row(size_t(kSide) * 4);
    for (int y = 0; y < kSide; y++) {
        for (int x = 0; x < kSide; x++) {
            const uint8_t v[4] = {uint8_t((x / 16) * 7), uint8_t(y), 80, 255};
            std::memcpy(&row[size_t(x) * 4], v, 4);
        }
        // Strip offsets count from the start of the file, and the data will follow an 8-byte
        // header.
        offsets.push_back(uint32_t(8 + data.size()));
        if (compression == 32773) {
            // Runs of equal bytes where they occur, literal runs elsewhere.
            size_t i = 0;
            const size_t start = data.size();
            // Runs are looked for only where a packet begins; a literal takes up to 128 bytes
            // without searching inside them. A 12,000-byte row without a run thus becomes 94
            // literals, 12,094 bytes.
            while (i < row.size()) {
                size_t j = i + 1;
                while (j < row.size() && j - i < 128 && row[j] == row[i])
                    j++;
                if (j - i >= 3) {
                    // PackBits stores a run of n as 1 - n in a signed byte: 3 gives -2 (0xFE) and
                    // 128 gives -127 (0x81). The value -128, which is no run, cannot arise because
                    // runs stop at 128.
                    data.push_back(uint8_t(int8_t(1 - int(j - i))));
                    data.push_back(row[i]);
                    i = j;
                } else {
                    const size_t n = std::min<size_t>(128, row.size() - i);
                    data.push_back(uint8_t(n - 1));
                    data.insert(data.end(), row.begin() + long(i), row.begin() + long(i + n));
                    i += n;
                }
            }
            counts.push_back(uint32_t(data.size() - start));
        } else {
            // Differencing works on a copy and from the end backwards, so each subtraction still
            // sees the original sample four bytes earlier. The first pixel stays as it is; where
            // red steps from 0 to 7 at x = 16, the stored difference is 7.
            std::vector<uint8_t> r = row;
            if (predictor == 2)
                for (size_t i = r.size() - 1; i >= 4; i--)
                    r[i] = uint8_t(r[i] - r[i - 4]);
            data.insert(data.end(), r.begin(), r.end());
            counts.push_back(uint32_t(r.size()));
        }
    }
    std::vector<uint8_t> b(8, 0);
    b[0] = b[1] = 'I';
    Put16(b, 2, 42);
    b.insert(b.end(), data.begin(), data.end());
    const uint32_t ifd = uint32_t(b.size());
    Put32(b, 4, ifd);
    struct E {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // The directory takes 2 bytes for the entry count, 11 entries of 12 bytes and 4 for the next
    // directory's offset, 138 in all; the strip offsets follow directly.
    const uint32_t arrays = ifd + 2 + 12 * 11 + 4;
    // TIFF wants the entries in ascending tag order. Type 3 is a 16-bit value and 4 a 32-bit one;
    // a short can still be written with Put32, because in little-endian order its value lands in
    // the first two bytes.
    const E entries[] = {{256, 3, 1, kSide}, {257, 3, 1, kSide}, {258, 3, 1, 8}, {259, 3, 1, uint32_t(compression)},
                         {262, 3, 1, 2}, {273, 4, kSide, arrays}, {277, 3, 1, 4}, {278, 3, 1, 1},
                         {279, 4, kSide, arrays + 4 * kSide}, {284, 3, 1, 1}, {317, 3, 1, uint32_t(predictor)}};
    // The added bytes are zero, so the last four already say that no further directory follows.
    b.resize(b.size() + 2 + 12 * 11 + 4);
    Put16(b, ifd, 11);
    for (size_t i = 0; i < 11; i++) {
        const size_t at = ifd + 2 + 12 * i;
        Put16(b, at, entries[i].tag);
        Put16(b, at + 2, entries[i].type);
        Put32(b, at + 4, entries[i].count);
        Put32(b, at + 8, entries[i].value);
    }
    // Offsets first, counts second: the directory places the counts 4 * kSide = 12,000 bytes after
    // the start of the offsets.
    for (uint32_t v : offsets)
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    for (uint32_t v : counts)
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    return b;
}

// The path is returned even if the file could not be opened; the libtiff benchmark then reports
// the failure when it tries to read it.
std::string WriteTemp(const std::vector<uint8_t>& bytes, const char* name) {
    std::string path = std::string("/tmp/kavlo-bench-") + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// The reader, premultiplying and the shrink to the raster, as the import runs them.
void Import(std::vector<uint8_t>& bytes, bool targa, benchmark::State& state) {
    for (auto _ : state) {
        // The file object reads the caller's bytes in place, and a new one for each pass starts at
        // the beginning again. Allocating and clearing the full-size frame below is part of the
        // measured time too.
        CMemFile file(bytes.data(), UINT(bytes.size()));
        KPTR<FBUF> f = new FBUF(kSide, kSide);
        f->Fill(0);
        const int ok = targa ? ReadTargaPixels(&file, f) : ReadTiffPixels(&file, f);
        if (!ok) {
            state.SkipWithError("the picture was refused");
            return;
        }
        // Runs over all 3000 x 3000 pixels before the shrink, so the smaller picture is made from
        // premultiplied colours.
        f->PremultiplyAll();
        const double s = 486.0 / kSide;
        // Adding 0.5 rounds to the nearest size: without it, a product just under 486 would be cut
        // to 485.
        KPTR<FBUF> small = new FBUF(int(s * kSide + 0.5), int(s * kSide + 0.5));
        D4MATRIX m;
        m.m00 = m.m11 = s;
        TRANSFORMER(f, small, &m, 1, 0);
        benchmark::DoNotOptimize(small->GetBlock());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_ImportTargaRle(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the file is then built only once.
    static std::vector<uint8_t> bytes = TargaRle();
    Import(bytes, true, state);
}
BENCHMARK(BM_ImportTargaRle)->Unit(benchmark::kMillisecond);

// Arg: 0 PackBits, 1 differencing.
void BM_ImportTiff(benchmark::State& state) {
    static std::vector<uint8_t> packbits = Tiff(32773, 1), predictor = Tiff(1, 2);
    Import(state.range(0) ? predictor : packbits, false, state);
}
BENCHMARK(BM_ImportTiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// libtiff decoding the same files into RGBA (reading only, no shrink).
void BM_LibtiffReference(benchmark::State& state) {
    // Both files are written on the first call, whichever argument comes first, and reused
    // afterwards.
    static const std::string paths[2] = {WriteTemp(Tiff(32773, 1), "packbits.tif"),
                                         WriteTemp(Tiff(1, 2), "predictor.tif")};
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    TIFFSetWarningHandler(nullptr);
    for (auto _ : state) {
        // Opening is inside the loop, so parsing the directory is timed with the decoding. The
        // test below checks the handle first, so a failed open never reaches the read call.
        TIFF* t = TIFFOpen(paths[state.range(0)].c_str(), "r");
        if (!t || !TIFFReadRGBAImageOriented(t, kSide, kSide, out.data(), ORIENTATION_TOPLEFT, 0)) {
            if (t)
                TIFFClose(t);
            state.SkipWithError("libtiff could not read the picture");
            return;
        }
        TIFFClose(t);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibtiffReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
