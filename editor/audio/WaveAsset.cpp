/*
 * Measures a sound file and keeps the result as the asset's duration and sound flag. Measure drops
 * the held media, opens the file through GetDefaultMedia, reads its length, rate and audio
 * presence, and closes it again. The work on the media runs under the process-wide sharing lock;
 * it has to be recursive, because SetFileName holds it while calling Measure, which holds it while
 * calling GetDefaultMedia.
 */
#include "audio/WaveAsset.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "content/MediaFile.h"
#include "shell/SkinBitmaps.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(WaveAsset, Asset, VERSIONABLE_SCHEMA | 1)

WaveAsset::WaveAsset() = default;

WaveAsset::WaveAsset(const CString& name, Timecode start, Timecode duration) : Asset(name, start, duration) {}

WaveAsset::WaveAsset(const WaveAsset& other) : Asset(other) { Measure(); }

WaveAsset::~WaveAsset() = default;

WaveAsset* WaveAsset::Clone() const { return new WaveAsset(*this); }

WaveAsset* WaveAsset::WaveAssetOfFile(const CString& name) {
    auto* asset = new WaveAsset(name, Timecode(0), Timecode(0));
    asset->Measure();
    return asset;
}

void WaveAsset::SetFileName(const CString& name) {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    // The name has to change before Measure runs, since GetDefaultMedia opens whatever GetFileName
    // returns.
    Asset::SetFileName(name);
    m_media = nullptr;
    Measure();
}

BOOL WaveAsset::HasWaveformData() {
    if (m_nSound == -1) {
        // Set before measuring, because Measure returns early on a file it cannot open and would
        // leave the -1 in place.
        m_nSound = 0;
        Measure();
    }
    return m_nSound;
}

void WaveAsset::AfterSave() {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    if (m_media) {
        m_media->Close();
        m_media = nullptr;
    }
}

CString WaveAsset::GetTypeName(Clip*) { return LoadResString(50463); }

CString WaveAsset::GetInfoText(Clip*) {
    CString text;
    text.Format(LoadResString(50456), static_cast<const char*>(GetDuration().FormatCompact()));
    return text;
}

BOOL IsWaveFileName(const CString& extension) {
    // Only the argument is lowered, so the resource strings match only if they are in lower case.
    CString lower(extension);
    lower.MakeLower();
    // The editor's own sound files (voice-over recordings, pre-rendered CD and MIDI sound) are
    // video files too.
    return !lower.IsEmpty() && (lower == LoadResString(50452) || lower == LoadResString(50204));
}

MediaFile* WaveAsset::GetDefaultMedia() {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    if (!m_media)
        m_media = RefPtr<MediaFile>(MediaFile::OpenShared(GetFileName(), MediaFile::streamAudio, 0));
    // Measure closes the media but keeps the pointer, so a held file may need reopening here. If
    // that fails the caller gets null and the pointer stays for a later try.
    return m_media && m_media->Reopen() ? m_media.Get() : nullptr;
}

void WaveAsset::Measure() {
    std::lock_guard<std::recursive_mutex> mediaLock(MediaFile::SharingLock());
    m_media = nullptr;
    MediaFile* media = GetDefaultMedia();
    if (!media)
        return;
    // A file without a sample rate has no length in time: the duration stays as it was.
    const double rate = media->GetRate();
    if (rate > 0.0) {
        // Sample frames become movie frames: at 25 frames per second, 66150 samples at 44100 Hz
        // give 37.5, rounded up to 38.
        const double frames = media->GetLength() * static_cast<double>(Timecode::GetFramesPerSecond()) / rate;
        double whole = std::floor(frames);
        if (frames > whole)
            whole += 1.0;
        SetDuration(Timecode(static_cast<int>(std::clamp(whole, 0.0, static_cast<double>(INT_MAX)))));
    }
    m_nSound = media->HasAudio() ? 1 : 0;
    media->Close();
}

Dib* WaveAsset::GetSelectedFrameDib() { return SkinBitmap("ALBUM_SNAPSHOT_WAVE_SELECTED"); }
Dib* WaveAsset::GetFrameDib() { return SkinBitmap("ALBUM_SNAPSHOT_WAVE"); }
