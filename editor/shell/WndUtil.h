// Window helpers bound to one parent window.
#pragma once
#include <afxwin.h>

class WndUtil {
public:
    explicit WndUtil(CWnd* parent) : m_pParent(parent) {}

    // The window rectangle of the child control in the parent's client coordinates; all zero
    // when the parent has no such control.
    CRect GetChildControlRect(int id) const;

private:
    CWnd* m_pParent;
};
