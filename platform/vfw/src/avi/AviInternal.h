// The objects behind the AVI file handles: a file with its streams, each stream with its index.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/AviIndex.h"
#include "plat/ReadWindow.h"
#include "vfw.h"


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
    size_t lengthAt = 0;  // where the file's head states the stream's length (0: nowhere yet)
    // A file opened for reading answers the small reads of a stream's samples from a window of
    // its own, so that streams stored apart do not take each other's. Used under the file's lock.
    plat::ReadWindow window;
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
    uint64_t position = UINT64_MAX;  // where the handle stands (unknown: seek before the next access)
    // Chunks appended but not yet written: they start at pendingAt and end at `end`. They go out
    // together in large writes, and all of them before anything else touches the file.
    std::vector<uint8_t> pending;
    uint64_t pendingAt = 0;
    uint64_t gatheredAt = 0;  // when the first of them came (platform clock, ms)
    // The file's head as last written (its bytes up to the first "movi" list's type), and where in
    // it stand the fields that follow the chunks written, as offsets (0: the head has none): the
    // RIFF's size and the main header's picture count while the first RIFF is open, and the
    // OpenDML header's picture count; each stream's own length is its `lengthAt`.
    std::vector<uint8_t> head;
    size_t riffSizeAt = 0, framesAt = 0, totalFramesAt = 0;
    // The file being written as the kernel's cache sees it: past the first gigabyte, which stays in
    // the cache, what is written goes on to the disk a few megabytes behind the end and its pages
    // are let go, so that a file of gigabytes takes the same few pages over and over instead of
    // all free memory. -1 when it cannot be had.
    int cache = -1;
    uint64_t started = uint64_t(1) << 30, released = uint64_t(1) << 30;

    bool ReadAt(uint64_t offset, void* buffer, uint32_t bytes);
    bool ReadFrom(uint64_t offset, void* buffer, uint32_t bytes, DWORD* got);
    // A sample's bytes: through the stream's window when they are few and the file is not being
    // written.
    bool ReadSample(plat::ReadWindow& window, uint64_t offset, void* buffer, uint32_t bytes);
    // `wrote`, when given, is set to the bytes that did go in.
    bool WriteAt(uint64_t offset, const void* buffer, uint32_t bytes, DWORD* wrote = nullptr);
    // Writes the pending chunks, and then the head's lengths that follow them; false when the file
    // refused the chunks, the chunks not wholly written then being taken out of the indexes.
    bool Flush();
    // The same without the lengths (for a RIFF being closed, whose head is written whole after).
    bool WritePending();
    // After a write: starts the disk writes of the megabytes written since, and lets the pages of
    // those started a while ago go.
    void StreamOut();
};
