#include "audio/AudioMixer.h"

#include <mmsystem.h>

AudioMixer::AudioMixer() : m_hMixer(0) {
    HMIXER mixer = NULL;
    if (::mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) == MMSYSERR_NOERROR)
        m_hMixer = reinterpret_cast<UINT_PTR>(mixer);
}

AudioMixer::~AudioMixer() { Close(); }

void AudioMixer::Close() {
    if (m_hMixer)
        ::mixerClose(reinterpret_cast<HMIXER>(m_hMixer));
    m_hMixer = 0;
}
