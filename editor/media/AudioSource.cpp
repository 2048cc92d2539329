/*
 * Produces a track's sound one buffer at a time, in movie time. FillBuffer asks the clip search
 * for the clip at the current position, then either reads its media or writes silence for a gap.
 * SetTimes stamps the buffer, moves the position on and has the volume envelope applied to clip
 * sound. The setters supply clips, format, volume and end time; SetClipList clears the end time,
 * so SetEndTime has to follow it. The clip search's lock is held for a whole fill and by the
 * setters of the two lists.
 */
#include "media/AudioSource.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio/VolumeList.h"
#include "content/MediaFile.h"
#include "media/MediaTypes.h"
#include "media/VolumeRamp.h"
#include "media/WaveFormat.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"

namespace {

// Counts up only, so a number is not given out again when a source is destroyed. The first source
// gets 1.
std::atomic<int> g_audioSourceCount{0};

WaveFormat WaveOf(const WAVEFORMATEX& format) {
    return WaveFormat(static_cast<int>(format.nSamplesPerSec), format.wBitsPerSample, format.nChannels);
}

void Silence(BYTE* data, size_t bytes, const WAVEFORMATEX& format) {
    // 8-bit PCM is unsigned and rests at 0x80; wider samples are signed and rest at zero.
    std::memset(data, format.wBitsPerSample == 8 ? 0x80 : 0, bytes);
}

}  // namespace

// ---- the filter ------------------------------------------------------------------------------

AudioSource::AudioSource(LPUNKNOWN outer, HRESULT* result)
    : CSource("Zandor Audio Source", outer, CLSID_AudioSource, result), m_nInstance(++g_audioSourceCount) {
    HRESULT hr = S_OK;
    // The stream registers itself with CSource, which deletes its streams on destruction; the
    // destructor here therefore leaves m_pStream alone.
    m_pStream = new AudioStream(&hr, this);
    if (result && FAILED(hr))
        *result = hr;
}

AudioSource::~AudioSource() {
    delete m_pType;
    m_volumeList = nullptr;
    m_clips.Clear();
}

CUnknown* WINAPI AudioSource::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* source = new (std::nothrow) AudioSource(outer, result);
    if (!source && result)
        *result = E_OUTOFMEMORY;
    return source;
}

STDMETHODIMP AudioSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IAudioSource))
        return GetInterface(static_cast<IAudioSource*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP AudioSource::SetClipList(ClipList* list) {
    // FillBuffer holds this same lock, so a list is not swapped in the middle of a buffer.
    CAutoLock lock(m_clips.Lock());
    m_clips.Reset(list);
    if (list)
        m_pStream->Position()->SetStopPosition(m_clips.End());
    // With an end time of 0, FillSilence writes nothing, even between clips: FillBuffer then jumps
    // straight to the next clip's start.
    m_llEndTime = 0;
    return S_OK;
}

STDMETHODIMP AudioSource::SetMediaType(const AM_MEDIA_TYPE* type) {
    delete m_pType;
    // The source owns this copy. Pointers from GetFormat and GetStoredType lead into it and end
    // with the next call.
    m_pType = type ? new CMediaType(*type) : nullptr;
    return S_OK;
}

STDMETHODIMP AudioSource::SetVolumeList(VolumeList* list) {
    CAutoLock lock(m_clips.Lock());
    m_volumeList = list;
    return S_OK;
}

STDMETHODIMP AudioSource::SetEndTime(LONGLONG time) {
    m_llEndTime = time;
    return S_OK;
}

const WAVEFORMATEX* AudioSource::GetFormat() const {
    const WAVEFORMATEX* format = m_pType ? GetWaveFormatEx(m_pType) : nullptr;
    // A format without channels, bits or rate cannot be filled.
    if (!format || format->nChannels == 0 || format->wBitsPerSample == 0 || format->nSamplesPerSec == 0 ||
        format->nBlockAlign == 0)
        return nullptr;
    return format;
}

Clip* AudioSource::FindClipAt(LONGLONG t) { return m_clips.FindAt(t); }

void AudioSource::ForgetCursor() { m_clips.Forget(); }

// ---- the stream ------------------------------------------------------------------------------

AudioStream::AudioStream(HRESULT* result, AudioSource* source)
    : SeekableSourceStream("Audio stream", result, source, u"Audio Stream 0", "AudioStream", source->Instance()),
      m_pSource(source) {}

HRESULT AudioStream::GetMediaType(CMediaType* type) {
    // Fails until SetMediaType has stored a usable format, so the pin has no type to offer before
    // that.
    const CMediaType* stored = m_pSource->GetStoredType();
    if (!stored || !m_pSource->GetFormat())
        return E_FAIL;
    *type = *stored;
    return S_OK;
}

long AudioStream::BufferBytes() const {
    const WAVEFORMATEX* format = m_pSource->GetFormat();
    if (!format)
        return 0;
    long block = format->nBlockAlign;
    // The division comes first, so the result is a whole number of frames: 44100 / 20 = 2205
    // frames, times 4 bytes is 8820. A rate below 20 would give 0, hence the minimum of one block.
    long twentieth = static_cast<long>(format->nSamplesPerSec / 20) * block;
    return std::max(twentieth, block);
}

HRESULT AudioStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) {
    CAutoLock lock(m_pSource->pStateLock());
    long bytes = BufferBytes();
    if (bytes <= 0)
        return E_FAIL;
    ALLOCATOR_PROPERTIES want = {}, actual = {};
    // FillBuffer goes by the sample's own size, so an allocator that grants larger buffers than
    // asked for is also served.
    want.cBuffers = 3;
    want.cbBuffer = bytes;
    want.cbAlign = 1;
    return allocator->SetProperties(&want, &actual);
}

