// Changes the music of the first selected clip of generated music: a copy of the clip with music
// of the new request and length takes its place. Nothing changes when the music cannot be made;
// undo puts the old clip back.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class EditSonicCommand : public ClipListCommand {
    DECLARE_SERIAL(EditSonicCommand)
public:
    EditSonicCommand() = default;
    EditSonicCommand(const CString& style, const CString& song, const CString& version, const CString& location,
                     const CString& libraryName, Timecode duration);

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 32851; }
    void Do(CArchive& ar) override;

    CString m_style;
    CString m_song;
    CString m_version;
    CString m_location;
    CString m_libraryName;
    Timecode m_duration = 0;
};
