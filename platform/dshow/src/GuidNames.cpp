/*
 * Turns a GUID into readable text by searching a fixed table of media types, formats, time
 * formats, class and interface identifiers. Each entry pairs a GUID's address with its own
 * identifier as text, and the lookup walks the entries in order until one compares equal. The
 * results are string literals, so the caller frees nothing, and a GUID outside the table gives a
 * fallback text rather than null.
 */
#include "dshow/GuidNames.h"

#include <cstring>

#include "strmif.h"
#include "windows.h"

CGuidNameList GuidNames;

namespace {
struct Named {
    const GUID* guid;
    const char* name;
};
// The # operator makes the text from the identifier itself, so NAMED(IID_IPin) becomes {&IID_IPin,
// "IID_IPin"} and the two cannot drift apart.
#define NAMED(g) {&g, #g}
const Named kNames[] = {
    NAMED(MEDIATYPE_Video), NAMED(MEDIATYPE_Audio), NAMED(MEDIATYPE_Text), NAMED(MEDIATYPE_Midi),
    NAMED(MEDIATYPE_Stream), NAMED(MEDIATYPE_Interleaved),
    NAMED(MEDIASUBTYPE_RGB1), NAMED(MEDIASUBTYPE_RGB4), NAMED(MEDIASUBTYPE_RGB8), NAMED(MEDIASUBTYPE_RGB565),
    NAMED(MEDIASUBTYPE_RGB555), NAMED(MEDIASUBTYPE_RGB24), NAMED(MEDIASUBTYPE_RGB32), NAMED(MEDIASUBTYPE_Avi),
    NAMED(MEDIASUBTYPE_WAVE), NAMED(MEDIASUBTYPE_Midi), NAMED(MEDIASUBTYPE_PCM),
    NAMED(FORMAT_None), NAMED(FORMAT_VideoInfo), NAMED(FORMAT_WaveFormatEx),
    NAMED(TIME_FORMAT_FRAME), NAMED(TIME_FORMAT_BYTE), NAMED(TIME_FORMAT_SAMPLE), NAMED(TIME_FORMAT_FIELD),
    NAMED(TIME_FORMAT_MEDIA_TIME),
    NAMED(CLSID_FilterGraph), NAMED(CLSID_SystemClock), NAMED(CLSID_MemoryAllocator), NAMED(CLSID_VideoRenderer),
    NAMED(CLSID_AudioRender), NAMED(CLSID_SystemDeviceEnum), NAMED(CLSID_VideoInputDeviceCategory),
    NAMED(CLSID_VideoCompressorCategory), NAMED(CLSID_AudioCompressorCategory), NAMED(CLSID_AudioInputDeviceCategory),
    NAMED(IID_IPin), NAMED(IID_IBaseFilter), NAMED(IID_IMemInputPin), NAMED(IID_IMediaSeeking), NAMED(IID_IMediaPosition),
    NAMED(IID_IMediaControl), NAMED(IID_IMediaEvent), NAMED(IID_IMediaEventEx), NAMED(IID_IVideoWindow),
    NAMED(IID_IBasicAudio), NAMED(IID_IGraphBuilder), NAMED(IID_IFilterGraph), NAMED(IID_IReferenceClock),
    NAMED(IID_IMemAllocator), NAMED(IID_IMediaSample), NAMED(IID_IQualityControl),
};
#undef NAMED
}  // namespace

const char* CGuidNameList::operator[](const GUID& guid) const {
    if (IsEqualGUID(guid, GUID_NULL))
        return "GUID_NULL";
    for (const Named& n : kNames)
        if (IsEqualGUID(*n.guid, guid))
            return n.name;
    return "Unknown GUID Name";
}
