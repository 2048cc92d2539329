// Playees against the application's player: which one is playing, positions kept in step with
// the player, the play-selection flag, and a playee deleted while the player holds it.
#include "command_kit.h"

using namespace model_kit;

namespace {

class PlayeePlayerTest : public CommandTest {
protected:
    Player& ThePlayer() { return *GetPlayer(); }
};

TEST_F(PlayeePlayerTest, OnlyTheCurrentPlayeeReachesThePlayer) {
    Playee* movieOwn = movie->GetPlayee();
    ASSERT_NE(movieOwn, nullptr);
    ASSERT_EQ(ThePlayer().GetPlayee(), movieOwn);
    Playee album(840, NULL, NULL);

    // A playee that is not playing only stores: the player keeps its own position.
    movieOwn->SetPosition(12);
    album.SetPosition(30);
    EXPECT_EQ(ThePlayer().GetPosition(), 12);
    EXPECT_EQ(album.GetPosition(), 30);
    album.SetClipList(NULL);
    EXPECT_EQ(album.GetPosition(), 0);

    // Picking it up takes its position; switching back resumes where the movie was left.
    album.SetPosition(30);
    ThePlayer().SetPlayee(&album);
    EXPECT_EQ(ThePlayer().GetPosition(), 30);
    ThePlayer().SetPlayee(movieOwn);
    EXPECT_EQ(ThePlayer().GetPosition(), 12);

    // The playing playee's clip list change resets both to 0.
    movieOwn->SetClipList(movie->GetClipList());
    EXPECT_EQ(movieOwn->GetPosition(), 0);
    EXPECT_EQ(ThePlayer().GetPosition(), 0);
}

TEST_F(PlayeePlayerTest, SeekingThePlayingPlayeeStopsAndMovesThePlayer) {
    Playee* playee = movie->GetPlayee();
    ThePlayer().SetPlayState(Player::statePlaying);
    playee->SetPosition(45);
    EXPECT_FALSE(ThePlayer().IsPlaying());
    EXPECT_EQ(ThePlayer().GetPosition(), 45);
    EXPECT_EQ(playee->GetPosition(), 45);

    // A suspended player does not move (the graph keeps its place) and stays suspended, but
    // the playee holds the new position.
    ThePlayer().Suspend();
    playee->SetPosition(50);
    EXPECT_TRUE(ThePlayer().IsSuspended());
    EXPECT_EQ(playee->GetPosition(), 50);
    ThePlayer().Invalidate();
    EXPECT_FALSE(ThePlayer().IsSuspended());
}

TEST_F(PlayeePlayerTest, SameSelectionFlagDoesNotInvalidateThePlayer) {
    Playee* playee = movie->GetPlayee();
    Playee other(842, NULL, NULL);
    ThePlayer().Reload();
    ASSERT_FALSE(ThePlayer().IsDirty());
    playee->SetPlaySelection(FALSE);
    other.SetPlaySelection(TRUE);
    other.Invalidate();
    EXPECT_FALSE(ThePlayer().IsDirty());
    EXPECT_TRUE(other.GetPlaySelection());
    playee->SetPlaySelection(TRUE);
    EXPECT_TRUE(ThePlayer().IsDirty());
    ThePlayer().Reload();
    playee->Invalidate();
    EXPECT_TRUE(ThePlayer().IsDirty());
}

TEST_F(PlayeePlayerTest, DeletedPlayeeIsDroppedByThePlayer) {
    auto* album = new Playee(843, NULL, NULL);
    album->SetPosition(9);
    ThePlayer().SetPlayee(album);
    ThePlayer().SetPlayState(Player::statePlaying);
    delete album;
    EXPECT_EQ(ThePlayer().GetPlayee(), nullptr);
    EXPECT_FALSE(ThePlayer().IsPlaying());
    EXPECT_EQ(ThePlayer().GetPosition(), 0);
    EXPECT_EQ(Playee::Find(843), nullptr);

    // Deleting one that is not playing leaves the player alone.
    Playee* movieOwn = movie->GetPlayee();
    ThePlayer().SetPlayee(movieOwn);
    delete new Playee(844, NULL, NULL);
    EXPECT_EQ(ThePlayer().GetPlayee(), movieOwn);
}

}  // namespace
