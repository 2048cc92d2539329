// K classes of the tests: a plain value-like object, a second class of the same shape, a class
// that cannot duplicate, and a tree node with a value. Each counts its destructions.
#pragma once
#include <atomic>
#include "lang/KNODE.h"
#include "lang/KOBJ.h"

class TEST_POINT : public KOBJ {
    DECLARE_SERIAL(TEST_POINT)
    DECLARE_KCLASS(TEST_POINT)
public:
    TEST_POINT();
    TEST_POINT(int x, int y);
    ~TEST_POINT() override;
    KOBJ* Dup() const override;
    BOOL IsShareable(TARSO_DOC*) const override { return TRUE; }
    void TakeContents(KOBJ* source) override;
    void Serialize(CArchive& ar) override;

    int x = 0;
    int y = 0;
    static std::atomic<int> destroyed;  // objects die on several threads

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

class TEST_OTHER : public KOBJ {
    DECLARE_SERIAL(TEST_OTHER)
    DECLARE_KCLASS(TEST_OTHER)
public:
    TEST_OTHER();
    void Serialize(CArchive& ar) override;
    int x = 0;
    int y = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// Keeps the default Dup (none).
class TEST_NODUP : public KOBJ {
    DECLARE_SERIAL(TEST_NODUP)
    DECLARE_KCLASS(TEST_NODUP)
public:
    TEST_NODUP();
};

class TEST_NODE : public KNODE {
    DECLARE_SERIAL(TEST_NODE)
    DECLARE_KCLASS(TEST_NODE)
public:
    TEST_NODE();
    explicit TEST_NODE(int value);
    ~TEST_NODE() override;
    void Serialize(CArchive& ar) override;
    int value = 0;
    static std::atomic<int> destroyed;  // objects die on several threads
};

// Registers the test classes (once).
void register_test_kclasses();

// Corrupts and repairs tree links by hand, to reach the checks that guard broken trees. Links set
// here are not counted: each test puts back what it changed.
struct TREE_SURGEON : KNODE {
    static KNODE*& Next(KNODE* node) { return node->*(&TREE_SURGEON::m_next); }
    static KNODE*& Prev(KNODE* node) { return node->*(&TREE_SURGEON::m_prev); }
    static KNODE*& Parent(KNODE* node) { return node->*(&TREE_SURGEON::m_parent); }
    static KNODE*& FirstChild(KNODE* node) { return node->*(&TREE_SURGEON::m_firstChild); }
};
