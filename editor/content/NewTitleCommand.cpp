/*
 * Adds a title clip in two stages. Run is the interactive one: it hands the titler the track and
 * position, keeps the file and text that come back, then calls Execute. Do works from those stored
 * fields alone, so a command read from an archive needs no new session with the titler.
 */
#include "content/NewTitleCommand.h"

#include "content/GraphicAsset.h"
#include "content/Titler.h"
#include "model/Clip.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(NewTitleCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

NewTitleCommand::NewTitleCommand(Timecode position, int track, const CString& file, Timecode duration)
    : m_position(position), m_nTrack(track), m_file(file), m_duration(duration) {}

void NewTitleCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_file << m_titleText << m_position << m_duration << static_cast<DWORD>(m_nTrack);
    } else {
        DWORD track = 0;
        ar >> m_file >> m_titleText >> m_position >> m_duration >> track;
        m_nTrack = static_cast<int>(track);
    }
}

void NewTitleCommand::Run() {
    Titler* titler = GetTitler();
    if (!CanDo() || !titler)
        return;
    titler->SetContext(m_nTrack, m_position);
    m_file = titler->NewTitle();
    // With no file name Execute is not reached, and the title album is not refreshed either.
    if (m_file.IsEmpty())
        return;
    m_titleText = titler->GetTitleText();
    Execute(TRUE);
    titler->RefreshTitleAlbum();
}

void NewTitleCommand::Do(CArchive& ar) {
    // A record of another track (a damaged movie or checkpoint) inserts nothing.
    if (!CanDo() || m_file.IsEmpty())
        return;
    SaveState();
    RefPtr<GraphicAsset> asset(new GraphicAsset);
    asset->SetWorkingFile(m_file);
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(asset.Get()), m_position, m_nTrack));
    clip->SetTrack(m_nTrack);
    clip->SetComment(Titler::ReadableText(m_titleText));
    Settings* settings = GetSettings();
    // Resolved in a local, so m_duration, and with it what Serialize writes, still says that the
    // preference applies.
    Timecode duration = m_duration;
    if (duration <= 0)
        duration = settings ? settings->GetGraphicDuration() : 0;
    clip->SetDuration(duration);
    InsertClip(clip, TRUE);
    SerializeState(ar);
}
