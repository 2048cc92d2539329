// The movie's playee: the clip list the player plays, registered under its id.
#include "cliplist_kit.h"
#include "media/Playee.h"
#include "model/Movie.h"

using namespace model_kit;

namespace {

class PlayeeTest : public ModelTest {
protected:
    PlayeeTest() : ModelTest(false) {}
};

TEST_F(PlayeeTest, MovieRegistersItsListUnderItsId) {
    Movie movie;
    EXPECT_EQ(Movie::GetCurrent(), &movie);
    EXPECT_EQ(Movie::GetCurrentClipList(), movie.GetClipList());
    Playee* playee = movie.CreatePlayee(NULL);
    EXPECT_EQ(Playee::Find(824), playee);
    EXPECT_EQ(playee->GetClipList(), movie.GetClipList());
    playee->SetPosition(40);
    EXPECT_EQ(playee->GetPosition(), 40);
    playee->SetClipList(movie.GetClipList());
    EXPECT_EQ(playee->GetPosition(), 0);

    // A second registration of the id is traced; lookups keep finding the first.
    Playee second(824, NULL, NULL);
    EXPECT_TRUE(Traced("Playee: duplicate registration\n"));
    EXPECT_EQ(Playee::Find(824), playee);
    Playee* again = movie.CreatePlayee(NULL);
    EXPECT_EQ(Playee::Find(824), &second);
    EXPECT_NE(again, nullptr);
}

TEST_F(PlayeeTest, NoCurrentMovieAfterItGoes) {
    { Movie movie; }
    EXPECT_EQ(Movie::GetCurrent(), nullptr);
    EXPECT_EQ(Movie::GetCurrentClipList(), nullptr);
}

}  // namespace
