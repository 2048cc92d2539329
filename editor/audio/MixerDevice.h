// Mixer device 0 (or another), opened for as long as the object lives: its capabilities are asked
// first, then the device is opened without a callback. Closed only when the open succeeded.
#pragma once
#include <afx.h>
#include <windows.h>
#include <mmsystem.h>

// The platform's capability record with the id it was asked for and the answer.
struct MixerCaps : public tagMIXERCAPSA {
    UINT m_nId = 0;
    MMRESULT m_result = MMSYSERR_ERROR;
};

class MixerDevice {
public:
    explicit MixerDevice(UINT id = 0);
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    void Close();
    BOOL IsOpen() const { return m_bOpen; }
    UINT GetId() const { return m_nId; }
    HMIXER GetHandle() const { return m_handle; }
    HMIXEROBJ GetObject() const { return reinterpret_cast<HMIXEROBJ>(m_handle); }
    const MixerCaps& GetCaps() const { return m_caps; }
    CString GetName() const;
    DWORD GetDestinationCount() const;
    MMRESULT GetOpenResult() const { return m_openResult; }

private:
    UINT m_nId;
    MixerCaps m_caps;
    HMIXER m_handle = nullptr;
    MMRESULT m_openResult = MMSYSERR_ERROR;
    BOOL m_bOpen = FALSE;
};
