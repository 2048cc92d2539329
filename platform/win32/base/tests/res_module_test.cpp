// Resources of a module compiled from a test script (tools/rc/tests/data/restest.rc), read back
// through the platform's functions: lookups by id, name and type, the data byte for byte, string
// tables with truncation, languages and version blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/CodePage.h"
#include "windows.h"

using kavlo::test::TempRoot;

namespace {

// The version functions take a file path and not a module handle, so the tests of version blocks
// name the file in full here, while SetUp finds the same file by its bare name.
constexpr const char* kModule = "C:\\PROGRAM FILES\\KAVLO 400\\ResTest.dll";

// Members are built before SetUp and destroyed after TearDown, so the temporary root exists for as
// long as the module is loaded from it.
class ResModule : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, which is why it checks
    // the handle before freeing it.
    void SetUp() override {
        module_ = LoadLibraryA("ResTest.dll");
        ASSERT_NE(module_, nullptr) << "the test module is not in the program folder";
    }
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
        // The code page outlives a single test. Putting 1252 back keeps the byte values expected
        // by the other tests independent of the order they run in.
        plat::SetAnsiCodePage(1252);
    }
    // Copies the bytes out through the usual chain of find, load, lock and size. A missing
    // resource and one without data both give an empty vector, so tests that care about the reason
    // call FindResourceA themselves.
    std::vector<uint8_t> Data(LPCSTR name, LPCSTR type) {
        HRSRC res = FindResourceA(module_, name, type);
        if (!res)
            return {};
        auto p = static_cast<const uint8_t*>(LockResource(LoadResource(module_, res)));
        return p ? std::vector<uint8_t>(p, p + SizeofResource(module_, res))
                 : std::vector<uint8_t>{};
    }
    // The buffer is filled with 'x' and is one byte longer than the size passed on. A terminator
    // in the wrong place then shows as a difference between the returned count and strlen.
    std::string String(UINT id, int size = 256) {
        std::vector<char> buf(static_cast<size_t>(size) + 1, 'x');
        int n = LoadStringA(module_, id, buf.data(), size);
        EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf.data()));
        return buf.data();
    }

    TempRoot root_;
    HMODULE module_ = nullptr;
};

// Because 7 and 256 share no factor, the first 256 bytes take every value once (3, 10, 17 and so
// on; i = 36 gives 255 and i = 37 wraps to 6). Zeros and high bytes would expose any handling of
// the data as text.
std::vector<uint8_t> RbfBytes() {
    std::vector<uint8_t> v;
    for (int i = 0; i < 300; ++i)
        v.push_back(static_cast<uint8_t>((i * 7 + 3) % 256));
    return v;
}

