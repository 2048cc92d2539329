// What a transition tells the box and the layout: the wipe, slide and fade codes of every type, the
// effects it loads into the box's effect engine for its clip, where it may be dropped, what the box
// can make on tape, and how long it may be at both frame rates.
#include <gtest/gtest.h>

#include <tuple>

#include "content_kit.h"
#include "KestorEffect.h"
#include "KestorEffectEngine.h"
#include "content/RectangleWipe.h"
#include "content/Transition.h"
#include "content/Wipe.h"
#include "shell/ResourceLibraries.h"
#include "shell/StringUtil.h"

using namespace model_kit;
using namespace content_kit;

namespace {

// An effect whose engine is looked at after each load.
class RecordingEffect : public KestorEffect {
public:
    explicit RecordingEffect(Kestor& box) : KestorEffect(box) {}
    // Duration, wipe, slide and fade of the loaded in- or out-effect.
    std::tuple<int, int, int, int> In() const { return Of(m_pEngine->InState()); }
    std::tuple<int, int, int, int> Out() const { return Of(m_pEngine->OutState()); }

private:
    static std::tuple<int, int, int, int> Of(const EffectState& s) {
        return {s.m_duration, s.m_wipe, s.m_slide, s.m_fade};
    }
};


class TransitionCodesTest : public ContentTest {};

TEST_F(TransitionCodesTest, EveryTypeHasItsBoxCodesAndItsReverse) {
    struct Row {
        int type, wipe, slide, fade, reverse;
    } rows[] = {
        {0, 20, 8, 6, 0},   {1, 20, 8, 2, 1},   {2, 20, 8, 5, 2},   {3, 18, 8, 6, 3},   {4, 20, 2, 6, 6},
        {5, 20, 0, 6, 7},   {6, 20, 3, 6, 4},   {7, 20, 1, 6, 5},   {8, 20, 4, 6, 11},  {9, 20, 5, 6, 10},
        {10, 20, 6, 6, 9},  {11, 20, 7, 6, 8},  {12, 20, 8, 6, 14}, {13, 20, 8, 6, 15}, {14, 20, 8, 6, 12},
        {15, 20, 8, 6, 13}, {16, 2, 8, 6, 18},  {17, 0, 8, 6, 19},  {18, 3, 8, 6, 16},  {19, 1, 8, 6, 17},
        {20, 4, 8, 6, 20},  {27, 11, 8, 6, 27}, {33, 17, 8, 6, 33}, {34, 20, 8, 6, 34}, {-5, 20, 8, 6, -5},
    };
    for (const Row& r : rows) {
        RefPtr<Transition> t(Transition::TransitionOfType(r.type, 0));
        EXPECT_EQ(t->GetWipeType(), r.wipe) << r.type;
        EXPECT_EQ(t->GetSlideType(), r.slide) << r.type;
        EXPECT_EQ(t->GetFadeType(), r.fade) << r.type;
        EXPECT_EQ(t->GetReverseType(), r.reverse) << r.type;
        EXPECT_EQ(t->IsAlphaWipe(), r.wipe == 18) << r.type;
        EXPECT_FALSE(t->IsPatternWipe()) << r.type;
    }
    // Reversing twice gives the type back, for every code.
    for (int type = -2; type <= 40; type++) {
        RefPtr<Transition> t(Transition::TransitionOfType(type, 0));
        RefPtr<Transition> back(Transition::TransitionOfType(t->GetReverseType(), 0));
        EXPECT_EQ(back->GetReverseType(), type);
    }
    RefPtr<Wipe> wipe(new Wipe(0, 0, 0));
    EXPECT_TRUE(wipe->IsPatternWipe());
    EXPECT_EQ(wipe->GetWipeType(), 18);
    RefPtr<RectangleWipe> box(new RectangleWipe(6324, 14, 0.375, 0.625, RECT{500, 500, 500, 500}, 0));
    EXPECT_EQ(box->GetWipeType(), 14);
    EXPECT_FALSE(box->IsAlphaWipe());
}

TEST_F(TransitionCodesTest, TheEffectsLoadedIntoTheBoxForAClip) {
    Kestor box(KR_PAL);
    typedef std::tuple<int, int, int, int> Effect;
    struct Case {
        const char* name;
        RefPtr<Transition> transition;
        int track;  // -1: no clip
        DWORD flags;
        Effect in, out;
    } cases[] = {
        {"dissolve", Transition::TransitionOfType(1, 0), 0, 0, {30, 20, 8, 0}, {30, 20, 8, 1}},
        {"fade on the main track", Transition::TransitionOfType(2, 0), 0, 0, {0, 20, 8, 3}, {30, 20, 8, 2}},
        {"fade on the overlay track", Transition::TransitionOfType(2, 0), 1, 0, {30, 20, 8, 0}, {30, 20, 8, 1}},
        {"slide", Transition::TransitionOfType(6, 0), 1, 0, {30, 20, 3, 6}, {30, 20, 3, 6}},
        {"edge wipe", Transition::TransitionOfType(17, 0), 1, 0, {30, 0, 8, 6}, {30, 0, 8, 6}},
        {"pattern wipe", new Wipe(0, 0, 0), 1, 0, {30, 18, 8, 6}, {30, 18, 8, 6}},
        {"reversed pattern wipe", new Wipe(0, 0, 0), 1, Clip::flagReversed, {30, 19, 8, 6}, {30, 19, 8, 6}},
        {"reversed box wipe", new RectangleWipe(0, 14, 0, 0, RECT{500, 500, 500, 500}, 0), 1, Clip::flagReversed,
         {30, 14, 8, 6}, {30, 14, 8, 6}},
        {"dissolve without a clip", Transition::TransitionOfType(1, 0), -1, 0, {0, 20, 8, 0}, {0, 20, 8, 1}},
        {"pattern wipe without a clip", new Wipe(0, 0, 0), -1, 0, {0, 20, 8, 0}, {0, 20, 8, 1}},
        {"fade without a clip", Transition::TransitionOfType(2, 0), -1, 0, {0, 20, 8, 3}, {0, 20, 8, 0}},
    };
    for (Case& c : cases) {
        RecordingEffect effect(box);
        RefPtr<Clip> clip;
        if (c.track >= 0) {
            clip = MakeClip(c.transition, c.track, 100, 30);
            clip->SetFlag(c.flags, TRUE);
        }
        EXPECT_EQ(c.transition->LoadInEffect(&effect, clip), 1) << c.name;
        EXPECT_EQ(c.transition->LoadOutEffect(&effect, clip), 1) << c.name;
        EXPECT_EQ(effect.In(), c.in) << c.name;
        EXPECT_EQ(effect.Out(), c.out) << c.name;
        // Without an effect object nothing is loaded, and the answer is the same.
        EXPECT_EQ(c.transition->LoadInEffect(NULL, clip), 1) << c.name;
    }
}

TEST_F(TransitionCodesTest, WhereATransitionMayBeDropped) {
    RefPtr<Transition> dissolve(Transition::TransitionOfType(1, 0));
    RefPtr<Transition> fade(Transition::TransitionOfType(2, 0));
    RefPtr<Transition> alpha(new Wipe(0, 0, 0));
    RefPtr<Transition> slide(Transition::TransitionOfType(4, 0));
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(0, 0, 100));
    list->AddTail(GraphicClip(0, 100, 100));
    list->AddTail(GraphicClip(1, 0, 100));
    list->LinkClips();
    Clip* first = list->GetAt(0);
    Clip* second = list->GetAt(1);
    Clip* overlay = list->GetAt(2);
    CString message;
    auto fits = [&](Transition* t, Clip* target, int position) {
        message.Empty();
        return t->CheckFits(target, position, &message) != FALSE;
    };
    // Without the make-tape constraints anything goes within the target.
    EXPECT_TRUE(fits(dissolve, overlay, 50));
    EXPECT_TRUE(fits(dissolve, second, 100));
    // A position at the target's end is on it; a frame later is not.
    EXPECT_TRUE(fits(slide, first, 100));
    EXPECT_FALSE(fits(slide, first, 101));
    EXPECT_EQ(message, LoadResString(50644));
    EXPECT_FALSE(fits(slide, second, 99));

