/*
 * Decides for each sample whether it is discarded, delivered or past the end, using the times set
 * by StartAt and StopAt. CheckStreamState remembers in m_flowed and m_endSent what has happened
 * until ResetStreamEnd clears both; m_lock guards all of it.
 */
#include "dshow/CBaseStreamControl.h"

#include <climits>

#include "winerror.h"

STDMETHODIMP CBaseStreamControl::StartAt(const REFERENCE_TIME* ptStart, DWORD dwCookie) {
    std::lock_guard g(m_lock);
    // A null time means at once, since no sample starts before LLONG_MIN; MAXLONGLONG means never.
    m_start = ptStart ? *ptStart : LLONG_MIN;
    m_neverStart = ptStart && *ptStart == MAXLONGLONG;
    m_startDefined = !m_neverStart;
    m_startCookie = dwCookie;
    return S_OK;
}

STDMETHODIMP CBaseStreamControl::StopAt(const REFERENCE_TIME* ptStop, BOOL bSendExtra, DWORD dwCookie) {
    std::lock_guard g(m_lock);
    m_stop = ptStop ? *ptStop : LLONG_MIN;
    // MAXLONGLONG cancels the stop, while null stops at once.
    m_stopDefined = !ptStop || *ptStop != MAXLONGLONG;
    m_sendExtra = bSendExtra != FALSE;
    m_stopCookie = dwCookie;
    return S_OK;
}

STDMETHODIMP CBaseStreamControl::GetInfo(AM_STREAM_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    std::lock_guard g(m_lock);
    pInfo->tStart = m_start;
    pInfo->tStop = m_stop;
    pInfo->dwStartCookie = m_startCookie;
    pInfo->dwStopCookie = m_stopCookie;
    pInfo->dwFlags = (m_startDefined ? AM_STREAM_INFO_START_DEFINED : 0) | (m_stopDefined ? AM_STREAM_INFO_STOP_DEFINED : 0) |
                     (m_sendExtra ? AM_STREAM_INFO_STOP_SEND_EXTRA : 0) |
                     (m_neverStart || m_endSent ? AM_STREAM_INFO_DISCARDING : 0);
    return S_OK;
}

CBaseStreamControl::StreamState CBaseStreamControl::CheckStreamState(REFERENCE_TIME tSampleStart, bool* firstEnd) {
    std::lock_guard g(m_lock);
    if (firstEnd)
        *firstEnd = false;
    // The stop is tested first and includes its own time. With start 100 and stop 200, samples at
    // 50, 100, 200 and 210 are discarded, flowing, ended with firstEnd true, and ended with
    // firstEnd false.
    if (m_stopDefined && tSampleStart >= m_stop) {
        // Only a stream that flowed is ended; one that never started just goes on discarding, so
        // that a later start in the same run still reaches downstream.
        if (m_flowed && !m_endSent) {
            m_endSent = true;
            if (firstEnd)
                *firstEnd = true;
        }
        return m_flowed ? STREAM_ENDED : STREAM_DISCARDING;
    }
    if (m_neverStart || tSampleStart < m_start)
        return STREAM_DISCARDING;
    if (m_endSent)
        return STREAM_ENDED;
    m_flowed = true;
    return STREAM_FLOWING;
}

void CBaseStreamControl::ResetStreamEnd() {
    std::lock_guard g(m_lock);
    m_flowed = false;
    m_endSent = false;
}
