// K values: storage of strings, conversions with their errors, comparison, copying and moving
// with their ownership, arrays and the archive form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang_kit.h"
#include "test_classes.h"

namespace {

KVAL Int(int n) {
    KVAL v;
    kval_set_int(n, &v);
    return v;
}
KVAL Dbl(double d) {
    KVAL v;
    kval_set_double(d, &v);
    return v;
}
KVAL KvalStr(const char* s) { return KVAL(s); }

}  // namespace

TEST(KValues, ShortStringsLiveInsideTheRecord) {
    // Seven characters and the closing zero make eight bytes, the most that fits inside the
    // record. One character more moves the text to the heap, and the record then owns that block.
    KVAL seven("abcdefg");
    EXPECT_EQ(seven.type, KV_STRING);
    EXPECT_TRUE(seven.flags & KVF_INLINE);
    EXPECT_FALSE(seven.flags & KVF_OWNS);
    KVAL eight("abcdefgh");
    EXPECT_TRUE(eight.flags & KVF_OWNS);
    EXPECT_FALSE(eight.flags & KVF_INLINE);
    EXPECT_STREQ(kval_string(&seven), "abcdefg");
    EXPECT_STREQ(kval_string(&eight), "abcdefgh");
    // Setting a value to its own characters changes nothing.
    kval_set_string(eight.StringChars(), &eight);
    // Source and target were one buffer here, so freeing the old text before copying it would have
    // read freed memory.
    EXPECT_STREQ(eight.StringChars(), "abcdefgh");
    // A null text is the null object.
    kval_set_string(nullptr, &eight);
    EXPECT_TRUE(eight.IsNullObject());
    // Asking a null object for its object gives null and raises nothing.
    EXPECT_EQ(k_object(&eight), nullptr);
}

TEST(KValues, Conversions) {
    struct IntCase {
        std::function<KVAL()> make;
        // The marker doubles as the table's sign for an expected error, so no case can expect it
        // as an ordinary result.
        int expected;  // K_NOVAL_INT: "Number required"
        const char* name;
    };
    // A single character counts as its code, so "A" is 65. Fractions are cut toward zero: 2.9
    // gives 2 and -2.9 gives -2. Large doubles keep their low 32 bits, so 4294967301 gives 5,
    // while 2^31 lands on the lowest int and is refused as no number. 1e19 does not fit 64 bits
    // either, but gives 0 without an error.
    const IntCase ints[] = {
        {[] { return KvalStr("A"); }, 65, "one character"},
        {[] { return KvalStr("AB"); }, K_NOVAL_INT, "two characters"},
        {[] { return Dbl(2.9); }, 2, "2.9"},
        {[] { return Dbl(-2.9); }, -2, "-2.9"},
        {[] { return Dbl(4294967296.0 + 5); }, 5, "2^32 + 5"},
        {[] { return Dbl(2147483648.0); }, K_NOVAL_INT, "2^31"},
        {[] { return Dbl(1e19); }, 0, "beyond 2^63"},
        {[] { return Dbl(std::nan("")); }, K_NOVAL_INT, "nan"},
        {[] { return KVAL(); }, K_NOVAL_INT, "UNDEF"},
        {[] { return Int(-7); }, -7, "int"},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.name);
        KVAL v = c.make();
        int got = 0;
        Thrown t = Catch([&] { got = kval_int(&v); });
        if (c.expected == K_NOVAL_INT) {
            EXPECT_EQ(t.text, "Number required");
            EXPECT_EQ(t.code, 0);
        } else {
            EXPECT_FALSE(t.any());
            EXPECT_EQ(got, c.expected);
        }
    }
    // kval_number answers the marker instead of raising.
    KVAL two = KvalStr("AB");
    EXPECT_EQ(kval_number(&two), K_NOVAL_INT);

    KVAL five = KvalStr("5");
    EXPECT_EQ(kval_double(&five), 53.0);  // the character code: strings are not parsed
    KVAL word = KvalStr("12");
    // Two characters have no single code, so asking for a double fails just as asking for an int
    // does.
    EXPECT_EQ(Catch([&] { kval_double(&word); }).text, "Number required");
    KVAL i = Int(3);
    EXPECT_EQ(kval_double(&i), 3.0);

    KVAL d = Dbl(0.5);
    // A double's text drops the zero before the point, and a whole one keeps its point: 0.5 is
    // ".5" and 2.0 is "2.". The point is what tells 2.0 from the integer 2.
    EXPECT_STREQ(kval_chars(&d), ".5");
    KVAL n = Int(-12);
    EXPECT_STREQ(kval_chars(&n), "-12");
    KVAL u;
    // kval_chars answers an empty text for a value that is not set, where kval_string raises an
    // error.
    EXPECT_TRUE(kval_chars(&u).IsEmpty());
    EXPECT_EQ(Catch([&] { kval_string(&u); }).text, "String required");

    // The texts are the caller's own: a sixth use leaves the first intact.
    CString texts[6];
    for (int k = 0; k < 6; k++) {
        // This value is gone at the end of each pass, so the text must not depend on it.
        KVAL v = Int(k);
        texts[k] = kval_chars(&v);
    }
    EXPECT_STREQ(texts[0], "0");

    KVAL c = Dbl(2.0);
    // The conversion happens in place. Asking for KV_ANY afterwards accepts the kind that is there
    // and changes nothing.
    kval_convert(&c, KV_STRING);
    EXPECT_STREQ(c.StringChars(), "2.");
    kval_convert(&c, KV_ANY);
    EXPECT_EQ(c.type, KV_STRING);
    EXPECT_EQ(Catch([&] { kval_convert(&c, KV_OBJ); }).text, "expected an object");
    // The error depends on the source: a string that cannot become the kind is "wrong data type",
    // while an unset value is reported as missing.
    EXPECT_EQ(Catch([&] { kval_convert(&c, KV_SYSVAR); }).text, "wrong data type supplied");
    KVAL none;
    EXPECT_EQ(Catch([&] { kval_convert(&none, KV_SYSVAR); }).text, "Value required");
    KVAL nullObject;
    kval_set_object(nullptr, &nullObject);
    // A null object is already of the object kind, so it passes without an error.
    kval_convert(&nullObject, KV_OBJ);
    EXPECT_TRUE(nullObject.IsNullObject());
}

