// Run-time classes and module state: kinds, dynamic creation, lookup by name across modules, and
// the handles each module keeps for itself.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ArchiveKit.h"
#include "TestModule.h"
#include "plat/Modules.h"

// Tests run-time class records on three levels of support: CRtAnimal can be identified, CRtDog can
// also be created from its record, and CRtPuppy can also be archived. The tests compare record
// pointers rather than names, because the test library has a class that shares its name with one
// here. Which module answers first depends on the current module state, which AFX_MANAGE_STATE
// switches for one scope and then restores.
class CRtAnimal : public CObject {
    DECLARE_DYNAMIC(CRtAnimal)
};
IMPLEMENT_DYNAMIC(CRtAnimal, CObject)

class CRtDog : public CRtAnimal {
    DECLARE_DYNCREATE(CRtDog)
public:
    // A value other than zero shows that CreateObject runs the constructor and does not just
    // reserve memory.
    int legs = 4;
};
IMPLEMENT_DYNCREATE(CRtDog, CRtAnimal)

class CRtPuppy : public CRtDog {
    DECLARE_SERIAL(CRtPuppy)
public:
    // Makes the class larger than its base, so a recorded size taken from CRtDog would be noticed.
    char extra[40] = {};
};
IMPLEMENT_SERIAL(CRtPuppy, CRtDog, VERSIONABLE_SCHEMA | 3)

namespace {

// The test program's own class of a name the test module also uses.
class CModuleTwin : public CObject {
    // The unnamed namespace gives the class internal linkage, so its record stays distinct from
    // the library's in spite of the equal name.
    DECLARE_DYNCREATE(CModuleTwin)
};
IMPLEMENT_DYNCREATE(CModuleTwin, CObject)

TEST(RuntimeClass, RecordsNameSizeSchemaAndBase) {
    CRuntimeClass* puppy = RUNTIME_CLASS(CRtPuppy);
    EXPECT_STREQ(puppy->m_lpszClassName, "CRtPuppy");
    EXPECT_EQ(puppy->m_nObjectSize, static_cast<int>(sizeof(CRtPuppy)));
    EXPECT_EQ(puppy->m_wSchema, VERSIONABLE_SCHEMA | 3);
    EXPECT_EQ(puppy->GetBaseClass(), RUNTIME_CLASS(CRtDog));
    EXPECT_EQ(CRtPuppy::_GetBaseClass(), RUNTIME_CLASS(CRtDog));
    // 0xFFFF is the schema of a class without serial support, and IsSerializable tests for it.
    EXPECT_EQ(RUNTIME_CLASS(CRtAnimal)->m_wSchema, 0xFFFFu);
    EXPECT_EQ(RUNTIME_CLASS(CObject)->GetBaseClass(), nullptr);
}

// IsKindOf goes from the object's own record up through the base records, so a puppy is a dog but
// a dog is no puppy. A null class matches nothing.
TEST(RuntimeClass, KindsFollowTheBaseChain) {
    CRtPuppy puppy;
    CRtDog dog;
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CRtDog)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CRtAnimal)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CRtPuppy)));
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CArchPoint)));
    EXPECT_FALSE(dog.IsKindOf(nullptr));
    EXPECT_TRUE(puppy.IsSerializable());
    EXPECT_FALSE(dog.IsSerializable());
    EXPECT_EQ(puppy.GetRuntimeClass(), RUNTIME_CLASS(CRtPuppy));
    CFileException fe;
    EXPECT_TRUE(fe.IsKindOf(RUNTIME_CLASS(CException)));
    CMemFile mf;
    EXPECT_TRUE(mf.IsKindOf(RUNTIME_CLASS(CFile)));
}

TEST(RuntimeClass, DynamicCreation) {
    CObject* dog = RUNTIME_CLASS(CRtDog)->CreateObject();
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->GetRuntimeClass(), RUNTIME_CLASS(CRtDog));
    EXPECT_EQ(static_cast<CRtDog*>(dog)->legs, 4);
    delete dog;
    EXPECT_EQ(RUNTIME_CLASS(CRtAnimal)->CreateObject(), nullptr);  // dynamic, not creatable
    CObject* puppy = CRuntimeClass::FromName("CRtPuppy")->CreateObject();
    EXPECT_TRUE(puppy->IsKindOf(RUNTIME_CLASS(CRtPuppy)));
    delete puppy;
}

