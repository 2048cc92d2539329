// The archive's stored bytes: numbers, strings in every length form, counts, class and object
// records with back references and big indices, schemas; the same bytes over every medium and
// buffer size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "ArchiveKit.h"
#include "plat/CodePage.h"

namespace {

// Tests leave the objects they create with new, and those that loading creates, without deleting
// them one by one. DeleteLive is called after each test for them, and some tests also call it
// between rounds so that large loads do not pile up.
class ArchiveFormat : public ::testing::Test {
protected:
    void TearDown() override { CArchBase::DeleteLive(); }
};

// Gives the last n bytes; n must not exceed the size, since the iterator would then lie before the
// beginning.
Bytes Tail(const Bytes& bytes, size_t n) { return Bytes(bytes.end() - static_cast<long>(n), bytes.end()); }

TEST_F(ArchiveFormat, NumbersAreLittleEndianAsTheyAre) {
    // The casts choose the operator and with it the stored width: short -3 takes two bytes, while
    // the plain 7 is an int and takes four.
    Bytes bytes = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<LONG>(-2)
           << static_cast<DWORD>(0x89ABCDEF) << 1.5f << 2.25 << static_cast<short>(-3) << 'A'
           << static_cast<WCHAR>(0x20AC) << 7;
    });
    // Low bytes come first and nothing is padded. The long -2 is FE FF FF FF, 1.5f is 0x3FC00000
    // and so ends in C0 3F, and 2.25 is 0x4002000000000000 and ends in 02 40.
    Bytes expected = ByteBuilder()({0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89})
                         ({0x00, 0x00, 0xC0, 0x3F})
                         ({0, 0, 0, 0, 0, 0, 0x02, 0x40})
                         ({0xFD, 0xFF, 'A', 0xAC, 0x20, 7, 0, 0, 0})
                         .bytes;
    EXPECT_EQ(bytes, expected);

    LoadWith(Medium::Stream, 512, bytes, [](CArchive& ar) {
        BYTE b;
        WORD w;
        LONG l;
        DWORD d;
        float f;
        double g;
        short s;
        char c;
        WCHAR wc;
        int i;
        // The bytes carry no type marks, so values must be read in the order and with the types
        // they were stored with; one wrong width would shift everything after it.
        ar >> b >> w >> l >> d >> f >> g >> s >> c >> wc >> i;
        EXPECT_EQ(b, 0x12);
        EXPECT_EQ(w, 0x3456);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(d, 0x89ABCDEFu);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(g, 2.25);
        EXPECT_EQ(s, -3);
        EXPECT_EQ(c, 'A');
        EXPECT_EQ(wc, 0x20AC);
        EXPECT_EQ(i, 7);
    });
}

TEST_F(ArchiveFormat, StringLengthForms) {
    // Up to 254 the length is one byte. 0xFF announces a 16-bit length, and 0xFFFF in that place
    // announces a 32-bit one. The word 0xFFFE cannot be a length because it marks strings of
    // 16-bit characters, so 0xFFFD is the last length in the middle form.
    struct Case {
        int length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},  // 0xFFFE takes the 32-bit form
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CString text('x', c.length);
        // Changing every seventh character makes a lost, repeated or shifted block visible, which
        // a run of equal characters would hide.
        for (int i = 0; i < c.length; i += 7)
            text.SetAt(i, static_cast<char>('a' + i % 26));
        for (Medium m : kMedia) {
            SCOPED_TRACE(MediumName(m));
            Bytes bytes = StoreWith(m, 512, [&](CArchive& ar) { ar << text; });
            // The size is asserted first because the slice and the memcmp below rely on having the
            // prefix and all characters.
            ASSERT_EQ(bytes.size(), c.prefix.size() + static_cast<size_t>(c.length));
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);
            EXPECT_EQ(std::memcmp(bytes.data() + c.prefix.size(), static_cast<LPCTSTR>(text),
                                  static_cast<size_t>(c.length)),
                      0);
            LoadWith(m, 512, bytes, [&](CArchive& ar) {
                CString back;
                ar >> back;
                EXPECT_TRUE(back == text);
                // Loading must consume the text exactly, with no byte left over.
                EXPECT_TRUE(ar.IsBufferEmpty());
            });
        }
    }
}

