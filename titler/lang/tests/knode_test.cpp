// Tree nodes: attach codes, every tree error, detaching, walks, free chains, sorted insertion,
// object lists and the stored form of a tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/TARSO_EXCEPTION.h"
#include "lang/KError.h"
#include "lang/KNODE.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "lang/MEMFILE.h"
#include "lang_kit.h"
#include "test_classes.h"

namespace {

using Node = KPTR<TEST_NODE>;

char Name(const KNODE* node) {
    auto* t = dynamic_cast<const TEST_NODE*>(node);
    return t ? static_cast<char>(t->value) : '?';
}

// The children's names in order, after checking every link of the chain against its neighbours.
std::string Children(const KNODE* parent) {
    std::string out;
    const KNODE* prev = nullptr;
    for (const KNODE* c = parent->GetFirstChild(); c; c = c->GetNext()) {
        EXPECT_EQ(c->GetParent(), parent);
        EXPECT_EQ(c->GetPrev(), prev);
        out += Name(c);
        prev = c;
    }
    EXPECT_EQ(parent->GetLastChild(), prev);
    return out;
}

// A parent P with the children A and B.
struct Family {
    Node p{new TEST_NODE('P')};
    Node a{new TEST_NODE('A')};
    Node b{new TEST_NODE('B')};
    Node n{new TEST_NODE('N')};
    Family() {
        p->Attach(a, 'e');
        p->Attach(b, 'e');
    }
};

}  // namespace

