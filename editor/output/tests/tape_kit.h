// The tape runs' machine: the deck tests' bench (the box on LPT1, a LANC source deck with the
// sample tape and an infrared record deck with a blank tape on COM1) with the hardware connection
// manager, a tape maker that keeps the names of its steps, movies of scenes of captured tapes, and
// a reader of what the record deck put on its tape. The comparisons of a recorded tape with the
// movie that was made serve the editor's own tests too.
#pragma once
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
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
#include "devices/VideoGrid.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "WipeDescriptor.h"
#include "media/YuvConvert.h"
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

// The make-tape delays calibrated for the bench's infrared record deck (its latencies and the time
// its infrared send takes), as the record deck's set-up does it for a user. False without a record
// deck.
inline bool CalibrateForTheBenchsRecordDeck(HardwareManager* hardware, Settings* settings) {
    if (!hardware || !settings || !hardware->GetRecordDeck(TRUE, TRUE))
        return false;
    const int sentBefore = hardware->m_nIrSendTime;
    hardware->RecordCommand(1);
    const int send = TapeMaker::MsToFrames(hardware->m_nIrSendTime - sentBefore);
    settings->SetRecordDelay(45 + send);
    settings->SetPauseDelay(3 + send);
    return true;
}

// While it lives, only a run's own reads and sleeps move the held clock: the run's player polls its
// position on a timer from its start, and a poll that ran out would move the clock on under the
// worker, by a frame and more at a time. Timed waits move it again afterwards.
struct RunOwnsClock {
    RunOwnsClock() { plat::Clock::SetWaitsMoveHeldClock(false); }
    ~RunOwnsClock() { plat::Clock::SetWaitsMoveHeldClock(true); }
    RunOwnsClock(const RunOwnsClock&) = delete;
    RunOwnsClock& operator=(const RunOwnsClock&) = delete;
};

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
    RunOwnsClock owns;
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

// ---- the movie, frame for frame ----------------------------------------------------------------

// The tests build without optimisation; the comparisons go through every sample of every frame,
// so they are built optimised (their loops index raw pointers, which the flag reaches).
#pragma GCC push_options
#pragma GCC optimize("O2")

// A picture of the movie: black, a scene's source frame (on the deck tape that plays it) or a
// still, with a title over it or not.
struct MoviePicture {
    enum Kind { Black, Scene, Still } kind = Black;
    std::string tape;
    int position = 0;
    const Clip* still = nullptr;
    const Clip* title = nullptr;
    std::string Describe() const {
        std::string out = kind == Scene ? tape + "@" + std::to_string(position) : kind == Still ? "still" : "black";
        return title ? out + "+title" : out;
    }
};

// What the movie holds at one of its frames, as the movie file has it: a picture, or under a
// transition a mix of the outgoing and the incoming picture (step of steps).
struct ExpectedFrame {
    bool mix = false, fade = false, slide = false;
    MoviePicture picture, incoming;
    int step = 0, steps = 0;
    const Clip* transition = nullptr;  // the transition clip of a mix
    bool throughBlack = false;         // a transition the tape makes as a fade through black
    bool fromBlack = false, toBlack = false;  // nothing before it, nothing after it
    std::string Describe() const {
        if (!mix)
            return picture.Describe();
        return (fade ? "fade " : "mix ") + picture.Describe() + ">" + incoming.Describe() + " " +
               std::to_string(step + 1) + "/" + std::to_string(steps);
    }
};

// The frames of a list laid out for making, from its first to its last picture: a scene plays
// its source frames; a transition between two scenes mixes the first one's last frame (held) into
// the second as it plays, one from or into a still mixes the scene as it plays with the still,
// a fade takes the picture under it to or from black, and a transition with nothing before it
// starts from black.
// A transition in `cuts` (the run made it as a cut: a title held the box) is the picture before
// it up to that picture's end, then the one after it, each with the title over it.
inline std::vector<ExpectedFrame> ExpectedMovie(const ClipList& made,
                                                const std::function<std::string(const Clip&)>& deckTape,
                                                const std::vector<const Clip*>& cuts = {}) {
    const ClipPtrList& clips = made.GetClips();
    int end = 0;
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        const Clip* clip = clips.GetNext(pos);
        if (clip->GetTrack() == 0)
            end = std::max(end, int(clip->GetEnd().GetValue()));
    }
    auto pictureOf = [&](const Clip* clip, int movie) {
        MoviePicture p;
        if (!clip)
            return p;
        if (clip->GetScene()) {
            p.kind = MoviePicture::Scene;
            p.tape = deckTape(*clip);
            p.position = int(clip->GetTapePosition().GetValue()) + movie - int(clip->GetStart().GetValue());
        } else if (clip->GetGraphicAsset()) {
            p.kind = MoviePicture::Still;
            p.still = clip;
        }
        return p;
    };
    std::vector<ExpectedFrame> out;
    for (int movie = 0; movie < end; movie++) {
        const Clip *transition = nullptr, *picture = nullptr, *title = nullptr;
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            const Clip* clip = clips.GetNext(pos);
            if (clip->GetStart().GetValue() > movie || clip->GetEnd().GetValue() <= movie)
                continue;
            if (clip->GetTrack() == 1 && !clip->GetTransition() && !title && clip->GetGraphicAsset())
                title = clip;
            if (clip->GetTrack() != 0)
                continue;
            if (clip->GetTransition())
                transition = clip;
            else if (!picture)
                picture = clip;
        }
        ExpectedFrame frame;
        if (transition && std::find(cuts.begin(), cuts.end(), transition) != cuts.end()) {
            const Clip* before = transition->GetPrev();
            const Clip* after = transition->GetNext();
            if (before && before->GetTrack() == 0 && movie < int(before->GetEnd().GetValue()))
                picture = before;
            else if (after && after->GetTrack() == 0)
                picture = after;
            transition = nullptr;
        }
        if (!transition) {
            frame.picture = pictureOf(picture, movie);
            frame.picture.title = frame.picture.kind == MoviePicture::Black ? nullptr : title;
            out.push_back(frame);
            continue;
        }
        frame.mix = true;
        frame.transition = transition;
        frame.slide = transition->GetTransition()->GetSlideType() != 8;
        frame.step = movie - int(transition->GetStart().GetValue());
        frame.steps = int(transition->GetDuration().GetValue());
        const Clip* before = transition->GetPrev();
        const Clip* after = transition->GetNext();
        if (before && before->GetTrack() != 0)
            before = nullptr;
        if (after && after->GetTrack() != 0)
            after = nullptr;
        const bool stills = before && after && !before->GetScene() && !after->GetScene();
        frame.fromBlack = !before;
        frame.toBlack = !after;
        if (transition->GetTransition()->IsFade() || stills || !after) {
            // To or from black, whatever plays under it.
            frame.fade = true;
            frame.throughBlack = !transition->GetTransition()->IsFade() && after;
            frame.slide = false;
            frame.picture = pictureOf(picture, movie);
        } else if (before && before->GetScene() && after->GetScene()) {
            frame.picture = pictureOf(before, int(before->GetEnd().GetValue()) - 1);
            frame.incoming = pictureOf(after, movie);
        } else {
            frame.picture = before ? pictureOf(before, movie) : MoviePicture();
            frame.incoming = pictureOf(after, movie);
        }
        out.push_back(frame);
    }
    return out;
}

