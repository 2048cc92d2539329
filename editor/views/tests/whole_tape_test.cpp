// The make-movie window's whole-tape command on the deck bench: it waits for the run while
// handling its thread's messages, and a quit request that comes meanwhile holds nothing up.
#include "../../output/tests/tape_kit.h"
#include "model/Movie.h"
#include "views/MovieMakerWnd.h"

namespace {

class WholeTapeTest : public tape_kit::TapeRunTest {};

// After a quit request the command takes no more messages, but what the run's worker asks of
// this thread (showing each segment's position) is still answered in the wait: the run ends with
// the movie on tape, every frame of it from the first recorded on a copy of its source frame, and
// the request is passed on afterwards.
TEST_F(WholeTapeTest, AQuitRequestDuringTheRunIsPassedOnAfterItsEnd) {
    CalibrateDelays();
    Movie movie;  // the current movie
    RefPtr<SourceTape> tape = Tape("a");
    AddScene(*movie.GetClipList(), tape, 0, 300, 60);
    movie.GetClipList()->LinkClips();
    MovieMakerWnd window;
    ::PostQuitMessage(7);
    ASSERT_TRUE(window.OnCmdMsg(MovieMakerWnd::idMakeWholeTape, CN_COMMAND, NULL, NULL));
    devices::Tape& record = RecordTape();
    const std::vector<int> recorded = record.RecordedPositions();
    ASSERT_FALSE(recorded.empty()) << log_kit::TracesAfterHeader("C:\\deck.log");
    EXPECT_EQ(tape_kit::UnrecordedPositions(record), "");
    EXPECT_EQ(tape_kit::CompareScenes(record, *movie.GetClipList(), "sample", recorded.front()), "");
    // The scene's 60 frames and no more than the decks' latencies may add at its ends.
    EXPECT_NEAR(int(recorded.size()), 60, 2);
    MSG msg;
    ASSERT_TRUE(::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
