#include "audio/WaveAsset.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(WaveAsset, Asset, VERSIONABLE_SCHEMA | 1)

CString WaveAsset::GetTypeName(Clip*) { return LoadResString(50463); }

namespace {

Dib* SoundPicture(bool selected) {
    static Dib pictures[2];
    static bool loaded[2] = {};
    if (!loaded[selected]) {
        loaded[selected] = true;
        pictures[selected].LoadResource(selected ? "ALBUM_SNAPSHOT_WAVE_SELECTED" : "ALBUM_SNAPSHOT_WAVE");
    }
    return pictures[selected].GetBits() ? &pictures[selected] : NULL;
}

}  // namespace

Dib* WaveAsset::GetSelectedFrameDib() { return SoundPicture(true); }
Dib* WaveAsset::GetFrameDib() { return SoundPicture(false); }
