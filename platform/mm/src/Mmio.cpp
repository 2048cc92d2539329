// Buffered multimedia file I/O over the platform's files or over memory, with RIFF chunk descent
// and ascent. Every size read from a file is checked against the chunk around it and the file
// before anything moves there. A handle is a number never given twice: one used after its close
// is refused, whatever was opened since. Each operation on a handle holds the handle's own lock, so
// that two threads using one handle take turns and a close waits for the operation under way.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "mmsystem.h"
#include "plat/MmioTesting.h"

namespace {

struct Mmio {
    std::mutex lock;
    bool closed = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool memory = false;
    char* mem = nullptr;          // the memory file's bytes
    std::vector<char> owned;      // a memory file the layer grows
    bool growable = false;
    uint64_t size = 0;            // memory files: their length
    uint64_t pos = 0;
    bool writable = false;
    // A file read through a buffer (MMIO_ALLOCBUF, mmioSetBuffer): the bytes of the file from
    // bufferAt, bufferHeld of them; a size of 0 reads straight from the file. Files opened for
    // writing are never buffered, so what is held is what the file held when it was read.
    std::vector<char> buffer;
    size_t bufferSize = 0;
    uint64_t bufferAt = 0;
    size_t bufferHeld = 0;

    char* Bytes() { return growable ? owned.data() : mem; }

    void SetBuffer(size_t size) {
        bufferSize = writable || memory ? 0 : size;
        buffer.clear();
        buffer.shrink_to_fit();
        bufferHeld = 0;
    }

    // count bytes of the file at `at`, one read of the platform's file.
    LONG ReadFileAt(uint64_t at, void* out, DWORD count) {
        LARGE_INTEGER to{};
        to.QuadPart = LONGLONG(at);
        DWORD got = 0;
        if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN) || !ReadFile(file, out, count, &got, nullptr))
            return -1;
        return LONG(got);
    }

    // From the buffer as far as it holds the bytes, refilled from the file at the position when
    // it does not; a read at least the buffer's size goes to the file directly.
    LONG ReadBuffered(char* out, LONG count) {
        LONG done = 0;
        while (done < count) {
            if (pos >= bufferAt && pos < bufferAt + bufferHeld) {
                const size_t from = size_t(pos - bufferAt);
                const size_t n = std::min<size_t>(size_t(count - done), bufferHeld - from);
                std::memcpy(out + done, buffer.data() + from, n);
                pos += n;
                done += LONG(n);
                continue;
            }
            const LONG rest = count - done;
            if (size_t(rest) >= bufferSize) {
                const LONG got = ReadFileAt(pos, out + done, DWORD(rest));
                if (got < 0)
                    return done ? done : -1;
                pos += uint64_t(got);
                return done + got;
            }
            buffer.resize(bufferSize);
            bufferHeld = 0;
            const LONG got = ReadFileAt(pos, buffer.data(), DWORD(bufferSize));
            if (got <= 0)
                return done ? done : got;
            bufferAt = pos;
            bufferHeld = size_t(got);
        }
        return done;
    }

    uint64_t Length() {
        if (memory)
            return size;
        LARGE_INTEGER li{};
        return GetFileSizeEx(file, &li) ? uint64_t(li.QuadPart) : 0;
    }

    LONG Read(void* out, LONG count) {
        if (count < 0)
            return -1;
        if (memory) {
            uint64_t n = pos >= size ? 0 : std::min<uint64_t>(uint64_t(count), size - pos);
            std::memcpy(out, Bytes() + pos, n);
            pos += n;
            return LONG(n);
        }
        if (bufferSize)
            return ReadBuffered(static_cast<char*>(out), count);
        const LONG got = ReadFileAt(pos, out, DWORD(count));
        if (got < 0)
            return -1;
        pos += uint64_t(got);
        return got;
    }

    LONG Write(const void* in, LONG count) {
        if (count < 0 || !writable)
            return -1;
        if (memory) {
            uint64_t end = pos + uint64_t(count);
            if (end > size) {
                if (!growable || end > 0x7FFFFFFF)
                    return -1;
                owned.resize(end);
                size = end;
            }
            std::memcpy(Bytes() + pos, in, size_t(count));
            pos = end;
            return count;
        }
        LARGE_INTEGER to{};
        to.QuadPart = LONGLONG(pos);
        DWORD put = 0;
        if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN) || !WriteFile(file, in, DWORD(count), &put, nullptr))
            return -1;
        pos += put;
        return LONG(put);
    }

    bool ReadExactly(void* out, LONG count) { return Read(out, count) == count; }
};

