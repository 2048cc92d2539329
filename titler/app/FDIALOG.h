// FDIALOG: the title designer's dialog base, made from a template of the language library. On the
// Windows 4 shell (the 95 family, or major version 4) it paints in the shell's system colours:
// message boxes, edit fields and list boxes on the window colour, everything else on the button
// face.
#pragma once
#include <afxwin.h>

class FDIALOG : public CDialog {
public:
    FDIALOG(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
    FDIALOG(LPCTSTR templateName, CWnd* parent) : CDialog(templateName, parent) {}

    // The brush and background colour of the colour rule for a control colour type; the
    // framework's brush on other systems.
    static HBRUSH ApplyColorRule(CDC* dc, UINT ctlColor, HBRUSH framework);

protected:
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    DECLARE_MESSAGE_MAP()
};
