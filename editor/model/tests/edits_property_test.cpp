// Random edits on random clip lists: after each, the recorded undo lists with RestoreClips and a
// layout pass give back exactly the list as it was.
#include <cstdint>
#include <sstream>

#include "cliplist_kit.h"

using namespace model_kit;

namespace {

// A small fixed generator, so every run and every platform sees the same sequences.
class Random {
public:
    // The shifts in Next turn zero into zero, so a zero state would give nothing but zeros. The +
    // 1 gives seed 0 a state of 1, and the seeds 1 to 60 used below do not reach zero either.
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // A count of zero or less gives 0 without drawing a number, so the sequence does not advance.
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
    // Both ends are included: Range(-15, 15) is -15 + Below(31), so 15 can come up.
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t m_state;
};

class EditsProperty : public ModelTest {
protected:
    EditsProperty() : ModelTest(false) {}
    // Scenes and transitions go in with start 0 and get their places from the caller's FixTimes,
    // so the list is not ready to edit or compare before that call. Overlays and sounds bring
    // starts of their own.
    RefPtr<ClipList> RandomList(Random& rnd) {
        RefPtr<ClipList> list(new ClipList);
        int scenes = rnd.Range(2, 7);
        for (int i = 0; i < scenes; i++) {
            RefPtr<SourceTape> tape = m_tapes[rnd.Below(3)];
            int length = rnd.Range(20, 120);
            RefPtr<Clip> clip = MakeClip(SceneAsset(tape, rnd.Range(0, 50), length + rnd.Range(0, 200)), 0, 0,
                                         length);
            // Beginning up to 20 frames into the source leaves something in front for a negative
            // TrimStart to take back; a draw of 0 covers the clip with nothing there.
            clip->SetTrimStart(clip->GetSourceStart() + rnd.Range(0, 20));
            list->AddTail(clip);
            // The last scene gets no transition after it, so a transition stands between two
            // scenes.
            if (i + 1 < scenes && rnd.Chance(35))
                list->AddTail(TransitionClip(rnd.Chance(30) ? Transition::typeFade : Transition::typeDissolve, 0, 0,
                                             rnd.Range(5, 40)));
        }
        int overlays = rnd.Below(4);
        int at = 0;
        for (int i = 0; i < overlays; i++) {
            // A step may be shorter than the clip before it: after a clip at 50 with 80 frames, a
            // step of 10 puts the next one at 60, inside it. The layout has to sort that out.
            at += rnd.Range(0, 120);
            list->AddTail(GraphicClip(1, at, rnd.Range(10, 80), rnd.Chance(70)));
        }
        int sounds = rnd.Below(3);
        at = 0;
        for (int i = 0; i < sounds; i++) {
            at += rnd.Range(0, 150);
            RefPtr<Asset> wave(new WaveAsset("C:\\sound\\fx.wav", 0, 400));
            list->AddTail(MakeClip(wave, 3, at, rnd.Range(20, 100), true));
        }
        return list;
    }

    // The clips of a random track, or null.
    Clip* RandomClip(Random& rnd, ClipList& list, bool transitions) {
        std::vector<Clip*> found;
        for (POSITION pos = list.GetClips().GetHeadPosition(); pos;) {
            Clip* clip = list.GetClips().GetNext(pos);
            // Comparing the two truth values picks the transitions when the flag is true and the
            // other clips when it is false.
            if ((clip->GetAssetType() == Asset::typeTransition) == transitions)
                found.push_back(clip);
        }
        return found.empty() ? NULL : found[rnd.Below(static_cast<int>(found.size()))];
    }

