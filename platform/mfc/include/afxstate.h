// Module state: what each module (the executable and every shared library that uses the framework)
// keeps for itself: its registry of run-time classes, its instance handle and its current resource
// handle.
//
// Each module links the small platform_mfc_module library (CMake: kavlo_mfc_module), which holds
// the module's own AFX_MODULE_STATE, answered by AfxGetStaticModuleState(). The current state of a
// thread is the executable's unless AFX_MANAGE_STATE switched it for a scope.
#pragma once
#include "afxcore.h"

struct CRuntimeClass;
class CWinApp;
struct AFX_MODULE_STATE_EXTRA;

struct AFX_MODULE_STATE {
    AFX_MODULE_STATE() = default;
    ~AFX_MODULE_STATE();
    AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
    AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

    CWinApp* m_pCurrentWinApp = NULL;
    HINSTANCE m_hCurrentInstanceHandle = NULL;
    HINSTANCE m_hCurrentResourceHandle = NULL;
    LPCTSTR m_lpszCurrentAppName = NULL;
    BOOL m_bDLL = FALSE;     // a shared library, not the executable
    BOOL m_bSystem = FALSE;  // the framework's own library

    // The module's run-time classes, linked through CRuntimeClass::m_pNextClass.
    CRuntimeClass* m_pFirstClass = NULL;

    // Per-module data of other parts of the framework (window classes, document templates ...),
    // found by the address of a key object the part owns. Starts as NULL.
    void*& Extra(const void* pKey);

    // Kept by the framework: the chain of every module state of the process.
    AFX_MODULE_STATE* m_pNextModule = NULL;
    AFX_MODULE_STATE_EXTRA* m_pExtra = NULL;
};

// The current module state of the thread.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
// The executable's module state.
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
// The state of the module this call is compiled into.
AFX_MODULE_LOCAL AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();

// Makes pNewState the thread's current module state for the scope.
struct AFX_MAINTAIN_STATE {
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState);
    ~AFX_MAINTAIN_STATE();
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};
typedef AFX_MAINTAIN_STATE AFX_MAINTAIN_STATE2;
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

// Makes pState the thread's current module state and answers the previous one (NULL: default).
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pState);

HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
// The module that holds the resource: the current resource handle when it has it, else the
// current module's instance, else the current resource handle.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// Framework internals: registration of module states and classes.
void AFXAPI AfxRegisterModuleState(AFX_MODULE_STATE* pState);
void AFXAPI AfxUnregisterModuleState(AFX_MODULE_STATE* pState);
void AFXAPI AfxAddClassToModule(AFX_MODULE_STATE* pState, CRuntimeClass* pClass);
