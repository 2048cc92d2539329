// Wave in: the card's recording destination, sample by sample on the platform clock. A buffer is
// handed back (WIM_DATA) when the clock has passed its last sample; stop hands back the one being
// filled with what it holds, reset all of them. The microphone and what is plugged into the line
// input join the card while a device is open.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ClockWait.h"
#include "WaveDevices.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/SoundCard.h"
#include "winuser.h"

namespace {

// Turns queued caller buffers into recorded sound, with one worker thread for each open device.
// Headers added to `queue` are filled at the front by FillLocked, moved to `done` by Finish and
// delivered from there by Run, which sleeps on the clock until the front buffer can be completed.
// Start ties the sample count to a card frame, and Halt takes in what the clock has reached before
// it breaks that tie. The handle given to callers is the address of this object, looked up in the
// table of open devices before use. Open must come first, and close is refused while buffers are
// still queued.
struct WaveIn {
    WAVEFORMATEX format{};
    mm::WaveCallback callback;
    std::shared_ptr<plat::SoundCard> card;
    std::shared_ptr<plat::LineSource> microphone;
    std::shared_ptr<plat::LineSource> lineIn;

    // Guards the queues, the flags, the sample counts and the flags of queued headers. `format`
    // and `callback` are set before the worker starts and stay as they are, so they are read
    // without it.
    std::mutex lock;
    // Shared by the worker and by a Halt waiting for `done` to empty, hence notify_all rather than
    // notify_one.
    std::condition_variable wake;
    // The headers belong to the caller; the device only borrows them until they are handed back.
    std::deque<WAVEHDR*> queue;
    std::deque<WAVEHDR*> done;  // to hand back, in order
    bool started = false;
    bool stop = false;
    uint64_t startFrame = 0;  // card frame of sample `base`
    uint64_t base = 0;        // samples recorded before the last start
    uint64_t recorded = 0;    // samples put into buffers
    std::thread worker;
    std::vector<int16_t> bus;  // the card's signal for the stretch being recorded

    // Needs `sample` >= `base`, as the subtraction is unsigned. At half the card's rate, sample
    // base + 3 lies at startFrame + 6; above the card's rate, neighbouring samples can share a
    // frame.
    uint64_t FrameOf(uint64_t sample) const {
        return startFrame + (sample - base) * plat::kCardRate / format.nSamplesPerSec;
    }
    // Under the lock: samples the clock has reached.
    uint64_t Available() const {
        if (!started)
            return recorded;
        // A clock still at or before the start frame gives `base`, not a wrapped difference.
        const uint64_t now = plat::CardFrameAt(plat::Clock::PeekMs());
        return base + (now > startFrame ? (now - startFrame) * format.nSamplesPerSec / plat::kCardRate : 0);
    }

