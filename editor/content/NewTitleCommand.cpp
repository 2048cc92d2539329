#include "content/NewTitleCommand.h"

#include "content/EditTitleCommand.h"
#include "content/GraphicAsset.h"
#include "model/Clip.h"
#include "model/Movie.h"

IMPLEMENT_SERIAL(NewTitleCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

NewTitleCommand::NewTitleCommand(Timecode time, int track, const CString& fileName, Timecode duration)
    : m_time(time), m_nTrack(track), m_fileName(fileName), m_duration(duration) {}

void NewTitleCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_time << static_cast<DWORD>(m_nTrack) << m_fileName << m_titleName << m_duration;
    } else {
        DWORD track = 0;
        ar >> m_time >> track >> m_fileName >> m_titleName >> m_duration;
        m_nTrack = static_cast<int>(track);
    }
}

void NewTitleCommand::Run() {
    if (!CanDo())
        return;
    CString file, name;
    if (!ComposeTitleWithDesigner(CString(), file, name) || file.IsEmpty())
        return;
    m_fileName = file;
    m_titleName = name;
    Execute(TRUE);
}

void NewTitleCommand::Do(CArchive& ar) {
    if (m_fileName.IsEmpty() || !CanDo())
        return;
    RefPtr<Asset> asset(GraphicAsset::GraphicAssetNamed(m_fileName));
    if (!asset)
        return;
    SaveState();
    RefPtr<Clip> clip(new Clip(asset, m_time, m_nTrack));
    if (m_duration > 0)
        clip->SetDuration(m_duration, 0);
    if (!m_titleName.IsEmpty())
        clip->SetComment(m_titleName);
    InsertClip(clip, TRUE);
    SerializeState(ar);
}
