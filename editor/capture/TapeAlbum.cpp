/*
 * Shows the scenes of one captured video file as an album page and keeps its scene file in step
 * with the list. Opening a tape makes it current and fills the list from the scene file or,
 * failing that, from scene detection; the playee then plays the list. The scene edits insert new
 * clips, remove the old ones and finish by fixing times, saving and setting a page. During capture
 * the list is built from reported scene changes instead, and the capture state decides what the
 * tape list offers. The captured-file setting also supplies the folder that is listed.
 */
#include "capture/TapeAlbum.h"

#include "capture/AviSceneDetect.h"
#include "capture/Scene.h"
#include "capture/SceneDlg.h"
#include "content/Library.h"
#include "content/FolderAlbum.h"
#include "content/MediaFile.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/SmallDialogs.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/AlbumCommand.h"
#include "views/AlbumSnapshot.h"
#include "views/TapeAlbumOpenCommand.h"

IMPLEMENT_DYNAMIC(TapeAlbum, Album)

BEGIN_MESSAGE_MAP(TapeAlbum, Album)
    ON_CBN_SELENDOK(TapeAlbum::idTapeList, TapeAlbum::OnTapeSelected)
    ON_CBN_KILLFOCUS(TapeAlbum::idTapeList, TapeAlbum::OnTapeListFocusLost)
    ON_CBN_CLOSEUP(TapeAlbum::idTapeList, TapeAlbum::OnTapeListFocusLost)
    ON_COMMAND(TapeAlbum::idBrowse, TapeAlbum::OnBrowse)
    ON_COMMAND(33038, TapeAlbum::OnSubdivide)
    ON_COMMAND(33037, TapeAlbum::OnCombine)
    ON_COMMAND(33044, TapeAlbum::OnSplit)
    ON_COMMAND(33039, TapeAlbum::OnDetect)
    ON_COMMAND(33048, TapeAlbum::OnSetThumbnail)
    ON_UPDATE_COMMAND_UI(33038, TapeAlbum::OnUpdateSubdivide)
    ON_UPDATE_COMMAND_UI(33039, TapeAlbum::OnUpdateSubdivide)
    ON_UPDATE_COMMAND_UI(33037, TapeAlbum::OnUpdateCombine)
    ON_UPDATE_COMMAND_UI(33044, TapeAlbum::OnUpdateSplit)
    ON_UPDATE_COMMAND_UI(33048, TapeAlbum::OnUpdateSetThumbnail)
END_MESSAGE_MAP()

namespace {

// Set by the constructor, so that FindTapeAlbum can answer without going through the library.
TapeAlbum* g_pTapeAlbum = NULL;

int FramesPerSample() { return Timecode::GetFramesPerSample(); }
Timecode OneSecond() { return Timecode(1, 0); }

// A place on the tape, not the clip's start in the album. It comes from the clip's scene; a clip
// without one is measured by its own trim start and duration.
Timecode SceneStart(Clip* clip) { return clip->GetScene() ? clip->GetScene()->GetClipStart() : clip->GetTrimStart(); }
Timecode SceneDuration(Clip* clip) {
    return clip->GetScene() ? clip->GetScene()->GetDuration() : clip->GetDuration();
}

// The length is held twice, by the scene and by the clip, and both have to change together: most
// edits measure a clip by its scene, while SplitScene reads the clip's own duration.
void SetSceneDuration(Clip* clip, Timecode duration) {
    if (Scene* scene = clip->GetScene())
        scene->SetDuration(duration);
    clip->SetDuration(duration);
}

void FixTimes(ClipList* clips) { clips->FixTimes(NULL, 0, 0, 0); }

CString CapturedVideoFile() {
    Settings* settings = GetSettings();
    return settings ? settings->GetCapturedVideoFile() : CString();
}

void SetCapturedVideoFile(const CString& path) {
    if (Settings* settings = GetSettings())
        settings->SetCapturedVideoFile(path);
}

BOOL IsStartingUp() {
    ZandorApp* app = GetApp();
    return app && app->IsStartingUp();
}

void FocusToView() {
    if (ZandorView* view = ZandorView::Get())
        if (view->GetSafeHwnd())
            view->SetFocus();
}

}  // namespace