struct Handles {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Mmio>> live;
    // Far from the small numbers the existence test answers with.
    uintptr_t next = 0x10000;
};

Handles& Table() {
    static auto* t = new Handles;
    return *t;
}

HMMIO Register(std::shared_ptr<Mmio> m) {
    Handles& t = Table();
    std::lock_guard guard(t.lock);
    const uintptr_t id = t.next++;
    t.live.emplace(id, std::move(m));
    return reinterpret_cast<HMMIO>(id);
}

// The file behind a live handle, locked for one operation; empty for a handle that was never
// given or has been closed (also when the close came while this one waited for the lock).
class Use {
public:
    explicit Use(HMMIO h) {
        Handles& t = Table();
        {
            std::lock_guard guard(t.lock);
            auto it = t.live.find(reinterpret_cast<uintptr_t>(h));
            if (it == t.live.end())
                return;
            m_ = it->second;
        }
        guard_ = std::unique_lock(m_->lock);
        if (m_->closed) {
            guard_.unlock();
            m_.reset();
        }
    }
    explicit operator bool() const { return m_ != nullptr; }
    Mmio* operator->() const { return m_.get(); }

private:
    std::shared_ptr<Mmio> m_;
    std::unique_lock<std::mutex> guard_;
};

// The tests' hook on reads (plat/MmioTesting.h): looked at without a lock while none is set.
struct ReadHook {
    std::atomic<bool> set{false};
    std::mutex lock;
    std::shared_ptr<const std::function<void(HMMIO)>> hook;
};

ReadHook& Hook() {
    static auto* h = new ReadHook;
    return *h;
}

void CallReadHook(HMMIO h) {
    ReadHook& r = Hook();
    if (!r.set.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const std::function<void(HMMIO)>> hook;
    {
        std::lock_guard guard(r.lock);
        hook = r.hook;
    }
    if (hook)
        (*hook)(h);
}

HMMIO Fail(LPMMIOINFO info, UINT error) {
    if (info)
        info->wErrorRet = error;
    return nullptr;
}

UINT OpenError(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return MMIOERR_FILENOTFOUND;
    default:
        return MMIOERR_CANNOTOPEN;
    }
}

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

}  // namespace

