// Stored forms of the collections, byte for byte through an archive over memory, and loading
// archives that claim more than they hold.
#include <gtest/gtest.h>
#include <malloc.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "afxcoll.h"
#include "afxtempl.h"

// An archived object of the tests, known to the module's class registry by its name.
class CollItem : public CObject {
    // The serial macros give the class its runtime record, the factory that ReadObject uses and
    // the typed archive operators. They work together with IMPLEMENT_SERIAL below.
    DECLARE_SERIAL(CollItem)
public:
    // The default argument also makes this the default constructor, which the archive needs: it
    // first creates an empty item and then calls Serialize to fill in the value.
    explicit CollItem(int v = 0) : value(v) {}
    int value;
    // One int in either direction, so an item's own data takes four bytes, which the expected
    // forms spell as CollArchiveD(value). A new field here changes all of those expectations.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
};
// The schema number 1 and the class name both go into the stored class record. NewItemClass spells
// them out by hand and must change together with them.
IMPLEMENT_SERIAL(CollItem, CObject, 1)

namespace {

// A counted-reference handle as the programs keep in their lists, stored as archived objects.
struct ItemRef {
    // Not owned: copying or destroying a handle leaves the item alone, so a test that loads
    // handles has to delete each distinct item itself, once.
    CollItem* p = nullptr;
    ItemRef() = default;
    // Left implicit so that a plain item pointer can be given to CList<ItemRef>::AddTail.
    ItemRef(CollItem* q) : p(q) {}
    // Compares the pointers, not the values: two items that both hold 7 are different elements.
    bool operator==(const ItemRef& other) const { return p == other.p; }
};
// Being an ordinary function for ItemRef*, this overload is preferred to the framework's
// SerializeElements template, and it is found through the namespace of its argument type. It must
// handle a run of any length, including none.
void AFXAPI SerializeElements(CArchive& ar, ItemRef* pElements, int nCount) {
    for (; nCount > 0; nCount--, pElements++) {
        // WriteObject keeps track of the objects already written, so null and repeated pointers
        // need no care here. On loading, ReadObject checks the class against the one asked for,
        // which is what the static_cast relies on.
        if (ar.IsStoring())
            ar.WriteObject(pElements->p);
        else
            pElements->p = static_cast<CollItem*>(ar.ReadObject(RUNTIME_CLASS(CollItem)));
    }
}

using CollArchiveBytes = std::vector<BYTE>;

// Little builders for expected bytes.
CollArchiveBytes operator+(CollArchiveBytes a, const CollArchiveBytes& b) {
    // The left side is taken by value, so a chain of + keeps appending to its own copy and the
    // operands stay unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Low byte first: W(0xBEEF) gives EF BE.
CollArchiveBytes W(WORD w) { return {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)}; }
// Low word first, so 0x12345678 becomes 78 56 34 12.
CollArchiveBytes CollArchiveD(DWORD d) { return W(static_cast<WORD>(d)) + W(static_cast<WORD>(d >> 16)); }
CollArchiveBytes Chars(const std::string& s) { return CollArchiveBytes(s.begin(), s.end()); }
// The short string form: one length byte, then the characters without a terminator. It fits
// lengths up to 254, since 0xFF as length byte announces a longer form; the empty string is a
// single 0 byte.
CollArchiveBytes CollArchiveStr(const std::string& s) { return CollArchiveBytes{static_cast<BYTE>(s.size())} + Chars(s); }
// A class met for the first time in an archive: the tag 0xFFFF, the schema 1, the length of the
// name (8) and the name without a terminator. The data of the object follow directly.
CollArchiveBytes NewItemClass() { return W(0xFFFF) + W(1) + W(8) + Chars("CollItem"); }

// Runs fn on a storing archive and answers the bytes it produced. An exception from fn passes
// through to the caller, which the test of refused elements depends on.
CollArchiveBytes CollArchiveStore(const std::function<void(CArchive&)>& fn) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        fn(ar);
        // Closing flushes the archive's buffer into the file; before that the file's length would
        // not cover everything written.
        ar.Close();
    }
    CollArchiveBytes bytes(file.GetLength());
    // Writing left the file position at the end, so without the rewind the read would find
    // nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The bytes come by value because the memory file works directly on the buffer it is given and