TapeAlbum::TapeAlbum(CWnd* parent) : Album(808, 1, parent) { g_pTapeAlbum = this; }

TapeAlbum::~TapeAlbum() {
    // An album created later has taken over the pointer by then and must not be forgotten when the
    // older one goes.
    if (g_pTapeAlbum == this)
        g_pTapeAlbum = NULL;
}

BOOL TapeAlbum::OnInitDialog() {
    m_frame.LoadResource("ALBUM_SNAPSHOT_TAPE");
    Album::OnInitDialog();
    SetWindowText("TapeAlbum");
    if (ScreenLayout* layout = GetScreenLayout()) {
        CRect place(*layout->GetTapeAlbumControl1207Rect());
        // Room for the dropped list below the box.
        place.bottom = place.top + 160;
        // There is no CBS_SORT here: the rows must keep the order of m_tapeFiles, because
        // OnTapeSelected finds the file by its row number. Without a layout the box is never
        // created, hence the window checks wherever it is used.
        m_tapeList.Create(CBS_DROPDOWNLIST | WS_VSCROLL | WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, this, idTapeList);
    }
    CreateFolderControls(this, m_label, idLabel, m_browse, idBrowse);
    ShowTapeControls(TRUE);
    return TRUE;
}

// ---- the tape -----------------------------------------------------------------------------------

int TapeAlbum::OpenTape(const CString& path) {
    if (!path.IsEmpty() && MediaFile::OpenShared(path, MediaFile::streamVideo, 0)) {
        if (!HasNoSceneFile(path)) {
            // SetTape chooses what to list by the capture state, so the state is reset first;
            // after a capture the new tape would otherwise be listed alone.
            m_nCaptureState = captureNone;
            SetTape(path);
            LoadScenes();
            // A file opened for the first time has its scene file only now: the list shows it.
            if (m_tapeList.GetSafeHwnd() && m_tapeList.GetCurSel() == CB_ERR)
                SetTape(path);
            PlayAlbum(TRUE);
            SetPage(0);
            return 1;
        }
        // At start-up a tape without a scene file is passed over without a message and only the
        // fallback is tried.
        if (!IsStartingUp()) {
            CString text;
            text.Format(LoadResString(50500), (LPCTSTR)path);
            ShowMessageBox(text, LoadResString(50400), MB_OK);
        }
    }
    OpenFallbackTape(path);
    return 0;
}

void TapeAlbum::OpenDefaultTape() {
    const CString path = CapturedVideoFile();
    // A setting that holds just a folder names no tape. It is opened as an empty path, which ends
    // in SetTape without a tape, while the files of that folder are still listed.
    OpenTape(PathToFileName(path).IsEmpty() ? CString() : path);
}

void TapeAlbum::CloseTape() {
    if (m_tape)
        m_tape->CloseMedia();
    m_clips->FlushAssets();
}

// OpenTape and this method call each other. The comparison with path ends that: when the setting's
// own tape is refused, it comes back here as path, equals the setting, and the album is left
// without a tape.
void TapeAlbum::OpenFallbackTape(const CString& path) {
    const CString setting = CapturedVideoFile();
    if (!PathToFileName(setting).IsEmpty() && setting != path &&
        MediaFile::OpenShared(setting, MediaFile::streamVideo, 0))
        OpenTape(setting);
    else
        SetTape(CString());
}

BOOL TapeAlbum::HasNoSceneFile(const CString& path) const {
    if (!m_bSceneFilesOnly)
        return FALSE;
    CFile file;
    // The test is an actual open for reading, so a scene file that exists but cannot be read
    // counts as none. With m_bSceneFilesOnly off the question is not asked, and OpenTape can go on
    // to detection.
    return !file.Open(SourceTape::GetSceneFileName(path), CFile::modeRead | CFile::shareDenyNone);
}