// Freed objects are kept for the next ones: a block must never go to a request larger than it
// holds, whatever size or thread freed it, and blocks freed by a thread that ends go back.
TEST(RuntimeClass, ObjectMemoryFreedAndMadeAgainHoldsWhatIsAsked) {
    constexpr size_t kLargest = 1400;
    // Makes one block of each size from 1 to 1400, or from 1400 down to 1. Changing the direction
    // between rounds asks for sizes in another order than they were freed, so a block kept under
    // the wrong size would come up too small.
    auto makeAll = [](std::vector<std::pair<BYTE*, size_t>>& blocks, bool reverse) {
        for (size_t i = 1; i <= kLargest; ++i) {
            const size_t n = reverse ? kLargest + 1 - i : i;
            BYTE* p = static_cast<BYTE*>(CObject::operator new(n));
            ASSERT_GE(malloc_usable_size(p), n);
            // The fill is the low byte of the size, 0x2C for 300 bytes, so neighbouring sizes
            // differ and an overlap shows up in the later check.
            std::memset(p, static_cast<int>(n & 0xFF), n);
            blocks.emplace_back(p, n);
        }
    };
    // Freed by size (as a delete of an object does) and without one (a derived class's own
    // delete), by turns; blocks of the plain heap only without a size.
    auto checkAndFree = [](std::vector<std::pair<BYTE*, size_t>>& blocks, bool plainHeap = false) {
        // All blocks are checked before the first is freed, because freeing may overwrite their
        // contents.
        for (auto [p, n] : blocks)
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(p[i], static_cast<BYTE>(n & 0xFF)) << "block of " << n << " overwritten";
        for (auto [p, n] : blocks) {
            // Odd sizes are freed with their size and even ones without it, so both ways feed the
            // same store of freed blocks.
            if (n % 2 && !plainHeap)
                CObject::operator delete(p, n);
            else
                CObject::FreeMemory(p);
        }
        blocks.clear();
    };
    std::vector<std::pair<BYTE*, size_t>> blocks;
    makeAll(blocks, false);
    checkAndFree(blocks);
    makeAll(blocks, true);
    // Freed on a thread that then ends, and blocks of the plain heap freed as objects.
    std::thread([&] { checkAndFree(blocks); }).join();
    for (size_t n : {8, 24, 40, 200})
        blocks.emplace_back(static_cast<BYTE*>(std::memset(std::malloc(n), int(n), n)), n);
    checkAndFree(blocks, true);
    // A last round draws on whatever the ended thread and the plain heap blocks left behind.
    makeAll(blocks, false);
    checkAndFree(blocks);
}

TEST(RuntimeClass, FromNameSearchesEveryModule) {
    EXPECT_EQ(CRuntimeClass::FromName("CRtDog"), RUNTIME_CLASS(CRtDog));
    EXPECT_EQ(CRuntimeClass::FromName("CArchPoint"), RUNTIME_CLASS(CArchPoint));
    EXPECT_EQ(CRuntimeClass::FromName("CMemFile"), RUNTIME_CLASS(CMemFile));  // the framework's
    EXPECT_EQ(CRuntimeClass::FromName("CModuleOnly"), TestModuleClass());     // the other module's
    EXPECT_EQ(CRuntimeClass::FromName("crtdog"), nullptr);                    // exact names only
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

TEST(RuntimeClass, TheCurrentModuleIsAskedFirst) {
    // If both names led to one record, the checks below would pass whichever module was asked.
    ASSERT_NE(TestModuleTwin(), RUNTIME_CLASS(CModuleTwin));
    EXPECT_EQ(CRuntimeClass::FromName("CModuleTwin"), RUNTIME_CLASS(CModuleTwin));
    EXPECT_EQ(TestModuleFromName("CModuleTwin"), TestModuleTwin());
    {
        AFX_MANAGE_STATE(TestModuleState());
        EXPECT_EQ(CRuntimeClass::FromName("CModuleTwin"), TestModuleTwin());
    }
    EXPECT_EQ(CRuntimeClass::FromName("CModuleTwin"), RUNTIME_CLASS(CModuleTwin));
}

// The archive holds only the class's name, so loading has to find it in the library's registry
// while the program's state is current.
TEST(RuntimeClass, ArchivesFindClassesOfOtherModules) {
    CObject* made = TestModuleClass()->CreateObject();
    Bytes bytes = Store([&](CArchive& ar) { ar << made; });
    LoadWith(Medium::Memory, 512, bytes, [&](CArchive& ar) {
        CObject* back;
        ar >> back;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetRuntimeClass(), TestModuleClass());
        // The archive created this object and handed it over, so the test deletes it.
        delete back;
    });
    delete made;
}

