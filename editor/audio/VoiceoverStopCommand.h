// Stops a voice-over and puts the recording on the sound-effect track where recording began, as
// long as the movie played. Undo takes the clip out; redo puts the same recording back.
#pragma once
#include "model/ClipListCommand.h"

class VoiceoverStopCommand : public ClipListCommand {
    DECLARE_SERIAL(VoiceoverStopCommand)
public:
    VoiceoverStopCommand() = default;

    // The recording being stopped: its file, and where the movie stood when it began and when
    // the stop was given. Kept with the command so that its redo has the recording to put back;
    // without them a redo outside a recording would put nothing back and the recording would be
    // lost to the movie.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50471; }
    // Takes the recording's file and positions from the recorder, when it records, before the
    // command is kept.
    BOOL Execute(BOOL record) override;
    void Do(CArchive& ar) override;
    // Outside a recording: the recording the stop put in, again.
    void Redo(CArchive& ar) override;

private:
    // A clip of the recording from its start, as long as the movie played or the file lasts.
    void InsertRecording(const CString& file);

    CString m_file;
    Timecode m_start, m_stop;
};
