/*
 * Shows the editor's own modal message boxes and returns the id of the button pressed. The Show
 * functions fill in a missing caption, hide the splash screen, run the box and repaint the main
 * window; the variants with an id load the text first. TMessageBox splits the style into a button
 * code and an icon code, then sizes itself to its text, places the buttons and draws the icon from
 * them. TroubleBox reuses all this as a yes/no box with other button texts.
 */
#include "shell/MessageBoxes.h"

#include <algorithm>

#include "shell/Fonts.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// The application title, string 0xE000 of the resource libraries.
const UINT kAppTitleId = 0xE000;
// In pixels, for the whole window including its title bar.
const int kMinHeight = 120;

void RepaintMainWindow() {
    // Repaint at once what the box covered, so nothing stays blank while the caller goes on working.
    CWnd* mainWnd = AfxGetMainWnd();
    // A box may be shown while there is no main window, or before its handle exists.
    if (mainWnd && mainWnd->GetSafeHwnd())
        mainWnd->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void HideSplash() {
    if (ZandorApp* app = GetApp())
        app->HideSplash();
}

}  // namespace

int ShowMessageBox(CString text, CString caption, UINT style, CWnd* parent) {
    if (caption.IsEmpty())
        caption = LoadResString(kAppTitleId);
    HideSplash();
    int result;
    {
        // The inner block destroys the box before the main window is repainted.
        TMessageBox box(text, caption, style, parent);
        result = static_cast<int>(box.DoModal());
    }
    RepaintMainWindow();
    return result;
}

int ShowMessageBoxId(UINT id, UINT style, CWnd* parent) {
    return ShowMessageBox(LoadResString(id), CString(), style, parent);
}

int ShowTroubleBox(CString text, CString caption, DWORD helpContext, CWnd* parent) {
    if (caption.IsEmpty())
        caption = LoadResString(kAppTitleId);
    HideSplash();
    int result;
    {
        TroubleBox box(text, caption, parent);
        result = static_cast<int>(box.DoModal());
    }
    RepaintMainWindow();
    // The help opens only after the box is gone, and the caller still receives IDNO.
    if (result == IDNO) {
        if (ZandorApp* app = GetApp())
            app->ShowHelp(HELP_CONTEXT, helpContext);
    }
    return result;
}

int ShowTroubleBoxId(UINT id, DWORD helpContext, CWnd* parent) {
    return ShowTroubleBox(LoadResString(id), CString(), helpContext, parent);
}

// ---- TMessageBox -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TMessageBox, TDialog)
    ON_COMMAND(IDYES, TMessageBox::OnYes)
    ON_COMMAND(IDNO, TMessageBox::OnNo)
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

TMessageBox::TMessageBox(CString text, CString caption, UINT style, CWnd* parent)
    : TDialog(IDD, parent ? parent : AfxGetMainWnd()),
      m_text(text),
      m_caption(caption),
      m_buttonCode(style & 0x07),
      m_iconCode(style & 0xF0) {}

void TMessageBox::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, kTextId, m_textCtrl);
    DDX_Control(dx, kIconId, m_icon);
    DDX_Control(dx, IDYES, m_yes);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDNO, m_no);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// The order matters: the font decides the size of the text, the text decides the height of the
// box, and the height decides where the buttons go.
BOOL TMessageBox::OnInitDialog() {
    TDialog::OnInitDialog();
    SetWindowText(m_caption);
    for (DibButton* button : {&m_yes, &m_ok, &m_no, &m_cancel})
        button->Initialize(1, DibButton::kindDialog);
    // Replaces the static's type so that Windows asks for the icon through OnDrawItem.
    m_icon.ModifyStyle(0xF, SS_OWNERDRAW);
    if (Fonts* fonts = GetFonts())
        m_textCtrl.m_pFont = fonts->GetSansSerif10();
    m_textCtrl.SetWindowText(m_text);
    m_textCtrl.SizeToText();
    FitHeight();
    PlaceButtons();
    return TRUE;
}

