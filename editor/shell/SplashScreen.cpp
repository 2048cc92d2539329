/*
 * Builds the start-up picture window inside its own constructor: Create runs OnInitDialog, which
 * loads the picture, derives the palette from it, sizes the window to it and sets the two text
 * lines. A picture or palette that cannot be had is only logged, and the start goes on.
 */
#include "shell/SplashScreen.h"

#include "shell/Fonts.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

BEGIN_MESSAGE_MAP(SplashScreen, CDialog)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

SplashScreen::SplashScreen(CWnd* parent) : m_hParent(parent ? parent->GetSafeHwnd() : NULL) {
    Create(IDD, parent);
}

// The window is destroyed here, while the members that its messages use still exist.
SplashScreen::~SplashScreen() {
    if (GetSafeHwnd())
        DestroyWindow();
}

void SplashScreen::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kProductId, m_product);
    DDX_Control(dx, kStatusId, m_status);
}

BOOL SplashScreen::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_picture.LoadResource("KAVLO_SPLASH_SCREEN"))
        LogMessage("SplashScreen::OnInitDialog() -- could not load splash screen bitmap\n");
    // The palette is made from the picture, so the picture has to be loaded first.
    if (!m_palette.CreateFromDib(m_picture)) {
        LogMessage("SplashScreen::OnInitDialog() -- could not initialize palette\n");
    } else {
        CClientDC dc(this);
        m_palette.SelectInto(&dc, FALSE);
    }
    // Sized before CenterWindow, which needs the final size. The window stays hidden at this point
    // and does not take the activation.
    SetWindowPos(&wndTop, 0, 0, m_picture.Width(), m_picture.Height(),
                 SWP_NOMOVE | SWP_HIDEWINDOW | SWP_NOACTIVATE);
    CenterWindow();
    Fonts* fonts = GetFonts();
    Settings* settings = GetSettings();
    m_product.m_pFont = fonts ? fonts->GetSansSerif16() : NULL;
    m_product.m_textColor = RGB(0, 0, 0);
    m_product.SetWindowPos(NULL, 200, 28, 300, 18, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (settings)
        m_product.SetWindowText(settings->GetProductName() + " " + settings->GetVersionText());
    m_status.m_pFont = fonts ? fonts->GetNormalFont() : NULL;
    m_status.m_textColor = RGB(0, 0, 0);
    m_status.SetWindowPos(NULL, 200, 46, 300, 20, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    m_status.SetWindowText(LoadResString(50641));
    return TRUE;
}

void SplashScreen::DrawBackground(CDC* dc) { m_picture.Draw(dc); }

BOOL SplashScreen::OnEraseBkgnd(CDC* dc) {
    DrawBackground(dc);
    return TRUE;
}
