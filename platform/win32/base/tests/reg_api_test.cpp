// The registry functions as the programs call them: keys and their paths, value buffers, handle
// rights, the read-only machine hive, deletion and enumeration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/Registry.h"
#include "windows.h"

using kavlo::test::TempRoot;

namespace {

// Registry calls return their status directly as a LONG instead of leaving it to GetLastError, so
// the tests compare return values with this.
constexpr LONG kOk = ERROR_SUCCESS;

// Stores the text with its terminator counted in, so "12345" becomes 6 bytes. A null name
// addresses the key's default value.
LONG SetSz(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Stores the 4 bytes as they lie in memory; on a little-endian machine 0x01020304 is kept as 04 03
// 02 01.
LONG RegApiSetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// Creates the key or opens it if it exists, and gives the handle to the caller to close. A failure
// is recorded with the path but does not stop the test, which then goes on with whatever the call
// left in the handle, null at first. The root may be a predefined key or an open handle.
HKEY RegApiCreate(HKEY root, const char* path, REGSAM sam = KEY_ALL_ACCESS, const char* cls = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, cls, REG_OPTION_NON_VOLATILE, sam, nullptr, &key,
                              nullptr),
              kOk)
        << path;
    return key;
}

// Gives each test its own TempRoot and a common cleanup.
class RegApi : public ::testing::Test {
protected:
    // The read-only switch is set through a free function and not held by the fixture, so it is
    // turned off here even when a failed ASSERT leaves a test halfway.
    void TearDown() override { plat::SetMachineHiveReadOnly(false); }
    TempRoot root_;
};

TEST_F(RegApi, CreateMakesEveryLevelStoresTheClassAndReportsTheDisposition) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer",
                              0, "Class type", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              kOk);
    // The disposition is how a caller learns whether the key was made or merely opened.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(key);

    // The same key in another spelling is the existing one; its class and stored case stay.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\velmora systems\\KAVLO 400\\kavlo mixer\\",
                              0, "Other class", REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                              &disposition),
              kOk);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    char cls[64];
    // The length goes in as the buffer's size, terminator included, and comes back as the number
    // of characters without it: 10 for "Class type".
    DWORD clsLen = sizeof cls;
    ASSERT_EQ(RegQueryInfoKeyA(key, cls, &clsLen, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              kOk);
    EXPECT_STREQ(cls, "Class type");
    EXPECT_EQ(clsLen, 10u);
    RegCloseKey(key);

    // Opened in a third spelling, to list the level that the first creation made on its way down.
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\VELMORA SYSTEMS", 0, KEY_READ, &parent), kOk);
    char name[256];
    DWORD nameLen = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr), kOk);
    EXPECT_STREQ(name, "Kavlo 400");  // stored case, and intermediate levels carry no class
    RegCloseKey(parent);
}

TEST_F(RegApi, SubKeyPathsFollowNt) {
    HKEY key = nullptr;
    // A leading backslash or an empty component makes the path malformed, which is reported
    // differently from a well-formed path that names no key.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\\\X", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Not one of the failed calls above may leave a handle behind.
    EXPECT_EQ(key, nullptr);
    // A key name may have at most 255 characters, so 256 is the shortest one refused.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);

    // RegOpenKey and RegCreateKey of no sub-key hand back the same handle, RegOpenKeyEx a new one.
    HKEY a = RegApiCreate(HKEY_CURRENT_USER, "Software\\A");
    HKEY same = nullptr, fresh = nullptr;
    ASSERT_EQ(RegOpenKeyA(a, nullptr, &same), kOk);
    EXPECT_EQ(same, a);
    ASSERT_EQ(RegCreateKeyA(a, "", &same), kOk);
    EXPECT_EQ(same, a);
    ASSERT_EQ(RegOpenKeyExA(a, "", 0, KEY_READ, &fresh), kOk);
    // The new handle has a life and rights of its own and needs its own close. The handle returned
    // as same is a itself and must not be closed a second time.
    EXPECT_NE(fresh, a);
    EXPECT_EQ(SetSz(a, "v", "x"), kOk);
    DWORD size = 0;
    // Written through one handle and read through the other, in another case: both refer to one
    // key. The size is 2, for "x" and its terminator.
    EXPECT_EQ(RegQueryValueExA(fresh, "V", nullptr, nullptr, nullptr, &size), kOk);
    EXPECT_EQ(size, 2u);
    RegCloseKey(fresh);
    RegCloseKey(a);
}

