/*
 * Creates the tee filter in a graph and forwards calls to its ITee interface, whose failures are
 * traced and not raised.
 */
#include "media/ETee.h"

#include "media/MediaTypes.h"
#include "media/TeeFilter.h"
#include "media/WrapperUtil.h"

using namespace wrapper_util;

ETee::ETee() = default;

ETee::ETee(EGraphBuilder& graph) { Create(graph); }

ETee::ETee(const ETee& other) = default;

ETee& ETee::operator=(const ETee& other) = default;

ETee::~ETee() = default;

int ETee::Create(EGraphBuilder& graph) { return CreateOwn<TeeFilter>(*this, graph, IID_ITee, m_pTee, "ITee"); }

// The interface is a further reference to the filter, so it is given up along with the base's.
void ETee::Release() {
    Drop(m_pTee);
    EFilter::Release();
}

void ETee::AddPin() { CheckHResult(m_pTee ? m_pTee->AddPin() : E_POINTER, "ITee:AddPin", FALSE); }

void ETee::DropSamples(DWORD a, DWORD b, DWORD c) {
    CheckHResult(m_pTee ? m_pTee->DropSamples(a, b, c) : E_POINTER, "ITee:DropSamples", FALSE);
}