TEST(KTree, AttachCodes) {
    struct Case {
        int code;
        char target;
        const char* children;
    };
    const Case cases[] = {
        {'a', 'B', "NAB"}, {'d', 'P', "NAB"}, {'e', 'P', "ABN"}, {'l', 'A', "NAB"},
        {'l', 'B', "ANB"}, {'r', 'A', "ANB"}, {'r', 'B', "ABN"}, {'z', 'A', "ABN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.code)) + " on " + c.target);
        Family f;
        KNODE* target = c.target == 'P' ? f.p.Get() : c.target == 'A' ? f.a.Get() : f.b.Get();
        EXPECT_EQ(target->Attach(f.n, c.code), f.n.Get());
        EXPECT_EQ(Children(f.p), c.children);
    }
    // 't': after the target's parent.
    {
        Family f;
        f.a->Attach(f.n, 't');
        EXPECT_EQ(f.p->GetNext(), f.n.Get());
        EXPECT_EQ(f.n->GetParent(), nullptr);
        f.n->Detach();  // siblings without a parent hold each other: break the chain
    }
    // 'm': the new node takes A's place and A goes under it.
    {
        Family f;
        EXPECT_EQ(f.a->Attach(f.n, 'm'), f.n.Get());
        EXPECT_EQ(Children(f.p), "NB");
        EXPECT_EQ(Children(f.n), "A");
    }
    // 'z' on a node without parent appends at the end of its own chain.
    {
        Node x(new TEST_NODE('X')), y(new TEST_NODE('Y')), z(new TEST_NODE('Z'));
        x->Attach(y, 'r');
        x->Attach(z, 'z');
        EXPECT_EQ(y->GetNext(), z.Get());
        z->Detach();
        y->Detach();
    }
}

TEST(KTree, LinksHoldTheirReferences) {
    Family f;
    f.p->Attach(f.n, 'e');  // A B N
    // B is held by A's next, N's previous and the test.
    EXPECT_EQ(f.b->GetCount(), 3);
    // A by the parent's first link, B's previous and the test; the parent by the test only.
    EXPECT_EQ(f.a->GetCount(), 3);
    EXPECT_EQ(f.p->GetCount(), 1);
    f.b->Detach();
    EXPECT_EQ(Children(f.p), "AN");
    EXPECT_EQ(f.b->GetCount(), 1);
    EXPECT_EQ(f.a->GetCount(), 3);
    EXPECT_EQ(f.n->GetCount(), 3);
    EXPECT_EQ(f.b->GetParent(), nullptr);
}

TEST(KTree, DetachingTheOnlyChildAndTheLastHolder) {
    Node p(new TEST_NODE('P'));
    int before = TEST_NODE::destroyed;
    TEST_NODE* child = new TEST_NODE('C');
    p->Attach(child, 'e');  // the tree is the child's only holder
    EXPECT_EQ(child->GetCount(), 2);
    child->Detach();
    EXPECT_EQ(TEST_NODE::destroyed.load(), before + 1);
    EXPECT_EQ(p->GetFirstChild(), nullptr);
    EXPECT_EQ(p->GetLastChild(), nullptr);
}

TEST(KTree, EveryTreeErrorIsReportedAndChangesNothing) {
    struct Case {
        const char* message;
        std::function<void(Family&)> run;
    };
    const Case cases[] = {
        {"attaching to NULL node", [](Family& f) { knode_attach(nullptr, f.n, 'e'); }},
        {"attaching NULL node", [](Family& f) { f.p->Attach(nullptr, 'e'); }},
        {"attaching attached node", [](Family& f) { f.n->Attach(f.a, 'r'); }},
        {"can't attach node to itself", [](Family& f) { f.n->Attach(f.n, 'e'); }},
        {"can't attach node to itself", [](Family& f) { f.a->Attach(f.p, 'e'); }},
        {"trying to attach first to anchor", [](Family& f) { f.p->Attach(f.n, 'a'); }},
        {"trying to insert before anchor", [](Family& f) { f.p->Attach(f.n, 'l'); }},
        {"bad attach call", [](Family& f) { f.p->Attach(f.n, 'q'); }},
        {"node already has parent!", [](Family& f) { f.n->InsertAfter(f.a); }},
        {"trying to break_list non-node",
         [](Family&) {
             TEST_POINT point;
             break_list(&point);
         }},
        {"mark_head_list not first on list", [](Family& f) { mark_head_list(f.b); }},
        {"parent/child ptrs",
         [](Family& f) {
             // A free node that believes it has a parent without children.
             Node q(new TEST_NODE('Q'));
             TREE_SURGEON::Parent(f.n) = q;
             Node m(new TEST_NODE('M'));
             Thrown t = Catch([&] { f.n->Attach(m, 'a'); });
             TREE_SURGEON::Parent(f.n) = nullptr;
             if (t.tarso)
                 k_fatal("%s", t.text.c_str());
         }},
        {"child doesnt point back to parent",
         [](Family& f) {
             TREE_SURGEON::Parent(f.a) = nullptr;
             Thrown t = Catch([&] { f.p->Attach(f.n, 'd'); });
             TREE_SURGEON::Parent(f.a) = f.p;
             if (t.tarso)
                 k_fatal("%s", t.text.c_str());
         }},
        {"last child doesnt point back to parent",
         [](Family& f) {
             TREE_SURGEON::Parent(f.b) = nullptr;
             Thrown t = Catch([&] { f.p->Attach(f.n, 'e'); });
             TREE_SURGEON::Parent(f.b) = f.p;
             if (t.tarso)
                 k_fatal("%s", t.text.c_str());
         }},
        {"wrong first child?",
         [](Family& f) {
             TREE_SURGEON::Prev(f.b) = nullptr;
             Thrown t = Catch([&] { f.b->Attach(f.n, 'l'); });
             TREE_SURGEON::Prev(f.b) = f.a;
             if (t.tarso)
                 k_fatal("%s", t.text.c_str());
         }},
        {"inserting bad node",
         [](Family& f) {
             TREE_SURGEON::Prev(f.b) = f.p;
             Thrown t = Catch([&] { f.a->Attach(f.n, 'r'); });
             TREE_SURGEON::Prev(f.b) = f.a;
             if (t.tarso)
                 k_fatal("%s", t.text.c_str());
         }},
        {"break_list prev/next??",
         [](Family& f) {
             TREE_SURGEON::Next(f.a) = nullptr;
             Thrown t = Catch([&] { break_list(f.b); });
             TREE_SURGEON::Next(f.a) = f.b;
             if (t.tarso)
                 k_fatal("%s", t.text.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Family f;
        ClearBoxes();
        Thrown t = Catch([&] { c.run(f); });
        EXPECT_TRUE(t.tarso);
        EXPECT_EQ(t.code, 4);
        EXPECT_EQ(t.text, c.message);
        EXPECT_FALSE(Boxes().empty());
        EXPECT_EQ(Children(f.p), "AB");
        EXPECT_FALSE(f.n->IsAttached());
    }
}

TEST(KTree, TheOneShotReportRaisesACommandError) {
    Family f;
    set_attach_report(TRUE);
    Thrown first = Catch([&] { f.p->Attach(f.n, 'q'); });
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.text, "Attach failed: bad attach call");
    // Switched off by the first report.
    Thrown second = Catch([&] { f.p->Attach(f.n, 'q'); });
    EXPECT_EQ(second.code, 4);
    EXPECT_EQ(second.text, "bad attach call");
}

TEST(KTree, Steps) {
    // R(A(C, D), B)
    Node r(new TEST_NODE('R')), a(new TEST_NODE('A')), b(new TEST_NODE('B')),
        c(new TEST_NODE('C')), d(new TEST_NODE('D'));
    r->Attach(a, 'e');
    r->Attach(b, 'e');
    a->Attach(c, 'e');
    a->Attach(d, 'e');
    struct Case {
        KNODE* from;
        int code;
        BOOL wrap;
        char to;  // 0: null
    };
    const Case cases[] = {
        {r, 'n', FALSE, 'A'}, {a, 'n', FALSE, 'C'}, {d, 'n', FALSE, 'B'}, {b, 'n', FALSE, 0},
        {b, 'n', TRUE, 'R'},  {c, 'p', FALSE, 'A'}, {b, 'p', FALSE, 'D'}, {r, 'p', FALSE, 0},
        {r, 'p', TRUE, 'B'},  {d, 'l', FALSE, 'C'}, {c, 'l', FALSE, 0},   {c, 'l', TRUE, 'D'},
        {d, 'r', FALSE, 0},   {d, 'r', TRUE, 'C'},  {d, 'a', FALSE, 'C'}, {c, 'z', FALSE, 'D'},
        {d, 'h', FALSE, 'R'}, {r, 'h', FALSE, 'R'}, {d, 'u', FALSE, 'A'}, {a, 'd', FALSE, 'C'},
        {a, 'e', FALSE, 'D'}, {a, 's', FALSE, 'A'}, {r, 'a', FALSE, 0},   {a, 'x', FALSE, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, Name(k.from)) + static_cast<char>(k.code) +
                     (k.wrap ? " wrap" : ""));
        KNODE* got = k.from->Step(k.code, k.wrap);
        EXPECT_EQ(got ? Name(got) : 0, k.to);
    }
    EXPECT_EQ(d->NextOutside(FALSE), b.Get());
    EXPECT_EQ(b->NextOutside(FALSE), nullptr);
    EXPECT_EQ(b->NextOutside(TRUE), r.Get());
    EXPECT_EQ(r->IndexOf(d), 3);
    EXPECT_EQ(d->IndexOf(r), -1);
    EXPECT_EQ(r->NthInOrder(4), b.Get());
    EXPECT_EQ(r->NthInOrder(5), nullptr);
    EXPECT_EQ(a->ChildIndex(d), 1);
    EXPECT_EQ(a->ChildIndex(b), -1);
    EXPECT_EQ(a->NthChild(1), d.Get());
    EXPECT_EQ(a->NthChild(2), nullptr);
    EXPECT_TRUE(r->Contains(d));
    EXPECT_FALSE(a->Contains(b));
}

TEST(KTree, StepToClassVisitsTheFirstChildThenItsSiblings) {
    Node r(new TEST_NODE('R'));
    KPTR<KNODE> plain(new KNODE);
    Node x(new TEST_NODE('X'));
    r->Attach(plain, 'e');
    r->Attach(x, 'e');
    EXPECT_EQ(r->StepToClass('d', RUNTIME_CLASS(TEST_NODE), FALSE), x.Get());
    EXPECT_EQ(x->StepToClass('l', RUNTIME_CLASS(TEST_NODE), FALSE), nullptr);
    EXPECT_EQ(r->StepToClass('d', RUNTIME_CLASS(KNODE), FALSE), plain.Get());
    // A wrapping walk that finds nothing ends instead of going round for ever.
    EXPECT_EQ(plain->StepToClass('r', RUNTIME_CLASS(TEST_POINT), TRUE), nullptr);
}

TEST(KTree, WrapAndUnwrap) {
    Family f;
    Node c(new TEST_NODE('C'));
    f.a->Attach(c, 'e');
    KNODE::Unwrap(f.a);  // A's children move after it, A goes
    EXPECT_EQ(Children(f.p), "CB");
    EXPECT_FALSE(f.a->IsAttached());
    KNODE::Unwrap(f.p);  // no parent: left alone
    EXPECT_EQ(Children(f.p), "CB");
}

TEST(KTree, AFreeChainGoesWithItsHead) {
    int before = TEST_NODE::destroyed;
    {
        Node head(new TEST_NODE('1'));
        head->Attach(new TEST_NODE('2'), 'r');
        head->GetNext()->Attach(new TEST_NODE('3'), 'r');
        mark_head_list(head);
        EXPECT_TRUE(head->GetFlags() & KOBJ_LIST_HEAD);
    }
    clear_reference_list();
    EXPECT_EQ(TEST_NODE::destroyed.load(), before + 3);

    // Cut off a parent, the rest of a chain floats until somebody takes it.
    Family f;
    Node c(new TEST_NODE('C'));
    f.p->Attach(c, 'e');
    KNODE* cut = break_list(f.b);
    EXPECT_EQ(cut, f.b.Get());
    EXPECT_EQ(Children(f.p), "A");
    EXPECT_EQ(f.b->GetParent(), nullptr);
    EXPECT_EQ(f.b->GetNext(), c.Get());
    EXPECT_EQ(c->GetParent(), nullptr);
    // Taken as a free chain of its own, it goes with its head once nobody else holds it.
    mark_head_list(cut);
}

TEST(KTree, DetachAllAndChildren) {
    Family f;
    Node c(new TEST_NODE('C'));
    f.a->Attach(c, 'e');
    EXPECT_EQ(KNODE::DetachAll(f.p), 1);
    EXPECT_EQ(f.p->GetFirstChild(), nullptr);
    EXPECT_EQ(f.a->GetFirstChild(), nullptr);
    EXPECT_FALSE(c->IsAttached());
    EXPECT_EQ(KNODE::DetachAll(f.p), 0);
    EXPECT_EQ(KNODE::DetachAll(nullptr), 0);
}

namespace {
int ByValue(KNODE* node, KNODE* child) { return Name(node) - Name(child); }
int RefuseLast(KNODE* node, KNODE* child) {
    return child->GetNext() ? Name(node) - Name(child) : 0;
}
}  // namespace

TEST(KTree, InsertSorted) {
    Node list(new TEST_NODE('L'));
    for (char ch : std::string("dbeac")) {
        Node n(new TEST_NODE(ch));
        EXPECT_EQ(knode_insert_sorted(n, list, ByValue), 1);
    }
    EXPECT_EQ(Children(list), "abcde");
    Node dup(new TEST_NODE('c'));
    EXPECT_EQ(knode_insert_sorted(dup, list, ByValue), 0);
    Node n(new TEST_NODE('a'));
    EXPECT_EQ(knode_insert_sorted(n, list, RefuseLast), 0);
    EXPECT_EQ(Children(list), "abcde");
    Thrown t = Catch([&] { knode_insert_sorted(n, nullptr, ByValue); });
    EXPECT_EQ(t.text, "No list!!");
}

TEST(KTree, StoredForm) {
    // A node without children: the schema word and the null object.
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            KNODE node;
            node.Serialize(ar);
        }
        EXPECT_EQ(file.GetLength(), 4u);
    }
    // A tree goes out and comes back with its values and its order.
    CMemFile file;
    {
        Node r(new TEST_NODE('R'));
        Node a(new TEST_NODE('A'));
        r->Attach(a, 'e');
        r->Attach(new TEST_NODE('B'), 'e');
        a->Attach(new TEST_NODE('C'), 'e');
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(r);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    Node loaded(static_cast<TEST_NODE*>(ar.ReadObject(RUNTIME_CLASS(TEST_NODE))));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Name(loaded), 'R');
    EXPECT_EQ(Children(loaded), "AB");
    EXPECT_EQ(Children(loaded->GetFirstChild()), "C");
}

