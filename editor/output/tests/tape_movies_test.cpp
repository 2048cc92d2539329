// Movies of every shape made to tape and read back frame by frame against what the movie holds:
// movies drawn from a seed (scenes of one or two camcorder tapes, stills, every transition of the
// album at several lengths into and out of scenes and stills, titles anywhere, music), and a case
// for each way a tape was seen to differ from its movie.
//
// KAVLO_TAPE_SEEDS=<first>-<last> makes those seeds' movies instead of the suite's few and prints
// every frame that differs (scripts/tape-seeds.sh). KAVLO_TAPE_REAL_CLOCK=1 makes the movies on
// the platform's real clock instead of the held one (scripts/tape-real-clock.sh), with a line
// for the table of how far the tape is from the movie. For a look at what differs:
// KAVLO_TAPE_STEPS=1 prints each run's steps, KAVLO_TAPE_DUMP=1 the made list,
// KAVLO_TAPE_PICTURES=<folder> writes the first frame of each differing run as pictures, and
// KAVLO_TAPE_MIXES=1 prints each transition frame's mix against the movie file's.
#include <Kestor.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "audio/WaveAsset.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "content/TransitionAlbum.h"
#include "kavlo/WaveFixture.h"
#include "output/ClipMaker.h"
#include "output/TapeConformer.h"
#include "plat/Clock.h"
#include "plat/Dialogs.h"
#include "tape_kit.h"

using tape_kit::StepMaker;

