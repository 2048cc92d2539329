// The skin of the editor's dialogs: the background hook, the skinned dialog and the panel base.
#pragma once
#include <afxwin.h>

#include "shell/CaptionPainter.h"
#include "shell/MsgHook.h"



// The skin bitmaps every dialog shares, loaded once and kept while the library they came from is
// loaded.
enum { dialogBgd, dialogBorderLeft, dialogBorderRight, dialogBorderBottom, dialogBitmapCount };
Dib& GetDialogBitmap(int which);
// Loaded means header and bits.
BOOL IsDialogBitmapLoaded(int which);
// The module of the resource chain that holds the resource.
HINSTANCE FindResourceModule(LPCTSTR name, LPCTSTR type);

// Paints a dialog's background from the skin bitmaps and answers its control colours.
class TDialogBgdHook : public CMsgHook {
public:
    TDialogBgdHook();
    ~TDialogBgdHook() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Statics 1825 and 1827 to 1830, or all of them with the patterned flag set.
    BOOL IsMarkedStatic(HWND control) const;

    int m_bPatternedStatics;
    int m_bNoBorder;

protected:
    BOOL OnEraseBackground(HDC dc);
    HBRUSH OnCtlColorStatic(HDC dc, HWND control);
    void SelectPalette(HDC dc);
    HBRUSH Brush(int which);

    HBITMAP m_hPattern;
    HBRUSH m_hBrushes[4];  // null, colour 2, pattern, colour 3
};

class TDialog : public CDialog {
    DECLARE_DYNAMIC(TDialog)
public:
    TDialog(UINT templateId, CWnd* parent = NULL);
    ~TDialog() override;

    static BOOL LoadDialogBitmaps();
    // Shows the control, sets its text when given and repaints what it covers at once.
    void SetItemText(int id, LPCTSTR text);

    TDialogBgdHook m_bgdHook;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg LRESULT OnCaptionCancel(WPARAM, LPARAM);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    CWnd* m_pParent;
    CaptionPainter* m_pCaptionPainter;
};

// Tip text for a tool registered by window: the string of the control's id, when tool tips are on.
BOOL DialogToolTipText(NMHDR* header);

// The tool under the mouse in a panel: whatever child of the window is there, named by its handle;
// -1 when none.
int ChildToolHitTest(HWND window, CPoint point, TOOLINFO* info);

// The base of the editor's panels: the tool under the mouse is whatever child is there.
class ToolTipDlg : public CDialog {
    DECLARE_DYNAMIC(ToolTipDlg)
public:
    ToolTipDlg(UINT templateId, CWnd* parent = NULL);
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
};
