// The library's calls, exported by ordinal: read a file (at the load size when one is set), the
// load size, a picture's size and depth, its depth converted, point into a picture, make a
// picture from a device-independent bitmap, write, release, and the error stack. Every call
// returns 0 on success; on failure the reasons are on the error stack until it is cleared.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Picture.h"

#define IMAGELIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace imagelib {

namespace {

struct ErrorEntry {
    int code;
    int where;
    std::string text;
};

constexpr size_t kMaxErrors = 64;  // older entries stay, newer ones are dropped

struct State {
    std::recursive_mutex lock;
    std::map<DWORD, std::unique_ptr<Picture>> pictures;
    DWORD next = 1;
    std::vector<ErrorEntry> errors;
    // The size the next read delivers its picture at; 0 x 0 is the picture's own size.
    int loadWidth = 0;
    int loadHeight = 0;
    // Failures a test asked for: the next call of the ordinal fails with the code.
    std::map<int, int> faults;
};

// Ends with the module: a library unloaded and loaded again must not leave its pictures behind.
State& S() {
    static State s;
    return s;
}

int Fail(int code, int where, const std::string& text) {
    PushError(code, where, text);
    return code;
}

// The failure a test asked of this call, pushed; 0 when none.
int Injected(int where) {
    auto& faults = S().faults;
    auto it = faults.find(where);
    if (it == faults.end())
        return 0;
    int code = it->second;
    faults.erase(it);
    return Fail(code, where, "failure asked for");
}

std::string Extension(const char* path) {
    std::string p = path;
    size_t cut = p.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    size_t dot = name.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& data, int where) {
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        PushError(kCantOpen, where, std::string("can't open file ") + path);
        return false;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(f, &high);
    constexpr DWORD kMaxFile = 512u << 20;
    if (low == INVALID_FILE_SIZE || high || low > kMaxFile) {
        CloseHandle(f);
        PushError(kCantRead, where, std::string("file too large ") + path);
        return false;
    }
    data.resize(low);
    DWORD got = 0;
    BOOL ok = low == 0 || ReadFile(f, data.data(), low, &got, nullptr);
    CloseHandle(f);
    if (!ok || got != low) {
        PushError(kCantRead, where, std::string("can't read file ") + path);
        return false;
    }
    return true;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& data, int where) {
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        PushError(kCantCreate, where, std::string("can't create file ") + path);
        return false;
    }
    DWORD put = 0;
    BOOL ok = data.empty() || WriteFile(f, data.data(), DWORD(data.size()), &put, nullptr);
    CloseHandle(f);
    if (!ok || put != data.size()) {
        DeleteFileA(path);
        PushError(kCantWrite, where, std::string("can't write file ") + path);
        return false;
    }
    return true;
}

enum class Format { Unknown, Bmp, Jpeg, Tiff, Targa, Pcd, Pict, UtahRle, Wmf };

// The content decides where it can; Targa has no signature and goes by its extension.
Format Detect(const std::vector<uint8_t>& d, const std::string& ext) {
    auto at = [&](size_t off, const char* magic, size_t n) {
        return d.size() >= off + n && std::memcmp(d.data() + off, magic, n) == 0;
    };
    if (at(0, "BM", 2))
        return Format::Bmp;
    if (at(0, "\xFF\xD8\xFF", 3))
        return Format::Jpeg;
    if (at(0, "II*\0", 4) || at(0, "MM\0*", 4))
        return Format::Tiff;
    if (at(0, "\xD7\xCD\xC6\x9A", 4) || at(0, "\x01\x00\x09\x00", 4) || at(0, "\x02\x00\x09\x00", 4))
        return Format::Wmf;
    if (at(0x800, "PCD_IPI", 7))
        return Format::Pcd;
    if (at(0, "\x52\xCC", 2))
        return Format::UtahRle;
    if (ext == ".tga" || ext == ".vda" || ext == ".icb" || ext == ".vst")
        return Format::Targa;
    if (ext == ".pct" || ext == ".pict")
        return Format::Pict;
    if (ext == ".pcd")
        return Format::Pcd;
    if (ext == ".wmf")
        return Format::Wmf;
    if (ext == ".rle")
        return Format::UtahRle;
    return Format::Unknown;
}