namespace {

// A little generator of its own, so that a seed makes the same movie with any standard library.
class Draw {
public:
    explicit Draw(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // A number from lo to hi, both included.
    int Between(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
    bool Chance(int percent) { return Between(0, 99) < percent; }

private:
    uint32_t m_state;
};

std::string SeedsFromEnvironment(int* first, int* last) {
    const char* text = std::getenv("KAVLO_TAPE_SEEDS");
    if (!text || !*text)
        return std::string();
    if (std::sscanf(text, "%d-%d", first, last) != 2) {
        *first = *last = std::atoi(text);
    }
    return text;
}

bool OnRealClock() {
    const char* text = std::getenv("KAVLO_TAPE_REAL_CLOCK");
    return text && *text && *text != '0';
}

class TapeMovies : public tape_kit::TapeRunTest {
protected:
    TapeMovies() {
        std::ofstream(root.Linux("tapes/second.tape"), std::ios::trunc)
            << "[Tape]\nId=3\nLeader=60\nTimecode=1\n"
               "[Scene]\nFrames=400\nPicture=rings\nLuma=110\nCb=90\nCr=170\nTone=659\n"
               "[Scene]\nFrames=300\nPicture=checker\nLuma=170\nCb=140\nCr=110\nTone=523\n"
               "[Scene]\nFrames=500\nPicture=ramp\nLuma=80\nCb=120\nCr=150\nTone=440\n"
               "[Scene]\nFrames=200\nPicture=plain\nLuma=60\nCb=128\nCr=128\nTone=330\n";
        const std::vector<uint8_t> wave = kavlo::test::MakeWave(2, 22050, 16, kavlo::test::TonePcm(2, 16, 22050 * 40));
        std::ofstream(root.Linux("drive_c/music.wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
        CalibrateDelays();
        RefPtr<ClipList> album(new ClipList);
        BuildTransitionCatalogue(*album, [this](Transition* t) { m_transitions.push_back(t); });
        m_a = Tape("a");
        m_b = Tape("b");
        if (OnRealClock()) {
            // The held clock of the fixture is let go: from here the run keeps real time.
            plat::Clock::SetPaced(false);
            plat::Clock::HoldRealTime(false);
            plat::Clock::SetVirtual(false);
        }
    }
    ~TapeMovies() override { plat::dialogs::ClearAnswers(); }

    std::string DeckTapeOf(const Clip& clip) const {
        return clip.GetScene() && clip.GetScene()->GetSourceTape() == m_b ? "second" : "sample";
    }

    RefPtr<Clip> Add(ClipList& list, Asset* asset, int track, int at, int frames) {
        RefPtr<Clip> clip(new Clip(asset, at, track));
        clip->SetDuration(frames);
        list.AddTail(clip);
        return clip;
    }
    // A still of the box's pictures: a colour with a spot of another.
    static Asset* Still(DWORD colour, DWORD spot, int x) {
        RefPtr<Dib> picture(new Dib(160, 120, 32));
        picture->Set(colour);
        const CRect box(x, 30, x + 40, 80);
        picture->Set(spot, &box);
        return GraphicAsset::GraphicAssetOfDib(picture);
    }
    // A title of two lines: two white bars on nothing.
    static Asset* Title(int top, int width) {
        RefPtr<Dib> picture(new Dib(160, 120, 32));
        picture->Set(0);
        const CRect first(20, top, 20 + width, top + 14), second(30, top + 22, 30 + width - 20, top + 34);
        picture->Set(0xFFFFFFFF, &first);
        picture->Set(0xFFF0F0F0, &second);
        return GraphicAsset::GraphicAssetOfDib(picture);
    }
    // A scene of a captured tape: the tape's scene it lies in, and the part of it.
    Clip* AddScene(ClipList& list, SourceTape* tape, int at, int from, int frames, int sceneStart, int sceneFrames) {
        RefPtr<Clip> clip(new Clip(Scene::SceneOfTape(tape, sceneStart, sceneFrames), at, 0));
        clip->SetTrimStart(from);
        clip->SetDuration(frames);
        list.AddTail(clip);
        return clip;
    }
    // The scenes of the two camcorder tapes that the user captured: where each starts, and its
    // frames (the tapes go on a little past their last, as a camcorder's tape does).
    const std::vector<std::pair<int, int>> kSampleScenes{{0, 180},   {180, 240}, {420, 150},  {570, 300},
                                                         {870, 120}, {990, 210}, {1200, 180}, {1380, 220}};
    const std::vector<std::pair<int, int>> kSecondScenes{{0, 400}, {400, 300}, {700, 500}};

    Transition* Kind(int index) const { return m_transitions[size_t(index) % m_transitions.size()]->Clone(); }
    int KindCount() const { return int(m_transitions.size()); }

    // The movie of a seed: two to five pictures, scenes of either tape and stills, with cuts or
    // transitions of the album between them (and perhaps one out of black and a fade at the end),
    // up to three titles and music under it all.
    RefPtr<ClipList> Generate(uint32_t seed, std::string* told) {
        Draw draw(seed);
        RefPtr<ClipList> movie(new ClipList);
        std::ostringstream text;
        const int pictures = draw.Between(2, 5);
        const bool twoTapes = draw.Chance(30);
        static const int kLengths[] = {4, 6, 10, 16, 30};
        int at = 0;
        std::vector<int> cuts;
        auto transition = [&](const char* where) {
            Transition* t = Kind(draw.Between(0, KindCount() - 1));
            const int frames = kLengths[draw.Between(0, 4)];
            Add(*movie, t, 0, at, frames);
            text << where << " transition " << t->GetTransitionType() << "/" << t->GetDisplayName(nullptr) << " " << frames
                 << "; ";
        };
        if (draw.Chance(15))
            transition("opening");
        for (int i = 0; i < pictures; i++) {
            if (i > 0) {
                cuts.push_back(at);
                if (draw.Chance(60))
                    transition("a");
            }
            if (i > 0 && draw.Chance(25)) {
                const int frames = draw.Between(40, 120);
                static const DWORD kColours[] = {0xFF2060C0, 0xFFC04020, 0xFF30A050, 0xFF808080};
                Add(*movie, Still(kColours[draw.Between(0, 3)], 0xFFE0C040, draw.Between(10, 100)), 0, at, frames);
                text << "still " << frames << "; ";
                at += frames;
            } else {
                const bool second = twoTapes && draw.Chance(50);
                const std::vector<std::pair<int, int>>& scenes = second ? kSecondScenes : kSampleScenes;
                const auto [sceneStart, sceneFrames] = scenes[size_t(draw.Between(0, int(scenes.size()) - 1))];
                // The whole captured scene (cut at the scene's cuts as the layout trims it), or a
                // part of it that the user trimmed.
                const bool whole = draw.Chance(40);
                const int frames = whole ? sceneFrames : draw.Between(30, std::min(160, sceneFrames));
                const int from = whole ? sceneStart : draw.Between(sceneStart, sceneStart + sceneFrames - frames);
                Clip* clip = AddScene(*movie, second ? m_b : m_a, at, from, frames, sceneStart, sceneFrames);
                clip->SetFlag20(!whole);
                clip->SetFlag21(!whole);
                text << (second ? "second" : "sample") << "@" << from << "+" << frames << (whole ? " whole" : "")
                     << "; ";
                at += frames;
            }
        }
        if (draw.Chance(20)) {
            Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, at, kLengths[draw.Between(1, 4)]);
            text << "fade out; ";
        }
        const int titles = draw.Between(0, 3);
        int titleAt = draw.Between(0, 40);
        for (int i = 0; i < titles && titleAt < at - 10; i++) {
            const int frames = draw.Between(10, 90);
            if (!cuts.empty() && draw.Chance(30))
                titleAt = cuts[size_t(draw.Between(0, int(cuts.size()) - 1))];
            // Where the user put it on the title track.
            Add(*movie, Title(draw.Between(10, 70), draw.Between(60, 120)), 1, titleAt, frames)->SetFreeStanding(TRUE);
            text << "title " << titleAt << "+" << frames << "; ";
            titleAt += frames + (draw.Chance(30) ? 0 : draw.Between(1, 60));
        }
        Add(*movie, new WaveAsset(CString("C:\\music.wav"), 0, 0), 3, 0, at);
        movie->LinkClips();
        if (told)
            *told = text.str();
        return movie;
    }

    // Answers the run's questions for tapes: the first scene's tape, then each change.
    void AnswerTapeQuestions(const ClipList& made) {
        std::string in;
        const ClipPtrList& clips = made.GetClips();
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            const Clip* clip = clips.GetNext(pos);
            if (clip->GetTrack() != 0 || !clip->GetScene())
                continue;
            const std::string name = DeckTapeOf(*clip);
            if (name == in)
                continue;
            in = name;
            InsertTapeOnAnswer(name.c_str());
        }
    }

    // Lays the movie out as the make-tape panel does, makes it onto a fresh tape and compares
    // every frame; what differs, empty when the tape is the movie.
    // `titlesOff`: a line for each stretch of a title that the box could not show.
    std::string MakeAndCompare(const ClipList& movie, std::string* steps = nullptr, std::string* titlesOff = nullptr) {
        if (titlesOff)
            titlesOff->clear();
        plat::dialogs::ClearAnswers();
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        RefPtr<ClipList> made = tape_kit::LaidOutForMaking(movie);
        if (std::getenv("KAVLO_TAPE_DUMP"))
            for (int i = 0; i < made->GetCount(); i++) {
                Clip* c = made->GetAt(i);
                std::printf("  track %d type %d %d..%d tape %d%s%s\n", c->GetTrack(), c->GetAssetType(),
                            c->GetStart().GetValue(), c->GetEnd().GetValue(),
                            c->GetScene() ? c->GetTapePosition().GetValue() : -1,
                            c->GetFlag18() ? " from black" : "", c->GetFlag19() ? " to black" : "");
            }
        AnswerTapeQuestions(*made);
        StepMaker maker;
        Run(maker, made);
        plat::dialogs::ClearAnswers();
        if (steps) {
            steps->clear();
            for (const std::string& step : maker.Steps())
                *steps += step + "\n";
        }
        if (!maker.IsCompleted()) {
            const std::vector<std::string> all = maker.Steps();
            std::string last;
            for (size_t i = all.size() > 12 ? all.size() - 12 : 0; i < all.size(); i++)
                last += "  " + all[i] + "\n";
            return "the run did not complete; its last steps:\n" + last;
        }
        devices::Tape& record = RecordTape();
        const std::vector<int> positions = record.RecordedPositions();
        if (positions.empty())
            return "nothing recorded\n";
        std::vector<std::pair<int, int>> off;
        std::string unheld;
        for (const TapeMaker::TitleOff& t : maker.GetTitlesOff()) {
            off.push_back({t.from, t.to});
            const std::string frames = std::to_string(t.from) + ".." + std::to_string(t.to - 1);
            if (titlesOff)
                *titlesOff += "the box's one frame buffer: title not shown at movie " + frames + "\n";
            if (!HeldByTransition(*made, t))
                unheld += "movie " + frames + ": the title kept off where no transition holds the frame buffer\n";
        }
        const std::vector<const Clip*> cuts = maker.GetCutsForTitles();
        for (const Clip* t : cuts) {
            const std::string frames =
                std::to_string(t->GetStart().GetValue()) + ".." + std::to_string(t->GetEnd().GetValue() - 1);
            if (titlesOff)
                *titlesOff += "the box held by a title: transition at movie " + frames + " made as a cut\n";
            if (!TitleAtStart(*made, *t))
                unheld += "movie " + frames + ": the transition made as a cut where no title holds the box\n";
        }
        return unheld + tape_kit::CompareMovie(record, Finder(), *made,
                                               [this](const Clip& c) { return DeckTapeOf(c); }, positions.front(), off,
                                               cuts);
    }

    // A transition is made as a cut only where a title begun before it runs past its start: the
    // title still holds the box's effect and frame buffer there.
    static bool TitleAtStart(const ClipList& made, const Clip& transition) {
        const int start = int(transition.GetStart().GetValue());
        const ClipPtrList& clips = made.GetClips();
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            const Clip* t = clips.GetNext(pos);
            if (t->GetTrack() == 1 && !t->GetTransition() && t->GetStart().GetValue() < start &&
                t->GetEnd().GetValue() > start)
                return true;
        }
        return false;
    }

    // A title is off the box only from where a transition's picture takes the frame buffer (the
    // scene's last frame, grabbed in the frame before the transition, or the still it wipes out
    // of) and at most until the frame buffer is let go after the transition and the title runs
    // in again, or to the title's end.
    static bool HeldByTransition(const ClipList& made, const TapeMaker::TitleOff& off) {
        const int kLetGo = 15 + 2;
        const ClipPtrList& clips = made.GetClips();
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            const Clip* t = clips.GetNext(pos);
            if (t->GetTrack() != 0 || !t->GetTransition() || t->GetTransition()->IsFade())
                continue;
            const int start = int(t->GetStart().GetValue()), end = int(t->GetEnd().GetValue());
            if (off.from >= start - 1 && off.from <= end &&
                (off.to == int(off.title->GetEnd().GetValue()) || off.to <= end + kLetGo))
                return true;
        }
        return false;
    }

