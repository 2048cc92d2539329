/*
 * Links reference-counted nodes into trees, cuts them out again and walks them. Attach checks the
 * request and hands it to one of the insertion routines, most of which end in InsertBefore or
 * InsertAfter, where sibling links are spliced. Next, previous, first-child and last-child links
 * each count as a reference, while the parent link is a bare pointer, so the order of link changes
 * decides whether a node survives a move. Detach undoes an insertion, and the bulk operations are
 * built on it. Step supplies the single moves that the searching and indexing walks repeat. Broken
 * invariants end in attach_failed, which does not return.
 */
#include "lang/KNODE.h"

#include <algorithm>
#include <vector>

#include "app/TarsoSerializeSchema.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "render/KGEN_DOC.h"

IMPLEMENT_SERIAL(KNODE, KOBJ, 1)
IMPLEMENT_KCLASS(KNODE, "node")

namespace {

// Stores a counted link: the slot takes a reference to the new node and gives up the one it held.
// The slot must therefore already hold null or a valid node.
template <class T>
void Link(T** slot, T* node) {
    KOBJ::SetPtr(slot, node);
}

template <class T>
void Unlink(T** slot) {
    KOBJ::UnsetPtr(slot);
}

// One flag for the whole process, not one per thread. It stays on until a failure uses it up or
// set_attach_report turns it off, so a caller that saw no failure has to reset it.
BOOL g_attachReport = FALSE;

}  // namespace

void set_attach_report(BOOL on) { g_attachReport = on ? TRUE : FALSE; }

void attach_failed(const char* text) {
    if (g_attachReport) {
        // Cleared before the error is raised, because control need not come back from k_error; the
        // next failure is then an internal error again.
        g_attachReport = FALSE;
        k_error("Attach failed: %s", text);
    }
    k_fatal("%s", text);
}

// ---- construction ------------------------------------------------------------------------------------

void KNODE::InitLinks() {
    // Has to run before any Link on this node, since Link lets go of whatever the slot already
    // contains.
    m_next = m_prev = m_parent = m_firstChild = m_lastChild = nullptr;
}

KNODE::KNODE() : KOBJ(KCLASS_RECORD(KNODE)) { InitLinks(); }

KNODE::KNODE(const KOBJ* model) : KOBJ(model ? model->GetClassRecord() : KCLASS_RECORD(KNODE)) {
    InitLinks();
}

KNODE::KNODE(const KCLASS_REC* record) : KOBJ(record) { InitLinks(); }

// Children go first, while the first and last links still lead to them. The parent link needs no
// release because it was never counted.
KNODE::~KNODE() {
    DetachChildren(this);
    Unlink(&m_lastChild);
    Unlink(&m_firstChild);
    Unlink(&m_prev);
    Unlink(&m_next);
}

KOBJ* KNODE::Dup() const { return new KNODE(GetClassRecord()); }

KNODE* KNODE::Clone(const KNODE* node) { return static_cast<KNODE*>(KOBJ::CallDup(node)); }

// Compares link identity, not content: two separate trees of the same shape are unequal as soon as
// they have children. The cast is unchecked, so the other object must be a KNODE.
BOOL KNODE::IsEqualData(const KOBJ& other) const {
    const KNODE& o = static_cast<const KNODE&>(other);
    return m_next == o.m_next && m_prev == o.m_prev && m_parent == o.m_parent &&
           m_firstChild == o.m_firstChild && m_lastChild == o.m_lastChild;
}

namespace {
// The nodes whose children are being loaded on this thread, outermost first: they are above the
// node being loaded although they are not linked to it yet.
thread_local std::vector<const KNODE*> g_loading;
}  // namespace

// Writing recurses through WriteObject, and the null object ends each child list: a node with
// children A and B stores A, B, null. Reading repeats until that null, and each ReadObject may
// re-enter this routine for a deeper node.
void KNODE::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        for (KNODE* child = m_firstChild; child; child = child->m_next)
            ar.WriteObject(child);
        ar.WriteObject(nullptr);
        return;
    }
    g_loading.push_back(this);
    // Pops the entry on every way out, including an exception thrown while a child is read; a
    // leftover entry would make later loads on this thread reject good nodes.
    struct Done {
        ~Done() { g_loading.pop_back(); }
    } done;
    for (;;) {
        CObject* object = ar.ReadObject(RUNTIME_CLASS(KNODE));
        if (!object)
            break;
        // The archive can answer a back reference with an object it has already read. These tests
        // come before Attach so that such input is reported as bad input and not as a tree error.
        KNODE* child = static_cast<KNODE*>(object);
        // A stored tree refers back only to nodes that are free and not above this one.
        if (child->IsAttached() || child->Contains(this) ||
            std::find(g_loading.begin(), g_loading.end(), child) != g_loading.end())
            KOBJ::ReportBadInput(this);
        Attach(child, 'e');
    }
}