    settings->SetMakeTapeConstraints(TRUE);
    EXPECT_FALSE(fits(dissolve, overlay, 50));
    EXPECT_EQ(message, LoadResString(50662));
    EXPECT_FALSE(fits(alpha, overlay, 50));
    EXPECT_EQ(message, LoadResString(50653));
    EXPECT_TRUE(fits(slide, overlay, 50));
    // Between two graphics on the main track, from either side of the cut: only the fade.
    EXPECT_FALSE(fits(dissolve, second, 100));
    EXPECT_EQ(message, LoadResString(50652));
    EXPECT_FALSE(fits(slide, first, 80));
    EXPECT_TRUE(fits(fade, second, 100));
    // At the start of the first clip there is no clip before it.
    EXPECT_TRUE(fits(slide, first, 0));
}

TEST_F(TransitionCodesTest, LengthsFollowTheFrameRateInForce) {
    RefPtr<Transition> slide(Transition::TransitionOfType(4, 0));
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(GraphicClip(1, 0, 100, true));
    list->AddTail(MakeClip(slide, 1, 90, 20));
    list->AddTail(GraphicClip(1, 100, 100));
    list->LinkClips();
    struct Case {
        int fps;
        BOOL constraints;
        int defaultLength, longest;
    } cases[] = {{25, FALSE, 250, 250}, {25, TRUE, 100, 50}, {30, FALSE, 300, 300}, {30, TRUE, 120, 60}};
    for (const Case& c : cases) {
        Timecode::SetFramesPerSecond(c.fps);
        settings->SetMakeTapeConstraints(c.constraints);
        EXPECT_EQ(Transition::DefaultDuration(), c.defaultLength) << c.fps << " " << c.constraints;
        EXPECT_EQ(slide->GetMaxDuration(list->GetAt(1)), c.longest) << c.fps << " " << c.constraints;
    }
    // The same transition alone on its track keeps the general limit.
    RefPtr<ClipList> alone(new ClipList);
    alone->AddTail(MakeClip(slide, 1, 90, 20));
    alone->LinkClips();
    EXPECT_EQ(slide->GetMaxDuration(alone->GetAt(0)), 120);
}

}  // namespace
