// Puts a video stream on a fixed time grid: one output frame per grid step, each a copy of the
// input frame that covers that step. The file graph uses it so that an AVI file gets a constant
// frame rate from frames whose times the sequencers and mixers chose freely, and pictures up to
// the movie's end where its last picture clip ends before its sound.
#pragma once
#include <string>
#include <vector>

#include "streams.h"

DEFINE_GUID(CLSID_TimeResampler, 0x9ADF69E1, 0x3E25, 0x11D1, 0xB3, 0x3D, 0x00, 0xA0, 0x24, 0x9C, 0x56, 0x44);
DEFINE_GUID(IID_ITimeResampler, 0x9ADF69E2, 0x3E25, 0x11D1, 0xB3, 0x3D, 0x00, 0xA0, 0x24, 0x9C, 0x56, 0x44);

struct ITimeResampler : public IUnknown {
    // The grid step; set before the graph runs.
    STDMETHOD(SetSampleDuration)(REFERENCE_TIME duration) = 0;
    // With an end time above 0, the end of the stream fills the slots up to it with the last
    // frame, as a player holds it; 0 (the default) passes the end on at once.
    STDMETHOD(SetEndTime)(REFERENCE_TIME end) = 0;
};

class TimeResamplerFilter;

// Both pins pass type questions across the filter: the resampler changes times, and gives the
// output's type the grid step as its frame time.
class TimeResamplerInput : public CTransformInputPin {
public:
    TimeResamplerInput(TimeResamplerFilter* filter, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    const std::string& Label() const { return m_label; }

private:
    std::string m_label;
};

class TimeResamplerOutput : public CTransformOutputPin {
public:
    TimeResamplerOutput(TimeResamplerFilter* filter, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* type) override;
    // The input's type with the grid step as the frame time; not connected without an input.
    HRESULT GetMediaType(int position, CMediaType* type) override;
    const std::string& Label() const { return m_label; }

private:
    std::string m_label;
};

class TimeResamplerFilter : public CTransformFilter, public ITimeResampler {
public:
    TimeResamplerFilter(LPUNKNOWN outer, HRESULT* result);
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetSampleDuration(REFERENCE_TIME duration) override;
    STDMETHODIMP SetEndTime(REFERENCE_TIME end) override;

    CBasePin* GetPin(int n) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }
    HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }

    const std::string& GetName() const { return m_name; }
    REFERENCE_TIME GetSampleDuration() const { return m_duration; }

private:
    std::string m_name;
    REFERENCE_TIME m_duration = 1000000;
    REFERENCE_TIME m_inputStart = 0, m_inputStop = 0;
    REFERENCE_TIME m_previousStart = 0, m_previousStop = 0;
    REFERENCE_TIME m_slotStart = 0;
    REFERENCE_TIME m_nextSlot = 0;
    REFERENCE_TIME m_endTime = 0;
    // The last frame's bytes, kept only while an end time is set: the upstream buffer goes back
    // to its source once delivered.
    std::vector<BYTE> m_lastFrame;
    bool m_bHaveFrame = false;

    // Copies of the frame into the slots from the next one up to the grid point nearest `stop`.
    HRESULT FillSlots(const BYTE* source, long length, REFERENCE_TIME stop);
};