const char* FormatName(Format f) {
    switch (f) {
    case Format::Pcd: return "Photo CD";
    case Format::Pict: return "PICT";
    case Format::UtahRle: return "RLE";
    case Format::Wmf: return "Windows metafile";
    default: return "unknown";
    }
}

Picture* Find(DWORD handle) {
    auto it = S().pictures.find(handle);
    return it == S().pictures.end() ? nullptr : it->second.get();
}

DWORD Keep(std::unique_ptr<Picture> p) {
    State& s = S();
    while (s.next == 0 || s.pictures.count(s.next))
        ++s.next;
    DWORD h = s.next++;
    s.pictures[h] = std::move(p);
    return h;
}

// Format codes of the write call.
enum WriteFormat { kByExtension = 0, kWriteBmp = 1, kWriteJpeg = 2, kWriteTiff = 3, kWriteTarga = 4 };

}  // namespace

void PushError(int code, int where, const std::string& text) {
    State& s = S();
    std::lock_guard guard(s.lock);
    if (s.errors.size() < kMaxErrors)
        s.errors.push_back({code, where, text.substr(0, 127)});
}

}  // namespace imagelib

using namespace imagelib;

// Reads a file in any known format into a new picture.
IMAGELIB_EXPORT int KavloOrdinal7010(const char* path, DWORD* handle) {
    constexpr int kWhere = 7010;
    std::lock_guard guard(S().lock);
    if (!path || !handle)
        return Fail(kBadArgument, kWhere, "null argument");
    *handle = 0;
    if (int code = Injected(kWhere))
        return code;
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data, kWhere))
        return kCantRead;
    auto picture = std::make_unique<Picture>();
    bool ok = false;
    Format f = Detect(data, Extension(path));
    switch (f) {
    case Format::Bmp: ok = ReadBmp(data.data(), data.size(), *picture, kWhere); break;
    case Format::Jpeg: ok = ReadJpeg(data.data(), data.size(), *picture, kWhere); break;
    case Format::Tiff: ok = ReadTiff(data.data(), data.size(), *picture, kWhere); break;
    case Format::Targa: ok = ReadTarga(data.data(), data.size(), *picture, kWhere); break;
    case Format::Unknown:
        return Fail(kUnknownFormat, kWhere, std::string("unknown file format ") + path);
    default:
        PushError(kFormatNotSupported, kWhere, std::string(FormatName(f)) + " files are not supported");
        return Fail(kCantRead, kWhere, std::string("can't read file ") + path);
    }
    if (!ok)
        return Fail(kCantRead, kWhere, std::string("can't read file ") + path);
    const int w = S().loadWidth, h = S().loadHeight;
    if (w > 0 && h > 0 && (w != picture->Width() || h != picture->Height())) {
        auto sized = std::make_unique<Picture>();
        if (!Resample(*picture, w, h, *sized, kWhere))
            return kNoMemory;
        picture = std::move(sized);
    }
    *handle = Keep(std::move(picture));
    return 0;
}

// The load size: the size at which the next read delivers its picture.
IMAGELIB_EXPORT int KavloOrdinal7130(int* width, int* height) {
    constexpr int kWhere = 7130;
    std::lock_guard guard(S().lock);
    if (!width || !height)
        return Fail(kBadArgument, kWhere, "null argument");
    if (int code = Injected(kWhere))
        return code;
    *width = S().loadWidth;
    *height = S().loadHeight;
    return 0;
}