// Where a recorded frame lies between two pictures: of the pixels where the two differ plainly,
// how many are no mix of them (neither one, nor on the way from one to the other as a wipe's soft
// edge or a dissolve is), and how many are the one or the other whole.
struct MixShares {
    long considered = 0, strays = 0, first = 0, second = 0;
};
inline MixShares MixOf(const std::vector<uint8_t>& got, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    MixShares s;
    const size_t n = std::min({got.size(), a.size(), b.size()});
    for (size_t i = 0; i + 2 < n; i += 3) {
        double dot = 0, norm = 0;
        for (int c = 0; c < 3; c++) {
            const double d = double(a[i + c]) - b[i + c];
            dot += (double(got[i + c]) - b[i + c]) * d;
            norm += d * d;
        }
        if (norm < 40.0 * 40.0)
            continue;
        s.considered++;
        const double t = dot / norm;
        double off = 0;
        for (int c = 0; c < 3; c++)
            off = std::max(off, std::abs(double(got[i + c]) - (b[i + c] + t * (double(a[i + c]) - b[i + c]))));
        if (t < -0.25 || t > 1.25 || off > 32)
            s.strays++;
        else if (t > 0.985)
            s.first++;
        else if (t < 0.015)
            s.second++;
    }
    return s;
}

// A picture of the movie as RGB at the tape's size: a source frame, a still at the box's size
// (with the title keyed into it, as the box is given a still with a title), or black.
class MoviePictures {
public:
    MoviePictures(const devices::TapeFinder& finder, int height) : m_finder(finder), m_height(height) {}
    std::vector<uint8_t> Rgb(const MoviePicture& p) {
        const std::vector<uint8_t> black(size_t(devices::Tape::kWidth) * size_t(m_height) * 3, 0);
        if (p.kind == MoviePicture::Scene) {
            std::shared_ptr<devices::Tape> tape = m_finder(p.tape);
            return tape ? devices::FrameToRgb(*tape, p.position, m_height, m_finder) : black;
        }
        if (p.kind == MoviePicture::Black)
            return black;
        const std::pair<const Clip*, const Clip*> key(p.still, p.title);
        auto it = m_stills.find(key);
        if (it != m_stills.end())
            return it->second;
        std::vector<uint8_t> rgb = black;
        if (RefPtr<Dib> picture = Picture(p.still)) {
            if (p.title)
                if (RefPtr<Dib> overlay = Picture(p.title))
                    if (RefPtr<Dib> alpha = p.title->GetGraphicAsset()->GetAlpha(kTvWidth, kTvHeight, Aspect()))
                        picture->Composite(*overlay, *alpha);
            const int bytes = picture->BitCount() / 8;
            for (int y = 0; y < std::min(m_height, picture->Height()); y++)
                for (int x = 0; x < std::min(int(devices::Tape::kWidth), picture->Width()); x++) {
                    const BYTE* px = picture->PixelAddress(x, y);
                    uint8_t* out = &rgb[(size_t(y) * devices::Tape::kWidth + size_t(x)) * 3];
                    out[0] = px[2], out[1] = px[1], out[2] = px[0];
                    (void)bytes;
                }
        }
        return m_stills[key] = rgb;
    }
    // A picture as the box and the tape hold it: luma and chroma planes (Cb, Cr for each pair of
    // pixels) of the tape's frames; a still as the box converts the picture it is given.
    struct Planes {
        std::vector<uint8_t> luma, chroma;
    };
    Planes PlanesOf(const MoviePicture& p) {
        Planes out;
        out.luma.assign(devices::Tape::kPlane, 16);
        out.chroma.assign(devices::Tape::kPlane, 128);
        if (p.kind == MoviePicture::Scene) {
            if (std::shared_ptr<devices::Tape> tape = m_finder(p.tape))
                tape->Render(p.position, out.luma.data(), out.chroma.data(), m_finder);
            return out;
        }
        if (p.kind == MoviePicture::Black)
            return out;
        RefPtr<Dib> picture = Picture(p.still);
        if (!picture || picture->BitCount() < 24)
            return out;
        if (p.title)
            if (RefPtr<Dib> overlay = Picture(p.title))
                if (RefPtr<Dib> alpha = p.title->GetGraphicAsset()->GetAlpha(kTvWidth, kTvHeight, Aspect()))
                    picture->Composite(*overlay, *alpha);
        const int w = std::min(int(devices::Tape::kWidth), picture->Width());
        const bool four = picture->BitCount() == 32;
        std::vector<uint8_t> alphaRow(static_cast<size_t>(w));
        for (int y = 0; y < std::min(m_height, picture->Height()); y++)
            RgbToYuv422Row(&out.luma[size_t(y) * devices::Tape::kWidth], &out.chroma[size_t(y) * devices::Tape::kWidth],
                           four ? alphaRow.data() : nullptr, picture->PixelAddress(0, y), w);
        return out;
    }
    RefPtr<Dib> Picture(const Clip* clip) {
        return clip && clip->GetAsset() ? clip->GetAsset()->GetPicture(kTvWidth, kTvHeight, Aspect()) : nullptr;
    }
    RefPtr<Dib> Alpha(const Clip* clip) {
        GraphicAsset* graphic = clip ? clip->GetGraphicAsset() : nullptr;
        return graphic ? graphic->GetAlpha(kTvWidth, kTvHeight, Aspect()) : nullptr;
    }
    static constexpr int kTvWidth = 720, kTvHeight = 480;
    static double Aspect() { return double(kTvHeight) * 4 / (double(kTvWidth) * 3); }