TEST_F(ArchiveFormat, LoadedStringsReuseAnUnsharedBufferAndLeaveSharersAlone) {
    const CString longer('x', 300);  // beyond a 128-byte buffer: read past the buffer
    for (Medium m : kMedia) {
        SCOPED_TRACE(MediumName(m));
        Bytes bytes = StoreWith(m, 128, [&](CArchive& ar) {
            ar << CString("short") << longer << CString("third") << CString('y', 500);
        });
        LoadWith(m, 128, bytes, [&](CArchive& ar) {
            CString s;
            // This reserves room for 400 characters and then sets the length to zero while keeping
            // the buffer. The next two texts, of 5 and 300 characters, both fit, so the address
            // noted here must not change.
            s.GetBuffer(400);
            s.ReleaseBuffer(0);
            const LPCTSTR room = s;
            ar >> s;
            EXPECT_STREQ(s, "short");
            ar >> s;
            EXPECT_TRUE(s == longer);
            EXPECT_EQ(static_cast<LPCTSTR>(s), room);  // no new buffer while the text fits
            // From here two strings share one buffer. Loading in place would overwrite the
            // sharer's text, so the next load has to give s a buffer of its own.
            const CString sharer = s;
            ar >> s;
            EXPECT_STREQ(s, "third");
            EXPECT_TRUE(sharer == longer);  // the shared text is left as it was
            // 500 characters exceed both the short text's needs and the archive's 128-byte buffer,
            // so the string has to grow and the text arrives in several parts.
            ar >> s;
            EXPECT_TRUE(s == CString('y', 500));
            EXPECT_TRUE(ar.IsBufferEmpty());
        });
    }
}

TEST_F(ArchiveFormat, ArraysInOneMoveAreTheBytesOfTheirElements) {
    const WORD words[] = {1, 0xFFFF, 0x1234};
    const DWORD dwords[] = {0xDEADBEEF, 0, 7};
    const double reals[] = {1.5, -0.25};
    for (Medium m : kMedia) {
        SCOPED_TRACE(MediumName(m));
        // The element-by-element bytes are the reference: 3 words, 3 dwords and 2 doubles make 6 +
        // 12 + 16 = 34 bytes, with no count in front. WriteArray must give the same, so the reader
        // has to know the number of elements.
        Bytes one = StoreWith(m, 128, [&](CArchive& ar) {
            for (WORD w : words)
                ar << w;
            for (DWORD d : dwords)
                ar << d;
            for (double r : reals)
                ar << r;
        });
        Bytes bulk = StoreWith(m, 128, [&](CArchive& ar) {
            ar.WriteArray(words, 3);
            ar.WriteArray(dwords, 3);
            ar.WriteArray(reals, 2);
        });
        EXPECT_EQ(bulk, one);
        LoadWith(m, 128, bulk, [&](CArchive& ar) {
            WORD w[3];
            DWORD d[3];
            double r[2];
            ar.ReadArray(w, 3);
            ar.ReadArray(d, 3);
            ar.ReadArray(r, 2);
            EXPECT_EQ(std::memcmp(w, words, sizeof w), 0);
            EXPECT_EQ(std::memcmp(d, dwords, sizeof d), 0);
            EXPECT_EQ(std::memcmp(r, reals, sizeof r), 0);
        });
    }
    // More than the archive holds is end of file before anything is read.
    Bytes three = ByteBuilder().Word(1).Word(2).Word(3).bytes;
    for (Medium m : {Medium::Memory, Medium::Stream}) {
        SCOPED_TRACE(MediumName(m));
        // Four words need 8 bytes and only 6 are there. The array is filled with 9 so that a
        // partial read would show: the first stored word is 1. The exception is thrown on so that
        // LoadCause can report its cause.
        EXPECT_EQ(LoadCause(m, 128, three,
                            [](CArchive& ar) {
                                WORD w[4] = {9, 9, 9, 9};
                                try {
                                    ar.ReadArray(w, 4);
                                } catch (CArchiveException*) {
                                    EXPECT_EQ(w[0], 9);
                                    throw;
                                }
                            }),
                  CArchiveException::endOfFile);
    }
}

TEST_F(ArchiveFormat, SixteenBitStringsAreReadAndConverted) {
    // The result depends on the code page: under 1252 the character 0x00E9 becomes the byte E9 and
    // 0x20AC becomes 80.
    plat::SetAnsiCodePage(1252);
    // 0xFF 0xFFFE marks 16-bit characters; the length follows in the usual forms.
    Bytes shortForm = ByteBuilder()({0xFF, 0xFE, 0xFF, 0x03, 'A', 0x00, 0xE9, 0x00, 0xAC, 0x20}).bytes;
    ByteBuilder longForm;
    // After the marker FF FE FF comes the length in its middle form: FF, then 2C 01, which is
    // 0x012C = 300. The length counts characters, so 600 bytes follow, more than the 128-byte
    // buffer holds.
    longForm({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01});
    for (int i = 0; i < 300; ++i)
        longForm({'b', 0});
    for (Medium m : kMedia) {
        SCOPED_TRACE(MediumName(m));
        LoadWith(m, 128, shortForm, [](CArchive& ar) {
            CString s;
            ar >> s;
            EXPECT_STREQ(s, "A\xE9\x80");
        });
        LoadWith(m, 128, longForm.bytes, [](CArchive& ar) {
            CString s;
            ar >> s;
            EXPECT_EQ(s.GetLength(), 300);
            // The span covers the full length only if every character was converted to b.
            EXPECT_EQ(s.SpanIncluding("b").GetLength(), 300);
        });
    }
}

