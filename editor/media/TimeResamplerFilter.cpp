/*
 * Puts a stream of frames on an even time grid: frames come in at any spacing and go out as copies
 * that each last one step. Receive works out where the grid stands, and FillSlots writes as many
 * copies as the frame's stop time calls for, which may be none. EndOfStream uses the same routine
 * to carry the last picture on to a set end time. These calls share m_nextSlot, the start of the
 * next slot to write. The neighbours settle the type between them through the filter, except that
 * the output puts the step in as the frame time.
 */
#include "media/TimeResamplerFilter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Counts the filters made in this process, so that each gets its own name; atomic because they may
// be created on different threads.
std::atomic<int> g_instances{0};

// A result longer than 63 characters is cut off. With "%sI" the name TimeResampler1 becomes
// TimeResampler1I.
std::string Numbered(const char* format, const std::string& text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

// The types the pin at the other end of `pin` offers; not connected without one.
HRESULT PeerTypes(CBasePin* pin, IEnumMediaTypes** types) {
    if (!types)
        return E_POINTER;
    *types = nullptr;
    IPin* peer = pin ? pin->GetConnected() : nullptr;
    return peer ? peer->EnumMediaTypes(types) : VFW_E_NOT_CONNECTED;
}

// Whether the pin at the other end of `pin` takes the type; everything while there is none.
HRESULT PeerAccepts(CBasePin* pin, const CMediaType* type) {
    IPin* peer = pin ? pin->GetConnected() : nullptr;
    if (!peer)
        return S_OK;
    return peer->QueryAccept(type) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

}  // namespace

TimeResamplerInput::TimeResamplerInput(TimeResamplerFilter* filter, HRESULT* result)
    : CTransformInputPin("Resampler In", filter, result, u"Resampler In"), m_label(Numbered("%sI", filter->GetName())) {}

// The filter has no demands of its own: the pin downstream decides, and with none connected any
// type passes.
HRESULT TimeResamplerInput::CheckMediaType(const CMediaType* type) {
    return PeerAccepts(m_pTransformFilter->m_pOutput, type);
}

STDMETHODIMP TimeResamplerInput::EnumMediaTypes(IEnumMediaTypes** types) {
    return PeerTypes(m_pTransformFilter->m_pOutput, types);
}

TimeResamplerOutput::TimeResamplerOutput(TimeResamplerFilter* filter, HRESULT* result)
    : CTransformOutputPin("Resampler Out", filter, result, u"Resampler Out"),
      m_label(Numbered("%sO", filter->GetName())) {}

// The output carries the input's type with the grid step as its frame time: whatever is written
// downstream (an AVI file) takes its frame rate from there.
HRESULT TimeResamplerOutput::CheckMediaType(const CMediaType* type) {
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    if (!in->IsConnected())
        return PeerAccepts(in, type);
    CMediaType wanted;
    if (GetMediaType(0, &wanted) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The input's type with the new frame time is accepted without asking upstream, whose pin may
    // know only its own frame time. Any other type needs the upstream pin's consent.
    if (*type == wanted)
        return S_OK;
    return PeerAccepts(in, type);
}

HRESULT TimeResamplerOutput::GetMediaType(int position, CMediaType* type) {
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    if (!in->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = in->CurrentMediaType();
    // Only a VIDEOINFOHEADER has the field at this place, so the format and its length are checked
    // before the cast. The change is made to the caller's copy; the input's type keeps its frame
    // time.
    if (IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo) && type->FormatLength() >= sizeof(VIDEOINFOHEADER))
        reinterpret_cast<VIDEOINFOHEADER*>(type->Format())->AvgTimePerFrame =
            static_cast<TimeResamplerFilter*>(m_pTransformFilter)->GetSampleDuration();
    return S_OK;
}

TimeResamplerFilter::TimeResamplerFilter(LPUNKNOWN outer, HRESULT* result)
    : CTransformFilter("TimeResampler", outer, CLSID_TimeResampler) {
    char name[32];
    std::snprintf(name, sizeof name, "TimeResampler%d", ++g_instances);
    m_name = name;
    if (result)
        *result = S_OK;
}

CUnknown* WINAPI TimeResamplerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) TimeResamplerFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP TimeResamplerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_ITimeResampler)
        return GetInterface(static_cast<ITimeResampler*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// A step set after the output has connected changes the grid but not the frame time in the type
// already agreed.
STDMETHODIMP TimeResamplerFilter::SetSampleDuration(REFERENCE_TIME duration) {
    m_duration = duration;
    return S_OK;
}

CBasePin* TimeResamplerFilter::GetPin(int n) {
    // The pins are made on first request and before the base call, because
    // CTransformFilter::GetPin would otherwise create its own plain pins.
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new TimeResamplerInput(this, &hr);
        m_pOutput = new TimeResamplerOutput(this, &hr);
    }
    return CTransformFilter::GetPin(n);
}

