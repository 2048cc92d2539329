// The codec's two values in the key it shares with the editor and the hardware library. The codec
// only reads them; the editor's settings write them.
#pragma once
#include "windows.h"

// A DWORD value of the shared box key (MixerKey), opened with full access and made when missing
// (for reading only when access is refused); 0 when the key or the value can't be read.
DWORD ReadMixerValue(LPCSTR name);

// "Timecode": non-zero burns the timecode into decoded pictures.
BOOL ReadTimecodeSetting();
