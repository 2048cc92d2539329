/*
 * Runs the music kit for the rest of the program: lists what the library offers, writes music
 * files, plays previews and keeps track of library CDs. The methods share one SBrivo, which
 * Initialize creates on first use and hands out afterwards. The CD code raises m_bLibraryChanged
 * and the next Initialize passes the change to the kit, so a kit pointer is fetched through
 * Initialize before use. Looking for a disc moves the process's current folder into it; the
 * methods that start such a search save the folder and put it back.
 */
#include "content/SonicDesktop.h"

#include <windows.h>

#include "SBrivo.h"
#include "audio/CdDevice.h"
#include "model/AssetManager.h"
#include "shell/FileFinder.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// The object made last; the constructor sets it, and it is NULL once that object is destroyed.
SonicDesktop* g_pSonicDesktop = NULL;

// The location that stands for music needing no disc: GenerateFile skips the drive search for it.
const char kHardDisk[] = "HardDisk";
// The longest volume name the kit may put into a message.
const int kLongestVolumeText = 64;

CString CurrentFolder() {
    char folder[257] = {};
    ::GetCurrentDirectoryA(256, folder);
    return folder;
}

BOOL FolderExists(const CString& path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Folders that match are passed over. The first file ends the search, and its bare name, without
// the folder, goes to first when that is given.
BOOL AnyFileMatches(const CString& pattern, CString* first = NULL) {
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL any = FALSE;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (first)
                *first = found.cFileName;
            any = TRUE;
        }
    } while (!any && ::FindNextFileA(find, &found));
    ::FindClose(find);
    return any;
}

// The name of a path without its folder and extension.
CString FileTitle(const CString& path) {
    // Without a separator both searches give -1, so Mid starts at 0 and keeps the whole name. Only
    // the last extension goes: "Sound Files\Jazz.v2.sdi" gives "Jazz.v2".
    CString name = path.Mid(std::max(path.ReverseFind('\\'), path.ReverseFind('/')) + 1);
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

}  // namespace

SonicDesktop* GetSonicDesktop() { return g_pSonicDesktop; }

SonicDesktop::SonicDesktop()
    : m_bKitFailed(FALSE),
      m_selectionGroup("Select By Style"),
      m_enablersFolder("Library Enablers"),
      m_soundFolder("Sound Files"),
      m_bLibraryChanged(FALSE),
      m_location(kHardDisk),
      m_nCdDrive(-1),
      m_ownerThread(::GetCurrentThreadId()) {
    g_pSonicDesktop = this;
}

SonicDesktop::~SonicDesktop() {
    // A later object may have taken the pointer over; it must survive the end of an earlier one.
    if (g_pSonicDesktop == this)
        g_pSonicDesktop = NULL;
}

BOOL SonicDesktop::IsOwnerThread() const { return ::GetCurrentThreadId() == m_ownerThread; }

int SonicDesktop::FramesToSamples(Timecode frames) {
    const int fps = Timecode::GetFramesPerSecond();
    // The division is in whole numbers: at 25 frames per second a frame is 1764 samples, so 50
    // frames give 88200. A rate of 0 gives 0 instead of a division by zero.
    return fps > 0 ? frames.GetValue() * (44100 / fps) : 0;
}

SRequestStruct SonicDesktop::MakeRequest(const CString& style, const CString& song, const CString& version,
                                         Timecode frames, const CString& group) const {
    SRequestStruct request;
    request.selectionGroup = group;
    request.style = style;
    request.song = song;
    request.version = version;
    request.duration = FramesToSamples(frames);
    return request;
}