TEST_F(RegApi, InvalidHandlesAreRefused) {
    HKEY key = RegApiCreate(HKEY_CURRENT_USER, "Software\\H");
    ASSERT_EQ(RegCloseKey(key), kOk);
    DWORD size = 0;
    // Four kinds of bad handle: one already closed, one that was not handed out, null, and a
    // predefined key that is not supported here. Each must be refused by reading, writing, opening
    // and closing alike.
    const HKEY bad[] = {key, reinterpret_cast<HKEY>(0x1234), nullptr, HKEY_CURRENT_CONFIG};
    for (HKEY h : bad) {
        HKEY out = nullptr;
        EXPECT_EQ(RegQueryValueExA(h, "", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegApiSetDword(h, "x", 1), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegOpenKeyExA(h, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), kOk);  // closing a predefined key changes nothing
    // The machine hive still opens after the close above, so closing a predefined key is no more
    // than a formality.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), kOk);
    RegCloseKey(key);
}

TEST_F(RegApi, QueryValueBufferRules) {
    HKEY key = RegApiCreate(HKEY_CURRENT_USER, "Software\\Q");
    // Three bytes stored as REG_SZ without a terminator; the "raw" cases below show how a query
    // makes up for it.
    const BYTE unterminated[] = {'a', 'b', 'c'};
    ASSERT_EQ(RegSetValueExA(key, "raw", 0, REG_SZ, unterminated, 3), kOk);
    ASSERT_EQ(SetSz(key, "Using ECP", "12345"), kOk);
    ASSERT_EQ(SetSz(key, "one", "1"), kOk);
    ASSERT_EQ(RegApiSetDword(key, "dw", 0x01020304), kOk);
    ASSERT_EQ(SetSz(key, nullptr, "default"), kOk);

    // One query and what it must answer. A type of 77 is the value the loop puts in beforehand, so
    // it stands for "not touched".
    struct Case {
        const char* name;
        DWORD bufferSize;  // ~0u: no buffer, a size query
        LONG result;
        DWORD size;  // answered size
        std::string_view bytes;  // expected start of the buffer on success
        DWORD type;
    };
    // Expected bytes that contain a zero are given with their length, because a view made from a
    // plain literal would end at the first zero. A trailing 7E is the loop's fill byte and shows
    // where writing stopped.
    const Case cases[] = {
        {"dw", ~0u, kOk, 4, {}, REG_DWORD},
        {"dw", 4, kOk, 4, "\x04\x03\x02\x01", REG_DWORD},
        {"dw", 3, ERROR_MORE_DATA, 4, {}, REG_DWORD},
        // A string longer than a 4-byte DWORD read does not fit; its type is still told.
        {"Using ECP", 4, ERROR_MORE_DATA, 6, {}, REG_SZ},
        {"Using ECP", ~0u, kOk, 6, {}, REG_SZ},
        // A short string read into 4 bytes fits; the type is not the query's business.
        {"one", 4, kOk, 2, {"1\0\x7E", 3}, REG_SZ},
        // A string stored without its terminator is answered with one when there is room...
        {"raw", ~0u, kOk, 4, {}, REG_SZ},
        {"raw", 4, kOk, 4, {"abc\0", 4}, REG_SZ},
        // ...and as stored when the buffer holds only the stored bytes.
        {"raw", 3, kOk, 3, {"abc\x7E", 4}, REG_SZ},
        {"raw", 2, ERROR_MORE_DATA, 4, {}, REG_SZ},
        {"missing", 4, ERROR_FILE_NOT_FOUND, 4, {}, 77},
        {"", 260, kOk, 8, {"default\0", 8}, REG_SZ},
        {nullptr, 260, kOk, 8, {"default\0", 8}, REG_SZ},
    };
    // Each case starts from a fresh buffer, size and type, so nothing carries over from the one
    // before.
    for (const Case& c : cases) {
        // A std::string cannot be built from a null pointer, so the case with a null name gets a
        // label of its own.
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " into " + std::to_string(c.bufferSize));
        BYTE buffer[300];
        // The fill makes untouched bytes visible: "one" read into 4 bytes must leave 31 00 and
        // then 7E.
        std::memset(buffer, 0x7E, sizeof buffer);
        // A size query passes no buffer and a size of 0, and still gets the needed size and the
        // type back.
        DWORD size = c.bufferSize == ~0u ? 0 : c.bufferSize;
        DWORD type = 77;
        LONG rc = RegQueryValueExA(key, c.name, nullptr, &type,
                                   c.bufferSize == ~0u ? nullptr : buffer, &size);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(type, c.type);
        // Cases without expected bytes compare zero characters, so they say nothing about the
        // buffer's contents after a failure or a size query.
        EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer), c.bytes.size()), c.bytes);
    }
    // Data without a size is a caller's error; neither data nor size asks whether it exists.
    BYTE b[4];
    // Without a size the call cannot know how much room the buffer has.
    EXPECT_EQ(RegQueryValueExA(key, "dw", nullptr, nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "dw", nullptr, nullptr, nullptr, nullptr), kOk);
    RegCloseKey(key);
}

