/*
 * Simulates a CD drive whose disc is a folder described by a disc.ini and chosen by the bench's CD
 * settings. Current reloads the disc when those settings or the ini's stamp change, and its
 * callers hold lock_. Seek, Play, Pause and Stop go through Halt, which saves the position before
 * it changes the mode; while playing, the position is computed from the clock. Render maps the
 * playing stretch to card frames and has DiscAudio fill them from samples or tones. Insert, Eject,
 * SetStartDelay and Freeze write bench.ini, from which the drive takes its settings.
 */
#include "devices/CdDrive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plat/Clock.h"
#include "plat/IniFile.h"
#include "plat/Root.h"
#include "plat/Trace.h"

namespace devices {
namespace {

constexpr uint32_t kLeadInMs = 2000;    // track 1 starts two seconds in, as on a pressed disc
constexpr uint32_t kDataLengthMs = 60000;
// A disc.ini that claims more tracks is cut to this count, and its further track sections are not
// read.
constexpr uint32_t kMaxTracks = 99;
// Eighty minutes, or 4,800,000 ms. A track's start and length are each capped here, so their sum
// is at most 9,600,000 and fits 32 bits.
constexpr uint32_t kMaxLengthMs = 80u * 60 * 1000;

uint64_t Frames(uint32_t ms) { return plat::CardFrameAt(ms); }

std::string DiscFolder(const std::string& name) { return plat::MachineRoot() + "/discs/" + name; }

// Adds the modification time in nanoseconds and the size, so a rewritten file normally gets a new
// stamp. When stat fails the result is -2, which Current takes as a disc without a description.
long long Stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return -2;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec + st.st_size;
}

// The text must be a decimal number to its last character: "300" gives 300, while "300ms" and an
// empty text give the fallback. Values past 32 bits stop at 4294967295 instead of wrapping.
uint32_t Number(const std::string& text, uint32_t fallback) {
    if (text.empty())
        return fallback;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    return end && *end == 0 ? uint32_t(std::min<unsigned long>(v, 0xFFFFFFFFul)) : fallback;
}

uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A disc's name is a plain folder name in the discs folder, and a track's file a path inside the
// disc's folder: nothing the bench or a disc.ini says reaches outside them.
bool GoodDiscName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    // The length of 4 is spelled out so that the NUL belongs to the forbidden characters; built
    // from the literal alone, the string would end before it.
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// Checks the path part by part, with both slashes as separators because TrackPath turns one into
// the other. "audio/02.wav" passes; "/a.wav", "a//b.wav", "audio/" and "../a.wav" fail on an empty
// or dotted part.
bool GoodTrackFile(const std::string& file) {
    if (file.empty() || file.size() > 1024 || file.find(':') != std::string::npos ||
        file.find('\0') != std::string::npos)
        return false;
    size_t at = 0;
    for (;;) {
        const size_t end = file.find_first_of("/\\", at);
        const std::string part = file.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        at = end + 1;
    }
}

std::string TrackPath(const std::string& folder, std::string file) {
    std::replace(file.begin(), file.end(), '\\', '/');
    return folder + "/" + file;
}

}  // namespace

