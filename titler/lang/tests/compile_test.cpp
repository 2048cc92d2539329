// Compile-only results, the K text of calls, keyword binding and defaults, tables, blocks and
// the system variables' subscripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "render/RASTER.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/PGM.h"
#include "lang_kit.h"

namespace {

KVAL CompileEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

bool CompileHas(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Compiles text as a program without running it; the actions in order.
class Compiled {
public:
    explicit Compiled(const char* text) {
        compile_command_text(text, 2);
        PGM* program = kframe_current()->m_command->GetProgram();
        if (program && program->m_actions)
            for (KNODE* n = program->m_actions->GetFirstChild(); n; n = n->GetNext())
                actions.push_back(static_cast<ACTION*>(n));
    }
    ~Compiled() { k_unwind_frames(3); }
    std::vector<ACTION*> actions;
};

TEST(CompileOnly, ActionKindsAndValues) {
    {
        Compiled c("box 1 2 3 4");
        ASSERT_EQ(c.actions.size(), 1u);
        ACTION* a = c.actions[0];
        EXPECT_EQ(a->GetKind(), ACTION_COMMAND);
        EXPECT_EQ(a->GetCommand()->GetName(), "box");
        int ints = 0;
        for (int i = 0; i < a->GetCount(); i++)
            if (a->GetValues()[i].type == KV_INT)
                ints++;
        EXPECT_EQ(ints, 4);
        // Bound to the parameters in order: one value stands for the first parameter.
        EXPECT_EQ(a->CountPositional(), 1);
    }
    {
        Compiled c("$x = 2 + 3");
        ASSERT_EQ(c.actions.size(), 1u);
        EXPECT_EQ(c.actions[0]->GetKind(), ACTION_EXPRESSION);
    }
    {
        Compiled c("$b = box 1 2 3 4");
        ASSERT_EQ(c.actions.size(), 1u);
        ACTION* a = c.actions[0];
        EXPECT_EQ(a->GetKind(), ACTION_EXPRESSION);
        bool holdsCall = false;
        for (int i = 0; i < a->GetCount(); i++)
            if (a->GetValues()[i].type == KV_OBJ)
                if (auto* call = dynamic_cast<ACTION*>(a->GetValues()[i].payload.object))
                    holdsCall = call->GetKind() == ACTION_COMMAND;
        EXPECT_TRUE(holdsCall);
    }
    {
        Compiled c("no_such_macro 1 2");
        ASSERT_EQ(c.actions.size(), 1u);
        ACTION* a = c.actions[0];
        EXPECT_EQ(a->GetKind(), ACTION_KFILE);
        EXPECT_STREQ(a->GetValues()[0].StringChars(), "no_such_macro");
    }
    {
        Compiled c("$v[2] = (1; 2)");
        ASSERT_EQ(c.actions.size(), 1u);
        EXPECT_EQ(c.actions[0]->GetKind(), ACTION_EXPRESSION);
    }
    for (const char* empty : {"", "  ;  ; ", "# a comment only"}) {
        Compiled c(empty);
        for (ACTION* a : c.actions)
            EXPECT_EQ(a->GetKind(), ACTION_NOP) << empty;
    }
}

TEST(CompileOnly, UnclosedAtOpeningPosition) {
    struct Case { const char* text; const char* message; int position; } cases[] = {
        // Positions count from 1.
        {"$a = 1; $b = (2 + 3", "no corresponding ')'", 14},
        {"$a = 1;  $b[1", "no corresponding ']'", 12},
        {"$a = 1; loop 2; $a += 1", "no corresponding 'end'", 9},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { Compiled compiled(c.text); });
        EXPECT_TRUE(CompileHas(t.text, c.message)) << c.text << ": " << t.text;
        EXPECT_EQ(k_error_position(), c.position) << c.text;
        k_unwind_frames(3);
    }
    EXPECT_EQ(kframe_current(), kframe_base());
}

// ---- the K text of calls --------------------------------------------------------------------------

CString CompileTextOf(const char* name, std::vector<KVAL> args, int flags = 0) {
    KCOMMAND* command = find_command(name);
    EXPECT_TRUE(command) << name;
    if (!command)
        return "";
    KPTR<ACTION> action(new_command_action(0, command, args.data(), static_cast<int>(args.size())));
    return action_text(action, flags);
}

KVAL I(int i) { KVAL v; kval_set_int(i, &v); return v; }
KVAL CompileD(double d) { KVAL v; kval_set_double(d, &v); return v; }
KVAL S(const char* s) { KVAL v; kval_set_string(s, &v); return v; }
KVAL None() { return KVAL(); }
KVAL NullObject() { KVAL v; kval_set_object(nullptr, &v); return v; }

TEST(ActionText, CallsAndTheirText) {
    struct Case { const char* name; std::vector<KVAL> args; const char* text; } cases[] = {
        {"box", {I(0), I(10), I(5), I(20)}, "box 0 10 5 20"},
        {"sin", {CompileD(30)}, "sin 30."},                              // reals keep their point
        {"power", {CompileD(0.5), CompileD(2)}, "power .5 2."},
        {"atan2", {CompileD(-1.25), CompileD(1)}, "atan2 -1.25 1."},
        // A value left out makes the ones after it keywords; a default is left out.
        {"extract", {None(), S("right"), I(1)}, "extract param_name=right"},
        {"extract", {None(), S("right"), I(3)}, "extract param_name=right index=3"},
        {"learn", {I(1)}, "learn -commands"},
        {"learn", {I(0), I(0), S(""), I(1)}, "learn -clear"},
        // For an object parameter the marker is an explicit null object; a null object is left
        // out like any value that was not supplied.
        {"box2fbox", {I(K_NOVAL_INT)}, "box2fbox @null"},
        {"extract", {NullObject(), S("right")}, "extract param_name=right"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompileTextOf(c.name, c.args), c.text) << c.text;
    // The soft-space marks between values stay when asked.
    EXPECT_EQ(CompileTextOf("box", {I(1), I(2), I(3), I(4)}, PA_KEEP_MARKS), "box\x04" "1\x04" "2\x04" "3\x04" "4");
}

// The list parameter's values come last, so that the values before them bind as written; a
// parameter after the list parameter is always named.
TEST(ActionText, ListValuesComeLast) {
    struct Case { const char* text; const char* written; } cases[] = {
        {"tablist 1 2 decimal_tab=\",\"", "tablist decimal_tab=\",\" 1 2"},
        {"learn @white -commands", "learn -commands @white"},
        {"spline 1 2 3 time=5", "spline time=5. 1 2 3"},
        {"tablist 1 2", "tablist 1 2"},
    };
    for (const Case& c : cases) {
        Compiled compiled(c.text);
        ASSERT_EQ(compiled.actions.size(), 1u) << c.text;
        EXPECT_EQ(action_text(compiled.actions[0], 0), c.written) << c.text;
    }
}

// ---- binding ---------------------------------------------------------------------------------------

KVAL ValueOf(ACTION* a, const char* param) {
    KPARAM* p = find_param(a->GetCommand(), param);
    for (int i = 0; p && i < a->GetCount(); i++)
        if (a->GetValues()[i].paramIndex == p->GetIndex())
            return a->GetValues()[i];
    return KVAL();
}

TEST(Binding, OptionsAndKeywords) {
    {
        Compiled c("rectangle -noshow -add");
        ASSERT_EQ(c.actions.size(), 1u);
        EXPECT_EQ(ValueOf(c.actions[0], "show").payload.i, 0);
        EXPECT_EQ(ValueOf(c.actions[0], "add").payload.i, 1);
    }
    {
        Compiled c("rectangle sa=1 loc=1");
        EXPECT_EQ(ValueOf(c.actions[0], "same_priority").payload.i, 1);
        EXPECT_EQ(ValueOf(c.actions[0], "lock").payload.i, 1);
    }
    Thrown ambiguous = Catch([] { Compiled c("rectangle -s"); });
    EXPECT_TRUE(CompileHas(ambiguous.text, "ambiguous option -'s'")) << ambiguous.text;
    k_unwind_frames(3);
    struct Case { const char* text; const char* message; } cases[] = {
        {"rectangle -show -noshow", "repeated option"},
        {"rectangle sh=1 sh=0", "repeated keyword"},
        {"rectangle -show=1", "unexpected character in boolean"},
        {"rectangle sh=", "keyword without value"},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { Compiled compiled(c.text); });
        EXPECT_TRUE(CompileHas(t.text, c.message)) << c.text << ": " << t.text;
        k_unwind_frames(3);
    }
    // Keywords reach parameters 0 to 191 only.
    std::string many = "define_command many_params -global";
    for (int i = 0; i < 193; i++)
        many += "; declare_param $p" + std::to_string(i) + " 0";
    CompileEval((many + "; return $p191 + $p192; end").c_str());
    EXPECT_EQ(CompileEval("many_params p191=4").payload.i, 4);
    Thrown beyond = Catch([] { CompileEval("many_params p192=4"); });
    EXPECT_TRUE(CompileHas(beyond.text, "too many keyword parameters!!")) << beyond.text;
    k_unwind_frames(3);
    EXPECT_EQ(kframe_current(), kframe_base());
}

// A keyword out of its place while positional values wait: the error names the parameter and
// stands at the later of the two values. A list parameter takes positional values only up to the
// next keyword or option, so values after one are still waiting.
TEST(Binding, AlreadySuppliedNamesTheParameter) {
    CompileEval("define_command bagk -global; declare_param $items 7 -list; declare_param $flag 0; "
                "return @listcount; end");
    struct Case { const char* text; const char* message; int position; } cases[] = {
        {"box 1 top=2", "[box:top]  parameter already supplied", 11},
        {"box 1 left=5 20 3", "[box:left]  parameter already supplied", 17},
        {"box left=5 1 20 3 right=7", "[box:left]  parameter already supplied", 17},
        {"bagk 1 2 flag=1 3", "[bagk:flag]  parameter already supplied", 17},
        {"bagk 1 2 -flag 3", "[bagk:flag]  parameter already supplied", 16},
        {"tablist 10 20 decimal_tab=\",\" 30", "[tablist:decimal_tab]  parameter already supplied", 31},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { Compiled compiled(c.text); });
        EXPECT_TRUE(CompileHas(t.text, c.message)) << c.text << ": " << t.text;
        EXPECT_EQ(k_error_position(), c.position) << c.text;
        k_unwind_frames(3);
    }
    // Before the keyword, or with nothing after it, the list takes every positional value.
    struct Count { const char* text; int count; } counts[] = {
        {"bagk 1 2 flag=1", 2}, {"bagk flag=1 1 2 3", 3}, {"bagk -flag 1 2", 2}, {"bagk 1 2 3", 3},
    };
    for (const Count& c : counts)
        EXPECT_EQ(CompileEval(c.text).payload.i, c.count) << c.text;
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Binding, DefaultsAndValidation) {
    // Literal integer, named (a system variable) and switch defaults fill what is not given.
    EXPECT_EQ(CompileEval("$b = box bottom=5 right=6; $b:top").payload.i, 0);
    EXPECT_EQ(CompileEval("extract (box 1 2 3 4) top").payload.i, 1);
    Thrown range = Catch([] { CompileEval("acos -1.5"); });
    EXPECT_TRUE(CompileHas(range.text, "[acos:cosine]  Parameter has invalid value")) << range.text;
    Thrown number = Catch([] { CompileEval("box \"abc\""); });
    EXPECT_TRUE(CompileHas(number.text, "Number required")) << number.text;
    // The other defaults come from @lines and @dots, the output raster's size.
    const RASTER saved = RASTER::Current();
    RASTER::Current().SetSize(720, 486, 4.0 / 3.0);
    EXPECT_EQ(CompileEval("$b = box 1; $b:bottom").payload.i, 486);
    EXPECT_EQ(CompileEval("$b = box 1; $b:right").payload.i, 720);
    RASTER::Current() = saved;
    EXPECT_EQ(kframe_current(), kframe_base());
}

