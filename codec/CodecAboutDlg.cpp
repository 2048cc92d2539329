/*
 * Ties the dialog to its IDD template; no window exists until DoModal or Create.
 */
#include "CodecAboutDlg.h"

CodecAboutDlg::CodecAboutDlg(CWnd* pParent) : CDialog(IDD, pParent) {}