TEST(KValues, ErrorsNameTheValuesPosition) {
    KVAL v = KvalStr("AB");
    // The position travels inside the value, and a failing conversion copies it to where the error
    // report looks for it.
    v.position = 42;
    Catch([&] { kval_int(&v); });
    EXPECT_EQ(k_error_position(), 42);
    // That position is kept outside the value, so it would otherwise still be set for the next
    // test.
    k_clear_error_position();
}

TEST(KValues, EqualityAndOrder) {
    struct Case {
        std::function<KVAL()> a;
        std::function<KVAL()> b;
        int equal;
        int order;  // sign of kval_compare
    };
    // Equality also needs the same kind, while order looks only at the amount: 65 and "A", or 1
    // and 1.0, order as 0 without being equal. Doubles are equal within a tolerance, since 0.1 +
    // 0.2 is not exactly 0.3. Digits inside texts compare as numbers, so "file9" comes before
    // "file10".
    const Case cases[] = {
        {[] { return Int(3); }, [] { return Int(3); }, 1, 0},
        {[] { return Dbl(0.1 + 0.2); }, [] { return Dbl(0.3); }, 1, 0},
        {[] { return Dbl(1.0); }, [] { return Dbl(2.0); }, 0, -1},
        {[] { return KvalStr("a"); }, [] { return KvalStr("A"); }, 0, 1},
        {[] { return KvalStr("file9"); }, [] { return KvalStr("file10"); }, 0, -1},
        {[] { return Int(65); }, [] { return KvalStr("A"); }, 0, 0},
        {[] { return Int(2); }, [] { return Dbl(2.5); }, 0, -1},
        {[] { return KVAL(); }, [] { return KVAL(); }, 0, 0},
        {[] { return Int(1); }, [] { return Dbl(1.0); }, 0, 0},
    };
    for (const Case& c : cases) {
        KVAL a = c.a();
        KVAL b = c.b();
        // Unset values appear here too; kval_chars gives them an empty text, where kval_string
        // would raise before the comparison ran.
        SCOPED_TRACE(std::string(kval_chars(&a)) + " / " + std::string(kval_chars(&b)));
        EXPECT_EQ(kval_equal(&a, &b), c.equal);
        int order = kval_compare(&a, &b);
        // Only the sign of the result is relied on, not its size.
        EXPECT_EQ(order > 0 ? 1 : order < 0 ? -1 : 0, c.order);
    }
    // UNDEF is not even equal to itself.
    KVAL undef;
    EXPECT_EQ(kval_equal(&undef, &undef), 0);
    // Objects compare by their own equality.
    KPTR<TEST_POINT> p(new TEST_POINT(1, 2)), q(new TEST_POINT(1, 2));
    KVAL a, b;
    kval_set_object(p, &a);
    kval_set_object(q, &b);
    EXPECT_EQ(kval_equal(&a, &b), 1);
}

