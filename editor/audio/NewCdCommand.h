// Inserts a new CD clip: one track of a disc, trimmed, at a movie time on a track. Undo takes it
// out again.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class NewCdCommand : public ClipListCommand {
    DECLARE_SERIAL(NewCdCommand)
public:
    NewCdCommand() = default;
    NewCdCommand(const CString& discTitle, const CString& discId, int track, const CString& trackTitle,
                 Timecode assetDuration, Timecode trimStart, Timecode clipDuration, Timecode movieStart,
                 int clipTrack);

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50496; }
    void Do(CArchive& ar) override;

    CString m_discTitle;
    CString m_discId;
    int m_nTrack = 0;
    CString m_trackTitle;
    Timecode m_assetDuration = 0;
    Timecode m_trimStart = 0;
    Timecode m_clipDuration = 0;
    Timecode m_movieStart = 0;
    int m_nClipTrack = 0;
};

// The stored form both CD commands share; the movie start and the clip track only when given.
void SerializeCdFields(CArchive& ar, CString& discTitle, CString& discId, Timecode& assetDuration,
                       Timecode& trimStart, Timecode& clipDuration, CString& trackTitle, Timecode* movieStart,
                       int& track, int* clipTrack);
