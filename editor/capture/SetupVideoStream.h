// The video stream set-up: finds out once which stream mode the box sends over the printer port
// and whether the capture driver hands on its own stream or a decompressed one. It measures
// whether the port can do ECP, how fast the processor is, and how long one frame of each
// candidate pair takes to cross the port, and writes the pair into the shared mixer settings.
#pragma once
#include <afx.h>

// Stream modes of the box and the capture driver, as stored in "Mixer out stream" and
// "Capture out stream".
enum { streamVmra = 0, streamYvu9s = 1, streamYvu9 = 2, streamYvu9r = 3, streamNibxl = 4, streamChew = 5 };
// The mode's name in the log ("?" outside 0 to 5).
const char* GetStreamModeName(int mode);

class CpuStressTest {
public:
    // The clock read before every addition; timeGetTime unless a test gives its own.
    using Clock = DWORD (*)();
    explicit CpuStressTest(Clock clock = nullptr);

    // 1 when the processor finishes cycles x 10,000 square roots within 1001 ms. Runs at real-time
    // priority when the system grants it, at the priority it has otherwise.
    int CpuStress(int cycles);
    // 1 when one frame of the pair crosses the port in less than the standard's threshold (doubled
    // plus 4 at half rate, plus 6 more for a fast processor).
    int TestPortSpeed(int mixerMode, int captureMode, bool ecp, bool halfRate, bool fastCpu);

    DWORD m_start = 0;
    int m_cycles = 0;

private:
    Clock m_clock;
};

// The whole set-up; nothing once the "Video stream" first-time flag is set. Returns 1.
int SetupVideoStream(CpuStressTest& test);
int SetupVideoStream();
// Whether the port can run the box in ECP mode; sets both stream modes to 0 first.
int CheckEcp();
// Nine logged port tests whose results steer nothing (asked for by "Timecode" = 2).
void FullStreamEvaluation(CpuStressTest& test);
void SetUseHalfFrameRate(bool half);
