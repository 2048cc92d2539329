/*
 * Holds the document of the editor: the clip list, the playee that plays it, the path and the
 * timeline range. Saving and opening by the user run as command objects, while SaveToFile and
 * OpenFromFile do the file work and meet in Serialize. A load reads into a separate StoredMovie
 * first and then moves the clips into the existing list object. Menu handlers find their clip at
 * the player's time and pass the change to a command. Other code reaches the movie through the
 * application's pointer, which the constructor sets and the destructor clears.
 */
#include "model/Movie.h"

#include <exception>
#include <memory>

#include "audio/VolumeList.h"
#include "audio/VolumeSetting.h"
#include "content/Transition.h"
#include "media/Playee.h"
#include "model/MakeTapeConstraintsCommand.h"
#include "model/MovieOpenCommand.h"
#include "model/MovieSaveCommand.h"
#include "model/NewMovieCommand.h"
#include "model/ReverseTransitionCommand.h"
#include "model/SplitClipCommand.h"
#include "output/FileConformer.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorApp.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Track.h"

IMPLEMENT_DYNCREATE(Movie, COleDocument)

BEGIN_MESSAGE_MAP(Movie, COleDocument)
    ON_COMMAND(57600, OnFileNew)
    ON_COMMAND(57601, OnFileOpen)
    ON_UPDATE_COMMAND_UI(32783, OnUpdateSplitClip)
    ON_COMMAND(32783, OnSplitClip)
    ON_UPDATE_COMMAND_UI(33011, OnUpdateReverseTransition)
    ON_COMMAND(33011, OnReverseTransition)
    ON_UPDATE_COMMAND_UI(32825, OnUpdateMakeTapeConstraints)
    ON_COMMAND(32825, OnMakeTapeConstraints)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(Movie, COleDocument)
END_DISPATCH_MAP()

