// The album page of the scenes of one source tape (template 808): one clip per scene of the
// captured file chosen as the current tape. Its playee plays all of its clips. Opening a tape,
// its scene file, capture and the scene edits join with the capture subsystem; here are the page,
// its tape and the answers the album commands ask for.
#pragma once
#include "capture/SourceTape.h"
#include "model/RefPtr.h"
#include "views/Album.h"

class TapeAlbum : public Album {
    DECLARE_DYNAMIC(TapeAlbum)
public:
    explicit TapeAlbum(CWnd* parent = NULL);
    ~TapeAlbum() override;

    BOOL OnInitDialog() override;
    BOOL PlaysSelectionOnly() override { return FALSE; }

    SourceTape* GetCurrentTape() const { return m_tape; }
    // The current tape's name (its captured file's full path); empty without a tape.
    CString GetTapeName() const { return m_tape ? m_tape->GetName() : CString(); }
    // Makes the tape of that captured file current (none for an empty path), keeping the current
    // one when its name is the same.
    void SetTape(const CString& path);
    // Rebuilds the page after its clip list was restored; 1.
    BOOL OnRefresh();

private:
    RefPtr<SourceTape> m_tape;
};

// The library's tape album, created on first use; null without a library.
TapeAlbum* GetTapeAlbum();
