// The resource compiler: scripts in, the platform's binary layouts out (checked against bytes
// written out by hand here), and every mistake reported at its line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Compiler.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian bytes for the expected layouts.
struct B {
    Bytes d;
    B& u8(unsigned v) {
        d.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    B& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    B& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    B& wz(const std::u16string& s) {
        for (char16_t c : s)
            u16(c);
        return u16(0);
    }
    // An id where a name could stand: the marker word 0xFFFF, then the id, so ord(0x80) gives FF
    // FF 80 00.
    B& ord(unsigned id) { return u16(0xFFFF).u16(id); }
    B& align4() {
        while (d.size() % 4)
            u8(0);
        return *this;
    }
};

// A folder of its own for each test, removed with its contents when the test's scope ends, also
// after a failed ASSERT.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kavlo-rc-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Folders in the name are created as needed, so "inc/ids.h" works. Binary mode keeps the bytes
    // as given, and the unnamed stream closes at the end of its statement, before a compile reads
    // the file.
    std::string Write(const std::string& name, const std::string& text) const {
        std::string p = path_ + "/" + name;
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const std::string kData = KAVLO_RC_TEST_DATA;

// The resources of a table, read with a reader of this test's own: "type/name/language" keys,
// ids as "#n".
std::map<std::string, Bytes> ReadTable(const Bytes& t) {
    auto u16 = [&](size_t at) { return static_cast<unsigned>(t.at(at) | (t.at(at + 1) << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // Without the top bit a reference is an id, 6 giving "#6". With it, the low 31 bits are an
    // offset into the name pool, whose own place stands at byte 20 of the header; a 16-bit length
    // precedes the characters.
    auto ref = [&](uint32_t r) {
        if (!(r & 0x80000000u))
            return "#" + std::to_string(r);
        size_t at = u32(20) + (r & 0x7FFFFFFF);
        std::string s;
        for (unsigned i = 0; i < u16(at); ++i)
            s.push_back(static_cast<char>(u16(at + 2 + 2 * i)));
        return s;
    };
    std::map<std::string, Bytes> out;
    for (unsigned i = 0; i < u32(12); ++i) {
        size_t e = u32(16) + 24 * i;
        std::ostringstream key;
        // hex touches only the language, since ref has already made decimal text of the ids: type
        // 6, name 2, language 0x409 gives "#6/#2/409".
        key << ref(u32(e)) << "/" << ref(u32(e + 4)) << "/" << std::hex << u16(e + 8);
        out[key.str()] = Bytes(t.begin() + u32(e + 12), t.begin() + u32(e + 12) + u32(e + 16));
    }
    return out;
}

std::map<std::string, Bytes> CompileText(const std::string& script, const TempDir& dir,
                                         const std::string& name = "test.rc") {
    rc::CompileOptions o;
    // The script lands in dir, so files it names relative to itself must be written there before
    // this call.
    o.scripts = {dir.Write(name, script)};
    o.includeDirs = {KAVLO_RC_INCLUDE};
    return ReadTable(rc::Compile(o).table);
}

// The line and message of the error a script stops with.
std::pair<int, std::string> ErrorOf(const std::string& script) {
    TempDir dir;
    try {
        CompileText(script, dir);
    } catch (const rc::Error& e) {
        return {e.Where().line, e.what()};
    }
    return {0, "no error"};
}

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Id 16 falls in block 16 / 16 + 1 = 2 at slot 0, and 18 at slot 2. Slot 1 and the 13 slots after
// 18 hold just a zero count, which makes 3 + 13 = 16. Strings carry a length and no terminator.
TEST(ResCompilerStrings, BlocksHoldSixteenCountedStringsUnderIdOver16PlusOne) {
    TempDir dir;
    auto r = CompileText("STRINGTABLE\nBEGIN\n 16 \"ab\"\n 18, \"c\"\nEND\n", dir);
    B want;
    want.u16(2).u16('a').u16('b').u16(0).u16(1).u16('c');
    for (int i = 0; i < 13; ++i)
        want.u16(0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r["#6/#2/409"], want.d);
}

TEST(ResCompilerStrings, EscapesAdjacentStringsAndCodePages) {
    TempDir dir;
    std::string script =
        "STRINGTABLE BEGIN\n"
        " 0 \"q\"\"x\\\\\\t\\n\\a\\x41\\101\" \"+\"\n"
        " 1 \"\x80\xe9\"\n"  // Windows-1252 bytes
        "END\n"
        "#pragma code_page(1255)\n"
        "STRINGTABLE BEGIN 2 \"\xe0\" END\n"
        "#pragma code_page(65001)\n"
        "STRINGTABLE BEGIN 3 \"\xc3\xa9\xe2\x82\xac\" 4 L\"\\x263A\" END\n";
    auto r = CompileText(script, dir);
    B want;
    // Ten characters: the doubled quote counts as one, \a is 8 here and not C's 7, \x41 and octal
    // \101 are both A, and the adjacent "+" joins on.
    want.u16(10).u16('q').u16('"').u16('x').u16('\\').u16(9).u16(10).u16(8).u16('A').u16('A').u16(
        '+');
    want.u16(2).u16(0x20AC).u16(0xE9);
    want.u16(1).u16(0x05D0);
    want.u16(2).u16(0xE9).u16(0x20AC);
    want.u16(1).u16(0x263A);
    for (int i = 0; i < 11; ++i)
        want.u16(0);
    EXPECT_EQ(r["#6/#1/409"], want.d);
}

// All three tables use id 5, which doesn't clash because the language is part of the key. German
// is primary 7 with sublanguage 1: (1 << 10) | 7 = 0x407.
TEST(ResCompilerStrings, LanguagesGetTheirOwnBlocks) {
    TempDir dir;
    auto r = CompileText(
        "#include <kavlo_rc.h>\n"
        "STRINGTABLE BEGIN 5 \"en\" END\n"
        "STRINGTABLE LANGUAGE LANG_GERMAN, SUBLANG_GERMAN BEGIN 5 \"de\" END\n"
        "LANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL\n"
        "STRINGTABLE BEGIN 5 \"xx\" END\n",
        dir);
    EXPECT_EQ(r.size(), 3u);
    EXPECT_TRUE(r.count("#6/#1/409") && r.count("#6/#1/407") && r.count("#6/#1/0"));
}

TEST(ResCompilerDialogs, DialogTemplateWithDefaultStylesAndAlignedItems) {
    TempDir dir;
    auto r = CompileText(
        "#include <kavlo_rc.h>\n"
        "10 DIALOG 1, 2, 30, 40\n"
        "STYLE WS_POPUP | WS_CAPTION\n"
        "CAPTION \"Hi\"\n"
        "FONT 8, \"Ab\"\n"
        "BEGIN\n"
        "    PUSHBUTTON \"OK\", 1, 3, 4, 5, 6\n"
        "    LTEXT \"T\", -1, 7, 8, 9, 10, NOT WS_GROUP\n"
        "    CONTROL \"\", 300, \"Button\", BS_AUTOCHECKBOX, 1, 1, 2, 2, WS_EX_CLIENTEDGE\n"
        "    ICON 104, 5, 11, 12\n"
        "END\n",
        dir);
    B w;
    // FONT adds DS_SETFONT, so the style is 0x80000000 | 0x00C00000 | 0x40. The two zero words
    // after the box stand for no menu and the default class.
    w.u32(0x80C00040)
        .u32(0)
        .u16(4)
        .u16(1)
        .u16(2)
        .u16(30)
        .u16(40)
        .u16(0)
        .u16(0)
        .wz(u"Hi")
        .u16(8)
        .wz(u"Ab");
    // Items start on 4-byte boundaries. Child, visible and tab stop come from the statement
    // itself; 0x80 is the button class, and the last word says that no creation data follows.
    w.align4().u32(0x50010000).u32(0).u16(3).u16(4).u16(5).u16(6).u16(1).ord(0x80).wz(u"OK").u16(0);
    // NOT WS_GROUP takes 0x00020000 out of LTEXT's default style, and the id -1 is stored as
    // 0xFFFF.
    w.align4()
        .u32(0x50000000)
        .u32(0)
        .u16(7)
        .u16(8)
        .u16(9)
        .u16(10)
        .u16(0xFFFF)
        .ord(0x82)
        .wz(u"T")
        .u16(0);
    w.align4()
        .u32(0x50000003)
        .u32(0x200)
        .u16(1)
        .u16(1)
        .u16(2)
        .u16(2)
        .u16(300)
        .ord(0x80)
        .wz(u"")
        .u16(0);
    // ICON takes an image id for its text, hence ord(104) in the title's place. The script gives
    // no size, so both words are 0.
    w.align4()
        .u32(0x50000003)
        .u32(0)
        .u16(11)
        .u16(12)
        .u16(0)
        .u16(0)
        .u16(5)
        .ord(0x82)
        .ord(104)
        .u16(0);
    EXPECT_EQ(r["#5/#10/409"], w.d);
}

TEST(ResCompilerDialogs, DialogExTemplate) {
    TempDir dir;
    auto r = CompileText(
        "#include <kavlo_rc.h>\n"
        "11 DIALOGEX 0, 0, 97, 45, 77\n"
        "STYLE WS_POPUP\n"
        "EXSTYLE WS_EX_TOOLWINDOW\n"
        "FONT 16, \"A\", 700, 1, 0\n"
        "MENU 5\n"
        "CLASS \"Cls\"\n"
        "BEGIN\n"
        "    CTEXT \"K\", 9, 1, 2, 3, 4, 0, WS_EX_TRANSPARENT, 99\n"
        "END\n",
        dir);
    B w;
    // The 0xFFFF after the version tells this form from a plain template. Help id and extended
    // style come before the style, here and in the items.
    w.u16(1).u16(0xFFFF).u32(77).u32(0x80).u32(0x80000040).u16(1).u16(0).u16(0).u16(97).u16(45);
    w.ord(5).wz(u"Cls").wz(u"").u16(16).u16(700).u8(1).u8(0).wz(u"A");
    // CTEXT's style is child, visible, group and centred; unlike in a plain template, the control
    // id takes 32 bits.
    w.align4()
        .u32(99)
        .u32(0x20)
        .u32(0x50020001)
        .u16(1)
        .u16(2)
        .u16(3)
        .u16(4)
        .u32(9)
        .ord(0x82)
        .wz(u"K")
        .u16(0);
    EXPECT_EQ(r["#5/#11/409"], w.d);
}

TEST(ResCompilerMenus, MenuTemplateMarksTheLastItemOfEachLevel) {
    TempDir dir;
    auto r = CompileText(
        "12 MENU\n"
        "BEGIN\n"
        "    POPUP \"&F\"\n"
        "    BEGIN\n"
        "        MENUITEM \"O\", 100\n"
        "        MENUITEM SEPARATOR\n"
        "        MENUITEM \"S\", 101, GRAYED, CHECKED\n"
        "    END\n"
        "    MENUITEM \"H\", 9, HELP\n"
        "END\n",
        dir);
    B w;
    w.u16(0).u16(0);
    // A popup (0x10) has no id word, and its items follow at once, up to the one marked 0x80. It
    // lacks that mark itself, as "H" comes after it on the same level.
    w.u16(0x10).wz(u"&F");
    w.u16(0).u16(100).wz(u"O");
    w.u16(0).u16(0).wz(u"");
    // The last item of the popup: 0x80 | 0x08 for checked | 0x01 for grayed.
    w.u16(0x89).u16(101).wz(u"S");
    w.u16(0x4080).u16(9).wz(u"H");
    EXPECT_EQ(r["#4/#12/409"], w.d);
}

TEST(ResCompilerMenus, MenuExTemplate) {
    TempDir dir;
    auto r = CompileText(
        "#include <kavlo_rc.h>\n"
        "13 MENUEX\n"
        "BEGIN\n"
        "    POPUP \"P\", 200, 0, MFS_CHECKED, 5\n"
        "    BEGIN\n"
        "        MENUITEM \"A\", 201\n"
        "        MENUITEM SEPARATOR\n"
        "    END\n"
        "END\n",
        dir);
    B w;
    w.u16(1).u16(4).u32(0);
    // Type, state and id, then flags: 0x01 for a popup, 0x80 for the last of its level. Only the
    // popup has a help id, placed after its text on a 4-byte boundary.
    w.u32(0).u32(8).u32(200).u16(0x81).wz(u"P").align4().u32(5);
    w.u32(0).u32(0).u32(201).u16(0).wz(u"A").align4();
    w.u32(0x800).u32(0).u32(0).u16(0x80).wz(u"").align4();
    EXPECT_EQ(r["#4/#13/409"], w.d);
}

TEST(ResCompilerAccelerators, EntriesWithFlagsKeysAndTheLastMark) {
    TempDir dir;
    auto r = CompileText(
        "#include <kavlo_rc.h>\n"
        "14 ACCELERATORS\n"
        "BEGIN\n"
        "    \"o\", 100, VIRTKEY, CONTROL\n"
        "    VK_DELETE, 101, VIRTKEY, SHIFT, NOINVERT\n"
        "    \"^S\", 102\n"
        "    \"a\", 103, ASCII, ALT\n"
        "END\n",
        dir);
    B w;
    // Flags add up: VIRTKEY 1 + CONTROL 8 = 9. With VIRTKEY the letter stands for a key, so 'o' is
    // stored as 'O', while the ASCII entry keeps its 'a'.
    w.u16(0x09).u16('O').u16(100).u16(0);
    w.u16(0x07).u16(0x2E).u16(101).u16(0);
    // The caret makes a control character: 'S' is 0x53, and 0x53 - 0x40 = 0x13.
    w.u16(0x00).u16(0x13).u16(102).u16(0);
    w.u16(0x90).u16('a').u16(103).u16(0);
    EXPECT_EQ(r["#9/#14/409"], w.d);
}

TEST(ResCompilerVersions, VersionBlockNodesAreLengthPrefixedAndDwordAligned) {
    TempDir dir;
    auto r = CompileText(
        "1 VERSIONINFO\n"
        " FILEVERSION 1,2,3,4\n"
        " PRODUCTVERSION 5,6\n"
        " FILEOS 4\n"
        "BEGIN\n"
        "    BLOCK \"S\"\n"
        "    BEGIN\n"
        "        VALUE \"K\", \"vw\\0\"\n"
        "    END\n"
        "    BLOCK \"V\"\n"
        "    BEGIN\n"
        "        VALUE \"T\", 0x409, 1200\n"
        "    END\n"
        "END\n",
        dir);
    B w;
    // A node's length covers its children. The root's header and key take 6 + 32 = 38 bytes,
    // padded to 40, and the 52 bytes of fixed info end at 92. S adds 30 to reach 122, padded to
    // 124, and V's 28 give 152.
    w.u16(152).u16(52).u16(0).wz(u"VS_VERSION_INFO").align4();
    // Versions pack two parts into each 32-bit value: 1,2,3,4 becomes 0x00010002 and 0x00030004.
    // The parts left out of PRODUCTVERSION 5,6 are 0.
    for (uint32_t v : {0xFEEF04BDu, 0x00010000u, 0x00010002u, 0x00030004u, 0x00050006u, 0u, 0u, 0u,
                       4u, 0u, 0u, 0u, 0u})
        w.u32(v);
    w.u16(30).u16(0).u16(1).wz(u"S").align4();
    // A text value is counted in characters: "vw\0" gives 3, as the written \0 serves as the
    // terminator and no second one is added. Numbers count in bytes, so T's two words give 4.
    w.u16(18).u16(3).u16(1).wz(u"K").align4().wz(u"vw");
    w.align4().u16(28).u16(0).u16(1).wz(u"V").align4();
    w.u16(16).u16(4).u16(0).wz(u"T").align4().u16(0x409).u16(1200);
    // Version data belongs under type 16. For a missing key operator[] makes an empty entry, so
    // size 0 shows that nothing landed under type 10.
    EXPECT_EQ(r["#10/#1/409"].size(), 0u);
    EXPECT_EQ(r["#16/#1/409"], w.d);
}

TEST(ResCompilerFiles, IconsAndCursorsBecomeImagesAndGroups) {
    TempDir dir;
    auto r = CompileText("1 ICON \"" + kData + "/test.ico\"\n2 CURSOR \"" + kData + "/test.cur\"\n",
                         dir);
    Bytes ico = FileBytes(kData + "/test.ico"), cur = FileBytes(kData + "/test.cur");
    // The image starts at byte 22 in a file with one image: a 6-byte header and one 16-byte
    // directory entry.
    Bytes icoImage(ico.begin() + 22, ico.end()), curImage(cur.begin() + 22, cur.end());
    EXPECT_EQ(r["#3/#1/409"], icoImage);
    B group;
    // The group keeps the script's id and ends its entry with the id of the image resource, where
    // the file has an offset.
    group.u16(0).u16(1).u16(1).u8(16).u8(16).u8(16).u8(0).u16(1).u16(4).u32(icoImage.size()).u16(1);
    EXPECT_EQ(r["#14/#1/409"], group.d);

    B cursor;
    // A cursor's hotspot, which the file keeps in its directory entry, moves in front of the image
    // as two words.
    cursor.u16(16).u16(16);
    cursor.d.insert(cursor.d.end(), curImage.begin(), curImage.end());
    EXPECT_EQ(r["#1/#1/409"], cursor.d);
    B cgroup;
    // The size includes the 4 hotspot bytes, and the height is 64 for 32 rows because the image
    // holds two masks, one above the other.
    cgroup.u16(0).u16(2).u16(1).u16(32).u16(64).u16(1).u16(1).u32(curImage.size() + 4).u16(1);
    EXPECT_EQ(r["#12/#2/409"], cgroup.d);
}

TEST(ResCompilerFiles, BitmapsLoseTheirFileHeaderAndDataKeepsItsBytes) {
    TempDir dir;
    // The explicit length keeps the leading zero byte, at which a plain C string would end.
    dir.Write("sub/x.bin", std::string("\0\1\2\377", 4));
    auto r = CompileText("5 BITMAP \"" + kData +
                             "/small.bmp\"\n"
                             "5000 rbf \"sub/x.bin\"\n"
                             "Shape Emf BEGIN 1, 2L, 0x10 | 0x01, \"ab\", L\"c\" END\n"
                             "\"Quoted name\" 300 { -1 }\n"
                             "7 RCDATA DISCARDABLE BEGIN \"\\x80\" END\n",
                         dir);
    Bytes bmp = FileBytes(kData + "/small.bmp");
    // The 14 bytes left out are the bitmap file header.
    EXPECT_EQ(r["#2/#5/409"], Bytes(bmp.begin() + 14, bmp.end()));
    EXPECT_EQ(r["RBF/#5000/409"], (Bytes{0, 1, 2, 255}));
    // A plain number takes a word and an L suffix makes it 32 bits; "ab" adds two bytes and L"c"
    // one word, neither with a terminator. Type and name come out in upper case.
    EXPECT_EQ(r["EMF/SHAPE/409"], (Bytes{1, 0, 2, 0, 0, 0, 0x11, 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(r["#300/QUOTED NAME/409"], (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(r["#10/#7/409"], (Bytes{0x80}));  // narrow data keeps its bytes
}

TEST(ResCompilerFiles, ToolbarListsButtonsWithZeroForSeparators) {
    TempDir dir;
    auto r =
        CompileText("9 TOOLBAR 16, 15\nBEGIN\n BUTTON 100\n SEPARATOR\n BUTTON 101\nEND\n", dir);
    B w;
    // The count of 3 includes the separator.
    w.u16(1).u16(16).u16(15).u16(3).u16(100).u16(0).u16(101);
    EXPECT_EQ(r["#241/#9/409"], w.d);
}

TEST(ResCompilerPreprocessor, DefinesExpressionsConditionsAndIncludes) {
    TempDir dir;
    dir.Write("inc/ids.h",
              "#pragma once\n"
              "#define BASE 0x100\n"
              "#define NEXT(n) (BASE + (n))\n"
              "#define MASKED (BASE | 3 - 1 & ~0)\n"
              "struct Ignored { int member; };  /* C code is skipped */\n"
              "#ifdef NOT_DEFINED\n"
              "#error not reached\n"
              "#endif\n");
    dir.Write("inc/more.rc", "STRINGTABLE BEGIN NEXT(2) \"included\" END\n");
    auto r = CompileText(
        "#include \"inc/ids.h\"\n"
        "#include \"inc/ids.h\"\n"
        "#if defined(BASE) && BASE > 0xFF && !defined(OTHER)\n"
        "#define CHOSEN 1\n"
        "#elif 1\n"
        "#define CHOSEN 2\n"
        "#else\n"
        "#error not reached\n"
        "#endif\n"
        "#include \"inc/more.rc\"\n"
        "STRINGTABLE BEGIN NEXT(0) \"a\" (BASE + 1) \"b\" END\n"
        "MASKED RCDATA { CHOSEN, MASKED, -(2 * 3) / 2, 7 % 4 }\n",
        dir);
    EXPECT_EQ(r.count("#6/#17/409"), 1u);  // 0x100..0x102 share block 0x100 / 16 + 1
    const Bytes& block = r["#6/#17/409"];
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block[0], 1);                                               // "a"
    EXPECT_EQ(r["#10/#258/409"], (Bytes{1, 0, 2, 1, 0xFD, 0xFF, 3, 0}));  // 0x100|(3-1)&~0 = 0x102
}

TEST(ResCompilerTable, HeaderEntriesSortedIdsFirstDataAligned) {
    TempDir dir;
    rc::CompileOptions o;
    // The script's order is deliberately not the table's: Zeta, 2, Alpha, 1 must come out as 1, 2,
    // ALPHA, ZETA.
    o.scripts = {dir.Write(
        "t.rc", "Zeta RCDATA { 1 }\n2 RCDATA { \"abc\" }\nAlpha RCDATA { 2 }\n1 RCDATA { 3 }\n")};
    Bytes t = rc::Compile(o).table;
    auto u16 = [&](size_t at) { return static_cast<unsigned>(t[at] | (t[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    ASSERT_GE(t.size(), 32u);
    EXPECT_EQ(std::string(t.begin(), t.begin() + 4), "KRES");
    EXPECT_EQ(u16(4), 1u);
    EXPECT_EQ(u16(6), 32u);
    EXPECT_EQ(u32(8), t.size());
    EXPECT_EQ(u32(12), 4u);
    EXPECT_EQ(u32(16), 32u);
    EXPECT_EQ(u32(28), 24u);
    EXPECT_EQ(t.size() % 8, 0u);
    std::vector<uint32_t> names;
    for (unsigned i = 0; i < 4; ++i) {
        size_t e = 32 + 24 * i;
        names.push_back(u32(e + 4));
        EXPECT_EQ(u32(e + 12) % 8, 0u);
    }
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[1], 2u);
    EXPECT_TRUE(names[2] & 0x80000000u);  // "ALPHA" before "ZETA"
    auto r = ReadTable(t);
    EXPECT_TRUE(r.count("#10/ALPHA/409") && r.count("#10/ZETA/409"));
}

TEST(ResCompilerErrors, MistakesStopAtTheirLine) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 2 NOPE\nEND\n", 4, "expected a string"},
        {"STRINGTABLE BEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", 3, "already defined at"},
        {"1 RCDATA { 1 }\n\n1 RCDATA { 2 }\n", 3, "already defined at"},
        {"1 RCDATA { UNKNOWN_ID }\n", 1, "undefined symbol 'UNKNOWN_ID'"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  BOGUS \"x\", 1, 0, 0, 1, 1\nEND\n", 3, "unknown control"},
        {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", 2, "expected ','"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\"\nEND\n", 4, "expected ','"},
        {"1 ACCELERATORS\nBEGIN\n \"a\", 1, SHIFT\nEND\n", 3, "need VIRTKEY"},
        {"\n1 BITMAP \"missing.bmp\"\n", 2, "cannot find file"},
        {"#include \"missing.h\"\n", 1, "cannot open include file"},
        {"\n\nSTRINGTABLE BEGIN 1 \"open\nEND\n", 3, "unterminated string"},
        {"#if 1\nSTRINGTABLE BEGIN 1 \"a\" END\n", 1, "#if without #endif"},
        {"#pragma code_page(932)\n", 1, "unsupported code page"},
        {"1 RCDATA { 1 / 0 }\n", 1, "division by zero"},
        {"1 RCDATA { 1 }\n2 RCDATA\n", 3, "expected a file name or BEGIN"},
        {"1 VERSIONINFO\nBEGIN\n  VALUE \"x\", \"a\", 1\nEND\n", 3, "either text or numbers"},
        {"\n#error stop here\n", 2, "#error stop here"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE 0x40\nBEGIN\nEND\n", 1, "DS_SETFONT without a FONT"},
        {"70000 RCDATA { 1 }\n", 1, "does not fit in 16 bits"},
        {"\nSTRINGTABEL\nBEGIN\n 1 \"a\"\nEND\n", 2, "unknown statement 'STRINGTABEL'"},
    };
    for (const Case& c : cases) {
        auto [line, message] = ErrorOf(c.script);
        EXPECT_EQ(line, c.line) << c.script;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.script << " gave: " << message;
    }
}

TEST(ResCompilerErrors, ErrorsInsideIncludedFilesNameThatFile) {
    TempDir dir;
    dir.Write("part.rc", "\n\n1 RCDATA { NOPE }\n");
    try {
        CompileText("#include \"part.rc\"\n", dir);
        FAIL() << "no error";
    } catch (const rc::Error& e) {
        EXPECT_EQ(e.Where().line, 3);
        EXPECT_NE(e.Formatted().find("part.rc:3: error: undefined symbol 'NOPE'"),
                  std::string::npos);
    }
}

// The program itself, as the build runs it.
struct RunResult {
    // The exit code, or -1 when the shell running the command did not exit normally.
    int status;
    std::string err;
};
RunResult RunCompiler(const std::vector<std::string>& args, const std::string& errFile) {
    std::string cmd = KAVLO_RC_PATH;
    // Single quotes let paths hold blanks; an argument must not contain a single quote itself.
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " 2>'" + errFile + "'";
    int status = std::system(cmd.c_str());
    Bytes err = FileBytes(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
}

TEST(ResCompilerProgram, BadScriptFailsWithFileAndLineAndLeavesNoOutput) {
    TempDir dir;
    std::string out = dir.Path() + "/out.cpp";
    // An old output is put there first, so its absence afterwards shows that the failed run
    // removed it.
    dir.Write("out.cpp", "stale");
    RunResult r = RunCompiler({"-I", KAVLO_RC_INCLUDE, "-o", out, kData + "/bad_script.rc"},
                              dir.Path() + "/err");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad_script.rc:7: error: expected a string"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST(ResCompilerProgram, WritesTheTableSourceAndADepfile) {
    TempDir dir;
    std::string out = dir.Path() + "/out.cpp", dep = dir.Path() + "/out.d",
                bin = dir.Path() + "/out.bin";
    RunResult r = RunCompiler({"-I", KAVLO_RC_INCLUDE, "--depfile", dep, "--binary", bin, "-o", out,
                               kData + "/restest.rc"},
                              dir.Path() + "/err");
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes source = FileBytes(out);
    std::string text(source.begin(), source.end());
    EXPECT_NE(text.find("KavloResourceTable"), std::string::npos);
    EXPECT_NE(text.find("visibility(\"default\")"), std::string::npos);
    Bytes deps = FileBytes(dep);
    std::string d(deps.begin(), deps.end());
    // The list mixes the script, its headers and files named by resource statements, since a
    // change to any of them must trigger a rebuild. Names alone are searched for, as the depfile
    // holds absolute paths.
    for (const char* file :
         {"restest.rc", "restest.h", "kavlo_rc.h", "small.bmp", "test.rbf", "test.ico"})
        EXPECT_NE(d.find(file), std::string::npos) << file;
    Bytes table = FileBytes(bin);
    // The binary output is the bare table, so its first four bytes are the table's own mark.
    EXPECT_EQ(std::string(table.begin(), table.begin() + 4), "KRES");
}

}  // namespace
