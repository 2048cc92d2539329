// Reading an AVI file's headers and index. Every chunk is checked against the chunk around it and
// the file before its data is read or anything is allocated for it; a file without an index is
// walked chunk by chunk through its "movi" list.
#include <algorithm>
#include <cstring>
#include <set>

#include "AviInternal.h"
#include "plat/Trace.h"

namespace avi {
namespace {

constexpr uint32_t kMaxStreams = 64;
constexpr uint32_t kMaxFormat = 1 << 20;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Reader {
    ReadAt read;
    void* context;
    uint64_t size;

    bool At(uint64_t offset, void* buffer, uint32_t bytes) const {
        return offset <= size && bytes <= size - offset && read(context, offset, buffer, bytes);
    }
    // A chunk's header at offset inside [offset, limit): id, size, and for lists their type.
    bool Header(uint64_t offset, uint64_t limit, uint32_t* id, uint32_t* bytes) const {
        uint8_t h[8];
        if (offset + 8 > limit || !At(offset, h, 8))
            return false;
        *id = Le32(h);
        *bytes = Le32(h + 4);
        return true;
    }
};

// The stream a chunk id belongs to ("01wb" is stream 1), or -1.
int StreamOf(uint32_t ckid) {
    const char a = char(ckid & 0xFF), b = char((ckid >> 8) & 0xFF);
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

HRESULT ParseStreamList(const Reader& r, uint64_t at, uint64_t limit, Stream* s) {
    bool haveHeader = false, haveFormat = false;
    while (at + 8 <= limit) {
        uint32_t id = 0, size = 0;
        if (!r.Header(at, limit, &id, &size))
            return AVIERR_FILEREAD;
        const uint64_t data = at + 8;
        if (size > limit - data)
            return AVIERR_BADFORMAT;
        if (id == ckidSTREAMHEADER) {
            if (size < 48)
                return AVIERR_BADFORMAT;
            uint8_t h[64] = {};
            if (!r.At(data, h, std::min<uint32_t>(size, 64)))
                return AVIERR_FILEREAD;
            AVISTREAMINFOA& i = s->info;
            i.fccType = Le32(h);
            i.fccHandler = Le32(h + 4);
            i.dwFlags = Le32(h + 8);
            i.wPriority = Le16(h + 12);
            i.wLanguage = Le16(h + 14);
            i.dwInitialFrames = Le32(h + 16);
            i.dwScale = Le32(h + 20);
            i.dwRate = Le32(h + 24);
            i.dwStart = Le32(h + 28);
            i.dwLength = Le32(h + 32);
            i.dwSuggestedBufferSize = Le32(h + 36);
            i.dwQuality = Le32(h + 40);
            i.dwSampleSize = Le32(h + 44);
            if (size >= 64) {
                i.rcFrame = {LONG(Le32(h + 48)), LONG(Le32(h + 52)), LONG(Le32(h + 56)), LONG(Le32(h + 60))};
            } else if (size >= 56) {
                i.rcFrame = {int16_t(Le16(h + 48)), int16_t(Le16(h + 50)), int16_t(Le16(h + 52)),
                             int16_t(Le16(h + 54))};
            }
            haveHeader = true;
        } else if (id == ckidSTREAMFORMAT) {
            if (size > kMaxFormat)
                return AVIERR_BADFORMAT;
            s->format.resize(size);
            if (size && !r.At(data, s->format.data(), size))
                return AVIERR_FILEREAD;
            haveFormat = true;
        } else if (id == mmioFOURCC('i', 'n', 'd', 'x')) {
            s->superIndexAt = data;
            s->superIndexSize = size;
        } else if (id == ckidSTREAMNAME) {
            char name[64] = {};
            if (!r.At(data, name, std::min<uint32_t>(size, 63)))
                return AVIERR_FILEREAD;
            std::memcpy(s->info.szName, name, sizeof name);
            s->info.szName[63] = 0;
        }
        at = data + size + (size & 1);
    }
    if (!haveHeader || !haveFormat)
        return AVIERR_BADFORMAT;
    if (s->info.dwScale == 0 || s->info.dwRate == 0)
        return AVIERR_BADFORMAT;
    // A picture is one sample whatever size the header gives it; the sample size of a sound stream
    // is its block.
    if (s->info.fccType == streamtypeVIDEO)
        s->info.dwSampleSize = 0;
    if (s->info.fccType == streamtypeAUDIO && s->format.size() >= 14) {
        const uint16_t block = Le16(s->format.data() + 12);
        if (block)
            s->info.dwSampleSize = block;
    }
    return AVIERR_OK;
}

HRESULT ParseHeaders(const Reader& r, uint64_t at, uint64_t limit, Parsed* out) {
    while (at + 8 <= limit) {
        uint32_t id = 0, size = 0;
        if (!r.Header(at, limit, &id, &size))
            return AVIERR_FILEREAD;
        const uint64_t data = at + 8;
        if (size > limit - data)
            return AVIERR_BADFORMAT;
        if (id == ckidAVIMAINHDR && size >= 16) {
            uint8_t h[16];
            if (!r.At(data, h, 16))
                return AVIERR_FILEREAD;
            out->microSecPerFrame = Le32(h);
            out->flags = Le32(h + 12);
        } else if (id == FOURCC_LIST && size >= 4) {
            uint8_t type[4];
            if (!r.At(data, type, 4))
                return AVIERR_FILEREAD;
            if (Le32(type) == listtypeSTREAMHEADER) {
                if (out->streams.size() >= kMaxStreams)
                    return AVIERR_BADFORMAT;
                Stream s;
                s.number = uint32_t(out->streams.size());
                if (HRESULT hr = ParseStreamList(r, data + 4, data + size, &s))
                    return hr;
                out->streams.push_back(std::move(s));
            }
        }
        at = data + size + (size & 1);
    }
    return AVIERR_OK;
}

// Index entries point at a chunk's header, counted from the "movi" type or from the file's start.
HRESULT ReadIndex(const Reader& r, uint64_t at, uint32_t size, uint64_t moviType, Parsed* out) {
    const uint32_t count = size / 16;
    std::vector<uint8_t> raw(size_t(count) * 16);
    if (count && !r.At(at, raw.data(), uint32_t(raw.size())))
        return AVIERR_FILEREAD;
    // Which base: the first data entry's header must carry its own id.
    uint64_t base = moviType;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = &raw[size_t(i) * 16];
        if (Le32(e + 4) & AVIIF_LIST)
            continue;
        uint8_t id[4];
        if (!(r.At(moviType + Le32(e + 8), id, 4) && Le32(id) == Le32(e)) && r.At(Le32(e + 8), id, 4) &&
            Le32(id) == Le32(e))
            base = 0;
        break;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = &raw[size_t(i) * 16];
        const uint32_t ckid = Le32(e), flags = Le32(e + 4), offset = Le32(e + 8), bytes = Le32(e + 12);
        const int n = StreamOf(ckid);
        if ((flags & AVIIF_LIST) || n < 0 || size_t(n) >= out->streams.size())
            continue;
        const uint64_t data = base + offset + 8;
        // Entries pointing past the end (a file cut short) are left out.
        if (data > r.size || bytes > r.size - data)
            continue;
        // Palette changes are not samples.
        if (((ckid >> 16) & 0xFFFF) == cktypePALchange)
            continue;
        out->streams[size_t(n)].Add({data, bytes, flags});
    }
    return AVIERR_OK;
}

// The OpenDML index of a stream: a super index in its header list pointing at standard index
// chunks anywhere in the file (past the first RIFF too), each listing chunks from a base offset.
// False when the stream has none or it is damaged; the caller then falls back to "idx1".
bool ReadSuperIndex(const Reader& r, Stream* s) {
    if (!s->superIndexAt || s->superIndexSize < 24)
        return false;
    uint8_t h[24];
    if (!r.At(s->superIndexAt, h, 24))
        return false;
    const uint16_t longs = Le16(h);
    const uint8_t subType = h[2], type = h[3];
    const uint32_t count = Le32(h + 4);
    if (longs != 4 || subType != 0 || type != 0 || count > (s->superIndexSize - 24) / 16)
        return false;
    std::vector<uint8_t> entries(size_t(count) * 16);
    if (count && !r.At(s->superIndexAt + 24, entries.data(), uint32_t(entries.size())))
        return false;
    std::vector<Chunk> chunks;
    std::set<uint64_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = &entries[size_t(i) * 16];
        const uint64_t at = uint64_t(Le32(e)) | uint64_t(Le32(e + 4)) << 32;
        // Each standard index once: listing one again would count its chunks again.
        if (!seen.insert(at).second)
            return false;
        uint32_t id = 0, size = 0;
        if (at > r.size || !r.Header(at, r.size, &id, &size) || size > r.size - at - 8 || size < 24)
            return false;
        uint8_t ix[24];
        if (!r.At(at + 8, ix, 24))
            return false;
        const uint32_t n = Le32(ix + 4);
        if (Le16(ix) != 2 || ix[3] != 1 || n > (size - 24) / 8)
            return false;
        const uint64_t base = uint64_t(Le32(ix + 12)) | uint64_t(Le32(ix + 16)) << 32;
        std::vector<uint8_t> list(size_t(n) * 8);
        if (n && !r.At(at + 8 + 24, list.data(), uint32_t(list.size())))
            return false;
        for (uint32_t k = 0; k < n; ++k) {
            const uint64_t data = base + Le32(&list[size_t(k) * 8]);
            const uint32_t word = Le32(&list[size_t(k) * 8 + 4]);
            const uint32_t bytes = word & 0x7FFFFFFF;
            if (data > r.size || bytes > r.size - data)
                continue;  // a file cut short
            chunks.push_back({data, bytes, (word & 0x80000000u) ? 0u : uint32_t(AVIIF_KEYFRAME)});
        }
    }
    for (const Chunk& c : chunks)
        s->Add(c);
    return true;
}

// Without an index: every data chunk of the "movi" list (and its "rec " lists), in order.
HRESULT WalkMovie(const Reader& r, uint64_t at, uint64_t limit, Parsed* out, int depth) {
    while (at + 8 <= limit) {
        uint32_t id = 0, size = 0;
        if (!r.Header(at, limit, &id, &size))
            return AVIERR_FILEREAD;
        const uint64_t data = at + 8;
        if (size > limit - data)
            break;  // cut short: what came before stands
        if (id == FOURCC_LIST && size >= 4 && depth < 2) {
            if (HRESULT hr = WalkMovie(r, data + 4, data + size, out, depth + 1))
                return hr;
        } else {
            const int n = StreamOf(id);
            if (n >= 0 && size_t(n) < out->streams.size() && ((id >> 16) & 0xFFFF) != cktypePALchange)
                out->streams[size_t(n)].Add({data, size, AVIIF_KEYFRAME});
        }
        at = data + size + (size & 1);
    }
    return AVIERR_OK;
}

}  // namespace

