#include "render/IMAGEGEAR_PICTURE.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The imaging library's calls, by ordinal: read a file into a picture, the picture's header and
// rows, release it, and its error stack (count, one entry, clear).
using ReadFileProc = int (*)(const char*, DWORD*);
using GetInfoProc = int (*)(DWORD, BITMAPINFO**);
using GetBitsProc = int (*)(DWORD, void**);
using ReleaseProc = int (*)(DWORD);
using ErrorCountProc = int (*)();
using ErrorEntryProc = int (*)(int, char*, int, int*, int*, void*, void*);
using ClearErrorsProc = int (*)();

struct ImageLibrary {
    HMODULE module = nullptr;
    ReadFileProc readFile = nullptr;
    GetInfoProc getInfo = nullptr;
    GetBitsProc getBits = nullptr;
    ReleaseProc release = nullptr;
    ErrorCountProc errorCount = nullptr;
    ErrorEntryProc errorEntry = nullptr;
    ClearErrorsProc clearErrors = nullptr;
};

template <class T>
void Import(HMODULE module, T& proc, int ordinal) {
    proc = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, MAKEINTRESOURCE(ordinal))));
}

// Loaded on first use and kept for the life of the process; a missing library is looked for
// again next time.
const ImageLibrary* Library() {
    static ImageLibrary lib;
    if (lib.module)
        return &lib;
    HMODULE module = ::LoadLibraryA("GEAR32SD.dll");
    if (!module)
        return nullptr;
    ImageLibrary found;
    found.module = module;
    Import(module, found.readFile, 7010);
    Import(module, found.getInfo, 5150);
    Import(module, found.getBits, 5170);
    Import(module, found.release, 5010);
    Import(module, found.errorCount, 14030);
    Import(module, found.errorEntry, 14010);
    Import(module, found.clearErrors, 14020);
    if (!found.readFile || !found.getInfo || !found.getBits || !found.release || !found.errorCount ||
        !found.errorEntry || !found.clearErrors) {
        ::FreeLibrary(module);
        return nullptr;
    }
    lib = found;
    return &lib;
}

// The first reason on the library's error stack (the most particular one), then the stack cleared.
CString TakeLibraryError(const ImageLibrary& lib) {
    char text[256] = {0};
    if (lib.errorCount() > 0)
        lib.errorEntry(0, text, sizeof(text), nullptr, nullptr, nullptr, nullptr);
    lib.clearErrors();
    return text[0] ? CString(text) : CString("The picture could not be read");
}

// The bit position and width of a colour mask.
void MaskShape(uint32_t mask, int& shift, int& bits) {
    shift = bits = 0;
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    while (mask & 1) {
        mask >>= 1;
        bits++;
    }
}

uint8_t Channel(uint32_t v, int shift, int bits) {
    if (!bits)
        return 0;
    const uint32_t top = (1u << std::min(bits, 31)) - 1;
    const uint32_t c = (v >> shift) & top;
    return static_cast<uint8_t>(bits >= 8 ? c >> (bits - 8) : (c * 255 + top / 2) / top);
}

// The library's picture as rows of red, green, blue from the top; false for a form it should
// never give.
bool ToRgb(const BITMAPINFO* info, const uint8_t* bits, std::vector<uint8_t>& rgb, int& width, int& height) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) ||
        !(h.biCompression == BI_RGB || (fields && (bpp == 16 || bpp == 32))))
        return false;
    width = h.biWidth;
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (width > IMAGEGEAR_PICTURE::kMaxSide || height > IMAGEGEAR_PICTURE::kMaxSide ||
        int64_t(width) * height > IMAGEGEAR_PICTURE::kMaxPixels)
        return false;
    const uint32_t colours = bpp <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : 1u << bpp) : 0;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    const auto* masks = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    int shift[3], width_bits[3];
    const uint32_t plain16[3] = {0x7C00, 0x03E0, 0x001F};
    for (int c = 0; c < 3; c++)
        MaskShape(fields ? masks[c] : bpp == 16 ? plain16[c] : 0xFFu << (16 - 8 * c), shift[c], width_bits[c]);
    const size_t stride = static_cast<size_t>((uint64_t(width) * bpp + 31) / 32 * 4);
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    for (int y = 0; y < height; y++) {
        const uint8_t* row = bits + stride * size_t(h.biHeight < 0 ? y : height - 1 - y);
        uint8_t* out = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; x++, out += 3) {
            if (bpp <= 8) {
                const unsigned index = bpp == 8   ? row[x]
                                       : bpp == 4 ? (x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4)
                                                  : (row[x / 8] >> (7 - (x & 7))) & 1;
                if (index < colours) {
                    out[0] = table[index].rgbRed;
                    out[1] = table[index].rgbGreen;
                    out[2] = table[index].rgbBlue;
                }
                continue;
            }
            uint32_t v;
            if (bpp == 24)
                v = uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
            else if (bpp == 16)
                v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            else
                std::memcpy(&v, row + 4 * x, 4);
            for (int c = 0; c < 3; c++)
                out[c] = Channel(v, shift[c], width_bits[c]);
        }
    }
    return true;
}