    // Under the lock: records up to `upTo` samples into the front buffers, handing full ones back.
    void FillLocked(uint64_t upTo) {
        // With no buffer queued `recorded` stands still, so the next buffer added carries on from
        // that sample.
        while (!queue.empty() && recorded < upTo) {
            WAVEHDR* h = queue.front();
            const size_t align = format.nBlockAlign;
            const uint64_t room = (h->dwBufferLength - h->dwBytesRecorded) / align;
            const uint64_t n = std::min<uint64_t>(room, upTo - recorded);
            if (n) {
                // Both ends are inclusive. At a quarter of the card's rate, four samples from the
                // start span frames 0 to 12: 13 frames are fetched, and 0, 4, 8 and 12 are used.
                const uint64_t first = FrameOf(recorded), last = FrameOf(recorded + n - 1);
                // The card clears what it records into.
                bus.resize(size_t(last - first + 1) * 2);
                if (!card || !card->Record(first, size_t(last - first + 1), bus.data()))
                    std::fill(bus.begin(), bus.end(), int16_t(0));
                auto* out = reinterpret_cast<uint8_t*>(h->lpData) + h->dwBytesRecorded;
                if (format.nChannels == 2 && format.wBitsPerSample == 16 && format.nSamplesPerSec == plat::kCardRate) {
                    // The card's own form: sample for sample, low byte first.
                    if constexpr (std::endian::native == std::endian::little)
                        std::memcpy(out, bus.data(), size_t(n) * 4);
                    else
                        for (size_t i = 0; i < size_t(n) * 2; ++i) {
                        out[2 * i] = uint8_t(bus[i]);
                        out[2 * i + 1] = uint8_t(uint16_t(bus[i]) >> 8);
                    }
                } else {
                    for (uint64_t i = 0; i < n; ++i) {
                        // Picks the nearest earlier card frame, without interpolation; two values
                        // per frame, left and right.
                        const int16_t* f = bus.data() + size_t(FrameOf(recorded + i) - first) * 2;
                        // Held as int so that the sum for mono cannot overflow 16 bits.
                        int v[2] = {f[0], f[1]};
                        if (format.nChannels == 1)
                            v[0] = (f[0] + f[1]) / 2;
                        for (WORD c = 0; c < format.nChannels; ++c) {
                            // 8-bit PCM is unsigned with silence at 128: -32768 becomes 0, 0
                            // becomes 128 and 32767 becomes 255. 16-bit goes out low byte first.
                            if (format.wBitsPerSample == 8) {
                                *out++ = uint8_t((v[c] >> 8) + 128);
                            } else {
                                *out++ = uint8_t(v[c]);
                                *out++ = uint8_t(v[c] >> 8);
                            }
                        }
                    }
                }
                h->dwBytesRecorded += DWORD(n * align);
                recorded += n;
            }
            // Full means that no whole block fits any more: with 4-byte blocks a 10-byte buffer is
            // finished at 8 bytes. Otherwise `upTo` was reached, and the buffer stays in front for
            // the next call.
            if (h->dwBytesRecorded + align > h->dwBufferLength)
                Finish();
            else
                break;
        }
    }
    // Under the lock, with `queue` not empty. The header shows WHDR_DONE from here on, before its
    // WIM_DATA is sent; WHDR_PREPARED is kept, so it can be added again.
    void Finish() {
        WAVEHDR* h = queue.front();
        queue.pop_front();
        h->dwFlags = (h->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
        done.push_back(h);
        wake.notify_all();
    }

    // Called without the lock: a callback function may call back into this device, and the mutex
    // is not recursive.
    void Notify(UINT msg, WAVEHDR* header) {
        callback.Send<LPWAVEINCALLBACK>(reinterpret_cast<HWAVEIN>(this), msg, header);
    }

    void Run() {
        std::unique_lock guard(lock);
        while (!stop) {
            if (!done.empty()) {
                WAVEHDR* h = done.front();
                done.pop_front();
                wake.notify_all();
                guard.unlock();
                Notify(WIM_DATA, h);
                guard.lock();
                continue;
            }
            // A plain wait is enough, since each wakening goes round the loop and checks the state
            // again.
            if (!started || queue.empty()) {
                wake.wait(guard);
                continue;
            }
            // The moment the front buffer's last sample is there.
            WAVEHDR* h = queue.front();
            // AddBuffer's minimum of one block keeps `need` above `recorded`, so `need - 1` is a
            // sample still to come.
            const uint64_t need = recorded + (h->dwBufferLength - h->dwBytesRecorded) / format.nBlockAlign;
            const uint64_t frame = FrameOf(need - 1) + 1;
            // Card frames to milliseconds at 44.1 frames each, rounded up so as not to wake before
            // the last sample: frame 100 gives 1440 / 441 = 3, where rounding down would give 2.
            const uint64_t ms = (frame * 10 + 440) / 441;
            WaitForClockHere(guard, ms);
            if (stop || !started)
                continue;
            // `h` may have been handed back during the wait, so the queue is read afresh; after an
            // early wakening this fills only part of the front buffer.
            FillLocked(Available());
        }
    }
    // A changed queue or sample count makes the moment worked out by Run stale, so either ends the
    // wait, as stop and halt do.
    void WaitForClockHere(std::unique_lock<std::mutex>& guard, uint64_t ms) {
        const uint64_t before = recorded;
        const size_t queued = queue.size();
        mm::WaitForClock(guard, wake, ms, [&] { return stop || !started || queue.size() != queued || recorded != before; });
    }
};

// Allocated once and never destroyed, so that calls made while the program's statics are torn down
// still find the table.
mm::OpenDevices<WaveIn>& Devices() {
    static auto* d = new mm::OpenDevices<WaveIn>;
    return *d;
}

WaveIn* Lookup(HWAVEIN h) { return Devices().Find(h); }

// The lower bound and the agreeing fields also keep the rate and block size above zero, which the
// divisions by them rely on.
bool FormatRecordable(const WAVEFORMATEX* f) { return mm::PcmWithin(f, 8000, 48000); }

}  // namespace

UINT WINAPI waveInGetNumDevs(void) {
    auto card = plat::CurrentSoundCard();
    return card && card->Present() ? card->WaveInCount() : 0;
}

MMRESULT WINAPI waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic) {
    if (!pwic || cbwic == 0)
        return MMSYSERR_INVALPARAM;
    const UINT count = waveInGetNumDevs();
    // The id may also be an open device's handle. With one device, id 1 is a bad id; with none, id
    // 0 gets MMSYSERR_NODRIVER.
    if (!Lookup(reinterpret_cast<HWAVEIN>(uDeviceID)) && uDeviceID >= count && uDeviceID != WAVE_MAPPER)
        return count ? MMSYSERR_BADDEVICEID : MMSYSERR_NODRIVER;
    plat::SoundCard::Caps caps = plat::CurrentSoundCard()->GetCaps();
    // Zeroed first, because WaveDeviceName copies at most MAXPNAMELEN - 1 characters and writes no
    // terminator.
    WAVEINCAPSA full{};
    full.wMid = caps.mid;
    full.wPid = caps.pid;
    full.vDriverVersion = caps.driverVersion;
    mm::WaveDeviceName(caps, "Wave In", full.szPname);
    full.dwFormats = 0xFFF;
    full.wChannels = 2;
    // A caller with a smaller structure gets just the part it has room for.
    std::memcpy(pwic, &full, std::min<size_t>(cbwic, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                           DWORD_PTR dwInstance, DWORD fdwOpen) {
    if (phwi)
        *phwi = nullptr;
    mm::WaveCallback callback;
    const MMRESULT checked = mm::CheckWaveOpen(waveInGetNumDevs(), uDeviceID, pwfx, FormatRecordable, phwi != nullptr,
                                               dwCallback, dwInstance, fdwOpen, &callback);
    // A format query ends here, with no device made and the handle left null.
    if (checked != MMSYSERR_NOERROR || (fdwOpen & WAVE_FORMAT_QUERY))
        return checked;
    auto* w = new WaveIn;
    w->format = *pwfx;
    w->format.cbSize = 0;
    w->callback = callback;
    // A passed check means that at least one device was counted, which needs a card.
    w->card = plat::CurrentSoundCard();
    w->microphone = w->card->Microphone();
    if (w->microphone)
        w->card->Connect(plat::LineKind::Microphone, w->microphone);
    w->lineIn = w->card->LineIn();
    if (w->lineIn)
        w->card->Connect(plat::LineKind::LineIn, w->lineIn);
    // In the table before WIM_OPEN goes out, so that the handle already works inside that
    // callback.
    Devices().Add(w);
    w->worker = std::thread([w] { w->Run(); });
    *phwi = reinterpret_cast<HWAVEIN>(w);
    w->Notify(WIM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInClose(HWAVEIN hwi) {
    WaveIn* w = Lookup(hwi);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    {
        std::unique_lock guard(w->lock);
        // Only unfinished buffers refuse the close; reset the device first to get them back.
        if (!w->queue.empty())
            return WAVERR_STILLPLAYING;
        // Set under the lock, so the worker cannot miss it between testing `stop` and going to
        // sleep.
        w->stop = true;
        w->wake.notify_all();
    }
    Devices().Remove(w);
    if (w->worker.get_id() == std::this_thread::get_id())
        w->worker.detach();
    else
        w->worker.join();
    // What was finished goes back before the device does.
    for (WAVEHDR* h : w->done)
        w->Notify(WIM_DATA, h);
    if (w->microphone)
        w->card->Disconnect(plat::LineKind::Microphone, w->microphone.get());
    if (w->lineIn)
        w->card->Disconnect(plat::LineKind::LineIn, w->lineIn.get());
    w->Notify(WIM_CLOSE, nullptr);
    delete w;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    WaveIn* w = Lookup(hwi);
    return w ? mm::PrepareWaveHeader(w->lock, pwh, cbwh) : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    WaveIn* w = Lookup(hwi);
    return w ? mm::UnprepareWaveHeader(w->lock, pwh, cbwh) : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    WaveIn* w = Lookup(hwi);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard guard(w->lock);
    if (MMRESULT r = mm::QueueableWaveHeader(*pwh))
        return r;
    if (pwh->dwBufferLength < w->format.nBlockAlign)
        return MMSYSERR_INVALPARAM;
    // Dropping WHDR_DONE lets a returned header go round again without being prepared anew.
    pwh->dwFlags = (pwh->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
    // FillLocked uses this count as its write offset, so a reused buffer must begin at zero.
    pwh->dwBytesRecorded = 0;
    w->queue.push_back(pwh);
    w->wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInStart(HWAVEIN hwi) {
    WaveIn* w = Lookup(hwi);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(w->lock);
    // A second start changes nothing; moving the anchor would shift the samples still to be
    // recorded.
    if (!w->started) {
        w->started = true;
        // The count carries on over a stop: after 8000 samples, sample 8000 falls on the new start
        // frame, and the time between is left out.
        w->base = w->recorded;
        w->startFrame = plat::CardFrameAt(plat::Clock::PeekMs());
        w->wake.notify_all();
    }
    return MMSYSERR_NOERROR;
}

namespace {
// Stops recording after taking in what the clock has reached; the buffer being filled goes back
// with what it holds (all the queued ones with reset).
MMRESULT Halt(HWAVEIN hwi, bool reset) {
    WaveIn* w = Lookup(hwi);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock guard(w->lock);
    // Must come before `started` is cleared, since Available then returns only `recorded` and
    // nothing more would be taken in.
    if (w->started)
        w->FillLocked(w->Available());
    w->started = false;
    // A front buffer still without data stays queued after a plain stop.
    if (!w->queue.empty() && w->queue.front()->dwBytesRecorded > 0)
        w->Finish();
    if (reset) {
        // Buffers not yet begun go back with zero bytes recorded.
        while (!w->queue.empty())
            w->Finish();
        w->recorded = 0;
        w->base = 0;
    }
    w->wake.notify_all();
    // Every buffer handed back has reached its owner when the call returns (unless called from it).
    if (std::this_thread::get_id() != w->worker.get_id())
        w->wake.wait(guard, [&] { return w->done.empty(); });
    return MMSYSERR_NOERROR;
}
}  // namespace

// Untouched buffers remain for the next start, so a close after this can still answer
// WAVERR_STILLPLAYING.
MMRESULT WINAPI waveInStop(HWAVEIN hwi) { return Halt(hwi, false); }

MMRESULT WINAPI waveInReset(HWAVEIN hwi) { return Halt(hwi, true); }

MMRESULT WINAPI waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt) {
    WaveIn* w = Lookup(hwi);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!pmmt || cbmmt < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    std::lock_guard guard(w->lock);
    // Follows the clock while recording, so it can run ahead of what the buffers hold.
    const uint64_t samples = w->Available();
    switch (pmmt->wType) {
    case TIME_SAMPLES:
        pmmt->u.sample = DWORD(samples);
        break;
    case TIME_MS:
        // 4000 samples at 8000 Hz give 500 ms; the product is 64-bit, and only the result is cut
        // to a DWORD.
        pmmt->u.ms = DWORD(samples * 1000 / w->format.nSamplesPerSec);
        break;
    default:
        // Any other format is answered in bytes, and the changed type tells the caller so.
        pmmt->wType = TIME_BYTES;
        pmmt->u.cb = DWORD(samples * w->format.nBlockAlign);
        break;
    }
    return MMSYSERR_NOERROR;
}
