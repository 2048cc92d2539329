/*
 * Passes samples, end of stream and new segments to a downstream pin, either directly on the
 * caller's thread or through a list emptied by one worker thread. Sharing one list keeps the three
 * kinds of packet in the order they were sent. In queued mode m_lock guards the list and the state
 * flags, and it is let go while the worker delivers. m_hr remembers the first sample result other
 * than S_OK and turns later samples away until EndFlush or Reset clears it.
 */
#include "dshow/COutputQueue.h"

COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG, BOOL, LONG, DWORD, bool)
    : m_pPin(pInputPin), m_pInputPin(nullptr) {
    if (!pInputPin) {
        if (phr)
            *phr = E_POINTER;
        return;
    }
    m_pPin->AddRef();
    HRESULT hr = pInputPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    if (FAILED(hr)) {
        if (phr)
            *phr = hr;
        return;
    }
    // With bAuto the pin decides: a thread is used only if its Receive may block. Otherwise bQueue
    // is the answer.
    m_queued = bAuto ? m_pInputPin->ReceiveCanBlock() == S_OK : bQueue != FALSE;
    if (m_queued)
        m_thread = std::thread([this] { ThreadProc(); });
}

COutputQueue::~COutputQueue() {
    {
        std::lock_guard g(m_lock);
        m_terminate = true;
        m_changed.notify_all();
        m_room.notify_all();
    }
    // The worker must be gone before the list and the pins are released, since it uses both. It
    // checks m_terminate before taking a packet, so what is still queued is released undelivered
    // below.
    if (m_thread.joinable())
        m_thread.join();
    for (Packet& p : m_list)
        if (p.sample)
            p.sample->Release();
    if (m_pInputPin)
        m_pInputPin->Release();
    if (m_pPin)
        m_pPin->Release();
}

HRESULT COutputQueue::DeliverDirect(Packet& p) {
    switch (p.kind) {
    case Packet::Sample:
        // The hook runs ahead of each sample, and anything but S_OK from it withholds the sample.
        // S_FALSE becomes E_FAIL, so the caller sees a real failure.
        if (m_before)
            if (HRESULT hr = m_before(p.sample); hr != S_OK)
                return FAILED(hr) ? hr : E_FAIL;
        return m_pInputPin->Receive(p.sample);
    case Packet::EndOfStream:
        return m_pPin->EndOfStream();
    case Packet::Segment:
        return m_pPin->NewSegment(p.tStart, p.tStop, p.rate);
    }
    return S_OK;
}

void COutputQueue::ThreadProc() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return m_terminate || !m_list.empty(); });
        if (m_terminate)
            return;
        Packet p = m_list.front();
        m_list.pop_front();
        // Waiters are woken only once the list has drained to their mark, not after each packet.
        if (m_roomWanted && m_list.size() <= m_roomAt) {
            m_roomWanted = false;  // one wake for the batch
            m_room.notify_all();
        }
        // Set under the same lock as the pop, so IsIdle and EndFlush never find the list empty
        // while this packet is still on its way.
        m_busy = true;
        // Delivery can block downstream; holding the lock would stop new samples and also the
        // BeginFlush that is to free it.
        lock.unlock();
        HRESULT hr = DeliverDirect(p);
        if (p.sample)
            p.sample->Release();
        lock.lock();
        m_busy = false;
        // Only the first bad sample result is kept. Waiters are woken because WaitForRoom gives up
        // on an error.
        if (hr != S_OK && p.kind == Packet::Sample && m_hr == S_OK) {
            m_hr = hr;
            m_room.notify_all();
        }
        // EndFlush waits on this for m_busy to clear.
        m_changed.notify_all();
    }
}

HRESULT COutputQueue::Receive(IMediaSample* pSample) {
    long processed = 0;
    return ReceiveMultiple(&pSample, 1, &processed);
}