void TapeAlbum::SetTape(const CString& path) {
    // Stored before the list is filled, because FillTapeList takes its folder from the setting. An
    // empty path leaves the setting alone, so the last folder is still listed when no tape is
    // current.
    if (!path.IsEmpty())
        SetCapturedVideoFile(path);
    m_tapeText = PathToBaseName(path);
    if (path.IsEmpty())
        m_tape = NULL;
    else if (!m_tape || m_tape->GetName() != path)
        m_tape = SourceTape::SourceTapeNamed(path, 0);

    CStringArray entries;
    // During a capture, and after it until RestoreAfterCapture, the list has a single entry: the
    // captured file, or a text when no path is known. Otherwise it offers the folder's files, with
    // the no-tape text in front when there is no tape.
    if (m_nCaptureState != captureNone) {
        if (path.IsEmpty())
            m_tapeText = LoadResString(50481);
        entries.Add(path.IsEmpty() ? m_tapeText : path);
        m_tapeFiles.RemoveAll();
    } else {
        if (path.IsEmpty()) {
            m_tapeText = LoadResString(50214);
            entries.Add(m_tapeText);
        }
        m_tapeFiles.RemoveAll();
        FillTapeList();
        entries.Append(m_tapeFiles);
    }
    // Rows and m_tapeFiles must match one to one. Without a tape and with two files in the folder,
    // both hold three entries: the no-tape text at 0 and the files at 1 and 2.
    m_tapeFiles.Copy(entries);
    if (m_tapeList.GetSafeHwnd()) {
        m_tapeList.ResetContent();
        for (int i = 0; i < entries.GetSize(); i++)
            m_tapeList.AddString(PathToBaseName(entries[i]));
        // A name that is not in the list gives CB_ERR, which clears the selection. OpenTape looks
        // for exactly that to see whether the list has to be filled again.
        m_tapeList.SetCurSel(m_tapeList.FindStringExact(-1, m_tapeText));
    }
    UpdateLabel();
}

void TapeAlbum::UpdateLabel() {
    if (m_label.GetSafeHwnd())
        m_label.SetWindowText(m_tapeText);
}