// Returns the shared kit, or NULL when there is none. A kit that refuses to start is remembered in
// m_bKitFailed and not tried again until AddLibraries clears the flag; a failed allocation is not
// remembered, so the next call tries again.
SBrivo* SonicDesktop::Initialize() {
    // Handled ahead of the early return, or a kit that already runs would not hear of the change.
    // Without a kit the flag can just drop, since a new one gets SetLibraryMode below.
    if (m_bLibraryChanged) {
        if (m_pKit)
            m_pKit->SetLibraryMode(1);
        m_bLibraryChanged = FALSE;
    }
    if (m_pKit)
        return m_pKit.get();
    if (m_bKitFailed)
        return NULL;
    m_pKit.reset(new (std::nothrow) SBrivo);
    if (!m_pKit) {
        LogMessage("SonicDesktop: could not create WSmartSound!\n");
        return NULL;
    }
    Settings* settings = GetSettings();
    m_kitFolder = settings ? settings->GetSmartSoundFolder() : CString();
    if (m_pKit->Initialize(NULL, m_kitFolder, m_kitFolder, "") != 0) {
        LogMessage("SonicDesktop: could not Initialize SBrivo\n");
        m_pKit.reset();
        m_bKitFailed = TRUE;
        return NULL;
    }
    m_pKit->SetLibraryMode(1);
    return m_pKit.get();
}

void SonicDesktop::SetLibraryMode() {
    if (m_pKit)
        m_pKit->SetLibraryMode(1);
}

void SonicDesktop::QueryLibrary(CStringArray& names, Timecode frames, const CString& style, const CString& song) {
    names.RemoveAll();
    SBrivo* kit = Initialize();
    if (!kit)
        return;
    if (Settings* settings = GetSettings())
        ::SetCurrentDirectoryA(settings->GetProgramFolder());
    SRequestStruct request = MakeRequest(style, song, "", frames, m_selectionGroup);
    if (kit->VolumeNeeded(request))
        kit->SetLibraryMode(1);
    kit->QueryLibrary(request);
    const SQueryStruct* reply = kit->GetReply();
    // The kit counts its names in 16 bits: more than it can count give none.
    const short count = reply ? static_cast<short>(reply->names.GetSize()) : 0;
    for (int i = 0; i < count; i++)
        names.Add(reply->names[i]);
}

