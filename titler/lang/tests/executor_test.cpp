// The executor's own switches: what the macro recorder takes under the call flags, the recorder's
// state as @recording, the interrupt breaking into a K file, the frame kinds that may run, running
// text with separator marks, and a nested run that gives its temporary values back.
#include <gtest/gtest.h>

#include <afx.h>
#include <string>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang_kit.h"
#include "scene/MacroRecording.h"
#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include <kavlo/HeldClock.h>

namespace {

std::vector<std::string> g_recorded;

KVAL ExecEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

// Runs box 1 2 3 4 from C with the flags; answers whether the recorder took its text.
bool Recorded(int flags) {
    g_recorded.clear();
    KVAL args[4];
    for (int i = 0; i < 4; i++)
        kval_set_int(i + 1, &args[i]);
    perform_argaction(flags | PA_COMMAND_GIVEN, nullptr, 0, find_command("box"), args, 4);
    return !g_recorded.empty() && g_recorded.back() == "box 1 2 3 4";
}

struct Executor : ::testing::Test {
    void SetUp() override { k_unwind_frames(3); }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        SuspendRecording(FALSE);
        k_clear_interrupt();
        k_plug_command("full_screen", nullptr, nullptr);
        k_unwind_frames(3);
    }
};

TEST_F(Executor, WhatTheRecorderTakes) {
    auto sink = [](const char* text) { g_recorded.push_back(text); };
    struct Case {
        const char* what;
        BOOL on;
        BOOL suspended;
        bool inProgram;
        int flags;
        bool taken;
    } cases[] = {
        {"a user's call", TRUE, FALSE, false, PA_USER, true},
        {"held back", TRUE, TRUE, false, PA_USER, false},
        {"held back, 0x2", TRUE, TRUE, false, PA_USER | PA_RECORD_ALWAYS, true},
        {"run by a program", TRUE, FALSE, true, PA_USER, false},
        {"run by a program, 0x2", TRUE, FALSE, true, PA_USER | PA_RECORD_ALWAYS, true},
        {"no echo", TRUE, FALSE, false, PA_USER | PA_NO_ECHO, false},
        {"recorder off", FALSE, FALSE, false, PA_USER, false},
        {"recorder off, 0x8", FALSE, FALSE, false, PA_TEXT_TO_RECORDER, true},
        {"held back, 0x8", TRUE, TRUE, true, PA_TEXT_TO_RECORDER, true},
    };
    for (const Case& c : cases) {
        set_macro_recorder(c.on, sink);
        SuspendRecording(c.suspended);
        if (c.inProgram)
            kframe_push()->m_command = new KCOMMAND("running_macro", "", nullptr);
        EXPECT_EQ(Recorded(c.flags), c.taken) << c.what;
        k_unwind_frames(3);
    }
}

TEST_F(Executor, RecordingReadsTheRecordersSwitch) {
    EXPECT_EQ(ExecEval("@recording").payload.i, 0);
    set_macro_recorder(TRUE, [](const char*) {});
    EXPECT_EQ(ExecEval("@recording").payload.i, 1);
    set_macro_recorder(FALSE, nullptr);
    EXPECT_EQ(ExecEval("@recording").payload.i, 0);
}

int SetsTheInterrupt() {
    k_set_interrupt(1);
    return 0;
}

// The interrupt breaks into a named K file between two of its actions; a typed line runs on.
TEST_F(Executor, TheInterruptBreaksIntoAKFile) {
    k_plug_command("full_screen", SetsTheInterrupt);
    {
        CFile file("interrupted.mcr", CFile::modeCreate | CFile::modeWrite);
        const char text[] = "full_screen\n$after_interrupt = 1\n";
        file.Write(text, sizeof text - 1);
    }
    Thrown t = Catch([] { ExecEval("interrupted"); });
    DeleteFileA("interrupted.mcr");
    EXPECT_EQ(t.text, "Interrupted.");
    EXPECT_EQ(k_interrupt_pending(), 0);
    EXPECT_EQ(kframe_current(), kframe_base());
    EXPECT_EQ(ExecEval("$after_interrupt").type, KV_UNDEF);
    EXPECT_FALSE(Catch([] { ExecEval("full_screen; $after_typed = 1"); }).any());
    EXPECT_EQ(ExecEval("$after_typed").payload.i, 1);
}

