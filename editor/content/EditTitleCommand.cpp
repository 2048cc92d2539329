/*
 * Edits a title clip and swaps in a copy with the new title. Run is the interactive way in: it
 * lets the titler edit the file, keeps the resulting file and text in the command, then executes
 * it. Do works from those stored fields alone and finds the clip again by position and track.
 */
#include "content/EditTitleCommand.h"

#include "content/GraphicAsset.h"
#include "content/Titler.h"
#include "model/Clip.h"
#include "model/Movie.h"

IMPLEMENT_SERIAL(EditTitleCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

EditTitleCommand::EditTitleCommand(Timecode position, int track, const CString& file)
    : m_position(position), m_nTrack(track), m_file(file) {}

void EditTitleCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_file << m_titleText << m_position << static_cast<DWORD>(m_nTrack);
    } else {
        // The track travels as a DWORD; -1 is stored as 0xFFFFFFFF and the cast back makes it -1
        // again.
        DWORD track = 0;
        ar >> m_file >> m_titleText >> m_position >> track;
        m_nTrack = static_cast<int>(track);
    }
}

Clip* EditTitleCommand::FindTitleClip() const {
    ClipList* clips = Movie::GetCurrentClipList();
    return clips ? clips->FindClipAt(m_position, m_nTrack, Asset::typeGraphic, 3) : NULL;
}

BOOL EditTitleCommand::CanDo() {
    Clip* clip = FindTitleClip();
    return clip && Titler::IsTitleFile(clip->GetFileName());
}

void EditTitleCommand::Run() {
    Titler* titler = GetTitler();
    if (!CanDo() || !titler)
        return;
    titler->SetContext(m_nTrack, m_position);
    Clip* clip = FindTitleClip();
    if (!clip)
        return;
    m_file = titler->EditTitle(clip->GetFileName());
    // An empty file name from the titler ends the edit with the movie unchanged.
    if (m_file.IsEmpty())
        return;
    m_titleText = titler->GetTitleText();
    Execute(TRUE);
    titler->RefreshTitleAlbum();
}

void EditTitleCommand::Do(CArchive& ar) {
    Clip* clip = FindTitleClip();
    // The clip is looked up anew, so the command holds no clip pointer that could go stale.
    if (!clip || m_file.IsEmpty())
        return;
    SaveState();
    RefPtr<GraphicAsset> asset(new GraphicAsset);
    asset->SetWorkingFile(m_file);
    RefPtr<Clip> copy(clip->Clone());
    copy->SetComment(Titler::ReadableText(m_titleText));
    copy->SetAsset(asset.Get());
    ReplaceClip(clip, copy);
    SerializeState(ar);
}