TEST(KObjectList, MembersHoldReferences) {
    int before = TEST_POINT::destroyed;
    KOBLIST list;
    list.AddTail(new TEST_POINT(1, 0));
    KPTR<TEST_POINT> kept(new TEST_POINT(2, 0));
    list.AddTail(kept);
    list.AddHead(new TEST_POINT(0, 0));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(kept->GetCount(), 2);

    EXPECT_TRUE(list.MoveToHead(kept));
    EXPECT_EQ(list.GetHead(), kept.Get());
    EXPECT_EQ(kept->GetCount(), 2);
    EXPECT_TRUE(list.MoveToTail(kept));
    EXPECT_EQ(list.GetTail(), kept.Get());

    // Held only by the list: goes with its removal.
    KOBJ* head = list.GetHead();
    EXPECT_TRUE(list.Remove(head));
    EXPECT_EQ(TEST_POINT::destroyed.load(), before + 1);
    EXPECT_FALSE(list.Remove(head));

    list.RemoveUnreferenced();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead(), kept.Get());
    EXPECT_EQ(TEST_POINT::destroyed.load(), before + 2);

    KOBLIST_ITERATOR it(list);
    EXPECT_EQ(it.Next(), kept.Get());
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_TRUE(list.RemoveHead());
    EXPECT_FALSE(list.RemoveHead());
    EXPECT_EQ(kept->GetCount(), 1);
}

