/*
 * Writes a piece of music of an exact length as timed MIDI events, and turns such a piece into
 * sound or into a MIDI file. Compose hands its input to a Composer, whose Make lays out the bars
 * with Plan, lets pad, bass, drums and melody add notes to one event list, and sorts that list by
 * frame. Render plays the sorted events through a synthesizer and passes blocks of samples to a
 * sink; WriteWave is such a caller, while MidiFileOf stores the events themselves. Chance comes
 * only from generators seeded with the song's seed, section names and bar numbers, so the same
 * input gives the same piece.
 */
#include "Composer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace musickit {
namespace {

// The random numbers of a song: the same seed gives the same melody everywhere.
class Rng {
public:
    // The state must not be 0: the shifts and xors below would then give 0 for ever.
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    // A 32-bit xorshift. Each call moves the state on, so an added or dropped draw changes all
    // later ones of the same generator.
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Gives 0 to n - 1, and 0 when n is not positive.
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t s_;
};

// FNV-1a, written out because the result of std::hash may differ between standard libraries. It
// feeds the seeds, so renaming a section changes its melody and its drum variations.
uint32_t Hash(const std::string& text, uint32_t h = 2166136261u) {
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

// Semitones of the seven scale steps above the root.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
// The bridge's own turn: IV, V, vi, V.
const int kBridge[4] = {3, 4, 5, 4};
// The natural minor. Its seventh, 10, is raised to 11 where the dominant needs a leading note: in
// Chord and in the ending of Melody.
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Channels count from 0, so 9 is the percussion channel 10 of General MIDI.
enum Channel { kPad = 0, kBass = 1, kLead = 2, kDrums = 9 };
// Key numbers of the General MIDI percussion map.
enum Drum {
    kKick = 36, kSideStick = 37, kSnare = 38, kClosedHat = 42, kLowTom = 45, kPedalHat = 44, kMidTom = 47,
    kCrash = 49, kHighTom = 50, kRide = 51, kHighConga = 62, kLowConga = 64, kShaker = 70, kClaves = 75
};

// How a section is played.
struct Part {
    bool pad = true, bass = true, lead = false;
    int drums = 2;  // 0 none, 1 light, 2 full, 3 half time
    int lift = 0;   // semitones the melody sits higher
    // Points added to the percent chance of an onset in Melody; half of it also goes onto the
    // melody's velocity.
    int density = 0;
};

Part PartOf(const std::string& section) {
    Part p;
    if (section == "intro") {
        p.drums = 1;
    } else if (section == "chorus") {
        p.lead = true;
        // Moves the middle of the melody from 12 to 17 semitones above the key.
        p.lift = 5;
        p.density = 15;
    } else if (section == "bridge") {
        p.lead = true;
        p.drums = 3;
        p.lift = 2;
    } else if (section == "soft") {
        p.drums = 1;
    } else if (section == "ending") {
        p.lead = true;
    } else {
        p.lead = true;  // a verse, and any section of another name
    }
    return p;
}

struct Bar {
    std::string section;
    // inSection counts from 0, so the last bar of a section has inSection + 1 == sectionBars.
    int inSection = 0, sectionBars = 1;
    int degree = 0;
    int secondHalf = -1;  // the degree of the bar's second half when it changes chord there
};

// The bars of the piece: an intro when the form has one and the piece is long enough, the middle
// sections of the form in turn in phrases of four (eight in long pieces), and an ending that
// closes on the tonic after the dominant.
std::vector<Bar> Plan(const Version& version, const Song& song, int bars) {
    std::vector<std::string> middle;
    bool intro = false;
    // Where "intro" and "ending" stand in the form does not matter: the intro always opens the
    // piece, and an ending is always added.
    for (const std::string& s : version.form) {
        if (s == "intro")
            intro = true;
        else if (s != "ending")
            middle.push_back(s);
    }
    // The three shares add up to bars, and the middle never falls below 0. With an intro in the
    // form, 12 bars give 2 + 8 + 2, 4 bars give 1 + 2 + 1, and a single bar is all ending.
    const int endingBars = bars >= 6 ? 2 : 1;
    const int introBars = intro && bars >= 4 ? (bars >= 12 ? 2 : 1) : 0;
    int remaining = bars - endingBars - introBars;
    // Also keeps the modulo by middle.size() below from dividing by zero.
    if (middle.empty() && remaining > 0)
        middle.push_back("verse");
    const int phrase = bars >= 48 ? 8 : 4;
    const std::vector<int>& chords = song.chords;
    // Must be at least 1, as the chord lookups take indices modulo n.
    const int n = static_cast<int>(chords.size());

    std::vector<Bar> plan;
    // A second intro bar stands on the dominant, to lead into the first section.
    for (int i = 0; i < introBars; i++)
        plan.push_back({"intro", i, introBars, i == 0 ? 0 : 4});
    for (size_t k = 0; remaining > 0; k++) {
        const std::string& section = middle[k % middle.size()];
        int length = std::min(phrase, remaining);
        // With phrases of four, 9 bars left give 4 and then 5, not 4, 4 and 1.
        if (remaining - length < 2)
            length = remaining;  // no section of a single bar at the end
        for (int i = 0; i < length; i++) {
            Bar b{section, i, length, 0};
            // The chorus enters halfway through the progression: 0, 4, 5, 3 becomes 5, 3, 0, 4.
            // Other sections start from the first chord, and the bridge keeps its own turn.
            if (section == "chorus")
                b.degree = chords[size_t((i + n / 2) % n)];
            else if (section == "bridge")
                b.degree = kBridge[i % 4];
            else
                b.degree = chords[size_t(i % n)];
            plan.push_back(b);
        }
        remaining -= length;
    }
    if (endingBars == 2) {
        plan.push_back({"ending", 0, 2, 4});
        plan.push_back({"ending", 1, 2, 0});
    } else {
        // With one bar only, the dominant takes its first half and the tonic its second.
        plan.push_back({"ending", 0, 1, 4, 0});
    }
    return plan;
}

class Composer {
public:
    // Style, song and version are kept by reference and must outlive the Composer. Use an object
    // for one Make only, since events_ is not cleared.
    Composer(const Style& style, const Song& song, const Version& version, uint64_t frames)
        : style_(style), song_(song), version_(version), frames_(frames),
          scale_(style.minor ? kMinor : kMajor) {}

    Piece Make() {
        Piece piece;
        piece.frames = frames_;
        if (frames_ == 0)
            return piece;
        // Frames in a beat at the style's tempo, which must not be 0.
        const double beat = double(kRate) * 60.0 / style_.tempo;
        // The nearest whole number of bars, at least one. Ten seconds at tempo 110 hold 4.58 bars,
        // so 5 are planned, and each beat shrinks to half a second, which is tempo 120.
        const int bars = static_cast<int>(std::clamp<double>(std::llround(double(frames_) / (4.0 * beat)), 1.0, 1e7));
        // Whole bars to the last sample: the tempo gives way a little.
        beatFrames_ = double(frames_) / (bars * 4.0);
        // The parts below read plan_ and beatFrames_, so both must be set before the first note.
        plan_ = Plan(version_, song_, bars);
        Setup();
        for (size_t b = 0; b < plan_.size(); b++) {
            const Bar& bar = plan_[b];
            const Part part = PartOf(bar.section);
            const double at = double(b) * 4.0;
            if (part.pad)
                Pad(bar, at, b + 1 == plan_.size());
            if (part.bass)
                Bass(bar, b, at);
            Drums(bar, part, b, at);
        }
        // Runs once over the whole plan rather than bar by bar, because its motifs span two bars.
        Melody();
        // At one frame a note-off must precede a note-on, or a key struck again at once would be
        // cut off by the end of its earlier note. The stable sort keeps the order of adding for
        // the rest.
        std::stable_sort(events_.begin(), events_.end(), [](const Timed& a, const Timed& b) {
            return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
        });
        for (const Timed& t : events_)
            piece.events.emplace_back(t.frame, t.event);
        return piece;
    }

private:
    struct Timed {
        uint64_t frame;
        int order;  // controls first, then note-offs, then note-ons of one frame
        plat::MidiEvent event;
    };

    // Rounds from the start of the piece each time, so rounding errors do not add up over the
    // bars.
    uint64_t At(double beats) const { return static_cast<uint64_t>(std::llround(beats * beatFrames_)); }

    // Data bytes have seven bits. A key pushed out of range lands on 0 or 127 instead of turning
    // into a status byte.
    void Message(uint64_t frame, int order, uint8_t status, int a, int b) {
        plat::MidiEvent e;
        e.status = status;
        e.data1 = static_cast<uint8_t>(std::clamp(a, 0, 127));
        e.data2 = static_cast<uint8_t>(std::clamp(b, 0, 127));
        events_.push_back({frame, order, e});
    }

    void Note(int channel, int key, int velocity, double from, double length) {
        const uint64_t on = At(from);
        if (on >= frames_ || length <= 0)
            return;
        // The velocity stays at 1 or more because a note-on with velocity 0 means note-off in
        // MIDI.
        Message(on, 2, uint8_t(0x90 | channel), key, std::clamp(velocity, 1, 127));
        const uint64_t off = At(from + length);
        // A note that lasts to the end of the piece or beyond gets no note-off and rings until the
        // end. Other notes last at least one frame.
        if (off < frames_)
            Message(std::max(off, on + 1), 1, uint8_t(0x80 | channel), key, 0);
    }

    // The beat of an eighth of a bar, late on the off-beats when the style swings.
    double Eighth(int eighth) const { return eighth / 2 + (eighth % 2 ? (style_.swing ? 2.0 / 3.0 : 0.5) : 0.0); }

    // Everything goes to frame 0 with order 0, so the sort puts it before the first notes.
    void Setup() {
        const struct {
            int channel, program, volume, pan, reverb;
        } channels[] = {{kPad, style_.pad, 80, 44, 60}, {kBass, style_.bass, 100, 64, 20},
                        {kLead, style_.lead, 92, 84, 50}, {kDrums, 0, 100, 64, 30}};
        for (const auto& c : channels) {
            Message(0, 0, uint8_t(0xC0 | c.channel), c.program, 0);
            // Controllers 7, 10 and 91 are volume, pan and reverb send.
            Message(0, 0, uint8_t(0xB0 | c.channel), 7, c.volume);
            Message(0, 0, uint8_t(0xB0 | c.channel), 10, c.pan);
            Message(0, 0, uint8_t(0xB0 | c.channel), 91, c.reverb);
        }
    }

    // The note of a scale step from the key's root (any step, any octave).
    int Pitch(int step) const {
        // Division rounded down, so that degree stays within 0 to 6 for negative steps too: step
        // -1 gives octave -1 and degree 6, the seventh just below the root.
        const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
        const int degree = step - octave * 7;
        return style_.key + 12 * octave + scale_[degree];
    }

    // The chord of a degree as notes of the key's octave: the triad, with a raised third on the
    // dominant of a minor key and a seventh when the style swings.
    std::vector<int> Chord(int degree) const {
        // Every second scale step from the degree. In C major with key 60, degree 4 gives 67, 71,
        // 74.
        std::vector<int> notes = {Pitch(degree), Pitch(degree + 2), Pitch(degree + 4)};
        if (style_.minor && degree == 4)
            notes[1] += 1;
        if (style_.swing)
            notes.push_back(Pitch(degree + 6));
        return notes;
    }

    // Each note of the chord in the octave nearest the centre.
    static std::vector<int> Voiced(const std::vector<int>& chord, int centre) {
        std::vector<int> out;
        for (int n : chord) {
            // Puts the note between centre - 5 and centre + 6. The second "+ 12) % 12" is needed
            // because % gives negative results for notes below that range. Around 60, the chord
            // 67, 71, 74 becomes 55, 59, 62, so chords follow one another with small moves.
            int v = centre - 5 + (((n - (centre - 5)) % 12) + 12) % 12;
            out.push_back(v);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    int DegreeAt(const Bar& bar, double beatInBar) const {
        return bar.secondHalf >= 0 && beatInBar >= 2.0 ? bar.secondHalf : bar.degree;
    }

    void Pad(const Bar& bar, double at, bool last) {
        const int velocity = bar.section == "intro" || bar.section == "soft" ? 45 : 55;
        auto strike = [&](int degree, double from, double length) {
            for (int n : Voiced(Chord(degree), style_.key))
                Note(kPad, n, velocity, from, length);
        };
        if (last) {
            // The final chord rings to the end.
            if (bar.secondHalf >= 0) {
                // Slightly shorter than the half bar, so the chord is released before the next one
                // is struck.
                strike(bar.degree, at, 1.95);
                strike(bar.secondHalf, at + 2, 4);
            } else {
                // Eight beats reach past the end of the piece, so Note writes no note-off.
                strike(bar.degree, at, 8);
            }
        } else if (bar.secondHalf >= 0) {
            strike(bar.degree, at, 1.95);
            strike(bar.secondHalf, at + 2, 1.95);
        } else {
            strike(bar.degree, at, 3.95);
        }
    }

    // Lies 27 to 16 semitones below the key: for key 60, between 33 and 44, with the tonic at 36.
    int BassNote(int degree) const { return Voiced({Pitch(degree)}, style_.key - 22)[0]; }

    void Bass(const Bar& bar, size_t index, double at) {
        const int root = BassNote(bar.degree);
        const bool last = index + 1 == plan_.size();
        if (last || bar.section == "intro" || bar.section == "soft") {
            // Only a last bar without a chord change holds its root to the end; otherwise the root
            // lasts half a bar and a second note follows.
            Note(kBass, root, 90, at, bar.secondHalf >= 0 || !last ? 1.9 : 8);
            if (bar.secondHalf >= 0)
                Note(kBass, BassNote(bar.secondHalf), 95, at + 2, last ? 4 : 1.9);
            else if (!last)
                Note(kBass, BassNote(bar.degree + 4), 80, at + 2, 1.9);
            return;
        }
        const int fifth = BassNote(bar.degree + 4);
        const std::string& kind = style_.drums;
        // Swing outranks the kind of drums here, while Drums tests for rock first: a swinging rock
        // style gets a walking bass over rock drums.
        if (style_.swing) {
            // Walking: root, third, fifth and a step towards the next bar's root.
            const int next = index + 1 < plan_.size() ? BassNote(plan_[index + 1].degree) : root;
            // The fourth note lies a semitone from the next root, below it when the line climbs
            // and above it otherwise. From root 36 to 43 it is 42.
            const int notes[4] = {root, BassNote(bar.degree + 2), fifth, next + (next > root ? -1 : 1)};
            for (int i = 0; i < 4; i++)
                Note(kBass, notes[i], i == 0 ? 100 : 85, at + i, 0.9);
        } else if (kind == "rock") {
            for (int e = 0; e < 8; e++)
                Note(kBass, DegreeAt(bar, e / 2.0) == bar.degree ? root : BassNote(bar.secondHalf), e % 2 ? 80 : 100,
                     at + e * 0.5, 0.45);
        } else if (kind == "ballad") {
            Note(kBass, root, 90, at, 1.9);
            Note(kBass, bar.secondHalf >= 0 ? BassNote(bar.secondHalf) : fifth, 80, at + 2, 1.9);
        } else if (kind == "latin") {
            Note(kBass, root, 95, at, 1.4);
            Note(kBass, fifth, 85, at + 1.5, 1.4);
            Note(kBass, bar.secondHalf >= 0 ? BassNote(bar.secondHalf) : root, 90, at + 3, 0.9);
        } else {
            // Pop, and any kind of drums not named above.
            Note(kBass, root, 100, at, 1.4);
            Note(kBass, root, 80, at + 1.5, 0.45);
            Note(kBass, bar.secondHalf >= 0 ? BassNote(bar.secondHalf) : fifth, 90, at + 2, 0.9);
            Note(kBass, bar.secondHalf >= 0 ? BassNote(bar.secondHalf) : root, 85, at + 3, 0.9);
        }
    }

    void Hit(int drum, int velocity, double beat) { Note(kDrums, drum, velocity, beat, 0.25); }

    void Drums(const Bar& bar, const Part& part, size_t index, double at) {
        const std::string& kind = style_.drums;
        // Without drums the closing hit is left out as well.
        if (kind == "none")
            return;
        // Seeded for each bar by its index, so bars differ from one another, yet one bar's draws
        // do not disturb the next.
        Rng rng(song_.seed ^ Hash(bar.section) ^ uint32_t(index * 7919u));
        const bool last = index + 1 == plan_.size();
        // Meets the last bar of an ending. The first bar of a two-bar ending goes on to the full
        // pattern below.
        if (bar.section == "ending" && (last || bar.sectionBars == 1)) {
            // The closing hit, on the tonic.
            const double close = bar.secondHalf >= 0 ? at + 2 : at;
            // In a one-bar ending four eighths, at velocities 70, 80, 90 and 100, lead up to the
            // crash on the third beat.
            if (bar.secondHalf >= 0)
                for (int e = 0; e < 4; e++)
                    Hit(e % 2 ? kSnare : kKick, 70 + 10 * e, at + e * 0.5);
            Hit(kCrash, 110, close);
            Hit(kKick, 110, close);
            return;
        }
        const int level = part.drums;
        if (level == 0)
            return;
        // The light pattern is one stroke a beat, the first a little louder. A ballad leaves these
        // sections without drums.
        if (level == 1) {
            if (kind == "ballad")
                return;
            for (int q = 0; q < 4; q++)
                Hit(style_.swing ? kRide : kClosedHat, 45 + (q == 0 ? 10 : 0), at + q);
            return;
        }
        if (level == 3) {
            Hit(kKick, 100, at);
            Hit(kSnare, 95, at + 2);
            for (int q = 0; q < 4; q++)
                Hit(kClosedHat, 55, at + q);
            return;
        }
        // The last bar of a section closes with a fill in its second half; sections shorter than
        // four bars have none.
        const bool fill = bar.inSection + 1 == bar.sectionBars && bar.sectionBars >= 4;
        if (bar.inSection == 0 && bar.section == "chorus")
            Hit(kCrash, 100, at);
        for (int e = 0; e < 8; e++) {
            // The third off-beat, e == 5, falls on beat 2.5, or about 2.67 with swing, so every
            // pattern below follows the swing.
            const double t = at + Eighth(e);
            if (fill && e >= 4) {
                static const int toms[4] = {kSnare, kSnare, kHighTom, kLowTom};
                Hit(toms[e - 4], 90 + rng.Below(15), t);
                continue;
            }
            const int accent = e % 2 ? 0 : 15;
            if (kind == "rock") {
                if (e == 0 || e == 4 || e == 5)
                    Hit(kKick, 105, t);
                if (e == 2 || e == 6)
                    Hit(kSnare, 110, t);
                Hit(kClosedHat, 60 + accent + rng.Below(8), t);
            } else if (style_.swing) {
                // The ride plays each beat, and the late off-beats after the second and fourth.
                if (e != 1 && e != 5)
                    Hit(kRide, 60 + accent + rng.Below(8), t);
                if (e == 2 || e == 6)
                    Hit(kPedalHat, 60, t);
                if (e == 0)
                    Hit(kKick, 55, t);
                // A soft extra snare stroke, on about one eighth in eight.
                if (rng.Chance(12))
                    Hit(kSnare, 35, t);
            } else if (kind == "ballad") {
                if (e == 0 || e == 5)
                    Hit(kKick, 80, t);
                if (e == 4)
                    Hit(kSideStick, 75, t);
                if (e % 2 == 0)
                    Hit(kClosedHat, 45, t);
            } else if (kind == "latin") {
                if (e == 0 || e == 3 || e == 4)
                    Hit(kKick, 85, t);
                // A pattern of two bars, three strokes and then two. It is chosen by the bar's
                // index in the piece, so it keeps alternating across sections.
                static const bool clave[2][8] = {{1, 0, 0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 0}};
                if (clave[index % 2][e])
                    Hit(kClaves, 90, t);
                Hit(kShaker, 45 + accent, t);
                if (e == 6 || e == 7)
                    Hit(kLowConga, 80, t);
                if (e == 2)
                    Hit(kHighConga, 80, t);
            } else {
                if (e == 0 || e == 3 || e == 4)
                    Hit(kKick, 100, t);
                if (e == 2 || e == 6)
                    Hit(kSnare, 100, t);
                Hit(kClosedHat, 55 + accent + rng.Below(8), t);
            }
        }
    }

    // The chord tone of the degree's chord nearest the note.
    int NearestChordTone(int note, int degree) const {
        // A tie keeps the tone found first. With key 60 in major and degree 0, note 62 is as near
        // to 60 as to 64 and gives 60.
        int best = note, distance = 1000;
        for (int tone : Chord(degree))
            for (int octave = -3; octave <= 3; octave++) {
                const int candidate = tone + 12 * octave;
                if (std::abs(candidate - note) < distance) {
                    distance = std::abs(candidate - note);
                    best = candidate;
                }
            }
        return best;
    }

    // The step of the scale nearest a note.
    int StepOf(int note) const {
        // Searches upwards, so a note midway between two steps gives the lower one: in minor with
        // key 60, the raised 71 gives step 6, whose own pitch is 70.
        int best = 0, distance = 1000;
        for (int step = -21; step <= 28; step++)
            if (std::abs(Pitch(step) - note) < distance) {
                distance = std::abs(Pitch(step) - note);
                best = step;
            }
        return best;
    }

    // A motif of two bars for each section kind: onsets on a grid of eighths and the steps between
    // its notes, from the song's seed; each use of it may change a step.
    void Melody() {
        // The melody lies an octave above the key. previous carries the last note over from
        // section to section, even across those without a lead.
        const int centre = style_.key + 12;
        int previous = centre;
        size_t b = 0;
        while (b < plan_.size()) {
            const Bar& bar = plan_[b];
            const Part part = PartOf(bar.section);
            if (!part.lead) {
                b++;
                continue;
            }
            if (bar.section == "ending") {
                // Onto the tonic: the dominant's root, the leading note, then home.
                const int home = style_.key + 12;
                // For key 60 these are 67 and 71, in minor as well, where the seventh is raised to
                // fit the chord of the dominant.
                const int dominant = Pitch(4), leading = Pitch(6) + (style_.minor ? 1 : 0);
                const double at = double(b) * 4.0;
                if (bar.secondHalf >= 0) {
                    Note(kLead, dominant, 85, at, 0.9);
                    Note(kLead, leading, 80, at + 1, 0.9);
                    Note(kLead, home, 90, at + 2, 4);
                } else if (bar.inSection == 0) {
                    Note(kLead, dominant, 85, at, 1.9);
                    Note(kLead, leading, 80, at + 2, 1.9);
                } else {
                    Note(kLead, home, 90, at, 8);
                }
                previous = home;
                b++;
                continue;
            }
            // A block of two bars of the section (one when a single bar is left).
            const bool pair = b + 1 < plan_.size() && plan_[b + 1].section == bar.section &&
                              plan_[b + 1].inSection == bar.inSection + 1;
            // The inSection test keeps a pair from joining two sections of the same name that
            // follow each other. A section of five bars is played as 2 + 2 + 1.
            const int eighths = pair ? 16 : 8;
            // Seeded without the bar number, so each block of a section kind brings the same motif
            // back.
            Rng motif(song_.seed * 2654435761u ^ Hash(bar.section));
            std::vector<int> onsets = {0};
            // Stops at 13 of 0 to 15, which leaves the end of the second bar free. A verse has 60
            // percent on even eighths and 30 on odd ones; a chorus has 75 and 45.
            for (int e = 1; e < 14; e++)
                if (motif.Chance((e % 2 ? 30 : 60) + part.density))
                    onsets.push_back(e);
            std::vector<int> steps;
            for (size_t i = 0; i < onsets.size(); i++) {
                // The single steps stand in the list twice, so they come up twice as often as the
                // leaps of two.
                static const int choices[6] = {-2, -1, -1, 1, 1, 2};
                steps.push_back(i == 0 ? 0 : choices[motif.Below(6)]);
            }
            // Seeded with the bar number, so repeats of the motif differ slightly.
            Rng variation(song_.seed ^ Hash(bar.section) ^ uint32_t(b * 104729u));
            // Turns one step the other way in 40 percent of the blocks. The first step is 0 and is
            // left alone, and with no other step there would be nothing to choose from.
            if (steps.size() > 1 && variation.Chance(40))
                steps[1 + variation.Below(int(steps.size()) - 1)] *= -1;

            const int lifted = centre + part.lift;
            // Starts on the chord tone nearest the last note, so that sections join smoothly; a
            // lift is met halfway. After 72, a chorus with lift 5 looks around 74.
            int step = StepOf(NearestChordTone(previous + part.lift / 2, bar.degree));
            // A single bar plays only the first half of the motif.
            for (size_t i = 0; i < onsets.size() && onsets[i] < eighths; i++) {
                step += steps[i];
                // Within an octave and a half around the section's centre.
                if (Pitch(step) > lifted + 9 || Pitch(step) < lifted - 9)
                    step -= 2 * steps[i];
                const int e = onsets[i];
                // The bar this onset falls in, the first or second of the block.
                const Bar& under = plan_[b + size_t(e / 8)];
                const double beatInBar = Eighth(e % 8);
                int note = Pitch(step);
                // Notes on the beat move to a tone of the chord, while those between beats may
                // pass through other scale notes. The step is read back so that the next move
                // starts from the note played.
                if (e % 2 == 0) {
                    note = NearestChordTone(note, DegreeAt(under, beatInBar));
                    step = StepOf(note);
                }
                // The last note counts as ending two eighths before the block does, which leaves a
                // breath.
                const int end = i + 1 < onsets.size() && onsets[i + 1] < eighths ? onsets[i + 1] : eighths - 2;
                // One to four eighths, less a small gap: onsets 0 and 3 give 1.45 beats. The lower
                // limit is needed in a single bar, where a last onset of 7 lies after the end of
                // 6.
                const double length = std::min(4, std::max(1, end - e)) * 0.5 - 0.05;
                Note(kLead, note, 78 + part.density / 2 + variation.Below(10),
                     double(b) * 4.0 + double(e / 8) * 4.0 + beatInBar, length);
                previous = note;
            }
            b += pair ? 2 : 1;
        }
    }

    const Style& style_;
    const Song& song_;
    const Version& version_;
    uint64_t frames_;
    const int* scale_;
    // Frames in a beat after fitting to the length; Make sets it.
    double beatFrames_ = 1;
    std::vector<Bar> plan_;
    // In the order the parts add them, until Make sorts them.
    std::vector<Timed> events_;
};

// Lowest byte first, as wave files store numbers.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Highest byte first, as MIDI files store numbers.
void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

// The song must have at least one chord. Lengths above kMostFrames are cut, so take the length
// from the piece, not from the argument.
Piece Compose(const Style& style, const Song& song, const Version& version, uint64_t frames) {
    return Composer(style, song, version, std::min(frames, kMostFrames)).Make();
}

// The events must be sorted by frame. Gives false when no synthesizer can be made or as soon as
// the sink returns false.
bool Render(const Piece& piece, const std::function<bool(const int16_t*, size_t)>& sink) {
    std::unique_ptr<plat::OfflineSynth> synth = plat::OfflineSynth::Make();
    if (!synth)
        return false;
    constexpr uint64_t kBlock = kRate;
    // The fade: the last quarter of a second (a quarter of a shorter piece) falls to 0 at the
    // last sample.
    const uint64_t fade = std::min<uint64_t>(kRate / 4, piece.frames / 4);
    // Below four frames the fade is 0 long; fadeFrom is then the end, and the loop that divides by
    // fade never runs.
    const uint64_t fadeFrom = piece.frames - fade;
    std::vector<int16_t> block(kBlock * 2);
    size_t next = 0;
    for (uint64_t at = 0; at < piece.frames;) {
        const uint64_t blockEnd = std::min(piece.frames, at + kBlock);
        const uint64_t blockStart = at;
        while (at < blockEnd) {
            // Sends all that is due, then renders only up to the next event, so each event takes
            // effect at its exact frame and not at the start of a block. What was sent lies at or
            // before at, so until is always later and the loop moves on.
            while (next < piece.events.size() && piece.events[next].first <= at)
                synth->Send(piece.events[next++].second);
            uint64_t until = blockEnd;
            if (next < piece.events.size())
                until = std::min(until, piece.events[next].first);
            synth->Render(size_t(until - at), block.data() + (at - blockStart) * 2);
            at = until;
        }
        for (uint64_t f = std::max(blockStart, fadeFrom); f < blockEnd; f++) {
            // Runs from fade - 1 at the first faded frame down to 0 at the last one.
            const int64_t gain = int64_t(piece.frames - 1 - f);
            for (int c = 0; c < 2; c++) {
                int16_t& v = block[(f - blockStart) * 2 + c];
                v = int16_t(int64_t(v) * gain / int64_t(fade));
            }
        }
        // The count is in frames, each a left and a right sample.
        if (!sink(block.data(), size_t(blockEnd - blockStart)))
            return false;
    }
    return true;
}

bool WriteWave(const std::string& windowsPath, const Piece& piece) {
    if (piece.frames > kMostFrames)
        return false;
    // An existing file of that name is emptied at once, and nobody else can open it while it is
    // written.
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Two channels of two bytes each. The header holds 32-bit sizes, so this plus 36 must fit.
    const uint32_t dataBytes = uint32_t(piece.frames * 4);
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The size leaves out the first 8 bytes of the 44-byte header, hence 36. It can be written up
    // front because the length is known before rendering.
    PutLe(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);  // PCM
    PutLe(header, 2, 2);
    PutLe(header, kRate, 4);
    // Bytes a second, then bytes a frame, then bits a sample.
    PutLe(header, kRate * 4, 4);
    PutLe(header, 4, 2);
    PutLe(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLe(header, dataBytes, 4);
    auto write = [&](const void* bytes, size_t size) {
        DWORD put = 0;
        // A write that stores fewer bytes than asked counts as failed too.
        return WriteFile(file, bytes, DWORD(size), &put, nullptr) && put == size;
    };
    bool ok = write(header.data(), header.size());
    if (ok)
        ok = Render(piece, [&](const int16_t* stereo, size_t frames) {
            // The samples as the file stores them: little-endian.
            std::vector<uint8_t> bytes(frames * 4);
            for (size_t i = 0; i < frames * 2; i++) {
                bytes[2 * i] = uint8_t(stereo[i]);
                bytes[2 * i + 1] = uint8_t(uint16_t(stereo[i]) >> 8);
            }
            return write(bytes.data(), bytes.size());
        });
    // Closed before the deletion, which would fail while this handle is open, as it does not share
    // deletion. After a failure no half-written file is left.
    CloseHandle(file);
    if (!ok)
        DeleteFileA(windowsPath.c_str());
    return ok;
}

std::vector<uint8_t> MidiFileOf(const Piece& piece) {
    // 441 ticks a quarter note of 10 ms: one tick a sample.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x27, 0x10};
    uint64_t at = 0;
    // Writes a MIDI variable-length number: seven bits a byte, highest first, with the top bit set
    // on all but the last. 200 ticks give 0x81 0x48. Larger values are held to the most that four
    // bytes can carry.
    auto delta = [&](uint64_t ticks) {
        uint32_t v = uint32_t(std::min<uint64_t>(ticks, 0x0FFFFFFF));
        uint8_t b[5];
        int n = 0;
        b[n++] = uint8_t(v & 0x7F);
        while (v >>= 7)
            b[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n)
            track.push_back(b[--n]);
    };
    // Times are stored as distances from the event before, so the unsigned subtraction relies on
    // sorted frames.
    for (const auto& [frame, e] : piece.events) {
        delta(frame - at);
        at = frame;
        track.push_back(e.status);
        track.push_back(e.data1);
        // Program changes and channel pressure, 0xC0 and 0xD0, carry one data byte; a second would
        // be read as the next time.
        if ((e.status & 0xE0) != 0xC0)
            track.push_back(e.data2);
    }
    // Puts the end of the track at the length of the piece, not at its last event.
    delta(piece.frames > at ? piece.frames - at : 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    PutBe(file, 441, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The length stands before the data, which is why the track is built first.
    PutBe(file, uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

}  // namespace musickit
