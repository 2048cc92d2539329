/*
 * Runs the system's file dialog in the program's skin and asks the existence and overwrite
 * questions itself. DoModal loops: it takes those questions out of the flags, runs the common
 * dialog, checks the path that comes back, and either returns or proposes the name again for
 * another round. While the dialog is up, hooks set in OnInitDialog paint the common dialog, the
 * child window over it, its two buttons and its toolbar. A button must be hooked before Attach is
 * called, as Attach reads, resizes and moves the hooked window. The grab dialog adds a template
 * with a size choice held in a static.
 */
#include "shell/TFileDialog.h"

#include <algorithm>

#include "model/DibSection.h"
#include "shell/DibButton.h"
#include "shell/Fonts.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/StringUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/XDC.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

namespace {

// Taken out of the flags while the common dialog runs, or it would ask these questions in its own
// boxes before DoModal could.
const DWORD kAskedHere = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;

bool FileExists(const CString& path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Takes the folder by value, as the trailing backslash is cut from the copy.
bool FolderExists(CString folder) {
    if (folder.IsEmpty())
        return false;
    // Three characters is a drive root such as C:\, which must keep its backslash: C: alone means
    // the current folder of that drive.
    if (folder.GetLength() > 3)
        RemoveBackslash(folder);
    const DWORD attributes = ::GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The string resource itself is the format, so it may hold one %s, for the path, and no other
// argument.
CString Format(UINT id, const CString& path) {
    CString text;
    text.Format(LoadResString(id), (LPCTSTR)path);
    return text;
}

}  // namespace

// ---- CButtonHook -------------------------------------------------------------------------------

CButtonHook::CButtonHook() : m_bKeepOwnText(0), m_bOver(0), m_bPressed(0) {}

void CButtonHook::Attach(int keepOwnText) {
    // The caption the dialog gave the button, read before the hook starts keeping its own text
    // (afterwards the button answers no text, and a save dialog's OK button came out blank).
    if (m_caption.IsEmpty() && m_hWndHooked)
        CWnd::FromHandle(m_hWndHooked)->GetWindowText(m_caption);
    m_bKeepOwnText = keepOwnText;
    LoadImages();
    CWnd* button = m_hWndHooked ? CWnd::FromHandle(m_hWndHooked) : NULL;
    CWnd* parent = button ? button->GetParent() : NULL;
    if (!parent)
        return;
    CRect rect, parentRect;
    button->GetWindowRect(&rect);
    parent->GetWindowRect(&parentRect);
    // Both rectangles are in screen coordinates, and their difference less a fixed 14 and 24
    // becomes the position in the parent. A button at (400, 300) in a dialog at (100, 100) goes to
    // (286, 176). It also takes the size of the up image, so LoadImages has to run first.
    button->SetWindowPos(NULL, rect.left - parentRect.left - 14, rect.top - parentRect.top - 24, m_up.Width(),
                         m_up.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Starts from fresh resources on each call, because a new caption painted into the old pixels
// would land on top of the previous one.
void CButtonHook::LoadImages() {
    const struct {
        Dib* image;
        const char* name;
        const char* failure;
    } images[] = {{&m_up, "DIALOG_BTN_U", "Failed to load bitmap for up image.\n"},
                  {&m_down, "DIALOG_BTN_D", "Failed to load bitmap for down image.\n"},
                  {&m_over, "DIALOG_BTN_O", "Failed to load bitmap for 'over' image.\n"}};
    for (const auto& i : images) {
        // Through a section: the caption is painted into the pixels.
        i.image->Free();
        if (!i.image->LoadResource(i.name, TRUE))
            LogMessage("%s", i.failure);
    }
    // The middle of the up image places the caption on all three; the down image has it one pixel
    // right and lower, so that the button seems to sink.
    CPoint centre(m_up.Width() / 2, m_up.Height() / 2);
    DrawCaption(m_up, centre);
    DrawCaption(m_over, centre);
    DrawCaption(m_down, centre + CPoint(1, 1));
    if (m_hWndHooked)
        ::InvalidateRect(m_hWndHooked, NULL, TRUE);
}

void CButtonHook::DrawCaption(Dib& image, CPoint point) {
    Fonts* fonts = GetFonts();
    DrawTextOnDib(point, fonts ? fonts->GetArial16() : NULL, image, m_caption, RGB(0, 0, 0));
}

void CButtonHook::OnPaint() {
    CWnd* button = m_hWndHooked ? CWnd::FromHandle(m_hWndHooked) : NULL;
    // A button that had no text at Attach gets its caption here. This comes before the CPaintDC
    // because LoadImages invalidates the button: BeginPaint then clears that request, where the
    // other order would cause a second paint.
    if (m_caption.IsEmpty()) {
        button->GetWindowText(m_caption);
        LoadImages();
    }
    CPaintDC dc(button);
    Dib& image = m_bPressed ? m_down : (m_bOver ? m_over : m_up);
    image.Draw(&dc);
    if (::GetFocus() == m_hWndHooked) {
        CRect client;
        button->GetClientRect(&client);
        client.DeflateRect(10, 5);
        dc.DrawFocusRect(&client);
    }
}

// Works out the button's look from the mouse. Capture is held while the mouse is over the button,
// since without it the move that leaves the button would never arrive and the over image would
// stay. A capture held by another window is left alone.
void CButtonHook::TrackMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!::GetCapture())
        ::SetCapture(m_hWndHooked);
    if (::GetCapture() != m_hWndHooked)
        return;
    CRect client;
    ::GetClientRect(m_hWndHooked, &client);
    bool inside = client.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) != FALSE;
    // The press messages count as down whatever wParam says.
    bool down = (wParam & MK_LBUTTON) || message != WM_MOUSEMOVE;
    // With the mouse button down, inside gives pressed and outside gives over, so dragging off a
    // pressed button shows the over image. With it up, inside gives over and outside gives
    // neither.
    int pressed = down && inside, over = down ? !inside : inside;
    bool changed = pressed != m_bPressed || over != m_bOver;
    m_bPressed = pressed;
    m_bOver = over;
    // Kept while the mouse button is down, so that dragging back in can press the button again.
    if (!down && !inside)
        ::ReleaseCapture();
    if (changed)
        ::InvalidateRect(m_hWndHooked, NULL, FALSE);
}

LRESULT CButtonHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Only a button without a caption takes the new text. The message stops here, so the button
    // neither stores the text nor redraws itself in its own style.
    case WM_SETTEXT:
        if (m_caption.IsEmpty())
            m_caption = reinterpret_cast<LPCTSTR>(lParam);
        LoadImages();
        return 1;
    // Attach made the button as large as its image, so erasing first would only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_GETTEXT:
        // The common dialog reads the OK button's text to rename it; a caption of our own stays.
        if (m_bKeepOwnText && ::GetDlgCtrlID(m_hWndHooked) == IDOK)
            return 1;
        break;
    case WM_PAINT:
        OnPaint();
        return 1;
    case BM_SETSTATE:
        if (wParam == 0)
            return 1;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        TrackMouse(message, wParam, lParam);
        break;
    // The look is reset first, then the message goes on to the button's own procedure, which turns
    // the release into a click.
    case WM_LBUTTONUP:
        m_bPressed = m_bOver = 0;
        ::InvalidateRect(m_hWndHooked, NULL, FALSE);
        break;
    }
    return CMsgHook::WindowProc(message, wParam, lParam);
}

