// The transport steps as undo steps, on the player without a media graph: play, stop, fast and
// seek record what the player showed and undo brings it back.
#include "command_kit.h"
#include "media/PlayerCommands.h"

using namespace model_kit;

namespace {

class PlayerCommandsTest : public CommandTest {
protected:
    PlayerCommandsTest() {
        Timecode::SetFramesPerSample(1);
        for (int i = 0; i < 3; i++)
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, i * 100, 100));
        Clips().FixTimes(NULL, 1, 0, 0);
        player = GetPlayer();
        playee = movie->GetPlayee();
        player->SetPlayee(playee);
        player->Invalidate();  // the clips were added behind the list's back
    }
    void Seek(int position, int kind = SeekCommand::kindPlaying) {
        ASSERT_TRUE(SeekCommand(position, kind).Execute(TRUE));
    }
    Player* player = NULL;
    Playee* playee = NULL;
};

TEST_F(PlayerCommandsTest, PlayFromTheEndStartsOver) {
    ASSERT_EQ(player->GetDuration(), 299);  // the last position
    struct Case {
        int from, playsFrom;
    } cases[] = {{299, 0}, {298, 0}, {297, 297}, {150, 150}};
    for (const Case& c : cases) {
        playee->SetPosition(c.from);
        ASSERT_TRUE(PlayCommand().Execute(TRUE));
        EXPECT_TRUE(player->IsPlaying()) << c.from;
        EXPECT_EQ(player->GetPlayRate(), 1.0);
        EXPECT_EQ(player->GetPosition(), c.playsFrom) << c.from;
        ASSERT_TRUE(StopCommand().Execute(TRUE));
    }
}

TEST_F(PlayerCommandsTest, UndoOfTransportRestoresPlayeeFlagAndPosition) {
    Playee album(841, movie->GetClipList(), NULL);
    album.SetPosition(40);
    player->SetPlayee(&album);
    album.SetPlaySelection(TRUE);
    Select({1});
    int generation = album.m_nGeneration;

    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    ASSERT_TRUE(FastPlayCommand().Execute(TRUE));
    EXPECT_EQ(player->GetPlayRate(), 10.0);
    ASSERT_TRUE(FastReverseCommand().Execute(TRUE));
    EXPECT_EQ(player->GetPlayRate(), -10.0);
    // Stop while stopped is a step of its own too.
    ASSERT_TRUE(StopCommand().Execute(TRUE));
    ASSERT_TRUE(StopCommand().Execute(TRUE));
    EXPECT_EQ(undoer.GetUndoCount(), 5);

    // The playing album is left for the movie; undoing everything comes back to the album.
    Seek(250, SeekCommand::kindMovie);
    EXPECT_EQ(player->GetPlayee(), playee);
    for (int i = 0; i < 6; i++)
        undoer.Undo();
    EXPECT_EQ(player->GetPlayee(), &album);
    EXPECT_TRUE(album.GetPlaySelection());
    EXPECT_EQ(album.GetPosition(), 40);
    // The recorded generation is one lower, so the player rebuilt its lists for the album, which
    // gave the album a new generation.
    EXPECT_GT(album.m_nGeneration, generation);
    EXPECT_FALSE(player->IsPlaying());
    player->SetPlayee(playee);
}

TEST_F(PlayerCommandsTest, RedoOfPlayLeavesThePlayerStopped) {
    playee->SetPosition(10);
    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    ASSERT_TRUE(player->IsPlaying());
    undoer.Undo();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->GetPosition(), 10);
    undoer.Redo();
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(PlayerCommandsTest, SeeksInARowAreOneUndoStep) {
    playee->SetPosition(20);
    Seek(110);
    Seek(120);
    Seek(230, SeekCommand::kindMovie);
    EXPECT_EQ(player->GetPosition(), 230);
    EXPECT_EQ(GetTimeline()->GetScrubberPosition(), 230);
    EXPECT_EQ(undoer.GetUndoCount(), 1);
    undoer.Undo();
    EXPECT_EQ(player->GetPosition(), 20);
    EXPECT_EQ(playee->GetPosition(), 20);

    // A seek kept in an undo archive comes back with its target and kind.
    SeekCommand stored(77, SeekCommand::kindAlbum), loaded;
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { stored.Serialize(ar); });
    Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.m_position, 77);
    EXPECT_EQ(loaded.m_nKind, SeekCommand::kindAlbum);
}

TEST_F(PlayerCommandsTest, PlayingOnlyTheSelection) {
    Select({0, 2});
    playee->SetPlaySelection(TRUE);
    // Selection time runs over clips 0 and 2 only: 200 frames, the last at 199.
    EXPECT_EQ(player->GetDuration(), 199);
    EXPECT_EQ(player->GetSelectedPosition(250), 150);
    EXPECT_EQ(player->GetUnselectedPosition(150), 250);
    EXPECT_EQ(player->GetUnselectedPosition(99), 99);

    // The last selected frame is the end of the play list: play starts at its beginning.
    playee->SetPosition(299);
    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    EXPECT_EQ(player->GetPosition(), 0);
    ASSERT_TRUE(StopCommand().Execute(TRUE));

    // Previous frame steps in selection time, over the unselected clip; at 0 it stays. Playing
    // selected the clip under the start and showed the whole list, so select again.
    Select({0, 2});
    playee->SetPlaySelection(TRUE);
    playee->SetPosition(200);
    ASSERT_TRUE(PrevFrameCommand().Execute(TRUE));
    EXPECT_EQ(player->GetPosition(), 99);
    playee->SetPosition(0);
    ASSERT_TRUE(PrevFrameCommand().Execute(TRUE));
    EXPECT_EQ(player->GetPosition(), 0);
    // Next frame moves on in full-list time, out of the selection.
    playee->SetPosition(99);
    ASSERT_TRUE(NextFrameCommand().Execute(TRUE));
    EXPECT_EQ(player->GetPosition(), 100);
}

}  // namespace
