// edit and extract on an object whose creating command takes a list parameter. The test's own
// object class stands in for the curve objects of the geometry code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KFRAME.h"
#include "lang/KOBJ.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang_kit.h"

namespace {

class TEST_BAG;
TEST_BAG* test_bag_body(int count);

class TEST_BAG : public KOBJ {
    DECLARE_DYNCREATE(TEST_BAG)
    DECLARE_KCLASS(TEST_BAG)
public:
    TEST_BAG() : KOBJ(KCLASS_RECORD(TEST_BAG)) {}
    KOBJ* Dup() const override {
        auto* copy = new TEST_BAG;
        copy->values = values;
        return copy;
    }
    void TakeContents(KOBJ* source) override { values.swap(static_cast<TEST_BAG*>(source)->values); }
    ACTION* MakeAction() override {
        return make_action(reinterpret_cast<const void*>(&test_bag_body), values.data(),
                           static_cast<int>(values.size()));
    }
    std::vector<KVAL> values;
};

IMPLEMENT_DYNCREATE(TEST_BAG, KOBJ)
IMPLEMENT_KCLASS(TEST_BAG, "tbag")

TEST_BAG* test_bag_body(int count) {
    auto* bag = new TEST_BAG;
    list_restart();
    for (int i = 0; i < count; i++)
        bag->values.push_back(*list_next_value());
    return bag;
}

int test_bag_wrapper(KVAL* a, int n) {
    kval_set_object(test_bag_body(n), &a[0]);
    return 0;
}

class EditList : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        register_kclass(KCLASS_RECORD(TEST_BAG));
        plugged = new PluggedCommand("curve", test_bag_wrapper, reinterpret_cast<const void*>(&test_bag_body));
    }
    static void TearDownTestSuite() {
        delete plugged;
        plugged = nullptr;
    }
    static inline PluggedCommand* plugged = nullptr;
    KVAL Eval(const char* text) {
        KVAL result;
        Thrown t = Catch([&] { kval_copy(eval_command_text(text), &result); });
        EXPECT_FALSE(t.any()) << text << ": " << t.text;
        return result;
    }
    std::string Items(const char* variable) {
        std::string text;
        KVAL v = Eval(variable);
        auto* bag = dynamic_cast<TEST_BAG*>(v.Object());
        if (!bag)
            return "<none>";
        for (KVAL& item : bag->values)
            text += std::string(kval_chars(&item)) + " ";
        return text;
    }
};

TEST_F(EditList, ExtractCountsAndIndexes) {
    Eval("$c = curve 1 2 3");
    EXPECT_EQ(Eval("extract $c list 0").payload.i, 3);
    EXPECT_EQ(Eval("extract $c list 2").payload.i, 2);
    // The member operator reads the same way: without a subscript a list gives its count.
    EXPECT_EQ(Eval("$c:list").payload.i, 3);
    EXPECT_EQ(Eval("$c:list[2]").payload.i, 2);
    Thrown t = Catch([&] { eval_command_text("extract $c list 5"); });
    EXPECT_NE(t.text.find("Can't find 'list[5]' in object"), std::string::npos) << t.text;
    Thrown p = Catch([&] { eval_command_text("extract $c nothing"); });
    EXPECT_NE(p.text.find("'nothing' is not a parameter of the 'curve' command"), std::string::npos)
        << p.text;
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST_F(EditList, EditAppendsAndReplaces) {
    Eval("$c = curve 1 2 3; $same = $c");
    Eval("$c = curve 1 2 3; $same = $c");
    Eval("edit $c 9");
    EXPECT_EQ(Items("$c"), "1 2 3 9 ");
    // edit's own keywords come before the values passed on to the object's command.
    Eval("edit $c delete=2 7");
    EXPECT_EQ(Items("$c"), "1 7 3 9 ");
    Eval("edit $c delete=2 thru=3 5 6");
    EXPECT_EQ(Items("$c"), "1 5 6 9 ");
    // The object keeps its identity: every variable that holds it sees the change.
    EXPECT_EQ(Items("$same"), "1 5 6 9 ");
    Eval("edit $c delete=1");
    EXPECT_EQ(Items("$c"), "5 6 9 ");
    Eval("edit $c insert=2 4");
    EXPECT_EQ(Items("$c"), "5 4 6 9 ");
    // `all` replaces every value: it names its own parameter when of another class, and values
    // given beside it are refused on the object parameter, the object left as it was.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {{"edit $c all=(box 1 2 3 4)", "[edit:all]  Must be same type as original object"},
                 {"edit $c all=(curve 7 8) 9", "[edit:object]  Too many parameters with 'all' option"}};
    for (const Case& c : cases) {
        Thrown t = Catch([&] { eval_command_text(c.text); });
        EXPECT_NE(t.text.find(c.message), std::string::npos) << c.text << ": " << t.text;
        EXPECT_EQ(Items("$c"), "5 4 6 9 ");
        EXPECT_EQ(kframe_current(), kframe_base());
    }
    Eval("edit $c all=(curve 7 8)");
    EXPECT_EQ(Items("$same"), "7 8 ");
    // The object's creating action as a value: the curve command with its two values.
    KVAL made;
    KVAL held = Eval("$c");
    ASSERT_EQ(kobj_action_value(held.Object(), &made), &made);
    auto* action = dynamic_cast<ACTION*>(made.Object());
    ASSERT_TRUE(action && action->GetCommand());
    EXPECT_EQ(action->GetCommand()->GetName(), "curve");
    EXPECT_EQ(action->GetCount(), 2);
    EXPECT_EQ(kobj_action_value(nullptr, &made), nullptr);
    EXPECT_EQ(made.type, KV_UNDEF);
}

}  // namespace

// edit and member assignment reach every object a command makes: the object keeps its identity and
// takes the new values; a look made again inside edit keeps the priorities it is given.
TEST_F(EditList, EveryMadeObjectTakesTheEdit) {
    struct Case { const char* setup; const char* check; double value; } cases[] = {
        {"$k = rgb 10 20 30; $k2 = $k; edit $k red=90", "$k2:red", 90},
        {"$k:red = 70", "$k2:red", 70},
        {"$k:opacity = 50", "$k2:opacity", 50},
        // Made again inside edit, each stop is written with its kind: the third stop is value 6.
        {"$t = tablist 1 2; $t2 = $t; edit $t 3", "extract $t2 list 6", 3},
        {"$l = look (face @red priority=10) (edge @blue priority=20); $l2 = $l; "
         "edit $l delete=1 (face @green priority=30)", "(extract $l2 details 1):priority", 30},
        {"", "(extract $l2 details 2):priority", 20},
    };
    for (const Case& c : cases) {
        if (*c.setup)
            Eval(c.setup);
        KVAL v = Eval(c.check);
        EXPECT_DOUBLE_EQ(kval_double(&v), c.value) << c.setup << " / " << c.check;
    }
    EXPECT_STREQ(Eval("$t2:decimal_tab").StringChars(), ".");
    Eval("edit $t decimal_tab=\",\"");
    EXPECT_STREQ(Eval("$t2:decimal_tab").StringChars(), ",");
    EXPECT_FALSE(kframe_current()->m_flags & KF_MAKING_ACTION);
    EXPECT_EQ(kframe_current(), kframe_base());
}
