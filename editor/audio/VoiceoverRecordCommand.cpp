#include "audio/VoiceoverRecordCommand.h"

#include "audio/VoiceoverRecorder.h"
#include "audio/VoiceoverRecorderTool.h"
#include "views/Toolbox.h"

IMPLEMENT_SERIAL(VoiceoverRecordCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void VoiceoverRecordCommand::Do(CArchive& ar) {
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    if (!recorder)
        return;
    // The undo record holds one word, so that the step is kept: its undo ends the recording.
    ar << static_cast<DWORD>(1);
    recorder->Prepare();
    Toolbox* toolbox = GetToolbox(0);
    if (VoiceoverRecorderTool* tool = toolbox ? toolbox->GetVoiceoverRecorderTool(0) : nullptr)
        tool->Countdown();
    // A preparation that failed leaves the recorder idle here.
    recorder->BeginRecording();
}

void VoiceoverRecordCommand::Redo(CArchive& ar) { ar << static_cast<DWORD>(1); }

void VoiceoverRecordCommand::Undo(CArchive& ar) {
    DWORD kept = 0;
    ar >> kept;
    if (VoiceoverRecorder* recorder = VoiceoverRecorder::Get())
        recorder->EndRecording();
}