void TapeAlbum::FillTapeList() {
    const CString setting = CapturedVideoFile();
    const CString folder = PathToDrive(setting) + PathToDirectory(setting);
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(folder + "*" + LoadResString(50204), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // In a do-while loop, continue goes to the condition, so FindNextFileA still moves on to
        // the next entry.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CFile scenes;
        // Only the bare name is kept; OnTapeSelected puts the folder of the setting back in front
        // of it.
        if (scenes.Open(SourceTape::GetSceneFileName(folder + found.cFileName), CFile::modeRead | CFile::shareDenyNone))
            m_tapeFiles.Add(found.cFileName);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
}

void TapeAlbum::ShowTapeControls(BOOL on) {
    if (m_tapeList.GetSafeHwnd())
        m_tapeList.ShowWindow(on ? SW_SHOW : SW_HIDE);
    if (m_browse.GetSafeHwnd())
        m_browse.ShowWindow(on ? SW_SHOW : SW_HIDE);
    if (m_label.GetSafeHwnd())
        m_label.ShowWindow(on ? SW_HIDE : SW_SHOW);
}

void TapeAlbum::OnTapeSelected() {
    const int selected = m_tapeList.GetSafeHwnd() ? m_tapeList.GetCurSel() : CB_ERR;
    if (selected != CB_ERR)
        m_tapeList.GetLBText(selected, m_tapeText);
    // The no-tape text is a row like the others but stands for no file, so choosing it opens
    // nothing.
    if (m_tapeText.IsEmpty() || m_tapeText == LoadResString(50214))
        return;
    if (selected == CB_ERR || selected >= m_tapeFiles.GetSize())
        return;
    const CString setting = CapturedVideoFile();
    TapeAlbumOpenCommand(PathToDrive(setting) + PathToDirectory(setting) + m_tapeFiles[selected]).Execute(TRUE);
}

void TapeAlbum::OnTapeListFocusLost() { FocusToView(); }

void TapeAlbum::OnBrowse() {
    Settings* settings = GetSettings();
    const CString extension = settings ? settings->GetVideoFileExtension() : CString();
    CString initial = GetTapeName();
    if (PathToFileName(initial).IsEmpty())
        initial += "*" + extension;
    TFileDialog dialog(TRUE, extension, initial, OFN_HIDEREADONLY,
                       settings ? settings->GetVideoFileFilter() : CString(), this);
    // Only files with a scene file open: another is refused with its message (50500) and the
    // fallback tape is shown.
    if (dialog.DoModal() == IDOK)
        TapeAlbumOpenCommand(dialog.GetPathName()).Execute(TRUE);
    FocusToView();
}

void TapeAlbum::PlayAlbum(BOOL suspend) {
    Player* player = GetPlayer();
    Playee* playee = GetPlayee();
    if (!player || !playee)
        return;
    if (suspend)
        player->Suspend();
    playee->SetClipList(m_clips);
    playee->SetPlaySelection(FALSE);
    playee->SetPosition(0);
    // The playee starts at position 0, so the tape's own start is handed over separately as the
    // counter's offset.
    playee->m_counterOffset = GetTapeStart();
    player->Invalidate();
    player->SetPlayee(playee);
}

// ---- the scene file -----------------------------------------------------------------------------

BOOL TapeAlbum::RunDetection(int first, int last, CDWordArray& cuts, int* frames) {
    AviSceneDetect detect(GetTapeName());
    // With 0 and -1 no limits are set on the detector. Any other pair sets both ends, counted in
    // file frames.
    if (first > 0 || last >= 0) {
        detect.SetStart(first);
        detect.SetEnd(last);
    }
    AviSceneDetectCallback callback(&detect);
    ProgressDlg dialog(LoadResString(50344), LoadResString(50345), &callback, AfxGetMainWnd());
    // The detector's own cancel flag tells a cancelled run from a finished one: both end the
    // dialog the same way.
    if (dialog.DoModal() != IDOK || detect.IsCancelled())
        return FALSE;
    // Results are handed over only after a complete run; on a cancel the caller's cuts and frame
    // count stay as they were passed in.
    cuts.Copy(detect.GetCuts());
    if (frames)
        *frames = detect.GetFramesToExamine();
    if (detect.GetSkippedFrames())
        LogMessage("TapeAlbum: %d frames of %s could not be read\n", detect.GetSkippedFrames(), (LPCTSTR)GetTapeName());
    return TRUE;
}

void TapeAlbum::LoadScenes() {
    m_clips->RemoveAll();
    const CString setting = CapturedVideoFile();
    // Blank until the scenes are loaded and saved, so that a load which breaks off part way is not
    // repeated at the next start. Loading itself goes by the name of m_tape and does not need the
    // setting.
    SetCapturedVideoFile(CString());
    if (!LoadTape()) {
        CDWordArray cuts;
        int frames = 0;
        if (!RunDetection(0, -1, cuts, &frames)) {
            // Cancelled: the album stays empty and so does the setting, so the next start opens
            // no tape.
            return;
        }
        // The detector reports a frame two frames later: a file of fewer than three (one cut
        // short, say) is one scene.
        if (cuts.GetSize() == 0 && frames > 0)
            cuts.Add(0);
        BuildScenesFromCuts(cuts, frames);
    }
    FixTimes(m_clips);
    SaveTape();
    SetCapturedVideoFile(setting);
}

int TapeAlbum::LoadTape() {
    m_tape = SourceTape::SourceTapeNamed(GetTapeName(), 0);
    if (!m_tape->ReadSceneFile())
        return 0;
    // The scenes read go into the album's own list, which the playee and the snapshots hold.
    m_clips->RemoveAll();
    if (ClipList* scenes = m_tape->GetSceneList()) {
        for (POSITION pos = scenes->GetClips().GetHeadPosition(); pos;)
            m_clips->AddTail(scenes->GetClips().GetNext(pos));
    }
    // The clips now belong to the album's list. A tape that kept its own list would hold on to
    // clips the album later removes.
    m_tape->SetSceneList(NULL);
    if (Settings* settings = GetSettings())
        settings->SetSourceDeckTimeCode((m_tape->GetFlags() & SourceTape::flagHasTimecode) != 0);
    return 1;
}

// The album's list is lent to the tape for the write and taken back at once, since all edits are
// made on the album's side. A failed write for a tape without a name is not reported.
int TapeAlbum::SaveTape() {
    if (!m_tape)
        m_tape = new SourceTape;
    m_tape->SetName(m_tape->GetName());
    m_tape->SetSceneList(m_clips);
    const int written = m_tape->WriteSceneFile();
    m_tape->SetSceneList(NULL);
    // The tape's scene file keeps its earlier scenes, and the user's scene list would be lost at the
    // next start: a failed write must not pass unseen.
    if (!written && !m_tape->GetName().IsEmpty()) {
        CString text;
        text.Format(LoadResString(50499), (LPCTSTR)m_tape->GetDisplayName());
        ShowMessageBox(text, CString(), MB_OK | MB_ICONEXCLAMATION);
    }
    return written;
}

// Each cut starts a scene that ends at the next cut, the last one at total. Cuts and total count
// file frames and are multiplied into Timecode units: with FramesPerSample at 2, cuts 0 and 100
// and a total of 250 give scenes 0 to 200 and 200 to 500. Frames before the first cut would belong
// to no scene, so the cuts have to begin with 0 to cover the file.
void TapeAlbum::BuildScenesFromCuts(const CDWordArray& cuts, int total) {
    m_clips->RemoveAll();
    const INT_PTR n = cuts.GetSize();
    for (INT_PTR i = 0; i < n; i++) {
        const Timecode start(static_cast<int>(cuts[i]) * FramesPerSample());
        const Timecode end((i + 1 < n ? static_cast<int>(cuts[i + 1]) : total) * FramesPerSample());
        RefPtr<Asset> scene(Scene::SceneOfTape(m_tape, start, end - start));
        m_clips->AddTail(RefPtr<Clip>(new Clip(scene, 0, 0)));
    }
}

// ---- the scene edits ----------------------------------------------------------------------------

Clip* TapeAlbum::InsertScene(POSITION before, Timecode start, Timecode duration) {
    RefPtr<Asset> scene(Scene::SceneOfTape(m_tape, start, duration));
    RefPtr<Clip> clip(new Clip(scene, 0, 0));
    // New scenes come out selected, so the next command works on the results of this one.
    clip->SetSelected(TRUE);
    clip->SetHighlighted(TRUE);
    m_clips->InsertBefore(before, clip);
    // This is a plain pointer: once the local reference is gone, it is the list that keeps the
    // clip alive.
    return clip;
}

void TapeAlbum::AfterEdit(Clip* shown) {
    // The times are corrected before the file is written and the page looked up, as both depend on
    // the finished list. Without a clip to show, for example when nothing was selected, the
    // current page is set again.
    FixTimes(m_clips);
    SaveTape();
    SetPage(shown ? GetClipPage(shown) : GetPage());
}

BOOL TapeAlbum::ReplaceSelectedScenes(const std::function<BOOL(POSITION at, Clip* clip)>& replace) {
    ClipPtrList& list = m_clips->GetClips();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // The walk moves on before the clip is replaced, because removing the node at this
        // position would leave pos dangling. The new clips go in before it, behind the walk, so
        // although they are selected they are not replaced in turn.
        const POSITION at = pos;
        Clip* clip = list.GetNext(pos);
        if (!clip->IsSelected())
            continue;
        // A refusal leaves this clip in place, but the clips replaced before it stay replaced.
        if (!replace(at, clip))
            return FALSE;
        m_clips->RemoveAt(at);
    }
    return TRUE;
}

