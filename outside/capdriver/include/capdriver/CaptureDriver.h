// The capture driver "msvideo.vmra" as far as it reaches the box: it loads the thunk library by
// name and drives it with the command codes, its pictures behind 16:16 addresses and its scene
// callback as a 16-bit function. The capture device of the media graph (VideoCapture.cpp) drives it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "windows.h"

namespace capdriver {

class CaptureDriver {
public:
    CaptureDriver();
    ~CaptureDriver();
    CaptureDriver(const CaptureDriver&) = delete;
    CaptureDriver& operator=(const CaptureDriver&) = delete;

    // Loads "Vmra32.dll" and finds its six exports; false when any is missing.
    bool Load();
    bool IsLoaded() const { return module_ != NULL; }

    int Command(int code, int a = 0, int b = 0, int c = 0);
    int Effect(int code, int a = 0, int b = 0, int c = 0, int d = 0);

    // The driver's sequence, each step one command.
    int Create(int standard, int format) { return Command(0, standard, format); }
    int SetPort(int base, int index) { return Command(22, base, index); }
    int Open() { return Command(2); }
    int Close() { return Command(3); }
    int Destroy() { return Command(1); }
    int ErrorCode() { return Command(12); }
    int ReadSetting(int index) { return Command(27, index); }
    int WriteSetting(int index, int value) { return Command(28, index, value); }

    // Scene detection: onFrame sees each sampled frame and returns 0 to stop. A null onFrame sets
    // up the detection without a callback.
    using FrameHandler = std::function<int(int frame)>;
    int SetupDetection(int threshold, int darkLevel, int clip, FrameHandler onFrame);
    int RunDetection() { return Command(20); }
    int EndDetection();

    // Pictures, passed as the 16-bit driver passes them (16:16 header and bits).
    int ReadFrame(int width, int height, int scale, int luminance, std::vector<uint8_t>& pixels);
    int WriteFrame(int width, int height, int scale, const std::vector<uint8_t>& pixels);
    int WriteAlpha(int width, int height, int scale, const std::vector<uint8_t>& levels);

    // Processor seconds the calls into the box's library (loading it, its commands and picture
    // transfers) have taken on the threads that made them, summed over every driver of the process
    // while counting is on (it is off until switched on, and then costs two reads of the thread's
    // processor clock a call). For measuring: what the box costs a capture, told apart from the
    // capture's own work on the same threads.
    static void CountBoxTime(bool on);
    static double BoxSeconds();

private:
    using CommandFn = int (*)(int, int, int, int);
    using EffectFn = int (*)(int, int, int, int, int);
    using Read16Fn = int (*)(DWORD, DWORD, int, int);
    using Write16Fn = int (*)(DWORD, DWORD, int);

    std::vector<uint8_t> Header(int width, int height, int bits) const;

    HMODULE module_ = NULL;
    CommandFn command_ = nullptr;
    EffectFn effect_ = nullptr;
    Read16Fn read16_ = nullptr;
    Write16Fn write16_ = nullptr;
    Write16Fn alpha16_ = nullptr;
    FARPROC readFlat_ = nullptr;
    DWORD callback16_ = 0;
    FrameHandler onFrame_;
};

}  // namespace capdriver
