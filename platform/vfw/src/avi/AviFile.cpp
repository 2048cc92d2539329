// AVI files: opening for reading or writing, streams, reading samples and formats, and the writer,
// which appends chunks to the "movi" list as they come and writes the "idx1" index when the last
// reference to the file goes. The headers go out with the first chunks, the "movi" list saying that
// it runs as far as a RIFF may, so that a file cut short by a crash reads up to its last whole
// chunk; the RIFF's size and the lengths follow the chunks as they are written, so that such a
// file also states about how long it is, and all of the headers are made true when each RIFF is
// closed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "AviInternal.h"
#include "plat/Clock.h"
#include "plat/Paths.h"
#include "plat/Trace.h"

namespace {

// Older players read a RIFF AVI up to 1 GB; past that the file goes on in "AVIX" RIFFs of the same
// size, found through OpenDML indexes.
constexpr uint64_t kSegment = uint64_t(1) << 30;
constexpr uint32_t kSuperEntries = 64;  // standard indexes a stream can list: 64 GB of file
constexpr uint32_t kSuperIndexBytes = 24 + 16 * kSuperEntries;
constexpr uint64_t kMoviData = 2048;  // the headers' room before the "movi" list's data
const DWORD kIndx = mmioFOURCC('i', 'n', 'd', 'x');

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

std::mutex g_lock;
std::vector<AviFileObject*>& Files() {
    static auto* f = new std::vector<AviFileObject*>;
    return *f;
}
bool LiveFile(AviFileObject* f) {
    std::lock_guard guard(g_lock);
    return f && std::find(Files().begin(), Files().end(), f) != Files().end();
}
// A stream handle is live while its file is.
bool LiveStream(AviStreamObject* s) {
    std::lock_guard guard(g_lock);
    for (AviFileObject* f : Files())
        for (auto& own : f->streams)
            if (own.get() == s)
                return true;
    return false;
}

WORD ChunkType(const avi::Stream& s);

DWORD ChunkId(const avi::Stream& s) {
    return DWORD('0' + s.number / 10) | DWORD('0' + s.number % 10) << 8 | DWORD(ChunkType(s)) << 16;
}

bool ReadThrough(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
    return static_cast<AviFileObject*>(context)->ReadAt(offset, buffer, bytes);
}

// The stream whose pictures the main header counts: the first video stream with a picture format.
bool CountedPictures(const avi::Stream& s) {
    return s.info.fccType == streamtypeVIDEO && s.format.size() >= sizeof(BITMAPINFOHEADER);
}

// Where a head states how much the file holds, as offsets into it (0: it does not).
struct Lengths {
    size_t riffSize = 0, frames = 0, totalFrames = 0;
    std::vector<size_t> streams;
};

// The RIFF headers of a file being written: "hdrl" with the main header and one "strl" per stream.
// `at`, when given, is told where in the list the picture counts and the streams' lengths stand.
std::vector<uint8_t> HeaderList(const AviFileObject& f, Lengths* at = nullptr) {
    std::vector<uint8_t> strls;
    DWORD width = 0, height = 0, frames = 0, totalFrames = 0, usPerFrame = 0, largest = 0;
    double bytesPerSec = 0;
    bool first = true;
    for (const auto& own : f.streams) {
        const avi::Stream& s = own->s;
        const AVISTREAMINFOA& i = s.info;
        largest = std::max(largest, s.largest);
        const double perSec = double(i.dwRate) / std::max<DWORD>(i.dwScale, 1);
        bytesPerSec += perSec * (s.FixedSize() ? i.dwSampleSize : s.largest);
        RECT frame = i.rcFrame;
        if (CountedPictures(s)) {
            BITMAPINFOHEADER bi;
            std::memcpy(&bi, s.format.data(), sizeof bi);
            if (frame.right <= frame.left || frame.bottom <= frame.top)
                frame = {0, 0, bi.biWidth, bi.biHeight < 0 ? -bi.biHeight : bi.biHeight};
            if (first) {
                width = DWORD(frame.right - frame.left);
                height = DWORD(frame.bottom - frame.top);
                totalFrames = DWORD(s.Samples());
                frames = totalFrames;
                if (f.segments > 1 || !own->super.empty()) {
                    // The first RIFF's pictures only.
                    frames = 0;
                    for (const avi::Chunk& c : s.chunks)
                        frames += c.offset < f.firstRiffEnd ? 1 : 0;
                }
                usPerFrame = DWORD(uint64_t(i.dwScale) * 1000000 / std::max<DWORD>(i.dwRate, 1));
                first = false;
            }
        }
        std::vector<uint8_t> strl;
        Put32(strl, FOURCC_LIST);
        Put32(strl, 0);
        Put32(strl, listtypeSTREAMHEADER);
        Put32(strl, ckidSTREAMHEADER);
        Put32(strl, 56);
        Put32(strl, i.fccType);
        Put32(strl, i.fccHandler);
        Put32(strl, i.dwFlags);
        Put16(strl, i.wPriority);
        Put16(strl, i.wLanguage);
        Put32(strl, i.dwInitialFrames);
        Put32(strl, i.dwScale);
        Put32(strl, i.dwRate);
        Put32(strl, i.dwStart);
        if (at)
            at->streams.push_back(strls.size() + strl.size());  // within the stream lists for now
        Put32(strl, DWORD(s.Samples()));
        Put32(strl, s.largest);
        Put32(strl, i.dwQuality);
        Put32(strl, i.dwSampleSize);
        Put16(strl, uint16_t(frame.left));
        Put16(strl, uint16_t(frame.top));
        Put16(strl, uint16_t(frame.right));
        Put16(strl, uint16_t(frame.bottom));
        Put32(strl, ckidSTREAMFORMAT);
        Put32(strl, uint32_t(s.format.size()));
        strl.insert(strl.end(), s.format.begin(), s.format.end());
        if (s.format.size() & 1)
            strl.push_back(0);
        // The OpenDML super index, or its room while the file has one RIFF.
        Put32(strl, own->super.empty() ? ckidAVIPADDING : kIndx);
        Put32(strl, kSuperIndexBytes);
        {
            std::vector<uint8_t> indx;
            if (!own->super.empty()) {
                Put16(indx, 4);
                indx.push_back(0);
                indx.push_back(0);  // an index of indexes
                Put32(indx, uint32_t(own->super.size()));
                Put32(indx, ChunkId(s));
                for (int k = 0; k < 3; ++k)
                    Put32(indx, 0);
                for (const auto& e : own->super) {
                    Put32(indx, uint32_t(e.at));
                    Put32(indx, uint32_t(e.at >> 32));
                    Put32(indx, e.size);
                    Put32(indx, e.duration);
                }
            }
            indx.resize(kSuperIndexBytes, 0);
            strl.insert(strl.end(), indx.begin(), indx.end());
        }
        if (i.szName[0]) {
            const size_t n = strnlen(i.szName, sizeof i.szName - 1) + 1;
            Put32(strl, ckidSTREAMNAME);
            Put32(strl, uint32_t(n));
            strl.insert(strl.end(), i.szName, i.szName + n);
            if (n & 1)
                strl.push_back(0);
        }
        const uint32_t size = uint32_t(strl.size() - 8);
        std::memcpy(&strl[4], &size, 4);
        strls.insert(strls.end(), strl.begin(), strl.end());
    }
    std::vector<uint8_t> out;
    Put32(out, FOURCC_LIST);
    Put32(out, 0);
    Put32(out, listtypeAVIHEADER);
    Put32(out, ckidAVIMAINHDR);
    Put32(out, 56);
    Put32(out, usPerFrame);
    Put32(out, DWORD(std::min(bytesPerSec, 4e9)));
    Put32(out, 0);
    Put32(out, AVIF_HASINDEX | AVIF_TRUSTCKTYPE | (f.streams.size() > 1 ? AVIF_ISINTERLEAVED : 0));
    if (at)
        at->frames = out.size();
    Put32(out, frames);
    Put32(out, 0);
    Put32(out, DWORD(f.streams.size()));
    Put32(out, largest + 8);
    Put32(out, width);
    Put32(out, height);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    if (at)
        for (size_t& stream : at->streams)
            stream += out.size();
    out.insert(out.end(), strls.begin(), strls.end());
    // The OpenDML header: every picture of the file, where the main header counts the first RIFF's.
    Put32(out, FOURCC_LIST);
    Put32(out, 4 + 8 + 248);
    Put32(out, mmioFOURCC('o', 'd', 'm', 'l'));
    Put32(out, mmioFOURCC('d', 'm', 'l', 'h'));
    Put32(out, 248);
    if (at)
        at->totalFrames = out.size();
    Put32(out, totalFrames);
    out.resize(out.size() + 244, 0);
    const uint32_t size = uint32_t(out.size() - 8);
    std::memcpy(&out[4], &size, 4);
    return out;
}

// The room the headers get: the "movi" data starts on a 2 KB boundary past them.
uint64_t MovieStart(const AviFileObject& f) {
    const uint64_t need = 12 + HeaderList(f).size() + 8 + 12;
    return (need + kMoviData - 1) / kMoviData * kMoviData;
}

// The file's first bytes up to the first "movi" list's type: the RIFF's head, the headers,
// padding and the list's head. While the first RIFF is written (`open`), its list says that it runs
// as far as a RIFF may: a reader takes the file's end for the list's and reads the chunks that are
// whole, whatever cut the file short. The RIFF itself says that it ends with what has been
// written (StateLengths moves that on), which readers take for the share of the file that the
// lengths speak for. Empty when the headers outgrew their room. `at`, when given, is told where
// the fields stand that follow the chunks written.
std::vector<uint8_t> Head(const AviFileObject& f, uint64_t firstMovi, bool open, Lengths* at = nullptr) {
    std::vector<uint8_t> head;
    Put32(head, FOURCC_RIFF);
    Put32(head, uint32_t(open ? f.end - 8 : f.firstRiffEnd - 8));
    Put32(head, formtypeAVI);
    std::vector<uint8_t> hdrl = HeaderList(f, at);
    if (at) {
        for (size_t* field : {&at->frames, &at->totalFrames})
            *field += head.size();
        for (size_t& stream : at->streams)
            stream += head.size();
        // Once the first RIFF is closed, its size and the main header's count (of its pictures
        // only) are final.
        at->riffSize = open ? 4 : 0;
        if (!open)
            at->frames = 0;
    }
    head.insert(head.end(), hdrl.begin(), hdrl.end());
    const uint64_t listAt = firstMovi - 8;
    if (head.size() + 8 > listAt)
        return {};
    Put32(head, ckidAVIPADDING);
    Put32(head, uint32_t(listAt - head.size() - 4));
    head.resize(listAt, 0);
    Put32(head, FOURCC_LIST);
    Put32(head, uint32_t(open ? kSegment - firstMovi : f.firstMoviEnd - firstMovi));
    Put32(head, listtypeAVIMOVIE);
    return head;
}

// The head just written, kept with the places of its lengths for StateLengths.
void KeepHead(AviFileObject& f, const std::vector<uint8_t>& head, const Lengths& at) {
    f.head = head;
    f.riffSizeAt = at.riffSize;
    f.framesAt = at.frames;
    f.totalFramesAt = at.totalFrames;
    for (size_t n = 0; n < f.streams.size() && n < at.streams.size(); ++n)
        f.streams[n]->lengthAt = at.streams[n];
}

// While the file is written, its head follows the chunks in it: once every chunk added has been
// written, the RIFF's size (while the first RIFF is open), the picture counts and the streams'
// lengths are put in the kept head and go out in one write of the bytes from the first of them
// to the last (the rest as they stand in the file). The chunks go first: a file cut short states
// no more than it holds whole, and no less than it held before its last write of chunks.
void StateLengths(AviFileObject& f) {
    if (f.head.empty() || !f.pending.empty() || f.failed)
        return;
    size_t from = f.head.size(), to = 0;
    const auto put = [&](size_t at, uint64_t value) {
        if (!at || at + 4 > f.head.size())
            return;
        const uint32_t v = uint32_t(value);
        std::memcpy(&f.head[at], &v, 4);
        from = std::min(from, at);
        to = std::max(to, at + 4);
    };
    uint64_t pictures = 0;
    bool counted = false;
    for (const auto& own : f.streams) {
        put(own->lengthAt, own->s.Samples());
        if (!counted && CountedPictures(own->s)) {
            pictures = own->s.Samples();
            counted = true;
        }
    }
    put(f.riffSizeAt, f.end - 8);
    put(f.framesAt, pictures);
    put(f.totalFramesAt, pictures);
    // A refused write leaves the lengths as they were: the file is finished with true ones.
    if (from < to)
        f.WriteAt(from, &f.head[from], uint32_t(to - from));
}

// Closes the RIFF being written: its streams' standard indexes (once the file has more than one
// RIFF), the first RIFF's "idx1", and the sizes of its "movi" list and of the RIFF itself.
HRESULT CloseSegment(AviFileObject& f, bool last) {
    if (!f.WritePending())
        return AVIERR_FILEWRITE;
    if (!last || f.segments > 1) {
        for (auto& own : f.streams) {
            if (own->segment.empty())
                continue;
            if (own->super.size() >= kSuperEntries)
                return AVIERR_FILEWRITE;
            std::vector<uint8_t> ix;
            const avi::Stream& s = own->s;
            Put32(ix, mmioFOURCC('i', 'x', char('0' + s.number / 10), char('0' + s.number % 10)));
            Put32(ix, uint32_t(24 + 8 * own->segment.size()));
            Put16(ix, 2);
            ix.push_back(0);
            ix.push_back(1);  // an index of chunks
            Put32(ix, uint32_t(own->segment.size()));
            Put32(ix, ChunkId(s));
            Put32(ix, uint32_t(f.riffAt));
            Put32(ix, uint32_t(f.riffAt >> 32));
            Put32(ix, 0);
            for (auto [offset, word] : own->segment) {
                Put32(ix, uint32_t(offset - f.riffAt));
                Put32(ix, word);
            }
            if (!f.WriteAt(f.end, ix.data(), uint32_t(ix.size())))
                return AVIERR_FILEWRITE;
            own->super.push_back({f.end, uint32_t(ix.size()), uint32_t(own->segment.size())});
            own->segment.clear();
            f.end += ix.size();
        }
    }
    std::vector<uint8_t> sizes;
    Put32(sizes, uint32_t(f.end - f.moviAt));
    if (!f.WriteAt(f.moviAt - 4, sizes.data(), 4))
        return AVIERR_FILEWRITE;
    if (f.segments == 1) {
        f.firstMoviEnd = f.end;
        std::vector<uint8_t> idx;
        Put32(idx, ckidAVINEWINDEX);
        Put32(idx, uint32_t(f.index.size() * 16));
        for (const auto& e : f.index) {
            Put32(idx, e.ckid);
            Put32(idx, e.flags);
            Put32(idx, e.offset);
            Put32(idx, e.size);
        }
        if (!f.WriteAt(f.end, idx.data(), uint32_t(idx.size())))
            return AVIERR_FILEWRITE;
        f.end += idx.size();
        f.firstRiffEnd = f.end;
        f.indexed = true;
    } else {
        std::vector<uint8_t> riff;
        Put32(riff, uint32_t(f.end - f.riffAt - 8));
        if (!f.WriteAt(f.riffAt + 4, riff.data(), 4))
            return AVIERR_FILEWRITE;
    }
    if (!last) {
        // The file goes on: its first RIFF is closed for good, and the super indexes reach the
        // RIFFs closed so far.
        Lengths at;
        const std::vector<uint8_t> head = Head(f, MovieStart(f) - 4, false, &at);
        if (head.empty() || !f.WriteAt(0, head.data(), uint32_t(head.size())))
            return AVIERR_FILEWRITE;
        KeepHead(f, head, at);
    }
    return AVIERR_OK;
}

// A new "AVIX" RIFF with its "movi" list after the one just closed.
HRESULT OpenSegment(AviFileObject& f) {
    // Open like the first RIFF until it is closed.
    std::vector<uint8_t> head;
    Put32(head, FOURCC_RIFF);
    Put32(head, uint32_t(kSegment - 8));
    Put32(head, mmioFOURCC('A', 'V', 'I', 'X'));
    Put32(head, FOURCC_LIST);
    Put32(head, uint32_t(kSegment - 20));
    Put32(head, listtypeAVIMOVIE);
    if (!f.WriteAt(f.end, head.data(), uint32_t(head.size())))
        return AVIERR_FILEWRITE;
    f.riffAt = f.end;
    f.moviAt = f.end + 20;
    f.end += head.size();
    ++f.segments;
    return AVIERR_OK;
}

// The last RIFF closed, then the headers, padding and the first RIFF's size: the file as other
// programs read it.
HRESULT Finish(AviFileObject& f) {
    if (!f.moviAt) {
        f.moviAt = MovieStart(f) - 4;
        f.end = f.moviAt + 4;
    }
    const uint64_t firstMovi = f.segments == 1 ? f.moviAt : MovieStart(f) - 4;
    HRESULT closed = CloseSegment(f, true);
    if (closed != AVIERR_OK) {
        // No room for the rest (a full drive): the file ends after its last whole chunk, without
        // an index, and its headers (written in place) say what it holds, so that it still reads.
        f.WritePending();  // a refused write has cut the chunks back to the whole ones
        if (f.segments != 1)
            return closed;
        std::vector<uint8_t> size;
        Put32(size, uint32_t(f.end - f.moviAt));
        if (!f.WriteAt(f.moviAt - 4, size.data(), 4))
            return closed;
        f.firstMoviEnd = f.end;
        f.firstRiffEnd = f.end;
        LARGE_INTEGER to{};
        to.QuadPart = LONGLONG(f.end);
        f.position = UINT64_MAX;
        if (SetFilePointerEx(f.handle, to, nullptr, FILE_BEGIN))
            SetEndOfFile(f.handle);
        plat::Trace("AVI file: no room for the index; the file is closed without one\n");
        closed = AVIERR_OK;
    }
    const std::vector<uint8_t> head = Head(f, firstMovi, false);
    if (head.empty())
        return AVIERR_INTERNAL;
    if (!f.WriteAt(0, head.data(), uint32_t(head.size())))
        return AVIERR_FILEWRITE;
    return closed;
}

// The two-character type of a stream's chunks.
WORD ChunkType(const avi::Stream& s) {
    if (s.info.fccType == streamtypeAUDIO)
        return cktypeWAVEbytes;
    if (s.info.fccType == streamtypeVIDEO) {
        if (s.format.size() >= sizeof(BITMAPINFOHEADER)) {
            BITMAPINFOHEADER bi;
            std::memcpy(&bi, s.format.data(), sizeof bi);
            if (bi.biCompression == BI_RGB)
                return cktypeDIBbits;
        }
        return cktypeDIBcompressed;
    }
    return aviTWOCC('t', 'x');
}

// Chunks go out together once this many bytes of them wait, or before one that comes this many
// milliseconds after the first of them; a larger one goes out by itself.
constexpr size_t kWriteBytes = 256 * 1024;
constexpr uint64_t kWriteMs = 1000;

HRESULT Append(AviFileObject& f, AviStreamObject& own, const void* data, uint32_t bytes, DWORD flags) {
    avi::Stream& s = own.s;
    const bool first = !f.moviAt;
    if (first) {
        // The streams and their formats are fixed at the first chunk, and with them the headers'
        // room. The headers go out with the first chunks, open, so that what a crash leaves
        // reads, and a drive that fills up later still holds the room they are finished in.
        f.moviAt = MovieStart(f) - 4;
        f.end = f.moviAt + 4;
        f.pendingAt = 0;
        f.gatheredAt = plat::Clock::PeekMs();
        Lengths at;
        f.pending = Head(f, f.moviAt, true, &at);
        if (f.pending.size() != f.end) {
            f.failed = AVIERR_INTERNAL;
            return f.failed;
        }
        KeepHead(f, f.pending, at);
    }
    const uint64_t chunk = 8 + uint64_t(bytes) + (bytes & 1);
    if (chunk + (1 << 20) > kSegment)
        return AVIERR_BADSIZE;  // no RIFF could hold it
    // What the RIFF must still hold after this chunk: its indexes.
    auto closing = [&] {
        uint64_t need = f.segments == 1 ? 8 + (f.index.size() + 1) * 16 : 0;
        for (const auto& own : f.streams)
            need += 32 + 8 * (own->segment.size() + 1);
        return need;
    };
    if (f.end + chunk + closing() > f.riffAt + kSegment) {
        if (HRESULT hr = CloseSegment(f, false); hr || (hr = OpenSegment(f))) {
            plat::Trace("AVI file: no room for another RIFF; not written\n");
            f.failed = hr;
            return hr;
        }
    }
    const DWORD ckid = ChunkId(s);
    uint8_t head[8];
    std::memcpy(head, &ckid, 4);
    std::memcpy(head + 4, &bytes, 4);
    if (chunk <= kWriteBytes) {
        // A slow writer's chunks go out at least once a second, and the lengths with them: a file
        // cut short holds what came up to a second before, and states about as much.
        const uint64_t now = plat::Clock::PeekMs();
        if (!f.pending.empty() && now - f.gatheredAt >= kWriteMs && !f.Flush())
            return AVIERR_FILEWRITE;
        if (f.pending.empty()) {
            f.pendingAt = f.end;
            f.gatheredAt = now;
        }
        f.pending.insert(f.pending.end(), head, head + 8);
        if (bytes)
            f.pending.insert(f.pending.end(), static_cast<const uint8_t*>(data),
                             static_cast<const uint8_t*>(data) + bytes);
        if (bytes & 1)
            f.pending.push_back(0);
    } else if (!f.WritePending() || !f.WriteAt(f.end, head, 8) || (bytes && !f.WriteAt(f.end + 8, data, bytes)) ||
               ((bytes & 1) && !f.WriteAt(f.end + 8 + bytes, "", 1))) {
        f.failed = AVIERR_FILEWRITE;
        return AVIERR_FILEWRITE;
    }
    if (f.segments == 1)
        f.index.push_back({ckid, DWORD(flags & (AVIIF_KEYFRAME | AVIIF_NOTIME)), DWORD(f.end - f.moviAt), bytes});
    own.segment.push_back({f.end + 8, bytes | ((flags & AVIIF_KEYFRAME) ? 0u : 0x80000000u)});
    s.Add({f.end + 8, bytes, flags});
    s.written = true;
    f.end += chunk;
    if (chunk > kWriteBytes)
        StateLengths(f);
    // The headers go out with the first chunk at once: from then on the file reads.
    if ((first || f.pending.size() >= kWriteBytes) && !f.Flush())
        return AVIERR_FILEWRITE;
    if (f.pending.empty())
        f.StreamOut();
    return AVIERR_OK;
}

}  // namespace

