// Commands written in K, their parameters and choice lists, variable declarations and forgetting.
#include <gtest/gtest.h>

#include <string>

#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang_kit.h"

namespace {

KVAL Eval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(Declarations, CommandWithParameters) {
    Eval("define_command twice -global; declare_param $x 1; return $x * 2; end");
    ASSERT_TRUE(find_command("twice"));
    EXPECT_EQ(Eval("twice 21").payload.i, 42);
    EXPECT_EQ(Eval("twice").payload.i, 2);  // the default
    EXPECT_EQ(Eval("twice x=5").payload.i, 10);
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Declarations, Errors) {
    struct Case { const char* text; const char* message; } cases[] = {
        {"define_command box; end", "Reserved command name"},
        {"define_command outer; define_command inner; end; end", "illegal nested command"},
        {"define_command p1; declare_param x; end", "Parameter name must have $"},
        {"define_command p2; declare_param $a; declare_param $a; end", "Duplicate parameter name"},
        {"define_command p3", "no corresponding 'end'"},
        {"declare_choice_list sizes small", "Must start with '$'"},
        {"declare_choice_list $sizes small -help", "Must be even number of strings when help specified"},
        {"global x", "Variable required"},
        {"forget box", "box is a built-in command and cannot be forgotten."},
        {"forget 12", "Command or variable required"},
        // A parameter cannot take its choices from itself.
        {"define_command p4; declare_param $x choices=x; end", "choice param not found"},
        {"define_command p5; declare_param $y choices=nocommand/y; end", "choice command not found"},
        {"define_command p6; declare_param $z choices=$nolist; end", "choice list not found"},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { Eval(c.text); });
        EXPECT_TRUE(Has(t.text, c.message)) << c.text << " -> " << t.text;
        EXPECT_EQ(kframe_current(), kframe_base()) << c.text;
    }
}

TEST(Declarations, ChoiceLists) {
    Eval("declare_choice_list $sizes small \"Small size\" large \"Large size\" -help");
    Eval("define_command pick -global; declare_param $size choices=$sizes; return $size; end");
    // A command written in K sees a choice by its name; abbreviations are resolved first.
    EXPECT_STREQ(Eval("pick large").StringChars(), "large");
    EXPECT_STREQ(Eval("pick sm").StringChars(), "small");
    Thrown bad = Catch([] { Eval("pick huge"); });
    EXPECT_TRUE(bad.tarso);
}

TEST(Declarations, ForgetAndScopes) {
    Eval("define_command gone -global; return 7; end");
    EXPECT_EQ(Eval("gone").payload.i, 7);
    Eval("forget gone");
    EXPECT_FALSE(find_command("gone"));
    Eval("$kept = 3");
    Eval("forget $kept");
    EXPECT_EQ(Eval("$kept").type, KV_UNDEF);
    Eval("global $declared");
    EXPECT_TRUE(find_symbol_in("$declared", 1));
}

}  // namespace