// ---- tables, blocks and system variables --------------------------------------------------------------

TEST(Tables, UndoTextsAndNeighbours) {
    CString caseText;
    load_string(caseText, 2610);
    EXPECT_EQ(command_undo_text("case"), caseText.IsEmpty() ? CString("case") : caseText);
    EXPECT_EQ(command_undo_text("no_such_command"), "");
    KCOMMAND* before = find_command_entry("extract", -2);
    ASSERT_TRUE(before);
    EXPECT_NE(before->GetName(), "edit");  // hidden rows are never offered
    KCOMMAND* exact = find_command_entry("SQRT", 1);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->GetName(), "sqrt");
    // The nearest name among the built-in and the global commands, from the name at the text's start.
    CompileEval("define_command bz_mine -global; end");
    EXPECT_EQ(next_command_name("box 1 2", 2), "box2fbox");
    EXPECT_EQ(next_command_name("box2fbox", 2), "bz_mine");
    EXPECT_EQ(next_command_name("cacheclear", -2), "bz_mine");
    EXPECT_EQ(next_command_name("edi", 1), "ellipse");  // edit is hidden
    EXPECT_EQ(next_command_name("zzz", 1), "{");  // the braces sort after the letters
    EXPECT_EQ(next_command_name("}", 2), "");
    CompileEval("forget bz_mine");
    EXPECT_EQ(next_command_name("box2fbox", 2), "case");  // cacheclear is hidden
}

