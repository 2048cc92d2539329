// Objects through the class registry: aggregation, the rules of QueryInterface, class objects
// registered at run time, and the per-thread initialisation count.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ole2.h"
#include "plat/Com.h"

namespace {

DEFINE_GUID(CLSID_TestGain, 0x5D561E61, 0x1D4C, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB,
            0x01);
DEFINE_GUID(CLSID_TestSolo, 0x5D561E61, 0x1D4C, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB,
            0x02);
DEFINE_GUID(CLSID_TestMissing, 0x5D561E61, 0x1D4C, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB,
            0x03);
DEFINE_GUID(IID_ITestGain, 0xDE87F242, 0x29F6, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB,
            0x01);
DEFINE_GUID(IID_ITestMeter, 0xDE87F242, 0x29F6, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB,
            0x02);
DEFINE_GUID(IID_ITestOther, 0xDE87F242, 0x29F6, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB,
            0x03);

struct ITestGain : public IUnknown {
    STDMETHOD(SetGain)(LONG gain) = 0;
    STDMETHOD(GetGain)(LONG* gain) = 0;
};
struct ITestMeter : public IUnknown {
    STDMETHOD(Peak)(LONG* peak) = 0;
};

int g_gainsAlive = 0;

class Gain : public CUnknown, public ITestGain, public ITestMeter {
public:
    DECLARE_IUNKNOWN

    explicit Gain(IUnknown* outer) : CUnknown("Gain", outer) { ++g_gainsAlive; }
    ~Gain() override { --g_gainsAlive; }

    static CUnknown* Create(LPUNKNOWN outer, HRESULT* phr) { return new Gain(outer); }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ITestGain)
            return GetInterface(static_cast<ITestGain*>(this), ppv);
        if (riid == IID_ITestMeter)
            return GetInterface(static_cast<ITestMeter*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP SetGain(LONG gain) override {
        gain_ = gain;
        return S_OK;
    }
    STDMETHODIMP GetGain(LONG* gain) override {
        *gain = gain_;
        return S_OK;
    }
    STDMETHODIMP Peak(LONG* peak) override {
        *peak = gain_ * 2;
        return S_OK;
    }
    LONG OwnCount() const { return m_cRef; }

private:
    LONG gain_ = 0;
};

// An outer object written by hand, as a filter that aggregates a helper would be.
int g_mixersAlive = 0;

class Mixer final : public IUnknown {
public:
    Mixer() { ++g_mixersAlive; }
    ~Mixer() {
        if (inner_)
            inner_->Release();
        --g_mixersAlive;
    }
    HRESULT Init() {
        return CoCreateInstance(CLSID_TestGain, this, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&inner_));
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (riid == IID_ITestGain || riid == IID_ITestMeter)
            return inner_->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    IUnknown* inner() const { return inner_; }

private:
    ULONG refs_ = 1;
    IUnknown* inner_ = nullptr;
};

void* const kSentinel = reinterpret_cast<void*>(0x1234);

template <typename T>
T* Query(IUnknown* object, REFIID riid) {
    void* out = nullptr;
    EXPECT_EQ(object->QueryInterface(riid, &out), S_OK);
    return static_cast<T*>(out);
}

class ComObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        g_gainsAlive = 0;
        g_mixersAlive = 0;
    }
    void TearDown() override {
        CoUninitialize();
        EXPECT_EQ(g_gainsAlive, 0) << "an object leaked";
        EXPECT_EQ(g_mixersAlive, 0) << "an outer object leaked";
    }
    plat::com::ClassRegistration gain_{CLSID_TestGain, &Gain::Create};
};

TEST_F(ComObjects, AggregatedObjectSpeaksForItsOuterObject) {
    ASSERT_TRUE(gain_.Added());
    auto* mixer = new Mixer;
    ASSERT_EQ(mixer->Init(), S_OK);
    ASSERT_EQ(g_gainsAlive, 1);
    IUnknown* identity = static_cast<IUnknown*>(mixer);

    // The outer object answers the inner object's interfaces.
    auto* gain = Query<ITestGain>(identity, IID_ITestGain);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->SetGain(7), S_OK);

    // The inner object's interfaces report the outer object as identity and reach its siblings.
    EXPECT_EQ(Query<IUnknown>(gain, IID_IUnknown), identity);
    identity->Release();
    auto* meter = Query<ITestMeter>(gain, IID_ITestMeter);
    LONG peak = 0;
    EXPECT_EQ(meter->Peak(&peak), S_OK);
    EXPECT_EQ(peak, 14);
    EXPECT_EQ(Query<ITestGain>(meter, IID_ITestGain), gain);
    gain->Release();

    // References taken through the inner interfaces are the outer object's; the inner object is
    // held once, by the outer object.
    Gain* inner = static_cast<Gain*>(static_cast<ITestGain*>(gain));
    EXPECT_EQ(inner->OwnCount(), 1);
    EXPECT_EQ(gain->AddRef(), 4u);  // mixer's own, gain, meter, and this one
    EXPECT_EQ(gain->Release(), 3u);
    EXPECT_EQ(inner->OwnCount(), 1);

    meter->Release();
    gain->Release();
    EXPECT_EQ(g_gainsAlive, 1);
    mixer->Release();  // the last reference ends both
    EXPECT_EQ(g_mixersAlive, 0);
    EXPECT_EQ(g_gainsAlive, 0);
}

