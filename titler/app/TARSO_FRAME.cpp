#include "app/TARSO_FRAME.h"

#include "app/DOC_MANAGER.h"
#include "app/JUSTIFY_PICKER_DLG.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "scene/Justify.h"

namespace {
TARSO_FRAME* g_mainFrame = nullptr;
BOOL g_updatePosted = FALSE;
const UINT kDeferredUpdate = 0x240C;
}

BEGIN_MESSAGE_MAP(TARSO_FRAME, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(JUSTIFY_CMD_ANCHOR, OnJustifyDialog)
ON_COMMAND(JUSTIFY_CMD_ROW, OnJustifyPopup)
ON_COMMAND(JUSTIFY_CMD_CROSS, OnCrossJustifyPopup)
ON_MESSAGE(kDeferredUpdate, OnDeferredUpdate)
END_MESSAGE_MAP()

TARSO_FRAME::TARSO_FRAME() {
    if (!g_mainFrame)
        g_mainFrame = this;
}

TARSO_FRAME::~TARSO_FRAME() {
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

TARSO_FRAME* GetMainFrame() { return g_mainFrame; }

int TARSO_FRAME::OnCreate(LPCREATESTRUCT create) {
    if (CMDIFrameWnd::OnCreate(create) == -1)
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_justifyToolbar.Create(this)) {
        debug_printf("Failed to create the justification toolbar\n");
        return -1;
    }
    m_justifyToolbar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_justifyToolbar, AFX_IDW_DOCKBAR_TOP);
    static const UINT kPanes[] = {ID_SEPARATOR};
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kPanes, 1)) {
        debug_printf("Failed to create status bar\n");
        return -1;
    }
    return 0;
}

void TARSO_FRAME::ShowStatusText(const char* text) {
    if (!m_hWnd || GetWindowThreadProcessId(m_hWnd, nullptr) != GetCurrentThreadId()) {
        debug_printf("Can't put out status message from thread\n");
        return;
    }
    if (!m_statusBar.m_hWnd)
        return;
    m_statusBar.SetPaneText(0, text ? text : "");
    m_statusBar.UpdateWindow();
}

void TARSO_FRAME::PostDeferredUpdate() {
    if (g_updatePosted || !m_hWnd)
        return;
    g_updatePosted = TRUE;
    PostMessage(kDeferredUpdate);
}

void TARSO_FRAME::ClearDeferredUpdate() { g_updatePosted = FALSE; }

LRESULT TARSO_FRAME::OnDeferredUpdate(WPARAM, LPARAM) { return 1; }

void TARSO_FRAME::ShowJustifyDialog() {
    {
        JUSTIFY_DLG dialog(this);
        dialog.DoModal();
    }
    GetDocManager()->ActivateDoc(0, 0);
}

void TARSO_FRAME::ShowJustifyPopup() {
    {
        JUSTIFY_POPUP_DLG popup(this);
        popup.DoModal();
    }
    GetDocManager()->ActivateDoc(0, 0);
}

void TARSO_FRAME::ShowCrossJustifyPopup() {
    auto* picker = new JUSTIFY_PICKER_DLG(this);
    picker->DoModal();
    GetDocManager()->ActivateDoc(0, 0);
    delete picker;
}

// A linked title is changed only when the user agrees.
void TARSO_FRAME::OnJustifyDialog() {
    if (confirm_linked_edit())
        ShowJustifyDialog();
}

void TARSO_FRAME::OnJustifyPopup() {
    if (confirm_linked_edit())
        ShowJustifyPopup();
}

void TARSO_FRAME::OnCrossJustifyPopup() {
    if (confirm_linked_edit())
        ShowCrossJustifyPopup();
}
