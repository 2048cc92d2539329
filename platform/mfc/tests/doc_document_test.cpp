// Documents: path and title, the recent-file list, the modified flag, saving through a temporary
// file (a failed save keeps the old file and the flag), loading, and the save prompt.
#include <gtest/gtest.h>

#include "doc_kit.h"
#include "kavlo/TempRoot.h"
#include "plat/Dialogs.h"

namespace {

// Fixture with a temporary root, an application, scripted message boxes and one document. Members
// are built in the order declared and destroyed in reverse, so the root exists before the
// application and document and outlasts them.
class DocDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryA("C:\\Docs", NULL));
        app.SetRegistryKey("Velmora Systems");
        // Creates the recent-file list, with room for 4 names, that the tests index through
        // m_pRecentFileList. The registry key is set first because the list is read from the
        // profile.
        app.LoadStdProfileSettings(4);
        doc.m_bAutoDelete = FALSE;  // lives on the stack
    }

    kavlo::test::TempRoot root;
    CTestApp app;
    MessageBoxScript boxes;
    CNoteDoc doc;
};

TEST_F(DocDocumentTest, PathGivesTheTitleAndEntersTheRecentFileList) {
    doc.SetPathName("C:\\Docs\\Summer.not");
    EXPECT_EQ(doc.GetPathName(), "C:\\Docs\\Summer.not");
    EXPECT_EQ(doc.GetTitle(), "Summer.not");
    EXPECT_EQ((*app.m_pRecentFileList)[0], "C:\\Docs\\Summer.not");

    // A name without a folder is taken in the current folder; bAddToMRU FALSE leaves the list.
    ASSERT_TRUE(::SetCurrentDirectoryA("C:\\Docs"));
    doc.SetPathName("Winter.not", FALSE);
    EXPECT_EQ(doc.GetPathName(), "C:\\Docs\\Winter.not");
    EXPECT_EQ(doc.GetTitle(), "Winter.not");
    EXPECT_EQ((*app.m_pRecentFileList)[0], "C:\\Docs\\Summer.not");
    // Slot 1 is still empty, so the second path was not added further down the list either.
    EXPECT_TRUE((*app.m_pRecentFileList)[1].IsEmpty());

    doc.SetTitle("Own title");
    EXPECT_EQ(doc.GetTitle(), "Own title");
    EXPECT_EQ(doc.GetPathName(), "C:\\Docs\\Winter.not");
}

TEST_F(DocDocumentTest, SaveAndOpenRoundTripAndClearTheModifiedFlag) {
    // 11 characters, which is the length byte 0x0B expected in the file below.
    doc.m_text = "first draft";
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument("C:\\Docs\\a.not"));
    EXPECT_FALSE(doc.IsModified());
    // The framework's string: length byte and characters.
    EXPECT_EQ(ReadFileText("C:\\Docs\\a.not"), std::string("\x0B") + "first draft");
    EXPECT_EQ(FolderFiles("C:\\Docs"), std::vector<std::string>{"a.not"});  // no temporary left

    CNoteDoc other;
    other.m_bAutoDelete = FALSE;
    other.m_text = "stale";
    ASSERT_TRUE(other.OnOpenDocument("C:\\Docs\\a.not"));
    EXPECT_EQ(other.m_text, "first draft");
    // The old contents are cleared exactly once, before loading, so "stale" cannot mix with what
    // is read.
    EXPECT_EQ(other.m_nDeletes, 1);
    EXPECT_FALSE(other.IsModified());
    EXPECT_TRUE(boxes.boxes.empty());
}

// One way for a save to fail: the path to save to, whether the document's own writing fails, and
// whether the existing file is made read-only.
struct SaveFailure {
    const char* name;
    const char* path;
    bool failStore;
    bool readOnly;
};

TEST_F(DocDocumentTest, AFailedSaveKeepsTheOldFileAndTheFlagAndReports) {
    const SaveFailure cases[] = {
        {"write fails half way", "C:\\Docs\\keep.not", true, false},
        {"read-only target", "C:\\Docs\\keep.not", false, true},
        {"missing folder", "C:\\Nowhere\\keep.not", false, false},
    };
    for (const SaveFailure& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetFileAttributesA("C:\\Docs\\keep.not", FILE_ATTRIBUTE_NORMAL);
        // The attribute is reset above because the read-only row leaves it set, and this write
        // would then fail. In the first round there is no file yet, and the result of that call is
        // ignored.
        WriteFileText("C:\\Docs\\keep.not", "old contents");
        if (c.readOnly) {
            ASSERT_TRUE(::SetFileAttributesA("C:\\Docs\\keep.not", FILE_ATTRIBUTE_READONLY));
        }
        // Emptied for each row so that the count of one box below belongs to this save alone.
        boxes.boxes.clear();
        doc.m_text = "new contents";
        doc.m_bFailStore = c.failStore;
        doc.SetModifiedFlag();

        EXPECT_FALSE(doc.OnSaveDocument(c.path));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(ReadFileText("C:\\Docs\\keep.not"), "old contents");
        // The folder holds just the old file, so a save that broke off has removed its temporary
        // file.
        EXPECT_EQ(FolderFiles("C:\\Docs"), std::vector<std::string>{"keep.not"});
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_NE(boxes.boxes[0].text.find("keep.not"), std::string::npos) << boxes.boxes[0].text;
    }
}

