// The module's own state, compiled into every module that uses the framework with hidden
// visibility: each module registers its classes here and keeps its own instance and resource
// handles.
#include "afx.h"
#include "plat/Modules.h"

namespace {

struct ModuleStateHolder {
    AFX_MODULE_STATE state;

    ModuleStateHolder() {
        HMODULE self = plat::ModuleFromAddress(reinterpret_cast<const void*>(&AfxGetStaticModuleState));
        state.m_hCurrentInstanceHandle = self;
        state.m_hCurrentResourceHandle = self;
        state.m_bDLL = self != plat::ExecutableModule();
        AfxRegisterModuleState(&state);
    }
    ~ModuleStateHolder() { AfxUnregisterModuleState(&state); }
};

ModuleStateHolder& Holder() {
    static ModuleStateHolder holder;
    return holder;
}

// Joins the process's chain when the module is loaded, even if it never names a class.
[[maybe_unused]] const bool g_registered = (Holder(), true);

}  // namespace

AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return &Holder().state; }

void AFXAPI AfxClassInit(CRuntimeClass* pNewClass) {
    AfxAddClassToModule(AfxGetStaticModuleState(), pNewClass);
}
