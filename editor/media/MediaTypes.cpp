/*
 * Fills, checks and describes media type records. The setters change the caller's record in place
 * and replace its format block through two helpers, which keep the pointer, the size and the
 * format GUID in step. The readers return a pointer into that block only after checking its GUID
 * and size, and the buffer size and the description are built on them. The two functions that
 * start from a file take a first frame or a wave format from it and hand that to the setters.
 */
#include "media/MediaTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "content/MediaFile.h"
#include "dshow/CMediaType.h"
#include "dshow/GuidNames.h"
#include "mmsystem.h"
#include "objbase.h"
#include "media/WaveFormat.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "uuids.h"
#include "vfwmsgs.h"

// The answer is 1 for a failure and 0 for success, and success codes such as S_FALSE count as
// success. With shouldThrow a failure leaves by the exception instead, after it has been logged.
int CheckHResult(HRESULT result, const char* text, BOOL shouldThrow) {
    if (result >= 0)
        return 0;
    char errorText[100] = {};
    AMGetErrorTextA(result, errorText, sizeof errorText);
    errorText[sizeof errorText - 1] = '\0';
    LogMessage("FAILED %08x: %s\n", static_cast<unsigned>(result), text ? text : "");
    LogMessage("  %s\n", errorText);
    if (shouldThrow)
        throw ComException(errorText, text ? text : "");
    return 1;
}

namespace {

// The old block is freed, so a record passed to a setter must be initialised first: pbFormat has
// to be null or memory from CoTaskMemAlloc.
void ClearFormat(AM_MEDIA_TYPE* type) {
    if (type->pbFormat)
        CoTaskMemFree(type->pbFormat);
    type->pbFormat = nullptr;
    type->cbFormat = 0;
    type->formattype = FORMAT_None;
}

// Size and GUID are set only once the memory is there, so a failed allocation leaves a consistent
// record without a format. The block is zeroed because callers fill only part of it.
BYTE* NewFormat(AM_MEDIA_TYPE* type, ULONG size, const GUID& formatType) {
    ClearFormat(type);
    type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!type->pbFormat)
        return nullptr;
    std::memset(type->pbFormat, 0, size);
    type->cbFormat = size;
    type->formattype = formatType;
    return type->pbFormat;
}

}  // namespace

// Without a picture the record still says video, but has no subtype and no format.
void SetVideoMediaType(AM_MEDIA_TYPE* type, const Dib* dib) {
    type->majortype = MEDIATYPE_Video;
    type->subtype = GUID_NULL;
    if (!dib || dib->IsEmpty()) {
        ClearFormat(type);
        return;
    }
    auto* info = reinterpret_cast<VIDEOINFO*>(NewFormat(type, sizeof(VIDEOINFO), FORMAT_VideoInfo));
    if (!info)
        return;
    // The header and colour table; a table longer than the record holds is cut at its end.
    size_t infoSize = std::min<size_t>(static_cast<size_t>(std::max(dib->InfoSize(), 0)),
                                       sizeof(VIDEOINFO) - offsetof(VIDEOINFO, bmiHeader));
    // A negative InfoSize was raised to 0 before its cast, which would otherwise have made it a
    // huge length. The subtype below is worked out from the header copied here.
    std::memcpy(&info->bmiHeader, dib->GetInfo(), infoSize);
    type->subtype = GetBitmapSubtype(&info->bmiHeader);
    type->lSampleSize = dib->ImageSize();
    type->bFixedSizeSamples = TRUE;
    type->bTemporalCompression = FALSE;
}

void SetAudioMediaType(AM_MEDIA_TYPE* type, int rate, int bits, int channels) {
    type->majortype = MEDIATYPE_Audio;
    type->subtype = GUID_NULL;
    BYTE* block = NewFormat(type, sizeof(WaveFormat), FORMAT_WaveFormatEx);
    if (!block)
        return;
    WaveFormat format(rate, bits, channels);
    std::memcpy(block, &format, sizeof format);
}

void SetMidiMediaType(AM_MEDIA_TYPE* type) {
    type->majortype = MEDIATYPE_Midi;
    type->subtype = GUID_NULL;
    ClearFormat(type);
}