    // KAVLO_TAPE_TRACE=1: the commands the decks took, with their frames, and the run's steps.
    void PrintTrace() {
        if (!std::getenv("KAVLO_TAPE_TRACE"))
            return;
        cable->Flush();
        const devices::VideoRate rate = devices::VideoRate::OfFramesPerSecond(30);
        for (int channel : {0, 1})
            if (devices::SimDeck* deck = cable->Deck(channel))
                for (const auto& r : deck->Log()) {
                    const uint64_t frame = devices::VideoFrameAtUs(r.at * 1000, rate);
                    std::printf("deck %d: command %d at %llu ms, frame %llu +%llu us%s\n", channel, r.command,
                                (unsigned long long)r.at, (unsigned long long)frame,
                                (unsigned long long)(r.at * 1000 - devices::VideoFrameStartUs(frame, rate)),
                                r.infrared ? " (infrared)" : "");
                }
        std::printf("%s\n", log_kit::TracesAfterHeader("C:\\deck.log").c_str());
    }

    Transition* Named(const char* name) const {
        for (const RefPtr<Transition>& t : m_transitions)
            if (t->GetDisplayName(nullptr) == name)
                return t->Clone();
        ADD_FAILURE() << "no transition " << name;
        return Transition::TransitionOfType(Transition::typeDissolve, 0);
    }
    // The user's holiday movie: the end of the bars scene of the camcorder tape, a "Slide Left"
    // wipe into the rings scene with a title of two lines over make positions 150-269, an "Open
    // Bottom Left" wipe into a still, and music.
    RefPtr<ClipList> Holiday() {
        RefPtr<ClipList> movie(new ClipList);
        Clip* bars = AddScene(*movie, m_a, 0, 155, 22, 0, 180);
        bars->SetFlag20(TRUE);
        Add(*movie, Named("Slide Left"), 0, 22, 15);
        AddScene(*movie, m_a, 22, 582, 262, 570, 300)->SetFlag20(TRUE);
        Add(*movie, Named("Open Bottom Left"), 0, 254, 30);
        Add(*movie, Still(0xFF2080D0, 0xFFE0C040, 60), 0, 254, 150);
        Add(*movie, Title(40, 110), 1, 150, 120)->SetFreeStanding(TRUE);
        Add(*movie, new WaveAsset(CString("C:\\music.wav"), 0, 0), 3, 0, 404);
        movie->LinkClips();
        return movie;
    }