TEST(Blocks, ContinueReturnAndMisplaced) {
    EXPECT_EQ(CompileEval("$s = 0; $i = 0; while $i < 5; $i += 1; if $i == 3; continue; end; $s += $i; end; $s").payload.i, 12);
    EXPECT_EQ(CompileEval("$r = 1; loop 3; $r *= 2; end; $r").payload.i, 8);
    EXPECT_EQ(CompileEval("$r = 1; loop 0; $r = 5; end; $r").payload.i, 1);
    EXPECT_EQ(CompileEval("$r = 0; loop; $r += 1; if $r == 4; break; end; end; $r").payload.i, 4);
    EXPECT_EQ(CompileEval("$r = 0; loop 2; loop 3; $r += 1; end; end; $r").payload.i, 6);
    EXPECT_EQ(CompileEval("define_command early -global; if 1; return 5; end; return 9; end; early").payload.i, 5);
    // A continue outside a loop reads as the misplaced break it is.
    struct Misplaced { const char* text; const char* message; } misplaced[] = {
        {"elseif 1", "Misplaced elseif"}, {"end", "Misplaced end"}, {"continue", "Misplaced break"},
        {"if 1; continue; end", "Misplaced break"}, {"if 1; else; else; end", "Misplaced else"}};
    for (const Misplaced& m : misplaced) {
        Thrown t = Catch([&] { CompileEval(m.text); });
        EXPECT_TRUE(CompileHas(t.text, m.message)) << m.text << ": " << t.text;
        EXPECT_EQ(kframe_current(), kframe_base()) << m.text;
        // From a K file the message names the file, as its other compile errors do, and is the
        // last error on record.
        {
            CFile file("misplaced.mcr", CFile::modeCreate | CFile::modeWrite);
            file.Write(m.text, static_cast<UINT>(strlen(m.text)));
        }
        Thrown inFile = Catch([] { CompileEval("misplaced"); });
        DeleteFileA("misplaced.mcr");
        EXPECT_EQ(inFile.text, std::string("misplaced: ") + m.message) << m.text;
        EXPECT_EQ(std::string(k_last_error().message), inFile.text) << m.text;
        EXPECT_EQ(kframe_current(), kframe_base()) << m.text;
    }
    EXPECT_EQ(kframe_current(), kframe_base());
}

