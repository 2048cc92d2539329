/*
 * Creates, feeds and destroys the COutputQueue of an output pin; between Open and Close the
 * streaming calls go to that queue.
 */
#include "media/PinQueue.h"

HRESULT PinQueue::Open(IPin* downstream) {
    if (m_queue)
        return S_OK;
    HRESULT hr = S_OK;
    // Decided by the downstream pin: a thread only when its Receive can block.
    m_queue = new COutputQueue(downstream, &hr, TRUE, FALSE, 1, FALSE, 10, 0);
    // The constructor reports failure through hr yet leaves an object behind, which later calls
    // would take for an open queue.
    if (FAILED(hr))
        Close();
    return hr;
}

void PinQueue::Close() {
    delete m_queue;
    m_queue = nullptr;
}

bool PinQueue::Receive(IMediaSample* sample, HRESULT* result) {
    if (!m_queue)
        return false;
    // The queue releases the sample once it is done with it; this reference pays for that, and the
    // caller keeps its own.
    sample->AddRef();
    *result = m_queue->Receive(sample);
    return true;
}

bool PinQueue::EndOfStream() {
    if (m_queue)
        m_queue->EOS();
    return m_queue != nullptr;
}

bool PinQueue::BeginFlush() {
    if (m_queue)
        m_queue->BeginFlush();
    return m_queue != nullptr;
}

bool PinQueue::EndFlush() {
    if (m_queue)
        m_queue->EndFlush();
    return m_queue != nullptr;
}

bool PinQueue::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    if (m_queue)
        m_queue->NewSegment(start, stop, rate);
    return m_queue != nullptr;
}