TEST_F(ArchiveFormat, AStoredNulCharacterStaysACharacter) {
    // The framework keeps it; callers that want it empty check for it themselves.
    Bytes bytes = ByteBuilder()({0x01, 0x00}).bytes;
    LoadWith(Medium::Memory, 512, bytes, [](CArchive& ar) {
        CString s;
        ar >> s;
        // The length is checked instead of comparing C strings, since such a comparison would take
        // this text for an empty one.
        EXPECT_EQ(s.GetLength(), 1);
        EXPECT_EQ(s[0], '\0');
    });
}

TEST_F(ArchiveFormat, CountForms) {
    // Counts below 0xFFFF are one word; from 0xFFFF on, that word is a marker and a dword follows.
    // Thus 0x12345 is FF FF and then 45 23 01 00. Unlike a string length, 0xFFFE still fits the
    // short form.
    struct Case {
        DWORD count;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.bytes);
        LoadWith(Medium::Trickle, 128, bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

// Classes and objects share one numbering that starts at 1, and 0 is kept for null. Here the class
// is 1, p1 is 2 and p2 is 3. A class tag is its index with 0x8000 set, which tells it apart from
// an object index.
TEST_F(ArchiveFormat, NewClassObjectBackReferencesAndNull) {
    CArchPoint p1(1, 2), p2(3, 4);
    Bytes bytes = Store([&](CArchive& ar) {
        ar << &p1 << &p1 << &p2;
        ar.WriteObject(NULL);
    });
    Bytes expected = ByteBuilder()
                         .NewClass("CArchPoint", 1)
                         .Dword(1)
                         .Dword(2)
                         .Word(2)        // p1 again: object index 2 (the class is 1)
                         .Word(0x8001)   // known class 1, then p2's body
                         .Dword(3)
                         .Dword(4)
                         .Word(0)        // null
                         .bytes;
    EXPECT_EQ(bytes, expected);

    for (Medium m : kMedia) {
        LoadWith(m, 128, bytes, [](CArchive& ar) {
            CArchPoint *a, *b, *c;
            CArchPoint sentinel;
            // The pointer starts out non-null so that the check below shows the load really wrote
            // null into it.
            CObject* d = &sentinel;
            ar >> a >> b >> c >> d;
            ASSERT_NE(a, nullptr);
            // A back reference must give the same object again, not a second one with equal
            // contents.
            EXPECT_EQ(a, b);
            ASSERT_NE(c, nullptr);
            EXPECT_NE(a, c);
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(a->x, 1);
            EXPECT_EQ(a->y, 2);
            EXPECT_EQ(c->x, 3);
            EXPECT_EQ(c->y, 4);
        });
        CArchBase::DeleteLive();
    }
}

// A type without a class of its own is stored under the class it inherits; an object's class record
// follows whatever class record was written last, by an object or on its own.
TEST_F(ArchiveFormat, EachObjectNamesItsOwnClassWhateverWasStoredBefore) {
    class CPointAlike : public CArchPoint {
    public:
        using CArchPoint::CArchPoint;
    };
    CArchTiny tiny, tiny2;
    CArchPoint p1(1, 2), p2(3, 4), p3(5, 6);
    CPointAlike alike(7, 8);
    CArchOther other;
    Bytes bytes = Store([&](CArchive& ar) {
        ar << &tiny << &tiny2 << &p1 << &p2 << &alike << &p3;
        // A class record written on its own takes no index if the class is known: p3 is still 8
        // afterwards, and the next new class gets 9. It must also not make the archive believe
        // that the next object is of this class.
        ar.WriteClass(RUNTIME_CLASS(CArchTiny));  // known: the last class record is now Tiny's
        ar << &p3 << &p2 << &other << &p1;
        ar.WriteClass(RUNTIME_CLASS(CArchPoint));
        ar << &alike;
    });
    ByteBuilder expected;
    expected.NewClass("CArchTiny", 1)                 // class 1, tiny 2
        .Word(0x8001)                                 // tiny2 3
        .NewClass("CArchPoint", 1).Dword(1).Dword(2)  // class 4, p1 5
        .Word(0x8004).Dword(3).Dword(4)               // p2 6
        .Word(0x8004).Dword(7).Dword(8)               // alike 7, under its inherited class
        .Word(0x8004).Dword(5).Dword(6)               // p3 8
        .Word(0x8001)                                 // the class record alone
        .Word(8).Word(6)                              // p3 and p2 again
        .NewClass("CArchOther", 1)                    // class 9, other 10
        .Word(5)                                      // p1 again
        .Word(0x8004)                                 // the class record alone
        .Word(7);                                     // alike again
    EXPECT_EQ(bytes, expected.bytes);

    // A new object after a class record written on its own gets its own class's record.
    CArchPoint p4(9, 10);
    bytes = Store([&](CArchive& ar) {
        ar << &tiny << &tiny2 << &p1 << &p2;
        ar.WriteClass(RUNTIME_CLASS(CArchTiny));
        ar << &p4 << &alike;
    });
    // The 22 bytes are the lone class tag, 2, and two points of 2 + 4 + 4 each. Both points must
    // carry 0x8004, their own class's index, although the tag written just before was 0x8001.
    EXPECT_EQ(Tail(bytes, 22), ByteBuilder()
                                   .Word(0x8001)
                                   .Word(0x8004).Dword(9).Dword(10)
                                   .Word(0x8004).Dword(7).Dword(8)
                                   .bytes);
}

TEST_F(ArchiveFormat, SchemaWordsZeroOneTwoAndVersionable) {
    CArchSchema0 s0;
    CArchSchema2 s2;
    CArchVersioned v;
    Bytes bytes = Store([&](CArchive& ar) { ar << &s0 << &s2 << &v; });
    Bytes expected = ByteBuilder()
                         .NewClass("CArchSchema0", 0)
                         .NewClass("CArchSchema2", 2)
                         .NewClass("CArchVersioned", 1)  // 0x80000001 stores the word 1
                         .bytes;
    EXPECT_EQ(bytes, expected);
    LoadWith(Medium::Memory, 512, bytes, [](CArchive& ar) {
        CArchSchema0* a;
        CArchSchema2* b;
        CArchVersioned* c;
        ar >> a >> b >> c;
        EXPECT_EQ(c->firstSchema, 1u);
        // The first question for the schema returns the stored 1 and uses it up; asking again for
        // the same object gives (UINT)-1. An object that needs the value more than once has to
        // keep it.
        EXPECT_EQ(c->secondSchema, (UINT)-1);  // answered once
    });
}

TEST_F(ArchiveFormat, VersionableClassReadsAnyStoredSchema) {
    for (WORD stored : {0, 2, 7}) {
        // The bytes are built by hand because the class itself stores only schema 1. The second
        // object has just a class tag and no schema of its own, so its value must come from what
        // was remembered for the class.
        Bytes bytes = ByteBuilder().NewClass("CArchVersioned", stored).Word(0x8001).bytes;
        LoadWith(Medium::Stream, 512, bytes, [&](CArchive& ar) {
            CArchVersioned *a, *b;
            ar >> a >> b;
            EXPECT_EQ(a->firstSchema, stored);
            EXPECT_EQ(b->firstSchema, stored);  // a known class keeps its stored schema
        });
    }
}

TEST_F(ArchiveFormat, ObjectSchemaWhileStoring) {
    CArchVersioned v1, v2;
    Store([&](CArchive& ar) {
        EXPECT_EQ(ar.GetObjectSchema(), (UINT)-1);
        ar << &v1;
        // The schema set here is meant for the next object only. v1 was stored before it and sees
        // (UINT)-1; v2 gets the value once, in full and not cut to a word; afterwards the archive
        // answers (UINT)-1 again.
        ar.SetObjectSchema(0x103054);
        ar << &v2;
        EXPECT_EQ(ar.GetObjectSchema(), (UINT)-1);
    });
    EXPECT_EQ(v1.firstSchema, (UINT)-1);
    EXPECT_EQ(v2.firstSchema, 0x103054u);
    EXPECT_EQ(v2.secondSchema, (UINT)-1);
}

TEST_F(ArchiveFormat, BigIndicesForObjectsAndClasses) {
    // The class takes index 1, so the object at position i has index i + 2 and the last, at
    // 0x8000, has 0x8002. That is enough to cross 0x7FFF, which as a word is not an index but the
    // sign that a dword follows.
    const int n = 0x8001;
    std::vector<CArchTiny> tiny(n);
    CArchTiny2 a, b;
    Bytes bytes = Store([&](CArchive& ar) {
        for (CArchTiny& t : tiny)
            ar << &t;              // indices 2 .. 0x8002
        ar << &tiny[0x7FFC];       // 0x7FFE: still a word
        ar << &tiny[0x7FFD];       // 0x7FFF: the big form
        ar << &tiny[0x8000];       // 0x8002
        // The class of a and b gets an index too big for a word tag. For b it is therefore written
        // as 0x7FFF and a dword with the top bit set: 0x80000000 + 0x8003 = 0x80008003.
        ar << &a << &b;            // class 0x8003 (new), a 0x8004, then b of a big class index
        ar << &b;                  // 0x8005
    });
    // The first record is the new-class tag, the schema and the name length, a word each, and the
    // 9 letters of the name. These objects store no body, so each of the other n - 1 takes just
    // its 2-byte class tag.
    size_t head = 2 + 2 + 2 + 9;
    ByteBuilder tail;
    tail.Word(0x7FFE)
        .Word(0x7FFF).Dword(0x7FFF)
        .Word(0x7FFF).Dword(0x8002)
        .NewClass("CArchTiny2", 1)
        .Word(0x7FFF).Dword(0x80008003)
        .Word(0x7FFF).Dword(0x8005);
    ASSERT_EQ(bytes.size(), head + (n - 1) * 2 + tail.bytes.size());
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<long>(head), bytes.begin() + static_cast<long>(head) + 4),
              (Bytes{0x01, 0x80, 0x01, 0x80}));
    EXPECT_EQ(Tail(bytes, tail.bytes.size()), tail.bytes);

    LoadWith(Medium::Memory, 4096, bytes, [&](CArchive& ar) {
        std::vector<CArchTiny*> back(n);
        for (auto& p : back)
            ar >> p;
        CArchTiny *r1, *r2, *r3;
        CArchTiny2 *la, *lb, *lb2;
        ar >> r1 >> r2 >> r3 >> la >> lb >> lb2;
        // References on both sides of the limit, 0x7FFE as a word and 0x7FFF and 0x8002 as dwords,
        // must lead back to the very objects loaded earlier.
        EXPECT_EQ(r1, back[0x7FFC]);
        EXPECT_EQ(r2, back[0x7FFD]);
        EXPECT_EQ(r3, back[0x8000]);
        EXPECT_NE(la, lb);
        EXPECT_EQ(lb, lb2);
    });
}

