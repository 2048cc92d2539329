/*
 * Gives dialogs their skin. TDialog::OnInitDialog hooks the window with TDialogBgdHook, which
 * paints the background and border and answers the control colour messages, and installs a caption
 * painter. The background pictures are shared by all dialogs and are loaded when first needed, or
 * again after a resource library was freed. Tooltip texts are the strings whose ids equal the
 * control ids.
 */
#include "shell/TDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

namespace {

// Entry i is loaded into picture i of GetDialogBitmap, so the order must match the indexes used
// there.
const char* const kDialogBitmapNames[dialogBitmapCount] = {
    "DIALOG_BGD", "DIALOG_BORDER_LEFT", "DIALOG_BORDER_RIGHT", "DIALOG_BORDER_BOTTOM"};
const int kBorder = 3;

// Indexes into m_hBrushes; Brush fills each place at its first use.
enum { brushNull, brushColor2, brushPattern, brushColor3 };

// The built-in colours stand in while there is no layout. Any number other than 1 or 2 gives the
// third colour.
COLORREF SkinColor(int which) {
    ScreenLayout* layout = GetScreenLayout();
    switch (which) {
    case 1:
        return layout ? layout->GetTDialogBgdHookColor1() : RGB(0, 0, 0);
    case 2:
        return layout ? layout->GetTDialogBgdHookColor2() : RGB(192, 220, 192);
    default:
        return layout ? layout->GetTDialogBgdHookColor3() : RGB(176, 176, 163);
    }
}

// Draws the part of the bitmap from `source` onward into `area`, clipped to the bitmap.
void DrawPart(Dib& image, CDC* dc, CRect area, CPoint source) {
    if (image.IsEmpty())
        return;
    // A picture 200 wide with the source at 150 leaves 50 columns, so an area 100 wide is cut to
    // 50. With a source beyond the picture the width is negative, the area is empty and nothing is
    // drawn.
    int width = image.Width() - source.x, height = image.Height() - source.y;
    area.right = std::min<LONG>(area.right, area.left + width);
    area.bottom = std::min<LONG>(area.bottom, area.top + height);
    if (area.IsRectEmpty())
        return;
    image.Draw(dc, &area, &source);
}

}  // namespace

HINSTANCE FindResourceModule(LPCTSTR name, LPCTSTR type) {
    ResourceLibraries* libraries = GetResourceLibraries();
    return libraries ? libraries->FindResourceHandle(name, type) : AfxFindResourceHandle(name, type);
}

// The array is never deleted, so the returned reference stays valid, but its contents may be freed
// by a later call after a library unload. This function only empties the pictures;
// LoadDialogBitmaps fills them again.
Dib& GetDialogBitmap(int which) {
    static Dib* images = new Dib[dialogBitmapCount];
    static unsigned loadedUnder = ResourceLibraries::GetUnloadCount();
    // The pictures point into the library they came from: once it is freed they are loaded again.
    unsigned now = ResourceLibraries::GetUnloadCount();
    if (now != loadedUnder) {
        for (int i = 0; i < dialogBitmapCount; ++i)
            images[i].Free();
        loadedUnder = now;
    }
    return images[which];
}

BOOL IsDialogBitmapLoaded(int which) {
    Dib& image = GetDialogBitmap(which);
    return image.GetInfo() != NULL && image.GetBits() != NULL;
}

// ---- TDialogBgdHook ----------------------------------------------------------------------------

TDialogBgdHook::TDialogBgdHook() : m_bPatternedStatics(0), m_bNoBorder(0), m_hPattern(NULL), m_hBrushes{} {}

TDialogBgdHook::~TDialogBgdHook() {
    // The null brush is a stock object of the system and is not ours to delete.
    for (HBRUSH& brush : m_hBrushes)
        if (brush && brush != m_hBrushes[brushNull])
            ::DeleteObject(brush);
    if (m_hPattern)
        ::DeleteObject(m_hPattern);
}