IMAGELIB_EXPORT int KavloOrdinal7120(int width, int height) {
    constexpr int kWhere = 7120;
    std::lock_guard guard(S().lock);
    if (int code = Injected(kWhere))
        return code;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t(width) * uint64_t(height) > kMaxPixels)
        return Fail(kBadArgument, kWhere, "load size out of range");
    S().loadWidth = width;
    S().loadHeight = height;
    return 0;
}

// The picture's width, height and bits per pixel.
IMAGELIB_EXPORT int KavloOrdinal5070(DWORD handle, int* width, int* height, int* bitsPerPixel) {
    constexpr int kWhere = 5070;
    std::lock_guard guard(S().lock);
    if (!width || !height || !bitsPerPixel)
        return Fail(kBadArgument, kWhere, "null argument");
    if (int code = Injected(kWhere))
        return code;
    Picture* p = Find(handle);
    if (!p)
        return Fail(kBadHandle, kWhere, "invalid image handle");
    *width = p->Width();
    *height = p->Height();
    *bitsPerPixel = p->Header().biBitCount;
    return 0;
}

// Converts the picture's colour depth; depth 3 is 24 bits per pixel, the only one asked for.
IMAGELIB_EXPORT int KavloOrdinal16050(DWORD handle, int depth) {
    constexpr int kWhere = 16050;
    std::lock_guard guard(S().lock);
    if (int code = Injected(kWhere))
        return code;
    Picture* p = Find(handle);
    if (!p)
        return Fail(kBadHandle, kWhere, "invalid image handle");
    if (depth != 3)
        return Fail(kBadArgument, kWhere, "depth not supported");
    Picture converted;
    if (!ConvertTo24(*p, converted, kWhere))
        return kNoMemory;
    *p = std::move(converted);
    return 0;
}

// For tests: the next call of the ordinal fails with the code (0 takes the request back).
IMAGELIB_EXPORT void KavloImagelibFailNext(int ordinal, int code) {
    std::lock_guard guard(S().lock);
    if (code)
        S().faults[ordinal] = code;
    else
        S().faults.erase(ordinal);
}

// A pointer to the picture's header and colour table, owned by the library.
IMAGELIB_EXPORT int KavloOrdinal5150(DWORD handle, BITMAPINFO** info) {
    constexpr int kWhere = 5150;
    std::lock_guard guard(S().lock);
    if (!info)
        return Fail(kBadArgument, kWhere, "null argument");
    if (int code = Injected(kWhere))
        return code;
    Picture* p = Find(handle);
    if (!p) {
        *info = nullptr;
        return Fail(kBadHandle, kWhere, "invalid image handle");
    }
    *info = reinterpret_cast<BITMAPINFO*>(p->block.data());
    return 0;
}

// A pointer to the picture's rows, owned by the library.
IMAGELIB_EXPORT int KavloOrdinal5170(DWORD handle, void** bits) {
    constexpr int kWhere = 5170;
    std::lock_guard guard(S().lock);
    if (!bits)
        return Fail(kBadArgument, kWhere, "null argument");
    if (int code = Injected(kWhere))
        return code;
    Picture* p = Find(handle);
    if (!p) {
        *bits = nullptr;
        return Fail(kBadHandle, kWhere, "invalid image handle");
    }
    *bits = p->Bits();
    return 0;
}

