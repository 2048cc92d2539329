// Platform-side control of the media graph: the filter catalogue that Connect, Render and
// AddSourceFilter choose from, the devices of the system device enumerator, and what the renderers
// recorded for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combase.h"
#include "strmif.h"

namespace plat::dshow {

// ---- the filter catalogue ------------------------------------------------------------------------
enum class FilterRole {
    Converter,  // placed between two pins by Connect and Render
    Renderer,   // ends a chain in Render
    Source,     // made by AddSourceFilter for files with one of its extensions
};
struct CatalogueEntry {
    CLSID clsid;
    std::u16string name;
    FilterRole role;
    DWORD merit = 0x00600000;          // higher is tried first
    std::vector<std::string> extensions;  // sources: ".avi", ".wav" (lower case); empty: any file
};
// Adds a class (made through CoCreateInstance) to the catalogue; an entry of the same class replaces
// the earlier one. The video and audio renderers are in it from the start.
void RegisterFilter(const CatalogueEntry& entry);
void UnregisterFilter(REFCLSID clsid);
std::vector<CatalogueEntry> Catalogue();

// ---- devices ---------------------------------------------------------------------------------------
struct Device {
    GUID category;
    std::u16string friendlyName;
    CLSID clsid;  // bound through CoCreateInstance
    std::string module;  // a driver loaded before binding (its load registers the class); empty: none
};
// Beside the registered devices, the video input category lists the machine's video capture drivers
// (the subkeys of HKLM "System\CurrentControlSet\Control\MediaResources\MSVIDEO" with a
// "FriendlyName" and a "Driver" and no non-zero "Disabled"), each bound as CLSID_VfwCapture of its
// driver module; the audio input category lists the sound card's wave inputs, each bound as the
// audio capture filter (CLSID_AudioRecord), which records from the card's wave input.
void RegisterDevice(const Device& device);
void UnregisterDevice(REFGUID category, const std::u16string& friendlyName);

// ---- what the renderers did ----------------------------------------------------------------------
struct RenderedSample {
    REFERENCE_TIME start = 0, stop = 0;  // the sample's times
    bool hasTime = false;
    uint64_t hash = 0;                   // FNV-1a of the sample's data (after volume for audio)
    long length = 0;                     // bytes
    REFERENCE_TIME clockTime = 0;        // the reference clock when it was shown or played
    REFERENCE_TIME streamTime = 0;       // clockTime less the filter's start time
    bool paused = false;                 // shown as the paused frame (video), held (audio)
};
// The samples a renderer (video or audio) has shown or played since it was made or cleared; empty
// for other filters.
std::vector<RenderedSample> RenderedSamples(IBaseFilter* renderer);
void ClearRenderedSamples(IBaseFilter* renderer);
// The video renderer's window (nullptr before it has one).
HWND VideoRendererWindow(IBaseFilter* renderer);

// The hash a renderer records of a sample's bytes; compare with it, never with a stored value.
uint64_t HashBytes(const BYTE* data, size_t length);

}  // namespace plat::dshow
