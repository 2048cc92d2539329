// What wave in and wave out share: the checks of an open, the callback a device reports through,
// the table of open devices behind their handles, and the preparing of buffer headers.
#pragma once
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "mmsystem.h"
#include "plat/SoundCard.h"
#include "winuser.h"

namespace mm {

// How a device reports to its owner: a function, an event, a window or a thread.
struct WaveCallback {
    DWORD type = CALLBACK_NULL;
    DWORD_PTR target = 0, instance = 0;

    // `Proc` is the kind's callback function type, `Handle` its handle type.
    template <class Proc, class Handle>
    void Send(Handle self, UINT msg, WAVEHDR* header) const {
        switch (type) {
        case CALLBACK_FUNCTION:
            if (target)
                reinterpret_cast<Proc>(target)(self, msg, instance, reinterpret_cast<DWORD_PTR>(header), 0);
            break;
        case CALLBACK_EVENT:
            SetEvent(reinterpret_cast<HANDLE>(target));
            break;
        case CALLBACK_WINDOW:
            PostMessageA(reinterpret_cast<HWND>(target), msg, reinterpret_cast<WPARAM>(self),
                         reinterpret_cast<LPARAM>(header));
            break;
        case CALLBACK_THREAD:
            PostThreadMessageA(DWORD(target), msg, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(header));
            break;
        default:
            break;
        }
    }
};

// The checks every open makes, in the order the errors are told; MMSYSERR_NOERROR with the
// callback taken when the device may be made (or, with WAVE_FORMAT_QUERY, when the format is
// taken). `formatOk` says whether the device plays or records the format.
template <class FormatOk>
MMRESULT CheckWaveOpen(UINT devices, UINT deviceId, const WAVEFORMATEX* format, FormatOk formatOk, bool wantHandle,
                       DWORD_PTR callback, DWORD_PTR instance, DWORD flags, WaveCallback* out) {
    if (devices == 0)
        return MMSYSERR_NODRIVER;
    if (deviceId != WAVE_MAPPER && deviceId >= devices)
        return MMSYSERR_BADDEVICEID;
    if (!format)
        return MMSYSERR_INVALPARAM;
    if (!formatOk(format))
        return WAVERR_BADFORMAT;
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    const DWORD type = flags & CALLBACK_TYPEMASK;
    if (type != CALLBACK_NULL && type != CALLBACK_FUNCTION && type != CALLBACK_EVENT && type != CALLBACK_WINDOW &&
        type != CALLBACK_THREAD)
        return MMSYSERR_INVALFLAG;
    if (!wantHandle)
        return MMSYSERR_INVALPARAM;
    *out = WaveCallback{type, callback, instance};
    return MMSYSERR_NOERROR;
}

// PCM of 1 or 2 channels and 8 or 16 bits whose fields agree, at a rate in the range.
inline bool PcmWithin(const WAVEFORMATEX* f, DWORD lowest, DWORD highest) {
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= lowest &&
           f->nSamplesPerSec <= highest && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
           f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

// The name a wave device of the card gives: "<card> Wave In", "<card> Wave Out".
inline void WaveDeviceName(const plat::SoundCard::Caps& caps, const char* what, char (&name)[MAXPNAMELEN]) {
    const std::string text = caps.product.substr(0, caps.product.find(" Mixer")) + " " + what;
    std::memcpy(name, text.data(), std::min<size_t>(text.size(), MAXPNAMELEN - 1));
}

// The open devices of one kind, found by their handles.
template <class Device>
class OpenDevices {
public:
    void Add(Device* d) {
        std::lock_guard guard(lock_);
        devices_.insert(d);
    }
    void Remove(Device* d) {
        std::lock_guard guard(lock_);
        devices_.erase(d);
    }
    Device* Find(const void* handle) {
        std::lock_guard guard(lock_);
        auto* d = static_cast<Device*>(const_cast<void*>(handle));
        return devices_.count(d) ? d : nullptr;
    }

private:
    std::mutex lock_;
    std::set<Device*> devices_;
};

// Preparing and unpreparing a header of a found device; its lock guards the flags.
inline MMRESULT PrepareWaveHeader(std::mutex& lock, LPWAVEHDR pwh, UINT cbwh) {
    if (!pwh || cbwh < sizeof(WAVEHDR) || (!pwh->lpData && pwh->dwBufferLength))
        return MMSYSERR_INVALPARAM;
    std::lock_guard guard(lock);
    if (pwh->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pwh->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

inline MMRESULT UnprepareWaveHeader(std::mutex& lock, LPWAVEHDR pwh, UINT cbwh) {
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard guard(lock);
    if (pwh->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pwh->dwFlags &= ~DWORD(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// Whether a header may be queued (written or added): prepared and not queued already. Under the
// device's lock.
inline MMRESULT QueueableWaveHeader(const WAVEHDR& h) {
    if (!(h.dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (h.dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    return MMSYSERR_NOERROR;
}

}  // namespace mm
