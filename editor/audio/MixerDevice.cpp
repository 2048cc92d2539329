/*
 * Asks for a mixer's capabilities and opens it in the constructor, keeping both answers, and
 * closes the handle at most once however often Close runs.
 */
#include "audio/MixerDevice.h"

#include <cstring>

MixerDevice::MixerDevice(UINT id) : m_nId(id) {
    std::memset(static_cast<tagMIXERCAPSA*>(&m_caps), 0, sizeof(tagMIXERCAPSA));
    m_caps.m_nId = id;
    m_caps.m_result = ::mixerGetDevCapsA(id, &m_caps, sizeof(tagMIXERCAPSA));
    m_openResult = ::mixerOpen(&m_handle, id, 0, 0, MIXER_OBJECTF_MIXER);
    m_bOpen = m_openResult == MMSYSERR_NOERROR;
}

MixerDevice::~MixerDevice() { Close(); }

void MixerDevice::Close() {
    if (m_bOpen)
        ::mixerClose(m_handle);
    m_bOpen = FALSE;
    m_handle = nullptr;
}

CString MixerDevice::GetName() const {
    char name[MAXPNAMELEN + 1] = {};
    // The extra zeroed byte ends the name even when the platform's field is filled to its last
    // character.
    std::memcpy(name, m_caps.szPname, MAXPNAMELEN);
    return CString(name);
}

DWORD MixerDevice::GetDestinationCount() const {
    return m_caps.m_result == MMSYSERR_NOERROR ? m_caps.cDestinations : 0;
}
