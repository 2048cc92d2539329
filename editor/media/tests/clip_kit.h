// Clips with chosen stream times for the media tests, on a 30 frames-a-second time line where 30
// frames are exactly one second of media time.
#pragma once
#include "content/GraphicAsset.h"
#include "model/Clip.h"
#include "model/ClipList.h"

namespace mediatest {

constexpr LONGLONG kSecond = 10000000;

inline void UseThirtyFrames() {
    Timecode::SetFramesPerSample(2);
    Timecode::SetVideoStandard(0);
}

// A clip at `start` seconds lasting `length` seconds whose first frame is `media` seconds into
// the file (all multiples of 1/30 s).
inline RefPtr<Clip> StreamClip(double start, double length, double media) {
    RefPtr<Clip> clip(new Clip());
    clip->SetStart(Timecode(static_cast<int>(start * 30 + 0.5)));
    clip->SetDuration(Timecode(static_cast<int>(length * 30 + 0.5)));
    clip->SetFlag(Clip::flagChanged, TRUE);
    clip->SetTrimStart(Timecode(static_cast<int>(media * 30 + 0.5)));
    clip->SetStreamTimes(0, 0);
    return clip;
}

// A graphic clip on the overlay track at `start` seconds lasting `length` seconds, whose asset
// has a 24-bit picture of the given size filled with grey `fill`.
inline RefPtr<Clip> GraphicClip(double start, double length, BYTE fill, int width = 160, int height = 120) {
    RefPtr<Dib> picture(new Dib(width, height, 24));
    picture->Set(RGB(fill, fill, fill));
    RefPtr<Asset> asset(GraphicAsset::GraphicAssetOfDib(picture));
    RefPtr<Clip> clip(new Clip(asset, Timecode(static_cast<int>(start * 30 + 0.5)), 1));
    clip->SetDuration(Timecode(static_cast<int>(length * 30 + 0.5)));
    clip->SetStreamTimes(0, 0);
    return clip;
}

inline RefPtr<ClipList> Clips(std::initializer_list<RefPtr<Clip>> clips) {
    RefPtr<ClipList> list(new ClipList());
    for (const RefPtr<Clip>& clip : clips)
        list->AddTail(clip);
    list->LinkClips();
    return list;
}

}  // namespace mediatest
