/*
 * Lets the merging filter see an arriving sample as a picture, for just as long as the base pin's
 * Receive is running.
 */
#include "media/PictureInputPin.h"

#include "media/MediaTypes.h"
#include "shell/MessageLog.h"

STDMETHODIMP PictureInputPin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    m_bPicture = false;
    if (BITMAPINFOHEADER* header = GetVideoInfoHeader(&m_mt)) {
        BYTE* data = nullptr;
        if (SUCCEEDED(sample->GetPointer(&data)) && data) {
            m_dib.Attach(reinterpret_cast<BITMAPINFO*>(header), data);
            if (static_cast<LONGLONG>(m_dib.ImageSize()) > sample->GetSize()) {
                LogMessage("%s::Receive sample smaller than its picture\n", m_logName);
                m_dib.Attach(nullptr, nullptr);
                // A success code, so that the upstream filter goes on streaming after the dropped
                // sample.
                return S_OK;
            }
            m_bPicture = true;
        }
    }
    HRESULT hr = MixerInputPin::Receive(sample);
    // The picture only borrows the sample's buffer, so it is let go before the caller can reuse
    // the sample.
    m_bPicture = false;
    m_dib.Attach(nullptr, nullptr);
    return hr;
}
