/*
 * Wraps a saved picture file in a new asset and clip and inserts the clip at a stored time, track
 * and duration; the same four values are what the command archives.
 */
#include "views/InsertGrabbedFrameCommand.h"

#include "content/GraphicAsset.h"
#include "model/Clip.h"

IMPLEMENT_SERIAL(InsertGrabbedFrameCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

InsertGrabbedFrameCommand::InsertGrabbedFrameCommand(Timecode time, int track, const CString& fileName,
                                                     Timecode duration)
    : m_time(time), m_nTrack(track), m_fileName(fileName), m_duration(duration) {}

void InsertGrabbedFrameCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_fileName;
        ar << static_cast<DWORD>(m_time.GetValue()) << static_cast<DWORD>(m_duration.GetValue())
           << static_cast<DWORD>(m_nTrack);
    } else {
        // Read in exactly the order and width they were written; changing either side alone would
        // misread existing archives.
        DWORD time = 0, duration = 0, track = 0;
        ar >> m_fileName;
        ar >> time >> duration >> track;
        m_time = Timecode(static_cast<int>(time));
        m_duration = Timecode(static_cast<int>(duration));
        m_nTrack = static_cast<int>(track);
    }
}

void InsertGrabbedFrameCommand::Do(CArchive& ar) {
    // Saved before the insertion, so the state does not yet contain the new clip.
    SaveState();
    RefPtr<Asset> asset(new GraphicAsset);
    asset->SetWorkingFile(m_fileName);
    RefPtr<Clip> clip(new Clip(asset, m_time, m_nTrack));
    // Set before the insertion, so the list receives the clip at its final length.
    clip->SetDuration(m_duration);
    InsertClip(clip, 0);
    SerializeState(ar);
}
