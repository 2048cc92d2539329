// The K language end to end: lexer, compiler, expressions, binding, tables, blocks and player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <afxapp.h>
#include <afxdoc.h>

#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLexer.h"
#include "lang/KOBJ.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KSYM.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/VAR.h"
#include "lang_kit.h"

#include <kavlo/HeldClock.h>
#include <plat/Clock.h>

namespace {

struct LexCase {
    const char* text;
    int type;
    const char* detail;  // string value, error message, or number text
};

std::string Detail(const KVAL& t) {
    if (t.type == TK_ERROR)
        return k_token_message(&t);
    if (t.type == KV_STRING)
        return t.StringChars();
    if (t.type == KV_INT)
        return std::to_string(t.payload.i);
    if (t.type == KV_DOUBLE) {
        char b[64];
        snprintf(b, sizeof b, "%g", t.payload.d);
        return b;
    }
    return "";
}

TEST(Lexer, FirstTokenTable) {
    const LexCase cases[] = {
        {"'AB'", KV_INT, "131"},
        {"''''", KV_INT, "39"},
        {"\"a\"\"b\"\"c\"", KV_STRING, "a\"b\"c"},
        {"007", KV_INT, "7"},
        {"0x1F", KV_INT, "31"},
        {"99999999999", KV_INT, "-2147483648"},
        {"0x123456789", KV_INT, "-2147483648"},
        {"1e5", KV_STRING, "1e5"},
        {"1e+5", KV_DOUBLE, "100000"},
        {"2.", KV_DOUBLE, "2"},
        {".5", KV_DOUBLE, "0.5"},
        {"1.5.2", KV_STRING, "1.5.2"},
        {"12abc", KV_STRING, "12abc"},
        {". ", TK_ERROR, "decimal point on its own"},
        {"10:30", KV_STRING, "10:30"},
        {"c:\\dir\\file.mcr", KV_STRING, "c:\\dir\\file.mcr"},
        {"ab:c", KV_STRING, "ab"},
        {"/usr/x", KV_STRING, "/usr/x"},
        {"$1", KV_STRING, "$1"},
        {"$12", KV_STRING, "$12"},
        {"$1a", TK_ERROR, "illegal variable name"},
        {"$a.b", TK_ERROR, "illegal variable name"},
        {"@white", KV_STRING, "@white"},
        {"%=", 35, ""},
        {"%%=", 38, ""},
        {"<<=", 37, ""},
        {"&&", TK_LAND, ""},
        {"\"open", TK_ERROR, "missing end quote"},
        {"'x", TK_ERROR, "missing single quote"},
        {"/* no end", TK_ERROR, "comment not ended"},
        {"`", TK_ERROR, "unexpected character"},
        {"# note\nx", TK_EOS, ""},
        {"ab\\\ncd", KV_STRING, "abcd"},
        {"", TK_END, ""},
    };
    for (const LexCase& c : cases) {
        KVAL token;
        k_next_token(c.text, c.text, FALSE, &token);
        EXPECT_EQ(token.type, c.type) << c.text;
        EXPECT_EQ(Detail(token), c.detail) << c.text;
    }
}

TEST(Lexer, StatementsAndBlanks) {
    const char* text = "a ; b";
    KVAL t;
    const char* p = k_next_token(text, text, TRUE, &t);
    EXPECT_EQ(t.type, KV_STRING);
    p = k_next_token(p, text, TRUE, &t);
    EXPECT_EQ(t.type, TK_BLANK);
    p = k_next_token(p, text, TRUE, &t);
    EXPECT_EQ(t.type, TK_EOS);
    EXPECT_EQ(t.position, 3);
    std::string longText(2000, 'x');
    std::string quoted = "\"" + longText + "\"";
    k_next_token(quoted.c_str(), quoted.c_str(), FALSE, &t);
    EXPECT_EQ(strlen(t.StringChars()), 1023u);
}

KVAL LanguageEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

TEST(Expressions, Arithmetic) {
    EXPECT_EQ(LanguageEval("2+3*4").payload.i, 14);
    EXPECT_EQ(LanguageEval("(2+3)*4").payload.i, 20);
    EXPECT_EQ(LanguageEval("-7/2").payload.i, -3);
    EXPECT_EQ(LanguageEval("-7%2").payload.i, -1);
    EXPECT_EQ(LanguageEval("10-4-3").payload.i, 3);
    EXPECT_EQ(LanguageEval("1<2==1").payload.i, 1);
    EXPECT_DOUBLE_EQ(LanguageEval("7.5%2").payload.d, 1.5);
    EXPECT_EQ(LanguageEval("(-2147483647-1) / -1").payload.i, INT32_MIN);
    EXPECT_STREQ(LanguageEval("\"a\"+1").StringChars(), "b");
    EXPECT_EQ(kframe_current(), kframe_base());
}

// The real remainder is a - b x q with q the quotient truncated to a 32-bit integer, folded at
// compile time or computed at run time alike; a quotient beyond 32 bits takes the exact remainder.
TEST(Expressions, RealRemainderTruncatesTheQuotient) {
    struct Case { const char* text; double value; } cases[] = {
        {"5.1 % 1.7", 0.0},
        {"$a = 5.1; $b = 1.7; $a % $b", 0.0},
        {"-5.1 % 1.7", 0.0},
        {"7.5 % 2", 1.5},
        {"-7.5 % 2", -1.5},
        {"$a = -7.5; $a % 2", -1.5},
        {"7 % 2.5", 2.0},
        {"1e+20 % 3", 1.0},
        {"-1e+20 % 3", -1.0},
        {"$a = 1e+20; $a % 3", 1.0},
    };
    for (const Case& c : cases) {
        KVAL v = LanguageEval(c.text);
        ASSERT_EQ(v.type, KV_DOUBLE) << c.text;
        EXPECT_EQ(v.payload.d, c.value) << c.text;
    }
    LanguageEval("forget $a $b");
}

TEST(Expressions, Errors) {
    for (const char* text : {"1/0", "1/0.0"}) {
        Thrown t = Catch([&] { LanguageEval(text); });
        EXPECT_NE(t.text.find("Divide by zero"), std::string::npos) << text;
    }
    Thrown chain = Catch([] { LanguageEval("$x = $y = 3"); });
    EXPECT_NE(chain.text.find("bad expression"), std::string::npos);
    Thrown cont = Catch([] { LanguageEval("1 2"); });
    EXPECT_NE(cont.text.find("unexpected continuation of expression"), std::string::npos);
    Thrown paren = Catch([] { LanguageEval("(1+2"); });
    EXPECT_NE(paren.text.find("no corresponding ')'"), std::string::npos);
    Thrown bracket = Catch([] { LanguageEval("[1]"); });
    EXPECT_NE(bracket.text.find("unexpected ["), std::string::npos);
    // More than 256 symbols waiting on the parse stack.
    std::string deep;
    for (int i = 0; i < 300; i++)
        deep += "- ";
    deep += "1";
    Thrown overflow = Catch([&] { LanguageEval(deep.c_str()); });
    EXPECT_NE(overflow.text.find("parsing stack overflow!!"), std::string::npos) << overflow.text;
    for (const char* text : {"1 +", "* 2", "$x ="}) {
        Thrown t = Catch([&] { LanguageEval(text); });
        EXPECT_NE(t.text.find("bad expression"), std::string::npos) << text << ": " << t.text;
    }
    EXPECT_EQ(kframe_current(), kframe_base());
}

// A unary operator takes the whole multiplicative term after it, and no more.
TEST(Expressions, UnaryOperatorsTakeATerm) {
    struct Case { const char* text; int value; } cases[] = {
        {"-2*3", -6}, {"-2+5", 3},   {"!0*5", 1},   {"!2*0", 1},  {"~1*2", -3},
        {"~1+2", 0},  {"- -4", 4},   {"2*-3", -6},  {"-8/2/2", -2}, {"1 - -2*3", 7},
    };
    for (const Case& c : cases) {
        KVAL v = LanguageEval(c.text);
        EXPECT_EQ(v.type, KV_INT) << c.text;
        EXPECT_EQ(v.payload.i, c.value) << c.text;
    }
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Expressions, VariablesAndArrays) {
    EXPECT_EQ(LanguageEval("$v = 5; $v += 2; $v").payload.i, 7);
    EXPECT_EQ(LanguageEval("$arr[3] = 9; $arr[3]").payload.i, 9);
}

// The variable given an object last names it, except that an object a system variable names keeps
// that name when a variable takes it too.
TEST(Expressions, TheVariableThatNamesAnObject) {
    KVAL boxed = LanguageEval("$first = box 1 2 3 4; $second = $first; $second");
    ASSERT_EQ(boxed.type, KV_OBJ);
    EXPECT_STREQ(kobj_var_name(boxed.payload.object, FALSE), "$second");
    KVAL white = LanguageEval("$mine = @white; $mine");
    ASSERT_EQ(white.type, KV_OBJ);
    EXPECT_STREQ(kobj_var_name(white.payload.object, FALSE), "");
    EXPECT_STREQ(kobj_var_name(white.payload.object, TRUE), "@white");
    LanguageEval("forget $first $second $mine");
}

// Every call of a command has its own locals, also when the same program runs on frames below:
// f(n) = n + 10 f(n - 1) reads its own $mine after the inner calls returned.
// Each call of a command has its own locals: after the calls below it returned,
// f(n) = n + 10 f(n - 1) still reads its own $mine.
TEST(Expressions, LocalsOfEachCall) {
    const char* define =
        "define_command digits; declare_param $n 0; local $mine $below; $mine = $n; $below = 0; "
        "if $n > 0; $below = digits ($n - 1); end; return $mine + 10 * $below; end; ";
    EXPECT_EQ(LanguageEval((std::string(define) + "digits 3").c_str()).payload.i, 123);
    EXPECT_EQ(LanguageEval((std::string(define) + "$t = 0; loop 3; $u = digits 2; $t = $t * 10 + $u; end; $t").c_str())
                  .payload.i,
              12 * 111);
    EXPECT_EQ(kframe_current(), kframe_base());
}

// Integer variables take the integer path; other kinds of values in the same expressions take the
// general one, and both give what the language defines (wrapping integers, character arithmetic).
TEST(Expressions, IntegerVariablesAndOthers) {
    struct Case { const char* text; int type; double value; } cases[] = {
        {"$i = 2147483647; $i += 1; $i", KV_INT, INT32_MIN},
        {"$i = 5; $j = $i * 3 - 1; $j > 13", KV_INT, 1},
        {"$i = 7; $i -= 10; $i", KV_INT, -3},
        {"$i = 3; $i *= $i; $i", KV_INT, 9},
        {"$i = 4; $i == 4", KV_INT, 1},
        {"$i = 1.5; $i += 1; $i", KV_DOUBLE, 2.5},
        {"$i = \"a\"; $i += 1; $i == \"b\"", KV_INT, 1},
    };
    for (const Case& c : cases) {
        KVAL v = LanguageEval(c.text);
        EXPECT_EQ(v.type, c.type) << c.text;
        EXPECT_DOUBLE_EQ(v.type == KV_DOUBLE ? v.payload.d : v.payload.i, c.value) << c.text;
    }
    // An assignment renumbers the variable's symbol on either path.
    LanguageEval("$serial = 1");
    KSYM* symbol = static_cast<KSYM*>(find_symbol_in("$serial", 1));
    ASSERT_NE(symbol, nullptr);
    uint32_t before = symbol->GetSerial();
    LanguageEval("$serial = $serial + 1");
    EXPECT_NE(symbol->GetSerial(), before);
    // Errors after the integer statements still point into their own statement.
    Thrown t = Catch([] { LanguageEval("$i = 1; $i = $i + 1; $i = $i / 0"); });
    EXPECT_NE(t.text.find("Divide by zero"), std::string::npos);
    EXPECT_EQ(k_last_error().position, 32);  // the zero
}

// Operators over constants give what the run time gives, and an error of the run time stays there.
TEST(Expressions, ConstantOperands) {
    struct Case { const char* text; int type; double value; } cases[] = {
        {"$c = 3 * 2 + 1; $c", KV_INT, 7},          {"$c = 2147483647 + 1; $c", KV_INT, INT32_MIN},
        {"$c = 7 / 2 * 2.5; $c", KV_DOUBLE, 7.5},   {"$c = -(6 - 10) % 3; $c", KV_INT, 1},
        {"$c = 1 << 4 | 3 ^ 1; $c", KV_INT, 18},     {"$c = 10; $c = $c - 2 * 3; $c", KV_INT, 4},
    };
    for (const Case& c : cases) {
        KVAL v = LanguageEval(c.text);
        EXPECT_EQ(v.type, c.type) << c.text;
        EXPECT_DOUBLE_EQ(v.type == KV_DOUBLE ? v.payload.d : v.payload.i, c.value) << c.text;
    }
    for (const char* text : {"$c = 1 / (2 - 2)", "$c = 5 % (3 * 0)"}) {
        Thrown t = Catch([&] { LanguageEval(text); });
        EXPECT_NE(t.text.find("Divide by zero"), std::string::npos) << text;
    }
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Tables, RowCountsAndLookups) {
    const int rows[] = {5, 66, 1, 14, 20, 1, 4, 22, 4, 18};
    for (int t = 0; t < K_TABLE_COUNT; t++)
        EXPECT_EQ(command_table_rows(t), rows[t]) << t;
    ASSERT_TRUE(find_command("Learn"));
    ASSERT_TRUE(find_command_entry("undo", 2));
    EXPECT_EQ(find_command_entry("undo", 2)->GetName(), "undo_disable");
    KCOMMAND* next = find_command_entry("sin", 2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetName(), "size");
    KCOMMAND* before = find_command_entry("sqrt", -2);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->GetName(), "splineval");
    EXPECT_EQ(find_command_entry("edit", 2)->GetName(), "ellipse");  // edit is hidden
    EXPECT_EQ(command_undo_text("learn"), "learn");
}

