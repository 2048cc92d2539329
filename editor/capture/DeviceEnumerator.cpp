#include "capture/DeviceEnumerator.h"

#include <cstring>
#include <functional>
#include <string>

#include <windows.h>

#include "objbase.h"
#include "ocidl.h"
#include "oleauto.h"
#include "strmif.h"
#include "uuids.h"

DeviceEnumerator::DeviceEnumerator(REFCLSID category) : m_category(category) {}

DeviceEnumerator::~DeviceEnumerator() {
    if (m_pSelected)
        m_pSelected->Release();
}

namespace {

// The friendly name kept in a device's property bag (empty when it has none).
CString ReadFriendlyName(IMoniker* device) {
    IPropertyBag* bag = nullptr;
    if (FAILED(device->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))) || !bag)
        return CString();
    VARIANT value;
    VariantInit(&value);
    CString name;
    if (SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal) {
        std::string text;
        for (const WCHAR* c = value.bstrVal; *c; ++c)
            text += *c < 0x80 ? char(*c) : '?';
        name = text.c_str();
    }
    VariantClear(&value);
    bag->Release();
    return name;
}

}  // namespace

BOOL DeviceEnumerator::Select(int index) {
    // A negative index closes the walk.
    if (index < 0) {
        Choose([](int, const CString&) { return false; });
        return TRUE;
    }
    return Choose([index](int at, const CString&) { return at == index; });
}

BOOL DeviceEnumerator::FindFriendlyName(LPCTSTR name) {
    return name && Choose([name](int, const CString& friendly) { return friendly == name; });
}

BOOL DeviceEnumerator::FindFriendlyNamePrefix(LPCTSTR prefix) {
    return prefix && Choose([prefix](int, const CString& friendly) {
               return friendly.Left(static_cast<int>(std::strlen(prefix))) == prefix;
           });
}

BOOL DeviceEnumerator::Choose(const std::function<bool(int, const CString&)>& match) {
    if (m_pSelected) {
        m_pSelected->Release();
        m_pSelected = nullptr;
    }
    m_name.Empty();
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))) ||
        !devices)
        return FALSE;
    IEnumMoniker* list = nullptr;
    if (devices->CreateClassEnumerator(m_category, &list, 0) == S_OK && list) {
        IMoniker* device = nullptr;
        for (int at = 0; !m_pSelected && list->Next(1, &device, nullptr) == S_OK; ++at) {
            CString friendly = ReadFriendlyName(device);
            if (match(at, friendly)) {
                m_pSelected = device;
                m_name = friendly;
            } else {
                device->Release();
            }
        }
        list->Release();
    }
    devices->Release();
    return m_pSelected ? TRUE : FALSE;
}

BOOL DeviceEnumerator::BindFilter(IBaseFilter** filter) {
    if (!filter)
        return FALSE;
    *filter = nullptr;
    if (!m_pSelected)
        return FALSE;
    HRESULT hr = m_pSelected->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (FAILED(hr) || !*filter) {
        *filter = nullptr;
        return FALSE;
    }
    return TRUE;
}
