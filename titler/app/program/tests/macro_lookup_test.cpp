// Where the running designer finds a macro called by name: the macro directory preference; and which
// names are the macro documents' file names.
#include "program_kit.h"

#include <windows.h>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/PREFERENCE.h"
#include "lang/KPlayer.h"

using namespace program_kit;

namespace {

class MacroLookup : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    static void Put(const char* path) {
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        DWORD written = 0;
        WriteFile(file, "1", 1, &written, nullptr);
        CloseHandle(file);
    }
};

TEST_F(MacroLookup, TheMacroFolderPreferenceAndTheMacroFileNames) {
    CreateDirectoryA("C:\\Macros", nullptr);
    CreateDirectoryA("C:\\Notes", nullptr);
    Put("C:\\Macros\\greet");
    Put("C:\\Notes\\tune.mcr");
    GetPreference()->SetDocDirectory(2, "C:\\Macros");
    EXPECT_STREQ(find_macro_file("greet", FALSE, nullptr, FALSE), "C:\\Macros\\greet");
    EXPECT_STREQ(find_macro_file("C:\\Notes\\tune", FALSE, nullptr, FALSE), "C:\\Notes\\tune.mcr");
    // The macro documents' file names: their extension, case ignored.
    DOC_TEMPLATE* macros = GetDocManager()->GetTemplate(2);
    ASSERT_NE(macros, nullptr);
    struct Case {
        const char* name;
        BOOL macro;
    } cases[] = {{"C:\\Notes\\tune.mcr", TRUE}, {"TUNE.MCR", TRUE}, {"note.txt", FALSE},
                 {"C:\\x.mcr\\tune", FALSE}, {"tune", FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(macros->MatchFileName(c.name), c.macro) << c.name;
}

}  // namespace