// Appending chunk after chunk, the handle already stands where the next one goes: the seek is
// skipped then. `got` is what came in.
bool AviFileObject::ReadFrom(uint64_t offset, void* buffer, uint32_t bytes, DWORD* got) {
    LARGE_INTEGER to{};
    to.QuadPart = LONGLONG(offset);
    *got = 0;
    const bool placed = position == offset || SetFilePointerEx(handle, to, nullptr, FILE_BEGIN);
    const bool read = placed && ReadFile(handle, buffer, bytes, got, nullptr);
    position = read ? offset + *got : UINT64_MAX;
    return read;
}

bool AviFileObject::ReadAt(uint64_t offset, void* buffer, uint32_t bytes) {
    DWORD got = 0;
    return Flush() && ReadFrom(offset, buffer, bytes, &got) && got == bytes;
}

bool AviFileObject::ReadSample(plat::ReadWindow& window, uint64_t offset, void* buffer, uint32_t bytes) {
    if (writing || bytes > plat::ReadWindow::kMostRead)
        return ReadAt(offset, buffer, bytes);
    if (!window.Holds(offset, bytes) && !window.Fill(offset, bytes, [&](uint8_t* to, uint32_t capacity) {
            DWORD got = 0;
            return ReadFrom(offset, to, capacity, &got) ? uint32_t(got) : 0u;
        }))
        return false;
    window.Copy(offset, buffer, bytes);
    return true;
}

