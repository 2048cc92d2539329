// The tape runs' machine: the deck tests' bench (the box on LPT1, a LANC source deck with the
// sample tape and an infrared record deck with a blank tape on COM1) with the hardware connection
// manager, a tape maker that keeps the names of its steps, movies of scenes of captured tapes, and
// a reader of what the record deck put on its tape. The comparisons of a recorded tape with the
// movie that was made serve the editor's own tests too.
#pragma once
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/HardwareManager.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "deck_kit.h"
#include "devices/FrameCode.h"
#include "devices/Tape.h"
#include "devices/TapeExport.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "media/Player.h"
#include "output/TapeMaker.h"
#include "plat/Clock.h"
#include "plat/User.h"
#include "../../model/tests/log_kit.h"

namespace tape_kit {

// ---- a run made from the panel, on the held clock ------------------------------------------------

// Where a run stands, as the kit watches it move: busy or not, its segment, its position on the
// make clock, recording or not, and the step the player's status line shows.
inline std::string RunPosition(TapeMaker* run) {
    std::string status;
    if (Player* player = GetPlayer())
        if (CWnd* line = player->GetDlgItem(Player::idStatusText)) {
            CString text;
            line->GetWindowText(text);
            status = static_cast<LPCTSTR>(text);
        }
    if (!run)
        return "no run; status \"" + status + "\"";
    return std::string(run->IsBusy() ? "busy" : "not busy") + ", segment " +
           std::to_string(run->GetSegmentStart().GetValue()) + ".." + std::to_string(run->GetSegmentEnd().GetValue()) +
           ", made to " + std::to_string(run->GetLastPosition().GetValue()) +
           (run->IsRecording() ? ", recording" : "") + "; status \"" + status + "\"";
}

// Handles this thread's messages (the run's dialogs and panel updates among them) until `done`,
// moving the held clock only while no run is busy: during a run the worker's own reads and sleeps
// move it, and no thread's timed wait does (the player's position poll among them), so that the
// turns a busy machine gives the worker cannot make the run's record commands late. A busy
// machine may make the run take any time: only a minute of real time in which neither where the
// run stands nor (while it is busy) the held clock moved ends the wait, as a failure that names
// where it stood. False when `done` never came.
template <class F>
bool PumpWhileMaking(const std::function<TapeMaker*()>& maker, F done) {
    using Real = std::chrono::steady_clock;
    const auto stillLimit = std::chrono::seconds(60);
    struct WaitsMoveClockAgain {
        ~WaitsMoveClockAgain() { plat::Clock::SetWaitsMoveHeldClock(true); }
    } again;
    TapeMaker* started = maker();
    plat::Clock::SetWaitsMoveHeldClock(!(started && started->IsBusy()));
    std::string stood = RunPosition(started);
    uint64_t clock = plat::Clock::PeekMs();
    Real::time_point moved = Real::now();
    for (;;) {
        plat::user::PumpUntilIdle();
        if (done())
            return true;
        plat::Clock::WaitForPacers();
        TapeMaker* run = maker();
        const bool busy = run && run->IsBusy();
        plat::Clock::SetWaitsMoveHeldClock(!busy);
        if (!busy)
            ::Sleep(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string now = RunPosition(run);
        const uint64_t ms = plat::Clock::PeekMs();
        // The clock counts as the run's only while it is busy: otherwise the sleep above moved it.
        if (now != stood || (busy && ms != clock)) {
            stood = now;
            moved = Real::now();
        } else if (Real::now() - moved > stillLimit) {
            ADD_FAILURE() << "the tape run stood still for a minute: " << now << ", held clock at " << ms;
            return false;
        }
        clock = ms;
    }
}

// ---- a recorded tape against the movie made --------------------------------------------------

// A tape of a machine root's tapes folder as decktape reads it, with the tapes its frames refer to.
struct TapeOnDisk {
    std::shared_ptr<devices::Tape> tape;  // null when it cannot be read
    devices::TapeFinder finder;
};
inline TapeOnDisk LoadTape(const std::string& rootPath, const std::string& name) {
    const std::string folder = rootPath + "/tapes";
    auto loaded = std::make_shared<std::map<std::string, std::shared_ptr<devices::Tape>>>();
    TapeOnDisk out;
    out.finder = [folder, loaded](const std::string& tape) -> std::shared_ptr<devices::Tape> {
        if (tape.empty() || tape.find('/') != std::string::npos)
            return nullptr;
        auto it = loaded->find(tape);
        if (it != loaded->end())
            return it->second;
        return (*loaded)[tape] = devices::Tape::Load(folder, tape, nullptr);
    };
    out.tape = out.finder(name);
    return out;
}

// The movie as the make-tape panel lays it out for making (a copy, its times fixed with the
// make-tape constraints and the auto-trim).
inline RefPtr<ClipList> LaidOutForMaking(const ClipList& movie) {
    RefPtr<ClipList> made(new ClipList);
    made->CopyFrom(movie, FALSE, FALSE);
    made->FixTimes(NULL, 1, 0, 1);
    return made;
}

// While it lives, the scenes of a list read their tape positions as a tape run reads them: through
// their tapes' counter data from the capture, whose positions may differ from the plain count from
// the tape's start by a frame.
class CounterData {
public:
    explicit CounterData(ClipList& list) : m_list(list) { m_list.UnifySourceTapes(TRUE); }
    ~CounterData() { m_list.UnifySourceTapes(FALSE); }
    CounterData(const CounterData&) = delete;
    CounterData& operator=(const CounterData&) = delete;

private:
    ClipList& m_list;
};

// The positions between the first and the last recorded frame that hold no recording, a line for
// each run of them; empty when the recording has no hole.
inline std::string UnrecordedPositions(devices::Tape& record) {
    std::string out;
    const std::vector<int> recorded = record.RecordedPositions();
    for (size_t i = 1; i < recorded.size(); i++)
        if (recorded[i] != recorded[i - 1] + 1)
            out += "positions " + std::to_string(recorded[i - 1] + 1) + ".." + std::to_string(recorded[i] - 1) +
                   " not recorded\n";
    return out;
}

// The scenes of a made list on the recorded tape: every frame of a scene clip of the pictures'
// track lies at its movie position + shift, a copy of its source tape's frame (the clip's tape
// position on, on the deck tape that `deckTape` names for the clip) give or take `slack` frames:
// the decks' latencies may move a cut by a frame, and where the source deck's frames change right
// at the record deck's moments a frame may repeat and the next be passed over. Frames under a transition, and
// `margin` frames either side of a cut, are left to the checks of what is made there, and so are
// frames that the shift puts before the recording's first frame. What differs, a line for each
// scene that does; empty when every frame is there.
inline std::string CompareScenes(devices::Tape& record, const ClipList& made,
                                 const std::function<std::string(const Clip&)>& deckTape, int shift = 0,
                                 int slack = 2, int margin = 2) {
    std::string out;
    const std::vector<int> recorded = record.RecordedPositions();
    if (recorded.empty())
        return "nothing recorded\n";
    const ClipPtrList& clips = made.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        const Clip* clip = clips.GetNext(pos);
        if (clip->GetTrack() != 0 || !clip->GetScene())
            continue;
        const std::string tape = deckTape(*clip);
        int from = clip->GetStart().GetValue() + margin, to = clip->GetEnd().GetValue() - margin;
        // A transition over either end takes those frames.
        for (POSITION t = clips.GetHeadPosition(); t;) {
            const Clip* other = clips.GetNext(t);
            if (other->GetTrack() != 0 || !other->GetTransition())
                continue;
            const int start = other->GetStart().GetValue(), end = other->GetEnd().GetValue();
            if (start <= from && end > from)
                from = end + margin;
            if (start < to && end >= to)
                to = start - margin;
        }
        int wrong = 0, missing = 0, firstBad = 0;
        std::string example;
        from = std::max(from, recorded.front() - shift);
        for (int movie = from; movie < to; movie++) {
            const int wanted = clip->GetTapePosition().GetValue() + (movie - clip->GetStart().GetValue());
            devices::Tape::Base base;
            int lines = 0;
            const bool there = record.RecordedFrame(movie + shift, &base, &lines);
            const bool good = there && base.tape == tape && std::abs(base.position - wanted) <= slack;
            if (good)
                continue;
            if (!missing && !wrong) {
                firstBad = movie;
                example = there ? (base.tape.empty() ? std::string("black") : base.tape) + " " +
                                      std::to_string(base.position)
                                : std::string("nothing");
                example += " for " + tape + " " + std::to_string(wanted);
            }
            (there ? wrong : missing)++;
        }
        if (wrong || missing)
            out += "scene at " + std::to_string(clip->GetStart().GetValue()) + ": " + std::to_string(wrong) +
                   " of frames " + std::to_string(from) + ".." + std::to_string(to - 1) + " wrong, " +
                   std::to_string(missing) + " missing; at " + std::to_string(firstBad) + " (tape " +
                   std::to_string(firstBad + shift) + ") " + example + "\n";
    }
    return out;
}

inline std::string CompareScenes(devices::Tape& record, const ClipList& made, const std::string& deckTape,
                                 int shift = 0, int slack = 2, int margin = 2) {
    return CompareScenes(record, made, [&deckTape](const Clip&) { return deckTape; }, shift, slack, margin);
}

// What the movie puts at each of its frames, as the record deck's tape keeps a frame: a scene's
// source frame (with a title's lines over it or not), a picture of the box's own (a still), or a
// transition's mix of two.
struct MovieFrame {
    enum Kind { Scene, Still, Mix } kind = Still;
    std::string tape;  // a scene's deck tape
    int position = 0;  // its frame there
    bool overlay = false;
    bool operator==(const MovieFrame& o) const {
        return kind == o.kind && tape == o.tape && position == o.position && overlay == o.overlay;
    }
    std::string Describe() const {
        switch (kind) {
        case Scene:
            return tape + "@" + std::to_string(position) + (overlay ? "+title" : "");
        case Still:
            return "still";
        default:
            return "mix";
        }
    }
};

// The frames of a made list from its first to its last, the scenes' from the deck tape `deckTape`
// names for each.
inline std::vector<MovieFrame> FramesOfMovie(const ClipList& made,
                                             const std::function<std::string(const Clip&)>& deckTape) {
    std::vector<MovieFrame> out;
    const ClipPtrList& clips = made.GetClips();
    int end = 0;
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        const Clip* clip = clips.GetNext(pos);
        if (clip->GetTrack() == 0)
            end = std::max(end, int(clip->GetEnd().GetValue()));
    }
    for (int movie = 0; movie < end; movie++) {
        MovieFrame frame;
        const Clip *transition = nullptr, *picture = nullptr;
        bool overlay = false;
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            const Clip* clip = clips.GetNext(pos);
            if (clip->GetStart().GetValue() > movie || clip->GetEnd().GetValue() <= movie)
                continue;
            if (clip->GetTrack() == 1 && !clip->GetTransition())
                overlay = true;
            if (clip->GetTrack() != 0)
                continue;
            if (clip->GetTransition())
                transition = clip;
            else if (!picture)
                picture = clip;
        }
        if (transition) {
            frame.kind = MovieFrame::Mix;
        } else if (picture && picture->GetScene()) {
            frame.kind = MovieFrame::Scene;
            frame.tape = deckTape(*picture);
            frame.position = int(picture->GetTapePosition().GetValue()) + movie - int(picture->GetStart().GetValue());
            frame.overlay = overlay;
        }
        out.push_back(frame);
    }
    return out;
}