// ---- attaching ---------------------------------------------------------------------------------------

KNODE* knode_attach(KNODE* target, KNODE* node, int code) {
    if (!target)
        attach_failed("attaching to NULL node");
    return target->Attach(node, code);
}

// The node may bring its own children, because IsAttached looks only at parent and siblings. The
// loop test climbs from this node to the top, so its cost grows with depth.
KNODE* KNODE::Attach(KNODE* node, int code) {
    if (!node)
        attach_failed("attaching NULL node");
    if (node->IsAttached())
        attach_failed("attaching attached node");
    // A node above this one would close a loop.
    if (node == this || node->Contains(this))
        attach_failed("can't attach node to itself");
    switch (code) {
    case 'a':
        return InsertFirst(node);
    case 'd':
        return AddFirstChild(node);
    case 'e':
        return AddLastChild(node);
    case 'l':
        return InsertBefore(node);
    case 'm':
        return WrapIn(node);
    case 'r':
        return InsertAfter(node);
    case 't':
        if (!m_parent)
            attach_failed("trying to attach after anchor");
        // The parent may itself be a top node; the new node then becomes its free sibling without
        // a parent.
        return m_parent->InsertAfter(node);
    case 'z':
        return InsertLast(node);
    default:
        attach_failed("bad attach call");
    }
}

KNODE* KNODE::InsertFirst(KNODE* node) {
    if (!m_parent)
        attach_failed("trying to attach first to anchor");
    if (!m_parent->m_firstChild)
        attach_failed("parent/child ptrs");
    return m_parent->m_firstChild->InsertBefore(node);
}

KNODE* KNODE::AddFirstChild(KNODE* node) {
    if (m_firstChild) {
        if (m_firstChild->m_parent != this)
            attach_failed("child doesnt point back to parent");
        return m_firstChild->InsertBefore(node);
    }
    // An only child is both first and last, so it receives two references from its parent. The
    // parent pointer is assigned plainly, because counting it would make parent and child keep
    // each other alive.
    Link(&m_firstChild, node);
    Link(&m_lastChild, node);
    node->m_parent = this;
    return node;
}

KNODE* KNODE::AddLastChild(KNODE* node) {
    if (m_lastChild) {
        if (m_lastChild->m_parent != this)
            attach_failed("last child doesnt point back to parent");
        return m_lastChild->InsertAfter(node);
    }
    Link(&m_firstChild, node);
    Link(&m_lastChild, node);
    node->m_parent = this;
    return node;
}

// With a previous sibling this is the same as inserting after that sibling. Otherwise this node
// must be the first child, and only the parent's first link changes; its last link stays correct
// because the new node is in front.
KNODE* KNODE::InsertBefore(KNODE* node) {
    if (m_prev)
        return m_prev->InsertAfter(node);
    if (!m_parent)
        attach_failed("trying to insert before anchor");
    if (m_parent->m_firstChild != this)
        attach_failed("wrong first child?");
    if (node->m_parent)
        attach_failed("node already has parent!");
    // The new node holds this one before the parent lets go of it.
    Link(&node->m_next, this);
    Link(&m_prev, node);
    node->m_parent = m_parent;
    Link(&m_parent->m_firstChild, node);
    return node;
}

KNODE* KNODE::InsertAfter(KNODE* node) {
    if (node->m_parent)
        attach_failed("node already has parent!");
    KNODE* x = m_next;
    if (!x) {
        // At the end of the list the parent's last link moves to the new node. This node loses
        // that reference, but the new node's previous link already holds it.
        Link(&m_next, node);
        Link(&node->m_prev, this);
        node->m_parent = m_parent;
        if (m_parent)
            Link(&m_parent->m_lastChild, node);
        return node;
    }
    if (x->m_prev != this)
        attach_failed("inserting bad node");
    // The new node takes hold of both neighbours before their links to each other are replaced. If
    // m_next were changed first, x could lose its only reference and be destroyed before it was
    // linked again.
    Link(&node->m_prev, static_cast<KNODE*>(this));
    Link(&node->m_next, x);
    Link(&x->m_prev, node);
    Link(&m_next, node);
    node->m_parent = m_parent;
    return node;
}