TEST_F(ArchiveFormat, ClassRecordAloneAndSerializeClass) {
    Bytes bytes = Store([](CArchive& ar) {
        // Written this way, the class gets no index either: the next class still becomes number 1,
        // as the tag 0x8001 at the end shows.
        RUNTIME_CLASS(CArchPoint)->Store(ar);  // a bare record: no new-class tag
        ar.SerializeClass(RUNTIME_CLASS(CArchSchema2));
        ar.SerializeClass(RUNTIME_CLASS(CArchSchema2));
    });
    Bytes expected = ByteBuilder()
                         .Word(1).Word(10).Text("CArchPoint")
                         .NewClass("CArchSchema2", 2)
                         .Word(0x8001)
                         .bytes;
    EXPECT_EQ(bytes, expected);
    LoadWith(Medium::Memory, 512, bytes, [](CArchive& ar) {
        UINT schema = 0;
        EXPECT_EQ(CRuntimeClass::Load(ar, &schema), RUNTIME_CLASS(CArchPoint));
        EXPECT_EQ(schema, 1u);
        // While loading, the argument is the class expected, not the one stored: the record holds
        // CArchSchema2 and is accepted where CArchBase is asked for. The schema, 2, is then
        // available from the archive.
        ar.SerializeClass(RUNTIME_CLASS(CArchBase));
        EXPECT_EQ(ar.GetObjectSchema(), 2u);
        EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CArchSchema2)), RUNTIME_CLASS(CArchSchema2));
    });
}

