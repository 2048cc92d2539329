// One line of the sound card's mixer behind the platform's basic-audio interface, so that the
// volume filter, which drives any IBasicAudio along an envelope, can also drive sound that does
// not flow through the media graph (CD audio, the camcorder's sound during tape output).
#pragma once
#include "audio/AudioMixer.h"
#include "dshow/CBasicAudio.h"

class MciBasicAudio : public CBasicAudio {
public:
    // Device types: 0 the CD line, 1 wave output, 2 MIDI, 3 the camcorder's input line.
    MciBasicAudio(LPCTSTR name, LPUNKNOWN owner, int deviceType);
    ~MciBasicAudio() override;

    STDMETHODIMP put_Volume(long volume) override;
    STDMETHODIMP get_Volume(long* volume) override;
    STDMETHODIMP put_Balance(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_Balance(long*) override { return E_NOTIMPL; }

    // The first auxiliary device of the technology, -1 when there is none.
    static int GetAuxId(UINT technology);

    // Hundredths of a decibel (-10000 silence to 0 full) to a linear 16-bit level, and back.
    static long DecibelsToLevel(long decibels);
    static long LevelToDecibels(long level);

private:
    int m_nDeviceType;
    AudioMixer m_mixer;
};
