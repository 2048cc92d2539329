// The hive files: every type and name survives the text form, a damaged file is read as far as it
// is sound, a failed write leaves the old file, and volatile keys end with the session.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/Registry.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "plat/Trace.h"
#include "windows.h"

using kavlo::test::TempRoot;

namespace {

constexpr LONG kOk = ERROR_SUCCESS;

// The bytes of a literal, inner NULs included, without the literal's own terminator.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

std::string HivePath(const char* name) {
    return plat::RootFile(std::string("registry/") + name);
}

// The file's bytes as Linux holds them (past the platform's read-failure hook).
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drops what this process holds in memory, so that the next call reads the files afresh (and,
// being the root's only process, starts a new session).
void ForgetHives(const TempRoot& root) {
    plat::SetMachineRoot(root.Path());
}

struct TraceCapture {
    TraceCapture() {
        plat::SetTraceSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~TraceCapture() { plat::SetTraceSink({}); }
    bool Has(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

struct StoredValue {
    std::string name;
    DWORD type;
    std::string data;
};

std::vector<StoredValue> ReadAllValues(HKEY key) {
    std::vector<StoredValue> out;
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD nameLen = sizeof name, type = 0, size = 0;
        LONG rc = RegEnumValueA(key, i, name, &nameLen, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(rc, kOk);
        // The smallest buffer that is enough holds exactly the stored bytes (a larger one may
        // get terminators added).
        std::vector<BYTE> buf(size + 1);
        DWORD got = size >= 2 ? size - 2 : 0;
        for (;; ++got) {
            DWORD s = got;
            if (RegQueryValueExA(key, name, nullptr, nullptr, buf.data(), &s) == kOk)
                break;
        }
        out.push_back({std::string(name, nameLen), type,
                       std::string(reinterpret_cast<char*>(buf.data()), got)});
    }
    return out;
}

TEST(RegHive, EveryTypeAndNameRoundTripsThroughTheFile) {
    TempRoot root;
    const std::string odd = "Odd ]%[ \"name\" = x\x01\xE9";
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    const std::vector<StoredValue> values = {
        {"", REG_SZ, Bytes("C:\\PROGRAM FILES\\KAVLO 400\\\0")},
        {"a=b \"q\" \\ back\t\x7F\xE9", REG_SZ, Bytes("line\nnext\r\t\x01\xE9\x7F\0")},
        {"raw", REG_SZ, "abc"},
        {"empty sz", REG_SZ, ""},
        {"embedded", REG_SZ, Bytes("a\0b\0")},
        {"expand", REG_EXPAND_SZ, Bytes("%WINDIR%\\x\0")},
        {"multi", REG_MULTI_SZ, Bytes("one\0two\0\0")},
        {"multi empty", REG_MULTI_SZ, Bytes("\0")},
        {"multi blank", REG_MULTI_SZ, Bytes("\0\0")},
        {"multi gaps", REG_MULTI_SZ, Bytes("a\0\0b\0\0")},
        {"multi open", REG_MULTI_SZ, Bytes("a\0b")},
        {"dword", REG_DWORD, Bytes("\xEF\xBE\xAD\xDE")},
        {"short dword", REG_DWORD, "\x01\x02"},
        {"bin", REG_BINARY, binary},
        {"bin empty", REG_BINARY, ""},
        {"none", REG_NONE, "xy"},
        {"qword", REG_QWORD, Bytes("\x01\0\0\0\0\0\0\x80")},
        {"big type", 0xFFFFFFFF, "z"},
    };
    HKEY key = nullptr;
    const std::string path = "Software\\" + odd;
    const std::string cls = "class \"with\" \\ and\nline";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, cls.c_str(), 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              kOk);
    for (const StoredValue& v : values)
        ASSERT_EQ(RegSetValueExA(key, v.name.c_str(), 0, v.type,
                                 reinterpret_cast<const BYTE*>(v.data.data()),
                                 static_cast<DWORD>(v.data.size())),
                  kOk)
            << v.name;
    for (const char* sub : {"b", "A", "c"}) {
        HKEY s = nullptr;
        ASSERT_EQ(RegCreateKeyA(key, sub, &s), kOk);
        RegCloseKey(s);
    }
    RegCloseKey(key);

    const std::string text = ReadFile(HivePath("HKCU.reg"));
    EXPECT_NE(text.find("\"dword\"=dword:deadbeef\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"multi\"=multi_sz:\"one\",\"two\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=sz:\"C:\\\\PROGRAM FILES\\\\KAVLO 400\\\\\"\n"), std::string::npos) << text;
    // Writing back what was read gives the same text.
    EXPECT_EQ(plat::RewriteHiveText(text, "HKEY_CURRENT_USER"), text);

    ForgetHives(root);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), kOk);
    std::vector<StoredValue> read = ReadAllValues(key);
    ASSERT_EQ(read.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].name);
        EXPECT_EQ(read[i].name, values[i].name);
        EXPECT_EQ(read[i].type, values[i].type);
        EXPECT_EQ(read[i].data, values[i].data);
    }
    char buffer[64];
    DWORD len = sizeof buffer;
    ASSERT_EQ(RegQueryInfoKeyA(key, buffer, &len, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              kOk);
    EXPECT_EQ(std::string(buffer, len), cls);
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_EQ(RegEnumKeyA(key, i, buffer, sizeof buffer), kOk);
        EXPECT_STREQ(buffer, i == 0 ? "b" : i == 1 ? "A" : "c");
    }
    RegCloseKey(key);
}