HRESULT Parse(ReadAt read, void* context, uint64_t fileSize, Parsed* out) {
    Reader r{read, context, fileSize};
    uint8_t h[12];
    if (!r.At(0, h, 12))
        return AVIERR_FILEREAD;
    if (Le32(h) != FOURCC_RIFF || Le32(h + 8) != formtypeAVI)
        return AVIERR_BADFORMAT;
    // A file cut short keeps what it has: the RIFF is read up to the end of the file.
    const uint64_t riffEnd = std::min<uint64_t>(8 + uint64_t(Le32(h + 4)), fileSize);
    bool haveHeaders = false;
    uint64_t moviType = 0, moviEnd = 0, indexAt = 0;
    uint32_t indexSize = 0;
    bool haveIndex = false;
    for (uint64_t at = 12; at + 8 <= riffEnd;) {
        uint32_t id = 0, size = 0;
        if (!r.Header(at, riffEnd, &id, &size))
            return AVIERR_FILEREAD;
        const uint64_t data = at + 8;
        const uint64_t end = std::min<uint64_t>(data + size, riffEnd);
        if (id == FOURCC_LIST && size >= 4 && end - data >= 4) {
            uint8_t type[4];
            if (!r.At(data, type, 4))
                return AVIERR_FILEREAD;
            if (Le32(type) == listtypeAVIHEADER && !haveHeaders) {
                if (data + size > riffEnd)
                    return AVIERR_BADFORMAT;
                if (HRESULT hr = ParseHeaders(r, data + 4, end, out))
                    return hr;
                haveHeaders = true;
            } else if (Le32(type) == listtypeAVIMOVIE && !moviType) {
                moviType = data;
                // A list that runs on past the RIFF's end is read as far as it says: the file of a
                // writer cut short, whose RIFF states what was written when the lengths were last
                // put in, and whose list holds the chunks written after that too.
                moviEnd = std::max(end, std::min<uint64_t>(data + size, fileSize));
            }
        } else if (id == ckidAVINEWINDEX && !haveIndex && data + size <= riffEnd) {
            haveIndex = true;
            indexAt = data;
            indexSize = size;
        }
        if (data + size >= riffEnd)
            break;
        at = data + size + (size & 1);
    }
    if (!haveHeaders || out->streams.empty() || !moviType)
        return AVIERR_BADFORMAT;
    // OpenDML indexes reach the whole file; "idx1" only the first RIFF.
    bool allExtended = true;
    for (Stream& s : out->streams)
        allExtended &= ReadSuperIndex(r, &s);
    if (!allExtended) {
        for (Stream& s : out->streams)
            s.chunks.clear(), s.before.clear(), s.bytes = 0, s.largest = 0;
        HRESULT hr = haveIndex ? ReadIndex(r, indexAt, indexSize, moviType, out)
                               : WalkMovie(r, moviType + 4, moviEnd, out, 0);
        if (hr)
            return hr;
    }
    // The "AVIX" RIFFs that follow and that no index reaches (one a crash cut short while it was
    // written, or all of them when only "idx1" was read): their chunks, in order, after the
    // indexed ones.
    uint64_t indexedEnd = 0;
    for (const Stream& s : out->streams)
        if (!s.chunks.empty())
            indexedEnd = std::max(indexedEnd, s.chunks.back().offset + s.chunks.back().size);
    for (uint64_t at = riffEnd + (riffEnd & 1); at + 12 <= fileSize;) {
        uint32_t id = 0, size = 0;
        uint8_t type[4];
        if (!r.Header(at, fileSize, &id, &size) || !r.At(at + 8, type, 4))
            return AVIERR_FILEREAD;
        if (id != FOURCC_RIFF || Le32(type) != mmioFOURCC('A', 'V', 'I', 'X') || size < 4)
            break;
        const uint64_t end = std::min<uint64_t>(at + 8 + uint64_t(size), fileSize);
        if (at >= indexedEnd) {
            for (uint64_t c = at + 12; c + 12 <= end;) {
                uint32_t cid = 0, csize = 0;
                if (!r.Header(c, end, &cid, &csize) || !r.At(c + 8, type, 4))
                    return AVIERR_FILEREAD;
                const uint64_t cend = std::min<uint64_t>(c + 8 + uint64_t(csize), end);
                if (cid == FOURCC_LIST && csize >= 4 && Le32(type) == listtypeAVIMOVIE)
                    if (HRESULT hr = WalkMovie(r, c + 12, cend, out, 0))
                        return hr;
                c += 8 + uint64_t(csize) + (csize & 1);
            }
        }
        at += 8 + uint64_t(size) + (size & 1);
    }
    for (Stream& s : out->streams) {
        // Positions are 32-bit and signed: a stream whose last sample has none cannot be read.
        if (uint64_t(s.info.dwStart) + s.Samples() > 0x7FFFFFFF) {
            plat::Trace("AVI file: stream %u starts at %lu with %llu samples, beyond the last position\n",
                        s.number, static_cast<unsigned long>(s.info.dwStart),
                        static_cast<unsigned long long>(s.Samples()));
            return AVIERR_BADFORMAT;
        }
        s.info.dwLength = DWORD(s.Samples());
    }
    return AVIERR_OK;
}

}  // namespace avi
