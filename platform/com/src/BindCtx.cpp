// Bind contexts: the objects bound during one binding operation, its options, and named
// parameters. There is no running object table in this layer.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "objbase.h"

namespace {

// Keeps the references and settings that belong to one binding operation and serves them through
// IBindCtx. CreateBindCtx makes the object; bound objects go into a list and named parameters into
// a map, and each entry owns one reference. One mutex guards both containers and the options.
// Methods that drop an entry take it out under the lock and release it afterwards, because a final
// Release may run code that calls back into this context and would lock the mutex twice.
class BindCtx final : public IBindCtx {
public:
    BindCtx() {
        // The other options keep the zeros of the member initializer until SetBindOptions is
        // called.
        options_.cbStruct = sizeof(BIND_OPTS);
        options_.grfMode = STGM_READWRITE;
    }
    ~BindCtx() {
        ReleaseBoundObjects();
        for (auto& [key, object] : params_)
            object->Release();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IBindCtx) {
            *ppv = static_cast<IBindCtx*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because refs_ is gone after the delete.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP RegisterObjectBound(IUnknown* punk) override {
        if (!punk)
            return E_INVALIDARG;
        // The reference is taken before the entry becomes visible, so a concurrent revoke cannot
        // release one that was never added.
        punk->AddRef();
        std::lock_guard<std::mutex> guard(lock_);
        // Duplicates are kept: an object registered twice holds two references and needs two
        // revokes.
        bound_.push_back(punk);
        return S_OK;
    }
    STDMETHODIMP RevokeObjectBound(IUnknown* punk) override {
        IUnknown* found = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (auto it = bound_.begin(); it != bound_.end(); ++it) {
                // Compares plain pointers, so the caller must pass the same interface pointer that
                // it registered.
                if (*it == punk) {
                    found = *it;
                    bound_.erase(it);
                    break;
                }
            }
        }
        if (!found)
            return MK_E_NOTBOUND;
        found->Release();
        return S_OK;
    }
    STDMETHODIMP ReleaseBoundObjects() override {
        std::vector<IUnknown*> bound;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The swap leaves an empty list, so an object registered while the releases below run
            // stays bound.
            bound.swap(bound_);
        }
        for (IUnknown* object : bound)
            object->Release();
        return S_OK;
    }

    STDMETHODIMP SetBindOptions(BIND_OPTS* pbindopts) override {
        if (!pbindopts || pbindopts->cbStruct < sizeof(BIND_OPTS))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        options_ = *pbindopts;
        // A caller may pass a larger structure, but only the BIND_OPTS part was copied, so the
        // stored size must say so.
        options_.cbStruct = sizeof(BIND_OPTS);
        return S_OK;
    }
    STDMETHODIMP GetBindOptions(BIND_OPTS* pbindopts) override {
        if (!pbindopts || pbindopts->cbStruct < sizeof(BIND_OPTS))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        // The structure copy overwrites cbStruct, so the caller's own size is saved and put back.
        DWORD callerSize = pbindopts->cbStruct;
        *pbindopts = options_;
        pbindopts->cbStruct = callerSize;
        return S_OK;
    }

    STDMETHODIMP GetRunningObjectTable(IRunningObjectTable** pprot) override {
        if (pprot)
            *pprot = nullptr;
        return E_NOTIMPL;
    }

    STDMETHODIMP RegisterObjectParam(LPOLESTR pszKey, IUnknown* punk) override {
        if (!pszKey || !punk)
            return E_INVALIDARG;
        punk->AddRef();
        IUnknown* replaced = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A new key gets a null slot, so nothing is released later; an existing key yields the
            // old object.
            IUnknown*& slot = params_[pszKey];
            replaced = slot;
            slot = punk;
        }
        if (replaced)
            replaced->Release();
        return S_OK;
    }
    STDMETHODIMP GetObjectParam(LPOLESTR pszKey, IUnknown** ppunk) override {
        if (!ppunk)
            return E_POINTER;
        *ppunk = nullptr;
        if (!pszKey)
            return E_INVALIDARG;
        // The lock covers the AddRef too; otherwise another thread could revoke the key and
        // destroy the object between lookup and AddRef.
        std::lock_guard<std::mutex> guard(lock_);
        auto it = params_.find(pszKey);
        if (it == params_.end())
            return E_FAIL;
        *ppunk = it->second;
        (*ppunk)->AddRef();
        return S_OK;
    }
    STDMETHODIMP EnumObjectParam(IEnumString** ppenum) override {
        if (ppenum)
            *ppenum = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP RevokeObjectParam(LPOLESTR pszKey) override {
        if (!pszKey)
            return E_INVALIDARG;
        IUnknown* object = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = params_.find(pszKey);
            if (it == params_.end())
                return S_FALSE;
            object = it->second;
            params_.erase(it);
        }
        object->Release();
        return S_OK;
    }

private:
    // Starts at one: this is the reference that CreateBindCtx passes to its caller.
    std::atomic<ULONG> refs_{1};
    std::mutex lock_;
    BIND_OPTS options_{};
    std::vector<IUnknown*> bound_;
    std::map<std::u16string, IUnknown*> params_;
};

}  // namespace

STDAPI CreateBindCtx(DWORD reserved, LPBC* ppbc) {
    if (!ppbc)
        return E_INVALIDARG;
    *ppbc = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *ppbc = new BindCtx;
    return S_OK;
}
