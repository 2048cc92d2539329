// The editor's tabbed sheets and set-up wizards in the program's skin: the page, the sheet with
// owner-drawn tabs and bitmap buttons, and the wizard with its five bitmap buttons.
#pragma once
#include <afxcoll.h>
#include <afxdlgs.h>

#include "model/DibSection.h"
#include "shell/CaptionPainter.h"
#include "shell/DibButton.h"
#include "shell/MsgHook.h"
#include "shell/TDialog.h"

class TPropertyPage : public CPropertyPage {
    DECLARE_DYNCREATE(TPropertyPage)
public:
    TPropertyPage() : TPropertyPage(0) {}
    explicit TPropertyPage(UINT templateId);

    void SetItemText(int id, LPCTSTR text);
    void SetItemTextId(int id, UINT stringId);
    CWnd* GetSheet() { return GetParent(); }
    static void SetNumberText(CWnd* window, int number);
    // Moves the window so that it starts 26 pixels left of the slider's right edge, 2 below it.
    void PlaceBelowSlider(CWnd* slider, CWnd* window);

    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    LRESULT OnWizardNext() override { return 0; }
    BOOL OnWizardFinish() override { return FALSE; }
    // The deck wizards' page hooks: the page's values taken on Next, and a check before it
    // (negative: stay, n > 0: go to page n - 1).
    virtual int StorePageData() { return 0; }
    virtual int CheckBeforeNext() { return 0; }

    TDialogBgdHook m_bgdHook;
    int m_bCancelAsked;
    int m_bInitialized;
};

// The sheet's tab control on the skin's background.
class CTabCtrlHook : public CMsgHook {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TPropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(TPropertySheet)
public:
    TPropertySheet(UINT captionId, CWnd* parent = NULL, UINT firstPage = 0);
    ~TPropertySheet() override;

    BOOL OnInitDialog() override;
    // Every page reports its activation here (-1: the sheet's active index).
    virtual void OnPageActivated(int index) { (void)index; }
    // Paints an owner-drawn tab through the tab buffer.
    void DrawTab(LPDRAWITEMSTRUCT item);

    CTabCtrlHook m_tabHook;
    DibButton m_ok, m_cancel, m_help;
    DibSection m_tabBuffer;
    TDialogBgdHook m_bgdHook;
    CaptionPainter* m_pCaptionPainter;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg LRESULT OnCaptionCancel(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class TWizard : public CPropertySheet {
    DECLARE_DYNAMIC(TWizard)
public:
    enum { idBack = 12323, idNext = 12324, idFinish = 12325, idHelp = 9 };

    TWizard();
    ~TWizard() override;

    int DoModal() override;
    BOOL OnInitDialog() override;

    DibButton m_next, m_back, m_finish, m_cancel, m_help;
    TDialogBgdHook m_bgdHook;
    CaptionPainter* m_pCaptionPainter;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnCaptionCancel(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The sheets' own erase: the background and the three border strips, each from its bitmap's origin.
void EraseSheetBackground(HWND sheet, HDC dc);