TEST(ModuleState, EachModuleKeepsItsOwnState) {
    // The same call gives a different state in each module: the program's here, the library's
    // inside TestModuleState.
    AFX_MODULE_STATE* mine = AfxGetStaticModuleState();
    AFX_MODULE_STATE* theirs = TestModuleState();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(AfxGetModuleState(), mine);  // the executable's is the default
    EXPECT_EQ(AfxGetAppModuleState(), mine);
    EXPECT_FALSE(mine->m_bDLL);
    EXPECT_TRUE(theirs->m_bDLL);
    EXPECT_EQ(AfxGetInstanceHandle(), plat::ExecutableModule());
    // The address of an exported function tells which module the state should belong to.
    EXPECT_EQ(theirs->m_hCurrentInstanceHandle,
              plat::ModuleFromAddress(reinterpret_cast<const void*>(&TestModuleState)));
    EXPECT_NE(theirs->m_hCurrentInstanceHandle, mine->m_hCurrentInstanceHandle);

    // Each registry holds its own module's classes.
    bool found = false;
    for (CRuntimeClass* p = theirs->m_pFirstClass; p; p = p->m_pNextClass)
        found |= p == TestModuleClass();
    EXPECT_TRUE(found);
    for (CRuntimeClass* p = mine->m_pFirstClass; p; p = p->m_pNextClass)
        EXPECT_NE(p, TestModuleClass());
}

TEST(ModuleState, ResourceHandlesArePerModuleAndSwitchWithTheState) {
    HINSTANCE exe = AfxGetResourceHandle();
    HINSTANCE lib = TestModuleResourceHandle();
    // Until it is set, a module's resource handle is its own instance handle.
    EXPECT_EQ(lib, TestModuleState()->m_hCurrentInstanceHandle);
    // The value is only compared and no resource is loaded from it, so it need not be a real
    // module.
    auto* fake = reinterpret_cast<HINSTANCE>(0x12340000);
    TestModuleSetResourceHandle(fake);
    EXPECT_EQ(TestModuleResourceHandle(), fake);
    EXPECT_EQ(AfxGetResourceHandle(), exe);  // the executable's is untouched
    {
        AFX_MANAGE_STATE(TestModuleState());
        EXPECT_EQ(AfxGetResourceHandle(), fake);
        {
            // Switches nest: leaving this block returns to the library's state, and leaving the
            // outer one to the program's.
            AFX_MANAGE_STATE(AfxGetStaticModuleState());
            EXPECT_EQ(AfxGetResourceHandle(), exe);
        }
        EXPECT_EQ(AfxGetResourceHandle(), fake);
    }
    EXPECT_EQ(AfxGetResourceHandle(), exe);
    // The library's state outlives this test, so the real handle is put back for the others.
    TestModuleSetResourceHandle(lib);
}

TEST(ModuleState, ExtraSlotsAreKeptPerModule) {
    // The slot is found by this address, and being static keeps it valid as long as the stored
    // value.
    static int key;
    // Extra returns a reference, so the slot can be assigned directly.
    AfxGetStaticModuleState()->Extra(&key) = &key;
    EXPECT_EQ(AfxGetStaticModuleState()->Extra(&key), &key);
    // A slot that was not set in a module reads as null there.
    EXPECT_EQ(TestModuleState()->Extra(&key), nullptr);
}

}  // namespace
