#include "content/MidiAsset.h"

#include "content/MciDevice.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(MidiAsset, Asset, VERSIONABLE_SCHEMA | 1)

MidiAsset::MidiAsset(const CString& name) : Asset(name, 0, 0) { Initialize(); }

void MidiAsset::Initialize() {
    MciDevice device(GetFileName());
    double seconds = 0.0;
    if (device.Open())
        seconds = device.GetLengthSeconds();
    else
        LogMessage("MidiAsset::Initialize: can't open %s\n", (const char*)GetFileName());
    SetDuration(Timecode(int(Timecode::GetFramesPerSecond() * seconds + 0.5)));
    device.Close();
}

CString MidiAsset::GetTypeName(Clip*) { return LoadResString(50464); }

CString MidiAsset::GetInfoText(Clip*) {
    CString text;
    text.Format(LoadResString(50456), (const char*)GetDuration().FormatCompact());
    return text;
}

namespace {

// The album's pictures of a MIDI clip, loaded once and again whenever the skin library that holds
// them was let go.
Dib* MidiPicture(bool selected) {
    static Dib pictures[2];
    static bool loaded[2] = {};
    static unsigned loadedUnder = ResourceLibraries::GetUnloadCount();
    if (unsigned now = ResourceLibraries::GetUnloadCount(); now != loadedUnder) {
        for (int i = 0; i < 2; ++i) {
            pictures[i].Free();
            loaded[i] = false;
        }
        loadedUnder = now;
    }
    if (!loaded[selected] || !pictures[selected].GetBits()) {
        loaded[selected] = true;
        pictures[selected].LoadResource(selected ? "ALBUM_SNAPSHOT_MIDI_SELECTED" : "ALBUM_SNAPSHOT_MIDI");
    }
    return pictures[selected].GetBits() ? &pictures[selected] : NULL;
}

}  // namespace

Dib* MidiAsset::GetSelectedFrameDib() { return MidiPicture(true); }
Dib* MidiAsset::GetFrameDib() { return MidiPicture(false); }

BOOL IsMidiExtension(const CString& extension) {
    CString upper = extension;
    upper.MakeUpper();
    return upper == ".MID" || upper == ".RMI";
}
