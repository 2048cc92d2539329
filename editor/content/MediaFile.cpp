// The multimedia header first: its four-character macro is the one every picture header uses.
#include <mmsystem.h>

#include "content/MediaFile.h"

#include <algorithm>
#include <vector>

#include <climits>
#include <cstdint>
#include <cstring>

#include "audio/WaveFile.h"
#include "media/VfwFile.h"
#include "media/WaveFormat.h"
#include "model/DibScale.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "shell/FileUtil.h"
#include "shell/MessageLog.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(MediaFile, RefObject, VERSIONABLE_SCHEMA | 1)

MediaFile::~MediaFile() {
    m_bOpen = 0;
    delete[] m_pFormatBuffer;
    m_pFormatBuffer = nullptr;
    m_pSuggestedFormat = nullptr;
}

MediaFile* MediaFile::Clone() { return new MediaFile(m_name, m_nStreamType, m_nStreamIndex); }

int MediaFile::Open(const CString& name, UINT type, int index) {
    m_name = name;
    m_nStreamType = type;
    m_nStreamIndex = index;
    return 0;
}

int MediaFile::Reopen() {
    if (IsOpen())
        return 1;
    return Open(m_name, m_nStreamType, m_nStreamIndex);
}

void MediaFile::Close() {
    m_bOpen = 0;
    FreeBuffer();
}

RECT MediaFile::GetFrameRect() {
    RECT rect = {0, 0, 0, 0};
    return rect;
}

RefPtr<Dib> MediaFile::GetFrame(int, BITMAPINFOHEADER*) { return RefPtr<Dib>(); }

RefPtr<Dib> MediaFile::GetFrameAtTime(Timecode position, BITMAPINFOHEADER* wanted) {
    return GetFrame(position.GetSamples(), wanted);
}

RefPtr<Dib> MediaFile::GetRawFrame(int) { return RefPtr<Dib>(); }

BITMAPINFO* MediaFile::ReadFormat(int) { return nullptr; }

BOOL MediaFile::Draw(CDC* dc, const RECT& rect, Timecode position) {
    RefPtr<Dib> frame = GetFrameAtTime(position, nullptr);
    if (!frame || frame->IsEmpty())
        return FALSE;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    DibSection section;
    if (width <= 0 || height <= 0 || !section.CreateDIBSection(width, height, 24, FALSE, NULL))
        return FALSE;
    DibScale(&section, frame, 0);
    DibSectionDC source(section, NULL);
    if (!dc->BitBlt(rect.left, rect.top, width, height, &source, 0, 0, SRCCOPY)) {
        CString error;
        GetLastErrorText(error);
        LogMessage("MediaFile::Draw BitBlt failed\n");
        LogMessage("   LastError: %s\n", static_cast<const char*>(error));
        return FALSE;
    }
    return TRUE;
}

BOOL MediaFile::HasAudio() { return GetPcmWaveFormatEx() != nullptr; }

int MediaFile::Read(int, int, void*, int) { return 0; }

int MediaFile::ReadSource(int, void*, int) { return 0; }

BOOL MediaFile::GetPeaks(int from, int to, short* minimum, short* maximum) {
    *minimum = *maximum = 0;
    const WAVEFORMATEX* format = GetWaveFormat();
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->nBlockAlign == 0 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) || from < 0)
        return FALSE;
    int count = std::min(to, GetLength()) - from;
    count = std::min(count, 50);
    if (count <= 0)
        return FALSE;
    const int block = format->nBlockAlign;
    // A length taken from a file's header may put the samples beyond any byte offset a read takes.
    if (static_cast<long long>(from) * block > INT_MAX)
        return FALSE;
    std::vector<BYTE> buffer(static_cast<size_t>(count) * block);
    int got = ReadSource(from * block, buffer.data(), static_cast<int>(buffer.size()));
    const int bytesPerValue = format->wBitsPerSample / 8;
    int values = std::max(got, 0) / bytesPerValue;
    if (values <= 0)
        return FALSE;
    int low = 32767, high = -32768;
    for (int i = 0; i < values; i++) {
        int v = bytesPerValue == 1 ? (buffer[i] - 128) * 256
                                   : static_cast<short>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
        low = std::min(low, v);
        high = std::max(high, v);
    }
    *minimum = static_cast<short>(low);
    *maximum = static_cast<short>(high);
    return TRUE;
}

WAVEFORMATEX* MediaFile::GetPcmWaveFormatEx() {
    if (m_pSuggestedFormat)
        return m_pSuggestedFormat;
    // The file's own format when it is PCM with usable values.
    const WAVEFORMATEX* own = GetWaveFormat();
    if (!own || own->wFormatTag != WAVE_FORMAT_PCM || own->nChannels == 0 || own->wBitsPerSample == 0 ||
        own->nSamplesPerSec == 0)
        return nullptr;
    FreeBuffer();
    m_nFormatBufferSize = sizeof(WAVEFORMATEX);
    m_pFormatBuffer = new BYTE[m_nFormatBufferSize];
    std::memcpy(m_pFormatBuffer, own, 16);
    m_pSuggestedFormat = reinterpret_cast<WAVEFORMATEX*>(m_pFormatBuffer);
    m_pSuggestedFormat->cbSize = 0;
    return m_pSuggestedFormat;
}

