// The only way the editor asks a question or shows a warning once its window exists: the skinned
// message box, and the trouble box whose second button opens the help. An empty caption means the
// application title, a null parent the main window. Answers the button pressed: IDOK, IDCANCEL,
// IDYES or IDNO (in a trouble box IDNO is its help button).
#pragma once
#include <afxwin.h>

#include "shell/DibButton.h"
#include "shell/TDialog.h"
#include "shell/XDC.h"

int ShowMessageBox(CString text, CString caption, UINT style, CWnd* parent = NULL);
// The text of a string id, with the application title as caption.
int ShowMessageBoxId(UINT id, UINT style, CWnd* parent = NULL);
// A help button answer opens the help file at the context.
int ShowTroubleBox(CString text, CString caption, DWORD helpContext, CWnd* parent = NULL);
int ShowTroubleBoxId(UINT id, DWORD helpContext, CWnd* parent = NULL);

class TMessageBox : public TDialog {
public:
    enum { IDD = 1123, kTextId = 1934, kIconId = 1935 };

    TMessageBox(CString text, CString caption, UINT style, CWnd* parent = NULL);

    CString m_text;
    CString m_caption;
    int m_buttonCode;  // bits 0 to 2 of the style
    int m_iconCode;    // bits 4 to 7
    XStatic m_textCtrl;
    CStatic m_icon;
    DibButton m_yes, m_ok, m_no, m_cancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnYes();
    afx_msg void OnNo();
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    // Draws the icon of the icon code at the static's top-left corner.
    void OnDrawIcon(LPDRAWITEMSTRUCT item);
    void FitHeight();
    void PlaceButtons();
    DECLARE_MESSAGE_MAP()
};

class TroubleBox : public TMessageBox {
public:
    TroubleBox(CString text, CString caption, CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;
};
