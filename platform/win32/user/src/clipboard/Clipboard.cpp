// The clipboard: open and close by one window at a time, formats with global-memory data (or
// bitmaps and palettes), delayed rendering through the owner, text and bitmap formats made from
// each other on request, and registered format names.
//
// The contents are shared with the other processes of the machine root through the store of
// ClipStore.cpp: a change is published when the clipboard is closed, and every call first catches
// up with a change another process made. Handles handed out are always this process's own.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "ClipInternal.h"
#include "plat/CodePage.h"
#include "plat/Kernel.h"
#include "plat/Root.h"
#include "w32kernel.h"

namespace plat::clip {
namespace {

struct Entry {
    UINT format = 0;
    HANDLE handle = nullptr;  // this process's, owned by the clipboard
    bool delayed = false;     // promised by the owner, not rendered yet
    bool synthesized = false;  // made from another format on request
    bool stored = false;       // came from another process: the bytes below
    Kind kind = Kind::Global;
    std::vector<uint8_t> bytes;
};

struct ClipState {
    std::recursive_mutex lock;
    bool open = false;
    uint32_t openTid = 0;
    HWND openWindow = nullptr;
    bool changed = false;
    HWND owner = nullptr;
    std::vector<Entry> entries;
    uint64_t sequence = 0;  // the store's change these contents mirror
    uint32_t pid = 0;
    std::string root;
    int rendering = 0;  // WM_RENDERFORMAT / WM_RENDERALLFORMATS under way
    std::function<void()> oleRelease;
    std::unordered_map<std::string, UINT> names;  // registered formats of this root
    HHOOK destroyHook = nullptr;
};

ClipState& S() {
    static auto* s = new ClipState;  // the clipboard may be used during exit
    return *s;
}
using Lock = std::unique_lock<std::recursive_mutex>;

bool IsBitmapFormat(UINT f) { return f == CF_BITMAP || f == CF_DSPBITMAP; }
bool IsGdiFormat(UINT f) {
    return IsBitmapFormat(f) || f == CF_PALETTE || (f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST);
}
bool IsTextFormat(UINT f) { return f == CF_TEXT || f == CF_OEMTEXT || f == CF_UNICODETEXT; }

void FreeHandle(UINT format, HANDLE h) {
    if (!h)
        return;
    if (IsGdiFormat(format))
        DeleteObject(h);
    else if (format != CF_OWNERDISPLAY)
        GlobalFree(h);
}

HGLOBAL GlobalFrom(const void* data, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::max<size_t>(size, 1));
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h)) {
        if (size)
            std::memcpy(p, data, size);
        GlobalUnlock(h);
    }
    return h;
}

std::vector<uint8_t> GlobalBytes(HANDLE h) {
    std::vector<uint8_t> out;
    SIZE_T size = GlobalSize(h);
    if (const void* p = size ? GlobalLock(h) : nullptr) {
        out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
        GlobalUnlock(h);
    }
    return out;
}

// A bitmap as a packed DIB (header, colour table, bits): 8 bits per pixel with its table for
// paletted bitmaps, 24 bits otherwise.
std::vector<uint8_t> DibFromBitmap(HBITMAP bmp) {
    BITMAP bm{};
    if (!GetObjectA(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return {};
    int bpp = bm.bmBitsPixel <= 8 ? 8 : 24;
    int colors = bpp == 8 ? 256 : 0;
    size_t stride = ((static_cast<size_t>(bm.bmWidth) * bpp + 31) / 32) * 4;
    size_t header = sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
    std::vector<uint8_t> out(header + stride * bm.bmHeight);
    auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = bm.bmWidth;
    info->bmiHeader.biHeight = bm.bmHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bpp);
    info->bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, bmp, 0, bm.bmHeight, out.data() + header, info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines <= 0)
        return {};
    info->bmiHeader.biSizeImage = static_cast<DWORD>(stride * bm.bmHeight);
    info->bmiHeader.biClrUsed = static_cast<DWORD>(colors);
    return out;
}

