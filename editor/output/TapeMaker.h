// The make-tape engine: a run records the movie's clips from a start to an end onto the record
// deck on a worker thread; the busy flag stays set until the run ends. Until tape output joins,
// a run needs the box and, with it, ends at once.
#pragma once
#include <atomic>
#include <thread>

#include "model/Timecode.h"

class ClipList;
class Conformer;

class TapeMaker {
public:
    // The panel that shows the run (null without one) and the box.
    TapeMaker(Conformer* panel, void* box);
    // Waits for the worker.
    ~TapeMaker();
    TapeMaker(const TapeMaker&) = delete;
    TapeMaker& operator=(const TapeMaker&) = delete;

    // Starts a run; FALSE when it stops early (no box).
    BOOL DoMakeTape(ClipList& movie, ClipList& made, Timecode start, Timecode end, int resume);
    bool IsBusy() const { return m_busy.load(); }
    // Asks the run (and a synchronisation it runs) to stop.
    void Cancel() { m_cancel.store(1); }
    BOOL IsCancelled() const { return m_cancel.load(); }

private:
    Conformer* m_pPanel;
    void* m_pBox;
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_cancel{0};
    std::thread m_worker;
};
