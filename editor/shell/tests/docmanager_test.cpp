// The document manager's file prompt and the memory file that holds undo steps.
#include <plat/Dialogs.h>

#include "settings_kit.h"
#include "shell/XDocManager.h"
#include "shell/ZandorCntrItem.h"

namespace dialogs = plat::dialogs;

namespace {

// A template with fixed document strings, without resources.
class MovieTemplate : public CDocTemplate {
public:
    // The base gets resource id 0 and no runtime classes, so the strings are set here directly:
    // seven fields split by line feeds, of which the fourth is the filter's name and the fifth its
    // extension.
    MovieTemplate(const char* strings) : CDocTemplate(0, NULL, NULL, NULL) { m_strDocStrings = strings; }
    POSITION GetFirstDocPosition() const override { return NULL; }
    CDocument* GetNextDoc(POSITION&) const override { return NULL; }
    CDocument* OpenDocumentFile(LPCTSTR, BOOL = TRUE) override { return NULL; }
    void SetDefaultTitle(CDocument*) override {}
};

class DocManagerTest : public ::testing::Test {
protected:
    DocManagerTest() {
        app.m_pResourceLibraries = &libraries;
        dialogs::ResetDialogTesting();
    }
    ~DocManagerTest() override {
        dialogs::ResetDialogTesting();
        // The libraries member is declared after app and so is destroyed before it; clearing the
        // pointer here keeps app from holding a dead object.
        app.m_pResourceLibraries = NULL;
    }
    kavlo::test::TempRoot root;
    ZandorApp app;
    ResourceLibraries libraries;
};

TEST_F(DocManagerTest, TheFilterListsTheMovieTemplateFirstAndAllFilesLast) {
    XDocManager manager;
    MovieTemplate movies("Kavlo 400\nMovie\nMovie\nKavlo 400 Movies (*.zdr)\n.zdr\nKavlo400.Movie\nKavlo 400 Movie");
    // Its fourth and fifth fields are empty, so it must add nothing: the count of 2 below is the
    // movie entry plus All Files.
    MovieTemplate bare("X\nX\nX\n\n\nX.X\nX");
    manager.AddDocTemplate(&movies);
    manager.AddDocTemplate(&bare);
    CString ext;
    int count = 0;
    CString filter = manager.BuildFilter(NULL, &ext, &count);
    // The filter holds NULs between its parts, so both strings are built with a length; from the
    // pointer alone the text would end after 24 characters. The 51 includes the last NUL.
    EXPECT_EQ(std::string(filter, filter.GetLength()),
              std::string("Kavlo 400 Movies (*.zdr)\0*.zdr\0All Files (*.*)\0*.*\0", 51));
    EXPECT_EQ(std::string(ext), "zdr");
    EXPECT_EQ(count, 2);
    // The templates are declared after the manager and so are destroyed before it; emptying the
    // list leaves it no pointers to them.
    manager.m_templateList.RemoveAll();
}

TEST_F(DocManagerTest, ThePromptAnswersTheDialogsPath) {
    XDocManager manager;
    ::CreateDirectory("C:\\movies", NULL);
    dialogs::PushFileAnswer("C:\\movies\\chosen.zdr");
    CString name;
    EXPECT_TRUE(manager.DoPromptFileName(name, 61440, 0, FALSE, NULL));
    EXPECT_EQ(std::string(name), "C:\\movies\\chosen.zdr");
    dialogs::PushFileAnswer("", IDCANCEL);
    EXPECT_FALSE(manager.DoPromptFileName(name, 61440, 0, FALSE, NULL));
}

TEST(ZandorCntrItemTest, EveryItemSitsAtTheSamePlace) {
    ZandorCntrItem item;
    CRect rect;
    item.OnGetItemPosition(rect);
    EXPECT_EQ(rect, CRect(10, 10, 210, 210));
}

}  // namespace