TEST(KValues, CommonKinds) {
    KVAL a = Int(2), b = Dbl(1.5);
    // The operands themselves are converted: a was the integer 2 and is a double afterwards.
    EXPECT_EQ(kval_common_type(&a, &b, 0), KV_DOUBLE);
    EXPECT_EQ(a.type, KV_DOUBLE);
    KVAL c = KvalStr("a"), d = Int(1);
    // The answer and the operands differ here: "a" has become the integer 97 so that it can be
    // calculated with, while the answer still says string.
    EXPECT_EQ(kval_common_type(&c, &d, 0), KV_STRING);  // character arithmetic
    EXPECT_EQ(c.type, KV_INT);
    EXPECT_EQ(c.payload.i, 'a');
    KVAL e = KvalStr("ab"), f = KvalStr("cd");
    // Texts of two characters have no single code to calculate with, so with 0 as the last
    // argument there is no common kind.
    EXPECT_EQ(Catch([&] { kval_common_type(&e, &f, 0); }).text,
              "Illegal arithmetic operation on non-integers");
    KVAL g = KvalStr("ab"), h = Int(3);
    // With 1 as the last argument texts are allowed, and the integer 3 is turned into "3" in
    // place.
    EXPECT_EQ(kval_common_type(&g, &h, 1), KV_STRING);
    EXPECT_STREQ(h.StringChars(), "3");
}

TEST(KValues, CopyMoveAndOwnership) {
    int before = TEST_POINT::destroyed;
    {
        KVAL heap("a longer text");
        heap.position = 9;
        heap.tokenFlags = KVT_QUOTED;
        KVAL copy;
        kval_copy(&heap, &copy);
        EXPECT_NE(copy.StringChars(), heap.StringChars());  // its own copy
        EXPECT_EQ(copy.position, 9);
        EXPECT_EQ(copy.tokenFlags, KVT_QUOTED);

        // A raw move borrows; assigning the borrowed value gives the target its own copy and
        // empties the source.
        KVAL borrowed;
        kval_move_raw(&heap, &borrowed);
        EXPECT_TRUE(borrowed.flags & KVF_BORROWED);
        EXPECT_EQ(borrowed.StringChars(), heap.StringChars());
        KVAL owner;
        kval_assign(&borrowed, &owner);
        EXPECT_EQ(borrowed.type, KV_UNDEF);
        EXPECT_TRUE(owner.flags & KVF_OWNS);
        EXPECT_NE(owner.StringChars(), heap.StringChars());
        EXPECT_STREQ(owner.StringChars(), "a longer text");
        KVAL self;
        kval_move_raw(&heap, &self);
        // Assigning empties its source, so a value assigned to itself would lose its contents; it
        // raises instead.
        EXPECT_EQ(Catch([&] { kval_assign(&self, &self); }).text, "oops!!");
        // The text still belongs to heap, so self only drops its view of it.
        self.Forget();

        KVAL taken;
        kval_take(&owner, &taken);
        // Taking hands the text over and leaves the source unset, so it has one owner throughout.
        EXPECT_EQ(owner.type, KV_UNDEF);
        EXPECT_STREQ(taken.StringChars(), "a longer text");

        // Objects: a copy is a new reference, a raw move none.
        KVAL obj;
        kval_set_object(new TEST_POINT(3, 3), &obj);
        TEST_POINT* point = static_cast<TEST_POINT*>(obj.payload.object);
        // The value has taken over the reference list's reference, so the count is 1 and not 2.
        EXPECT_EQ(point->GetCount(), 1);
        KVAL second(obj);
        EXPECT_EQ(point->GetCount(), 2);
        KVAL raw;
        kval_move_raw(&obj, &raw);
        EXPECT_EQ(point->GetCount(), 2);
        // The raw move took no reference, so there is none to give back.
        raw.Forget();
        KVAL dup(obj, true);  // a duplicate instead
        EXPECT_NE(dup.payload.object, point);
        KVAL noDup;
        kval_set_object(new TEST_NODUP, &noDup);
        KVAL failed(noDup, true);
        // When duplicating fails, the result holds no object; it does not fall back to sharing the
        // original.
        EXPECT_TRUE(failed.IsNullObject());
    }
    clear_reference_list();
    // Two points were made: the one shared by obj and second, and the duplicate. TEST_NODUP
    // objects do not enter this counter.
    EXPECT_EQ(TEST_POINT::destroyed.load(), before + 2);
}

