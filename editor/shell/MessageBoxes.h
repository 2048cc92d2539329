// The only way the editor asks a question or shows a warning once its window exists. An empty
// caption means the application title, a null parent the main window. Answers the button pressed:
// IDOK, IDCANCEL, IDYES or IDNO.
#pragma once
#include <afxwin.h>

int ShowMessageBox(CString text, CString caption, UINT style, CWnd* parent = NULL);
// The text of a string id, with the application title as caption.
int ShowMessageBoxId(UINT id, UINT style, CWnd* parent = NULL);
