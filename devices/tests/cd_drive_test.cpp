// The simulated CD drive's disc descriptions: names that would reach outside the discs folder read
// nothing, and a track's WAV file is kept as it stands, however low its rate, with the longest
// disc's worth at most.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/CdDrive.h"
#include "kavlo/TempRoot.h"
#include "plat/SoundCard.h"
#include "plat/Trace.h"

namespace {

void CdDrivePut16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
void CdDrivePut32(std::string& s, uint32_t v) {
    CdDrivePut16(s, uint16_t(v));
    CdDrivePut16(s, uint16_t(v >> 16));
}

// An 8-bit mono PCM file of `frames` samples at `rate`, sample i being i % 256, then `zeros` zero
// bytes that a sparse file holds without writing them.
void CdDriveWriteWave(const std::string& path, uint32_t rate, size_t frames, size_t zeros = 0) {
    std::string s = "RIFF";
    CdDrivePut32(s, uint32_t(36 + frames + zeros));
    s += "WAVEfmt ";
    CdDrivePut32(s, 16);
    CdDrivePut16(s, 1);
    CdDrivePut16(s, 1);
    CdDrivePut32(s, rate);
    CdDrivePut32(s, rate);
    CdDrivePut16(s, 1);
    CdDrivePut16(s, 8);
    s += "data";
    CdDrivePut32(s, uint32_t(frames + zeros));
    for (size_t i = 0; i < frames; ++i)
        s.push_back(char(i % 256));
    std::ofstream(path, std::ios::binary) << s;
    std::filesystem::resize_file(path, s.size() + zeros);
}

// Brings the peak of the process's resident memory down to what it holds now, so that what an
// earlier test of the process took does not hide what comes next; false where the system does not
// let a process do that.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// The peak of the process's resident memory, in kilobytes.
long PeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

class CdDiscs : public ::testing::Test {
protected:
    CdDiscs() : drive(devices::BenchCdDrive()) {
        plat::SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
    }
    ~CdDiscs() override { plat::SetTraceSink(nullptr); }
    void MakeDisc(const std::string& name, const std::string& track) {
        std::filesystem::create_directories(root.Path() + "/discs/" + name);
        std::ofstream(root.Path() + "/discs/" + name + "/disc.ini")
            << "[Disc]\nTracks=1\n[Track 1]\nType=audio\n" << track;
    }
    std::vector<int16_t> Heard(uint32_t ms, size_t frames) {
        std::vector<int16_t> out(frames * 2);
        drive->DiscAudio(plat::CardFrameAt(ms), frames, out.data());
        return out;
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::CdDrive> drive;
    std::vector<std::string> traces;
};

TEST_F(CdDiscs, NamesThatLeaveTheDiscsFolderReadNothing) {
    ASSERT_TRUE(drive);
    // A loud file outside the discs folder, where both kinds of name point.
    CdDriveWriteWave(root.Path() + "/outside.wav", 44100, 44100);
    std::filesystem::create_directories(root.Path() + "/discs/sub");
    CdDriveWriteWave(root.Path() + "/discs/sub/inner.wav", 44100, 44100);
    for (const char* file : {"../../outside.wav", "..\\..\\outside.wav", "/outside.wav", "sub/../../../outside.wav",
                             "C:outside.wav"}) {
        SCOPED_TRACE(file);
        traces.clear();
        MakeDisc("bad", std::string("Audio=") + file + "\n");
        drive->Insert("bad");
        const auto disc = drive->GetDisc();
        ASSERT_TRUE(disc.present);
        ASSERT_EQ(disc.tracks.size(), 1u);
        EXPECT_EQ(disc.tracks[0].lengthMs, 0u) << "the outside file was read";
        ASSERT_FALSE(traces.empty());
        EXPECT_NE(traces[0].find("outside its folder"), std::string::npos) << traces[0];
        drive->Eject();
    }
    // A file in a folder of the disc is read.
    std::filesystem::create_directories(root.Path() + "/discs/good/songs");
    CdDriveWriteWave(root.Path() + "/discs/good/songs/one.wav", 44100, 44100);
    MakeDisc("good", "Audio=songs\\one.wav\n");
    drive->Insert("good");
    EXPECT_EQ(drive->GetDisc().tracks.at(0).lengthMs, 1000u);
    // A disc the bench names by a path is no disc.
    for (const char* name : {"../discs/good", "good/../good", "..", "C:\\good"}) {
        drive->Insert(name);
        EXPECT_FALSE(drive->GetDisc().present) << name;
    }
}

// A 1 kHz 8-bit file plays at the card's rate by the nearest sample, without being turned into
// 44.1 kHz stereo first: fifty minutes of it (3 MB) take about their own size in memory, where the
// card's rate would take 529 MB. A file longer than a disc is cut at 80 minutes, in memory too.
TEST_F(CdDiscs, ATracksFileIsKeptAtItsOwnRateAndCutAtTheLongestDisc) {
    constexpr size_t kFrames = 50 * 60 * 1000;
    std::filesystem::create_directories(root.Path() + "/discs/slow");
    CdDriveWriteWave(root.Path() + "/discs/slow/slow.wav", 1000, kFrames);
    MakeDisc("slow", "Audio=slow.wav\n");
    const bool measured = ResetPeak();
    const long before = PeakKb();
    drive->Insert("slow");
    const auto disc = drive->GetDisc();
    const long grown = PeakKb() - before;
    ASSERT_EQ(disc.tracks.size(), 1u);
    EXPECT_EQ(disc.tracks[0].lengthMs, 50u * 60 * 1000);
    if (measured)
        EXPECT_LT(grown, 64 * 1024) << "kilobytes taken for a 3 MB file";
    else
        std::printf("The memory taken is not measured: this system keeps a process's peak.\n");
    // Sample i of the file is heard from frame 44.1 x i of the track on: a second after the 2 s
    // lead-in, sample 1000 (an 8-bit sample is its byte less 128, times 256).
    const std::vector<int16_t> heard = Heard(2000 + 1000, 1);
    EXPECT_EQ(heard[0], int16_t((1000 % 256 - 128) * 256));
    EXPECT_EQ(heard[1], heard[0]);

    // Two days of it (173 MB, what follows the first 81 minutes a sparse file's zeros): no more than
    // the disc's 80 minutes are kept either.
    CdDriveWriteWave(root.Path() + "/discs/slow/slow.wav", 1000, 81 * 60 * 1000, 48 * 3600 * 1000 - 81 * 60 * 1000);
    drive->Insert("slow");
    std::filesystem::last_write_time(root.Path() + "/discs/slow/disc.ini",
                                     std::filesystem::file_time_type::clock::now());
    ResetPeak();
    const long beforeLong = PeakKb();
    EXPECT_EQ(drive->GetDisc().tracks.at(0).lengthMs, 80u * 60 * 1000);
    if (measured)
        EXPECT_LT(PeakKb() - beforeLong, 64 * 1024) << "kilobytes taken for a file of two days";
}

}  // namespace