// Returns the name of the music file, or an empty string when called off the owner thread, without
// a kit, after a cancelled disc prompt, when the library offers nothing, or when no file name can
// be made.
CString SonicDesktop::GenerateFile(const CString& style, const CString& song, const CString& version, Timecode frames,
                                   const CString& location, const CString& libraryName) {
    if (!IsOwnerThread())
        return CString();
    SBrivo* kit = Initialize();
    if (!kit)
        return CString();
    // The version stays empty for the query, whose reply lists the versions to choose from; the
    // choice is filled in afterwards.
    SRequestStruct request = MakeRequest(style, song, "", frames, m_selectionGroup);
    if (location != kHardDisk) {
        // Each OK searches the drives again, so the prompt returns until the right disc is in or
        // the user cancels.
        while (!SearchDrives(location, libraryName)) {
            CString volume = kit->VolumeNeeded(request);
            if (volume.IsEmpty())
                volume = libraryName;
            CString text = LoadResString(50715) + " '" + volume.Left(kLongestVolumeText) + "'";
            if (ShowMessageBox(text, LoadResString(50716), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                return CString();
        }
        // Raised and used up at once: Initialize sees the flag and calls SetLibraryMode on the kit
        // before it is queried.
        m_bLibraryChanged = TRUE;
        kit = Initialize();
        if (!kit)
            return CString();
    }
    if (kit->QueryLibrary(request) != 0)
        return CString();
    const SQueryStruct* reply = kit->GetReply();
    const short count = reply ? static_cast<short>(reply->names.GetSize()) : 0;
    if (count <= 0)
        return CString();
    // The first name is the fallback, kept when the wanted version is not among those offered for
    // this length.
    request.version = reply->names[0];
    for (int i = 0; i < count; i++)
        if (reply->names[i] == version)
            request.version = version;

    ZandorApp* app = GetApp();
    if (app)
        app->SetMovieTitleBarText(LoadResString(50843));
    CWaitCursor wait;
    const CString file = MakeMusicFileName();
    // The name is returned whatever the kit answers; SonicAsset::GetDefaultMedia notices a failure
    // when the file does not open.
    if (!file.IsEmpty())
        kit->GenerateFile(file, request, NULL);
    if (app)
        app->SetMovieTitleBarText(CString());
    return file;
}

CString SonicDesktop::MakeMusicFileName() {
    AssetManager* manager = AssetManager::Get();
    return manager ? manager->MakeUniqueName("music" + LoadResString(50477)) : CString();
}

BOOL SonicDesktop::StartPreview(const CString& first, const CString& second, Timecode frames) {
    SBrivo* kit = Initialize();
    if (!kit)
        return FALSE;
    SRequestStruct request = MakeRequest(m_previewStyle, first, second, frames, m_selectionGroup);
    if (kit->QueryLibrary(request) != 0)
        return FALSE;
    kit->StartPreview(request);
    return TRUE;
}

// TRUE says that there is a kit, not that a preview was playing.
BOOL SonicDesktop::StopPreview() {
    SBrivo* kit = Initialize();
    if (!kit)
        return FALSE;
    if (kit->GetPreviewPosition())
        kit->StopPreview();
    return TRUE;
}

long SonicDesktop::GetPreviewPosition() {
    SBrivo* kit = Initialize();
    return kit ? kit->GetPreviewPosition() : 0;
}

BOOL SonicDesktop::DoAbout() {
    SBrivo* kit = Initialize();
    return kit && kit->DoAbout() == 0;
}

BOOL SonicDesktop::DoLibrarian() {
    SBrivo* kit = Initialize();
    return kit && kit->DoLibrarian() == 0;
}

// ---- library CDs -------------------------------------------------------------------------------

CString SonicDesktop::FindCdRoot(int& driveIndex) {
    int index = 0;
    for (;;) {
        // Taken before FindCdDrive, which has to move index on, as nothing else in the loop does.
        // The caller thus gets the index that leads to this drive, not the one after it.
        driveIndex = index;
        const CString letter = CdDevice::FindCdDrive(index);
        if (letter.IsEmpty()) {
            driveIndex = -1;
            return CString();
        }
        const CString root = letter + ":\\";
        // The test is also the move: on success the current folder is the disc's enablers folder
        // or, failing that, its sound folder. Callers rely on this to look for "*.sdi" without a
        // path, and must restore the folder.
        if (::SetCurrentDirectoryA(root + m_enablersFolder) || ::SetCurrentDirectoryA(root + m_soundFolder))
            return root;
    }
}

BOOL SonicDesktop::FindLibraryFiles() {
    const CString saved = CurrentFolder();
    m_cdRoot = FindCdRoot(m_nCdDrive);
    BOOL found = FALSE;
    CString first;
    // m_location and m_libraryName change only when a library file turns up, while m_cdRoot and
    // m_nCdDrive follow the search in any case.
    if (!m_cdRoot.IsEmpty() && AnyFileMatches("*.sdi", &first)) {
        m_location = GetVolumeLabel(m_cdRoot);
        m_libraryName = GetSdiFileEntry(CurrentFolder() + "\\" + first);
        found = TRUE;
    }
    ::SetCurrentDirectoryA(saved);
    return found;
}

BOOL SonicDesktop::SearchDrives(const CString& location, const CString& libraryName) {
    int index = 0;
    for (;;) {
        const CString letter = CdDevice::FindCdDrive(index);
        if (letter.IsEmpty())
            return FALSE;
        const CString root = letter + ":\\";
        if (!FolderExists(root + m_enablersFolder) && !FolderExists(root + m_soundFolder))
            continue;
        if (GetVolumeLabel(root) == location)
            return TRUE;
        // The program's own library is also accepted by file name, so a disc with another volume
        // label will do.
        if (libraryName == GetOwnLibraryName() &&
            AnyFileMatches(root + m_soundFolder + "\\" + GetOwnLibraryName() + "*.sdi"))
            return TRUE;
    }
}

BOOL SonicDesktop::GetLibraryLocation(CString& location, CString& name) {
    if (FindLibraryFiles()) {
        location = m_location;
        name = m_libraryName;
        return TRUE;
    }
    // The pair that lets GenerateFile work without a disc; the outputs are set even when FALSE is
    // returned.
    location = kHardDisk;
    name.Empty();
    return FALSE;
}

void SonicDesktop::AddLibrary(const CString& path) {
    CWaitCursor wait;
    if (m_pKit) {
        m_pKit->AddLibrary(path);
        return;
    }
    // No kit runs (it could not start): one is made for the purpose, so that the next start finds
    // the library.
    Settings* settings = GetSettings();
    const CString folder = settings ? settings->GetSmartSoundFolder() : m_kitFolder;
    SBrivo kit;
    kit.Initialize(NULL, folder, folder, "");
    kit.AddLibrary(path);
}

// With a disc already known, only checks that it is still there; otherwise looks for one and
// offers its libraries. The result is the shared flag, so a change that Initialize has not yet
// taken up still counts as TRUE.
BOOL SonicDesktop::AddLibraries() {
    const CString saved = CurrentFolder();
    if (!m_cdRoot.IsEmpty()) {
        if (!::SetCurrentDirectoryA(m_cdRoot + m_enablersFolder) && !::SetCurrentDirectoryA(m_cdRoot + m_soundFolder)) {
            // The disc is gone.
            m_cdRoot.Empty();
            m_bLibraryChanged = TRUE;
            m_location = kHardDisk;
            m_libraryName.Empty();
        }
    } else {
        m_cdRoot = FindCdRoot(m_nCdDrive);
        if (!m_cdRoot.IsEmpty()) {
            m_bLibraryChanged = TRUE;
            m_location = GetVolumeLabel(m_cdRoot);
            FileFinder finder;
            Settings* settings = GetSettings();
            // A volume with an entry in the settings is not offered again. The entry is written
            // after the loop, whatever the user answered.
            if (finder.Find("*.sdi") && settings && settings->GetSmartSoundCdVolume(m_location).IsEmpty()) {
                CString last;
                BOOL more = TRUE;
                while (more) {
                    // Next comes before GetCurrent, and its answer is tested only after the body,
                    // so the file reached when it returns FALSE is still handled.
                    more = finder.Next();
                    const CString path = finder.GetCurrent();
                    last = path;
                    const CString title = FileTitle(path);
                    BOOL add = title == GetOwnLibraryName();
                    if (!add) {
                        const CString text = LoadResString(50712) + " \"" + title + "\"";
                        add = ShowMessageBox(text, LoadResString(50711), MB_YESNO | MB_ICONQUESTION) == IDYES;
                    }
                    if (add)
                        AddLibrary(path);
                    if (m_pKit)
                        m_pKit->SetLibraryMode(1);
                    m_bLibraryChanged = TRUE;
                    // The libraries may have changed since the kit failed to start, so Initialize
                    // may try once more.
                    m_bKitFailed = FALSE;
                }
                settings->SetSmartSoundCdVolume(m_location, GetSdiFileEntry(last));
            }
        } else {
            m_location = kHardDisk;
            m_libraryName.Empty();
        }
    }
    ::SetCurrentDirectoryA(saved);
    return m_bLibraryChanged;
}

CString GetSdiFileEntry(const CString& path) {
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText | CFile::shareDenyNone))
        return CString();
    CString line;
    while (file.ReadString(line)) {
        // The first line with "FILE" decides: the result is the text between the second tab after
        // it and the next colon. "FILE", tab, "1", tab, "Core:a" gives "Core". If a tab or the
        // colon is missing the result is empty, and later lines are not read.
        const int at = line.Find("FILE");
        if (at < 0)
            continue;
        const CString rest = line.Mid(at);
        const int firstTab = rest.Find('\t');
        if (firstTab < 0)
            return CString();
        const int secondTab = rest.Find('\t', firstTab + 1);
        if (secondTab < 0)
            return CString();
        const CString tail = rest.Mid(secondTab + 1);
        const int colon = tail.Find(':');
        return colon < 0 ? CString() : tail.Left(colon);
    }
    return CString();
}