TEST_F(ArchiveFormat, MappedObjectsShareTheNumbering) {
    CArchPoint outside(5, 6), inside(7, 8);
    Bytes bytes = Store([&](CArchive& ar) {
        // Mapping takes an index but writes nothing. The class therefore becomes 2 and the inside
        // object 3, and storing the outside object is only a reference to 1.
        ar.MapObject(&outside);  // index 1
        EXPECT_TRUE(ar.IsObjectStored(&outside));
        EXPECT_FALSE(ar.IsObjectStored(&inside));
        ar << &inside << &outside;
        EXPECT_TRUE(ar.IsObjectStored(&inside));
    });
    Bytes expected = ByteBuilder().NewClass("CArchPoint", 1).Dword(7).Dword(8).Word(1).bytes;
    EXPECT_EQ(bytes, expected);
    LoadWith(Medium::Memory, 512, bytes, [&](CArchive& ar) {
        CArchPoint copy;
        // The reader must map its own object at the same point as the writer. Otherwise all later
        // indices would be shifted, and the stored reference 1 would not lead to this copy.
        ar.MapObject(&copy);
        CArchPoint *p, *q;
        ar >> p >> q;
        EXPECT_EQ(q, &copy);
        EXPECT_FALSE(ar.IsObjectStored(p));  // never while loading
    });
}

