// The editor's open and save dialog: the common file dialog in the program's skin, with the
// existence and overwrite questions asked in the program's own message box, and again when the
// answer sends the user back.
#pragma once
#include <afxcoll.h>
#include <afxdlgs.h>

#include "model/Dib.h"
#include "shell/MsgHook.h"
#include "shell/TDialog.h"

// A push button of a window the editor does not own, painted with the skin's button images.
class CButtonHook : public CMsgHook {
public:
    CButtonHook();

    // keepOwnText: the caption stays even when the owner renames the OK button.
    void Attach(int keepOwnText);
    void LoadImages();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    Dib m_up, m_down, m_over;
    int m_bKeepOwnText;
    int m_bOver;
    int m_bPressed;
    CString m_caption;

protected:
    void DrawCaption(Dib& image, CPoint point);
    void OnPaint();
    void TrackMouse(UINT message, WPARAM wParam, LPARAM lParam);
};

// The common dialog's toolbar on the skin's background.
class CToolBarHook : public CMsgHook {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TFileDialog : public CFileDialog {
public:
    // The file name splits into its title, shown in the dialog, and its folder, where the dialog
    // starts. filter: "name|pattern|...||".
    TFileDialog(BOOL open, LPCTSTR defExt = NULL, LPCTSTR fileName = NULL,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = NULL,
                CWnd* parent = NULL);

    // IDOK or IDCANCEL; a name the user must change brings the dialog back.
    int DoModal() override;
    static HWND FindToolBar(HWND commonDialog);

    CString m_okCaption;
    DWORD m_dwCallerFlags;
    CString m_initialFolder;
    TDialogBgdHook m_bgdHook;
    TDialogBgdHook m_childBgdHook;  // this window lies over the common dialog's client area
    CButtonHook m_okHook;
    CButtonHook m_cancelHook;
    CToolBarHook m_toolBarHook;

protected:
    BOOL OnInitDialog() override;
    // Shows the path's name again, in its folder when that is there.
    void ProposeAgain(const CString& path);
};

// The frame grabber's save dialog: a file dialog with a choice of the still's size, kept for the
// whole run (0: 320 x 240, 1: 640 x 480, 2: 1500 x 1125).
class TGrabDlg : public TFileDialog {
public:
    enum { IDD = 1391, kFirstSizeId = 1998 };
    TGrabDlg(BOOL open, LPCTSTR defExt = NULL, LPCTSTR fileName = NULL,
             DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = NULL, CWnd* parent = NULL);
    ~TGrabDlg() override;

    static int s_nSize;
    static CSize SizeOf(int choice);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    DECLARE_MESSAGE_MAP()

    HBRUSH m_hSolid;
    HBRUSH m_hPattern;
    HBITMAP m_hPatternBitmap;
};
