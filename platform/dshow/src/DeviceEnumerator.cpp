// The system device enumerator: per category, a moniker for each registered device, with its
// friendly name in a property bag and the filter it binds to.
#include <atomic>
#include <string>

#include "Catalogue.h"
#include "Enumerators.h"
#include "combase.h"
#include "objbase.h"
#include "plat/Com.h"
#include "windows.h"

namespace dshow_impl {
namespace {

// A small counted object of one or more interfaces, not aggregatable.
template <class... Ifaces>
class Simple : public Ifaces... {
public:
    virtual ~Simple() = default;
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_ref); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = --m_ref;
        if (n == 0)
            delete this;
        return ULONG(n);
    }

private:
    std::atomic<LONG> m_ref{0};
};

class DeviceBag final : public Simple<IPropertyBag> {
public:
    explicit DeviceBag(plat::dshow::Device device) : m_device(std::move(device)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPropertyBag) {
            *ppv = static_cast<IPropertyBag*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (!name || !var)
            return E_POINTER;
        std::u16string_view n(name);
        std::u16string value;
        if (n == u"FriendlyName")
            value = m_device.friendlyName;
        else if (n == u"CLSID") {
            std::string text = plat::com::GuidText(m_device.clsid);
            value.assign(text.begin(), text.end());
        } else {
            return E_INVALIDARG;
        }
        if (var->vt != VT_EMPTY && var->vt != VT_BSTR)
            return E_FAIL;
        var->vt = VT_BSTR;
        var->bstrVal = SysAllocString(value.c_str());
        return var->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return E_FAIL; }

private:
    plat::dshow::Device m_device;
};

class DeviceMoniker final : public Simple<IMoniker> {
public:
    explicit DeviceMoniker(plat::dshow::Device device) : m_device(std::move(device)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMoniker || riid == IID_IPersistStream || riid == IID_IPersist) {
            *ppv = static_cast<IMoniker*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetClassID(CLSID* pClassID) override {
        if (!pClassID)
            return E_POINTER;
        *pClassID = m_device.clsid;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // A driver stays loaded once bound, as an in-process server does.
        if (!m_device.module.empty() && !LoadLibraryA(m_device.module.c_str()))
            return MK_E_NOOBJECT;
        HRESULT hr = CoCreateInstance(m_device.clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
        return FAILED(hr) && hr != E_NOINTERFACE ? MK_E_NOOBJECT : hr;
    }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        auto* bag = new DeviceBag(m_device);
        bag->AddRef();
        HRESULT hr = bag->QueryInterface(riid, ppv);
        bag->Release();
        return hr;
    }
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        if (reduced) {
            *reduced = this;
            AddRef();
        }
        return S_OK;
    }
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP Enum(BOOL, IEnumMoniker** e) override {
        if (e)
            *e = nullptr;
        return S_OK;
    }
    STDMETHODIMP IsEqual(IMoniker* other) override {
        auto* o = dynamic_cast<DeviceMoniker*>(other);
        return o && o->m_device.clsid == m_device.clsid && o->m_device.friendlyName == m_device.friendlyName ? S_OK
                                                                                                           : S_FALSE;
    }
    STDMETHODIMP Hash(DWORD* h) override {
        if (!h)
            return E_POINTER;
        *h = DWORD(plat::com::GuidHash{}(m_device.clsid));
        return S_OK;
    }
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        if (!name)
            return E_POINTER;
        std::string text = "@device:sw:" + plat::com::GuidText(m_device.category) + "\\";
        std::u16string wide(text.begin(), text.end());
        wide += m_device.friendlyName;
        *name = TaskString(wide.c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP IsSystemMoniker(DWORD* kind) override {
        if (kind)
            *kind = 0;
        return S_FALSE;
    }

private:
    plat::dshow::Device m_device;
};

class DeviceEnumerator final : public CUnknown, public ICreateDevEnum {
public:
    DECLARE_IUNKNOWN
    DeviceEnumerator(LPUNKNOWN pUnk, HRESULT*) : CUnknown("System device enumerator", pUnk) {}
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* e = new (std::nothrow) DeviceEnumerator(pUnk, phr);
        if (!e && phr)
            *phr = E_OUTOFMEMORY;
        return e;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ICreateDevEnum)
            return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** ppEnumMoniker, DWORD) override {
        if (!ppEnumMoniker)
            return E_POINTER;
        *ppEnumMoniker = nullptr;
        std::vector<IMoniker*> monikers;
        for (const auto& d : DevicesOf(category))
            monikers.push_back(new DeviceMoniker(d));
        if (monikers.empty())
            return S_FALSE;
        // The enumerator counts the monikers itself.
        *ppEnumMoniker = MakeListEnum<IEnumMoniker, IMoniker>(monikers, IID_IEnumMoniker);
        return S_OK;
    }
};

plat::com::ClassRegistration g_devEnumClass(CLSID_SystemDeviceEnum, &DeviceEnumerator::CreateInstance);

}  // namespace
}  // namespace dshow_impl
