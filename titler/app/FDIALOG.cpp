/*
 * Colours a dialog's controls by one static rule, which form views call too; the framework's own
 * brush is fetched first and serves as the fallback.
 */
#include "app/FDIALOG.h"

#include "app/TarsoGdi.h"

BEGIN_MESSAGE_MAP(FDIALOG, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HBRUSH FDIALOG::ApplyColorRule(CDC* dc, UINT ctlColor, HBRUSH framework) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info) || (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion != 4))
        return framework;
    // Message box, edit and list box are types 0 to 2, so one comparison separates them.
    const int color = ctlColor <= CTLCOLOR_LISTBOX ? COLOR_WINDOW : COLOR_BTNFACE;
    if (dc)
        dc->SetBkColor(::GetSysColor(color));
    return TarsoBrush(color == COLOR_WINDOW ? TB_WINDOW : TB_BTNFACE);
}

HBRUSH FDIALOG::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    return ApplyColorRule(dc, ctlColor, CDialog::OnCtlColor(dc, wnd, ctlColor));
}