void TMessageBox::FitHeight() {
    CRect text, ok, box;
    m_textCtrl.GetWindowRect(&text);
    m_ok.GetWindowRect(&ok);
    GetWindowRect(&box);
    // Leaves two button heights below the text. With buttons 24 high, text ending 100 pixels below
    // the box's top gives 100 + 48 = 148; text ending at 60 gives 108, which is raised to 120.
    int height = std::max(kMinHeight, static_cast<int>(text.bottom + 2 * ok.Height() - box.top));
    SetWindowPos(NULL, 0, 0, box.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Centering has to follow the change of height, or the box would sit off center.
    CenterWindow(m_pParentWnd ? m_pParentWnd : AfxGetMainWnd());
}

void TMessageBox::PlaceButtons() {
    CRect client, ok;
    GetClientRect(&client);
    m_ok.GetWindowRect(&ok);
    const int W = client.Width(), H = client.Height(), w = ok.Width(), h = ok.Height();
    // c is the middle of the box and d the left edge of a centered button; s is half the gap
    // between two buttons, t the gap between three. With W = 300 and w = 70, a pair starts at 73
    // and 157 with 14 pixels between, and a trio at 40, 115 and 190 with 5 between.
    const int c = W / 2, d = c - w / 2, s = w / 10, t = w / 14;
    // Leaves a quarter of a button's height free at the bottom: H = 120 and h = 24 give 90.
    const int top = H - h - h / 4;
    auto place = [top](DibButton& button, int left) {
        // SWP_NOSIZE makes the two zeros irrelevant, so the button keeps its template size.
        button.SetWindowPos(NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        button.ShowWindow(SW_SHOW);
    };
    DibButton* first = NULL;
    switch (m_buttonCode) {
    case MB_OK:
        place(m_ok, d);
        first = &m_ok;
        break;
    case MB_OKCANCEL:
        place(m_ok, c - w - s);
        place(m_cancel, c + s);
        first = &m_ok;
        break;
    case MB_YESNOCANCEL:
        place(m_yes, d - w - t);
        place(m_no, d);
        place(m_cancel, d + w + t);
        first = &m_yes;
        break;
    case MB_YESNO:
        place(m_yes, c - w - s);
        place(m_no, c + s);
        first = &m_yes;
        break;
    default:
        // The other button codes keep the template's buttons where they are.
        return;
    }
    // Hides the buttons the switch did not place. The conditions repeat its cases, so a new button
    // code must be added in both places.
    for (DibButton* button : {&m_yes, &m_ok, &m_no, &m_cancel}) {
        bool shown = (button == &m_ok && (m_buttonCode == MB_OK || m_buttonCode == MB_OKCANCEL)) ||
                     (button == &m_cancel && (m_buttonCode == MB_OKCANCEL || m_buttonCode == MB_YESNOCANCEL)) ||
                     ((button == &m_yes || button == &m_no) &&
                      (m_buttonCode == MB_YESNOCANCEL || m_buttonCode == MB_YESNO));
        if (!shown)
            button->ShowWindow(SW_HIDE);
    }
    // Enter presses the first button shown, as in the system's own box.
    SetDefID(first->GetDlgCtrlID());
    GotoDlgCtrl(first);
}

void TMessageBox::OnOK() { EndDialog(IDOK); }
void TMessageBox::OnCancel() { EndDialog(IDCANCEL); }
// Yes and No need message map entries, whereas OnOK and OnCancel override virtual methods that
// CDialog already routes.
void TMessageBox::OnYes() { EndDialog(IDYES); }
void TMessageBox::OnNo() { EndDialog(IDNO); }

void TMessageBox::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    // Only the icon is an owner-drawn static; other controls, such as buttons, are left to the
    // base class.
    if (item->CtlType != ODT_STATIC) {
        TDialog::OnDrawItem(id, item);
        return;
    }
    OnDrawIcon(item);
}

void TMessageBox::OnDrawIcon(LPDRAWITEMSTRUCT item) {
    HICON icon;
    switch (m_iconCode) {
    case MB_ICONHAND:
        icon = ::LoadIcon(NULL, IDI_HAND);
        break;
    case MB_ICONQUESTION:
        icon = ::LoadIcon(NULL, IDI_QUESTION);
        break;
    case MB_ICONASTERISK:
        icon = ::LoadIcon(NULL, IDI_ASTERISK);
        break;
    // This code takes the application's own icon from the resource module that holds it, not from
    // the system.
    case 0x80:
        icon = ::LoadIcon(FindResourceModule(MAKEINTRESOURCE(104), RT_GROUP_ICON), MAKEINTRESOURCE(104));
        break;
    default:
        // Also reached when the style has no icon bits, so a style of 0 shows the exclamation
        // mark.
        icon = ::LoadIcon(NULL, IDI_EXCLAMATION);
        break;
    }
    // LoadIcon hands out shared icons, so none is destroyed after drawing.
    if (icon)
        ::DrawIcon(item->hDC, item->rcItem.left, item->rcItem.top, icon);
}

// ---- TroubleBox --------------------------------------------------------------------------------

TroubleBox::TroubleBox(CString text, CString caption, CWnd* parent)
    : TMessageBox(text, caption, MB_YESNO | MB_ICONEXCLAMATION, parent) {}

BOOL TroubleBox::OnInitDialog() {
    // The base class must run first, as it attaches the button objects to their controls. Only the
    // texts change afterwards; the answers remain IDYES and IDNO.
    TMessageBox::OnInitDialog();
    m_yes.SetWindowText(LoadResString(50636));
    m_no.SetWindowText(LoadResString(50765));
    return TRUE;
}
