// A shared library with classes of its own and functions that switch to its module state.
#include "TestModule.h"

// Registers two classes in this library's own registry and exports functions for the test program
// to call. The functions that use the resource handle or look up a name put AFX_MANAGE_STATE
// first, so until they return they work on this module's state and not the caller's.
class CModuleOnly : public CObject {
    DECLARE_SERIAL(CModuleOnly)
};
IMPLEMENT_SERIAL(CModuleOnly, CObject, 1)

class CModuleTwin : public CObject {
    DECLARE_DYNCREATE(CModuleTwin)
};
IMPLEMENT_DYNCREATE(CModuleTwin, CObject)

AFX_MODULE_STATE* TestModuleState() { return AfxGetStaticModuleState(); }

CRuntimeClass* TestModuleClass() { return RUNTIME_CLASS(CModuleOnly); }

CRuntimeClass* TestModuleTwin() { return RUNTIME_CLASS(CModuleTwin); }

HINSTANCE TestModuleResourceHandle() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetResourceHandle();
}

void TestModuleSetResourceHandle(HINSTANCE h) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    AfxSetResourceHandle(h);
}

CRuntimeClass* TestModuleFromName(const char* name) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return CRuntimeClass::FromName(name);
}
