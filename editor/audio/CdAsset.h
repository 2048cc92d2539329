// The asset kind of one track of an audio CD. The disc stays in the drive and is never copied:
// the asset names the disc by its identity and the track by its index, with the disc's and the
// track's titles for display. The disc's title is the asset's file name.
#pragma once
#include "model/Asset.h"

class CdAsset : public Asset {
    DECLARE_SERIAL(CdAsset)
public:
    CdAsset() = default;
    // Clip start 0.
    CdAsset(const CString& discTitle, Timecode duration, const CString& discId, int track, const CString& trackTitle);
    CdAsset(const CdAsset& other) = default;
    ~CdAsset() override = default;

    void Serialize(CArchive& ar) override;
    CdAsset* Clone() const override { return new CdAsset(*this); }
    int GetType() const override { return typeCd; }
    // The music track.
    int GetDefaultTrack() const override { return 4; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    CString GetTitle() override { return m_trackTitle; }
    BOOL NeedsWorkingFileCopy() const override { return FALSE; }

    CString GetDiscId() const { return m_discId; }
    int GetTrack() const { return m_nTrack; }
    // 1 when the drive holds this asset's disc; otherwise asks the user to insert it until it is
    // in (1) or the user cancels (0). Asked from another thread, the question is shown on the
    // UI thread.
    BOOL CheckDisc();
    // Milliseconds the drive needs to start the track, measured on the first call that finds the
    // drive open; -1 while it cannot be measured.
    int GetStartDelay();

    // Whether a drive's disc identity names this disc (an empty identity names none).
    static BOOL IsSameDisc(const CString& driveId, const CString& assetId);

private:
    int m_nTrack = 0;
    CString m_trackTitle;
    CString m_discId;
    int m_nStartDelay = -1;  // not stored
};
