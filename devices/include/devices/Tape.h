// A simulated video tape: a description file "<name>.tape" in the machine root's tapes folder and,
// once a deck has recorded on it, a journal "<name>.rec" of the frames recorded, kept frame by
// frame.
//
// The description is a small INI text:
//   [Tape]
//   Id=1            ; 0..255, drawn into every frame's code (FrameCode.h)
//   Leader=50       ; frames of blank tape before position 0
//   Length=3000     ; frames from position 0 to the end (default: the scenes' total)
//   Timecode=1      ; the tape carries timecode (LANC decks report it as the position)
//   [Scene]         ; one section per scene, in tape order
//   Frames=150
//   Picture=bars    ; bars, ramp, checker, rings or plain
//   Luma=120        ; 16..235
//   Cb=100          ; 16..240
//   Cr=160
//   Tone=440        ; Hz of the scene's sound on the line in, 0 for silence
// A tape without scenes is blank.
//
// Frames are 720 pixels wide and kLines lines high: luma bytes and chroma bytes (Cb, Cr for each
// pixel pair), the box's line format. A frame of a scene is the scene's picture, a block that
// moves a little from frame to frame, and the frame code. Blank tape and frames outside the tape
// are black. A recorded frame replaces whatever the position held.
//
// The journal (little-endian): the magic "KVRECRD1", then records:
//   'T' u8 id, u8 length, name            names a tape that frames refer to
//   'H' u16 lines                          the picture's lines in the frames recorded after it
//                                          (an NTSC picture has 480; until one, all 572)
//   'F' i32 position, u8 base tape id (0xFF black), i32 base position, u16 line count n,
//       n x u16 line number, then n x (720 luma, 720 chroma)
//   'R' i32 position, i32 from              the frame at `from` again
// A later record for a position replaces an earlier one. Below its picture's lines a recorded frame
// is black. A record cut short at the end (the recorder stopped while writing it) is dropped when
// the tape is loaded; a damaged record elsewhere is passed over and left in the file, so that no
// recorded frame is lost by reading. A damaged magic is such a stretch too: the records after it
// are read all the same.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devices {

struct TapeScene {
    int start = 0;    // position of the first frame
    int frames = 0;
    int picture = 0;  // 0 bars, 1 ramp, 2 checker, 3 rings, 4 plain
    int luma = 128, cb = 128, cr = 128;
    int toneHz = 0;
};

struct TapeDescription {
    int id = 0;
    int leader = 0;
    int length = 0;
    bool timecode = true;
    std::vector<TapeScene> scenes;
};

// Reads a description; false with a reason for text that is not one.
bool ParseTapeDescription(std::string_view text, TapeDescription* out, std::string* error);

class Tape;

// Finds tapes by name for the frames that refer to other tapes. Null when there is none.
using TapeFinder = std::function<std::shared_ptr<Tape>(const std::string& name)>;

class Tape {
public:
    static constexpr int kWidth = 720, kLines = 572;
    static constexpr size_t kPlane = size_t(kWidth) * kLines;
    static constexpr size_t kLineBytes = 2 * size_t(kWidth);
    static constexpr int kMaxReferenceDepth = 8;

    // A tape with this description, kept in `folder` under `name` (the journal goes there too);
    // an empty folder keeps recordings in memory only.
    Tape(std::string name, TapeDescription description, std::string folder);
    ~Tape();
    // Reads <folder>/<name>.tape and the journal beside it; null with a reason when the
    // description cannot be read.
    static std::shared_ptr<Tape> Load(const std::string& folder, const std::string& name, std::string* error);

    const std::string& Name() const { return name_; }
    const TapeDescription& Description() const { return description_; }
    int Id() const { return description_.id; }
    int First() const { return -description_.leader; }  // the first position
    int End() const { return description_.length; }       // one past the last position
    // The scene at a position, or null (leader, blank tape, past the scenes).
    const TapeScene* SceneAt(int position) const;

    // The frame at a position: luma and chroma planes of kPlane bytes each. Frames of other tapes
    // that recorded frames refer to are found through `finder`.
    void Render(int position, uint8_t* luma, uint8_t* chroma, const TapeFinder& finder, int depth = 0);
    // The frame as the scenes made it, ignoring recordings; false where no scene is (black).
    bool RenderScene(int position, uint8_t* luma, uint8_t* chroma);
    static void RenderBlack(uint8_t* luma, uint8_t* chroma);

