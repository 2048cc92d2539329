/*
 * Runs a keyer and then a video mixer under contention to find hangs. Two threads push frames and
 * ends of stream into the inputs while a third changes the graph's state and seeks through the
 * output pin. The calling thread waits on a condition variable and ends the process if the third
 * thread does not report back. Picture contents are not compared; coming out of the calls is the
 * result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "content/Transition.h"
#include "media/Keyer.h"
#include "media/VideoMixer.h"
#include "mixer_kit.h"

using namespace mediatest;

namespace {

constexpr int kMixerStressW = 4, kMixerStressH = 2;

// Both inputs stream frames without pause while another thread runs, seeks and stops the graph
// over and over; every thread must come out, whatever state the pins were caught in.
class MixerStress : public MixerRig {
protected:
    void Hammer(int rounds) {
        std::atomic<bool> quit{false};
        auto stream = [&quit](PushFilter* push, int bytes, int endEvery) {
            long n = 0;
            while (!quit.load()) {
                // Times climb from 0 to 3.9 s in steps of 0.1 s and then fall back to 0, so the
                // filter also meets samples older than the one before.
                double t = double(n % 40) / 10;
                HRESULT hr = PushBytes(push, Frame{t, t + 0.1, std::vector<BYTE>(size_t(bytes), BYTE(n))});
                if (++n % endEvery == 0)
                    push->Out()->DeliverEndOfStream();
                if (FAILED(hr))
                    std::this_thread::yield();
            }
        };
        std::thread s0(stream, pushes[0], kMixerStressW * kMixerStressH * 3, 17), s1(stream, pushes[1], kMixerStressW * kMixerStressH * 4, 23);

        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::thread driver([&] {
            IMediaSeeking* seek = nullptr;
            mixer->GetOutputPin(0)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seek));
            for (int i = 0; i < rounds; i++) {
                control->Run();
                LONGLONG at = (i % 4) * kSecond / 2;
                if (seek)
                    seek->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
                if (i % 3 == 0)
                    control->Pause();
                control->Stop();
            }
            if (seek)
                seek->Release();
            // The flag is set under the lock and tested by the wait's predicate, so finishing
            // before the wait begins loses no wake-up.
            std::lock_guard<std::mutex> g(lock);
            done = true;
            finished.notify_all();
        });
        {
            // A deadlock guard only: far beyond what the rounds take on any machine.
            std::unique_lock<std::mutex> g(lock);
            if (!finished.wait_for(g, std::chrono::minutes(3), [&] { return done; })) {
                std::fprintf(stderr, "the mixer stress test did not finish: deadlock\n");
                std::fflush(stderr);
                // Returning here would destroy threads that are still joinable, which terminates,
                // and joining them could hang. Leaving at once avoids both, and the flush above
                // keeps the message.
                std::_Exit(1);
            }
        }
        driver.join();
        quit = true;
        control->Stop();
        s0.join();
        s1.join();
    }
};

TEST_F(MixerStress, TheKeyerRunsSeeksAndStopsWithoutDeadlock) {
    HRESULT hr = S_OK;
    KeyerFilter* keyer = new KeyerFilter(nullptr, &hr);
    Build(keyer, graphtest::VideoType(24, kMixerStressW, kMixerStressH), graphtest::VideoType(32, kMixerStressW, kMixerStressH));
    Hammer(2000);
}

TEST_F(MixerStress, TheVideoMixerRunsSeeksAndStopsWithoutDeadlock) {
    UseThirtyFrames();
    HRESULT hr = S_OK;
    VideoMixerFilter* video = new VideoMixerFilter(nullptr, &hr);
    // At 30 frames a second the dissolve covers 1 s to 2.5 s, so frames timed from 0 to 4 s fall
    // before, inside and after it.
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(Transition::TransitionOfType(Transition::typeDissolve, 0)), Timecode(30), 0));
    clip->SetDuration(Timecode(45));
    clip->SetStreamTimes(0, 0);
    video->SetClipList(Clips({clip}));
    Build(video, graphtest::VideoType(32, kMixerStressW, kMixerStressH), graphtest::VideoType(32, kMixerStressW, kMixerStressH));
    Hammer(2000);
    video->SetClipList(nullptr);
}

}  // namespace
