// The library's housekeeping: its two registry functions and the box settings it keeps in the
// shared "Kavlo Mixer" key, the trace function, and two small text helpers.
#pragma once
#include "afx.h"
#include "windows.h"

// Creates the key when needed and writes a REG_DWORD; 1 when key and value were written.
int RegWriteDword(HKEY root, const char* subkey, const char* name, DWORD value);
// The REG_DWORD value; a value that is missing or does not read as 4 bytes is written as 0 and
// reads 0.
DWORD RegReadDword(HKEY root, const char* subkey, const char* name);

// The same on the shared box key (MixerKey).
int WriteMixerSetting(const char* name, DWORD value);
DWORD ReadMixerSetting(const char* name);

// "hh:mm:ss:ff" of a frame count; without keepLeading the leading '0' and ':' characters go, but
// never the last character.
void FormatFrameTime(CString& target, int frames, int keepLeading, int fps);

// Stores the string into the archive or loads it, by the archive's direction.
void SerializeString(CString& text, CArchive& ar);

// The library's trace lines document its events; the shipped library shows them nowhere.
void KestorTrace(const char* format, ...);
