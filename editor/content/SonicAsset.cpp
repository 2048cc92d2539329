#include "content/SonicAsset.h"

#include <mutex>

#include "content/MediaFile.h"
#include "content/SonicDesktop.h"
#include "shell/MessageLog.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(SonicAsset, WaveAsset, VERSIONABLE_SCHEMA | 1)

SonicAsset::SonicAsset() = default;

SonicAsset::SonicAsset(const CString& style, const CString& song, const CString& version, const CString& location,
                       const CString& libraryName)
    : m_style(style), m_song(song), m_version(version), m_location(location), m_libraryName(libraryName) {}

SonicAsset::SonicAsset(const SonicAsset& other)
    : WaveAsset(other),
      m_style(other.m_style),
      m_song(other.m_song),
      m_version(other.m_version),
      m_location(other.m_location),
      m_libraryName(other.m_libraryName) {}

SonicAsset::~SonicAsset() {
    AfterSave();
    DeleteGeneratedFile();
}

void SonicAsset::Serialize(CArchive& ar) {
    Asset::Serialize(ar);
    if (!ar.IsStoring() && ReadsEarlierForm())
        return;  // earlier builds stored the music's choices only as every asset's fields
    if (ar.IsStoring()) {
        ar << m_style << m_song << m_version << m_location << m_libraryName;
        return;
    }
    ar >> m_style >> m_song >> m_version >> m_location >> m_libraryName;
    // Music carried in the movie is played as it is; otherwise it is made on first use.
    if (HasWorkingFile()) {
        m_generatedFile = GetWorkingFile();
        SetWorkingFile(CString());
    }
}

CString SonicAsset::GetTypeName(Clip*) { return LoadResString(50479); }

CString SonicAsset::GetDisplayName(Clip*) { return m_song + " [" + m_version + "]"; }

void SonicAsset::DeleteGeneratedFile() {
    if (m_generatedFile.IsEmpty())
        return;
    ::SetFileAttributesA(m_generatedFile, FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileA(m_generatedFile) && ::GetFileAttributesA(m_generatedFile) != INVALID_FILE_ATTRIBUTES)
        LogMessage("SonicAsset: can't delete '%s'\n", static_cast<LPCTSTR>(m_generatedFile));
    m_generatedFile.Empty();
}

BOOL SonicAsset::Regenerate() {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    m_bGenerationFailed = FALSE;
    AfterSave();
    DeleteGeneratedFile();
    return GetDefaultMedia() != NULL;
}

MediaFile* SonicAsset::GetDefaultMedia() {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    // Music whose file went away (a cleaned working folder) is made again like music never made.
    if (!m_generatedFile.IsEmpty() && !m_media && ::GetFileAttributesA(m_generatedFile) == INVALID_FILE_ATTRIBUTES)
        m_generatedFile.Empty();
    bool made = false;
    if (m_generatedFile.IsEmpty()) {
        if (m_bGenerationFailed)
            return NULL;
        // Music is made on the front end's thread only: a stream thread that finds none plays
        // silence, and the kit is never called from two threads.
        SonicDesktop* desktop = GetSonicDesktop();
        if (!desktop || !desktop->IsOwnerThread())
            return NULL;
        AfterSave();
        m_generatedFile = desktop->GenerateFile(m_style, m_song, m_version, GetDuration(), m_location, m_libraryName);
        if (m_generatedFile.IsEmpty()) {
            m_bGenerationFailed = TRUE;
            return NULL;
        }
        made = true;
    }
    if (!m_media)
        m_media = RefPtr<MediaFile>(MediaFile::OpenShared(m_generatedFile, MediaFile::streamAudio, 0));
    if (!m_media) {
        // Music just made that does not open failed like music never made: the kit is not asked
        // again for every buffer.
        if (made) {
            m_bGenerationFailed = TRUE;
            DeleteGeneratedFile();
        }
        return NULL;
    }
    if (!m_media->Reopen()) {
        m_media = nullptr;
        return NULL;
    }
    return m_media;
}