bool AviFileObject::WriteAt(uint64_t offset, const void* buffer, uint32_t bytes, DWORD* wrote) {
    LARGE_INTEGER to{};
    to.QuadPart = LONGLONG(offset);
    DWORD put = 0;
    const bool placed = position == offset || SetFilePointerEx(handle, to, nullptr, FILE_BEGIN);
    const bool written = placed && WriteFile(handle, buffer, bytes, &put, nullptr);
    position = written ? offset + put : UINT64_MAX;
    if (wrote)
        *wrote = placed ? put : 0;
    return written && put == bytes;
}

// Past its first gigabyte, a file is written out and let go in steps of this many bytes, the last
// two steps kept.
constexpr uint64_t kStreamStep = 8 << 20;

void AviFileObject::StreamOut() {
    if (cache < 0)
        return;
    const uint64_t written = pending.empty() ? end : pendingAt;
    const uint64_t upTo = written / kStreamStep * kStreamStep;
    if (upTo <= started)
        return;
    sync_file_range(cache, off64_t(started), off64_t(upTo - started), SYNC_FILE_RANGE_WRITE);
    started = upTo;
    if (started < released + 2 * kStreamStep)
        return;
    // Started a step ago: waited for, then its pages go back.
    const uint64_t to = started - kStreamStep;
    sync_file_range(cache, off64_t(released), off64_t(to - released),
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    posix_fadvise(cache, off_t(released), off_t(to - released), POSIX_FADV_DONTNEED);
    released = to;
}

bool AviFileObject::Flush() {
    const bool any = !pending.empty();
    if (!WritePending())
        return false;
    if (any)
        StateLengths(*this);
    return true;
}

// The pending chunks go out whole, in one write: a file cut short between two writes ends after
// a whole chunk.
bool AviFileObject::WritePending() {
    if (pending.empty())
        return true;
    const uint32_t bytes = uint32_t(pending.size());
    DWORD put = 0;
    if (WriteAt(pendingAt, pending.data(), bytes, &put)) {
        pending.clear();
        pendingAt = end;
        StreamOut();
        return true;
    }
    // The chunks not wholly written are not in the file: out of the indexes, and the file goes on
    // (when it is finished) after the last whole one.
    const uint64_t durable = pendingAt + put;
    const auto whole = [durable](uint64_t data, uint32_t size) { return data + size + (size & 1) <= durable; };
    uint64_t kept = std::max<uint64_t>(pendingAt, moviAt ? moviAt + 4 : 0);
    for (auto& own : streams) {
        avi::Stream& s = own->s;
        while (!s.chunks.empty() && !whole(s.chunks.back().offset, s.chunks.back().size)) {
            s.bytes -= s.chunks.back().size;
            s.chunks.pop_back();
            s.before.pop_back();
        }
        s.largest = 0;
        for (const avi::Chunk& c : s.chunks)
            s.largest = std::max(s.largest, c.size);
        if (!s.chunks.empty())
            kept = std::max(kept, s.chunks.back().offset + s.chunks.back().size + (s.chunks.back().size & 1));
        while (!own->segment.empty() && !whole(own->segment.back().first, own->segment.back().second & 0x7fffffffu))
            own->segment.pop_back();
    }
    if (segments == 1)
        while (!index.empty() && !whole(moviAt + index.back().offset + 8, index.back().size))
            index.pop_back();
    end = kept;
    pending.clear();
    failed = AVIERR_FILEWRITE;
    plat::Trace("AVI file: a write failed; the file ends after the last whole chunk\n");
    return false;
}

void WINAPI AVIFileInit(void) {}
void WINAPI AVIFileExit(void) {}

HRESULT WINAPI AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, LPCLSID) {
    if (!ppfile)
        return AVIERR_BADPARAM;
    *ppfile = nullptr;
    if (!szFile || !*szFile)
        return AVIERR_FILEOPEN;
    const bool write = (uMode & (OF_WRITE | OF_READWRITE)) != 0;
    if (write && !(uMode & OF_CREATE))
        return AVIERR_UNSUPPORTED;  // files are read or made new, never edited in place
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (uMode & 0x70) {
    case OF_SHARE_EXCLUSIVE:
        share = 0;
        break;
    case OF_SHARE_DENY_WRITE:
        share = FILE_SHARE_READ;
        break;
    case OF_SHARE_DENY_READ:
        share = FILE_SHARE_WRITE;
        break;
    default:
        break;
    }
    HANDLE h = CreateFileA(szFile, write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, share, nullptr,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return AVIERR_FILEOPEN;
    auto f = std::make_unique<AviFileObject>();
    f->handle = h;
    f->writing = write;
    if (write)
        f->cache = open(plat::ToLinuxPath(plat::FullWindowsPath(szFile)).c_str(), O_RDONLY | O_CLOEXEC);
    if (!write) {
        LARGE_INTEGER size{};
        GetFileSizeEx(h, &size);
        avi::Parsed parsed;
        if (HRESULT hr = avi::Parse(&ReadThrough, f.get(), uint64_t(size.QuadPart), &parsed)) {
            CloseHandle(h);
            return hr;
        }
        f->flags = parsed.flags;
        f->microSecPerFrame = parsed.microSecPerFrame;
        for (avi::Stream& s : parsed.streams) {
            auto so = std::make_unique<AviStreamObject>();
            so->file = f.get();
            so->s = std::move(s);
            f->streams.push_back(std::move(so));
        }
    }
    std::lock_guard guard(g_lock);
    Files().push_back(f.get());
    *ppfile = f.release();
    return AVIERR_OK;
}

ULONG WINAPI AVIFileAddRef(PAVIFILE pfile) {
    if (!LiveFile(pfile))
        return 0;
    return ++pfile->refs;
}

ULONG WINAPI AVIFileRelease(PAVIFILE pfile) {
    if (!LiveFile(pfile))
        return 0;
    const ULONG left = --pfile->refs;
    if (left)
        return left;
    {
        std::lock_guard guard(g_lock);
        Files().erase(std::find(Files().begin(), Files().end(), pfile));
    }
    if (pfile->writing && Finish(*pfile) != AVIERR_OK)
        plat::Trace("AVI file: the index and headers could not be written\n");
    CloseHandle(pfile->handle);
    if (pfile->cache >= 0)
        close(pfile->cache);
    delete pfile;
    return 0;
}

HRESULT WINAPI AVIFileInfoA(PAVIFILE pfile, LPAVIFILEINFOA pfi, LONG lSize) {
    if (!LiveFile(pfile))
        return AVIERR_BADHANDLE;
    if (!pfi || lSize < 0)
        return AVIERR_BADPARAM;
    std::lock_guard guard(pfile->lock);
    AVIFILEINFOA info{};
    info.dwFlags = pfile->flags & (AVIFILEINFO_HASINDEX | AVIFILEINFO_MUSTUSEINDEX | AVIFILEINFO_ISINTERLEAVED |
                                   AVIFILEINFO_WASCAPTUREFILE | AVIFILEINFO_COPYRIGHTED);
    info.dwCaps = AVIFILECAPS_CANREAD | (pfile->writing ? AVIFILECAPS_CANWRITE : 0);
    info.dwStreams = DWORD(pfile->streams.size());
    for (const auto& own : pfile->streams) {
        const avi::Stream& s = own->s;
        info.dwSuggestedBufferSize = std::max(info.dwSuggestedBufferSize, s.largest);
        if (s.info.fccType == streamtypeVIDEO && !info.dwRate) {
            info.dwWidth = DWORD(s.info.rcFrame.right - s.info.rcFrame.left);
            info.dwHeight = DWORD(s.info.rcFrame.bottom - s.info.rcFrame.top);
            info.dwScale = s.info.dwScale;
            info.dwRate = s.info.dwRate;
            info.dwLength = DWORD(s.Samples());
        }
    }
    std::strcpy(info.szFileType, "AVI");
    std::memcpy(pfi, &info, std::min<size_t>(size_t(lSize), sizeof info));
    return AVIERR_OK;
}

HRESULT WINAPI AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam) {
    if (!ppavi)
        return AVIERR_BADPARAM;
    *ppavi = nullptr;
    if (!LiveFile(pfile))
        return AVIERR_BADHANDLE;
    std::lock_guard guard(pfile->lock);
    LONG seen = 0;
    for (auto& own : pfile->streams) {
        if (fccType && own->s.info.fccType != fccType)
            continue;
        if (seen++ != lParam)
            continue;
        ++own->refs;
        ++pfile->refs;
        *ppavi = own.get();
        return AVIERR_OK;
    }
    return AVIERR_NODATA;
}