TEST_F(ComObjects, AggregationIsRefusedUnlessAskedForTheNonDelegatingUnknown) {
    auto* mixer = new Mixer;
    void* out = kSentinel;
    EXPECT_EQ(CoCreateInstance(CLSID_TestGain, mixer, CLSCTX_INPROC_SERVER, IID_ITestGain, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);

    plat::com::ClassRegistration solo(CLSID_TestSolo, &Gain::Create, plat::com::kClassNoAggregation);
    out = kSentinel;
    EXPECT_EQ(CoCreateInstance(CLSID_TestSolo, mixer, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_gainsAlive, 0);

    // The same class stands alone.
    ASSERT_EQ(CoCreateInstance(CLSID_TestSolo, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGain, &out),
              S_OK);
    static_cast<ITestGain*>(out)->Release();
    mixer->Release();
}

TEST_F(ComObjects, QueryInterfaceRulesHoldAloneAndAggregated) {
    void* alone = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestGain, nullptr, CLSCTX_INPROC_SERVER, IID_ITestMeter, &alone),
              S_OK);
    auto* mixer = new Mixer;
    ASSERT_EQ(mixer->Init(), S_OK);

    for (IUnknown* object : {static_cast<IUnknown*>(static_cast<ITestMeter*>(alone)),
                             static_cast<IUnknown*>(mixer)}) {
        SCOPED_TRACE(object == mixer ? "aggregated" : "alone");
        const IID* iids[] = {&IID_IUnknown, &IID_ITestGain, &IID_ITestMeter};
        auto* identity = Query<IUnknown>(object, IID_IUnknown);
        for (const IID* from : iids) {
            auto* a = Query<IUnknown>(object, *from);
            // Identity: every interface reports the same IUnknown.
            auto* id = Query<IUnknown>(a, IID_IUnknown);
            EXPECT_EQ(id, identity);
            id->Release();
            for (const IID* to : iids) {
                // Symmetry and transitivity: there and back gives the same interface pointer.
                auto* b = Query<IUnknown>(a, *to);
                auto* back = Query<IUnknown>(b, *from);
                EXPECT_EQ(back, a);
                back->Release();
                b->Release();
            }
            // An unknown interface: E_NOINTERFACE and a null pointer, whatever was there.
            void* out = kSentinel;
            EXPECT_EQ(a->QueryInterface(IID_ITestOther, &out), E_NOINTERFACE);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(a->QueryInterface(IID_ITestGain, nullptr), E_POINTER);
            a->Release();
        }
        identity->Release();
    }
    static_cast<ITestMeter*>(alone)->Release();
    mixer->Release();
}

TEST_F(ComObjects, CreationFailuresLeaveNothingBehind) {
    void* out = kSentinel;
    EXPECT_EQ(CoCreateInstance(CLSID_TestMissing, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);

    // An in-process class is not a local server.
    out = kSentinel;
    EXPECT_EQ(CoCreateInstance(CLSID_TestGain, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);

    // An interface the object lacks: the made object is deleted again.
    out = kSentinel;
    EXPECT_EQ(CoCreateInstance(CLSID_TestGain, nullptr, CLSCTX_INPROC_SERVER, IID_ITestOther, &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_gainsAlive, 0);

    // A creation function that reports failure, with and without an object.
    static bool s_withObject;
    auto failing = [](LPUNKNOWN outer, HRESULT* phr) -> CUnknown* {
        *phr = E_OUTOFMEMORY;
        return s_withObject ? new Gain(outer) : nullptr;
    };
    plat::com::ClassRegistration broken(CLSID_TestSolo, +failing);
    for (bool withObject : {false, true}) {
        s_withObject = withObject;
        out = kSentinel;
        EXPECT_EQ(CoCreateInstance(CLSID_TestSolo, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
                  E_OUTOFMEMORY);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(g_gainsAlive, 0);
    }
}

TEST_F(ComObjects, RegistrationLastsAsLongAsItsObject) {
    EXPECT_FALSE(plat::com::AddClass(CLSID_TestGain, &Gain::Create)) << "a second registration";
    {
        plat::com::ClassRegistration solo(CLSID_TestSolo, &Gain::Create);
        EXPECT_TRUE(plat::com::IsClassAdded(CLSID_TestSolo));
        plat::com::ClassRegistration again(CLSID_TestSolo, &Gain::Create);
        EXPECT_FALSE(again.Added());
    }
    // The refused duplicate did not remove the first one's entry early, and the first one's
    // destructor removed it.
    EXPECT_FALSE(plat::com::IsClassAdded(CLSID_TestSolo));
    void* out = kSentinel;
    EXPECT_EQ(CoCreateInstance(CLSID_TestSolo, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ComObjects, GeneralCreateFunctionAndClassFactory) {
    int calls = 0;
    plat::com::ClassRegistration general(CLSID_TestSolo,
        [&calls](LPUNKNOWN outer, REFIID riid, void** ppv) -> HRESULT {
            ++calls;
            if (outer)
                return CLASS_E_NOAGGREGATION;
            auto* gain = new Gain(nullptr);
            gain->NonDelegatingAddRef();
            HRESULT hr = gain->NonDelegatingQueryInterface(riid, ppv);
            gain->NonDelegatingRelease();
            return hr;
        });
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestSolo, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    LONG locks = plat::com::ServerLockCount();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(plat::com::ServerLockCount(), locks + 1);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(plat::com::ServerLockCount(), locks);

    void* out = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestGain, &out), S_OK);
    EXPECT_EQ(calls, 1);
    static_cast<ITestGain*>(out)->Release();
    factory->Release();
    EXPECT_EQ(g_gainsAlive, 0);
}

// A class object registered at run time, counting its references.
class CountingFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        ++made;
        return Gain::Create(outer, nullptr)->NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
    ULONG refs = 1;
    int made = 0;
};

HRESULT CreateFrom(REFCLSID clsid, DWORD context = CLSCTX_INPROC_SERVER) {
    void* out = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, context, IID_ITestGain, &out);
    if (out)
        static_cast<ITestGain*>(out)->Release();
    return hr;
}

TEST_F(ComObjects, RegisteredClassObjectsServeUntilRevoked) {
    CountingFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestMissing, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(factory.refs, 2u);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), S_OK);
    EXPECT_EQ(factory.made, 2);
    // A registered object takes precedence over a class added in code.
    DWORD over = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestGain, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &over),
              S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestGain), S_OK);
    EXPECT_EQ(factory.made, 3);

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(over), S_OK);
    EXPECT_EQ(factory.refs, 1u);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
}

