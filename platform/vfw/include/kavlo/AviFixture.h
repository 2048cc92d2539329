// Small AVI files built byte by byte for tests, apart from the platform's own writer: any mix of
// video and sound streams, with or without an index, index offsets from the "movi" list or from the
// file's start, OpenDML indexes, and a first sample other than 0.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kavlo/WaveFixture.h"
#include "vfw.h"

namespace kavlo::test {

// The defaults give 25 samples a second, rate divided by scale. A sampleSize other than 0 makes
// the header's length count blocks instead of chunks.
struct AviFixtureStream {
    DWORD type = streamtypeVIDEO;
    DWORD handler = 0;
    DWORD scale = 1, rate = 25, start = 0;
    DWORD sampleSize = 0;  // sound: the block size
    std::vector<uint8_t> format;
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<bool> keys;  // per chunk; missing means key frame
};

// The two kinds of index are independent, so a file can have both, either or none. absoluteOffsets
// changes only "idx1", and superRepeat matters only with openDml.
struct AviFixtureOptions {
    bool index = true;  // "idx1"
    bool absoluteOffsets = false;
    bool openDml = false;  // a super index per stream and a standard index chunk in the movie list
    uint32_t superRepeat = 1;  // how often the super index lists that one chunk (a damaged file)
};

inline std::vector<uint8_t> BitmapFormat(LONG width, LONG height, WORD bits, DWORD compression, DWORD sizeImage = 0) {
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = width;
    bi.biHeight = height;
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    bi.biCompression = compression;
    // Rows are rounded up to 4 bytes: 5 pixels of 24 bits are 120 bits, so 16 bytes, and 3 rows
    // give 48. A negative height means a top-down picture, hence the absolute value.
    bi.biSizeImage = sizeImage ? sizeImage : DWORD(((width * bits + 31) / 32) * 4 * (height < 0 ? -height : height));
    const auto* p = reinterpret_cast<const uint8_t*>(&bi);
    return std::vector<uint8_t>(p, p + sizeof bi);
}

// Two channels of 16 bits at 44100 Hz give blocks of 4 bytes and 176400 bytes a second.
inline std::vector<uint8_t> PcmFormat(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, channels, rate, rate * channels * bits / 8, WORD(channels * bits / 8), bits, 0};
    const auto* p = reinterpret_cast<const uint8_t*>(&wf);
    return std::vector<uint8_t>(p, p + sizeof wf);
}

// Bottom-up 24-bit pictures that differ from frame to frame and from pixel to pixel.
inline std::vector<uint8_t> TestPicture(int width, int height, int frame) {
    // Row length rounded up to 4 bytes: 5 pixels take 15 bytes and get a stride of 16. The padding
    // bytes stay 0.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bits[size_t(y) * stride + size_t(x) * 3];
            // Blue grows with x, green with y, and red tells the frame, wrapping at 256: frame 7
            // gives 259, stored as 3. std::max keeps a picture one pixel wide or high from
            // dividing by zero.
            p[0] = uint8_t(x * 255 / std::max(width - 1, 1));
            p[1] = uint8_t(y * 255 / std::max(height - 1, 1));
            p[2] = uint8_t(frame * 37);
        }
    return bits;
}