// Unlike InsertFirst, this also works without a parent: it then follows the free chain to its end.
KNODE* KNODE::InsertLast(KNODE* node) {
    if (m_parent) {
        if (!m_parent->m_lastChild)
            attach_failed("parent/child ptrs");
        return m_parent->m_lastChild->InsertAfter(node);
    }
    KNODE* last = this;
    while (last->m_next)
        last = last->m_next;
    return last->InsertAfter(node);
}

// Turns P[A, this, B] into P[A, node[this], B]; children the node already has stay in front of
// this one. Without a parent, this node is only taken out of its chain and the wrapper becomes a
// top node. Both holds are needed because detaching drops the tree's references.
KNODE* KNODE::WrapIn(KNODE* node) {
    KPTR<KNODE> holdThis(this);
    KPTR<KNODE> holdNode(node);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    KNODE* current = doc ? doc->GetCurrentObject() : nullptr;
    if (node->IsAttached())
        node->Detach();
    if (m_parent)
        InsertBefore(node);
    if (IsAttached())
        Detach();
    node->AddLastChild(this);
    // Puts the document's current object back if the moves changed it.
    if (doc && doc->GetCurrentObject() != current)
        doc->SetCurrentObject(current);
    // A new top node that nobody holds floats until the caller takes it.
    if (node->GetCount() == 1)
        KOBJ::AddToReferenceList(node);
    return node;
}

// ---- detaching -------------------------------------------------------------------------------------

void KNODE::Detach() {
    if (!IsAttached())
        return;
    // Guard reference: the links cut below may be the last ones holding this node, which is still
    // used until the end.
    KOBJ::IncrementCount(this);
    KNODE* p = m_prev;
    KNODE* n = m_next;
    KNODE* parent = m_parent;
    // A middle child is neither first nor last, so the parent's links stay as they are. The
    // neighbours take over this node's references to them, and the two decrements stand for their
    // former links to this node.
    if (p && n) {
        // Plain moves: each link's reference passes over; the two on this node are dropped.
        p->m_next = n;
        n->m_prev = p;
        m_next = nullptr;
        m_prev = nullptr;
        KOBJ::DecrementCount(this);
        KOBJ::DecrementCount(this);
    } else {
        if (parent) {
            // For an only child both tests hold and both parent links become null. The parent is
            // updated first, while p and n are still held by the sibling links.
            if (!n)
                Link(&parent->m_lastChild, p);
            if (!p)
                Link(&parent->m_firstChild, n);
        }
        if (p) {
            Unlink(&p->m_next);
            Unlink(&m_prev);
        }
        if (n) {
            Unlink(&n->m_prev);
            Unlink(&m_next);
        }
    }
    // A node that dies with the guard is not touched again.
    if (GetCount() > 1)
        m_parent = nullptr;
    KOBJ::DecrementCount(this);
}

// Turns P[A, N[x, y], B] into P[A, x, y, B]. The insertion point advances with each child, which
// keeps their order; inserting each directly after N would reverse them.
void KNODE::Unwrap(KNODE* node) {
    if (!node || !node->m_parent)
        return;
    KPTR<KNODE> hold(node);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    KNODE* current = doc ? doc->GetCurrentObject() : nullptr;
    KNODE* after = node;
    while (KNODE* child = node->m_firstChild) {
        // Between Detach and InsertAfter no tree link holds the child, so this reference keeps it
        // alive.
        KPTR<KNODE> holdChild(child);
        child->Detach();
        after->InsertAfter(child);
        after = child;
    }
    node->Detach();
    if (doc && doc->GetCurrentObject() != current)
        doc->SetCurrentObject(current);
}

// The first child stays linked until last because the loop finds the others through its next link.
// Each subtree is taken apart before its root is detached, and a node that nobody else holds is
// destroyed when its hold ends.
int KNODE::DetachAll(KNODE* node) {
    if (!node || !node->m_firstChild)
        return 0;
    KPTR<KNODE> hold(node);
    KNODE* first = node->m_firstChild;
    while (KNODE* second = first->m_next) {
        KPTR<KNODE> holdChild(second);
        DetachAll(second);
        second->Detach();
    }
    KPTR<KNODE> holdFirst(first);
    DetachAll(first);
    first->Detach();
    return 1;
}

