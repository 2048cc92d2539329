/*
 * Runs voice-over recording and its menu items. Prepare sets up the wave engine with a file name
 * and format while the player stands by, BeginRecording starts the engine and then the movie, and
 * EndRecording deletes the engine and returns the player to preview. The menu handlers only
 * execute commands, and the items are enabled and ticked by the player's mode, not by m_nState.
 * State changes go through SetState, which also refreshes the toolbox tool.
 */
#include "audio/VoiceoverRecorder.h"

#include "audio/VoiceoverRecordCommand.h"
#include "audio/VoiceoverRecorderTool.h"
#include "audio/VoiceoverStopCommand.h"
#include "audio/WaveRenderer.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/AssetManager.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/OpenToolboxCommand.h"
#include "views/SelectToolCommand.h"
#include "views/Toolbox.h"

namespace {
// The name pattern of recordings (its extension names the file kind).
const UINT kFileNameId = 50204;
}  // namespace

IMPLEMENT_DYNCREATE(VoiceoverRecorder, CCmdTarget)

BEGIN_MESSAGE_MAP(VoiceoverRecorder, CCmdTarget)
    ON_COMMAND(VoiceoverRecorder::idVoiceover, VoiceoverRecorder::OnVoiceover)
    ON_UPDATE_COMMAND_UI(VoiceoverRecorder::idVoiceover, VoiceoverRecorder::OnUpdateVoiceover)
    ON_COMMAND(VoiceoverRecorder::idRecord, VoiceoverRecorder::OnRecord)
    ON_UPDATE_COMMAND_UI(VoiceoverRecorder::idRecord, VoiceoverRecorder::OnUpdateRecord)
    ON_COMMAND(VoiceoverRecorder::idStop, VoiceoverRecorder::OnStop)
    ON_UPDATE_COMMAND_UI(VoiceoverRecorder::idStop, VoiceoverRecorder::OnUpdateStop)
END_MESSAGE_MAP()

VoiceoverRecorder::VoiceoverRecorder() {
    // The setting holds a tenth of the level: a stored 7 comes back as 70. SetLevel(75) also
    // stores 7, so the last digit is lost between sessions.
    if (Settings* settings = GetSettings())
        m_nLevel = settings->GetMicrophoneRecordLevel() * 10;
}

VoiceoverRecorder::~VoiceoverRecorder() {
    delete m_pEngine;
    m_pEngine = nullptr;
    m_mixer.Close();
}

VoiceoverRecorder* VoiceoverRecorder::Get() {
    ZandorView* view = ZandorView::Get();
    return view ? view->GetVoiceoverRecorder() : nullptr;
}

int VoiceoverRecorder::GetLevel() {
    int peak = 0;
    // A peak that cannot be read is reported as 0, the same as silence.
    return m_mixer.GetRecordPeak(&peak) ? peak : 0;
}

void VoiceoverRecorder::SetLevel(int level) {
    m_nLevel = level;
    Toolbox* toolbox = GetToolbox(0);
    if (VoiceoverRecorderTool* tool = toolbox ? toolbox->GetVoiceoverRecorderTool(0) : nullptr)
        tool->SetVolume(level);
    m_mixer.SetRecordLineVolume(AudioMixer::lineMic, level / 10);
    if (Settings* settings = GetSettings())
        settings->SetMicrophoneRecordLevel(level / 10);
}

void VoiceoverRecorder::SetState(int state) {
    m_nState = state;
    RefreshTool();
}

void VoiceoverRecorder::RefreshTool() {
    Toolbox* toolbox = GetToolbox(0);
    if (VoiceoverRecorderTool* tool = toolbox ? toolbox->GetVoiceoverRecorderTool(0) : nullptr)
        tool->Update();
}

int VoiceoverRecorder::GetPlayerMode() {
    Player* player = GetPlayer();
    PlayerWnd* graph = player ? player->GetPlayerWnd() : nullptr;
    return graph ? graph->GetMode() : 0;
}

void VoiceoverRecorder::SwitchPlayer(int mode) {
    Player* player = GetPlayer();
    Movie* movie = Movie::GetCurrent();
    if (!player)
        return;
    // The player may hold something other than the current movie, so the movie's playee is put in
    // before the mode changes. A movie without a playee leaves the player's own in place.
    if (movie && movie->GetPlayee() && player->GetPlayee() != movie->GetPlayee())
        player->SetPlayee(movie->GetPlayee());
    player->SetGraphMode(mode);
}

// Looks for a clip on the voice-over track at the player's current time. Without a movie or clip
// list the answer is FALSE, so OnUpdateRecord is not held back by it.
BOOL VoiceoverRecorder::IsOverVoiceoverClip() {
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = movie ? movie->GetClipList() : nullptr;
    return clips && clips->FindClipAt(movie->GetPlayerTime(), kTrack, 0, 0) != nullptr;
}