// The pointer leads into the record's own block and is good only until that block is replaced or
// freed. A VIDEOINFO block passes too, since it begins with the same fields.
BITMAPINFOHEADER* GetVideoInfoHeader(const AM_MEDIA_TYPE* type) {
    if (!type || !IsEqualGUID(type->formattype, FORMAT_VideoInfo) || !type->pbFormat ||
        type->cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return &reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
}

WAVEFORMATEX* GetWaveFormatEx(const AM_MEDIA_TYPE* type) {
    // A plain 16-byte PCM record has no extra-size field; anything shorter is refused.
    if (!type || !IsEqualGUID(type->formattype, FORMAT_WaveFormatEx) || !type->pbFormat ||
        type->cbFormat < sizeof(WaveFormat))
        return nullptr;
    return reinterpret_cast<WAVEFORMATEX*>(type->pbFormat);
}

// Audio gets room for one second: 4 bytes per block at 44100 blocks a second make 176400. Other
// types, and video or audio without a usable format, get 10000. The type must not be null.
long GetMediaBufferSize(const AM_MEDIA_TYPE* type) {
    if (IsEqualGUID(type->majortype, MEDIATYPE_Video) && GetVideoInfoHeader(type))
        return static_cast<long>(type->lSampleSize);
    if (IsEqualGUID(type->majortype, MEDIATYPE_Audio)) {
        if (const WAVEFORMATEX* wave = GetWaveFormatEx(type))
            return static_cast<long>(wave->nBlockAlign) * static_cast<long>(wave->nSamplesPerSec);
    }
    return 10000;
}

// Gives texts such as "Video 160-120-24" or "Audio 44100-2". A video or audio type whose format
// block fails the check falls through to the GUID names, like any other type.
std::string DescribeMediaType(const AM_MEDIA_TYPE* type) {
    char text[200];
    if (IsEqualGUID(type->majortype, MEDIATYPE_Video)) {
        if (const BITMAPINFOHEADER* header = GetVideoInfoHeader(type)) {
            // A negative height marks a picture stored top-down; only its size is shown.
            long height = header->biHeight < 0 ? -static_cast<long>(header->biHeight) : header->biHeight;
            std::snprintf(text, sizeof text, "Video %d-%ld-%d", static_cast<int>(header->biWidth), height,
                          static_cast<int>(header->biBitCount));
            std::string result = text;
            if (header->biBitCount == 24 && !IsEqualGUID(type->subtype, MEDIASUBTYPE_RGB24)) {
                result += " :-< ";
                result += GuidNames[type->subtype];
            }
            return result;
        }
    }
    if (IsEqualGUID(type->majortype, MEDIATYPE_Audio)) {
        if (const WAVEFORMATEX* wave = GetWaveFormatEx(type)) {
            std::snprintf(text, sizeof text, "Audio %d-%d", static_cast<int>(wave->nSamplesPerSec),
                          static_cast<int>(wave->nChannels));
            return text;
        }
    }
    std::string result = GuidNames[type->majortype];
    if (!IsEqualGUID(type->subtype, GUID_NULL)) {
        result += " / ";
        result += GuidNames[type->subtype];
    }
    if (!IsEqualGUID(type->formattype, GUID_NULL) && !IsEqualGUID(type->formattype, FORMAT_None)) {
        result += " / ";
        result += GuidNames[type->formattype];
    }
    return result;
}

int SetVideoMediaTypeFromFile(AM_MEDIA_TYPE* type, const char* name) {
    MediaFile* file = MediaFile::OpenShared(name, 0, 0);
    if (!file)
        return 0;
    RefPtr<Dib> sample = file->GetRawFrame(0);
    if (!sample || sample->IsEmpty())
        return 0;
    SetVideoMediaType(type, sample);
    // The setter returns nothing, so a failed allocation shows only as a missing block.
    auto* info = reinterpret_cast<VIDEOINFO*>(type->pbFormat);
    if (!info || type->cbFormat < sizeof(VIDEOINFO))
        return 0;
    SetRectEmpty(&info->rcSource);
    SetRectEmpty(&info->rcTarget);
    info->dwBitRate = 1000;
    info->dwBitErrorRate = 0;
    // A nominal 0.1 seconds per frame in units of 100 ns, not the file's own rate.
    info->AvgTimePerFrame = 1000000;
    info->bmiHeader.biSizeImage = 0;
    info->bmiHeader.biClrUsed = 0;
    info->bmiHeader.biClrImportant = 0;
    // The sign has to go before the cast to ULONG, where a negative height would become huge. With
    // 160 by -120 the sample size is 160 * 120 * 3 = 57600, replacing the one taken from the
    // picture.
    LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    type->lSampleSize = static_cast<ULONG>(info->bmiHeader.biWidth) * static_cast<ULONG>(height) * 3;
    return 1;
}

int SetAudioMediaTypeFromFile(AM_MEDIA_TYPE* type, const char* name) {
    // Held until the return, so that the shared file stays locked while the format obtained from
    // it is still being read.
    std::lock_guard<std::recursive_mutex> sharing(MediaFile::SharingLock());
    MediaFile* file = MediaFile::OpenShared(name, 1, 0);
    if (!file)
        return 0;
    const WAVEFORMATEX* format = file->GetPcmWaveFormatEx();
    if (!format)
        return 0;
    SetAudioMediaType(type, static_cast<int>(format->nSamplesPerSec), format->wBitsPerSample, format->nChannels);
    return 1;
}
