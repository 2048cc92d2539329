// A picture of the library: one block holding a device-independent bitmap (info header, colour
// table, rows bottom-up), and the error stack that every failing call fills.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

namespace imagelib {

// Sizes a file may ask for are checked against these before anything is allocated.
constexpr int kMaxSide = 32768;
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

struct Picture {
    std::vector<uint8_t> block;
    size_t infoSize = 0;

    BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
    const BITMAPINFOHEADER& Header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
    }
    RGBQUAD* Colours() { return reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER)); }
    const RGBQUAD* Colours() const {
        return reinterpret_cast<const RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
    }
    uint8_t* Bits() { return block.data() + infoSize; }
    const uint8_t* Bits() const { return block.data() + infoSize; }
    int Width() const { return Header().biWidth; }
    int Height() const { return Header().biHeight < 0 ? -Header().biHeight : Header().biHeight; }
    size_t Stride() const { return StrideFor(Width(), Header().biBitCount); }
    // Row y counted from the top.
    uint8_t* Row(int y) {
        return Header().biHeight < 0 ? Bits() + y * Stride() : Bits() + (Height() - 1 - y) * Stride();
    }
    const uint8_t* Row(int y) const { return const_cast<Picture*>(this)->Row(y); }
    // Pixel (x, y) from the top as red, green, blue.
    void Rgb(int x, int y, uint8_t out[3]) const;

    static size_t StrideFor(int width, int bitCount) {
        return static_cast<size_t>(((uint64_t(width) * bitCount + 31) / 32) * 4);
    }
};

// An uncompressed bottom-up picture; false when the size is out of range or memory is short.
bool MakePicture(Picture& p, int width, int height, int bitCount, int colours);
// Fills the colour table with a grey ramp of its colour count.
void GreyTable(Picture& p);

// ---- error stack ----
// Three codes are told to the user by name: the file cannot be opened (-2030), its format is not
// known (-2100), memory ran out (-2480); every other failure counts as a general one.
enum ErrorCode {
    kCantOpen = -2030,
    kCantRead = -2002,
    kCantCreate = -2003,
    kCantWrite = -2004,
    kUnknownFormat = -2100,
    kFormatNotSupported = -2101,
    kCorruptFile = -2102,
    kCantWriteFormat = -2103,
    kBadHandle = -3001,
    kBadArgument = -3002,
    kBadDib = -3003,
    kNoMemory = -2480,
};

// Pushes an entry; `where` is the ordinal of the call that failed.
void PushError(int code, int where, const std::string& text);

// ---- formats: each reader fills the picture or pushes its errors and returns false ----
bool ReadBmp(const uint8_t* data, size_t size, Picture& out, int where);
bool ReadJpeg(const uint8_t* data, size_t size, Picture& out, int where);
bool ReadTiff(const uint8_t* data, size_t size, Picture& out, int where);
bool ReadTarga(const uint8_t* data, size_t size, Picture& out, int where);

// A 24-bit copy of the picture; at width x height, resampled.
bool ConvertTo24(const Picture& in, Picture& out, int where);
bool Resample(const Picture& in, int width, int height, Picture& out, int where);

bool WriteBmp(const Picture& p, std::vector<uint8_t>& out, int where);
bool WriteJpeg(const Picture& p, std::vector<uint8_t>& out, int where);
bool WriteTiff(const Picture& p, std::vector<uint8_t>& out, int where);
bool WriteTarga(const Picture& p, std::vector<uint8_t>& out, int where);

// Little-endian reads from a byte buffer.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace imagelib