// Only the direct children are cut off; their own subtrees stay whole, unlike in DetachAll.
void KNODE::DetachChildren(KNODE* node) {
    if (!node || !node->m_firstChild)
        return;
    KNODE* first = node->m_firstChild;
    while (KNODE* second = first->m_next)
        second->Detach();
    first->Detach();
}

void knode_detach_siblings(KNODE* node) {
    KPTR<KNODE> current(node);
    while (current && current->GetTag() != 0) {
        // Fetched and held before Detach, which clears the next link and may drop a reference to
        // that sibling.
        KPTR<KNODE> next(current->GetNext());
        current->Detach();
        current = next;
    }
}

// The links inside the chain stay intact; only the parent pointers and the joint with the previous
// sibling go. The hold keeps the node alive while the parent and that sibling release it.
KNODE* break_list(KOBJ* object) {
    KNODE* node = dynamic_cast<KNODE*>(object);
    if (!node)
        attach_failed("trying to break_list non-node");
    KNODE* prev = node->m_prev;
    if (prev && prev->m_next != node)
        attach_failed("break_list prev/next??");
    KPTR<KNODE> hold(node);
    KNODE* parent = node->m_parent;
    for (KNODE* n = node; n; n = n->m_next)
        n->m_parent = nullptr;
    if (parent) {
        // The previous sibling becomes the last child. When there is none, this stores null and
        // the first link is cleared too, leaving the parent without children.
        Link(&parent->m_lastChild, prev);
        if (!prev)
            Unlink(&parent->m_firstChild);
    }
    if (prev) {
        Unlink(&prev->m_next);
        Unlink(&node->m_prev);
    }
    // A chain nobody holds floats until the caller takes it.
    if (node->GetCount() == 1)
        KOBJ::AddToReferenceList(node);
    return node;
}

void mark_head_list(KNODE* node) {
    if (!node)
        return;
    if (node->GetPrev())
        attach_failed("mark_head_list not first on list");
    node->SetFlags(KOBJ_LIST_HEAD);
}

// ---- walking ----------------------------------------------------------------------------------------

namespace {
// The last node of a subtree in depth-first order, which is where a backward walk enters it.
KNODE* DeepestLast(KNODE* node) {
    while (node->GetLastChild())
        node = node->GetLastChild();
    return node;
}
KNODE* Topmost(const KNODE* node) {
    while (node->GetParent())
        node = node->GetParent();
    return const_cast<KNODE*>(node);
}
}  // namespace

// In P[A[x], B], 'n' from x finds no child or sibling and climbs to reach B, and 'p' from B goes
// down into A to reach x. Wrapping among siblings goes through the parent, so a free chain answers
// null at its ends.
KNODE* KNODE::Step(int code, BOOL wrap) const {
    KNODE* self = const_cast<KNODE*>(this);
    switch (code) {
    case 'a':
        return m_parent ? m_parent->m_firstChild : nullptr;
    case 'd':
        return m_firstChild;
    case 'e':
        return m_lastChild;
    case 'h':
        return Topmost(this);
    case 'l':
        if (!m_prev && wrap)
            return m_parent ? m_parent->m_lastChild : nullptr;
        return m_prev;
    case 'n':
        if (m_firstChild)
            return m_firstChild;
        if (m_next)
            return m_next;
        return NextOutside(wrap);
    case 'p':
        if (m_prev)
            return DeepestLast(m_prev);
        if (m_parent)
            return m_parent;
        return wrap ? DeepestLast(self) : nullptr;
    case 'r':
        if (!m_next && wrap)
            return m_parent ? m_parent->m_firstChild : nullptr;
        return m_next;
    case 's':
        return self;
    case 'u':
        return m_parent;
    case 'z':
        return m_parent ? m_parent->m_lastChild : nullptr;
    default:
        return nullptr;
    }
}

