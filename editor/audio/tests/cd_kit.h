// Shared set-up of the CD tests: discs described in the machine root's discs folder, put into the
// bench's drive, and a drive of the test's own whose answers the test chooses (identities that are
// no numbers, odd track types, more tracks than a disc holds).
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devices/CdDrive.h"
#include "kavlo/CdDriveFixture.h"
#include "kavlo/TempRoot.h"
#include "plat/CdDrive.h"
#include "plat/IniFile.h"

namespace cd_kit {

// Writes discs\<name>\disc.ini with the identity and tracks of the given lengths (ms), each a tone,
// and puts the disc into the bench's drive. A type other than "audio" marks the track.
inline void InsertDisc(const kavlo::test::TempRoot& root, const std::string& name, const std::string& identity,
                       const std::vector<int>& lengths, const std::vector<std::string>& types = {}) {
    std::filesystem::create_directories(root.Linux("discs/" + name));
    std::ofstream ini(root.Linux("discs/" + name + "/disc.ini"));
    ini << "[Disc]\nIdentity=" << identity << "\nLabel=" << name << "\nSerial=1234ABCD\nTracks=" << lengths.size() << "\n";
    for (size_t i = 0; i < lengths.size(); ++i)
        ini << "\n[Track " << i + 1 << "]\nType=" << (i < types.size() ? types[i] : "audio") << "\nLength=" << lengths[i]
            << "\nTone=" << 330 + 110 * i << "\n";
    ini.close();
    devices::BenchCdDrive()->Insert(name);
}

// Sets a value of one of the root's INI files (machine.ini, bench.ini).
inline void SetIni(const kavlo::test::TempRoot& root, const std::string& file, const std::string& section,
                   const std::string& key, const std::string& value) {
    std::ifstream in(root.Linux(file));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    plat::IniFile ini = plat::IniFile::Parse(text);
    ini.Set(section, key, value);
    std::ofstream(root.Linux(file), std::ios::trunc) << ini.Text();
}

// A drive that answers what the test gave it.
using FakeDrive = kavlo::test::ScriptedCdDrive;

// Puts a fake drive in place of the bench's one for the life of the object.
class AttachedDrive {
public:
    AttachedDrive() : drive(std::make_shared<FakeDrive>()) { plat::AttachCdDrive(drive); }
    ~AttachedDrive() { plat::AttachCdDrive(nullptr); }
    AttachedDrive(const AttachedDrive&) = delete;
    AttachedDrive& operator=(const AttachedDrive&) = delete;
    // A present disc of the identity with tracks of the given lengths, all audio.
    void Disc(const std::string& identity, std::vector<uint32_t> lengths) {
        drive->disc = {};
        drive->disc.present = true;
        drive->disc.identity = identity;
        uint32_t at = 2000;
        for (uint32_t length : lengths) {
            drive->disc.tracks.push_back({true, at, length});
            at += length;
        }
    }
    std::shared_ptr<FakeDrive> drive;
};

}  // namespace cd_kit
