// The transition's cached picture: made once per size and aspect, made again when either changes,
// never shared with a copy.
#include <gtest/gtest.h>

#include "content/Transition.h"
#include "content/TransitionAlbum.h"
#include "model/Dib.h"

namespace {

// A transition whose picture is a fresh 8-bit pattern of the asked size (or none), counted.
class PatternTransition : public Transition {
public:
    RefPtr<Dib> GetPicture(int width, int height, double) override {
        ++made;
        if (none)
            return RefPtr<Dib>();
        return RefPtr<Dib>(new Dib(width, topDown ? -height : height, 8));
    }
    int made = 0;
    bool none = false;
    bool topDown = false;
};

TEST(TransitionPicture, IsMadeOncePerSizeAndAspect) {
    RefPtr<PatternTransition> t(new PatternTransition);
    RefPtr<Dib> first = t->GetCachedPicture(320, 240, 1.0);
    EXPECT_EQ(t->GetCachedPicture(320, 240, 1.0).Get(), first.Get());
    EXPECT_EQ(t->made, 1);
    struct Step {
        int width, height;
        double aspect;
        int made;  // pictures made so far
    } steps[] = {
        {320, 240, 1.5, 2},                      // only the aspect changed
        {160, 240, 1.5, 3}, {160, 120, 1.5, 4},  // the width, then the height
        {160, 120, 1.5, 4},
    };
    for (const Step& s : steps) {
        RefPtr<Dib> picture = t->GetCachedPicture(s.width, s.height, s.aspect);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Width(), s.width);
        EXPECT_EQ(picture->Height(), s.height);
        EXPECT_EQ(t->made, s.made) << s.width << "x" << s.height << " " << s.aspect;
    }
    // The caller's reference outlives the picture that replaces it.
    EXPECT_EQ(first->Width(), 320);
}

TEST(TransitionPicture, ATopDownPictureMatchesItsHeightAndNoPictureIsAskedForAgain) {
    RefPtr<PatternTransition> t(new PatternTransition);
    t->topDown = true;
    t->GetCachedPicture(64, 48, 1.0);
    t->GetCachedPicture(64, 48, 1.0);
    EXPECT_EQ(t->made, 1);

    RefPtr<PatternTransition> plain(new PatternTransition);
    plain->none = true;
    EXPECT_FALSE(plain->GetCachedPicture(64, 48, 1.0));
    EXPECT_FALSE(plain->GetCachedPicture(64, 48, 1.0));
    EXPECT_EQ(plain->made, 2);
}

TEST(TransitionPicture, ACopyMakesItsOwnPictureAndAPlainTransitionHasNone) {
    RefPtr<PatternTransition> t(new PatternTransition);
    RefPtr<Dib> original = t->GetCachedPicture(64, 48, 1.0);
    PatternTransition copy(*t);
    RefPtr<Dib> copied = copy.GetCachedPicture(64, 48, 1.0);
    EXPECT_EQ(copy.made, t->made + 1);
    EXPECT_NE(copied.Get(), original.Get());

    RefPtr<Transition> dissolve(Transition::TransitionOfType(Transition::typeDissolve, 0));
    EXPECT_FALSE(dissolve->GetCachedPicture(64, 48, 1.0));
}

// The program-wide frame picture of the transition slots is no orphan: the deletion of unreferenced
// objects at the program's end leaves it to its own freeing, after which a new one is made. An
// editor started again in the same process (as the window tests do) ends safely.
TEST(TransitionFramePicture, OutlivesTheOrphansDeletedAtTheEndAndIsMadeAgainOnceFreed) {
    Dib& frame = TransitionFrameDib();
    ASSERT_TRUE(frame.Create(4, 2, 24));
    RefObject::DeleteOrphans();
    EXPECT_EQ(&TransitionFrameDib(), &frame);
    EXPECT_EQ(TransitionFrameDib().Width(), 4);
    // Kept alive here, the freed picture cannot share its place with the one made next.
    RefPtr<Dib> freed(&frame);
    FreeTransitionFrameDib();
    EXPECT_TRUE(freed->IsEmpty()) << "its pixels were let go";
    Dib& again = TransitionFrameDib();
    EXPECT_NE(&again, freed.Get()) << "the freed picture is handed out again";
    EXPECT_TRUE(again.IsEmpty());
    // The new one is held as the first was: it too outlives the orphans deleted at the end.
    ASSERT_TRUE(again.Create(6, 3, 24));
    RefObject::DeleteOrphans();
    EXPECT_EQ(&TransitionFrameDib(), &again);
    EXPECT_EQ(TransitionFrameDib().Width(), 6);
    FreeTransitionFrameDib();
    FreeTransitionFrameDib();  // nothing left to free
}

}  // namespace
