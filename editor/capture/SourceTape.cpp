#include "capture/SourceTape.h"

#include "audio/WaveformData.h"
#include "content/MediaFile.h"

IMPLEMENT_SERIAL(SourceTape, RefObject, VERSIONABLE_SCHEMA | 2)

SourceTape::SourceTape() : m_start(0), m_wFlags(0) {}

SourceTape::SourceTape(const SourceTape& other)
    : RefObject(), m_name(other.m_name), m_start(other.m_start), m_wFlags(other.m_wFlags) {}

SourceTape* SourceTape::SourceTapeNamed(const CString& name, Timecode start) {
    SourceTape* tape = new SourceTape;
    tape->m_name = name;
    tape->m_start = start;
    return tape;
}

SourceTape::~SourceTape() = default;

void SourceTape::SetName(const CString& name) {
    // The waveform worker may be reading the sound file.
    std::lock_guard<std::recursive_mutex> mediaLock(WaveformData::MediaLock());
    m_name = name;
    m_soundMedia = nullptr;
    m_pictureMedia = nullptr;
}

MediaFile* SourceTape::GetPictureMedia() {
    if (!m_pictureMedia)
        m_pictureMedia = MediaFile::OpenShared(m_name, MediaFile::streamVideo, 0);
    return m_pictureMedia && m_pictureMedia->Reopen() ? m_pictureMedia.Get() : nullptr;
}

MediaFile* SourceTape::GetSoundMedia() {
    std::lock_guard<std::recursive_mutex> mediaLock(WaveformData::MediaLock());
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
    std::lock_guard<std::recursive_mutex> mediaLock(WaveformData::MediaLock());
    for (RefPtr<MediaFile>* media : {&m_soundMedia, &m_pictureMedia}) {
        if (*media) {
            (*media)->Close();
            *media = nullptr;
        }
    }
}

SourceTape* SourceTape::Clone() const { return new SourceTape(*this); }

void SourceTape::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << static_cast<DWORD>(m_start.GetValue());
        ar.WriteObject(NULL);
        return;
    }
    DWORD start = 0;
    ar >> m_name >> start;
    m_start = Timecode(static_cast<int>(start));
    // Counter data of a tape cannot be kept yet: refuse it rather than read on out of step. Only
    // the tag is read: whatever it names (a new object or one read earlier and owned elsewhere)
    // is neither made nor touched here.
    UINT schema = 0;
    DWORD tag = 0;
    if (ar.ReadClass(NULL, &schema, &tag) || tag != 0)
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
}
