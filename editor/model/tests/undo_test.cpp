// Commands, checkpoints and the undoer: names, merging, the byte limit and the redo rules.
#include "command_kit.h"
#include "model/Checkpoint.h"
#include "model/Command.h"
#include "shell/StringUtil.h"
#include "shell/XMemFile.h"
#include "views/TopBar.h"

using namespace model_kit;

// Test commands: a mergeable seek-like kind that remembers a value, a kind that writes a block of
// a chosen size, and one whose Do writes nothing.
int g_value = 0;

class SetAlbumStyleCommand : public Command {
    DECLARE_SERIAL(SetAlbumStyleCommand)
public:
    SetAlbumStyleCommand(int target = 0) : m_target(target) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << static_cast<DWORD>(m_target);
        else {
            DWORD v;
            ar >> v;
            m_target = static_cast<int>(v);
        }
    }
    BOOL CanMerge() override { return TRUE; }
    void Do(CArchive& ar) override {
        ar << static_cast<DWORD>(g_value);
        g_value = m_target;
    }
    void Undo(CArchive& ar) override {
        DWORD v;
        ar >> v;
        g_value = static_cast<int>(v);
    }
    int m_target;
};
IMPLEMENT_SERIAL(SetAlbumStyleCommand, Command, VERSIONABLE_SCHEMA | 1)

class BlockCommand : public Command {
    DECLARE_SERIAL(BlockCommand)
public:
    BlockCommand(int bytes = 0) : m_bytes(bytes) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << static_cast<DWORD>(m_bytes);
        else {
            DWORD v;
            ar >> v;
            m_bytes = static_cast<int>(v);
        }
    }
    UINT GetNameId() override { return 50310; }
    void Do(CArchive& ar) override {
        std::vector<BYTE> block(m_bytes, 0x5A);
        ar.Write(block.data(), m_bytes);
    }
    int m_bytes;
};
IMPLEMENT_SERIAL(BlockCommand, Command, VERSIONABLE_SCHEMA | 1)

class NothingCommand : public Command {
    DECLARE_SERIAL(NothingCommand)
};
IMPLEMENT_SERIAL(NothingCommand, Command, VERSIONABLE_SCHEMA | 1)

namespace {

struct RecordingCmdUI : CCmdUI {
    BOOL enabled = TRUE;
    int check = 0;
    CString text;
    void Enable(BOOL on = TRUE) override { enabled = on; }
    void SetCheck(int value = 1) override { check = value; }
    void SetText(LPCTSTR value) override { text = value; }
};

class UndoTest : public CommandTest {
protected:
    UndoTest() { g_value = 0; }
};

TEST_F(UndoTest, DefaultNamesComeFromTheClassNameAndIdsFromTheResources) {
    EXPECT_EQ(std::string(Command::MakeDefaultName("SetAlbumStyleCommand")), "Set Album Style");
    EXPECT_EQ(std::string(Command::MakeDefaultName("Resize")), "Resize");
    SetAlbumStyleCommand unnamed;
    EXPECT_EQ(std::string(unnamed.GetName()), "Set Album Style");
    EXPECT_TRUE(Traced("Set Album Style: using default name\n"));
    BlockCommand named(1);
    EXPECT_EQ(std::string(named.GetName()), "Delete Clips");
}

TEST_F(UndoTest, ConsecutiveMergeableCommandsMakeOneStepThatUndoesToTheFirstState) {
    g_value = 7;
    SetAlbumStyleCommand(1).Execute(TRUE);
    SetAlbumStyleCommand(2).Execute(TRUE);
    SetAlbumStyleCommand(3).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), 1);
    EXPECT_EQ(g_value, 3);
    undoer.Undo();
    EXPECT_EQ(g_value, 7);
    undoer.Redo();
    EXPECT_EQ(g_value, 3);
    // A command of another kind does not merge.
    BlockCommand(10).Execute(TRUE);
    SetAlbumStyleCommand(4).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), 3);
}

TEST_F(UndoTest, RedoListRules) {
    SetAlbumStyleCommand(1).Execute(TRUE);
    BlockCommand(10).Execute(TRUE);
    undoer.Undo();
    EXPECT_EQ(undoer.GetRedoCount(), 1);
    undoer.Undo();
    EXPECT_EQ(undoer.GetRedoCount(), 2);
    EXPECT_EQ(g_value, 0);
    // Redo keeps the rest of the redo list.
    undoer.Redo();
    EXPECT_EQ(undoer.GetRedoCount(), 1);
    EXPECT_EQ(g_value, 1);
    // A new command clears it.
    BlockCommand(5).Execute(TRUE);
    EXPECT_EQ(undoer.GetRedoCount(), 0);
    EXPECT_EQ(undoer.GetRedoBytes(), 0u);
    // Undo and redo on empty lists do nothing.
    undoer.ClearUndo();
    undoer.Undo();
    undoer.Redo();
    EXPECT_EQ(undoer.GetUndoCount(), 0);
}

