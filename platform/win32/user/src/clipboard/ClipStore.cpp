// The clipboard shared by the processes of one machine root: a segment with the sequence of the
// last change, its owner and who has the clipboard open, and a file with the contents. The file is
// written under the segment's lock and carries its sequence, so a reader never takes a half-made
// or stale file for the current clipboard.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "ClipInternal.h"
#include "plat/Root.h"
#include "plat/Shared.h"

namespace plat::clip {
namespace {

constexpr uint32_t kMagic = 0x50494C43;  // "CLIP"
constexpr uint32_t kFileMagic = 0x31424B43;  // "CKB1"

struct Shared {
    SharedMutexStorage lock;
    uint32_t magic;
    uint32_t ownerPid;
    uint64_t sequence;
    uint64_t owner;
    uint32_t openPid;
    uint32_t openTid;
    uint64_t openWindow;
};

std::mutex g_lock;
std::shared_ptr<SharedSegment> g_segment;
std::string g_root;

std::string FilePath() { return RootFile("clipboard.dat"); }

Shared* Segment() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_segment || g_root != RootTag()) {
        g_segment.reset();
        uint32_t error = 0;
        auto s = SharedSegment::Open("clipboard", "state", sizeof(Shared),
                                     SharedSegment::Mode::OpenOrCreate, nullptr, &error);
        if (!s)
            return nullptr;
        if (s->Created()) {
            auto* sh = static_cast<Shared*>(s->Data());
            std::memset(sh, 0, sizeof *sh);
            SharedMutex::Init(&sh->lock);
            sh->magic = kMagic;
            // No process of the root was alive: what an earlier session left is gone.
            std::remove(FilePath().c_str());
            s->MarkReady();
        }
        s->KeepMappedForever();
        g_segment = s;
        g_root = RootTag();
    }
    return static_cast<Shared*>(g_segment->Data());
}

bool Alive(uint32_t pid) { return pid && ProcessRunning(pid); }

void ClipPut32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& s, uint64_t v) {
    ClipPut32(s, static_cast<uint32_t>(v));
    ClipPut32(s, static_cast<uint32_t>(v >> 32));
}

struct Cursor {
    const std::string& s;
    size_t at = 0;
    bool ok = true;
    uint64_t Get(int bytes) {
        if (at + bytes > s.size()) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
        at += bytes;
        return v;
    }
};

}  // namespace

uint32_t CurrentPid() { return static_cast<uint32_t>(getpid()); }

namespace store {

uint64_t Sequence() {
    Shared* sh = Segment();
    return sh ? __atomic_load_n(&sh->sequence, __ATOMIC_ACQUIRE) : 0;
}

bool ClaimOpen(HWND window) {
    Shared* sh = Segment();
    if (!sh)
        return true;
    SharedMutexGuard guard(&sh->lock);
    if (sh->openPid && sh->openPid != CurrentPid() && Alive(sh->openPid))
        return false;
    sh->openPid = CurrentPid();
    sh->openWindow = reinterpret_cast<uintptr_t>(window);
    return true;
}

void ReleaseOpen() {
    Shared* sh = Segment();
    if (!sh)
        return;
    SharedMutexGuard guard(&sh->lock);
    if (sh->openPid == CurrentPid()) {
        sh->openPid = 0;
        sh->openWindow = 0;
    }
}

HWND OpenElsewhere() {
    Shared* sh = Segment();
    if (!sh)
        return nullptr;
    SharedMutexGuard guard(&sh->lock);
    if (sh->openPid && sh->openPid != CurrentPid() && Alive(sh->openPid))
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(sh->openWindow));
    return nullptr;
}

uint64_t Publish(HWND owner, const std::vector<StoredFormat>& formats) {
    Shared* sh = Segment();
    if (!sh)
        return 0;
    SharedMutexGuard guard(&sh->lock);
    uint64_t sequence = sh->sequence + 1;
    std::string file;
    ClipPut32(file, kFileMagic);
    Put64(file, sequence);
    ClipPut32(file, CurrentPid());
    Put64(file, reinterpret_cast<uintptr_t>(owner));
    ClipPut32(file, static_cast<uint32_t>(formats.size()));
    for (const StoredFormat& f : formats) {
        ClipPut32(file, f.format);
        ClipPut32(file, (f.delayed ? 1u : 0u) | (static_cast<uint32_t>(f.kind) << 8));
        Put64(file, f.bytes.size());
        file.append(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
    }
    // A clipboard that cannot be written stays this process's own; the others keep the old one.
    if (!WriteFileAtomically(FilePath(), file))
        return 0;
    sh->owner = reinterpret_cast<uintptr_t>(owner);
    sh->ownerPid = CurrentPid();
    __atomic_store_n(&sh->sequence, sequence, __ATOMIC_RELEASE);
    return sequence;
}

bool Load(StoredClipboard* out) {
    Shared* sh = Segment();
    if (!sh)
        return false;
    SharedMutexGuard guard(&sh->lock);
    std::string file;
    if (!sh->sequence || !ReadWholeFile(FilePath(), &file))
        return false;
    Cursor c{file};
    if (c.Get(4) != kFileMagic)
        return false;
    StoredClipboard r;
    r.sequence = c.Get(8);
    r.ownerPid = static_cast<uint32_t>(c.Get(4));
    r.owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(c.Get(8)));
    uint64_t count = c.Get(4);
    if (!c.ok || r.sequence != sh->sequence)
        return false;
    for (uint64_t i = 0; i < count && c.ok; ++i) {
        StoredFormat f;
        f.format = static_cast<UINT>(c.Get(4));
        uint32_t flags = static_cast<uint32_t>(c.Get(4));
        uint64_t size = c.Get(8);
        if (!c.ok || size > file.size() - c.at)
            return false;
        f.delayed = flags & 1;
        f.kind = static_cast<Kind>((flags >> 8) & 0xFF);
        f.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(c.at),
                       file.begin() + static_cast<std::ptrdiff_t>(c.at + size));
        c.at += size;
        // A damaged file may list a format twice (or format 0): enumeration walks formats by
        // value, so keep each format once and never 0.
        bool seen = f.format == 0;
        for (const StoredFormat& g : r.formats)
            seen = seen || g.format == f.format;
        if (!seen)
            r.formats.push_back(std::move(f));
    }
    if (!c.ok)
        return false;
    *out = std::move(r);
    return true;
}

}  // namespace store
}  // namespace plat::clip
