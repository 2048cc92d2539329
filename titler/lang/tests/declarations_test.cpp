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
#include "lang/KSYM.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/PGM.h"
#include "lang_kit.h"
#include "render/RESOLUTION_LISTENER.h"

namespace {

KVAL DeclarationsEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(Declarations, CommandWithParameters) {
    DeclarationsEval("define_command twice -global; declare_param $x 1; return $x * 2; end");
    ASSERT_TRUE(find_command("twice"));
    EXPECT_EQ(DeclarationsEval("twice").payload.i, 2);  // the default
    EXPECT_EQ(DeclarationsEval("twice 21").payload.i, 42);
    // A declared parameter is sticky: the value of its last call is its default.
    EXPECT_EQ(DeclarationsEval("twice").payload.i, 42);
    EXPECT_EQ(DeclarationsEval("twice x=5").payload.i, 10);
    EXPECT_EQ(DeclarationsEval("twice").payload.i, 10);
    EXPECT_EQ(kframe_current(), kframe_base());
}

// A declaration whose default fails still leaves the command's parameters numbered in order, so
// that a call binds every value to a variable of its own.
TEST(Declarations, AFailedDefaultLeavesTheParametersNumbered) {
    Thrown t = Catch([] {
        DeclarationsEval("define_command half_made -global; declare_param $a 1; declare_param $b 2; "
                         "declare_param $c (1/0); end");
    });
    EXPECT_TRUE(Has(t.text, "Divide by zero")) << t.text;
    KCOMMAND* command = find_command("half_made");
    ASSERT_TRUE(command);
    int expected = 0;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = dynamic_cast<KPARAM*>(n))
            EXPECT_EQ(p->GetIndex(), expected++) << p->GetName();
    EXPECT_EQ(expected, 3);
    t = Catch([] { DeclarationsEval("half_made 1 2"); });
    EXPECT_TRUE(Has(t.text, "[half_made:c]  Missing required parameter")) << t.text;
    EXPECT_FALSE(Catch([] { DeclarationsEval("half_made 1 2 3"); }).any());
    DeclarationsEval("forget half_made");
    EXPECT_EQ(kframe_current(), kframe_base());
}

// A K function's list parameter: the values it was called with, or its default as the one value
// when none was given; one read too many is an error.
TEST(Declarations, AListParameterWithoutValuesHoldsItsDefault) {
    DeclarationsEval("define_command bag_count -global; declare_param $items 7 -list; return @listcount; end");
    DeclarationsEval("define_command bag_first -global; declare_param $items 7 -list; return @listnext; end");
    DeclarationsEval("define_command bag_twice -global; declare_param $items 7 -list; @listnext; return @listnext; end");
    EXPECT_EQ(DeclarationsEval("bag_count 1 2 3").payload.i, 3);
    EXPECT_EQ(DeclarationsEval("bag_count").payload.i, 1);
    EXPECT_EQ(DeclarationsEval("bag_first").payload.i, 7);
    EXPECT_EQ(DeclarationsEval("bag_first 4 5").payload.i, 4);
    Thrown t = Catch([] { DeclarationsEval("bag_twice"); });
    EXPECT_TRUE(Has(t.text, "No more items in list")) << t.text;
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
        {"$plain = 3; define_command p7; declare_param $z choices=$plain; end", "not a choice list"},
        {"define_command p8; declare_param $z choices=@dots; end", "@variable inappropriate"},
        {"define_command p9; declare_param $z choices=@no_such_variable; end", "@variable not found"},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { DeclarationsEval(c.text); });
        EXPECT_TRUE(Has(t.text, c.message)) << c.text << " -> " << t.text;
        EXPECT_EQ(kframe_current(), kframe_base()) << c.text;
    }
}

