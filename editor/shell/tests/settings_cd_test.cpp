// The per-CD records, the deck driver's and the CD player's INI files, and version texts.
#include <filesystem>
#include <fstream>

#include "settings_kit.h"

using namespace settings_kit;

namespace {

// Exercises the records kept for each CD in the machine hive, the fallbacks to INI files and the
// reading of version blocks. Values are written through Settings and read back raw from the
// registry, or planted in the registry or a file and read through Settings. Several reads have
// effects of their own, such as storing a marker or creating a record, and the tests pin these
// down. INI files may be changed after StartSettings, because the getters used here read them at
// each call.
#define HKLM HKEY_LOCAL_MACHINE
#define HKCU HKEY_CURRENT_USER

class SettingsCdTest : public ShellTest {
protected:
    // Replaces the whole file. The temporary stream is destroyed at the end of the statement, so
    // the text is flushed and closed before a getter reads it.
    void WriteCdPlayerIni(const std::string& text) {
        std::ofstream(OnC("WINDOWS/cdplayer.ini"), std::ios::trunc) << text;
    }
};

TEST_F(SettingsCdTest, TrackLengthsStopAtTheFirstMissingTrack) {
    Settings& s = StartSettings();
    s.SetCdTrackCount("4A2B", 4);
    PutDword(HKLM, "CD titles\\4A2B", "Track 1", 1000);
    PutDword(HKLM, "CD titles\\4A2B", "Track 2", 2000);
    // Track 4 is stored but lies behind the gap at 3, so only two of the four counted lengths come
    // back.
    PutDword(HKLM, "CD titles\\4A2B", "Track 4", 4000);
    CArray<int, int> lengths;
    // A leftover element shows that the getter empties the array first; otherwise the size below
    // would be 3.
    lengths.Add(99);
    s.GetCdTrackLengths("4A2B", lengths);
    ASSERT_EQ(lengths.GetSize(), 2);
    EXPECT_EQ(lengths[0], 1000);
    EXPECT_EQ(lengths[1], 2000);
    // Reading is not free of writes: the missing track now has a stored value of all one bits,
    // which marks it as unknown.
    EXPECT_EQ(Dword(HKLM, "CD titles\\4A2B", "Track 3"), 0xFFFFFFFFu);

    CArray<int, int> written;
    for (int v : {11, 22, 33})
        written.Add(v);
    s.SetCdTrackLengths("77", written);
    // The count is a value of its own, not derived from the lengths written, so it has to be set
    // before they can be read back.
    s.SetCdTrackCount("77", 3);
    s.GetCdTrackLengths("77", lengths);
    ASSERT_EQ(lengths.GetSize(), 3);
    EXPECT_EQ(lengths[2], 33);
    EXPECT_EQ(Dword(HKLM, "CD titles\\77", "Track 1"), 11u);
    // Indexes start at 0 and value names at 1, so index 0 is "Track 1".
    EXPECT_EQ(Settings::GetTrackValueName(0), "Track 1");
}

TEST_F(SettingsCdTest, TrackTitlesComeFromTheCdPlayerOrAreGenerated) {
    // The section is the CD's id, and its track keys count from 0. Key 1 is left out, so the
    // second title is generated as "Track 2".
    WriteCdPlayerIni("[4A2B]\r\ntitle=Summer\r\n0=Intro\r\n2=Finale\r\n");
    Settings& s = StartSettings();
    s.SetCdTrackCount("4A2B", 3);
    CStringArray titles;
    s.GetCdPlayerTrackTitles("4A2B", titles);
    ASSERT_EQ(titles.GetSize(), 3);
    EXPECT_EQ(titles[0], "Intro");
    EXPECT_EQ(titles[1], "Track 2");
    EXPECT_EQ(titles[2], "Finale");

    // The CD's own title is kept in the registry; without one the CD player's is shown.
    EXPECT_EQ(s.GetCdTitle("4A2B"), "Summer");
    s.SetCdTitle("4A2B", "Holiday");
    EXPECT_EQ(s.GetCdTitle("4A2B"), "Holiday");
    EXPECT_TRUE(s.HasCdTitle("4A2B", "Holiday"));
    // Titles are compared with case.
    EXPECT_FALSE(s.HasCdTitle("4A2B", "holiday"));
    EXPECT_EQ(s.GetCdTitle("none"), "");
    // A read creates the CD's record.
    EXPECT_EQ(Text(HKLM, "CD titles\\none", "Title"), "");
    EXPECT_EQ(GetCdPlayerIniPath(), "C:\\WINDOWS\\cdplayer.ini");
}

TEST_F(SettingsCdTest, TitlesAreListedAndFoundInEnumerationOrder) {
    Settings& s = StartSettings();
    CStringArray titles;
    s.EnumerateCdTitles(titles);
    EXPECT_EQ(titles.GetSize(), 0);
    EXPECT_EQ(s.FindCdByTitle("Songs"), "");
    // Unlike reading one CD's title, listing and searching must not create the key.
    EXPECT_FALSE(KeyExists(HKLM, "CD titles"));

    s.SetCdTitle("A1", "Songs");
    // An empty title is left out of the list, so four CDs give three titles, and a search for an
    // empty title does not find B2 either.
    s.SetCdTitle("B2", "");
    s.SetCdTitle("C3", "Dances");
    s.SetCdTitle("D4", "Songs");
    s.EnumerateCdTitles(titles);
    ASSERT_EQ(titles.GetSize(), 3);
    EXPECT_EQ(titles[0], "Songs");
    EXPECT_EQ(titles[1], "Dances");
    EXPECT_EQ(titles[2], "Songs");
    // Two CDs carry this title; the first in enumeration order, A1, wins over D4.
    EXPECT_EQ(s.FindCdByTitle("Songs"), "A1");
    EXPECT_EQ(s.FindCdByTitle("Dances"), "C3");
    EXPECT_EQ(s.FindCdByTitle("songs"), "");
    EXPECT_EQ(s.FindCdByTitle(""), "");
}

// The memory of music discs is the machine's, beside its other per-CD records.
TEST_F(SettingsCdTest, MusicKitCdsKeepTheirVolumeText) {
    Settings& s = StartSettings();
    EXPECT_EQ(s.GetSmartSoundCdVolume("X9"), "");
    s.SetSmartSoundCdVolume("X9", "Vol 3");
    EXPECT_EQ(s.GetSmartSoundCdVolume("X9"), "Vol 3");
    EXPECT_EQ(Text(HKLM, "SmartSound CDs\\X9", "Volume"), "Vol 3");
    // No value at all, as opposed to an empty one: the helper returns nullopt when the key or
    // value is absent.
    EXPECT_EQ(Text(HKCU, "SmartSound CDs\\X9", "Volume"), std::nullopt);
    EXPECT_EQ(s.GetSmartSoundCdKey("X9"), "SmartSound CDs\\X9");
    EXPECT_EQ(s.GetCdTitlesKey("X9"), "CD titles\\X9");
}

TEST_F(SettingsCdTest, InfraredRemoteFilesComeFromTheMainFoldersDriverIni) {
    Settings& s = StartSettings();
    EXPECT_EQ(s.GetInfraredRemoteFile(), "Aldana 2");  // the deck driver package's current profile
    std::filesystem::create_directories(OnC("PROGRAM FILES/KAVLO 400/Vornic/drivers"));
    // The second entry is 100 characters long to show the limit: only the first 79 come back.
    std::ofstream(OnC("PROGRAM FILES/KAVLO 400/Vornic/drivers/driver.ini"))
        << "[Infrared]\r\nRemote File=tv.ir\r\n[Infrared Source]\r\nRemote File=" << std::string(100, 'r') << "\r\n";
    // The same Settings object sees the new file, so the name is not cached at loading.
    EXPECT_EQ(s.GetInfraredRemoteFile(), "tv.ir");
    EXPECT_EQ(s.GetInfraredSourceRemoteFile(), CString(std::string(79, 'r').c_str()));
}

TEST_F(SettingsCdTest, DeckDriverIniIsFoundThroughMertil) {
    Settings& s = StartSettings();
    std::ofstream(OnC("PROGRAM FILES/KAVLO 400/Vornic/drivers/driver.ini"), std::ios::trunc) << "[Vornic]\r\nNew Cable=0\r\nSpeed=7\r\n";
    EXPECT_EQ(s.GetDriverIniInt("Vornic", "Speed", 1), 7);
    // A missing key gives the default passed by the caller.
    EXPECT_EQ(s.GetDriverIniInt("Vornic", "Missing", 5), 5);
}

TEST_F(SettingsCdTest, VersionTextsComeFromVersionBlocks) {
    StartLibraries();
    Settings& s = StartSettings();
    CString library = "C:\\PROGRAM FILES\\KAVLO 400\\K400ResUs.dll";
    EXPECT_EQ(Settings::GetVersionString(library, "ProductName"), "Kavlo 400");
    EXPECT_EQ(Settings::GetVersionString(library, "FileVersion"), "4.00");
    EXPECT_EQ(Settings::GetVersionString(library, "NoSuchName"), "");
    std::ofstream(OnC("plain.txt")) << "no version here";
    // A file without a version block and a file that does not exist both give an empty text, the
    // same answer as an unknown name.
    EXPECT_EQ(Settings::GetVersionString("C:\\plain.txt", "ProductName"), "");
    EXPECT_EQ(Settings::GetVersionString("C:\\missing.dll", "ProductName"), "");
    EXPECT_EQ(s.GetVersionText(), "Version 4.00");
    EXPECT_EQ(s.GetVideoFileExtension(), ".avi");
    EXPECT_FALSE(s.GetVideoFileFilter().IsEmpty());
}

}  // namespace
