#include "capture/SourceTape.h"

#include <mbstring.h>

#include "capture/Scene.h"
#include "content/MediaFile.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"
#include "output/TapeSync.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(SourceTape, RefObject, VERSIONABLE_SCHEMA | 2)

namespace {

// The archive's buffer for scene files.
constexpr UINT kArchiveBuffer = 4096;

// The scenes of a list pointed at a tape; a clip of another kind is traced and left as it is.
void PointScenesAt(ClipList* list, SourceTape* tape, const char* notScene, BOOL unselect) {
    if (!list)
        return;
    ClipIterator it(*list, -1);
    for (Clip* clip = it.First(); clip; clip = it.Next()) {
        if (unselect) {
            clip->SetSelected(FALSE);
            clip->SetHighlighted(FALSE);
        }
        if (Scene* scene = clip->GetScene())
            scene->SetSourceTape(tape);
        else
            LogMessage("%s", notScene);
    }
}

}  // namespace

SourceTape::SourceTape() : m_start(0), m_pTapeSync(NULL), m_wFlags(0) {}

SourceTape::SourceTape(const SourceTape& other)
    : RefObject(),
      m_name(other.m_name),
      m_start(other.m_start),
      m_soundMedia(other.m_soundMedia),
      m_pictureMedia(other.m_pictureMedia),
      m_pTapeSync(NULL),
      m_wFlags(other.m_wFlags) {}

SourceTape* SourceTape::SourceTapeNamed(const CString& name, Timecode start) {
    SourceTape* tape = new SourceTape;
    tape->m_name = name;
    tape->m_start = start;
    return tape;
}

SourceTape::~SourceTape() {
    CloseMedia();
    delete m_pTapeSync;
    m_pTapeSync = NULL;
    m_scenes = NULL;
}

SourceTape* SourceTape::Clone() const { return SourceTapeCopy(*this); }

void SourceTape::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << static_cast<DWORD>(m_start.GetValue());
        ar.WriteObject(m_pTapeSync);
        return;
    }
    DWORD start = 0;
    ar >> m_name >> start;
    m_start = Timecode(static_cast<int>(start));
    delete m_pTapeSync;
    m_pTapeSync = NULL;
    CObject* object = ar.ReadObject(RUNTIME_CLASS(TapeSync));
    TapeSync* sync = static_cast<TapeSync*>(object);
    // Counter data already owned by another tape of the archive (a reference back to it) is
    // neither taken nor touched.
    if (sync && sync->GetTape())
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    TapeSync::Adopt(sync);
    m_pTapeSync = sync;
    if (m_pTapeSync)
        m_pTapeSync->SetTape(this);
}

void SourceTape::SetName(const CString& name) {
    // The waveform worker may be reading the sound file.
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    m_name = name;
    m_soundMedia = nullptr;
    m_pictureMedia = nullptr;
}

CString SourceTape::GetDisplayName() const { return PathToBaseName(m_name).Left(255); }

void SourceTape::SetHasTimecode(BOOL on) {
    m_wFlags = static_cast<WORD>(on ? (m_wFlags | flagHasTimecode) : (m_wFlags & ~flagHasTimecode));
}

BOOL SourceTape::IsSameTape(const SourceTape* other) const {
    return other && _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(m_name)),
                             reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(other->m_name))) == 0;
}

MediaFile* SourceTape::GetPictureMedia() {
    if (!m_pictureMedia)
        m_pictureMedia = MediaFile::OpenShared(m_name, MediaFile::streamVideo, 0);
    return m_pictureMedia && m_pictureMedia->Reopen() ? m_pictureMedia.Get() : nullptr;
}

MediaFile* SourceTape::GetSoundMedia() {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    if (!m_soundMedia) {
        CString name = m_name;
        if (IsMpegFile(name)) {
            const int dot = name.ReverseFind('.');
            name = name.Left(dot + 1) + "wav";
        }
        m_soundMedia = MediaFile::OpenShared(name, MediaFile::streamAudio, 0);
    }
    return m_soundMedia && m_soundMedia->Reopen() ? m_soundMedia.Get() : nullptr;
}

void SourceTape::CloseMedia() {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    for (RefPtr<MediaFile>* media : {&m_soundMedia, &m_pictureMedia}) {
        if (*media) {
            (*media)->Close();
            *media = nullptr;
        }
    }
}

// ---- counter data -------------------------------------------------------------------------------

TapeSync* SourceTape::CreateTapeSync() {
    delete m_pTapeSync;
    m_pTapeSync = TapeSync::TapeSyncForTape(this);
    return m_pTapeSync;
}

TapeSync* SourceTape::GetTapeSync() {
    if (!m_pTapeSync || m_pTapeSync->GetSampleCount() == 0) {
        ReadSceneFile();
        m_scenes = NULL;
    }
    return m_pTapeSync;
}