HRESULT WINAPI AVIFileCreateStreamA(PAVIFILE pfile, PAVISTREAM* ppavi, AVISTREAMINFOA* psi) {
    if (!ppavi || !psi)
        return AVIERR_BADPARAM;
    *ppavi = nullptr;
    if (!LiveFile(pfile))
        return AVIERR_BADHANDLE;
    std::lock_guard guard(pfile->lock);
    if (!pfile->writing)
        return AVIERR_READONLY;
    if (pfile->moviAt || pfile->streams.size() >= 99)
        return AVIERR_UNSUPPORTED;
    if (!psi->dwScale || !psi->dwRate)
        return AVIERR_BADPARAM;
    auto so = std::make_unique<AviStreamObject>();
    so->file = pfile;
    so->s.info = *psi;
    so->s.info.szName[sizeof so->s.info.szName - 1] = 0;
    so->s.info.dwLength = 0;
    if (psi->fccType == streamtypeVIDEO)
        so->s.info.dwSampleSize = 0;  // one picture a sample
    so->s.number = uint32_t(pfile->streams.size());
    so->refs = 1;
    ++pfile->refs;
    *ppavi = so.get();
    pfile->streams.push_back(std::move(so));
    return AVIERR_OK;
}

ULONG WINAPI AVIStreamAddRef(PAVISTREAM pavi) {
    if (!LiveStream(pavi))
        return 0;
    ++pavi->file->refs;  // every reference to a stream holds its file
    return ++pavi->refs;
}

