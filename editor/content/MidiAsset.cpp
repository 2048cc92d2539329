/*
 * Measures a MIDI file once, when the asset is made from its name alone, and supplies its texts
 * and pictures for the editor.
 */
#include "content/MidiAsset.h"

#include "content/MciDevice.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "shell/SkinBitmaps.h"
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
    // Adding 0.5 before the cut to int rounds to the nearest frame: at 25 frames per second 10.03
    // seconds give 250.75, then 251.25, so 251 frames. Seconds stays 0 when the device did not
    // open.
    SetDuration(Timecode(int(Timecode::GetFramesPerSecond() * seconds + 0.5)));
    device.Close();
}

CString MidiAsset::GetTypeName(Clip*) { return LoadResString(50464); }

CString MidiAsset::GetInfoText(Clip*) {
    CString text;
    text.Format(LoadResString(50456), (const char*)GetDuration().FormatCompact());
    return text;
}

Dib* MidiAsset::GetSelectedFrameDib() { return SkinBitmap("ALBUM_SNAPSHOT_MIDI_SELECTED"); }
Dib* MidiAsset::GetFrameDib() { return SkinBitmap("ALBUM_SNAPSHOT_MIDI"); }

BOOL IsMidiExtension(const CString& extension) {
    CString upper = extension;
    upper.MakeUpper();
    return upper == ".MID" || upper == ".RMI";
}