HRESULT AudioStream::DeliverEndFlush() {
    // A flush comes with a jump in position, so the next search begins at the first clip again.
    m_pSource->ForgetCursor();
    return CSourceStream::DeliverEndFlush();
}

HRESULT AudioStream::FillBuffer(IMediaSample* sample) {
    // Held to the end of the fill, so clips and envelope stay the same throughout. FindClipAt
    // takes the lock again, which a critical section allows on the same thread.
    CAutoLock lock(m_pSource->ListLock());
    const WAVEFORMATEX* format = m_pSource->GetFormat();
    if (!format)
        return E_FAIL;
    WaveFormat wave = WaveOf(*format);
    LONGLONG t = m_pPosition->m_llCurrent;
    Clip* clip;
    LONGLONG s, e, m;
    long n;
    // Never more samples than the buffer holds.
    const long capacity = sample->GetSize() / format->nBlockAlign;
    // A pass returns, leaves the loop with n above zero, or moves t to the end of the clip found,
    // so that the next search yields a later one.
    for (;;) {
        clip = m_pSource->FindClipAt(t);
        // Behind the last clip, silence runs up to the end time; after that S_FALSE ends the
        // stream.
        if (!clip)
            return FillSilence(sample, t, m_pSource->GetEndTime()) ? S_OK : S_FALSE;
        s = clip->GetStreamStart();
        e = clip->GetStreamEnd();
        m = clip->GetStreamSourceStart();
        if (t < s) {
            // A silent buffer stops at the clip's start and does not share its space with clip
            // sound. When no silence could be written, the clip begins in this buffer.
            if (FillSilence(sample, t, s))
                return S_OK;
            t = s;
        }
        n = capacity;
        // At 44100 Hz a full buffer of 2205 samples lasts 50 ms; with 20 ms of the clip left, n
        // becomes 882. The minimum keeps rounding from exceeding the buffer.
        if (t + wave.SamplesToTime(n) > e)
            n = static_cast<long>(std::min<LONGLONG>(wave.TimeToSamples(e - t), capacity));
        if (n > 0)
            break;
        // Less than half a sample of the clip is left: it ends here, and nothing past its end
        // is read.
        t = e;
        m_pPosition->m_llCurrent = e;
    }
    long bytes = n * format->nBlockAlign;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    int read;
    {
        // The clip's media is shared with the user interface, which measures, closes and reopens
        // it, and with the waveform worker: it is found, opened and read in one hold of the lock.
        std::lock_guard<std::recursive_mutex> sharing(MediaFile::SharingLock());
        MediaFile* media = clip->GetMediaSource(1);
        if (!media || !media->Reopen()) {
            LogMessage("AudioStream: can't read file\n");
            return E_FAIL;
        }
        // The offset into the clip is added to its start in the source: a clip placed at 10 s that
        // begins at 3 s of its media is read from 5 s when t is 12 s.
        read = media->ReadSamples(format, bytes, data, m + (t - s), TRUE);
    }
    long count;
    // Unreadable sound becomes silence of the full length, so the position still advances. After a
    // short read only the samples obtained count, and the next buffer carries on from there.
    if (read <= 0) {
        Silence(data, static_cast<size_t>(bytes), *format);
        count = n;
    } else {
        count = std::min<long>(read, n);
    }
    SetTimes(sample, t, count, TRUE);
    return S_OK;
}

