// The resource libraries as the programs load them from the program folder of a fresh root, and
// the resource scripts of the hardware library and the codec (compiled into test modules until
// those modules are built).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "windows.h"

using kavlo::test::TempRoot;

namespace {

// Loads resource modules by bare file name and compares their strings, version blocks and raw
// resource bytes with expected values. String texts come from a loaded module, while version texts
// are read by full path and need no module handle. Format texts are reduced to their conversion
// letters, so a test can state which arguments a text takes without fixing its wording. Bitmaps
// and the dialog are read at fixed offsets of the Windows structures, and those pointers are used
// only before FreeLibrary.
std::string ResLibrariesText(HMODULE module, UINT id) {
    char buf[512];
    LoadStringA(module, id, buf, sizeof buf);
    return buf;
}

// On failure it returns a marker in angle brackets that names the step, so a failed comparison
// shows whether the block, the translation or the single string was absent.
std::string VersionText(const std::string& file, const char* name) {
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), nullptr);
    if (!size)
        return "<no block>";
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(file.c_str(), 0, size, block.data()))
        return "<no block>";
    LPVOID p = nullptr;
    UINT len = 0;
    WORD* translation = nullptr;
    // Version strings are filed under a language and code page, so that pair has to be read first.
    // Only the first pair is used; it takes two WORDs, hence at least 4 bytes.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<LPVOID*>(&translation), &len) ||
        len < 4)
        return "<no translation>";
    char path[128];
    // With the words 0x0409 and 0x04b0, for example, the path for ProductName becomes
    // \StringFileInfo\040904b0\ProductName.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                  translation[1], name);
    // The pointer leads into block; the text is copied into the returned string before block is
    // destroyed.
    return VerQueryValueA(block.data(), path, &p, &len) ? static_cast<const char*>(p) : "<none>";
}

// The printf conversions of a format text, e.g. "sd" for "%s ... %d".
std::string Conversions(const std::string& format) {
    std::string out;
    // Stopping one short of the end means a lone % as the last character counts for nothing, and
    // the bound holds for an empty text too.
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        size_t j = i + 1;
        // Skips flags, width, precision and the l modifier, so "%-5.2ld" yields just "d".
        while (j < format.size() && std::strchr("-+ #0123456789.l", format[j]))
            ++j;
        if (j < format.size() && format[j] != '%')
            out += format[j];
        // Continues after the character that ended the conversion, which matters for "%%". In
        // "100%% of %s" the result is "s"; starting again at the second % would skip the space and
        // add a false "o".
        i = j;
    }
    return out;
}

class ResLibraries : public ::testing::Test {
protected:
    TempRoot root_;
};

TEST_F(ResLibraries, AllLoadFromTheProgramFolderWithVersionBlocks) {
    for (const char* name : {"K400ResCom.dll", "K400ResUs.dll", "K400Res800.dll", "K400Res1024.dll",
                             "V400ResUs.dll"}) {
        HMODULE m = LoadLibraryA(name);
        ASSERT_NE(m, nullptr) << name;
        // The load above gives only the file name, so it also tests that the search reaches the
        // program folder; the version calls get the whole path.
        std::string file = std::string("C:\\PROGRAM FILES\\KAVLO 400\\") + name;
        EXPECT_EQ(VersionText(file, "ProductName"), "Kavlo 400") << name;
        EXPECT_EQ(VersionText(file, "ProductVersion"), "4.00") << name;
        EXPECT_EQ(VersionText(file, "FileVersion"), "4.00") << name;
        // InternalName carries no extension, e.g. "K400ResCom", and must match the file name in
        // case as well.
        EXPECT_EQ(VersionText(file, "InternalName") + ".dll", name);
        FreeLibrary(m);
    }
    // The language dialog stores "US"; the file is found whatever the case.
    HMODULE us = LoadLibraryA("K400ResUS.dll");
    EXPECT_NE(us, nullptr);
    FreeLibrary(us);
}