// The brushes are kept because Windows goes on using a brush after the colour message has returned
// and does not free it. The colour is fixed at first use: a later change of layout does not reach
// a brush already made.
HBRUSH TDialogBgdHook::Brush(int which) {
    HBRUSH& brush = m_hBrushes[which];
    if (brush)
        return brush;
    switch (which) {
    case brushNull:
        brush = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        break;
    case brushColor2:
        brush = ::CreateSolidBrush(SkinColor(2));
        break;
    case brushColor3:
        brush = ::CreateSolidBrush(SkinColor(3));
        break;
    case brushPattern:
        if (!m_hPattern)
            m_hPattern = ::LoadBitmapA(FindResourceModule("DIALOG_BGD_PATTERN", RT_BITMAP), "DIALOG_BGD_PATTERN");
        // Without the pattern bitmap the marked statics get the plain third colour.
        brush = m_hPattern ? ::CreatePatternBrush(m_hPattern) : ::CreateSolidBrush(SkinColor(3));
        break;
    }
    return brush;
}

void TDialogBgdHook::SelectPalette(HDC dc) {
    if (XPalette* palette = GetAppPalette())
        if (palette->GetSafeHandle()) {
            ::SelectPalette(dc, static_cast<HPALETTE>(palette->GetSafeHandle()), FALSE);
            ::RealizePalette(dc);
        }
}

// Marked are 1825 and 1827 to 1830, but not 1826; m_bPatternedStatics marks all statics of the
// dialog.
BOOL TDialogBgdHook::IsMarkedStatic(HWND control) const {
    if (m_bPatternedStatics)
        return TRUE;
    int id = ::GetDlgCtrlID(control);
    return id == 1825 || (id >= 1827 && id <= 1830);
}

BOOL TDialogBgdHook::OnEraseBackground(HDC hdc) {
    SelectPalette(hdc);
    TDialog::LoadDialogBitmaps();
    CDC* dc = CDC::FromHandle(hdc);
    CRect client;
    ::GetClientRect(m_hWndHooked, &client);
    CRect clip;
    // With no usable clip box the whole client area is painted.
    if (dc->GetClipBox(&clip) == ERROR || clip.IsRectEmpty())
        clip = client;
    // The source point equals the target point, so each picture pixel has one fixed place in the
    // window and partly repainted areas join without a seam. The borders come after this because
    // they lie on top.
    DrawPart(GetDialogBitmap(dialogBgd), dc, clip, clip.TopLeft());
    if (!m_bNoBorder) {
        DrawPart(GetDialogBitmap(dialogBorderLeft), dc,
                 CRect(0, 0, kBorder, client.bottom), CPoint(1, 0));
        // The strip is taken from the picture at the window's own height: for a client height of
        // 300 from row 297 on. A picture with no more rows than that gives no bottom border.
        CRect bottom(0, client.bottom - kBorder, client.right, client.bottom);
        DrawPart(GetDialogBitmap(dialogBorderBottom), dc, bottom, bottom.TopLeft());
        DrawPart(GetDialogBitmap(dialogBorderRight), dc,
                 CRect(client.right - kBorder, 0, client.right, client.bottom), CPoint(0, 0));
    }
    return TRUE;
}

HBRUSH TDialogBgdHook::OnCtlColorStatic(HDC dc, HWND control) {
    SelectPalette(dc);
    ::SetBkMode(dc, TRANSPARENT);
    // Other statics get the null brush and transparent text, so the painted background shows
    // through.
    if (!IsMarkedStatic(control))
        return Brush(brushNull);
    // Palette displays get a plain colour, with the text background set to match, in place of the
    // pattern.
    if (::GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
        ::SetBkColor(dc, SkinColor(3));
        return Brush(brushColor3);
    }
    return Brush(brushPattern);
}

// The messages listed here are answered without going on to CMsgHook::WindowProc. wParam is a DC
// only for these, so dc must not be used in the default branch.
LRESULT TDialogBgdHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    switch (message) {
    case WM_ERASEBKGND:
        OnEraseBackground(dc);
        return 1;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORDLG:
        SelectPalette(dc);
        ::SetTextColor(dc, SkinColor(1));
        ::SetBkColor(dc, SkinColor(2));
        // The erase handler has painted the dialog itself.
        return reinterpret_cast<LRESULT>(Brush(message == WM_CTLCOLORDLG ? brushNull : brushColor2));
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(OnCtlColorStatic(dc, reinterpret_cast<HWND>(lParam)));
    default:
        return CMsgHook::WindowProc(message, wParam, lParam);
    }
}

// ---- TDialog -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(TDialog, CDialog)

BEGIN_MESSAGE_MAP(TDialog, CDialog)
    ON_MESSAGE(WM_CAPTION_CANCEL, TDialog::OnCaptionCancel)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, TDialog::OnToolTipText)
END_MESSAGE_MAP()

