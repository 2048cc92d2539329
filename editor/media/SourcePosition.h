// The seeking object of the program's own source streams: it keeps the stream's start, stop and
// current position in movie time and the rate. A seek flushes the stream, stops its worker,
// stores the new positions and restarts the worker, which then fills from the new current
// position; the stream moves the current position on as it delivers.
#pragma once
#include <windows.h>

#include <atomic>

#include "streams.h"

class ASourcePosition : public IMediaSeeking, public CMediaPosition {
public:
    DECLARE_IUNKNOWN
    ASourcePosition(LPCTSTR name, LPUNKNOWN outer, CCritSec* lock, CSourceStream* stream);
    ~ASourcePosition() override = default;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME* length) override;
    STDMETHODIMP put_CurrentPosition(REFTIME time) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* time) override;
    STDMETHODIMP get_StopTime(REFTIME* time) override;
    STDMETHODIMP put_StopTime(REFTIME time) override;
    STDMETHODIMP get_PrerollTime(REFTIME*) override { return E_NOTIMPL; }
    STDMETHODIMP put_PrerollTime(REFTIME) override { return E_NOTIMPL; }
    STDMETHODIMP put_Rate(double rate) override;
    STDMETHODIMP get_Rate(double* rate) override;
    STDMETHODIMP CanSeekForward(LONG* can) override;
    STDMETHODIMP CanSeekBackward(LONG* can) override;

    // The repositioning step: flush, stop the worker, store, restart.
    virtual HRESULT ChangePositions(LONGLONG start, LONGLONG stop);

    void SetStopPosition(LONGLONG stop) { m_llStop = stop; }
    // The stream time of a movie time: (t - start) / rate, undivided for a rate of 0 or below.
    LONGLONG ToStreamTime(LONGLONG t) const;

    LONGLONG GetStart() const { return m_llStart; }
    LONGLONG GetStop() const { return m_llStop; }
    double Rate() const { return m_dRate; }

    // Written by the stream as it delivers, read by the graph's position polls on other threads.
    std::atomic<LONGLONG> m_llCurrent{0};

protected:
    CSourceStream* m_pStream;
    LONGLONG m_llStart = 0;
    LONGLONG m_llStop = 0;
    GUID m_timeFormat = {};
    double m_dRate = 1.0;
    CCritSec* m_pLock;
};

// A source stream that hands out its own seeking object; label names it in traces.
class SeekableSourceStream : public CSourceStream {
public:
    SeekableSourceStream(LPCTSTR objectName, HRESULT* result, CSource* source, LPCWSTR pinName, const char* label,
                         int instance);
    ~SeekableSourceStream() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ASourcePosition* Position() { return m_pPosition; }

protected:
    char m_label[32];
    ASourcePosition* m_pPosition;
};
