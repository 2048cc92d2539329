// What making a movie needs of the CD and MIDI side: whether the disc of a CD clip is in the drive,
// and a recorder that plays a CD or MIDI clip's sound into a wave file while the run waits. Until
// that side's renderer is part of the program, every disc counts as present and no recorder is
// made, so a clip that needs its sound rendered first keeps its old file name and plays without it.
#pragma once
#include <afx.h>

#include <functional>
#include <memory>

#include "model/Timecode.h"

class Clip;
struct tWAVEFORMATEX;

// TRUE when the clip's disc is in the drive; a wrong disc is reported to the user.
BOOL CheckCdDisc(Clip* clip);

class ClipSoundRecorder {
public:
    virtual ~ClipSoundRecorder() = default;
    // Starts recording the clip's sound from its trim start for its duration into the file.
    virtual BOOL Record(Clip* clip, const CString& file, const tWAVEFORMATEX* format) = 0;
    // TRUE while recording; a recording whose time is up stops here.
    virtual BOOL Poll() = 0;
    virtual Timecode GetPosition() = 0;
    virtual void Stop() = 0;
};

// A new recorder, or null when none can be made.
std::unique_ptr<ClipSoundRecorder> MakeClipSoundRecorder();
// Replaces what MakeClipSoundRecorder makes (null puts the program's own back).
void SetClipSoundRecorderMaker(std::function<std::unique_ptr<ClipSoundRecorder>()> maker);
// Replaces the disc check (null puts the program's own back).
void SetCdDiscCheck(std::function<BOOL(Clip*)> check);
