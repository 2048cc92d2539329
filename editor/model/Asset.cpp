/*
 * Holds what assets have in common: a file name, a start, a duration and a flag saying that the
 * file is a working file to be deleted with the asset. Serialize stores the first three and then
 * hands over to StoreWorkingFile or LoadWorkingFile, which may carry the file's bytes inside the
 * movie. The AssetManager creates, reclaims and deletes the working files. Many of the remaining
 * methods give neutral answers, such as no audio, no picture and no type.
 */
#include "model/Asset.h"

#include <vector>

#include "model/AssetManager.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

// In MFC, VERSIONABLE_SCHEMA lets objects stored under another schema number reach Serialize
// instead of being refused.
IMPLEMENT_SERIAL(Asset, RefObject, VERSIONABLE_SCHEMA | 1)

namespace {
// The sample movie's title as the installer placed it; it now lives in the program folder.
const char kInstalledSampleTitle[] = "C:\\PROGRAM FILES\\KAVLO 400\\Temp\\_g0005.vtl";
// Carried files are read in pieces, so a damaged length never asks for more memory than the
// archive really holds.
constexpr UINT kCarryChunk = 64 * 1024;
// A count, not a flag, so guards can nest: when the inner of two ends, the count is 1 and
// ReadsEarlierForm still holds. Being per thread, it does not affect loading on other threads.
thread_local int t_earlierFormReads = 0;
}  // namespace

Asset::EarlierFormRead::EarlierFormRead() { ++t_earlierFormReads; }
Asset::EarlierFormRead::~EarlierFormRead() { --t_earlierFormReads; }
BOOL Asset::ReadsEarlierForm() { return t_earlierFormReads > 0; }

Asset::Asset() : m_clipStart(0), m_duration(0), m_bWorkingFile(FALSE) {}

Asset::Asset(const CString& name, Timecode clipStart, Timecode duration)
    : m_fileName(name), m_clipStart(clipStart), m_duration(duration), m_bWorkingFile(FALSE) {}

Asset::Asset(const Asset& other)
    : RefObject(),
      m_fileName(other.m_fileName),
      m_clipStart(other.m_clipStart),
      m_duration(other.m_duration),
      m_bWorkingFile(other.m_bWorkingFile) {}

// Asks the manager to delete the file if it is a working file. During shutdown, or without a
// manager, the file stays on disk.
Asset::~Asset() {
    if (!m_bWorkingFile)
        return;
    ZandorApp* app = GetApp();
    if (app && app->IsShuttingDown())
        return;
    if (AssetManager* manager = AssetManager::Get())
        manager->DeleteWorkingFile(m_fileName);
}

void Asset::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_fileName << static_cast<DWORD>(m_clipStart.GetValue())
           << static_cast<DWORD>(m_duration.GetValue());
        StoreWorkingFile(ar);
    } else {
        DWORD start = 0, duration = 0;
        ar >> m_fileName >> start >> duration;
        // The cast back to int restores negative values: -1 is stored as 0xFFFFFFFF and read as -1
        // again.
        m_clipStart = Timecode(static_cast<int>(start));
        m_duration = Timecode(static_cast<int>(duration));
        LoadWorkingFile(ar);
    }
    if (!m_bWorkingFile && m_fileName.Find('_') >= 0)
        LogMessage("Asset::Serialize nwf: %s\n", static_cast<LPCTSTR>(m_fileName));
}

Asset* Asset::Clone() const { return new Asset(*this); }

void Asset::SetFileName(const CString& name) { m_fileName = name; }

CString Asset::GetFileName() const { return m_fileName; }

BOOL Asset::CreatePicon(Dib&, Clip*, Timecode) {
    LogMessage("%s: missing CreatePicon\n", GetRuntimeClass()->m_lpszClassName);
    return FALSE;
}

BOOL Asset::HasAudio() { return FALSE; }
BOOL Asset::HasWaveformData() { return FALSE; }
Dib* Asset::GetSelectedFrameDib() { return NULL; }
Dib* Asset::GetFrameDib() { return NULL; }

// Returns a frame from a cache shared by all assets. The caller must not free it or keep it across
// an unload of the skin library, which empties the cache on the next call.
Dib* Asset::PictureCellFrame(bool selected) {
    static Dib frames[4];
    static BOOL loaded[4];
    static unsigned loadedUnder = ResourceLibraries::GetUnloadCount();
    // The frames point into the skin library: once it is freed they are loaded again.
    if (unsigned now = ResourceLibraries::GetUnloadCount(); now != loadedUnder) {
        for (int i = 0; i < 4; ++i) {
            frames[i].Free();
            loaded[i] = FALSE;
        }
        loadedUnder = now;
    }
    Settings* settings = GetSettings();
    bool large = settings && settings->GetLargeThumbnails();
    static const char* const names[4] = {"STORYBOARD_SMALL_CLIP", "STORYBOARD_SMALL_CLIP_SELECTED",
                                         "STORYBOARD_BIG_CLIP", "STORYBOARD_BIG_CLIP_SELECTED"};
    // The index follows the order of names: large and selected gives 2 + 1 = 3, the last entry.
    int i = (large ? 2 : 0) + (selected ? 1 : 0);
    // A failed load leaves the entry FALSE, so it is tried again on the next call and NULL is
    // returned meanwhile.
    if (!loaded[i])
        loaded[i] = frames[i].LoadResource(names[i]);
    return loaded[i] ? &frames[i] : NULL;
}
RefPtr<Dib> Asset::GetPicture(int, int, double) { return RefPtr<Dib>(); }
int Asset::GetType() const { return typeNone; }
int Asset::GetKind() const { return GetType(); }
int Asset::GetDefaultTrack() const { return -1; }
CString Asset::GetTypeName(Clip*) { return CString(); }