// Builds the header list first, then the movie data with "idx1" collected beside it, and last the
// sizes and super index entries that were written as zeros because they weren't known yet. Stream
// numbers are two decimal digits, so ids hold up to 100 streams.
inline std::vector<uint8_t> MakeAvi(const std::vector<AviFixtureStream>& streams, AviFixtureOptions options = {}) {
    auto chunkId = [](size_t n, const AviFixtureStream& s) {
        std::string id = {char('0' + n / 10), char('0' + n % 10)};
        if (s.type == streamtypeAUDIO)
            id += "wb";
        else
            id += s.format.size() >= 20 && reinterpret_cast<const BITMAPINFOHEADER*>(s.format.data())->biCompression == BI_RGB
                      ? "db"
                      : "dc";
        return id;
    };
    std::vector<uint8_t> hdrl;
    std::vector<size_t> superAt;  // where each stream's super index entry sits in hdrl
    PutTag(hdrl, "hdrl");
    PutTag(hdrl, "avih");
    PutLe(hdrl, 56, 4);
    // Microseconds per frame, fixed at 25 frames a second whatever the streams' own rates say.
    PutLe(hdrl, 40000, 4);
    for (int i = 0; i < 2; ++i)
        PutLe(hdrl, 0, 4);
    PutLe(hdrl, options.index ? AVIF_HASINDEX : 0, 4);
    PutLe(hdrl, streams.empty() ? 0 : uint32_t(streams[0].chunks.size()), 4);
    PutLe(hdrl, 0, 4);
    PutLe(hdrl, uint32_t(streams.size()), 4);
    for (int i = 0; i < 7; ++i)
        PutLe(hdrl, 0, 4);
    for (const AviFixtureStream& s : streams) {
        std::vector<uint8_t> strl;
        PutTag(strl, "strl");
        PutTag(strl, "strh");
        PutLe(strl, 56, 4);
        PutLe(strl, s.type, 4);
        PutLe(strl, s.handler, 4);
        PutLe(strl, 0, 4);
        PutLe(strl, 0, 4);  // priority and language
        PutLe(strl, 0, 4);
        PutLe(strl, s.scale, 4);
        PutLe(strl, s.rate, 4);
        PutLe(strl, s.start, 4);
        uint64_t length = s.chunks.size();
        if (s.sampleSize) {
            length = 0;
            // Whole blocks are counted chunk by chunk: with blocks of 4 bytes, chunks of 1000 and
            // 1002 bytes give 250 + 250 = 500.
            for (const auto& c : s.chunks)
                length += c.size() / s.sampleSize;
        }
        PutLe(strl, uint32_t(length), 4);
        PutLe(strl, 0, 4);
        PutLe(strl, 0xFFFFFFFF, 4);
        PutLe(strl, s.sampleSize, 4);
        LONG w = 0, h = 0;
        if (s.type == streamtypeVIDEO && s.format.size() >= 40) {
            const auto* bi = reinterpret_cast<const BITMAPINFOHEADER*>(s.format.data());
            w = bi->biWidth, h = bi->biHeight;
        }
        PutLe(strl, 0, 2), PutLe(strl, 0, 2), PutLe(strl, uint32_t(w), 2), PutLe(strl, uint32_t(h), 2);
        PutTag(strl, "strf");
        PutLe(strl, uint32_t(s.format.size()), 4);
        strl.insert(strl.end(), s.format.begin(), s.format.end());
        // RIFF chunks start at even offsets; the padding byte isn't part of the size written
        // before the data.
        if (s.format.size() & 1)
            strl.push_back(0);
        if (options.openDml) {
            PutTag(strl, "indx");
            // 24 bytes of index header, then 16 per entry, so one entry makes 40.
            PutLe(strl, 24 + 16 * options.superRepeat, 4);
            PutLe(strl, 4, 2);
            strl.push_back(0);
            strl.push_back(0);  // an index of indexes
            PutLe(strl, options.superRepeat, 4);
            // The stream's number comes from its address within the vector, so the loop must go by
            // reference, not by copy.
            PutTag(strl, chunkId(&s - streams.data(), s).c_str());
            for (int i = 0; i < 3; ++i)
                PutLe(strl, 0, 4);
            // The 8 covers the "LIST" tag and size that go into hdrl ahead of strl further down.
            // The position is that of the first entry, just behind the index header.
            superAt.push_back(hdrl.size() + 8 + strl.size());
            for (uint32_t i = 0; i < 4 * options.superRepeat; ++i)
                PutLe(strl, 0, 4);  // offset (8 bytes), size and duration, filled in below
        }
        PutTag(hdrl, "LIST");
        PutLe(hdrl, uint32_t(strl.size()), 4);
        hdrl.insert(hdrl.end(), strl.begin(), strl.end());
    }

    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    PutLe(out, 0, 4);
    PutTag(out, "AVI ");
    PutTag(out, "LIST");
    PutLe(out, uint32_t(hdrl.size()), 4);
    out.insert(out.end(), hdrl.begin(), hdrl.end());
    PutTag(out, "LIST");
    const size_t moviSizeAt = out.size();
    PutLe(out, 0, 4);
    // Offsets in "idx1" count from this tag, so the first chunk is at 4, unless absoluteOffsets is
    // set.
    const size_t moviType = out.size();
    PutTag(out, "movi");
    std::vector<uint8_t> idx;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> dataAt(streams.size());  // offset, size word
    // Interleaved: chunk i of every stream, then chunk i + 1.
    size_t most = 0;
    for (const auto& s : streams)
        most = std::max(most, s.chunks.size());
    for (size_t i = 0; i < most; ++i)
        for (size_t n = 0; n < streams.size(); ++n) {
            const AviFixtureStream& s = streams[n];
            if (i >= s.chunks.size())
                continue;
            const std::string id = chunkId(n, s);
            const bool key = i >= s.keys.size() || s.keys[i];
            PutTag(idx, id.c_str());
            PutLe(idx, key ? AVIIF_KEYFRAME : 0, 4);
            PutLe(idx, uint32_t(options.absoluteOffsets ? out.size() : out.size() - moviType), 4);
            PutLe(idx, uint32_t(s.chunks[i].size()), 4);
            PutTag(out, id.c_str());
            PutLe(out, uint32_t(s.chunks[i].size()), 4);
            // Unlike "idx1", which points at the chunk's header, the standard index points at the
            // data, 8 bytes on. The top bit of the size word marks a chunk that is not a key
            // frame.
            dataAt[n].push_back({uint32_t(out.size()), uint32_t(s.chunks[i].size()) | (key ? 0u : 0x80000000u)});
            out.insert(out.end(), s.chunks[i].begin(), s.chunks[i].end());
            if (s.chunks[i].size() & 1)
                out.push_back(0);
        }
    // Written before the movie list's size is taken, so these index chunks lie inside that list.
    if (options.openDml) {
        for (size_t n = 0; n < streams.size(); ++n) {
            const size_t at = out.size();
            PutTag(out, ("ix" + std::string{char('0' + n / 10), char('0' + n % 10)}).c_str());
            PutLe(out, uint32_t(24 + 8 * dataAt[n].size()), 4);
            PutLe(out, 2, 2);
            out.push_back(0);
            out.push_back(1);  // an index of chunks
            PutLe(out, uint32_t(dataAt[n].size()), 4);
            PutTag(out, chunkId(n, streams[n]).c_str());
            for (int i = 0; i < 3; ++i)
                PutLe(out, 0, 4);  // base offset 0 (8 bytes) and reserved: offsets from the file's start
            for (auto [offset, word] : dataAt[n])
                PutLe(out, offset, 4), PutLe(out, word, 4);
            // Offset (low and high half), size and duration. The size includes the 8-byte chunk
            // header: 3 chunks give 8 + 24 + 24 = 56.
            const uint32_t entry[4] = {uint32_t(at), 0, uint32_t(out.size() - at), uint32_t(dataAt[n].size())};
            for (uint32_t k = 0; k < options.superRepeat; ++k)
                std::memcpy(&out[20 + superAt[n] + 16 * k], entry, sizeof entry);
        }
    }
    // The list's size includes its "movi" tag but not the size field itself.
    const uint32_t moviSize = uint32_t(out.size() - moviType);
    std::memcpy(&out[moviSizeAt], &moviSize, 4);
    if (options.index) {
        PutTag(out, "idx1");
        PutLe(out, uint32_t(idx.size()), 4);
        out.insert(out.end(), idx.begin(), idx.end());
    }
    // The tag "RIFF" and this size field, 8 bytes together, are not counted.
    const uint32_t riffSize = uint32_t(out.size() - 8);
    std::memcpy(&out[4], &riffSize, 4);
    return out;
}

}  // namespace kavlo::test
