/*
 * Wraps the thunk library's exports, found by name at run time, for callers that hold ordinary
 * vectors and function objects. Pictures get a freshly built header and are mapped to 16:16
 * addresses for one call, and the scene handler is reached through one registered 16-bit function.
 * Load must succeed before commands do anything; without it they answer 0. Calls into the library
 * are timed by a BoxTime on the stack, which adds to a total shared by the whole process.
 */
#include "capdriver/CaptureDriver.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "plat/Wow.h"

namespace capdriver {
namespace {

// A buffer handed to the thunk library under a 16:16 address for the length of one call.
class Segment {
public:
    // The buffer must neither move nor be freed while mapped, so callers size their vectors first
    // and declare the Segment after them; it is then destroyed before they are.
    Segment(void* p, size_t size) : vp_(plat::WowMap(p, size)) {}
    ~Segment() { plat::WowUnmap(vp_); }
    DWORD Address() const { return vp_; }

private:
    DWORD vp_;
};

std::atomic<bool> g_countBoxTime{false};
std::atomic<long long> g_boxNanoseconds{0};

// Processor time of the calling thread, so time spent waiting is not included.
long long ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Adds the processor time of a call into the box's library to the count; calls within it are
// part of it.
class BoxTime {
public:
    // Only the outermost call on a thread reads the clock, so a command issued from a scene
    // handler is not counted twice. The depth is kept even with counting off, and -1 marks a call
    // that is not timed, whatever the switch does meanwhile.
    BoxTime() : start_(depth_++ == 0 && g_countBoxTime.load(std::memory_order_relaxed) ? ThreadNanoseconds() : -1) {}
    ~BoxTime() {
        --depth_;
        if (start_ >= 0)
            g_boxNanoseconds.fetch_add(ThreadNanoseconds() - start_, std::memory_order_relaxed);
    }
    BoxTime(const BoxTime&) = delete;
    BoxTime& operator=(const BoxTime&) = delete;

private:
    static thread_local int depth_;
    long long start_;
};

thread_local int BoxTime::depth_ = 0;

// Bitmap rows are padded to four bytes: 161 pixels of 24 bits take 483 bytes, rounded up to 484.
size_t Stride(int width, int bits) { return (size_t(width) * size_t(bits) / 8 + 3) & ~size_t(3); }

}  // namespace

CaptureDriver::CaptureDriver() = default;

CaptureDriver::~CaptureDriver() {
    BoxTime counted;
    // The registered function captures this and must not outlive the object.
    if (callback16_)
        plat::WowUnregisterFunction(callback16_);
    if (module_)
        FreeLibrary(module_);
}

// Switching does not reset the total, so a measurement takes the difference of two BoxSeconds
// readings.
void CaptureDriver::CountBoxTime(bool on) { g_countBoxTime = on; }

double CaptureDriver::BoxSeconds() { return static_cast<double>(g_boxNanoseconds.load()) * 1e-9; }

bool CaptureDriver::Load() {
    if (module_)
        return true;
    BoxTime counted;
    module_ = LoadLibraryA("Vmra32.dll");
    if (!module_)
        return false;
    command_ = reinterpret_cast<CommandFn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "Vmra32KestorCommand")));
    effect_ = reinterpret_cast<EffectFn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "Vmra32KestorEffect")));
    read16_ = reinterpret_cast<Read16Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "Vmra32ReadBitmap16")));
    write16_ = reinterpret_cast<Write16Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "Vmra32WriteBitmap16")));
    alpha16_ = reinterpret_cast<Write16Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "Vmra32WriteAlpha16")));
    readFlat_ = GetProcAddress(module_, "Vmra32ReadBitmap");
    if (!command_ || !effect_ || !read16_ || !write16_ || !alpha16_ || !readFlat_) {
        FreeLibrary(module_);
        // Lets a later Load try again and keeps the destructor from freeing the module twice.
        module_ = NULL;
        return false;
    }
    return true;
}

int CaptureDriver::Command(int code, int a, int b, int c) {
    BoxTime counted;
    return command_ ? command_(code, a, b, c) : 0;
}

int CaptureDriver::Effect(int code, int a, int b, int c, int d) {
    BoxTime counted;
    return effect_ ? effect_(code, a, b, c, d) : 0;
}

int CaptureDriver::SetupDetection(int threshold, int darkLevel, int clip, FrameHandler onFrame) {
    onFrame_ = std::move(onFrame);
    if (onFrame_ && !callback16_) {
        // Registered once and kept: the function looks up onFrame_ at each call, so a later set-up
        // changes the handler without a new address.
        callback16_ = plat::WowRegisterFunction([this](uint32_t, const void* args, uint32_t) -> uint32_t {
            int32_t frame = 0;
            std::memcpy(&frame, args, sizeof(frame));
            // Only the low 16 bits go back, so a handler returning 0x10000 also stops the run.
            // With no handler the answer is 1, to go on.
            return onFrame_ ? static_cast<uint32_t>(onFrame_(frame)) & 0xFFFF : 1;
        });
    }
    // An earlier set-up may have left a registered function, so a null handler must pass 0
    // explicitly.
    const int callback = onFrame_ ? static_cast<int>(callback16_) : 0;
    // The mask keeps a negative dark level from overwriting the clip in the high word.
    return Command(19, callback, threshold, (darkLevel & 0xFFFF) | (clip << 16));
}

int CaptureDriver::EndDetection() {
    // The detector is ended before the handler it may call is dropped.
    const int r = Command(21);
    onFrame_ = nullptr;
    return r;
}

std::vector<uint8_t> CaptureDriver::Header(int width, int height, int bits) const {
    std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + (bits == 8 ? 256 * sizeof(RGBQUAD) : 0));
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bits);
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = static_cast<DWORD>(Stride(width, bits) * size_t(height));
    // The grey palette makes each 8-bit pixel value its own level.
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return header;
}

int CaptureDriver::ReadFrame(int width, int height, int scale, int luminance, std::vector<uint8_t>& pixels) {
    BoxTime counted;
    std::vector<uint8_t> header = Header(width, height, 24);
    // Sized before mapping; the caller's old contents are gone even if the read fails.
    pixels.assign(Stride(width, 24) * size_t(height), 0);
    Segment h(header.data(), header.size()), b(pixels.data(), pixels.size());
    return read16_ ? read16_(h.Address(), b.Address(), scale, luminance) : 0;
}

int CaptureDriver::WriteFrame(int width, int height, int scale, const std::vector<uint8_t>& pixels) {
    BoxTime counted;
    std::vector<uint8_t> header = Header(width, height, 24);
    // Too few bytes are refused before anything is mapped; surplus bytes are accepted.
    if (pixels.size() < Stride(width, 24) * size_t(height))
        return 0;
    // The mapping takes a writable pointer, so the library gets a copy and the caller's const data
    // stays untouched.
    std::vector<uint8_t> copy(pixels);
    Segment h(header.data(), header.size()), b(copy.data(), copy.size());
    return write16_ ? write16_(h.Address(), b.Address(), scale) : 0;
}

int CaptureDriver::WriteAlpha(int width, int height, int scale, const std::vector<uint8_t>& levels) {
    BoxTime counted;
    std::vector<uint8_t> header = Header(width, height, 8);
    // The rows of levels must be padded too: a width of 5 needs 8 bytes a row.
    if (levels.size() < Stride(width, 8) * size_t(height))
        return 0;
    std::vector<uint8_t> copy(levels);
    Segment h(header.data(), header.size()), b(copy.data(), copy.size());
    return alpha16_ ? alpha16_(h.Address(), b.Address(), scale) : 0;
}

}  // namespace capdriver
