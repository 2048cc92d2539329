/*
 * Records the sound card's input into a file through the inherited capture graph while an MCI
 * device, if the mode has one, plays the source. The source setters choose the mode, the device
 * and the mixer lines; Prepare then builds the graph and opens the device, and Record starts the
 * device before the capture. Poll, Stop and GetPosition all measure from the tick that Record
 * stores. Stop and a Poll whose time is up end in Finish, which leaves the renderer unprepared.
 */
#include "audio/WaveRenderer.h"

#include "audio/CdDevice.h"
#include "content/MciDevice.h"
#include "control.h"
#include "evcode.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

int Level(int (Settings::*get)() const, int fallback) {
    Settings* settings = GetSettings();
    return settings ? (settings->*get)() : fallback;
}

}  // namespace

WaveRenderer::WaveRenderer() {
    // 176400 bytes a second is 44100 frames of 4 bytes, and 4 bytes are two channels of 16 bits.
    m_format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    m_mixer.GetMainVolume(&m_nSavedMainVolume);
}

// Finish comes first because it stops the source through m_pDevice, which SetMciDevice then
// deletes if it is owned. The mixer is closed last, after the volumes have been put back through
// it.
WaveRenderer::~WaveRenderer() {
    if (m_bPrepared)
        Finish();
    FreeCdVolume();
    SetMciDevice(nullptr, FALSE);
    m_mixer.SetMainVolume(m_nSavedMainVolume);
    m_mixer.Close();
}

BOOL WaveRenderer::SetOutputFile(const CString& name) {
    m_outputFile = name;
    return 0;
}

BOOL WaveRenderer::SetFormat(const WAVEFORMATEX* format) {
    if (!format)
        return 0;
    m_format = *format;
    return 1;
}

// Passing the device already held only changes who owns it; it is not deleted.
void WaveRenderer::SetMciDevice(MciDevice* device, BOOL owned) {
    if (m_bDeviceOwned && m_pDevice != device)
        delete m_pDevice;
    m_pDevice = device;
    m_bDeviceOwned = owned;
}

BOOL WaveRenderer::SetCdSource(int track, Timecode start, Timecode length) {
    m_nMode = modeCd;
    m_nCdTrack = track;
    m_start = start;
    m_length = length;
    SetMciDevice(GetCdDevice(), FALSE);
    m_bSourceChosen = TRUE;
    m_mixer.SwapSavedLineVolume(AudioMixer::lineCd, 1);
    m_bHoldsCdVolume = TRUE;
    m_mixer.SelectRecordLine(AudioMixer::lineCd, TRUE);
    m_mixer.SetRecordLineVolume(AudioMixer::lineCd, Level(&Settings::GetCdRecordLevel, 65));
    return 1;
}

BOOL WaveRenderer::SetMicrophoneSource() {
    m_nMode = modeMicrophone;
    SetMciDevice(nullptr, FALSE);
    m_bSourceChosen = TRUE;
    m_mixer.SelectRecordLine(AudioMixer::lineMic, TRUE);
    m_mixer.SetRecordLineVolume(AudioMixer::lineMic, Level(&Settings::GetMicrophoneRecordLevel, 100));
    m_mixer.SetPlaybackLineEnabled(AudioMixer::lineMic, TRUE);
    // Only the destructor puts the main volume back, so the speakers stay silent after Finish too.
    m_mixer.SetMainVolume(0);
    m_length = 0;
    return 1;
}

BOOL WaveRenderer::SetFileSource(const CString& name, Timecode start, Timecode length) {
    m_nMode = modeFile;
    m_start = start;
    m_length = length;
    SetMciDevice(new MciDevice(name), TRUE);
    m_bSourceChosen = TRUE;
    m_mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE);
    m_mixer.SetRecordLineVolume(AudioMixer::lineMidi, Level(&Settings::GetMidiRecordLevel, 10));
    return 1;
}

BOOL WaveRenderer::Preview(BOOL on) {
    if (!m_bPrepared || m_nMode != modeMicrophone)
        return 0;
    AudioCaptureGraph::Preview(on);
    return 1;
}

BOOL WaveRenderer::Prepare() {
    if (m_outputFile.IsEmpty() || !m_bSourceChosen)
        return 0;
    // A graph left from an earlier Prepare must go before Create builds the next one.
    if (IsCreated() || IsReady())
        AudioCaptureGraph::Release();
    BOOL result = Create(m_outputFile, &m_format);
    if (m_nMode != modeMicrophone && result && m_pDevice)
        result = m_pDevice->Open();
    m_bPrepared = result;
    return result;
}

