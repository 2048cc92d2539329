// The music kit: its library descriptions, the lists it answers, music of exactly the length
// asked for and the same every time, libraries on discs, and the preview on the platform clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Composer.h"
#include "SBrivo.h"
#include "devices/CdDrive.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "plat/Clock.h"

namespace {

const char kKitFolder[] = "C:\\PROGRAM FILES\\KAVLO 400\\SmartSound";

std::vector<std::string> Names(SBrivo& kit) {
    std::vector<std::string> out;
    SQueryStruct* reply = kit.GetReply();
    for (int i = 0; i < reply->names.GetSize(); i++)
        out.push_back(std::string(reply->names[i]));
    return out;
}

SRequestStruct Request(const char* style, const char* song, const char* version, int samples) {
    SRequestStruct r;
    r.selectionGroup = "Select By Style";
    r.style = style;
    r.song = song;
    r.version = version;
    r.duration = samples;
    return r;
}

class MusicKit : public kavlo::test::HeldClockTest {
protected:
    MusicKit() { drive = devices::BenchCdDrive(); }
    std::string Linux(const std::string& relative) { return root.Linux(relative); }
    void WriteText(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(Linux(relative)).parent_path());
        std::ofstream(Linux(relative), std::ios::binary) << text;
    }
    // A data disc of the label holding a library of one style with one song, in a folder of its
    // root.
    void MusicDisc(const std::string& label, const std::string& folder = "Sound Files") {
        const std::string name = "disc_" + label;
        WriteText("discs/" + name + "/disc.ini",
                  "[Disc]\nLabel=" + label + "\nTracks=1\n[Track 1]\nType=data\nLength=5000\n");
        WriteText("drive_d/" + folder + "/Extra.sdi",
                  "FILE\tExtra.sdi\tExtra Sounds:Another maker\n"
                  "STYLE\tSurf\ttempo=150\tkey=59\tdrums=rock\n"
                  "SONG\tSurf\tWaves\tchords=I,IV,V,IV\tseed=5\n"
                  "VERSION\tSurf\t*\tFull\tmin=1\tmax=600\tform=verse,chorus,ending\n");
        drive->Insert(name);
    }
    std::vector<uint8_t> Generate(SBrivo& kit, SRequestStruct request, const char* file = "C:\\music.wav") {
        std::filesystem::remove(Linux("drive_c/music.wav"));
        EXPECT_EQ(kit.GenerateFile(file, request, nullptr), 0);
        return kavlo::test::ReadBytes(Linux("drive_c/music.wav"));
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::CdDrive> drive;
};

// The description's lines: what is taken, what is passed over, and what makes no library.
TEST(SdiDescription, LinesAndTheirFields) {
    using musickit::Library;
    Library lib;
    ASSERT_TRUE(musickit::ParseLibrary("SDI\t1\r\nFILE\tx.sdi\tMine:Maker\r\n"
                                       "STYLE\tSlow\ttempo=5\tkey=200\tscale=minor\tlead=300\tswing=1\r\n"
                                       "STYLE\t\t\r\n"
                                       "SONG\tSlow\tOne\tchords=ii,V,nonsense,I\tseed=9\r\n"
                                       "SONG\tSlow\tTwo\r\n"
                                       "VERSION\tSlow\t*\tAll of it\tmin=2\tmax=9\tform=verse,,ending\r\n"
                                       "VERSION\tSlow\tOne\r\n"
                                       "\x01\x02\xff garbage\r\nSTYLE\tA name far longer than any list shows, which is "
                                       "cut at sixty-three characters\r\n",
                                       &lib));
    EXPECT_EQ(lib.name, "Mine");
    EXPECT_EQ(lib.volume, "HardDisk");
    ASSERT_EQ(lib.styles.size(), 2u);
    EXPECT_EQ(lib.styles[0].tempo, 40);
    EXPECT_EQ(lib.styles[0].key, 84);
    EXPECT_EQ(lib.styles[0].lead, 127);
    EXPECT_TRUE(lib.styles[0].minor);
    EXPECT_TRUE(lib.styles[0].swing);
    EXPECT_EQ(lib.styles[1].name.size(), 63u);
    ASSERT_EQ(lib.songs.size(), 2u);
    EXPECT_EQ(lib.songs[0].chords, (std::vector<int>{1, 4, 0}));
    EXPECT_EQ(lib.songs[1].chords, (std::vector<int>{0, 4, 5, 3}));  // a song without chords gets some
    ASSERT_EQ(lib.versions.size(), 1u);
    EXPECT_EQ(lib.versions[0].form, (std::vector<std::string>{"verse", "ending"}));

    // No name, or no style: no library.
    EXPECT_FALSE(musickit::ParseLibrary("STYLE\tPop\n", &lib));
    EXPECT_FALSE(musickit::ParseLibrary("FILE\tx.sdi\tNothing:\nSONG\tPop\tA\n", &lib));
    EXPECT_FALSE(musickit::ParseLibrary(std::string(5000, '\0'), &lib));
    // Only the first FILE line names it; a name without a colon is the whole field.
    ASSERT_TRUE(musickit::ParseLibrary("FILE\tx\tFirst\nFILE\tx\tSecond:y\nSTYLE\tS\n", &lib));
    EXPECT_EQ(lib.name, "First");
}

TEST_F(MusicKit, StartingNeedsAFolderWithALibrary) {
    SBrivo missing, empty, own;
    EXPECT_NE(missing.Initialize(NULL, "C:\\No such folder", "C:\\No such folder", ""), 0);
    ::CreateDirectoryA("C:\\Empty", NULL);
    WriteText("drive_c/Empty/broken.sdi", "not a library");
    EXPECT_NE(empty.Initialize(NULL, "C:\\Empty", "C:\\Empty", ""), 0);
    ASSERT_EQ(own.Initialize(NULL, kKitFolder, kKitFolder, ""), 0);
    SRequestStruct styles = Request("", "", "", 441000);
    ASSERT_EQ(own.QueryLibrary(styles), 0);
    EXPECT_EQ(Names(own), (std::vector<std::string>{"Pop", "Rock", "Jazz", "Ballad", "Latin"}));

    // An added library makes a failed start good.
    MusicDisc("SURFCD");
    EXPECT_EQ(empty.AddLibrary("D:\\Sound Files\\Extra.sdi"), 0);
    SBrivo again;
    ASSERT_EQ(again.Initialize(NULL, "C:\\Empty", "C:\\Empty", ""), 0);
    ASSERT_EQ(again.QueryLibrary(styles), 0);
    EXPECT_EQ(Names(again), (std::vector<std::string>{"Surf"}));
}

// Songs of a style (and of all), versions of a song by the length, and what is not known.
TEST_F(MusicKit, ListsOfStylesSongsAndVersionsForALength) {
    SBrivo kit;
    ASSERT_EQ(kit.Initialize(NULL, kKitFolder, kKitFolder, ""), 0);
    SRequestStruct songs = Request("Pop", "", "", 441000);
    ASSERT_EQ(kit.QueryLibrary(songs), 0);
    EXPECT_EQ(Names(kit), (std::vector<std::string>{"Sunny Days", "City Lights", "Holiday"}));
    SRequestStruct all = Request("All", "", "", 441000);
    ASSERT_EQ(kit.QueryLibrary(all), 0);
    EXPECT_EQ(Names(kit).size(), 11u);
    struct Case {
        const char* song;
        int seconds;
        std::vector<std::string> versions;
    } cases[] = {
        {"Holiday", 5, {"Short"}},
        {"Holiday", 10, {"Medium", "Short", "Background"}},
        {"Holiday", 30, {"Full", "Medium", "Background", "Party Mix"}},
        {"Sunny Days", 30, {"Full", "Medium", "Background"}},
        {"Sunny Days", 7200, {"Full", "Background"}},
    };
    for (const Case& c : cases) {
        SRequestStruct r = Request("Pop", c.song, "", c.seconds * 44100);
        ASSERT_EQ(kit.QueryLibrary(r), 0) << c.song;
        EXPECT_EQ(Names(kit), c.versions) << c.song << " " << c.seconds;
    }
    SRequestStruct unknown = Request("Polka", "", "", 441000);
    EXPECT_NE(kit.QueryLibrary(unknown), 0);
    EXPECT_TRUE(Names(kit).empty());
    SRequestStruct wrongStyle = Request("Rock", "Holiday", "", 441000);
    EXPECT_NE(kit.QueryLibrary(wrongStyle), 0);
}

// Exactly the samples asked for, as a wave file any reader takes; the same request gives the same
// bytes; the music is not silent and fades to nothing on its last sample.
TEST_F(MusicKit, MusicOfExactlyTheLengthAndTheSameEveryTime) {
    SBrivo kit;
    ASSERT_EQ(kit.Initialize(NULL, kKitFolder, kKitFolder, ""), 0);
    for (int samples : {441000, 250 * 1764, 300 * 1470 + 1470, 5 * 44100 + 17, 1}) {
        SCOPED_TRACE(samples);
        const std::vector<uint8_t> wave = Generate(kit, Request("Jazz", "Blue Hour", "Medium", samples));
        ASSERT_EQ(wave.size(), 44u + size_t(samples) * 4);
        const auto probe = kavlo::test::ProbeStream(Linux("drive_c/music.wav"), "a:0");
        EXPECT_EQ(probe.at("codec_name"), "pcm_s16le");
        EXPECT_EQ(probe.at("sample_rate"), "44100");
        EXPECT_EQ(probe.at("channels"), "2");
        EXPECT_EQ(probe.at("duration_ts"), std::to_string(samples));
        // The last sample is silent.
        EXPECT_EQ(wave[wave.size() - 1], 0);
        EXPECT_EQ(wave[wave.size() - 4], 0);
    }
    const std::vector<uint8_t> first = Generate(kit, Request("Rock", "Highway", "Full", 30 * 44100));
    SBrivo other;
    ASSERT_EQ(other.Initialize(NULL, kKitFolder, kKitFolder, ""), 0);
    EXPECT_EQ(Generate(other, Request("Rock", "Highway", "Full", 30 * 44100)), first);
    int loudest = 0;
    for (size_t i = 44; i + 1 < first.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(int16_t(first[i] | first[i + 1] << 8))));
    EXPECT_GT(loudest, 3000);
    // Another song of the style is other music.
    EXPECT_NE(Generate(kit, Request("Rock", "Thunder Road", "Full", 30 * 44100)), first);
    // Nothing is made for what is not in the library.
    SRequestStruct otherSongsVersion = Request("Rock", "Highway", "Party Mix", 441000);
    EXPECT_NE(kit.GenerateFile("C:\\x.wav", otherSongsVersion, nullptr), 0);
    SRequestStruct negative = Request("Rock", "Highway", "Full", -5);
    EXPECT_NE(kit.GenerateFile("C:\\x.wav", negative, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(Linux("drive_c/x.wav")));
}

// Every style and version keeps its messages inside the piece and ends on the tonic chord after
// the dominant.
TEST_F(MusicKit, EveryPieceEndsOnACadence) {
    std::string text;
    ASSERT_TRUE(musickit::ReadDescription(std::string(kKitFolder) + "\\Kavlo 400.sdi", &text));
    musickit::Library lib;
    ASSERT_TRUE(musickit::ParseLibrary(text, &lib));
    for (const musickit::Style& style : lib.styles) {
        const musickit::Song* song = nullptr;
        for (const musickit::Song& s : lib.songs)
            if (s.style == style.name && !song)
                song = &s;
        ASSERT_NE(song, nullptr);
        for (const musickit::Version& version : lib.versions) {
            if (version.style != style.name)
                continue;
            for (uint64_t seconds : {3, 17, 65}) {
                SCOPED_TRACE(style.name + " " + version.name + " " + std::to_string(seconds));
                const uint64_t frames = seconds * 44100 + 11;
                const musickit::Piece piece = musickit::Compose(style, *song, version, frames);
                ASSERT_FALSE(piece.events.empty());
                // The pad's chords in order of their onsets.
                std::vector<std::pair<uint64_t, std::set<int>>> chords;
                for (const auto& [frame, e] : piece.events) {
                    ASSERT_LT(frame, frames);
                    if (e.status != 0x90)
                        continue;
                    if (chords.empty() || chords.back().first != frame)
                        chords.push_back({frame, {}});
                    chords.back().second.insert(e.data1 % 12);
                }
                ASSERT_GE(chords.size(), 2u);
                const int key = style.key % 12;
                const int third = (key + (style.minor ? 3 : 4)) % 12, fifth = (key + 7) % 12;
                const std::set<int>& last = chords.back().second;
                EXPECT_TRUE(last.count(key) && last.count(third) && last.count(fifth));
                const std::set<int>& before = chords[chords.size() - 2].second;
                EXPECT_TRUE(before.count(fifth) && before.count((key + 11) % 12) && before.count((key + 2) % 12));
            }
        }
    }
}

// A library added from a disc is listed from then on, but its music is made only while a disc of
// its label is in a drive; until then the kit names the volume it needs.
TEST_F(MusicKit, ALibraryOnADiscNeedsItsDisc) {
    MusicDisc("SURFCD", "Library Enablers");
    SBrivo kit;
    ASSERT_EQ(kit.Initialize(NULL, kKitFolder, kKitFolder, ""), 0);
    ASSERT_EQ(kit.AddLibrary("D:\\Library Enablers\\Extra.sdi"), 0);
    EXPECT_TRUE(std::filesystem::exists(Linux("drive_c/PROGRAM FILES/KAVLO 400/SmartSound/Library Enablers/Extra.sdi")));
    SRequestStruct surf = Request("Surf", "Waves", "Full", 5 * 44100);
    EXPECT_EQ(kit.VolumeNeeded(surf), nullptr);
    EXPECT_EQ(Generate(kit, surf).size(), 44u + 5 * 44100 * 4);

    drive->Eject();
    SBrivo later;  // a later start knows the library from its enabler
    ASSERT_EQ(later.Initialize(NULL, kKitFolder, kKitFolder, ""), 0);
    SRequestStruct styles = Request("", "", "", 441000);
    ASSERT_EQ(later.QueryLibrary(styles), 0);
    EXPECT_EQ(Names(later).back(), "Surf");
    ASSERT_NE(later.VolumeNeeded(surf), nullptr);
    EXPECT_STREQ(later.VolumeNeeded(surf), "SURFCD");
    EXPECT_NE(later.GenerateFile("C:\\music.wav", surf, nullptr), 0);
    // The program's own library lives on the hard disk and never needs a disc.
    SRequestStruct pop = Request("Pop", "Holiday", "Short", 5 * 44100);
    EXPECT_EQ(later.VolumeNeeded(pop), nullptr);
    // Another disc is not the one.
    MusicDisc("OTHERCD");
    EXPECT_STREQ(later.VolumeNeeded(surf), "SURFCD");
    MusicDisc("SURFCD");
    EXPECT_EQ(later.VolumeNeeded(surf), nullptr);
    EXPECT_EQ(later.GenerateFile("C:\\music.wav", surf, nullptr), 0);
}

// A preview plays through wave out and reports a position until its length has passed on the
// platform clock; a preview request names the style in the song's place.
TEST_F(MusicKit, APreviewPlaysForItsLength) {
    SBrivo kit;
    ASSERT_EQ(kit.Initialize(NULL, kKitFolder, kKitFolder, ""), 0);
    EXPECT_EQ(kit.GetPreviewPosition(), 0);
    SRequestStruct versions = Request("Ballad", "First Steps", "", 8 * 44100);
    ASSERT_EQ(kit.QueryLibrary(versions), 0);
    SRequestStruct preview = Request("", "Ballad", "Short", 8 * 44100);
    ASSERT_EQ(kit.QueryLibrary(preview), 0);
    EXPECT_EQ(Names(kit), (std::vector<std::string>{"Short"}));
    ASSERT_EQ(kit.StartPreview(preview), 0);
    EXPECT_NE(kit.GetPreviewPosition(), 0);
    plat::Clock::Advance(7900);
    EXPECT_NE(kit.GetPreviewPosition(), 0);
    plat::Clock::Advance(200);
    EXPECT_EQ(kit.GetPreviewPosition(), 0);
    // Stopped early, it reports nothing more.
    ASSERT_EQ(kit.StartPreview(preview), 0);
    plat::Clock::Advance(1000);
    EXPECT_NE(kit.GetPreviewPosition(), 0);
    EXPECT_EQ(kit.StopPreview(), 0);
    EXPECT_EQ(kit.GetPreviewPosition(), 0);
    SRequestStruct nothing = Request("", "Polka", "Short", 8 * 44100);
    EXPECT_NE(kit.StartPreview(nothing), 0);
}

}  // namespace
