// One controlled deck on one channel of the deck-control cable driver. Commands and states share
// one numbering (1 stop, 2 play, 3 pause ...). Until the driver joins, no channel is open, so
// every command is refused with the driver's refusal code.
#pragma once

class Deck {
public:
    enum { resultOk = 5300, resultRefused = 5308 };
    // The caller's seek progress test: the command number and state reached; non-zero cancels.
    typedef int (*SeekCallback)(int number, int state);

    Deck() = default;
    virtual ~Deck() = default;

    // 1 when the deck took the command (1 to 24).
    int SendCommand(int command);
    // Winds to a position in frames; the callback is polled while winding and stops the seek
    // when it answers non-zero. 1 when the deck reached the position.
    int SeekTo(long frames, int flags, SeekCallback callback);
    // The deck's position in frames and its state (numbered as the commands); 1 when answered.
    virtual int GetStatus(long* position, int* state);
    int GetLastError() const { return m_nLastResult; }

private:
    int m_nLastResult = resultOk;
};
