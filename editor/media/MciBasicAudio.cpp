/*
 * Translates between the decibel volumes of the basic-audio interface and the percent volumes of
 * mixer lines. Setting goes from decibels through a piecewise linear table to a 16-bit level and
 * then to a percentage; reading takes the same path backwards. The device type given at
 * construction picks the line, and for type 3 the line read may differ from the line set.
 */
#include "media/MciBasicAudio.h"

#include <mmsystem.h>

#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

struct Point {
    long decibels, level;
};
// Both columns must rise strictly from row to row: the searches take the first row not below the
// value, and the interpolation divides by the difference between neighbours.
const Point kScale[] = {{-10000, 0}, {-1200, 16384}, {-600, 32768}, {-240, 49152}, {0, 65535}};
const int kPoints = sizeof kScale / sizeof kScale[0];

// The line a volume is set on and the line it is read back from; -1 for neither.
int SetLine(int deviceType) {
    switch (deviceType) {
    case 0:
        return 0;
    case 1:
        return 4;
    case 2:
        return 3;
    case 3: {
        Settings* settings = GetSettings();
        return settings ? settings->GetCamcorderAudioIn() : 1;
    }
    default:
        return -1;
    }
}

int ReadLine(int deviceType) { return deviceType == 3 ? 1 : SetLine(deviceType); }

}  // namespace

MciBasicAudio::MciBasicAudio(LPCTSTR name, LPUNKNOWN owner, int deviceType)
    : CBasicAudio(name, owner), m_nDeviceType(deviceType) {}

MciBasicAudio::~MciBasicAudio() = default;

// Values outside the table are held at its ends. Multiplying before dividing keeps the precision:
// -900 gives 300 * 16384 / 600 + 16384 = 24576, and LevelToDecibels turns that back into -900.
long MciBasicAudio::DecibelsToLevel(long v) {
    if (v <= kScale[0].decibels)
        return kScale[0].level;
    for (int i = 1; i < kPoints; i++)
        if (v <= kScale[i].decibels)
            return (v - kScale[i - 1].decibels) * (kScale[i].level - kScale[i - 1].level) /
                       (kScale[i].decibels - kScale[i - 1].decibels) +
                   kScale[i - 1].level;
    return kScale[kPoints - 1].level;
}

long MciBasicAudio::LevelToDecibels(long v) {
    if (v <= kScale[0].level)
        return kScale[0].decibels;
    for (int i = 1; i < kPoints; i++)
        if (v <= kScale[i].level)
            return (v - kScale[i - 1].level) * (kScale[i].decibels - kScale[i - 1].decibels) /
                       (kScale[i].level - kScale[i - 1].level) +
                   kScale[i - 1].decibels;
    return kScale[kPoints - 1].decibels;
}

// Setting never fails towards the caller, whatever the mixer answered.
STDMETHODIMP MciBasicAudio::put_Volume(long volume) {
    const long level = DecibelsToLevel(volume) & 0xFFFF;
    // The percentage is rounded down, so a volume need not read back exactly: -600 becomes level
    // 32768 and 50 percent, which get_Volume turns into level 32767 and -601.
    const int percent = static_cast<int>(level * 100 / 65535);
    const int line = SetLine(m_nDeviceType);
    if (line >= 0)
        m_mixer.SetPlaybackLineVolume(line, percent, FALSE, FALSE);
    return S_OK;
}

STDMETHODIMP MciBasicAudio::get_Volume(long* volume) {
    const int line = ReadLine(m_nDeviceType);
    if (line < 0 || !volume)
        return E_FAIL;
    int percent = 0;
    if (!m_mixer.GetPlaybackLineVolume(line, &percent))
        return E_FAIL;
    const long level = (static_cast<long>(percent) * 65535 / 100) & 0xFFFF;
    *volume = LevelToDecibels(level);
    return S_OK;
}

int MciBasicAudio::GetAuxId(UINT technology) {
    const UINT count = ::auxGetNumDevs();
    for (UINT id = 0; id < count; id++) {
        AUXCAPSA caps{};
        if (::auxGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR || caps.wTechnology != technology)
            continue;
        // A device without volume control is still returned; its lack is only logged.
        if (!(caps.dwSupport & AUXCAPS_VOLUME))
            LogMessage("MciBasicAudio::GetAuxId no volume control\n");
        return static_cast<int>(id);
    }
    LogMessage("MciBasicAudio::GetAuxId not found\n");
    return -1;
}
