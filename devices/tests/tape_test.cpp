// Simulated tapes: their description files, the frame code every frame carries, recordings kept
// frame by frame in a journal that survives a torn end, and the views decktape gives of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "devices/FrameCode.h"
#include "devices/Tape.h"
#include "devices/TapeExport.h"
#include "kavlo/TempRoot.h"
#include "plat/Trace.h"

namespace {

using devices::FrameCode;
using devices::Tape;

std::vector<uint8_t> Planes() { return std::vector<uint8_t>(2 * Tape::kPlane); }

std::optional<FrameCode> CodeOf(const std::vector<uint8_t>& planes) {
    return devices::ReadFrameCode(planes.data() + size_t(devices::FrameCodeLine(480)) * Tape::kWidth, Tape::kWidth);
}

const char kTwoScenes[] =
    "[Tape]\nId=7\nLeader=10\nTimecode=1\n"
    "[Scene]\nFrames=20\nPicture=bars\nLuma=100\nTone=440\n"
    "[Scene]\nFrames=30 ; the second\nPicture=Rings\nLuma=200\nCb=60\nCr=200\n";

TEST(FrameCode, SurvivesScalingAndReadsFromRgb) {
    for (FrameCode code : {FrameCode{0, 0}, FrameCode{1, 250}, FrameCode{255, 0xFFFFF}, FrameCode{42, 123456}}) {
        uint8_t luma[720], chroma[720];
        devices::DrawFrameCode(code, luma, chroma);
        EXPECT_EQ(devices::ReadFrameCode(luma, 720), code);
        // Scaled down as a thumbnail takes it (every 4.5th pixel, rounded down).
        uint8_t small[160];
        for (int x = 0; x < 160; ++x)
            small[x] = luma[x * 720 / 160];
        EXPECT_EQ(devices::ReadFrameCode(small, 160), code);
        // A grabbed picture: blue, green, red per pixel at 640 wide.
        std::vector<uint8_t> bgr(640 * 3);
        for (int x = 0; x < 640; ++x)
            bgr[size_t(x) * 3 + 1] = luma[x * 720 / 640] > 128 ? 250 : 5;
        EXPECT_EQ(devices::ReadFrameCodeBgr(bgr.data(), 640), code);
    }
    // A line of picture, or a code with one block wrong, reads as none.
    uint8_t luma[720], chroma[720];
    for (int x = 0; x < 720; ++x)
        luma[x] = uint8_t(x / 3);
    EXPECT_FALSE(devices::ReadFrameCode(luma, 720));
    devices::DrawFrameCode({3, 4}, luma, chroma);
    luma[30 * 20 + 10] ^= 0xFF;
    EXPECT_FALSE(devices::ReadFrameCode(luma, 720));
}

TEST(TapeDescription, ReadsScenesOneAfterTheOther) {
    devices::TapeDescription d;
    std::string error;
    ASSERT_TRUE(devices::ParseTapeDescription(kTwoScenes, &d, &error)) << error;
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(d.leader, 10);
    EXPECT_EQ(d.length, 50) << "the scenes' total when no length is given";
    ASSERT_EQ(d.scenes.size(), 2u);
    EXPECT_EQ(d.scenes[1].start, 20);
    EXPECT_EQ(d.scenes[1].picture, 3);
    EXPECT_EQ(d.scenes[1].cb, 60);
    EXPECT_EQ(d.scenes[0].toneHz, 440);

    struct Bad {
        const char* text;
    } bad[] = {
        {"[Tape]\nId=256\n"},
        {"[Tape]\nId=x\n"},
        {"[Tape]\nLength\n"},
        {"[Scene]\nFrames=0\n"},
        {"[Scene]\nFrames=10\nPicture=stars\n"},
        {"[Scene]\nLuma=300\n"},
        {"[Scene]\nFrames=1048575\n[Scene]\nFrames=1\n"},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(devices::ParseTapeDescription(b.text, &d, &error)) << b.text;
    // Sections of others and comments are left alone; a tape without scenes is blank.
    ASSERT_TRUE(devices::ParseTapeDescription("; notes\n[Label]\nText=x\n[Tape]\nLength=900\n", &d, &error));
    EXPECT_EQ(d.length, 900);
    EXPECT_TRUE(d.scenes.empty());
}

class TapeFiles : public ::testing::Test {
protected:
    TapeFiles() : folder(root.Path() + "/tapes") {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/two.tape") << kTwoScenes;
        std::ofstream(folder + "/blank.tape") << "[Tape]\nId=9\nLength=100\n";
    }
    std::shared_ptr<Tape> Load(const std::string& name) {
        std::string error;
        auto tape = Tape::Load(folder, name, &error);
        EXPECT_TRUE(tape) << error;
        return tape;
    }
    devices::TapeFinder Finder() {
        return [this](const std::string& name) -> std::shared_ptr<Tape> {
            auto it = tapes.find(name);
            return it != tapes.end() ? it->second : tapes[name] = Tape::Load(folder, name, nullptr);
        };
    }

    kavlo::test::TempRoot root;
    std::string folder;
    std::map<std::string, std::shared_ptr<Tape>> tapes;
};

TEST_F(TapeFiles, FramesCarryTheirCodeAndTheLeaderIsBlack) {
    auto tape = Load("two");
    auto planes = Planes();
    for (int position : {0, 19, 20, 49}) {
        tape->Render(position, planes.data(), planes.data() + Tape::kPlane, Finder());
        EXPECT_EQ(CodeOf(planes), (FrameCode{7, position}));
    }
    // Frames of one scene differ a little, scenes a lot.
    auto other = Planes();
    tape->Render(1, other.data(), other.data() + Tape::kPlane, Finder());
    tape->Render(0, planes.data(), planes.data() + Tape::kPlane, Finder());
    EXPECT_NE(planes, other);
    EXPECT_EQ(planes[300 * 720 + 100], other[300 * 720 + 100]);
    tape->Render(25, other.data(), other.data() + Tape::kPlane, Finder());
    EXPECT_NE(planes[300 * 720 + 100], other[300 * 720 + 100]);
    for (int position : {-1, -10, 50, 1000}) {
        tape->Render(position, planes.data(), planes.data() + Tape::kPlane, Finder());
        EXPECT_FALSE(CodeOf(planes)) << position;
        EXPECT_EQ(planes[300 * 720], 16);
    }
    EXPECT_FALSE(Tape::Load(folder, "missing", nullptr));
}

TEST_F(TapeFiles, RecordingsLastInTheJournalEvenWhenItsEndIsTorn) {
    auto two = Load("two");
    tapes["two"] = two;
    {
        auto blank = Load("blank");
        // A copy of "two", a frame of its own over black, and that frame held.
        blank->Record(5, {"two", 12}, {}, nullptr);
        std::vector<uint8_t> line(Tape::kLineBytes, 77);
        blank->Record(6, {}, {300}, line.data());
        blank->RecordRepeat(7, 6);
        blank->Record(8, {"two", 13}, {}, nullptr);
        blank->Record(5, {"two", 14}, {}, nullptr);  // recorded over
    }
    // A record cut short at the end, as when the program ended while writing it.
    std::ofstream(folder + "/blank.rec", std::ios::app | std::ios::binary) << "F\x01\x02";
    auto blank = Load("blank");
    EXPECT_EQ(blank->RecordedPositions(), (std::vector<int>{5, 6, 7, 8}));
    auto planes = Planes();
    blank->Render(5, planes.data(), planes.data() + Tape::kPlane, Finder());
    EXPECT_EQ(CodeOf(planes), (FrameCode{7, 14}));
    blank->Render(7, planes.data(), planes.data() + Tape::kPlane, Finder());
    EXPECT_EQ(planes[300 * 720 + 5], 77);
    EXPECT_EQ(planes[301 * 720 + 5], 16);
    // What is recorded next is read back after the torn record was cut off.
    blank->Record(9, {"two", 14}, {}, nullptr);
    auto again = Load("blank");
    EXPECT_TRUE(again->IsRecorded(9));

    const auto segments = devices::ListSegments(*again, Finder());
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].kind, devices::TapeSegment::Kind::Copy);
    EXPECT_EQ(segments[0].firstCode, (FrameCode{7, 14})) << "the frame recorded over";
    EXPECT_EQ(segments[1].kind, devices::TapeSegment::Kind::Still);
    EXPECT_EQ(segments[1].first, 6);
    EXPECT_EQ(segments[1].last, 7);
    EXPECT_EQ(segments[2].kind, devices::TapeSegment::Kind::Copy);
    EXPECT_EQ(segments[2].first, 8);
    EXPECT_EQ(segments[2].last, 9);
    EXPECT_EQ(segments[2].firstCode, (FrameCode{7, 13}));
    EXPECT_EQ(segments[2].lastCode, (FrameCode{7, 14}));
}