// ---- CToolBarHook ------------------------------------------------------------------------------

LRESULT CToolBarHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_ERASEBKGND)
        return CMsgHook::WindowProc(message, wParam, lParam);
    // The shared bitmaps have to be loaded before one is fetched and measured below.
    TDialog::LoadDialogBitmaps();
    CRect client;
    ::GetClientRect(m_hWndHooked, &client);
    Dib& background = GetDialogBitmap(dialogBgd);
    CPoint source(3, 3);
    // Limits the area to what the bitmap holds beyond the source offset: with a bitmap 640 wide, a
    // toolbar 700 wide is painted for 637 pixels.
    client.right = std::min<LONG>(client.right, background.Width() - source.x);
    client.bottom = std::min<LONG>(client.bottom, background.Height() - source.y);
    if (!client.IsRectEmpty())
        background.Draw(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), &client, &source);
    return 1;
}

// ---- TFileDialog -------------------------------------------------------------------------------

TFileDialog::TFileDialog(BOOL open, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : CFileDialog(open, defExt, NULL, flags, filter, parent), m_dwCallerFlags(flags) {
    // The base class gets no file name, since ProposeAgain fills its buffer with the title alone
    // and keeps the folder apart.
    CString name(fileName ? fileName : "");
    if (!name.IsEmpty())
        ProposeAgain(name);
    m_bgdHook.m_bPatternedStatics = 1;
}

void TFileDialog::ProposeAgain(const CString& path) {
    lstrcpyn(m_szFileName, PathToFileTitle(path), _MAX_PATH);
    // A folder that is not there leaves the dialog where it was.
    const CString folder = PathToFolder(path);
    if (FolderExists(folder))
        m_initialFolder = folder;
}

int TFileDialog::DoModal() {
    // Read again here because m_ofn may have been changed since construction. The flags are put
    // back after each round, so a second DoModal finds the same questions.
    m_dwCallerFlags = m_ofn.Flags;
    for (;;) {
        m_ofn.Flags = m_dwCallerFlags & ~kAskedHere;
        // Set on every round, as ProposeAgain may have changed the folder. The pointer leads into
        // m_initialFolder, which must stay unchanged while the dialog runs.
        m_ofn.lpstrInitialDir = m_initialFolder.IsEmpty() ? NULL : (LPCTSTR)m_initialFolder;
        int result = CFileDialog::DoModal();
        // Restores only the three question bits; the others stay as the dialog left them, since it
        // reports answers such as OFN_READONLY there.
        m_ofn.Flags = (m_ofn.Flags & ~kAskedHere) | (m_dwCallerFlags & kAskedHere);
        if (result != IDOK)
            return result;
        CString path = GetPathName();
        // Open: either flag asks for the chosen file to exist. Save: the folder is not checked.
        if (m_bOpenFileDialog) {
            if ((m_dwCallerFlags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST)) && !FileExists(path)) {
                ShowMessageBox(Format(50730, path), CString(), MB_OK);
                ProposeAgain(path);
                continue;
            }
            return IDOK;
        }
        if (!(m_dwCallerFlags & OFN_OVERWRITEPROMPT) || !FileExists(path))
            return IDOK;
        // Cancel here refuses only the overwrite: the dialog comes back with the same name instead
        // of closing.
        if (ShowMessageBox(Format(50731, path), CString(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            return IDOK;
        ProposeAgain(path);
    }
}

// Searches direct children only and returns the first toolbar, or NULL when there is none.
HWND TFileDialog::FindToolBar(HWND commonDialog) {
    for (HWND child = ::GetWindow(commonDialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = {};
        ::GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "ToolbarWindow32") == 0)
            return child;
    }
    return NULL;
}

BOOL TFileDialog::OnInitDialog() {
    CFileDialog::OnInitDialog();
    // This window is a child of the common dialog, so the buttons and the toolbar are looked up in
    // the parent.
    CWnd* common = GetParent();
    if (!common)
        return TRUE;
    m_bgdHook.HookWindow(common);
    m_bgdHook.m_bPatternedStatics = 1;
    m_childBgdHook.HookWindow(this);
    m_childBgdHook.m_bPatternedStatics = 1;
    if (CWnd* ok = common->GetDlgItem(IDOK)) {
        m_okHook.HookWindow(ok);
        // A caption set by the caller before DoModal must be in the hook before Attach, which
        // otherwise reads the button's own text. Without one, only a save dialog keeps its text
        // against renaming.
        if (!m_okCaption.IsEmpty()) {
            m_okHook.m_caption = m_okCaption;
            m_okHook.Attach(1);
        } else {
            m_okHook.Attach(!m_bOpenFileDialog);
        }
    }
    if (CWnd* cancel = common->GetDlgItem(IDCANCEL)) {
        m_cancelHook.HookWindow(cancel);
        m_cancelHook.Attach(0);
    }
    if (HWND toolBar = FindToolBar(common->GetSafeHwnd()))
        m_toolBarHook.HookWindow(CWnd::FromHandle(toolBar));
    return TRUE;
}

// ---- TGrabDlg ----------------------------------------------------------------------------------

int TGrabDlg::s_nSize = 1;

BEGIN_MESSAGE_MAP(TGrabDlg, TFileDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TGrabDlg::TGrabDlg(BOOL open, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter, CWnd* parent)
    : TFileDialog(open, defExt, fileName, flags | OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK, filter,
                  parent),
      m_hSolid(NULL), m_hPattern(NULL), m_hPatternBitmap(NULL) {
    // The template may lie in another module than the program's, so the instance has to be the one
    // that holds it.
    m_ofn.hInstance = FindResourceModule(MAKEINTRESOURCE(IDD), RT_DIALOG);
    m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD);
}

// OnCtlColor hands these brushes out without giving them away, so they live as long as the dialog
// object and are deleted here.
TGrabDlg::~TGrabDlg() {
    for (HGDIOBJ object : {(HGDIOBJ)m_hSolid, (HGDIOBJ)m_hPattern, (HGDIOBJ)m_hPatternBitmap})
        if (object)
            ::DeleteObject(object);
}

CSize TGrabDlg::SizeOf(int choice) {
    switch (choice) {
    case 0:
        return CSize(320, 240);
    case 2:
        return CSize(1500, 1125);
    default:
        return CSize(640, 480);
    }
}

void TGrabDlg::DoDataExchange(CDataExchange* dx) {
    TFileDialog::DoDataExchange(dx);
    // The static is the index within the radio group, so a new dialog opens with the last choice.
    DDX_Radio(dx, kFirstSizeId, s_nSize);
}

BOOL TGrabDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam);
    // The choice holds at once, even when the dialog is then cancelled.
    if (id >= kFirstSizeId && id <= kFirstSizeId + 2)
        s_nSize = id - kFirstSizeId;
    return TFileDialog::OnCommand(wParam, lParam);
}