// A new picture from a packed device-independent bitmap (rows right after the colour table).
IMAGELIB_EXPORT int KavloOrdinal5030(const BITMAPINFO* dib, DWORD* handle) {
    constexpr int kWhere = 5030;
    std::lock_guard guard(S().lock);
    if (!dib || !handle)
        return Fail(kBadArgument, kWhere, "null argument");
    *handle = 0;
    const BITMAPINFOHEADER& h = dib->bmiHeader;
    int bpp = h.biBitCount;
    bool known = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    bool plain = h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
    int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    // the colour count as the editor's pictures count it: a true-colour picture may carry a table
    uint64_t colours = h.biClrUsed ? h.biClrUsed : bpp <= 8 ? 1u << bpp : 0;
    if (h.biSize != sizeof(BITMAPINFOHEADER) || !known || !plain || h.biWidth <= 0 || rows == 0 ||
        h.biWidth > kMaxSide || rows > kMaxSide || uint64_t(h.biWidth) * rows > kMaxPixels ||
        colours > 256 || (bpp <= 8 && colours > (1u << bpp)))
        return Fail(kBadDib, kWhere, "invalid device-independent bitmap");
    size_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
    size_t info = sizeof(BITMAPINFOHEADER) + 4 * size_t(colours) + masks;
    size_t image = Picture::StrideFor(h.biWidth, bpp) * size_t(rows);
    auto p = std::make_unique<Picture>();
    try {
        p->block.resize(info + image);
    } catch (const std::bad_alloc&) {
        return Fail(kNoMemory, kWhere, "out of memory");
    }
    std::memcpy(p->block.data(), dib, info + image);
    p->infoSize = info;
    p->Header().biSizeImage = DWORD(image);
    p->Header().biClrUsed = DWORD(colours);
    *handle = Keep(std::move(p));
    return 0;
}

// Writes a picture; format 0 chooses by the file name's extension, BMP when it names none known.
IMAGELIB_EXPORT int KavloOrdinal9010(DWORD handle, const char* path, int format) {
    constexpr int kWhere = 9010;
    std::lock_guard guard(S().lock);
    if (!path)
        return Fail(kBadArgument, kWhere, "null argument");
    Picture* p = Find(handle);
    if (!p)
        return Fail(kBadHandle, kWhere, "invalid image handle");
    if (format == kByExtension) {
        std::string ext = Extension(path);
        format = ext == ".jpg" || ext == ".jpeg" ? kWriteJpeg
                 : ext == ".tif" || ext == ".tiff" ? kWriteTiff
                 : ext == ".tga"                   ? kWriteTarga
                                                   : kWriteBmp;
    }
    std::vector<uint8_t> out;
    bool ok;
    switch (format) {
    case kWriteBmp: ok = WriteBmp(*p, out, kWhere); break;
    case kWriteJpeg: ok = WriteJpeg(*p, out, kWhere); break;
    case kWriteTiff: ok = WriteTiff(*p, out, kWhere); break;
    case kWriteTarga: ok = WriteTarga(*p, out, kWhere); break;
    default: return Fail(kCantWriteFormat, kWhere, "format can't be written");
    }
    if (!ok || !WriteWholeFile(path, out, kWhere))
        return kCantWrite;
    return 0;
}

// Releases a picture and everything that points into it.
IMAGELIB_EXPORT int KavloOrdinal5010(DWORD handle) {
    constexpr int kWhere = 5010;
    std::lock_guard guard(S().lock);
    if (int code = Injected(kWhere))
        return code;
    if (!S().pictures.erase(handle))
        return Fail(kBadHandle, kWhere, "invalid image handle");
    return 0;
}

// The number of entries on the error stack.
IMAGELIB_EXPORT int KavloOrdinal14030() {
    std::lock_guard guard(S().lock);
    return int(S().errors.size());
}

// One entry: its text (cut to the buffer), the ordinal of the call that failed and the error code.
IMAGELIB_EXPORT int KavloOrdinal14010(int index, char* text, int size, int* where, int* code, void*, void*) {
    std::lock_guard guard(S().lock);
    auto& errors = S().errors;
    if (index < 0 || size_t(index) >= errors.size()) {
        if (text && size > 0)
            text[0] = 0;
        return kBadArgument;
    }
    const ErrorEntry& e = errors[size_t(index)];
    if (text && size > 0)
        std::snprintf(text, size_t(size), "%s", e.text.c_str());
    if (where)
        *where = e.where;
    if (code)
        *code = e.code;
    return 0;
}

// Clears the error stack.
IMAGELIB_EXPORT int KavloOrdinal14020() {
    std::lock_guard guard(S().lock);
    S().errors.clear();
    return 0;
}