HMMIO WINAPI mmioOpenA(LPSTR pszFileName, LPMMIOINFO pmmioinfo, DWORD fdwOpen) {
    if (pmmioinfo && pmmioinfo->fccIOProc == FOURCC_MEM) {
        auto m = std::make_shared<Mmio>();
        m->memory = true;
        m->writable = (fdwOpen & MMIO_RWMODE) != MMIO_READ;
        if (pmmioinfo->pchBuffer) {
            if (pmmioinfo->cchBuffer < 0)
                return Fail(pmmioinfo, MMIOERR_OUTOFMEMORY);
            m->mem = pmmioinfo->pchBuffer;
            m->size = uint64_t(pmmioinfo->cchBuffer);
        } else if (fdwOpen & MMIO_ALLOCBUF) {
            m->growable = true;
            m->owned.resize(size_t(std::max<LONG>(pmmioinfo->cchBuffer, 0)));
            m->size = m->owned.size();
        } else {
            return Fail(pmmioinfo, MMIOERR_OUTOFMEMORY);
        }
        pmmioinfo->wErrorRet = 0;
        pmmioinfo->hmmio = Register(std::move(m));
        return pmmioinfo->hmmio;
    }
    if (!pszFileName || !*pszFileName)
        return Fail(pmmioinfo, MMIOERR_FILENOTFOUND);
    if (fdwOpen & MMIO_EXIST)
        return GetFileAttributesA(pszFileName) == INVALID_FILE_ATTRIBUTES ? nullptr : reinterpret_cast<HMMIO>(1);
    if (fdwOpen & MMIO_DELETE)
        return DeleteFileA(pszFileName) ? reinterpret_cast<HMMIO>(1) : Fail(pmmioinfo, MMIOERR_FILENOTFOUND);
    if (fdwOpen & (MMIO_PARSE | MMIO_GETTEMP))
        return Fail(pmmioinfo, MMIOERR_CANNOTOPEN);

    DWORD access = GENERIC_READ;
    switch (fdwOpen & MMIO_RWMODE) {
    case MMIO_WRITE:
        access = GENERIC_WRITE;
        break;
    case MMIO_READWRITE:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        break;
    }
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (fdwOpen & MMIO_SHAREMODE) {
    case MMIO_EXCLUSIVE:
        share = 0;
        break;
    case MMIO_DENYWRITE:
        share = FILE_SHARE_READ;
        break;
    case MMIO_DENYREAD:
        share = FILE_SHARE_WRITE;
        break;
    default:
        break;
    }
    const DWORD creation = (fdwOpen & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE file = CreateFileA(pszFileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(pmmioinfo, OpenError(GetLastError()));
    auto m = std::make_shared<Mmio>();
    m->file = file;
    m->writable = access & GENERIC_WRITE;
    if (fdwOpen & MMIO_ALLOCBUF)
        m->SetBuffer(MMIO_DEFAULTBUFFER);
    const HMMIO h = Register(std::move(m));
    if (pmmioinfo) {
        pmmioinfo->wErrorRet = 0;
        pmmioinfo->hmmio = h;
    }
    return h;
}

MMRESULT WINAPI mmioClose(HMMIO hmmio, UINT) {
    std::shared_ptr<Mmio> m;
    {
        Handles& t = Table();
        std::lock_guard guard(t.lock);
        auto it = t.live.find(reinterpret_cast<uintptr_t>(hmmio));
        if (it == t.live.end())
            return MMSYSERR_INVALHANDLE;
        m = std::move(it->second);
        t.live.erase(it);
    }
    // After the operation under way; one that still waits finds the handle closed.
    std::lock_guard guard(m->lock);
    m->closed = true;
    MMRESULT rc = MMSYSERR_NOERROR;
    if (m->file != INVALID_HANDLE_VALUE && !CloseHandle(m->file))
        rc = MMIOERR_CANNOTCLOSE;
    m->file = INVALID_HANDLE_VALUE;
    m->SetBuffer(0);
    m->owned = std::vector<char>();
    m->mem = nullptr;
    m->size = 0;
    return rc;
}

LONG WINAPI mmioRead(HMMIO hmmio, HPSTR pch, LONG cch) {
    CallReadHook(hmmio);
    Use m(hmmio);
    if (!m || (!pch && cch))
        return -1;
    return m->Read(pch, cch);
}

LONG WINAPI mmioWrite(HMMIO hmmio, const char* pch, LONG cch) {
    Use m(hmmio);
    if (!m || (!pch && cch))
        return -1;
    return m->Write(pch, cch);
}

LONG WINAPI mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin) {
    Use m(hmmio);
    if (!m)
        return -1;
    int64_t base = 0;
    switch (iOrigin) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = int64_t(m->pos);
        break;
    case SEEK_END:
        base = int64_t(m->Length());
        break;
    default:
        return -1;
    }
    int64_t to = base + lOffset;
    if (to < 0 || to > 0x7FFFFFFF || (m->memory && !m->growable && uint64_t(to) > m->size))
        return -1;
    m->pos = uint64_t(to);
    return LONG(to);
}

MMRESULT WINAPI mmioFlush(HMMIO hmmio, UINT) { return Use(hmmio) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE; }

MMRESULT WINAPI mmioSetBuffer(HMMIO hmmio, LPSTR, LONG cchBuffer, UINT) {
    Use m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (cchBuffer < 0)
        return MMIOERR_OUTOFMEMORY;
    // The layer keeps a buffer of its own of that size (none for 0), whatever buffer is offered.
    m->SetBuffer(size_t(cchBuffer));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioDescend(HMMIO hmmio, LPMMCKINFO pmmcki, const MMCKINFO* pmmckiParent, UINT fuDescend) {
    Use m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!pmmcki)
        return MMSYSERR_INVALPARAM;
    const uint64_t fileEnd = m->Length();
    uint64_t limit = fileEnd;
    if (pmmckiParent)
        limit = std::min<uint64_t>(limit, uint64_t(pmmckiParent->dwDataOffset) + pmmckiParent->cksize);
    const FOURCC wantId = (fuDescend & MMIO_FINDRIFF) ? FOURCC_RIFF : (fuDescend & MMIO_FINDLIST) ? FOURCC_LIST
                                                                                                    : pmmcki->ckid;
    const bool byType = fuDescend & (MMIO_FINDRIFF | MMIO_FINDLIST);
    const bool search = fuDescend & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
    for (;;) {
        const uint64_t at = m->pos;
        if (at + 8 > limit)
            return MMIOERR_CHUNKNOTFOUND;
        BYTE head[12];
        if (!m->ReadExactly(head, 8))
            return MMIOERR_CANNOTREAD;
        const FOURCC id = Le32(head);
        const DWORD size = Le32(head + 4);
        const uint64_t dataAt = at + 8;
        // A chunk may not claim more than its parent (or the file) holds.
        if (dataAt + size > limit)
            return MMIOERR_INVALIDFILE;
        FOURCC type = 0;
        const bool isList = id == FOURCC_RIFF || id == FOURCC_LIST;
        if (isList) {
            if (size < 4)
                return MMIOERR_INVALIDFILE;
            if (!m->ReadExactly(head + 8, 4))
                return MMIOERR_CANNOTREAD;
            type = Le32(head + 8);
        }
        const bool match = !search || (id == wantId && (!byType || type == pmmcki->fccType));
        if (match) {
            pmmcki->ckid = id;
            pmmcki->cksize = size;
            pmmcki->fccType = type;
            pmmcki->dwDataOffset = DWORD(dataAt);
            pmmcki->dwFlags = 0;
            m->pos = dataAt + (isList ? 4 : 0);
            return MMSYSERR_NOERROR;
        }
        const uint64_t next = dataAt + size + (size & 1);
        if (next > 0x7FFFFFFF)
            return MMIOERR_CHUNKNOTFOUND;
        m->pos = next;
    }
}