TEST(RegHive, DamagedFileIsReadAsFarAsItIsSound) {
    TempRoot root;
    const std::string damaged =
        "; edited by hand\n"                       // 1
        "[Software\\Good]\r\n"                     // 2
        "\"a\"=dword:00000001\n"                   // 3
        "\"b\"=sz:\"no closing quote\n"            // 4
        "\"c\"=sz:\"fine\"\n"                      // 5
        "garbage line\n"                           // 6
        "[Software\\Bad\n"                         // 7
        "\"lost\"=dword:00000002\n"                // 8
        "[Software\\After] class=\"K\"\n"          // 9
        "\"d\"=hex:01,02\n"                        // 10
        "\"e\"=dword:123456789\n"                  // 11
        "\"D\"=hex:03\n"                           // 12
        "\"f\"=multi_sz:\"x\",\"y\"\n"             // 13
        "[Software\\Good]\n"                       // 14
        "\"g\"=sz:\"merged\"\n"                    // 15
        "\"h\"=weird:1\n"                          // 16
        "[Software\\Good\\Last]\n"                 // 17
        "\"i\"=dword:2";                           // 18, cut short of its line end
    ASSERT_TRUE(plat::WriteFileAtomically(HivePath("HKCU.reg"), damaged));
    ForgetHives(root);

    TraceCapture traces;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &key), kOk);
    std::vector<StoredValue> good = ReadAllValues(key);
    RegCloseKey(key);
    ASSERT_EQ(good.size(), 3u);
    EXPECT_EQ(good[0].name, "a");
    EXPECT_EQ(good[1].name, "c");
    EXPECT_EQ(good[1].data, std::string("fine\0", 5));
    EXPECT_EQ(good[2].name, "g");

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\After", 0, KEY_READ, &key), kOk);
    std::vector<StoredValue> after = ReadAllValues(key);
    RegCloseKey(key);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].data, "\x01\x02");  // the first of two same-named values wins
    EXPECT_EQ(after[1].data, std::string("x\0y\0\0", 5));

    DWORD v = 0, size = 4;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Good\\Last", 0, KEY_READ, &key), kOk);
    EXPECT_EQ(RegQueryValueExA(key, "i", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), kOk);
    EXPECT_EQ(v, 2u);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Bad", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);

    for (int line : {4, 6, 7, 8, 11, 12, 16})
        EXPECT_TRUE(traces.Has("HKCU.reg line " + std::to_string(line) + ":")) << line;
    for (int line : {2, 3, 5, 9, 10, 13, 14, 15, 17, 18})
        EXPECT_FALSE(traces.Has("HKCU.reg line " + std::to_string(line) + ":")) << line;
    // The damaged original is kept beside the hive before anything rewrites it.
    EXPECT_EQ(ReadFile(HivePath("HKCU.reg.damaged")), damaged);

    // The next write leaves a sound file that reads back without complaint.
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Good", REG_SZ, "x", 0), kOk);
    traces.lines.clear();
    ForgetHives(root);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &key), kOk);
    EXPECT_EQ(ReadAllValues(key).size(), 4u);
    RegCloseKey(key);
    EXPECT_TRUE(traces.lines.empty());
}

