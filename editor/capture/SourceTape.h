// One captured source tape: the path of the video file capture wrote for it and the tape
// position at which that file begins. Scenes refer to it. The counter data and the media of the
// tape join with the capture subsystem; without counter data a position converts to itself.
#pragma once
#include <afx.h>

#include "model/RefObject.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class MediaFile;

class SourceTape : public RefObject {
    DECLARE_SERIAL(SourceTape)
public:
    SourceTape();
    SourceTape(const SourceTape& other);
    ~SourceTape() override;

    static SourceTape* SourceTapeNamed(const CString& name, Timecode start);

    SourceTape* Clone() const override;
    // Name, start, then the counter data as an object (null while there is none).
    void Serialize(CArchive& ar) override;

    CString GetName() const { return m_name; }
    // The media of the old name are let go; the new name's open on the next request.
    void SetName(const CString& name);
    Timecode GetStart() const { return m_start; }
    WORD GetFlags() const { return m_wFlags; }

    // The sound of the captured file, opened through the shared cache on first need and kept;
    // null when it cannot be opened. An MPEG capture keeps its sound beside it, as a ".wav".
    MediaFile* GetSoundMedia();
    // The pictures of the captured file, kept the same way.
    MediaFile* GetPictureMedia();
    // Closes and lets go both media, so that nothing holds the captured file open.
    void CloseMedia();

    // The counter data; none is kept yet.
    CObject* GetTapeSync() { return NULL; }
    void DeleteTapeSync() {}
    // The tape's own position for a position of the captured file.
    Timecode PositionToTapeData(Timecode t) const { return t; }

private:
    CString m_name;
    Timecode m_start;
    WORD m_wFlags;
    RefPtr<MediaFile> m_soundMedia;
    RefPtr<MediaFile> m_pictureMedia;
};
