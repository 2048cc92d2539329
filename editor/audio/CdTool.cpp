/*
 * Keeps the disc in the drive, the two lists and the edited clip in step. A timer polls the drive,
 * and a new disc id goes through LoadDisc into the catalogue held by Settings, from which the
 * lists are filled. A choice in a list ends in UpdateClip, which either drops the prepared clip,
 * so that GetAlternateClip builds another from the lists, or runs an EditCdCommand on the movie's
 * clip. The other way round, UpdateControls sets the lists from the clip's asset. The disc list
 * has to be set before the track list, whose content is looked up by the selected disc title.
 */
#include "audio/CdTool.h"

#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "audio/CdTitleDlg.h"
#include "audio/EditCdCommand.h"
#include "audio/NewCdCommand.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {
const UINT kNoDiscId = 50353;
}

IMPLEMENT_DYNAMIC(CdTool, MediaTool)

BEGIN_MESSAGE_MAP(CdTool, MediaTool)
    ON_WM_TIMER()
    ON_CBN_SELENDOK(CdTool::idDiscList, CdTool::OnDiscSelected)
    ON_CBN_SELENDOK(CdTool::idTrackList, CdTool::OnTrackSelected)
    ON_BN_CLICKED(CdTool::idAdd, CdTool::OnAddClicked)
    ON_CBN_KILLFOCUS(CdTool::idDiscList, CdTool::OnListDone)
    ON_CBN_KILLFOCUS(CdTool::idTrackList, CdTool::OnListDone)
    ON_CBN_CLOSEUP(CdTool::idDiscList, CdTool::OnListDone)
    ON_CBN_CLOSEUP(CdTool::idTrackList, CdTool::OnListDone)
END_MESSAGE_MAP()

CdTool::CdTool(CWnd* parent) : MediaTool(IDD, parent), m_pDevice(GetCdDevice()) {}

CdTool::~CdTool() = default;

// The text is also the marker of the no-disc entry: comparing a selected title with it tells that
// entry from a catalogued disc.
CString CdTool::NoDiscText() { return LoadResString(kNoDiscId); }

void CdTool::DoDataExchange(CDataExchange* dx) {
    MediaTool::DoDataExchange(dx);
    DDX_Control(dx, idDiscList, m_discList);
    DDX_Control(dx, idTrackList, m_trackList);
    DDX_Control(dx, idAdd, m_add);
    DDX_Control(dx, idLabelTrack, m_trackLabel);
    DDX_Control(dx, idLabelDisc, m_discLabel);
}

