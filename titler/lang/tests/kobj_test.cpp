/*
 * Exercises the base object class of the K language layer through small test classes: class
 * records, reference counting, equality, copying and ownership by system variables. A heap object
 * starts with one reference held by its thread's reference list, and the first holder takes that
 * reference over; a stack or member object is counted too, but counting never deletes it. The
 * counters, captured traces, message boxes, current frame and variable table are shared by the
 * whole program. Tests therefore compare with a snapshot, clear the captures before the step they
 * check, and put back what they changed.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "lang/CHOICE_DESC.h"
#include "lang/KFRAME.h"
#include "lang/KNODE.h"
#include "lang/KOBJ.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang/SYSVAR_DESC.h"
#include "lang_kit.h"
#include "test_classes.h"

namespace {

// A thread without a list gives null, which reads as "not floating" instead of crashing the check.
bool Floats(const KOBJ* object) {
    KOBLIST* list = kobj_reference_list();
    return list && list->Find(object) != nullptr;
}

}  // namespace

TEST(KClassRecords, TagsAndLookups) {
    // Characters are packed from the high byte down, and a short tag is padded with zero on the
    // left: "pgm" is 00 70 67 6D. A written space counts, so "box " ends in 20 and is a different
    // tag from "box".
    EXPECT_EQ(ktag("pgm"), 0x0070676Du);
    EXPECT_EQ(ktag("node"), 0x6E6F6465u);
    EXPECT_EQ(ktag("box "), 0x626F7820u);

    KCLASS_REC* node = find_kclass(ktag("node"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->runtimeClass, RUNTIME_CLASS(KNODE));
    EXPECT_EQ(find_kclass_info(ktag("fram")), RUNTIME_CLASS(KFRAME));
    EXPECT_STREQ(kclass_name(ktag("actn")), "ACTION");
    EXPECT_STREQ(kclass_name(ktag("kobj")), "KOBJ");

    // An unknown tag gives a null record but an empty name, so a name can go straight into a
    // message without a null test.
    EXPECT_EQ(find_kclass(0), nullptr);
    EXPECT_EQ(find_kclass(ktag("zzzz")), nullptr);
    EXPECT_STREQ(kclass_name(ktag("zzzz")), "");
    EXPECT_STREQ(kclass_record_name(nullptr), "");

    // A second registration neither duplicates nor loops the list.
    int count = kclass_count();
    register_lang_kclasses();
    EXPECT_EQ(kclass_count(), count);

    // The first registration filled the value kinds.
    EXPECT_STREQ(value_type_choices[0].name, "INT");
    EXPECT_EQ(value_type_choices[0].value, 1);
    EXPECT_STREQ(value_type_choices[1].name, "STRING");
    EXPECT_EQ(value_type_choices[1].value, 3);
    EXPECT_STREQ(value_type_choices[2].name, "REAL");
    EXPECT_STREQ(value_type_choices[3].name, "OBJECT");
    // The whole flags word is compared, so the fourth row may carry no bit besides the end mark.
    EXPECT_EQ(value_type_choices[3].flags, static_cast<uint32_t>(CHOICE_LAST));
}

TEST(KObjectLife, HeapObjectFloatsUntilItsFirstHolder) {
    // Both counters run on across tests, so only the difference from these snapshots means
    // anything.
    int before = TEST_POINT::destroyed;
    int live = KCLASS_RECORD(TEST_POINT)->liveCount;
    auto* point = new TEST_POINT(1, 2);
    EXPECT_FALSE(point->IsStatic());
    // This one reference belongs to the reference list; nobody else holds the object yet.
    EXPECT_EQ(point->GetCount(), 1);
    EXPECT_TRUE(Floats(point));
    EXPECT_EQ(point->GetTag(), ktag("tpnt"));
    EXPECT_EQ(KCLASS_RECORD(TEST_POINT)->liveCount, live + 1);
    {
        // The list's reference passes to the holder: the count stays 1.
        KPTR<TEST_POINT> holder(point);
        EXPECT_EQ(point->GetCount(), 1);
        EXPECT_FALSE(Floats(point));
    }
    // The holder had the only reference, so its end took the count from 1 to 0 and deleted the
    // object.
    EXPECT_EQ(TEST_POINT::destroyed.load(), before + 1);
    EXPECT_EQ(KCLASS_RECORD(TEST_POINT)->liveCount, live);
}

TEST(KObjectLife, ClearingTheReferenceListReleasesWhatNobodyTook) {
    int before = TEST_POINT::destroyed;
    new TEST_POINT;  // handed to nobody
    KPTR<TEST_POINT> kept(new TEST_POINT);
    clear_reference_list();
    // One and not two: the kept object had left the list when its holder took it, so clearing
    // could not reach it.
    EXPECT_EQ(TEST_POINT::destroyed.load(), before + 1);
    EXPECT_EQ(kept->GetCount(), 1);
}

TEST(KObjectLife, MemberAndStackObjectsAreNeverDeletedByCounting) {
    ClearTraces();
    {
        // No operator new ran for this object, so the constructor marks it static and keeps it off
        // the reference list.
        TEST_POINT local(3, 4);
        EXPECT_TRUE(local.IsStatic());
        EXPECT_EQ(local.GetCount(), 1);  // the global list's
        EXPECT_FALSE(Floats(&local));
        {
            KPTR<TEST_POINT> p(&local);
            EXPECT_EQ(local.GetCount(), 2);
        }
        EXPECT_EQ(local.GetCount(), 1);
        EXPECT_EQ(local.x, 3);
    }
    // Dying with a count of 1 is the normal end of a static object and leaves no trace.
    EXPECT_TRUE(Traces().empty());

    // A holder that forgot to let go is reported by the destructor.
    {
        TEST_POINT leaked;
        // The count goes from 1 to 2 and stays there, which is the number the destructor's message
        // gives.
        KOBJ::IncrementCount(&leaked);
    }
    ASSERT_EQ(Traces().size(), 1u);
    EXPECT_EQ(Traces()[0], "KOBJ destructor: non-allocated TEST_POINT with 2 references\n");
}

TEST(KObjectLife, DecrementCountOfNullAndOfZero) {
    KOBJ::DecrementCount(nullptr);
    TEST_POINT local;
    KOBJ::DecrementCount(&local);  // a static object at 0 stays
    EXPECT_EQ(local.GetCount(), 0);
    ClearBoxes();
    // Going below 0 raises code 4 and shows the same text in a message box, instead of wrapping
    // the count.
    Thrown t = Catch([&] { KOBJ::DecrementCount(&local); });
    EXPECT_TRUE(t.tarso);
    EXPECT_EQ(t.code, 4);
    EXPECT_EQ(t.text, "DecrementCount: trying to decrement a reference count of 0");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, t.text);
    // Back to 1, the count with which a static object can be destroyed without a trace.
    KOBJ::IncrementCount(&local);
}

TEST(KObjectLife, PushLimitEmptiesTheAnnouncements) {
    // Only the addresses matter, nothing is read through them. Static storage lets the lambdas
    // below use the array without a capture.
    static char fake[128];
    for (int i = 0; i < 100; i++)
        KOBJ::NewPush(&fake[i]);
    ClearBoxes();
    // A hundred announcements fit; this is the 101st. It raises the error and also empties the
    // stack, which the next steps depend on.
    Thrown t = Catch([] { KOBJ::NewPush(&fake[100]); });
    EXPECT_TRUE(t.tarso);
    EXPECT_EQ(t.code, 4);
    EXPECT_EQ(t.text, "KOBJ::NewPush stack limit");
    EXPECT_EQ(Boxes().size(), 1u);
    // Emptied: 99 announcements and one real construction fit again, and the object is a heap
    // object.
    for (int i = 0; i < 99; i++)
        KOBJ::NewPush(&fake[i]);
    // 99 fakes plus this construction make exactly 100. If the failed push had left anything
    // behind, this would overflow.
    KPTR<TEST_POINT> point(new TEST_POINT);
    EXPECT_FALSE(point->IsStatic());
    // Drop the fakes again: push until the limit empties the stack.
    Catch([] {
        // The loop has no exit of its own: the limit's exception ends it and Catch swallows it.
        // Fakes left on the stack would use up room for later tests.
        for (;;)
            KOBJ::NewPush(&fake[0]);
    });
}

TEST(KObjectLife, EqualityComparesValuesNotHeaders) {
    KPTR<TEST_POINT> a(new TEST_POINT(5, 6));
    KPTR<TEST_POINT> b(new TEST_POINT(5, 6));
    KPTR<TEST_POINT> c(new TEST_POINT(5, 7));
    // Same coordinates as a but another class, so only the class can make the comparison fail.
    TEST_OTHER other;
    other.x = 5;
    other.y = 6;
    EXPECT_NE(a->GetSerial(), b->GetSerial());
    KPTR<TEST_POINT> extra(b);  // counts differ too
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_TRUE(a->Equals(b));
    EXPECT_FALSE(a->IsEqual(c));
    EXPECT_FALSE(a->IsEqual(&other));
    EXPECT_FALSE(a->IsEqual(nullptr));
    EXPECT_TRUE(a->IsEqual(a));
    EXPECT_TRUE(KOBJ::IsOfClass(a, c));
    EXPECT_FALSE(KOBJ::IsOfClass(a, &other));
}

TEST(KObjectLife, ReferenceListByHand) {
    ClearTraces();
    TEST_POINT local;
    // The list takes a reference of its own, from 1 to 2, and gives it back on removal. Adding
    // twice must not count twice, or one removal would leave a reference over.
    KOBJ::AddToReferenceList(&local);
    EXPECT_EQ(local.GetCount(), 2);
    KOBJ::AddToReferenceList(&local);  // already there
    EXPECT_EQ(local.GetCount(), 2);
    KOBJ::RemoveFromReferenceList(&local);
    EXPECT_EQ(local.GetCount(), 1);
    // Removing an object that is not on the list is only traced; nothing is thrown.
    KOBJ::RemoveFromReferenceList(&local);
    ASSERT_EQ(Traces().size(), 1u);
    EXPECT_EQ(Traces()[0], "Object missing from KOreference_list\n");
}

TEST(KObjectLife, EachThreadKeepsItsOwnNewObjectsAndSerialsNeverRepeat) {
    int before = TEST_POINT::destroyed;
    // Each thread appends to its own vector, so no lock is needed. The index is captured by value
    // because the loop variable changes while the threads run.
    std::vector<uint32_t> serials[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; t++) {
        threads.emplace_back([&serials, t] {
            for (int i = 0; i < 5000; i++) {
                auto* p = new TEST_POINT;
                serials[t].push_back(p->GetSerial());
                // Object serials and bare ids must not collide with each other either, so both go
                // into the same vector.
                serials[t].push_back(next_kobj_id());
            }
            // Floating on this thread's list, not on the main thread's.
            EXPECT_EQ(kobj_reference_list()->GetCount(), 5000);
        });
    }
    // The vectors and the counter are read only after both threads have ended.
    for (auto& thread : threads)
        thread.join();
    // The threads' lists released their objects when the threads ended.
    EXPECT_EQ(TEST_POINT::destroyed.load(), before + 10000);
    std::set<uint32_t> all(serials[0].begin(), serials[0].end());
    all.insert(serials[1].begin(), serials[1].end());
    // A set drops duplicates, so 2 threads x 5000 rounds x 2 numbers = 20000 entries proves that
    // none was repeated.
    EXPECT_EQ(all.size(), 20000u);
}

TEST(KPointerSlots, AssigningTheHeldObjectOrThePlaceholder) {
    KPTR<TEST_POINT> a(new TEST_POINT);
    TEST_POINT* object = a;
    // Releasing the old object before taking the new one would drop the count from 1 to 0 and
    // delete the very object being assigned.
    a = object;
    EXPECT_EQ(object->GetCount(), 1);

    KPTR<TEST_POINT> slot;
    // The placeholder is a marker and not an object, so the slot must neither count it nor release
    // it.
    slot = kptr_placeholder<TEST_POINT>();
    EXPECT_TRUE(slot == kptr_placeholder<TEST_POINT>());
    slot = object;  // over the placeholder: nothing released
    EXPECT_EQ(object->GetCount(), 2);
    slot = kptr_placeholder<TEST_POINT>();
    EXPECT_EQ(object->GetCount(), 1);

    ClearBoxes();
    Thrown t = Catch([] { KOBJ::UnsetPtr(static_cast<KOBJ**>(nullptr)); });
    EXPECT_EQ(t.text, "KOBJ::UnsetPtr(): trying to unset NULL pointer address");
    EXPECT_EQ(t.code, 4);
}

TEST(KPointerSlots, MakeUnique) {
    // Held by the slot and by the frame's result: the result lets go, the object stays.
    KPTR<TEST_POINT> slot(new TEST_POINT(1, 1));
    TEST_POINT* first = slot;
    // The frame's result becomes the second holder, so the object is shared when MakeUnique looks
    // at it.
    kval_set_object(first, &kframe_current()->m_result);
    KOBJ::MakeUnique(slot.Slot());
    EXPECT_EQ(slot.Get(), first);
    EXPECT_EQ(first->GetCount(), 1);
    EXPECT_EQ(kframe_current()->m_result.type, KV_UNDEF);

    // Held by another holder: the slot gets a copy.
    KPTR<TEST_POINT> other(first);
    KOBJ::MakeUnique(slot.Slot());
    EXPECT_NE(slot.Get(), first);
    EXPECT_TRUE(slot->IsEqual(first));
    // The slot's reference went back when it received the copy, leaving first to its other holder
    // alone.
    EXPECT_EQ(first->GetCount(), 1);
    EXPECT_EQ(slot->GetCount(), 1);

    // A class that cannot duplicate keeps the shared object rather than losing it.
    KPTR<TEST_NODUP> shared(new TEST_NODUP);
    KPTR<TEST_NODUP> again(shared);
    KOBJ::MakeUnique(again.Slot());
    EXPECT_EQ(again.Get(), shared.Get());
    EXPECT_EQ(shared->GetCount(), 2);

    KPTR<TEST_POINT> empty;
    // An empty slot stays empty and raises nothing.
    KOBJ::MakeUnique(empty.Slot());
    EXPECT_EQ(empty.Get(), nullptr);
}

TEST(KObjectLife, BadInputAndMissingOperations) {
    TEST_POINT point;
    // The text is built from the object's runtime class, and the code is 0, unlike the 4 of the
    // counting errors.
    Thrown t = Catch([&] { KOBJ::ReportBadInput(&point); });
    EXPECT_TRUE(t.tarso);
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(t.text, "Error in input file: bad TEST_POINT");

    ClearTraces();
    TEST_NODUP nodup;
    // Without an implementation Dup answers null and leaves a trace, so callers must be ready for
    // null.
    EXPECT_EQ(nodup.Dup(), nullptr);
    ASSERT_EQ(Traces().size(), 1u);
    EXPECT_EQ(Traces()[0], "Missing TEST_NODUP::Dup()\n");
    EXPECT_EQ(KOBJ::CallDup(nullptr), nullptr);
}

TEST(KObjectLife, TakeContentsMovesTheValues) {
    TEST_POINT target(1, 1);
    TEST_POINT source(7, 8);
    uint32_t serial = target.GetSerial();
    target.TakeContents(&source);
    EXPECT_EQ(target.x, 7);
    EXPECT_EQ(target.y, 8);
    EXPECT_EQ(source.x, 0);
    // The serial identifies the object and is not part of its value, so it does not move with the
    // contents.
    EXPECT_EQ(target.GetSerial(), serial);
}

TEST(KSystemVariables, ObjectVariableOwnsItsObject) {
    // Static because the rows keep its address. Both rows share this one slot; the second also
    // names a class tag that its objects must have.
    static KPTR<KOBJ> storage;
    static SYSVAR_DESC rows[2] = {
        {"object", "General variable for saving an object", 0x0014, &storage, nullptr,
         sysvar_object_set, nullptr, 0, nullptr, 0x00400000, 0, 0, 0},
        {"points", "test", 0x0004, &storage, nullptr, sysvar_object_set, nullptr, ktag("tpnt"),
         nullptr, 0, 0, 0, 0},
    };
    // The table is global, so it is taken down again at the end, before later tests could find
    // these rows.
    sysvar_table_rows = rows;
    sysvar_table_size = 2;

    KVAL value;
    KPTR<TEST_POINT> point(new TEST_POINT);
    kval_set_object(point, &value);
    // The setter answers 1 when it accepted the value and 0 when it refused it.
    EXPECT_EQ(sysvar_object_set(&value, &rows[0]), 1);
    EXPECT_EQ(storage.Get(), point.Get());
    EXPECT_EQ(kobj_owner_sysvar(point), &rows[0]);
    EXPECT_EQ(kobj_owner_var(point), nullptr);
    // With TRUE the row's name comes back behind an "@"; with FALSE the same object has an empty
    // name.
    EXPECT_STREQ(kobj_var_name(point, TRUE), "@object");
    EXPECT_STREQ(kobj_var_name(point, FALSE), "");

    // Another object: the previous one forgets its owner.
    KPTR<TEST_OTHER> other(new TEST_OTHER);
    kval_set_object(other, &value);
    EXPECT_EQ(sysvar_object_set(&value, &rows[0]), 1);
    EXPECT_EQ(point->GetOwner(), 0u);
    // A row that names a class refuses another class.
    EXPECT_EQ(sysvar_object_set(&value, &rows[1]), 0);

    // The two getters differ: one gives an object value that holds no object, the other no value
    // at all.
    sysvar_null_get(&value, &rows[0]);
    EXPECT_TRUE(value.IsNullObject());
    sysvar_noval_get(&value, &rows[0]);
    EXPECT_EQ(value.type, KV_UNDEF);
    // The slot outlives the test, so it has to let go of its object here.
    storage = nullptr;
    sysvar_table_rows = nullptr;
    sysvar_table_size = 0;
}