TEST_F(ArchiveFormat, ManyObjectsOnTheHeapKeepTheirIndices) {
    // Objects far apart and in no order, each referring back to an earlier one.
    const int n = 20000;
    std::vector<CArchNode*> nodes(n);
    // 7919 and 20000 have no common factor, so the product modulo n reaches each slot exactly
    // once: no slot stays empty and none is overwritten. Allocation order and storing order differ
    // widely.
    for (int i = 0; i < n; ++i)
        nodes[(i * 7919) % n] = new CArchNode;
    for (int i = 1; i < n; ++i)
        nodes[i]->child = nodes[(i * 31) % i];
    CArchNode remapped;
    auto body = [&](CArchive& ar) {
        for (CArchNode* node : nodes)
            ar << node;
        for (CArchNode* node : nodes)
            EXPECT_TRUE(ar.IsObjectStored(node));
        // The class is 1 and the nodes are 2 to n + 1. Mapping an object that already has an index
        // gives it a new one, and later references use the latest, so the archive ends with n + 3
        // = 20003 in a single word.
        ar << &remapped;       // index n + 2
        ar.MapObject(&remapped);  // numbered again: n + 3
        ar << &remapped;
    };
    Bytes bytes = Store(body);
    EXPECT_EQ(Tail(bytes, 2), ByteBuilder().Word(static_cast<WORD>(n + 3)).bytes);
    // Later archives on this thread, one inside another, reuse what the first left and number
    // afresh all the same.
    const Bytes single = Store([&](CArchive& ar) { ar << nodes[0]; });
    // The inner archive runs while the outer one still holds its numbering. It must number from 1
    // like any other, and the outer bytes must come out as if it had never run.
    EXPECT_EQ(Store([&](CArchive& ar) {
                  body(ar);
                  EXPECT_EQ(Store([&](CArchive& inner) { inner << nodes[0]; }), single);
              }),
              bytes);
    EXPECT_EQ(Store(body), bytes);
    // Only the nodes are read back; the records of the remapped object stay unread at the end.
    LoadWith(Medium::Stream, 4096, bytes, [&](CArchive& ar) {
        std::vector<CArchNode*> back(n);
        for (auto& p : back)
            ar >> p;
        for (int i = 1; i < n; ++i)
            ASSERT_EQ(back[i]->child, back[(i * 31) % i]) << i;
    });
}

// A movie's worth of linked objects, past the word-sized indices, in the order a document stores
// them: each refers back to an earlier one, now and then forward to one stored inside it, some
// carry a name. The bytes are pinned twice: against the record forms written out here one by one,
// and by their checksum, so that a faster store or load cannot change what saved files hold.
TEST_F(ArchiveFormat, ALargeArchiveOfLinkedObjectsIsPinnedByteForByte) {
    const int n = 40000;
    std::vector<CArchNode> nodes(n);
    for (int i = 0; i < n; ++i) {
        // Nodes 1, 1001, 2001 and so on point forward, so the next node is stored inside them and
        // is only a reference when its own turn comes. Nodes 1 and 2 even point at each other,
        // since 2 / 2 = 1. The others point back to i / 2, and the first has no child.
        nodes[i].child = i == 0 ? nullptr : i % 1000 == 1 ? &nodes[i + 1] : &nodes[i / 2];
        if (i % 7 == 3)
            nodes[i].name = CString('a' + i % 26, i % 11);
    }
    auto body = [&](CArchive& ar) {
        for (CArchNode& node : nodes)
            ar << &node;
    };

    ByteBuilder expected;
    std::unordered_map<const CObject*, DWORD> index;
    DWORD next = 2;  // 1: the class
    // Applies the same limit as the archive: up to 0x7FFE an index is a word, and from 0x7FFF on
    // it is the marker and a dword.
    auto tag = [&](DWORD i) {
        if (i < 0x7FFF)
            expected.Word(static_cast<WORD>(i));
        else
            expected.Word(0x7FFF).Dword(i);
    };
    std::function<void(const CArchNode*)> record = [&](const CArchNode* node) {
        if (!node) {
            expected.Word(0);
            return;
        }
        if (auto it = index.find(node); it != index.end()) {
            tag(it->second);
            return;
        }
        // Index 2 goes to the first object, so this is true once, when the class has not yet been
        // named. All nodes are of one class, so every later object needs only the tag for class 1.
        if (next == 2)
            expected.NewClass("CArchNode", 1);
        else
            expected.Word(0x8001);
        // The index must be entered before the child is recorded. Node 1 holds node 2, which
        // refers back to node 1; without the entry this recursion would not end.
        index[node] = next++;
        record(static_cast<const CArchNode*>(node->child));
        expected(std::initializer_list<int>{node->name.GetLength()});
        expected.Text(std::string(static_cast<LPCTSTR>(node->name), node->name.GetLength()));
    };
    for (const CArchNode& node : nodes)
        record(&node);

    for (Medium medium : {Medium::Memory, Medium::Stream}) {
        SCOPED_TRACE(MediumName(medium));
        const Bytes bytes = StoreWith(medium, 4096, body);
        ASSERT_EQ(bytes.size(), expected.bytes.size());
        // Comparing inside ASSERT_TRUE keeps a failure from printing both arrays of more than two
        // hundred thousand bytes.
        ASSERT_TRUE(bytes == expected.bytes);
        DWORD sum = 2166136261u;  // FNV-1a
        for (BYTE b : bytes)
            sum = (sum ^ b) * 16777619u;
        EXPECT_EQ(bytes.size(), 228616u);
        EXPECT_EQ(sum, 3840975272u);

        LoadWith(medium, 4096, bytes, [&](CArchive& ar) {
            std::vector<CArchNode*> back(n);
            for (auto& p : back)
                ar >> p;
            for (int i = 0; i < n; ++i) {
                // This must follow the same rule as the links set up at the start of the test; -1
                // stands for no child.
                const int link = i == 0 ? -1 : i % 1000 == 1 ? i + 1 : i / 2;
                ASSERT_EQ(back[i]->child, link < 0 ? nullptr : back[link]) << i;
                ASSERT_STREQ(back[i]->name, nodes[i].name) << i;
            }
        });
        CArchBase::DeleteLive();
    }
}

