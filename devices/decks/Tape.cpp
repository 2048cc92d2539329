/*
 * Turns a text description of scenes and a journal of recorded frames into the picture at a given
 * tape position. Load parses the description, then replays the journal through ReadRecords, which
 * parses each record, takes the whole ones and searches past damage. Render looks a position up
 * among the recordings first: a recorded frame is its base picture with its own lines laid on top,
 * and other positions show the generated scene. Record and RecordRepeat append to the journal and
 * update the same tables that the replay fills. Those tables, the scene cache and the journal
 * descriptor are shared under lock_, and helpers such as TapeIndex, Append, ScenePicture and
 * ReadRecords expect their caller to hold it.
 */
#include "devices/Tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "devices/FrameCode.h"
#include "plat/Trace.h"

namespace devices {
namespace {

// Append writes these bytes at the head of an empty journal, and ReadRecords compares them before
// it looks for records.
constexpr char kMagic[8] = {'K', 'V', 'R', 'E', 'C', 'R', 'D', '1'};
constexpr int kMaxLength = 0xFFFFF;  // what a frame code can number
// Recorded positions may lie this far before zero as well, see GoodPosition.
constexpr int kMaxLeader = 100000;

// Carriage returns count as blanks here, so a description with CRLF line ends reads the same as
// one with plain newlines.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return std::string(s.substr(a, b - a));
}

// Changes only ASCII letters, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return s;
}

// Accepts an optional sign followed by digits only, and leaves *out untouched on failure. The
// limit of 12 characters keeps the sum far inside a long long, so the range check at the end sees
// the true value.
bool ParseInt(const std::string& text, int low, int high, int* out) {
    if (text.empty() || text.size() > 12)
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    // A sign with no digits after it is not a number.
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (negative)
        v = -v;
    if (v < low || v > high)
        return false;
    *out = int(v);
    return true;
}

// The shift is done on the unsigned value, so negative positions are written in two's complement:
// -2 becomes FE FF FF FF, and GetLe32 turns it back into -2.
void PutLe32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
int32_t GetLe32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

// Fills a local description and moves it to *out only when the whole text is good, so a failure
// leaves *out as it was. The first error ends the parse, and error may be null.
bool ParseTapeDescription(std::string_view text, TapeDescription* out, std::string* error) {
    TapeDescription tape;
    std::string err;
    bool lengthGiven = false;
    enum { None, TapeSection, SceneSection } section = None;
    int lineNumber = 0;
    size_t pos = 0;
    // The last line need not end in a newline: its end is then text.size(), and pos becomes one
    // past that, which stops the loop. A text that does end in a newline yields one more empty
    // line, which is skipped.
    while (pos <= text.size() && err.empty()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Takes what stands between the brackets, or the rest of the line when the closing one
            // is absent. For "[tape]" the bracket is found at 5, so 4 characters are taken from
            // index 1.
            const std::string name = Lower(Trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos
                                                                                                  : line.find(']') - 1)));
            if (name == "tape") {
                section = TapeSection;
            } else if (name == "scene") {
                if (tape.scenes.size() >= 4096) {
                    err = "too many scenes";
                    break;
                }
                section = SceneSection;
                // Each scene heading starts a new scene, and the keys below it go to the last one
                // in the list. The order in the text is thus the order on the tape.
                tape.scenes.push_back(TapeScene{});
            } else {
                section = None;  // sections of others are left alone
            }
            continue;
        }
        // This is checked before the section is looked at, so even in an unknown section a line
        // must have an equals sign.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            err = "line " + std::to_string(lineNumber) + " is not key=value";
            break;
        }
        // A comment after the value.
        std::string value = line.substr(eq + 1);
        if (size_t semi = value.find(';'); semi != std::string::npos)
            value = value.substr(0, semi);
        value = Trim(value);
        const std::string key = Lower(Trim(line.substr(0, eq)));
        // Reports through err, which the loop condition tests, so a bad number stops the parse
        // after its line. The target then keeps its earlier value.
        auto number = [&](int low, int high, int* target) {
            if (!ParseInt(value, low, high, target))
                err = "line " + std::to_string(lineNumber) + ": " + key + " must be a number from " +
                      std::to_string(low) + " to " + std::to_string(high);
        };
        if (section == TapeSection) {
            int flag = 0;
            if (key == "id")
                number(0, 255, &tape.id);
            else if (key == "leader")
                number(0, kMaxLeader, &tape.leader);
            else if (key == "length") {
                number(0, kMaxLength, &tape.length);
                // Remembered apart from the value, because a given length of 0 must not be
                // replaced by the sum of the scenes.
                lengthGiven = true;
            } else if (key == "timecode") {
                number(0, 1, &flag);
                tape.timecode = flag != 0;
            }
        } else if (section == SceneSection) {
            TapeScene& s = tape.scenes.back();
            if (key == "frames")
                number(1, kMaxLength, &s.frames);
            else if (key == "luma")
                number(16, 235, &s.luma);
            else if (key == "cb")
                number(16, 240, &s.cb);
            else if (key == "cr")
                number(16, 240, &s.cr);
            else if (key == "tone")
                number(0, 20000, &s.toneHz);
            else if (key == "picture") {
                static const char* const kinds[] = {"bars", "ramp", "checker", "rings", "plain"};
                const std::string v = Lower(value);
                // Stays -1 unless a name matches. The index in kinds is the case number in the
                // switch of ScenePicture, so the two must keep the same order.
                s.picture = -1;
                for (int i = 0; i < 5; ++i)
                    if (v == kinds[i])
                        s.picture = i;
                if (s.picture < 0)
                    err = "line " + std::to_string(lineNumber) + ": unknown picture " + value;
            }
        }
    }
    // Scenes are laid end to end: scenes of 100 and 50 frames start at 0 and 100, and the sum of
    // 150 is the length if none was given. SceneAt relies on these rising starts.
    int start = 0;
    for (TapeScene& s : tape.scenes) {
        if (!err.empty())
            break;
        // The key accepts nothing below 1, so this catches a scene that did not set its frames.
        if (s.frames <= 0) {
            err = "a scene has no frames";
            break;
        }
        // Compared by subtraction, so that start + s.frames is not computed before it is known to
        // fit.
        if (start > kMaxLength - s.frames) {
            err = "the scenes are longer than a tape can be";
            break;
        }
        s.start = start;
        start += s.frames;
    }
    // A given length stands even if it differs from the sum. A shorter one hides the last frames
    // and a longer one leaves black after the last scene, as SceneAt tests both limits.
    if (err.empty() && !lengthGiven)
        tape.length = start;
    if (!err.empty()) {
        if (error)
            *error = err;
        return false;
    }
    *out = std::move(tape);
    return true;
}

