// The input of a video merging filter: while a sample is parked it is also seen as a picture.
#pragma once
#include "media/MixerFilter.h"
#include "model/Dib.h"

class PictureInputPin : public MixerInputPin {
public:
    // logName names the pin in the log.
    PictureInputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index, const char* logName)
        : MixerInputPin(filter, result, name, index), m_logName(logName) {}
    // Wraps the sample's buffer with the connection's bitmap header, then parks the sample. A
    // buffer smaller than the picture it claims to hold is dropped.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    // The parked frame's picture; null when the sample could not be wrapped.
    Dib* Picture() { return m_bPicture ? &m_dib : nullptr; }

private:
    const char* m_logName;
    Dib m_dib;
    bool m_bPicture = false;
};
