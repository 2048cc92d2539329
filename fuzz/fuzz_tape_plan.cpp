// The tape run's segment planning over clip lists read from movie bytes: the list laid out for
// making as the make-tape panel does, then the walk over its segments (the primary clip, the
// transitions around it, the overlay and its transitions). Hostile times, overlaps, transitions
// at both ends and empty tracks must neither crash nor make a walk that does not move forward.
// The counter data of the tapes the scenes name is mapped the way positioning maps it.
#include <cstddef>
#include <cstdint>

#include <afx.h>

#include "fuzz_kit.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "model/RefObject.h"
#include "output/ClipMaker.h"
#include "output/TapeMaker.h"
#include "output/TapeSync.h"
#include "shell/ZandorApp.h"

namespace {

ZandorApp* g_app = NULL;

void MakeRoot() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        g_app = new ZandorApp;
        return true;
    }();
    (void)made;
}

// The planning half of a run: no decks, no box, no worker.
class Planner : public TapeMaker {
public:
    Planner() : TapeMaker(NULL, NULL) {}
    void Step(const CString&) override {}
    void Walk(ClipList* made) {
        m_madeList = made;
        m_start = 0;
        m_end = made->GetLength();
        SetSegmentStart(m_start);
        long long steps = 0;
        while (GetSegmentStart() < m_end) {
            m_segmentEnd.store(m_end.GetValue());
            if (!LoadNextSegment())
                break;
            Clip* primary = GetPrimary()->GetClip();
            // The makers serve the clips next to the primary clip and the overlay.
            if (GetPrimaryIn() && GetPrimaryIn()->GetClip() != primary->GetPrev())
                __builtin_trap();
            if (GetPrimaryOut() && GetPrimaryOut()->GetClip() != primary->GetNext())
                __builtin_trap();
            if ((GetOverlayIn() || GetOverlayOut()) && !GetOverlay())
                __builtin_trap();
            const Timecode before = GetSegmentStart();
            SetSegmentStart(NextSegmentStart());
            if (GetSegmentStart() <= before || ++steps > 100000)
                __builtin_trap();
        }
        m_madeList = NULL;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MakeRoot();
    const char* path = "C:\\fuzz.zdr";
    if (!fuzz_kit::WriteInput(path, data, size))
        return 0;
    {
        Movie movie;
        movie.m_bAutoDelete = FALSE;
        if (movie.OpenFromFile(path) && movie.GetClipList()->GetCount() <= 2000) {
            RefPtr<ClipList> made(new ClipList);
            made->CopyFrom(*movie.GetClipList(), FALSE, FALSE);
            made->FixTimes(NULL, 1, 0, 1);
            Planner planner;
            planner.Walk(made);
            // Counter data of the scenes' tapes, as positioning maps a tape position.
            for (int i = 0; i < made->GetCount() && i < 64; i++) {
                Clip* clip = made->GetAt(i);
                Scene* scene = clip->GetScene();
                SourceTape* tape = scene ? scene->GetSourceTape() : NULL;
                if (!tape)
                    continue;
                const Timecode position = clip->GetTapePosition();
                if (TapeSync* sync = tape->CreateTapeSync()) {
                    const int index = sync->TapeDataToPos(position);
                    sync->SampleToPosition(index);
                    sync->PositionToSample(position);
                    sync->FindPOI(index, FALSE);
                }
            }
        }
    }
    RefObject::DeleteOrphans();
    return 0;
}