void SourceTape::DeleteTapeSync() {
    delete m_pTapeSync;
    m_pTapeSync = NULL;
}

Timecode SourceTape::PositionToTapeData(Timecode position) {
    if (!m_pTapeSync)
        return position;
    return m_pTapeSync->PositionToSample(position) + m_pTapeSync->GetTapeOffset();
}

void SourceTape::SetSceneList(ClipList* list) { m_scenes = list; }

ClipList* SourceTape::GetSceneList() const { return m_scenes; }

// ---- the scene file -----------------------------------------------------------------------------

CString SourceTape::GetSceneFileName(const CString& name) {
    CString extension = LoadResString(50450);
    // Without its extension the name could be the captured file's own.
    if (extension.IsEmpty() || name.IsEmpty())
        return CString();
    if (extension[0] != '.')
        extension = "." + extension;
    CString file = name;
    ReplaceExtension(file, extension);
    return file;
}

int SourceTape::WriteSceneFile() {
    const CString fileName = GetSceneFileName(m_name);
    // Written beside the old file and put in its place only when whole, so that a failed write
    // keeps the scenes that were there.
    const CString temporary = fileName + "~";
    CFile file;
    if (fileName.IsEmpty() || !file.Open(temporary, CFile::modeCreate | CFile::modeWrite)) {
        LogMessage("SourceTape::WriteSceneFile %s failed\n", (LPCTSTR)fileName);
        return 0;
    }
    // The scenes refer to a fresh copy of the tape, so that the list and this tape hold no cycle.
    RefPtr<SourceTape> copy(SourceTapeNamed(m_name, m_start));
    copy->m_wFlags = m_wFlags;
    PointScenesAt(m_scenes, copy, "SourceTape::WriteSceneFile: not a Scene!\n", FALSE);
    BOOL written = FALSE;
    try {
        CArchive ar(&file, CArchive::store, kArchiveBuffer);
        ar << static_cast<DWORD>(kSceneFileMagic) << static_cast<WORD>(kSceneFileVersion) << m_wFlags;
        ar.WriteObject(this);
        if (m_scenes)
            m_scenes->Serialize(ar);
        else
            ar.WriteCount(0);
        ar.Close();
        file.Close();
        written = TRUE;
    } catch (CException* e) {
        e->Delete();
    }
    if (written && !::MoveFileExA(temporary, fileName, MOVEFILE_REPLACE_EXISTING))
        written = FALSE;
    if (!written) {
        file.Abort();
        ::DeleteFileA(temporary);
        LogMessage("SourceTape::WriteSceneFile %s failed\n", (LPCTSTR)fileName);
        return 0;
    }
    return 1;
}

int SourceTape::ReadSceneFile() {
    const CString fileName = GetSceneFileName(m_name);
    CFile file;
    if (fileName.IsEmpty() || !file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite) || file.GetLength() == 0)
        return 0;
    RefPtr<ClipList> scenes(new ClipList);
    m_scenes = scenes;
    DeleteTapeSync();
    RefPtr<SourceTape> read;
    WORD flags = 0;
    try {
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        DWORD magic = 0;
        WORD version = 0;
        ar >> magic;
        if (magic != kSceneFileMagic)
            AfxThrowArchiveException(CArchiveException::badClass, fileName);
        ar >> version >> flags;
        if (version < 3 || version > 4)
            AfxThrowArchiveException(CArchiveException::badSchema, fileName);
        CObject* object = ar.ReadObject(RUNTIME_CLASS(RefObject));
        read = static_cast<RefObject*>(object) ? dynamic_cast<SourceTape*>(static_cast<RefObject*>(object)) : NULL;
        if (!read) {
            // A null or foreign object in the tape's place is no scene file of a tape.
            RefPtr<RefObject> drop(static_cast<RefObject*>(object));
            AfxThrowArchiveException(CArchiveException::badClass, fileName);
        }
        scenes->Serialize(ar);
    } catch (CException* e) {
        e->Delete();
        TapeSync::DeleteUnadopted();
        LogMessage("SourceTape::ReadSceneFile %s failed\n", (LPCTSTR)fileName);
        scenes->RemoveAll();
        return 0;
    }
    // The flags apply only to a file read whole: a damaged scene file must not change the tape's
    // flags (its timecode flag decides how the tape maker positions the source).
    m_wFlags = flags;
    read->m_name = m_name;
    read->m_wFlags = flags;
    m_start = read->m_start;
    m_pTapeSync = read->m_pTapeSync;
    read->m_pTapeSync = NULL;
    if (m_pTapeSync)
        m_pTapeSync->SetTape(this);
    PointScenesAt(scenes, read, "SourceTape::ReadSceneFile: not a Scene!\n", TRUE);
    return 1;
}
