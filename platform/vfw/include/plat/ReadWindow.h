// A window of a file's bytes for a stream whose samples are read one after another: a sample that
// is not in the window fills it from the sample on, so that one read of the file serves the next
// few samples. The AVI file handles and the media graph's file source read samples through it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {

struct ReadWindow {
    static constexpr uint32_t kBytes = 128 * 1024;
    static constexpr uint32_t kMostRead = 32 * 1024;  // larger reads go to the file directly

    bool Holds(uint64_t offset, uint32_t bytes) const {
        return offset >= at && offset - at <= held && held - (offset - at) >= bytes;
    }
    // Fills the window from `offset` through `read(buffer, capacity)`, which answers the bytes
    // that came in (0 for a failed read); false when fewer than `bytes` came in.
    template <class Read>
    bool Fill(uint64_t offset, uint32_t bytes, Read read) {
        window.resize(kBytes);
        held = 0;
        const uint32_t got = read(window.data(), kBytes);
        if (got < bytes)
            return false;
        at = offset;
        held = got;
        return true;
    }
    // The bytes at `offset`, which the window holds.
    void Copy(uint64_t offset, void* buffer, uint32_t bytes) const {
        std::memcpy(buffer, window.data() + (offset - at), bytes);
    }

private:
    std::vector<uint8_t> window;
    uint64_t at = 0;
    uint32_t held = 0;
};

}  // namespace plat