TEST(RegHive, FailedWriteLeavesTheOldFileAndUndoesTheChange) {
    TempRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\W", &key), kOk);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(key, "kept", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), kOk);
    const std::string before = ReadFile(HivePath("HKLM.reg"));

    TraceCapture traces;
    DWORD two = 2, v = 0, size = 4;
    HKEY sub = nullptr;
    plat::FailNextHiveWrite();
    EXPECT_EQ(RegSetValueExA(key, "kept", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4),
              ERROR_CANTWRITE);
    plat::FailNextHiveWrite();
    EXPECT_EQ(RegCreateKeyA(key, "Sub", &sub), ERROR_CANTWRITE);
    plat::FailNextHiveWrite();
    EXPECT_EQ(RegDeleteValueA(key, "kept"), ERROR_CANTWRITE);
    EXPECT_EQ(ReadFile(HivePath("HKLM.reg")), before);
    EXPECT_TRUE(traces.Has("HKLM.reg"));
    EXPECT_EQ(RegQueryValueExA(key, "kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), kOk);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(RegOpenKeyExA(key, "Sub", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);

    // A registry folder that cannot hold files (here: a file in its place) fails the same way.
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(HivePath("HKLM.reg")).parent_path();
    fs::rename(folder, folder.string() + ".aside");
    { std::ofstream(folder.string()) << "not a folder"; }
    EXPECT_EQ(RegSetValueExA(key, "kept", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4),
              ERROR_CANTWRITE);
    v = 0;
    EXPECT_EQ(RegQueryValueExA(key, "kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), kOk);
    EXPECT_EQ(v, 1u);
    fs::remove(folder);
    fs::rename(folder.string() + ".aside", folder);

    // Writes work again afterwards.
    EXPECT_EQ(RegSetValueExA(key, "kept", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), kOk);
    EXPECT_NE(ReadFile(HivePath("HKLM.reg")), before);
    RegCloseKey(key);
}

TEST(RegHive, VolatileKeysEndWithTheSession) {
    TempRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Kept", &key), kOk);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Now", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              kOk);
    ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, "session", 0), kOk);
    RegCloseKey(key);
    EXPECT_NE(ReadFile(HivePath("HKCU.reg")).find("[Software\\Now] volatile="), std::string::npos);

    // With no process of the root left, a new session starts without them.
    ForgetHives(root);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Now", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &key), kOk);
    RegCloseKey(key);
}

// A hive the process cannot read is never taken for an empty one: keys do not open, writes fail,
// and the file keeps every byte. Unreadable is made by the platform's read-failure hook, since
// tests run as root and a cleared read bit would not stop them.
TEST(RegHive, UnreadableFileIsLeftUntouchedAndWritesFail) {
    TempRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Kept", &key), kOk);
    ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, "precious", 0), kOk);
    RegCloseKey(key);
    const std::string path = HivePath("HKCU.reg");
    const std::string before = ReadFile(path);

    for (int error : {EACCES, EIO}) {
        SCOPED_TRACE(error);
        ForgetHives(root);
        plat::InjectReadFailure(path, error);
        TraceCapture traces;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &key),
                  ERROR_CANTREAD);
        EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\New", REG_SZ, "x", 0), ERROR_CANTREAD);
        EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Other", &key), ERROR_CANTREAD);
        EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kept"), ERROR_CANTREAD);
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
        EXPECT_TRUE(traces.Has("cannot read"));

        // Readable again: everything is there and writes work.
        plat::InjectReadFailure(path, 0);
        char text[32] = {};
        LONG size = sizeof text;
        EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Kept", text, &size), kOk);
        EXPECT_STREQ(text, "precious");
    }
    EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\New", REG_SZ, "x", 0), kOk);
}

