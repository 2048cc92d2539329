/*
 * Answers tool-tip notifications in steps: check the request, find the control, copy the text. The
 * check must pass first, because idFrom holds a window handle only when TTF_IDISHWND is set.
 */
#include "views/ChildToolTip.h"

#include <afxcmn.h>

#include "shell/Settings.h"
#include "shell/ZandorApp.h"

BOOL ChildToolTipWanted(NMHDR* header, LRESULT* result) {
    *result = 0;
    TOOLTIPTEXTA* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    Settings* settings = GetSettings();
    return !(settings && !settings->GetToolTips()) && (tip->uFlags & TTF_IDISHWND);
}

UINT ChildToolTipId(NMHDR* header) { return ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)); }

BOOL AnswerToolTip(NMHDR* header, const CString& text) {
    if (text.IsEmpty())
        return FALSE;
    // The count of 80 includes the closing null, so at most 79 characters of the tip are kept.
    lstrcpyn(reinterpret_cast<TOOLTIPTEXTA*>(header)->szText, text, 80);
    return TRUE;
}
