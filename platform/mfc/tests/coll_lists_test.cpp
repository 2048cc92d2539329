// Lists: the position protocol and editing operations, block reuse, the element hooks, and
// elements that use their list while they are destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxcoll.h"
#include "afxtempl.h"

namespace {

// GetNext answers the current element and moves pos on; after the tail pos is null, which ends the
// loop. An empty list gives an empty string.
template <class LIST>
std::string Contents(const LIST& list) {
    std::string text;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        if (!text.empty())
            text += ',';
        text += static_cast<LPCTSTR>(CString(list.GetNext(pos)));
    }
    return text;
}

// Follows the links towards the head, so a wrong back link shows even when the forward walk is
// right.
template <class LIST>
std::string ContentsBackwards(const LIST& list) {
    std::string text;
    for (POSITION pos = list.GetTailPosition(); pos;) {
        if (!text.empty())
            text += ',';
        text += static_cast<LPCTSTR>(CString(list.GetPrev(pos)));
    }
    return text;
}

// One editing step on a list of strings: the operation, the index of the position it works at,
// its text, and the list afterwards (read forwards; the backward walk must be its mirror).
struct ListStep {
    // A negative index stands for a NULL position. For RemoveHead and RemoveTail the text is the
    // element they must answer; for RemoveAt it is unused.
    const char* op;
    int index;
    const char* text;
    const char* expect;
};

// All steps work on one list, each starting from the row before. Elements must be single
// characters, since the mirror and the count are both worked out from the expected text.
const ListStep kListSteps[] = {
    {"AddTail", 0, "b", "b"},
    {"AddHead", 0, "a", "a,b"},
    {"AddTail", 0, "d", "a,b,d"},
    {"InsertAfter", 1, "c", "a,b,c,d"},
    {"InsertBefore", 0, "0", "0,a,b,c,d"},
    {"InsertAfter", 4, "e", "0,a,b,c,d,e"},
    {"InsertBefore", -1, "h", "h,0,a,b,c,d,e"},  // NULL: at the head
    {"InsertAfter", -1, "t", "h,0,a,b,c,d,e,t"},  // NULL: at the tail
    {"RemoveAt", 0, "", "0,a,b,c,d,e,t"},
    {"RemoveAt", 6, "", "0,a,b,c,d,e"},
    {"RemoveAt", 3, "", "0,a,b,d,e"},
    {"SetAt", 2, "B", "0,a,B,d,e"},
    {"RemoveHead", 0, "0", "a,B,d,e"},
    {"RemoveTail", 0, "e", "a,B,d"},
    {"RemoveHead", 0, "a", "B,d"},
    {"RemoveTail", 0, "d", "B"},
    {"RemoveHead", 0, "B", ""},
    {"AddTail", 0, "x", "x"},  // the emptied list works again
};

template <class LIST>
class CollListSteps : public ::testing::Test {};
using StringLists = ::testing::Types<CStringList, CList<CString, LPCTSTR>, CList<CString>>;
// The same steps with arguments passed as LPCTSTR and as const CString&, beside the ready-made
// string list.
TYPED_TEST_SUITE(CollListSteps, StringLists);