TEST_F(DocDocumentTest, AFailedOpenReportsAndLeavesTheDocumentEmpty) {
    WriteFileText("C:\\Docs\\short.not", "\x20" "only a few");  // the string claims 32 bytes
    doc.m_text = "before";
    EXPECT_FALSE(doc.OnOpenDocument("C:\\Docs\\short.not"));
    // The contents were cleared before reading began, so the failure leaves neither "before" nor
    // part of the file. Only 10 of the 32 promised bytes were there.
    EXPECT_TRUE(doc.m_text.IsEmpty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "short.not is not in the expected format.");
    EXPECT_EQ(boxes.boxes[0].help, static_cast<UINT>(AFX_IDP_FAILED_TO_OPEN_DOC));

    // A missing file is reported before anything is touched.
    doc.m_text = "kept";
    EXPECT_FALSE(doc.OnOpenDocument("C:\\Docs\\absent.not"));
    EXPECT_EQ(doc.m_text, "kept");
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(DocDocumentTest, SaveModifiedAsksAndActsOnTheAnswer) {
    doc.SetPathName("C:\\Docs\\ask.not");
    doc.m_text = "v1";
    EXPECT_TRUE(doc.SaveModified());  // not modified: no question
    EXPECT_TRUE(boxes.boxes.empty());

    doc.SetModifiedFlag();
    // Used in this order by the next three calls. Cancel returns FALSE, No returns TRUE without
    // writing, and Yes tries to save. None of them clears the modified flag, so each call asks
    // again.
    boxes.answers = {IDCANCEL, IDNO, IDYES};
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(FileExists("C:\\Docs\\ask.not"));
    // Yes with a file that does not exist yet asks for a name; the file dialog is cancelled.
    plat::dialogs::ClearRecordedDialogs();
    // Queued before the call because the file dialog is modal and has to find its answer waiting.
    plat::dialogs::PushButton(plat::dialogs::DialogKind::FileDialog, IDCANCEL);
    EXPECT_FALSE(doc.SaveModified());
    auto dialogs = plat::dialogs::RecordedDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, plat::dialogs::DialogKind::FileDialog);
    EXPECT_EQ(dialogs[0].result, IDCANCEL);
    // The boxes add up over the test: one question for each of the three answers.
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, "Save changes to ask.not?");
    EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL));

    // Yes with an existing file saves it in place.
    WriteFileText("C:\\Docs\\ask.not", "old");
    boxes.answers = {IDYES};
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsModified());
    // The length byte 2 followed by the two characters of "v1", with nothing left of "old".
    EXPECT_EQ(ReadFileText("C:\\Docs\\ask.not"), "\x02v1");
}

TEST_F(DocDocumentTest, SaveAsTakesTheNameFromThePromptAndBecomesThePath) {
    // Static because the hook is a plain function pointer: a lambda turned into one cannot capture
    // a local.
    static CString s_offered;
    AFX_WND_HOOKS hooks = {};
    hooks.pfnPromptFileName = [](CString& fileName, LPCTSTR, DWORD, BOOL bOpen, const CString&,
                                 LPCTSTR, int) -> BOOL {
        s_offered = fileName;
        fileName = "C:\\Docs\\chosen.not";
        // Accepts the name only when the prompt is for saving; a prompt for opening would count as
        // cancelled.
        return !bOpen;
    };
    doc.SetTitle("My #1 note");
    doc.m_text = "body";
    doc.SetModifiedFlag();
    BOOL saved = FALSE;
    {
        // The hook is installed for this block only, so the checks that follow run without it.
        ScopedWndHooks prompt(hooks);
        saved = doc.DoSave(NULL);
    }
    ASSERT_TRUE(saved);
    // "My #1 note" is offered as "My", without the blank before the number sign.
    EXPECT_EQ(s_offered, "My");  // the title up to the first unsuitable character
    EXPECT_EQ(doc.GetPathName(), "C:\\Docs\\chosen.not");
    EXPECT_EQ(doc.GetTitle(), "chosen.not");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ((*app.m_pRecentFileList)[0], "C:\\Docs\\chosen.not");

    // Save As onto an existing file that then fails leaves that file alone.
    WriteFileText("C:\\Docs\\chosen.not", "keep me");
    // The hook gives the same name again, so this save is aimed at the file just written with
    // "keep me".
    doc.m_bFailStore = true;
    doc.SetModifiedFlag();
    {
        ScopedWndHooks prompt(hooks);
        saved = doc.DoSave(NULL);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileText("C:\\Docs\\chosen.not"), "keep me");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocDocumentTest, CommandsOfTheDocumentsMap) {
    doc.SetPathName("C:\\Docs\\cmd.not");
    // The file has to exist, since saving to a path with no file asks for a name instead, as
    // SaveModified does above.
    WriteFileText("C:\\Docs\\cmd.not", "x");
    doc.m_text = "saved by command";
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL));
    EXPECT_FALSE(doc.IsModified());
    // The length byte 0x10 is 16, the number of characters in "saved by command".
    EXPECT_EQ(ReadFileText("C:\\Docs\\cmd.not"), "\x10saved by command");
}

}  // namespace
