/*
 * Finds a child control through the parent's dialog lookup and maps its screen rectangle to client
 * coordinates; a failed lookup is logged.
 */
#include "shell/WndUtil.h"

#include "shell/MessageLog.h"

CRect WndUtil::GetChildControlRect(int id) const {
    CWnd* pChild = m_pParent ? m_pParent->GetDlgItem(id) : NULL;
    if (!pChild) {
        LogMessage("WndUtil::GetChildControlRect: id %d not found\n", id);
        return CRect(0, 0, 0, 0);
    }
    CRect rect;
    pChild->GetWindowRect(&rect);
    m_pParent->ScreenToClient(&rect);
    return rect;
}