ULONG WINAPI AVIStreamRelease(PAVISTREAM pavi) {
    if (!LiveStream(pavi) || pavi->refs == 0)
        return 0;
    const ULONG left = --pavi->refs;
    AVIFileRelease(pavi->file);  // the stream lives as long as its file
    return left;
}

HRESULT WINAPI AVIStreamInfoA(PAVISTREAM pavi, LPAVISTREAMINFOA psi, LONG lSize) {
    if (!LiveStream(pavi))
        return AVIERR_BADHANDLE;
    if (!psi || lSize < 0)
        return AVIERR_BADPARAM;
    std::lock_guard guard(pavi->file->lock);
    AVISTREAMINFOA info = pavi->s.info;
    info.dwLength = DWORD(pavi->s.Samples());
    info.dwSuggestedBufferSize = std::max(info.dwSuggestedBufferSize, pavi->s.largest);
    std::memcpy(psi, &info, std::min<size_t>(size_t(lSize), sizeof info));
    return AVIERR_OK;
}

LONG WINAPI AVIStreamStart(PAVISTREAM pavi) {
    if (!LiveStream(pavi))
        return -1;
    return LONG(pavi->s.info.dwStart);
}

LONG WINAPI AVIStreamLength(PAVISTREAM pavi) {
    if (!LiveStream(pavi))
        return -1;
    std::lock_guard guard(pavi->file->lock);
    return LONG(pavi->s.Samples());
}

