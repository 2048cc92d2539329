// The program's own audio source: it reads the samples of every clip of a track from each clip's
// media file, fills the time before, between and (up to an end time) after the clips with
// silence, and applies the track's volume envelope.
#pragma once
#include <windows.h>

#include "media/ClipSearch.h"
#include "media/SourcePosition.h"
#include "model/RefPtr.h"
#include "streams.h"

class Clip;
class ClipList;
class VolumeList;

DEFINE_GUID(CLSID_AudioSource, 0x81E2FA81, 0x868A, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);
DEFINE_GUID(IID_IAudioSource, 0x81E2FA82, 0x868A, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct IAudioSource : public IUnknown {
    STDMETHOD(SetClipList)(ClipList* list) = 0;
    STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* type) = 0;
    STDMETHOD(SetVolumeList)(VolumeList* list) = 0;
    STDMETHOD(SetEndTime)(LONGLONG time) = 0;
};

class AudioSource;

class AudioStream : public SeekableSourceStream {
public:
    AudioStream(HRESULT* result, AudioSource* source);

    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT GetMediaType(CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    HRESULT DeliverEndFlush() override;

    // Fills the buffer with silence from t up to the limit; 1 when it did.
    int FillSilence(IMediaSample* sample, LONGLONG t, LONGLONG limit);
    // Data length, times and the envelope of a buffer of count samples from movie time t.
    void SetTimes(IMediaSample* sample, LONGLONG t, long count, BOOL withEnvelope);
    void ApplyVolume(IMediaSample* sample, LONGLONG t);
    // Bytes of one buffer: a twentieth of a second in whole sample frames. The preview's sound is
    // made a buffer for each pin of the audio mixer ahead of the speaker; short buffers let a volume
    // edit made while it plays be heard at once.
    long BufferBytes() const;

private:
    AudioSource* m_pSource;
};

class AudioSource : public CSource, public IAudioSource {
public:
    AudioSource(LPUNKNOWN outer, HRESULT* result);
    ~AudioSource() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetClipList(ClipList* list) override;
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP SetVolumeList(VolumeList* list) override;
    STDMETHODIMP SetEndTime(LONGLONG time) override;

    Clip* FindClipAt(LONGLONG t);
    void ForgetCursor();

    int Instance() const { return m_nInstance; }
    const CMediaType* GetStoredType() const { return m_pType; }
    const WAVEFORMATEX* GetFormat() const;
    LONGLONG GetEndTime() const { return m_llEndTime; }
    VolumeList* GetVolumeList() const { return m_volumeList; }
    CCritSec* ListLock() { return m_clips.Lock(); }
    AudioStream* Stream() const { return m_pStream; }

private:
    int m_nInstance;
    LONGLONG m_llSkipUnit = 0;
    ClipSearch m_clips;
    CMediaType* m_pType = nullptr;
    RefPtr<VolumeList> m_volumeList;
    LONGLONG m_llEndTime = 0;
    AudioStream* m_pStream = nullptr;
};