TEST(KObjectList, StoredForm) {
    CMemFile file;
    {
        KOBLIST list;
        KPTR<TEST_POINT> p(new TEST_POINT(4, 5));
        list.AddTail(p);
        list.AddTail(p);  // twice: the second is a back reference
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
    }
    file.SeekToBegin();
    KOBLIST loaded;
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    ASSERT_EQ(loaded.GetCount(), 2);
    auto* p = static_cast<TEST_POINT*>(loaded.GetHead());
    EXPECT_EQ(p, loaded.GetTail());
    EXPECT_EQ(p->x, 4);
    EXPECT_EQ(p->GetCount(), 2);
    clear_reference_list();
    EXPECT_EQ(p->GetCount(), 2);
}

namespace {

// A stored tree whose deepest node is a reference back to the node being loaded above it: the
// load is refused before the loop is made.
TEST(KTree, AStoredChildThatIsAnAncestorBeingLoadedIsRefused) {
    KPTR<KNODE> top = new KNODE, middle = new KNODE, bottom = new KNODE;
    top->AddLastChild(middle);
    middle->AddLastChild(bottom);
    MEMFILE stored;
    {
        CArchive ar(&stored, CArchive::store);
        ar.WriteObject(top);
    }
    std::vector<BYTE> bytes(static_cast<size_t>(stored.GetLength()));
    stored.SeekToBegin();
    stored.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    // Classes and objects are numbered from 1: the class, then the top node as 2. The bottom node
    // (its class reference, schema word and end of children) becomes a reference to object 2.
    const std::vector<BYTE> bottomRecord = {0x01, 0x80, 0x01, 0x00, 0x00, 0x00};
    auto at = std::search(bytes.begin() + 8, bytes.end(), bottomRecord.begin(), bottomRecord.end());
    ASSERT_NE(at, bytes.end());
    at = bytes.erase(at, at + 6);
    bytes.insert(at, {0x02, 0x00});
    MEMFILE hostile;
    hostile.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    hostile.SeekToBegin();
    std::string refused;
    try {
        CArchive ar(&hostile, CArchive::load);
        ar.ReadObject(RUNTIME_CLASS(KNODE));
    } catch (TARSO_EXCEPTION* e) {
        refused = static_cast<LPCSTR>(e->m_text);
        e->Delete();
    }
    EXPECT_EQ(refused.rfind("Error in input file: bad ", 0), 0u) << refused;
    clear_reference_list();
}

}  // namespace
