// The objects behind the AVI file handles: a file with its streams, each stream with its index.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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

struct AviStreamObject {
    AviFileObject* file = nullptr;
    avi::Stream s;
    std::atomic<ULONG> refs{0};
    // The writer's OpenDML index: the chunks of the RIFF being written (data offset, size with the
    // top bit set for a frame that is not a key frame), and one entry per finished standard index.
    std::vector<std::pair<uint64_t, uint32_t>> segment;
    struct SuperEntry {
        uint64_t at;
        uint32_t size, duration;
    };
    std::vector<SuperEntry> super;
};

struct AviFileObject {
    std::atomic<ULONG> refs{1};
    std::mutex lock;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool writing = false;
    HRESULT failed = AVIERR_OK;  // a write that failed: the file is finished as it stands
    std::vector<std::unique_ptr<AviStreamObject>> streams;
    DWORD flags = 0;
    DWORD microSecPerFrame = 0;
    // The writer: the "movi" list of the RIFF being written starts at moviAt (its type), the RIFF at
    // riffAt; data is appended at end. Past the first RIFF ("AVI ", with "idx1") come "AVIX" ones.
    uint64_t moviAt = 0;
    uint64_t riffAt = 0;
    uint64_t end = 0;
    int segments = 1;
    bool indexed = false;  // the first RIFF's "idx1" is written
    uint64_t firstMoviEnd = 0, firstRiffEnd = 0;
    struct IndexEntry {
        DWORD ckid, flags, offset, size;
    };
    std::vector<IndexEntry> index;

    bool ReadAt(uint64_t offset, void* buffer, uint32_t bytes);
    bool WriteAt(uint64_t offset, const void* buffer, uint32_t bytes);
};