// wants it writable. The parameter outlives both file and archive, which are destroyed before it.
void CollArchiveLoad(CollArchiveBytes bytes, const std::function<void(CArchive&)>& fn) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    fn(ar);
}

// Loads the bytes into a fresh collection and stores it again.
template <class COLL>
CollArchiveBytes RoundTrip(const CollArchiveBytes& bytes) {
    // A new collection, so that its table and order come from the loading alone. Lists and arrays
    // give back the same bytes; maps may not, as entries sharing a bucket change places.
    COLL coll;
    CollArchiveLoad(bytes, [&](CArchive& ar) { coll.Serialize(ar); });
    return CollArchiveStore([&](CArchive& ar) { coll.Serialize(ar); });
}

// One collection with known contents: how to store it, the exact bytes expected, and the round
// trip for its type. An empty reloaded means that the second storing must equal expect; this is
// unambiguous because even an empty collection stores its count word.
struct FormCase {
    const char* name;
    std::function<CollArchiveBytes()> store;
    CollArchiveBytes expect;
    std::function<CollArchiveBytes(const CollArchiveBytes&)> roundTrip;
    CollArchiveBytes reloaded = {};  // stored again after loading, when it differs
};

TEST(CollArchive, StoredFormsOfStringAndNumberCollections) {
    // Too long for a one-byte length: the expected form is 0xFF, the length as a word (300 is 2C
    // 01) and then the characters.
    const std::string z300(300, 'z');
    const FormCase cases[] = {
        {"CStringList",
         [] {
             CStringList l;
             l.AddTail("ab");
             l.AddTail("");
             return CollArchiveStore([&](CArchive& ar) { l.Serialize(ar); });
         },
         W(2) + CollArchiveStr("ab") + CollArchiveStr(""), RoundTrip<CStringList>},
        {"CStringArray",
         [&] {
             CStringArray a;
             a.Add("x");
             a.Add(z300.c_str());
             return CollArchiveStore([&](CArchive& ar) { a.Serialize(ar); });
         },
         W(2) + CollArchiveStr("x") + CollArchiveBytes{0xFF} + W(300) + Chars(z300), RoundTrip<CStringArray>},
        {"CDWordArray",
         [] {
             CDWordArray a;
             a.Add(1);
             // Four different bytes, so that a wrong byte or word order would show.
             a.Add(0x12345678);
             return CollArchiveStore([&](CArchive& ar) { a.Serialize(ar); });
         },
         W(2) + CollArchiveD(1) + CollArchiveD(0x12345678), RoundTrip<CDWordArray>},
        {"empty CDWordArray",
         [] {
             CDWordArray a;
             return CollArchiveStore([&](CArchive& ar) { a.Serialize(ar); });
         },
         W(0), RoundTrip<CDWordArray>},
        {"CWordArray",
         [] {
             CWordArray a;
             a.Add(0xBEEF);
             return CollArchiveStore([&](CArchive& ar) { a.Serialize(ar); });
         },
         W(1) + W(0xBEEF), RoundTrip<CWordArray>},
        {"CByteArray",
         [] {
             CByteArray a;
             for (BYTE b : {1, 2, 3})
                 a.Add(b);
             return CollArchiveStore([&](CArchive& ar) { a.Serialize(ar); });
         },
         W(3) + CollArchiveBytes{1, 2, 3}, RoundTrip<CByteArray>},
        {"CList<int>",
         [] {
             CList<int> l;
             l.AddTail(1);
             // A negative int is stored as its 32 bits, here four bytes of FF.
             l.AddTail(-1);
             return CollArchiveStore([&](CArchive& ar) { l.Serialize(ar); });
         },
         W(2) + CollArchiveD(1) + CollArchiveD(0xFFFFFFFF), RoundTrip<CList<int>>},
        {"CArray<CTime>",
         [] {
             CArray<CTime> a;
             // The expected form gives a time four bytes, so 0x01020304 reads 04 03 02 01 and -1
             // is all FF.
             a.Add(CTime(0x01020304));
             a.Add(CTime(-1));
             return CollArchiveStore([&](CArchive& ar) { a.Serialize(ar); });
         },
         W(2) + CollArchiveD(0x01020304) + CollArchiveD(0xFFFFFFFF), RoundTrip<CArray<CTime>>},
        // Buckets of 17: "a" and "r" share 12 ("r" newer, so first), "b" is 13.
        {"CMapStringToString",
         [] {
             // The character codes lead to the buckets named above: 97 and 114 both leave 12 when
             // divided by 17, and 98 leaves 13. The walk is therefore r, a, b, although a was put
             // in first.
             CMapStringToString m;
             m["a"] = "1";
             m["r"] = "2";
             m["b"] = "3";
             return CollArchiveStore([&](CArchive& ar) { m.Serialize(ar); });
         },
         W(3) + CollArchiveStr("r") + CollArchiveStr("2") + CollArchiveStr("a") + CollArchiveStr("1") + CollArchiveStr("b") + CollArchiveStr("3"),
         RoundTrip<CMapStringToString>,
         // Loading inserts in stored order, so a bucket's entries come back reversed.
         W(3) + CollArchiveStr("a") + CollArchiveStr("1") + CollArchiveStr("r") + CollArchiveStr("2") + CollArchiveStr("b") + CollArchiveStr("3")},
        {"CMap<CString, LPCTSTR, int, int>",
         [] {
             // Keys are kept as CString but passed as LPCTSTR. In the stored form each key is
             // directly followed by its value.
             CMap<CString, LPCTSTR, int, int> m;
             m["a"] = 1;
             m["r"] = 2;
             return CollArchiveStore([&](CArchive& ar) { m.Serialize(ar); });
         },
         W(2) + CollArchiveStr("r") + CollArchiveD(2) + CollArchiveStr("a") + CollArchiveD(1), RoundTrip<CMap<CString, LPCTSTR, int, int>>,
         W(2) + CollArchiveStr("a") + CollArchiveD(1) + CollArchiveStr("r") + CollArchiveD(2)},
        {"CMap<WORD, WORD, DWORD, DWORD>",
         [] {
             CMap<WORD, WORD, DWORD, DWORD> m;
             // The key takes a word and the value a double word: 20 00, then DD CC BB AA.
             m[0x20] = 0xAABBCCDD;
             return CollArchiveStore([&](CArchive& ar) { m.Serialize(ar); });
         },
         W(1) + W(0x20) + CollArchiveD(0xAABBCCDD), RoundTrip<CMap<WORD, WORD, DWORD, DWORD>>},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        CollArchiveBytes stored = c.store();
        EXPECT_EQ(stored, c.expect);
        // The round trip starts from the bytes really stored, not from expect, so a wrong stored
        // form can fail both checks of a case.
        EXPECT_EQ(c.roundTrip(stored), c.reloaded.empty() ? c.expect : c.reloaded);
    }
}

