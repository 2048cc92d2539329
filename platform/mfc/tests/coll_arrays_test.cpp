// Arrays: SetSize with its growth step, insertion and removal, growing by index, copying and
// appending (also from the array itself), and element lifetimes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxcoll.h"
#include "afxtempl.h"

namespace {

// Widens the elements to long so that one table of expected values serves arrays of every element
// type tested.
template <class ARRAY>
std::vector<long> Values(const ARRAY& array) {
    std::vector<long> values;
    for (int i = 0; i < array.GetSize(); i++)
        values.push_back(static_cast<long>(array[i]));
    return values;
}

// One step on an array of numbers and the array afterwards.
struct ArrayStep {
    // The fields are shared by all operations: index is the new size for SetSize, and a field that
    // an operation does not use is 0.
    const char* op;
    int index;
    int value;
    int count;
    std::vector<long> expect;
};

// The steps run on one array, so each expected row is where the next step starts, and a row added
// or moved affects those after it. Values must fit a byte because CByteArray runs the same table.
// Removing 3 at index 2, for example, takes 7, 6 and 0 out of the ten elements.
const ArrayStep kArraySteps[] = {
    {"Add", 0, 5, 0, {5}},
    {"Add", 0, 6, 0, {5, 6}},
    {"SetAtGrow", 4, 9, 0, {5, 6, 0, 0, 9}},  // new elements are zero
    {"InsertAt", 1, 7, 2, {5, 7, 7, 6, 0, 0, 9}},
    {"InsertAt", 9, 3, 1, {5, 7, 7, 6, 0, 0, 9, 0, 0, 3}},  // past the end: grows to it
    {"RemoveAt", 2, 0, 3, {5, 7, 0, 9, 0, 0, 3}},
    {"RemoveAt", 0, 0, 1, {7, 0, 9, 0, 0, 3}},
    {"SetAt", 1, 4, 0, {7, 4, 9, 0, 0, 3}},
    {"SetSize", 3, 0, 0, {7, 4, 9}},
    {"SetSize", 5, 0, 0, {7, 4, 9, 0, 0}},  // the dropped elements come back as zero
    {"InsertAt", 0, 1, 1, {1, 7, 4, 9, 0, 0}},
    {"RemoveAt", 5, 0, 1, {1, 7, 4, 9, 0}},
    {"FreeExtra", 0, 0, 0, {1, 7, 4, 9, 0}},
    {"RemoveAll", 0, 0, 0, {}},
    {"SetAtGrow", 0, 2, 0, {2}},
};

// Empty: it only carries the array type into the typed tests.
template <class ARRAY>
class CollArraySteps : public ::testing::Test {};
using NumberArrays = ::testing::Types<CDWordArray, CUIntArray, CWordArray, CByteArray,
                                      CArray<int, int>, CArray<long>>;
TYPED_TEST_SUITE(CollArraySteps, NumberArrays);

TYPED_TEST(CollArraySteps, EachStepLeavesTheExpectedArray) {
    TypeParam array;
    for (const ArrayStep& step : kArraySteps) {
        SCOPED_TRACE(std::string(step.op) + " at " + std::to_string(step.index));
        std::string op = step.op;
        if (op == "Add") {
            // Add answers the index of the new element, which is the size before the call.
            int before = array.GetSize();
            EXPECT_EQ(array.Add(step.value), before);
        } else if (op == "SetAtGrow") {
            array.SetAtGrow(step.index, step.value);
        } else if (op == "InsertAt") {
            array.InsertAt(step.index, step.value, step.count);
        } else if (op == "RemoveAt") {
            array.RemoveAt(step.index, step.count);
        } else if (op == "SetAt") {
            array.SetAt(step.index, step.value);
        } else if (op == "SetSize") {
            array.SetSize(step.index);
        } else if (op == "FreeExtra") {
            array.FreeExtra();
        } else if (op == "RemoveAll") {
            array.RemoveAll();
        }
        EXPECT_EQ(Values(array), step.expect);
        // For an empty array the upper bound is -1.
        EXPECT_EQ(array.GetUpperBound(), static_cast<int>(step.expect.size()) - 1);
    }
}

// The growth step decides when the block moves: SetSize on an empty array allocates exactly,
// growing past the block reserves the step.
TEST(CollArray, GrowthStepReservesRoom) {
    CDWordArray array;
    // Leaves the array empty and only sets the step to 10.
    array.SetSize(0, 10);
    // The first element gets a block of exactly one, so the next Add already has to grow it.
    array.Add(1);
    array.Add(2);  // the block grows to 1 + 10
    const DWORD* block = array.GetData();
    // Nine more elements fill the block of 11 to the last place, so it must not have moved.
    for (DWORD i = 3; i <= 11; i++)
        array.Add(i);
    EXPECT_EQ(array.GetData(), block);
    // The twelfth element no longer fits, and the array has to take a new block.
    array.Add(12);
    EXPECT_NE(array.GetData(), block);
    EXPECT_EQ(array.GetSize(), 12);
    EXPECT_EQ(array[11], 12u);
}

TEST(CollArray, CopyAppendAndInsertArrays) {
    CDWordArray a, b;
    for (DWORD v : {1u, 2u})
        a.Add(v);
    for (DWORD v : {7u, 8u, 9u})
        b.Add(v);
    // Append answers the index of the first element it added, here the old size 2.
    EXPECT_EQ(a.Append(b), 2);
    EXPECT_EQ(Values(a), (std::vector<long>{1, 2, 7, 8, 9}));
    a.InsertAt(1, &b);
    EXPECT_EQ(Values(a), (std::vector<long>{1, 7, 8, 9, 2, 7, 8, 9}));
    // Copy replaces the contents and also shrinks: eight elements become three.
    a.Copy(b);
    EXPECT_EQ(Values(a), (std::vector<long>{7, 8, 9}));

    // From itself: what the array held before.
    EXPECT_EQ(b.Append(b), 3);
    EXPECT_EQ(Values(b), (std::vector<long>{7, 8, 9, 7, 8, 9}));
    // The source is the array as it was, 7 8 9, placed between its first element and the rest: 7,
    // then 7 8 9, then 8 9.
    a.InsertAt(1, &a);
    EXPECT_EQ(Values(a), (std::vector<long>{7, 7, 8, 9, 8, 9}));
    a.Copy(a);
    EXPECT_EQ(Values(a), (std::vector<long>{7, 7, 8, 9, 8, 9}));
}

// A string array's own element given to a call that moves the array's block.
TEST(CollArray, StringArrayTakesItsOwnElementsSafely) {
    CStringArray array;
    array.Add("first");
    // The argument refers into the block that has to grow from 1 to 41 elements, so its text must
    // be kept until the new element is set.
    array.SetAtGrow(40, array[0]);
    EXPECT_EQ(array[40], "first");
    EXPECT_TRUE(array[39].IsEmpty());
    // 50 copies in front of 41 elements make 91. The source element is itself shifted from 40 to
    // 90 by the call.
    array.InsertAt(0, array.ElementAt(40), 50);
    EXPECT_EQ(array.GetSize(), 91);
    EXPECT_EQ(array[49], "first");
    array.Add(static_cast<LPCTSTR>(array[0]));  // a pointer into the array's own string
    EXPECT_EQ(array[91], "first");
    // Of 92 elements the indexes 0, 90 and 91 are left, and all three hold "first".
    array.RemoveAt(1, 89);
    EXPECT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[1], "first");
}