// A screen-compatible bitmap from a packed DIB (checked against its size).
HBITMAP BitmapFromDib(const uint8_t* data, size_t size) {
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, data, sizeof bih);
    if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biSize > size || bih.biWidth <= 0 ||
        bih.biHeight == 0 || bih.biWidth > 32768 || std::abs(bih.biHeight) > 32768)
        return nullptr;
    size_t colors = bih.biClrUsed;
    if (!colors && bih.biBitCount <= 8)
        colors = size_t{1} << bih.biBitCount;
    if (bih.biCompression == BI_BITFIELDS)
        colors = 3;
    size_t bitsAt = bih.biSize + colors * sizeof(RGBQUAD);
    size_t stride = ((static_cast<size_t>(bih.biWidth) * bih.biBitCount + 31) / 32) * 4;
    if (bih.biCompression == BI_RGB || bih.biCompression == BI_BITFIELDS) {
        if (bitsAt > size || stride * std::abs(bih.biHeight) > size - bitsAt)
            return nullptr;
    } else if (bitsAt > size) {
        return nullptr;
    }
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateDIBitmap(screen, &bih, CBM_INIT, data + bitsAt,
                                 reinterpret_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bmp;
}

Entry* FindEntry(ClipState& s, UINT format) {
    for (Entry& e : s.entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

bool HasReal(ClipState& s, UINT format) {
    Entry* e = FindEntry(s, format);
    return e && !e->synthesized;
}

// The formats a present one gives on request.
std::vector<UINT> Synthesizable(ClipState& s) {
    std::vector<UINT> out;
    bool text = HasReal(s, CF_TEXT) || HasReal(s, CF_OEMTEXT) || HasReal(s, CF_UNICODETEXT);
    if (text)
        for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT})
            if (!HasReal(s, f))
                out.push_back(f);
    if (HasReal(s, CF_BITMAP) && !HasReal(s, CF_DIB))
        out.push_back(CF_DIB);
    if (HasReal(s, CF_DIB) && !HasReal(s, CF_BITMAP))
        out.push_back(CF_BITMAP);
    return out;
}

// Every format on offer, the real ones first, in the order they were set.
std::vector<UINT> Formats(ClipState& s) {
    std::vector<UINT> out;
    for (const Entry& e : s.entries)
        if (!e.synthesized)
            out.push_back(e.format);
    for (UINT f : Synthesizable(s))
        out.push_back(f);
    return out;
}

// Drops the contents without telling anyone (another process replaced them, or the root changed).
std::vector<Entry> TakeEntries(ClipState& s) {
    std::vector<Entry> old;
    old.swap(s.entries);
    return old;
}

void FreeEntries(std::vector<Entry>& entries) {
    for (Entry& e : entries)
        FreeHandle(e.format, e.handle);
    entries.clear();
}

// Catches up with the store: a fork starts over with the parent's clipboard as others see it, a
// new root with that root's, and a change by another process replaces this process's copy.
void Sync(ClipState& s) {
    std::function<void()> release;
    if (s.pid != CurrentPid()) {
        // A child of fork: the parent's handles and open state are not this process's.
        s.entries.clear();
        s.open = false;
        s.sequence = UINT64_MAX;
        s.pid = CurrentPid();
        s.oleRelease = nullptr;
    }
    if (s.root != RootTag()) {
        std::vector<Entry> old = TakeEntries(s);
        FreeEntries(old);
        s.open = false;
        s.owner = nullptr;
        s.names.clear();
        s.sequence = UINT64_MAX;
        s.root = RootTag();
        release.swap(s.oleRelease);
    }
    uint64_t seq = store::Sequence();
    if (seq != s.sequence && !(s.open && s.changed)) {
        StoredClipboard stored;
        std::vector<Entry> old = TakeEntries(s);
        FreeEntries(old);
        s.owner = nullptr;
        if (seq && store::Load(&stored)) {
            s.owner = stored.owner;
            for (StoredFormat& f : stored.formats) {
                Entry e;
                e.format = f.format;
                e.delayed = f.delayed;
                e.stored = !f.delayed;
                e.kind = f.kind;
                e.bytes = std::move(f.bytes);
                s.entries.push_back(std::move(e));
            }
            seq = stored.sequence;
        }
        s.sequence = seq;
        if (!release)
            release.swap(s.oleRelease);
    }
    if (release)
        release();
}

