// Thread initialisation and the in-process class registry: classes that modules add in code and
// class objects registered at run time.
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ole2.h"
#include "plat/Com.h"

namespace plat::com {
namespace {

// Keeps per-thread initialisation counts and a process-wide class registry, and turns a class id
// into an object. CoCreateInstance asks CoGetClassObject for a factory, which is either an object
// from CoRegisterClassObject or a CodeClassFactory wrapped around a function given to AddClass;
// the registered object wins. CoInitializeEx must have run on the calling thread first, and when
// that thread's count returns to 0 its registered objects are revoked. One mutex guards the
// registry, and references are dropped after it is released.
struct ThreadState {
    int count = 0;     // CoInitialize depth
    int oleCount = 0;  // OleInitialize depth
    bool multithreaded = false;
};
thread_local ThreadState t_thread;

// AddClass sets one of the two functions; CodeClassFactory::CreateInstance takes a null unknownFn
// to mean that objectFn is the one to call.
struct CodeClass {
    CreateUnknownFn unknownFn = nullptr;
    CreateObjectFn objectFn;
    DWORD flags = 0;
};

struct RegisteredObject {
    DWORD cookie;
    GUID clsid;
    IUnknown* object;  // a reference is held
    DWORD context;
    DWORD flags;
    std::thread::id owner;
    bool suspended;
    bool used;  // a single-use object that was handed out
};

// lock covers the other three members. Release and QueryInterface on registered objects run with
// it free, because their code may call back into the registry and one thread must not lock a
// std::mutex twice.
struct Registry {
    std::mutex lock;
    std::map<GUID, CodeClass, GuidLess> classes;
    std::vector<RegisteredObject> objects;
    DWORD nextCookie = 1;
};

// Never destroyed: modules remove their classes while the process ends, in any order.
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

std::atomic<LONG> g_serverLocks{0};

constexpr DWORD kInprocContexts = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

// The class factory of a class added in code; one is made for each request.
class CodeClassFactory final : public IClassFactory {
public:
    explicit CodeClassFactory(CodeClass cls) : cls_(std::move(cls)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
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

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // An aggregated object must hand its non-delegating unknown to the outer object.
        if (outer && riid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        // objectFn gets outer and riid and does the query itself. Its class is added with flags at
        // 0, so refusing aggregation is up to the function.
        if (!cls_.unknownFn) {
            HRESULT hr = cls_.objectFn(outer, riid, ppv);
            if (FAILED(hr))
                *ppv = nullptr;
            return hr;
        }
        if (outer && (cls_.flags & kClassNoAggregation))
            return CLASS_E_NOAGGREGATION;
        HRESULT hr = S_OK;
        CUnknown* object = cls_.unknownFn(outer, &hr);
        if (!object)
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        // Hold the object while asking, so that a failure (of making or of the query) deletes it.
        object->NonDelegatingAddRef();
        // On success the query adds the caller's reference, and the release below drops only the
        // temporary one.
        if (SUCCEEDED(hr))
            hr = object->NonDelegatingQueryInterface(riid, ppv);
        object->NonDelegatingRelease();
        if (FAILED(hr))
            *ppv = nullptr;
        return hr;
    }

    STDMETHODIMP LockServer(BOOL fLock) override {
        g_serverLocks += fLock ? 1 : -1;
        return S_OK;
    }

private:
    // Starts at 1 for the creator: the query in CoGetClassObject raises it to 2 and the Release
    // there leaves the caller with 1, or deletes the factory when the query failed.
    std::atomic<ULONG> refs_{1};
    CodeClass cls_;
};

bool Add(REFCLSID clsid, CodeClass cls) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // emplace leaves an existing entry alone, so the first function added for a class id stays and
    // a second add returns false.
    return r.classes.emplace(clsid, std::move(cls)).second;
}

// Revokes the class objects that the calling thread registered (its initialisation ended).
void RevokeThreadObjects() {
    // References move here under the lock and are released after it, since a last Release can run
    // a destructor that calls CoRevokeClassObject or another registry function.
    std::vector<IUnknown*> released;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto self = std::this_thread::get_id();
        std::erase_if(r.objects, [&](const RegisteredObject& o) {
            if (o.owner != self)
                return false;
            released.push_back(o.object);
            return true;
        });
    }
    for (IUnknown* object : released)
        object->Release();
}

}  // namespace

bool AddClass(REFCLSID clsid, CreateUnknownFn create, DWORD flags) {
    if (!create)
        return false;
    CodeClass cls;
    cls.unknownFn = create;
    cls.flags = flags;
    return Add(clsid, std::move(cls));
}

bool AddClass(REFCLSID clsid, CreateObjectFn create) {
    if (!create)
        return false;
    CodeClass cls;
    cls.objectFn = std::move(create);
    return Add(clsid, std::move(cls));
}

bool RemoveClass(REFCLSID clsid) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.classes.erase(clsid) > 0;
}

bool IsClassAdded(REFCLSID clsid) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.classes.count(clsid) > 0;
}

ClassRegistration::ClassRegistration(REFCLSID clsid, CreateUnknownFn create, DWORD flags)
    : clsid_(clsid), added_(AddClass(clsid, create, flags)) {}

ClassRegistration::ClassRegistration(REFCLSID clsid, CreateObjectFn create)
    : clsid_(clsid), added_(AddClass(clsid, std::move(create))) {}

ClassRegistration::~ClassRegistration() {
    // If the class id was already taken, the entry belongs to someone else and must stay.
    if (added_)
        RemoveClass(clsid_);
}

int ThreadInitCount() { return t_thread.count; }

LONG ServerLockCount() { return g_serverLocks.load(); }

}  // namespace plat::com

using namespace plat::com;

// ---- initialisation ---------------------------------------------------------------------------------

STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    constexpr DWORD kKnown = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE |
                             COINIT_SPEED_OVER_MEMORY;
    if (pvReserved || (dwCoInit & ~kKnown))
        return E_INVALIDARG;
    // COINIT_MULTITHREADED is 0, so the mode is told by the absence of the apartment bit: 0 gives
    // true, COINIT_APARTMENTTHREADED gives false.
    bool multithreaded = !(dwCoInit & COINIT_APARTMENTTHREADED);
    if (t_thread.count > 0) {
        // The count is unchanged here, so a refused caller must not call CoUninitialize. The
        // S_FALSE below is a success and does need its own.
        if (t_thread.multithreaded != multithreaded)
            return RPC_E_CHANGED_MODE;
        ++t_thread.count;
        return S_FALSE;
    }
    t_thread.count = 1;
    t_thread.multithreaded = multithreaded;
    return S_OK;
}

STDAPI CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

STDAPI_(void) CoUninitialize() {
    if (t_thread.count == 0)
        return;
    // After two initialisations the first call goes from 2 to 1 and keeps the registrations; the
    // second reaches 0 and revokes them.
    if (--t_thread.count == 0)
        RevokeThreadObjects();
}

STDAPI OleInitialize(LPVOID pvReserved) {
    HRESULT hr = CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        return hr;
    // Counts S_FALSE as well as S_OK, so that each successful call has a matching OleUninitialize.
    // A surplus one then stops at 0 and cannot use up a count taken by CoInitialize.
    ++t_thread.oleCount;
    return hr;
}

STDAPI_(void) OleUninitialize() {
    if (t_thread.oleCount == 0)
        return;
    --t_thread.oleCount;
    CoUninitialize();
}

// ---- classes and objects ----------------------------------------------------------------------------

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo,
                        REFIID riid, LPVOID* ppv) {
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (t_thread.count == 0)
        return CO_E_NOTINITIALIZED;
    IUnknown* registered = nullptr;
    CodeClass code;
    bool haveCode = false;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        for (RegisteredObject& o : r.objects) {
            // One shared context bit is enough for a match, and the earliest registration that
            // fits is taken.
            if (o.clsid == rclsid && (o.context & dwClsContext) && !o.suspended && !o.used) {
                registered = o.object;
                // The reference is taken under the lock; otherwise another thread could revoke the
                // object and free it before the query below.
                registered->AddRef();
                // Neither flag means single use: the entry stays listed until it is revoked but is
                // skipped from now on.
                if ((o.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == 0)
                    o.used = true;
                break;
            }
        }
        if (!registered && (dwClsContext & kInprocContexts)) {
            auto it = r.classes.find(rclsid);
            if (it != r.classes.end()) {
                // Copied so that the factory can be made after the lock is released, even if
                // RemoveClass erases the entry meanwhile.
                code = it->second;
                haveCode = true;
            }
        }
    }
    if (registered) {
        HRESULT hr = registered->QueryInterface(riid, ppv);
        registered->Release();
        return hr;
    }
    if (!haveCode)
        return REGDB_E_CLASSNOTREG;
    auto* factory = new CodeClassFactory(std::move(code));
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    if (FAILED(hr))
        *ppv = nullptr;
    return hr;
}

STDAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                             LPDWORD lpdwRegister) {
    if (!pUnk || !lpdwRegister)
        return E_INVALIDARG;
    *lpdwRegister = 0;
    if (t_thread.count == 0)
        return CO_E_NOTINITIALIZED;
    DWORD context = dwClsContext;
    // A multiple-use local server class serves this process's in-process requests as well.
    if ((flags & ~REGCLS_SUSPENDED) == REGCLS_MULTIPLEUSE && (context & CLSCTX_LOCAL_SERVER))
        context |= CLSCTX_INPROC_SERVER;
    // This reference belongs to the registry until CoRevokeClassObject or the end of the thread's
    // initialisation gives it back.
    pUnk->AddRef();
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    DWORD cookie = r.nextCookie++;
    // 0 is what a failed call leaves in lpdwRegister, so after 0xFFFFFFFF the numbering restarts
    // at 1.
    if (r.nextCookie == 0)
        r.nextCookie = 1;
    r.objects.push_back({cookie, rclsid, pUnk, context, flags & ~DWORD(REGCLS_SUSPENDED),
                         std::this_thread::get_id(), (flags & REGCLS_SUSPENDED) != 0, false});
    *lpdwRegister = cookie;
    return S_OK;
}

STDAPI CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        for (auto it = r.objects.begin(); it != r.objects.end(); ++it) {
            // Only the cookie is compared, not the owner, so a thread other than the registering
            // one can revoke the object.
            if (it->cookie == dwRegister) {
                object = it->object;
                r.objects.erase(it);
                break;
            }
        }
    }
    if (!object)
        return CO_E_OBJNOTREG;
    object->Release();
    return S_OK;
}

// Acts on the objects of every thread, not just the caller's, and resuming what is not suspended
// changes nothing.
STDAPI CoResumeClassObjects() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (RegisteredObject& o : r.objects)
        o.suspended = false;
    return S_OK;
}

STDAPI CoSuspendClassObjects() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (RegisteredObject& o : r.objects)
        o.suspended = true;
    return S_OK;
}

STDAPI CoLockObjectExternal(LPUNKNOWN pUnk, BOOL fLock, BOOL fLastUnlockReleases) {
    if (!pUnk)
        return E_INVALIDARG;
    if (fLock)
        pUnk->AddRef();
    else
        pUnk->Release();
    return S_OK;
}

STDAPI CoDisconnectObject(LPUNKNOWN pUnk, DWORD dwReserved) {
    return pUnk ? S_OK : E_INVALIDARG;
}

STDAPI_(void) CoFreeUnusedLibraries() {}
