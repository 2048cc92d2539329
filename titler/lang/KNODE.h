// KNODE: the K object that lives in a tree. Five links: next and previous sibling, parent, first
// and last child. A node is referenced by its neighbours' next and previous links and, when it is
// the first or last child, by its parent; a parent is never referenced by its children.
//
// Attaching checks the tree's invariants before it changes a link; every broken invariant is
// reported through attach_failed, so a failing elementary step leaves the tree as it was.
#pragma once
#include "lang/KOBJ.h"

class KNODE : public KOBJ {
    DECLARE_SERIAL(KNODE)
    DECLARE_KCLASS(KNODE)
public:
    KNODE();
    // The record of model's class (a node of a derived class's record).
    explicit KNODE(const KOBJ* model);
    explicit KNODE(const KCLASS_REC* record);
    // Detaches every child (the second and later in order, then the first), then lets go of the
    // node's own links.
    ~KNODE() override;

    // Schema 1, then each child as an object and a null object; loading attaches each child read
    // as the last child.
    void Serialize(CArchive& ar) override;
    // A new bare node with the same class record, without links or children.
    KOBJ* Dup() const override;
    // The null-safe typed copy.
    static KNODE* Clone(const KNODE* node);

    KNODE* GetNext() const { return m_next; }
    KNODE* GetPrev() const { return m_prev; }
    KNODE* GetParent() const { return m_parent; }
    KNODE* GetFirstChild() const { return m_firstChild; }
    KNODE* GetLastChild() const { return m_lastChild; }
    // Linked anywhere (parent, previous or next).
    BOOL IsAttached() const { return m_parent || m_prev || m_next; }

    // ---- attaching: each returns the attached node -----------------------------------------------
    // Codes: 'a' first among this node's siblings, 'd' first child, 'e' last child, 'l' just before
    // this node, 'm' in this node's place with this node under it, 'r' just after this node, 't'
    // just after this node's parent, 'z' last among this node's siblings.
    virtual KNODE* Attach(KNODE* node, int code);
    // Unlinks the node, joins its neighbours and lets go of the tree's references.
    virtual void Detach();

    KNODE* InsertFirst(KNODE* node);     // 'a'
    KNODE* AddFirstChild(KNODE* node);   // 'd'
    KNODE* AddLastChild(KNODE* node);    // 'e'
    KNODE* InsertBefore(KNODE* node);    // 'l'
    KNODE* WrapIn(KNODE* node);          // 'm'
    KNODE* InsertAfter(KNODE* node);     // 'r'
    KNODE* InsertLast(KNODE* node);      // 'z'

    // The node's children move, in order, to just after it; then it is detached. A node without
    // parent is left alone.
    static void Unwrap(KNODE* node);
    // Detaches every descendant, depth first; 0 for null or a node without children.
    static int DetachAll(KNODE* node);
    // Detaches every child (the second and later in order, then the first).
    static void DetachChildren(KNODE* node);

    // ---- walking ---------------------------------------------------------------------------------
    // One step: 'a' parent's first child, 'd' first child, 'e' last child, 'h' topmost ancestor,
    // 'l' previous sibling, 'n' next in depth-first order, 'p' previous in depth-first order,
    // 'r' next sibling, 's' this node, 'u' parent, 'z' parent's last child. Null when none.
    KNODE* Step(int code, BOOL wrap) const;
    // Steps until a node of the class (or a derived class); after the first step 'd' goes on as
    // 'r' and 'e' as 'l'.
    KNODE* StepToClass(int code, const CRuntimeClass* runtimeClass, BOOL wrap) const;
    // The next sibling of the nearest ancestor that has one; with the flag, the topmost ancestor
    // when there is none.
    KNODE* NextOutside(BOOL flag) const;
    KNODE* PrevInOrder(BOOL flag) const;
    // This node is the node or one of its ancestors.
    BOOL Contains(const KNODE* node) const;
    // The number of 'n' steps to the node, -1 when the walk ends first.
    int IndexOf(const KNODE* node) const;
    KNODE* NthInOrder(int n) const;
    int ChildIndex(const KNODE* child) const;
    KNODE* NthChild(int n) const;
    int ChildCount() const;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

    // The links, reachable by the node classes that splice trees themselves.
    KNODE* m_next;
    KNODE* m_prev;
    KNODE* m_parent;
    KNODE* m_firstChild;
    KNODE* m_lastChild;

private:
    friend KNODE* break_list(KOBJ* object);
    void InitLinks();
};

// Attach with the target checked: "attaching to NULL node" when it is null.
KNODE* knode_attach(KNODE* target, KNODE* node, int code);
// Detaches the node and every following sibling, stopping at a destroyed node (tag 0).
void knode_detach_siblings(KNODE* node);
// Cuts the node and its following siblings off their parent as a free chain and answers the node
// (handed to the reference list when nothing else holds it).
KNODE* break_list(KOBJ* object);
// Sets the list-head flag; a node with a previous sibling is an error. Null is ignored.
void mark_head_list(KNODE* node);
// Calls the function on each child until one answers non-zero; answers that (0 otherwise).
int knode_for_each_child(int (*function)(KNODE* child, void* data), KOBJ* node, void* data);
// Inserts the node among the list's children by the compare function (0 refuses, positive after,
// negative before); the last child is tried first. Answers 1, or 0 when refused.
int knode_insert_sorted(KNODE* node, KNODE* list, int (*compare)(KNODE* node, KNODE* child));

// The one-shot report: when on, the next tree error is raised as the command-language error
// "Attach failed: %s" (and the report switches off); otherwise as an internal error.
void set_attach_report(BOOL on);
[[noreturn]] void attach_failed(const char* text);

// The static anchors whose children are global lists of the command language: 1 the global
// commands written in K, 4 the commands of K files, 7 the commands a global definition set aside.
KNODE* knode_anchor(int scope);

// The node as a T when its class record (RUNTIME_CLASS(T)) is the node's or a base of it: what
// dynamic_cast answers for node classes, without comparing type names across the libraries.
template <class T>
T* NodeOfClass(KNODE* node, const CRuntimeClass* record) {
    return node && node->IsKindOf(record) ? static_cast<T*>(node) : nullptr;
}
