// The load report and save report of documents, and the undo record of the saved letter style.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/STYLE_DOC.h"
#include "lang/ARCHIVE.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "lang/UNDOER.h"
#include "scene/FONT.h"
#include "scene/LETTER_STYLE_CHECKPOINT_ITEM.h"
#include "scene/MISSING_OBJECTS.h"

namespace {

// Expected messages are built from the same string resources by id, so these tests check the
// layout and grouping and not the wording.
CString StyleReportText(UINT id) {
    CString text;
    load_string(text, id);
    return text;
}

// The second argument adds " - Bold" and the third " - Italic", and the finished name decides what
// counts as a duplicate. "FOO" matches "Foo" because case is ignored, so five calls leave three
// entries.
TEST(LoadReport, NamesAreKeptOnceWithTheirStyles) {
    MISSING_OBJECTS report;
    report.AddTypeface("Foo", 1, 0);
    report.AddTypeface("Foo", 1, 0);
    report.AddTypeface("FOO", 1, 0);
    report.AddTypeface("Bar", 1, 1);
    report.AddTypeface("Bar", 0, 1);
    ASSERT_EQ(report.m_missingTypefaces.GetCount(), 3);
    EXPECT_EQ(report.m_missingTypefaces[0], "Foo - Bold");
    EXPECT_EQ(report.m_missingTypefaces[1], "Bar - Bold - Italic");
    EXPECT_EQ(report.m_missingTypefaces[2], "Bar - Italic");

    // An empty replacement means nothing was substituted, so no pair is stored.
    report.AddSubstitution("a.sty", "");
    EXPECT_EQ(report.m_replacedNames.GetCount(), 0);
    report.AddSubstitution("a.sty", "C:\\STYLES\\A.STY");
    // "A.STY" matches "a.sty" without regard to case, and the first replacement stays. Both lists
    // must grow together, since an index in one refers to the same index in the other.
    report.AddSubstitution("A.STY", "D:\\A.STY");
    report.AddSubstitution("b.sty", "C:\\B.STY");
    ASSERT_EQ(report.m_replacedNames.GetCount(), 2);
    ASSERT_EQ(report.m_replacementNames.size(), 2u);
    EXPECT_EQ(report.m_replacementNames[0], "C:\\STYLES\\A.STY");
    EXPECT_EQ(report.m_replacementNames[1], "C:\\B.STY");

    report.AddStyleFile("x.sty");
    // This list stands apart: Clear leaves its entry in place, and HasAny answers false although
    // the entry is still there.
    report.m_seventhList.Add("kept");
    EXPECT_TRUE(report.HasAny());
    report.Clear();
    EXPECT_FALSE(report.HasAny());
    EXPECT_EQ(report.m_replacedNames.GetCount(), 0);
    EXPECT_TRUE(report.m_replacementNames.empty());
    EXPECT_EQ(report.m_seventhList.GetCount(), 1);
}

TEST(LoadReport, GroupedMessagesInOrder) {
    MISSING_OBJECTS report;
    EXPECT_TRUE(report.BuildMessages().empty());
    report.AddTypeface("Foo", 1, 0);
    report.AddTexturePicture("C:\\PIC\\BROKEN.TGA");
    // A style file gets no message of its own, so three additions give two messages.
    report.AddStyleFile("unreported.sty");
    std::vector<CString> messages = report.BuildMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], StyleReportText(2152) + "\n\n\tFoo - Bold\n\n" + StyleReportText(2158));
    EXPECT_EQ(messages[1], StyleReportText(2141) + "\n\n\tC:\\PIC\\BROKEN.TGA\n");
    // Guards the comparisons above: a string that failed to load would be empty on both sides and
    // still match.
    EXPECT_FALSE(StyleReportText(2152).IsEmpty());

    // Names of one kind share a message, one tabbed line each. This group goes between the
    // typefaces and the pictures, which moves the broken picture from index 1 to 2.
    report.AddTextureFile("gone.tif");
    report.AddTextureFile("other.tif");
    messages = report.BuildMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], StyleReportText(2142) + "\n\n\tgone.tif\n\tother.tif\n\n" + StyleReportText(2151));
}

TEST(LoadReport, DocumentsEmptyTheirReports) {
    TARSO_DOC doc;
    TARSO_DOC::GetMissingObjects(&doc)->AddTypeface("Foo", 0, 0);
    TARSO_DOC::GetChangedObjects(&doc)->AddToSecondList("a.tga");
    TARSO_DOC::GetChangedObjects(&doc)->AddToFourthList("b.tga");
    EXPECT_EQ(TARSO_DOC::GetMissingObjects(nullptr), nullptr);
    // Emptying the document clears only the missing objects; the changed objects stay until they
    // are cleared by hand.
    doc.DeleteContents();
    EXPECT_FALSE(doc.m_missingObjects.HasAny());
    EXPECT_TRUE(doc.m_changedObjects.HasAny());
    doc.m_changedObjects.Clear();
    EXPECT_FALSE(doc.m_changedObjects.HasAny());
    // The fourth list outlives Clear and is not counted by HasAny, which is why HasAny is false
    // with one entry left.
    EXPECT_EQ(doc.m_changedObjects.m_lists[3].GetCount(), 1);
}

// Holds the work for the plugged command, which takes no arguments; Run sets it just before the
// command and empties it afterwards.
std::function<void()> g_styleReportBody;
int StyleReportRunBody() {
    if (g_styleReportBody)
        g_styleReportBody();
    return 0;
}

