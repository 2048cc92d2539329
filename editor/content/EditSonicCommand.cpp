/*
 * Replaces a selected clip of generated music by a copy that carries a newly made asset. The
 * request lives in the command's fields, which Serialize stores with it; Do builds the new clip
 * completely before it touches the clip list.
 */
#include "content/EditSonicCommand.h"

#include "content/SonicAsset.h"
#include "model/Clip.h"
#include "model/Movie.h"

IMPLEMENT_SERIAL(EditSonicCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

EditSonicCommand::EditSonicCommand(const CString& style, const CString& song, const CString& version,
                                   const CString& location, const CString& libraryName, Timecode duration)
    : m_style(style),
      m_song(song),
      m_version(version),
      m_location(location),
      m_libraryName(libraryName),
      m_duration(duration) {}

void EditSonicCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    m_duration.Serialize(ar);
    // Both branches must name the strings in the same order, since nothing in the archive tells
    // them apart.
    if (ar.IsStoring())
        ar << m_style << m_song << m_version << m_location << m_libraryName;
    else
        ar >> m_style >> m_song >> m_version >> m_location >> m_libraryName;
}

void EditSonicCommand::Do(CArchive& ar) {
    ClipList* clips = Movie::GetCurrentClipList();
    Clip* old = clips ? clips->GetFirstSelected(FALSE) : NULL;
    if (!old || old->GetAssetType() != Asset::typeSonic)
        return;
    RefPtr<Clip> copy(old->Clone());
    RefPtr<SonicAsset> asset(new SonicAsset(m_style, m_song, m_version, m_location, m_libraryName));
    asset->SetDuration(m_duration);
    copy->SetAsset(RefPtr<Asset>(asset.Get()));
    copy->SetComment(old->GetComment());
    copy->SetDuration(m_duration);
    // The music is made before SaveState, so a failure leaves the clip list and the archive as
    // they were.
    if (!asset->Regenerate())
        return;
    SaveState();
    ReplaceClip(old, copy);
    SerializeState(ar);
}