// Counts living objects: each constructor, moving included, adds one and the destructor takes one
// away, while assignment leaves the count alone.
struct Tracked {
    static inline int live = 0;
    // A short string may keep its characters inside the object and point at them, so moving an
    // element's bytes would leave that pointer behind.
    std::string text;  // not copyable as bytes
    Tracked() { live++; }
    Tracked(const char* s) : text(s) { live++; }
    Tracked(const Tracked& other) : text(other.text) { live++; }
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { live++; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { live--; }
};

TEST(CollArray, ElementsThatOwnMemoryMoveAndDieCorrectly) {
    Tracked::live = 0;
    {
        CArray<Tracked> array;
        for (int i = 0; i < 100; i++)
            array.Add(Tracked(std::to_string(i).c_str()));
        array.InsertAt(10, Tracked("x"), 5);
        array.RemoveAt(0, 10);
        // The array now starts with five "x" followed by "10", so index 50 is "55". The reference
        // points into the very array that is being shifted.
        array.InsertAt(0, array[50]);
        array.SetSize(50);
        array.FreeExtra();
        // Exactly the 50 elements are alive: the cut ones are destroyed, and spare room holds no
        // objects.
        EXPECT_EQ(Tracked::live, 50);
        EXPECT_EQ(array[0].text, "55");
        EXPECT_EQ(array[1].text, "x");
        EXPECT_EQ(array[6].text, "10");
        CArray<Tracked> other;
        other.Copy(array);
        other.Append(array);
        EXPECT_EQ(other.GetSize(), 100);
        EXPECT_EQ(other[99].text, array[49].text);
    }
    // Above zero an element was never destroyed, below zero one was destroyed twice.
    EXPECT_EQ(Tracked::live, 0);
}

TEST(CollArray, TypedPointerArrays) {
    struct Item {
        int n;
    };
    Item a{1}, b{2};
    CTypedPtrArray<CPtrArray, Item*> array;
    array.Add(&a);
    // Growing to index 2 leaves index 1 as a null pointer.
    array.SetAtGrow(2, &b);
    EXPECT_EQ(array[0]->n, 1);
    EXPECT_EQ(array.GetAt(1), nullptr);
    array[1] = &b;
    EXPECT_EQ(array.ElementAt(1)->n, 2);
    CTypedPtrArray<CPtrArray, Item*> copy;
    copy.Copy(array);
    // Three elements go in front of the copied three, so index 3 is the first of the copy, &a.
    copy.InsertAt(0, &array);
    EXPECT_EQ(copy.GetSize(), 6);
    EXPECT_EQ(copy[3]->n, 1);
}

}  // namespace