TEST_F(ResLibraries, EditorStartUpAndFrameworkTexts) {
    HMODULE m = LoadLibraryA("K400ResUs.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ResLibrariesText(m, 57344), "Kavlo 400");
    EXPECT_EQ(ResLibrariesText(m, 61443), "Untitled");
    EXPECT_EQ(ResLibrariesText(m, 61442), "All Files (*.*)");
    EXPECT_NE(ResLibrariesText(m, 61699).find("%1"), std::string::npos);  // the document name goes there
    for (UINT id : {50201u, 50663u, 50684u, 50742u, 50743u, 50857u, 50858u, 50866u, 61440u}) {
        std::string t = ResLibrariesText(m, id);
        EXPECT_FALSE(t.empty()) << id;
        EXPECT_EQ(Conversions(t), "") << id;  // shown as they are
    }
    // The movie document's template strings: seven fields, the filter extension in the fifth.
    std::string doc = ResLibrariesText(m, 104);
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        // The last field has no line feed after it: nl is then npos, and substr takes the rest of
        // the text. Empty fields count, so seven fields mean exactly six line feeds.
        size_t nl = doc.find('\n', at);
        fields.push_back(doc.substr(at, nl - at));
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    // Has to stop the test on a mismatch, since the next line indexes the fifth field.
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[4], ".zdr");
    FreeLibrary(m);
}

TEST_F(ResLibraries, CommonLibraryHoldsThePaletteIconAndCursor) {
    HMODULE m = LoadLibraryA("K400ResCom.dll");
    ASSERT_NE(m, nullptr);
    HRSRC res = FindResourceA(m, "PALETTE", RT_BITMAP);
    ASSERT_NE(res, nullptr);
    auto bmp = static_cast<const uint8_t*>(LockResource(LoadResource(m, res)));
    // A bitmap resource has no file header and begins with the 40-byte BITMAPINFOHEADER; 256
    // colours of 4 bytes add 1024. The reads below stay within this size.
    ASSERT_GE(SizeofResource(m, res), 40u + 1024u);
    uint16_t bits;
    uint32_t used;
    // Offset 14 holds the bits per pixel and offset 32 the number of colours used. Copying avoids
    // relying on the alignment of the byte pointer.
    std::memcpy(&bits, bmp + 14, 2);
    std::memcpy(&used, bmp + 32, 4);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(used, 256u);
    std::set<uint32_t> colors;
    // Entries are stored as blue, green, red and a spare byte, so FF 73 C2 00 becomes 0xC273FF,
    // the form used in the list below.
    for (int i = 0; i < 256; ++i)
        colors.insert(static_cast<uint32_t>(bmp[40 + 4 * i + 2] << 16 | bmp[40 + 4 * i + 1] << 8 |
                                            bmp[40 + 4 * i]));
    // The set merges equal colours, so a size of 256 proves that no entry is repeated.
    EXPECT_EQ(colors.size(), 256u);
    // Some nominal skin colours must be in the palette exactly.
    for (uint32_t rgb : {0xC273FFu, 0x8EBABAu, 0xFFBC03u, 0x367BD6u, 0xB0B0A3u, 0x9FF9C4u})
        EXPECT_TRUE(colors.count(rgb)) << std::hex << rgb;

    EXPECT_NE(FindResourceA(m, MAKEINTRESOURCE(104), RT_GROUP_ICON), nullptr);
    EXPECT_NE(FindResourceA(m, MAKEINTRESOURCE(159), RT_GROUP_CURSOR), nullptr);
    FreeLibrary(m);
}

