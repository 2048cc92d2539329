/*
 * Builds and paints the strip above the movie views: four buttons, a background pieced together
 * from skin bitmaps, and one line of text. The checked view, the toolbox state and the message
 * live in members, so they can be set before the window exists; CreateBar puts the button states
 * on the new buttons. View and toolbox presses execute commands instead of changing the view here.
 * Positions come from the screen layout, so BuildBackground has to run again after the layout
 * changes.
 */
#include "views/MovieTitleBar.h"

#include "model/Movie.h"
#include "model/SetMovieViewCommand.h"
#include "shell/Fonts.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/ChildToolTip.h"
#include "views/MovieWnd.h"
#include "views/OpenToolboxCommand.h"
#include "views/Toolbox.h"

// The command range needs the three view ids to stay consecutive, 1286 to 1288; OnViewButton
// relies on their order too.
BEGIN_MESSAGE_MAP(MovieTitleBar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_COMMAND_RANGE(MovieTitleBar::idStoryboard, MovieTitleBar::idTextlist, MovieTitleBar::OnViewButton)
    ON_COMMAND(MovieTitleBar::idToolbox, MovieTitleBar::OnToolboxButton)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, MovieTitleBar::OnToolTipText)
END_MESSAGE_MAP()

namespace {

struct ButtonSpec {
    UINT id;
    const char* bitmaps;
};

}  // namespace

BOOL MovieTitleBar::CreateBar(CWnd* parent) {
    static CString barClass;
    if (barClass.IsEmpty())
        barClass = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW), NULL, NULL);
    ScreenLayout* layout = GetScreenLayout();
    CRect place = layout ? CRect(*layout->GetMovieTitleBarRect1()) : CRect(0, 0, 0, 0);
    if (!CreateEx(0, barClass, "MovieTitleBar", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, place, parent, 825))
        return FALSE;
    const ButtonSpec specs[] = {{idStoryboard, "MOVIE_TITLE_BAR_STORYBOARD_"},
                                {idTimeline, "MOVIE_TITLE_BAR_TIMELINE_"},
                                {idTextlist, "MOVIE_TITLE_BAR_TEXTLIST_"},
                                {idToolbox, "MOVIE_TITLE_BAR_TOOLBOX_"}};
    // Runs parallel to specs: the same index must mean the same button in both. BuildBackground
    // pairs its places with the buttons in the same way.
    DibButton* buttons[] = {&m_storyboard, &m_timeline, &m_textlist, &m_toolbox};
    for (int i = 0; i < 4; i++) {
        if (buttons[i]->Create(specs[i].bitmaps, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 1, 1), this,
                               specs[i].id))
            buttons[i]->Initialize(DibButton::styleCheck, DibButton::kindNamed);
    }
    // States set before the window existed are applied now. BuildBackground then moves the buttons
    // from the corner, where they were made, to their places.
    SetViewButtons(m_nCheckedView);
    SetToolboxButton(m_bToolboxChecked);
    EnableToolboxButton(m_bToolboxEnabled ? 1 : 0);
    BuildBackground();
    EnableToolTips(TRUE);
    return TRUE;
}

int MovieTitleBar::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

// The toolbox button has two strings, 50655 while checked and 50654 otherwise. Id 0 gives an empty
// tip.
CString MovieTitleBar::TipText(UINT id, bool toolboxChecked) {
    // The notification's own buffer holds 79 characters and the end.
    if (id == idToolbox)
        return LoadResString(toolboxChecked ? 50655 : 50654).Left(79);
    return id ? LoadResString(id).Left(79) : CString();
}

BOOL MovieTitleBar::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return AnswerChildToolTip(header, result, [this](UINT id) { return TipText(id, m_bToolboxChecked); });
}

DibButton* MovieTitleBar::GetViewButton(int type) {
    switch (type) {
    case 1: return &m_storyboard;
    case 2: return &m_timeline;
    case 3: return &m_textlist;
    default: return NULL;
    }
}

void MovieTitleBar::SetViewButtons(int type) {
    // A type outside 1 to 3 is stored as 0. Type 5, for example, equals no t in the loop, so all
    // three buttons are unchecked.
    m_nCheckedView = type >= 1 && type <= 3 ? type : 0;
    for (int t = 1; t <= 3; t++)
        if (GetViewButton(t)->GetSafeHwnd())
            GetViewButton(t)->SetCheck(t == type ? 1 : 0);
}

void MovieTitleBar::SetToolboxButton(bool checked) {
    m_bToolboxChecked = checked;
    if (m_toolbox.GetSafeHwnd())
        m_toolbox.SetCheck(checked ? 1 : 0);
}

void MovieTitleBar::EnableToolboxButton(int enable) {
    // Compares with 1 instead of testing for non-zero, so a value such as 2 disables the button.
    m_bToolboxEnabled = enable == 1;
    if (m_toolbox.GetSafeHwnd())
        m_toolbox.EnableWindow(m_bToolboxEnabled);
}

