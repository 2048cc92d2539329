// Module states of the process: the chain every module's state joins when it is loaded, the
// thread's current state, and the resource and instance handles answered from it.
#include "ModuleRegistry.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "afx.h"
#include "plat/Modules.h"

// Links the module states of the process into a chain, keeps a list of runtime classes per state,
// and tells which state is current for the calling thread. FindClass searches a preferred state
// and then the chain, so a module's classes are reachable from elsewhere only once its state is
// registered. AFX_MAINTAIN_STATE swaps the thread's state for a scope, and the handle functions
// answer from whichever state is current. One mutex covers changes to the chain, the class lists
// and the per-state slots.
struct AFX_MODULE_STATE_EXTRA {
    std::unordered_map<const void*, void*> slots;
};

namespace {

std::mutex g_lock;                                    // the chain and every class registry
AFX_MODULE_STATE* g_pFirstModule = nullptr;
AFX_MODULE_STATE* g_pAppState = nullptr;              // the executable's, once registered
thread_local AFX_MODULE_STATE* t_pCurrent = nullptr;  // set by AFX_MANAGE_STATE

// Stands in for the executable's state when the executable links no module state of its own.
AFX_MODULE_STATE* ProcessState() {
    // A function-local static is initialised once even if several threads arrive together. The
    // state is never deleted, so it stays valid while other statics are destroyed.
    static AFX_MODULE_STATE* state = [] {
        auto* s = new AFX_MODULE_STATE;
        s->m_hCurrentInstanceHandle = plat::ExecutableModule();
        s->m_hCurrentResourceHandle = s->m_hCurrentInstanceHandle;
        return s;
    }();
    return state;
}

// Takes no lock itself, so the caller must hold g_lock while the list is walked. Where two classes
// share a name, the one added last wins.
CRuntimeClass* FindIn(AFX_MODULE_STATE* state, const char* name) {
    for (CRuntimeClass* p = state->m_pFirstClass; p; p = p->m_pNextClass) {
        if (std::strcmp(p->m_lpszClassName, name) == 0)
            return p;
    }
    return nullptr;
}

}  // namespace

namespace plat::mfc {

// The state passed as first is searched even if it is not in the chain, and its classes win over
// others of the same name. The chain walk then skips it to avoid a second search.
CRuntimeClass* FindClass(AFX_MODULE_STATE* first, const char* name) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (first) {
        if (CRuntimeClass* p = FindIn(first, name))
            return p;
    }
    for (AFX_MODULE_STATE* m = g_pFirstModule; m; m = m->m_pNextModule) {
        if (m == first)
            continue;
        if (CRuntimeClass* p = FindIn(m, name))
            return p;
    }
    return nullptr;
}

}  // namespace plat::mfc

AFX_MODULE_STATE::~AFX_MODULE_STATE() { delete m_pExtra; }

// A new key starts with a null slot. The reference outlives the lock, and unordered_map keeps
// references to its elements valid when later keys make it rehash.
void*& AFX_MODULE_STATE::Extra(const void* pKey) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!m_pExtra)
        m_pExtra = new AFX_MODULE_STATE_EXTRA;
    return m_pExtra->slots[pKey];
}

void AFXAPI AfxRegisterModuleState(AFX_MODULE_STATE* pState) {
    if (!pState)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    // Walking the links rather than the nodes lets the new state be appended the same way to an
    // empty chain and a filled one. Chain order is therefore registration order, which FindClass
    // follows.
    AFX_MODULE_STATE** link = &g_pFirstModule;
    while (*link) {
        if (*link == pState)
            return;
        link = &(*link)->m_pNextModule;
    }
    pState->m_pNextModule = nullptr;
    *link = pState;
    // The first registered state whose instance is the executable becomes the application state.
    // The null test keeps a state without an instance from matching a null module handle.
    if (!g_pAppState && pState->m_hCurrentInstanceHandle &&
        pState->m_hCurrentInstanceHandle == plat::ExecutableModule())
        g_pAppState = pState;
}

void AFXAPI AfxUnregisterModuleState(AFX_MODULE_STATE* pState) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (AFX_MODULE_STATE** link = &g_pFirstModule; *link; link = &(*link)->m_pNextModule) {
        if (*link == pState) {
            *link = pState->m_pNextModule;
            // A cleared link lets the state be registered again later without dragging along its
            // old successors.
            pState->m_pNextModule = nullptr;
            break;
        }
    }
    if (g_pAppState == pState)
        g_pAppState = nullptr;
    if (t_pCurrent == pState)
        t_pCurrent = nullptr;
}

void AFXAPI AfxAddClassToModule(AFX_MODULE_STATE* pState, CRuntimeClass* pClass) {
    if (!pState || !pClass)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    // Adding a class that is already at the head would link it to itself, and lookups for other
    // names would never end. The single m_pNextClass link also means a class can sit in one
    // state's list at a time.
    for (CRuntimeClass* p = pState->m_pFirstClass; p; p = p->m_pNextClass) {
        if (p == pClass)
            return;
    }
    pClass->m_pNextClass = pState->m_pFirstClass;
    pState->m_pFirstClass = pClass;
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() {
    AFX_MODULE_STATE* app = g_pAppState;
    return app ? app : ProcessState();
}

// The thread's own state comes first, then the executable's, then the one made by ProcessState, so
// callers can use the result without a null test.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    AFX_MODULE_STATE* current = t_pCurrent;
    return current ? current : AfxGetAppModuleState();
}

// Passing null is valid and returns the thread to the application state. The previous pointer,
// possibly null, is returned so that the caller can restore it.
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pState) {
    AFX_MODULE_STATE* previous = t_pCurrent;
    t_pCurrent = pState;
    return previous;
}

AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState)
    : m_pPrevModuleState(AfxSetModuleState(pNewState)) {}

// Restoring the saved pointer lets scopes nest, provided they end in reverse order on the same
// thread.
AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE() { AfxSetModuleState(m_pPrevModuleState); }

HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

// Changes the state itself, so other threads using the same state see the new handle too.
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}

// Tries the resource module, then the instance module if it differs. When neither has the
// resource, the resource handle is still returned, so a non-null result does not prove that the
// resource exists.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    HINSTANCE hResource = state->m_hCurrentResourceHandle;
    if (hResource && ::FindResourceA(hResource, lpszName, lpszType))
        return hResource;
    HINSTANCE hInstance = state->m_hCurrentInstanceHandle;
    if (hInstance && hInstance != hResource && ::FindResourceA(hInstance, lpszName, lpszType))
        return hInstance;
    return hResource;
}

// The framework's own library keeps its classes in a module state of its own.
[[maybe_unused]] static const bool g_systemModule = (AfxGetStaticModuleState()->m_bSystem = TRUE, true);