HRESULT WINAPI AVIStreamReadFormat(PAVISTREAM pavi, LONG, LPVOID lpFormat, LPLONG lpcbFormat) {
    if (!LiveStream(pavi))
        return AVIERR_BADHANDLE;
    if (!lpcbFormat)
        return AVIERR_BADPARAM;
    std::lock_guard guard(pavi->file->lock);
    const std::vector<uint8_t>& f = pavi->s.format;
    if (!lpFormat) {
        *lpcbFormat = LONG(f.size());
        return AVIERR_OK;
    }
    if (*lpcbFormat < 0)
        return AVIERR_BADPARAM;
    // A stream whose format chunk is empty has no bytes to copy (and no buffer behind them).
    const size_t n = std::min<size_t>(size_t(*lpcbFormat), f.size());
    if (n)
        std::memcpy(lpFormat, f.data(), n);
    *lpcbFormat = LONG(n);
    return n < f.size() ? AVIERR_BUFFERTOOSMALL : AVIERR_OK;
}

HRESULT WINAPI AVIStreamSetFormat(PAVISTREAM pavi, LONG, LPVOID lpFormat, LONG cbFormat) {
    if (!LiveStream(pavi))
        return AVIERR_BADHANDLE;
    if (!lpFormat || cbFormat <= 0 || cbFormat > (1 << 20))
        return AVIERR_BADPARAM;
    std::lock_guard guard(pavi->file->lock);
    if (!pavi->file->writing)
        return AVIERR_READONLY;
    avi::Stream& s = pavi->s;
    const auto* bytes = static_cast<const uint8_t*>(lpFormat);
    if (pavi->file->moviAt) {
        // The headers' room is fixed: only the same format again.
        if (s.format.size() == size_t(cbFormat) && std::memcmp(s.format.data(), bytes, size_t(cbFormat)) == 0)
            return AVIERR_OK;
        return AVIERR_UNSUPPORTED;
    }
    if (s.info.fccType == streamtypeVIDEO && size_t(cbFormat) < sizeof(BITMAPINFOHEADER))
        return AVIERR_BADFORMAT;
    if (s.info.fccType == streamtypeAUDIO) {
        if (size_t(cbFormat) < sizeof(PCMWAVEFORMAT))
            return AVIERR_BADFORMAT;
        WAVEFORMAT wf;
        std::memcpy(&wf, bytes, sizeof wf);
        if (!wf.nBlockAlign)
            return AVIERR_BADFORMAT;
        s.info.dwSampleSize = wf.nBlockAlign;
    }
    s.format.assign(bytes, bytes + cbFormat);
    return AVIERR_OK;
}

