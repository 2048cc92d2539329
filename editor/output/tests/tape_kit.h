// The tape runs' machine: the deck tests' bench (the box on LPT1, a LANC source deck with the
// sample tape and an infrared record deck with a blank tape on COM1) with the hardware connection
// manager, a tape maker that keeps the names of its steps, movies of scenes of captured tapes, and
// a reader of what the record deck put on its tape.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "capture/HardwareManager.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "deck_kit.h"
#include "devices/FrameCode.h"
#include "devices/Tape.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "output/TapeMaker.h"
#include "../../model/tests/log_kit.h"

namespace tape_kit {

// A tape maker that keeps every step's name.
class StepMaker : public TapeMaker {
public:
    explicit StepMaker(Kestor* box = NULL) : TapeMaker(NULL, box) {}
    void Step(const CString& name) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_steps.push_back(std::string(name));
        }
        if (onStep)
            onStep(*this, std::string(name));
    }
    // Called on the run's worker with every step: a test's request lands at a step it names.
    std::function<void(StepMaker&, const std::string&)> onStep;
    std::vector<std::string> Steps() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_steps;
    }
    void ClearSteps() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_steps.clear();
    }
    int Count(const std::string& name) {
        int n = 0;
        for (const std::string& s : Steps())
            n += s == name;
        return n;
    }
    bool Has(const std::string& prefix) {
        for (const std::string& s : Steps())
            if (s.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_steps;
};

// One stretch of the recorded tape: record positions [first, first + frames) showing the frames
// of `tape` from `from` on (tape empty: a picture of its own, such as a still).
struct Stretch {
    int first = 0, frames = 0;
    std::string tape;
    int from = 0;
};

class TapeRunTest : public deck_kit::DeckTest {
protected:
    TapeRunTest() {
        Timecode::SetFramesPerSecond(30);
        app.m_pHardwareManager = &hardware;
        TapeMaker::SetPollTimeout(120000);
    }
    ~TapeRunTest() override {
        hardware.DisconnectDecks();
        app.m_pHardwareManager = NULL;
    }

    // A captured tape named name whose file frame 0 is the deck tape's position 0, with timecode.
    RefPtr<SourceTape> Tape(const char* name) {
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed(CString("C:\\capture\\") + name + ".avi", 0));
        tape->SetHasTimecode(TRUE);
        return tape;
    }
    // A scene of the tape from tape position `from`, placed in the movie at `at`.
    Clip* AddScene(ClipList& list, SourceTape* tape, int at, int from, int frames) {
        RefPtr<Clip> clip(new Clip(Scene::SceneOfTape(tape, 0, 100000), at, 0));
        clip->SetTrimStart(from);
        clip->SetDuration(frames);
        list.AddTail(clip);
        return clip;
    }
    // What the record deck holds, in stretches of consecutive source frames.
    std::vector<Stretch> Recorded() {
        cable->Flush();
        std::shared_ptr<devices::Tape> tape = cable->FindTape("blank");
        std::vector<Stretch> out;
        if (!tape)
            return out;
        for (int position : tape->RecordedPositions()) {
            devices::Tape::Base base;
            int lines = 0;
            tape->RecordedFrame(position, &base, &lines);
            std::string name = lines > 64 ? std::string() : base.tape;
            Stretch* last = out.empty() ? nullptr : &out.back();
            if (last && last->first + last->frames == position && last->tape == name &&
                (name.empty() || last->from + last->frames == base.position)) {
                last->frames++;
                continue;
            }
            out.push_back({position, 1, name, base.position});
        }
        return out;
    }
    // Each recorded frame: its source tape and frame, or an empty name for a picture of its own.
    std::map<int, std::pair<std::string, int>> Frames() {
        std::map<int, std::pair<std::string, int>> out;
        for (const Stretch& s : Recorded())
            for (int i = 0; i < s.frames; i++)
                out[s.first + i] = {s.tape, s.tape.empty() ? 0 : s.from + i};
        return out;
    }
    // The mean luminance of the middle of a recorded frame (16 is black).
    int Luma(int position) {
        std::shared_ptr<devices::Tape> tape = cable->FindTape("blank");
        std::vector<uint8_t> luma(devices::Tape::kPlane), chroma(devices::Tape::kPlane);
        tape->Render(position, luma.data(), chroma.data(), [this](const std::string& name) { return cable->FindTape(name); });
        long long sum = 0;
        int n = 0;
        for (int y = 200; y < 300; y++)
            for (int x = 200; x < 520; x++, n++)
                sum += luma[size_t(y) * devices::Tape::kWidth + size_t(x)];
        return int(sum / n);
    }
    // The make-tape delays for the bench's infrared record deck: its latencies plus the time its
    // infrared send takes, so that a recorded stretch starts and ends on the movie's frames.
    void CalibrateDelays() {
        EXPECT_TRUE(hardware.GetRecordDeck(TRUE, TRUE));
        hardware.RecordCommand(1);
        const int send = TapeMaker::MsToFrames(hardware.m_nIrSendTime);
        settings->SetRecordDelay(45 + send);
        settings->SetPauseDelay(3 + send);
    }
    bool Traced(const std::string& text) {
        return log_kit::TracesAfterHeader("C:\\deck.log").find(text) != std::string::npos;
    }
    // Runs a tape maker over the list without a panel and waits for its end.
    void Run(TapeMaker& maker, ClipList* list, Timecode start = 0, Timecode end = 0, int resume = 0) {
        ASSERT_TRUE(maker.DoMakeTape(NULL, list, start, end, resume));
        maker.WaitForWorker();
    }

    HardwareManager hardware;
};

}  // namespace tape_kit
