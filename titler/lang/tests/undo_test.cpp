// Undo steps: the records of a step, the two undo files and their record layout, grouped steps of
// one running program, redo, and steps that cannot be read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TarsoStatus.h"
#include "lang/CHECKPOINT.h"
#include "lang/KClass.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/UNDOER.h"
#include "lang_kit.h"

namespace {

// The state the test commands change: a number and, for large steps, a payload size.
int g_value = 0;
int g_payload = 0;

// Puts the number back.
class TEST_VALUE_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(TEST_VALUE_ITEM)
    DECLARE_KCLASS(TEST_VALUE_ITEM)
public:
    TEST_VALUE_ITEM() : CHECKPOINT_ITEM(KCLASS_RECORD(TEST_VALUE_ITEM)) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << m_old << m_payload;
        else
            ar >> m_old >> m_payload;
    }
    void Undo() override { g_value = m_old; }
    int32_t m_old = 0;
    CString m_payload;
};
IMPLEMENT_SERIAL(TEST_VALUE_ITEM, CHECKPOINT_ITEM, 1)
IMPLEMENT_KCLASS(TEST_VALUE_ITEM, "tck1")

void Change(int value) {
    if (checkpoint_recording()) {
        KPTR<TEST_VALUE_ITEM> item(new TEST_VALUE_ITEM);
        item->m_old = g_value;
        if (g_payload)
            item->m_payload = CString('p', g_payload);
        item->Record();
    }
    g_value = value;
}

// Two undoable rows get test bodies: one adds 1 to the number, one changes nothing.
int Bump() {
    Change(g_value + 1);
    return 0;
}
int Nothing() { return 0; }

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_kclass(KCLASS_RECORD(TEST_VALUE_ITEM));
        k_plug_command("layers_to_bgd", Bump);
        k_plug_command("tabs_to_spacers", Nothing);
        g_value = 0;
        g_payload = 0;
        undoer = get_undoer();
        ASSERT_EQ(undoer->Enable(), 0);
        ClearBoxes();
    }
    void TearDown() override {
        undoer->Disable();
        k_plug_command("layers_to_bgd", nullptr, nullptr);
        k_plug_command("tabs_to_spacers", nullptr, nullptr);
        k_unwind_frames(3);
    }
    // Plays a program of the kind a typed command line makes, or of another kind.
    static void RunProgram(const char* text, int kind = 1) {
        compile_command_text(text, kind);
        for (int tick = 0; tick < 50 && kframe_current() != kframe_base(); tick++)
            k_play_tick();
        ASSERT_EQ(kframe_current(), kframe_base());
    }
    static std::string Status() { return StatusBuffer(); }
    static std::string Text(UINT id) {
        CString text;
        load_string(text, id);
        return static_cast<LPCSTR>(text);
    }
    // The bytes of the current undo file; its position stays at its end.
    std::vector<BYTE> FileBytes() {
        CFile* file = undoer->GetCurrentFile();
        std::vector<BYTE> bytes(file->GetLength());
        file->SeekToBegin();
        if (!bytes.empty())
            file->Read(bytes.data(), static_cast<UINT>(bytes.size()));
        file->SeekToEnd();
        return bytes;
    }
    void Overwrite(LONG offset, UINT from, const void* data, UINT size) {
        CFile* file = undoer->GetCurrentFile();
        file->Seek(offset, from);
        file->Write(data, size);
        file->SeekToEnd();
    }
    UNDOER* undoer = nullptr;
};

int32_t TrailingLength(const std::vector<BYTE>& bytes, size_t end) {
    int32_t n = 0;
    memcpy(&n, bytes.data() + end - 4, 4);
    return n;
}