MMRESULT WINAPI mmioAscend(HMMIO hmmio, LPMMCKINFO pmmcki, UINT) {
    Use m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!pmmcki || pmmcki->dwDataOffset < 8)
        return MMSYSERR_INVALPARAM;
    if (pmmcki->dwFlags & MMIO_DIRTY) {
        // A chunk written here: its size is what was written; odd sizes get their pad byte.
        const uint64_t end = m->pos;
        if (end < pmmcki->dwDataOffset || end - pmmcki->dwDataOffset > 0xFFFFFFFFu)
            return MMIOERR_CANNOTWRITE;
        const DWORD size = DWORD(end - pmmcki->dwDataOffset);
        if (size != pmmcki->cksize) {
            BYTE le[4] = {BYTE(size), BYTE(size >> 8), BYTE(size >> 16), BYTE(size >> 24)};
            m->pos = pmmcki->dwDataOffset - 4;
            if (m->Write(le, 4) != 4)
                return MMIOERR_CANNOTWRITE;
            pmmcki->cksize = size;
        }
        m->pos = end;
        if (size & 1) {
            const char pad = 0;
            if (m->Write(&pad, 1) != 1)
                return MMIOERR_CANNOTWRITE;
        }
        pmmcki->dwFlags &= ~DWORD(MMIO_DIRTY);
        return MMSYSERR_NOERROR;
    }
    m->pos = uint64_t(pmmcki->dwDataOffset) + pmmcki->cksize + (pmmcki->cksize & 1);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioCreateChunk(HMMIO hmmio, LPMMCKINFO pmmcki, UINT fuCreate) {
    Use m(hmmio);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!pmmcki)
        return MMSYSERR_INVALPARAM;
    if (fuCreate & MMIO_CREATERIFF)
        pmmcki->ckid = FOURCC_RIFF;
    else if (fuCreate & MMIO_CREATELIST)
        pmmcki->ckid = FOURCC_LIST;
    const bool isList = fuCreate & (MMIO_CREATERIFF | MMIO_CREATELIST);
    BYTE head[12];
    const DWORD size = pmmcki->cksize;
    std::memcpy(head, &pmmcki->ckid, 4);
    head[4] = BYTE(size), head[5] = BYTE(size >> 8), head[6] = BYTE(size >> 16), head[7] = BYTE(size >> 24);
    std::memcpy(head + 8, &pmmcki->fccType, 4);
    const uint64_t at = m->pos;
    const LONG n = isList ? 12 : 8;
    if (m->Write(head, n) != n)
        return MMIOERR_CANNOTWRITE;
    pmmcki->dwDataOffset = DWORD(at + 8);
    pmmcki->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

FOURCC WINAPI mmioStringToFOURCCA(LPCSTR sz, UINT uFlags) {
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; sz && i < 4 && sz[i]; ++i)
        c[i] = (uFlags & MMIO_TOUPPER) && sz[i] >= 'a' && sz[i] <= 'z' ? char(sz[i] - 'a' + 'A') : sz[i];
    return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

namespace plat::mm {

void SetMmioReadHook(std::function<void(HMMIO)> hook) {
    ReadHook& r = Hook();
    std::lock_guard guard(r.lock);
    r.hook = hook ? std::make_shared<const std::function<void(HMMIO)>>(std::move(hook)) : nullptr;
    r.set.store(r.hook != nullptr, std::memory_order_release);
}

}  // namespace plat::mm