// Every row whose body exists reaches it; the rows below wait for the subsystems that own their
// bodies. Plugging one of them means taking it off this list, so none is forgotten.
TEST(Tables, RowsWithoutBody) {
    const std::set<std::string> waiting = {};
    std::set<std::string> unplugged, rows;
    for (int t = 0; t < K_TABLE_COUNT; t++)
        for (CMD_DESC* row = command_table(t); row->name; row++) {
            rows.insert(row->name);
            if (!row->routine)
                unplugged.insert(row->name);
        }
    for (const std::string& name : unplugged)
        EXPECT_TRUE(waiting.count(name)) << name << " has no body";
    for (const std::string& name : waiting)
        EXPECT_TRUE(unplugged.count(name) || !rows.count(name)) << name << " is plugged now: take it off the list";
}

TEST(Commands, FilenameParts) {
    struct Case { const char* text; const char* part; } cases[] = {
        {"filename_util \"c:\\titles\\intro.mcr\" path", "c:\\titles"},
        {"filename_util \"c:\\titles\\intro.mcr\" drive", "c:"},
        {"filename_util \"c:\\titles\\intro.mcr\"", "intro.mcr"},
        {"filename_util \"c:\\titles\\intro.mcr\" base", "intro"},
        {"filename_util \"c:\\titles\\intro.mcr\" ext", ".mcr"},
        {"$n = filename_util \"d:\\a.b\" base; $n", "a"},
    };
    for (const Case& c : cases) {
        KVAL v = LanguageEval(c.text);
        ASSERT_EQ(v.type, KV_STRING) << c.text;
        EXPECT_STREQ(v.StringChars(), c.part) << c.text;
    }
}

