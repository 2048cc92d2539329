// The learn listing: the K text that re-creates variables, system variables and their objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang_kit.h"

namespace {

std::vector<std::string> g_lines;

class LearnTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        set_macro_recorder(FALSE, [](const char* text) { g_lines.push_back(text); });
    }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        k_unwind_frames(3);
    }
    static KVAL Eval(const char* text) {
        KVAL result;
        kval_copy(eval_command_text(text), &result);
        return result;
    }
};

TEST_F(LearnTest, VariablesAndObjectsAsAssignments) {
    Eval("$ln = 5; $ls = \"a \"\"b\"\"\"; $lb = box 1 2 3 4; $lr = .5");
    EXPECT_EQ(Eval("learn \"$ln\" \"$ls\" \"$lb\" \"$lr\"").payload.i, 1);
    std::vector<std::string> expected = {"$ln      = 5", "$ls      = \"a \"\"b\"\"\"",
                                         "$lb      = box 1 2 3 4", "$lr      = .5"};
    EXPECT_EQ(g_lines, expected);
    // The listing can be run again to rebuild the same state.
    Eval("$lb = 0");
    Eval(g_lines[2].c_str());
    EXPECT_EQ(Eval("$lb:right").payload.i, 4);
    EXPECT_FALSE(kframe_learn_mode());
}

TEST_F(LearnTest, ArrayElementsSystemVariablesAndExtraText) {
    Eval("$la[1] = 7; $la[2] = \"x\"");
    Eval("learn \"$la\" \"@epsilon\" string=\"# end\"");
    ASSERT_EQ(g_lines.size(), 5u);
    EXPECT_EQ(g_lines[1], "$la[1]   = 7");
    EXPECT_EQ(g_lines[2], "$la[2]   = \"x\"");
    EXPECT_EQ(g_lines[3].rfind("@epsilon = ", 0), 0u) << g_lines[3];
    EXPECT_EQ(g_lines[4], "# end");
}

TEST_F(LearnTest, DeclareNamesTheListedGlobals) {
    Eval("$lg1 = 1; $lg2 = 2");
    Eval("learn \"$lg2\" \"$lg1\" -declare");
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[2], "global $lg1 $lg2");  // put in front of the macro text
}

TEST_F(LearnTest, NothingAskedAndErrors) {
    EXPECT_EQ(Eval("learn").payload.i, 0);
    EXPECT_TRUE(g_lines.empty());
    struct Case { const char* text; const char* message; } cases[] = {
        {"learn \"x\"", "Must be a variable"},
        {"learn \"$never_set\"", "Undefined symbol $never_set"},
        {"learn \"@nothing_here\"", "Undefined system variable @nothing_here"},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { Eval(c.text); });
        EXPECT_NE(t.text.find(c.message), std::string::npos) << c.text << ": " << t.text;
        EXPECT_NE(t.text.find("[learn"), std::string::npos) << t.text;
        k_unwind_frames(3);
    }
    EXPECT_FALSE(kframe_learn_mode());
}

}  // namespace