// A recorded frame as the movie's frames are told: a copy of a source frame, with a title over it
// (some of its pixels plainly not the source's), a picture of its own (no source under it, or
// hardly a pixel of it), or, under a transition, a mix of two.
inline MovieFrame RecordedMovieFrame(devices::Tape& record, const devices::TapeFinder& finder, int position,
                                     bool underTransition) {
    MovieFrame frame;
    devices::Tape::Base base;
    int lines = 0;
    if (!record.RecordedFrame(position, &base, &lines)) {
        frame.kind = MovieFrame::Mix;
        frame.tape = "nothing";
        return frame;
    }
    std::shared_ptr<devices::Tape> source = base.tape.empty() ? nullptr : finder(base.tape);
    if (!source) {
        frame.kind = MovieFrame::Still;
        return frame;
    }
    // The share of the picture's pixels that plainly differ from the source frame under it (the
    // box's mixing may move a colour by a step or two where nothing is laid over it), and the mean
    // difference of its colours, which a transition's first mixes of two pictures already move.
    int share = 0;
    long long mean = 0;
    if (lines > 0) {
        const int height = record.PictureLines(position);
        const std::vector<uint8_t> got = devices::FrameToRgb(record, position, height, finder);
        const std::vector<uint8_t> under = devices::FrameToRgb(*source, base.position, height, finder);
        size_t differ = 0;
        long long sum = 0;
        for (size_t i = 0; i + 2 < got.size() && i + 2 < under.size(); i += 3) {
            const int d0 = std::abs(got[i] - under[i]), d1 = std::abs(got[i + 1] - under[i + 1]),
                      d2 = std::abs(got[i + 2] - under[i + 2]);
            differ += d0 > 24 || d1 > 24 || d2 > 24;
            sum += d0 + d1 + d2;
        }
        const size_t pixels = std::max<size_t>(1, got.size() / 3);
        share = int(differ * 1000 / pixels);
        mean = sum / (3 * static_cast<long long>(pixels));
    }
    if (underTransition && (share > 2 || mean > 2)) {
        frame.kind = MovieFrame::Mix;
        return frame;
    }
    if (share >= 990) {
        frame.kind = MovieFrame::Still;
        return frame;
    }
    frame.kind = MovieFrame::Scene;
    frame.tape = base.tape;
    frame.position = base.position;
    frame.overlay = share > 2;
    return frame;
}

