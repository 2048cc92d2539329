// Movies of many clips for the layout and edit benchmarks.
#pragma once
#include "audio/WaveAsset.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "content/Transition.h"
#include "model/ClipList.h"

namespace bench_clips {

inline RefPtr<Clip> Place(Asset* asset, int track, int start, int duration, bool freeStanding) {
    RefPtr<Clip> clip(new Clip(asset, start, track));
    clip->SetDuration(duration);
    clip->SetFreeStanding(freeStanding);
    return clip;
}

// What the movies are made of: four tapes, a dissolve, a title, a sound and a song.
struct Assets {
    RefPtr<SourceTape> tapes[4] = {SourceTape::SourceTapeNamed("C:\\v\\a.avi", 0),
                                   SourceTape::SourceTapeNamed("C:\\v\\b.avi", 0),
                                   SourceTape::SourceTapeNamed("C:\\v\\c.avi", 0),
                                   SourceTape::SourceTapeNamed("C:\\v\\d.avi", 0)};
    RefPtr<Asset> transition{Transition::TransitionOfType(Transition::typeDissolve, 0)};
    RefPtr<Asset> graphic{GraphicAsset::GraphicAssetNamed("C:\\pics\\title.bmp")};
    RefPtr<Asset> wave{new WaveAsset("C:\\sound\\fx.wav", 0, 600)};
    RefPtr<Asset> midi{new MidiAsset("C:\\sound\\song.mid", 0, 3000)};

    // Half the clips on the main track, every fourth gap a transition; the number placed.
    int FillMainTrack(ClipList& list, int clips) const {
        int main = clips / 2, n = 0;
        for (int i = 0; n < main; i++) {
            list.AddTail(Place(Scene::SceneOfTape(tapes[i & 3], i * 10, 400), 0, 0,
                               60 + (i * 37) % 200, false));
            n++;
            if (i % 4 == 3 && n < main) {
                list.AddTail(Place(transition, 0, 0, 15, false));
                n++;
            }
        }
        return n;
    }

    // A movie of that many clips: the main track as above, the rest over the other four tracks
    // in turn (a title, a sound on the second track, a sound, a song) with the times fixed; the
    // second track's sounds go to `secondTrack`.
    void FillMovie(ClipList& list, int clips, int secondTrack = 2) const {
        int n = FillMainTrack(list, clips);
        for (int i = 0; n < clips; i++, n++) {
            int track = 1 + i % 4;
            if (track == 2)
                track = secondTrack;
            Asset* asset = track == 1 ? graphic.Get() : track == 4 ? midi.Get() : wave.Get();
            list.AddTail(Place(asset, track, i * 40, 30, true));
        }
        list.FixTimes(NULL, 1, 0, 0);
    }
};

}  // namespace bench_clips
