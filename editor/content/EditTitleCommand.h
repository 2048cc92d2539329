// Opens the title designer on the title clip shown selected at a movie time and replaces the clip
// with the title the designer returns; undo puts the old clip back.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class Clip;

class EditTitleCommand : public ClipListCommand {
    DECLARE_SERIAL(EditTitleCommand)
public:
    EditTitleCommand() = default;
    EditTitleCommand(Timecode time, int track, const CString& fileName);

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50443; }
    // A highlighted graphic clip at the time on the track whose file is a title file.
    BOOL CanDo() override;
    void Do(CArchive& ar) override;
    void Run();

    Timecode m_time = 0;
    int m_nTrack = 0;
    CString m_fileName;
    CString m_titleName;

protected:
    Clip* FindTitleClip() const;
};

// The title designer's answer: the title file it saved and the title's name; FALSE when it made
// none. Without the title library no designer runs and the answer is FALSE.
BOOL ComposeTitleWithDesigner(const CString& editFile, CString& titleFile, CString& titleName);
