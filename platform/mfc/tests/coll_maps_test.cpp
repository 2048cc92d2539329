// Maps: lookup and editing, the hash functions, and the walking order (buckets in index order,
// each bucket newest entry first) with 17 buckets and with 997.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxcoll.h"
#include "afxtempl.h"

namespace {

// Fills small maps in a chosen order, walks them and compares the complete key list, so a change
// in a hash function, a bucket count or the place of a new entry shows up as a different order.
// Keys does the walk for the maps compared this way, and StringKeys turns its result into plain
// strings. The string tests and the template test insert the same kInsertOrder, which ties both
// kinds of map to one expected order. The other tests check hash values, failed lookups, entries
// made by operator[] and resizing. Each test builds its own maps and passes nothing on.
template <class MAP, class KEY, class VALUE>
std::vector<KEY> Keys(const MAP& map) {
    std::vector<KEY> keys;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        KEY key;
        VALUE value;
        // GetNextAssoc fills key and value and moves pos on; a null pos after the last entry ends
        // the loop.
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    return keys;
}

std::vector<std::string> StringKeys(const CMapStringToPtr& map) {
    std::vector<std::string> keys;
    for (const CString& key : Keys<CMapStringToPtr, CString, void*>(map))
        keys.push_back(static_cast<LPCTSTR>(key));
    return keys;
}

// Buckets of 17: "" 0, "ab" 3299 % 17 = 1, "q" 113 % 17 = 11, "a" 97 and "r" 114 both 12,
// "b" 98 % 17 = 13.
const char* const kInsertOrder[] = {"a", "b", "r", "ab", "q", ""};

TEST(CollMap, StringKeysWalkByBucketNewestFirst) {
    CMapStringToPtr map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    for (const char* key : kInsertOrder)
        map.SetAt(key, const_cast<char*>(key));
    // Bucket 12 receives "a" and later "r", so "r" comes out first; the other keys sit alone in
    // their buckets.
    EXPECT_EQ(StringKeys(map), (std::vector<std::string>{"", "ab", "q", "r", "a", "b"}));

    // Taken out and put back, a key goes to the front of its bucket.
    EXPECT_TRUE(map.RemoveKey("a"));
    // The key is missing here, so operator[] makes a new entry instead of editing an old one.
    map["a"] = nullptr;
    EXPECT_EQ(StringKeys(map), (std::vector<std::string>{"", "ab", "q", "a", "r", "b"}));

    // Changing a value keeps the entry where it is.
    map.SetAt("r", nullptr);
    EXPECT_EQ(StringKeys(map), (std::vector<std::string>{"", "ab", "q", "a", "r", "b"}));
}

TEST(CollMap, StringKeysWith997Buckets) {
    CMapStringToPtr map;
    // The size is set while the map is still empty. With 997 buckets "a" (97) and "r" (114) no
    // longer share one.
    map.InitHashTable(997);
    for (const char* key : kInsertOrder)
        map.SetAt(key, nullptr);
    // "ab" is 3299 % 997 = 308; the one-letter keys are their codes.
    EXPECT_EQ(StringKeys(map), (std::vector<std::string>{"", "a", "b", "q", "r", "ab"}));
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    // RemoveAll drops the entries but keeps the chosen table size.
    EXPECT_EQ(map.GetHashTableSize(), 997u);
}

// Word keys hash to key >> 4: 1 and 5 are bucket 0, 20 is 1, 40 is 2, and 15955 >> 4 = 997 is 0
// of 997 buckets but 11 of 17.
TEST(CollMap, WordKeysWalkByBucket) {
    const WORD kKeys[] = {5, 20, 15955, 40, 1};
    CMapWordToPtr map997;
    map997.InitHashTable(997);
    CMapWordToPtr map17;
    for (WORD key : kKeys) {
        map997[key] = reinterpret_cast<void*>(static_cast<UINT_PTR>(key));
        map17[key] = nullptr;
    }
    // Bucket 0 was filled with 5, 15955 and 1, so it reads backwards as 1, 15955, 5. The extra
    // parentheses keep the commas between the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((Keys<CMapWordToPtr, WORD, void*>(map997)), (std::vector<WORD>{1, 15955, 5, 20, 40}));
    EXPECT_EQ((Keys<CMapWordToPtr, WORD, void*>(map17)), (std::vector<WORD>{1, 5, 20, 40, 15955}));
    void* value = nullptr;
    EXPECT_TRUE(map997.Lookup(15955, value));
    EXPECT_EQ(value, reinterpret_cast<void*>(15955));
}

TEST(CollMap, PointerKeysWalkByBucket) {
    // The addresses are only numbers to hash by address >> 4 and are not read through: 0x110 >> 4
    // = 17, and 17 % 17 = 0.
    void* const p100 = reinterpret_cast<void*>(0x100);  // bucket 16
    void* const p110 = reinterpret_cast<void*>(0x110);  // 17: bucket 0
    void* const p20 = reinterpret_cast<void*>(0x20);    // bucket 2
    CMapPtrToWord map;
    map[p100] = 1;
    map[p110] = 2;
    map[p20] = 3;
    EXPECT_EQ((Keys<CMapPtrToWord, void*, WORD>(map)), (std::vector<void*>{p110, p20, p100}));
    WORD w = 0;
    EXPECT_TRUE(map.Lookup(p20, w));
    EXPECT_EQ(w, 3);
    EXPECT_FALSE(map.RemoveKey(reinterpret_cast<void*>(0x30)));
    EXPECT_TRUE(map.RemoveKey(p110));
    EXPECT_FALSE(map.Lookup(p110, w));
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(CollMap, HashFunctions) {
    CMapStringToPtr strings;
    // 97 * 33 + 98 = 3299.
    EXPECT_EQ(strings.HashKey("ab"), 3299u);
    EXPECT_EQ(strings.HashKey("\xE9"), 0xFFFFFFE9u);  // characters are signed bytes
    EXPECT_EQ(strings.HashKey(""), 0u);
    CMapWordToPtr words;
    EXPECT_EQ(words.HashKey(0x1234), 0x123u);
    CMapPtrToPtr pointers;
    EXPECT_EQ(pointers.HashKey(reinterpret_cast<void*>(0x1230)), 0x123u);
    EXPECT_EQ(HashKey<LPCTSTR>("ab"), 3299u);
    EXPECT_EQ(HashKey<const CString&>(CString("ab")), 3299u);
    EXPECT_EQ(HashKey<int>(0x50), 5u);
    // The shift is unsigned: 0xFFFFFFFF >> 4 = 0x0FFFFFFF, where a signed shift would leave -1.
    EXPECT_EQ(HashKey<int>(-1), 0x0FFFFFFFu);
}

TEST(CollMap, LookupAndDefaults) {
    CMapStringToString map;
    CString value = "unchanged";
    EXPECT_FALSE(map.Lookup("missing", value));
    // A failed lookup leaves the caller's value alone.
    EXPECT_EQ(value, "unchanged");
    // Even reading through operator[] adds the missing key with an empty value, hence the count of
    // 1.
    EXPECT_TRUE(map["new"].IsEmpty());
    EXPECT_EQ(map.GetCount(), 1);
    map.SetAt("new", "v");
    map.SetAt("New", "w");  // keys are exact
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.Lookup("new", value));
    EXPECT_EQ(value, "v");

    CMapStringToOb objects;
    EXPECT_EQ(objects["x"], nullptr);
    CMapPtrToPtr pointers;
    // Null is a key like others and gets an entry of its own.
    EXPECT_EQ(pointers[nullptr], nullptr);
    EXPECT_EQ(pointers.GetCount(), 1);
}

// The template map hashes and walks as the string map does.
TEST(CollMap, TemplateMapMatchesTheStringMap) {
    // The two maps differ in the argument type of their keys, so they hash through different
    // HashKey versions, which must agree.
    CMap<CString, LPCTSTR, int, int> byPointer;
    CMap<CString, const CString&, int, int> byString;
    for (int i = 0; i < 6; i++) {
        byPointer[kInsertOrder[i]] = i;
        byString.SetAt(CString(kInsertOrder[i]), i);
    }
    std::vector<CString> expect = {"", "ab", "q", "r", "a", "b"};
    EXPECT_EQ((Keys<decltype(byPointer), CString, int>(byPointer)), expect);
    EXPECT_EQ((Keys<decltype(byString), CString, int>(byString)), expect);
    int value = -1;
    EXPECT_TRUE(byString.Lookup(CString("q"), value));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(byPointer.RemoveKey("q"));
    EXPECT_FALSE(byPointer.Lookup("q", value));
}

// Moving the entries of a filled map into a new table keeps them all.
TEST(CollMap, ResizingAFilledMapKeepsItsEntries) {
    CMap<int, int, int, int> map;
    for (int i = 0; i < 200; i++)
        map[i * 16] = i;
    // The keys i * 16 hash to i, so entries must change buckets: i = 20 is in bucket 3 of 17 but
    // bucket 20 of 31.
    map.InitHashTable(31);
    EXPECT_EQ(map.GetHashTableSize(), 31u);
    EXPECT_EQ(map.GetCount(), 200);
    for (int i = 0; i < 200; i++) {
        // Reset on each pass, so a failed lookup can't pass on the previous value.
        int value = -1;
        EXPECT_TRUE(map.Lookup(i * 16, value));
        EXPECT_EQ(value, i);
    }
    EXPECT_EQ((Keys<decltype(map), int, int>(map)).size(), 200u);
}

TEST(CollMap, TypedPointerMaps) {
    struct Item {
        int n;
    };
    Item a{1}, b{2};
    CTypedPtrMap<CMapStringToPtr, CString, Item*> map;
    map.SetAt("a", &a);
    map["b"] = &b;
    Item* found = nullptr;
    EXPECT_TRUE(map.Lookup("b", found));
    EXPECT_EQ(found->n, 2);
    POSITION pos = map.GetStartPosition();
    CString key;
    Item* item = nullptr;
    // "a" is in bucket 12 and "b" in 13, so the first step gives "a".
    map.GetNextAssoc(pos, key, item);
    EXPECT_EQ(key, "a");
    EXPECT_EQ(item, &a);
    EXPECT_TRUE(map.RemoveKey("a"));
    EXPECT_EQ(map.GetCount(), 1);
}

}  // namespace
