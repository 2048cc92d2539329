// The command line (splitting, the framework's flags), carrying out the shell command, and the
// shell registration of the templates' file types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "afxdisp.h"
#include "doc_kit.h"
#include "kavlo/TempRoot.h"

namespace {

// Each case is split into a fresh array. The count is asserted before the elements are compared,
// so a split with too few arguments ends the test instead of indexing past the array.
TEST(AppCommandLine, SplitsAsTheRuntimeDoes) {
    struct Case {
        // An empty line gives no argument at all, while a bare pair of quotes gives one empty
        // argument. Backslashes are plain characters unless a quote follows them, which is why
        // C:\dir\file.mov comes through unchanged. Inside quotes a doubled quote stands for one
        // quote character.
        const char* line;
        std::vector<const char*> args;
    } cases[] = {
        {"", {}},
        {"  one   two\tthree ", {"one", "two", "three"}},
        {"\"C:\\My Movies\\a b.mov\" /p", {"C:\\My Movies\\a b.mov", "/p"}},
        {"C:\\dir\\file.mov", {"C:\\dir\\file.mov"}},
        {"a\\\\\\\"b", {"a\\\"b"}},        // 3 backslashes and a quote: one backslash, a quote
        {"\"a\\\\\" b", {"a\\", "b"}},      // 2 backslashes and a quote: one backslash, quote ends
        {"\"\"", {""}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CStringArray args;
        AfxSplitCommandLine(c.line, args);
        ASSERT_EQ(args.GetSize(), static_cast<int>(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_EQ(args[static_cast<int>(i)], c.args[i]);
    }
}

TEST(AppCommandLine, FlagsAndFileNames) {
    using Info = CCommandLineInfo;
    // A bare file name turns the default FileNew into FileOpen, but after /p the command stays
    // FilePrint and only the name is filled in. /Embedding and -automation clear both the splash
    // and user control; /dde clears user control alone.
    struct Case {
        const char* line;
        int command;
        const char* file;
        BOOL embedded, automated, splash, userCtrl;
    } cases[] = {
        {"", Info::FileNew, "", FALSE, FALSE, TRUE, TRUE},
        {"movie.mov", Info::FileOpen, "movie.mov", FALSE, FALSE, TRUE, TRUE},
        {"/Embedding", Info::FileNew, "", TRUE, FALSE, FALSE, FALSE},
        {"-automation", Info::FileNew, "", FALSE, TRUE, FALSE, FALSE},
        {"/dde", Info::FileDDE, "", FALSE, FALSE, TRUE, FALSE},
        {"/DDE", Info::FileNew, "", FALSE, FALSE, TRUE, TRUE},  // shell switches keep their case
        {"/p a.mov", Info::FilePrint, "a.mov", FALSE, FALSE, TRUE, TRUE},
        {"/RegServer", Info::AppRegister, "", FALSE, FALSE, TRUE, TRUE},
        {"/Unregserver", Info::AppUnregister, "", FALSE, FALSE, TRUE, TRUE},
        {"-UNREGISTER", Info::AppUnregister, "", FALSE, FALSE, TRUE, TRUE},
        {"/Embedding \"C:\\a b.mov\"", Info::FileOpen, "C:\\a b.mov", TRUE, FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CTestApp app;
        // The command line is handed over as a writable array, not as the literal. Every case must
        // fit into 256 characters with its terminator.
        char line[256];
        std::strcpy(line, c.line);
        app.m_lpCmdLine = line;
        // User control is global state that outlives the application object, and several cases
        // expect it to end up FALSE. Setting it before each case keeps one result from leaking
        // into the next.
        AfxOleSetUserCtrl(TRUE);
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
        EXPECT_EQ(info.m_bRunAutomated, c.automated);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
        EXPECT_EQ(AfxOleGetUserCtrl(), c.userCtrl);
    }
    // The last case leaves user control FALSE, so it is put back for whatever runs afterwards.
    AfxOleSetUserCtrl(TRUE);

    CTestApp app;
    // After /pt the names are taken by position: file, printer, driver, port. The fifth name must
    // not displace any of the three checked below.
    char line[] = "/pt a.mov Printer Driver Port extra";
    app.m_lpCmdLine = line;
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(info.m_strPrinterName, "Printer");
    EXPECT_EQ(info.m_strDriverName, "Driver");
    EXPECT_EQ(info.m_strPortName, "Port");
}

// Gives each test a movie template already added to the application and the command text that
// registration is expected to write. The root is declared before the application, so it is set up
// first and torn down last.
class AppShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryA("C:\\Movies", NULL));
        movies = new CSingleDocTemplate(0, RUNTIME_CLASS(CNoteDoc), NULL, NULL);
        // The fields are separated by newlines and found by position, so an empty one still needs
        // its newline. Registration uses the last three: extension, type id and type name.
        movies->m_strDocStrings =
            "Kavlo\nMovie\nMovie\nMovies (*.mov)\n.mov\nKavlo.Movie\nKavlo Movie";
        app.AddDocTemplate(movies);
        AfxGetModuleShortFileName(AfxGetInstanceHandle(), program);
        // The expected command quotes the program path only if it contains a space. The icon entry
        // is compared with the bare path, so both forms are kept.
        command = program.Find(' ') >= 0 ? "\"" + program + "\"" : program;
    }
    // Documents a test left open are closed while the application and the message box script still
    // exist, since members are destroyed only after TearDown.
    void TearDown() override { app.CloseAllDocuments(FALSE); }

    // Reads one value under the classes root; a NULL name means the key's default value. The two
    // markers keep a missing key and a missing value apart from a value that exists but is empty.
    // Data longer than 512 bytes makes the query fail and also reads as no value.
    static std::string Classes(const char* key, const char* value = NULL) {
        HKEY hKey = NULL;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return "<no key>";
        char data[512] = "";
        DWORD size = sizeof data;
        LONG result =
            RegQueryValueExA(hKey, value, NULL, NULL, reinterpret_cast<LPBYTE>(data), &size);
        RegCloseKey(hKey);
        return result == ERROR_SUCCESS ? data : "<no value>";
    }

    kavlo::test::TempRoot root;
    CTestApp app{"Kavlo 400"};
    MessageBoxScript boxes;
    CSingleDocTemplate* movies = nullptr;
    CString program;
    CString command;
};

TEST_F(AppShellTest, ShellCommandNewOpenAndNothing) {
    CNoteDoc saved;
    // This document lives on the stack, so the framework must not delete it.
    saved.m_bAutoDelete = FALSE;
    saved.m_text = "shell";
    ASSERT_TRUE(saved.OnSaveDocument("C:\\Movies\\shell.mov"));

    CCommandLineInfo info;
    EXPECT_TRUE(app.ProcessShellCommand(info));  // File New through the application
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = "C:\\Movies\\shell.mov";
    EXPECT_TRUE(app.ProcessShellCommand(info));
    // The loaded text shows that the document now held by the template came from the file and is
    // not the empty one File New made.
    POSITION pos = movies->GetFirstDocPosition();
    EXPECT_EQ(static_cast<CNoteDoc*>(movies->GetNextDoc(pos))->m_text, "shell");
    info.m_strFileName = "C:\\Movies\\missing.mov";
    EXPECT_FALSE(app.ProcessShellCommand(info));
    // The missing file's name is still set here, yet FileNothing succeeds because it opens
    // nothing.
    info.m_nShellCommand = CCommandLineInfo::FileNothing;
    EXPECT_TRUE(app.ProcessShellCommand(info));
}

TEST_F(AppShellTest, UnregisteringRemovesTheEntriesAndKeepsTheProfileUnwritten) {
    app.SetRegistryKey("Velmora Systems");
    app.RegisterShellFileTypes(TRUE);
    app.LoadStdProfileSettings(4);
    // This gives the application a recent file to save. Without it, the check for an absent
    // profile key at the end would prove little.
    app.AddToRecentFileList("C:\\Movies\\x.mov");
    CCommandLineInfo info;
    info.m_nShellCommand = CCommandLineInfo::AppUnregister;
    // FALSE does not mean that unregistering failed: the box and the missing keys below show that
    // it worked. The result tells the caller not to go on running.
    EXPECT_FALSE(app.ProcessShellCommand(info));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The application's entries were removed from the registry.");
    EXPECT_EQ(Classes("Kavlo.Movie"), "<no key>");
    EXPECT_EQ(Classes(".mov"), "<no key>");
    // Leaving the application is the point at which the recent files would normally be written, so
    // the profile key is looked up only after this call.
    app.ExitInstance();
    HKEY hKey = NULL;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400", 0, KEY_READ,
                            &hKey),
              ERROR_SUCCESS);
}