// ---- the tape ------------------------------------------------------------------------------------------

Tape::Tape(std::string name, TapeDescription description, std::string folder)
    : name_(std::move(name)), description_(std::move(description)), folder_(std::move(folder)) {}

Tape::~Tape() {
    if (journal_ >= 0)
        close(journal_);
}

// Returns null only when the description is absent or wrong. A journal that cannot be opened or
// read still gives a tape, showing its scenes and whatever recordings were taken.
std::shared_ptr<Tape> Tape::Load(const std::string& folder, const std::string& name, std::string* error) {
    std::ifstream in(folder + "/" + name + ".tape", std::ios::binary);
    if (!in) {
        if (error)
            *error = "no tape " + name;
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    TapeDescription description;
    std::string why;
    if (!ParseTapeDescription(text.str(), &description, &why)) {
        if (error)
            *error = name + ".tape: " + why;
        return nullptr;
    }
    auto tape = std::make_shared<Tape>(name, std::move(description), folder);
    // Opened without O_CREAT, so loading a tape that was never recorded on makes no journal.
    // Append creates it with the first record.
    const int fd = open(tape->JournalPath().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        std::lock_guard<std::mutex> guard(tape->lock_);
        // The tape owns the descriptor from here on; the destructor or Erase closes it.
        tape->journal_ = fd;
        struct stat st {};
        // If fstat fails the journal counts as empty. ReadRecords then sets neither tornAt nor
        // unreadableAt, so nothing is cut from the file.
        const uint64_t size = fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
        // Records are small beside the pixels they skip, and a damaged stretch is searched byte by
        // byte: reads go through a window of the file.
        std::vector<uint8_t> window(1 << 16);
        uint64_t windowAt = 0, windowSize = 0;
        const JournalRead r = tape->ReadRecords(
            [&](uint64_t offset, size_t bytes, uint8_t* to) {
                if (bytes > window.size())
                    return pread(fd, to, bytes, off_t(offset)) == ssize_t(bytes);
                // The window is refilled from the wanted offset unless it already holds the whole
                // range. With 65536 bytes held from offset 0, a read of 12 bytes at 65530 would
                // end at 65542, so the window moves to 65530.
                if (offset < windowAt || offset + bytes > windowAt + windowSize) {
                    const ssize_t got = pread(fd, window.data(), window.size(), off_t(offset));
                    windowAt = offset;
                    windowSize = got > 0 ? uint64_t(got) : 0;
                    // Near the end of the file the window is only partly filled, and a request
                    // beyond what was read has to fail rather than copy bytes left from an earlier
                    // fill.
                    if (bytes > windowSize)
                        return false;
                }
                std::memcpy(to, window.data() + (offset - windowAt), bytes);
                return true;
            },
            size, true);
        // Recorded frames are never given up: a damaged stretch is passed over and stays in the
        // file. Only a record cut short by the end (the program ended while writing it) goes, so
        // that what is appended next can be read again.
        for (const auto& [from, to] : r.skipped)
            plat::Trace("Tape %s: a damaged stretch of its recording (bytes %llu to %llu) is passed over\n",
                        name.c_str(), static_cast<unsigned long long>(from), static_cast<unsigned long long>(to));
        // Tests whether an offset is present, not its value: 0 is a real offset here and means
        // that the magic itself was cut short.
        if (r.tornAt) {
            if (*r.tornAt == 0)
                plat::Trace("Tape %s: the magic of its recording was cut short; its %llu bytes are dropped\n",
                            name.c_str(), static_cast<unsigned long long>(size));
            else
                plat::Trace("Tape %s: the last record was cut short; its %llu bytes are dropped\n", name.c_str(),
                            static_cast<unsigned long long>(size - *r.tornAt));
            (void)!ftruncate(fd, off_t(*r.tornAt));
        } else if (r.unreadableAt) {
            plat::Trace("Tape %s: its recording cannot be read after byte %llu; the rest is kept in the file\n",
                        name.c_str(), static_cast<unsigned long long>(*r.unreadableAt));
        }
    }
    return tape;
}

std::string Tape::JournalPath() const { return folder_ + "/" + name_ + ".rec"; }

// Steps back from the first scene that starts after the position, which is the only one that can
// hold it. With scenes of 100 and 50 frames, position 99 falls in the first and 100 in the second.
// Null means outside the length or past the last scene. The pointer goes into description_.scenes,
// and RenderScene derives the scene's index from it.
const TapeScene* Tape::SceneAt(int position) const {
    const auto& scenes = description_.scenes;
    if (position < 0 || position >= description_.length)
        return nullptr;
    auto it = std::upper_bound(scenes.begin(), scenes.end(), position,
                               [](int p, const TapeScene& s) { return p < s.start; });
    if (it == scenes.begin())
        return nullptr;
    --it;
    return position < it->start + it->frames ? &*it : nullptr;
}

// In 8-bit video range 16 is black luma and 128 is neutral chroma, so zeros would not do here.
void Tape::RenderBlack(uint8_t* luma, uint8_t* chroma) {
    std::memset(luma, 16, kPlane);
    std::memset(chroma, 128, kPlane);
}

// The still picture of a scene, made once: luma plane then chroma plane.
const uint8_t* Tape::ScenePicture(size_t index) {
    // The pointer returned goes into the cache, where a later call may evict the picture. The
    // caller must copy it before letting go of lock_.
    auto it = sceneCache_.find(index);
    if (it != sceneCache_.end())
        return it->second.data();
    // A few pictures are kept; a long tape renders its scenes again as it plays on.
    if (sceneCache_.size() >= 8)
        sceneCache_.erase(sceneCache_.begin());
    const TapeScene& s = description_.scenes[index];
    std::vector<uint8_t> planes(2 * kPlane);
    uint8_t* y = planes.data();
    uint8_t* c = planes.data() + kPlane;
    for (int line = 0; line < kLines; ++line) {
        for (int x = 0; x < kWidth; ++x) {
            int dy = 0, dc = 0;
            switch (s.picture) {
            case 0:  // bars
                // Bars are 90 samples wide, alternately dark and light, with a slow rise across
                // the line. The first gets -40 + 0 - 21 = -61 and the second 40 + 6 - 21 = 25, so
                // a scene luma of 128 gives 67 and 153.
                dy = ((x / 90) % 2 ? 40 : -40) + (x / 90) * 6 - 21;
                dc = (x / 90) * 8 - 28;
                break;
            case 1:  // ramp
                dy = (x - 360) / 6 + (line - 286) / 8;
                dc = (line - 286) / 10;
                break;
            case 2:  // checker
                dy = ((x / 48 + line / 48) % 2) ? 50 : -50;
                break;
            case 3: {  // rings
                const double r = std::sqrt(double(x - 360) * (x - 360) + double(line - 286) * (line - 286));
                // Rings are 24 samples wide around the same centre. At radius 30 the ring number
                // is 1, so luma rises by 45, while the chroma offset is 0 - 5 = -5.
                dy = (int(r / 24) % 2) ? 45 : -45;
                dc = int(r / 40) - 5;
                break;
            }
            default:  // plain
                break;
            }
            // The offset may push a bright or dark scene out of video range, and without the clamp
            // the cast to a byte would also wrap.
            y[size_t(line) * kWidth + size_t(x)] = uint8_t(std::clamp(s.luma + dy, 16, 235));
            // Chroma samples alternate along the line, Cb at even x and Cr at odd x. The offset is
            // added to one and taken from the other, so the hue shifts across the picture.
            const int base = (x & 1) ? s.cr : s.cb;
            c[size_t(line) * kWidth + size_t(x)] = uint8_t(std::clamp(base + ((x & 1) ? -dc : dc), 16, 240));
        }
    }
    auto& stored = sceneCache_[index] = std::move(planes);
    return stored.data();
}

// Returns false, with black drawn, where no scene covers the position. Recordings are not looked
// at here.
bool Tape::RenderScene(int position, uint8_t* luma, uint8_t* chroma) {
    const TapeScene* scene = SceneAt(position);
    if (!scene) {
        RenderBlack(luma, chroma);
        return false;
    }
    {
        // Held until both planes are copied, since another thread rendering a different scene
        // could evict this picture. The drawing below touches only the caller's buffers.
        std::lock_guard<std::mutex> guard(lock_);
        const uint8_t* picture = ScenePicture(size_t(scene - description_.scenes.data()));
        std::memcpy(luma, picture, kPlane);
        std::memcpy(chroma, picture + kPlane, kPlane);
    }
    // A block that moves along a line as the scene plays, so that no two frames are alike.
    const int step = position - scene->start;
    // The left edge runs from 40 to 636 in steps of 4 and starts over after 150 frames, so the
    // 48-wide block ends at 684 at most.
    const int bx = 40 + (step * 4) % 600, by = 400;
    // The block contrasts with the scene: a luma of 130 gets a dark block of 40, and 128 or less
    // gets a bright one of 220.
    const uint8_t block = uint8_t(scene->luma > 128 ? 40 : 220);
    for (int line = by; line < by + 48; ++line)
        std::memset(luma + size_t(line) * kWidth + size_t(bx), block, 48);
    // Drawn after the picture and the block, so that neither covers the code. The same code is
    // repeated on each of its lines.
    for (int line = kCodeTop; line < kCodeTop + kCodeLines; ++line)
        DrawFrameCode({description_.id, position}, luma + size_t(line) * kWidth, chroma + size_t(line) * kWidth);
    return true;
}

// Copies the reference under the lock, draws the base without it, then locks again to lay the
// recorded lines over it. The depth counts how many bases have been followed.
void Tape::Render(int position, uint8_t* luma, uint8_t* chroma, const TapeFinder& finder, int depth) {
    FrameRef ref;
    std::string baseTape;
    bool recorded = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = recorded_.find(position);
        if (it != recorded_.end()) {
            recorded = true;
            ref = it->second;
            // 0xFF means no base. An index without a name leaves baseTape empty too, and both
            // cases start from black.
            if (ref.baseTape != 0xFF && ref.baseTape < journalTapes_.size())
                baseTape = journalTapes_[ref.baseTape];
        }
    }
    if (!recorded) {
        RenderScene(position, luma, chroma);
        return;
    }
    // The base first, without holding this tape: it may be another tape, or this one.
    std::shared_ptr<Tape> base;
    // Recordings can refer to each other in a circle, so the depth limit is what ends the
    // recursion. The deepest frame starts from black.
    if (!baseTape.empty() && depth < kMaxReferenceDepth) {
        // The tape calls itself directly here, without asking the finder. This works only because
        // lock_ has been released, as a std::mutex cannot be taken twice by one thread.
        if (baseTape == name_)
            Render(ref.basePosition, luma, chroma, finder, depth + 1);
        else if (finder && (base = finder(baseTape)))
            base->Render(ref.basePosition, luma, chroma, finder, depth + 1);
        else
            RenderBlack(luma, chroma);
    } else {
        RenderBlack(luma, chroma);
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Block 0 stands for no lines of its own, so the base is the whole picture. The upper bound
    // matters because Erase may have emptied the table while the base was drawn.
    if (ref.block == 0 || ref.block >= blocks_.size())
        return;
    const LineBlock& block = blocks_[ref.block];
    std::vector<uint8_t> fromFile;
    const uint8_t* pixels = block.pixels.data();
    if (block.fileOffset >= 0) {
        fromFile.resize(block.lines.size() * kLineBytes);
        const ssize_t want = ssize_t(fromFile.size());
        // If the pixels cannot be read in full, the base picture already drawn is left as it is.
        if (journal_ < 0 || pread(journal_, fromFile.data(), fromFile.size(), block.fileOffset) != want)
            return;
        pixels = fromFile.data();
    }
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const size_t line = block.lines[i];
        // Record keeps line numbers as they are given, so one outside the picture is passed over
        // here instead of being written past the planes.
        if (line >= size_t(kLines))
            continue;
        // Each recorded line holds kWidth luma bytes followed by kWidth chroma bytes.
        std::memcpy(luma + line * kWidth, pixels + i * kLineBytes, kWidth);
        std::memcpy(chroma + line * kWidth, pixels + i * kLineBytes + kWidth, kWidth);
    }
}