TYPED_TEST(CollListSteps, EachStepLeavesTheExpectedList) {
    TypeParam list;
    for (const ListStep& step : kListSteps) {
        SCOPED_TRACE(std::string(step.op) + " " + step.text);
        std::string op = step.op;
        // Looked up for every operation, so it may be null for those that ignore it, as with the
        // first AddTail on an empty list.
        POSITION pos = step.index < 0 ? NULL : list.FindIndex(step.index);
        if (step.index >= 0 && op != "AddTail" && op != "AddHead" && op != "RemoveHead" &&
            op != "RemoveTail") {
            // A position that was not found would be taken as NULL, which the insertions read as
            // head or tail, so the test stops here instead.
            ASSERT_NE(pos, nullptr);
        }
        if (op == "AddTail") {
            POSITION added = list.AddTail(step.text);
            EXPECT_EQ(CString(list.GetAt(added)), step.text);
        } else if (op == "AddHead") {
            POSITION added = list.AddHead(step.text);
            EXPECT_EQ(added, list.GetHeadPosition());
        } else if (op == "InsertAfter") {
            POSITION added = list.InsertAfter(pos, step.text);
            EXPECT_EQ(CString(list.GetAt(added)), step.text);
        } else if (op == "InsertBefore") {
            POSITION added = list.InsertBefore(pos, step.text);
            EXPECT_EQ(CString(list.GetAt(added)), step.text);
        } else if (op == "RemoveAt") {
            list.RemoveAt(pos);
        } else if (op == "SetAt") {
            list.SetAt(pos, step.text);
        } else if (op == "RemoveHead") {
            // The element comes back by value, since its node is gone after the call.
            EXPECT_EQ(CString(list.RemoveHead()), step.text);
        } else if (op == "RemoveTail") {
            EXPECT_EQ(CString(list.RemoveTail()), step.text);
        }
        std::string expect = step.expect;
        EXPECT_EQ(Contents(list), expect);
        std::string mirror;
        for (size_t i = expect.size(); i-- > 0;)
            mirror += expect[i];
        EXPECT_EQ(ContentsBackwards(list), mirror);  // one-letter elements mirror exactly
        // n single letters have n - 1 commas between them, 2n - 1 characters: "a,b,d" gives (5 +
        // 1) / 2 = 3, and the empty text gives 0.
        EXPECT_EQ(list.GetCount(), static_cast<int>((expect.size() + 1) / 2));
        EXPECT_EQ(list.IsEmpty(), expect.empty());
    }
}

TEST(CollList, FindAndFindIndex) {
    CStringList list;
    for (const char* s : {"a", "b", "a", "c"})
        list.AddTail(s);
    POSITION first = list.Find("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, list.GetHeadPosition());
    POSITION second = list.Find("a", first);  // searches after the position given
    EXPECT_EQ(second, list.FindIndex(2));
    EXPECT_EQ(list.Find("a", second), nullptr);
    EXPECT_EQ(list.Find("A"), nullptr);  // exact case
    // Indexes outside 0 to 3 answer null.
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.GetAt(list.FindIndex(3)), "c");

    // Objects are found by identity.
    CObList objects;
    // Any address will do as the element, because the test only compares the pointer.
    CObject* p1 = reinterpret_cast<CObject*>(&list);
    objects.AddTail(p1);
    EXPECT_EQ(objects.Find(p1), objects.GetHeadPosition());
    EXPECT_EQ(objects.Find(nullptr), nullptr);
}

TEST(CollList, AppendingListsKeepsTheirOrderAlsoFromItself) {
    CStringList a, b;
    a.AddTail("1");
    a.AddTail("2");
    b.AddTail("x");
    b.AddTail("y");
    a.AddTail(&b);
    EXPECT_EQ(Contents(a), "1,2,x,y");
    // The added list keeps its own order at the head, x before y, rather than being reversed by
    // one insertion after another.
    a.AddHead(&b);
    EXPECT_EQ(Contents(a), "x,y,1,2,x,y");
    // Only the elements present at the start are added: 2 become 4 here and 8 below. A walk that
    // followed the growing tail would not end.
    b.AddTail(&b);
    EXPECT_EQ(Contents(b), "x,y,x,y");
    b.AddHead(&b);
    EXPECT_EQ(Contents(b), "x,y,x,y,x,y,x,y");
}

// Positions stay valid while other elements come and go, across several blocks.
TEST(CollList, PositionsSurviveGrowthAcrossBlocks) {
    // Nodes come in blocks of three, so twenty elements are spread over several blocks.
    CList<int> list(3);
    std::vector<POSITION> positions;
    for (int i = 0; i < 20; i++)
        positions.push_back(list.AddTail(i));
    // Frees the ten even nodes; the ten insertions at the head that follow can reuse them, while
    // the positions of the odd elements must still lead to their values.
    for (int i = 0; i < 20; i += 2)
        list.RemoveAt(positions[i]);
    for (int i = 100; i < 110; i++)
        list.AddHead(i);
    for (int i = 1; i < 20; i += 2)
        EXPECT_EQ(list.GetAt(positions[i]), i);
    // 20 - 10 + 10 elements; 109 was the last put at the head, and 19 is odd and so was never
    // removed.
    EXPECT_EQ(list.GetCount(), 20);
    EXPECT_EQ(list.GetHead(), 109);
    EXPECT_EQ(list.GetTail(), 19);
}