    // A title at the box's size as CompareOverlay looks at it, worked out once: for each pixel 1
    // inside its ink, 2 away from it, 0 near an edge; and its colours.
    struct TitleLook {
        std::vector<uint8_t> kind, rgb;
    };
    const TitleLook* Title(const Clip* clip) {
        auto it = m_titles.find(clip);
        if (it != m_titles.end())
            return &it->second;
        TitleLook look;
        RefPtr<Dib> picture = Picture(clip), alpha = Alpha(clip);
        if (!picture || !alpha || alpha->BitCount() != 8 || picture->BitCount() < 24)
            return nullptr;
        const int w = std::min(kTvWidth, alpha->Width()), h = std::min(kTvHeight, alpha->Height());
        look.kind.assign(size_t(kTvWidth) * kTvHeight, 0);
        look.rgb.assign(size_t(kTvWidth) * kTvHeight * 3, 0);
        for (int y = 1; y + 1 < h; y++)
            for (int x = 2; x + 2 < w; x++) {
                const int a = alpha->PixelAddress(x, y)[0];
                if (a != 0 && a != 255)
                    continue;
                bool even = true;
                for (int dy = -1; dy <= 1 && even; dy++)
                    for (int dx = -2; dx <= 2 && even; dx++)
                        even = alpha->PixelAddress(x + dx, y + dy)[0] == a;
                if (!even)
                    continue;
                const size_t at = size_t(y) * kTvWidth + size_t(x);
                look.kind[at] = a ? 1 : 2;
                const BYTE* px = picture->PixelAddress(x, y);
                look.rgb[at * 3] = px[2], look.rgb[at * 3 + 1] = px[1], look.rgb[at * 3 + 2] = px[0];
            }
        return &(m_titles[clip] = look);
    }

private:
    std::map<const Clip*, TitleLook> m_titles;
    devices::TapeFinder m_finder;
    int m_height;
    std::map<std::pair<const Clip*, const Clip*>, std::vector<uint8_t>> m_stills;
};

// The movie file's weights of a mix at a progress: for each pixel of the frame's lines, the share
// of the outgoing picture there (of the picture under it, in a fade), 0 to 1, as the movie file
// draws the transition.
inline std::vector<float> FileWeights(const ExpectedFrame& want, double progress, int height) {
    const int width = devices::Tape::kWidth;
    std::vector<float> out(size_t(width) * size_t(height), 0.f);
    Transition* transition = want.transition ? want.transition->GetTransition() : nullptr;
    if (want.fade && (want.throughBlack || want.fromBlack || want.toBlack || !transition)) {
        // A fade out of black or into black takes its whole length, one between two pictures
        // passes through black at its middle.
        const double level = want.toBlack     ? 1 - progress
                             : want.fromBlack ? progress
                                              : progress < 0.5 ? 1 - 2 * progress : 2 * progress - 1;
        std::fill(out.begin(), out.end(), float(level));
        return out;
    }
    Clip* clip = const_cast<Clip*>(want.transition);
    RefPtr<Dib> white(new Dib(width, height, 24)), black(new Dib(width, height, 24)),
        drawn(new Dib(width, height, 24));
    white->Set(0xFFFFFF);
    black->Set(0);
    auto add = [&](Dib* first, Dib* second) {
        drawn->Set(0);
        transition->Mix(clip, drawn, first, second, progress);
        float* to = out.data();
        for (int y = 0; y < height; y++) {
            const BYTE* px = drawn->PixelAddress(0, y);
            for (int x = 0; x < width; x++)
                to[size_t(y) * size_t(width) + size_t(x)] += float(px[3 * x + 1]) / 255.f;
        }
    };
    add(white, black);
    // In a fade the picture under it is the incoming one from the middle on.
    if (want.fade)
        add(black, white);
    return out;
}