TEST(Declarations, ChoiceLists) {
    DeclarationsEval("declare_choice_list $sizes small \"Small size\" large \"Large size\" -help");
    DeclarationsEval("define_command pick -global; declare_param $size choices=$sizes; return $size; end");
    // A command written in K sees a choice by its name; abbreviations are resolved first.
    EXPECT_STREQ(DeclarationsEval("pick large").StringChars(), "large");
    EXPECT_STREQ(DeclarationsEval("pick sm").StringChars(), "small");
    Thrown bad = Catch([] { DeclarationsEval("pick huge"); });
    EXPECT_TRUE(bad.tarso);
    // A declared default names a choice by abbreviation and is kept as its value (1, 2 ... in
    // order); an empty default is no choice (-1), an unknown name stays a name.
    DeclarationsEval("define_command pick_defaults -global; declare_param $a \"la\" choices=$sizes; "
                     "declare_param $b \"\" choices=$sizes; declare_param $c \"huge\" choices=$sizes; end");
    KCOMMAND* defaults = find_command("pick_defaults");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->GetParam(0)->m_value.type, KV_INT);
    EXPECT_EQ(defaults->GetParam(0)->m_value.payload.i, 2);
    EXPECT_EQ(defaults->GetParam(1)->m_value.payload.i, -1);
    EXPECT_STREQ(kval_chars(&defaults->GetParam(2)->m_value), "huge");
    DeclarationsEval("forget pick_defaults");
}

// A definition statement without a name inside a body gives the command a help text it lacks; a
// declaration keeps the two objects and the text it was given.
TEST(Declarations, HelpAndDeclarationExtras) {
    DeclarationsEval("define_command helped -global; define_command help=\"Adds one\"; "
                     "define_command help=\"Other\"; return 1; end");
    KCOMMAND* helped = find_command("helped");
    ASSERT_TRUE(helped);
    EXPECT_STREQ(helped->GetDesc()->help, "Adds one");
    DeclarationsEval("define_command kept_help -global help=\"First\"; define_command help=\"Second\"; end");
    EXPECT_STREQ(find_command("kept_help")->GetDesc()->help, "First");

    DeclarationsEval("define_command extras -global; declare_param $a 1 object1=@white note=\"wide\"; "
                     "declare_param $b 2; return $a + $b; end");
    KCOMMAND* extras = find_command("extras");
    ASSERT_TRUE(extras);
    const PARAM_EXTENSION* first = extras->GetParam(0)->GetExtension();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->first);
    EXPECT_FALSE(first->second);
    EXPECT_STREQ(first->text, "wide");
    EXPECT_FALSE(extras->GetParam(1)->GetExtension());
    EXPECT_EQ(DeclarationsEval("extras").payload.i, 3);
    EXPECT_EQ(kframe_current(), kframe_base());
}

// A parameter in screen units follows a change of the resolution factor; others keep their value.
TEST(Declarations, ScreenUnitParametersFollowTheResolution) {
    DeclarationsEval("define_command scaled -global; declare_param $w 10 type=32; declare_param $n 10; end");
    KCOMMAND* scaled = find_command("scaled");
    ASSERT_TRUE(scaled);
    NotifyResolutionScale(2.0);
    KVAL w = scaled->GetParam(0)->m_value, n = scaled->GetParam(1)->m_value;
    NotifyResolutionScale(0.5);
    EXPECT_EQ(w.type, KV_DOUBLE);
    EXPECT_DOUBLE_EQ(w.payload.d, 20.0);
    EXPECT_EQ(w.paramIndex, 0);
    EXPECT_EQ(n.type, KV_INT);
    EXPECT_EQ(n.payload.i, 10);
}

// $1, $2 ... name the positional parameters of a command written in K, made as the body uses them;
// $0 counts the ones a call supplied; a local shadows a parameter of the same name.
TEST(Declarations, PositionalParametersAndNames) {
    DeclarationsEval("define_command second_of -global; return $2; end");
    KCOMMAND* second = find_command("second_of");
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->GetParam(0) && second->GetParam(1));
    EXPECT_EQ(second->GetParam(0)->GetName(), "1");
    EXPECT_EQ(second->GetParam(1)->GetName(), "2");
    EXPECT_FALSE(second->GetParam(2));
    EXPECT_EQ(DeclarationsEval("second_of 7 8").payload.i, 8);

    DeclarationsEval("define_command twelfth -global; return $12; end");
    KCOMMAND* twelfth = find_command("twelfth");
    ASSERT_TRUE(twelfth);
    EXPECT_TRUE(twelfth->GetParam(11));
    EXPECT_FALSE(twelfth->GetParam(12));
    EXPECT_EQ(DeclarationsEval("twelfth 1 2 3 4 5 6 7 8 9 10 11 12").payload.i, 12);

    DeclarationsEval("define_command given -global; declare_param $1 0; declare_param $2 0; return $0; end");
    EXPECT_EQ(DeclarationsEval("given").payload.i, 0);
    EXPECT_EQ(DeclarationsEval("given 5").payload.i, 1);
    EXPECT_EQ(DeclarationsEval("given 5 6").payload.i, 2);

    DeclarationsEval("define_command shadowed -global; declare_param $v 1; local $v; return $v; end");
    EXPECT_EQ(DeclarationsEval("shadowed 9").type, KV_UNDEF);

    EXPECT_EQ(DeclarationsEval("$case_a = 1; $CASE_A = 2; $case_a").payload.i, 1);
    DeclarationsEval("forget second_of twelfth given shadowed $case_a $CASE_A");
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Declarations, ForgetAndScopes) {
    DeclarationsEval("define_command gone -global; return 7; end");
    EXPECT_EQ(DeclarationsEval("gone").payload.i, 7);
    DeclarationsEval("forget gone");
    EXPECT_FALSE(find_command("gone"));
    DeclarationsEval("$kept = 3");
    DeclarationsEval("forget $kept");
    EXPECT_EQ(DeclarationsEval("$kept").type, KV_UNDEF);
    DeclarationsEval("global $declared");
    EXPECT_TRUE(find_symbol_in("$declared", 1));
}