HRESULT TimeResamplerFilter::Receive(IMediaSample* sample) {
    AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    // Samples of other streams, such as control data, are passed on as they are and do not touch
    // the grid.
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(sample);
    const REFERENCE_TIME step = m_duration;
    if (step <= 0)
        return E_UNEXPECTED;  // no grid to put frames on
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    m_inputStart = start;
    m_inputStop = stop;
    // A start that does not move forward, as after a seek back, begins the grid anew.
    const bool restart = start <= m_previousStart;
    m_previousStart = start;
    m_previousStop = stop;
    // Rounds down to the grid: with a step of 400000, a start of 1000000 gives 800000.
    const REFERENCE_TIME first = (start / step) * step;
    if (restart)
        m_slotStart = m_nextSlot = first;

    BYTE* source = nullptr;
    sample->GetPointer(&source);
    const long length = sample->GetActualDataLength();
    // The picture is copied, since the sample goes back to its allocator after this call. Without
    // an end time EndOfStream has no use for it, and the copying is saved.
    if (m_endTime > 0 && source && length > 0) {
        m_lastFrame.assign(source, source + length);
        m_bHaveFrame = true;
    }
    return FillSlots(source, length, stop);
}

HRESULT TimeResamplerFilter::FillSlots(const BYTE* source, long length, REFERENCE_TIME stop) {
    const REFERENCE_TIME step = m_duration;
    // Rounds the stop to the nearest grid point. With a step of 400000 and m_nextSlot at 0, a
    // frame ending at 1000000 gives 1200000 and fills three slots. If the next frame ends at
    // 1300000 it also gives 1200000, so it fills none and is dropped.
    const REFERENCE_TIME last = ((stop + step / 2) / step) * step;
    while (last > m_nextSlot) {
        m_slotStart = m_nextSlot;
        // Moved on before the buffer is fetched, so a slot that fails is skipped and not tried
        // again.
        m_nextSlot += step;
        IMediaSample* out = nullptr;
        HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* target = nullptr;
        out->GetPointer(&target);
        // Never copies more than the output buffer holds; a longer frame is cut.
        const long n = std::min(length, out->GetSize());
        out->SetActualDataLength(n);
        if (n > 0)
            std::memcpy(target, source, size_t(n));
        REFERENCE_TIME slotStart = m_slotStart, slotStop = m_nextSlot;
        out->SetTime(&slotStart, &slotStop);
        hr = m_pOutput->Deliver(out);
        out->Release();
        // S_FALSE counts too: it means that downstream wants no more, and Receive passes it
        // upstream.
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

STDMETHODIMP TimeResamplerFilter::SetEndTime(REFERENCE_TIME end) {
    m_endTime = end;
    if (end <= 0) {
        m_lastFrame.clear();
        m_bHaveFrame = false;
    }
    return S_OK;
}

// The movie goes on after its last picture (its sound runs longer): the picture a player keeps
// showing stands in the file until the end.
HRESULT TimeResamplerFilter::EndOfStream() {
    // With a step of 400000, the next slot at 1200000 and the end at 2000000, two more copies go
    // out. If the grid has already reached the end, none do. The result is not looked at, so the
    // end of the stream is sent on in any case.
    if (m_endTime > 0 && m_bHaveFrame && m_duration > 0 && m_pOutput->IsConnected())
        FillSlots(m_lastFrame.data(), static_cast<long>(m_lastFrame.size()), m_endTime);
    return CTransformFilter::EndOfStream();
}

// Frames are copied whole, so the output asks for buffers like those of the input's allocator.
HRESULT TimeResamplerFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
    ALLOCATOR_PROPERTIES want{};
    want.cBuffers = 1;
    want.cbBuffer = 1;
    if (m_pInput->IsConnected()) {
        IMemAllocator* upstream = nullptr;
        HRESULT hr = m_pInput->GetAllocator(&upstream);
        if (FAILED(hr))
            return hr;
        hr = upstream->GetProperties(&want);
        upstream->Release();
        if (FAILED(hr))
            return hr;
    }
    // Raises zeros to 1, because an allocator refuses an alignment of 0 and cannot work without
    // buffers.
    want.cBuffers = std::max(want.cBuffers, 1L);
    want.cbBuffer = std::max(want.cbBuffer, 1L);
    want.cbAlign = std::max(want.cbAlign, 1L);
    want.cbPrefix = std::max(want.cbPrefix, properties ? properties->cbPrefix : 0L);
    ALLOCATOR_PROPERTIES got{};
    HRESULT hr = allocator->SetProperties(&want, &got);
    if (FAILED(hr))
        return hr;
    // SetProperties may succeed and still grant less than was asked, so the result is compared.
    if (got.cBuffers < want.cBuffers || got.cbBuffer < want.cbBuffer || got.cbAlign < want.cbAlign)
        return E_FAIL;
    return S_OK;
}