// What this process's contents look like to the others.
void ClipPublish(ClipState& s) {
    std::vector<StoredFormat> formats;
    for (Entry& e : s.entries) {
        if (e.synthesized)
            continue;
        StoredFormat f;
        f.format = e.format;
        if (e.delayed) {
            f.delayed = true;
        } else if (e.stored) {
            f.kind = e.kind;
            f.bytes = e.bytes;
        } else if (IsBitmapFormat(e.format)) {
            f.kind = Kind::Bitmap;
            f.bytes = DibFromBitmap(static_cast<HBITMAP>(e.handle));
            if (f.bytes.empty())
                continue;
        } else if (IsGdiFormat(e.format) || e.format == CF_OWNERDISPLAY ||
                   e.format == CF_METAFILEPICT || e.format == CF_ENHMETAFILE ||
                   e.format == CF_DSPMETAFILEPICT || e.format == CF_DSPENHMETAFILE) {
            continue;  // handles that mean nothing in another process
        } else {
            f.bytes = GlobalBytes(e.handle);
        }
        formats.push_back(std::move(f));
    }
    uint64_t seq = store::Publish(s.owner, formats);
    if (seq)
        s.sequence = seq;
}

bool OpenByCaller(ClipState& s) { return s.open && s.openTid == GetCurrentThreadId(); }

// Text of one text format in another.
HGLOBAL ConvertText(HANDLE from, UINT fromFormat, UINT toFormat) {
    std::vector<uint8_t> raw = GlobalBytes(from);
    std::u16string wide;
    if (fromFormat == CF_UNICODETEXT) {
        size_t n = raw.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            char16_t c = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
            if (!c)
                break;
            wide += c;
        }
    } else {
        std::string narrow(reinterpret_cast<const char*>(raw.data()),
                           strnlen(reinterpret_cast<const char*>(raw.data()), raw.size()));
        wide = plat::AnsiToWide(narrow, fromFormat == CF_OEMTEXT ? 437 : 0);
    }
    if (toFormat == CF_UNICODETEXT)
        return GlobalFrom(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    std::string narrow = plat::WideToAnsi(wide, toFormat == CF_OEMTEXT ? 437 : 0);
    return GlobalFrom(narrow.c_str(), narrow.size() + 1);
}

HANDLE ClipRender(ClipState& s, Lock& lock, Entry* e);

// The handle of a real format, rendering it first when it was promised. Under the lock, which is
// let go while the owner renders.
HANDLE RealHandle(ClipState& s, Lock& lock, UINT format) {
    Entry* e = FindEntry(s, format);
    if (!e || e->synthesized)
        return nullptr;
    return ClipRender(s, lock, e);
}

HANDLE ClipRender(ClipState& s, Lock& lock, Entry* e) {
    if (e->handle)
        return e->handle;
    UINT format = e->format;
    if (e->stored) {
        HANDLE h = e->kind == Kind::Bitmap ? static_cast<HANDLE>(BitmapFromDib(
                                                 e->bytes.data(), e->bytes.size()))
                                           : GlobalFrom(e->bytes.data(), e->bytes.size());
        e->handle = h;
        return h;
    }
    if (e->delayed) {
        HWND owner = s.owner;
        DWORD pid = 0;
        if (!owner || !IsWindow(owner))
            return nullptr;
        GetWindowThreadProcessId(owner, &pid);
        if (pid != CurrentPid())
            return nullptr;  // another process's promise: it renders only for itself
        ++s.rendering;
        lock.unlock();
        SendMessageA(owner, WM_RENDERFORMAT, format, 0);
        lock.lock();
        --s.rendering;
        Entry* again = FindEntry(s, format);
        return again ? again->handle : nullptr;
    }
    return nullptr;
}

