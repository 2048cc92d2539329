// Streams over global memory blocks. Clones share one block and one size and keep their own seek
// positions. The block grows ahead of the stream, so that many small writes cost linear time; it is
// cut back to the stream's size whenever its owner may look at it (GetHGlobalFromStream, and the
// last release when the block outlives the streams).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "objbase.h"
#include "w32kernel.h"

namespace {

// Implements IStream over a global memory block that several streams can share. Each stream holds
// its own reference count and position, while the handle, size and lock live in a Block owned
// through shared_ptr, so the Block ends with its last stream. Reading, writing, seeking and
// resizing hold the Block's lock throughout, since a write through one stream may move the memory
// that another is using. The memory may be larger than the stream, so the end of the stream is
// judged by the Block's size field and not by GlobalSize.
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;  // positions and sizes are 32-bit here
// Limits the temporary buffer when a copy goes to a stream on other memory.
constexpr ULONG kCopyChunk = 64 * 1024;

// The block and the stream's size, shared by a stream and its clones.
struct Block {
    // Guards the handle, the size and the positions of all streams on this block. The methods
    // below do not take it, so their callers must already hold it.
    std::mutex lock;
    HGLOBAL handle = nullptr;
    // Bytes that belong to the stream; memory beyond this is spare room with undefined contents.
    uint64_t size = 0;
    bool deleteOnRelease = false;

    ~Block() {
        // No stream is left at this point, so no lock is taken. A block that outlives the streams
        // is trimmed so that its owner does not see the spare room.
        if (deleteOnRelease)
            GlobalFree(handle);
        else
            Trim();
    }

    // Makes room for at least `needed` bytes; the block may become larger.
    bool Reserve(uint64_t needed) {
        SIZE_T have = GlobalSize(handle);
        if (needed <= have)
            return true;
        // Doubles the block unless more is needed: with 256 bytes, a need of 300 gives 512 and a
        // need of 2000 gives 2000. An empty block that needs 10 gets the minimum of 256. Doubling
        // stops at the stream limit.
        uint64_t grown = std::max<uint64_t>(needed, std::min<uint64_t>(kMaxStreamSize, have * 2));
        return Resize(std::max<uint64_t>(grown, 256));
    }

    bool Resize(uint64_t bytes) {
        HGLOBAL moved = GlobalReAlloc(handle, static_cast<SIZE_T>(bytes), GMEM_MOVEABLE);
        // A failed reallocation leaves the old block valid, so the handle is replaced only on
        // success.
        if (!moved)
            return false;
        handle = moved;  // a fixed block moves to a new handle
        return true;
    }

    void Trim() {
        // A failed cut is ignored, as the streams go by `size` and work with a larger block too.
        if (GlobalSize(handle) != size)
            Resize(size);
    }

    // Zeroes the bytes from `from` up to `to` (the gap that a write past the end or a larger size
    // opens).
    void Zero(uint64_t from, uint64_t to) {
        // Covers calls that open no gap, such as a write inside the stream or a shrinking SetSize.
        // Without this test the unsigned difference below would wrap.
        if (to <= from)
            return;
        auto* data = static_cast<char*>(GlobalLock(handle));
        std::memset(data + from, 0, static_cast<size_t>(to - from));
        GlobalUnlock(handle);
    }
};

class HGlobalStream final : public IStream {
public:
    HGlobalStream(std::shared_ptr<Block> block, uint64_t position)
        : block_(std::move(block)), position_(position) {}