std::vector<char> TapeFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// One damaged byte in the middle of a recorded tape: loading passes over that record and keeps
// every other frame, in memory and in the file, however often the tape is loaded. The damage may
// hit a record's tag, its tape index, its line count, a line number or a pixel.
TEST_F(TapeFiles, ADamagedRecordInTheMiddleLosesNoOtherFrame) {
    constexpr int kFrames = 100;
    constexpr size_t kRecord = 12 + 2 * 2 + 2 * Tape::kLineBytes;  // a frame with two lines of its own
    constexpr size_t kFirst = 8 + 3 + 3;                             // the magic and the tape's name "two"
    {
        auto blank = Load("blank");
        for (int k = 0; k < kFrames; ++k) {
            std::vector<uint8_t> pixels(2 * Tape::kLineBytes, uint8_t(16 + k));
            blank->Record(k, {"two", k % 20}, {10, 300}, pixels.data());
        }
    }
    const std::string journal = folder + "/blank.rec";
    const std::vector<char> recorded = TapeFileBytes(journal);
    ASSERT_EQ(recorded.size(), kFirst + kFrames * kRecord);
    const size_t record50 = kFirst + 50 * kRecord;
    struct Damage {
        const char* what;
        size_t at;
        char value;
        bool frame50Lost;
    } damages[] = {
        {"tag", record50, 'X', true},
        {"tag read as another kind", record50, 'R', true},
        {"tape index", record50 + 5, 9, true},
        {"line count, fewer", record50 + 10, 1, false},
        {"line count, more", record50 + 11, 1, true},
        {"line number", record50 + 15, char(0xF0), true},
        {"pixel", record50 + 20 + 700, 0, false},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<char> bytes = recorded;
        bytes[d.at] = d.value;
        std::ofstream(journal, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        std::vector<std::string> traces;
        plat::SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
        for (int load = 0; load < 2; ++load) {
            auto tape = Load("blank");
            const std::vector<int> positions = tape->RecordedPositions();
            EXPECT_EQ(positions.size(), size_t(d.frame50Lost ? kFrames - 1 : kFrames));
            EXPECT_EQ(tape->IsRecorded(50), !d.frame50Lost);
            auto planes = Planes();
            for (int k : {0, 49, 51, 99}) {
                ASSERT_TRUE(tape->IsRecorded(k)) << k;
                tape->Render(k, planes.data(), planes.data() + Tape::kPlane, Finder());
                EXPECT_EQ(planes[300 * 720 + 5], 16 + k) << k;
                EXPECT_EQ(CodeOf(planes), (FrameCode{7, k % 20})) << k;
            }
            EXPECT_EQ(TapeFileBytes(journal), bytes) << "loading changed the journal";
        }
        plat::SetTraceSink(nullptr);
        if (d.frame50Lost || d.value == 1) {
            ASSERT_FALSE(traces.empty());
            EXPECT_NE(traces[0].find("Tape blank: a damaged stretch"), std::string::npos) << traces[0];
        } else {
            EXPECT_TRUE(traces.empty());
        }
    }
}

// A damaged last record is kept in the file too (it is not a torn end: its head is wrong), and
// what is recorded after it is read back.
TEST_F(TapeFiles, ADamagedLastRecordStaysAndLaterRecordingsReadBack) {
    {
        auto blank = Load("blank");
        for (int k = 0; k < 3; ++k)
            blank->Record(k, {"two", k}, {}, nullptr);
    }
    const std::string journal = folder + "/blank.rec";
    std::vector<char> bytes = TapeFileBytes(journal);
    bytes[bytes.size() - 12] = 'Z';  // the tag of the last frame
    std::ofstream(journal, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    std::vector<std::string> traces;
    plat::SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
    auto tape = Load("blank");
    EXPECT_EQ(tape->RecordedPositions(), (std::vector<int>{0, 1}));
    EXPECT_EQ(TapeFileBytes(journal), bytes);
    tape->Record(5, {"two", 5}, {}, nullptr);
    tape.reset();
    auto again = Load("blank");
    plat::SetTraceSink(nullptr);
    EXPECT_EQ(again->RecordedPositions(), (std::vector<int>{0, 1, 5}));
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_NE(traces[0].find("cannot be read after byte"), std::string::npos) << traces[0];
    EXPECT_NE(traces[1].find("passed over"), std::string::npos) << traces[1];
}

// A damaged or missing magic loses nothing: the frames after it read back and so do those recorded
// after loading, and the damage is reported as any other. A magic cut short by the end (the
// recorder stopped while writing it) goes, as a torn record does.
TEST_F(TapeFiles, ADamagedHeadIsPassedOverAndLaterRecordingsReadBack) {
    const std::string journal = folder + "/blank.rec";
    {
        auto blank = Load("blank");
        for (int k = 0; k < 3; ++k)
            blank->Record(k, {"two", k}, {}, nullptr);
    }
    const std::vector<char> recorded = TapeFileBytes(journal);
    struct Head {
        std::string what;
        std::vector<char> bytes;
        std::vector<int> before;  // what reads back straight after the damage
        const char* trace;
    };
    std::vector<Head> heads;
    for (size_t i = 0; i < 8; ++i) {
        std::vector<char> bytes = recorded;
        bytes[i] = char(bytes[i] ^ (i % 2 ? 0x80 : 0x01));
        heads.push_back({"byte " + std::to_string(i) + " flipped", bytes, {0, 1, 2},
                         "Tape blank: a damaged stretch of its recording (bytes 0 to 8) is passed over"});
    }
    heads.push_back({"empty", {}, {}, nullptr});
    heads.push_back({"magic cut short", {'K', 'V', 'R'}, {}, "Tape blank: the magic of its recording was cut short"});
    heads.push_back({"a few bytes of something else", {'x', 'y', 'z'}, {}, "cannot be read after byte 0"});
    heads.push_back({"only a damaged magic", {'K', 'V', 'R', 'E', 'C', 'R', 'D', '2'}, {}, "cannot be read after byte 0"});
    for (const Head& h : heads) {
        SCOPED_TRACE(h.what);
        std::ofstream(journal, std::ios::binary | std::ios::trunc).write(h.bytes.data(), std::streamsize(h.bytes.size()));
        std::vector<std::string> traces;
        plat::SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
        auto tape = Load("blank");
        plat::SetTraceSink(nullptr);
        EXPECT_EQ(tape->RecordedPositions(), h.before);
        if (h.trace) {
            ASSERT_EQ(traces.size(), 1u);
            EXPECT_NE(traces[0].find(h.trace), std::string::npos) << traces[0];
        } else {
            EXPECT_TRUE(traces.empty());
        }
        tape->Record(5, {"two", 5}, {}, nullptr);
        tape.reset();
        std::vector<int> after = h.before;
        after.push_back(5);
        auto again = Load("blank");
        EXPECT_EQ(again->RecordedPositions(), after);
        auto planes = Planes();
        again->Render(5, planes.data(), planes.data() + Tape::kPlane, Finder());
        EXPECT_EQ(CodeOf(planes), (FrameCode{7, 5}));
    }
}

TEST_F(TapeFiles, ReferencesEndAtTheirDepthAndJournalsOfAnyShapeAreSafe) {
    // A tape whose frames refer to each other in a circle renders black, not forever.
    auto blank = Load("blank");
    tapes["blank"] = blank;
    blank->Record(1, {"blank", 2}, {}, nullptr);
    blank->Record(2, {"blank", 1}, {}, nullptr);
    auto planes = Planes();
    blank->Render(1, planes.data(), planes.data() + Tape::kPlane, Finder());
    EXPECT_EQ(planes[0], 16);

    Tape memory("m", {}, "");
    const std::vector<std::vector<uint8_t>> journals = {
        {'K', 'V'},
        {'K', 'V', 'R', 'E', 'C', 'R', 'D', '1', 'F', 1, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0},  // unknown base tape
        {'K', 'V', 'R', 'E', 'C', 'R', 'D', '1', 'T', 3, 1, 'x'},                           // ids out of order
        {'K', 'V', 'R', 'E', 'C', 'R', 'D', '1', 'F', 1, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF},
    };
    for (const auto& j : journals)
        memory.ReadJournal(j.data(), j.size());
    EXPECT_TRUE(memory.RecordedPositions().empty());
}

TEST_F(TapeFiles, AviExportOpensInAnIndependentReader) {
    auto two = Load("two");
    tapes["two"] = two;
    const std::string avi = root.Path() + "/two.avi";
    std::string error;
    ASSERT_TRUE(devices::ExportAvi(*two, 0, 24, 480, 30, avi, Finder(), &error)) << error;
    EXPECT_FALSE(devices::ExportAvi(*two, 5, 4, 480, 30, avi + "x", Finder(), &error));
    if (std::system("ffprobe -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no ffprobe";
    const std::string out = root.Path() + "/probe.txt";
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=width,height,nb_read_frames -of csv=p=0 '" + avi + "' > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "720,480,25");
}

}  // namespace