void TapeAlbum::SubdivideScenes(Timecode length) {
    // The loop below takes the portion off the rest each time; a length of zero or less would
    // never bring it down to the end.
    if (length <= 0)
        return;
    Clip* first = NULL;
    ReplaceSelectedScenes([&](POSITION at, Clip* clip) {
        Timecode s = SceneStart(clip), r = SceneDuration(clip);
        while (r > 0) {
            // The remainder joins the last portion instead of becoming a short scene of its own.
            // With a length of 10 seconds, a scene of 25 becomes 10 and 15, one of 30 becomes
            // three of 10, and one of 19 stays whole.
            const Timecode portion = r >= length * 2 ? length : r;
            Clip* made = InsertScene(at, s, portion);
            if (!first)
                first = made;
            s += portion;
            r -= portion;
        }
        return TRUE;
    });
    AfterEdit(first);
}

// Replaces each run of adjacent selected clips with one scene. With A, B and D selected and C not,
// A opens a run and is removed, B closes it and is replaced by a scene from A's start to B's end,
// and D, which has no selected neighbour, is left alone.
void TapeAlbum::CombineScenes() {
    BOOL open = FALSE;
    Timecode runStart;
    Clip* first = NULL;
    ClipPtrList& list = m_clips->GetClips();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        Clip* clip = list.GetNext(pos);
        if (!clip->IsSelected())
            continue;
        // pos already stands on the following clip, so the neighbour can be looked at without
        // moving the walk. At the end of the list there is none, which closes an open run.
        Clip* next = pos ? static_cast<Clip*>(list.GetAt(pos)) : NULL;
        const BOOL nextSelected = next && next->IsSelected();
        if (!open && !nextSelected)
            continue;
        if (!open) {
            open = TRUE;
            runStart = SceneStart(clip);
        }
        const Timecode end = SceneStart(clip) + SceneDuration(clip);
        if (!nextSelected) {
            // The scene goes in before the last clip of the run, the only one of the run still in
            // the list at this point.
            Clip* made = InsertScene(at, runStart, end - runStart);
            if (!first)
                first = made;
            open = FALSE;
        }
        m_clips->RemoveAt(at);
    }
    AfterEdit(first);
}