// Lines end in LF, CR LF or a lone CR, in any mix: a file from another editor loads whole (a CR-only
// file once read as one comment line and was erased by the next write). A damaged line among them
// still keeps the original beside the hive.
TEST(RegHive, EveryLineEndLoadsWhole) {
    const std::string lines[] = {
        "; HKEY_CURRENT_USER: registry hive of this machine root, text in the ANSI code page.",
        "",
        "[Software\\Probe] class=\"Probe class\"",
        "\"Count\"=dword:0000002a",
        "@=sz:\"C:\\\\WINDOWS\\\\\"",
        "\"List\"=multi_sz:\"one\",\"two\"",
        "",
        "[Software\\Probe\\Child]",
        "\"Name\"=sz:\"child \\\"quoted\\\" \\x41\"",
    };
    struct Case {
        const char* what;
        std::vector<const char*> ends;  // used in turn
        bool damagedLine;
    } cases[] = {
        {"CR", {"\r"}, false},
        {"LF", {"\n"}, false},
        {"CR LF", {"\r\n"}, false},
        {"mixed", {"\r", "\n", "\r\n", "\r\r"}, false},
        {"CR with a damaged line", {"\r"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        std::string text;
        size_t i = 0;
        for (const std::string& line : lines) {
            text += line + c.ends[i++ % c.ends.size()];
            if (c.damagedLine && i == 4)
                text += std::string("\"Broken\"=dword:xyz") + c.ends[0];
        }
        ASSERT_TRUE(plat::WriteFileAtomically(HivePath("HKCU.reg"), text));
        ForgetHives(root);

        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Probe", 0, KEY_READ, &key), kOk);
        std::vector<StoredValue> values = ReadAllValues(key);
        RegCloseKey(key);
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[0].data, Bytes("\x2a\0\0\0"));
        EXPECT_EQ(values[1].data, Bytes("C:\\WINDOWS\\\0"));
        EXPECT_EQ(values[2].data, Bytes("one\0two\0\0"));
        char name[64] = {};
        LONG size = sizeof name;
        ASSERT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Probe\\Child", nullptr, &size), kOk);
        HKEY child = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Probe\\Child", 0, KEY_READ, &child), kOk);
        DWORD n = sizeof name;
        EXPECT_EQ(RegQueryValueExA(child, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &n), kOk);
        EXPECT_STREQ(name, "child \"quoted\" A");
        RegCloseKey(child);

        const bool kept = std::filesystem::exists(HivePath("HKCU.reg.damaged"));
        EXPECT_EQ(kept, c.damagedLine);
        if (kept) {
            EXPECT_EQ(ReadFile(HivePath("HKCU.reg.damaged")), text);
        }

        // A write keeps everything that was read.
        ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Added", REG_SZ, "x", 0), kOk);
        ForgetHives(root);
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Probe", 0, KEY_READ, &key), kOk);
        EXPECT_EQ(ReadAllValues(key).size(), 3u);
        RegCloseKey(key);
    }
}

// A save killed between writing its temporary and renaming it leaves "<hive>.tmp.<pid>.<tid>";
// the next save removes those whose process is gone and leaves a live process's alone.
TEST(RegHive, NextSaveRemovesTemporariesOfDeadProcesses) {
    TempRoot root;
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\First", REG_SZ, "x", 0), kOk);
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string hive = HivePath("HKCU.reg");
    const std::string dead = hive + ".tmp." + std::to_string(gone) + ".77";
    const std::string live = hive + ".tmp." + std::to_string(getppid()) + ".78";
    const std::string other = HivePath("HKLM.reg") + ".tmp." + std::to_string(gone) + ".79";
    for (const std::string& p : {dead, live, other})
        std::ofstream(p) << "half a hive";

    ForgetHives(root);  // as a new process starting on the same root
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Second", REG_SZ, "y", 0), kOk);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));  // another target's: its own save cleans it
}

}  // namespace
