// Reference counting, the orphan list, stored lists of shared objects and the list cursor.
#include <afxmt.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "model/CListIterator.h"
#include "model/RefObject.h"
#include "shell/MessageLog.h"
#include "log_kit.h"

namespace {

// Counts its own destruction.
class Probe : public RefObject {
public:
    explicit Probe(int* deaths = nullptr) : m_pDeaths(deaths) {}
    Probe(const Probe& other) : RefObject(other), m_pDeaths(other.m_pDeaths) {}
    ~Probe() override {
        if (m_pDeaths)
            ++*m_pDeaths;
    }

private:
    int* m_pDeaths;
};

}  // namespace

// A stored kind other than RefObject, for the typed list checks.
class StoredKind : public RefObject {
    DECLARE_SERIAL(StoredKind)
public:
    int m_value = 0;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << m_value;
        else
            ar >> m_value;
    }
};
IMPLEMENT_SERIAL(StoredKind, RefObject, VERSIONABLE_SCHEMA | 1)

namespace {

// A fresh root with the message log open, so the traces can be read back.
class RefObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        RefObject::DeleteOrphans();
        m_log = std::make_unique<MessageLog>(CString("C:\\refobject.log"));
        ASSERT_TRUE(MessageLog::IsLogging());
    }
    void TearDown() override { RefObject::DeleteOrphans(); }

    // The traces written after the three header lines.
    std::string Traces() {
        return log_kit::TracesAfterHeader("C:\\refobject.log");
    }

    kavlo::test::TempRoot m_root;
    std::unique_ptr<MessageLog> m_log;
};