// An element type that counts its lives, to show that every element made is destroyed once.
struct Tracked {
    static inline int live = 0;
    int value = 0;
    Tracked() { live++; }
    Tracked(int v) : value(v) { live++; }
    Tracked(const Tracked& other) : value(other.value) { live++; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { live--; }
    bool operator==(const Tracked& other) const { return value == other.value; }
};

TEST(CollList, EveryElementIsDestroyedOnce) {
    Tracked::live = 0;
    {
        CList<Tracked> list(4);
        for (int i = 0; i < 10; i++)
            list.AddTail(Tracked(i));
        list.RemoveAt(list.FindIndex(5));
        list.RemoveHead();
        list.RemoveTail();
        // Ten less the 5, the head and the tail. The temporaries are gone by now, and free nodes
        // hold no living element.
        EXPECT_EQ(Tracked::live, 7);
        EXPECT_NE(list.Find(Tracked(3)), nullptr);
        EXPECT_EQ(list.Find(Tracked(5)), nullptr);
        // The elements must die here and not only with the list. The one added next is left for
        // the list's destructor.
        list.RemoveAll();
        EXPECT_EQ(Tracked::live, 0);
        list.AddTail(Tracked(1));
    }
    EXPECT_EQ(Tracked::live, 0);
}

// The read-only forms hand out copies; the others the element itself.
TEST(CollList, ConstAccessCopiesAndMutableAccessRefers) {
    CList<CString> list;
    list.AddTail("a");
    POSITION pos = list.GetHeadPosition();
    // The mutable GetNext answers a reference, so the element in the list itself becomes "a1".
    list.GetNext(pos) += "1";
    const CList<CString>& view = list;
    POSITION cpos = view.GetHeadPosition();
    // Through the const view the element comes as a copy, so adding "2" must not reach the list.
    CString copy = view.GetNext(cpos);
    copy += "2";
    EXPECT_EQ(list.GetHead(), "a1");
    EXPECT_EQ(cpos, nullptr);
}

// An element whose destructor looks at its list, as a reference-counted object leaving a list
// of orphans does.
struct Watcher;
// Null switches the recording off, so only destructions within the watched stretch are noted.
CList<Watcher>* g_watchedList = nullptr;
std::vector<int> g_countsSeen;
struct Watcher {
    bool armed = false;
    Watcher& operator=(const Watcher& other) {
        armed = other.armed;
        return *this;
    }
    // Calls into the list in the middle of its removal, so the list must already be in a
    // consistent state when it destroys an element.
    ~Watcher() {
        if (armed && g_watchedList)
            g_countsSeen.push_back(g_watchedList->GetCount());
    }
};

TEST(CollList, ElementsDestroyedByRemoveAllSeeAnEmptyList) {
    CList<Watcher> list;
    Watcher w;
    w.armed = true;
    list.AddTail(w);
    list.AddTail(w);
    // Disarmed so that this local object, which is not in the list, records nothing when it is
    // destroyed. The two copies in the list stay armed.
    w.armed = false;
    // Set only after the elements are in, so that objects destroyed while adding are not recorded.
    g_watchedList = &list;
    g_countsSeen.clear();
    list.RemoveAll();
    g_watchedList = nullptr;
    // One entry for each element, both 0: the count is reset before the first destructor runs, not
    // lowered element by element.
    EXPECT_EQ(g_countsSeen, (std::vector<int>{0, 0}));
}

TEST(CollList, TypedPointerListsHandOutTheirType) {
    struct Item {
        int n;
    };
    Item a{1}, b{2};
    CTypedPtrList<CPtrList, Item*> list;
    list.AddTail(&a);
    list.AddHead(&b);
    // &b was added at the head, so the walk meets 2 first and then 1.
    POSITION pos = list.GetHeadPosition();
    Item* first = list.GetNext(pos);
    EXPECT_EQ(first->n, 2);
    EXPECT_EQ(list.GetAt(pos)->n, 1);
    // Replaces &a in the tail node, so both nodes now hold &b; the list does not own the items and
    // frees neither.
    list.GetTail() = &b;  // a reference into the list
    EXPECT_EQ(list.RemoveTail(), &b);
    EXPECT_EQ(list.GetCount(), 1);
}

}  // namespace