// A count below 0xFFFF is a word; from 0xFFFF on it is 0xFFFF and a double word.
TEST(CollArchive, CountForms) {
    // The values on both sides of the limit. 0xFFFF itself already needs the long form because
    // that word is the marker: its head is FF FF, then FF FF 00 00.
    for (int n : {0xFFFE, 0xFFFF, 0x10000}) {
        CByteArray a;
        a.SetSize(n);
        // A mark in the last element shows after loading whether the data were shifted or cut
        // short.
        a[n - 1] = 0x5A;
        CollArchiveBytes stored = CollArchiveStore([&](CArchive& ar) { a.Serialize(ar); });
        CollArchiveBytes head = n < 0xFFFF ? W(static_cast<WORD>(n)) : W(0xFFFF) + CollArchiveD(n);
        // Fatal on failure because the next check takes head.size() bytes from stored and would
        // run past the end of a shorter result.
        ASSERT_EQ(stored.size(), head.size() + n);
        EXPECT_EQ(CollArchiveBytes(stored.begin(), stored.begin() + head.size()), head);
        CByteArray back;
        CollArchiveLoad(stored, [&](CArchive& ar) { back.Serialize(ar); });
        EXPECT_EQ(back.GetSize(), n);
        EXPECT_EQ(back[n - 1], 0x5A);
    }
}