TEST_F(RefObjectTest, HeapObjectIsAnOrphanUntilReferencedAndGoesWithItsLastReference) {
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    EXPECT_TRUE(p->IsHeapObject());
    EXPECT_TRUE(p->IsOrphan());
    EXPECT_EQ(p->GetRefCount(), 1);
    {
        RefPtr<Probe> owner(p);
        EXPECT_FALSE(p->IsOrphan());
        EXPECT_EQ(p->GetRefCount(), 1);
        RefPtr<Probe> second(owner);
        EXPECT_EQ(p->GetRefCount(), 2);
        owner = owner;  // assigning its own object keeps it alive
        owner = second.Get();
        EXPECT_EQ(p->GetRefCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Traces(), "");
}

TEST_F(RefObjectTest, StackObjectIsNeverDeletedByItsReferences) {
    int deaths = 0;
    {
        Probe local(&deaths);
        EXPECT_FALSE(local.IsHeapObject());
        EXPECT_FALSE(local.IsOrphan());
        EXPECT_EQ(local.GetRefCount(), 1);
        {
            RefPtr<Probe> ref(&local);
            EXPECT_EQ(local.GetRefCount(), 2);
        }
        EXPECT_EQ(local.GetRefCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Traces(), "");
}

TEST_F(RefObjectTest, DestroyingAnObjectThatIsStillReferencedIsTraced) {
    // The pointer outlives the object; its storage is never destroyed, so it never releases.
    alignas(RefPtr<Probe>) unsigned char storage[sizeof(RefPtr<Probe>)];
    {
        Probe local;
        ::new (storage) RefPtr<Probe>(&local);
    }
    EXPECT_EQ(Traces(), "RefObject: destroying object with 1 references\r\n");
}

TEST_F(RefObjectTest, OrphansLeftAtExitAreDeletedNewestFirstWithTheirTrace) {
    int deaths = 0;
    new Probe(&deaths);
    new Probe(&deaths);
    Probe* kept = new Probe(&deaths);
    RefPtr<Probe> owner(kept);
    RefObject::DeleteOrphans();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(Traces(),
              "Deleting orphan class RefObject *\r\nDeleting orphan class RefObject *\r\n");
    EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST_F(RefObjectTest, CopyIsANewOrphanAndItsDeletionIsQuiet) {
    int deaths = 0;
    RefPtr<Probe> original(new Probe(&deaths));
    Probe* copy = new Probe(*original);
    EXPECT_TRUE(copy->IsOrphan());
    EXPECT_EQ(copy->GetRefCount(), 1);
    { RefPtr<Probe> ref(copy); }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Traces(), "RefObject copy constructor invoked\r\n");
}

TEST_F(RefObjectTest, MakeOrphanHandsTheObjectBackToTheList) {
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    {
        RefPtr<Probe> ref(p);
        p->MakeOrphan();
        p->MakeOrphan();  // already there: nothing more
        EXPECT_EQ(p->GetRefCount(), 2);
    }
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(p->IsOrphan());
    p->RemoveOrphan();  // drops the list's reference: the last one
    EXPECT_EQ(deaths, 1);
}

TEST_F(RefObjectTest, WorkerThreadsMakeHeapObjectsSafely) {
    std::atomic<int> wrong{0};
    std::atomic<int> deaths{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            int mine = 0;
            for (int i = 0; i < 2000; i++) {
                Probe* p = new Probe(&mine);
                if (!p->IsHeapObject() || !p->IsOrphan())
                    wrong++;
                RefPtr<Probe> ref(p);
            }
            deaths += mine;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(deaths, 8000);
}

// ---- stored lists

std::vector<BYTE> RefobjectStore(CObject& object) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
    }
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

template <class LIST>
void RefobjectLoad(LIST& list, std::vector<BYTE> bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    list.Serialize(ar);
}

TEST_F(RefObjectTest, StoredListIsCountThenObjectsWithBackReferences) {
    CList<RefPtr<RefObject>> list;
    RefPtr<RefObject> shared(new RefObject);
    list.AddTail(shared);
    list.AddTail(shared);
    std::vector<BYTE> bytes = RefobjectStore(list);
    const std::vector<BYTE> expected = {
        0x02, 0x00,                          // count
        0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00,  // new class, schema 1
        'R',  'e',  'f',  'O',  'b',  'j',
        'e',  'c',  't',  0x02, 0x00};  // the same object again: index 2
    EXPECT_EQ(bytes, expected);

    CList<RefPtr<RefObject>> loaded;
    RefobjectLoad(loaded, bytes);
    ASSERT_EQ(loaded.GetCount(), 2);
    RefObject* first = loaded.GetHead();
    EXPECT_EQ(first, static_cast<RefObject*>(loaded.GetTail()));
    EXPECT_FALSE(first->IsOrphan());
    EXPECT_EQ(first->GetRefCount(), 2);
}

TEST_F(RefObjectTest, LoadingRefusesObjectsOfTheWrongKind) {
    CList<RefPtr<RefObject>> list;
    list.AddTail(RefPtr<RefObject>(new RefObject));
    std::vector<BYTE> bytes = RefobjectStore(list);

    CList<RefPtr<StoredKind>> typed;
    int cause = -1;
    try {
        RefobjectLoad(typed, bytes);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::badClass);

    CStringList strings;
    strings.AddTail("x");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteCount(1);
        ar.WriteObject(&strings);
    }
    std::vector<BYTE> foreign(file.GetLength());
    file.SeekToBegin();
    file.Read(foreign.data(), static_cast<UINT>(foreign.size()));
    cause = -1;
    try {
        CList<RefPtr<RefObject>> any;
        RefobjectLoad(any, foreign);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::badClass);
}

TEST_F(RefObjectTest, TypedListRoundTrip) {
    CList<RefPtr<StoredKind>> list;
    for (int v : {7, 9}) {
        RefPtr<StoredKind> item(new StoredKind);
        item->m_value = v;
        list.AddTail(item);
    }
    CList<RefPtr<StoredKind>> loaded;
    RefobjectLoad(loaded, RefobjectStore(list));
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetHead()->m_value, 7);
    EXPECT_EQ(loaded.GetTail()->m_value, 9);
}

// ---- the list cursor

using RefList = CList<RefPtr<RefObject>>;
using RefIterator = CListIterator<RefList, RefObject*>;