Clip* TapeAlbum::SelectedClipAtPlayer(Timecode* position) {
    Player* player = GetPlayer();
    if (!player || !GetPlayee() || player->GetPlayee() != GetPlayee())
        return NULL;
    const Timecode p = player->GetPosition();
    // Filled in even when no clip lies there; callers check the returned clip before they use the
    // position.
    if (position)
        *position = p;
    return m_clips->FindClipAt(p, -1, 2, 2);
}

void TapeAlbum::SplitScene() {
    Timecode p;
    Clip* clip = SelectedClipAtPlayer(&p);
    // A split exactly on the start or end of the clip would make a scene of no length.
    if (!clip || p <= clip->GetStart() || p >= clip->GetEnd())
        return;
    // The player's position is an album time, the scenes need tape times; the offset into the clip
    // links the two. For a clip at 100 to 400 in the album whose scene starts at 1000 on the tape,
    // a split at 160 gives offset 60 and the scenes 1000 to 1060 and 1060 to 1300.
    const Timecode offset = p - clip->GetStart();
    const Timecode start = SceneStart(clip);
    const Timecode duration = clip->GetDuration();
    RefPtr<Clip> held(clip);
    ClipPtrList& list = m_clips->GetClips();
    POSITION at = list.Find(clip);
    if (!at)
        return;
    InsertScene(at, start, offset);
    Clip* second = InsertScene(at, start + offset, duration - offset);
    m_clips->RemoveAt(at);
    AfterEdit(second);
}

void TapeAlbum::DetectScenes() {
    Clip* first = NULL;
    const BOOL whole = ReplaceSelectedScenes([&](POSITION at, Clip* clip) {
        Timecode s = SceneStart(clip), r = SceneDuration(clip);
        const Timecode e = s + r;
        CDWordArray cuts;
        // Detection runs before anything is inserted for this clip, so a cancel does not leave it
        // half replaced.
        if (!RunDetection(s.GetSamples(), e.GetSamples(), cuts, NULL))
            return FALSE;
        const int n = static_cast<int>(cuts.GetSize());
        Clip* last = NULL;
        Timecode shortSpan(0);
        // Portion i runs from cut i - 1 to cut i, starting at the clip's own start. Once the cuts
        // are used up, the last portion takes whatever is left, so the new scenes together cover
        // the clip exactly. With one cut or none the clip comes back as a single scene.
        for (int i = 1; r > 0; i++) {
            Timecode len;
            BOOL merged = FALSE;
            if (i < n) {
                len = Timecode((static_cast<int>(cuts[i]) - static_cast<int>(cuts[i - 1])) * FramesPerSample());
                shortSpan += len;
                // shortSpan adds up the portions since the last inserted scene, not just this one.
                // After a scene of 3 seconds, three portions of 0.4 seconds give 0.4, 0.8 and 1.2:
                // the first two are merged and the third becomes a scene. The first portion has
                // nothing to join and is inserted however short it is.
                if (last && shortSpan < OneSecond()) {
                    // A segment shorter than a second joins the portion before it.
                    SetSceneDuration(last, SceneDuration(last) + len);
                    merged = TRUE;
                }
            } else {
                len = r;
            }
            if (!merged) {
                last = InsertScene(at, s, len);
                if (!first)
                    first = last;
                shortSpan = 0;
            }
            s += len;
            r -= len;
        }
        return TRUE;
    });
    // A cancelled detection ends the whole command as it stands.
    if (whole)
        AfterEdit(first);
}