namespace {
const IID kMovieDispatch = {0xF32D15C3, 0x830F, 0x11CF, {0xA9, 0xD1, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}  // namespace

BEGIN_INTERFACE_MAP(Movie, COleDocument)
    INTERFACE_PART(Movie, kMovieDispatch, Dispatch)
END_INTERFACE_MAP()

namespace {

BOOL FileExists(const CString& path) { return !path.IsEmpty() && ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// The text of a framework exception, for the log.
CString ExceptionCause(CException* e) {
    // An exception without a text of its own is named by its class, so the log line does not end
    // empty.
    char text[512] = {};
    if (!e->GetErrorMessage(text, sizeof text) || !text[0])
        return e->GetRuntimeClass()->m_lpszClassName;
    return text;
}

}  // namespace

Movie::Movie()
    : m_clips(new ClipList), m_pPlayee(NULL), m_timelineStart(0), m_timelineSpan(0), m_bEmbed(FALSE) {
    EnableAutomation();
    // The movie keeps the application running while outside clients hold it.
    AfxOleLockApp();
    if (ZandorApp* app = GetApp())
        app->m_pMovie = this;
}

Movie::~Movie() {
    AfxOleUnlockApp();
    ZandorApp* app = GetApp();
    // A movie constructed later may have taken the pointer over, and then it must stay.
    if (app && app->m_pMovie == this)
        app->m_pMovie = NULL;
    // The playee was given the clip list, so it goes before the list is released.
    delete m_pPlayee;
    m_clips = NULL;
}

Movie* Movie::GetCurrent() {
    ZandorApp* app = GetApp();
    return app ? app->m_pMovie : NULL;
}

ClipList* Movie::GetCurrentClipList() {
    Movie* movie = GetCurrent();
    return movie ? movie->GetClipList() : NULL;
}

// The movie owns the playee and keeps one at a time, so a pointer from an earlier call is dead
// after this one.
Playee* Movie::CreatePlayee(CWnd* owner) {
    delete m_pPlayee;
    m_pPlayee = new Playee(824, m_clips, owner);
    return m_pPlayee;
}

CLIPFORMAT Movie::GetClipboardFormat() {
    // Registered on each call: the number belongs to the atom table of the session, and the
    // clipboard answers a name it already knows without a new atom.
    return static_cast<CLIPFORMAT>(::RegisterClipboardFormat("ZandorMovieClipList"));
}

// ---- the file ----------------------------------------------------------------------------------

namespace {

// What a movie file holds ahead of its container items, read into objects of its own.
struct StoredMovie {
    RefPtr<ClipList> clips{new ClipList};
    CString path;
    double start = 0, span = 0;
};

// Reads the fields in the order in which Serialize stores them, and a change to one needs the same
// change in the other. A short file, a wrong tag or another schema throws, and only the given
// object has been touched by then.
void ReadStoredMovie(CArchive& ar, StoredMovie& stored) {
    char magic[4] = {};
    if (ar.Read(magic, 4) != 4)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    if (memcmp(magic, "zdr ", 4) != 0)
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    DWORD schema = 0;
    ar >> schema;
    if (schema != Movie::kSchema)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    stored.clips->Serialize(ar);
    // Play selection and position are read only to stay in step with the file, and their values
    // are dropped.
    DWORD playSelection = 0;
    Timecode position;
    ar >> playSelection >> position;
    ar >> stored.path;
    ar >> stored.start >> stored.span;
}

// Whether a file that failed to read reads whole, to its last byte, in the form that earlier
// builds wrote: their CD and music records held only the fields every asset has, under the same
// schema, so only such a reading tells them apart. They wrote no container items.
bool ReadsInEarlierForm(CFile& file) {
    try {
        // The failed load left the file position somewhere inside the file.
        file.SeekToBegin();
        // Declared ahead of the archive and the reading, so it is alive for the whole attempt.
        Asset::EarlierFormRead earlier;
        CArchive ar(&file, CArchive::load, 4096);
        try {
            StoredMovie stored;
            ReadStoredMovie(ar, stored);
            DWORD items = 0;
            ar >> items;
            BYTE more = 0;
            // A read of one more byte must return 0. Bytes left over mean that this was not the
            // right form either.
            const bool whole = items == 0 && ar.Read(&more, 1) == 0;
            ar.Close();
            return whole;
        } catch (...) {
            // Abort closes the archive without throwing, which matters while another exception is
            // on its way.
            ar.Abort();
            throw;
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

}  // namespace

void Movie::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The live timeline has the current range. Without one, the range kept from the last load
        // or save is written again.
        if (Timeline* timeline = GetTimeline()) {
            m_timelineStart = timeline->m_start;
            m_timelineSpan = timeline->m_span;
        }
        ar.Write("zdr ", 4);
        ar << kSchema;
        m_clips->Serialize(ar);
        // Without a playee zeros are written, so the layout of the file stays the same.
        ar << static_cast<DWORD>(m_pPlayee ? m_pPlayee->GetPlaySelection() : 0);
        ar << (m_pPlayee ? m_pPlayee->GetPosition() : Timecode(0));
        ar << m_strPathName;
        ar << m_timelineStart << m_timelineSpan;
        COleDocument::Serialize(ar);
        return;
    }
    StoredMovie stored;
    ReadStoredMovie(ar, stored);
    // The item section adds its items only when it was read whole.
    COleDocument::Serialize(ar);

    // Everything was read: the movie takes it over, in the same clip list object.
    ClipList* fresh = stored.clips;
    // The list object itself must stay, because the playee was created with it. Only its contents
    // are exchanged.
    ClipPtrList& clips = m_clips->GetClips();
    clips.RemoveAll();
    for (POSITION pos = fresh->GetClips().GetHeadPosition(); pos;)
        m_clips->AddTail(fresh->GetClips().GetNext(pos));
    m_clips->SetChanged();
    // The clips are in the movie's list by now, so the temporary list gives them up before it goes
    // away.
    fresh->GetClips().RemoveAll();
    // This is the path stored in the file. OpenFromFile replaces it afterwards with the path that
    // was really opened.
    SetPathName(stored.path, TRUE);
    m_timelineStart = stored.start;
    m_timelineSpan = stored.span;
    m_clips->LinkClips();
}

// Writes to a temporary beside the target and moves it over the target only when it is complete.
// On failure the old file, the document's path and its modified flag stay as they were.
BOOL Movie::SaveToFile(const char* path) {
    CWaitCursor wait;
    CString target(path ? path : "");
    CString temp = target + ".~sv";
    // A save that was killed left its temporary behind; it goes before the new one is made.
    if (!target.IsEmpty() && ::GetFileAttributes(temp) != INVALID_FILE_ATTRIBUTES) {
        ::SetFileAttributes(temp, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFile(temp);
    }
    CFile file;
    if (target.IsEmpty() || !file.Open(temp, CFile::modeCreate | CFile::modeWrite)) {
        LogMessage("Movie::SaveToFile can't open file\n");
        return FALSE;
    }
    m_clips->UnifySourceTapes(FALSE);
    // The file holds the path the document will have.
    CString oldPath = m_strPathName;
    char full[_MAX_PATH];
    AfxFullPath(full, PlacePath(target));
    // Set directly, not through SetPathName, so the title, the settings and the recent files don't
    // change before the save has succeeded.
    m_strPathName = full;
    BOOL written = FALSE;
    try {
        CArchive ar(&file, CArchive::store, 4096);
        ar.m_pDocument = this;
        // The flag is up only while Serialize runs, and it is lowered both after success and after
        // a framework exception.
        m_bEmbed = TRUE;
        try {
            Serialize(ar);
        } catch (CException*) {
            m_bEmbed = FALSE;
            // Otherwise the archive's destructor would try to flush its buffer into the failing
            // file.
            ar.Abort();
            throw;
        }
        m_bEmbed = FALSE;
        ar.Close();
        // On the disk before it replaces the old file, so a crash leaves one or the other whole.
        file.Flush();
        file.Close();
        written = TRUE;
    } catch (CException* e) {
        e->Delete();
    }
    // The old path comes back in either case. After a success SetPathName below installs the new
    // one with its side effects.
    m_strPathName = oldPath;
    if (written && !::MoveFileEx(temp, target, MOVEFILE_REPLACE_EXISTING))
        written = FALSE;
    if (!written) {
        // After an exception the file can still be open, and it has to be closed before it can be
        // deleted.
        if (file.m_hFile != CFile::hFileNull)
            file.Abort();
        ::DeleteFile(temp);
        LogMessage("Movie::SaveToFile can't write file\n");
        return FALSE;
    }
    SetPathName(target, TRUE);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL Movie::OpenFromFile(const char* path) {
    CWaitCursor wait;
    CFile file;
    if (!path || !*path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        LogMessage("Movie::OpenFromFile can't open file\n");
        return FALSE;
    }
    BOOL ok = FALSE;
    CString cause;
    {
        // Whatever a load raises stops here: the movie reads into a list of its own and takes it
        // over only when everything was read, so the movie that was open stays as it was, and the
        // open command goes on to record its undo step.
        CArchive ar(&file, CArchive::load, 4096);
        // Three handlers are needed, since a load may raise framework exceptions, standard ones or
        // others. Each leaves a cause for the log.
        try {
            Serialize(ar);
            ar.Close();
            ok = TRUE;
        } catch (CException* e) {
            cause = ExceptionCause(e);
            e->Delete();
        } catch (const std::exception& e) {
            cause = e.what();
        } catch (...) {
            cause = "unknown error";
        }
        if (!ok)
            ar.Abort();
    }
    // The box says only that the movie could not be opened; the log says when it is one that an
    // earlier build wrote.
    if (!ok && ReadsInEarlierForm(file)) {
        // Ends the first sentence before the second is added: "unknown error" becomes "unknown
        // error." and the explanation follows.
        if (cause.IsEmpty() || cause[cause.GetLength() - 1] != '.')
            cause += '.';
        cause += " It was saved by an earlier build, whose CD and music clips held fewer fields.";
    }
    // Closed only here, because the second reading above needs the same open file. Abort ignores
    // errors, and nothing was written.
    file.Abort();
    if (!ok)
        LogMessage("Movie::OpenFromFile can't read file: %s\n", (LPCTSTR)cause);
    if (ok) {
        SetPathName(path, TRUE);
        m_clips->UnifySourceTapes(FALSE);
    }
    return ok;
}

// Empties the movie in place, keeping the clip list object. The default title then passes through
// SetPathName, so an untitled movie also gets a path in the movie folder.
void Movie::Reset() {
    m_clips->RemoveAll();
    SetPlayerTime(0);
    m_strPathName.Empty();
    SetDefaultTitle();
    SetModifiedFlag(FALSE);
    SetPathName(m_strTitle, TRUE);
}

void Movie::SetDefaultTitle() {
    if (CDocTemplate* docTemplate = GetDocTemplate())
        docTemplate->SetDefaultTitle(this);
    else
        SetTitle(LoadResString(61443));
}

CString Movie::PlacePath(const CString& path) const {
    // Only a bare name is moved into the folder of the last movie. If that was "D:\Movies\trip",
    // then "beach" becomes "D:\Movies\beach", while ".\beach" is left alone. With no folder known,
    // the name comes back unchanged.
    if (path.Find('\\') >= 0 || path.Find('/') >= 0 || path.Find(':') >= 0)
        return path;
    CString folder;
    if (Settings* settings = GetSettings())
        folder = PathToFolder(settings->GetMovieFile());
    if (!folder.IsEmpty())
        AddBackslash(folder);
    return folder + path;
}

void Movie::SetPathName(LPCTSTR path, BOOL addToRecent) {
    CString text(path ? path : "");
    if (text.IsEmpty()) {
        m_strPathName.Empty();
        SetDefaultTitle();
    } else {
        // Only a movie that is on the disk joins the recent files: the untitled name a new movie
        // gets, and a path read back from an undo step or a file, may name none.
        const CString placed = PlacePath(text);
        const DWORD attributes = ::GetFileAttributesA(placed);
        const BOOL onDisk = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        COleDocument::SetPathName(placed, addToRecent && onDisk);
        // The remembered path also decides where PlacePath puts the next bare name. An empty path
        // does not reach this line, so the last folder is kept.
        if (Settings* settings = GetSettings())
            settings->SetMovieFile(m_strPathName);
        if (MovieWnd* wnd = GetMovieWnd())
            wnd->RedrawTitleBar();
    }
    // The conformer is told in both cases, also when the name is empty.
    if (FileConformer* conformer = GetFileConformer(0))
        conformer->SetOutputFile(text);
}

BOOL Movie::IsModified() { return m_bModified; }

void Movie::SetModifiedFlag(BOOL modified) {
    // Compared as truth values, because a BOOL may hold any number: going from 1 to 2 is no change
    // and redraws nothing.
    BOOL changed = (m_bModified != FALSE) != (modified != FALSE);
    m_bModified = modified;
    if (changed) {
        UpdateFrameCounts();
        if (MovieWnd* wnd = GetMovieWnd())
            wnd->RedrawTitleBar();
    }
}

// TRUE means the caller may discard the movie: it was unmodified, it was saved, or the user chose
// not to save. Cancel and a failed save both give FALSE.
BOOL Movie::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName;
    // The prompt needs some name, so it falls back from the path to the title and then to the
    // default text.
    if (name.IsEmpty())
        name = m_strTitle;
    if (name.IsEmpty())
        name = LoadResString(61443);
    name = PathToFileName(name);
    CString prompt = LoadResString(61699);
    prompt.Replace("%1", name);
    switch (ShowMessageBox(prompt, "", MB_YESNOCANCEL)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL Movie::OnSaveDocument(LPCTSTR path) {
    MovieSaveCommand command(path);
    command.Execute(TRUE);
    if (!command.m_bSuccess) {
        CString text;
        text.Format(LoadResString(50768), path ? path : "");
        ShowMessageBox(text, "", 0x10);
    }
    return command.m_bSuccess;
}

BOOL Movie::OnOpenDocument(LPCTSTR path) {
    // Asked before the command runs, since opening replaces the clips. Cancel leaves the movie
    // untouched and shows no error.
    if (!SaveModified())
        return FALSE;
    MovieOpenCommand command(path);
    command.Execute(TRUE);
    if (!command.m_bSuccess) {
        CString text;
        text.Format(LoadResString(50434), path ? path : "");
        ShowTextMessage(text, MB_OK);
    }
    return command.m_bSuccess;
}

BOOL Movie::OnNewDocument() { return COleDocument::OnNewDocument() ? 1 : 0; }

void Movie::OnFileNew() {
    if (!SaveModified())
        return;
    NewMovieCommand command;
    command.Execute(TRUE);
}

void Movie::OnFileOpen() {
    CString name = m_strPathName;
    CWinApp* app = AfxGetApp();
    // No question about unsaved changes is needed here, unlike in OnFileNew, because
    // OnOpenDocument asks it itself.
    if (app && app->DoPromptFileName(name, 61440, 0x1004, TRUE, NULL))
        OnOpenDocument(name);
}

// ---- services ----------------------------------------------------------------------------------

Timecode Movie::GetPlayerTime() const { return m_pPlayee ? m_pPlayee->GetPosition() : Timecode(0); }

// Without a playee the time is dropped, and GetPlayerTime goes on answering 0.
void Movie::SetPlayerTime(Timecode time) {
    if (m_pPlayee)
        m_pPlayee->SetPosition(time);
}

Timecode Movie::GetLength() const { return m_clips ? m_clips->GetLength() : Timecode(0); }

void Movie::Dump() const { m_clips->Dump(); }

// Loading only stores the range in the document. This call hands it to the timeline, if there is
// one.
void Movie::ApplyViewState() {
    if (Timeline* timeline = GetTimeline())
        timeline->SetTimeRange(m_timelineStart, m_timelineSpan, 0);
}

void Movie::SaveSceneFiles() { m_clips->FlushAssets(); }

void Movie::DropMediaFileNames() {
    for (POSITION pos = m_clips->GetClips().GetHeadPosition(); pos;)
        m_clips->GetClips().GetNext(pos)->SetMediaFileName(CString());
}

// A null or empty list and a track without a window are refused without a message, so the caller
// must not expect a reason with every FALSE.
BOOL Movie::CanPlaceClips(ClipList* clips, Timecode time, int track, CString* message) {
    if (!clips || clips->IsEmpty())
        return FALSE;
    // For clips on several tracks the track of the first clip replaces the caller's.
    if (clips->HasSeveralTracks())
        track = clips->GetClips().GetHead()->GetTrack();
    Timeline* timeline = GetTimeline();
    Track* window = timeline ? timeline->GetTrack(track) : NULL;
    if (!window)
        return FALSE;
    return window->CanInsertAt(clips, time, message);
}

// Shortens a clip so that it fits on the non-transition clip found at its start on the same track.
// It never lengthens one, and with no clip underneath it does nothing.
void Movie::FitClipAt(Clip* clip) {
    if (!clip)
        return;
    Clip* target = m_clips->FindClipAt(clip->GetStart(), clip->GetTrack(), Asset::typeNotTransition, 0);
    if (!target)
        return;
    // When both end together on track 1, the end stays and the start moves. With a target ending
    // at 100 whose start after the transition is 20, the limit is 78: a clip from 10 to 100 then
    // runs from 22 to 100.
    if (target->GetTrack() == 1 && target->GetEnd() == clip->GetEnd()) {
        Timecode limit = target->GetEnd() - target->GetStartAfterTransition() - 2;
        if (limit < 0)
            limit = 1;
        if (clip->GetDuration() > limit) {
            clip->SetStart(target->GetEnd() - limit);
            clip->SetDuration(limit);
        }
        return;
    }
    // Otherwise the start stays and the end moves. A target from 0 to 50 gives a limit of 48, or
    // 96 for a fade, so a clip of 120 is cut to one of these.
    Timecode limit = target->GetEndBeforeTransition() - target->GetStart() - 2;
    Transition* transition = clip->GetTransition();
    if (transition && transition->IsFade())
        limit = limit * 2;
    if (limit < 0)
        limit = 1;
    if (clip->GetDuration() > limit)
        clip->SetDuration(limit);
}

VolumeList* Movie::GetTrackVolumeList(int track) {
    // The timeline's audio tracks keep the envelopes; track 0's sound is the primary audio row.
    if (track != 0 && track != 3 && track != 4)
        return NULL;
    Timeline* timeline = GetTimeline();
    Track* window = timeline ? timeline->GetTrack(track == 0 ? 2 : track) : NULL;
    return window ? window->GetVolumeList() : NULL;
}

// Gives the clips envelopes of their own, with points at their first and last unit of time taken
// from the track's envelope. Points that a clip already has there are kept.
void Movie::ApplyVolumeLists(ClipList* list) {
    if (!list)
        return;
    for (POSITION pos = list->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = list->GetClips().GetNext(pos);
        // A clip without length has no last unit: its offset would come out as -1.
        if (clip->GetAssetType() == Asset::typeTransition || clip->GetDuration() <= 0)
            continue;
        VolumeList* track = GetTrackVolumeList(clip->GetTrack());
        if (!track)
            continue;
        VolumeList* own = clip->GetVolumeList();
        if (!own) {
            own = new VolumeList(Timecode(0));
            own->SetDuration(clip->GetDuration(), false);
            clip->SetVolumeList(own);
        }
        if (own->GetCount() == 0 || own->GetAt(0).GetTime() != 0)
            own->AddVolumeSetting(VolumeSetting(track->GetLevelAt(clip->GetStart()), 0));
        // Clip points count from the clip's start, but the track is asked in movie time. A clip
        // from 100 to 150 gets points at 0 and 49 with the track's levels at 100 and 149. With a
        // duration of 1 both offsets are 0, and the first point serves for both.
        Timecode last = clip->GetDuration() - 1;
        if (own->GetAt(own->GetCount() - 1).GetTime() != last)
            own->AddVolumeSetting(VolumeSetting(track->GetLevelAt(clip->GetEnd() - 1), last));
    }
}

// Looks for each missing file once and reuses the answer for later clips with the same name. The
// first map leads from a name to the file now used for it, and the second marks files that were
// found as replacements.
void Movie::RelinkMissingFiles() {
    CMapStringToString replacements;
    CMapStringToPtr supplied;
    for (POSITION pos = m_clips->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = m_clips->GetClips().GetNext(pos);
        int type = clip->GetAssetType();
        if (type != Asset::typeScene && type != Asset::typeWave)
            continue;
        CString name = clip->GetFileName();
        if (name.IsEmpty())
            continue;
        CString replacement;
        void* mark = NULL;
        if (replacements.Lookup(name, replacement)) {
            // A clip that already bears the name of a replacement is set again too. With clips A,
            // A, B and A replaced by B, the second A gets B from the map, and B gets its own name
            // once more because it is marked.
            if (replacement != name || supplied.Lookup(name, mark))
                clip->SetFileName(replacement);
            continue;
        }
        // Entered as its own replacement first, so a file that exists, or one the user declined to
        // look for, is not checked or asked about again.
        replacements.SetAt(name, name);
        if (FileExists(name))
            continue;
        CString found = LocateMissingFile(name, type);
        if (found.IsEmpty())
            continue;
        replacements.SetAt(name, found);
        replacements.SetAt(found, found);
        supplied.SetAt(found, NULL);
        clip->SetFileName(found);
    }
}

// Tries the folder from the settings first, then asks the user, then shows the file dialog. An
// empty result means that nothing was chosen and the clip keeps its name.
CString Movie::LocateMissingFile(const char* name, int assetType) {
    Settings* settings = GetSettings();
    CString folder;
    CString filter;
    if (assetType == Asset::typeScene) {
        if (settings) {
            folder = PathToFolder(settings->GetCapturedVideoFile());
            filter = settings->GetVideoFileFilter();
        }
    } else {
        if (settings)
            folder = PathToFolder(settings->GetSoundFile());
        filter = LoadResString(50218);
    }
    CString missing(name);
    if (!folder.IsEmpty()) {
        AddBackslash(folder);
        CString candidate = folder + PathToFileTitle(missing);
        // A match in the settings folder is taken without a question.
        if (FileExists(candidate))
            return candidate;
    }
    CString question;
    question.Format(LoadResString(50719), name);
    if (ShowMessageBox(question, "", MB_YESNO) != IDYES)
        return CString();
    CString ext = PathToExtension(missing);
    // The dialog gets the extension without its dot, ".avi" as "avi".
    if (!ext.IsEmpty() && ext[0] == '.')
        ext = ext.Mid(1);
    TFileDialog dialog(TRUE, ext, missing, OFN_HIDEREADONLY, filter);
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

// ---- menu commands -----------------------------------------------------------------------------

Clip* Movie::FindSplitClip() const {
    return m_clips->FindClipAt(GetPlayerTime(), -1, Asset::typeNotTransition, 0);
}

Clip* Movie::FindReverseClip() const {
    return m_clips->FindClipAt(GetPlayerTime(), -1, Asset::typeTransition, 2);
}

void Movie::OnUpdateSplitClip(CCmdUI* pCmdUI) {
    Clip* clip = FindSplitClip();
    BOOL enable = FALSE;
    if (clip) {
        // This command is built only to ask CanDo and is not executed. The split point counts from
        // the clip's start: player time 130 in a clip starting at 100 gives 30.
        SplitClipCommand command(clip->GetStart(), GetPlayerTime() - clip->GetStart(), clip->GetTrack());
        enable = command.CanDo();
    }
    pCmdUI->Enable(enable);
}

void Movie::OnSplitClip() {
    // Searched again, since the player may have moved after the menu item was last updated.
    Clip* clip = FindSplitClip();
    if (!clip)
        return;
    SplitClipCommand command(clip->GetStart(), GetPlayerTime() - clip->GetStart(), clip->GetTrack());
    command.Execute(TRUE);
}

void Movie::OnUpdateReverseTransition(CCmdUI* pCmdUI) {
    Clip* clip = FindReverseClip();
    Transition* transition = clip ? clip->GetTransition() : NULL;
    // Only a pattern wipe can be reversed from the menu, while the check mark follows the clip's
    // own state whatever its transition.
    pCmdUI->Enable(transition && transition->IsPatternWipe());
    pCmdUI->SetCheck(clip && clip->IsReversed() ? 1 : 0);
}

void Movie::OnReverseTransition() {
    Clip* clip = FindReverseClip();
    if (!clip)
        return;
    // The command takes the wanted state, so the present one is inverted here.
    ReverseTransitionCommand command(!clip->IsReversed());
    command.Execute(TRUE);
}

void Movie::OnUpdateMakeTapeConstraints(CCmdUI* pCmdUI) {
    Settings* settings = GetSettings();
    pCmdUI->SetCheck(settings && settings->GetMakeTapeConstraints() ? 1 : 0);
}

void Movie::OnMakeTapeConstraints() {
    Settings* settings = GetSettings();
    // Missing settings count as off, so the command then asks for the constraints to be on.
    MakeTapeConstraintsCommand command(!(settings && settings->GetMakeTapeConstraints()));
    command.Execute(TRUE);
}
