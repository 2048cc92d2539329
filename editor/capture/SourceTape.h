// One captured source tape: the path of the video file capture wrote for it, the tape position at
// which that file begins, the counter data recorded while capturing and, while they are loaded or
// stored, its scenes. The scenes and the counter data persist in the tape's scene file beside the
// captured file.
#pragma once
#include <afx.h>

#include "model/RefObject.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class ClipList;
class MediaFile;
class TapeSync;

class SourceTape : public RefObject {
    DECLARE_SERIAL(SourceTape)
public:
    enum { kSceneFileMagic = 0x12663, kSceneFileVersion = 4, flagHasTimecode = 1 };

    SourceTape();
    // Name, start, both media and flags; no counter data and no scenes.
    SourceTape(const SourceTape& other);
    ~SourceTape() override;

    static SourceTape* SourceTapeNamed(const CString& name, Timecode start);
    static SourceTape* SourceTapeCopy(const SourceTape& other) { return new SourceTape(other); }

    SourceTape* Clone() const override;
    // Name, start, then the counter data as an object (null while there is none).
    void Serialize(CArchive& ar) override;

    CString GetName() const { return m_name; }
    // The media of the old name are let go; the new name's open on the next request.
    void SetName(const CString& name);
    // The file title without its extension, for messages.
    CString GetDisplayName() const;
    Timecode GetStart() const { return m_start; }
    void SetStart(Timecode start) { m_start = start; }
    WORD GetFlags() const { return m_wFlags; }
    void SetFlags(WORD flags) { m_wFlags = flags; }
    void SetHasTimecode(BOOL on);
    BOOL IsSameTape(const SourceTape* other) const;

    // The sound of the captured file, opened through the shared cache on first need and kept;
    // null when it cannot be opened. An MPEG capture keeps its sound beside it, as a ".wav".
    MediaFile* GetSoundMedia();
    // The pictures of the captured file, kept the same way.
    MediaFile* GetPictureMedia();
    // Closes and lets go both media, so that nothing holds the captured file open.
    void CloseMedia();

    // The counter data: made anew (null when it cannot be); read from the scene file when there
    // is none yet or it holds no samples; dropped.
    TapeSync* CreateTapeSync();
    TapeSync* GetTapeSync();
    void DeleteTapeSync();
    // The tape's own position for a position of the captured file, corrected by the last
    // synchronisation.
    Timecode PositionToTapeData(Timecode position);

    // The scene list, held only while the scene file is written or read.
    void SetSceneList(ClipList* list);
    ClipList* GetSceneList() const;

    // The scene file beside the captured file: the name with the scene-file extension.
    static CString GetSceneFileName(const CString& name);
    // 1 when written; the old file stays when the write fails.
    int WriteSceneFile();
    // 1 when read: the scene list holds the scenes, each pointing at one tape object read; the
    // counter data is this tape's.
    int ReadSceneFile();

private:
    CString m_name;
    Timecode m_start;
    RefPtr<MediaFile> m_soundMedia;
    RefPtr<MediaFile> m_pictureMedia;
    TapeSync* m_pTapeSync;
    RefPtr<ClipList> m_scenes;
    WORD m_wFlags;
};
