// FDIALOG: the title designer's dialog base, made from a template of the language library.
#pragma once
#include <afxwin.h>

class FDIALOG : public CDialog {
public:
    FDIALOG(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
    FDIALOG(LPCTSTR templateName, CWnd* parent) : CDialog(templateName, parent) {}
};