TEST_F(RegApi, ValueNamesFoldCaseAndKeepTheirStoredCase) {
    HKEY key = RegApiCreate(HKEY_CURRENT_USER, "Software\\N");
    ASSERT_EQ(RegApiSetDword(key, "Gamma Correction", 13), kOk);
    // Names match without regard to case, so this replaces the value just stored: 14 is read back,
    // the count stays 1 and enumeration shows the first spelling.
    ASSERT_EQ(RegApiSetDword(key, "GAMMA CORRECTION", 14), kOk);
    DWORD v = 0, size = 4, count = 0;
    EXPECT_EQ(RegQueryValueExA(key, "gamma correction", nullptr, nullptr, reinterpret_cast<BYTE*>(&v),
                               &size),
              kOk);
    EXPECT_EQ(v, 14u);
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               nullptr, nullptr, nullptr, nullptr),
              kOk);
    EXPECT_EQ(count, 1u);
    char name[64];
    DWORD nameLen = sizeof name;
    ASSERT_EQ(RegEnumValueA(key, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr), kOk);
    EXPECT_STREQ(name, "Gamma Correction");
    RegCloseKey(key);
}

TEST_F(RegApi, QueryValueAndSetValueWorkOnDefaultValuesOfSubKeys) {
    HKEY classes = RegApiCreate(HKEY_CLASSES_ROOT, "KavloTest\\shell\\play\\command");
    // RegQueryValue and RegSetValue are the older calls, which deal in text and take a sub-key
    // path where the Ex calls take a value name.
    char text[260];
    LONG size = sizeof text;
    // A key without a default value reads as the empty text.
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "KavloTest\\shell\\play\\command", text, &size), kOk);
    EXPECT_STREQ(text, "");
    // The size counts the terminator, so even the empty text needs 1 byte.
    EXPECT_EQ(size, 1);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "KavloTest\\shell\\play\\command", REG_SZ, "cdplayer.exe",
                           3 /* ignored: the text's own length counts */),
              kOk);
    size = sizeof text;
    ASSERT_EQ(RegQueryValueA(classes, nullptr, text, &size), kOk);
    EXPECT_STREQ(text, "cdplayer.exe");
    // Twelve characters and the terminator. The 3 passed when storing did not cut the text short.
    EXPECT_EQ(size, 13);
    size = 4;
    // A buffer that is too small is refused, but the size still comes back as the 13 needed, so
    // the caller can try again.
    EXPECT_EQ(RegQueryValueA(classes, nullptr, text, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 13);
    // RegSetValue stores text and nothing else, so any type but REG_SZ is an error of the caller.
    EXPECT_EQ(RegSetValueA(classes, nullptr, REG_DWORD, "x", 2), ERROR_INVALID_PARAMETER);
    // RegSetValue makes a missing sub-key.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".mov", REG_SZ, "Movie", 0), kOk);
    size = sizeof text;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".mov", text, &size), kOk);
    EXPECT_STREQ(text, "Movie");
    RegCloseKey(classes);

    // HKEY_CLASSES_ROOT is the machine's Software\Classes.
    HKEY same = nullptr;
    // Reached through the machine hive, the key made under HKEY_CLASSES_ROOT shows the same
    // default value.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.mov", 0, KEY_READ, &same), kOk);
    size = sizeof text;
    ASSERT_EQ(RegQueryValueA(same, nullptr, text, &size), kOk);
    EXPECT_STREQ(text, "Movie");
    RegCloseKey(same);
}

