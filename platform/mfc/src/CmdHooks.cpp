// The window half's hooks into the command and document core.
#include <atomic>

#include "afxwin.h"

namespace {

const AFX_WND_HOOKS g_noHooks = {};
AFX_WND_HOOKS g_hookStore = {};
// Readers on any thread see either no hooks or a complete set.
std::atomic<const AFX_WND_HOOKS*> g_pHooks{&g_noHooks};

}  // namespace

void AFXAPI AfxSetWndHooks(const AFX_WND_HOOKS* pHooks) {
    if (!pHooks) {
        g_pHooks.store(&g_noHooks);
        return;
    }
    // Installed once at start-up (or by a test between cases): the store is not swapped while
    // another thread runs framework code.
    g_pHooks.store(&g_noHooks);
    g_hookStore = *pHooks;
    g_pHooks.store(&g_hookStore);
}

const AFX_WND_HOOKS* AFXAPI AfxGetWndHooks() { return g_pHooks.load(); }