TEST_F(RefObjectTest, IteratorTurnsRound) {
    RefList list;
    RefObject* items[3];
    for (auto& item : items) {
        item = new RefObject;
        list.AddTail(RefPtr<RefObject>(item));
    }
    RefIterator it(list);
    EXPECT_EQ(it.Current(), items[0]);
    EXPECT_EQ(it.GetIndex(), 0);
    EXPECT_EQ(it.First(), items[0]);
    EXPECT_EQ(it.GetIndex(), 0);
    EXPECT_EQ(it.Next(), items[1]);
    EXPECT_EQ(it.GetIndex(), 1);
    EXPECT_EQ(it.Prev(), items[0]);
    EXPECT_EQ(it.GetIndex(), 0);
    // The elements are read as counted copies: the list's references are all that remain.
    EXPECT_EQ(items[0]->GetRefCount(), 1);

    EXPECT_EQ(it.Last(), items[2]);
    EXPECT_EQ(it.GetIndex(), 2);
    EXPECT_EQ(it.Prev(), items[1]);
    EXPECT_EQ(it.Next(), items[2]);
    EXPECT_EQ(it.GetIndex(), 2);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.Current(), nullptr);
    // Off the end and back.
    EXPECT_EQ(it.Prev(), items[2]);
    EXPECT_EQ(it.GetIndex(), 2);
    it.First();
    EXPECT_EQ(it.Prev(), nullptr);
    EXPECT_EQ(it.Next(), items[0]);
    EXPECT_EQ(it.GetIndex(), 0);
}

TEST_F(RefObjectTest, IteratorFindAndEmptyLists) {
    RefList list;
    RefIterator empty(list);
    EXPECT_EQ(empty.Current(), nullptr);
    EXPECT_EQ(empty.Last(), nullptr);
    EXPECT_EQ(empty.First(), nullptr);

    RefObject* a = new RefObject;
    RefObject* b = new RefObject;
    list.AddTail(RefPtr<RefObject>(a));
    list.AddTail(RefPtr<RefObject>(b));
    RefPtr<RefObject> stranger(new RefObject);
    RefIterator it(list);
    EXPECT_EQ(it.Find(b), b);
    EXPECT_EQ(it.GetIndex(), 1);
    EXPECT_EQ(it.Find(stranger), nullptr);
    EXPECT_EQ(it.Current(), nullptr);

    // Plain pointer lists work the same way.
    CList<RefObject*> plain;
    plain.AddTail(a);
    plain.AddTail(b);
    CListIterator<CList<RefObject*>, RefObject*> pit(plain);
    EXPECT_EQ(pit.Next(), b);
    EXPECT_EQ(pit.Prev(), a);
}

}  // namespace

// The hardware library's copy behaves the same without traces or lock, and keeps its own orphans.
#include "KestorRefProbe.h"

namespace {

TEST_F(RefObjectTest, HardwareLibraryVariantCountsTheSameWithoutTraces) {
    KestorRefProbeResult result = RunKestorRefProbe();
    EXPECT_TRUE(result.heapIsOrphan);
    EXPECT_EQ(result.countWhileReferenced, 1);
    EXPECT_TRUE(result.copyIsOrphan);
    EXPECT_TRUE(result.deletedOnLastRelease);
    EXPECT_TRUE(result.stackIsNotHeap);
    EXPECT_EQ(Traces(), "");  // not even the copy constructor's line
}

}  // namespace

namespace {

class Throwing : public RefObject {
public:
    explicit Throwing(int) {}
};

int RefobjectFail() { throw 1; }

TEST_F(RefObjectTest, AFailedNewLeavesNoStaleAddressBehind) {
    for (int i = 0; i < 20; i++) {
        try {
            new Throwing(RefobjectFail());
        } catch (int) {
        }
    }
    Probe* p = new Probe;
    EXPECT_TRUE(p->IsHeapObject());
    RefPtr<Probe> ref(p);
}

}  // namespace