    std::vector<RefPtr<Transition>> m_transitions;
    RefPtr<SourceTape> m_a, m_b;
};

TEST_F(TapeMovies, TheHolidayMovieIsOnTheTapeFrameForFrame) {
    if (OnRealClock())
        GTEST_SKIP() << "the held clock's run";
    std::string steps;
    const std::string fault = MakeAndCompare(*Holiday(), &steps);
    EXPECT_EQ(fault, "") << (std::getenv("KAVLO_TAPE_STEPS") ? steps : std::string());
}

// How far a tape is from its movie, as a line of the real clock's table: the movie's frames not
// at their place, source frames recorded twice in a row where the movie has them once, source
// frames of the movie not on the tape at all, frames recorded before the movie begins, and a
// digest of every recorded frame (two runs that made the same tape have the same).
std::string TapeTable(devices::Tape& record, const devices::TapeFinder& finder, const ClipList& made,
                      const std::function<std::string(const Clip&)>& deckTape) {
    const std::vector<tape_kit::ExpectedFrame> want = tape_kit::ExpectedMovie(made, deckTape);
    const std::vector<int> recorded = record.RecordedPositions();
    if (recorded.empty())
        return "nothing recorded";
    // Where the movie begins on the tape: where its first source frame is.
    int anchor = recorded.front();
    for (int m = 0; m < int(want.size()) && m < 60; m++) {
        const tape_kit::MoviePicture& p = want[size_t(m)].picture;
        if (want[size_t(m)].mix || p.kind != tape_kit::MoviePicture::Scene)
            continue;
        bool found = false;
        for (int position : recorded) {
            devices::Tape::Base base;
            int lines = 0;
            if (record.RecordedFrame(position, &base, &lines) && base.tape == p.tape && base.position == p.position) {
                anchor = position - m;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    tape_kit::MoviePictures pictures(finder, 480);
    int misplaced = 0, repeated = 0, skipped = 0, before = 0;
    std::set<std::pair<std::string, int>> onTape;
    uint64_t digest = 1469598103934665603ull;
    for (int position : recorded) {
        devices::Tape::Base base;
        int lines = 0;
        record.RecordedFrame(position, &base, &lines);
        onTape.insert({base.tape, base.position});
        before += position < anchor;
        const std::vector<uint8_t> rgb = devices::FrameToRgb(record, position, 480, finder);
        digest = (digest ^ uint64_t(position - anchor)) * 1099511628211ull;
        for (size_t i = 0; i < rgb.size(); i += 7)
            digest = (digest ^ rgb[i]) * 1099511628211ull;
        const int m = position - anchor;
        if (m > 0 && m < int(want.size()) && !want[size_t(m)].mix &&
            want[size_t(m)].picture.kind == tape_kit::MoviePicture::Scene) {
            devices::Tape::Base previous;
            int previousLines = 0;
            if (record.RecordedFrame(position - 1, &previous, &previousLines) && previous == base && !base.tape.empty())
                repeated++;
        }
    }
    for (int m = 0; m < int(want.size()); m++) {
        misplaced += !tape_kit::CompareFrame(record, finder, pictures, anchor + m, want[size_t(m)]).empty();
        const tape_kit::MoviePicture& p = want[size_t(m)].picture;
        if (!want[size_t(m)].mix && p.kind == tape_kit::MoviePicture::Scene && !onTape.count({p.tape, p.position}))
            skipped++;
    }
    char line[160];
    std::snprintf(line, sizeof line, "misplaced %d repeated %d skipped %d before %d digest %016llx", misplaced, repeated,
                  skipped, before, static_cast<unsigned long long>(digest));
    return line;
}

// The run's player plays the movie's sound beside the tape: it measures how late its sound starts
// in every segment and plays from the audio start, and the tape is the movie all the same.
TEST_F(TapeMovies, TheRunsPlayerPlaysTheMusicAndTheTapeIsTheMovie) {
    if (OnRealClock())
        GTEST_SKIP() << "a held-clock case";
    RefPtr<ClipList> movie(new ClipList);
    AddScene(*movie, m_a, 0, 600, 120, 570, 300);
    AddScene(*movie, m_a, 120, 900, 120, 570, 500);
    Add(*movie, new WaveAsset(CString("C:\\music.wav"), 0, 0), 3, 0, 240);
    movie->LinkClips();
    std::string steps;
    EXPECT_EQ(MakeAndCompare(*movie, &steps), "");
    const std::string log = log_kit::TracesAfterHeader("C:\\deck.log");
    EXPECT_EQ(log.find("TestAudioPlayback timeout"), std::string::npos) << log;
    int measured = 0;
    std::istringstream lines(steps);
    for (std::string line; std::getline(lines, line);) {
        int frames = 0;
        if (std::sscanf(line.c_str(), "CalculateAudioDelay: frames: %d", &frames) != 1)
            continue;
        measured++;
        EXPECT_LE(std::abs(frames), 2) << line;
    }
    EXPECT_EQ(measured, 2) << steps;
}

// The real clock's runs (KAVLO_TAPE_REAL_CLOCK=1): the holiday movie, or the seeds named, made
// through the make-tape panel's path over the bench on the platform's real clock; a line of the
// table each and what differs.
// The box fades between two stills (the layout makes any transition between them a fade): to
// black and back on the fade's own frames, each part run in time on the make clock.
TEST_F(TapeMovies, AFadeBetweenTwoStillsPassesThroughBlackOnItsFrames) {
    if (OnRealClock())
        GTEST_SKIP() << "a held-clock case";
    for (int frames : {4, 10}) {
        RefPtr<ClipList> movie(new ClipList);
        Clip* scene = AddScene(*movie, m_a, 0, 600, 40, 570, 300);
        scene->SetFlag20(TRUE);
        scene->SetFlag21(TRUE);
        Add(*movie, Still(0xFF2060C0, 0xFFE0C040, 30), 0, 40, 60);
        Add(*movie, Named("Slats"), 0, 100, frames);
        Add(*movie, Still(0xFFC04020, 0xFFE0C040, 70), 0, 100, 60);
        Add(*movie, new WaveAsset(CString("C:\\music.wav"), 0, 0), 3, 0, 160);
        movie->LinkClips();
        EXPECT_EQ(MakeAndCompare(*movie), "") << "a fade of " << frames;
    }
}

TEST_F(TapeMovies, OnTheRealClock) {
    if (!OnRealClock())
        GTEST_SKIP() << "KAVLO_TAPE_REAL_CLOCK=1 runs it";
    int first = 0, last = 0;
    const bool seeds = !SeedsFromEnvironment(&first, &last).empty();
    for (int seed = seeds ? first : 0; seed <= (seeds ? last : 0); seed++) {
        std::string told = "holiday";
        RefPtr<ClipList> movie = seeds ? Generate(uint32_t(seed), &told) : Holiday();
        plat::dialogs::ClearAnswers();
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        RefPtr<ClipList> made = tape_kit::LaidOutForMaking(*movie);
        AnswerTapeQuestions(*made);
        TapeConformer panel;
        TapeMaker maker(&panel, NULL);
        Run(maker, made);
        plat::dialogs::ClearAnswers();
        devices::Tape& record = RecordTape();
        auto deckTape = [this](const Clip& c) { return DeckTapeOf(c); };
        const std::vector<int> positions = record.RecordedPositions();
        const std::string fault = positions.empty() ? std::string("nothing recorded\n")
                                                    : tape_kit::CompareMovie(record, Finder(), *made, deckTape,
                                                                             positions.front());
        // The tapes kept for decktape (KAVLO_TAPE_KEEP=<folder>: a machine root of their own).
        if (const char* keep = std::getenv("KAVLO_TAPE_KEEP")) {
            cable->Flush();
            std::error_code error;
            std::filesystem::create_directories(std::string(keep) + "/tapes", error);
            for (const char* name : {"blank.tape", "blank.rec", "sample.tape", "second.tape"})
                std::filesystem::copy_file(root.Linux(std::string("tapes/") + name),
                                           std::string(keep) + "/tapes/" + name,
                                           std::filesystem::copy_options::overwrite_existing, error);
        }
        std::printf("TABLE %s: %s%s\n%s", seeds ? ("seed " + std::to_string(seed)).c_str() : "holiday",
                    maker.IsCompleted() ? "" : "not completed; ", TapeTable(record, Finder(), *made, deckTape).c_str(),
                    fault.c_str());
        // Where the run held for a late command.
        {
            const std::string log = log_kit::TracesAfterHeader("C:\\deck.log");
            size_t at = 0;
            while ((at = log.find("frames late", at)) != std::string::npos) {
                const size_t from = log.rfind('\n', at), to = log.find('\n', at);
                std::printf("the run: %s\n", log.substr(from == std::string::npos ? 0 : from + 1,
                                                         (to == std::string::npos ? log.size() : to) - (from == std::string::npos ? 0 : from + 1)).c_str());
                at = to == std::string::npos ? log.size() : to;
            }
        }
        PrintTrace();
        // Why a run ended early: the deck log's last lines.
        if (!maker.IsCompleted()) {
            const std::string log = log_kit::TracesAfterHeader("C:\\deck.log");
            const size_t from = log.size() > 1500 ? log.find('\n', log.size() - 1500) : 0;
            std::printf("the run ended early; the deck log ends:\n%s\n", log.substr(from == std::string::npos ? 0 : from).c_str());
        }
        std::fflush(stdout);
    }
}

// A few seeds of every run of the suite: each movie on the tape frame for frame.
TEST_F(TapeMovies, GeneratedMoviesAreOnTheTapeFrameForFrame) {
    if (OnRealClock())
        GTEST_SKIP() << "the held clock's seeds";
    int first = 0, last = -1;
    const std::string asked = SeedsFromEnvironment(&first, &last);
    // The suite's own: a slide out of a scene into a scene, stills and titles over scenes and
    // stills (5), a diagonal wipe between scenes (13), a scene of the second tape from its very
    // start, less tape before it than the preroll (11); a still after a cut with titles over
    // both, and a fade after a title at the end (4); a title over a scene's last frame before a
    // pattern wipe (23); a title begun over a scene and ending over the still after it (24); a
    // fade between two stills after a trimmed scene (3); a fade through black between scenes and
    // a fade out three frames after it (135); a still's last frames after a title, fewer than the
    // record deck takes to start writing (99); the first frames of wipes between scenes that the
    // held last frame still covers, kept by the recorder as repeats of it (56, 65); the last
    // frames of a pattern wipe into a still that change nothing of the picture (80); a window
    // wipe and a dissolve between scenes, played by the box's out part a field behind the movie
    // file, the window with its soft edge (66, 168); a title that begins within the pause delay
    // of its segment's end (126); a title over a scene's last frame grabbed for a wipe into the other
    // tape, the title off that frame and the grabbed frame kept (70); a title that waits while a
    // wipe out of a still holds the frame buffer and comes back after it (32); a title over the
    // scene after a still that a pattern wipe led into, keyed by its own alpha (21); a title
    // from the segment before that runs past the start of a wipe between scenes, which it keeps
    // from the box: the wipe a cut, the title on to its end (64); a title whose out part is run
    // while the record deck's pause goes out by infrared and the source position is counted on
    // from the last one read (101).
    std::vector<int> seeds = {5, 11, 13, 4, 23, 24, 3, 135, 99, 56, 65, 80, 66, 168, 126, 70, 32, 21, 64, 101};
    if (!asked.empty()) {
        seeds.clear();
        for (int seed = first; seed <= last; seed++)
            seeds.push_back(seed);
    }
    int differing = 0;
    for (int seed : seeds) {
        std::string told;
        RefPtr<ClipList> movie = Generate(uint32_t(seed), &told);
        std::string steps, off;
        const std::string fault = MakeAndCompare(*movie, &steps, &off);
        if (!asked.empty()) {
            std::printf("seed %d: %s%s\n%s%s", seed, told.c_str(), fault.empty() ? " exact" : "", off.c_str(),
                        fault.c_str());
            if (std::getenv("KAVLO_TAPE_STEPS"))
                std::printf("%s\n", steps.c_str());
            PrintTrace();
            std::fflush(stdout);
            differing += !fault.empty();
            continue;
        }
        EXPECT_EQ(fault, "") << "seed " << seed << ": " << told;
    }
    if (!asked.empty())
        std::printf("%d of %d seeds differ\n", differing, int(seeds.size()));
}

}  // namespace