BOOL CdTool::OnInitDialog() {
    m_background.LoadResource("TOOL_CD_BGD");
    MediaTool::OnInitDialog();
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    if (layout) {
        // A list's rectangle includes its dropped list: the closed box keeps its own height.
        auto list = [](CComboBox& control, const RECT* r) {
            CRect now;
            control.GetWindowRect(&now);
            control.SetWindowPos(NULL, r->left, r->top, r->right - r->left, now.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        };
        PlaceLabel(m_discLabel, layout->GetCdToolControl1906Rect());
        list(m_discList, layout->GetCdToolRect1());
        PlaceLabel(m_trackLabel, layout->GetCdToolControl1907Rect());
        list(m_trackList, layout->GetCdToolRect2());
        if (fonts) {
            m_discList.SetFont(fonts->GetSansSerif10(), TRUE);
            m_trackList.SetFont(fonts->GetSansSerif10(), TRUE);
        }
        if (m_add.Initialize(DibButton::styleCheck, DibButton::kindBigTool))
            m_add.SetWindowPos(NULL, layout->GetCdToolRect3()->left, layout->GetCdToolRect3()->top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Settings* settings = GetSettings();
    // Without settings the empty title makes ShowDisc put up the no-disc entry.
    ShowDisc(settings ? settings->GetCdName() : CString());
    return TRUE;
}

void CdTool::Activate(bool activate, bool animated) {
    MediaTool::Activate(activate, animated);
    if (activate) {
        PollDrive();
        // Needs a window, and a timer already running is kept, so repeated activation does not
        // start a second one.
        if (GetSafeHwnd() && !m_nTimer)
            m_nTimer = SetTimer(kTimerId, kPollPeriod, NULL);
    } else {
        if (m_nTimer && GetSafeHwnd())
            KillTimer(m_nTimer);
        m_nTimer = 0;
    }
}

void CdTool::OnTimer(UINT id) {
    if (id != kTimerId) {
        MediaTool::OnTimer(id);
        return;
    }
    // While the preview plays the ticks do nothing; a disc changed meanwhile is noticed at the
    // first tick after it stops.
    Player* player = GetPlayer();
    if (!player || !player->IsPlaying())
        PollDrive();
}

void CdTool::PollDrive() {
    if (!m_pDevice || m_pDevice->IsPlaying())
        return;
    if (!m_pDevice->MediaPresent()) {
        // The same disc inserted again is loaded again.
        m_discId.Empty();
        return;
    }
    const CString id = m_pDevice->GetDiscId();
    if (id == m_discId)
        return;
    // Stored before LoadDisc, whose title prompt is modal and lets timer messages through: a tick
    // during the prompt finds the same id and returns instead of asking again. For the same reason
    // a cancelled prompt does not come back every second, but only after the drive was seen empty
    // or held another disc.
    m_discId = id;
    LoadDisc(id);
}

void CdTool::LoadDisc(const CString& id) {
    Settings* settings = GetSettings();
    if (!settings || id.IsEmpty())
        return;
    CString title = settings->GetCdTitle(id);
    if (title.IsEmpty()) {
        // Cancelling leaves both the catalogue and the lists as they were.
        title = CdTitleDlg::Ask(this);
        if (title.IsEmpty())
            return;
    }
    // Track count and lengths are taken from the drive only when the settings do not yet report
    // this id with this title.
    if (!settings->HasCdTitle(id, title)) {
        settings->SetCdTitle(id, title);
        settings->SetCdTrackCount(id, m_pDevice ? m_pDevice->GetTrackCount() : 0);
        CArray<int, int> lengths;
        if (m_pDevice)
            m_pDevice->GetTrackLengths(lengths);
        settings->SetCdTrackLengths(id, lengths);
    }
    // The entry has to be registered by now, since ShowDisc looks the title up in the catalogue
    // and otherwise falls back to the no-disc entry.
    ShowDisc(title);
    // A disc put in the drive renews the tool's own clip; it never edits the movie's clip the tool
    // shows, whose lists come back at the refresh.
    if (!m_clip || m_clip == m_preparedClip)
        UpdateClip();
    else
        Refresh();
}

void CdTool::ShowDisc(const CString& title) {
    Settings* settings = GetSettings();
    if (!title.IsEmpty() && title != NoDiscText() && settings && !settings->FindCdByTitle(title).IsEmpty()) {
        // The empty track title stands for the first track.
        SelectDiscAndTrack(title, CString());
        settings->SetCdName(title);
        return;
    }
    if (!m_discList.GetSafeHwnd())
        return;
    // With the track list emptied, GetSelectedTrack gives CB_ERR, so the track length reads as 0
    // and GetAlternateClip builds no clip.
    m_discList.ResetContent();
    m_discList.SetCurSel(m_discList.AddString(NoDiscText()));
    m_trackList.ResetContent();
    m_trackList.EnableWindow(FALSE);
    m_trackLengths.RemoveAll();
    m_trackTitles.RemoveAll();
}

void CdTool::SelectDiscAndTrack(const CString& discTitle, const CString& trackTitle) {
    // Another disc rebuilds both lists, another track only the track list. When both titles
    // already match nothing is touched, so a refresh does not disturb the lists.
    if (GetSelectedDiscTitle() != discTitle) {
        FillDiscList(discTitle);
        FillTrackList(discTitle, trackTitle);
    } else if (GetSelectedTrackTitle() != trackTitle) {
        FillTrackList(discTitle, trackTitle);
    }
}

void CdTool::FillDiscList(const CString& title) {
    if (!m_discList.GetSafeHwnd())
        return;
    m_discList.ResetContent();
    CStringArray titles;
    if (Settings* settings = GetSettings())
        settings->EnumerateCdTitles(titles);
    for (INT_PTR i = 0; i < titles.GetSize(); ++i)
        m_discList.AddString(titles[i]);
    // A title missing from the list falls back to its first entry; the no-disc entry appears only
    // when the list came out empty.
    int selected = m_discList.GetCount() ? m_discList.FindStringExact(-1, title) : CB_ERR;
    if (selected == CB_ERR && m_discList.GetCount())
        selected = 0;
    if (selected == CB_ERR) {
        m_discList.SetCurSel(m_discList.AddString(NoDiscText()));
        m_trackList.EnableWindow(FALSE);
        return;
    }
    m_discList.SetCurSel(selected);
}

BOOL CdTool::IsCataloguedDiscSelected() {
    const CString title = GetSelectedDiscTitle();
    return !title.IsEmpty() && title != NoDiscText() && !GetSelectedDiscId().IsEmpty();
}

// Works from the disc selected in the disc list, so that list has to be set first.
void CdTool::FillTrackList(const CString&, const CString& trackTitle) {
    if (!m_trackList.GetSafeHwnd())
        return;
    m_trackList.ResetContent();
    m_trackLengths.RemoveAll();
    m_trackTitles.RemoveAll();
    Settings* settings = GetSettings();
    if (!settings || !IsCataloguedDiscSelected()) {
        m_trackList.EnableWindow(FALSE);
        return;
    }
    const CString id = GetSelectedDiscId();
    const int count = settings->GetCdTrackCount(id);
    settings->GetCdTrackLengths(id, m_trackLengths);
    settings->GetCdPlayerTrackTitles(id, m_trackTitles);
    // Stops at the shorter of the stored count and the titles, so no row lacks a title. The row
    // index later serves as the track number and as the index into titles and lengths, so the rows
    // have to stay in this order.
    for (int i = 0; i < count && i < m_trackTitles.GetSize(); ++i)
        m_trackList.AddString(m_trackTitles[i]);
    m_trackList.EnableWindow(TRUE);
    // An empty or unknown track title selects the first track.
    int selected = trackTitle.IsEmpty() ? 0 : m_trackList.FindStringExact(-1, trackTitle);
    if (selected == CB_ERR)
        selected = 0;
    m_trackList.SetCurSel(selected);
}

CString CdTool::GetSelectedDiscTitle() {
    CString title;
    const int selected = m_discList.GetSafeHwnd() ? m_discList.GetCurSel() : CB_ERR;
    if (selected != CB_ERR)
        m_discList.GetLBText(selected, title);
    return title;
}

CString CdTool::GetSelectedDiscId() {
    Settings* settings = GetSettings();
    return settings ? settings->FindCdByTitle(GetSelectedDiscTitle()) : CString();
}

int CdTool::GetSelectedTrack() { return m_trackList.GetSafeHwnd() ? m_trackList.GetCurSel() : CB_ERR; }

CString CdTool::GetSelectedTrackTitle() {
    const int track = GetSelectedTrack();
    return track >= 0 && track < m_trackTitles.GetSize() ? m_trackTitles[track] : CString();
}

Timecode CdTool::GetSelectedTrackLength() {
    const int track = GetSelectedTrack();
    if (track < 0 || track >= m_trackLengths.GetSize())
        return Timecode(0);
    // Converts milliseconds to frames, multiplying before dividing to keep part seconds: at 30
    // frames per second 1500 ms gives 45000 / 1000 = 45 frames, where dividing first would give
    // 30. The product is formed in 64 bits and clamped to 0..INT_MAX before it is narrowed.
    const long long frames = static_cast<long long>(m_trackLengths[track]) * Timecode::GetFramesPerSecond() / 1000;
    return Timecode(static_cast<int>(frames < 0 ? 0 : frames > INT_MAX ? INT_MAX : frames));
}

Clip* CdTool::GetAlternateClip() {
    // Built on demand and then kept, with the trim it was given, until UpdateClip or OnAdd clears
    // it. The result is null while no catalogued disc or no track is selected.
    if (!m_preparedClip && IsCataloguedDiscSelected() && GetSelectedTrack() >= 0) {
        RefPtr<Asset> asset(new CdAsset(GetSelectedDiscTitle(), GetSelectedTrackLength(), GetSelectedDiscId(),
                                        GetSelectedTrack(), GetSelectedTrackTitle()));
        m_preparedClip = new Clip(asset, Timecode(0), kTrack);
    }
    return m_preparedClip;
}

void CdTool::UpdateControls() {
    MediaTool::UpdateControls();
    // Compares the clips themselves, not their content: a movie clip of the same track does not
    // count as the tool's own.
    const BOOL editsOwnClip = m_clip && m_clip == m_preparedClip;
    if (m_add.GetSafeHwnd()) {
        m_add.ShowWindow(editsOwnClip ? SW_SHOW : SW_HIDE);
        m_add.EnableWindow(editsOwnClip);
    }
    CdAsset* asset = m_clip ? m_clip->GetCdAsset() : nullptr;
    if (!asset)
        return;
    // A CD asset carries the disc title as its file name, which is why it is matched against the
    // disc list.
    SelectDiscAndTrack(asset->GetFileName(), asset->GetTitle());
    EnableTransport(m_pDevice && CdAsset::IsSameDisc(m_pDevice->GetDiscId(), asset->GetDiscId()));
}

void CdTool::OnDiscSelected() {
    CdAsset* asset = m_clip ? m_clip->GetCdAsset() : nullptr;
    const CString title = GetSelectedDiscTitle();
    // Choosing the disc the clip already uses changes nothing. Without a CD clip the comparison is
    // with an empty text, so a chosen title goes through.
    if (title != (asset ? asset->GetFileName() : CString())) {
        // The lists have to show the new disc first, because UpdateClip reads disc and track from
        // them.
        ShowDisc(title);
        UpdateClip();
    }
}

void CdTool::OnTrackSelected() {
    CdAsset* asset = m_clip ? m_clip->GetCdAsset() : nullptr;
    if (!asset || GetSelectedTrack() != asset->GetTrack())
        UpdateClip();
}

void CdTool::UpdateClip() {
    if (!m_clip || m_clip == m_preparedClip) {
        // The own clip is not altered but discarded; the next GetAlternateClip call makes one from
        // the present choice.
        m_preparedClip = nullptr;
        Refresh();
        return;
    }
    // The movie's clip gets the whole new track: the trim starts at 0 and the clip is as long as
    // the asset, so an earlier trim is not carried over.
    const Timecode length = GetSelectedTrackLength();
    EditCdCommand(GetSelectedDiscTitle(), GetSelectedDiscId(), GetSelectedTrack(), GetSelectedTrackTitle(), length,
                  Timecode(0), length)
        .Execute(TRUE);
}

void CdTool::OnAdd() {
    CdAsset* asset = m_preparedClip ? m_preparedClip->GetCdAsset() : nullptr;
    Movie* movie = Movie::GetCurrent();
    if (!asset || !movie)
        return;
    // Passes the full track length for the asset, but the trim and length set in the tool for the
    // clip, and places it at the player's current time.
    NewCdCommand(asset->GetFileName(), asset->GetDiscId(), asset->GetTrack(), asset->GetTitle(), asset->GetDuration(),
                 m_preparedClip->GetTrimStart(), m_preparedClip->GetDuration(), movie->GetPlayerTime(), kTrack)
        .Execute(TRUE);
    // Cleared only after the command is built, since asset is a plain pointer obtained from this
    // clip. The next own clip starts untrimmed.
    m_preparedClip = nullptr;
}

void CdTool::OnListDone() {
    if (ZandorApp* app = GetApp())
        app->SetFocusToView();
}
