// The queue an output pin hands its samples to while it is active and connected: it holds a
// thread of its own where the downstream pin's Receive may block, so that the pin's caller returns
// as soon as a sample is queued. Each hand-on answers false, doing nothing, where no queue is
// open; the pin decides what that means.
#pragma once
#include "dshow/COutputQueue.h"
#include "streams.h"

class PinQueue {
public:
    PinQueue() = default;
    ~PinQueue() { Close(); }
    PinQueue(const PinQueue&) = delete;
    PinQueue& operator=(const PinQueue&) = delete;

    // Opens the queue in front of the downstream pin unless one is open; a failure leaves none.
    HRESULT Open(IPin* downstream);
    void Close();
    // The queue while open, else null.
    COutputQueue* Get() const { return m_queue; }

    // The queue takes the sample (and a reference to it); result is what it answered.
    bool Receive(IMediaSample* sample, HRESULT* result);
    bool EndOfStream();
    bool BeginFlush();
    bool EndFlush();
    bool NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

private:
    COutputQueue* m_queue = nullptr;
};
