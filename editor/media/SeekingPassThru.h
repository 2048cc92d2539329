// The seeking object that the program's own filters with several inputs, or that reposition
// their input themselves, hand out from their output pins: it forwards seeks to the peers of one
// or more input pins, each with its own time offset, and merges their answers.
#pragma once
#include <windows.h>

#include "combase.h"
#include "strmif.h"

// The aggregatable base: IMediaSeeking on an object whose IUnknown is its filter's.
class CXMediaSeeking : public CUnknown, public IMediaSeeking {
public:
    DECLARE_IUNKNOWN
    CXMediaSeeking(LPCTSTR name, LPUNKNOWN outer) : CUnknown(name, outer) {}
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
};

class SeekingPassThru : public CXMediaSeeking {
public:
    explicit SeekingPassThru(LPUNKNOWN outer) : CXMediaSeeking(nullptr, outer) {}
    ~SeekingPassThru() override;

    // Takes the seeking interfaces of the peers of the pins; offsets (one per pin, may be null)
    // are read at each use. Clears the positions and sets the rate to 1.0.
    HRESULT SetPins(IPin** pins, const LONGLONG* offsets, int count);
    int GetPinCount() const { return m_nCount; }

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

    // The first upstream pin's seeking interface (not counted), or null.
    IMediaSeeking* FirstUpstream() const { return m_nCount > 0 && m_ppSeeking ? m_ppSeeking[0] : nullptr; }
    double CurrentRate() const { return m_dRate; }
    // Lets the upstream pins go. A pass-through whose filter is disconnected is kept so until the
    // filter goes: its seeking interface may still be held downstream, and every reference to it
    // is a reference to the filter.
    void Retire() { ReleasePins(); }

protected:
    LONGLONG Offset(int index) const { return m_pOffsets ? m_pOffsets[index] : 0; }
    void ReleasePins();

    IMediaSeeking** m_ppSeeking = nullptr;
    const LONGLONG* m_pOffsets = nullptr;
    int m_nCount = 0;
    LONGLONG m_llCurrent = 0;
    LONGLONG m_llStop = 0;
    double m_dRate = 1.0;
};

class SequencerFilter;

// The sequencer's kind: every seek becomes a positioning to the clip at the requested time, and
// the stop position is the end of the sequence.
class SequencerPosPassThru : public SeekingPassThru {
public:
    explicit SequencerPosPassThru(LPUNKNOWN outer) : SeekingPassThru(outer) {}
    void SetOwner(SequencerFilter* owner) { m_pOwner = owner; }
    void SetStopPosition(LONGLONG stop) { m_llStop = stop; }

    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;

private:
    SequencerFilter* m_pOwner = nullptr;
};
