// Command bindings: the argument array a wrapper receives (the list parameter's values in its
// place, with their count), the result stored by the row's result kind, the action builders and
// the C-call entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KBOX.h"
#include "lang/KBindings.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "lang_kit.h"

namespace {

// Returned by value, so a test can hold a result while it runs further commands.
KVAL BindingsEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

// Both are rewritten by each SeeingWrapper call and read by the test afterwards. The -1 stands for
// no call yet, since an empty list reports 0.
std::vector<std::string> g_seen;
int g_count = -1;

// Records what it receives: learn's list of names, then commands, vars, string, clear, declare.
int SeeingWrapper(KVAL* a, int n) {
    g_count = n;
    g_seen.clear();
    // The list's n values come first and push the five other parameters back: with three names
    // they sit in a[3] to a[7].
    for (int i = 0; i < n + 5; i++)
        g_seen.push_back(static_cast<LPCSTR>(kval_chars(&a[i])));
    // The result replaces the first argument, so this must come after the loop has read it.
    kval_set_int(n, &a[0]);
    return 0;
}
int SeeingBody() { return 0; }

// Stores an INT in a DOUBLE row.
int IntoDoubleRow(KVAL* a, int) {
    kval_set_int(4, &a[0]);
    return 0;
}

TEST(Bindings, ListValuesComeInPlaceWithTheirCount) {
    const K_BINDING seeing[] = {{"learn", SeeingWrapper, reinterpret_cast<const void*>(&SeeingBody), nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};
    // From here learn runs SeeingWrapper instead of its own wrapper, until register_lang_commands
    // is called at the end of the test.
    ASSERT_EQ(k_plug_commands(seeing), 1);
    EXPECT_EQ(BindingsEval("learn \"$a\" \"$b\" \"$c\" -vars string=x").payload.i, 3);
    EXPECT_EQ(g_count, 3);
    std::vector<std::string> expected = {"$a", "$b", "$c", "0", "1", "x", "0", "0"};
    EXPECT_EQ(g_seen, expected);
    BindingsEval("learn -clear");
    EXPECT_EQ(g_count, 0);
    // With no names, the array holds just the five parameters, and clear, the fourth, is the one
    // set.
    expected = {"0", "0", "", "1", "0"};
    EXPECT_EQ(g_seen, expected);
    register_lang_commands();
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Bindings, ResultsStoredByTheRowsResultKind) {
    EXPECT_EQ(BindingsEval("box 1 2 3 4").type, KV_OBJ);
    EXPECT_EQ(BindingsEval("filename_util \"a.b\"").type, KV_STRING);
    EXPECT_EQ(BindingsEval("extract (box 1 2 3 4) top").type, KV_INT);  // any value: as it comes
    const K_BINDING intoDouble[] = {{"sqrt", IntoDoubleRow, reinterpret_cast<const void*>(&SeeingBody), nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};
    k_plug_commands(intoDouble);
    // The wrapper ignores the 16 and stores the integer 4, so the type check is what proves the
    // conversion to the row's DOUBLE.
    KVAL real = BindingsEval("sqrt 16");
    EXPECT_EQ(real.type, KV_DOUBLE);
    EXPECT_EQ(real.payload.d, 4.0);
    register_lang_commands();
    // The plugged wrapper would give 4 here, so 1.5 shows that the real sqrt is back.
    EXPECT_EQ(BindingsEval("sqrt 2.25").payload.d, 1.5);
}

TEST(Bindings, ActionBuildersAndCEntries) {
    KPTR<ACTION> box(action_box(10, 20, 0, 5));
    EXPECT_EQ(action_text(box, 0), "box 10 20 0 5");
    // A name and its value form one edit, which is why the count passed below is 2.
    KVAL right[2];
    kval_set_string("right", &right[0]);
    kval_set_int(9, &right[1]);
    KPTR<KBOX> object(new KBOX(1, 2, 3, 4));
    KPTR<ACTION> edit(action_edit(object, 0, 0, 0, 0, nullptr, 0, right, 2));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->GetCommand()->GetName(), "edit");
    UNDOER* undoer = get_undoer();
    // Every switch answers the state before it, hence 0, 1, 1, 0. The K commands below repeat this
    // and leave undo off.
    EXPECT_EQ(perform_undo_enable(0), 0);
    EXPECT_TRUE(undoer->IsEnabled());
    EXPECT_EQ(perform_undo_enable(0), 1);
    EXPECT_EQ(perform_undo_disable(0), 1);
    EXPECT_FALSE(undoer->IsEnabled());
    EXPECT_EQ(perform_undo_disable(0), 0);
    EXPECT_EQ(BindingsEval("undo_enable").payload.i, 0);
    EXPECT_EQ(BindingsEval("undo_disable").payload.i, 1);
    perform_undo(0);  // off: says so
    perform_redo(0);
    // Commands that had nothing to do must still have removed their frames.
    EXPECT_EQ(kframe_current(), kframe_base());
}

}  // namespace