// A command written in K runs through the player's step unless an action of its program needs the
// message loop (a call of a K file by name always does).
TEST(Blocks, ADefinedCommandIsInteractiveOnlyWhenItsProgramIs) {
    CompileEval("define_command calm_body -global; $q = 1; return $q; end; define_command busy_body -global; "
                "no_such_macro_file 1; end");
    KCOMMAND* calm = find_command("calm_body");
    KCOMMAND* busy = find_command("busy_body");
    ASSERT_TRUE(calm && busy);
    EXPECT_TRUE(calm->GetDesc()->flags & CMD_RUNS_THROUGH);
    EXPECT_FALSE(busy->GetDesc()->flags & CMD_RUNS_THROUGH);
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Sysvars, EpsilonAndMatrixTolerance) {
    const double intTolerance = k_int_tolerance, matrixTolerance = k_matrix_tolerance;
    KVAL e = CompileEval("@epsilon");
    EXPECT_DOUBLE_EQ(e.payload.d, 1e-16);
    CompileEval("@epsilon = 1e-10");
    EXPECT_DOUBLE_EQ(k_matrix_tolerance, 1e-6);
    EXPECT_DOUBLE_EQ(CompileEval("@epsilon").payload.d, 1e-10);
    CompileEval("@epsilon = 1e-16");
    // The tolerances start apart from 10000 x epsilon; put them back for the other tests.
    k_int_tolerance = intTolerance;
    k_matrix_tolerance = matrixTolerance;
    Thrown negative = Catch([] { CompileEval("@epsilon = -1."); });
    EXPECT_TRUE(CompileHas(negative.text, "Invalid assignment"));
}

}  // namespace
