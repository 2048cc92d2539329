// The box's picture of 160 by 120 pixels (24 bits, bottom-up, as the thunk library reads it) in one
// of the driver's stream formats: "vmra" through the installed codec, with the box's scene samples
// in each coded row's marker slots; "nbxl" as every other coded row of it; "YVU9" as planes
// followed by the 600 scene samples the box takes from the coded rows.
// The caller appends the frame number.
#pragma once
#include <cstdint>
#include <vector>

#include "windows.h"
#include "vfw.h"

namespace capdriver {

constexpr int kCaptureWidth = 160;
constexpr int kCaptureHeight = 120;
constexpr DWORD kFourccVmra = mmioFOURCC('v', 'm', 'r', 'a');
constexpr DWORD kFourccNbxl = mmioFOURCC('n', 'b', 'x', 'l');
constexpr DWORD kFourccYvu9 = mmioFOURCC('Y', 'V', 'U', '9');

// Bytes of a frame of the format before its number (0 for a format the driver does not make).
DWORD FrameBytes(DWORD fourcc);
// The header of the capture device's samples in the format: the picture, then its number.
BITMAPINFOHEADER SampleHeader(DWORD fourcc);
// The capture device's frame time in 100 ns units for the box's video standard (1: PAL): half the
// video frame rate, each sample standing for two video frames.
LONGLONG SampleTime(int standard);

// The box's scene samples of a picture: for each row top-down, the mean luminance of its five
// bands of 32 pixels (600 bytes).
void SceneSamples(const uint8_t* rgb, uint8_t* samples);
// A picture as a "YVU9" frame: FrameBytes(kFourccYvu9) bytes.
void EncodeYvu9(const uint8_t* rgb, uint8_t* out);
// Its rows are worked with the processor's vector instructions where it has them (the same
// bytes); false makes the plain rows the ones used (for comparing the two), true goes back to the
// choice by processor.
void UseVectorRows(bool use);

class FrameEncoder {
public:
    FrameEncoder() = default;
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // Opens the installed "vmra" compressor; false when there is none.
    bool Open();
    void Close();
    // rgb: 57,600 bytes; out gets FrameBytes(fourcc) bytes. False when the codec fails.
    bool Encode(DWORD fourcc, const uint8_t* rgb, std::vector<uint8_t>& out);

private:
    bool Coded(const uint8_t* rgb);
    void Samples(const uint8_t* rgb);

    HIC m_hic = nullptr;
    bool m_begun = false;
    std::vector<uint8_t> m_coded;  // the "vmra" rows of the last picture
};

}  // namespace capdriver
