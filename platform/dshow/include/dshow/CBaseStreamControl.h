// The start and stop times of one output pin's stream (IAMStreamControl), and the decision for each
// sample the pin is about to deliver. The pin supplies IUnknown; the settings outlive runs of the
// graph, the ended state lasts one run.
#pragma once
#include <cstdint>
#include <mutex>

#include "strmif.h"

class CBaseStreamControl : public IAMStreamControl {
public:
    STDMETHODIMP StartAt(const REFERENCE_TIME* ptStart, DWORD dwCookie) override;
    STDMETHODIMP StopAt(const REFERENCE_TIME* ptStop, BOOL bSendExtra, DWORD dwCookie) override;
    STDMETHODIMP GetInfo(AM_STREAM_INFO* pInfo) override;

    enum StreamState {
        STREAM_FLOWING,     // deliver the sample
        STREAM_DISCARDING,  // drop it; the stream has not started (or will never)
        STREAM_ENDED,       // drop it; the stream flowed and its stop time has come
    };
    // For a sample that starts at tSampleStart (stream time). The first answer STREAM_ENDED of a run
    // comes with *firstEnd set: the pin then delivers end of stream, exactly once. A stream that
    // never flowed is not ended by its stop time; it discards.
    StreamState CheckStreamState(REFERENCE_TIME tSampleStart, bool* firstEnd = nullptr);
    // A new run: the stream may flow again until the stop time.
    void ResetStreamEnd();

private:
    std::mutex m_lock;
    // Until told otherwise the stream flows from now and never stops.
    REFERENCE_TIME m_start = INT64_MIN;
    REFERENCE_TIME m_stop = MAXLONGLONG;
    bool m_neverStart = false;
    bool m_startDefined = false;
    bool m_stopDefined = false;
    bool m_sendExtra = false;
    DWORD m_startCookie = 0, m_stopCookie = 0;
    bool m_flowed = false;   // this run delivered samples
    bool m_endSent = false;  // and has ended at the stop time
};