TEST_F(ResLibraries, TitleDesignerTexts) {
    HMODULE m = LoadLibraryA("V400ResUs.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ResLibrariesText(m, 2443), "Velmora Systems");
    EXPECT_EQ(ResLibrariesText(m, 2447), "Software\\Velmora Systems\\Kavlo 400\\Install");
    EXPECT_FALSE(ResLibrariesText(m, 2446).empty());
    EXPECT_FALSE(ResLibrariesText(m, 2448).empty());
    EXPECT_FALSE(ResLibrariesText(m, 2095).empty());
    // The text must take exactly one string argument; a further conversion would call for an
    // argument that a single string does not supply.
    EXPECT_EQ(Conversions(ResLibrariesText(m, 2094)), "s");
    EXPECT_EQ(Conversions(ResLibrariesText(m, 2191)), "s");
    EXPECT_EQ(Conversions(ResLibrariesText(m, 4324)), "");
    EXPECT_NE(FindResourceA(m, MAKEINTRESOURCE(128), RT_GROUP_ICON), nullptr);
    FreeLibrary(m);
}

TEST_F(ResLibraries, HardwareLibraryImagesAndErrorTexts) {
    HMODULE m = LoadLibraryA("ResKestorTest.dll");
    ASSERT_NE(m, nullptr);
    for (int id = 5000; id <= 5006; ++id) {
        // The type is a name of the library's own, passed as a string, while the id is a number
        // wrapped by MAKEINTRESOURCE.
        HRSRC res = FindResourceA(m, MAKEINTRESOURCE(id), "rbf");
        ASSERT_NE(res, nullptr) << id;
        EXPECT_EQ(SizeofResource(m, res), 14751u);
        auto bytes = static_cast<const char*>(LockResource(LoadResource(m, res)));
        // The id is part of the expected beginning, so two images stored under each other's
        // numbers are noticed even though all have the same size.
        std::string head = "KAVLO 400 PLACEHOLDER RBF " + std::to_string(id);
        EXPECT_EQ(std::string(bytes, head.size()), head);
    }
    const std::pair<UINT, const char*> texts[] = {{5100, "No error"},
                                                  {5101, "No hardware"},
                                                  {5102, "Internal error"},
                                                  {5103, "No RBF file"},
                                                  {5104, "Effect too long"},
                                                  {5105, "Invalid bitmap"},
                                                  {5106, ""},
                                                  {5107, "Printer port error"},
                                                  {5108, "Command cancelled by user"},
                                                  {5109, "Frame grab timeout"},
                                                  {5110, "Frame grab protocol error"},
                                                  {5111, "Printer port in use"},
                                                  {5112, "No printer port"}};
    for (auto [id, text] : texts)
        EXPECT_EQ(ResLibrariesText(m, id), text) << id;
    FreeLibrary(m);
}

TEST_F(ResLibraries, CodecAboutBoxAndLogo) {
    HMODULE m = LoadLibraryA("ResZandCodeTest.dll");
    ASSERT_NE(m, nullptr);
    HRSRC dlg = FindResourceA(m, MAKEINTRESOURCE(101), RT_DIALOG);
    ASSERT_NE(dlg, nullptr);
    auto t = static_cast<const uint8_t*>(LockResource(LoadResource(m, dlg)));
    uint32_t style;
    uint16_t count, cx, cy;
    // Offsets of a plain DLGTEMPLATE: style at 0, item count at 8, width at 14 and height at 16,
    // the last two in dialog units. An extended template begins with a version and a signature
    // instead and would fail the style check.
    std::memcpy(&style, t, 4);
    std::memcpy(&count, t + 8, 2);
    std::memcpy(&cx, t + 14, 2);
    std::memcpy(&cy, t + 16, 2);
    EXPECT_EQ(style,
              0x80C80000u | 0x80u | 0x40u);  // popup, caption, system menu, modal frame, font
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cx, 97);
    EXPECT_EQ(cy, 45);
    // The fixed part ends at 18, and menu and class take one zero word each when absent, which
    // puts the caption at 22. It is read up to its terminating zero.
    std::u16string caption(
        reinterpret_cast<const char16_t*>(t + 22));  // after empty menu and class
    EXPECT_EQ(caption, u"Bravix");

    HRSRC logo = FindResourceA(m, MAKEINTRESOURCE(105), RT_BITMAP);
    ASSERT_NE(logo, nullptr);
    auto b = static_cast<const uint8_t*>(LockResource(LoadResource(m, logo)));
    int32_t w, h;
    uint16_t bits;
    // Width and height are signed in the header. A positive height means the rows are stored
    // bottom-up; the same picture stored top-down would give -125 and fail.
    std::memcpy(&w, b + 4, 4);
    std::memcpy(&h, b + 8, 4);
    std::memcpy(&bits, b + 14, 2);
    EXPECT_EQ(w, 353);
    EXPECT_EQ(h, 125);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(VersionText("C:\\PROGRAM FILES\\KAVLO 400\\ResZandCodeTest.dll", "FileDescription"),
              "Kavlo 400 video codec");
    FreeLibrary(m);
}

}  // namespace