BOOL VoiceoverRecorder::Prepare() {
    SetState(stateBusy);
    SwitchPlayer(modeStandby);
    // An engine left from an earlier preparation is reused, and gets a new file name and format
    // below.
    if (!m_pEngine)
        m_pEngine = new WaveRenderer;
    AssetManager* assets = AssetManager::Get();
    m_fileName = assets ? assets->MakeUniqueName(LoadResString(kFileNameId)) : CString();
    m_pEngine->SetOutputFile(m_fileName);
    Settings* settings = GetSettings();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nSamplesPerSec = settings ? settings->GetVoiceoverRate() : 22050;
    format.wBitsPerSample = static_cast<WORD>(settings ? settings->GetVoiceoverBits() : 16);
    format.nChannels = static_cast<WORD>(settings ? settings->GetVoiceoverChannels() : 1);
    // PCM needs these two to agree with the fields above. With the fallback values a block is 16 *
    // 1 / 8 = 2 bytes, which gives 22050 * 2 = 44100 bytes per second.
    format.nBlockAlign = static_cast<WORD>(format.wBitsPerSample * format.nChannels / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    m_pEngine->SetFormat(&format);
    m_pEngine->SetMicrophoneSource();
    if (m_pEngine->Prepare()) {
        SetState(stateStandby);
        return TRUE;
    }
    // A failed preparation undoes the standby: the player goes back to preview and the engine is
    // dropped. Either of these makes a following BeginRecording return to idle.
    SetState(stateBusy);
    m_mixer.SetPlaybackLineEnabled(AudioMixer::lineMic, FALSE);
    SwitchPlayer(modePreview);
    delete m_pEngine;
    m_pEngine = nullptr;
    SetState(stateIdle);
    return FALSE;
}

void VoiceoverRecorder::BeginRecording() {
    SetState(stateBusy);
    // Checked here because VoiceoverRecordCommand ignores Prepare's answer and runs the tool's
    // countdown before this call.
    if (GetPlayerMode() != modeStandby || !m_pEngine) {
        SetState(stateIdle);
        return;
    }
    SwitchPlayer(modeRecording);
    // The engine starts before the movie, and the position is read between the two, so for a
    // stopped movie m_startPosition is the place from which it begins to play.
    m_pEngine->Record();
    Player* player = GetPlayer();
    m_startPosition = player ? player->GetPosition() : Timecode(0);
    if (player && !player->IsPlaying())
        player->Play();
    SetState(stateRecording);
}

void VoiceoverRecorder::EndRecording() {
    SetState(stateBusy);
    m_mixer.SetPlaybackLineEnabled(AudioMixer::lineMic, FALSE);
    SwitchPlayer(modePreview);
    // Deleting a null engine does nothing, so this can also run when no recording was begun, as
    // when VoiceoverRecordCommand is undone after a failed preparation.
    delete m_pEngine;
    m_pEngine = nullptr;
    SetState(stateIdle);
}

// ---- menu commands ---------------------------------------------------------------------------------

// The voice-over item opens the voice-over tool while voice-over is off and closes the toolbox
// while it stands by, so that the item toggles as its tick shows.
void VoiceoverRecorder::OnVoiceover() {
    const int mode = GetPlayerMode();
    // Recording mode would take the else branch, but OnUpdateVoiceover enables the item only in
    // preview and standby.
    if (mode == modeStandby)
        CloseToolboxCommand().Execute(TRUE);
    else
        SelectToolCommand(Toolbox::toolVoiceoverRecorder).Execute(TRUE);
}

void VoiceoverRecorder::OnUpdateVoiceover(CCmdUI* ui) {
    const int mode = GetPlayerMode();
    ui->Enable(mode == modePreview || mode == modeStandby);
    ui->SetCheck(mode == modeStandby || mode == modeRecording);
}

void VoiceoverRecorder::OnRecord() { VoiceoverRecordCommand().Execute(TRUE); }

void VoiceoverRecorder::OnUpdateRecord(CCmdUI* ui) {
    const int mode = GetPlayerMode();
    // Recording needs a prepared player and a free place on the voice-over track, so the item
    // greys out while the player stands over an existing clip.
    ui->Enable(mode == modeStandby && !IsOverVoiceoverClip());
    ui->SetCheck(mode == modeRecording);
}

void VoiceoverRecorder::OnStop() { VoiceoverStopCommand().Execute(TRUE); }

void VoiceoverRecorder::OnUpdateStop(CCmdUI* ui) {
    const int mode = GetPlayerMode();
    ui->Enable(mode == modeRecording);
    // The tick marks the resting state: in standby stop is ticked but disabled, and during
    // recording the tick moves to the record item while stop becomes available.
    ui->SetCheck(mode == modeStandby);
}