TEST_F(RegApi, HandleRightsAreEnforced) {
    HKEY full = RegApiCreate(HKEY_CURRENT_USER, "Software\\R");
    ASSERT_EQ(RegApiSetDword(full, "v", 1), kOk);
    // Four handles to one key that differ in nothing but the rights asked for, so each refusal
    // below comes from the handle and not from the key.
    HKEY readOnly = nullptr, writeOnly = nullptr, none = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, KEY_READ, &readOnly), kOk);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, KEY_SET_VALUE, &writeOnly), kOk);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, 0, &none), kOk);
    DWORD size = 0;
    char name[16];
    DWORD nameLen = sizeof name;
    EXPECT_EQ(RegApiSetDword(readOnly, "v", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(readOnly, "v"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExA(readOnly, "v", nullptr, nullptr, nullptr, &size), kOk);
    // The right to set a value does not include reading it back, not even its size.
    EXPECT_EQ(RegQueryValueExA(writeOnly, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegEnumValueA(writeOnly, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    // A handle opened with no rights is a valid handle all the same: the answer is access denied,
    // not invalid handle.
    EXPECT_EQ(RegEnumKeyA(none, 0, name, sizeof name), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegApiSetDword(writeOnly, "v", 3), kOk);
    EXPECT_EQ(RegQueryValueExA(readOnly, "v", nullptr, nullptr, nullptr, &size), kOk);
    for (HKEY h : {full, readOnly, writeOnly, none})
        RegCloseKey(h);
}

TEST_F(RegApi, ReadOnlyMachineHiveRefusesWritesAsForAUserWithoutAdministratorRights) {
    HKEY mixer = RegApiCreate(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer");
    ASSERT_EQ(RegApiSetDword(mixer, "Timecode", 1), kOk);
    // From here on, new requests to write to the machine hive are refused. The key and its value
    // had to be made before this.
    plat::SetMachineHiveReadOnly(true);

    // A handle granted before keeps its rights, as on Windows.
    EXPECT_EQ(RegApiSetDword(mixer, "Timecode", 0), kOk);
    // The 0 just written through the old handle is the value the cases below must read.
    RegCloseKey(mixer);

    HKEY key = nullptr;
    DWORD disposition = 0;
    const char* existing = "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer";
    // One attempt to create or open a key: create picks the call, sam the rights asked for.
    struct Case {
        HKEY root;
        const char* path;
        bool create;
        REGSAM sam;
        LONG result;
    };
    // Creating a missing key is refused even with KEY_READ, since it changes the parent, while
    // creating an existing one with KEY_READ merely opens it. A request naming any write right
    // fails as a whole and is not trimmed to reading; MAXIMUM_ALLOWED leaves the choice to the
    // registry and succeeds. The current user's hive stays writable.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, "Software\\New", true, KEY_READ, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, existing, true, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, existing, false, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, existing, false, KEY_WRITE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, existing, false, KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, existing, false, KEY_CREATE_SUB_KEY, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, existing, false, GENERIC_WRITE, ERROR_ACCESS_DENIED},
        {HKEY_CLASSES_ROOT, ".new", true, KEY_READ, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, existing, true, KEY_READ, kOk},
        {HKEY_LOCAL_MACHINE, existing, false, KEY_READ, kOk},
        {HKEY_LOCAL_MACHINE, existing, false, MAXIMUM_ALLOWED, kOk},
        {HKEY_LOCAL_MACHINE, "Software\\Missing", false, KEY_READ, ERROR_FILE_NOT_FOUND},
        {HKEY_CURRENT_USER, "Software\\Mine", true, KEY_ALL_ACCESS, kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.create ? " created" : " opened") + " with " +
                     std::to_string(c.sam));
        // Cleared for every case so that the check below cannot be misled by the previous handle.
        key = nullptr;
        LONG rc = c.create ? RegCreateKeyExA(c.root, c.path, 0, nullptr, 0, c.sam, nullptr, &key,
                                             &disposition)
                           : RegOpenKeyExA(c.root, c.path, 0, c.sam, &key);
        EXPECT_EQ(rc, c.result);
        // A handle must come back exactly when the call succeeds.
        EXPECT_EQ(key != nullptr, rc == kOk);
        if (key) {
            // Starts as 7, so the 0 read afterwards must come from the registry.
            DWORD v = 7, size = 4;
            // The machine cases that succeed all name the existing mixer key, so Timecode is there
            // to read. The current user's new key has no such value and may be written, so it is
            // left out.
            if (c.root == HKEY_LOCAL_MACHINE) {
                EXPECT_EQ(RegQueryValueExA(key, "Timecode", nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&v), &size),
                          kOk);
                EXPECT_EQ(v, 0u);
                EXPECT_EQ(RegApiSetDword(key, "Timecode", 1), ERROR_ACCESS_DENIED);
            }
            RegCloseKey(key);
        }
    }
    // The predefined key itself, its classes root and RegOpenKey's maximum rights read only.
    EXPECT_EQ(RegApiSetDword(HKEY_LOCAL_MACHINE, "x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegApiSetDword(HKEY_CLASSES_ROOT, "x", 1), ERROR_ACCESS_DENIED);
    // RegOpenKey takes no rights argument; the open succeeds, and the write that follows is what
    // fails.
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, existing, &key), kOk);
    EXPECT_EQ(RegApiSetDword(key, "Timecode", 1), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Other", &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, existing), ERROR_ACCESS_DENIED);

    plat::SetMachineHiveReadOnly(false);
    // The same write that was refused above now succeeds, so the switch acts on the predefined key
    // at once, in both directions.
    EXPECT_EQ(RegApiSetDword(HKEY_LOCAL_MACHINE, "x", 1), kOk);
}

TEST_F(RegApi, DeletingKeysAndValues) {
    // Makes both levels in one call; the handle belongs to the child and is closed before the
    // variable is used for the parent.
    HKEY parent = RegApiCreate(HKEY_CURRENT_USER, "Software\\D\\Child");
    RegCloseKey(parent);
    parent = RegApiCreate(HKEY_CURRENT_USER, "Software\\D");
    HKEY child = nullptr;
    // Keeps a handle to the child open across its deletion below.
    ASSERT_EQ(RegOpenKeyExA(parent, "child", 0, KEY_ALL_ACCESS, &child), kOk);
    ASSERT_EQ(RegApiSetDword(child, "v", 1), kOk);

    EXPECT_EQ(RegDeleteValueA(child, "V"), kOk);
    // The first deletion matched "v" in spite of the case, so the second finds nothing.
    EXPECT_EQ(RegDeleteValueA(child, "V"), ERROR_FILE_NOT_FOUND);
    // A key with sub-keys cannot be deleted, as on NT; nor a hive's own key.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D"), ERROR_ACCESS_DENIED);
    // An empty path means the handle's own key, here the root of the hive, which must stay. A null
    // path, two lines on, is a wrong parameter instead.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D\\Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);

    // An open handle does not prevent the deletion; the key goes at once and the handle outlives
    // it.
    ASSERT_EQ(RegDeleteKeyA(parent, "CHILD"), kOk);
    // The open handle of the deleted key fails every use but closing.
    DWORD size = 0;
    HKEY out = nullptr;
    char name[16];
    // ERROR_KEY_DELETED, unlike ERROR_INVALID_HANDLE, says that the handle is still a real one,
    // which is why it can and must still be closed.
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegApiSetDword(child, "v", 2), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyA(child, 0, name, sizeof name), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyExA(child, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), kOk);
    // The parent no longer lists the child.
    EXPECT_EQ(RegEnumKeyA(parent, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);

    // An empty sub-key deletes the handle's own key.
    ASSERT_EQ(RegDeleteKeyA(parent, ""), kOk);
    // The key is gone by its path as well, while the parent handle that deleted it still waits to
    // be closed.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\D", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
    RegCloseKey(parent);
}

TEST_F(RegApi, EnumerationFollowsCreationOrderWithItsBufferRules) {
    HKEY key = RegApiCreate(HKEY_CURRENT_USER, "Software\\E");
    // Deliberately not in alphabetical order, so a sorted enumeration would fail the test.
    const char* keys[] = {"zeta", "Alpha", "mid"};
    for (const char* k : keys) {
        // One key gets a class, which the checks of class names and of the longest class rely on.
        HKEY sub = RegApiCreate(key, k, KEY_ALL_ACCESS, k[0] == 'A' ? "A class" : nullptr);
        RegCloseKey(sub);
    }
    ASSERT_EQ(RegApiSetDword(key, "second", 2), kOk);
    ASSERT_EQ(SetSz(key, "first", "one"), kOk);
    ASSERT_EQ(RegApiSetDword(key, "second", 3), kOk);  // a replaced value keeps its place

    char name[256];
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_EQ(RegEnumKeyA(key, i, name, sizeof name), kOk);
        EXPECT_STREQ(name, keys[i]);
    }
    // An index equal to the number of keys ends the enumeration; callers count up until they see
    // this.
    EXPECT_EQ(RegEnumKeyA(key, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyA(key, 0, name, 4), ERROR_MORE_DATA);  // "zeta" needs 5 with its end

    DWORD len = sizeof name;
    char cls[8];
    // The buffer of 8 just holds "A class", 7 characters and the terminator. The second call
    // claims 7 and is refused.
    DWORD clsLen = sizeof cls;
    FILETIME when{};
    ASSERT_EQ(RegEnumKeyExA(key, 1, name, &len, nullptr, cls, &clsLen, &when), kOk);
    EXPECT_EQ(len, 5u);
    EXPECT_STREQ(cls, "A class");
    EXPECT_EQ(clsLen, 7u);
    // The structure starts as zero, so a nonzero high part shows that a time was filled in.
    EXPECT_NE(when.dwHighDateTime, 0u);
    // The call before replaced both lengths with the lengths it found, so they are set again
    // before the next use.
    len = sizeof name;
    clsLen = 7;
    EXPECT_EQ(RegEnumKeyExA(key, 1, name, &len, nullptr, cls, &clsLen, nullptr), ERROR_MORE_DATA);

    // "second" was created first and written again later; it still comes first.
    const char* values[] = {"second", "first"};
    for (DWORD i = 0; i < 2; ++i) {
        // Reset on every pass, since the call overwrites it with the name's length and the next
        // name might not fit.
        len = sizeof name;
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegEnumValueA(key, i, name, &len, nullptr, &type, nullptr, &size), kOk);
        EXPECT_STREQ(name, values[i]);
        EXPECT_EQ(len, std::strlen(values[i]));
        EXPECT_EQ(type, static_cast<DWORD>(i == 0 ? REG_DWORD : REG_SZ));
        // Both are 4 for different reasons: a DWORD has 4 bytes, and "one" has 3 characters and a
        // terminator.
        EXPECT_EQ(size, i == 0 ? 4u : 4u);
    }
    len = 6;  // "second" needs 7
    EXPECT_EQ(RegEnumValueA(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    len = sizeof name;
    // The name has ample room here, so the refusal comes from the data alone, and size tells the 4
    // bytes needed.
    BYTE data[2];
    DWORD size = sizeof data, type = 0;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &len, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    len = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 2, name, &len, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    // The maxima are for sizing buffers. Names and classes are counted without the terminator: 5
    // for "Alpha", 7 for "A class", 6 for "second". Data is counted as stored, so the text "one"
    // gives 4.
    DWORD subKeys = 0, maxSub = 0, maxClass = 0, count = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, &maxClass, &count,
                               &maxName, &maxData, nullptr, nullptr),
              kOk);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSub, 5u);
    EXPECT_EQ(maxClass, 7u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 4u);
    RegCloseKey(key);
}

// A volatile key does not outlast the session, so a lasting child beneath it would lose its
// parent.
TEST_F(RegApi, VolatileKeysHoldOnlyVolatileChildren) {
    HKEY key = nullptr, sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Session", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              kOk);
    // The refusal depends on the parent's kind and not on rights, since the handle has full
    // access; the same request with the volatile option succeeds next.
    EXPECT_EQ(RegCreateKeyExA(key, "Kept", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &sub, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    ASSERT_EQ(RegCreateKeyExA(key, "Also", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &sub, nullptr),
              kOk);
    RegCloseKey(sub);
    RegCloseKey(key);
}

}  // namespace
