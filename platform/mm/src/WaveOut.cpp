// Wave out. Each open device has a worker thread that hands finished buffers back (WOM_DONE, in the
// order they were written) and, with a sound device, feeds SDL's queue. Without one the device plays
// into a sink paced by the platform clock: the position is worked out from the clock, so what was
// heard and when does not depend on how busy the machine is.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "ClockWait.h"
#include "WaveDevices.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/IniFile.h"
#include "plat/SoundCard.h"
#include "plat/SoundOut.h"
#include "plat/Trace.h"
#include "winuser.h"

namespace {

// A buffer goes back to its owner, who may be polling its flags on another thread meanwhile.
void MarkDone(WAVEHDR* header) {
    std::atomic_ref<DWORD>(header->dwFlags).store((header->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE,
                                                  std::memory_order_release);
}

std::mutex g_playedLock;
std::vector<plat::PlayedSound>& Played() {
    static auto* p = new std::vector<plat::PlayedSound>;
    return *p;
}

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Whether the machine has a sound device for SDL, told without asking the sound libraries: on a
// machine without one they print their failures on the terminal at every open.
bool MachineHasSoundDevice() {
    if (EnvSet("SDL_AUDIODRIVER") || EnvSet("PULSE_SERVER"))
        return true;  // chosen by the user
    std::error_code ec;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        const std::filesystem::path dir(run);
        if (std::filesystem::exists(dir / "pulse" / "native", ec) ||
            std::filesystem::exists(dir / "pipewire-0", ec))
            return true;
    }
    // A sound card's playback device: /dev/snd/pcmC<card>D<device>p.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p')
            return true;
    }
    return false;
}

// A real sound device through SDL's audio queue.
class SdlOutput {
public:
    static std::unique_ptr<SdlOutput> Open(const WAVEFORMATEX& f) {
        if (!Ready())
            return nullptr;
        SDL_AudioSpec want{}, have{};
        want.freq = int(f.nSamplesPerSec);
        want.format = f.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = Uint8(f.nChannels);
        want.samples = 1024;
        SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!dev) {
            static std::once_flag told;
            std::call_once(told, [] {
                plat::Trace("Wave out: the sound device does not open (%s); sound plays silently\n",
                            SDL_GetError());
            });
            return nullptr;
        }
        auto out = std::unique_ptr<SdlOutput>(new SdlOutput);
        out->dev_ = dev;
        out->bits_ = f.wBitsPerSample;
        return out;
    }
    ~SdlOutput() { SDL_CloseAudioDevice(dev_); }

    // Whether SDL's audio is up: looked for at the first open only, the absence told then.
    static bool Ready() {
        std::lock_guard<std::mutex> lock(probeLock_);
        if (!probed_) {
            probed_ = true;
            ready_ = MachineHasSoundDevice() && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (!ready_)
                plat::Trace("Wave out: no sound device; sound plays silently\n");
        }
        return ready_;
    }
    // Only while no device is open.
    static void LookAgain() {
        std::lock_guard<std::mutex> lock(probeLock_);
        if (ready_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        probed_ = ready_ = false;
    }
    void Push(const void* data, size_t bytes, DWORD volume) {
        const Uint32 left = volume & 0xFFFF, right = volume >> 16;
        if (bits_ == 16 && (left != 0xFFFF || right != 0xFFFF)) {
            std::vector<int16_t> scaled(bytes / 2);
            std::memcpy(scaled.data(), data, scaled.size() * 2);
            for (size_t i = 0; i < scaled.size(); ++i)
                scaled[i] = int16_t(scaled[i] * int32_t(i % 2 ? right : left) / 0xFFFF);
            SDL_QueueAudio(dev_, scaled.data(), Uint32(scaled.size() * 2));
        } else {
            SDL_QueueAudio(dev_, data, Uint32(bytes));
        }
        pushed_ += bytes;
    }
    uint64_t Played() const { return pushed_ - SDL_GetQueuedAudioSize(dev_); }
    void Pause(bool on) { SDL_PauseAudioDevice(dev_, on ? 1 : 0); }
    void Clear() {
        SDL_ClearQueuedAudio(dev_);
        pushed_ = 0;
    }

private:
    SDL_AudioDeviceID dev_ = 0;
    WORD bits_ = 16;
    uint64_t pushed_ = 0;
    static inline std::mutex probeLock_;
    static inline bool probed_ = false;
    static inline bool ready_ = false;
};

struct Queued {
    WAVEHDR* header;
    uint64_t start, end;  // byte offsets in the stream since the last reset
};