void TapeAlbum::SetThumbnailAtPlayer() {
    Timecode p;
    Clip* clip = SelectedClipAtPlayer(&p);
    if (!clip)
        return;
    // The thumbnail is stored as an offset from the clip's start, so it stays valid when the clip
    // moves within the album.
    const Timecode offset = p - clip->GetStart();
    if (offset == clip->GetPiconOffset())
        return;
    clip->SetPiconOffset(offset);
    // Times and pages do not change here, so the file is written directly instead of through
    // AfterEdit.
    SaveTape();
    const int perPage = GetSnapshotsPerPage();
    const int index = IndexOfClip(clip);
    if (perPage > 0 && index >= 0 && GetClipPage(clip) == GetPage()) {
        // The remainder is the place on the page: with 6 snapshots per page, the clip at index 13
        // is in place 1. Only a clip on the current page has a snapshot to redraw.
        if (AlbumSnapshot* snapshot = GetSnapshot(index % perPage)) {
            snapshot->m_bPictureValid = FALSE;
            if (snapshot->GetSafeHwnd())
                snapshot->InvalidateRect(NULL, FALSE);
        }
    }
}

BOOL TapeAlbum::OnRefresh() {
    SaveTape();
    return TRUE;
}

// ---- the commands -------------------------------------------------------------------------------