TEST(KValues, Arrays) {
    KVAL* values = kval_array_new(3);
    EXPECT_EQ(kval_array_count(values), 3);
    kval_set_string("a longer text", &values[0]);
    kval_set_int(5, &values[1]);
    values[2].type = KV_END_OF_LIST;
    // The search answers the address of the entry. A kind that is not there gives null, and the
    // end mark can itself be searched for.
    EXPECT_EQ(kval_array_find_type(values, -1, KV_INT), &values[1]);
    EXPECT_EQ(kval_array_find_type(values, -1, KV_DOUBLE), nullptr);
    EXPECT_EQ(kval_array_find_type(values, -1, KV_END_OF_LIST), &values[2]);
    // Overlapping moves keep every value.
    kval_array_move(values, values + 1, 2);
    // Entries 0 and 1 went to 1 and 2. Copying from the front would have overwritten the 5 before
    // it was moved. The entry left behind is unset, so the text still has one owner.
    EXPECT_EQ(values[0].type, KV_UNDEF);
    EXPECT_STREQ(values[1].StringChars(), "a longer text");
    EXPECT_EQ(values[2].payload.i, 5);
    int count = 3;
    // Passed by address because growing may replace the block: both variables are updated, and
    // older pointers to entries must not be used afterwards.
    kval_array_grow(&values, &count, 5);
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(values[1].StringChars(), "a longer text");
    EXPECT_EQ(values[4].type, KV_UNDEF);
    kval_array_free(values);
}

TEST(KValues, ArchiveForm) {
    CMemFile file;
    {
        KVAL values[6];
        kval_set_int(-3, &values[0]);
        kval_set_double(2.5, &values[1]);
        kval_set_string("a longer text", &values[2]);
        kval_set_object(new TEST_POINT(8, 9), &values[3]);
        kval_set_object(nullptr, &values[4]);
        // This kind is not kept in an archive; the entry comes back unset.
        values[5].type = KV_SYSVAR;
        CArchive ar(&file, CArchive::store);
        for (KVAL& v : values)
            v.Serialize(ar);
        // Closing flushes the buffer, and the raw bytes are read from the file right after this.
        ar.Close();
    }
    file.SeekToBegin();
    {
        // Kind bytes and payloads, little-endian.
        BYTE head[14];
        file.Read(head, sizeof head);
        // Kind 1 with -3 as FD FF FF FF takes five bytes; kind 2 with 2.5, which is
        // 4004000000000000 in hexadecimal and is stored from its low end, takes nine. Together
        // they fill the 14 bytes read.
        const BYTE expected[] = {1, 0xFD, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 4, 0x40};
        EXPECT_EQ(std::memcmp(head, expected, sizeof head), 0);
    }
    // Reading the head moved the file position, and the archive has to start at the first kind
    // byte.
    file.SeekToBegin();
    KVAL back[6];
    {
        CArchive ar(&file, CArchive::load);
        for (KVAL& v : back)
            v.Serialize(ar);
    }
    EXPECT_EQ(back[0].payload.i, -3);
    // Comparing exactly is fine: 2.5 has an exact binary form and its eight bytes are stored
    // unchanged.
    EXPECT_EQ(back[1].payload.d, 2.5);
    EXPECT_STREQ(back[2].StringChars(), "a longer text");
    // The cast below is valid only for an object value, so another kind has to end the test here.
    ASSERT_EQ(back[3].type, KV_OBJ);
    EXPECT_EQ(static_cast<TEST_POINT*>(back[3].payload.object)->y, 9);
    // A stored null object comes back as a plain INT 0, still read as no object.
    EXPECT_EQ(back[4].type, KV_INT);
    EXPECT_FALSE(back[4].flags & KVF_NULL_OBJ);
    EXPECT_EQ(k_object(&back[4]), nullptr);
    EXPECT_EQ(back[5].type, KV_UNDEF);
}
