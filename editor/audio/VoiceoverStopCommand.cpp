#include "audio/VoiceoverStopCommand.h"

#include "audio/VoiceoverRecorder.h"
#include "audio/WaveAsset.h"
#include "audio/WaveRenderer.h"
#include "media/Player.h"
#include "model/Clip.h"

IMPLEMENT_SERIAL(VoiceoverStopCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void VoiceoverStopCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring())
        ar << m_file;
    else
        ar >> m_file;
    m_start.Serialize(ar);
    m_stop.Serialize(ar);
}

BOOL VoiceoverStopCommand::Execute(BOOL record) {
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    Player* player = GetPlayer();
    if (recorder && player && VoiceoverRecorder::GetPlayerMode() == VoiceoverRecorder::modeRecording) {
        m_file = recorder->GetFileName();
        m_start = recorder->GetStartPosition();
        // Where the movie stands as the stop is given: the recording runs to here.
        m_stop = player->GetPosition();
    }
    return ClipListCommand::Execute(record);
}

void VoiceoverStopCommand::InsertRecording(const CString& file) {
    RefPtr<Asset> asset(WaveAsset::WaveAssetOfFile(file));
    asset->SetWorkingFile(file);
    RefPtr<Clip> clip(new Clip(asset, m_start, VoiceoverRecorder::kTrack));
    Timecode length = m_stop - m_start + 1;
    // The recording may be shorter than the time the movie played.
    if (asset->GetDuration() < length)
        length = asset->GetDuration();
    if (length > 0) {
        clip->SetDuration(length);
        InsertClip(clip, TRUE);
    }
}

void VoiceoverStopCommand::Do(CArchive& ar) {
    SaveState();
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    Player* player = GetPlayer();
    if (recorder && player && VoiceoverRecorder::GetPlayerMode() == VoiceoverRecorder::modeRecording) {
        // Run without Execute (a redo during a recording): the recorder's own positions.
        if (m_file.IsEmpty()) {
            m_start = recorder->GetStartPosition();
            m_stop = player->GetPosition();
        }
        WaveRenderer* engine = recorder->GetEngine();
        if (engine && engine->Stop())
            InsertRecording(recorder->GetFileName());
    }
    SerializeState(ar);
    if (recorder)
        recorder->EndRecording();
}

void VoiceoverStopCommand::Redo(CArchive& ar) {
    if (m_file.IsEmpty() || VoiceoverRecorder::GetPlayerMode() == VoiceoverRecorder::modeRecording) {
        // A recording running now is another one than this command stopped.
        m_file.Empty();
        Do(ar);
        return;
    }
    SaveState();
    InsertRecording(m_file);
    SerializeState(ar);
}