// Objects: a new class record the first time, the class's index after that, back references
// to objects already written, and the null tag. The class is index 1, the first object 2.
TEST(CollArchive, ObjectCollections) {
    CollItem seven(7), eight(8);
    CObList list;
    list.AddTail(&seven);
    // The cast picks the overload for a single element; a bare nullptr would fit the one taking a
    // list just as well.
    list.AddTail(static_cast<CObject*>(nullptr));
    list.AddTail(&seven);
    list.AddTail(&eight);
    CollArchiveBytes stored = CollArchiveStore([&](CArchive& ar) { list.Serialize(ar); });
    // Traced: the class gets index 1 and seven index 2, with its value 7; null is the word 0;
    // seven again is just its index 2; eight has the known class, 0x8000 | 1 = 0x8001, and then
    // its value 8.
    CollArchiveBytes expect = W(4) + NewItemClass() + CollArchiveD(7) + W(0) + W(2) + W(0x8001) + CollArchiveD(8);
    EXPECT_EQ(stored, expect);

    CObList back;
    CollArchiveLoad(stored, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetCount(), 4);
    CObject* first = back.GetAt(back.FindIndex(0));
    EXPECT_EQ(back.GetAt(back.FindIndex(1)), nullptr);
    EXPECT_EQ(back.GetAt(back.FindIndex(2)), first);  // the same object again
    ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(CollItem)));
    EXPECT_EQ(static_cast<CollItem*>(first)->value, 7);
    EXPECT_EQ(static_cast<CollItem*>(back.GetTail())->value, 8);
    // The loaded objects are on the heap and the list does not delete them. Its four elements are
    // two objects and a null: the first stands at 0 and 2 and must be deleted only once.
    delete first;
    delete back.GetTail();

    CObArray array;
    array.Add(&seven);
    array.Add(&seven);
    // Each archive numbers its classes and objects afresh, so the full class record appears again
    // here, and the second element is index 2 once more.
    stored = CollArchiveStore([&](CArchive& ar) { array.Serialize(ar); });
    EXPECT_EQ(stored, W(2) + NewItemClass() + CollArchiveD(7) + W(2));
    CObArray arrayBack;
    CollArchiveLoad(stored, [&](CArchive& ar) { arrayBack.Serialize(ar); });
    ASSERT_EQ(arrayBack.GetSize(), 2);
    EXPECT_EQ(arrayBack[0], arrayBack[1]);
    // Both elements are the same object, so one delete frees everything loaded.
    delete arrayBack[0];
}

TEST(CollArchive, ObjectMapsInWalkingOrder) {
    CollItem nine(9), five(5);
    CMapStringToOb byName;  // "k" is bucket 5, "a" bucket 12
    // Put in first but stored second: the walk goes by bucket, and "k" (107 modulo 17 is 5) lies
    // before "a".
    byName["a"] = nullptr;
    byName["k"] = &nine;
    CollArchiveBytes stored = CollArchiveStore([&](CArchive& ar) { byName.Serialize(ar); });
    EXPECT_EQ(stored, W(2) + CollArchiveStr("k") + NewItemClass() + CollArchiveD(9) + CollArchiveStr("a") + W(0));
    CMapStringToOb nameBack;
    CollArchiveLoad(stored, [&](CArchive& ar) { nameBack.Serialize(ar); });
    CObject* pOb = nullptr;
    ASSERT_TRUE(nameBack.Lookup("k", pOb));
    EXPECT_EQ(static_cast<CollItem*>(pOb)->value, 9);
    // The map does not delete its values, and the other one is null, so this is the only object to
    // free.
    delete pOb;

    CMapWordToOb byWord;  // 0x10 is bucket 1, 1 bucket 0
    // Again the insertion order is the opposite of the walking order, so the test can tell the two
    // apart.
    byWord[0x10] = &five;
    byWord[1] = nullptr;
    stored = CollArchiveStore([&](CArchive& ar) { byWord.Serialize(ar); });
    EXPECT_EQ(stored, W(2) + W(1) + W(0) + W(0x10) + NewItemClass() + CollArchiveD(5));
    CMapWordToOb wordBack;
    CollArchiveLoad(stored, [&](CArchive& ar) { wordBack.Serialize(ar); });
    // pOb still holds the pointer deleted above. The fatal check makes sure that Lookup has
    // replaced it before it is used and deleted again.
    ASSERT_TRUE(wordBack.Lookup(0x10, pOb));
    EXPECT_EQ(static_cast<CollItem*>(pOb)->value, 5);
    delete pOb;
}