// Symbol lists stay in byte order of their names (capitals first, "$sl10" before "$sl9") whatever
// the order of declaration, and find every name: one forgotten is gone and comes back in its place,
// and the list fills again after every variable was forgotten. A function's locals are found in
// its own list.
TEST(Declarations, SymbolListOrderAndLookup) {
    auto order = [] {
        std::string names;
        for (KNODE* n = global_symbol_list()->GetFirstChild(); n; n = n->GetNext())
            if (std::string name(static_cast<KSYM*>(n)->m_name); name.rfind("$sl", 0) == 0)
                names += name + " ";
        return names;
    };
    DeclarationsEval("global $sl9 $slB $sl10 $sla $sl1");
    EXPECT_EQ(order(), "$sl1 $sl10 $sl9 $slB $sla ");
    for (const char* name : {"$sl1", "$sl10", "$sl9", "$slB", "$sla"})
        EXPECT_TRUE(find_symbol_in(name, 1)) << name;
    EXPECT_FALSE(find_symbol_in("$sl5", 1));
    EXPECT_FALSE(find_symbol_in("$slb", 1));
    DeclarationsEval("forget $sl10");
    EXPECT_FALSE(find_symbol_in("$sl10", 1));
    EXPECT_TRUE(find_symbol_in("$sl9", 1));
    DeclarationsEval("global $sl10 $sl0");
    EXPECT_EQ(order(), "$sl0 $sl1 $sl10 $sl9 $slB $sla ");
    DeclarationsEval("forget -variables");
    EXPECT_EQ(order(), "");
    EXPECT_FALSE(find_symbol_in("$sl1", 1));
    DeclarationsEval("global $slz $sly");
    EXPECT_EQ(order(), "$sly $slz ");
    EXPECT_TRUE(find_symbol_in("$sly", 1));
    DeclarationsEval("define_command sl_locals -global; local $q $b $m; $b = 1; $q = 2; $m = 3; return $q * 100 + $m * 10 + $b; end");
    EXPECT_EQ(DeclarationsEval("sl_locals").payload.i, 231);
    DeclarationsEval("forget sl_locals $sly $slz");
    EXPECT_EQ(kframe_current(), kframe_base());
}

