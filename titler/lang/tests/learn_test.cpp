// The learn listing: the K text that re-creates variables, system variables and their objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KBOX.h"
#include "lang/KClass.h"
#include "lang/KCompiler.h"
#include "lang/KNODE.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KRegistry.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang_kit.h"

namespace {

// The recorder callback installed in SetUp captures nothing, so it reaches this list as a global.
// SetUp empties it for each test; a test that runs learn twice has to clear it in between.
std::vector<std::string> g_lines;

// A tree node made by the node row, and an object made from a box by the box2fbox row: both rows
// get test bodies.
class LEARN_NODE : public KNODE {
    DECLARE_DYNCREATE(LEARN_NODE)
    DECLARE_KCLASS(LEARN_NODE)
public:
    LEARN_NODE() : KNODE(KCLASS_RECORD(LEARN_NODE)) {}
    ACTION* MakeAction() override;
};
IMPLEMENT_DYNCREATE(LEARN_NODE, KNODE)
IMPLEMENT_KCLASS(LEARN_NODE, "lnod")

class LEARN_FROM_BOX : public KOBJ {
    DECLARE_DYNCREATE(LEARN_FROM_BOX)
    DECLARE_KCLASS(LEARN_FROM_BOX)
public:
    LEARN_FROM_BOX() : KOBJ(KCLASS_RECORD(LEARN_FROM_BOX)) {}
    ACTION* MakeAction() override;
    // Equal ones may stand for each other.
    BOOL IsShareable(TARSO_DOC*) const override { return TRUE; }
    // Holds a reference to the source box itself, not to its numbers. MakeAction hands the same
    // object on as the argument, which lets the listing refer to the box by name.
    KPTR<KBOX> m_box;

protected:
    // Boxes are compared by content, so objects made from two separate "box 1 2 3 4" calls count
    // as equal. An empty m_box on either side gives unequal, even when both are empty. The cast
    // relies on the caller passing only an object of the same class.
    BOOL IsEqualData(const KOBJ& other) const override {
        const auto& o = static_cast<const LEARN_FROM_BOX&>(other);
        return m_box && o.m_box && m_box->IsEqual(o.m_box);
    }
};
IMPLEMENT_DYNCREATE(LEARN_FROM_BOX, KOBJ)
IMPLEMENT_KCLASS(LEARN_FROM_BOX, "lfbx")

int MakeNode() {
    // This form leaves the object in the running frame's result, while the wrapper below writes it
    // over argument slot 0. The address of this function, not of the wrapper, is what MakeAction
    // and the "node" row share.
    kval_set_object(new LEARN_NODE, &kframe_current()->m_result);
    return 0;
}
// The node row takes a transform, insert and attach; the stand-in leaves them aside.
int MakeNodeWrapper(KVAL* a, int) {
    kval_set_object(new LEARN_NODE, &a[0]);
    return 0;
}
ACTION* LEARN_NODE::MakeAction() { return make_action(reinterpret_cast<const void*>(&MakeNode), nullptr, 0); }

LEARN_FROM_BOX* FromBox(KBOX* box) {
    auto* made = new LEARN_FROM_BOX;
    made->m_box = box;
    return made;
}
int FromBoxWrapper(KVAL* a, int) {
    // The box is read from slot 0 and taken by the new object's m_box before the result overwrites
    // that same slot; the other order would lose the argument.
    kval_set_object(FromBox(static_cast<KBOX*>(k_object(&a[0]))), &a[0]);
    return 0;
}
// A bag of any values, made by the curve row.
class LEARN_BAG : public KOBJ {
    DECLARE_DYNCREATE(LEARN_BAG)
    DECLARE_KCLASS(LEARN_BAG)
public:
    LEARN_BAG() : KOBJ(KCLASS_RECORD(LEARN_BAG)) {}
    ACTION* MakeAction() override;
    std::vector<KVAL> m_values;
};
IMPLEMENT_DYNCREATE(LEARN_BAG, KOBJ)
IMPLEMENT_KCLASS(LEARN_BAG, "lbag")

LEARN_BAG* Bag(const KVAL* values, int count) {
    auto* bag = new LEARN_BAG;
    // Copies the values into the bag, so BagWrapper can then overwrite the first argument with the
    // bag itself.
    bag->m_values.assign(values, values + count);
    return bag;
}
int BagWrapper(KVAL* a, int n) {
    kval_set_object(Bag(a, n), &a[0]);
    return 0;
}
ACTION* LEARN_BAG::MakeAction() {
    return make_action(reinterpret_cast<const void*>(&Bag), m_values.data(), static_cast<int>(m_values.size()));
}

ACTION* LEARN_FROM_BOX::MakeAction() {
    // The single argument is the box object. That is why the listing for a box2fbox result has a
    // line for the box and then a line that names it.
    KVAL box;
    kval_set_object(m_box, &box);
    return make_action(reinterpret_cast<const void*>(&FromBox), &box, 1);
}

class LearnTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_kclass(KCLASS_RECORD(LEARN_NODE));
        register_kclass(KCLASS_RECORD(LEARN_FROM_BOX));
        register_kclass(KCLASS_RECORD(LEARN_BAG));
        // Each row gets the wrapper that runs the command and the address of the plain routine.
        // The same address goes to make_action in the matching class, which ties an object back to
        // the command name written in the listing.
        plugged.push_back(std::make_unique<PluggedCommand>("curve", BagWrapper, reinterpret_cast<const void*>(&Bag)));
        plugged.push_back(
            std::make_unique<PluggedCommand>("node", MakeNodeWrapper, reinterpret_cast<const void*>(&MakeNode)));
        plugged.push_back(
            std::make_unique<PluggedCommand>("box2fbox", FromBoxWrapper, reinterpret_cast<const void*>(&FromBox)));
        g_lines.clear();
        // Recording stays off and only the receiver is set, so the lines written by learn arrive
        // here while the ordinary commands run through Eval add nothing. The exact line counts in
        // the tests depend on that.
        set_macro_recorder(FALSE, [](const char* text) { g_lines.push_back(text); });
    }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        // Rows are removed from the back, in the reverse order of plugging; clearing a vector in
        // one call promises no such order.
        while (!plugged.empty())
            plugged.pop_back();
        k_unwind_frames(3);
    }
    std::vector<std::unique_ptr<PluggedCommand>> plugged;
    static KVAL Eval(const char* text) {
        KVAL result;
        kval_copy(eval_command_text(text), &result);
        return result;
    }
};

