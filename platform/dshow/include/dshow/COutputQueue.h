// Delivers samples to an input pin, either directly or through a queue served by its own thread
// (chosen by the pin's ReceiveCanBlock when asked to detect). Flushes, end of stream and new
// segments keep their order with the samples.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "strmif.h"

#define DEFAULTCACHE 10

class COutputQueue {
public:
    COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE, LONG lBatchSize = 1,
                 BOOL bBatchExact = FALSE, LONG lListSize = DEFAULTCACHE, DWORD dwPriority = 0,
                 bool bFlushingOpt = false);
    ~COutputQueue();
    COutputQueue(const COutputQueue&) = delete;
    COutputQueue& operator=(const COutputQueue&) = delete;

    void BeginFlush();
    void EndFlush();
    void EOS();
    void SendAnyway();
    void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    // Takes over the caller's reference; answers the first failure of an earlier delivery.
    HRESULT Receive(IMediaSample* pSample);
    HRESULT ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed);
    // For a producer that reads ahead: once `full` packets are queued, waits until no more than
    // `most` are left, so that it is woken once per batch rather than once per sample. Returns at
    // once while flushing, after an error downstream, or after ReleaseWaiters.
    void WaitForRoom(size_t full, size_t most);
    // Lets a producer waiting for room go (before stopping it).
    void ReleaseWaiters();
    void Reset();
    BOOL IsIdle();
    BOOL IsQueued() const { return m_queued; }
    // Work done on each sample by the thread that delivers it, just before it goes downstream (a
    // producer whose samples' bytes are best fetched on the thread that goes on to use them). The
    // work may put another sample in its place, taking over the reference to the one it was given
    // and handing over one to its own. A failure keeps the sample back and counts as a failure
    // downstream. Set before the first sample.
    void SetBeforeDelivery(std::function<HRESULT(IMediaSample*&)> work) { m_before = std::move(work); }

private:
    struct Packet {
        enum Kind { Sample, EndOfStream, Segment } kind;
        IMediaSample* sample;
        REFERENCE_TIME tStart, tStop;
        double rate;
    };
    void ThreadProc();
    // The packet's sample may change (see SetBeforeDelivery); the caller releases what it holds.
    HRESULT DeliverDirect(Packet& p);

    IPin* m_pPin;             // counted
    IMemInputPin* m_pInputPin;  // counted
    bool m_queued = false;
    bool m_flushing = false;
    bool m_terminate = false;
    bool m_busy = false;
    HRESULT m_hr = S_OK;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::condition_variable m_room;
    size_t m_roomAt = 0;  // the queue length a waiting producer wants
    bool m_roomWanted = false;
    bool m_releaseWaiters = false;
    std::deque<Packet> m_list;
    std::function<HRESULT(IMediaSample*&)> m_before;
    std::thread m_thread;
};