// The global list stays in name order (digit runs by value) whatever the order of definition, and
// the neighbour lookups and forgetting agree with it.
TEST(Declarations, GlobalListOrderAndNeighbours) {
    for (const char* name : {"zz10", "zz9", "zz100", "zz1"})
        DeclarationsEval((std::string("define_command ") + name + " -global; return 1; end").c_str());
    std::string order;
    for (KNODE* n = head_cmdlist(1)->GetFirstChild(); n; n = n->GetNext())
        if (static_cast<KCOMMAND*>(n)->GetName().Left(2) == "zz")
            order += std::string(static_cast<KCOMMAND*>(n)->GetName()) + " ";
    EXPECT_EQ(order, "zz1 zz9 zz10 zz100 ");
    struct Case { const char* name; int direction; const char* found; } cases[] = {
        {"ZZ9", 0, "zz9"},   {"zz9", 1, "zz9"},   {"zz9", 2, "zz10"}, {"zz9", -2, "zz1"},
        {"zz5", 0, nullptr}, {"zz5", 1, "zz9"},   {"zz5", -1, "zz1"}, {"zz100", 2, nullptr},
        {"zz1", -2, nullptr}, {"zz50", 2, "zz100"},
    };
    for (const Case& c : cases) {
        KCOMMAND* found = find_command_in_list(head_cmdlist(1), c.name, c.direction);
        if (!c.found)
            EXPECT_TRUE(!found || found->GetName().Left(2) != "zz") << c.name << " " << c.direction;
        else
            EXPECT_EQ(found ? std::string(found->GetName()) : "", c.found) << c.name << " " << c.direction;
    }
    DeclarationsEval("forget zz9");
    EXPECT_EQ(std::string(find_command_in_list(head_cmdlist(1), "zz5", 1)->GetName()), "zz10");
    DeclarationsEval("define_command zz9 -global; return 2; end");  // redefined after forgetting
    EXPECT_EQ(DeclarationsEval("zz9").payload.i, 2);
    DeclarationsEval("define_command zz9 -global; return 3; end");  // replaces the old one in place
    EXPECT_EQ(DeclarationsEval("zz9").payload.i, 3);
    DeclarationsEval("forget zz1 zz9 zz10 zz100");
    EXPECT_FALSE(find_command("zz10"));
}

// A command whose body calls itself holds itself through its program, so it lets go of the program
// when it leaves its list; dropped while one of its calls runs, it keeps it until that call ends.
TEST(Declarations, SelfCallingCommandsLetGo) {
    DeclarationsEval("define_command down -global; declare_param $n 0; local $r; $r = 0; "
         "if $n > 0; $r = down ($n - 1); $r = $r + 1; end; return $r; end");
    EXPECT_EQ(DeclarationsEval("down 3").payload.i, 3);
    KPTR<KCOMMAND> down(find_command("down"));
    ASSERT_TRUE(down);
    kframe_push()->m_command = down;  // as while a call runs
    kcommand_drop(down);
    EXPECT_FALSE(find_command("down"));
    EXPECT_NE(down->GetProgram()->m_actions.Get(), nullptr);
    kframe_pop();
    EXPECT_EQ(down->GetProgram()->m_actions.Get(), nullptr);

    // A command that takes another's contents in place takes its self-calls along (the parameters,
    // its children, stay behind, hence a global counter).
    DeclarationsEval("define_command twos -global; $k = $k - 1; if $k > 0; $t = twos; return 2 * $t; end; return 1; end");
    KPTR<KCOMMAND> defined(find_command("twos"));
    ASSERT_TRUE(defined);
    KPTR<KCOMMAND> kept(new KCOMMAND("kept", "", nullptr));
    kobj_become(kept, defined);
    defined->Detach();
    defined = nullptr;
    add_command(kept, 1);
    EXPECT_EQ(DeclarationsEval("$k = 5; twos").payload.i, 16);
    DeclarationsEval("forget twos");
    EXPECT_EQ(kept->GetProgram()->m_actions.Get(), nullptr);
    EXPECT_EQ(kframe_current(), kframe_base());
}

}  // namespace

// A command loaded on demand from its K file takes only its declarations: other commands'
// definitions are passed over, and the first plain command of its body ends the scan.
TEST(Declarations, LoadingOnDemandScansTheDeclarations) {
    {
        CFile file("scanme.mcr", CFile::modeCreate | CFile::modeWrite);
        const char text[] = "define_command other\ndeclare_param $z 1\nend\n"
                            "define_command scanme\ndeclare_param $a 1\nbox 1 2 3 4\ndeclare_param $b 2\nend\n";
        file.Write(text, sizeof text - 1);
    }
    KPTR<KCOMMAND> command(autoload_command("scanme"));
    DeleteFileA("scanme.mcr");
    ASSERT_TRUE(command);
    EXPECT_TRUE(find_param(command, "a"));
    EXPECT_FALSE(find_param(command, "b"));
    EXPECT_FALSE(find_param(command, "z"));
    EXPECT_FALSE(find_command("other"));
    KNODE* actions = command->GetProgram()->m_actions;
    ASSERT_TRUE(actions);
    int count = 0;
    for (KNODE* n = actions->GetFirstChild(); n; n = n->GetNext())
        count++;
    EXPECT_EQ(count, 1);  // the head NOP: the box was not compiled
    EXPECT_EQ(kframe_current(), kframe_base());
}
