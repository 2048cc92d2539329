// The video source of still pictures: given the clips of one track whose graphic assets can give
// a picture, it produces one video sample per sample duration while the movie time lies inside
// such a clip, each carrying the clip's picture; between and after the clips it produces nothing.
#pragma once
#include <windows.h>

#include "media/ClipSearch.h"
#include "media/SourcePosition.h"
#include "model/Dib.h"
#include "model/RefPtr.h"
#include "streams.h"

class Clip;
class ClipList;

DEFINE_GUID(IID_IDibSource, 0x384FFA42, 0xEF63, 0x11CF, 0xBA, 0x1C, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct IDibSource : public IUnknown {
    STDMETHOD(SetSize)(int width, int height, int bits) = 0;
    STDMETHOD(SetSampleDuration)(LONGLONG duration) = 0;
    STDMETHOD(SetClipList)(ClipList* list) = 0;
};

class DibSource;

class DibStream : public SeekableSourceStream {
public:
    DibStream(HRESULT* result, DibSource* source);
    ~DibStream() override;

    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT GetMediaType(CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    HRESULT Inactive() override;
    HRESULT DeliverEndFlush() override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;

    // The list's first picture, or a black one of the filter's size; kept until inactive.
    Dib* GetDefaultPicture();

private:
    DibSource* m_pSource;
    RefPtr<Dib> m_defaultPicture;
};

class DibSource : public CSource, public IDibSource {
public:
    DibSource(LPUNKNOWN outer, HRESULT* result);
    ~DibSource() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetSize(int width, int height, int bits) override;
    STDMETHODIMP SetSampleDuration(LONGLONG duration) override;
    STDMETHODIMP SetClipList(ClipList* list) override;

    // From the cursor (or the first clip), the first clip ending after t; null past the last.
    Clip* FindClipAt(LONGLONG t);
    void ForgetCursor();

    int Instance() const { return m_nInstance; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Bits() const { return m_nBits; }
    LONGLONG SampleDuration() const { return m_llSampleDuration; }
    DibStream* Stream() const { return m_pStream; }
    CCritSec* ListLock() { return m_clips.Lock(); }
    ClipList* GetClipList() const { return m_clips.List(); }

private:
    int m_nInstance;
    int m_nWidth = 160;
    int m_nHeight = 120;
    int m_nBits = 24;
    LONGLONG m_llSampleDuration = 660000;
    ClipSearch m_clips;
    DibStream* m_pStream = nullptr;
};