// Each pixel's distance to the nearest pixel of `region` (0 inside it) as the box's keyer measures
// a window's soft edge, the larger of the columns and the lines across, up to `cap`.
inline std::vector<uint8_t> DistanceTo(const std::vector<uint8_t>& region, int width, int height, int cap) {
    std::vector<uint8_t> across(region.size()), out(region.size());
    for (int y = 0; y < height; y++) {
        const uint8_t* in = region.data() + size_t(y) * size_t(width);
        uint8_t* row = across.data() + size_t(y) * size_t(width);
        int d = cap;
        for (int x = 0; x < width; x++) {
            d = in[x] ? 0 : std::min(cap, d + 1);
            row[x] = uint8_t(d);
        }
        d = cap;
        for (int x = width - 1; x >= 0; x--) {
            d = in[x] ? 0 : std::min(cap, d + 1);
            row[x] = uint8_t(std::min<int>(row[x], d));
        }
    }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int d = cap;
            for (int dy = -cap + 1; dy < cap; dy++) {
                const int yy = y + dy;
                if (yy < 0 || yy >= height)
                    continue;
                d = std::min(d, std::max<int>(across[size_t(yy) * size_t(width) + size_t(x)], std::abs(dy)));
            }
            out[size_t(y) * size_t(width) + size_t(x)] = uint8_t(d);
        }
    return out;
}

// A window wipe's frame as the box plays it, each pixel's share of the outgoing picture. The box
// plays the wipe field by field: an effect's in part (a still coming in over a scene) from the
// first field of the transition's first frame, so that a recorded frame j (its second field) shows
// the in part's field 2j + 2 of 2d, where the movie file has the end of its frame j; an out part
// (the held frame or a still going, a scene coming in) from a frame's second field, as its full
// pair loops from an odd field, so that frame j shows the out part's field 2j + 1, a field behind
// the file. The window's edge there is the file's at that field; its key keeps the graphic at full
// inside the window and lets it fall off outside over the field's softness in pixels (the effect
// engine's min(10, t x 10 / 50), t the step's distance from its nearer end), which holds back a
// graphic that shows inside the window and brings forward one outside it.
inline std::vector<float> BoxWindowWeights(const ExpectedFrame& want, double field, int height) {
    const int width = devices::Tape::kWidth;
    const bool outPart = want.incoming.kind == MoviePicture::Scene;
    const int fields = 2 * want.steps;
    const double progress = std::clamp(field / fields, 0.0, 1.0);
    std::vector<float> file = FileWeights(want, progress, height);
    Transition* transition = want.transition->GetTransition();
    const KR_WIPE_TYPE type = KR_WIPE_TYPE(transition->GetWipeType());
    const WipeDescriptor* row = outPart ? WipeDescriptor::FindOutWipeDescriptor(type) : WipeDescriptor::FindInWipeDescriptor(type);
    const int i = std::clamp(int(std::lround(field)), 0, fields);
    const int step = outPart ? 1000 - 1000 * i / fields : 1000 * i / fields;
    const bool invert = row->invert && step != 1000;
    const int t = step > 500 ? 1000 - step : step;
    const int softness = std::min(10, t * 10 / 50);
    int gain = 0xFF00 / std::max(1, softness);
    if (gain < 255)
        gain = 256;
    // The graphic is the outgoing picture in an out part, the incoming one in an in part; the
    // window holds the graphic, or, inverted, what is not the graphic.
    std::vector<uint8_t> window(file.size());
    for (size_t k = 0; k < file.size(); k++) {
        const bool graphic = outPart ? file[k] > 0.5f : file[k] < 0.5f;
        window[k] = graphic != invert;
    }
    const int cap = 0xFF00 / gain + 1;
    const std::vector<uint8_t> distance = DistanceTo(window, width, height, std::min(cap, 255));
    for (size_t k = 0; k < file.size(); k++) {
        const double key = std::max<int64_t>(0, 256 - int64_t(distance[k]) * gain * 256 / 0xFF00) / 256.0;
        const double graphic = invert ? 1 - key : key;
        file[k] = float(outPart ? graphic : 1 - graphic);
    }
    return file;
}