TEST_F(ArchiveFormat, ArchivesOneAfterAnotherOnAThreadNumberAfresh) {
    // Each thread keeps what its last large archive left; what a later archive stores must not
    // depend on it, whether that archive is smaller, larger (its table grows) or the same.
    const int n = 30000;
    std::vector<CArchNode*> nodes(n);
    for (auto& node : nodes)
        node = new CArchNode;
    // Each node refers only to one before it, so the records of the first nodes are the same
    // however many follow.
    for (int i = 1; i < n; ++i)
        nodes[i]->child = nodes[i / 3];
    auto storeFirst = [&](int count) {
        return Store([&](CArchive& ar) {
            for (int i = 0; i < count; ++i)
                ar << nodes[i];
        });
    };
    // The thread is joined at once. The work may therefore capture locals by reference, and no two
    // archives run at the same time.
    auto onFreshThread = [](const std::function<void()>& work) { std::thread(work).join(); };
    Bytes small, big;
    onFreshThread([&] { small = storeFirst(50); });
    onFreshThread([&] { big = storeFirst(n); });
    std::vector<Bytes> later;
    onFreshThread([&] {
        // The order matters: 50 to 2000 to n makes the table grow twice, 50 after n meets far more
        // leftovers than it needs, and the last two repeat the same size.
        for (int count : {50, 2000, n, 50, n, n})
            later.push_back(storeFirst(count));
    });
    ASSERT_EQ(later.size(), 6u);
    EXPECT_EQ(later[0], small);
    // No stream of exactly 2000 nodes was made on a fresh thread. Since these nodes refer only to
    // earlier ones, their bytes must be the beginning of the big archive.
    EXPECT_EQ(later[1], Bytes(big.begin(), big.begin() + static_cast<long>(later[1].size())));
    EXPECT_EQ(later[2], big);
    EXPECT_EQ(later[3], small);
    EXPECT_EQ(later[4], big);
    EXPECT_EQ(later[5], big);
}

TEST_F(ArchiveFormat, BytesDoNotDependOnTheStoreMapsSizeOrWhatTheThreadKept) {
    // Runs of one class broken by another, back references, an object mapped from outside and
    // indices past 0x7FFF, stored with map sizes that make the numbering grow at different
    // moments: on fresh threads, and one after another on a thread that keeps larger and smaller
    // tables from the archives before.
    const int n = 40000;
    std::vector<CArchNode> nodes(n);
    std::vector<CArchPoint> points(n / 10);
    for (int i = 1; i < n; ++i) {
        // Every tenth node holds a point of its own, which breaks the run of node records and
        // makes the next node name its class again. The point carries i so that loading can tell
        // which one it got.
        if (i % 10 == 0) {
            points[i / 10].y = i;
            nodes[i].child = &points[i / 10];
        } else {
            nodes[i].child = &nodes[i / 2];
        }
    }
    CArchPoint outside(1, 2);
    auto storeWith = [&](UINT nHashSize) {
        return Store([&](CArchive& ar) {
            // The map size is set before the first object is stored, while the archive has nothing
            // numbered yet.
            ar.SetStoreParams(nHashSize);
            for (int i = 0; i < n; ++i) {
                // The outside object takes an index in the middle of the numbering, before node
                // 13333, without writing a byte. Every later index moves up by one, and the
                // loading loop below has to map at the same place.
                if (i == n / 3)
                    ar.MapObject(&outside);
                ar << &nodes[i];
            }
            ar << &outside;
        });
    };
    const Bytes reference = storeWith(2053);
    // The threads are joined one by one, so they can add to this vector without a lock. Two
    // results come from fresh threads and four from a single thread that goes through large and
    // small sizes in turn.
    std::vector<Bytes> stored;
    for (UINT size : {1u, 1u << 20})
        std::thread([&] { stored.push_back(storeWith(size)); }).join();
    std::thread([&] {
        for (UINT size : {1u << 20, 1u, 2053u, 1u})
            stored.push_back(storeWith(size));
    }).join();
    ASSERT_EQ(stored.size(), 6u);
    for (const Bytes& bytes : stored)
        EXPECT_TRUE(bytes == reference);

    LoadWith(Medium::Stream, 4096, reference, [&](CArchive& ar) {
        CArchPoint mapped;
        std::vector<CArchNode*> back(n);
        for (int i = 0; i < n; ++i) {
            if (i == n / 3)
                ar.MapObject(&mapped);
            ar >> back[i];
        }
        CArchPoint* last = nullptr;
        ar >> last;
        // The last reference must lead to the object mapped while loading, which shows that both
        // sides counted alike over the whole archive.
        EXPECT_EQ(last, &mapped);
        for (int i = 1; i < n; ++i) {
            if (i % 10 == 0)
                ASSERT_EQ(static_cast<CArchPoint*>(back[i]->child)->y, i) << i;
            else
                ASSERT_EQ(back[i]->child, back[i / 2]) << i;
        }
    });
}