// A list of references with its own SerializeElements: the count, then archived objects.
TEST(CollArchive, ListWithOwnElementForm) {
    CollItem seven(7);
    CList<ItemRef> list;
    // The pointer turns into an ItemRef here. Adding the same item twice makes the second element
    // a back reference, the word 2.
    list.AddTail(&seven);
    list.AddTail(&seven);
    CollArchiveBytes stored = CollArchiveStore([&](CArchive& ar) { list.Serialize(ar); });
    EXPECT_EQ(stored, W(2) + NewItemClass() + CollArchiveD(7) + W(2));
    CList<ItemRef> back;
    CollArchiveLoad(stored, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetHead().p, back.GetTail().p);
    EXPECT_EQ(back.GetHead().p->value, 7);
    // Both handles point at one loaded item, so a single delete is right.
    delete back.GetHead().p;
}

// A collection written as an object carries its class record; the framework's collections
// have schema 0.
TEST(CollArchive, CollectionAsAnArchivedObject) {
    CStringList list;
    list.AddTail("s");
    CollArchiveBytes stored = CollArchiveStore([&](CArchive& ar) { ar << &list; });
    // The class record with schema 0 and the 11 characters of the name comes first, then what the
    // list's own Serialize writes: the count 1 and the string.
    EXPECT_EQ(stored, W(0xFFFF) + W(0) + W(11) + Chars("CStringList") + W(1) + CollArchiveStr("s"));
    CObject* pOb = nullptr;
    // ReadObject creates the list itself on the heap, so the test has to delete it.
    CollArchiveLoad(stored, [&](CArchive& ar) { pOb = ar.ReadObject(RUNTIME_CLASS(CStringList)); });
    ASSERT_NE(pOb, nullptr);
    ASSERT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CStringList)));
    EXPECT_EQ(static_cast<CStringList*>(pOb)->GetHead(), "s");
    delete pOb;
    EXPECT_FALSE(CPtrList().IsSerializable());
    EXPECT_FALSE(CUIntArray().IsSerializable());
    // Schema 0 still counts as serializable; it is not the mark of a class without a stored form.
    EXPECT_TRUE(CDWordArray().IsSerializable());
}

// Elements that are not plain bytes and have no stored form of their own cannot be stored.
TEST(CollArchive, ElementsWithoutAStoredFormAreRefused) {
    // A std::string manages memory of its own, so its raw bytes would mean nothing in an archive.
    CList<std::string> list;
    list.AddTail("x");
    int raised = 0;
    try {
        CollArchiveStore([&](CArchive& ar) { list.Serialize(ar); });
    } catch (CNotSupportedException* e) {
        raised = 1;
        e->Delete();
    }
    EXPECT_EQ(raised, 1);
}

// ---- archives that claim more than they hold ----------------------------------------------------

template <class COLL>
int CountOf(const COLL& coll) {
    // Decided at compile time, so the branch not taken need not compile for COLL.
    if constexpr (requires { coll.GetSize(); })
        return coll.GetSize();
    else
        return coll.GetCount();
}

