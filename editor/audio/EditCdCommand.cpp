/*
 * Swaps the selected CD clip for a clone with a new asset, trim and duration, instead of changing
 * the clip in place.
 */
#include "audio/EditCdCommand.h"

#include "audio/CdAsset.h"
#include "audio/NewCdCommand.h"
#include "model/Clip.h"
#include "model/Movie.h"

IMPLEMENT_SERIAL(EditCdCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

EditCdCommand::EditCdCommand(const CString& discTitle, const CString& discId, int track, const CString& trackTitle,
                             Timecode assetDuration, Timecode trimStart, Timecode clipDuration)
    : m_discTitle(discTitle),
      m_discId(discId),
      m_nTrack(track),
      m_trackTitle(trackTitle),
      m_assetDuration(assetDuration),
      m_trimStart(trimStart),
      m_clipDuration(clipDuration) {}

void EditCdCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    SerializeCdFields(ar, m_discTitle, m_discId, m_assetDuration, m_trimStart, m_clipDuration, m_trackTitle, NULL,
                      m_nTrack, NULL);
}

Clip* EditCdCommand::SelectedCdClip() {
    ClipList* clips = Movie::GetCurrentClipList();
    // Only the first selected clip counts: a CD clip selected behind one of another type is not
    // found.
    Clip* clip = clips ? clips->GetFirstSelected(FALSE) : NULL;
    return clip && clip->GetAssetType() == Asset::typeCd ? clip : NULL;
}

void EditCdCommand::Do(CArchive& ar) {
    RefPtr<Clip> old(SelectedCdClip());
    // Returns before any state is saved or written to the archive.
    if (!old)
        return;
    SaveState();
    // The clone is completed before it enters the list, and the old clip, which undo brings back,
    // keeps its own asset and trim.
    RefPtr<Clip> clone(old->Clone());
    clone->SetAsset(new CdAsset(m_discTitle, m_assetDuration, m_discId, m_nTrack, m_trackTitle));
    clone->SetDuration(m_clipDuration);
    clone->SetTrimStart(m_trimStart);
    ReplaceClip(old, clone);
    SerializeState(ar);
}