// A PCM WAV file's samples as they stand, at most the longest disc's worth; false when it is not
// one. Memory follows the samples kept, whatever the file's rate: the drive picks the nearest
// sample as it plays.
bool CdDrive::ReadWave(const std::string& path, TrackAudio* audio) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "WAVE", 4))
        return false;
    in.seekg(0, std::ios::end);
    const uint64_t fileSize = uint64_t(std::max<std::streamoff>(in.tellg(), 0));
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t dataAt = 0, dataSize = 0;
    // Walks the chunks by their stated sizes, so "fmt " and "data" may come in either order with
    // others between them. The position is 64 bits wide, so a size near 4 GB moves it past the end
    // and does not wrap.
    for (uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char chunk[24];
        in.clear();
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(chunk), 8))
            break;
        const uint32_t size = Le32(chunk + 4);
        // A chunk may claim more than the file holds; the data size is cut to the bytes that are
        // there.
        const uint64_t have = std::min<uint64_t>(size, fileSize - at - 8);
        if (!std::memcmp(chunk, "fmt ", 4) && have >= 16 && in.read(reinterpret_cast<char*>(chunk + 8), 16)) {
            tag = Le16(chunk + 8);
            channels = Le16(chunk + 10);
            rate = Le32(chunk + 12);
            bits = Le16(chunk + 22);
        } else if (!std::memcmp(chunk, "data", 4)) {
            dataAt = at + 8;
            dataSize = have;
        }
        // Chunks are padded to an even length: one of 5 bytes moves the walk on by 8 + 5 + 1 = 14.
        at += 8 + uint64_t(size) + (size & 1);
    }
    if (tag != 1 || !dataAt || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 ||
        rate > 192000)
        return false;
    const size_t frameBytes = size_t(channels) * bits / 8;
    // At 44100 Hz this allows 4,800,000 * 44100 / 1000 = 211,680,000 frames, whatever the file's
    // length.
    const uint64_t most = uint64_t(kMaxLengthMs) * rate / 1000;
    const uint64_t frames = std::min<uint64_t>(dataSize / frameBytes, most);
    audio->data.resize(size_t(frames * frameBytes));
    in.clear();
    in.seekg(std::streamoff(dataAt));
    // After a short read the samples that did arrive are kept, cut back to whole frames so that
    // Frames and At never meet half a sample.
    if (!audio->data.empty() && !in.read(reinterpret_cast<char*>(audio->data.data()), std::streamsize(audio->data.size())))
        audio->data.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)) / frameBytes * frameBytes);
    audio->rate = rate;
    audio->channels = channels;
    audio->bits = bits;
    return true;
}

uint64_t CdDrive::TrackAudio::Frames() const {
    const size_t frameBytes = size_t(channels) * bits / 8;
    return frameBytes ? data.size() / frameBytes : 0;
}

bool CdDrive::TrackAudio::At(uint64_t cardFrame, int16_t* out) const {
    if (!rate)
        return false;
    // Rounds down to the file's own frame: at half the card's rate, card frames 6 and 7 both take
    // source frame 3. Past the last frame the result is false and out is left alone.
    const uint64_t source = cardFrame * rate / plat::kCardRate;
    if (source >= Frames())
        return false;
    const unsigned char* f = data.data() + size_t(source) * channels * bits / 8;
    for (int c = 0; c < 2; ++c) {
        const unsigned char* s = f + (channels == 2 ? c : 0) * (bits / 8);
        // Eight-bit samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0
        // and 255 becomes 32512.
        out[c] = bits == 16 ? int16_t(Le16(s)) : int16_t((int(s[0]) - 128) * 256);
    }
    return true;
}

namespace {

// Hashes the tracks' starts and lengths and then the name, byte by byte, so the same disc gets the
// same number on every load. Folding and masking leave 31 bits, written as a decimal from 0 to
// 2147483647.
std::string IdentityOf(const std::vector<plat::CdDrive::Track>& tracks, const std::string& name) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (i * 8)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (auto& t : tracks)
        mix(uint64_t(t.startMs) << 32 | t.lengthMs);
    for (char c : name)
        mix(uint8_t(c));
    return std::to_string(uint32_t(h ^ (h >> 32)) & 0x7FFFFFFF);
}

}  // namespace

CdDrive::CdDrive() = default;

// Kept out of the constructor because weak_from_this needs a shared_ptr that already owns the
// drive. Without a current card nothing is connected.
void CdDrive::ConnectToCard() {
    if (auto card = plat::CurrentSoundCard())
        card->Connect(plat::LineKind::Cd, weak_from_this());
}

char CdDrive::Letter() {
    for (std::string& key : plat::MachineKeys("Drives"))
        if (key.size() == 1 && plat::NamesEqual(plat::MachineSetting("Drives", key), "cdrom"))
            return char(std::toupper(static_cast<unsigned char>(key[0])));
    return 0;
}