int AudioStream::FillSilence(IMediaSample* sample, LONGLONG t, LONGLONG limit) {
    const WAVEFORMATEX* format = m_pSource->GetFormat();
    if (!format)
        return 0;
    // The end time also limits silence before and between clips.
    limit = std::min(limit, m_pSource->GetEndTime());
    if (t >= limit)
        return 0;
    WaveFormat wave = WaveOf(*format);
    long n = sample->GetSize() / format->nBlockAlign;
    // The last silent buffer is shortened to end at the limit. A rest that rounds to no sample
    // gives 0, and the caller goes on without a buffer.
    if (t + wave.SamplesToTime(n) > limit)
        n = static_cast<long>(wave.TimeToSamples(limit - t));
    if (n <= 0)
        return 0;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    Silence(data, static_cast<size_t>(sample->GetSize()), *format);
    SetTimes(sample, t, n, FALSE);
    return 1;
}

// The samples must already be in the buffer, because the envelope is applied to them in place. The
// data length is set before ApplyVolume, which takes its sample count from it.
void AudioStream::SetTimes(IMediaSample* sample, LONGLONG t, long count, BOOL withEnvelope) {
    const WAVEFORMATEX* format = m_pSource->GetFormat();
    WaveFormat wave = WaveOf(*format);
    CheckHResult(sample->SetActualDataLength(count * format->nBlockAlign), "AudioStream::SetActualDataLength", FALSE);
    LONGLONG end = t + wave.SamplesToTime(count);
    // The position advances by the samples delivered, so the next buffer starts where this one
    // ends. It stays in movie time; only the stamps are converted to stream time.
    m_pPosition->m_llCurrent = end;
    REFERENCE_TIME start = m_pPosition->ToStreamTime(t), stop = m_pPosition->ToStreamTime(end);
    CheckHResult(sample->SetTime(&start, &stop), "AudioStream::SetTime", FALSE);
    CheckHResult(sample->SetSyncPoint(TRUE), "AudioStream::SetSyncPoint", FALSE);
    if (withEnvelope)
        ApplyVolume(sample, t);
}

// Splits the buffer at the envelope points inside it and applies one ramp per piece. With 2205
// samples over 50 ms and a point at 20 ms, the ramps cover samples 0 to 882 and 882 to 2205.
void AudioStream::ApplyVolume(IMediaSample* sample, LONGLONG t) {
    const WAVEFORMATEX* format = m_pSource->GetFormat();
    VolumeList* volume = m_pSource->GetVolumeList();
    if (!volume || !format)
        return;
    BYTE* data = nullptr;
    if (CheckHResult(sample->GetPointer(&data), "AudioStream GetPointer", FALSE))
        return;
    WaveFormat wave = WaveOf(*format);
    long n = sample->GetActualDataLength() / format->nBlockAlign;
    if (n < 1)
        return;
    Timecode fe, fc;
    fe.FromReferenceTime(t + wave.SamplesToTime(n));
    fc.FromReferenceTime(t);
    int l0 = volume->GetLevelAt(fc);
    long a = 0;
    int previous = -1;
    for (;;) {
        // The index rises with each pass even when points lie at the same time, so the loop
        // reaches the end of the list and finishes.
        int i = std::max(volume->FindIndex(fc + 1) + 1, previous + 1);
        previous = i;
        Timecode fn = i < volume->GetCount() ? std::min(volume->GetAt(i).GetTime(), fe) : fe;
        int l1 = volume->GetLevelAt(fn);
        // The last piece takes n itself and not a converted time, so rounding leaves no samples at
        // the end without gain.
        long e = fn >= fe ? n : static_cast<long>(wave.TimeToSamples(fn.ToReferenceTime(0) - t));
        e = std::min(e, n);
        RampGain<14>(*format, data, nullptr, a, e, l0, l1);
        if (e >= n)
            break;
        a = std::max(a, e);
        fc = fn;
        l0 = l1;
    }
}
