#include "content/EditTitleCommand.h"

#include "content/GraphicAsset.h"
#include "content/Titler.h"
#include "model/Clip.h"
#include "model/Movie.h"

IMPLEMENT_SERIAL(EditTitleCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

BOOL ComposeTitleWithDesigner(const CString&, CString& titleFile, CString& titleName) {
    titleFile.Empty();
    titleName.Empty();
    return FALSE;
}

EditTitleCommand::EditTitleCommand(Timecode time, int track, const CString& fileName)
    : m_time(time), m_nTrack(track), m_fileName(fileName) {}

void EditTitleCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_time << static_cast<DWORD>(m_nTrack) << m_fileName << m_titleName;
    } else {
        DWORD track = 0;
        ar >> m_time >> track >> m_fileName >> m_titleName;
        m_nTrack = static_cast<int>(track);
    }
}

Clip* EditTitleCommand::FindTitleClip() const {
    ClipList* clips = Movie::GetCurrentClipList();
    return clips ? clips->FindClipAt(m_time, m_nTrack, 3, 3) : NULL;
}

BOOL EditTitleCommand::CanDo() {
    Clip* clip = FindTitleClip();
    if (!clip)
        return FALSE;
    CString file = clip->GetFileName();
    if (file.IsEmpty())
        return FALSE;
    Titler reader;
    return reader.IsTitleFile(file) != 0;
}

void EditTitleCommand::Run() {
    if (!CanDo())
        return;
    CString file, name;
    if (!ComposeTitleWithDesigner(FindTitleClip()->GetFileName(), file, name) || file.IsEmpty())
        return;
    m_fileName = file;
    m_titleName = name;
    Execute(TRUE);
}

void EditTitleCommand::Do(CArchive& ar) {
    Clip* clip = FindTitleClip();
    if (!clip || m_fileName.IsEmpty())
        return;
    RefPtr<Asset> asset(GraphicAsset::GraphicAssetNamed(m_fileName));
    if (!asset)
        return;
    SaveState();
    RefPtr<Clip> copy(clip->Clone());
    copy->SetAsset(asset);
    if (!m_titleName.IsEmpty())
        copy->SetComment(m_titleName);
    ReplaceClip(clip, copy);
    SerializeState(ar);
}