    // ---- recordings ----
    struct Base {
        std::string tape;  // empty: black
        int position = 0;
        bool operator==(const Base&) const = default;
    };
    // Records a frame: a base picture and its own lines (line numbers with 720 luma and 720
    // chroma bytes each, one after the other in `pixels`), in a picture of `pictureLines` lines.
    void Record(int position, const Base& base, const std::vector<uint16_t>& lines, const uint8_t* pixels,
                int pictureLines = kLines);
    // Records the frame held at `from` again at `position`.
    void RecordRepeat(int position, int from);
    bool IsRecorded(int position) const;
    // The recorded positions in order.
    std::vector<int> RecordedPositions() const;
    // What a recorded frame is made of: its base, the number of lines of its own and which stored
    // lines they are (frames that repeat another share them; 0 for none).
    bool RecordedFrame(int position, Base* base, int* lines, uint32_t* block = nullptr) const;
    // The picture's lines of a recorded frame (480 or 572); kLines for a position not recorded.
    int PictureLines(int position) const;
    // Reads a journal's bytes into this tape's recordings; false when they are none (a wrong
    // magic and no whole records after it). A damaged record, or a damaged magic, is passed over
    // when whole records follow it, and ends the reading otherwise.
    bool ReadJournal(const uint8_t* data, size_t size);
    // Drops the recordings (the journal file too).
    void Erase();

private:
    struct FrameRef {
        uint8_t baseTape = 0xFF;  // index into journalTapes_, 0xFF black
        int basePosition = 0;
        uint32_t block = 0;       // index into blocks_, 0 for none
        uint16_t pictureLines = kLines;
    };
    struct LineBlock {
        std::vector<uint16_t> lines;
        std::vector<uint8_t> pixels;  // in memory: 1440 bytes per line
        int64_t fileOffset = -1;      // in the journal file: where the first line's pixels start
    };

    // Reads the `size` bytes of a journal through `read` (offset, bytes, destination: false past
    // the end); pixels stay in the file when `inFile`. A damaged stretch is passed over when whole
    // records follow it.
    using Reader = std::function<bool(uint64_t offset, size_t bytes, uint8_t* to)>;
    struct Parsed;
    struct JournalRead {
        bool journal = false;  // the magic holds, or whole records follow a damaged one
        std::vector<std::pair<uint64_t, uint64_t>> skipped;  // damaged stretches passed over
        std::optional<uint64_t> tornAt;        // where a record (or the magic) cut short by the end starts
        std::optional<uint64_t> unreadableAt;  // where records stop making sense with nothing whole after
    };
    JournalRead ReadRecords(const Reader& read, uint64_t size, bool inFile);
    Parsed ParseRecord(const Reader& read, uint64_t at, uint64_t size, size_t knownTapes) const;
    void TakeRecord(Parsed& p, const Reader& read, bool inFile);
    uint64_t FindNextRecord(const Reader& read, uint64_t from, uint64_t size) const;
    const uint8_t* ScenePicture(size_t sceneIndex);
    uint8_t TapeIndex(const std::string& name);
    // Appends to the journal; the offset where the bytes landed, -1 when kept in memory.
    int64_t Append(const std::vector<uint8_t>& bytes);
    std::string JournalPath() const;

    std::string name_;
    TapeDescription description_;
    std::string folder_;
    int journal_ = -1;  // file descriptor, opened on the first record

    std::mutex lock_;
    std::map<size_t, std::vector<uint8_t>> sceneCache_;  // scene index -> luma plane, chroma plane
    std::map<int, FrameRef> recorded_;
    std::vector<std::string> journalTapes_;
    int journalLines_ = kLines;  // the picture's lines the journal's frames are recorded in now
    std::vector<LineBlock> blocks_{1};  // block 0 is the empty one
};

// The sine tone of a scene as a 16-bit sample at a moment in microseconds.
int16_t ToneSample(int toneHz, uint64_t microseconds);

}  // namespace devices
