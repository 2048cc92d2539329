// Puts a new clip of generated music into the movie: the music of a request (style, song,
// version, the library it comes from) for a length, at a movie time on a track. Nothing changes
// when the music cannot be made; undo takes the clip out again.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class NewSonicCommand : public ClipListCommand {
    DECLARE_SERIAL(NewSonicCommand)
public:
    NewSonicCommand() = default;
    NewSonicCommand(const CString& style, const CString& song, const CString& version, const CString& location,
                    const CString& libraryName, Timecode duration, Timecode start, int track);

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 32826; }
    void Do(CArchive& ar) override;

    CString m_style;
    CString m_song;
    CString m_version;
    CString m_location;
    CString m_libraryName;
    Timecode m_duration = 0;
    Timecode m_start = 0;
    int m_nTrack = 4;
};
