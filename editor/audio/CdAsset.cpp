/*
 * Stores a CD track as a reference to a disc and makes sure that disc is in the drive when it is
 * needed. The disc identity saved with the asset is compared with what the CD device reports now,
 * while the start delay is measured on demand and kept in memory only.
 */
#include "audio/CdAsset.h"

#include "audio/CdDevice.h"
#include "shell/MessageBoxes.h"
#include "shell/StringUtil.h"
#include "shell/ZandorView.h"

IMPLEMENT_SERIAL(CdAsset, Asset, VERSIONABLE_SCHEMA | 1)

namespace {
const UINT kInsertDiscId = 50451;
}

CdAsset::CdAsset(const CString& discTitle, Timecode duration, const CString& discId, int track,
                 const CString& trackTitle)
    : Asset(discTitle, Timecode(0), duration), m_nTrack(track), m_trackTitle(trackTitle), m_discId(discId) {}

void CdAsset::Serialize(CArchive& ar) {
    Asset::Serialize(ar);
    if (!ar.IsStoring() && ReadsEarlierForm())
        return;  // earlier builds stored the disc and track only as every asset's fields
    if (ar.IsStoring()) {
        // Reading must follow this same order, and the track goes through a LONG in both
        // directions.
        ar << m_discId << static_cast<LONG>(m_nTrack) << m_trackTitle;
    } else {
        LONG track = 0;
        ar >> m_discId >> track >> m_trackTitle;
        m_nTrack = static_cast<int>(track);
    }
}

CString CdAsset::GetTypeName(Clip*) { return LoadResString(50465); }

// Without the test for empty, a drive that reports no identity would match an asset that has none.
BOOL CdAsset::IsSameDisc(const CString& driveId, const CString& assetId) {
    return !driveId.IsEmpty() && driveId == assetId;
}

BOOL CdAsset::CheckDisc() {
    for (;;) {
        // The device and its disc are asked again on each pass, so pressing OK without the right
        // disc brings the question back.
        CdDevice* device = GetCdDevice();
        if (device && IsSameDisc(device->GetDiscId(), m_discId))
            return 1;
        CString text;
        text.Format(LoadResString(kInsertDiscId), static_cast<LPCTSTR>(GetFileName()));
        // The tape maker asks from its worker: the box belongs to the UI thread.
        const LRESULT answer = RunOnUiThread([&text] { return static_cast<LRESULT>(ShowMessageBox(text, "", MB_OKCANCEL)); });
        if (answer != IDOK)
            return 0;
    }
}

int CdAsset::GetStartDelay() {
    if (m_nStartDelay >= 0)
        return m_nStartDelay;
    CdDevice* device = GetCdDevice();
    if (!device || !device->Open())
        return -1;
    // Track indexes start at 0 but MCI counts from 1, so index 0 measures track 1. A negative
    // result is not taken as cached, and the next call tries again.
    m_nStartDelay = device->MeasurePlayDelay(MCI_MAKE_TMSF(m_nTrack + 1, 0, 0, 0), MCI_FORMAT_TMSF);
    return m_nStartDelay;
}