// With TRUE the icon, print, printto and ShellNew entries are written too. With a single document
// type the file goes on the command line and no ddeexec key is made.
TEST_F(AppShellTest, OneDocumentTypeWithCompatibleEntries) {
    app.RegisterShellFileTypes(TRUE);
    EXPECT_EQ(Classes("Kavlo.Movie"), "Kavlo Movie");
    EXPECT_EQ(Classes("Kavlo.Movie\\DefaultIcon"), std::string(program) + ",0");
    EXPECT_EQ(Classes("Kavlo.Movie\\shell\\open\\command"), std::string(command) + " \"%1\"");
    EXPECT_EQ(Classes("Kavlo.Movie\\shell\\print\\command"), std::string(command) + " /p \"%1\"");
    EXPECT_EQ(Classes("Kavlo.Movie\\shell\\printto\\command"),
              std::string(command) + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
    EXPECT_EQ(Classes("Kavlo.Movie\\shell\\open\\ddeexec"), "<no key>");
    EXPECT_EQ(Classes(".mov"), "Kavlo.Movie");
    // The empty result means that NullFile exists with no data; a missing value would read as a
    // marker text.
    EXPECT_EQ(Classes(".mov\\ShellNew", "NullFile"), "");
}

TEST_F(AppShellTest, SeveralDocumentTypesOpenThroughDdeAndRespectOtherPrograms) {
    auto* pictures = new CMultiDocTemplate(0, RUNTIME_CLASS(CNoteDoc), NULL, NULL);
    // The last field, the type name, is empty, so registration has to fall back on the id. The
    // other template below has an extension but an empty id.
    pictures->m_strDocStrings = "\nPic\nPicture\nPictures (*.pic)\n.pic\nKavlo.Picture\n";
    app.AddDocTemplate(pictures);
    auto* nameless = new CMultiDocTemplate(0, RUNTIME_CLASS(CNoteDoc), NULL, NULL);
    nameless->m_strDocStrings = "\nText\nText\n\n.kvt\n\n";
    app.AddDocTemplate(nameless);
    // The extension is claimed before registration runs, so both registering and unregistering
    // meet an entry that names another type. 13 is the length of the text without its terminator.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".pic", REG_SZ, "Other.Picture", 13), ERROR_SUCCESS);

    app.RegisterShellFileTypes(FALSE);
    EXPECT_EQ(Classes("Kavlo.Picture"), "Kavlo.Picture");  // no type name: the id
    EXPECT_EQ(Classes("Kavlo.Picture\\shell\\open\\ddeexec"), "[open(\"%1\")]");
    EXPECT_EQ(Classes("Kavlo.Picture\\shell\\open\\command"), std::string(command) + " \"%1\"");
    EXPECT_EQ(Classes("Kavlo.Picture\\DefaultIcon"), "<no key>");
    EXPECT_EQ(Classes("Kavlo.Picture\\shell\\print\\command"), "<no key>");
    EXPECT_EQ(Classes(".pic"), "Other.Picture");  // another program's type stays
    EXPECT_EQ(Classes(".kvt"), "<no key>");       // no type id: not registered
    EXPECT_EQ(Classes("Kavlo.Movie\\shell\\open\\command"), std::string(command) + " \"%1\"");

    app.UnregisterShellFileTypes();
    EXPECT_EQ(Classes("Kavlo.Picture"), "<no key>");
    EXPECT_EQ(Classes(".pic"), "Other.Picture");
}

TEST_F(AppShellTest, ShellOpenMakesTheDdeAtoms) {
    // The atom must not exist beforehand, or finding it later would not show that EnableShellOpen
    // made it.
    EXPECT_EQ(GlobalFindAtomA("system"), 0);
    // The application atom is made from this name, so it has to be set before EnableShellOpen.
    app.m_pszExeName = _strdup("KAVLO400");
    app.EnableShellOpen();
    EXPECT_NE(app.m_atomApp, 0);
    EXPECT_EQ(GlobalFindAtomA("KAVLO400"), app.m_atomApp);
    EXPECT_EQ(GlobalFindAtomA("system"), app.m_atomSystemTopic);
}

}  // namespace