BOOL TGrabDlg::OnEraseBkgnd(CDC* dc) {
    TDialog::LoadDialogBitmaps();
    CRect client;
    GetClientRect(&client);
    Dib& background = GetDialogBitmap(dialogBgd);
    CRect area(0, 0, std::min<LONG>(client.right, background.Width()), std::min<LONG>(client.bottom, background.Height()));
    if (!area.IsRectEmpty())
        background.Draw(dc, &area);
    Dib& bottom = GetDialogBitmap(dialogBorderBottom);
    CRect strip(0, client.bottom - 3, std::min<LONG>(client.right, bottom.Width()), client.bottom);
    // The strip is read from the same position it is drawn at: a client 240 high takes rows 237 to
    // 239. A bitmap with fewer rows than the client has no such strip, and nothing is drawn.
    if (!strip.IsRectEmpty() && strip.bottom <= bottom.Height()) {
        CPoint source = strip.TopLeft();
        bottom.Draw(dc, &strip, &source);
    }
    return TRUE;
}

HBRUSH TGrabDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    if (kind != CTLCOLOR_STATIC)
        return TFileDialog::OnCtlColor(dc, wnd, kind);
    if (XPalette* palette = GetAppPalette())
        if (palette->GetSafeHandle())
            dc->SelectPalette(palette, FALSE), dc->RealizePalette();
    dc->SetBkMode(TRANSPARENT);
    int id = wnd->GetDlgCtrlID();
    // Other statics get no background of their own, so the skin painted by OnEraseBkgnd shows
    // behind their text.
    if (id != 1825 && id != 1827 && id != 1828)
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    // Palette displays get a plain colour in place of the pattern. Either brush is made on first
    // use and then reused for every later call.
    if (dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) {
        COLORREF color = GetScreenLayout() ? GetScreenLayout()->GetTDialogBgdHookColor3() : RGB(176, 176, 163);
        dc->SetBkColor(color);
        if (!m_hSolid)
            m_hSolid = ::CreateSolidBrush(color);
        return m_hSolid;
    }
    if (!m_hPattern) {
        m_hPatternBitmap = ::LoadBitmapA(FindResourceModule("DIALOG_BGD_PATTERN", RT_BITMAP), "DIALOG_BGD_PATTERN");
        m_hPattern = m_hPatternBitmap ? ::CreatePatternBrush(m_hPatternBitmap) : ::CreateSolidBrush(RGB(176, 176, 163));
    }
    return m_hPattern;
}