TEST_F(UndoTest, TheByteLimitDropsTheOldestButKeepsTheNewestStep) {
    BlockCommand(60000).Execute(TRUE);
    BlockCommand(50000).Execute(TRUE);
    ASSERT_EQ(undoer.GetUndoCount(), 1);
    EXPECT_EQ(undoer.GetUndoBytes(), undoer.PeekUndo()->GetSize());
    // A single step over the limit stays, so it can still be undone.
    BlockCommand(150000).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), 1);
    EXPECT_GT(undoer.GetUndoBytes(), Undoer::kUndoLimit);
    // Many small steps: the total stays within the limit.
    for (int i = 0; i < 50; i++)
        BlockCommand(4000).Execute(TRUE);
    EXPECT_LE(undoer.GetUndoBytes(), Undoer::kUndoLimit);
    EXPECT_EQ(undoer.GetUndoCount(), static_cast<int>(Undoer::kUndoLimit / undoer.PeekUndo()->GetSize()));
}

TEST_F(UndoTest, ACommandThatChangesNothingRecordsNothing) {
    EXPECT_FALSE(NothingCommand().Execute(TRUE));
    EXPECT_EQ(undoer.GetUndoCount(), 0);
    EXPECT_TRUE(BlockCommand(1).Execute(TRUE));
    EXPECT_FALSE(BlockCommand(1).Execute(FALSE));
    EXPECT_EQ(undoer.GetUndoCount(), 1);
}

TEST_F(UndoTest, CheckpointSizeNameAndSharedCopies) {
    BlockCommand(100).Execute(TRUE);
    Checkpoint* checkpoint = undoer.PeekUndo();
    EXPECT_EQ(checkpoint->GetSize(), checkpoint->GetMemFile()->GetLength() + 20);
    EXPECT_EQ(std::string(checkpoint->GetCommandName()), "Delete Clips");
    // A buffer shrunk to its length after recording.
    EXPECT_EQ(checkpoint->GetMemFile()->GetBufferSize(), checkpoint->GetMemFile()->GetLength());
    {
        RefPtr<Checkpoint> copy(checkpoint->Clone());
        EXPECT_EQ(copy->GetMemFile(), checkpoint->GetMemFile());
    }
    // The copy went; the original's file is still whole.
    EXPECT_EQ(std::string(checkpoint->GetCommandName()), "Delete Clips");
}

TEST_F(UndoTest, MenuTextsAndButtons) {
    RecordingCmdUI ui;
    undoer.OnUpdateEditUndo(&ui);
    EXPECT_FALSE(ui.enabled);
    EXPECT_EQ(std::string(ui.text), "Can't Undo\tCtrl+Z");
    BlockCommand(3).Execute(TRUE);
    EXPECT_TRUE(GetTopBar()->m_bUndoEnabled);
    EXPECT_FALSE(GetTopBar()->m_bRedoEnabled);
    undoer.OnUpdateEditUndo(&ui);
    EXPECT_TRUE(ui.enabled);
    // The menu puts a blank of its own after the text (the top bar's tips do not).
    EXPECT_EQ(std::string(ui.text), std::string(LoadResString(50208)) + " Delete Clips\tCtrl+Z");
    undoer.Undo();
    EXPECT_TRUE(GetTopBar()->m_bRedoEnabled);
    undoer.OnUpdateEditRedo(&ui);
    EXPECT_EQ(std::string(ui.text), std::string(LoadResString(50210)) + " Delete Clips\tCtrl+Y");
}

TEST(XMemFileTest, FreeExtraShrinksToTheLength) {
    XMemFile file(1024);
    file.Write("abc", 3);
    EXPECT_EQ(file.GetBufferSize(), 1024u);
    file.FreeExtra();
    EXPECT_EQ(file.GetBufferSize(), 3u);
    file.FreeExtra();  // already equal: nothing happens
    file.SeekToBegin();
    char text[4] = {};
    file.Read(text, 3);
    EXPECT_STREQ(text, "abc");
    XMemFile empty;
    empty.FreeExtra();
    EXPECT_EQ(empty.GetBufferSize(), 0u);
}

}  // namespace