void MovieTitleBar::SetTitle(const CString& text) {
    if (text == m_title)
        return;
    m_title = text;
    if (!GetSafeHwnd())
        return;
    // Only the text's rectangle is invalidated, and UpdateWindow paints it at once without waiting
    // for the message loop.
    if (ScreenLayout* layout = GetScreenLayout())
        InvalidateRect(layout->GetMovieTitleBarRect2(), TRUE);
    UpdateWindow();
}

CString MovieTitleBar::GetShownText() const {
    if (!m_title.IsEmpty())
        return m_title;
    // The name and the star are read while painting, so a change to either shows only after the
    // bar is invalidated. An unsaved C:\Films\Trip.abc gives "Trip *".
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return CString();
    CString text = PathToBaseName(movie->GetPathName());
    if (movie->IsModified())
        text += " *";
    return text;
}

void MovieTitleBar::BuildBackground() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    // Without a window only the placing of the buttons is skipped; the bitmap is still composed.
    if (GetSafeHwnd()) {
        const RECT* places[] = {layout->GetMovieTitleBarControl1286Rect(), layout->GetMovieTitleBarControl1287Rect(),
                                layout->GetMovieTitleBarControl1288Rect(), layout->GetMovieTitleBarControl1808Rect()};
        DibButton* buttons[] = {&m_storyboard, &m_timeline, &m_textlist, &m_toolbox};
        for (int i = 0; i < 4; i++)
            if (buttons[i]->GetSafeHwnd()) {
                buttons[i]->SetWindowPos(NULL, places[i]->left, places[i]->top, 0, 0,
                                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            }
    }
    const RECT& bar = *layout->GetMovieTitleBarRect1();
    const int a = bar.left, b = bar.top, c = bar.right, d = bar.bottom;
    const int leftMargin = layout->GetTimelineValue1(), rightMargin = layout->GetMovieTitleBarValue1();
    // An empty or inverted rectangle leaves the former background in place.
    if (c <= a || d <= b)
        return;
    m_background.CreateDIBSection(c - a, d - b, 8, TRUE);
    DibSection left, right, centre, marginLeft, marginRight;
    left.LoadResource("MOVIE_TITLE_BAR_LEFT");
    right.LoadResource("MOVIE_TITLE_BAR_RIGHT");
    centre.LoadResource("MOVIE_TITLE_BAR_CENTER");
    marginLeft.LoadResource("MOVIE_BGD_LEFT_MARGIN");
    marginRight.LoadResource("MOVIE_BGD_RIGHT_MARGIN");
    // The centre piece is narrow: it repeats along the whole bar.
    if (centre.Width() > 0)
        for (int x = 0; x < c - a; x += centre.Width()) {
            // On a bar 800 wide, pieces 300 wide start at 0, 300 and 600. A width of 0 would never
            // advance x, hence the test before the loop.
            CRect at(x, 0, x + centre.Width(), d - b);
            m_background.Copy(centre, &at);
        }
    // The margins and end pieces are copied after the centre, which would otherwise cover them.
    CRect at(a, b, leftMargin, d);
    m_background.Copy(marginLeft, &at);
    at = CRect(c - rightMargin, b, c, d);
    m_background.Copy(marginRight, &at);
    at = CRect(leftMargin, b, leftMargin + left.Width(), d);
    m_background.Copy(left, &at);
    // The right piece ends where the right margin begins: with c at 800, a margin of 10 and a
    // piece 40 wide it spans 750 to 790.
    at = CRect(c - right.Width() - rightMargin, b, c - rightMargin, d);
    m_background.Copy(right, &at);
}

void MovieTitleBar::OnPaint() {
    CPaintDC dc(this);
    if (m_background.GetBits())
        m_background.Draw(&dc);
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    CFont* old = NULL;
    if (Fonts* fonts = GetFonts())
        old = dc.SelectObject(fonts->GetArial16());
    // The last argument is 2 for a message, which shows in red, and 0 for the movie's name.
    XDC::From(&dc)->DrawTextInRect(GetShownText(), *layout->GetMovieTitleBarRect2(), m_title.IsEmpty() ? 0 : 2);
    if (old)
        dc.SelectObject(old);
}

// Id 1286 becomes type 1, 1287 type 2 and 1288 type 3, the numbering GetViewButton uses.
void MovieTitleBar::OnViewButton(UINT id) {
    // Every press is a step, the view already shown included.
    SetMovieViewCommand(static_cast<int>(id) - idStoryboard + 1).Execute(TRUE);
}

void MovieTitleBar::OnToolboxButton() {
    ZandorView* view = ZandorView::Get();
    if (!view)
        return;
    // The view's flag decides, not the button's check, so a press acts on whether the toolbox is
    // shown.
    if (view->m_bToolboxShown) {
        SetToolboxButton(false);
        CloseToolboxCommand().Execute(TRUE);
    } else {
        SetToolboxButton(true);
        OpenToolboxCommand().Execute(TRUE);
    }
}