// Every frame of the recorded tape from `first` against the frame the movie puts there: a scene's
// frames each on its source frame, in order; a cut, a transition's ends and a title's ends may
// fall a frame early or late (the frame then is what the movie has a frame before or after); the
// tape holds nothing after the movie. What differs, a line for each run of frames that does;
// empty when the tape is the movie.
inline std::string CompareMovie(devices::Tape& record, const devices::TapeFinder& finder, const ClipList& made,
                                const std::function<std::string(const Clip&)>& deckTape, int first) {
    const std::vector<MovieFrame> want = FramesOfMovie(made, deckTape);
    std::string out;
    int runFrom = -1;
    std::string runText;
    auto close = [&](int movie) {
        if (runFrom < 0)
            return;
        out += "movie " + std::to_string(runFrom) + ".." + std::to_string(movie - 1) + " (tape " +
               std::to_string(first + runFrom) + "..): " + runText + "\n";
        runFrom = -1;
    };
    for (int movie = 0; movie < int(want.size()); movie++) {
        const bool mix = want[size_t(movie)].kind == MovieFrame::Mix ||
                         (movie > 0 && want[size_t(movie) - 1].kind == MovieFrame::Mix) ||
                         (movie + 1 < int(want.size()) && want[size_t(movie) + 1].kind == MovieFrame::Mix);
        const MovieFrame got = RecordedMovieFrame(record, finder, first + movie, mix);
        bool good = got == want[size_t(movie)];
        if (!good && want[size_t(movie)].kind == MovieFrame::Mix) {
            // A transition's first and last frames may show one picture whole: black or a still,
            // or the frame of the scene on either side that goes on under it. Every other frame
            // of it mixes two.
            const bool before = movie > 0 && want[size_t(movie) - 1].kind == MovieFrame::Mix;
            const bool after = movie + 1 < int(want.size()) && want[size_t(movie) + 1].kind == MovieFrame::Mix;
            if (!before || !after) {
                good = got.kind == MovieFrame::Mix || got.kind == MovieFrame::Still;
                for (int side : {-1, 1}) {
                    int at = movie;
                    while (at >= 0 && at < int(want.size()) && want[size_t(at)].kind == MovieFrame::Mix)
                        at += side;
                    if (good || at < 0 || at >= int(want.size()) || want[size_t(at)].kind != MovieFrame::Scene)
                        continue;
                    const MovieFrame& scene = want[size_t(at)];
                    good = got.kind == MovieFrame::Scene && got.tape == scene.tape &&
                           got.position == scene.position + (movie - at);
                }
            }
        }
        // At an edge of what the movie shows, the frame before or after it will do.
        for (int d : {-1, 1}) {
            const int other = movie + d;
            if (good || other < 0 || other >= int(want.size()))
                continue;
            const MovieFrame& next = want[size_t(other)];
            const MovieFrame& here = want[size_t(movie)];
            const bool edge = next.kind != here.kind || next.tape != here.tape || next.overlay != here.overlay ||
                              (here.kind == MovieFrame::Scene && next.position != here.position + d);
            // A title that comes or goes a frame early or late, over the frame that is due.
            MovieFrame titled = here;
            titled.overlay = next.overlay;
            good = edge && (got == next || (next.overlay != here.overlay && got == titled));
        }
        if (good) {
            close(movie);
            continue;
        }
        if (runFrom < 0) {
            runFrom = movie;
            runText = "want " + want[size_t(movie)].Describe() + ", got " + got.Describe();
        }
    }
    close(int(want.size()));
    const std::vector<int> recorded = record.RecordedPositions();
    if (!recorded.empty() && recorded.back() > first + int(want.size()))
        out += "recorded on to tape " + std::to_string(recorded.back()) + " past the movie's end at tape " +
               std::to_string(first + int(want.size()) - 1) + "\n";
    return out;
}

