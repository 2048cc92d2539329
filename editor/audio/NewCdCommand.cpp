/*
 * Builds a CD asset and a clip on it from the command's fields and inserts the clip into the clip
 * list. The fields are archived in one fixed order by a function that both CD commands share. The
 * state needed around the insertion is written separately, to the archive handed to Do.
 */
#include "audio/NewCdCommand.h"

#include "audio/CdAsset.h"
#include "model/Clip.h"

IMPLEMENT_SERIAL(NewCdCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

NewCdCommand::NewCdCommand(const CString& discTitle, const CString& discId, int track, const CString& trackTitle,
                           Timecode assetDuration, Timecode trimStart, Timecode clipDuration, Timecode movieStart,
                           int clipTrack)
    : m_discTitle(discTitle),
      m_discId(discId),
      m_nTrack(track),
      m_trackTitle(trackTitle),
      m_assetDuration(assetDuration),
      m_trimStart(trimStart),
      m_clipDuration(clipDuration),
      m_movieStart(movieStart),
      m_nClipTrack(clipTrack) {}

// Storing and loading must keep the same order, and a caller must pass the same optional pointers
// both times: nothing in the archive tells whether the movie start or clip track is there, so a
// mismatch would shift the values read after it. Both track numbers are stored as LONG.
void SerializeCdFields(CArchive& ar, CString& discTitle, CString& discId, Timecode& assetDuration,
                       Timecode& trimStart, Timecode& clipDuration, CString& trackTitle, Timecode* movieStart,
                       int& track, int* clipTrack) {
    if (ar.IsStoring()) {
        ar << discTitle << discId << assetDuration << trimStart << clipDuration << trackTitle;
        if (movieStart)
            ar << *movieStart;
        ar << static_cast<LONG>(track);
        if (clipTrack)
            ar << static_cast<LONG>(*clipTrack);
    } else {
        ar >> discTitle >> discId >> assetDuration >> trimStart >> clipDuration >> trackTitle;
        if (movieStart)
            ar >> *movieStart;
        LONG value = 0;
        ar >> value;
        track = static_cast<int>(value);
        if (clipTrack) {
            ar >> value;
            *clipTrack = static_cast<int>(value);
        }
    }
}

void NewCdCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    SerializeCdFields(ar, m_discTitle, m_discId, m_assetDuration, m_trimStart, m_clipDuration, m_trackTitle,
                      &m_movieStart, m_nTrack, &m_nClipTrack);
}

void NewCdCommand::Do(CArchive& ar) {
    // The state is saved while the list still lacks the new clip, and archived only once the clip
    // is in.
    SaveState();
    RefPtr<Asset> asset(new CdAsset(m_discTitle, m_assetDuration, m_discId, m_nTrack, m_trackTitle));
    RefPtr<Clip> clip(new Clip(asset, m_movieStart, m_nClipTrack));
    clip->SetDuration(m_clipDuration);
    clip->SetTrimStart(m_trimStart);
    InsertClip(clip, TRUE);
    SerializeState(ar);
}
