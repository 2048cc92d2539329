// The check of platform-call results and the media-type records of the program's streams: RGB
// video from a bitmap, PCM audio and MIDI.
#pragma once
#include <windows.h>

#include <string>

#include "amvideo.h"
#include "mmsystem.h"
#include "strmif.h"

#include "model/Dib.h"

// A failed platform call, raised where the caller asked for it. Thrown by value.
class ComException {
public:
    ComException(std::string errorText, std::string callText)
        : m_errorText(std::move(errorText)), m_callText(std::move(callText)) {}
    std::string m_errorText;  // the platform's text for the result
    std::string m_callText;   // the text the caller gave
};

// 0 for a success (result >= 0). A failure is traced ("FAILED %08x: %s" with the caller's text,
// then the platform's text) and answers 1, or is raised as a ComException when shouldThrow is set.
int CheckHResult(HRESULT result, const char* text, BOOL shouldThrow);

// The video type of a bitmap; null gives a video type without format.
void SetVideoMediaType(AM_MEDIA_TYPE* type, const Dib* dib);
void SetAudioMediaType(AM_MEDIA_TYPE* type, int rate, int bits, int channels);
void SetMidiMediaType(AM_MEDIA_TYPE* type);
// A short text for traces.
std::string DescribeMediaType(const AM_MEDIA_TYPE* type);
// The video type of the first raw picture of a file; 0 when the file or the picture is missing.
int SetVideoMediaTypeFromFile(AM_MEDIA_TYPE* type, const char* name);
// The PCM audio type of a file's sound; 0 when the file or its sound is missing.
int SetAudioMediaTypeFromFile(AM_MEDIA_TYPE* type, const char* name);

// The bitmap header inside a video type whose block is a whole video-info header, else null.
BITMAPINFOHEADER* GetVideoInfoHeader(const AM_MEDIA_TYPE* type);
// The wave format of an audio type whose block holds a whole one, else null.
WAVEFORMATEX* GetWaveFormatEx(const AM_MEDIA_TYPE* type);
// Bytes for one buffer: a video sample, one second of audio, else 10000.
long GetMediaBufferSize(const AM_MEDIA_TYPE* type);
