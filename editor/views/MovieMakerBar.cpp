/*
 * Paints a strip with two check-style buttons that choose whether the make-movie window makes a
 * tape or a file. The buttons decide nothing themselves: a press executes a
 * SetConformerTypeCommand if the type would change, and UpdateButtons then reads the type back
 * from the window and sets both checks from it. CreateBar gives the bar and buttons their windows;
 * UpdateButtons may run earlier, because it tests the handles before using them.
 */
#include "views/MovieMakerBar.h"

#include "model/SetConformerTypeCommand.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/ZandorApp.h"
#include "views/ChildToolTip.h"
#include "views/MovieMakerWnd.h"

BEGIN_MESSAGE_MAP(MovieMakerBar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_COMMAND(MovieMakerBar::idTape, MovieMakerBar::OnTapeButton)
    ON_COMMAND(MovieMakerBar::idFile, MovieMakerBar::OnFileButton)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, MovieMakerBar::OnToolTipText)
END_MESSAGE_MAP()

MovieMakerBar::~MovieMakerBar() {
    // Left to CWnd's own destructor, the window would go only after the button and bitmap members
    // were already gone.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL MovieMakerBar::CreateBar(CWnd* parent) {
    static CString barClass;
    if (barClass.IsEmpty())
        barClass = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW), NULL, NULL);
    ScreenLayout* layout = GetScreenLayout();
    CRect place = layout ? CRect(*layout->GetMovieMakerBarRect1()) : CRect(0, 0, 0, 0);
    if (!CreateEx(0, barClass, "MovieMakerBar", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, place, parent, 821))
        return FALSE;
    m_background.LoadResource("MAKE_MOVIE_TOP_BAR");
    const struct {
        DibButton* button;
        UINT id;
        const char* images;
        const RECT* place;
    } buttons[] = {
        {&m_tape, idTape, "MAKE_MOVIE_TOP_BAR_TAPE_", layout ? layout->GetMovieMakerBarControl1267Rect() : NULL},
        {&m_file, idFile, "MAKE_MOVIE_TOP_BAR_FILE_", layout ? layout->GetMovieMakerBarControl1266Rect() : NULL},
    };
    for (const auto& b : buttons) {
        // The layout rectangle gives only the top left corner; SWP_NOSIZE below means its right
        // and bottom edges are not used.
        CPoint at = b.place ? CPoint(b.place->left, b.place->top) : CPoint(0, 0);
        if (b.button->Create(b.images, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(at, CSize(1, 1)), this, b.id))
            b.button->Initialize(DibButton::styleCheck, DibButton::kindNamed);
        if (b.button->GetSafeHwnd())
            b.button->SetWindowPos(NULL, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EnableToolTips(TRUE);
    UpdateButtons();
    return TRUE;
}

void MovieMakerBar::UpdateButtons() {
    MovieMakerWnd* maker = GetMovieMakerWnd();
    // Without a make-movie window the type is -1, which matches neither button and leaves both
    // unchecked.
    m_nChecked = maker ? maker->GetConformerType() : -1;
    if (m_tape.GetSafeHwnd())
        m_tape.SetCheck(m_nChecked == 0 ? 1 : 0);
    if (m_file.GetSafeHwnd())
        m_file.SetCheck(m_nChecked == 1 ? 1 : 0);
    if (GetSafeHwnd())
        UpdateWindow();
}

void MovieMakerBar::OnPaint() {
    CPaintDC dc(this);
    if (m_background.GetBits())
        m_background.Draw(&dc);
}

// The type already chosen is not chosen again: no undo step for nothing.
void MovieMakerBar::OnTapeButton() {
    MovieMakerWnd* maker = GetMovieMakerWnd();
    if (maker && maker->GetConformerType() != 0)
        SetConformerTypeCommand(0).Execute(TRUE);
    // Runs even when the type was already 0, so the checks agree with the window's type whatever
    // the press did to the button.
    UpdateButtons();
}

void MovieMakerBar::OnFileButton() {
    MovieMakerWnd* maker = GetMovieMakerWnd();
    if (maker && maker->GetConformerType() != 1)
        SetConformerTypeCommand(1).Execute(TRUE);
    UpdateButtons();
}

int MovieMakerBar::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

CString MovieMakerBar::TipText(UINT id) { return id ? LoadResString(id).Left(79) : CString(); }

BOOL MovieMakerBar::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return AnswerChildToolTip(header, result, &MovieMakerBar::TipText);
}