// ---- recordings ------------------------------------------------------------------------------------

uint8_t Tape::TapeIndex(const std::string& name) {
    // Returns the index of a known name, or gives a new name the next index and writes a 'T'
    // record for it. That record must precede the frame that uses the index, because ParseRecord
    // rejects a base it does not know yet.
    for (size_t i = 0; i < journalTapes_.size(); ++i)
        if (journalTapes_[i] == name)
            return uint8_t(i);
    // The index and the name's length are one byte each in the journal, and 0xFF is kept for no
    // base. At most 255 names fit, numbered 0 to 254.
    if (journalTapes_.size() >= 0xFF || name.size() > 255)
        return 0xFF;
    journalTapes_.push_back(name);
    std::vector<uint8_t> record(3 + name.size());
    record[0] = 'T';
    record[1] = uint8_t(journalTapes_.size() - 1);
    record[2] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 3);
    Append(record);
    return uint8_t(journalTapes_.size() - 1);
}

// Returns the file offset of the first byte written, or -1 when nothing could be stored in full. A
// tape without a folder has no journal, and its recordings then live in memory only.
int64_t Tape::Append(const std::vector<uint8_t>& bytes) {
    if (folder_.empty())
        return -1;
    if (journal_ < 0) {
        journal_ = open(JournalPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (journal_ < 0)
            return -1;
    }
    // A new or empty journal (one loaded empty too) starts with its magic.
    off_t at = lseek(journal_, 0, SEEK_END);
    if (at == 0) {
        if (write(journal_, kMagic, sizeof kMagic) != ssize_t(sizeof kMagic))
            return -1;
        at = sizeof kMagic;
    }
    // The offset was taken at the end of the file before writing, so it is where this record
    // begins; Record adds the head's size to find the pixels.
    if (at < 0 || write(journal_, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        return -1;
    return at;
}

// The pixels hold kLineBytes for each line, in the order of lines. The line numbers must rise and
// stay below kLines, or ParseRecord will not take the record back on the next load.
void Tape::Record(int position, const Base& base, const std::vector<uint16_t>& lines, const uint8_t* pixels) {
    std::lock_guard<std::mutex> guard(lock_);
    FrameRef ref;
    ref.baseTape = base.tape.empty() ? 0xFF : TapeIndex(base.tape);
    ref.basePosition = base.position;
    const size_t count = std::min<size_t>(lines.size(), 0xFFFF);
    std::vector<uint8_t> record = {'F'};
    PutLe32(record, position);
    record.push_back(ref.baseTape);
    PutLe32(record, ref.basePosition);
    record.push_back(uint8_t(count));
    record.push_back(uint8_t(count >> 8));
    for (size_t i = 0; i < count; ++i) {
        record.push_back(uint8_t(lines[i]));
        record.push_back(uint8_t(lines[i] >> 8));
    }
    // Tag, position, base index, base position and count make 1 + 4 + 1 + 4 + 2 = 12 bytes, then
    // come two per line number. For 3 lines the pixels start 18 bytes into the record.
    const size_t head = record.size();
    record.insert(record.end(), pixels, pixels + count * kLineBytes);
    const int64_t at = Append(record);
    // A frame without lines of its own gets no block and shows just its base.
    if (count) {
        LineBlock block;
        block.lines.assign(lines.begin(), lines.begin() + long(count));
        if (at >= 0)
            block.fileOffset = at + int64_t(head);  // read back from the journal when shown
        else
            block.pixels.assign(pixels, pixels + count * kLineBytes);
        ref.block = uint32_t(blocks_.size());
        blocks_.push_back(std::move(block));
    }
    // A second recording at a position replaces the first. The earlier block stays in blocks_,
    // because a repeat may still refer to it.
    recorded_[position] = ref;
}

// Copies the reference, so both positions share one block and no pixels are written again.
// Recording over the source later leaves the repeat unchanged, and replaying the journal in order
// gives the same result. A source that is not recorded does nothing.
void Tape::RecordRepeat(int position, int from) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = recorded_.find(from);
    if (it == recorded_.end())
        return;
    std::vector<uint8_t> record = {'R'};
    PutLe32(record, position);
    PutLe32(record, from);
    Append(record);
    recorded_[position] = it->second;
}

bool Tape::IsRecorded(int position) const {
    // The lock has to be taken even to read, and lock_ cannot be locked through a const object,
    // hence the cast.
    auto* self = const_cast<Tape*>(this);
    std::lock_guard<std::mutex> guard(self->lock_);
    return recorded_.count(position) != 0;
}

std::vector<int> Tape::RecordedPositions() const {
    auto* self = const_cast<Tape*>(this);
    std::lock_guard<std::mutex> guard(self->lock_);
    std::vector<int> out;
    out.reserve(recorded_.size());
    for (const auto& [position, ref] : recorded_)
        out.push_back(position);
    return out;
}

// Any of the out pointers may be null, and none is written when the position is not recorded.
bool Tape::RecordedFrame(int position, Base* base, int* lines, uint32_t* block) const {
    auto* self = const_cast<Tape*>(this);
    std::lock_guard<std::mutex> guard(self->lock_);
    auto it = recorded_.find(position);
    if (it == recorded_.end())
        return false;
    const FrameRef& ref = it->second;
    if (base) {
        // The table never holds more than 255 names, so the index 0xFF always falls outside it and
        // gives an empty name.
        base->tape = ref.baseTape < journalTapes_.size() ? journalTapes_[ref.baseTape] : std::string();
        base->position = ref.basePosition;
    }
    if (lines)
        *lines = ref.block < blocks_.size() ? int(blocks_[ref.block].lines.size()) : 0;
    if (block)
        *block = ref.block;
    return true;
}

// Replays a journal held in memory. Pixels are copied into the blocks, so the data need not
// outlive the call. The result is true once the magic matched or whole records were found behind a
// damaged one.
bool Tape::ReadJournal(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    return ReadRecords(
               [data, size](uint64_t offset, size_t bytes, uint8_t* to) {
                   // Written as a subtraction so that a large offset plus a size cannot wrap
                   // around and pass the test.
                   if (offset > size || bytes > size - offset)
                       return false;
                   std::memcpy(to, data + offset, bytes);
                   return true;
               },
               size, false)
        .journal;
}

// One record as it stands in the journal, checked but not yet taken.
struct Tape::Parsed {
    // Starts as Bad, so each early return in ParseRecord means a bad record unless it has set Torn
    // first.
    enum Kind { Whole, Torn, Bad } kind = Bad;
    uint64_t end = 0;  // one past the record
    char tag = 0;
    size_t id = 0;       // 'T'
    std::string name;
    int position = 0;    // 'F' and 'R'
    int from = 0;        // 'R'
    FrameRef ref;        // 'F'
    std::vector<uint16_t> lines;
    // Counted from the start of the journal, not of the record; TakeRecord keeps it as the block's
    // file offset.
    uint64_t pixelsAt = 0;
};

namespace {

// Allows -100000 to 1048575. Only about one in 3700 of all 32-bit values passes, which helps to
// tell a record head from pixels.
bool GoodPosition(int position) { return position >= -kMaxLeader && position <= kMaxLength; }

}  // namespace

// A record is whole when every field is one a recorder writes and all its bytes are there; torn
// when what is there is right but the journal ends inside it; bad otherwise.
Tape::Parsed Tape::ParseRecord(const Reader& read, uint64_t at, uint64_t size, size_t knownTapes) const {
    Parsed p;
    uint8_t head[12];
    // Tells whether that many bytes are left from the record's start; the first test keeps the
    // subtraction from wrapping.
    auto need = [&](uint64_t bytes) { return at <= size && bytes <= size - at; };
    if (!need(1) || !read(at, 1, head))
        return p;
    p.tag = char(head[0]);
    if (p.tag == 'T') {
        if (!need(3)) {
            p.kind = Parsed::Torn;
            return p;
        }
        if (!read(at, 3, head))
            return p;
        p.id = head[1];
        const size_t length = head[2];
        // An index may run ahead of the known names, since the records naming those between may
        // lie in a skipped stretch. With 2 known names, 18 is still accepted and 19 is not.
        if (p.id >= 0xFF || p.id > knownTapes + 16 || length == 0)
            return p;
        if (!need(3 + length)) {
            p.kind = Parsed::Torn;
            return p;
        }
        p.name.resize(length);
        if (!read(at + 3, length, reinterpret_cast<uint8_t*>(p.name.data())))
            return p;
        // Load joins a tape name into a file path, so a name with a separator or a zero byte is
        // not accepted.
        for (char c : p.name)
            if (c == '/' || c == '\\' || c == '\0')
                return p;
        p.end = at + 3 + length;
    } else if (p.tag == 'F') {
        const uint64_t have = std::min<uint64_t>(12, size - at);
        if (!read(at, size_t(have), head))
            return p;
        // What is there of the head must be right even when the rest is missing.
        if (have >= 5 && !GoodPosition(GetLe32(head + 1)))
            return p;
        if (have >= 6 && head[5] != 0xFF && head[5] >= knownTapes)
            return p;
        if (have >= 10 && !GoodPosition(GetLe32(head + 6)))
            return p;
        // The count is only known once all 12 bytes of the head are there; until then 0 lets the
        // shorter head end as torn.
        const size_t count = have >= 12 ? size_t(head[10]) | size_t(head[11]) << 8 : 0;
        if (count > size_t(kLines))
            return p;
        if (have < 12) {
            p.kind = Parsed::Torn;
            return p;
        }
        p.position = GetLe32(head + 1);
        p.ref.baseTape = head[5];
        p.ref.basePosition = GetLe32(head + 6);
        // Takes only the line numbers that are there, so that those of a cut record are checked
        // too before it is called torn.
        const uint64_t numbersEnd = std::min<uint64_t>(size, at + 12 + 2 * count);
        std::vector<uint8_t> numbers(size_t(numbersEnd - at - 12));
        if (!numbers.empty() && !read(at + 12, numbers.size(), numbers.data()))
            return p;
        // Line numbers rise, one entry per line.
        for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
            const uint16_t line = uint16_t(numbers[i] | numbers[i + 1] << 8);
            // Since the numbers must rise strictly, a repeated line makes the record bad, as does
            // one beyond the picture.
            if (line >= kLines || (!p.lines.empty() && line <= p.lines.back()))
                return p;
            p.lines.push_back(line);
        }
        p.pixelsAt = at + 12 + 2 * count;
        p.end = p.pixelsAt + count * kLineBytes;
        // The missing part may be line numbers or pixels. With 2 lines the pixels begin 16 bytes
        // after the record's start, and the record ends 2 * kLineBytes later.
        if (p.end > size || p.lines.size() < count) {
            p.kind = Parsed::Torn;
            return p;
        }
    } else if (p.tag == 'R') {
        // A repeat is one tag byte and two positions of four bytes, 9 in all.
        const uint64_t have = std::min<uint64_t>(9, size - at);
        if (!read(at, size_t(have), head))
            return p;
        if ((have >= 5 && !GoodPosition(GetLe32(head + 1))) || (have >= 9 && !GoodPosition(GetLe32(head + 5))))
            return p;
        if (have < 9) {
            p.kind = Parsed::Torn;
            return p;
        }
        p.position = GetLe32(head + 1);
        p.from = GetLe32(head + 5);
        p.end = at + 9;
    } else {
        return p;
    }
    p.kind = Parsed::Whole;
    return p;
}

// Applies one whole record to the tables. Records must be taken in journal order, because later
// ones replace earlier ones at the same position and repeats look up what came before. The names
// and lines are moved out of p.
void Tape::TakeRecord(Parsed& p, const Reader& read, bool inFile) {
    if (p.tag == 'T') {
        if (p.id >= journalTapes_.size())
            journalTapes_.resize(p.id + 1);  // a tape named in a skipped record stays unknown
        journalTapes_[p.id] = std::move(p.name);
    } else if (p.tag == 'F') {
        const size_t count = p.lines.size();
        if (count) {
            LineBlock block;
            block.lines = std::move(p.lines);
            if (inFile) {
                block.fileOffset = int64_t(p.pixelsAt);  // the pixels stay in the file
            } else {
                block.pixels.resize(count * kLineBytes);
                // If the pixels cannot be read, the frame is left out and any earlier recording at
                // that position stays.
                if (!read(p.pixelsAt, block.pixels.size(), block.pixels.data()))
                    return;
            }
            p.ref.block = uint32_t(blocks_.size());
            blocks_.push_back(std::move(block));
        }
        recorded_[p.position] = p.ref;
    } else if (p.tag == 'R') {
        // The source may have been in a skipped stretch; the repeat is then dropped.
        auto it = recorded_.find(p.from);
        if (it != recorded_.end())
            recorded_[p.position] = it->second;
    }
}

// The first place after `from` where whole records start again: a record that is whole and is
// followed by the journal's end or by another record that is whole or cut by the end. Pixels
// rarely look like a record head, and never like two in a row.
uint64_t Tape::FindNextRecord(const Reader& read, uint64_t from, uint64_t size) const {
    for (uint64_t at = from; at < size; ++at) {
        uint8_t tag;
        // A failed read ends the search like reaching the end does: the returned size means that
        // nothing was found.
        if (!read(at, 1, &tag))
            break;
        if (tag != 'T' && tag != 'F' && tag != 'R')
            continue;
        size_t tapes = journalTapes_.size();
        Parsed first = ParseRecord(read, at, size, tapes);
        if (first.kind != Parsed::Whole)
            continue;
        // The record after a 'T' may already use the name it adds, so the second check must count
        // it. With no names known, a 'T' for index 0 lets the next frame refer to base 0.
        if (first.tag == 'T')
            tapes = std::max(tapes, first.id + 1);
        if (first.end == size || ParseRecord(read, first.end, size, tapes).kind != Parsed::Bad)
            return at;
    }
    return size;
}

// Takes records from the start to the end and reports what it passed over. At most one of tornAt
// and unreadableAt is set, and Load cuts the file only for tornAt.
Tape::JournalRead Tape::ReadRecords(const Reader& read, uint64_t size, bool inFile) {
    JournalRead result;
    uint8_t magic[sizeof kMagic] = {};
    // Only the bytes that exist are compared, so a journal of 3 correct bytes counts as a cut
    // magic and not as a damaged one.
    const size_t head = size_t(std::min<uint64_t>(size, sizeof magic));
    if (head && !read(0, head, magic))
        return result;
    uint64_t at = sizeof kMagic;
    if (size == 0) {
        return result;
    } else if (std::memcmp(magic, kMagic, head) != 0) {
        // A damaged magic is passed over like any damaged record: what follows it is still read,
        // and so is what is recorded after it.
        const uint64_t next = FindNextRecord(read, 0, size);
        if (next == size) {
            result.unreadableAt = 0;
            return result;
        }
        result.skipped.push_back({0, next});
        at = next;
    } else if (head < sizeof kMagic) {
        result.tornAt = 0;  // the recorder stopped while writing the magic
        return result;
    }
    result.journal = true;
    while (at < size) {
        // The number of names is read anew each time, as the 'T' records just taken raise it.
        Parsed p = ParseRecord(read, at, size, journalTapes_.size());
        if (p.kind == Parsed::Whole) {
            TakeRecord(p, read, inFile);
            at = p.end;
            continue;
        }
        // Searched even when the record looks torn: a damaged count can make a record seem to run
        // past the end while whole ones follow. Only when none follows is it truly the last, and
        // may be cut off.
        const uint64_t next = FindNextRecord(read, at + 1, size);
        if (next < size) {
            result.skipped.push_back({at, next});
            at = next;
            continue;
        }
        if (p.kind == Parsed::Torn)
            result.tornAt = at;
        else
            result.unreadableAt = at;
        break;
    }
    return result;
}

// Forgets the recordings and removes the journal, after which the described scenes show again at
// each position.
void Tape::Erase() {
    std::lock_guard<std::mutex> guard(lock_);
    recorded_.clear();
    journalTapes_.clear();
    // Slot 0 stays filled with an empty block, so the first recorded block gets index 1 and 0 can
    // go on meaning none.
    blocks_.assign(1, LineBlock{});
    if (journal_ >= 0) {
        close(journal_);
        // Without this Append would go on writing to the closed descriptor instead of creating a
        // new journal.
        journal_ = -1;
    }
    if (!folder_.empty())
        unlink(JournalPath().c_str());
}

// Gives the sample of a sine with amplitude 8000 at a point in time, without keeping state between
// calls. Zero or a negative frequency is silence.
int16_t ToneSample(int toneHz, uint64_t microseconds) {
    if (toneHz <= 0)
        return 0;
    // The phase from whole cycles kept exact, so a long run does not drift.
    const uint64_t cycles = uint64_t(toneHz) * microseconds;
    // The product counts millionths of a cycle, and the remainder drops whole cycles before any
    // rounding. At 1000 Hz and 250 microseconds it is 250000, a phase of 0.25, which gives the
    // peak of 8000.
    const double phase = double(cycles % 1000000ULL) / 1e6;
    return int16_t(std::lround(8000.0 * std::sin(2.0 * 3.14159265358979323846 * phase)));
}

}  // namespace devices