struct Notice {
    UINT msg;
    WAVEHDR* header;
};

struct WaveOut {
    WAVEFORMATEX format{};
    mm::WaveCallback callback;
    DWORD volume = 0xFFFFFFFF;
    std::shared_ptr<plat::SoundCard> card;
    std::unique_ptr<SdlOutput> sdl;

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable delivered;
    std::deque<Queued> queue;
    std::deque<Notice> notices;
    uint64_t written = 0;  // bytes given to the device since the last reset
    bool paused = false;
    bool stop = false;
    bool delivering = false;
    std::thread::id workerId;
    std::thread worker;

    // The clock-paced sink: the position runs from an anchor while playing; pausing freezes it.
    // Each anchor starts a segment, so the time any byte was heard can be worked out.
    struct Segment {
        uint64_t ms, bytes;
    };
    std::vector<Segment> segments;
    bool running = false;  // the sink's position is moving
    uint64_t frozen = 0;   // the position while not running

    uint64_t Align(uint64_t bytes) const { return bytes - bytes % std::max<WORD>(format.nBlockAlign, 1); }

    // Under the lock: bytes heard so far.
    uint64_t PlayedLocked() {
        if (sdl)
            return std::min<uint64_t>(sdl->Played(), written);
        if (!running)
            return frozen;
        const Segment& s = segments.back();
        const uint64_t now = plat::Clock::PeekMs();
        uint64_t bytes = s.bytes + Align((now - s.ms) * format.nAvgBytesPerSec / 1000);
        if (bytes >= written) {
            // Ran dry: the position stops until more is written.
            running = false;
            frozen = written;
            return written;
        }
        return bytes;
    }

    // Under the lock: the clock time at which the position reaches a byte, when running.
    uint64_t TimeOfLocked(uint64_t byte) const {
        const Segment& s = segments.back();
        const uint64_t avg = std::max<DWORD>(format.nAvgBytesPerSec, 1);
        return s.ms + ((byte - s.bytes) * 1000 + avg - 1) / avg;
    }

    // The time the first byte of a range was heard.
    uint64_t HeardAtLocked(uint64_t byte) const {
        for (auto it = segments.rbegin(); it != segments.rend(); ++it)
            if (it->bytes <= byte)
                return it->ms + (byte - it->bytes) * 1000 / std::max<DWORD>(format.nAvgBytesPerSec, 1);
        return segments.empty() ? plat::Clock::PeekMs() : segments.front().ms;
    }

    void StartLocked() {
        if (sdl || paused || running || frozen >= written)
            return;
        segments.push_back({plat::Clock::PeekMs(), frozen});
        running = true;
    }

    void Record(const Queued& q, uint64_t bytes) {
        if (sdl)
            return;
        plat::PlayedSound p;
        p.channels = format.nChannels;
        p.samplesPerSec = format.nSamplesPerSec;
        p.bitsPerSample = format.wBitsPerSample;
        p.startMs = HeardAtLocked(q.start);
        p.data.assign(q.header->lpData, q.header->lpData + bytes);
        if (card)
            card->Played(p.data.data(), p.data.size(), format.nChannels, format.wBitsPerSample);
        std::lock_guard guard(g_playedLock);
        Played().push_back(std::move(p));
    }

    // Under the lock: buffers whose last byte was heard go back to the caller.
    void FinishHeardLocked() {
        const uint64_t played = PlayedLocked();
        while (!queue.empty() && queue.front().end <= played) {
            Queued q = queue.front();
            queue.pop_front();
            Record(q, q.end - q.start);
            MarkDone(q.header);
            notices.push_back({WOM_DONE, q.header});
        }
    }

    void Notify(UINT msg, WAVEHDR* header);
    void Run();
};

mm::OpenDevices<WaveOut>& Devices() {
    static auto* d = new mm::OpenDevices<WaveOut>;
    return *d;
}

// The device of a handle, or null.
WaveOut* Lookup(HWAVEOUT hwo) { return Devices().Find(hwo); }

void WaveOut::Notify(UINT msg, WAVEHDR* header) {
    callback.Send<LPWAVECALLBACK>(reinterpret_cast<HWAVEOUT>(this), msg, header);
}

void WaveOut::Run() {
    std::unique_lock guard(lock);
    while (!stop) {
        FinishHeardLocked();
        if (!notices.empty()) {
            Notice n = notices.front();
            notices.pop_front();
            delivering = true;
            guard.unlock();
            Notify(n.msg, n.header);
            guard.lock();
            delivering = false;
            delivered.notify_all();
            continue;
        }
        delivered.notify_all();
        auto ready = [&] { return stop || !notices.empty(); };
        if (sdl) {
            wake.wait_for(guard, std::chrono::milliseconds(5));
        } else if (running && !queue.empty()) {
            mm::WaitForClock(guard, wake, TimeOfLocked(queue.front().end), ready);
        } else {
            wake.wait(guard, [&] { return ready() || (running && !queue.empty()); });
        }
    }
}