TEST_F(UndoTest, StepIsStoredStepFollowedByItsLength) {
    execute_command_text("layers_to_bgd");
    execute_command_text("layers_to_bgd");
    EXPECT_EQ(g_value, 2);
    std::vector<BYTE> bytes = FileBytes();
    ASSERT_GT(bytes.size(), 8u);
    // Walking back from the end by the lengths lands exactly on the start of the file.
    size_t end = bytes.size();
    int steps = 0;
    while (end > 0) {
        int32_t n = TrailingLength(bytes, end);
        ASSERT_GT(n, 0);
        ASSERT_LE(static_cast<size_t>(n) + 4, end);
        end -= static_cast<size_t>(n) + 4;
        steps++;
    }
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(undoer->CanUndo());
    cmd_undo();
    EXPECT_EQ(g_value, 1);
    EXPECT_EQ(FileBytes().size(), bytes.size() - TrailingLength(bytes, bytes.size()) - 4);
    cmd_undo();
    EXPECT_EQ(g_value, 0);
    EXPECT_FALSE(undoer->CanUndo());
    cmd_undo();
    EXPECT_EQ(Status(), Text(2332));
}

TEST_F(UndoTest, AStepAbove2MbGoesToTheOtherFileEmptiedFirst) {
    g_payload = 1100000;
    for (int i = 0; i < 3; i++)
        execute_command_text("layers_to_bgd");
    // The third step would start above 2 MB: it is the first of the second file.
    EXPECT_EQ(undoer->GetCurrentPath(), undoer->GetPath(2));
    execute_command_text("layers_to_bgd");
    execute_command_text("layers_to_bgd");
    // Back to the first file, which loses the two oldest steps.
    EXPECT_EQ(undoer->GetCurrentPath(), undoer->GetPath(1));
    EXPECT_EQ(g_value, 5);
    int undone = 0;
    while (undoer->CanUndo() && undone < 10) {
        cmd_undo();
        undone++;
    }
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(g_value, 2);
}

TEST_F(UndoTest, OneUndoTakesBackAWholeProgram) {
    execute_command_text("layers_to_bgd");  // a step of its own before the program
    const char program[] = "layers_to_bgd; layers_to_bgd; layers_to_bgd";
    RunProgram(program);
    EXPECT_EQ(g_value, 4);
    cmd_undo();
    EXPECT_EQ(g_value, 1);
    const std::vector<CString>& redo = undoer->GetRedoList();
    ASSERT_EQ(redo.size(), 2u);
    EXPECT_STREQ(redo[0], program);
    cmd_redo();
    EXPECT_EQ(g_value, 4);
    EXPECT_TRUE(undoer->GetRedoList().empty());
}