// The recorded frames [first, first + frames) against a picture at the box's size (24 or 32 bits):
// the mean difference of a frame's colours from the picture's, over the picture's lines, must stay
// within `tolerance` (the box's colour space and its halved chroma round a little). What differs,
// a line for each run of frames that does; empty when all match.
inline std::string ComparePicture(devices::Tape& record, const devices::TapeFinder& finder, int first, int frames,
                                  const Dib& picture, int tolerance = 6) {
    const int width = std::min(picture.Width(), int(devices::Tape::kWidth));
    const int height = std::min(picture.Height(), int(devices::Tape::kLines));
    const int bytes = picture.BitCount() / 8;
    if (width <= 0 || height <= 0 || bytes < 3)
        return "no picture to compare with\n";
    std::string out;
    int runFrom = 0, worst = -1;  // -1: no run of bad frames open
    auto close = [&](int end) {
        if (worst < 0)
            return;
        out += "frames " + std::to_string(runFrom) + ".." + std::to_string(end - 1) +
               (worst == INT_MAX ? std::string(" not recorded") : " differ by up to " + std::to_string(worst)) + "\n";
        worst = -1;
    };
    for (int position = first; position < first + frames; position++) {
        int difference = INT_MAX;
        if (record.IsRecorded(position)) {
            const std::vector<uint8_t> rgb = devices::FrameToRgb(record, position, height, finder);
            long long sum = 0;
            for (int y = 0; y < height; y++) {
                const BYTE* want = picture.PixelAddress(0, y);
                const uint8_t* got = rgb.data() + size_t(y) * devices::Tape::kWidth * 3;
                for (int x = 0; x < width; x++, want += bytes, got += 3)
                    sum += std::abs(got[0] - want[2]) + std::abs(got[1] - want[1]) + std::abs(got[2] - want[0]);
            }
            difference = int(sum / (3LL * width * height));
        }
        if (difference <= tolerance) {
            close(position);
            continue;
        }
        if (worst < 0)
            runFrom = position;
        worst = std::max(worst, difference);
    }
    close(first + frames);
    return out;
}