TEST_F(ComObjects, SingleUseSuspendedAndLocalServerRegistrations) {
    CountingFactory factory;
    DWORD single = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestMissing, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_SINGLEUSE, &single),
              S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), REGDB_E_CLASSNOTREG) << "single use serves once";
    EXPECT_EQ(CoRevokeClassObject(single), S_OK);

    DWORD suspended = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestMissing, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &suspended),
              S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoResumeClassObjects(), S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), S_OK);
    EXPECT_EQ(CoRevokeClassObject(suspended), S_OK);

    // A multiple-use local server serves in-process requests too; a separate one does not.
    DWORD local = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestMissing, &factory, CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE, &local),
              S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing, CLSCTX_LOCAL_SERVER), S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing, CLSCTX_INPROC_SERVER), S_OK);
    EXPECT_EQ(CoRevokeClassObject(local), S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestMissing, &factory, CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTI_SEPARATE, &local),
              S_OK);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRevokeClassObject(local), S_OK);
    EXPECT_EQ(factory.refs, 1u);
}

TEST_F(ComObjects, ThreadsNeedInitialisationAndTheirRegistrationsEndWithIt) {
    CountingFactory factory;
    HRESULT uninitialised = S_OK, registered = E_FAIL, created = E_FAIL;
    DWORD cookie = 0;
    std::thread([&] {
        uninitialised = CreateFrom(CLSID_TestGain);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        registered = CoRegisterClassObject(CLSID_TestMissing, &factory, CLSCTX_INPROC_SERVER,
                                           REGCLS_MULTIPLEUSE, &cookie);
        created = CreateFrom(CLSID_TestMissing);
        CoUninitialize();
    }).join();
    EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);
    EXPECT_EQ(registered, S_OK);
    EXPECT_EQ(created, S_OK);
    // The thread's registration was revoked when its initialisation ended.
    EXPECT_EQ(factory.refs, 1u);
    EXPECT_EQ(CreateFrom(CLSID_TestMissing), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
}

TEST(ComInit, CountsPerThreadAndRefusesAChangeOfModel) {
    std::thread([] {
        EXPECT_EQ(plat::com::ThreadInitCount(), 0);
        CoUninitialize();  // without initialisation: nothing happens
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(plat::com::ThreadInitCount(), 2);
        EXPECT_EQ(CoInitialize(reinterpret_cast<void*>(1)), E_INVALIDARG);

        std::thread([] {
            EXPECT_EQ(plat::com::ThreadInitCount(), 0) << "counts are per thread";
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);
            CoUninitialize();
        }).join();

        CoUninitialize();
        EXPECT_EQ(plat::com::ThreadInitCount(), 1);
        CoUninitialize();
        EXPECT_EQ(plat::com::ThreadInitCount(), 0);
        // A new model is free once the count is back at 0.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(ComInit, OleInitialisationRidesOnTheThreadCount) {
    std::thread([] {
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(plat::com::ThreadInitCount(), 3);
        OleUninitialize();
        OleUninitialize();
        OleUninitialize();  // one too many: it must not take the CoInitialize with it
        EXPECT_EQ(plat::com::ThreadInitCount(), 1);
        CoUninitialize();
        EXPECT_EQ(plat::com::ThreadInitCount(), 0);
    }).join();
}

}  // namespace