void MediaFile::FreeBuffer() {
    delete[] m_pFormatBuffer;
    m_pFormatBuffer = nullptr;
    m_pSuggestedFormat = nullptr;
    m_nFormatBufferSize = 0;
}

int MediaFile::GetBytesPerSample() {
    const WAVEFORMATEX* format = GetWaveFormat();
    if (!format)
        return 0;
    // A sample frame larger than a block can be (16 bits) is in no real file.
    const int64_t bytes = static_cast<int64_t>(format->wBitsPerSample) * format->nChannels / 8;
    return bytes <= 0xFFFF ? static_cast<int>(bytes) : 0;
}

int MediaFile::ReadSamples(const WAVEFORMATEX* format, int bytes, void* buffer, LONGLONG time, BOOL) {
    const WAVEFORMATEX* own = GetWaveFormat();
    if (!format || !own || !buffer || bytes <= 0 || own->wFormatTag != WAVE_FORMAT_PCM ||
        format->wFormatTag != WAVE_FORMAT_PCM || own->nChannels != format->nChannels ||
        own->wBitsPerSample != format->wBitsPerSample || own->nSamplesPerSec != format->nSamplesPerSec ||
        format->nBlockAlign == 0)
        return 0;
    WaveFormat wave(static_cast<int>(own->nSamplesPerSec), own->wBitsPerSample, own->nChannels);
    LONGLONG first = wave.TimeToSamples(time);
    int count = bytes / format->nBlockAlign;
    if (first < 0 || first > INT_MAX || count <= 0)
        return 0;
    // The bytes of the samples, as every kind of sound file gives them (a wave file has no
    // sample-wise reading).
    const int block = format->nBlockAlign;
    if (first > INT_MAX / block)
        return 0;
    const int got = ReadSource(static_cast<int>(first) * block, buffer, count * block);
    return std::max(got, 0) / block;
}

// ---- kinds and the shared cache --------------------------------------------------------------

BOOL HasExtensionOfString(const CString& path, UINT stringId) {
    int dot = path.ReverseFind('.');
    int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    if (dot < 0 || dot < slash)
        return FALSE;
    CString extension = path.Mid(dot);
    CString wanted = LoadResString(stringId);
    extension.MakeLower();
    wanted.MakeLower();
    return !wanted.IsEmpty() && extension == wanted;
}

BOOL IsAviFileName(const CString& name) { return HasExtensionOfString(name, 50204); }

BOOL IsMpegFile(const CString& name) {
    int dot = name.ReverseFind('.');
    if (dot < 0)
        return FALSE;
    CString extension = name.Mid(dot);
    extension.MakeLower();
    return extension == ".mpg" || extension == ".mpv" || extension == ".m1v";
}

RefPtr<MediaFile> MediaFile::Create(const CString& name, UINT type, int index) {
    if (name.IsEmpty())
        return RefPtr<MediaFile>(new MediaFile(name, type, index));
    BOOL avi = IsAviFileName(name);
    if (avi) {
        RefPtr<MediaFile> file(new VfwFile(name, type, index));
        if (file->IsOpen())
            return file;
    }
    if (type == 1) {
        RefPtr<MediaFile> file(new WaveFile(name, 1, index));
        if (file->IsOpen())
            return file;
    }
    if (!avi) {
        RefPtr<MediaFile> file(new VfwFile(name, type, index));
        if (file->IsOpen())
            return file;
    }
    LogMessage("MediaFile: can't open %s\n", static_cast<const char*>(name));
    return RefPtr<MediaFile>(new MediaFile(name, type, index));
}

namespace {

RefPtr<MediaFile>& SharedSlot(UINT type) {
    static RefPtr<MediaFile> video, audio;
    return type == 0 ? video : audio;
}

}  // namespace

MediaFile* MediaFile::OpenShared(const CString& name, UINT type, int index) {
    if (name.IsEmpty() || !GetFileStatus(name))
        return nullptr;
    RefPtr<MediaFile>& slot = SharedSlot(type);
    if (!slot || slot->GetFileName() != name || slot->GetStreamIndex() != index)
        slot = Create(name, type == 0 ? 0 : type, index);
    if (!slot->Reopen()) {
        slot = nullptr;
        return nullptr;
    }
    return slot;
}

void MediaFile::CloseShared() {
    for (UINT type : {0u, 1u}) {
        RefPtr<MediaFile>& slot = SharedSlot(type);
        if (slot)
            slot->Close();
        slot = nullptr;
    }
}
