/*
 * Joins two rolls of video into one stream, blending them where a transition clip covers the time.
 * Mix takes the next waiting frame, finds its clip, decides which pin is outgoing and which
 * incoming, and then drops, passes on or blends. A blend is written into the picture of one of the
 * waiting samples, which is then sent. The stop of the latest frame sent and the last transition
 * that met both rolls carry over between calls under the filter lock, and SetSeeking clears them.
 */
#include "media/VideoMixer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "content/Transition.h"
#include "media/MediaTypes.h"
#include "model/Clip.h"
#include "shell/MessageLog.h"

namespace {
// Lower than any real stop time, so the first frame is never taken for one already covered.
constexpr REFERENCE_TIME kNothingSent = std::numeric_limits<REFERENCE_TIME>::min();
}  // namespace

// ---- the filter ------------------------------------------------------------------------------

VideoMixerFilter::VideoMixerFilter(LPUNKNOWN outer, HRESULT* result)
    : MixerFilter("Zandor Video Mixer", "VidMxr", outer, CLSID_VideoMixer, result), m_sentStop(kNothingSent) {
    AddPins(2, result);
}

VideoMixerFilter::~VideoMixerFilter() { m_lastTransition = nullptr; }

CUnknown* WINAPI VideoMixerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) VideoMixerFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP VideoMixerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IZandorVideoMixer))
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    return MixerFilter::NonDelegatingQueryInterface(riid, ppv);
}

void VideoMixerFilter::SetSeeking(BOOL on) {
    MixerFilter::SetSeeking(on);
    CAutoLock lock(&m_filterLock);
    // Both are forgotten because times may go back after a seek: a sent stop left at 5 s would
    // make a frame at 1 s look already sent.
    m_lastTransition = nullptr;
    m_sentStop = kNothingSent;
}

void VideoMixerFilter::Send(MixerInputPin* pin) {
    // The mark only rises, and the pin's stop is read before its sample is released.
    m_sentStop = std::max(m_sentStop, pin->m_stop);
    ReleaseSample(pin);
}

MixerInputPin* VideoMixerFilter::CreateInputPin(HRESULT* result, LPCWSTR name, int index) {
    return new (std::nothrow) VideoMixerInputPin(this, result, name, index);
}

// The cast relies on CreateInputPin making every pin a VideoMixerInputPin.
Dib* VideoMixerFilter::PictureOf(MixerInputPin* pin) {
    return pin ? static_cast<VideoMixerInputPin*>(pin)->Picture() : nullptr;
}

// A frame touching the clip's start counts as the start, one touching its end as the end, and
// others by their middle. At rate 1 and base 0, a clip from 10000000 lasting 10000000 and a frame
// from 14000000 to 14400000 give 420 ms of 1000, so 0.42.
double VideoMixerFilter::Progress(Clip* clip, MixerInputPin* pin) {
    const double rate = GetRate();
    const REFERENCE_TIME base = SeekBase();
    const REFERENCE_TIME cs = static_cast<REFERENCE_TIME>((clip->GetStreamStart() - base) / rate);
    const REFERENCE_TIME ce = cs + static_cast<REFERENCE_TIME>(clip->GetStreamLength() / rate);
    REFERENCE_TIME t;
    if (pin->m_start <= cs)
        t = cs;
    else if (pin->m_stop >= ce)
        t = ce;
    else
        t = (pin->m_start + pin->m_stop) / 2;
    const LONGLONG ms = (static_cast<LONGLONG>(static_cast<double>(t) * rate) + base - clip->GetStreamStart()) / 10000;
    const LONGLONG length = clip->GetStreamLength() / 10000;
    // A clip under one millisecond counts as finished, which also avoids dividing by zero.
    if (length == 0)
        return 1.0;
    return std::clamp(static_cast<double>(ms) / static_cast<double>(length), 0.0, 1.0);
}

void VideoMixerFilter::Mix() {
    if (m_bSeeking.load())
        return;
    CAutoLock lock(&m_filterLock);
    MixerInputPin* p = NextPinToMix(true);
    if (!p)
        return;
    RefPtr<Clip> clip = FindClip(p);
    if (!clip) {
        // No clip covers this frame, so it goes out unblended.
        AlignPins(p);
        Send(p);
        return;
    }
    Transition* transition = clip->GetTransition();
    const bool fade = transition && transition->IsFade();

    // An alternate clip goes from pin 0 to pin 1, any other from pin 1 to pin 0.
    MixerInputPin* a = GetInputPin(clip->IsAlternateStream() ? 0 : 1);
    MixerInputPin* b = GetInputPin(clip->IsAlternateStream() ? 1 : 0);
    MixerInputPin* other = p == a ? b : a;

    const double rate = GetRate();
    const REFERENCE_TIME cs = static_cast<REFERENCE_TIME>((clip->GetStreamStart() - SeekBase()) / rate);
    const REFERENCE_TIME ce = cs + static_cast<REFERENCE_TIME>(clip->GetStreamLength() / rate);

    MixerInputPin* outgoing = a && a->State() == PinPending && a->m_start <= ce ? a : nullptr;
    MixerInputPin* incoming = b && b->State() == PinPending ? b : nullptr;
    if (outgoing && incoming) {
        if (clip->GetFlag16()) {
            incoming = nullptr;
        } else if (b->m_start > ce && b->m_start > a->m_stop + 10000) {
            // The incoming frame starts after the clip's end and over 1 ms past the outgoing
            // frame's stop, so the two have no time in common.
            DropSample(a);
            return;
        } else if (p->m_stop <= m_sentStop) {
            // The rolls need not cut their frames alike: the frame that went out last may have
            // covered this one's time already, with the other roll's frame of that time. Mixing
            // it with the other roll's next frame would send that frame early and a second frame
            // for a time already sent.
            DropSample(p);
            return;
        }
    } else if (!fade && clip.Get() == m_lastTransition.Get()) {
        // Once a transition has met both rolls, its frames that find only one are not shown.
        DropSample(p);
        return;
    }
    if (!outgoing && !incoming) {
        Send(p);
        return;
    }

    const double progress = Progress(clip, p);
    // From 99 percent on, the incoming frame is shown unblended and the outgoing one is discarded.
    if (progress >= 0.99 && incoming) {
        if (outgoing)
            DropSample(outgoing);
        Send(incoming);
        return;
    }

    MixerInputPin* destination = p;
    MixerInputPin* partner = other;
    // Outside a fade, a waiting incoming frame receives the blend even when the other pin's frame
    // was next.
    if (incoming && incoming != p && !fade) {
        destination = incoming;
        partner = outgoing;
    }
    const bool partnerPending = partner && partner->State() == PinPending;
    // The frame reaches back to the partner's start, but never into time already sent.
    const REFERENCE_TIME reach = partnerPending ? std::max(partner->m_start, m_sentStop) : destination->m_start;
    // For a destination starting at 400000, a partner at 200000 and a sent stop of 300000, the
    // start moves to 300000. The sample's own time must follow the pin's.
    if (reach < destination->m_start) {
        destination->m_start = reach;
        REFERENCE_TIME s = destination->m_start, e = destination->m_stop;
        destination->m_pSample->SetTime(&s, &e);
    }
    AlignPins(destination);
    m_bMixed = TRUE;
    if (outgoing && incoming)
        m_lastTransition = clip;
    if (transition)
        transition->Mix(clip, PictureOf(destination), PictureOf(outgoing), PictureOf(incoming), progress);
    // A partner reaching past the destination's stop stays pending for a later mix.
    if (partnerPending && partner->m_stop <= destination->m_stop)
        DropSample(partner);
    Send(destination);
}
