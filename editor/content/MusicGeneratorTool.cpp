/*
 * Narrows a music library from style to song to version for a given length, then previews the
 * choice or turns it into a clip. A changed choice marks the lists below it dirty, and the Fill
 * methods ask the music kit again only for dirty lists, so they run in the order styles, songs,
 * versions. A preview deactivates the editor's player, which UpdateControls or Activate brings
 * back once the preview is over. One window timer looks for libraries and, during a preview,
 * watches for its end; whether m_nPreviewTimer is set tells OnTimer which job it has.
 */
#include "content/MusicGeneratorTool.h"

#include "content/EditSonicCommand.h"
#include "content/NewSonicCommand.h"
#include "content/SonicAsset.h"
#include "content/SonicDesktop.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(MusicGeneratorTool, TrimmerTool)

BEGIN_MESSAGE_MAP(MusicGeneratorTool, TrimmerTool)
    ON_LBN_SELCHANGE(idStyles, MusicGeneratorTool::OnStyleChange)
    ON_LBN_SELCHANGE(idSongs, MusicGeneratorTool::OnSongChange)
    ON_LBN_SELCHANGE(idVersions, MusicGeneratorTool::OnVersionChange)
    ON_BN_CLICKED(idPreview, MusicGeneratorTool::OnPreview)
    ON_BN_CLICKED(idNewMusic, MusicGeneratorTool::OnNewMusic)
    ON_BN_CLICKED(idChangeMusic, MusicGeneratorTool::OnChangeMusic)
    ON_BN_CLICKED(idAbout, MusicGeneratorTool::OnAbout)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_TIME_CHANGED, MusicGeneratorTool::OnLengthChanged)
END_MESSAGE_MAP()

namespace {

// Music shorter than this is not made.
const Timecode kShortestMusic(0, 0, 5, 0);
const Timecode kLongestMusic(2, 0, 0, 0);
// In milliseconds, for both jobs of the timer, so the end of a preview may be noticed about half a
// second late.
const UINT kTimerPeriod = 500;

// Gives an empty text when the list has no window yet or nothing is selected in it.
CString SelectedText(CListBox& list) {
    CString text;
    const int index = list.GetSafeHwnd() ? list.GetCurSel() : LB_ERR;
    if (index != LB_ERR)
        list.GetText(index, text);
    return text;
}

// Compares by position, so the same names in another order count as different and the list is
// filled again.
BOOL SameNames(const CStringArray& a, const CStringArray& b) {
    if (a.GetSize() != b.GetSize())
        return FALSE;
    for (int i = 0; i < a.GetSize(); i++)
        if (a[i] != b[i])
            return FALSE;
    return TRUE;
}

}  // namespace

MusicGeneratorTool::MusicGeneratorTool(CWnd* parent)
    : TrimmerTool(IDD, parent),
      m_length(0),
      m_bStylesDirty(TRUE),
      m_bVersionsDirty(TRUE),
      m_bSongsDirty(TRUE),
      m_nPreviewTimer(0),
      m_bPlayerStopped(FALSE),
      m_nLibraryTimer(0),
      m_bPreviewing(FALSE) {}

MusicGeneratorTool::~MusicGeneratorTool() {
    // Only the kit is stopped here: the tool's own StopPreview would also start the library timer
    // again, on a window that may already be gone.
    if (m_bPreviewing)
        if (SonicDesktop* desktop = GetSonicDesktop())
            desktop->StopPreview();
}

void MusicGeneratorTool::DoDataExchange(CDataExchange* dx) {
    TrimmerTool::DoDataExchange(dx);
    DDX_Control(dx, idStyles, m_styles);
    DDX_Control(dx, idSongs, m_songs);
    DDX_Control(dx, idVersions, m_versions);
    DDX_Control(dx, idStyleHeading, m_styleHeading);
    DDX_Control(dx, idSongHeading, m_songHeading);
    DDX_Control(dx, idVersionHeading, m_versionHeading);
    DDX_Control(dx, idPreview, m_preview);
    DDX_Control(dx, idNewMusic, m_newMusic);
    DDX_Control(dx, idChangeMusic, m_changeMusic);
    DDX_Control(dx, idAbout, m_about);
}

CListBox& MusicGeneratorTool::GetList(UINT id) {
    // Any id other than the styles' or the songs' gives the versions list.
    return id == idStyles ? m_styles : id == idSongs ? m_songs : m_versions;
}

DibButton& MusicGeneratorTool::GetButton(UINT id) {
    // An unknown id gives the About button.
    return id == idPreview ? m_preview : id == idNewMusic ? m_newMusic : id == idChangeMusic ? m_changeMusic : m_about;
}

