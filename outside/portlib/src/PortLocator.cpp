// Port bases come from the bench (plat::ParallelPortAddress). Frame capture times come from the
// bench's [Frame capture times] table, keyed "mixer,capture,ecp,port" (a test writes the figure it
// wants there), else from the rates of the stream kinds: an ECP stream moves a frame in about a
// frame time, a handshake stream takes twice that, and a nibble mixer stream twice again.
#include "prtloc32.h"

#include <cstdlib>
#include <string>

#include "plat/IniFile.h"
#include "plat/PortIo.h"

extern "C" int GetLptPortAddress(const char* portName) {
    if (!portName)
        return 0;
    return plat::ParallelPortAddress(portName);
}

extern "C" int GetFrameCaptureTime(int mixerStreamMode, int captureStreamMode, int ecp, int portIndex) {
    const std::string key = std::to_string(mixerStreamMode) + "," + std::to_string(captureStreamMode) + "," +
                            std::to_string(ecp ? 1 : 0) + "," + std::to_string(portIndex);
    std::string given = plat::BenchSetting("Frame capture times", key);
    if (given.empty())
        given = plat::BenchSetting("Frame capture times", "Default");
    if (!given.empty())
        return std::atoi(given.c_str());
    int ms = ecp ? 34 : 67;
    if (mixerStreamMode == 4)
        ms *= 2;
    return ms;
}