TEST_F(ArchiveFormat, BytesDoNotDependOnMediumOrBufferSize) {
    CArchNode root, leaf;
    CArchPoint point(9, -9);
    root.child = &leaf;
    root.name = CString('r', 300);
    leaf.child = &point;
    leaf.name = "leaf";
    auto body = [&](CArchive& ar) {
        // The values pass through several stored forms: lengths reach 49 * 13 = 637 and leave the
        // one-byte form at i = 20, and counts reach 147000 and need the dword from i = 22 on.
        for (int i = 0; i < 50; ++i) {
            ar << static_cast<DWORD>(i) << CString('s', i * 13);
            ar.WriteCount(static_cast<DWORD>(i * 3000));
        }
        // Storing the root also stores the leaf inside it and the point inside the leaf, so the
        // two that follow are written as references only.
        ar << &root << &leaf << &point;
        // A block of 3000 bytes is larger than three of the buffer sizes tried below and smaller
        // than the fourth, so both ways of passing it on are covered.
        Bytes raw(3000, 0x5A);
        ar.Write(raw.data(), static_cast<UINT>(raw.size()));
    };
    Bytes reference = StoreWith(Medium::Memory, 4096, body);
    for (Medium m : kMedia) {
        for (int bufSize : {16, 128, 512, 4096}) {
            SCOPED_TRACE(std::string(MediumName(m)) + " " + std::to_string(bufSize));
            EXPECT_EQ(StoreWith(m, bufSize, body), reference);
            // Each medium and size also loads the reference bytes, so a fault that storing and
            // loading shared could not cancel itself out.
            LoadWith(m, bufSize, reference, [](CArchive& ar) {
                for (int i = 0; i < 50; ++i) {
                    DWORD d;
                    CString s;
                    ar >> d >> s;
                    ASSERT_EQ(d, static_cast<DWORD>(i));
                    ASSERT_EQ(s.GetLength(), i * 13);
                    ASSERT_EQ(ar.ReadCount(), static_cast<DWORD>(i * 3000));
                }
                CArchNode *r, *l;
                CArchPoint* p;
                ar >> r >> l >> p;
                EXPECT_EQ(r->child, l);
                EXPECT_EQ(l->child, p);
                EXPECT_EQ(r->name.GetLength(), 300);
                EXPECT_EQ(p->y, -9);
                Bytes raw(3001);
                EXPECT_EQ(ar.Read(raw.data(), 3001), 3000u);  // short at the end, no exception
                EXPECT_EQ(raw[2999], 0x5A);
            });
            CArchBase::DeleteLive();
        }
    }
}

TEST_F(ArchiveFormat, TextLines) {
    Bytes bytes = Store([](CArchive& ar) {
        // Text lines are written as they are, without a length or terminator, so the line ends in
        // the text are all that separates them for the reader.
        ar.WriteString("first\r\n");
        ar.WriteString("second\n");
        ar.WriteString("last");
    });
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first\r\nsecond\nlast");
    LoadWith(Medium::Trickle, 128, bytes, [](CArchive& ar) {
        CString line;
        // The line end, here both \r and \n, is consumed but not handed over.
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_STREQ(line, "first");
        char buf[4];
        // Four characters hold three letters and the terminator. The rest of the line is not lost:
        // the next read continues with it.
        EXPECT_STREQ(ar.ReadString(buf, sizeof buf), "sec");
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_STREQ(line, "ond");
        // The last line has no line end and still counts as a line. Only the read after it, with
        // nothing left, reports the end, as FALSE in one form and as a null pointer in the other.
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_STREQ(line, "last");
        EXPECT_FALSE(ar.ReadString(line));
        EXPECT_EQ(ar.ReadString(buf, sizeof buf), nullptr);
    });
}

}  // namespace