BOOL MusicGeneratorTool::OnInitDialog() {
    m_background.LoadResource("TOOL_MUSIC_GENERATOR_BGD");
    TrimmerTool::OnInitDialog();
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return TRUE;
    Fonts* fonts = GetFonts();
    auto place = [](CWnd& control, const RECT* r) {
        control.SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    const struct {
        XStatic& heading;
        const RECT* headingPlace;
        CListBox& list;
        const RECT* listPlace;
    } columns[] = {
        {m_styleHeading, layout->GetMusicGeneratorToolControl1874Rect(), m_styles,
         layout->GetMusicGeneratorToolControl1816Rect()},
        {m_songHeading, layout->GetMusicGeneratorToolControl1881Rect(), m_songs,
         layout->GetMusicGeneratorToolControl1818Rect()},
        {m_versionHeading, layout->GetMusicGeneratorToolControl1875Rect(), m_versions,
         layout->GetMusicGeneratorToolRect1()},
    };
    for (const auto& c : columns) {
        place(c.heading, c.headingPlace);
        c.heading.SetBackground(*c.headingPlace, &m_background);
        place(c.list, c.listPlace);
        if (fonts) {
            c.heading.m_pFont = fonts->GetArial16();
            c.list.SetFont(fonts->GetSansSerif10(), TRUE);
        }
    }
    // The music has no comment; its length sits below the lists.
    m_label1.ShowWindow(SW_HIDE);
    m_commentEdit.ShowWindow(SW_HIDE);
    // The distance that puts the top of the length label 8 pixels below the versions list. With
    // the list's bottom at 200 and the label's top at 150 it is 58, and the label lands at 208.
    // The counter moves by the same distance, so the two keep their places relative to each other.
    const int down = layout->GetMusicGeneratorToolRect1()->bottom + 8 - layout->GetTrimmerToolControl1853Rect()->top;
    for (CWnd* control : {static_cast<CWnd*>(&m_label2), static_cast<CWnd*>(&m_durationCtrl)}) {
        if (!control->GetSafeHwnd())
            continue;
        CRect r;
        control->GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates, while MoveWindow places a child window in
        // its parent's client coordinates.
        ScreenToClient(&r);
        r.OffsetRect(0, down);
        control->MoveWindow(&r, FALSE);
    }
    CRect label(*layout->GetTrimmerToolControl1853Rect());
    label.OffsetRect(0, down);
    m_label2.SetBackground(label, &m_background);
    m_durationCtrl.SetMaximum(kLongestMusic);

    for (DibButton* button : {&m_newMusic, &m_changeMusic, &m_about})
        button->Initialize(1, DibButton::kindBigDialog);
    // The preview button shows pressed while the kit plays: 50638 up, 50639 pressed.
    if (m_preview.Initialize(DibButton::styleCheck, DibButton::kindBigDialog)) {
        m_preview.LoadBitmaps(m_preview.GetBitmapPrefix());
        m_preview.DrawToggleCaptions(LoadResString(50638), LoadResString(50639));
    }
    auto moveTo = [](CWnd& control, const RECT* r) {
        // SWP_NOSIZE makes the zero width and height ignored, so the buttons keep the size they
        // have.
        control.SetWindowPos(NULL, r->left, r->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    moveTo(m_preview, layout->GetMusicGeneratorToolRect2());
    // The New and Change buttons share one place. UpdateButtons shows one and hides the other,
    // depending on whether a music clip is selected.
    moveTo(m_newMusic, layout->GetMusicGeneratorToolRect3());
    moveTo(m_changeMusic, layout->GetMusicGeneratorToolRect3());
    moveTo(m_about, layout->GetMusicGeneratorToolRect4());
    m_changeMusic.ShowWindow(SW_HIDE);
    return TRUE;
}

SonicAsset* MusicGeneratorTool::GetSonicAsset() const {
    // Null both without a clip and when the clip's asset is of another kind; callers take null to
    // mean that new music is to be made.
    return m_clip ? dynamic_cast<SonicAsset*>(m_clip->GetAsset()) : NULL;
}

// ---- values ------------------------------------------------------------------------------------

void MusicGeneratorTool::SetLength(Timecode length) {
    // A new length marks only the versions dirty; the style and song lists stay as they are.
    if (length != m_length) {
        m_length = length;
        m_bVersionsDirty = TRUE;
    }
    // The counter shows the length whether or not a music clip is selected.
    SetDuration(m_length, kLongestMusic);
}

void MusicGeneratorTool::SetStyle(const CString& style) {
    // An unchanged style must not raise the flags: UpdateControls calls this on each refresh with
    // a music clip selected, and the lists would be queried again each time.
    if (style == m_chosenStyle)
        return;
    m_chosenStyle = style;
    m_bSongsDirty = TRUE;
    m_bVersionsDirty = TRUE;
}

void MusicGeneratorTool::SetSong(const CString& song) {
    if (song == m_chosenSong)
        return;
    m_chosenSong = song;
    m_bVersionsDirty = TRUE;
}

// No list depends on the version, so nothing becomes dirty.
void MusicGeneratorTool::SetVersion(const CString& version) { m_chosenVersion = version; }

// ---- lists -------------------------------------------------------------------------------------

void MusicGeneratorTool::Fill(CListBox& list, CStringArray& shown, CString& choice, const CStringArray& names,
                              BOOL styles) {
    if (!list.GetSafeHwnd())
        return;
    if (styles && names.GetSize() == 0) {
        // No library: help in place of styles.
        list.ResetContent();
        list.AddString("");
        for (UINT id = 50751; id <= 50754; id++)
            list.AddString(LoadResString(id));
        // With no names recorded as shown, the next answer that has any differs from them, and the
        // help text gives way to real styles.
        shown.RemoveAll();
        return;
    }
    // Equal names leave the list, its selection and the choice untouched.
    if (SameNames(names, shown))
        return;
    list.ResetContent();
    shown.RemoveAll();
    for (int i = 0; i < names.GetSize(); i++) {
        list.AddString(names[i]);
        shown.Add(names[i]);
    }
    // This entry goes into the list but not into shown, which must hold just the library's names
    // to compare equal with the next answer.
    if (styles && names.GetSize() > 0)
        list.AddString("All");
    if (list.GetCount() == 0)
        return;
    // SelectString searches from the top and matches the beginning of an item, ignoring case. When
    // nothing matches, the first item becomes the choice. It is written straight through the
    // reference, past the setters, so no dirty flag is raised for the lists below. Whoever marks a
    // list dirty must therefore mark the lower ones too, as SetStyle, OnTimer and Activate do.
    if (choice.IsEmpty() || list.SelectString(-1, choice) == LB_ERR) {
        list.SetCurSel(0);
        list.GetText(0, choice);
    }
}

void MusicGeneratorTool::FillStyles() {
    if (!m_bStylesDirty)
        return;
    // Cleared before the query, so a kit that is absent or has nothing is not asked again until
    // something marks the list dirty.
    m_bStylesDirty = FALSE;
    CStringArray names;
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->QueryLibrary(names, m_length, "", "");
    Fill(m_styles, m_styleNames, m_chosenStyle, names, TRUE);
}

void MusicGeneratorTool::FillSongs() {
    if (!m_bSongsDirty)
        return;
    m_bSongsDirty = FALSE;
    CStringArray names;
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->QueryLibrary(names, m_length, m_chosenStyle, "");
    // Fill shows help for an empty answer only in the styles list, so the songs are cleared here.
    // Fill then finds two equal empty arrays and returns at once, leaving the chosen song as it
    // was.
    if (names.GetSize() == 0 && m_songs.GetSafeHwnd()) {
        m_songs.ResetContent();
        m_songNames.RemoveAll();
    }
    Fill(m_songs, m_songNames, m_chosenSong, names, FALSE);
}

void MusicGeneratorTool::FillVersions() {
    if (!m_bVersionsDirty)
        return;
    m_bVersionsDirty = FALSE;
    CStringArray names;
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->QueryLibrary(names, m_length, m_chosenStyle, m_chosenSong);
    if (names.GetSize() == 0) {
        if (m_versions.GetSafeHwnd())
            m_versions.ResetContent();
        m_versionNames.RemoveAll();
        // An empty version is what UpdateButtons tests to disable the preview, New and Change
        // buttons, so a style, song and length without versions can be neither played nor made.
        m_chosenVersion.Empty();
        return;
    }
    Fill(m_versions, m_versionNames, m_chosenVersion, names, FALSE);
}

void MusicGeneratorTool::UpdateButtons() {
    const BOOL version = !m_chosenVersion.IsEmpty();
    if (m_preview.GetSafeHwnd())
        m_preview.EnableWindow(version);
    if (!m_newMusic.GetSafeHwnd() || !m_changeMusic.GetSafeHwnd())
        return;
    if (SonicAsset* music = GetSonicAsset()) {
        m_newMusic.ShowWindow(SW_HIDE);
        m_changeMusic.ShowWindow(SW_SHOW);
        // The song alone is no change: its versions are what differ.
        const BOOL differs = m_length != m_clip->GetDuration() || m_chosenStyle != music->GetStyle() ||
                             m_chosenVersion != music->GetVersion();
        // With a clip of 30 seconds and its own style and version chosen, the button is disabled;
        // typing 40 seconds into the counter enables it.
        m_changeMusic.EnableWindow(version && differs);
    } else {
        m_changeMusic.ShowWindow(SW_HIDE);
        m_newMusic.ShowWindow(SW_SHOW);
        m_newMusic.EnableWindow(version);
    }
}

void MusicGeneratorTool::UpdateControls() {
    // StopPreview leaves m_bPlayerStopped set, so the player comes back only here or when the tool
    // is deactivated, and not while a preview runs.
    if (!m_bPreviewing && m_bPlayerStopped) {
        m_bPlayerStopped = FALSE;
        if (Player* player = GetPlayer()) {
            player->Activate(FALSE);
            player->Activate(TRUE);
        }
    }
    TrimmerTool::UpdateControls();
    // The choices are set before the lists are filled, because Fill selects the current choice and
    // the queries use it. A refresh with a music clip selected replaces choices not yet applied
    // with the clip's own values.
    if (SonicAsset* music = GetSonicAsset()) {
        SetLength(m_clip->GetDuration());
        SetStyle(music->GetStyle());
        SetVersion(music->GetVersion());
        SetSong(music->GetSong());
    } else {
        Movie* movie = Movie::GetCurrent();
        Timecode selection = movie && movie->GetClipList() ? movie->GetClipList()->GetSelectionDuration(-1, 0) : Timecode(0);
        // Without a movie or a clip list the duration is 0 and is raised to the shortest length,
        // so the versions are still queried for music that can be made.
        SetLength(selection < kShortestMusic ? kShortestMusic : selection);
    }
    FillStyles();
    FillSongs();
    FillVersions();
    UpdateButtons();
}

// ---- preview -----------------------------------------------------------------------------------

void MusicGeneratorTool::StartLibraryTimer() { m_nLibraryTimer = SetTimer(idTimer, kTimerPeriod, NULL); }

void MusicGeneratorTool::StopPreview() {
    // Goes back from previewing to looking for libraries. Both timer fields are cleared, since
    // OnTimer takes a set m_nPreviewTimer for a running preview, and the kit returns to library
    // mode before the library timer starts again. The editor's player stays deactivated.
    m_bPreviewing = FALSE;
    if (m_preview.GetSafeHwnd())
        m_preview.SetCheck(0);
    SonicDesktop* desktop = GetSonicDesktop();
    if (desktop)
        desktop->StopPreview();
    if (m_nPreviewTimer)
        KillTimer(m_nPreviewTimer);
    m_nPreviewTimer = 0;
    if (m_nLibraryTimer)
        KillTimer(m_nLibraryTimer);
    m_nLibraryTimer = 0;
    if (desktop)
        desktop->SetLibraryMode();
    StartLibraryTimer();
}

void MusicGeneratorTool::StartPreview() {
    if (m_preview.GetSafeHwnd())
        m_preview.SetCheck(1);
    if (m_durationCtrl.GetSafeHwnd())
        m_length = m_durationCtrl.GetTime();
    // The flag outlasts StopPreview, so a second preview started before the player is back does
    // not deactivate it again. The player is stopped before the kit starts, which keeps the two
    // from sounding together.
    if (!m_bPlayerStopped) {
        CWaitCursor wait;
        if (Player* player = GetPlayer())
            player->Activate(FALSE);
        m_bPlayerStopped = TRUE;
    }
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->StartPreview(m_chosenStyle, m_chosenVersion, m_length);
    // One timer in the preview's role while it plays.
    m_nLibraryTimer = 0;
    // SetTimer with an id already in use on the window replaces that timer, so the library timer
    // needs no KillTimer and clearing its field is enough.
    m_nPreviewTimer = SetTimer(idTimer, kTimerPeriod, NULL);
    m_bPreviewing = TRUE;
}

void MusicGeneratorTool::OnPreview() {
    if (!m_bPreviewing)
        StartPreview();
    else
        StopPreview();
}

void MusicGeneratorTool::OnTimer(UINT id) {
    if (id != idTimer)
        return;
    SonicDesktop* desktop = GetSonicDesktop();
    if (m_nPreviewTimer) {
        // Position 0 is taken as the end of the preview, and so is a missing kit. The return below
        // keeps the library search from running during a preview.
        if (m_bPreviewing && (!desktop || desktop->GetPreviewPosition() == 0))
            StopPreview();
        return;
    }
    if (desktop && desktop->AddLibraries()) {
        // New libraries can change the answers at each level, so all three lists are queried
        // again.
        m_bStylesDirty = m_bSongsDirty = m_bVersionsDirty = TRUE;
        UpdateControls();
    }
}

// ---- activation and the lists' and buttons' handlers ---------------------------------------------

void MusicGeneratorTool::Activate(bool activate, bool animated) {
    TrimmerTool::Activate(activate, animated);
    SonicDesktop* desktop = GetSonicDesktop();
    if (activate) {
        // The libraries may have changed while the panel was hidden, so showing it forces new
        // queries. The kit is put in library mode before UpdateControls makes them.
        m_bStylesDirty = m_bSongsDirty = m_bVersionsDirty = TRUE;
        if (desktop)
            desktop->SetLibraryMode();
        UpdateControls();
        StartLibraryTimer();
        return;
    }
    if (m_bPreviewing)
        StopPreview();
    // Also needed when the preview ended earlier and no refresh has brought the player back since.
    if (m_bPlayerStopped) {
        m_bPlayerStopped = FALSE;
        if (Player* player = GetPlayer()) {
            player->Activate(FALSE);
            player->Activate(TRUE);
        }
    }
    // Must follow StopPreview, which starts the library timer again. Both jobs use this id, so one
    // call ends either.
    KillTimer(idTimer);
    m_nLibraryTimer = m_nPreviewTimer = 0;
    if (desktop)
        desktop->SetLibraryMode();
}

void MusicGeneratorTool::OnStyleChange() {
    CWaitCursor wait;
    if (m_bPreviewing)
        StopPreview();
    const CString style = SelectedText(m_styles);
    // Picking the same style again still stops a preview but asks the kit nothing.
    if (style == m_chosenStyle)
        return;
    SetStyle(style);
    // Songs come before versions because FillSongs may replace the chosen song, which the versions
    // query uses.
    FillSongs();
    FillVersions();
    UpdateButtons();
}

void MusicGeneratorTool::OnSongChange() {
    CWaitCursor wait;
    if (m_bPreviewing)
        StopPreview();
    // If the song is the same, SetSong raises no flag and FillVersions returns at once.
    SetSong(SelectedText(m_songs));
    FillVersions();
    UpdateButtons();
}

void MusicGeneratorTool::OnVersionChange() {
    CWaitCursor wait;
    if (m_bPreviewing)
        StopPreview();
    SetVersion(SelectedText(m_versions));
    UpdateButtons();
}

void MusicGeneratorTool::TrimEnd(Timecode duration) {
    if (m_bPreviewing)
        StopPreview();
    // The versions depend on the length. If the chosen one is not among those for the new length,
    // Fill takes the first; if there are none, the choice is emptied and the buttons are disabled.
    SetLength(duration);
    FillVersions();
    UpdateButtons();
}

LRESULT MusicGeneratorTool::OnLengthChanged(WPARAM id, LPARAM time) {
    // Only the duration counter's message counts; its new time arrives as a plain integer in the
    // second parameter.
    if (id == idDuration)
        TrimEnd(Timecode(static_cast<int>(time)));
    return 0;
}

void MusicGeneratorTool::NewMusic() {
    if (m_bPreviewing)
        StopPreview();
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = movie ? movie->GetClipList() : NULL;
    Clip* first = clips ? clips->GetFirstSelected(FALSE) : NULL;
    // Falls back from the first selected clip's start to the player's time, and to 0 without a
    // movie.
    const Timecode start = first ? first->GetStart() : movie ? movie->GetPlayerTime() : Timecode(0);
    CString location, name;
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->GetLibraryLocation(location, name);
    NewSonicCommand(m_chosenStyle, m_chosenSong, m_chosenVersion, location, name, m_length, start, 4).Execute(TRUE);
}

void MusicGeneratorTool::ChangeMusic() {
    if (m_bPreviewing)
        StopPreview();
    CString location, name;
    // Without the kit both texts stay empty, and the command still runs with them.
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->GetLibraryLocation(location, name);
    EditSonicCommand(m_chosenStyle, m_chosenSong, m_chosenVersion, location, name, m_length).Execute(TRUE);
}

void MusicGeneratorTool::OnAbout() {
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->DoAbout();
}

void MusicGeneratorTool::OnDestroy() {
    // The timer is killed while the window still exists. m_bPreviewing is left as it is, so the
    // destructor still stops a preview that plays.
    KillTimer(idTimer);
    m_nLibraryTimer = m_nPreviewTimer = 0;
    if (SonicDesktop* desktop = GetSonicDesktop())
        desktop->SetLibraryMode();
    TrimmerTool::OnDestroy();
}
