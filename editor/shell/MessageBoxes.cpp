#include "shell/MessageBoxes.h"

#include "shell/StringUtil.h"

namespace {

// The application title, string 0xE000 of the resource libraries.
const UINT kAppTitleId = 0xE000;
// Bits 4 to 7 of a style choose the icon.
const UINT kIconBits = 0xF0;

}  // namespace

int ShowMessageBox(CString text, CString caption, UINT style, CWnd* parent) {
    if (caption.IsEmpty())
        caption = LoadResString(kAppTitleId);
    // A box without an icon of its own shows the exclamation mark.
    if ((style & kIconBits) == 0)
        style |= MB_ICONEXCLAMATION;
    // The splash screen hides here before the box opens, once start-up shows one.
    CWnd* mainWnd = AfxGetMainWnd();
    if (!parent)
        parent = mainWnd;
    int result = ::MessageBoxA(parent ? parent->GetSafeHwnd() : NULL, text, caption, style);
    // Repaint at once what the box covered, so nothing stays blank while the caller goes on working.
    if (mainWnd && mainWnd->GetSafeHwnd())
        mainWnd->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return result;
}

int ShowMessageBoxId(UINT id, UINT style, CWnd* parent) {
    return ShowMessageBox(LoadResString(id), CString(), style, parent);
}
