/*
 * Steps through a COM device category one moniker at a time and reads names from, or binds a
 * filter to, the moniker it currently holds. Select is the only place that moves the walk. The
 * name readers and BindFilter work on whatever it left in m_pMoniker and fail softly when that is
 * null, while Find drives Select from index 0 upward. COM must already be initialised on the
 * calling thread before an object is constructed.
 */
#include "capture/DeviceEnumerator.h"

#include <cstring>

#include <windows.h>

#include "media/EFilter.h"
#include "media/MediaTypes.h"
#include "objbase.h"
#include "ocidl.h"
#include "oleauto.h"
#include "strmif.h"
#include "uuids.h"

namespace {

// A wide text in the ANSI code page, cut to fit a buffer of limit bytes.
CString Narrow(const WCHAR* text, int limit) {
    // One byte is kept back for a terminator, so a limit of 256 gives at most 255 characters.
    CString out(FromWide(text).c_str());
    return out.GetLength() >= limit ? out.Left(limit - 1) : out;
}

}  // namespace

DeviceEnumerator::DeviceEnumerator(REFCLSID category) {
    if (CheckHResult(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                      reinterpret_cast<void**>(&m_pDevEnum)),
                     "CoCreateInstance SystemDeviceEnum", FALSE) ||
        !m_pDevEnum) {
        m_pDevEnum = nullptr;
        return;
    }
    // S_FALSE: the category has no devices.
    const HRESULT hr = m_pDevEnum->CreateClassEnumerator(category, &m_pClassEnum, 0);
    // On S_FALSE the enumerator pointer stays null, and Select then answers FALSE for index 0 and
    // up.
    if (CheckHResult(hr, "CreateClassEnumerator", FALSE) || hr != S_OK)
        SafeRelease(m_pClassEnum);
}

DeviceEnumerator::~DeviceEnumerator() {
    SafeRelease(m_pMoniker);
    SafeRelease(m_pClassEnum);
    SafeRelease(m_pDevEnum);
}

BOOL DeviceEnumerator::Select(int index) {
    if (index == m_nCurrent)
        return TRUE;
    // The enumerator only runs forwards, so going back means starting over: from device 3 to
    // device 1, the position drops to -1, Reset follows and two Next calls fetch 0 and 1. Going
    // from 1 to 3 just fetches two more.
    if (index < m_nCurrent)
        m_nCurrent = -1;
    if (index < 0) {
        SafeRelease(m_pClassEnum);
        SafeRelease(m_pMoniker);
        return TRUE;
    }
    if (!m_pClassEnum)
        return FALSE;
    if (m_nCurrent == -1) {
        m_pClassEnum->Reset();
        SafeRelease(m_pMoniker);
    }
    while (m_nCurrent < index) {
        m_nCurrent++;
        SafeRelease(m_pMoniker);
        ULONG fetched = 0;
        // Running past the last device leaves nothing selected, and the next Select starts from
        // the beginning.
        if (m_pClassEnum->Next(1, &m_pMoniker, &fetched) != S_OK || !m_pMoniker) {
            m_pMoniker = nullptr;
            m_nCurrent = -1;
            return FALSE;
        }
    }
    return TRUE;
}

CString DeviceEnumerator::GetDisplayName() const {
    if (!m_pMoniker)
        return CString();
    IBindCtx* context = nullptr;
    if (CheckHResult(CreateBindCtx(0, &context), "CreateBindCtx", FALSE) || !context)
        return CString();
    LPOLESTR wide = nullptr;
    CString name;
    if (!CheckHResult(m_pMoniker->GetDisplayName(context, nullptr, &wide), "GetDisplayName", FALSE) && wide) {
        name = Narrow(wide, 1024);
        IMalloc* allocator = nullptr;
        if (!CheckHResult(CoGetMalloc(1, &allocator), "CoGetMalloc", FALSE) && allocator) {
            // The moniker allocates this string with the COM task allocator and the caller owns
            // it, so it must go back to that same allocator.
            allocator->Free(wide);
            allocator->Release();
        }
    }
    context->Release();
    return name;
}

CString DeviceEnumerator::GetFriendlyName() const {
    if (!m_pMoniker)
        return CString();
    IPropertyBag* bag = nullptr;
    if (CheckHResult(m_pMoniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)),
                     "BindToStorage", FALSE) ||
        !bag)
        return CString();
    VARIANT value;
    VariantInit(&value);
    CString name;
    // Only a string value is read as a name. VariantClear below frees the string, which is why the
    // text is copied out first.
    if (!CheckHResult(bag->Read(u"FriendlyName", &value, nullptr), "Read FriendlyName", FALSE) && value.vt == VT_BSTR)
        name = Narrow(value.bstrVal, 256);
    VariantClear(&value);
    bag->Release();
    return name;
}

BOOL DeviceEnumerator::FindDisplayName(LPCTSTR name) { return Find(name, matchDisplay); }

BOOL DeviceEnumerator::FindFriendlyName(LPCTSTR name) { return Find(name, matchFriendly); }

BOOL DeviceEnumerator::FindFriendlyNamePrefix(LPCTSTR prefix) { return Find(prefix, matchPrefix); }

BOOL DeviceEnumerator::Find(LPCTSTR name, MatchKind kind) {
    if (!name)
        return FALSE;
    // The loop ends when Select runs out of devices, so a failed search also drops the device that
    // was selected before it.
    for (int i = 0; Select(i); i++) {
        switch (kind) {
        case matchDisplay:
            if (GetDisplayName() == name)
                return TRUE;
            break;
        case matchFriendly:
            if (GetFriendlyName() == name)
                return TRUE;
            break;
        case matchPrefix:
            if (std::strncmp(GetFriendlyName(), name, std::strlen(name)) == 0)
                return TRUE;
            break;
        }
    }
    return FALSE;
}

BOOL DeviceEnumerator::BindFilter(IBaseFilter** filter) {
    if (!filter)
        return FALSE;
    *filter = nullptr;
    if (!m_pMoniker)
        return FALSE;
    if (CheckHResult(m_pMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter)),
                     "Bind IBaseFilter", FALSE) ||
        !*filter) {
        *filter = nullptr;
        return FALSE;
    }
    return TRUE;
}