// An alpha wipe's frame by the pattern of switching moments the box was given: the pixels whose
// moment is at or above a threshold show the incoming picture, the others the outgoing one (the
// soft edge's pixels left out), and the threshold is where the movie file's wipe has it a field
// either side of the frame's progress `at` (its soft edge five moments either side of that).
inline std::string CompareSwitchingMoments(const ExpectedFrame& want, const std::vector<float>& weight, int height,
                                           double at, bool firstLine, const std::string& got) {
    Transition* kind = want.transition->GetTransition();
    RefPtr<Dib> pattern = kind->GetCachedPicture(MoviePictures::kTvWidth, MoviePictures::kTvHeight,
                                                 MoviePictures::Aspect());
    if (!pattern || pattern->BitCount() != 8)
        return got + ", no pattern to compare with";
    const bool reversed = want.transition->GetFlag16() != want.transition->IsReversed();
    const size_t width = devices::Tape::kWidth;
    long incoming[256] = {}, outgoing[256] = {}, counted = 0;
    for (int y = 0; y < std::min(height, pattern->Height()); y++) {
        // The box holds the pattern from one field, as it holds the picture it keys: a line pair
        // has the moments of its first line with a grabbed frame, of its second with a still.
        const BYTE* moments = pattern->PixelAddress(0, firstLine ? (y & ~1) : std::min(y | 1, pattern->Height() - 1));
        for (int x = 0; x < std::min(int(width), pattern->Width()); x++) {
            const float w = weight[size_t(y) * width + size_t(x)];
            if (w < 0 || (w > 0.1f && w < 0.9f))
                continue;
            const int moment = reversed ? 255 - moments[x] : moments[x];
            (w < 0.5f ? incoming : outgoing)[moment]++;
            counted++;
        }
    }
    if (!counted)
        return std::string();
    // errors[c]: the pixels on the other side of a threshold c (incoming from moment c up).
    long best = LONG_MAX, errors[257];
    for (int c = 0; c <= 256; c++) {
        errors[c] = 0;
        for (int v = 0; v < 256; v++)
            errors[c] += v >= c ? outgoing[v] : incoming[v];
        best = std::min(best, errors[c]);
    }
    const double steps = want.steps;
    const double lo = 255 - 255 * std::min(1.0, at + 0.5 / steps) - 6, hi = 255 - 255 * std::max(0.0, at - 0.5 / steps) + 6;
    int from = 256, to = -1;
    for (int c = 0; c <= 256; c++)
        if (errors[c] == best)
            from = std::min(from, c), to = std::max(to, c);
    if (std::getenv("KAVLO_TAPE_MIXES"))
        std::printf("  switching at %d..%d (%ld of %ld off), the file's %.0f..%.0f\n", from, to, best, counted, lo, hi);
    if (const char* folder = std::getenv("KAVLO_TAPE_PICTURES")) {
        std::vector<uint8_t> map(width * size_t(height) * 3, 0);
        for (int y = 0; y < std::min(height, pattern->Height()); y++) {
            const BYTE* moments = pattern->PixelAddress(0, firstLine ? (y & ~1) : std::min(y | 1, pattern->Height() - 1));
            for (int x = 0; x < std::min(int(width), pattern->Width()); x++) {
                const size_t i = size_t(y) * width + size_t(x);
                const float w = weight[i];
                const int moment = reversed ? 255 - moments[x] : moments[x];
                const bool bad = w >= 0 && !(w > 0.1f && w < 0.9f) && (moment >= from) != (w < 0.5f);
                map[i * 3] = bad ? 255 : uint8_t(moment / 2);
                map[i * 3 + 1] = map[i * 3 + 2] = bad ? 0 : uint8_t(moment / 2);
            }
        }
        if (FILE* f = std::fopen((std::string(folder) + "/moments-" + std::to_string(want.step) + ".ppm").c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", int(width), height);
            std::fwrite(map.data(), 1, map.size(), f);
            std::fclose(f);
        }
    }
    if (best > counted / 200)
        return got + ", " + std::to_string(best) + " of " + std::to_string(counted) +
               " pixels on the other side of the wipe's edge than the pattern has them";
    if (to < lo || from > hi)
        return got + ", the wipe switching at moments " + std::to_string(from) + ".." + std::to_string(to) +
               " where the movie has " + std::to_string(int(lo)) + ".." + std::to_string(int(hi));
    return std::string();
}

// A recorded frame under a transition against the two pictures and the movie file's mix of them,
// in the tape's own planes (luma for each pixel, chroma for each pair): every sample a mix of the
// two pictures' samples, each pixel's luma and chroma at one weight, and the weights where the
// movie file has them at this frame of the transition. Empty when it is so.
inline std::string CompareMix(devices::Tape& record, const devices::TapeFinder& finder, MoviePictures& pictures,
                              int position, const ExpectedFrame& want, const std::string& got) {
    // The box's picture window ends two lines above the frame's last: a graphic it shows whole
    // leaves the video there. Those two lines are left out.
    const int height = record.PictureLines(position) - 2;
    const size_t width = devices::Tape::kWidth, n = width * size_t(height);
    std::vector<uint8_t> luma(devices::Tape::kPlane), chroma(devices::Tape::kPlane);
    record.Render(position, luma.data(), chroma.data(), finder);
    MoviePictures::Planes a = pictures.PlanesOf(want.picture), b = pictures.PlanesOf(want.incoming);
    // A picture the box holds it shows from one field: a still written to it from its second
    // lines (each line pair shows the pair's second line), a scene's last frame grabbed from the
    // video's first field (each pair shows its first line).
    auto held = [height, width](MoviePictures::Planes& p, bool firstLine) {
        for (size_t y = 0; y + 1 < size_t(height); y += 2)
            for (std::vector<uint8_t>* plane : {&p.luma, &p.chroma})
                if (firstLine)
                    std::copy(plane->begin() + long(y * width), plane->begin() + long((y + 1) * width),
                              plane->begin() + long((y + 1) * width));
                else
                    std::copy(plane->begin() + long((y + 1) * width), plane->begin() + long((y + 2) * width),
                              plane->begin() + long(y * width));
    };
    // A still is the box's own picture under a fade too; the outgoing scene is held as its last
    // frame under any other transition into a scene.
    const MoviePicture* still = want.incoming.kind == MoviePicture::Scene ? &want.picture : &want.incoming;
    if (want.picture.kind == MoviePicture::Still)
        held(a, false);
    else if (!want.fade && want.picture.kind == MoviePicture::Scene && want.incoming.kind == MoviePicture::Scene)
        held(a, true);
    if (want.incoming.kind == MoviePicture::Still)
        held(b, false);
    if (want.slide)
        return std::string();
    // Each pixel's weight of the outgoing picture, from its luma where the pictures differ plainly
    // (-1 elsewhere); a sample outside the two pictures' range is of neither.
    std::vector<float> weight(n, -1.f);
    long considered = 0, strays = 0;
    double sum = 0;
    float* weights = weight.data();
    const uint8_t *aLuma = a.luma.data(), *bLuma = b.luma.data(), *gotLuma = luma.data();
    const uint8_t *aChroma = a.chroma.data(), *bChroma = b.chroma.data(), *gotChroma = chroma.data();
    for (size_t i = 0; i < n; i++) {
        const int first = aLuma[i], second = bLuma[i], sample = gotLuma[i];
        if (sample < std::min(first, second) - 3 || sample > std::max(first, second) + 3) {
            strays++;
            continue;
        }
        if (std::abs(first - second) < 12)
            continue;
        const float w = std::clamp(float(sample - second) / float(first - second), 0.f, 1.f);
        weights[i] = w;
        considered++;
        sum += w;
    }
    for (size_t i = 0; i < n; i++) {
        const int first = aChroma[i], second = bChroma[i], sample = gotChroma[i];
        bool stray;
        if (weights[i] >= 0) {
            const double expected = second + double(weights[i]) * (first - second);
            const double slack = 4 + double(std::abs(first - second)) / std::max(1, std::abs(aLuma[i] - bLuma[i]));
            stray = std::abs(sample - expected) > slack;
        } else {
            stray = sample < std::min(first, second) - 4 || sample > std::max(first, second) + 4;
        }
        strays += stray;
    }
    if (const char* folder = std::getenv("KAVLO_TAPE_PICTURES")) {
        std::vector<uint8_t> map(n * 3, 0);
        for (size_t i = 0; i < n; i++) {
            const int first = a.luma[i], second = b.luma[i], sample = luma[i];
            const bool bad = sample < std::min(first, second) - 3 || sample > std::max(first, second) + 3;
            map[i * 3] = bad ? 255 : uint8_t(sample / 2);
            map[i * 3 + 1] = map[i * 3 + 2] = bad ? 0 : uint8_t(sample / 2);
        }
        if (FILE* f = std::fopen((std::string(folder) + "/" + std::to_string(position) + "-strays.ppm").c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", int(width), height);
            std::fwrite(map.data(), 1, map.size(), f);
            std::fclose(f);
        }
    }
    if (strays > long(n / 2000))
        return got + ", " + std::to_string(strays) + " of " + std::to_string(2 * n) + " samples of neither picture";
    if (!considered)
        return std::string();
    // The box plays a transition field by field from the first field of its first frame, and a
    // recorded frame shows the frame's second field: frame j of d shows the transition at the end
    // of the movie file's frame j, (j + 1) / d, give or take the field a window's soft edge or a
    // pattern's steps make of it. It lies between the file's mixes a field either side of that
    // (a frame early or late lies two fields away).
    const double steps = want.steps, at = (want.step + 1) / steps;
    if (Transition* kind = want.transition && !want.throughBlack ? want.transition->GetTransition() : nullptr)
        if (kind->IsAlphaWipe())
            return CompareSwitchingMoments(want, weight, height, at, still->kind == MoviePicture::Scene, got);
    // A window wipe lies where the box plays it (BoxWindowWeights), give or take half a field
    // of its steps' rounding. A dissolve lies a field either side of the field the box shows
    // (an out part's a field behind the file, as a window wipe's).
    const bool window = !want.fade && want.transition->GetTransition()->GetWipeType() != Transition::wipeNone;
    const double boxField = want.incoming.kind == MoviePicture::Scene ? 2.0 * want.step + 1 : 2.0 * want.step + 2;
    const double from = window ? (boxField - 0.5) / (2 * steps) : want.fade ? at - 0.5 / steps : (boxField - 1) / (2 * steps),
                 to = window ? (boxField + 0.5) / (2 * steps) : want.fade ? at + 0.5 / steps : (boxField + 1) / (2 * steps);
    const std::vector<float> early = window ? BoxWindowWeights(want, boxField - 0.5, height)
                                            : FileWeights(want, std::max(0.0, from), height),
                             late = window ? BoxWindowWeights(want, boxField + 0.5, height)
                                           : FileWeights(want, std::min(1.0, to), height);
    double sumEarly = 0, sumLate = 0;
    long misplaced = 0;
    const float *earlyW = early.data(), *lateW = late.data();
    for (size_t i = 0; i < n; i++) {
        if (weights[i] < 0)
            continue;
        sumEarly += earlyW[i];
        sumLate += lateW[i];
        const bool sideEarly = earlyW[i] > 0.5f, sideLate = lateW[i] > 0.5f;
        // Plainly on the other side: a dissolve near its middle has every pixel near half, and
        // the luma's steps put some a little either side.
        misplaced += sideEarly == sideLate && std::abs(weights[i] - 0.5f) > 0.1f && (weights[i] > 0.5f) != sideEarly;
    }
    const double mean = sum / double(considered), meanEarly = sumEarly / double(considered),
                 meanLate = sumLate / double(considered);
    if (std::getenv("KAVLO_TAPE_MIXES")) {
        // The file's progress with the same share, in fields of the transition.
        double lo = 0, hi = 1;
        for (int k = 0; k < 12; k++) {
            const double mid = (lo + hi) / 2;
            const std::vector<float> w = FileWeights(want, mid, height);
            double m = 0;
            for (size_t i = 0; i < n; i++)
                if (weight[i] >= 0)
                    m += w[i];
            m /= double(considered);
            (m > mean ? lo : hi) = mid;
        }
        std::printf("mix at %d %s %s: outgoing %.3f, file %.3f..%.3f, %ld of %ld misplaced, %ld strays; field %.2f of %d\n",
                    position, want.Describe().c_str(),
                    want.transition ? std::string(want.transition->GetTransition()->GetDisplayName(nullptr)).c_str() : "",
                    mean, meanEarly, meanLate, misplaced, considered, strays, lo * 2 * steps, 2 * int(steps));
    }
    char text[200];
    // The box ends a transition in its full state: the incoming picture whole (where the file's
    // wipe may leave a few pixels of the outgoing one), and starts it from the outgoing one whole.
    // A fade through black reaches black at its middle, between the two.
    // An effect's out part starts in a frame's second field (its full pair loops from an odd
    // field), so it lies a whole field off, on the edge; the box's levels come in 128 steps, so
    // its share there may lie half a step beyond the file's.
    const bool black = want.fade && !want.fromBlack && !want.toBlack && from <= 0.5 && to >= 0.5;
    const bool last = want.step + 1 >= want.steps;
    const double slack = 0.005 + 0.5 / 128;
    const double low = to >= 1 || last || black ? 0.0 : std::min(meanEarly, meanLate) - slack,
                 high = from <= 0 ? 1.0 : std::max(meanEarly, meanLate) + slack;
    if (mean < low || mean > high) {
        std::snprintf(text, sizeof text, ", %.0f%% of the outgoing picture where the movie has %.0f%%..%.0f%%",
                      100 * mean, 100 * meanEarly, 100 * meanLate);
        return got + text;
    }
    if (misplaced > considered / 200 && to < 1 && !last)
        return got + ", " + std::to_string(misplaced) + " of " + std::to_string(considered) +
               " pixels show the other picture than the movie's";
    return std::string();
}

// One recorded frame against what the movie holds there; empty when it is that frame.
inline std::string CompareFrame(devices::Tape& record, const devices::TapeFinder& finder, MoviePictures& pictures,
                                int position, const ExpectedFrame& want) {
    devices::Tape::Base base;
    int lines = 0;
    if (!record.RecordedFrame(position, &base, &lines))
        return "nothing";
    const std::string got = (base.tape.empty() ? std::string("black") : base.tape + "@" + std::to_string(base.position)) +
                            (lines ? " with " + std::to_string(lines) + " lines of its own" : std::string());
    const int height = record.PictureLines(position);
    // The picture that plays live under the box: its frame is the one under the recorded frame.
    const MoviePicture* live = nullptr;
    if (want.picture.kind == MoviePicture::Scene && (!want.mix || want.fade || want.incoming.kind != MoviePicture::Scene))
        live = &want.picture;
    else if (want.mix && want.incoming.kind == MoviePicture::Scene)
        live = &want.incoming;
    // Under a fade that has reached black nothing of the source is left: the recorder keeps a
    // black frame as a repeat of the one before, whatever played under it.
    const bool black = want.fade && lines && [&] {
        const std::vector<uint8_t> rgb = devices::FrameToRgb(record, position, height, finder);
        return std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v <= 24; });
    }();
    // The recorder keeps a frame that leaves the box as the one before it did as a repeat of that
    // one, whatever played under it. Under a transition that happens where the live picture is
    // covered wherever it differs from the frame before: the first frames of a wipe between two
    // scenes, where the held last frame covers it (kept as repeats of that last frame), or the
    // last frames of a wipe into a still (kept as a repeat of the frame before, its source frame
    // one behind). Such a frame is judged by its picture.
    auto keptRepeat = [&] {
        if (!want.mix || want.fade || !live || position <= 0)
            return false;
        if (want.picture.kind == MoviePicture::Scene && live == &want.incoming && !lines &&
            base.tape == want.picture.tape && base.position == want.picture.position)
            return true;
        devices::Tape::Base before;
        int beforeLines = 0;
        uint32_t block = 0, beforeBlock = 0;
        record.RecordedFrame(position, &base, &lines, &block);
        return record.RecordedFrame(position - 1, &before, &beforeLines, &beforeBlock) && before == base &&
               beforeLines == lines && beforeBlock == block && base.tape == live->tape &&
               base.position == live->position - 1;
    };
    if (live && !black && (base.tape != live->tape || base.position != live->position) && !keptRepeat())
        return got;
    if (!want.mix) {
        if (want.picture.kind == MoviePicture::Scene) {
            if (!want.picture.title)
                return lines ? got : std::string();
            const MoviePictures::TitleLook* title = pictures.Title(want.picture.title);
            if (!lines || !title)
                return got + ", no title";
            // Inside the title its colours, away from it the source frame's: each colour within 24
            // for all but one in a hundred pixels of either kind.
            const std::vector<uint8_t> rgb = devices::FrameToRgb(record, position, height, finder);
            const std::vector<uint8_t> under = pictures.Rgb(want.picture.title ? MoviePicture{want.picture.kind,
                                                                                                want.picture.tape,
                                                                                                want.picture.position}
                                                                                  : want.picture);
            long long count[3] = {}, wrong[3] = {};
            const size_t pixels = std::min({title->kind.size(), rgb.size() / 3, under.size() / 3});
            const uint8_t *kinds = title->kind.data(), *inks = title->rgb.data(), *gotRgb = rgb.data(),
                          *underRgb = under.data();
            for (size_t i = 0; i < pixels; i++) {
                const int k = kinds[i];
                if (!k)
                    continue;
                const uint8_t* want3 = k == 1 ? &inks[i * 3] : &underRgb[i * 3];
                const uint8_t* got3 = &gotRgb[i * 3];
                count[k]++;
                wrong[k] += std::abs(got3[0] - want3[0]) > 24 || std::abs(got3[1] - want3[1]) > 24 ||
                            std::abs(got3[2] - want3[2]) > 24;
            }
            if (!count[1] || wrong[1] * 100 > count[1] || wrong[2] * 100 > count[2])
                return got + ": " + std::to_string(wrong[1]) + " of " + std::to_string(count[1]) +
                       " title pixels and " + std::to_string(wrong[2]) + " of " + std::to_string(count[2]) +
                       " others differ";
            return std::string();
        }
        const std::vector<uint8_t> rgb = devices::FrameToRgb(record, position, height, finder);
        const std::vector<uint8_t> wanted = pictures.Rgb(want.picture);
        long long sum = 0;
        const uint8_t *gotRgb = rgb.data(), *wantRgb = wanted.data();
        for (size_t i = 0; i < std::min(rgb.size(), wanted.size()); i++)
            sum += std::abs(int(gotRgb[i]) - int(wantRgb[i]));
        const long long mean = sum / std::max<long long>(1, (long long)std::min(rgb.size(), wanted.size()));
        return mean <= 6 ? std::string() : got + ", its colours " + std::to_string(mean) + " off";
    }
    return CompareMix(record, finder, pictures, position, want, got);
}