// The weights of one axis: for each output position the first source index and its weights. A
// tent over the source, as wide as one output pixel when shrinking (so every source pixel counts)
// and one source pixel when enlarging (bilinear), pixel centres lined up.
struct AxisWeights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<double> weights;  // count[i] weights for output i, one after another
};

AxisWeights Weights(int from, int to) {
    AxisWeights a;
    const double scale = double(from) / to, radius = std::max(1.0, scale);
    for (int i = 0; i < to; i++) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int lo = static_cast<int>(std::ceil(centre - radius)), hi = static_cast<int>(std::floor(centre + radius));
        // Only source pixels inside the picture count, their weights scaled to add up to one.
        const int first = std::max(lo, 0), last = std::min(hi, from - 1);
        std::vector<double> held;
        double sum = 0;
        for (int j = first; j <= last; j++)
            sum += held.emplace_back(std::max(0.0, 1.0 - std::fabs(j - centre) / radius));
        for (double& w : held)
            w /= sum;
        a.first.push_back(first);
        a.count.push_back(last - first + 1);
        a.weights.insert(a.weights.end(), held.begin(), held.end());
    }
    return a;
}

// Resamples rows of red, green, blue (top first) into bottom-up blue, green, red rows: each output
// row gathers its source rows first, then its columns.
void Resample(const std::vector<uint8_t>& src, int sw, int sh, uint8_t* dib_rows, int dw, int dh, size_t stride) {
    const AxisWeights across = Weights(sw, dw), down = Weights(sh, dh);
    std::vector<float> row(size_t(sw) * 3);
    size_t at_down = 0;
    for (int y = 0; y < dh; y++) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int k = 0; k < down.count[size_t(y)]; k++) {
            const float w = static_cast<float>(down.weights[at_down++]);
            const uint8_t* in = src.data() + size_t(down.first[size_t(y)] + k) * size_t(sw) * 3;
            for (size_t i = 0; i < row.size(); i++)
                row[i] += w * in[i];
        }
        uint8_t* out = dib_rows + stride * size_t(dh - 1 - y);
        size_t at_across = 0;
        for (int x = 0; x < dw; x++) {
            float sum[3] = {0, 0, 0};
            for (int k = 0; k < across.count[size_t(x)]; k++) {
                const float w = static_cast<float>(across.weights[at_across++]);
                const float* in = row.data() + size_t(across.first[size_t(x)] + k) * 3;
                for (int c = 0; c < 3; c++)
                    sum[c] += w * in[c];
            }
            for (int c = 0; c < 3; c++)
                out[3 * x + 2 - c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
        }
    }
}

}  // namespace

int IsImportablePictureExt(const CString& extension) {
    CString ext = extension;
    ext.MakeLower();
    for (const char* known : {".bmp", ".jpg", ".pcd", ".rle", ".tga", ".tif", ".wmf"})
        if (ext == known)
            return 1;
    return 0;
}

BOOL IMAGEGEAR_PICTURE::Load(const CString& file, int width, int height) {
    m_dib.clear();
    m_error.Empty();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels) {
        m_error = "The picture cannot be made at that size";
        return FALSE;
    }
    const ImageLibrary* lib = Library();
    if (!lib) {
        m_error = "The imaging library could not be loaded";
        return FALSE;
    }
    lib->clearErrors();
    DWORD handle = 0;
    if (lib->readFile(file, &handle) != 0 || !handle) {
        m_error = TakeLibraryError(*lib);
        return FALSE;
    }
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    std::vector<uint8_t> rgb;
    int sw = 0, sh = 0;
    const bool ok = lib->getInfo(handle, &info) == 0 && lib->getBits(handle, &bits) == 0 && info && bits &&
                    ToRgb(info, static_cast<const uint8_t*>(bits), rgb, sw, sh);
    lib->release(handle);
    if (!ok) {
        lib->clearErrors();
        m_error = "The picture could not be read";
        return FALSE;
    }
    const size_t stride = static_cast<size_t>((uint64_t(width) * 24 + 31) / 32 * 4);
    m_dib.assign(sizeof(BITMAPINFOHEADER) + stride * size_t(height), 0);
    auto& h = *reinterpret_cast<BITMAPINFOHEADER*>(m_dib.data());
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(stride * size_t(height));
    Resample(rgb, sw, sh, m_dib.data() + sizeof(BITMAPINFOHEADER), width, height, stride);
    return TRUE;
}