TEST_F(LearnTest, VariablesAndObjectsAsAssignments) {
    // Inside a K string a doubled quote stands for one quote, so $ls holds a "b". The listing has
    // to double the quotes again to be runnable. Names are padded to eight columns before " = ".
    Eval("$ln = 5; $ls = \"a \"\"b\"\"\"; $lb = box 1 2 3 4; $lr = .5");
    EXPECT_EQ(Eval("learn \"$ln\" \"$ls\" \"$lb\" \"$lr\"").payload.i, 1);
    std::vector<std::string> expected = {"$ln      = 5", "$ls      = \"a \"\"b\"\"\"",
                                         "$lb      = box 1 2 3 4", "$lr      = .5"};
    EXPECT_EQ(g_lines, expected);
    // The listing can be run again to rebuild the same state.
    Eval("$lb = 0");
    Eval(g_lines[2].c_str());
    EXPECT_EQ(Eval("$lb:right").payload.i, 4);
    // Learn mode is a flag on the frame. Left on, it would change how later actions are turned
    // into text.
    EXPECT_FALSE(kframe_learn_mode());
}

TEST_F(LearnTest, ArrayElementsSystemVariablesAndExtraText) {
    Eval("$la[1] = 7; $la[2] = \"x\"");
    Eval("learn \"$la\" \"@epsilon\" string=\"# end\"");
    // Five lines: one for the array itself, which is not compared, two elements, the system
    // variable and the extra text.
    ASSERT_EQ(g_lines.size(), 5u);
    EXPECT_EQ(g_lines[1], "$la[1]   = 7");
    EXPECT_EQ(g_lines[2], "$la[2]   = \"x\"");
    // Only the start is compared, so the test does not depend on the value of @epsilon or on how
    // it is printed.
    EXPECT_EQ(g_lines[3].rfind("@epsilon = ", 0), 0u) << g_lines[3];
    EXPECT_EQ(g_lines[4], "# end");
}

TEST_F(LearnTest, DeclareNamesTheListedGlobals) {
    Eval("$lg1 = 1; $lg2 = 2");
    // The names are given as $lg2, $lg1, yet the global line lists $lg1 first, so its order is not
    // the order of the request.
    Eval("learn \"$lg2\" \"$lg1\" -declare");
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[2], "global $lg1 $lg2");  // put in front of the macro text
}