// The recorded frames [first, first + frames) with an overlay (a title) over the frames they
// copy: inside the overlay, where its alpha (8 bits, at the picture's size) is full, the overlay's
// colours; away from it, where the alpha is 0, the copied frame's. Pixels within two of an edge
// are left out (the box's halved chroma mixes the two sides there). Each colour within
// `tolerance`, for all but `spare` in a hundred of either kind of pixel. What differs, a line for
// each frame that does; empty when all match.
inline std::string CompareOverlay(devices::Tape& record, const devices::TapeFinder& finder, int first, int frames,
                                  const Dib& picture, const Dib& alpha, int tolerance = 24, int spare = 1) {
    const int width = std::min({picture.Width(), alpha.Width(), int(devices::Tape::kWidth)});
    const int height = std::min({picture.Height(), alpha.Height(), int(devices::Tape::kLines)});
    const int bytes = picture.BitCount() / 8;
    if (width <= 0 || height <= 0 || bytes < 3 || alpha.BitCount() != 8)
        return "no overlay to compare with\n";
    // 1: inside the overlay, 2: away from it, 0: near an edge.
    std::vector<uint8_t> kind(size_t(width) * size_t(height), 0);
    for (int y = 1; y + 1 < height; y++)
        for (int x = 2; x + 2 < width; x++) {
            const int a = alpha.PixelAddress(x, y)[0];
            if (a != 0 && a != 255)
                continue;
            bool even = true;
            for (int dy = -1; dy <= 1 && even; dy++)
                for (int dx = -2; dx <= 2 && even; dx++)
                    even = alpha.PixelAddress(x + dx, y + dy)[0] == a;
            if (even)
                kind[size_t(y) * size_t(width) + size_t(x)] = a ? 1 : 2;
        }
    std::string out;
    for (int position = first; position < first + frames; position++) {
        devices::Tape::Base base;
        int lines = 0;
        std::shared_ptr<devices::Tape> source;
        if (!record.RecordedFrame(position, &base, &lines) || !(source = finder(base.tape))) {
            out += "frame " + std::to_string(position) + " is not a recorded copy\n";
            continue;
        }
        const std::vector<uint8_t> got = devices::FrameToRgb(record, position, height, finder);
        const std::vector<uint8_t> under = devices::FrameToRgb(*source, base.position, height, finder);
        long long count[3] = {}, wrong[3] = {};
        for (int y = 0; y < height; y++) {
            const BYTE* want = picture.PixelAddress(0, y);
            for (int x = 0; x < width; x++, want += bytes) {
                const int k = kind[size_t(y) * size_t(width) + size_t(x)];
                if (!k)
                    continue;
                const size_t at = (size_t(y) * devices::Tape::kWidth + size_t(x)) * 3;
                const int r = k == 1 ? want[2] : under[at], g = k == 1 ? want[1] : under[at + 1],
                          b = k == 1 ? want[0] : under[at + 2];
                count[k]++;
                wrong[k] += std::abs(got[at] - r) > tolerance || std::abs(got[at + 1] - g) > tolerance ||
                            std::abs(got[at + 2] - b) > tolerance;
            }
        }
        if (!count[1] || wrong[1] * 100 > count[1] * spare || wrong[2] * 100 > count[2] * spare)
            out += "frame " + std::to_string(position) + ": " + std::to_string(wrong[1]) + " of " +
                   std::to_string(count[1]) + " overlay pixels and " + std::to_string(wrong[2]) + " of " +
                   std::to_string(count[2]) + " others differ\n";
    }
    return out;
}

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
    // The record deck's tape, and the tapes that its frames refer to.
    devices::Tape& RecordTape() {
        cable->Flush();
        return *cable->FindTape("blank");
    }
    devices::TapeFinder Finder() {
        return [this](const std::string& name) { return cable->FindTape(name); };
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
