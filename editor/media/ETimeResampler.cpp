/*
 * Creates the time resampler filter in a graph and passes the grid step and end time to its
 * ITimeResampler interface, tracing failures without raising them.
 */
#include "media/ETimeResampler.h"

#include "media/MediaTypes.h"
#include "media/TimeResamplerFilter.h"
#include "media/WrapperUtil.h"

using namespace wrapper_util;

ETimeResampler::ETimeResampler() = default;

ETimeResampler::ETimeResampler(EGraphBuilder& graph) { Create(graph); }

ETimeResampler::ETimeResampler(const ETimeResampler& other) = default;

ETimeResampler& ETimeResampler::operator=(const ETimeResampler& other) = default;

ETimeResampler::~ETimeResampler() = default;

int ETimeResampler::Create(EGraphBuilder& graph) {
    return CreateOwn<TimeResamplerFilter>(*this, graph, IID_ITimeResampler, m_pResampler, "ITimeResampler");
}

// Gives up the interface as well as the base's pointers, as either reference alone would keep the
// filter alive.
void ETimeResampler::Release() {
    Drop(m_pResampler);
    EFilter::Release();
}

// A step of 400000 is 40 ms, or 25 frames a second. Before Create the call only traces E_POINTER
// and the value is not kept.
void ETimeResampler::SetSampleDuration(LONGLONG duration) {
    HRESULT hr = m_pResampler ? m_pResampler->SetSampleDuration(duration) : E_POINTER;
    CheckHResult(hr, "ITimeResampler::SetSampleDuration", FALSE);
}

void ETimeResampler::SetEndTime(LONGLONG end) {
    HRESULT hr = m_pResampler ? m_pResampler->SetEndTime(end) : E_POINTER;
    CheckHResult(hr, "ITimeResampler::SetEndTime", FALSE);
}