HRESULT WINAPI AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                             LPLONG plBytes, LPLONG plSamples) {
    if (plBytes)
        *plBytes = 0;
    if (plSamples)
        *plSamples = 0;
    if (!LiveStream(pavi))
        return AVIERR_BADHANDLE;
    AviFileObject& f = *pavi->file;
    std::lock_guard guard(f.lock);
    const avi::Stream& s = pavi->s;
    const int64_t first = s.info.dwStart;
    const int64_t count = int64_t(s.Samples());
    const int64_t at = int64_t(lStart) - first;
    if (at < 0 || at >= count || cbBuffer < 0 || (lSamples < 0 && lSamples != AVISTREAMREAD_CONVENIENT))
        return AVIERR_NODATA;
    if (!s.FixedSize()) {
        // One sample a chunk: one sample a read.
        const avi::Chunk& c = s.chunks[size_t(at)];
        if (plBytes)
            *plBytes = LONG(c.size);
        if (!lpBuffer) {
            if (plSamples)
                *plSamples = 1;
            return AVIERR_OK;
        }
        if (uint64_t(cbBuffer) < c.size)
            return AVIERR_BUFFERTOOSMALL;
        if (c.size && !f.ReadSample(pavi->window, c.offset, lpBuffer, c.size))
            return AVIERR_FILEREAD;
        if (plSamples)
            *plSamples = 1;
        return AVIERR_OK;
    }
    const uint64_t size = s.info.dwSampleSize;
    const uint64_t from = uint64_t(at) * size;
    size_t ci = size_t(std::upper_bound(s.before.begin(), s.before.end(), from) - s.before.begin() - 1);
    int64_t want = lSamples;
    if (want == AVISTREAMREAD_CONVENIENT)
        want = int64_t((s.before[ci] + s.chunks[ci].size - from) / size);
    want = std::max<int64_t>(std::min<int64_t>(want, count - at), 1);
    if (!lpBuffer) {
        if (plBytes)
            *plBytes = LONG(want * int64_t(size));
        if (plSamples)
            *plSamples = LONG(want);
        return AVIERR_OK;
    }
    want = std::min<int64_t>(want, int64_t(cbBuffer / size));
    if (want == 0) {
        if (plBytes)
            *plBytes = LONG(size);
        return AVIERR_BUFFERTOOSMALL;
    }
    uint64_t left = uint64_t(want) * size, pos = from;
    auto* out = static_cast<uint8_t*>(lpBuffer);
    while (left) {
        const avi::Chunk& c = s.chunks[ci];
        const uint64_t within = pos - s.before[ci];
        const uint64_t n = std::min<uint64_t>(left, c.size - within);
        if (n && !f.ReadSample(pavi->window, c.offset + within, out, uint32_t(n)))
            return AVIERR_FILEREAD;
        out += n, pos += n, left -= n;
        ++ci;
    }
    if (plBytes)
        *plBytes = LONG(want * int64_t(size));
    if (plSamples)
        *plSamples = LONG(want);
    return AVIERR_OK;
}