TEST(Binding, RectangleAbbreviations) {
    KCOMMAND* rect = find_command("rectangle");
    ASSERT_TRUE(rect);
    EXPECT_EQ(find_param_abbrev(rect, "sh")->GetName(), "show");
    EXPECT_EQ(find_param_abbrev(rect, "s"), K_AMBIGUOUS_PARAM);
    EXPECT_EQ(find_param_abbrev(rect, "a"), K_AMBIGUOUS_PARAM);
    EXPECT_EQ(find_param_abbrev(rect, "ad")->GetName(), "add");
    EXPECT_EQ(find_param_abbrev(rect, "x")->GetName(), "xform");
    EXPECT_EQ(find_param_abbrev(rect, "q"), nullptr);
}

// The K text of one parameter value, as the echo, the registry and the learn listing write it.
TEST(Binding, ValueTexts) {
    KPARAM* name = find_param(find_command("filename_util"), "name");
    KPARAM* part = find_param(find_command("filename_util"), "part");
    KPARAM* show = find_param(find_command("rectangle"), "show");
    KPARAM* box = find_param(find_command("box2fbox"), "box");
    ASSERT_TRUE(name && part && show && box);
    struct Case { KPARAM* param; KVAL value; int mode; const char* text; } cases[] = {
        {name, KVAL("1.5"), 0, "\"1.5\""},   {name, KVAL("file.txt"), 0, "file.txt"},
        {name, KVAL(""), 0, "\"\""},         {name, KVAL("$x"), 0, "\"$x\""},
        {name, KVAL("@x"), 1, "name=\"@x\""}, {name, KVAL("07"), 0, "\"07\""},
        {name, KVAL("a b"), 0, "\"a b\""},    {name, KVAL(), 0, "@noval"},
        {show, LanguageEval("1"), 1, "-show"}, {show, LanguageEval("0"), 1, "-noshow"},
        {part, LanguageEval("3"), 1, "part=base"}, {part, LanguageEval("9"), 0, "\"?\""},
        {box, LanguageEval("@null"), 0, "@null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(param_value_to_text(c.param, &c.value, c.mode), c.text) << c.text;
    KVAL named = LanguageEval("$named_box = box 1 2 3 4; $named_box");
    EXPECT_EQ(param_value_to_text(box, &named, 1), "box=$named_box");
    KVAL unnamed = LanguageEval("box 1 2 3 4");
    CString text = param_value_to_text(box, &unnamed, 0);
    EXPECT_EQ(text.Left(4), "(box");  // the words are parted by the soft separators
    EXPECT_EQ(text.Right(1), ")");
    CString bare = param_value_to_text(box, &unnamed, 2);
    EXPECT_EQ(bare.Left(3), "box");
    EXPECT_NE(bare.Right(1), ")");
    LanguageEval("forget $named_box");
}

TEST(Binding, OrderAndErrors) {
    EXPECT_EQ(LanguageEval("$b = box 1 20 left=5 right=30; $b:right").payload.i, 30);
    EXPECT_EQ(LanguageEval("$b = box left=5 1 20 right=30; $b:left").payload.i, 5);
    Thrown supplied = Catch([] { LanguageEval("box 1 left=5 20 3"); });
    EXPECT_NE(supplied.text.find("parameter already supplied"), std::string::npos) << supplied.text;
    Thrown undefined = Catch([] { LanguageEval("box qq=1"); });
    EXPECT_NE(undefined.text.find("undefined keyword 'qq'="), std::string::npos) << undefined.text;
    Thrown extra = Catch([] { LanguageEval("box 1 2 3 4 5"); });
    EXPECT_NE(extra.text.find("unexpected positional parameter"), std::string::npos);
    Thrown range = Catch([] { LanguageEval("asin 2"); });
    EXPECT_NE(range.text.find("[asin:sine]  Parameter has invalid value"), std::string::npos) << range.text;
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Commands, ArithmeticTable) {
    struct Case { const char* text; double value; } cases[] = {
        {"sin 30", 0.5}, {"asin .5", 30}, {"power -8 3", -512}, {"power 0 2", 0},
        {"abs -2.5", 2.5}, {"sqrt 16", 4}, {"sqrt 0", 0}, {"atan2 1 1", 45},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LanguageEval(c.text).payload.d, c.value, 1e-9) << c.text;
    for (const char* bad : {"power -8 (1./3)", "power 0 0"}) {
        Thrown t = Catch([&] { LanguageEval(bad); });
        EXPECT_NE(t.text.find("Not a legal power"), std::string::npos) << bad;
    }
}

TEST(Commands, BoxAndText) {
    KVAL box = LanguageEval("box 10 0 20 5");
    ASSERT_EQ(box.type, KV_OBJ);
    ACTION* action = kobj_creating_action(box.payload.object);
    ASSERT_TRUE(action);
    CString text = action_text(action, 0);
    EXPECT_EQ(text, "box 0 10 5 20");
    EXPECT_EQ(LanguageEval("$q = box 1 2 3 4; edit $q right=9; $q:right").payload.i, 9);
    EXPECT_EQ(LanguageEval("$q:left").payload.i, 3);
}

TEST(Blocks, ConditionsAndLoops) {
    EXPECT_EQ(LanguageEval("$n = 0; loop 3; $n += 1; end; $n").payload.i, 3);
    EXPECT_EQ(LanguageEval("$n = 0; loop 0; $n += 1; end; $n").payload.i, 0);
    EXPECT_EQ(LanguageEval("$n = 0; while $n < 10; $n += 1; if $n == 4; break; end; end; $n").payload.i, 4);
    EXPECT_EQ(LanguageEval("$r = 0; if 0; $r = 1; elseif 1; $r = 2; else; $r = 3; end; $r").payload.i, 2);
    EXPECT_EQ(LanguageEval("$r = 0; if 0; $r = 1; else; $r = 3; end; $r").payload.i, 3);
    Thrown misplaced = Catch([] { LanguageEval("else"); });
    EXPECT_NE(misplaced.text.find("Misplaced else"), std::string::npos);
    Thrown open = Catch([] { LanguageEval("if 1; $r = 2"); });
    EXPECT_NE(open.text.find("no corresponding 'end'"), std::string::npos);
    Thrown brk = Catch([] { LanguageEval("break"); });
    EXPECT_NE(brk.text.find("Misplaced break"), std::string::npos);
    EXPECT_EQ(kframe_current(), kframe_base());
}

// A loop's integer steps run one after another; a value of another kind part way (a condition on a
// double, a variable turned into a text) goes the general way from that step on, and an error inside
// still points into its own statement.
TEST(Blocks, LoopsLeavingTheIntegerPath) {
    struct Case { const char* text; int value; } cases[] = {
        // A real condition counts by its integer value: 0.5 ends the loop.
        {"$n = 0; $d = 2.5; while $d; $n += 1; $d = $d - 0.5; end; $n", 4},
        {"$r9 = 0; if 0.5; $r9 = 1; end; $r9", 0},
        {"$r9 = 0; if -1.5; $r9 = 1; end; $r9", 1},
        {"$i = 0; loop 4; $i += 1; if $i == 3; $i = \"c\"; $i -= 1; end; end; $i == \"c\"", 1},
        {"$t = 0; loop 3; $t = $t * 2 + 1; end; $t", 7},
        {"$n = 1; loop 10; $n *= 2; if $n > 100; break; end; end; $n", 128},
        {"$n = 0; loop 3; loop 2; $n += 1; end; end; $n", 6},
    };
    for (const Case& c : cases) {
        KVAL v = LanguageEval(c.text);
        EXPECT_EQ(v.type, KV_INT) << c.text;
        EXPECT_EQ(v.payload.i, c.value) << c.text;
    }
    const std::string text = "$i = 0; loop 5; $i += 1; $j = 10 / (3 - $i); end";
    Thrown t = Catch([&] { LanguageEval(text.c_str()); });
    EXPECT_NE(t.text.find("Divide by zero"), std::string::npos);
    EXPECT_EQ(LanguageEval("$i").payload.i, 3);
    int statement = static_cast<int>(text.find("$j"));
    EXPECT_GE(k_last_error().position, statement);
    EXPECT_LT(k_last_error().position, static_cast<int>(text.find("; end")));
    EXPECT_EQ(kframe_current(), kframe_base());
}

// Loops of integer steps run fused after a few rounds; each leaves exactly what running them action
// by action leaves: the variables' values with their positions, the frame's result, serials that
// move on, and where an error points.
TEST(Blocks, FusedLoopsLeaveWhatSteppedOnesLeave) {
    const char* programs[] = {
        "$a = 0; loop 1000; $a = $a + 3 * 2; end; $a",
        "$a = 7; loop 30; $a -= 2; end",  // the result: the loop's last test
        "$n = 0; $m = 1; while $n < 40; $n += 1; if $n == 13; $m *= -3; else; $m = $m + $n; end; end; $m",
        "$n = 0; loop 3; loop 12; $n = $n * 2 + 1; end; end; $n",
        "$n = 0; loop 30; $w = 0; while $w < 3; $w += 1; $n += 2; end; $n -= 5; end; $n",
        "$n = 1; loop 50; $n *= 3; if $n > 10000000; break; end; end; $n",
        "$i = 0; loop 20; $i += 1; if $i == 12; $i = 2.5; end; end; $i",
        // variables that leave the fused steps part way: a double read, a text assigned over
        "$d = 1.5; $i = 0; loop 20; $i += 1; if $i == 12; $d = $d + $i; end; end; $d",
        "$t = \"some text\"; $i = 0; loop 20; $i += 1; if $i > 11; $t = $i; end; end; $t",
        "$d = 2.5; $i = 0; loop 20; $i += 1; $k = $d * 2; end; $i",
        "$i = 0; $s = 0; loop 20; $i += 1; $s = $s + $i; if $i == 12; $s = \"a\"; end; end; $s",
        "$i = 0; loop 20; $i += 1; $j = $i == 19; end; $j",
        "$i = 0; $m = 0; while $i < 30; $i += 1; if $i > 14; continue; end; $m += $i; end; $m",
        "define_command fz; local $x; $x = 0; loop 30; $x = $x + 2 - 1; end; return $x; end; fz",
        "$i = 0; loop 20; $i += 1; if $i == 12; $i = \"x\"; $i = $i * $i; end; end",
        // longer expressions, values handed round, a loop left by break from the middle
        "$a = 1; $n = 2; loop 40; $k = ($a + $n) * ($a - $n) + 7; $a = $n; $n = $k - $a * 2; "
        "if $n > 100000; $n = 3; end; end; $k",
        "$i = 0; $s = 0; while 1; $i += 1; if $i > 25; break; end; $s = $s + $i * $i; end; $s",
        "$a = 5; $n = 0; loop 20; $n = $a; $a = $n + 1; $m = $a >= $n; end; $n",
    };
    struct Outcome {
        KVAL result;
        std::vector<KVAL> variables;
        // The serials the run took, and each symbol's among them (-1: none): the same were taken.
        int64_t taken = 0;
        std::vector<int64_t> serials;
        std::string error;
        int position = 0;
    };
    const char* names[] = {"$a", "$n", "$m", "$i", "$s", "$j", "$d", "$t", "$k"};
    auto run = [&](const char* text, bool fused) {
        k_set_loop_fusion(fused);
        Outcome o;
        const uint32_t start = next_kobj_id() + 1;
        Thrown t = Catch([&] { o.result = LanguageEval(text); });
        k_set_loop_fusion(true);
        o.error = t.text;
        o.position = t.any() ? k_last_error().position : 0;
        o.taken = next_kobj_id() - start;
        for (const char* name : names) {
            KVAL v;
            int64_t serial = -1;
            if (KSYM* symbol = static_cast<KSYM*>(find_symbol_in(name, 1))) {
                if (symbol->GetSerial() >= start)
                    serial = symbol->GetSerial() - start;
                if (KNODE* variable = symbol->GetFirstChild())
                    kval_copy(&static_cast<VAR*>(variable)->m_value, &v);
            }
            o.variables.push_back(v);
            o.serials.push_back(serial);
        }
        return o;
    };
    auto same = [](const KVAL& a, const KVAL& b) {
        return a.type == b.type && a.flags == b.flags && a.position == b.position && a.tokenFlags == b.tokenFlags &&
               a.paramIndex == b.paramIndex &&
               (a.type == KV_STRING ? strcmp(a.StringChars(), b.StringChars()) == 0
                                    : a.payload.word == b.payload.word);
    };
    for (const char* text : programs) {
        run(text, false);  // both runs start from the variables this one leaves
        Outcome stepped = run(text, false);
        Outcome fused = run(text, true);
        EXPECT_TRUE(same(stepped.result, fused.result)) << text;
        EXPECT_EQ(stepped.error, fused.error) << text;
        EXPECT_EQ(stepped.position, fused.position) << text;
        EXPECT_EQ(stepped.taken, fused.taken) << text;
        for (size_t k = 0; k < std::size(names); k++) {
            EXPECT_TRUE(same(stepped.variables[k], fused.variables[k])) << text << " " << names[k];
            EXPECT_EQ(stepped.serials[k], fused.serials[k]) << text << " " << names[k];
        }
    }
    KSYM* symbol = static_cast<KSYM*>(find_symbol_in("$a", 1));
    ASSERT_NE(symbol, nullptr);
    uint32_t before = symbol->GetSerial();
    LanguageEval(programs[0]);
    EXPECT_NE(symbol->GetSerial(), before);
    EXPECT_EQ(LanguageEval(programs[0]).payload.i, 6000);
    EXPECT_EQ(kframe_current(), kframe_base());
}

// The field counter goes on counting where a 32-bit product of milliseconds and fields would wrap
// (after about 20 hours at 60 fields a second) and fall back to 0; the tenths of a second too.
TEST(Sysvars, TickerAndClockCountOnPastTheWrapOfTheProduct) {
    kavlo::test::HeldClock held;
    const uint64_t fields = static_cast<uint64_t>(LanguageEval("@fieldspersec").payload.i);
    const uint64_t late = 4294967296ull / fields + 60000;
    if (plat::Clock::PeekMs() < late)
        plat::Clock::Advance(late - plat::Clock::PeekMs());
    const uint64_t before = GetTickCount();
    const int64_t ticker = static_cast<uint32_t>(LanguageEval("@ticker").payload.i);
    const int64_t tenths = LanguageEval("@clock").payload.i;
    const uint64_t after = GetTickCount();
    EXPECT_GE(ticker, static_cast<int64_t>(before * fields / 1000));
    EXPECT_LE(ticker, static_cast<int64_t>(after * fields / 1000));
    EXPECT_GE(tenths, static_cast<int64_t>(before / 100));
    EXPECT_LE(tenths, static_cast<int64_t>(after / 100));
}

TEST(Sysvars, OwnedAndNotYet) {
    EXPECT_STREQ(LanguageEval("@colorspace = \"hsl\"; @colorspace").StringChars(), "hsl");
    Thrown ambiguous = Catch([] { LanguageEval("@colorspace = \"h\""); });
    EXPECT_NE(ambiguous.text.find("Invalid assignment to @colorspace"), std::string::npos);
    LanguageEval("@colorspace = 2");
    Thrown zero = Catch([] { LanguageEval("@epsilon = 0"); });
    EXPECT_NE(zero.text.find("Invalid assignment"), std::string::npos);
    // s = s * 1103515245 + 12345; r = (s >> 16) | ((s & 0x7FFF) << 16); value r / 2147483647.
    // Seeding with .5 makes s 1073741823; seeding with 1 gives the state at start-up. The
    // assignment's value is its target read back, so it gives the first number.
    struct Seed { const char* text; double first[3]; } seeds[] = {
        {"@random = .5", {0.7640683919955363, 0.9694005520871843, 0.8372314604172629}},
        {"@random = -.5", {0.7640683919955363, 0.9694005520871843, 0.8372314604172629}},
        {"@random = 1", {0.9894487592342537, 0.38206750079154383, 0.7857713111610019}},
        {"@random = 1.75", {0.9894487592342537, 0.38206750079154383, 0.7857713111610019}},
    };
    for (const Seed& s : seeds) {
        EXPECT_DOUBLE_EQ(LanguageEval(s.text).payload.d, s.first[0]) << s.text;
        EXPECT_DOUBLE_EQ(LanguageEval("@random").payload.d, s.first[1]) << s.text;
        EXPECT_DOUBLE_EQ(LanguageEval("@random").payload.d, s.first[2]) << s.text;
    }
    for (double endless : {HUGE_VAL, static_cast<double>(NAN)}) {  // no low bits to take: the state becomes 0
        k_random_seed(endless);
        EXPECT_DOUBLE_EQ(k_random_next(), 0.376739502128558);
    }
    Thrown range = Catch([] { LanguageEval("@fontlist[9]"); });
    EXPECT_NE(range.text.find("out of range"), std::string::npos);
}

TEST(Player, OneActionPerTick) {
    compile_command_text("$t = 1; $t = 2; $t = 3", 1);
    for (int expected = 1; expected <= 3; expected++) {
        k_play_tick();
        KVAL t;
        get_sysvar_val("@returnval", &t);
        EXPECT_EQ(t.payload.i, expected);
    }
    int ticks = 0;
    while (kframe_current() != kframe_base() && ticks++ < 5)
        k_play_tick();
    EXPECT_EQ(kframe_current(), kframe_base());
    EXPECT_EQ(LanguageEval("$t").payload.i, 3);
}

// The places a macro is looked for, in their order: the document folder (extension added), the
// working folder (render programs only), the macro folder, the name itself (extension added).
TEST(Player, MacroFilePlaces) {
    CreateDirectoryA("mdoc", nullptr);
    CreateDirectoryA("mwork", nullptr);
    CreateDirectoryA("mmacro", nullptr);
    auto put = [](const char* path) {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("1", 1);
    };
    static CString docFolder, workFolder, macroFolder;
    docFolder = "mdoc";
    workFolder = "mwork";
    macroFolder = "mmacro";
    k_set_macro_folders({[] { return docFolder; }, [] { return workFolder; },
                         [] { return macroFolder; }});
    for (const char* p : {"mdoc\\both.mcr", "mwork\\both", "mmacro\\both", "both.mcr",
                          "mwork\\late", "mmacro\\late", "late.mcr", "mmacro\\own.txt", "plain.mcr"})
        put(p);
    struct Case { const char* name; BOOL render; const char* path; } cases[] = {
        {"both", FALSE, "mdoc\\both.mcr"},
        {"both", TRUE, "mdoc\\both.mcr"},
        {"late", TRUE, "mwork\\late"},
        {"late", FALSE, "mmacro\\late"},
        {"own.txt", FALSE, "mmacro\\own.txt"},
        {"plain", FALSE, "plain.mcr"},
        {"absent", FALSE, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(find_macro_file(c.name, c.render, nullptr, FALSE), c.path) << c.name << c.render;
    {
        // First of all an open macro document of that path (case ignored), handed out too.
        CWinApp app;
        app.m_pDocManager = new CDocManager;
        auto* macros = new CMultiDocTemplate(0, RUNTIME_CLASS(KEDIT_DOC), nullptr, nullptr);
        app.m_pDocManager->AddDocTemplate(macros);
        auto* open = new KEDIT_DOC;
        macros->AddDocument(open);
        open->m_strPathName = "mdoc\\Both.mcr";
        void* document = nullptr;
        EXPECT_STREQ(find_macro_file("MDOC\\BOTH.MCR", FALSE, &document, FALSE), "mdoc\\Both.mcr");
        EXPECT_EQ(document, open);
        macros->RemoveDocument(open);
        delete open;
    }
    docFolder.Empty();
    EXPECT_STREQ(find_macro_file("both", FALSE, nullptr, FALSE), "mmacro\\both");
    macroFolder.Empty();
    EXPECT_STREQ(find_macro_file("both", FALSE, nullptr, FALSE), "both.mcr");
    Thrown missing = Catch([] { find_macro_file("absent", FALSE, nullptr, TRUE); });
    EXPECT_TRUE(missing.tarso);
    k_set_macro_folders({nullptr, nullptr, nullptr});
    for (const char* p : {"mdoc\\both.mcr", "mwork\\both", "mmacro\\both", "both.mcr", "mwork\\late",
                          "mmacro\\late", "late.mcr", "mmacro\\own.txt", "plain.mcr"})
        DeleteFileA(p);
}

TEST(Player, InteractiveCommandSuspends) {
    compile_command_text("rectangle", 2);
    int answer = k_play();
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(k_modal_state(), 1);
    // The resumed call binds and runs the command; without a style document its look is refused.
    Thrown t = Catch([] { k_play_resume(); });
    EXPECT_EQ(t.text.rfind("[rectangle:look]", 0), 0u) << t.text;
    k_unwind_frames(3);
    EXPECT_EQ(kframe_current(), kframe_base());
}

}  // namespace
