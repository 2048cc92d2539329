// OLE start-up and the application's OLE lock.
#include <atomic>

#include "afxole.h"

namespace {

std::atomic<LONG> g_nObjectCount{0};
std::atomic<bool> g_bUserCtrl{true};
std::atomic<bool> g_bControlContainer{false};
std::atomic<COccManager*> g_pOccManager{nullptr};
// Whether AfxOleInit initialised OLE on this thread (and AfxOleTerm must end it).
thread_local bool t_bOleInitialized = false;

}  // namespace

BOOL AFXAPI AfxOleInit() {
    if (t_bOleInitialized)
        return TRUE;
    if (FAILED(::OleInitialize(NULL)))
        return FALSE;
    t_bOleInitialized = true;
    return TRUE;
}

void AFXAPI AfxOleTerm(BOOL bJustRevoke) {
    COleObjectFactory::RevokeAll();
    if (bJustRevoke || !t_bOleInitialized)
        return;
    ::OleUninitialize();
    t_bOleInitialized = false;
}

void AFXAPI AfxOleLockApp() { ++g_nObjectCount; }

void AFXAPI AfxOleUnlockApp() {
    LONG expected = g_nObjectCount.load();
    // An unbalanced unlock does not take the count below 0.
    while (expected > 0 && !g_nObjectCount.compare_exchange_weak(expected, expected - 1)) {
    }
    if (expected == 1)
        AfxOleOnReleaseAllObjects();
}

BOOL AFXAPI AfxOleCanExitApp() { return g_nObjectCount.load() == 0; }

LONG AFXAPI AfxOleGetLockCount() { return g_nObjectCount.load(); }

void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl) { g_bUserCtrl = bUserCtrl != FALSE; }

BOOL AFXAPI AfxOleGetUserCtrl() { return g_bUserCtrl.load() ? TRUE : FALSE; }

void AFXAPI AfxOleOnReleaseAllObjects() {
    // The last client went: a program the user does not control ends.
    if (AfxOleGetUserCtrl())
        return;
    if (auto pfn = AfxGetWndHooks()->pfnCloseMainWindow)
        pfn(AfxGetThread());
}

void AFXAPI AfxEnableControlContainer(COccManager* pOccManager) {
    g_pOccManager = pOccManager;
    g_bControlContainer = true;
}

BOOL AFXAPI AfxGetControlContainer(COccManager** ppOccManager) {
    if (ppOccManager)
        *ppOccManager = g_pOccManager.load();
    return g_bControlContainer.load() ? TRUE : FALSE;
}
