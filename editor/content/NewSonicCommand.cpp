/*
 * Adds generated music to the clip list as an undoable edit. Do builds a SonicAsset and a Clip
 * from the stored request, has the asset make its sound file, and then inserts the clip between
 * SaveState and SerializeState. Serialize carries the request, so a command read from an archive
 * has all that Do needs.
 */
#include "content/NewSonicCommand.h"

#include "content/SonicAsset.h"
#include "model/Clip.h"

IMPLEMENT_SERIAL(NewSonicCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

NewSonicCommand::NewSonicCommand(const CString& style, const CString& song, const CString& version,
                                 const CString& location, const CString& libraryName, Timecode duration,
                                 Timecode start, int track)
    : m_style(style),
      m_song(song),
      m_version(version),
      m_location(location),
      m_libraryName(libraryName),
      m_duration(duration),
      m_start(start),
      m_nTrack(track) {}

void NewSonicCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    m_start.Serialize(ar);
    m_duration.Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nTrack) << m_style << m_song << m_version << m_location << m_libraryName;
    } else {
        DWORD track = 0;
        ar >> track >> m_style >> m_song >> m_version >> m_location >> m_libraryName;
        m_nTrack = static_cast<int>(track);
    }
}

void NewSonicCommand::Do(CArchive& ar) {
    RefPtr<SonicAsset> asset(new SonicAsset(m_style, m_song, m_version, m_location, m_libraryName));
    // Regenerate asks for music of the asset's own duration, so the length has to be set before
    // it.
    asset->SetDuration(m_duration);
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(asset.Get()), m_start, m_nTrack));
    clip->SetDuration(m_duration);
    // Comes before SaveState, so a failure returns with no state saved.
    if (!asset->Regenerate())
        return;
    SaveState();
    InsertClip(clip, TRUE);
    SerializeState(ar);
}