TEST_F(ResModule, TypeNamesFoldCaseAndIdsMayBeWrittenAsHashNumbers) {
    const std::vector<uint8_t> rbf = RbfBytes();
    for (const char* type : {"RBF", "rbf", "Rbf"}) {
        EXPECT_EQ(Data(MAKEINTRESOURCE(5000), type), rbf) << type;
        EXPECT_EQ(Data("#5000", type), rbf) << type;
    }
    EXPECT_EQ(Data(MAKEINTRESOURCE(5001), "rbf"), rbf);  // written in lower case in the script
    EXPECT_EQ(Data("shape", "emf"),
              (std::vector<uint8_t>{1, 0, 2, 0, 0, 0, 0x11, 0, 'a', 'b', 'c', 0, 0x3A, 0x26}));
    EXPECT_EQ(Data(MAKEINTRESOURCE(7), RT_RCDATA), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ResModule, BitmapIsTheFileWithoutItsFileHeader) {
    std::vector<uint8_t> bmp = Data(MAKEINTRESOURCE(300), RT_BITMAP);
    // A 40-byte info header is followed by two rows of 8 bytes: two pixels of 3 bytes make 6,
    // padded to 8. The check is fatal because the reads below index into these 56 bytes.
    ASSERT_EQ(bmp.size(), 40u + 16u);
    int32_t width, height;
    uint16_t bits;
    // Offsets 4, 8 and 14 are the width, height and bit count of a BITMAPINFOHEADER. They are
    // copied out because a byte vector's contents need not be read through a wider pointer.
    std::memcpy(&width, &bmp[4], 4);
    std::memcpy(&height, &bmp[8], 4);
    std::memcpy(&bits, &bmp[14], 2);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(bits, 24);
    // Bottom row first, blue-green-red, rows padded to four bytes.
    const uint8_t pixels[] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    // The stored rows are blue, white and then red, green, so the picture shows red and green on
    // top.
    EXPECT_EQ(std::memcmp(&bmp[40], pixels, sizeof pixels), 0);
    EXPECT_EQ(Data("LOGO", RT_BITMAP), bmp);
    EXPECT_EQ(Data("Logo", RT_BITMAP), bmp);
}

TEST_F(ResModule, MissingResourcesSayWhatIsMissing) {
    struct Case {
        HMODULE module;
        LPCSTR name, type;
        DWORD error;
    };
    HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
    // The error tells how far the search got: no resource data in the module, no such type, or the
    // type without that name.
    const Case cases[] = {
        {module_, MAKEINTRESOURCE(5000), "NOSUCHTYPE", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {module_, MAKEINTRESOURCE(5999), "RBF", ERROR_RESOURCE_NAME_NOT_FOUND},
        {module_, "#5000x", "RBF", ERROR_RESOURCE_NAME_NOT_FOUND},  // not a number: a name
        {nullptr, MAKEINTRESOURCE(1), RT_RCDATA, ERROR_RESOURCE_DATA_NOT_FOUND},  // this program
        {kernel, MAKEINTRESOURCE(1), RT_RCDATA, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Clearing the error first keeps a code left by the previous case from passing for this
        // one.
        SetLastError(0);
        EXPECT_EQ(FindResourceA(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(LoadResource(module_, nullptr), nullptr);
    // The address of root_ is a real address but no resource of the module, and must give size
    // zero.
    EXPECT_EQ(SizeofResource(module_, reinterpret_cast<HRSRC>(&root_)), 0u);
}

TEST_F(ResModule, LanguagesChooseBetweenResourcesOfOneName) {
    // Returns the template's first word, which is its version: 0 for MENU and 1 for MENUEX. A word
    // lies between 0 and 65535, so -1 can only mean not found. FindResourceExA takes the type
    // before the name, the reverse of FindResourceA.
    auto firstWord = [&](WORD language) -> int {
        HRSRC res = FindResourceExA(module_, RT_MENU, MAKEINTRESOURCE(500), language);
        if (!res)
            return -1;
        WORD w;
        std::memcpy(&w, LockResource(LoadResource(module_, res)), 2);
        return w;
    };
    EXPECT_EQ(firstWord(0x0409), 0);  // the MENU template
    EXPECT_EQ(firstWord(0x0407), 1);  // the MENUEX template
    EXPECT_EQ(firstWord(0), 0);       // English when none is named
    SetLastError(0);
    // Asking for a language by number does not fall back to the others, unlike the string lookup
    // of id 200 below.
    EXPECT_EQ(firstWord(0x040C), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));

    EXPECT_EQ(String(100), "Hello, world");
    EXPECT_EQ(String(200), "Nur deutsch");  // only in German: still found
}

TEST_F(ResModule, LoadStringCopiesConvertsAndCuts) {
    EXPECT_EQ(String(101), "Say \"yes\" \\ tab\there\nnext %s");
    // String tables are stored in blocks of sixteen ids. Id 111 is 6 * 16 + 15, the last slot of
    // the block holding 96 to 111, and 0xFFFF is the last slot of the last possible block.
    EXPECT_EQ(String(111), "Last of its block");
    EXPECT_EQ(String(0xFFFF), "Far away");
    EXPECT_EQ(String(102), "Caf\xe9 \x80 5");
    // The size counts the terminator, so 6 leaves room for five characters and 1 for none.
    EXPECT_EQ(String(100, 6), "Hello");
    EXPECT_EQ(String(100, 1), "");
    EXPECT_EQ(String(103), "");   // an empty string
    EXPECT_EQ(String(104), "");   // no string in an existing block
    EXPECT_EQ(String(4000), "");  // no block
    char untouched = 'x';
    // With size zero the ANSI form writes nothing, whereas the wide form stores a pointer.
    EXPECT_EQ(LoadStringA(module_, 100, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');

    plat::SetAnsiCodePage(1255);  // no e acute there: the conversion's best fit
    EXPECT_EQ(String(102), "Cafe \x80 5");
}

TEST_F(ResModule, LoadStringWideAndItsPointerForm) {
    WCHAR buf[32];
    // Sizes and results count characters, not bytes: the text has eight, and a buffer of four
    // holds three and the terminator.
    EXPECT_EQ(LoadStringW(module_, 102, buf, 32), 8);
    EXPECT_EQ(std::u16string(buf), u"Caf\u00e9 \u20ac 5");
    EXPECT_EQ(LoadStringW(module_, 100, buf, 4), 3);
    EXPECT_EQ(std::u16string(buf), u"Hel");

    // A zero size answers a pointer to the text in the module, not terminated, and its length.
    const WCHAR* text = nullptr;
    EXPECT_EQ(LoadStringW(module_, 111, reinterpret_cast<LPWSTR>(&text), 0), 17);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 17), u"Last of its block");
}

TEST_F(ResModule, TemplatesAndTablesAreFoundByTheirTypes) {
    // A number is unique only within its type, so 1 can name an icon, a cursor and the version
    // block at once. Groups and their images are separate resources.
    const std::pair<int, LPCSTR> kinds[] = {
        {400, RT_DIALOG},     {401, RT_DIALOG},  {600, RT_ACCELERATOR},
        {700, RT_GROUP_ICON}, {1, RT_ICON},      {701, RT_GROUP_CURSOR},
        {1, RT_CURSOR},       {800, RT_TOOLBAR}, {1, RT_VERSION}};
    for (auto [name, type] : kinds)
        EXPECT_FALSE(Data(MAKEINTRESOURCE(name), type).empty()) << name;
    std::vector<uint8_t> ex = Data(MAKEINTRESOURCE(401), RT_DIALOG);
    ASSERT_GE(ex.size(), 4u);
    EXPECT_EQ(ex[2], 0xFF);  // the extended template's signature
    EXPECT_EQ(ex[3], 0xFF);
}

// Version blocks ----------------------------------------------------------------------------

struct VersionBuffer {
    std::vector<uint8_t> data;
    // The handle starts at 1 to prove that the call sets it to zero, and the 0xCC fill keeps
    // untouched bytes from looking like terminators.
    bool Load(const char* file) {
        DWORD handle = 1;
        DWORD size = GetFileVersionInfoSizeA(file, &handle);
        EXPECT_EQ(handle, 0u);
        if (!size)
            return false;
        data.assign(size, 0xCC);
        return GetFileVersionInfoA(file, 0, size, data.data());
    }
    std::string Text(const char* path) {
        LPVOID p = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(data.data(), path, &p, &len))
            return "<none>";
        return static_cast<const char*>(p);
    }
};

TEST_F(ResModule, VersionBlockOfTheModuleFile) {
    VersionBuffer v;
    ASSERT_TRUE(v.Load(kModule));
    LPVOID p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(v.data.data(), "\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, p, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00040000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00010017u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00040000u);
    EXPECT_EQ(fixed.dwFileType, 2u);

    ASSERT_TRUE(VerQueryValueA(v.data.data(), "\\VarFileInfo\\Translation", &p, &len));
    ASSERT_EQ(len, 4u);
    WORD translation[2];
    std::memcpy(translation, p, 4);
    EXPECT_EQ(translation[0], 0x0409);
    // Code page 1200 is 0x04B0, so this pair spells the table key 040904b0 used in the paths
    // below.
    EXPECT_EQ(translation[1], 1200);

    EXPECT_EQ(v.Text("\\StringFileInfo\\040904b0\\ProductName"), "Resource Test \xa9");
    EXPECT_EQ(v.Text("\\StringFileInfo\\040904B0\\productname"), "Resource Test \xa9");
    EXPECT_EQ(v.Text("\\StringFileInfo\\040904b0\\CompanyName"), "Velmora Systems");
    ASSERT_TRUE(VerQueryValueA(v.data.data(), "\\StringFileInfo\\040904b0\\FileVersion", &p, &len));
    EXPECT_STREQ(static_cast<const char*>(p), "4.0.1.23");
    // Eight characters and the terminator.
    EXPECT_EQ(len, 9u);
    // Asking twice gives the same text (the ANSI copy does not disturb the block).
    EXPECT_EQ(v.Text("\\StringFileInfo\\040904b0\\ProductName"), "Resource Test \xa9");
    EXPECT_EQ(v.Text("\\StringFileInfo\\040904b0\\Comments"), "");
    EXPECT_EQ(v.Text("\\StringFileInfo\\040904b0\\Trademarks"), "<none>");
    EXPECT_EQ(v.Text("\\StringFileInfo\\041104b0\\ProductName"), "<none>");
}

TEST_F(ResModule, VersionFilesByOtherSpellingsAndFailures) {
    VersionBuffer v;
    EXPECT_TRUE(v.Load("c:\\program files\\kavlo 400\\restest.DLL"));
    EXPECT_TRUE(v.Load("ResTest.dll"));  // beside the program
    EXPECT_EQ(v.Text("\\StringFileInfo\\040904b0\\ProductVersion"), "4.0");

    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\nowhere\\none.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // call. Its three bytes stop one short of the KRES mark that opens a bare resource table.
    std::ofstream(root_.Linux("drive_c/readme.txt")) << "KRE";
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\readme.txt", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST_F(ResModule, ShortVersionBufferKeepsNumbersButNotTexts) {
    DWORD size = GetFileVersionInfoSizeA(kModule, nullptr);
    ASSERT_GT(size, 100u);
    // A short buffer is filled as far as it goes and the call still succeeds. The fixed numbers
    // near the start survive, while the text lookup must fail; eight bytes are too few even for
    // that.
    std::vector<uint8_t> half(size / 2 + 8, 0);
    ASSERT_TRUE(GetFileVersionInfoA(kModule, 0, static_cast<DWORD>(half.size()), half.data()));
    LPVOID p = nullptr;
    UINT len = 0;
    EXPECT_TRUE(VerQueryValueA(half.data(), "\\", &p, &len));
    EXPECT_FALSE(VerQueryValueA(half.data(), "\\StringFileInfo\\040904b0\\ProductName", &p, &len));
    std::vector<uint8_t> tiny(8);
    EXPECT_FALSE(GetFileVersionInfoA(kModule, 0, 8, tiny.data()));
}

}  // namespace
