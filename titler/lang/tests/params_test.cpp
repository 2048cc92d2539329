// Parameter values: the errors of a supplied value name its parameter, an object is never turned
// into a number or a text, a lone system variable as a declared default stays named, frame
// variables carry their names, and the difference texts of values.
#include <gtest/gtest.h>

#include <string>

#include "lang/KBOX.h"
#include "lang/KCOMMAND.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KLibrary.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/PGM.h"
#include "lang/VAR.h"
#include "lang/PARAM_DESC.h"
#include "lang_kit.h"

namespace {

KVAL ParamsEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

struct Params : ::testing::Test {
    void SetUp() override { k_unwind_frames(3); }
    void TearDown() override { k_unwind_frames(3); }
};

TEST_F(Params, ValueErrorsNameTheParameter) {
    ParamsEval("define_command takes_real -global; declare_param $amount 1.5 type=1; return $amount; end");
    struct Case { const char* text; const char* message; } cases[] = {
        // An object where a number or a text belongs is refused, not converted.
        {"box (box 1 2 3 4) 2 3 4", "[box:top]  Object not expected"},
        {"filename_util (box 1 2 3 4)", "[filename_util:name]  Object not expected"},
        {"sin (box 1 2 3 4)", "[sin:angle]  Object not expected"},
        {"power (box 1 2 3 4) 2", "[power:number]  Object not expected"},
        // Conversion errors and unknown choices name the parameter too.
        {"sin \"abc\"", "[sin:angle]  Number required"},
        {"box \"ab\" 2 3 4", "[box:top]  Number required"},
        {"filename_util \"a\" part=zz", "[filename_util:part]  'zz' is not one of the choices."},
        {"takes_real \"abc\"", "[takes_real:amount]  Number required"},
        // As before: validation and class errors.
        {"box2fbox 5", "[box2fbox:box]  KBOX required"},
        {"asin 2", "[asin:sine]  Parameter has invalid value"},
        // A negative square root is refused the same way, not answered with a value that is no number.
        {"sqrt -1", "[sqrt:input]  Parameter has invalid value"},
        {"sqrt (0-1e-300)", "[sqrt:input]  Parameter has invalid value"},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { ParamsEval(c.text); });
        EXPECT_EQ(t.text, c.message) << c.text;
        EXPECT_EQ(kframe_current(), kframe_base()) << c.text;
    }
    // The parameter is forgotten with the error: the next one names none.
    Thrown plain = Catch([] { ParamsEval("$x = )"); });
    EXPECT_EQ(plain.text.find('['), std::string::npos) << plain.text;
    // An object a command makes for a number still raises its own errors, unprefixed by the
    // parameter it was made for.
    Thrown inner = Catch([] { ParamsEval("sin (power 0 -1)"); });
    EXPECT_EQ(inner.text.find("[sin:"), std::string::npos) << inner.text;
    EXPECT_NE(inner.text.find("Not a legal power"), std::string::npos) << inner.text;
}

// A declared default that is a lone system variable stays a named default: it follows the
// variable, not its value at declaration.
TEST_F(Params, ALoneSystemVariableIsANamedDefault) {
    ParamsEval("@epsilon = 0.5");
    ParamsEval("define_command named_eps -global; declare_param $e @epsilon; return $e; end");
    KPARAM* p = find_param(find_command("named_eps"), "e");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetDesc()->flags & (PARAM_NAMED_DEFAULT | PARAM_CURRENT_DEFAULT), PARAM_NAMED_DEFAULT);
    EXPECT_EQ(p->m_value.type, KV_UNDEF);
    ParamsEval("@epsilon = 0.25");
    EXPECT_DOUBLE_EQ(ParamsEval("named_eps").payload.d, 0.25);
    ParamsEval("@epsilon = 1e-16");
}

std::string g_seenName;

// What a command sees of an object held by the running function's first local variable.
int NamesTheLocal() {
    KFRAME* frame = kframe_current();
    VAR* local = frame->m_localVars;
    g_seenName = local && local->m_value.type == KV_OBJ ? std::string(node_info(local->m_value.payload.object, 11)->StringChars()) : "";
    return 0;
}

// A K function's locals and parameters are named variables: node_info gives the name.
TEST_F(Params, FrameVariablesHaveTheirNames) {
    ParamsEval("define_command var_names -global; declare_param $given; local $made; $made = box 1 2 3 4; "
               "full_screen; return 0; end");
    KCOMMAND* command = find_command("var_names");
    ASSERT_TRUE(command);
    VAR* block = nullptr;
    kframe_alloc_vars(block, 1, command->GetProgram()->m_symbols);
    EXPECT_EQ(block[0].GetName(), "$made");
    kframe_free_vars(block, 1);
    kframe_alloc_vars(block, 1, command->GetFirstChild());
    EXPECT_EQ(block[0].GetName(), "$given");
    kframe_free_vars(block, 1);
    k_plug_command("full_screen", NamesTheLocal);
    Thrown t = Catch([] { ParamsEval("var_names 1"); });
    k_plug_command("full_screen", nullptr, nullptr);
    ASSERT_FALSE(t.any()) << t.text;
    EXPECT_EQ(g_seenName, "$made");
}

TEST_F(Params, DifferenceTexts) {
    CString text;
    param_diff_double(text, "size", 2.0, 2.0000001);
    param_diff_double(text, "width", 3.5, 2.0);
    param_diff_int(text, "count", 4, 4);
    param_diff_int(text, "left", 7, 0);
    param_diff_string(text, "name", "a b", "");
    param_diff_string(text, "same", "x", "x");
    const double red[3] = {1, 0, 0}, black[3] = {0, 0, 0};
    param_diff_rgb(text, "colour", red, black);
    param_diff_rgb(text, "colour2", black, black);
    KPTR<KBOX> a(new KBOX(1, 2, 3, 4)), b(new KBOX(1, 2, 3, 4));
    param_diff_object(text, "box", a, b);
    param_diff_object(text, "other", a, nullptr);
    EXPECT_STREQ(text, "width=3.5\x04" "left=7\x04" "name=\"a b\"\x04" "colour=(rgb 100. 0. 0.)\x04"
                       "other=(box\x04" "2\x04" "4\x04" "1\x04" "3)\x04");
}

}  // namespace
