/*
 * Gives MFC property sheets and wizards the editor's bitmap look. In OnInitDialog both frames
 * strip the button captions, attach the button objects through UpdateData, load the dialog bitmaps
 * and then initialize and place each button, and these steps depend on that order. Both frames
 * erase through EraseSheetBackground, while the tab control is erased by its own hook and its tabs
 * are composed in an off-screen buffer. Each frame owns its caption painter and deletes it in its
 * destructor; WM_CAPTION_CANCEL ends either dialog with IDCANCEL.
 */
#include "shell/PropertySheets.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

#include "shell/Fonts.h"
#include "shell/MessageLog.h"
#include "shell/StringUtil.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"

namespace {

const int kBorder = 3;
const UINT kApplyId = 12321;
const UINT kHelpId = 9;
const int kTabWidth = 104, kTabHeight = 21;

enum { codeLeftOfQuarter = 3, codeRightOfQuarter = 4, codeLeftOfThreeQuarters = 5, codeRightOfThreeQuarters = 6 };

// area is a copy, cut down to the bitmap's size: a 600 pixel wide bitmap in an 800 pixel wide area
// covers the left 600 pixels only. An empty bitmap draws nothing.
void DrawFromOrigin(Dib& image, CDC* dc, CRect area) {
    if (image.IsEmpty())
        return;
    area.right = std::min<LONG>(area.right, area.left + image.Width());
    area.bottom = std::min<LONG>(area.bottom, area.top + image.Height());
    if (!area.IsRectEmpty()) {
        CPoint origin(0, 0);
        image.Draw(dc, &area, &origin);
    }
}

// The caller owns the returned painter. NULL after a failed install is a valid result: the frame
// carries on without one, and deleting NULL in its destructor does nothing.
CaptionPainter* InstallCaptionPainter(CWnd* window, const char* failure) {
    CaptionPainter* painter = new CaptionPainter;
    if (!painter->Install(window)) {
        LogMessage("%s", failure);
        delete painter;
        return NULL;
    }
    return painter;
}

// The sheet's own buttons carry mnemonic marks, which the painted captions leave out.
void PrepareButtonTexts(CWnd* sheet, std::initializer_list<int> ids) {
    for (int id : ids) {
        HWND button = ::GetDlgItem(sheet->GetSafeHwnd(), id);
        if (!button)
            continue;
        // At most 63 characters of the caption are read, and the shortened text would be written
        // back.
        char text[64] = {};
        ::GetWindowTextA(button, text, sizeof text);
        CString plain(text);
        plain.Remove('&');
        ::SetWindowTextA(button, plain);
    }
}

// A button the sheet keeps elsewhere moves to the height of the row's other buttons.
void JoinButtonRow(CWnd* sheet, int id, int rowId) {
    CWnd* row = sheet->GetDlgItem(rowId);
    CWnd* button = sheet->GetDlgItem(id);
    if (!row || !button)
        return;
    // Both rectangles are converted to the sheet's client coordinates, because SetWindowPos places
    // a child relative to its parent. Only the top comes from the row; the button keeps its own
    // left edge and size.
    CRect rowRect, rect;
    row->GetWindowRect(&rowRect);
    sheet->ScreenToClient(&rowRect);
    button->GetWindowRect(&rect);
    sheet->ScreenToClient(&rect);
    button->SetWindowPos(NULL, rect.left, rowRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void EraseSheetBackground(HWND sheet, HDC hdc) {
    CDC* dc = CDC::FromHandle(hdc);
    CRect client;
    ::GetClientRect(sheet, &client);
    // The background has to come first, since the border strips are painted over it. Where strips
    // meet in a corner, the one drawn later lies on top.
    DrawFromOrigin(GetDialogBitmap(dialogBgd), dc, client);
    DrawFromOrigin(GetDialogBitmap(dialogBorderLeft), dc, CRect(0, 0, kBorder, client.bottom));
    DrawFromOrigin(GetDialogBitmap(dialogBorderBottom), dc,
                   CRect(0, client.bottom - kBorder, client.right, client.bottom));
    DrawFromOrigin(GetDialogBitmap(dialogBorderRight), dc,
                   CRect(client.right - kBorder, 0, client.right, client.bottom));
}

// ---- TPropertyPage -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TPropertyPage, CPropertyPage)

TPropertyPage::TPropertyPage(UINT templateId)
    : CPropertyPage(templateId), m_bCancelAsked(0), m_bInitialized(0) {}

// The flag is set before the base call because that call runs the page's DoDataExchange, so code
// reached from there already finds the page marked as initialized.
BOOL TPropertyPage::OnInitDialog() {
    m_bInitialized = 1;
    m_bgdHook.HookWindow(this);
    return CPropertyPage::OnInitDialog();
}

BOOL TPropertyPage::OnSetActive() {
    // Cleared at each activation, so the flag tells whether Cancel was asked for since this page
    // was last activated.
    m_bCancelAsked = 0;
    BOOL result = CPropertyPage::OnSetActive();
    // The page does not know its own index and passes -1. TWizard does not derive from
    // TPropertySheet, so the cast gives NULL there and pages in a wizard report to nobody.
    if (TPropertySheet* sheet = DYNAMIC_DOWNCAST(TPropertySheet, GetParent()))
        sheet->OnPageActivated(-1);
    return result;
}

BOOL TPropertyPage::OnQueryCancel() {
    m_bCancelAsked = 1;
    return CPropertyPage::OnQueryCancel();
}

void TPropertyPage::SetItemText(int id, LPCTSTR text) {
    CWnd* control = GetDlgItem(id);
    if (!control)
        return;
    control->ShowWindow(SW_SHOW);
    control->SetWindowText(text);
    CWnd* sheet = GetParent();
    if (!sheet)
        return;
    // The part of the sheet beneath the control is erased and repainted at once, rather than
    // whenever the next paint message happens to arrive. The rectangle must be in the sheet's
    // coordinates, not the page's.
    CRect covered;
    control->GetWindowRect(&covered);
    sheet->ScreenToClient(&covered);
    sheet->InvalidateRect(&covered, TRUE);
    sheet->UpdateWindow();
}

void TPropertyPage::SetItemTextId(int id, UINT stringId) { SetItemText(id, LoadResString(stringId)); }

void TPropertyPage::SetNumberText(CWnd* window, int number) {
    CString text;
    text.Format("%d", number);
    window->SetWindowText(text);
}

void TPropertyPage::PlaceBelowSlider(CWnd* slider, CWnd* window) {
    CRect rect;
    slider->GetWindowRect(&rect);
    ScreenToClient(&rect);
    window->SetWindowPos(NULL, rect.right - 26, rect.bottom + 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- CTabCtrlHook ------------------------------------------------------------------------------

LRESULT CTabCtrlHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the erase is replaced. Returning 1 tells Windows that the background is done, so it is
    // not filled again with the class brush.
    if (message != WM_ERASEBKGND)
        return CMsgHook::WindowProc(message, wParam, lParam);
    CRect client;
    ::GetClientRect(m_hWndHooked, &client);
    DrawFromOrigin(GetDialogBitmap(dialogBgd), CDC::FromHandle(reinterpret_cast<HDC>(wParam)), client);
    return 1;
}

// ---- TPropertySheet ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(TPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(TPropertySheet, CPropertySheet)
    ON_WM_DRAWITEM()
    ON_MESSAGE(WM_CAPTION_CANCEL, TPropertySheet::OnCaptionCancel)
END_MESSAGE_MAP()

TPropertySheet::TPropertySheet(UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(captionId, parent, firstPage), m_pCaptionPainter(NULL) {}

TPropertySheet::~TPropertySheet() { delete m_pCaptionPainter; }

void TPropertySheet::DoDataExchange(CDataExchange* dx) {
    CPropertySheet::DoDataExchange(dx);
    // DDX_Control throws when the control does not exist, so each button is looked up first. A
    // button that is skipped keeps a null window handle, which OnInitDialog tests before using it.
    if (GetDlgItem(IDOK))
        DDX_Control(dx, IDOK, m_ok);
    if (GetDlgItem(IDCANCEL))
        DDX_Control(dx, IDCANCEL, m_cancel);
    if (GetDlgItem(kHelpId))
        DDX_Control(dx, kHelpId, m_help);
}

BOOL TPropertySheet::OnInitDialog() {
    BOOL result = CPropertySheet::OnInitDialog();
    // Apply is hidden and Help shown regardless of how the base class left them.
    if (CWnd* apply = GetDlgItem(kApplyId))
        apply->ShowWindow(SW_HIDE);
    if (CWnd* help = GetDlgItem(kHelpId))
        help->ShowWindow(SW_SHOW);
    m_bgdHook.HookWindow(this);
    m_pCaptionPainter =
        InstallCaptionPainter(this, "TPropertySheet::OnInitDialog -- Could not initialize caption painter\n");
    if (CTabCtrl* tabs = GetTabControl()) {
        m_tabHook.HookWindow(tabs);
        // The owner-draw style makes the tab control send WM_DRAWITEM to the sheet, which leads to
        // DrawTab. The size message then gives all tabs the same width and height.
        tabs->ModifyStyle(0, TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH);
        tabs->SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(kTabWidth, kTabHeight));
    }
    PrepareButtonTexts(this, {IDOK, IDCANCEL, (int)kHelpId});
    JoinButtonRow(this, kHelpId, IDCANCEL);
    // Runs DoDataExchange, which ties the button objects to their windows. Without it the loop
    // below would find no handles and skip all three buttons.
    UpdateData(FALSE);
    TDialog::LoadDialogBitmaps();
    const struct {
        DibButton* button;
        int code;
    } buttons[] = {{&m_ok, codeLeftOfQuarter}, {&m_cancel, codeRightOfQuarter}, {&m_help, codeRightOfThreeQuarters}};
    for (const auto& b : buttons) {
        if (!b.button->GetSafeHwnd())
            continue;
        b.button->Initialize(1, DibButton::kindDialog);
        PlaceButtonInRow(b.button, b.code);
    }
    // Through another page and back, so the owner-drawn tabs and the page show their final state.
    int active = GetActiveIndex();
    // From page 0 the detour goes through page 1, from any other page through page 0. Each switch
    // runs OnSetActive of the page it reaches, so OnPageActivated is called during set-up as well
    // and must cope with that.
    SetActivePage(active == 0 ? 1 : 0);
    SetActivePage(active);
    return result;
}

void TPropertySheet::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    // Items other than tabs go to the base class, which offers the message to the control that
    // sent it.
    if (item->CtlType == ODT_TAB)
        DrawTab(item);
    else
        CPropertySheet::OnDrawItem(id, item);
}

void TPropertySheet::DrawTab(LPDRAWITEMSTRUCT item) {
    CRect rect(item->rcItem);
    // One buffer serves all tabs and is rebuilt only when a tab of another size is drawn.
    if (m_tabBuffer.Width() != rect.Width() || m_tabBuffer.Height() != rect.Height()) {
        m_tabBuffer.Free();
        m_tabBuffer.CreateDIBSection(rect.Width(), rect.Height(), 8);
    }
    Dib& background = GetDialogBitmap(dialogBgd);
    if (!m_tabBuffer.IsEmpty() && !background.IsEmpty()) {
        // The buffer holds 8-bit color indices, so it needs the background's color table before
        // the background's pixels are copied in; otherwise the same indices would show different
        // colors.
        m_tabBuffer.CopyColorTable(background);
        m_tabBuffer.SetColorTable();
    }
    if (m_tabBuffer.IsEmpty())
        return;
    if (!background.IsEmpty()) {
        CRect whole(0, 0, rect.Width(), rect.Height());
        m_tabBuffer.Copy(background, &whole, NULL);
    }
    // One byte more than the length passed below, so the zeroed last byte always ends the text.
    char text[51] = {};
    TCITEMA tab = {};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = 50;
    ::SendMessageA(item->hwndItem, TCM_GETITEMA, item->itemID, reinterpret_cast<LPARAM>(&tab));
    Fonts* fonts = GetFonts();
    // The text is centred on this point: a 104 pixel wide tab puts it at x = 52, with y at 12 on a
    // large-font display and 10 otherwise.
    int centreY = fonts && fonts->IsLargeFontDisplay() ? 12 : 10;
    DrawTextOnDib(CPoint(rect.Width() / 2, centreY), fonts ? fonts->GetNormalFont() : NULL, m_tabBuffer, text,
                  RGB(0, 0, 0));
    CPoint origin(0, 0);
    // The finished tab reaches the screen in a single draw, so the background never shows there
    // without its text.
    m_tabBuffer.Draw(CDC::FromHandle(item->hDC), &rect, &origin);
}

LRESULT TPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        EraseSheetBackground(m_hWnd, reinterpret_cast<HDC>(wParam));
        return 1;
    }
    return CPropertySheet::WindowProc(message, wParam, lParam);
}

LRESULT TPropertySheet::OnCaptionCancel(WPARAM, LPARAM) {
    EndDialog(IDCANCEL);
    return 0;
}

// ---- TWizard -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(TWizard, CPropertySheet)

BEGIN_MESSAGE_MAP(TWizard, CPropertySheet)
    ON_MESSAGE(WM_CAPTION_CANCEL, TWizard::OnCaptionCancel)
END_MESSAGE_MAP()

TWizard::TWizard() : m_pCaptionPainter(NULL) {}

TWizard::~TWizard() { delete m_pCaptionPainter; }

int TWizard::DoModal() {
    // The flag has to be in the header before the base class creates the window from it.
    m_psh.dwFlags |= PSH_WIZARD;
    return CPropertySheet::DoModal();
}

void TWizard::DoDataExchange(CDataExchange* dx) {
    CPropertySheet::DoDataExchange(dx);
    const struct {
        int id;
        DibButton* button;
    } buttons[] = {{idNext, &m_next}, {idBack, &m_back}, {idFinish, &m_finish}, {IDCANCEL, &m_cancel}, {idHelp, &m_help}};
    // As in the sheet, absent buttons are passed over, because DDX_Control would throw for them.
    for (const auto& b : buttons)
        if (GetDlgItem(b.id))
            DDX_Control(dx, b.id, *b.button);
}

BOOL TWizard::OnInitDialog() {
    BOOL result = CPropertySheet::OnInitDialog();
    PrepareButtonTexts(this, {idNext, idBack, idFinish, IDCANCEL, idHelp});
    JoinButtonRow(this, idHelp, IDCANCEL);
    // Attaches the five button objects; the handle tests below rely on it.
    UpdateData(FALSE);
    TDialog::LoadDialogBitmaps();
    const struct {
        DibButton* button;
        int code;
    } buttons[] = {{&m_back, codeLeftOfQuarter},
                   {&m_next, codeRightOfQuarter},
                   // Finish stands where Next is; the wizard shows one of them at a time.
                   {&m_finish, codeRightOfQuarter},
                   {&m_cancel, codeLeftOfThreeQuarters},
                   {&m_help, codeRightOfThreeQuarters}};
    for (const auto& b : buttons) {
        if (!b.button->GetSafeHwnd())
            continue;
        b.button->Initialize(1, DibButton::kindDialog);
        PlaceButtonInRow(b.button, b.code);
    }
    // Finish starts hidden so that Next is the one visible in the place they share.
    if (m_finish.GetSafeHwnd())
        m_finish.ShowWindow(SW_HIDE);
    m_bgdHook.HookWindow(this);
    m_pCaptionPainter = InstallCaptionPainter(this, "TWizard::OnInitDialog -- Could not initialize caption painter\n");
    return result;
}

LRESULT TWizard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        EraseSheetBackground(m_hWnd, reinterpret_cast<HDC>(wParam));
        return 1;
    }
    return CPropertySheet::WindowProc(message, wParam, lParam);
}

LRESULT TWizard::OnCaptionCancel(WPARAM, LPARAM) {
    EndDialog(IDCANCEL);
    return 0;
}