// KAVLO_TAPE_PICTURES=<folder>: the first frame of each run of differing frames is written there
// as PPM pictures, the recorded frame and what the movie has there (a look at what differs).
inline void DumpFrame(devices::Tape& record, const devices::TapeFinder& finder, MoviePictures& pictures,
                      int position, const ExpectedFrame& want) {
    const char* folder = std::getenv("KAVLO_TAPE_PICTURES");
    if (!folder)
        return;
    auto write = [&](const std::vector<uint8_t>& p, const char* name) {
        const std::string path = std::string(folder) + "/" + std::to_string(position) + "-" + name + ".ppm";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            const int h = int(p.size() / (size_t(devices::Tape::kWidth) * 3));
            std::fprintf(f, "P6\n%d %d\n255\n", int(devices::Tape::kWidth), h);
            std::fwrite(p.data(), 1, p.size(), f);
            std::fclose(f);
        }
    };
    if (record.IsRecorded(position))
        write(devices::FrameToRgb(record, position, record.PictureLines(position), finder), "got");
    write(pictures.Rgb(want.picture), "want");
    if (want.mix)
        write(pictures.Rgb(want.incoming), "incoming");
}

// Every frame of the recorded tape from `first` against the frame the movie holds there, as its
// movie file has it: a scene on its source frames, a title on the frames of its clip and on no
// other, a still as the box was given it, each transition on its frames with the right frame
// held and the right frame playing; nothing recorded past the movie. What differs, a line for each
// run of frames that does; empty when the tape is the movie.
// Where the run kept that a title was not on the box (another clip's picture held the box's one
// frame buffer, `titlesOff`: movie frames from, up to to), the frames are the picture without it;
// where it made a transition as a cut (`cuts`), the frames are the cut's.
inline std::string CompareMovie(devices::Tape& record, const devices::TapeFinder& finder, const ClipList& made,
                                const std::function<std::string(const Clip&)>& deckTape, int first,
                                const std::vector<std::pair<int, int>>& titlesOff = {},
                                const std::vector<const Clip*>& cuts = {}) {
    std::vector<ExpectedFrame> want = ExpectedMovie(made, deckTape, cuts);
    for (const auto& [from, to] : titlesOff)
        for (int movie = std::max(from, 0); movie < to && movie < int(want.size()); movie++)
            if (!want[size_t(movie)].mix)
                want[size_t(movie)].picture.title = nullptr;
    MoviePictures pictures(finder, 480);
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
        const std::string fault = CompareFrame(record, finder, pictures, first + movie, want[size_t(movie)]);
        if (fault.empty()) {
            close(movie);
            continue;
        }
        if (runFrom < 0) {
            DumpFrame(record, finder, pictures, first + movie, want[size_t(movie)]);
            runFrom = movie;
            runText = "want " + want[size_t(movie)].Describe() + ", got " + fault;
        }
    }
    close(int(want.size()));
    const std::vector<int> recorded = record.RecordedPositions();
    if (!recorded.empty() && recorded.front() < first)
        out += "recorded from tape " + std::to_string(recorded.front()) + " before the movie at tape " +
               std::to_string(first) + "\n";
    if (!recorded.empty() && recorded.back() >= first + int(want.size()))
        out += "recorded on to tape " + std::to_string(recorded.back()) + " past the movie's end at tape " +
               std::to_string(first + int(want.size()) - 1) + "\n";
    return out;
}

