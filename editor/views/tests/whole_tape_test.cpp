// The make-movie window's whole-tape command on the deck bench: it waits for the run while
// handling its thread's messages, and a quit request that comes meanwhile holds nothing up.
#include "../../output/tests/tape_kit.h"
#include "model/Movie.h"
#include "views/MovieMakerWnd.h"

namespace {

class WholeTapeTest : public tape_kit::TapeRunTest {};

// After a quit request the command takes no more messages, but what the run's worker asks of
// this thread (showing each segment's position) is still answered in the wait: the run ends with
// the movie on tape, and the request is passed on afterwards.
TEST_F(WholeTapeTest, AQuitRequestDuringTheRunIsPassedOnAfterItsEnd) {
    Movie movie;  // the current movie
    RefPtr<SourceTape> tape = Tape("a");
    AddScene(*movie.GetClipList(), tape, 0, 300, 60);
    movie.GetClipList()->LinkClips();
    MovieMakerWnd window;
    ::PostQuitMessage(7);
    ASSERT_TRUE(window.OnCmdMsg(MovieMakerWnd::idMakeWholeTape, CN_COMMAND, NULL, NULL));
    EXPECT_FALSE(Recorded().empty()) << log_kit::TracesAfterHeader("C:\\deck.log");
    MSG msg;
    ASSERT_TRUE(::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
