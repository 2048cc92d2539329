// Questions and warnings through the platform's message box, answered by script.
#include <string>
#include <vector>

#include "plat/Dialogs.h"
#include "settings_kit.h"
#include "shell/MessageBoxes.h"

using namespace settings_kit;
namespace dialogs = plat::dialogs;

namespace {

class MessageBoxTest : public ScriptedBoxTest {};

TEST_F(MessageBoxTest, AnEmptyCaptionIsTheApplicationTitle) {
    Answer(IDCANCEL);
    EXPECT_EQ(ShowMessageBox("Delete the clip?", "", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    auto records = dialogs::RecordedDialogs();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, dialogs::DialogKind::MessageBox);
    EXPECT_EQ(records[0].caption, "Kavlo 400");
    EXPECT_TRUE(Shown("Delete the clip?"));

    Answer(IDOK);
    EXPECT_EQ(ShowMessageBox("Saved.", "Movie", MB_OK), IDOK);
    EXPECT_EQ(dialogs::RecordedDialogs().back().caption, "Movie");
}

TEST_F(MessageBoxTest, YesAndNoComeBackAsPressed) {
    Answer(IDYES);
    EXPECT_EQ(ShowMessageBox("Replace?", "", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDYES);
    Answer(IDNO);
    EXPECT_EQ(ShowMessageBox("Replace?", "", MB_YESNO), IDNO);
}

TEST_F(MessageBoxTest, ATextByIdHasTheApplicationTitle) {
    Answer(IDOK);
    EXPECT_EQ(ShowMessageBoxId(50858, MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(dialogs::RecordedDialogs().back().caption, "Kavlo 400");
    EXPECT_TRUE(Shown("The new language will be used the next time Kavlo 400 starts."));
}

}  // namespace