// Once past the pointer check, it takes over one reference per sample, delivered or not, so the
// caller must not release them again.
HRESULT COutputQueue::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    *nSamplesProcessed = 0;
    if (!m_queued) {
        // Direct: the caller's references end here.
        HRESULT hr = m_hr;
        for (long i = 0; i < nSamples; ++i) {
            Packet p{Packet::Sample, pSamples[i], 0, 0, 1.0};
            // After the first result other than S_OK the remaining samples are only released. If
            // the second of three fails, the count is 1 and the third is never offered.
            if (hr == S_OK && !m_flushing) {
                hr = DeliverDirect(p);
                if (hr == S_OK)
                    ++*nSamplesProcessed;
                else
                    m_hr = hr;
            }
            p.sample->Release();
        }
        return hr;
    }
    std::lock_guard g(m_lock);
    if (m_flushing || m_hr != S_OK) {
        for (long i = 0; i < nSamples; ++i)
            pSamples[i]->Release();
        return m_flushing ? S_FALSE : m_hr;
    }
    // The references move into the list; the worker, a flush or the destructor releases them.
    for (long i = 0; i < nSamples; ++i)
        m_list.push_back({Packet::Sample, pSamples[i], 0, 0, 1.0});
    *nSamplesProcessed = nSamples;
    m_changed.notify_all();
    return S_OK;
}

void COutputQueue::EOS() {
    if (!m_queued) {
        if (m_hr == S_OK)
            m_pPin->EndOfStream();
        return;
    }
    std::lock_guard g(m_lock);
    // An end sent while flushing belongs to what the flush throws away (a source that reached its
    // end just as it was sought); delivered after the flush it would end the new segment.
    if (m_flushing)
        return;
    m_list.push_back({Packet::EndOfStream, nullptr, 0, 0, 1.0});
    m_changed.notify_all();
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (!m_queued) {
        m_pPin->NewSegment(tStart, tStop, dRate);
        return;
    }
    std::lock_guard g(m_lock);
    m_list.push_back({Packet::Segment, nullptr, tStart, tStop, dRate});
    m_changed.notify_all();
}

// Nothing is held back for batching: queued packets wake the worker at once, so there is nothing
// to push out.
void COutputQueue::SendAnyway() {}

// Must be followed by EndFlush, since samples are turned away until m_flushing is cleared there.
void COutputQueue::BeginFlush() {
    {
        std::lock_guard g(m_lock);
        m_flushing = true;
        for (Packet& p : m_list)
            if (p.sample)
                p.sample->Release();
        m_list.clear();
        m_room.notify_all();
    }
    // Downstream lets go of a blocked delivery, so the queue's thread comes back.
    m_pPin->BeginFlush();
}

void COutputQueue::EndFlush() {
    {
        std::unique_lock lock(m_lock);
        // A delivery begun before the flush has to finish first; otherwise its error could be
        // stored after m_hr is cleared and block the new data. Without a worker m_busy stays false
        // and this passes at once.
        m_changed.wait(lock, [&] { return !m_busy || !m_queued; });
        m_hr = S_OK;
        m_flushing = false;
    }
    m_pPin->EndFlush();
}

// Holds a producer back with two marks, so it does not wake for every packet. With full 30 and
// most 10, a list of 29 returns at once, while at 30 the caller sleeps until 10 or fewer remain. A
// flush, an error, shutdown or ReleaseWaiters also ends the wait, so returning does not prove
// there is room.
void COutputQueue::WaitForRoom(size_t full, size_t most) {
    if (!m_queued)
        return;
    std::unique_lock lock(m_lock);
    auto roomy = [&] { return m_list.size() <= most || m_flushing || m_terminate || m_hr != S_OK || m_releaseWaiters; };
    if (m_list.size() < full || roomy())
        return;
    m_roomAt = most;
    m_roomWanted = true;
    m_room.wait(lock, roomy);
    m_roomWanted = false;
}

void COutputQueue::ReleaseWaiters() {
    std::lock_guard g(m_lock);
    // Kept as a flag and not just a wake, so a caller about to enter WaitForRoom passes through as
    // well.
    m_releaseWaiters = true;
    m_room.notify_all();
}

// Lets samples in again after a failed delivery, without a flush; packets already queued stay.
void COutputQueue::Reset() {
    std::lock_guard g(m_lock);
    m_hr = S_OK;
}

// In direct mode this is true even during a delivery, because neither the list nor m_busy is used
// there.
BOOL COutputQueue::IsIdle() {
    std::lock_guard g(m_lock);
    return m_list.empty() && !m_busy;
}