KNODE* KNODE::StepToClass(int code, const CRuntimeClass* runtimeClass, BOOL wrap) const {
    KNODE* node = Step(code, wrap);
    // The first step entered the child list; repeating 'd' or 'e' would go deeper instead of along
    // the children.
    if (code == 'd')
        code = 'r';
    else if (code == 'e')
        code = 'l';
    const KNODE* first = node;
    while (node && !node->IsKindOf(runtimeClass)) {
        KNODE* next = node->Step(code, wrap);
        // A wrapping walk that comes round again, or a step that stays put, has found nothing.
        if (next == node || next == first || next == this)
            return (next == this && next->IsKindOf(runtimeClass)) ? next : nullptr;
        node = next;
    }
    return node;
}

KNODE* KNODE::NextOutside(BOOL flag) const {
    for (const KNODE* a = m_parent; a; a = a->m_parent)
        if (a->m_next)
            return a->m_next;
    return flag ? Topmost(this) : nullptr;
}

KNODE* KNODE::PrevInOrder(BOOL flag) const { return Step('p', flag); }

BOOL KNODE::Contains(const KNODE* node) const {
    for (const KNODE* n = node; n; n = n->m_parent)
        if (n == this)
            return TRUE;
    return FALSE;
}

// The walk is not confined to this node's subtree: in P[A[x], B], A counts itself as 0, x as 1 and
// B as 2.
int KNODE::IndexOf(const KNODE* node) const {
    int index = 0;
    for (const KNODE* n = this; n; n = n->Step('n', FALSE), index++)
        if (n == node)
            return index;
    return -1;
}

// Zero or a negative number answers this node itself, and a walk that runs out answers null.
KNODE* KNODE::NthInOrder(int n) const {
    const KNODE* node = this;
    while (node && n-- > 0)
        node = node->Step('n', FALSE);
    return const_cast<KNODE*>(node);
}

int KNODE::ChildIndex(const KNODE* child) const {
    int index = 0;
    for (const KNODE* c = m_firstChild; c; c = c->m_next, index++)
        if (c == child)
            return index;
    return -1;
}

KNODE* KNODE::NthChild(int n) const {
    // Without this test a negative number would skip the loop and answer the first child.
    if (n < 0)
        return nullptr;
    KNODE* c = m_firstChild;
    while (c && n-- > 0)
        c = c->m_next;
    return c;
}

int KNODE::ChildCount() const {
    int count = 0;
    for (const KNODE* c = m_firstChild; c; c = c->m_next)
        count++;
    return count;
}

int knode_for_each_child(int (*function)(KNODE* child, void* data), KOBJ* object, void* data) {
    KNODE* node = dynamic_cast<KNODE*>(object);
    if (!node)
        return 0;
    for (KNODE* child = node->GetFirstChild(); child;) {
        // Read before the call so that the function may detach or destroy the child it is given.
        // The next sibling is not held, so the function must leave that one alone.
        KNODE* next = child->GetNext();
        if (int result = function(child, data))
            return result;
        child = next;
    }
    return 0;
}

// The children must already be in the order of the compare function. With 10, 20, 30, inserting 40
// takes one comparison and goes to the end; 25 fails that test, passes 10 and 20 and goes before
// 30. A refused node stays unattached and remains the caller's concern.
int knode_insert_sorted(KNODE* node, KNODE* list, int (*compare)(KNODE* node, KNODE* child)) {
    if (!list)
        k_runtime_error("No list!!");
    if (KNODE* last = list->GetLastChild()) {
        int answer = compare(node, last);
        if (answer == 0)
            return 0;
        if (answer > 0) {
            list->Attach(node, 'e');
            return 1;
        }
    }
    for (KNODE* child = list->GetFirstChild(); child; child = child->GetNext()) {
        int answer = compare(node, child);
        if (answer == 0)
            return 0;
        if (answer < 0) {
            child->Attach(node, 'l');
            return 1;
        }
    }
    // An empty list comes here, since there was no child to compare with.
    list->Attach(node, 'e');
    return 1;
}

// All three anchors are built on the first call, whatever the scope, and live until the program
// ends, so callers must not delete them. They are top nodes: commands belong under them, and
// attaching with 'a' or 't' on an anchor itself fails.
KNODE* knode_anchor(int scope) {
    static KNODE globalCommands;
    static KNODE kfileCommands;
    static KNODE setAside;
    switch (scope) {
    case 1:
        return &globalCommands;
    case 4:
        return &kfileCommands;
    case 7:
        return &setAside;
    default:
        return nullptr;
    }
}