// A program's step carries a text whose redo does what ran: a typed line's or the macro editor's
// own text. A K file run by name keeps the text "play".
TEST_F(UndoTest, AProgramsStepNamesWhatRedoRuns) {
    const char program[] = "layers_to_bgd; layers_to_bgd";
    const struct {
        int kind;
        const char* name;
        const char* redo;
    } kinds[] = {{1, "command", program}, {2, "macro", program}, {3, "macro", "play"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        RunProgram(program, k.kind);
        EXPECT_EQ(undoer->GetLastName(), k.name);
        cmd_undo();
        const std::vector<CString>& redo = undoer->GetRedoList();
        ASSERT_EQ(redo.size(), 2u);
        EXPECT_STREQ(redo[0], k.redo);
        if (k.kind != 3) {
            EXPECT_EQ(g_value, 0);
            cmd_redo();
            EXPECT_EQ(g_value, 2);
            EXPECT_TRUE(Boxes().empty());
        }
        while (undoer->CanUndo())
            cmd_undo();
    }
}

// Redone, a program is one step again: one undo takes all of it back, and its redo runs it once.
TEST_F(UndoTest, ARedoneProgramIsOneStepAgain) {
    execute_command_text("layers_to_bgd");
    RunProgram("layers_to_bgd; layers_to_bgd; layers_to_bgd", 2);
    cmd_undo();
    cmd_redo();
    EXPECT_EQ(g_value, 4);
    cmd_undo();
    EXPECT_EQ(g_value, 1);
    EXPECT_EQ(undoer->GetRedoList().size(), 2u);
    cmd_redo();
    EXPECT_EQ(g_value, 4);
    EXPECT_EQ(undoer->GetLastName(), "macro");
}

// A redo that fails part way keeps what it did undoable.
TEST_F(UndoTest, ARedoThatFailsPartWayIsUndoneWhole) {
    compile_command_text("layers_to_bgd; layers_to_bgd; no_such_macro", 2);
    for (int tick = 0; tick < 10 && kframe_current() != kframe_base(); tick++)
        Catch([] { k_play_tick(); });
    k_unwind_frames(3);
    ASSERT_EQ(g_value, 2);
    cmd_undo();
    ASSERT_EQ(g_value, 0);
    EXPECT_TRUE(Catch([] { cmd_redo(); }).tarso);
    k_unwind_frames(3);
    EXPECT_EQ(g_value, 2);
    cmd_undo();
    EXPECT_EQ(g_value, 0);
}

TEST_F(UndoTest, EmptyStepWritesNothingButTheLabelMovesOn) {
    execute_command_text("layers_to_bgd");
    DWORD length = undoer->GetCurrentLength();
    CString bumpLabel = undoer->GetLastName();
    execute_command_text("tabs_to_spacers");
    EXPECT_EQ(undoer->GetCurrentLength(), length);
    CString nothingLabel = command_undo_text("tabs_to_spacers");
    EXPECT_EQ(undoer->GetLastName(), nothingLabel);
    execute_command_text("layers_to_bgd");
    cmd_undo();
    EXPECT_EQ(undoer->GetLastName(), nothingLabel);  // the undone step's label
    EXPECT_EQ(undoer->GetRedoLabel(), bumpLabel);
    EXPECT_EQ(g_value, 1);
    // A program whose first command records nothing: its later steps start their own group and
    // do not reach into the step before the program.
    RunProgram("tabs_to_spacers; layers_to_bgd; layers_to_bgd");
    EXPECT_EQ(g_value, 3);
    cmd_undo();
    EXPECT_EQ(g_value, 1);
    EXPECT_TRUE(undoer->CanUndo());
}

TEST_F(UndoTest, RedoRunsTheTextAgainAndANewCommandClearsIt) {
    for (int i = 0; i < 3; i++)
        execute_command_text("layers_to_bgd");
    cmd_undo();
    cmd_undo();
    EXPECT_EQ(g_value, 1);
    EXPECT_EQ(undoer->GetRedoList().size(), 4u);
    cmd_redo();
    EXPECT_EQ(g_value, 2);
    EXPECT_EQ(undoer->GetRedoList().size(), 2u);  // redo keeps what is left
    execute_command_text("layers_to_bgd");
    EXPECT_TRUE(undoer->GetRedoList().empty());
    cmd_redo();
    EXPECT_EQ(Status(), Text(2333));
}

TEST_F(UndoTest, UnreadableStepIsDroppedWithAMessageNotHalfApplied) {
    execute_command_text("layers_to_bgd");
    RunProgram("layers_to_bgd; layers_to_bgd");
    ASSERT_EQ(g_value, 3);
    // Spoil the first step of the program (the group's head): the bytes just before its length.
    std::vector<BYTE> bytes = FileBytes();
    size_t end = bytes.size();
    end -= static_cast<size_t>(TrailingLength(bytes, end)) + 4;  // the program's second step
    size_t headEnd = end;
    const BYTE junk[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    Overwrite(static_cast<LONG>(headEnd - 8), CFile::begin, junk, 4);
    cmd_undo();
    EXPECT_EQ(g_value, 3);  // nothing of the group applied
    EXPECT_EQ(Status(), Text(2374));
    EXPECT_FALSE(Boxes().empty());
    EXPECT_FALSE(undoer->CanUndo());  // a new, empty history
    EXPECT_TRUE(undoer->IsEnabled());
    // A trailing length that points before the file's start is refused the same way.
    execute_command_text("layers_to_bgd");
    const int32_t huge = 0x7FFFFFF0;
    Overwrite(-4, CFile::end, &huge, 4);
    cmd_undo();
    EXPECT_EQ(g_value, 4);
    EXPECT_EQ(Status(), Text(2374));
}

TEST_F(UndoTest, FilesAreUniqueAndGoWhenUndoIsSwitchedOff) {
    UNDOER other;
    ASSERT_EQ(other.Enable(), 0);
    EXPECT_EQ(other.Enable(), 1);  // already on: nothing changes
    std::vector<CString> paths = {undoer->GetPath(1), undoer->GetPath(2), other.GetPath(1),
                                  other.GetPath(2)};
    for (size_t i = 0; i < paths.size(); i++)
        for (size_t j = i + 1; j < paths.size(); j++)
            EXPECT_STRNE(paths[i], paths[j]);
    for (const CString& path : paths)
        EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_EQ(other.Disable(), 1);
    EXPECT_EQ(undoer->Disable(), 1);
    for (const CString& path : paths)
        EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    // Off: commands record nothing and undo says so.
    execute_command_text("layers_to_bgd");
    EXPECT_FALSE(undoer->CanUndo());
    cmd_undo();
    EXPECT_EQ(Status(), Text(1508));
    EXPECT_EQ(g_value, 1);
}

TEST_F(UndoTest, RecordsUndoNewestFirstAndRoundTrip) {
    // No open step: nothing is recorded.
    Change(5);
    EXPECT_EQ(undoer->GetCurrentLength(), 0u);
    ASSERT_EQ(undoer->BeginCheckpoint(0, 0), 1);
    EXPECT_EQ(undoer->BeginCheckpoint(0, 0), 0);  // one step at a time
    Change(6);
    Change(7);
    Change(8);
    int doc = 0;
    EXPECT_EQ(checkpoint_mark_modified_recorded(&doc), 0);
    EXPECT_EQ(checkpoint_mark_modified_recorded(&doc), 1);
    EXPECT_EQ(checkpoint_mark_doc_saved(&doc), 0);
    EXPECT_EQ(checkpoint_mark_doc_saved(nullptr), 1);
    undoer->SetCommandText("three changes");
    undoer->FinishCheckpoint();
    EXPECT_EQ(undoer->GetLastName(), "three");
    KPTR<CHECKPOINT> step(undoer->ReadLastCheckpoint());
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetName(), "three changes");
    EXPECT_EQ(step->GetItemCount(), 3);
    step->Undo();  // 8 -> 7 -> 6 -> 5, newest first
    EXPECT_EQ(g_value, 5);
    // Stored and loaded again, a step keeps its name, label, codes and records.
    step->m_label = "before";
    step->m_group = 1;
    step->m_second = 128;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        KPTR<CHECKPOINT> stored = step;
        stored.Serialize(ar);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    KPTR<CHECKPOINT> loaded;
    loaded.Serialize(ar);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetName(), "three changes");
    EXPECT_EQ(loaded->GetLabel(), "before");
    EXPECT_EQ(loaded->m_group, 1);
    EXPECT_EQ(loaded->m_second, 128);
    EXPECT_EQ(loaded->GetItemCount(), 3);
}

// A stored step whose list holds something other than an undo record (the step itself, say) is
// refused as bad input.
TEST_F(UndoTest, StepListingOtherObjectsIsBadInput) {
    for (bool itself : {false, true}) {
        CMemFile file;
        {
            KPTR<CHECKPOINT> step(new CHECKPOINT);
            if (itself)
                step->m_items.AddHead(step);
            else
                step->m_items.AddHead(new CHECKPOINT_ITEM), step->m_items.AddHead(new CHECKPOINT);
            CArchive ar(&file, CArchive::store);
            KPTR<CHECKPOINT> stored = step;
            stored.Serialize(ar);
            ar.Close();
            step->m_items.RemoveAll();
        }
        file.SeekToBegin();
        Thrown t = Catch([&] {
            CArchive ar(&file, CArchive::load);
            KPTR<CHECKPOINT> loaded;
            loaded.Serialize(ar);
        });
        EXPECT_NE(t.text.find("Error in input file: bad CHECKPOINT"), std::string::npos) << t.text;
        clear_reference_list();
    }
}

}  // namespace
