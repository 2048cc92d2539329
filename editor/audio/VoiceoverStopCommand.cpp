#include "audio/VoiceoverStopCommand.h"

#include "audio/VoiceoverRecorder.h"
#include "audio/WaveAsset.h"
#include "audio/WaveRenderer.h"
#include "media/Player.h"
#include "model/Clip.h"

IMPLEMENT_SERIAL(VoiceoverStopCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void VoiceoverStopCommand::Do(CArchive& ar) {
    SaveState();
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    Player* player = GetPlayer();
    if (recorder && player && VoiceoverRecorder::GetPlayerMode() == VoiceoverRecorder::modeRecording) {
        const Timecode stop = player->GetPosition();
        WaveRenderer* engine = recorder->GetEngine();
        if (engine && engine->Stop()) {
            const CString file = recorder->GetFileName();
            RefPtr<Asset> asset(WaveAsset::WaveAssetOfFile(file));
            asset->SetWorkingFile(file);
            const Timecode start = recorder->GetStartPosition();
            RefPtr<Clip> clip(new Clip(asset, start, VoiceoverRecorder::kTrack));
            Timecode length = stop - start + 1;
            // The recording may be shorter than the time the movie played.
            if (asset->GetDuration() < length)
                length = asset->GetDuration();
            if (length > 0) {
                clip->SetDuration(length);
                InsertClip(clip, TRUE);
            }
        }
    }
    SerializeState(ar);
    if (recorder)
        recorder->EndRecording();
}
