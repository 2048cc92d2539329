// Platform-side control of the component-object layer: the in-process class registry that modules
// fill in code, and helpers for GUIDs.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "../combase.h"

namespace plat::com {

// Makes an object of a class: the creation functions of CUnknown-based classes (the object comes
// back with a count of 0, or NULL; *phr reports failure) ...
using CreateUnknownFn = CUnknown* (*)(LPUNKNOWN outer, HRESULT* phr);
// ... and a general form that answers the interface itself and decides on aggregation.
using CreateObjectFn = std::function<HRESULT(LPUNKNOWN outer, REFIID riid, void** ppv)>;

enum ClassFlags : DWORD {
    kClassAggregatable = 0,
    kClassNoAggregation = 1,  // CUnknown-based: an outer object is refused (CLASS_E_NOAGGREGATION)
};

// Adds a class to the process's registry, found by CoCreateInstance and CoGetClassObject for the
// in-process contexts. False when the class is registered already (the earlier registration stays).
// A CUnknown-based class is aggregatable unless flagged: asked with an outer object, it must be
// asked for IID_IUnknown (CLASS_E_NOAGGREGATION otherwise).
bool AddClass(REFCLSID clsid, CreateUnknownFn create, DWORD flags = kClassAggregatable);
bool AddClass(REFCLSID clsid, CreateObjectFn create);
bool RemoveClass(REFCLSID clsid);
bool IsClassAdded(REFCLSID clsid);

// A static object of a module registers its class while the module is loaded:
//     static plat::com::ClassRegistration g_gain(CLSID_Gain, &Gain::CreateInstance);
class ClassRegistration {
public:
    ClassRegistration(REFCLSID clsid, CreateUnknownFn create, DWORD flags = kClassAggregatable);
    ClassRegistration(REFCLSID clsid, CreateObjectFn create);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;
    bool Added() const { return added_; }

private:
    GUID clsid_;
    bool added_;
};

// CoInitialize depth of the calling thread (0: not initialised).
int ThreadInitCount();
// Net LockServer(TRUE) calls on the registry's class factories.
LONG ServerLockCount();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" upper case, and its parser (hex digits in either case,
// braces required, nothing after them).
std::string GuidText(REFGUID guid);
bool ParseGuid(std::u16string_view text, GUID* out);
bool ParseGuid(std::string_view text, GUID* out);

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const;
};
struct GuidHash {
    size_t operator()(const GUID& g) const;
};

}  // namespace plat::com