HANDLE Synthesize(ClipState& s, Lock& lock, UINT format) {
    HANDLE made = nullptr;
    if (IsTextFormat(format)) {
        for (UINT from : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
            if (from == format || !HasReal(s, from))
                continue;
            if (HANDLE h = RealHandle(s, lock, from)) {
                made = ConvertText(h, from, format);
                break;
            }
        }
    } else if (format == CF_DIB) {
        if (HANDLE h = RealHandle(s, lock, CF_BITMAP)) {
            std::vector<uint8_t> dib = DibFromBitmap(static_cast<HBITMAP>(h));
            if (!dib.empty())
                made = GlobalFrom(dib.data(), dib.size());
        }
    } else if (format == CF_BITMAP) {
        if (HANDLE h = RealHandle(s, lock, CF_DIB)) {
            std::vector<uint8_t> dib = GlobalBytes(h);
            made = BitmapFromDib(dib.data(), dib.size());
        }
    }
    if (made) {
        Entry e;
        e.format = format;
        e.handle = made;
        e.synthesized = true;
        s.entries.push_back(std::move(e));
    }
    return made;
}

// The owner going away renders what it still owes (WM_RENDERALLFORMATS), so that the data outlive
// it, as a window-manager hook on window destruction.
LRESULT CALLBACK DestroyHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND) {
        ClipState& s = S();
        HWND gone = reinterpret_cast<HWND>(wParam);
        bool owes = false;
        {
            Lock lock(s.lock);
            if (s.pid == CurrentPid() && s.owner == gone)
                for (const Entry& e : s.entries)
                    owes = owes || e.delayed;
            if (owes)
                ++s.rendering;
        }
        if (owes) {
            SendMessageA(gone, WM_RENDERALLFORMATS, 0, 0);
            Lock lock(s.lock);
            --s.rendering;
            // What is still owed is gone with the owner.
            s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                           [](const Entry& e) { return e.delayed; }),
                            s.entries.end());
            if (s.owner == gone) {
                s.owner = nullptr;
                if (!s.open)
                    ClipPublish(s);
            }
        }
    }
    return CallNextHookEx(S().destroyHook, code, wParam, lParam);
}

void WatchOwner(ClipState& s) {
    if (!s.destroyHook)
        s.destroyHook = SetWindowsHookExA(WH_CBT, DestroyHook, nullptr, 0);
}

}  // namespace

void SetOleRelease(std::function<void()> release) {
    Lock lock(S().lock);
    S().oleRelease = std::move(release);
}

bool OleHolderCurrent() {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    return static_cast<bool>(s.oleRelease);
}

}  // namespace plat::clip

using namespace plat::clip;

