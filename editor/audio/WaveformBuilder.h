// The timeline's background worker for waveforms: the timeline queues, under the waveform lock,
// every visible clip whose data is missing (selected clips first); the worker computes them one
// by one without the lock and repaints each clip's area of its track when done.
#pragma once
#include <afxmt.h>

#include <atomic>
#include <thread>

#include "model/RefPtr.h"

class ClipList;

class WaveformBuilder {
public:
    WaveformBuilder();
    // Waits for a computation in progress and for the worker to end, without holding the lock.
    ~WaveformBuilder();
    WaveformBuilder(const WaveformBuilder&) = delete;
    WaveformBuilder& operator=(const WaveformBuilder&) = delete;

    CCriticalSection& GetLock() { return m_lock; }
    void QueueVisibleClips();
    int GetQueuedCount() const;

private:
    void Work();

    RefPtr<ClipList> m_queue;
    CCriticalSection m_lock;
    CEvent m_event{FALSE, TRUE};
    // 1 running, 2 stop requested, 0 ended.
    std::atomic<int> m_nState{0};
    std::thread m_worker;
};