TDialog::TDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_pParent(parent), m_pCaptionPainter(NULL) {}

// Takes things down in the reverse order of OnInitDialog: first the caption painter, then the
// hook.
TDialog::~TDialog() {
    delete m_pCaptionPainter;
    m_bgdHook.HookWindow(NULL);
}

void TDialog::DoDataExchange(CDataExchange*) {}

// The wait cursor appears only if something has to be loaded. TRUE does not promise that the
// pictures are there: one that failed stays empty, is skipped by DrawPart and is tried again at
// the next erase.
BOOL TDialog::LoadDialogBitmaps() {
    bool missing = false;
    for (int i = 0; i < dialogBitmapCount; ++i)
        missing = missing || !IsDialogBitmapLoaded(i);
    if (!missing)
        return TRUE;
    CWaitCursor wait;
    for (int i = 0; i < dialogBitmapCount; ++i)
        if (!IsDialogBitmapLoaded(i))
            GetDialogBitmap(i).LoadResource(kDialogBitmapNames[i]);
    return TRUE;
}

BOOL TDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bgdHook.HookWindow(this);
    delete m_pCaptionPainter;
    m_pCaptionPainter = new CaptionPainter;
    // Without a caption painter the dialog goes on; the pointer is set to NULL so that the
    // destructor does not delete it twice.
    if (!m_pCaptionPainter->Install(this)) {
        LogMessage("TDialog::OnInitDialog -- Could not initialize caption painter\n");
        delete m_pCaptionPainter;
        m_pCaptionPainter = NULL;
    }
    LoadDialogBitmaps();
    EnableToolTips(TRUE);
    return TRUE;
}

// Shows the control and, unless text is NULL, changes its text. The area beneath is erased as
// well, because statics paint without a background and the old text would show through the new.
// UpdateWindow repaints at once.
void TDialog::SetItemText(int id, LPCTSTR text) {
    CWnd* control = GetDlgItem(id);
    if (!control)
        return;
    control->ShowWindow(SW_SHOW);
    if (text)
        control->SetWindowText(text);
    CRect covered;
    control->GetWindowRect(&covered);
    ScreenToClient(&covered);
    InvalidateRect(&covered, TRUE);
    UpdateWindow();
}

// Ends the dialog directly, without OnCancel. For a ProgressDlg this means that DoModal finds
// m_bDone unset and asks a job that still runs to stop.
LRESULT TDialog::OnCaptionCancel(WPARAM, LPARAM) {
    EndDialog(IDCANCEL);
    return 0;
}

// FALSE from the helper lets MFC go on looking for another handler.
BOOL TDialog::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return DialogToolTipText(header);
}

BOOL DialogToolTipText(NMHDR* header) {
    TOOLTIPTEXTA* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    Settings* settings = GetSettings();
    // idFrom is a window handle only when TTF_IDISHWND is set; other tools are left alone. Without
    // settings, tooltips count as switched on.
    if ((settings && !settings->GetToolTips()) || !(tip->uFlags & TTF_IDISHWND))
        return FALSE;
    UINT id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    CString text = id ? LoadResString(id) : CString();
    if (text.IsEmpty())
        return FALSE;
    // szText holds 80 characters, so at most 79 and the closing zero are copied.
    lstrcpyn(tip->szText, text, 80);
    return TRUE;
}

// ---- ToolTipDlg --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(ToolTipDlg, CDialog)

ToolTipDlg::ToolTipDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

int ToolTipDlg::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

// Finds the direct child under the point and describes it as a tool; -1 means that there is none.
// ChildWindowFromPoint returns the window itself where no child lies.
int ChildToolHitTest(HWND window, CPoint point, TOOLINFO* info) {
    HWND child = ::ChildWindowFromPoint(window, point);
    if (!child || child == window)
        return -1;
    int id = ::GetDlgCtrlID(child);
    if (info && info->cbSize > 3) {
        info->hwnd = window;
        info->uId = reinterpret_cast<UINT_PTR>(child);
        info->uFlags |= TTF_IDISHWND;
        // Makes the tooltip ask for its text by TTN_NEEDTEXT, which DialogToolTipText can answer
        // because uId holds the child's handle.
        info->lpszText = LPSTR_TEXTCALLBACK;
        // Children that do not report themselves as buttons get their tip centred.
        if (!(::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
            info->uFlags |= TTF_CENTERTIP | TTF_NOTBUTTON;
    }
    return id;
}