void TapeAlbum::OnSubdivide() {
    SceneDlg dialog(AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog gives whole seconds, the first argument of Timecode.
    SubdivideScenesCommand(Timecode(dialog.m_nLength, 0)).Execute(TRUE);
}

void TapeAlbum::OnCombine() { CombineScenesCommand().Execute(TRUE); }

void TapeAlbum::OnSplit() { SplitSceneCommand().Execute(TRUE); }

void TapeAlbum::OnDetect() { DetectScenesCommand().Execute(TRUE); }

void TapeAlbum::OnSetThumbnail() { SetAlbumThumbnailCommand().Execute(TRUE); }

// Serves detection (33039) as well as subdividing, since both replace marked scenes.
void TapeAlbum::OnUpdateSubdivide(CCmdUI* ui) { ui->Enable(m_clips->HasHighlighted()); }

// Two neighbouring selected clips are what CombineScenes needs to open a run, so the search stops
// at the first such pair. Selected clips with others between them do not count.
void TapeAlbum::OnUpdateCombine(CCmdUI* ui) {
    BOOL pair = FALSE;
    const ClipPtrList& list = m_clips->GetClips();
    BOOL previous = FALSE;
    for (POSITION pos = list.GetHeadPosition(); pos && !pair;) {
        const BOOL selected = list.GetNext(pos)->IsSelected();
        pair = previous && selected;
        previous = selected;
    }
    ui->Enable(pair);
}

void TapeAlbum::OnUpdateSplit(CCmdUI* ui) {
    Timecode p;
    Clip* clip = SelectedClipAtPlayer(&p);
    // The same strict limits as in SplitScene, so the command is offered just where it would do
    // something.
    ui->Enable(clip && p > clip->GetStart() && p < clip->GetEnd());
}

void TapeAlbum::OnUpdateSetThumbnail(CCmdUI* ui) {
    Timecode p;
    Clip* clip = SelectedClipAtPlayer(&p);
    ui->Enable(clip && p - clip->GetStart() != clip->GetPiconOffset());
}

// ---- capture ------------------------------------------------------------------------------------

void TapeAlbum::PrepareForCapture(const CString& path) {
    // The old tape's file is let go before the album turns to the captured one.
    if (m_tape) {
        m_tape->CloseMedia();
        MediaFile::CloseShared();
    }
    m_clips->RemoveAll();
    // Must be set before SetTape below, which otherwise would list the folder's files instead of
    // the capture.
    m_nCaptureState = captureRunning;
    // AddCapturedScene sets the length of the clip held here, so one left from an earlier capture
    // would be drawn into the new one.
    m_captureClip = NULL;
    m_captureSpan = 0;
    Player* player = GetPlayer();
    if (path.IsEmpty() && player)
        player->Suspend();
    if (Playee* playee = GetPlayee())
        playee->m_counterOffset = 0;
    if (player)
        player->SetCounter(0);
    SetTape(path);
    SetPage(0);
    if (path.IsEmpty() && player && GetPlayee()) {
        player->Invalidate();
        player->SetPlayee(GetPlayee());
    }
}

void TapeAlbum::SetHasTimecode(BOOL flag) {
    if (m_tape)
        m_tape->SetHasTimecode(flag);
}

void TapeAlbum::SetCaptureTapeStart(Timecode start) {
    if (!m_tape)
        return;
    m_captureTape = m_tape;
    m_tape->SetStart(start);
}

void TapeAlbum::AddCapturedScene(Dib& picture, int sample) {
    const Timecode pos(sample * FramesPerSample());
    // The scene's end is not known yet; one second stands in until the next change or
    // FinishCapture sets the real length.
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(Scene::SceneOfTape(m_tape, pos, OneSecond())), 0, 0));
    ClipPtrList& list = m_clips->GetClips();
    // While capturing, m_captureClip is the last clip of the list, and a new change ends it. Take
    // scenes at 0 and 10 seconds and a change at 10.5: the span is 0.5, so the scene at 10 is
    // removed; the second pass measures 10.5 from the scene at 0, the span is now 11, and that
    // scene gets a length of 10.5.
    while (m_captureClip) {
        const Timecode d = pos - SceneStart(m_captureClip);
        m_captureSpan += d;
        POSITION at = list.Find(m_captureClip);
        if (at)
            list.GetPrev(at);
        // Exactly one second still counts as too short. The first scene has none before it to
        // extend and is therefore kept, whatever its length.
        if (m_captureSpan <= OneSecond() && at) {
            // A change within a second of the last one: the scene that change began goes, and
            // the one before it is extended to this change instead.
            m_captureClip = list.GetAt(at);
            m_clips->RemoveTail();
            continue;
        }
        m_captureSpan = 0;
        SetSceneDuration(m_captureClip, d);
        break;
    }
    m_captureClip = clip;
    const CRect rect = GetPictureRect();
    clip->SetPicon(CRect(0, 0, rect.Width(), rect.Height()), picture);
    m_clips->AddTail(clip);
    FixTimes(m_clips);
    Refresh();
}

void TapeAlbum::FinishCapture() {
    if (m_nCaptureState != captureRunning)
        return;
    MediaFile* media = MediaFile::OpenShared(GetTapeName(), MediaFile::streamVideo, 0);
    if (!media)
        return;
    if (m_captureClip) {
        // No further change will end the last scene, so it runs to the end of the captured file.
        // The media length counts file frames and is converted like the cuts.
        Timecode length = Timecode(media->GetLength() * FramesPerSample()) - SceneStart(m_captureClip);
        // The last change can lie beyond the end of the file, which would give a negative length.
        if (length < 0)
            length = OneSecond();
        SetSceneDuration(m_captureClip, length);
    }
    m_captureClip = NULL;
    FixTimes(m_clips);
    SaveTape();
    m_nCaptureState = captureFinished;
}

void TapeAlbum::RestoreAfterCapture() {
    if (m_nCaptureState == captureNone)
        return;
    // Reset before SetTape, so that the list offers the folder's files again. The tape keeps its
    // name, so SetTape keeps the object and the captured scenes stay in the album.
    m_nCaptureState = captureNone;
    if (m_tape)
        SetTape(m_tape->GetName());
    else
        OpenFallbackTape(CString());
    PlayAlbum(TRUE);
    SetPage(0);
}

TapeAlbum* GetTapeAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetTapeAlbum() : NULL;
}

TapeAlbum* FindTapeAlbum() { return g_pTapeAlbum; }