// Call with lock_ held. The reference points at loaded_ itself, so a later call that reloads
// changes what the caller sees through it.
const CdDrive::Loaded& CdDrive::Current() {
    const std::string name = plat::BenchSetting("CD", "Disc");
    const std::string ini = DiscFolder(name) + "/disc.ini";
    const long long stamp = name.empty() || !GoodDiscName(name) ? -3 : Stamp(ini);
    const std::string label = plat::BenchSetting("CD", "Label"), serial = plat::BenchSetting("CD", "Serial");
    // The whole cache key: the disc's name, the ini's stamp and the bench's label and serial. A
    // track's audio file is not part of it, so new samples are read when one of these changes.
    if (loaded_.name == name && loaded_.stamp == stamp && loaded_.benchLabel == label &&
        loaded_.benchSerial == serial)
        return loaded_;
    Loaded l;
    l.name = name;
    l.stamp = stamp;
    l.benchLabel = label;
    l.benchSerial = serial;
    if (!name.empty() && !GoodDiscName(name)) {
        plat::Trace("CD drive: the bench names a disc outside the discs folder: %s\n", name.c_str());
    } else if (!name.empty()) {
        // A well-formed name counts as a disc in the drive even when its folder has no disc.ini;
        // the single data track added below covers that case.
        l.disc.present = true;
        std::ifstream in(ini, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const plat::IniFile d = plat::IniFile::Parse(text.str());
        auto get = [&](const std::string& section, const char* key) { return d.Get(section, key).value_or(""); };
        const uint32_t count = stamp == -2 ? 0 : std::min(Number(get("Disc", "Tracks"), 0), kMaxTracks);
        // Where the next track starts unless it names its own Start. Two tracks of 60000 ms
        // without one run from 2000 to 62000 and from 62000 to 122000.
        uint32_t at = kLeadInMs;
        for (uint32_t i = 1; i <= count; ++i) {
            const std::string section = "Track " + std::to_string(i);
            plat::CdDrive::Track t;
            TrackAudio a;
            const std::string type = get(section, "Type");
            t.audio = !plat::NamesEqual(type, "data");
            // A number is reported as the track's type as it stands (a drive's odd answer).
            t.type = Number(type, 0);
            // A nonzero number as the type makes the track silent data to this drive, so its Audio
            // entry is not read either.
            if (t.type)
                t.audio = false;
            const std::string file = get(section, "Audio");
            if (t.audio && !file.empty()) {
                if (GoodTrackFile(file))
                    ReadWave(TrackPath(DiscFolder(name), file), &a);
                else
                    plat::Trace("CD drive: track %u of disc %s names a file outside its folder: %s\n", i,
                                name.c_str(), file.c_str());
            }
            a.tone = std::strtod(get(section, "Tone").c_str(), nullptr);
            // The file's length in milliseconds, used when the section has no valid Length: 441000
            // frames at 44100 Hz give 10000.
            const uint32_t own =
                a.rate ? uint32_t(std::min<uint64_t>(a.Frames() * 1000 / a.rate, kMaxLengthMs)) : 0;
            t.lengthMs = std::min(Number(get(section, "Length"), own ? own : 0), kMaxLengthMs);
            t.startMs = std::min(Number(get(section, "Start"), at), kMaxLengthMs);
            at = t.startMs + t.lengthMs;
            l.disc.tracks.push_back(t);
            // Pushed in step with the track above: DiscAudio finds a track's sound by the same
            // index.
            l.audio.push_back(std::move(a));
        }
        if (stamp == -2) {
            // No description: a data disc, its files in the drive's folder.
            l.disc.tracks.push_back({false, kLeadInMs, kDataLengthMs});
            l.audio.emplace_back();
        }
        // An Identity from the ini is kept only when it is made of digits; otherwise one is
        // computed from the tracks, which must be complete by now.
        l.disc.identity = get("Disc", "Identity");
        if (l.disc.identity.empty() || l.disc.identity.find_first_not_of("0123456789") != std::string::npos)
            l.disc.identity = IdentityOf(l.disc.tracks, name);
        l.disc.label = label.empty() ? get("Disc", "Label") : label;
        const std::string s = serial.empty() ? get("Disc", "Serial") : serial;
        // The serial is read as hexadecimal: "1A2B" becomes 6699.
        l.disc.serial = uint32_t(std::strtoul(s.c_str(), nullptr, 16));
    }
    loaded_ = std::move(l);
    return loaded_;
}

plat::CdDrive::Disc CdDrive::GetDisc() {
    std::lock_guard guard(lock_);
    return Current().disc;
}

// Needs lock_ held. Playing from 2000 at clock 10000 with a delay of 300, the position is 2000
// until 10300, 3000 at 11300, and then rises to toMs_ at most. A frozen drive stays at fromMs_.
uint32_t CdDrive::PositionLocked(uint64_t nowMs) {
    if (mode_ != Mode::Playing)
        return position_;
    if (frozen_ || nowMs < playAtMs_ + delayMs_)
        return fromMs_;
    return uint32_t(std::min<uint64_t>(fromMs_ + (nowMs - playAtMs_ - delayMs_), toMs_));
}

plat::CdDrive::Mode CdDrive::GetMode() {
    std::lock_guard guard(lock_);
    const Loaded& l = Current();
    if (!l.disc.present)
        return Mode::Open;
    // The end of a play is noticed here, when somebody asks, and not by a timer. A disc changed
    // during play stops it too. The position is stored before the mode, because PositionLocked
    // returns the stored one as soon as the mode is no longer Playing.
    if (mode_ == Mode::Playing && (l.name != playingDisc_ || PositionLocked(plat::Clock::PeekMs()) >= toMs_)) {
        position_ = std::min(PositionLocked(plat::Clock::PeekMs()), toMs_);
        mode_ = Mode::Stopped;
    }
    return mode_;
}

uint32_t CdDrive::Position() {
    // Called first so that a finished play is settled; it takes lock_ itself, so the guard comes
    // after it.
    GetMode();
    std::lock_guard guard(lock_);
    return PositionLocked(plat::Clock::PeekMs());
}

// The position has to be read while mode_ still holds the old mode. The generation rises even when
// the mode stays the same, so a new play can be told from the one before it.
void CdDrive::Halt(Mode mode) {
    position_ = PositionLocked(plat::Clock::PeekMs());
    mode_ = mode;
    ++generation_;
}

bool CdDrive::Seek(uint32_t ms) {
    // Called before lock_ is taken: the card has this drive as its CD line, and Render takes the
    // same lock.
    if (auto card = plat::CurrentSoundCard())
        card->CatchUp();
    std::lock_guard guard(lock_);
    const Loaded& l = Current();
    if (!l.disc.present || ms > l.disc.EndMs())
        return false;
    Halt(mode_ == Mode::Paused ? Mode::Paused : Mode::Stopped);
    // Set after Halt, which has just stored the old position here. A paused drive stays paused; a
    // playing one stops.
    position_ = ms;
    return true;
}

bool CdDrive::Play(uint32_t fromMs, uint32_t toMs) {
    if (auto card = plat::CurrentSoundCard())
        card->CatchUp();
    std::lock_guard guard(lock_);
    const Loaded& l = Current();
    const uint32_t end = l.disc.EndMs();
    if (!l.disc.present || fromMs > end)
        return false;
    const uint64_t now = plat::Clock::PeekMs();
    // A drive that is already playing from the same place goes on without a new start.
    const bool moving = mode_ == Mode::Playing && PositionLocked(now) == fromMs && !frozen_;
    Halt(Mode::Playing);
    fromMs_ = fromMs;
    // An end before the start gives an empty stretch, and one past the disc is cut to the disc's
    // end.
    toMs_ = std::clamp(toMs, fromMs, end);
    playAtMs_ = now;
    delayMs_ = moving ? 0 : Number(plat::BenchSetting("CD", "StartDelay"), 300);
    // Freeze and StartDelay are read here once, so a change on the bench waits for the next Play.
    frozen_ = plat::BenchSetting("CD", "Freeze") == "1";
    playingDisc_ = l.name;
    return true;
}

bool CdDrive::Pause() {
    if (auto card = plat::CurrentSoundCard())
        card->CatchUp();
    std::lock_guard guard(lock_);
    if (!Current().disc.present)
        return false;
    Halt(mode_ == Mode::Playing || mode_ == Mode::Paused ? Mode::Paused : Mode::Stopped);
    return true;
}

bool CdDrive::Stop() {
    if (auto card = plat::CurrentSoundCard())
        card->CatchUp();
    std::lock_guard guard(lock_);
    if (!Current().disc.present)
        return false;
    Halt(Mode::Stopped);
    return true;
}

// The clock time at which the play runs out, 0 when none is on: started at 10000 with a delay of
// 300 and 5000 ms to play, it is 15300. A frozen play of some length never ends, hence the largest
// value.
uint64_t CdDrive::PlayEndsAt() {
    std::lock_guard guard(lock_);
    if (mode_ != Mode::Playing)
        return 0;
    if (frozen_ && toMs_ > fromMs_)
        return ~uint64_t(0);
    return playAtMs_ + delayMs_ + (toMs_ - fromMs_);
}

uint64_t CdDrive::Generation() {
    std::lock_guard guard(lock_);
    return generation_;
}

void CdDrive::DiscAudio(uint64_t discFrame, size_t frames, int16_t* stereo) {
    std::lock_guard guard(lock_);
    const Loaded& l = Current();
    std::fill(stereo, stereo + frames * 2, int16_t(0));
    for (size_t i = 0; i < l.disc.tracks.size(); ++i) {
        const auto& t = l.disc.tracks[i];
        const uint64_t start = Frames(t.startMs), end = Frames(t.startMs + t.lengthMs);
        if (!t.audio || end <= discFrame || start >= discFrame + frames)
            continue;
        const TrackAudio& a = l.audio[i];
        for (uint64_t f = std::max(start, discFrame); f < std::min(end, discFrame + frames); ++f) {
            // Counted from the track's start, not the block's, so a tone keeps its phase from one
            // call to the next.
            const uint64_t k = f - start;
            int16_t* out = stereo + (f - discFrame) * 2;
            if (a.rate) {
                a.At(k, out);
            } else if (a.tone > 0) {
                const double v = 8000.0 * std::sin(2.0 * M_PI * a.tone * double(k) / plat::kCardRate);
                out[0] = out[1] = int16_t(std::lround(v));
            }
        }
    }
}

// Returns false and leaves the buffer untouched when no part of the block falls in the play. The
// guard ends before DiscAudio is called, since that takes lock_ again.
bool CdDrive::Render(uint64_t first, size_t frames, int16_t* stereo) {
    uint64_t startFrame, fromFrame, toFrame;
    {
        std::lock_guard guard(lock_);
        if (mode_ != Mode::Playing || frozen_ || Current().name != playingDisc_)
            return false;
        startFrame = Frames(playAtMs_ + delayMs_);
        fromFrame = Frames(fromMs_);
        toFrame = Frames(toMs_);
    }
    const uint64_t last = first + frames;
    const uint64_t endFrame = startFrame + (toFrame - fromFrame);
    if (last <= startFrame || first >= endFrame)
        return false;
    std::fill(stereo, stereo + frames * 2, int16_t(0));
    // For a block of 200 frames at 900 and a play starting at 1000, a is 1000: the first 100
    // frames stay silent and the disc's sound begins 200 samples into the buffer.
    const uint64_t a = std::max(first, startFrame), b = std::min(last, endFrame);
    DiscAudio(fromFrame + (a - startFrame), size_t(b - a), stereo + (a - first) * 2);
    return true;
}

namespace {
void WriteBench(const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string path = plat::MachineRoot() + "/bench.ini";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    plat::IniFile ini = plat::IniFile::Parse(text.str());
    for (auto& [key, value] : values)
        ini.Set("CD", key, value);
    // Written beside bench.ini and then renamed over it, so whoever opens the file during the
    // write still gets the former text.
    std::ofstream out(path + ".new", std::ios::binary);
    out << ini.Text();
    out.close();
    std::rename((path + ".new").c_str(), path.c_str());
}
}  // namespace

void CdDrive::Insert(const std::string& disc) {
    // The disc brings its own label and number; the bench carries them for the file system.
    std::ifstream in;
    // A bad name leaves the stream closed, so label and serial come out empty. The name still goes
    // to the bench, where Current traces it and treats the drive as empty.
    if (GoodDiscName(disc))
        in.open(DiscFolder(disc) + "/disc.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const plat::IniFile d = plat::IniFile::Parse(text.str());
    WriteBench({{"Disc", disc}, {"Label", d.Get("Disc", "Label").value_or("")}, {"Serial", d.Get("Disc", "Serial").value_or("")}});
}

void CdDrive::Eject() {
    // Has to come before the write: once the bench names no disc, Stop returns without halting the
    // play.
    Stop();
    WriteBench({{"Disc", ""}, {"Label", ""}, {"Serial", ""}});
}

void CdDrive::SetStartDelay(uint32_t ms) { WriteBench({{"StartDelay", std::to_string(ms)}}); }

void CdDrive::Freeze(bool on) { WriteBench({{"Freeze", on ? "1" : "0"}}); }

// Null when the machine's current drive is of another kind.
std::shared_ptr<CdDrive> BenchCdDrive() { return std::dynamic_pointer_cast<CdDrive>(plat::CurrentCdDrive()); }

namespace {
struct Registration {
    Registration() {
        // Runs while the program's static objects are built. The drive is owned by a shared_ptr
        // before ConnectToCard asks for its weak pointer.
        plat::RegisterCdDriveKind("simulated", [] {
            auto drive = std::make_shared<CdDrive>();
            drive->ConnectToCard();
            return drive;
        });
    }
};
const Registration registration;
}  // namespace

}  // namespace devices