bool FormatPlayable(const WAVEFORMATEX* f) { return mm::PcmWithin(f, 1000, 192000); }

}  // namespace

namespace plat {

std::vector<PlayedSound> PlayedSounds() {
    if (auto card = CurrentSoundCard())
        card->CatchUp();
    std::lock_guard guard(g_playedLock);
    return Played();
}

void ClearPlayedSounds() {
    std::lock_guard guard(g_playedLock);
    Played().clear();
}

}  // namespace plat

UINT WINAPI waveOutGetNumDevs(void) {
    auto card = plat::CurrentSoundCard();
    return card && card->Present() ? card->WaveOutCount() : 0;
}

MMRESULT WINAPI waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc) {
    if (!pwoc || cbwoc == 0)
        return MMSYSERR_INVALPARAM;
    auto card = plat::CurrentSoundCard();
    const UINT count = waveOutGetNumDevs();
    if (!Lookup(reinterpret_cast<HWAVEOUT>(uDeviceID)) && uDeviceID >= count && uDeviceID != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    if (!count)
        return MMSYSERR_NODRIVER;
    plat::SoundCard::Caps caps = card->GetCaps();
    WAVEOUTCAPSA full{};
    full.wMid = caps.mid;
    full.wPid = caps.pid;
    full.vDriverVersion = caps.driverVersion;
    mm::WaveDeviceName(caps, "Wave Out", full.szPname);
    full.dwFormats = 0xFFF;  // 11, 22 and 44 kHz; mono and stereo; 8 and 16 bits
    full.wChannels = 2;
    full.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;
    std::memcpy(pwoc, &full, std::min<size_t>(cbwoc, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                            DWORD_PTR dwInstance, DWORD fdwOpen) {
    if (phwo)
        *phwo = nullptr;
    mm::WaveCallback callback;
    const MMRESULT checked = mm::CheckWaveOpen(waveOutGetNumDevs(), uDeviceID, pwfx, FormatPlayable, phwo != nullptr,
                                               dwCallback, dwInstance, fdwOpen, &callback);
    if (checked != MMSYSERR_NOERROR || (fdwOpen & WAVE_FORMAT_QUERY))
        return checked;
    auto* w = new WaveOut;
    w->format = *pwfx;
    w->format.cbSize = 0;
    w->callback = callback;
    w->card = plat::CurrentSoundCard();
    if (!plat::NamesEqual(plat::BenchSetting("Sound card", "Output", "device"), "sink"))
        w->sdl = SdlOutput::Open(w->format);
    if (w->sdl)
        w->sdl->Pause(false);
    Devices().Add(w);
    w->worker = std::thread([w] { w->Run(); });
    *phwo = reinterpret_cast<HWAVEOUT>(w);
    w->Notify(WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT hwo) {
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    {
        std::unique_lock guard(w->lock);
        w->FinishHeardLocked();
        if (!w->queue.empty())
            return WAVERR_STILLPLAYING;
        // What is already finished is handed back before the device goes.
        w->delivered.wait(guard, [&] { return w->notices.empty() && !w->delivering; });
        w->stop = true;
        w->wake.notify_all();
    }
    Devices().Remove(w);
    if (w->worker.get_id() == std::this_thread::get_id())
        w->worker.detach();
    else
        w->worker.join();
    w->Notify(WOM_CLOSE, nullptr);
    delete w;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    WaveOut* w = Lookup(hwo);
    return w ? mm::PrepareWaveHeader(w->lock, pwh, cbwh) : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    WaveOut* w = Lookup(hwo);
    return w ? mm::UnprepareWaveHeader(w->lock, pwh, cbwh) : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard guard(w->lock);
    if (MMRESULT r = mm::QueueableWaveHeader(*pwh))
        return r;
    w->FinishHeardLocked();
    const uint64_t bytes = w->Align(pwh->dwBufferLength);
    pwh->dwFlags = (pwh->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
    w->queue.push_back({pwh, w->written, w->written + bytes});
    w->written += bytes;
    if (w->sdl)
        w->sdl->Push(pwh->lpData, bytes, w->volume);
    w->StartLocked();
    // A buffer with nothing to hear (empty, or less than a block) is over at once: nothing
    // would start the position for it, and its owner would wait for it forever.
    if (!w->paused)
        w->FinishHeardLocked();
    w->wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPause(HWAVEOUT hwo) {
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(w->lock);
    if (w->paused)
        return MMSYSERR_NOERROR;
    w->FinishHeardLocked();
    w->frozen = w->PlayedLocked();
    w->running = false;
    w->paused = true;
    if (w->sdl)
        w->sdl->Pause(true);
    w->wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutRestart(HWAVEOUT hwo) {
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(w->lock);
    if (!w->paused)
        return MMSYSERR_NOERROR;
    w->paused = false;
    if (w->sdl)
        w->sdl->Pause(false);
    w->StartLocked();
    w->FinishHeardLocked();  // empty buffers written while paused
    w->wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutReset(HWAVEOUT hwo) {
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock guard(w->lock);
    w->FinishHeardLocked();
    const uint64_t played = w->PlayedLocked();
    while (!w->queue.empty()) {
        Queued q = w->queue.front();
        w->queue.pop_front();
        if (played > q.start)
            w->Record(q, played - q.start);
        MarkDone(q.header);
        w->notices.push_back({WOM_DONE, q.header});
    }
    // The position starts again at zero; a paused device stays paused.
    w->written = 0;
    w->frozen = 0;
    w->running = false;
    w->segments.clear();
    if (w->sdl)
        w->sdl->Clear();
    w->wake.notify_all();
    // Every buffer is back with its owner before the call returns (unless called from a callback).
    if (std::this_thread::get_id() != w->worker.get_id())
        w->delivered.wait(guard, [&] { return w->notices.empty() && !w->delivering; });
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutBreakLoop(HWAVEOUT hwo) { return Lookup(hwo) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE; }

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt) {
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!pmmt || cbmmt < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    std::lock_guard guard(w->lock);
    const uint64_t played = w->PlayedLocked();
    switch (pmmt->wType) {
    case TIME_SAMPLES:
        pmmt->u.sample = DWORD(played / std::max<WORD>(w->format.nBlockAlign, 1));
        break;
    case TIME_MS:
        pmmt->u.ms = DWORD(played * 1000 / std::max<DWORD>(w->format.nAvgBytesPerSec, 1));
        break;
    default:
        // Other formats are not kept: the answer comes in bytes.
        pmmt->wType = TIME_BYTES;
        pmmt->u.cb = DWORD(played);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume) {
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(w->lock);
    *pdwVolume = w->volume;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume) {
    WaveOut* w = Lookup(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(w->lock);
    w->volume = dwVolume;
    return MMSYSERR_NOERROR;
}

namespace {

struct CardOutput {
    std::once_flag opened;
    std::unique_ptr<SdlOutput> sdl;
    uint64_t nextFrame = ~uint64_t(0);  // where the last record of the sink ends
};

CardOutput& Card() {
    static auto* c = new CardOutput;
    return *c;
}

SdlOutput* CardDevice() {
    CardOutput& c = Card();
    std::call_once(c.opened, [&] {
        if (plat::NamesEqual(plat::BenchSetting("Sound card", "Output", "device"), "sink"))
            return;
        const WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, plat::kCardRate, plat::kCardRate * 4, 4, 16, 0};
        c.sdl = SdlOutput::Open(f);
        if (c.sdl)
            c.sdl->Pause(false);
    });
    return c.sdl.get();
}

}  // namespace

namespace plat {

bool CardSoundOnDevice() { return CardDevice() != nullptr; }

void LookForSoundDeviceAgain() { SdlOutput::LookAgain(); }

void PlayCardSound(uint64_t firstFrame, const int16_t* stereo, size_t frames) {
    if (SdlOutput* sdl = CardDevice()) {
        sdl->Push(stereo, frames * 4, 0xFFFFFFFF);
        return;
    }
    CardOutput& c = Card();
    std::lock_guard guard(g_playedLock);
    auto& played = Played();
    const auto* bytes = reinterpret_cast<const uint8_t*>(stereo);
    if (played.empty() || !played.back().card || c.nextFrame != firstFrame) {
        PlayedSound p;
        p.channels = 2;
        p.samplesPerSec = kCardRate;
        p.bitsPerSample = 16;
        p.startMs = firstFrame * 10 / 441;
        p.card = true;
        p.firstFrame = firstFrame;
        played.push_back(std::move(p));
    }
    played.back().data.insert(played.back().data.end(), bytes, bytes + frames * 4);
    c.nextFrame = firstFrame + frames;
}

}  // namespace plat