    Block& block() { return *block_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        // IStream derives from the other two interfaces, so one pointer serves all three.
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead)
            *pcbRead = 0;
        if (!pv)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(block_->lock);
        ULONG n = 0;
        // A position at or past the end leaves n at 0, which is reported as success with no bytes,
        // and the subtraction cannot wrap. With size 100 and position 90, a request for 20 bytes
        // gives 10.
        if (position_ < block_->size)
            n = static_cast<ULONG>(std::min<uint64_t>(cb, block_->size - position_));
        if (n) {
            auto* data = static_cast<const char*>(GlobalLock(block_->handle));
            std::memcpy(pv, data + position_, n);
            GlobalUnlock(block_->handle);
            position_ += n;
        }
        if (pcbRead)
            *pcbRead = n;
        return S_OK;
    }

    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!pv)
            return STG_E_INVALIDPOINTER;
        // An empty write never extends the stream, even when the position lies past the end.
        if (cb == 0)
            return S_OK;
        std::lock_guard<std::mutex> guard(block_->lock);
        // Both operands fit in 32 bits, so the 64-bit sum cannot wrap. The limit is tested before
        // anything changes, so a write is done in full or not at all.
        uint64_t end = position_ + cb;
        if (end > kMaxStreamSize)
            return STG_E_MEDIUMFULL;
        if (end > block_->size) {
            if (!block_->Reserve(end))
                return E_OUTOFMEMORY;
            // Seek may have left the position past the end. With size 10, position 50 and 5 bytes
            // to write, bytes 10 to 49 are zeroed and the size becomes 55. This must follow
            // Reserve, which provides the memory.
            block_->Zero(block_->size, position_);
            block_->size = end;
        }
        // The pointer is fetched only after Reserve, because growing the block may move it.
        auto* data = static_cast<char*>(GlobalLock(block_->handle));
        std::memcpy(data + position_, pv, cb);
        GlobalUnlock(block_->handle);
        position_ = end;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    STDMETHODIMP Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                      ULARGE_INTEGER* plibNewPosition) override {
        std::lock_guard<std::mutex> guard(block_->lock);
        int64_t base;
        switch (dwOrigin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(block_->size); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        int64_t target = base + dlibMove.QuadPart;
        if (dlibMove.QuadPart > 0 && target < base)
            return STG_E_INVALIDFUNCTION;  // overflow
        // Positions past the end are valid and do not grow the stream; only a later write does. A
        // rejected seek leaves the position as it was. From the end of a 100-byte stream, a move
        // of -4 gives 96.
        if (target < 0 || static_cast<uint64_t>(target) > kMaxStreamSize)
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<uint64_t>(target);
        if (plibNewPosition)
            plibNewPosition->QuadPart = position_;
        return S_OK;
    }

    STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override {
        if (libNewSize.QuadPart > kMaxStreamSize)
            return STG_E_MEDIUMFULL;
        std::lock_guard<std::mutex> guard(block_->lock);
        uint64_t old = block_->size;
        if (libNewSize.QuadPart == old)
            return S_OK;
        // Resizes to the exact size, without the extra room that Reserve adds. Stream positions
        // are not adjusted, so after a shrink they may lie past the end.
        if (!block_->Resize(libNewSize.QuadPart))
            return E_OUTOFMEMORY;
        block_->size = libNewSize.QuadPart;
        block_->Zero(old, block_->size);
        return S_OK;
    }

    STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                        ULARGE_INTEGER* pcbWritten) override {
        if (pcbRead)
            pcbRead->QuadPart = 0;
        if (pcbWritten)
            pcbWritten->QuadPart = 0;
        if (!pstm)
            return STG_E_INVALIDPOINTER;
        auto* sameBlock = dynamic_cast<HGlobalStream*>(pstm);
        // True for clones and for this stream itself. A target of another class gives a null cast
        // and takes the chunked path.
        bool overlapping = sameBlock && sameBlock->block_ == block_;
        uint64_t left = cb.QuadPart;
        uint64_t read = 0, written = 0;
        HRESULT hr = S_OK;
        std::vector<char> buffer;
        // No lock is held across the loop, because Read and Write each take it and the mutex is
        // not recursive. Other threads can therefore change either stream between the steps.
        while (left > 0) {
            // A copy within one block reads everything first, as the ranges may overlap.
            uint64_t chunk = overlapping ? left : std::min<uint64_t>(left, kCopyChunk);
            chunk = std::min<uint64_t>(chunk, kMaxStreamSize);
            buffer.resize(static_cast<size_t>(chunk));
            ULONG got = 0;
            // Without overlap, 150000 bytes go in steps of 65536, 65536 and 18928.
            hr = Read(buffer.data(), static_cast<ULONG>(chunk), &got);
            // Zero bytes with a success code means that the previous chunk ended exactly at the
            // end of the stream, so the copy still succeeds.
            if (FAILED(hr) || got == 0)
                break;
            read += got;
            ULONG put = 0;
            hr = pstm->Write(buffer.data(), got, &put);
            written += put;
            // After a short write the two totals differ: `read` counts what left this stream,
            // `written` what the target accepted.
            if (FAILED(hr) || put < got)
                break;
            left -= got;
            if (got < chunk)
                break;  // the end of this stream
        }
        if (pcbRead)
            pcbRead->QuadPart = read;
        if (pcbWritten)
            pcbWritten->QuadPart = written;
        return FAILED(hr) ? hr : S_OK;
    }

    // Writes go straight into the block, so nothing is pending to commit, and Revert undoes
    // nothing.
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    STDMETHODIMP Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
        if (!pstatstg)
            return STG_E_INVALIDPOINTER;
        if (grfStatFlag > (STATFLAG_NONAME | STATFLAG_NOOPEN))
            return STG_E_INVALIDFLAG;
        std::lock_guard<std::mutex> guard(block_->lock);
        *pstatstg = STATSTG{};
        pstatstg->pwcsName = nullptr;  // a memory stream has no name
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = block_->size;
        pstatstg->grfMode = STGM_READWRITE;
        return S_OK;
    }

    STDMETHODIMP Clone(IStream** ppstm) override {
        if (!ppstm)
            return STG_E_INVALIDPOINTER;
        // The lock keeps position_ steady while it is copied. The clone starts at the same
        // position and then moves on its own.
        std::lock_guard<std::mutex> guard(block_->lock);
        *ppstm = new HGlobalStream(block_, position_);
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<Block> block_;
    uint64_t position_;  // guarded by the block's lock
};

}  // namespace

STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    auto block = std::make_shared<Block>();
    if (hGlobal) {
        if (GlobalFlags(hGlobal) == GMEM_INVALID_HANDLE)
            return E_INVALIDARG;
        block->handle = hGlobal;
        // The whole existing block counts as stream content, and the stream starts at position 0.
        block->size = GlobalSize(hGlobal);
    } else {
        block->handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, 0);
        if (!block->handle)
            return E_OUTOFMEMORY;
    }
    block->deleteOnRelease = fDeleteOnRelease != FALSE;
    *ppstm = new HGlobalStream(std::move(block), 0);
    return S_OK;
}

STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
    if (!phglobal)
        return E_INVALIDARG;
    *phglobal = nullptr;
    // A null pointer or a stream of another class fails the cast and is rejected.
    auto* stream = dynamic_cast<HGlobalStream*>(pstm);
    if (!stream)
        return E_INVALIDARG;
    Block& block = stream->block();
    std::lock_guard<std::mutex> guard(block.lock);
    // After the trim, spare room is no longer part of what the caller sees. The handle stays in
    // use by the streams, and a later write or SetSize may replace it, so it should be fetched
    // again after such calls.
    block.Trim();
    *phglobal = block.handle;
    return S_OK;
}
