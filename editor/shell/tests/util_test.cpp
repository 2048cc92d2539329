// Strings, paths, file names, the registry key, wide strings, file checks and the file search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <afxwin.h>

#include "plat/Dialogs.h"
#include "plat/Registry.h"
#include "settings_kit.h"
#include "shell/ShellUtil.h"

using namespace settings_kit;
namespace dialogs = plat::dialogs;

namespace {

// Copies the text out so that EXPECT_EQ compares contents and prints both strings on failure.
std::string S(const CString& s) { return std::string(static_cast<LPCTSTR>(s)); }

// Leaves an empty file; modeCreate also truncates one that already exists. The local CFile closes
// when the function returns, so no open handle gets in the way of the code under test.
void Touch(const char* path) { CFile file(path, CFile::modeCreate | CFile::modeWrite); }

// ---- strings

TEST(StringUtil, FormatFrameTimecode) {
    // A nonzero keep shows all four fields padded to two digits; zero drops the leading empty
    // fields and the padding of the first one left. 49 frames at 25 fps are 1 second and 24
    // frames, so "1:24". 360000 * 30 + 31 frames are 100 hours, 1 second and 1 frame: hours
    // neither wrap at 24 nor stop at two digits.
    struct {
        int frames, keep, fps;
        const char* text;
    } cases[] = {
        {90, 1, 30, "00:00:03:00"},
        {90, 0, 30, "3:00"},
        {0, 0, 30, "0"},
        {0, 1, 25, "00:00:00:00"},
        {49, 0, 25, "1:24"},
        {7, 0, 25, "7"},
        {360000 * 30 + 31, 1, 30, "100:00:01:01"},
        {3600 * 25, 0, 25, "1:00:00:00"},
    };
    for (const auto& c : cases) {
        CString out;
        FormatFrameTimecode(out, c.frames, c.keep, c.fps);
        EXPECT_EQ(S(out), c.text) << c.frames << " frames";
    }
}

TEST(StringUtil, ReplaceChars) {
    CString text("a-b_c");
    // The two sets pair up by position: '-' becomes '+' and '_' becomes '='.
    EXPECT_TRUE(ReplaceChars(text, "-_", "+="));
    EXPECT_EQ(S(text), "a+b=c");
    // FALSE reports that none of the searched characters occurred, and the text stays as it was.
    EXPECT_FALSE(ReplaceChars(text, "xyz", "XYZ"));
    EXPECT_EQ(S(text), "a+b=c");
}

TEST(StringUtil, ReplaceAllRestartsFromTheBeginning) {
    // The first case runs "a--b---c", "a-b---c", "a-b--c", "a-b-c". A single pass that went on
    // behind each replacement would stop at "a-b--c". An empty search text counts as not found.
    struct {
        const char *text, *find, *replace, *result;
        bool replaced;
    } cases[] = {
        {"a--b---c", "--", "-", "a-b-c", true},  // restarts, so "---" shrinks all the way
        {"xyz", "q", "r", "xyz", false},
        {"aaa", "a", "", "", true},
        // The replacement holds the searched text: one pass instead of an endless loop.
        {"a.b.c", ".", "..", "a..b..c", true},
        {"ab", "ab", "xaby", "xaby", true},
        {"text", "", "x", "text", false},
    };
    for (const auto& c : cases) {
        CString text(c.text);
        EXPECT_EQ(ReplaceAll(text, c.find, c.replace), c.replaced ? TRUE : FALSE) << c.text;
        EXPECT_EQ(S(text), c.result) << c.text;
    }
}

TEST(StringUtil, SerializeStringBothWays) {
    CMemFile file;
    {
        // The archive buffers what it stores and flushes when it is destroyed, so this scope has
        // to end before the file's length is checked.
        CArchive ar(&file, CArchive::store);
        CString text("Scene 1");
        SerializeString(text, ar);
    }
    // "Scene 1" has 7 characters, which with the length byte makes 8; no terminating null is
    // stored.
    EXPECT_EQ(file.GetLength(), 8u);  // length byte and the characters
    // Storing left the position at the end of the file, where loading would find nothing.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CString back;
    SerializeString(back, ar);
    EXPECT_EQ(S(back), "Scene 1");
}

TEST(StringUtil, LastErrorTextIsCutToNinetyNineCharacters) {
    // GetLastErrorText takes no code, so the error has to be set here before the call.
    SetLastError(ERROR_FILE_NOT_FOUND);
    CString text;
    GetLastErrorText(text);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_LE(text.GetLength(), 99);
}

// ---- paths

TEST(PathUtil, Predicates) {
    EXPECT_FALSE(IsRelativePath("C:\\x"));
    EXPECT_FALSE(IsRelativePath("c:/x"));
    EXPECT_FALSE(IsRelativePath("\\x"));
    EXPECT_FALSE(IsRelativePath("/x"));
    // A drive letter alone does not make a path absolute: without a slash after the colon it
    // depends on the current folder of that drive.
    EXPECT_TRUE(IsRelativePath("C:x"));
    EXPECT_TRUE(IsRelativePath("x\\y"));
    EXPECT_TRUE(IsRelativePath(""));
    EXPECT_TRUE(IsUncPath("\\\\server\\share"));
    EXPECT_FALSE(IsUncPath("\\"));
    EXPECT_TRUE(HasLeadingBackslash("\\a"));
    EXPECT_FALSE(HasLeadingBackslash(""));
    EXPECT_TRUE(HasExtension("a.b"));
    EXPECT_FALSE(HasExtension("ab"));
    EXPECT_EQ(CountBackslashes("\\a\\b\\"), 3);
}

TEST(PathUtil, PartsOfAPath) {
    // The mixed slashes and the small drive letter show which functions normalize. PathToFolder
    // keeps the spelling, PathToDrive returns the letter in upper case, and PathToDirectory drops
    // the drive and turns every slash into a backslash.
    CString path("c:\\Movies/Holiday\\Scene.avi");
    EXPECT_EQ(S(PathToFolder(path)), "c:\\Movies/Holiday\\");
    EXPECT_EQ(S(PathToDrive(path)), "C:");
    EXPECT_EQ(S(PathToDirectory(path)), "\\Movies\\Holiday\\");
    EXPECT_EQ(S(PathToBaseName(path)), "Scene");
    EXPECT_EQ(S(PathToExtension(path)), ".avi");
    EXPECT_EQ(S(PathToFileName(path)), "Scene.avi");
    // Only the first five characters are compared, so a title with or without its extension
    // passes.
    EXPECT_EQ(S(PathToFileTitle("C:\\Movies\\Scene.avi")).substr(0, 5), "Scene");
    for (auto fn : {PathToFolder, PathToDrive, PathToDirectory, PathToBaseName, PathToExtension,
                    PathToFileName, PathToFileTitle})
        EXPECT_TRUE(fn(CString()).IsEmpty());

    CString replaced(path);
    ReplaceExtension(replaced, ".wav");
    EXPECT_EQ(S(replaced), "c:\\Movies/Holiday\\Scene.wav");
    // An empty path must not turn into the bare name ".wav".
    CString empty;
    ReplaceExtension(empty, ".wav");
    EXPECT_TRUE(empty.IsEmpty());

    CString folder("C:\\a");
    AddBackslash(folder);
    // The second call must change nothing, since the backslash is already there.
    AddBackslash(folder);
    EXPECT_EQ(S(folder), "C:\\a\\");
    RemoveBackslash(folder);
    EXPECT_EQ(S(folder), "C:\\a");
    // An empty folder stays empty; a lone backslash would mean the root of the current drive.
    CString none;
    AddBackslash(none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(PathUtil, MakePathRelative) {
    // The base matches regardless of case and of a trailing backslash, but only up to the end of a
    // folder name: "C:\DATA" is no parent of "c:\database". A path on the base's drive but outside
    // the base loses just its drive, and with another drive or an empty base it stays whole.
    struct {
        const char *path, *base, *result;
    } cases[] = {
        {"c:\\data\\movies\\a.avi", "C:\\DATA", "movies\\a.avi"},
        {"c:\\data\\movies\\a.avi", "C:\\DATA\\", "movies\\a.avi"},
        {"c:\\data\\movies\\a.avi", "C:\\Other", "\\data\\movies\\a.avi"},
        {"c:\\data\\movies\\a.avi", "D:\\data", "c:\\data\\movies\\a.avi"},
        {"c:\\data\\movies\\a.avi", "", "c:\\data\\movies\\a.avi"},
        {"c:\\database\\a.avi", "C:\\DATA", "\\database\\a.avi"},
    };
    for (const auto& c : cases) {
        CString path(c.path);
        MakePathRelative(path, c.base);
        EXPECT_EQ(S(path), c.result) << c.path << " from " << c.base;
    }
}

TEST(PathUtil, MakePathAbsolute) {
    // A path that starts at the root takes only the drive of the base, in upper case. A relative
    // one takes the whole base as spelled, with a backslash added only where it is missing. Full,
    // UNC and empty paths stay as they are.
    struct {
        const char *path, *base, *result;
    } cases[] = {
        {"\\x\\y.avi", "d:\\work", "D:\\x\\y.avi"},
        {"y.avi", "d:\\work", "d:\\work\\y.avi"},
        {"y.avi", "d:\\work\\", "d:\\work\\y.avi"},
        {"e:\\y.avi", "d:\\work", "e:\\y.avi"},
        {"\\\\server\\share\\y.avi", "d:\\work", "\\\\server\\share\\y.avi"},
        {"", "d:\\work", ""},
    };
    for (const auto& c : cases) {
        CString path(c.path);
        MakePathAbsolute(path, c.base);
        EXPECT_EQ(S(path), c.result) << c.path << " on " << c.base;
    }
}

TEST(PathUtil, ShortenPathForDisplay) {
    // n is how many folders give way to the dots, starting next to the last folder, which is kept
    // as long as possible. Of a, b, c and d, n = 1 drops c and n = 2 drops b and c. When n covers
    // all the folders, the drive goes too. A path without folders is left alone.
    struct {
        const char* path;
        int n;
        const char* result;
    } cases[] = {
        {"C:\\a\\b\\c\\d\\e.txt", 1, "C:\\a\\b\\...\\d\\e.txt"},
        {"C:\\a\\b\\c\\d\\e.txt", 2, "C:\\a\\...\\d\\e.txt"},
        {"C:\\a\\b\\c\\d\\e.txt", 4, "...\\e.txt"},
        {"C:\\d\\e.txt", 1, "...\\e.txt"},
        {"C:\\e.txt", 1, "C:\\e.txt"},
        {"e.txt", 1, "e.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(ShortenPathForDisplay(c.path, c.n)), c.result) << c.path << " " << c.n;
}

TEST(PathUtil, ProgramFolders) {
    kavlo::test::TempRoot root;
    CString module = GetModulePath();
    ASSERT_FALSE(module.IsEmpty());
    CString folder = PathToFolder(module);
    EXPECT_EQ(S(GetDllFolder()), S(folder));
    CString parent(folder);
    // PathToFolder keeps everything up to the last backslash, so with the trailing one in place it
    // would return the same folder instead of its parent.
    RemoveBackslash(parent);
    EXPECT_EQ(S(GetProgramParentFolder()), S(PathToFolder(parent)));
}

// ---- file names and files

TEST(FileUtil, ReplaceBadFileNameChars) {
    // Outer spaces are trimmed but inner ones stay: '?' turns into a space, which gives the two
    // spaces after "What". '*' becomes '_', a double quote becomes a single one, and the other bad
    // characters become '-'.
    struct {
        const char *name, *result;
    } cases[] = {
        {"  What? A:B*  ", "What  A-B_"},
        {" plain ", "plain"},
        {"a/b|c\\d\"e", "a-b-c-d'e"},
    };
    for (const auto& c : cases) {
        CString name(c.name);
        // The expected answer comes from a separate scan for the same seven characters. Outer
        // spaces are not among them, so " plain " is not bad although it gets trimmed.
        EXPECT_EQ(HasBadFileNameChars(c.name), strpbrk(c.name, ":/|?*\"\\") != nullptr);
        ReplaceBadFileNameChars(name);
        EXPECT_EQ(S(name), c.result) << c.name;
        EXPECT_FALSE(HasBadFileNameChars(name));
    }
}

TEST(FileUtil, MakeUniqueFileName) {
    kavlo::test::TempRoot root;
    CreateDirectoryA("C:\\Movies", NULL);
    CString path("C:\\Movies\\Scene.avi");
    ASSERT_TRUE(MakeUniqueFileName(path));
    EXPECT_EQ(S(path), "C:\\Movies\\Scene 1.avi");  // even though Scene.avi does not exist
    Touch("C:\\Movies\\Scene 1.avi");
    EXPECT_TRUE(GetFileStatus("C:\\Movies\\Scene 1.avi"));
    // The first call rewrote the path to "Scene 1.avi", so it is set back to count from the same
    // name again.
    path = "C:\\Movies\\Scene.avi";
    ASSERT_TRUE(MakeUniqueFileName(path));
    EXPECT_EQ(S(path), "C:\\Movies\\Scene 2.avi");
}

TEST(FileUtil, MakeUniqueFileNameFailsWhenEveryCandidateExists) {
    kavlo::test::TempRoot root;
    CreateDirectoryA("C:\\Full", NULL);
    // These are exactly the five candidates that a limit of 5 allows. Without an extension the
    // number goes at the end of the name.
    for (int k = 1; k <= 5; k++) {
        CString name;
        name.Format("C:\\Full\\x %d", k);
        Touch(name);
    }
    CString path("C:\\Full\\x");
    EXPECT_FALSE(MakeUniqueFileName(path, 5));
    // On failure the caller's path is left as it was.
    EXPECT_EQ(S(path), "C:\\Full\\x");
}

TEST(FileUtil, ReasonForEachFileExceptionCause) {
    // The three causes that mean the file is locked or denied share one text, and 0 stands for a
    // cause without a text of its own. ConfirmFileWrite puts these texts into its message, as the
    // test for unreadable files below shows.
    struct {
        int cause;
        UINT id;
    } cases[] = {
        {CFileException::badPath, 50430},          {CFileException::accessDenied, 50431},
        {CFileException::sharingViolation, 50431}, {CFileException::lockViolation, 50431},
        {CFileException::directoryFull, 50427},    {CFileException::hardIO, 50428},
        {CFileException::diskFull, 50429},         {CFileException::generic, 0},
        {CFileException::tooManyOpenFiles, 0},     {CFileException::endOfFile, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileWriteReasonId(c.cause), c.id) << "cause " << c.cause;
}

// ConfirmFileWrite with the texts of the resource libraries and scripted answers.
class ConfirmFileWriteTest : public ScriptedBoxTest {};

TEST_F(ConfirmFileWriteTest, MissingFileNeedsNoQuestion) {
    // Only the file is missing here, its folder exists. A missing folder is an error, not a free
    // name.
    EXPECT_TRUE(ConfirmFileWrite("C:\\new.avi", "Replace?"));
    EXPECT_TRUE(dialogs::RecordedDialogs().empty());
}

TEST_F(ConfirmFileWriteTest, ExistingFileAsksAndOnlyYesGoesOn) {
    Touch("C:\\old.avi");
    EXPECT_TRUE(ConfirmFileWrite("C:\\old.avi", ""));  // no question: go on
    Answer(IDYES);
    EXPECT_TRUE(ConfirmFileWrite("C:\\old.avi", "The file exists."));
    EXPECT_TRUE(Shown("The file exists.\n\n" + S(LoadResString(50425))));
    Answer(IDNO);
    EXPECT_FALSE(ConfirmFileWrite("C:\\old.avi", "The file exists."));
    Answer(IDCANCEL);
    EXPECT_FALSE(ConfirmFileWrite("C:\\old.avi", "The file exists."));
    auto records = dialogs::RecordedDialogs();
    // Four calls but three boxes: the call with the empty question showed none.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].caption, S(LoadResString(0xE000)));
}

TEST_F(ConfirmFileWriteTest, UnreadableFileIsReportedWithItsReason) {
    Answer(IDOK);
    EXPECT_FALSE(ConfirmFileWrite("C:\\no such folder\\x.avi", "Replace?"));
    CString expected;
    expected.Format(LoadResString(50426), "C:\\no such folder\\x.avi",
                    (LPCTSTR)LoadResString(50430));
    EXPECT_TRUE(Shown(S(expected))) << S(expected);

    Touch("C:\\busy.avi");
    // Held open without sharing until the test ends, so that ConfirmFileWrite's own attempt to
    // open the file fails with a sharing violation.
    CFile holder("C:\\busy.avi", CFile::modeReadWrite | CFile::shareExclusive);
    // Drops the first message so that the next check can only match the second one.
    shown.clear();
    Answer(IDOK);
    // An empty question skips the prompt for an existing file, but not the report of one that
    // cannot be opened.
    EXPECT_FALSE(ConfirmFileWrite("C:\\busy.avi", ""));
    expected.Format(LoadResString(50426), "C:\\busy.avi", (LPCTSTR)LoadResString(50431));
    EXPECT_TRUE(Shown(S(expected))) << S(expected);
}

// ---- registry key

class UtilTest : public ShellTest {};

TEST_F(UtilTest, RegKeyReadsWithWriteBack) {
    RegKey key;
    // With FALSE a missing key is not created, so opening fails; with TRUE the same path is
    // created below.
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Probe", FALSE));
    EXPECT_EQ(key.GetInt("x", 7, TRUE), 7);  // not open: the default, nothing written
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Probe", TRUE));
    EXPECT_TRUE(key.IsOpen() != NULL);

    // The last argument asks for write-back: a missing value is stored with its default. With
    // FALSE, as for Count below, the default is returned and the registry stays untouched.
    EXPECT_EQ(S(key.GetString("Name", "Default", TRUE)), "Default");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Probe", "Name"), std::optional<std::string>("Default"));
    EXPECT_EQ(key.GetInt("Count", 3, FALSE), 3);
    EXPECT_FALSE(Dword(HKEY_CURRENT_USER, "Probe", "Count").has_value());

    // A value of the wrong type is replaced by the default of the right one.
    PutText(HKEY_CURRENT_USER, "Probe", "Count", "12");
    // The text "12" is not parsed as a number; the default 3 is returned and replaces it.
    EXPECT_EQ(key.GetInt("Count", 3, TRUE), 3);
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, "Probe", "Count"), std::optional<DWORD>(3));
    PutDword(HKEY_CURRENT_USER, "Probe", "Name", 5);
    EXPECT_EQ(S(key.GetString("Name", "Back", TRUE)), "Back");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Probe", "Name"), std::optional<std::string>("Back"));

    EXPECT_TRUE(key.SetInt("Count", -2));
    // The registry holds an unsigned DWORD, but the sign survives the round trip.
    EXPECT_EQ(key.GetInt("Count", 0, FALSE), -2);
    EXPECT_TRUE(key.DeleteValue("Count"));
    EXPECT_FALSE(key.DeleteValue("Count"));
}

TEST_F(UtilTest, RegKeyStringsThatDoNotFit260BytesCountAsMissing) {
    RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Probe", TRUE));
    // 259 characters and the terminating null fill the 260 bytes exactly; 260 characters already
    // need 261.
    const std::string fits(259, 'x');
    EXPECT_TRUE(key.SetString("Path", fits.c_str()));
    EXPECT_EQ(S(key.GetString("Path", "lost", TRUE)), fits);
    const std::string tooLong = "C:\\" + std::string(400, 'x') + "\\movie.avi";
    for (const std::string& text : {std::string(260, 'y'), tooLong}) {
        // Writing has no such limit, so a text can be stored that GetString will not return. With
        // write-back the read then overwrites it with the default.
        EXPECT_TRUE(key.SetString("Path", text.c_str()));
        EXPECT_EQ(S(key.GetString("Path", "Default", TRUE)), "Default") << text.size();
        EXPECT_EQ(Text(HKEY_CURRENT_USER, "Probe", "Path"), std::optional<std::string>("Default"));
    }
    // Without write-back the stored text stays.
    EXPECT_TRUE(key.SetString("Path", tooLong.c_str()));
    EXPECT_EQ(S(key.GetString("Path", "Default", FALSE)), "Default");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Probe", "Path"), std::optional<std::string>(tooLong));
}

TEST_F(UtilTest, RegKeyEnumeratesSubKeys) {
    // Writing a value creates the subkey and Probe above it, so the key can be opened without the
    // create flag.
    PutDword(HKEY_CURRENT_USER, "Probe\\One", "v", 1);
    PutDword(HKEY_CURRENT_USER, "Probe\\Two", "v", 1);
    RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Probe", FALSE));
    std::vector<std::string> names;
    CString name;
    for (int i = 0; key.EnumSubKey(i, name); i++)
        names.push_back(S(name));
    // The call that finds no further subkey also empties the name, so the last one found does not
    // linger.
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
}

TEST_F(UtilTest, RegKeyOnReadOnlyMachineHiveUsesDefaults) {
    // The setting lies outside the key object and must be switched off again. The checks in
    // between are EXPECTs rather than ASSERTs, so a failure still reaches that line.
    plat::SetMachineHiveReadOnly(true);
    RegKey key;
    EXPECT_FALSE(key.Open(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Fresh", TRUE));
    EXPECT_EQ(key.GetInt("x", 4, TRUE), 4);
    plat::SetMachineHiveReadOnly(false);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Fresh"));
}

// ---- strings by id

TEST_F(UtilTest, LoadResStringReadsTheLibraries) {
    StartSettings();
    StartLibraries();
    EXPECT_EQ(S(LoadResString(50425)), "Do you want to replace it?");
    EXPECT_EQ(S(LoadResString(0xE000)), "Kavlo 400");
    // An id without a string gives an empty text.
    EXPECT_TRUE(LoadResString(1).IsEmpty());
}

// ---- wide strings

TEST(WideString, ConversionAndTheSharedEmptyBuffer) {
    // The braces matter: with parentheses this line would declare a function instead of a
    // variable.
    WideString empty{CString()};
    EXPECT_TRUE(empty.UsesSharedEmpty());
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty[0], 0);
    // The cast picks the narrow constructor; a bare nullptr would fit the wide one as well.
    WideString fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.UsesSharedEmpty());
    EXPECT_TRUE(EmptyWideString().UsesSharedEmpty());

    WideString text("Caf\xe9");  // the ANSI code page's e with acute accent
    ASSERT_EQ(text.GetLength(), 4);
    // The byte 0xE9 must not be sign-extended to 0xFFE9 on the way to a wide character.
    EXPECT_EQ(text[3], 0x00E9);
    EXPECT_EQ(text[4], 0);
    EXPECT_FALSE(text.UsesSharedEmpty());
    WideString prefix("abcdef", 3);
    EXPECT_EQ(prefix.GetLength(), 3);
}

TEST(WideString, EditingKeepsTheTerminator) {
    WideString s(u"hello");
    s += u" world";
    s += u'!';
    EXPECT_EQ(s, WideString("hello world!"));
    EXPECT_EQ(s.Find(u'w'), 6);
    EXPECT_EQ(s.FindOneOf(u"xyz!"), 11);
    EXPECT_EQ(s.Find(u'q'), -1);
    EXPECT_EQ(s.Mid(6, 5), WideString("world"));
    EXPECT_EQ(s.Mid(20, 3).GetLength(), 0);
    // The source lies in the very buffer that may have to grow, so Append must not lose it before
    // the five characters are copied.
    s.Append(s.GetBuffer(), 5);  // from itself
    EXPECT_EQ(s, WideString("hello world!hello"));
    s.Reverse();
    EXPECT_EQ(s, WideString("olleh!dlrow olleh"));
    s.SetLength(5);
    EXPECT_EQ(s, WideString("olleh"));
    // Shortening has to write a new terminator at index 5, where the '!' stood.
    EXPECT_EQ(s[5], 0);
    s.Reserve(100);
    EXPECT_EQ(s, WideString("olleh"));
    EXPECT_GE(s.GetCapacity(), 100);
    // Puts a null behind "ol" straight in the buffer, which the stored length does not notice.
    // SetLength(-1) then measures the text again up to the first null and arrives at 2.
    const_cast<WCHAR*>(s.GetBuffer())[2] = 0;
    s.SetLength(-1);
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(WideString(u'x', 3), WideString("xxx"));
    EXPECT_EQ(u"ab" + WideString("cd") + u"ef", WideString("abcdef"));
    WideString c;
    // Each assignment goes through a different source type (char, wide character, CString, narrow
    // literal) and must replace the old text, not add to it.
    c = 'z';
    EXPECT_EQ(c, WideString("z"));
    c = u'y';
    EXPECT_EQ(c, WideString("y"));
    c = CString("q");
    EXPECT_EQ(c, WideString("q"));
    c = "";
    EXPECT_EQ(c.GetLength(), 0);
}

// ---- file search

TEST(FileFinder, WalksSubFoldersWithoutMovingTheCurrentFolder) {
    kavlo::test::TempRoot root;
    CreateDirectoryA("C:\\Lib", NULL);
    CreateDirectoryA("C:\\Lib\\Sub", NULL);
    CreateDirectoryA("C:\\Lib\\Sub\\Deep", NULL);
    Touch("C:\\Lib\\a.sdi");
    Touch("C:\\Lib\\b.txt");
    Touch("C:\\Lib\\Sub\\c.sdi");
    Touch("C:\\Lib\\Sub\\Deep\\d.sdi");
    // The search below gives a pattern without a folder, so it starts from the current one; the
    // results are still full paths.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Lib"));

    FileFinder finder;
    ASSERT_TRUE(finder.Find("*.sdi"));
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_STREQ(current, "C:\\Lib");

    std::vector<std::string> found;
    std::vector<bool> more;
    for (int i = 0; i < 3; i++) {
        // Next moves to a file and returns whether another follows it, so the last file comes with
        // false. A loop has to read GetCurrent before it acts on the result, or it misses d.sdi.
        more.push_back(finder.Next());
        found.push_back(S(finder.GetCurrent()));
    }
    EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
    // A folder's own matches come before those of its subfolders.
    EXPECT_EQ(found, (std::vector<std::string>{"C:\\Lib\\a.sdi", "C:\\Lib\\Sub\\c.sdi",
                                               "C:\\Lib\\Sub\\Deep\\d.sdi"}));
    // Past the end the finder stays on the last file instead of clearing it.
    EXPECT_FALSE(finder.Next());
    EXPECT_EQ(S(finder.GetCurrent()), "C:\\Lib\\Sub\\Deep\\d.sdi");

    FileFinder elsewhere;
    EXPECT_TRUE(elsewhere.Find("C:\\Lib\\Sub\\*.sdi"));
    // c.sdi in Sub and d.sdi in Deep: the search covers subfolders of a given folder too.
    EXPECT_EQ(elsewhere.GetCount(), 2);
    // A finder can be used again, and a search without a match returns false.
    EXPECT_FALSE(elsewhere.Find("*.none"));
}

}  // namespace