BOOL WINAPI OpenClipboard(HWND window) {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    if (s.open) {
        if (s.openTid == GetCurrentThreadId() && s.openWindow == window)
            return TRUE;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!store::ClaimOpen(window)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.open = true;
    s.openTid = GetCurrentThreadId();
    s.openWindow = window;
    s.changed = false;
    return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
    ClipState& s = S();
    Lock lock(s.lock);
    if (!OpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    if (s.changed)
        ClipPublish(s);
    s.changed = false;
    s.open = false;
    s.openWindow = nullptr;
    store::ReleaseOpen();
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
    ClipState& s = S();
    Lock lock(s.lock);
    if (!OpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    Sync(s);
    HWND oldOwner = s.owner;
    std::vector<Entry> old = TakeEntries(s);
    std::function<void()> release;
    release.swap(s.oleRelease);
    s.owner = s.openWindow;
    s.changed = true;
    lock.unlock();
    if (oldOwner && IsWindow(oldOwner))
        SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    if (release)
        release();
    FreeEntries(old);
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
    ClipState& s = S();
    Lock lock(s.lock);
    bool rendering = s.rendering > 0 && !s.open;
    if (!OpenByCaller(s) && !(s.rendering > 0)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (!format) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Sync(s);
    // A format set again replaces the old data, and what was made from it.
    bool textFamily = IsTextFormat(format);
    bool bitmapFamily = format == CF_DIB || format == CF_BITMAP;
    std::vector<Entry> dropped;
    for (auto it = s.entries.begin(); it != s.entries.end();) {
        bool same = it->format == format;
        bool derived = it->synthesized && ((textFamily && IsTextFormat(it->format)) ||
                                           (bitmapFamily && (it->format == CF_DIB ||
                                                             it->format == CF_BITMAP)));
        if (same || derived) {
            if (same && it->handle == data) {
                it->handle = nullptr;  // the caller handed the same handle back
            }
            dropped.push_back(std::move(*it));
            it = s.entries.erase(it);
        } else {
            ++it;
        }
    }
    Entry e;
    e.format = format;
    e.handle = data;
    e.delayed = data == nullptr;
    s.entries.push_back(std::move(e));
    s.changed = true;
    if (!data && s.owner)
        WatchOwner(s);
    if (rendering) {
        // Rendered for a reader while nobody has the clipboard open: the others see it too.
        s.changed = false;
        ClipPublish(s);
    }
    lock.unlock();
    FreeEntries(dropped);
    SetLastError(ERROR_SUCCESS);
    return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    ClipState& s = S();
    Lock lock(s.lock);
    if (!OpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    Sync(s);
    if (Entry* e = FindEntry(s, format))
        return e->synthesized ? e->handle : ClipRender(s, lock, e);
    std::vector<UINT> can = Synthesizable(s);
    if (std::find(can.begin(), can.end(), format) != can.end())
        return Synthesize(s, lock, format);
    return nullptr;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    std::vector<UINT> all = Formats(s);
    return std::find(all.begin(), all.end(), format) != all.end();
}

UINT WINAPI EnumClipboardFormats(UINT format) {
    ClipState& s = S();
    Lock lock(s.lock);
    if (!OpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    Sync(s);
    std::vector<UINT> all = Formats(s);
    SetLastError(ERROR_SUCCESS);
    if (!format)
        return all.empty() ? 0 : all.front();
    auto it = std::find(all.begin(), all.end(), format);
    if (it == all.end() || ++it == all.end())
        return 0;
    return *it;
}

int WINAPI CountClipboardFormats(void) {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    return static_cast<int>(Formats(s).size());
}

int WINAPI GetPriorityClipboardFormat(UINT* list, int count) {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    std::vector<UINT> all = Formats(s);
    if (all.empty())
        return 0;
    for (int i = 0; list && i < count; ++i)
        if (std::find(all.begin(), all.end(), list[i]) != all.end())
            return static_cast<int>(list[i]);
    return -1;
}

UINT WINAPI RegisterClipboardFormatA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ClipState& s = S();
    std::string key = plat::AnsiUpper(name);
    {
        // Programs register on every use: after the first, the answer comes from here.
        Lock lock(s.lock);
        Sync(s);
        auto it = s.names.find(key);
        if (it != s.names.end())
            return it->second;
    }
    UINT id = GlobalAddAtomA(name);
    if (!id)
        return 0;
    Lock lock(s.lock);
    s.names[key] = id;
    return id;
}

int WINAPI GetClipboardFormatNameA(UINT format, LPSTR out, int max) {
    if (format < 0xC000 || format > 0xFFFF || !out || max <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<int>(GlobalGetAtomNameA(static_cast<ATOM>(format), out, max));
}

HWND WINAPI GetClipboardOwner(void) {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    return s.owner;
}

HWND WINAPI GetOpenClipboardWindow(void) {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    if (s.open)
        return s.openWindow;
    return store::OpenElsewhere();
}

DWORD WINAPI GetClipboardSequenceNumber(void) {
    ClipState& s = S();
    Lock lock(s.lock);
    Sync(s);
    return static_cast<DWORD>(store::Sequence());
}
