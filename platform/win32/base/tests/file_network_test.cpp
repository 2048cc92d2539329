// The network of the machine root: connected drive letters and the servers and shares under unc/.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/IniFile.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "windows.h"

using kavlo::test::TempRoot;
namespace fs = std::filesystem;

namespace {

// Sets one key under [Connections] by reading machine.ini whole, changing it in memory and writing
// all of it back, so a second call keeps the first drive: N and then M leaves both. A TempRoot
// must be alive first, since MachineRoot() decides which file is changed.
void Connect(const std::string& letter, const std::string& unc) {
    std::string path = plat::MachineRoot() + "/machine.ini";
    std::string text;
    plat::ReadWholeFile(path, &text);
    plat::IniFile ini = plat::IniFile::Parse(text);
    ini.Set("Connections", letter, unc);
    plat::WriteFileAtomically(path, ini.Text());
}

// Drains the enumeration into one list. The copies are shallow: their name pointers are the ones
// the call filled in, so read the names before the buffer is used again.
std::vector<NETRESOURCEA> EnumAll(HANDLE e, char* buffer, DWORD size) {
    std::vector<NETRESOURCEA> out;
    for (;;) {
        // Both values are in and out, so they are set afresh for each call. A count of 0xFFFFFFFF
        // asks for as many entries as fit.
        DWORD count = 0xFFFFFFFF, bytes = size;
        DWORD rc = WNetEnumResourceA(e, &count, buffer, &bytes);
        // Running out of entries is the normal end, so it is tested before the check that would
        // count it as a failure.
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(rc, static_cast<DWORD>(NO_ERROR));
        if (rc != NO_ERROR)
            break;
        auto* items = reinterpret_cast<NETRESOURCEA*>(buffer);
        out.insert(out.end(), items, items + count);
    }
    return out;
}

// With neither a connection nor a server folder, even a query for C: answers ERROR_NO_NETWORK;
// once connections exist, the next test gets ERROR_NOT_CONNECTED for the same letter.
TEST(NetResources, NoNetworkWithoutConnectionsOrServers) {
    TempRoot root;
    HANDLE e = nullptr;
    EXPECT_EQ(WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, nullptr, &e), static_cast<DWORD>(ERROR_NO_NETWORK));
    EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, nullptr, &e), static_cast<DWORD>(ERROR_NO_NETWORK));
    char remote[100];
    DWORD len = sizeof remote;
    EXPECT_EQ(WNetGetConnectionA("C:", remote, &len), static_cast<DWORD>(ERROR_NO_NETWORK));
}

TEST(NetResources, ConnectionsAndShares) {
    TempRoot root;
    fs::create_directories(root.Linux("unc/fileserver/Media"));
    fs::create_directories(root.Linux("unc/fileserver/Music"));
    fs::create_directories(root.Linux("unc/backup/Tapes"));
    Connect("N", "\\\\FILESERVER\\MEDIA");
    Connect("M", "\\\\fileserver\\Music");

    char remote[100];
    DWORD len = sizeof remote;
    EXPECT_EQ(WNetGetConnectionA("n:", remote, &len), static_cast<DWORD>(NO_ERROR));
    EXPECT_STREQ(remote, "\\\\FILESERVER\\MEDIA");
    len = 5;
    EXPECT_EQ(WNetGetConnectionA("N:", remote, &len), static_cast<DWORD>(ERROR_MORE_DATA));
    // The size needed counts the terminator: the name has 18 characters, so 19.
    EXPECT_EQ(len, 19u);
    len = sizeof remote;
    EXPECT_EQ(WNetGetConnectionA("C:", remote, &len), static_cast<DWORD>(ERROR_NOT_CONNECTED));
    EXPECT_EQ(GetDriveTypeA("N:\\"), static_cast<UINT>(DRIVE_REMOTE));
    EXPECT_EQ(GetLogicalDrives() & (1u << ('N' - 'A')), 1u << ('N' - 'A'));

    // connected drives, all in one call or one by one in a small buffer
    HANDLE e = nullptr;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, nullptr, &e), static_cast<DWORD>(NO_ERROR));
    char buffer[5000];
    auto items = EnumAll(e, buffer, sizeof buffer);
    // Entries come in letter order, not in the order of connecting: N was added first, yet M
    // leads.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].lpLocalName, "M:");
    EXPECT_STREQ(items[0].lpRemoteName, "\\\\fileserver\\Music");
    EXPECT_STREQ(items[1].lpLocalName, "N:");
    EXPECT_STREQ(items[1].lpProvider, "Kavlo Network");
    EXPECT_EQ(WNetCloseEnum(e), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(WNetCloseEnum(e), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    ASSERT_EQ(WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, nullptr, &e), static_cast<DWORD>(NO_ERROR));
    DWORD count = 0xFFFFFFFF, bytes = 10;
    // Ten bytes cannot hold a single entry. The size reported back exceeds the bare structure
    // because the strings need room too, and the handle stays usable for the next call.
    EXPECT_EQ(WNetEnumResourceA(e, &count, buffer, &bytes), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_GT(bytes, sizeof(NETRESOURCEA));
    // The count is now the limit: the buffer has room for both drives, but one is delivered.
    count = 1;
    bytes = sizeof buffer;
    EXPECT_EQ(WNetEnumResourceA(e, &count, buffer, &bytes), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(count, 1u);
    WNetCloseEnum(e);

    // the global network: servers, then the shares of one
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, nullptr, &e), static_cast<DWORD>(NO_ERROR));
    // Server names are reported in upper case (folder "backup" gives \\BACKUP), while share names
    // further down keep the spelling of their folder.
    items = EnumAll(e, buffer, 1000);
    WNetCloseEnum(e);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].lpRemoteName, "\\\\BACKUP");
    EXPECT_EQ(items[0].dwUsage, static_cast<DWORD>(RESOURCEUSAGE_CONTAINER));
    NETRESOURCEA server = items[1];
    // The copied structure still shares its name with the entry in the buffer, which the next
    // EnumAll fills again, so the name gets storage of its own before it serves as the container
    // to open.
    std::string serverName = server.lpRemoteName;
    server.lpRemoteName = serverName.data();
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &server, &e), static_cast<DWORD>(NO_ERROR));
    items = EnumAll(e, buffer, 1000);
    WNetCloseEnum(e);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].lpRemoteName, "\\\\FILESERVER\\Media");
    EXPECT_EQ(items[1].dwDisplayType, static_cast<DWORD>(RESOURCEDISPLAYTYPE_SHARE));
}

}  // namespace