TEST_F(LearnTest, NothingAskedAndErrors) {
    EXPECT_EQ(Eval("learn").payload.i, 0);
    EXPECT_TRUE(g_lines.empty());
    // One case for each kind of refusal: a name without a variable prefix, a variable never
    // assigned, and an unknown system variable.
    struct Case { const char* text; const char* message; } cases[] = {
        {"learn \"x\"", "Must be a variable"},
        {"learn \"$never_set\"", "Undefined symbol $never_set"},
        {"learn \"@nothing_here\"", "Undefined system variable @nothing_here"},
    };
    for (const Case& c : cases) {
        Thrown t = Catch([&] { Eval(c.text); });
        EXPECT_NE(t.text.find(c.message), std::string::npos) << c.text << ": " << t.text;
        // The closing bracket is left out of the search because a parameter name may follow the
        // command name inside the brackets.
        EXPECT_NE(t.text.find("[learn"), std::string::npos) << t.text;
        k_unwind_frames(3);
    }
    EXPECT_FALSE(kframe_learn_mode());
}

TEST_F(LearnTest, TreesInBracesAndObjectsReferredToByGeneratedNames) {
    // An object another object's command refers to is written first, under a generated name.
    Eval("$lf = box2fbox (box 1 2 3 4)");
    Eval("learn \"$lf\"");
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].rfind("$", 0), 0u);
    // The generated name runs up to the first space. The check below starts at column 8, so name
    // and padding together must fill exactly eight columns.
    std::string generated = g_lines[0].substr(0, g_lines[0].find(' '));
    EXPECT_EQ(g_lines[0].substr(8), " = box 1 2 3 4") << g_lines[0];
    EXPECT_EQ(g_lines[1], "$lf      = box2fbox " + generated);
    EXPECT_FALSE(find_symbol(generated.c_str()));  // generated names last for the run only

    // A tree: children one indent deeper between braces; a child listed before is attached.
    g_lines.clear();
    Eval("$lt = node; $lc = node");
    KNODE* tree = static_cast<KNODE*>(Eval("$lt").payload.object);
    KNODE* shared = static_cast<KNODE*>(Eval("$lc").payload.object);
    // The tree gets an unnamed child, then $lc, then a grandchild under the first child. $lc is
    // listed before $lt, so it appears in the tree as "attach $lc", while the unnamed nodes are
    // written out as "node". Only nodes with children get braces.
    tree->AddLastChild(new LEARN_NODE);
    tree->AddLastChild(shared);
    tree->GetFirstChild()->AddLastChild(new LEARN_NODE);
    Eval("learn \"$lc\" \"$lt\"");
    std::vector<std::string> expected = {"$lc      = node", "$lt      = node", "{",
                                         "\tnode", "\t{", "\t\tnode", "\t}", "\tattach $lc", "}"};
    EXPECT_EQ(g_lines, expected);
}

TEST_F(LearnTest, EqualSharedObjectsAreWrittenOnce) {
    Eval("$ls1 = curve (box2fbox (box 1 2 3 4)); $ls2 = curve (box2fbox (box 1 2 3 4))");
    Eval("learn \"$ls1\" \"$ls2\"");
    // Two lines come before the curves: the box and the one box2fbox object. The two curves hold
    // separate box2fbox objects, but IsShareable and IsEqualData let one stand for both.
    ASSERT_EQ(g_lines.size(), 4u);
    std::string shared = g_lines[1].substr(0, g_lines[1].find(' '));
    EXPECT_EQ(g_lines[2], "$ls1     = curve " + shared);
    EXPECT_EQ(g_lines[3], "$ls2     = curve " + shared);
}
// In learn mode an object held by a variable is written even where it equals a default that names
// a system variable that can be set.
TEST_F(LearnTest, ObjectsHeldByVariablesStayInLearnText) {
    static const PARAM_DESC parameters[] = {
        {"thing", nullptr, 0x1104, nullptr, nullptr, nullptr, "object", 0, nullptr, nullptr}};
    static CMD_DESC row{};
    row.name = "learnprobe";
    row.parameters = parameters;
    row.flags = 0x0004;
    row.list = 5;
    KPTR<KCOMMAND> command(new KCOMMAND(&row));
    command->AddLastChild(new KPARAM(&parameters[0]));
    number_params(command);
    Eval("$lv = box 1 2 3 4; @object = $lv");
    // The action is put together by hand: one value slot, tied by paramIndex 0 to the parameter
    // "thing". Its value is the box that @object also holds, so it equals the default.
    KPTR<ACTION> action(new ACTION(ACTION_COMMAND, 1));
    kval_copy(eval_command_text("$lv"), &action->GetValues()[0]);
    action->GetValues()[0].paramIndex = 0;
    action->m_command = command;
    EXPECT_EQ(action_text(action, 0), "learnprobe");  // the default: left out
    kframe_current()->m_flags |= KF_LEARN;
    EXPECT_EQ(action_text(action, 0), "learnprobe $lv");
    // The flag was set on the current frame directly, so it has to be taken off by hand or later
    // tests would run in learn mode.
    kframe_current()->m_flags &= ~KF_LEARN;
    Eval("@object = 0");
}
}  // namespace