// Gives null when the command's result is not a FONT. The returned pointer is built before the
// local result is destroyed.
KPTR<FONT> StyleReportMakeFont(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return KPTR<FONT>(dynamic_cast<FONT*>(result.Object()));
}

class LetterStyleUndo : public ::testing::Test {
protected:
    void SetUp() override {
        k_plug_command("heapdump", StyleReportRunBody);
        undoer = get_undoer();
        doc = new STYLE_DOC;
        // Constructing the document is enough to make it the current style document.
        ASSERT_EQ(GetStyleDoc(), doc);
    }
    void TearDown() override {
        undoer->Disable();
        k_plug_command("heapdump", nullptr, nullptr);
        g_styleReportBody = nullptr;
        delete doc;
        k_unwind_frames(3);
    }
    // Runs the body inside a command, so that what it records forms one undo step. The body is
    // dropped at once because the lambdas capture the test's locals by reference.
    void Run(std::function<void()> body) {
        g_styleReportBody = std::move(body);
        execute_command_text("heapdump");
        g_styleReportBody = nullptr;
    }
    UNDOER* undoer = nullptr;
    STYLE_DOC* doc = nullptr;
};

TEST_F(LetterStyleUndo, SavingAStyleIsOneStep) {
    ASSERT_EQ(undoer->Enable(), 0);
    KPTR<FONT> first = StyleReportMakeFont("font size=1.5");
    KPTR<FONT> second = StyleReportMakeFont("font size=3 bold=1");
    KPTR<LOOK> look = new LOOK;
    doc->SetStyle(first, look);
    Run([&] { doc->SaveStyle(); });
    EXPECT_TRUE(doc->GetSavedFont()->IsEqual(first));  // the style keeps copies
    // The second style has no look, so undoing its save must bring back both the font and the
    // look.
    doc->SetStyle(second, nullptr);
    Run([&] { doc->SaveStyle(); });
    EXPECT_TRUE(doc->GetSavedFont()->IsEqual(second));
    EXPECT_EQ(doc->GetSavedLook(), nullptr);

    cmd_undo();
    ASSERT_TRUE(doc->GetSavedFont());
    EXPECT_TRUE(doc->GetSavedFont()->IsEqual(first));
    ASSERT_TRUE(doc->GetSavedLook());
    EXPECT_TRUE(doc->GetSavedLook()->IsEqual(look));
    // The first step goes back to no saved style at all.
    cmd_undo();
    EXPECT_EQ(doc->GetSavedFont(), nullptr);
    EXPECT_EQ(doc->GetSavedLook(), nullptr);
}

TEST_F(LetterStyleUndo, NothingIsRecordedWhileUndoIsOff) {
    undoer->Disable();
    doc->SetStyle(StyleReportMakeFont("font"), nullptr);
    Run([&] { doc->SaveStyle(); });
    // The save itself still takes effect; only the undo record is left out.
    EXPECT_TRUE(doc->GetSavedFont());
    EXPECT_FALSE(undoer->CanUndo());
}

TEST_F(LetterStyleUndo, TheItemKeepsItsBytesInTheUndoFile) {
    KPTR<FONT> font = StyleReportMakeFont("font size=2 kerning=5 typeface=\"Liberation Serif\"");
    doc->SetSavedFont(font);
    KPTR<LETTER_STYLE_CHECKPOINT_ITEM> item(new LETTER_STYLE_CHECKPOINT_ITEM);
    item->Fill(doc);
    ASSERT_GT(item->m_data.GetLength(), 0u);

    MEMFILE undoFile;
    {
        // The inner block matters: the archive's destructor flushes its buffer into the file, and
        // the length is read right after.
        CArchive ar(&undoFile, CArchive::store);
        item->Serialize(ar);
    }
    EXPECT_EQ(undoFile.GetLength(), item->m_data.GetLength() + 4);
    // Writing left the position at the end, so loading from there would find nothing.
    undoFile.SeekToBegin();
    KPTR<LETTER_STYLE_CHECKPOINT_ITEM> back(new LETTER_STYLE_CHECKPOINT_ITEM);
    {
        CArchive ar(&undoFile, CArchive::load);
        back->Serialize(ar);
    }
    ASSERT_EQ(back->m_data.GetLength(), item->m_data.GetLength());
    std::vector<BYTE> a(item->m_data.GetLength()), b(back->m_data.GetLength());
    item->m_data.SeekToBegin();
    item->m_data.Read(a.data(), static_cast<UINT>(a.size()));
    back->m_data.SeekToBegin();
    back->m_data.Read(b.data(), static_cast<UINT>(b.size()));
    EXPECT_EQ(a, b);

    // Clearing the font first proves that Undo restores it from the item's bytes. The reads above
    // left the item's data at its end, and Undo must work from there too.
    doc->SetSavedFont(nullptr);
    back->Undo();
    ASSERT_TRUE(doc->GetSavedFont());
    EXPECT_TRUE(doc->GetSavedFont()->IsEqual(font));
    EXPECT_EQ(doc->GetSavedLook(), nullptr);

    // An empty item sets both back to none.
    KPTR<LETTER_STYLE_CHECKPOINT_ITEM> empty(new LETTER_STYLE_CHECKPOINT_ITEM);
    // With the font restored above and this look, both are set, so the nulls below can only come
    // from the empty item.
    doc->SetSavedLook(KPTR<LOOK>(new LOOK));
    empty->Undo();
    EXPECT_EQ(doc->GetSavedFont(), nullptr);
    EXPECT_EQ(doc->GetSavedLook(), nullptr);
}

}  // namespace