// Gives "title [base name]" when the two differ, so an equal title is not shown twice.
CString Asset::GetDisplayName(Clip*) {
    CString title = GetTitle();
    CString base = PathToBaseName(GetFileName());
    if (!title.IsEmpty() && title != base)
        return title + " [" + base + "]";
    // A working file's name means nothing to the user.
    return m_bWorkingFile ? CString() : base;
}

CString Asset::GetInfoText(Clip* clip) { return GetDisplayName(clip); }
CString Asset::GetTitle() { return CString(); }
BOOL Asset::NeedsWorkingFileCopy() const { return FALSE; }
BOOL Asset::HasWorkingFile() const { return m_bWorkingFile; }

// Writes one DWORD that tells the loader what follows: 0 for no working file,
// kWorkingFileNotCarried for one whose bytes stay outside the archive, or else the byte length,
// followed by the path and the bytes. Bytes are carried only when the archive's document is a
// Movie with its embed flag set.
void Asset::StoreWorkingFile(CArchive& ar) {
    Movie* movie = dynamic_cast<Movie*>(ar.m_pDocument);
    if (!movie || !movie->GetEmbedFlag()) {
        ar << static_cast<DWORD>(m_bWorkingFile ? kWorkingFileNotCarried : 0);
        return;
    }
    if (!m_bWorkingFile) {
        if (m_fileName.Find('_') >= 0)
            LogMessage("Asset::StoreWorkingFile oops: %s\n", static_cast<LPCTSTR>(m_fileName));
        ar << static_cast<DWORD>(0);
        return;
    }
    // A file that cannot be opened keeps length 0 and is treated like an empty one: 0 is written,
    // and the asset loads without a working file.
    CFile file;
    DWORD length = 0;
    if (file.Open(m_fileName, CFile::modeRead | CFile::shareDenyWrite))
        length = file.GetLength();
    if (length == 0) {
        LogMessage("Asset::StoreWorkingFile length 0: %s\n", static_cast<LPCTSTR>(m_fileName));
        ar << static_cast<DWORD>(0);
        return;
    }
    // The word 0x80000000 means "not carried"; a file that long cannot be carried.
    if (length >= kWorkingFileNotCarried)
        AfxThrowFileException(CFileException::diskFull, -1, m_fileName);
    std::vector<BYTE> bytes(length);
    UINT got = 0;
    while (got < length) {
        UINT n = file.Read(bytes.data() + got, length - got);
        if (n == 0)
            break;
        got += n;
    }
    // A working file that shrank while the movie is saved fails the save: writing zeros for the
    // missing bytes would store a damaged movie and report success; the old file stays.
    if (got < length) {
        LogMessage("Asset::StoreWorkingFile: read %d, got %d\n", static_cast<int>(length), static_cast<int>(got));
        AfxThrowFileException(CFileException::endOfFile, -1, m_fileName);
    }
    // LoadWorkingFile reads length, path and bytes in this same order, so both must change
    // together.
    ar << length;
    ar << m_fileName;
    ar.Write(bytes.data(), length);
}

void Asset::LoadWorkingFile(CArchive& ar) {
    if (m_fileName == kInstalledSampleTitle) {
        Settings* settings = GetSettings();
        if (settings)
            m_fileName = settings->GetProgramFolder() + "Sample1.vtl";
    }
    DWORD word = 0;
    ar >> word;
    if (word == 0) {
        m_bWorkingFile = FALSE;
        return;
    }
    m_bWorkingFile = TRUE;
    AssetManager* manager = AssetManager::Get();
    if (word == kWorkingFileNotCarried) {
        if (manager)
            manager->Reclaim(m_fileName);
        return;
    }
    CString storedPath;
    ar >> storedPath;
    // A result of -1 means the archive cannot tell how much is left; the check is then skipped and
    // the reading loop finds a short archive itself.
    ULONGLONG remaining = ar.GetBytesRemaining();
    if (remaining != static_cast<ULONGLONG>(-1) && word > remaining)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    std::vector<BYTE> bytes;
    // Memory grows with the data actually read: 150000 bytes come as 65536, 65536 and 18928, and a
    // short read raises before the next piece is allocated.
    while (bytes.size() < word) {
        UINT n = static_cast<UINT>(std::min<size_t>(kCarryChunk, word - bytes.size()));
        size_t at = bytes.size();
        bytes.resize(at + n);
        if (ar.Read(bytes.data() + at, n) != n)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    }
    CString name;
    if (manager) {
        // The stored path supplies just the extension; the contents go into a new file. Reclaim
        // must come before SetFileName below, while m_fileName still holds the old name.
        name = manager->CreateFile("embedded" + CleanExtension(storedPath), bytes.data(), static_cast<int>(word));
        manager->Reclaim(m_fileName);
    }
    SetFileName(name);
}

// Keeps ASCII letters, digits and dots, so a separator or colon from a stored path cannot get into
// the new file name.
CString Asset::CleanExtension(const CString& path) {
    CString extension = PathToExtension(path);
    CString clean;
    for (int i = 0; i < extension.GetLength(); i++) {
        char c = extension[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
            clean += c;
    }
    return clean;
}

// Sets name and flag together, an empty name clearing the flag. SetFileName changes the name
// alone.
void Asset::SetWorkingFile(const CString& name) {
    m_fileName = name;
    m_bWorkingFile = !name.IsEmpty();
}

CString Asset::GetWorkingFile() const { return m_bWorkingFile ? m_fileName : CString(); }
MediaFile* Asset::GetDefaultMedia() { return NULL; }
MediaFile* Asset::GetMedia() { return NULL; }
void Asset::AfterSave() {}
