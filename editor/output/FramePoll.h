// The pace of a poll for a position that moves a frame at a time: a deck's tape position, the make
// clock, the player's position. Looked at back to back, such a position keeps a processor busy for
// as long as the wait lasts; between looks the poll sleeps on the platform clock instead, until
// shortly before the next frame is due (a frame period after the last move it saw), and from there
// looks every millisecond, so that a move is seen within about a millisecond of its coming, as a
// command timed to a frame needs. Right after a move it can go on at once for a few rounds, so
// that what one round set off is seen by the next without a wait. Before the first move, and
// while the position stands still past its due time, it looks every millisecond.
#pragma once
#include <afx.h>

class FramePoll {
public:
    explicit FramePoll(int roundsAfterMove = 0) : m_roundsAfterMove(roundsAfterMove) {}

    // After each look: the position it saw and when it looked (timeGetTime). Sleeps as long as
    // the next look may wait.
    void Pace(int position, DWORD now) { Pace(position, now, now); }
    // The same after work done on what it saw: `lookedAt` when the position was read, `now` the
    // time after the work. The next frame is due a frame period after the read, however long the
    // work took (timed from its end, a few milliseconds of work a frame would make every look a
    // little later than the last, until a move is seen a frame late).
    void Pace(int position, DWORD now, DWORD lookedAt);

    // How long before a frame is due the poll wakes to look for it, in milliseconds.
    enum { kLead = 4 };

private:
    int m_roundsAfterMove;
    BOOL m_looked = FALSE;
    BOOL m_moved = FALSE;  // a move seen: its time sets when the next frame is due
    int m_position = 0;
    DWORD m_movedAt = 0;
    int m_rounds = 0;
};
