// Makers of a movie file. FileMaker is the interface the make-movie panel drives; AviFileMaker
// renders a copy of the movie into an AVI file through a file graph of a player window of its own.
#pragma once
#include <afx.h>

#include "model/ClipList.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class MovieFormat;
class PlayerWnd;

class FileMaker {
public:
    virtual ~FileMaker() = default;
    virtual int Start(const MovieFormat* format, ClipList* clipList) { return 1; }
    virtual int Pause() { return 1; }
    virtual int Resume() { return 1; }
    virtual int Stop() { return 1; }
    // The frame being written; -1 when nothing is being made (the caller takes it as done).
    virtual int GetPosition(Timecode* position) {
        if (position)
            *position = -1;
        return -1;
    }
    // The expected size of the finished file in bytes; 0 when it cannot be told yet.
    virtual double EstimateSize() { return 10000000.0; }
    // Whether the run ended because the file could not be written on.
    virtual BOOL HasFailed() { return FALSE; }
};

class AviFileMaker : public FileMaker {
public:
    AviFileMaker() = default;
    ~AviFileMaker() override;

    // 1 when the file graph runs.
    int Start(const MovieFormat* format, ClipList* clipList) override;
    int Pause() override;
    int Resume() override;
    int Stop() override;
    // The file graph's position, never past the last frame; -1 without a running graph.
    int GetPosition(Timecode* position) override;
    // Projected from the bytes written once 10 seconds and a quarter of the movie are done.
    double EstimateSize() override;
    BOOL HasFailed() override;
    PlayerWnd* GetPlayerWnd() const { return m_pPlayerWnd; }

private:
    RefPtr<ClipList> m_clipList;
    PlayerWnd* m_pPlayerWnd = NULL;
};