    // One random edit; false when the list offered nothing to do it on.
    bool RandomEdit(Random& rnd, ClipList& list, ClipList* r1, ClipList* r2, std::string& what) {
        std::ostringstream out;
        // InsertClips has two of the seven numbers, so it comes up twice as often as a split or a
        // delete.
        int kind = rnd.Below(7);
        bool done = true;
        switch (kind) {
        case 0:
        case 1: {
            Clip* c = RandomClip(rnd, list, false);
            if (!c)
                return false;
            // A positive amount lengthens a clip at its end but shortens it at its start. Zero can
            // be drawn too and still counts as an edit that has to undo.
            int amount = rnd.Range(-15, 15);
            out << (kind ? "TrimEnd " : "TrimStart ") << c->GetTrack() << " " << amount;
            if (kind)
                list.TrimEnd(c->GetEnd(), amount, c->GetTrack(), r1, r2);
            else
                list.TrimStart(c->GetStart(), amount, c->GetTrack(), r1, r2);
            break;
        }
        case 2: {
            Clip* c = RandomClip(rnd, list, true);
            if (!c)
                return false;
            int amount = rnd.Range(-10, 10);
            out << "DoTransitionDuration " << amount;
            list.DoTransitionDuration(c->GetStart(), amount, c->GetTrack(), r1, r2);
            break;
        }
        case 3: {
            Clip* c = RandomClip(rnd, list, false);
            if (!c || c->GetDuration() < 4)
                return false;
            // The cut falls strictly inside the clip, so both parts keep at least one frame: 4
            // frames allow offsets 1 to 3.
            Timecode x = c->GetStart() + rnd.Range(1, c->GetDuration() - 1);
            out << "SplitClip " << c->GetTrack() << " at " << x.GetValue();
            list.SplitClip(c->GetStart(), x, c->GetTrack(), r1, r2);
            break;
        }
        case 4: {
            // Selection is redrawn for the whole list, so a delete may find nothing selected, or
            // neighbouring clips selected together.
            for (POSITION pos = list.GetClips().GetHeadPosition(); pos;)
                list.GetClips().GetNext(pos)->SetSelected(rnd.Chance(25));
            out << "DeleteSelected";
            list.DeleteSelected(r1, r2);
            break;
        }
        case 5:
        case 6: {
            RefPtr<ClipList> clips(new ClipList);
            int n = rnd.Range(1, 3);
            for (int i = 0; i < n; i++) {
                if (rnd.Chance(60)) {
                    RefPtr<Clip> scene = MakeClip(SceneAsset(m_tapes[rnd.Below(3)], 0, 300), 0, 0, rnd.Range(10, 90));
                    scene->SetSelected(TRUE);
                    clips->InsertSorted(scene);
                } else {
                    // The start is an offset from the insertion time, not a place in the target
                    // list: 10 inserted at 100 means 110 before the layout.
                    RefPtr<Clip> graphic = GraphicClip(1, rnd.Range(0, 60), rnd.Range(10, 50));
                    graphic->SetSelected(TRUE);
                    clips->InsertSorted(graphic);
                }
            }
            for (POSITION pos = list.GetClips().GetHeadPosition(); pos;)
                list.GetClips().GetNext(pos)->SetSelected(rnd.Chance(15));
            // Times up to 20 frames past the end are drawn as well, to cover inserting behind the
            // last clip.
            Timecode t = rnd.Range(0, static_cast<int>(list.GetLength()) + 20);
            bool replace = rnd.Chance(40), sameStart = rnd.Chance(20);
            out << "InsertClips " << n << " at " << t.GetValue() << (replace ? " replacing" : "");
            list.InsertClips(*clips, t, replace, sameStart, r1, r2);
            break;
        }
        }
        what = out.str();
        return done;
    }

    // The draws of Below(3) above index this array, so its size and those calls have to change
    // together.
    RefPtr<SourceTape> m_tapes[3] = {Tape("C:\\video\\one.avi"), Tape("C:\\video\\two.avi"),
                                     Tape("C:\\video\\three.avi")};
};

TEST_F(EditsProperty, UndoListsGiveBackThePreviousList) {
    int edits = 0;
    for (uint32_t seed = 1; seed <= 60; seed++) {
        // A fresh generator for each seed lets a failure be repeated from the seed in its message,
        // without running the seeds before it.
        Random rnd(seed);
        RefPtr<ClipList> list = RandomList(rnd);
        list->FixTimes(NULL, 1, 0, 0);
        for (int step = 0; step < 12; step++) {
            // Every command leaves a laid-out list behind.
            list->FixTimes(NULL, 1, 0, 0);
            auto expected = State(*list);
            RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
            std::string what;
            if (!RandomEdit(rnd, *list, r1, r2, what))
                continue;
            edits++;
            // Undo works on a copy, so the edited list carries on to the next step.
            RefPtr<ClipList> undone(new ClipList);
            undone->CopyFrom(*list, FALSE, FALSE);
            // The copy's clips are clones: keep the assets the same objects for the comparison.
            undone->RestoreClips(*r2);
            undone->RestoreClips(*r1);
            undone->FixTimes(NULL, 1, 0, 0);
            ASSERT_EQ(State(*undone), expected) << "seed " << seed << " step " << step << ": " << what;
        }
    }
    // 60 seeds of 12 steps make 720 tries. The bound shows that skipped steps did not hollow out
    // the test.
    EXPECT_GT(edits, 500);
}

}  // namespace
