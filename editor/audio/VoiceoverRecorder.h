// Runs a voice-over: the user speaks into the microphone while the movie plays, and the recording
// becomes a sound clip on the sound-effect track at the movie time where recording began. The
// recorder owns the recording engine while a recording is prepared or running, keeps its state,
// file, start position and the voice-over level, and holds the mixer open for its lifetime. The
// main view makes it and routes the voice-over menu commands to it; the voice-over tool is its
// panel.
#pragma once
#include <afxwin.h>

#include "audio/AudioMixer.h"
#include "model/Timecode.h"

class WaveRenderer;

class VoiceoverRecorder : public CCmdTarget {
    DECLARE_DYNCREATE(VoiceoverRecorder)
public:
    enum { stateIdle = 0, stateStandby = 1, stateBusy = 2, stateRecording = 3 };
    // The player's graph modes of a voice-over.
    enum { modePreview = 2, modeStandby = 6, modeRecording = 7 };
    // The sound-effect track takes the recordings.
    enum { kTrack = 3 };
    enum { idVoiceover = 32848, idRecord = 32849, idStop = 32850 };

    VoiceoverRecorder();
    ~VoiceoverRecorder() override;

    // The main view's recorder; null without one.
    static VoiceoverRecorder* Get();

    // The recording line's peak, 0 to 100; 0 when it cannot be read.
    int GetLevel();
    CString GetFileName() const { return m_fileName; }
    Timecode GetStartPosition() const { return m_startPosition; }
    // The voice-over level, 0 to 1000.
    int GetVoiceoverLevel() const { return m_nLevel; }
    // Applies a level: the recorder, the tool's slider, the microphone's record volume and the
    // settings.
    void SetLevel(int level);
    int GetState() const { return m_nState; }
    // Stores the state and refreshes the tool.
    void SetState(int state);
    WaveRenderer* GetEngine() const { return m_pEngine; }

    // Makes the engine for the microphone and prepares it; standby on success, idle on failure.
    BOOL Prepare();
    // After the countdown: recording starts, and the movie plays, when the preparation held.
    void BeginRecording();
    // Ends the recording: microphone off, the player back to preview, the engine deleted, idle.
    void EndRecording();

    // The player's graph mode (0 without a graph window).
    static int GetPlayerMode();
    // Points the player at the movie when it plays something else, then sets the mode.
    static void SwitchPlayer(int mode);
    // Whether a clip of the sound-effect track covers the player's movie time.
    static BOOL IsOverVoiceoverClip();

protected:
    afx_msg void OnVoiceover();
    afx_msg void OnUpdateVoiceover(CCmdUI* ui);
    afx_msg void OnRecord();
    afx_msg void OnUpdateRecord(CCmdUI* ui);
    afx_msg void OnStop();
    afx_msg void OnUpdateStop(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    void RefreshTool();

    WaveRenderer* m_pEngine = nullptr;
    AudioMixer m_mixer;
    CString m_fileName;
    Timecode m_startPosition = 0;
    int m_nLevel = 1000;
    int m_nState = stateIdle;
};
