// The CD drive as the editor asks it: the disc's identity text, whether an audio disc is in (and
// the trace of an odd track type), tracks, the CD-ROM drives of the machine and their volumes, and
// the catalogue's track titles and counts.
#include <fstream>

#include "../../model/tests/cliplist_kit.h"
#include "audio/CdDevice.h"
#include "cd_kit.h"
#include "devices/SoundCard.h"

using namespace cd_kit;

namespace {

// The tests work on the machine root and the settings that the base fixture supplies; a test that
// changes an INI file does so before the call that reads it.
class CdDeviceTest : public model_kit::ModelTest {
protected:
    // SetIni parses the file, sets the one key and writes it back, so drives already listed there
    // stay.
    void AddMachineDrive(char letter, const char* kind) { SetIni(root, "machine.ini", "Drives", std::string(1, letter), kind); }
    // Counts the lines of the trace.
    int Count(const std::string& line) {
        const std::string all = Traces();
        int n = 0;
        // The text is matched anywhere in the trace, not as a whole line, so callers end it with a
        // newline to keep a type such as 7001 from matching a longer number.
        for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
            ++n;
        return n;
    }
};

TEST_F(CdDeviceTest, TheBenchsDiscHasItsIdentityAsHexadecimalText) {
    CdDevice device;
    EXPECT_EQ(GetCdDevice(), &device);
    CdDevice second;
    EXPECT_EQ(GetCdDevice(), &device) << "the first device made is the editor's one";
    EXPECT_EQ(device.GetDiscId(), "4a4d4120");  // 1246576928
    EXPECT_TRUE(device.MediaPresent());
    EXPECT_EQ(device.GetTrackCount(), 3);
    CArray<int, int> lengths;
    device.GetTrackLengths(lengths);
    ASSERT_EQ(lengths.GetSize(), 3);
    EXPECT_EQ(lengths[0], 30000);
    EXPECT_EQ(lengths[2], 40000);
    // Track 1 begins two seconds into the disc, the others after it.
    EXPECT_EQ(device.GetTrackStart(0), 2000);
    // The third track begins after the lead of 2000 ms and the first two tracks: 2000 + 30000 +
    // 20000 = 52000.
    EXPECT_EQ(device.GetTrackStart(2), 52000);
    EXPECT_EQ(device.GetTrackStart(-1), 0) << "no track: not the drive's position";
    EXPECT_EQ(device.GetTrackStart(7), 0);
    EXPECT_EQ(device.GetAuxIdMember(), -1);
    EXPECT_EQ(device.GetAuxId(), 0);
}

TEST_F(CdDeviceTest, TheAuxiliaryDeviceIsSearchedOnEveryCallAndItsLacksTraced) {
    SetIni(root, "bench.ini", "Sound card", "CdAuxVolume", "0");
    CdDevice device;
    EXPECT_EQ(device.GetAuxId(), 0);
    EXPECT_TRUE(Traced("CdDevice::GetAuxId no volume control\n"));
    // The cast needs the current card to be a devices::SoundCard. Without a card the answer is -2,
    // while a card that lacks volume control still gives its number, 0.
    std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard())->SetPresent(false);
    EXPECT_EQ(device.GetAuxId(), -2);
    EXPECT_TRUE(Traced("CdDevice::GetAuxId not found\n"));
    EXPECT_EQ(device.GetAuxIdMember(), -1) << "the search keeps nothing";
}

TEST_F(CdDeviceTest, IdentitiesAreReadAsUnsigned64BitNumbers) {
    AttachedDrive drive;
    CdDevice device;
    const struct {
        const char* reported;
        const char* id;
    } cases[] = {
        {"255", "ff"},
        {"0", "0"},
        {"2147483647", "7fffffff"},
        {"4294967296", "100000000"},
        {"18446744073709551615", "ffffffffffffffff"},
        {"99999999999999999999999", "ffffffffffffffff"},
        {"12abc", "c"},
        {"abc", ""},
        {"", ""},
    };
    // Leading digits are read and the rest dropped, so "12abc" is 12, or "c". A number past 64
    // bits is held at the largest one, and text without digits gives an empty identity, which
    // differs from the "0" of a real zero.
    for (const auto& c : cases) {
        drive.Disc(c.reported, {1000});
        EXPECT_EQ(device.GetDiscId(), c.id) << c.reported;
    }
    drive.drive->disc.present = false;
    EXPECT_EQ(device.GetDiscId(), "");
    EXPECT_FALSE(device.MediaPresent());
}

TEST_F(CdDeviceTest, WithoutADriveEverythingIsEmpty) {
    SetIni(root, "bench.ini", "CD", "Kind", "none");
    CdDevice device;
    EXPECT_EQ(device.GetDiscId(), "");
    EXPECT_FALSE(device.MediaPresent());
    EXPECT_EQ(device.GetTrackCount(), 0);
    CArray<int, int> lengths;
    // An entry put in beforehand shows that the array is emptied even when there is no drive to
    // ask.
    lengths.Add(5);
    device.GetTrackLengths(lengths);
    EXPECT_EQ(lengths.GetSize(), 0);
}