HRESULT WINAPI AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                              DWORD dwFlags, LPLONG plSampWritten, LPLONG plBytesWritten) {
    if (plSampWritten)
        *plSampWritten = 0;
    if (plBytesWritten)
        *plBytesWritten = 0;
    if (!LiveStream(pavi))
        return AVIERR_BADHANDLE;
    AviFileObject& f = *pavi->file;
    std::lock_guard guard(f.lock);
    avi::Stream& s = pavi->s;
    if (!f.writing)
        return AVIERR_READONLY;
    if (f.failed)
        return f.failed;
    if (s.format.empty())
        return AVIERR_BADFORMAT;
    if (cbBuffer < 0 || lSamples < 0 || (cbBuffer && !lpBuffer))
        return AVIERR_BADPARAM;
    const int64_t end = int64_t(s.info.dwStart) + int64_t(s.Samples());
    if (lStart == -1)
        lStart = LONG(end);
    if (lStart < end)
        return AVIERR_UNSUPPORTED;  // samples are appended, never replaced
    if (s.FixedSize()) {
        if (lStart != end || uint64_t(cbBuffer) != uint64_t(lSamples) * s.info.dwSampleSize)
            return AVIERR_BADPARAM;
        if (HRESULT hr = Append(f, *pavi, lpBuffer, uint32_t(cbBuffer), AVIIF_KEYFRAME))
            return hr;
    } else {
        // Skipped frames are empty chunks, so that every position keeps its time.
        for (int64_t gap = end; gap < lStart; ++gap)
            if (HRESULT hr = Append(f, *pavi, nullptr, 0, 0))
                return hr;
        if (HRESULT hr = Append(f, *pavi, lpBuffer, uint32_t(cbBuffer), dwFlags))
            return hr;
        lSamples = 1;
    }
    if (plSampWritten)
        *plSampWritten = lSamples;
    if (plBytesWritten)
        *plBytesWritten = cbBuffer;
    return AVIERR_OK;
}

BOOL WINAPI AVIStreamIsKeyFrame(PAVISTREAM pavi, LONG lPos) {
    if (!LiveStream(pavi))
        return FALSE;
    std::lock_guard guard(pavi->file->lock);
    const avi::Stream& s = pavi->s;
    const int64_t at = int64_t(lPos) - s.info.dwStart;
    if (at < 0 || at >= int64_t(s.Samples()))
        return FALSE;
    return s.FixedSize() || (s.chunks[size_t(at)].flags & AVIIF_KEYFRAME) ? TRUE : FALSE;
}

LONG WINAPI AVIStreamPrevKeyFrame(PAVISTREAM pavi, LONG lPos) {
    if (!LiveStream(pavi))
        return -1;
    std::lock_guard guard(pavi->file->lock);
    const avi::Stream& s = pavi->s;
    int64_t at = std::min<int64_t>(int64_t(lPos) - s.info.dwStart, int64_t(s.Samples()) - 1);
    if (s.FixedSize())
        return at < 0 ? -1 : LONG(at + s.info.dwStart);
    for (; at >= 0; --at)
        if (s.chunks[size_t(at)].flags & AVIIF_KEYFRAME)
            return LONG(at + s.info.dwStart);
    return -1;
}