// A frame that is compiling its program (PLAY) runs no action.
TEST_F(Executor, OnlyMacroAndFunctionFramesRun) {
    KFRAME* frame = kframe_push();
    frame->m_kind = KFK_PLAY;
    frame->m_flags |= KF_STATEMENT;
    KPTR<ACTION> action(new ACTION(ACTION_NOP, 0));
    Thrown t = Catch([&] { k_execute_action(action); });
    EXPECT_NE(t.text.find("Inappropriate interactive command"), std::string::npos) << t.text;
}

TEST_F(Executor, SeparatorMarksReadAsBlanks) {
    const char marked[] = "box\x04" "1\x04" "2\x04" "3\x04" "4";
    KVAL v = ExecEval(marked);
    ASSERT_EQ(v.type, KV_OBJ);
    EXPECT_EQ(ExecEval("(box\x04" "1\x04" "2\x04" "3\x04" "4):right").payload.i, 4);
    EXPECT_EQ(execute_command_text(marked)->type, KV_OBJ);
}

// A modal command refuses another modal command called for its arguments, while it still runs;
// the makers of tab lists and shaders run straight through there, as the other object makers do
// (the wrong kind of object is then refused by the parameter, after the maker ran).
TEST_F(Executor, OnlyObjectMakersRunInsideAModalCommandsArguments) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"field box=(rectangle)", "'field' still running when 'rectangle' called"},
        {"field box=(tablist 2 3)", "[field:box]  FBOX required"},
        {"field box=(ramp)", "[field:box]  FBOX required"},
        {"rectangle box=(texture \"a.bmp\")", "[rectangle:box]  FBOX required"},
        {"ellipse box=(fbuf_to_texture @null)", "[ellipse:box]  FBOX required"},
        {"field box=(fbox 1 0 0 1) look=(look (face shader=(ramp))) xform=(tablist)",
         "[field:xform]  TFORM required"},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { ExecEval(c.text); });
        EXPECT_EQ(t.text, c.error) << c.text;
        EXPECT_EQ(k_modal_command(), nullptr) << c.text;
        EXPECT_EQ(kframe_current(), kframe_base()) << c.text;
    }
}

int TakesAValueAndFails() {
    kval_set_int(5, kval_pool_take());
    kframe_push();
    k_error("taken and failed");
}

// Text run in a nested frame gives back the temporary values it took and the frames it left.
TEST_F(Executor, ANestedRunGivesBackWhatItTook) {
    k_plug_command("full_screen", TakesAValueAndFails);
    const int before = kval_pool_count();
    CString message;
    try_command_text("full_screen", &message);
    EXPECT_EQ(message, "taken and failed");
    EXPECT_EQ(kval_pool_count(), before);
    EXPECT_EQ(kframe_current(), kframe_base());
}

// The waiting frame kinds: a render frame waits for the documents' rendering, then becomes a user
// frame; an input frame without a wake-up time is not yet ready, with one it counts down as WAIT.
TEST_F(Executor, RenderAndInputFramesWait) {
    kavlo::test::HeldClock clock;
    SetDocManager(new DOC_MANAGER);
    TARSO_APP::RegisterDocTemplates();
    TARSO_DOC* doc = GetDocManager()->CreateDoc(1, 0, CHANNEL_A, FALSE);
    ASSERT_TRUE(doc);
    KFRAME* frame = kframe_push();
    frame->m_kind = KFK_RENDER;
    frame->m_kindData = -1;
    doc->m_renderingFinished = 0;
    EXPECT_EQ(k_frame_ready(), 2);
    EXPECT_EQ(k_play(), -1);
    EXPECT_EQ(frame->m_kind, KFK_RENDER);
    doc->m_renderingFinished = 1;
    EXPECT_EQ(k_frame_ready(), 1);
    EXPECT_EQ(k_play(), -1);
    EXPECT_EQ(frame->m_kind, KFK_USER);
    frame->m_kind = KFK_INPUT;
    frame->m_kindData = 0;
    EXPECT_EQ(k_frame_ready(), 2);
    frame->m_kindData = static_cast<int32_t>(GetTickCount() + 250);
    const int left = k_frame_ready();  // reading the held clock may move it a step
    EXPECT_LE(left, 250);
    EXPECT_GT(left, 200);
    frame->m_kindData = static_cast<int32_t>(GetTickCount() - 5);
    EXPECT_EQ(k_frame_ready(), 1);
    k_unwind_frames(3);
    SetDocManager(nullptr);
}

}  // namespace