TEST_F(CdDeviceTest, ADataOrMixedDiscIsNoAudioDiscAndAnOddTypeIsTracedOnceInARow) {
    CdDevice device;
    InsertDisc(root, "data", "77", {60000}, {"data"});
    EXPECT_FALSE(device.MediaPresent());
    InsertDisc(root, "mixed", "78", {60000, 30000}, {"data", "audio"});
    EXPECT_FALSE(device.MediaPresent());
    EXPECT_FALSE(Traced("unexpected type"));
    // The first track decides: data ahead of audio was refused above, while audio ahead of data
    // counts as an audio disc.
    InsertDisc(root, "late", "79", {30000, 30000}, {"audio", "data"});
    EXPECT_TRUE(device.MediaPresent());

    // A drive answering a type the interface does not list: traced when it differs from the last
    // one traced.
    for (const char* type : {"7001", "7001", "7002", "7001", "7003"}) {
        InsertDisc(root, std::string("odd") + type, "80", {30000}, {type});
        EXPECT_FALSE(device.MediaPresent());
    }
    // Of the five answers only the second repeats the type before it, so 7001 is traced at the
    // first and fourth, and 7002 and 7003 once each.
    EXPECT_EQ(Count("CdDevice::MediaPresent unexpected type 7001\n"), 2);
    EXPECT_EQ(Count("CdDevice::MediaPresent unexpected type 7002\n"), 1);
    EXPECT_EQ(Count("CdDevice::MediaPresent unexpected type 7003\n"), 1);
}

TEST_F(CdDeviceTest, AHugeTrackCountIsHeldToWhatADiscHolds) {
    AttachedDrive drive;
    drive.Disc("42", std::vector<uint32_t>(150, 1000));
    // Set after Disc(), which replaces the whole disc. The value is above INT_MAX and would turn
    // into -16 if merely cast to int.
    drive.drive->disc.tracks[3].lengthMs = 0xFFFFFFF0u;
    CdDevice device;
    EXPECT_EQ(device.GetTrackCount(), CdDevice::kMaxTracks);
    CArray<int, int> lengths;
    device.GetTrackLengths(lengths);
    ASSERT_EQ(lengths.GetSize(), CdDevice::kMaxTracks);
    EXPECT_EQ(lengths[3], INT_MAX) << "a length past the numbers of the catalogue is held there";
}

TEST_F(CdDeviceTest, TwoCdRomDrivesAreWalkedInLetterOrder) {
    // G is added before E so that the order found can't be that of the file.
    AddMachineDrive('G', "cdrom");
    AddMachineDrive('E', "fixed");
    int index = 0;
    EXPECT_EQ(CdDevice::FindCdDrive(index), "D");
    EXPECT_EQ(index, 1);
    // The index counts the CD-ROM drives found, not letters: the fixed drive E is passed over and
    // the index goes from 1 to 2. At the end it becomes -1, and a call with -1 stays there instead
    // of starting over.
    EXPECT_EQ(CdDevice::FindCdDrive(index), "G");
    EXPECT_EQ(index, 2);
    EXPECT_EQ(CdDevice::FindCdDrive(index), "");
    EXPECT_EQ(index, -1);
    EXPECT_EQ(CdDevice::FindCdDrive(index), "");
    EXPECT_EQ(index, -1);
    // The loaded disc's volume: its serial number in lower-case hexadecimal, its label.
    EXPECT_EQ(GetVolumeSerial("D:\\"), "4b41564c");
    EXPECT_EQ(GetVolumeLabel("D:\\"), "KAVLO SONGS");
    EXPECT_EQ(GetVolumeSerial("Q:\\"), "");
}

TEST_F(CdDeviceTest, TrackTitlesComeFromTheCdPlayerFileAndCountsAreHeldToADisc) {
    Settings& s = *settings;
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the settings read it.
    std::ofstream(root.Linux("drive_c/WINDOWS/cdplayer.ini"))
        << "[4a4d4120]\ntitle=Songs of the Bench\n0=Morning\n2=Evening\n";
    s.SetCdTrackCount("4a4d4120", 3);
    EXPECT_EQ(s.GetCdTitle("4a4d4120"), "Songs of the Bench") << "no stored title: the CD player's";
    CStringArray titles;
    s.GetCdPlayerTrackTitles("4a4d4120", titles);
    ASSERT_EQ(titles.GetSize(), 3);
    EXPECT_EQ(titles[0], "Morning");
    // The file's keys count from 0 and the fallback names from 1, so the missing key 1 becomes
    // "Track 2".
    EXPECT_EQ(titles[1], "Track 2");
    EXPECT_EQ(titles[2], "Evening");
    // A damaged record: the counts read are those a disc can have.
    for (int stored : {100000000, -5}) {
        s.SetCdTrackCount("ff", stored);
        // The same array is used in both passes, so the count of -5 must also clear the titles
        // left by the pass before.
        s.GetCdPlayerTrackTitles("ff", titles);
        EXPECT_EQ(titles.GetSize(), stored < 0 ? 0 : CdDevice::kMaxTracks) << stored;
    }
}

}  // namespace