// Loads into a collection (optionally holding elements already) and answers the archive cause
// raised (0: none) and what the collection holds afterwards.
template <class COLL>
std::pair<int, int> LoadShort(const CollArchiveBytes& bytes, const std::function<void(COLL&)>& prepare = {}) {
    // Declared outside the try block so that it survives the exception and its elements can still
    // be counted.
    COLL coll;
    if (prepare)
        prepare(coll);
    int cause = 0;
    try {
        CollArchiveLoad(bytes, [&](CArchive& ar) { coll.Serialize(ar); });
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    return {cause, CountOf(coll)};
}

TEST(CollArchiveTruncated, ClaimedCountsBeyondTheBytesRaiseEndOfFile) {
    // A long-form count of 0x7FFFFFFF with only eight bytes behind it.
    const CollArchiveBytes huge = W(0xFFFF) + CollArchiveD(0x7FFFFFFF) + CollArchiveD(1) + CollArchiveD(2);
    // Five bytes follow the count of 3, so the count alone looks possible. The last of them
    // announces five characters, and none are there.
    const CollArchiveBytes threeStringsTwoPresent = W(3) + CollArchiveStr("a") + CollArchiveStr("b") + CollArchiveBytes{5};
    struct Case {
        const char* name;
        std::function<std::pair<int, int>()> load;
        int held;  // elements held afterwards
    } cases[] = {
        {"CDWordArray", [&] { return LoadShort<CDWordArray>(huge); }, 0},
        {"CDWordArray holding 3",
         [&] {
             // The claim must be refused before the array is resized or emptied, so its three
             // earlier elements stay.
             return LoadShort<CDWordArray>(huge, [](CDWordArray& a) { a.SetSize(3); });
         },
         3},
        {"CWordArray", [&] { return LoadShort<CWordArray>(huge); }, 0},
        {"CByteArray", [&] { return LoadShort<CByteArray>(huge); }, 0},
        {"CObArray", [&] { return LoadShort<CObArray>(huge); }, 0},
        {"CStringArray", [&] { return LoadShort<CStringArray>(huge); }, 0},
        {"CArray<int>", [&] { return LoadShort<CArray<int>>(huge); }, 0},
        {"CObList", [&] { return LoadShort<CObList>(huge); }, 0},
        {"CStringList", [&] { return LoadShort<CStringList>(huge); }, 0},
        {"CList<int>", [&] { return LoadShort<CList<int>>(huge); }, 0},
        {"CMapStringToString", [&] { return LoadShort<CMapStringToString>(huge); }, 0},
        {"CMapStringToOb", [&] { return LoadShort<CMapStringToOb>(huge); }, 0},
        {"CMapWordToOb", [&] { return LoadShort<CMapWordToOb>(huge); }, 0},
        {"CMap<int, int, int, int>", [&] { return LoadShort<CMap<int, int, int, int>>(huge); }, 0},
        // The count fits the bytes, the third string does not: what was read stays.
        {"CStringList cut in an element",
         [&] { return LoadShort<CStringList>(threeStringsTwoPresent); }, 2},
        {"CStringArray cut in an element",
         [&] { return LoadShort<CStringArray>(threeStringsTwoPresent); }, 3},
        {"CList<int> cut in an element",
         [&] { return LoadShort<CList<int>>(W(2) + CollArchiveD(1) + CollArchiveBytes{0xFF}); }, 1},
        {"CArray<int> cut in an element",
         [&] { return LoadShort<CArray<int>>(W(3) + CollArchiveD(1) + CollArchiveD(2) + CollArchiveBytes{0xFF}); }, 3},
    };
    // In the cut cases a list holds just its complete elements, 2 strings or 1 int, whereas the
    // arrays answer the claimed 3: they already have their full size when reading an element
    // fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [cause, held] = c.load();
        EXPECT_EQ(cause, CArchiveException::endOfFile);
        EXPECT_EQ(held, c.held);
    }
}

// The claimed count is checked before anything is allocated for it.
TEST(CollArchiveTruncated, NothingIsAllocatedForAClaimedCount) {
    const CollArchiveBytes claim = W(0xFFFF) + CollArchiveD(0x40000000) + CollArchiveD(1);  // 4 GB of double words
    CDWordArray dwords;
    CArray<double> doubles;
    // Both figures are needed: uordblks covers blocks in use on the heap, hblkhd those that malloc
    // maps separately, as it does with very large ones.
    size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    int causes = 0;
    // The same bytes go to both arrays; for the doubles the claim amounts to 8 GB.
    for (int i = 0; i < 2; i++) {
        try {
            CollArchiveLoad(claim, [&](CArchive& ar) {
                if (i == 0)
                    dwords.Serialize(ar);
                else
                    doubles.Serialize(ar);
            });
        } catch (CArchiveException* e) {
            // A load that raises nothing adds nothing, so the sum checked at the end falls short.
            causes += e->m_cause;
            e->Delete();
        }
        size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        // The min keeps the unsigned difference at 0 when less memory is in use than before, where
        // it would otherwise wrap to a huge number. One megabyte leaves room for small allocations
        // on the way.
        EXPECT_LT(after - std::min(after, before), size_t(1) << 20);
    }
    EXPECT_EQ(causes, 2 * CArchiveException::endOfFile);
    EXPECT_EQ(dwords.GetSize(), 0);
    EXPECT_EQ(doubles.GetSize(), 0);
}

}  // namespace