#pragma GCC pop_options

// A tape maker that keeps every step's name.
class StepMaker : public TapeMaker {
public:
    explicit StepMaker(Kestor* box = NULL) : TapeMaker(NULL, box) {}
    void Step(const CString& name) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            std::string text(name);
            // KAVLO_TAPE_TRACE: each step with its moment, its frame and the last make position.
            if (std::getenv("KAVLO_TAPE_TRACE")) {
                const uint64_t ms = plat::Clock::PeekMs();
                const devices::VideoRate rate = devices::VideoRate::OfFramesPerSecond(30);
                const uint64_t frame = devices::VideoFrameAtUs(ms * 1000, rate);
                char at[96];
                std::snprintf(at, sizeof at, "[%llu ms, frame %llu +%llu us, now %d] ", (unsigned long long)ms,
                              (unsigned long long)frame,
                              (unsigned long long)(ms * 1000 - devices::VideoFrameStartUs(frame, rate)),
                              GetLastPosition().GetValue());
                text = at + text;
            }
            m_steps.push_back(text);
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
        // As on the program's thread: the run's player builds its media graph there.
        CoInitialize(nullptr);
        Timecode::SetFramesPerSecond(30);
        app.m_pHardwareManager = &hardware;
        TapeMaker::SetPollTimeout(120000);
    }
    ~TapeRunTest() override {
        hardware.DisconnectDecks();
        app.m_pHardwareManager = NULL;
        CoUninitialize();
    }

    // Answers the next dialog with OK after putting the tape into the source deck.
    void InsertTapeOnAnswer(const char* tapeName) {
        std::string name = tapeName;
        plat::dialogs::ScriptedAnswer answer;
        answer.action = [this, name](HWND) {
            devices::DeckOptions options = cable->GetOptions().decks[0];
            options.tape = name;
            cable->SetDeck(0, options);
        };
        answer.button = IDOK;
        plat::dialogs::PushAnswer(answer);
    }
    static RefPtr<Clip> Add(ClipList& list, Asset* asset, int track, int at, int frames) {
        RefPtr<Clip> clip(new Clip(asset, at, track));
        clip->SetDuration(frames);
        list.AddTail(clip);
        return clip;
    }
    static RefPtr<Dib> Picture(DWORD colour, const RECT* box = NULL) {
        RefPtr<Dib> picture(new Dib(160, 120, 32));
        picture->Set(box ? 0 : colour);
        if (box)
            picture->Set(colour, box);
        return picture;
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
        // Trimmed by the user at both ends: laid out for making, it keeps its frames.
        clip->SetFlag20(TRUE);
        clip->SetFlag21(TRUE);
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
        RunOwnsClock owns;
        ASSERT_TRUE(maker.DoMakeTape(NULL, list, start, end, resume));
        maker.WaitForWorker();
    }

    HardwareManager hardware;
};

}  // namespace tape_kit
