// What the scene tests share: captured files of the sample tape written as capture would write
// them (the box's 160x120 pictures, raw 'vmra' or decoded 24-bit), the tape's scene starts in file
// frames, and counter data recorded from the tape's pictures.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capdriver/FrameEncoder.h"
#include "capture/SceneDetect.h"
#include "devices/Tape.h"
#include "devices/TapeExport.h"
#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "model/Dib.h"
#include "model/Timecode.h"
#include "output/TapeSync.h"

namespace scene_kit {

constexpr int kWidth = 160, kHeight = 120;

// The sample tape of the machine root.
inline std::shared_ptr<devices::Tape> SampleTape(const kavlo::test::TempRoot& root) {
    std::string error;
    std::shared_ptr<devices::Tape> tape = devices::Tape::Load(root.Linux("tapes"), "sample", &error);
    EXPECT_TRUE(tape) << error;
    return tape;
}

// A tape frame as the box's 160x120 picture: 24-bit, bottom-up, each pixel the mean of its
// 4.5 by 4.77 area of the 720x572 frame. Compiled optimised (kit/ScenePictures.cpp): the tests make
// hundreds of these.
std::vector<uint8_t> BoxPicture(devices::Tape& tape, int position);

// File frame i of a capture shows tape position first + i x frames per sample.
struct Capture {
    int first = 0;
    int frames = 0;
    int framesPerSample = 2;
    int Position(int fileFrame) const { return first + fileFrame * framesPerSample; }
};

// The file frames at which the tape's scenes start within the capture.
inline std::vector<DWORD> SceneStarts(devices::Tape& tape, const Capture& capture) {
    std::vector<DWORD> out;
    const devices::TapeScene* last = nullptr;
    for (int i = 0; i < capture.frames; i++) {
        const devices::TapeScene* scene = tape.SceneAt(capture.Position(i));
        if (scene != last)
            out.push_back(DWORD(i));
        last = scene;
    }
    return out;
}

// The pictures of a capture, once each.
std::vector<std::vector<uint8_t>> Pictures(devices::Tape& tape, const Capture& capture);

// An AVI of the pictures: 'vmra' through the installed codec (as capture writes it), or plain
// 24-bit pictures.
inline std::vector<uint8_t> CaptureAvi(const std::vector<std::vector<uint8_t>>& pictures, bool raw, int rate = 15) {
    kavlo::test::AviFixtureStream video;
    video.rate = DWORD(rate);
    capdriver::FrameEncoder encoder;
    if (raw) {
        EXPECT_TRUE(encoder.Open());
        video.handler = Dib::FormatVmra;
        video.format = kavlo::test::BitmapFormat(kWidth, kHeight, 24, Dib::FormatVmra, Dib::VmraImageSize);
    } else {
        video.format = kavlo::test::BitmapFormat(kWidth, kHeight, 24, BI_RGB);
    }
    for (const std::vector<uint8_t>& picture : pictures) {
        std::vector<uint8_t> frame;
        if (raw)
            EXPECT_TRUE(encoder.Encode(Dib::FormatVmra, picture.data(), frame));
        else
            frame = picture;
        video.chunks.push_back(frame);
    }
    return kavlo::test::MakeAvi({video});
}

inline void WriteFile(const std::string& linuxPath, const std::vector<uint8_t>& bytes) {
    std::ofstream(linuxPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The detector's samples of the pictures, as capture records them: a 20x15 signature of each
// picture, its difference from the one before and its mean.
inline std::vector<WORD> Samples(const std::vector<std::vector<uint8_t>>& pictures) {
    SceneDetect detect;
    TapeSync sync;
    sync.SetSampleCount(int(pictures.size()));
    sync.BeginCounterData();
    detect.SetSampleSink(&sync);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (const std::vector<uint8_t>& picture : pictures) {
        Dib frame(&info, const_cast<uint8_t*>(picture.data()));
        detect.ComputeSignature(&frame, detect.GetRing());
        detect.Difference(0);
    }
    sync.EndCounterData();
    std::vector<WORD> out;
    for (int i = 0; i < sync.GetSampleCount(); i++)
        out.push_back(sync.GetSample(i));
    return out;
}

}  // namespace scene_kit
