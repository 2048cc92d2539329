/*
 * Gives the test K classes their records, constructors, storage and comparison. Each constructor
 * passes its class's own record to the base, and register_test_kclasses puts the same four records
 * in the registry. The destructors of TEST_POINT and TEST_NODE add to static counters that nothing
 * here sets back, so a count carries over from one test to the next.
 */
#include "test_classes.h"

IMPLEMENT_SERIAL(TEST_POINT, KOBJ, 1)
IMPLEMENT_KCLASS(TEST_POINT, "tpnt")
IMPLEMENT_SERIAL(TEST_OTHER, KOBJ, 1)
IMPLEMENT_KCLASS(TEST_OTHER, "toth")
IMPLEMENT_SERIAL(TEST_NODUP, KOBJ, 1)
IMPLEMENT_KCLASS(TEST_NODUP, "tnod")
IMPLEMENT_SERIAL(TEST_NODE, KNODE, 1)
IMPLEMENT_KCLASS(TEST_NODE, "tnde")

std::atomic<int> TEST_POINT::destroyed{0};
std::atomic<int> TEST_NODE::destroyed{0};

TEST_POINT::TEST_POINT() : KOBJ(KCLASS_RECORD(TEST_POINT)) {}
TEST_POINT::TEST_POINT(int px, int py) : KOBJ(KCLASS_RECORD(TEST_POINT)), x(px), y(py) {}
TEST_POINT::~TEST_POINT() { destroyed++; }

KOBJ* TEST_POINT::Dup() const { return new TEST_POINT(x, y); }

// Moves rather than copies: taking from a point (3, 4) leaves this one at (3, 4) and the source at
// (0, 0). The cast is unchecked, so the source must be a TEST_POINT.
void TEST_POINT::TakeContents(KOBJ* source) {
    auto* other = static_cast<TEST_POINT*>(source);
    x = other->x;
    y = other->y;
    other->x = other->y = 0;
}

void TEST_POINT::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << x << y;
    else
        ar >> x >> y;
}

BOOL TEST_POINT::IsEqualData(const KOBJ& other) const {
    const auto& p = static_cast<const TEST_POINT&>(other);
    return x == p.x && y == p.y;
}

TEST_OTHER::TEST_OTHER() : KOBJ(KCLASS_RECORD(TEST_OTHER)) {}

void TEST_OTHER::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << x << y;
    else
        ar >> x >> y;
}

BOOL TEST_OTHER::IsEqualData(const KOBJ& other) const {
    const auto& p = static_cast<const TEST_OTHER&>(other);
    return x == p.x && y == p.y;
}

TEST_NODUP::TEST_NODUP() : KOBJ(KCLASS_RECORD(TEST_NODUP)) {}

TEST_NODE::TEST_NODE() : KNODE(KCLASS_RECORD(TEST_NODE)) {}
TEST_NODE::TEST_NODE(int v) : KNODE(KCLASS_RECORD(TEST_NODE)), value(v) {}
TEST_NODE::~TEST_NODE() { destroyed++; }

void TEST_NODE::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
    // Comes after the value in both directions, so loading reads in the order storing wrote.
    KNODE::Serialize(ar);
}

void register_test_kclasses() {
    register_kclass(KCLASS_RECORD(TEST_POINT));
    register_kclass(KCLASS_RECORD(TEST_OTHER));
    register_kclass(KCLASS_RECORD(TEST_NODUP));
    register_kclass(KCLASS_RECORD(TEST_NODE));
}
