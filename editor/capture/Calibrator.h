// The record deck's latencies. A deck does not record or pause on the very frame it is told to;
// the calibration records test segments through the box, with a white area sliding over the
// screen at a known speed during each deck command, then plays them back and reads from the
// height of the white area how many frames late the deck paused ("pause") and started ("record").
#pragma once
#include <afxwin.h>

#include <atomic>

#include "KestorPlusDetect.h"

class KestorPlus;
class DeckManager;
class Calibrator;

// Stops the detection after 16 seconds of tape without a cut, or when the calibration is cancelled.
class CalibratorDetect : public KestorPlusDetect {
public:
    CalibratorDetect(Kestor& box, Calibrator* calibrator) : KestorPlusDetect(box), m_pCalibrator(calibrator) {}
    int SceneCallback(int frame) override;

    Calibrator* m_pCalibrator;
};

class Calibrator {
public:
    enum {
        statusOk = 0,
        statusNoDeckManager = 1,
        statusNoKestor = 2,
        statusCancelled = 3,
        statusNoPictureChange = 4,
        statusPlaybackFailed = 5,
        statusInconsistent = 6
    };
    // Record-deck commands.
    enum { cmdStop = 1, cmdPlay = 2, cmdRewind = 4, cmdRecord = 22, cmdRecordPause = 23 };

    Calibrator() = default;
    virtual ~Calibrator();
    Calibrator(const Calibrator&) = delete;
    Calibrator& operator=(const Calibrator&) = delete;

    virtual BOOL IsCancelled() { return FALSE; }
    // A deck the calibration cannot command is rewound by the user; the base takes it as done.
    virtual BOOL RewindTape() { return TRUE; }
    virtual int RecordDeckCommand(int command);

    // Measure, then the box back to video only and its input off; the measure's result.
    int Run();
    int Measure();
    // Measure without progress, trying playback with both video inputs.
    int MeasureBothFormats();

    // The first line from line 5 on whose samples add up to less than half of white; the number of
    // lines when none is dark.
    static int FindLevelChange(const unsigned char* buffer, int samplesPerLine, int lines);
    // sum / count rounded half away from zero.
    static int RoundedAverage(int sum, int count);
    // The delays the tape maker counts, read off the first dark line of a sample frame: the pause
    // from the last frame of the wipe down (the deck's first frame not written), the record from
    // the sample taken 30 field pulses after the cut into the wipe up (its first frame written).
    static int PauseFromLine(int line, int lines, int wipeLength);
    static int RecordFromLine(int line, int lines, int wipeLength);
    // The largest readings the wipes of a length can give truly; a larger one is not taken.
    static int LastPauseSeen(int wipeLength);
    static int LastRecordSeen(int wipeLength);

    KestorPlus* m_pKestor = NULL;
    DeckManager* m_pDeckManager = NULL;
    int m_status = statusOk;
    int m_recordResult = 0;
    int m_pauseResult = 0;
    int m_repetitions = 4;
    int m_skipRecording = 0;
    int m_manualDeck = 0;
    CalibratorDetect* m_pDetect = NULL;
    int m_progressMax = 0;
    int m_progressCount = 0;
    float m_progress = 0;
    int m_wipeLength = 0;

protected:
    // The box and the deck manager are there (else the status says which is missing); a fresh
    // detector and the wipe's length.
    BOOL Prepare();
    // Polls the clock until ms have passed; FALSE (status 3) when cancelled meanwhile.
    BOOL Wait(DWORD ms);
    BOOL StopAndRewind();
    // The time a rewind of the test's own length takes (none for a deck the user rewinds).
    BOOL WaitForRewind();
    void CountStep();
    BOOL Record();
    // Plays the recorded segments back with the box on the video input.
    BOOL Playback(KR_VIDEO_FORMAT input = KR_INPUT_1);
    BOOL ShowColour(int level);
    // Waits for the next cut at frame 3 or later; FALSE when the detection gives up.
    BOOL WaitForCut();
};

class AutoCalibrate : public Calibrator {
public:
    enum { resultNone = 0, resultSuccess = 1, resultCancelled = 2, resultFailed = 3, resultRunning = 4 };

    ~AutoCalibrate() override;
    BOOL IsCancelled() override { return m_cancel.load() != 0; }
    int RecordDeckCommand(int command) override;

    // Takes the manager's box and deck manager; 0 unless both are fine and there is a record deck.
    int Init();
    // Runs the calibration on a worker thread; 0 without a record deck.
    int Start();
    // 1 when a running calibration was told to stop.
    int Cancel();
    // The whole run on the calling thread; the result as the worker's.
    int RunOnce();
    int GetResult() const { return m_result.load(); }
    // Waits for the worker to end.
    void Join();

    std::atomic<int> m_result{resultNone};
    std::atomic<int> m_cancel{0};

private:
    static UINT AutoCalibrateThreadProc(LPVOID self);
    int RunWithSpecials();
    CWinThread* m_pThread = NULL;
};
