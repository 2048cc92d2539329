/*
 * Loads the picture named by the caller and builds the dialog around it: the picture goes in at a
 * fixed margin, the client area is computed from its size, and the window is then grown by its
 * frame and centred. The controls must be attached before any of this, so the base class
 * initialisation runs first.
 */
#include "capture/DiagramDlg.h"

#include "shell/StringUtil.h"

namespace {

const int kMargin = 20;
const UINT kOkText = 50508;

}  // namespace

DiagramDlg::DiagramDlg(int titleId, const char* bitmapName, CWnd* parent)
    : TDialog(IDD, parent), m_titleId(titleId), m_bitmapName(bitmapName) {}

void DiagramDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, idPicture, m_picture);
    DDX_Control(dx, IDOK, m_ok);
}

BOOL DiagramDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    SetWindowText(LoadResString(m_titleId));
    m_bitmap.LoadResource(m_bitmapName);
    m_ok.SetWindowText(LoadResString(kOkText));
    m_ok.Initialize(1, DibButton::kindDialog);

    const int width = m_bitmap.Width();
    const int height = m_bitmap.Height();
    const CRect picture(kMargin, kMargin, kMargin + width, kMargin + height);
    m_picture.MoveWindow(picture);
    m_picture.SetImage(CRect(0, 0, width, height), &m_bitmap);

    // The OK button sits in its own row under the picture, so the margin stays clear of it.
    CRect ok;
    m_ok.GetWindowRect(&ok);
    const int clientWidth = width + 2 * kMargin;
    // For a 300 by 200 picture and a button 24 high, the picture ends at y 220, the button starts
    // at 230 and the client area is 340 by 264.
    const int clientHeight = picture.bottom + kMargin / 2 + ok.Height() + kMargin / 2;
    CRect window(0, 0, clientWidth, clientHeight);
    ::AdjustWindowRectEx(&window, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(NULL, 0, 0, window.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow(m_pParent);
    m_ok.SetWindowPos(NULL, (clientWidth - ok.Width()) / 2, picture.bottom + kMargin / 2, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
}