BOOL WaveRenderer::Record() {
    if (!m_bPrepared)
        return 0;
    if (m_nMode != modeMicrophone && !Start())
        return 0;
    const LONGLONG stop = m_length == 0 ? 0 : m_length.ToReferenceTime(0);
    const BOOL result = StartCapture(stop);
    m_dwStartTick = ::timeGetTime();
    return result;
}

BOOL WaveRenderer::Start() {
    if (!m_pDevice)
        return 0;
    // For a CD the start counts from the track's beginning: 5000 ms into a track that starts at
    // 180000 ms seeks to 185000.
    int position = m_start.GetMilliseconds();
    if (m_nMode == modeCd) {
        CdDevice* cd = dynamic_cast<CdDevice*>(m_pDevice);
        position += cd ? cd->GetTrackStart(m_nCdTrack) : 0;
    }
    m_nLengthMs = m_length.GetMilliseconds();
    m_pDevice->SetTimeFormat(MCI_FORMAT_MILLISECONDS);
    const DWORD t0 = ::timeGetTime();
    m_pDevice->Seek(MCI_TO | MCI_WAIT, static_cast<DWORD>(position));
    m_pDevice->Pause(MCI_WAIT);
    m_pDevice->GetStatus(MCI_STATUS_LENGTH);
    const DWORD t1 = ::timeGetTime();
    if (!m_pDevice->Play(0))
        return 0;
    // The second number is the time Play took, the third the time of the seek, pause and status
    // calls before it.
    LogMessage("WaveRenderer::Start %d %d %d\n", 0, static_cast<int>(::timeGetTime() - t1), static_cast<int>(t1 - t0));
    return 1;
}

BOOL WaveRenderer::Finish() {
    const BOOL result = StopCapture();
    if (m_nMode != modeMicrophone && m_pDevice)
        m_pDevice->Stop(0);
    AudioCaptureGraph::Release();
    FreeCdVolume();
    m_bPrepared = FALSE;
    return result;
}

// The factor 10000 turns milliseconds into stream units of 100 ns: 1500 ms becomes 15000000.
BOOL WaveRenderer::Stop() {
    if (!m_bPrepared)
        return 0;
    // A recording until stopped ends at this moment of its stream: what wave in recorded up to here
    // may still be on its way to the file (on a busy machine the capture stream's thread runs behind
    // the clock), and stopping the graph at once would lose it.
    if (m_length == 0 && m_dwStartTick)
        EndCaptureAt(static_cast<LONGLONG>(::timeGetTime() - m_dwStartTick) * 10000);
    return Finish();
}

void WaveRenderer::FreeCdVolume() {
    if (!m_bHoldsCdVolume)
        return;
    m_mixer.SwapSavedLineVolume(AudioMixer::lineCd, 0);
    m_bHoldsCdVolume = FALSE;
}

BOOL WaveRenderer::Poll() {
    if (m_length == 0)
        return 1;
    if (m_dwStartTick == 0)
        return 0;
    // The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    if (static_cast<LONGLONG>(::timeGetTime() - m_dwStartTick) < m_nLengthMs)
        return 1;
    if (m_bPrepared) {
        // The stream ends by itself at its stop time; stopping the graph before it has ended loses
        // the buffers still on their way to the file.
        IMediaEvent* events = nullptr;
        if (GetGraph().Get() &&
            SUCCEEDED(GetGraph().Get()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))) && events) {
            long code = 0;
            LONG_PTR a = 0, b = 0;
            // Each wait lasts at most 2000 ms, and a timeout ends the loop just as EC_COMPLETE
            // does, so Finish runs even if the stream reports no end.
            while (events->GetEvent(&code, &a, &b, 2000) == S_OK && code != EC_COMPLETE) {
            }
            events->Release();
        }
        Finish();
    }
    return 0;
}

// With a length, the share of time gone is scaled to frames: 4000 of 10000 ms of a 250 frame
// recording gives 100. A length of 0 ms cannot be divided by, so the whole length is answered.
Timecode WaveRenderer::GetPosition() {
    const LONGLONG elapsed = m_dwStartTick ? static_cast<LONGLONG>(::timeGetTime() - m_dwStartTick) : 0;
    LONGLONG frames;
    if (m_length == 0)
        frames = Timecode::GetFramesPerSecond() * elapsed / 1000;
    else
        frames = m_nLengthMs > 0 ? elapsed * m_length.GetValue() / m_nLengthMs : m_length.GetValue();
    return Timecode(static_cast<int>(frames));
}
