// An AVI file's streams as read from its headers and index: each stream's information, format and
// chunks. The AVI file handles and the media graph's AVI splitter read files through this.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "vfw.h"

namespace avi {

// One chunk of a stream: where its data starts in the file, its size and its index flags.
struct Chunk {
    uint64_t offset;
    uint32_t size;
    uint32_t flags;
};

struct Stream {
    AVISTREAMINFOA info{};
    std::vector<uint8_t> format;
    std::vector<Chunk> chunks;
    // Streams of fixed-size samples (audio): bytes before each chunk, for finding a sample's chunk.
    std::vector<uint64_t> before;
    uint64_t bytes = 0;
    uint32_t number = 0;
    uint32_t largest = 0;
    bool written = false;  // the writer has put data in it: the format is fixed
    uint64_t superIndexAt = 0;  // an OpenDML super index ("indx") in the stream's header list
    uint32_t superIndexSize = 0;

    bool FixedSize() const { return info.dwSampleSize != 0; }
    // Samples the stream holds.
    uint64_t Samples() const { return FixedSize() ? bytes / info.dwSampleSize : chunks.size(); }
    void Add(const Chunk& c) {
        before.push_back(bytes);
        chunks.push_back(c);
        bytes += c.size;
        largest = std::max(largest, c.size);
    }
};

// Whether samples of at most `largest` bytes can hold pictures of this header: uncompressed ones
// whole, compressed ones at no more pixels a byte than the flattest key frames of the compressed
// formats read here (about 170 a byte for Motion JPEG, 90 for MPEG-4) with ten times that room.
// Pictures sized from a header are made only for streams that pass.
inline bool PicturesFit(const BITMAPINFOHEADER& b, uint32_t largest) {
    constexpr uint64_t kCompressedPixelsPerByte = 2048;
    const uint64_t width = b.biWidth > 0 ? uint64_t(b.biWidth) : 0;
    const uint64_t rows = b.biHeight < 0 ? uint64_t(-int64_t(b.biHeight)) : uint64_t(b.biHeight);
    if (b.biCompression == BI_RGB || b.biCompression == BI_BITFIELDS)
        return (width * b.biBitCount + 31) / 32 * 4 * rows <= largest;
    return width * rows <= uint64_t(largest) * kCompressedPixelsPerByte;
}

// What the reader makes of a file's bytes; used by AVIFileOpen and by the fuzz target.
struct Parsed {
    std::vector<Stream> streams;
    DWORD flags = 0;
    DWORD microSecPerFrame = 0;
};

// Reads the headers and the index through read(offset, buffer, bytes) -> bytes read, of a file of
// fileSize bytes. AVIERR_OK or the error of a damaged or unsupported file.
using ReadAt = bool (*)(void* context, uint64_t offset, void* buffer, uint32_t bytes);
HRESULT Parse(ReadAt read, void* context, uint64_t fileSize, Parsed* out);

}  // namespace avi
