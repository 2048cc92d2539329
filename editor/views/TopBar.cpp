/*
 * Builds and runs the strip of mode tabs, undo, redo and help buttons. OnCreate makes the controls
 * tiny and hidden, brings their states up to date, and then has CreateBackground compose the
 * picture and put the controls in place. Presses arrive at OnButton, which runs a mode command,
 * calls the undoer or passes help on to the main window. The undo and mode states are kept in
 * members as well as in the buttons, so they can be set before the window exists.
 */
#include "views/TopBar.h"

#include <algorithm>

#include "model/Checkpoint.h"
#include "model/Undoer.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/ChildToolTip.h"

// The command range runs from 1718 to 1723 and so takes in help at 1721, but not the version text
// at 1724.
BEGIN_MESSAGE_MAP(TopBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_COMMAND_RANGE(TopBar::idCaptureTab, TopBar::idRedo, TopBar::OnButton)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, TopBar::OnToolTipText)
END_MESSAGE_MAP()

TopBar::TopBar(CWnd*) {}

int TopBar::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetWindowText("TopBar");
    const struct {
        DibButton* button;
        UINT id;
        const char* images;
        int style;
    } buttons[] = {
        {&m_captureTab, idCaptureTab, "TOP_BAR_CAPTURE_", DibButton::styleCheck},
        {&m_editTab, idEditTab, "TOP_BAR_EDIT_", DibButton::styleCheck},
        {&m_makeMovieTab, idMakeMovieTab, "TOP_BAR_MAKE_MOVIE_", DibButton::styleCheck},
        {&m_undo, idUndo, "TOP_BAR_UNDO_", 1},
        {&m_redo, idRedo, "TOP_BAR_REDO_", 1},
        {&m_help, idHelp, "TOP_BAR_HELP_", 1},
    };
    // The 1 by 1 rectangles are placeholders, and without WS_VISIBLE the buttons stay hidden until
    // CreateBackground positions and shows them. A button that could not be created is skipped
    // here and by the handle checks elsewhere.
    for (const auto& b : buttons)
        if (b.button->Create(b.images, WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 1, 1), this, b.id))
            b.button->Initialize(b.style, DibButton::kindNamed);
    // The narrow skin's version text reaches under the undo and redo buttons: it stays below them.
    if (m_versionText.Create("", WS_CHILD | WS_CLIPSIBLINGS, CRect(0, 0, 1, 1), this, idVersionText))
        m_versionText.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateUndoButtons();
    // A mode set before the window was made was only remembered; it is now shown on the new tabs.
    // The initial -1 means that none has been set.
    if (m_nModeButton >= 0)
        SetModeButtons(m_nModeButton);
    CreateBackground();
    EnableToolTips(TRUE);
    return 0;
}

int TopBar::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

namespace {

// "Undo" and the command's name with one blank between, as the Edit menu shows them, whether or not
// the text of the language library ends in a blank of its own.
CString StepTip(UINT textId, Checkpoint* step) {
    CString text = LoadResString(textId);
    text.TrimRight(' ');
    return text + " " + step->GetCommandName();
}

}  // namespace

CString TopBar::TipText(UINT id) {
    Undoer* undoer = Undoer::Get();
    // Undo and redo are asked for at the moment the tip is shown, so the text follows the undoer's
    // current step. With no step or no undoer a fixed string is used instead.
    if (id == idUndo) {
        Checkpoint* step = undoer ? undoer->PeekUndo() : NULL;
        return step ? StepTip(50208, step) : LoadResString(50209);
    }
    if (id == idRedo) {
        Checkpoint* step = undoer ? undoer->PeekRedo() : NULL;
        return step ? StepTip(50210, step) : LoadResString(50211);
    }
    // The other controls use their own id as the string id; id 0 gives an empty tip.
    return id ? LoadResString(id) : CString();
}

BOOL TopBar::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return AnswerChildToolTip(header, result, &TopBar::TipText);
}

void TopBar::UpdateUndoButtons() {
    Undoer* undoer = Undoer::Get();
    m_bUndoEnabled = undoer && undoer->PeekUndo() != NULL;
    m_bRedoEnabled = undoer && undoer->PeekRedo() != NULL;
    // The count rises on each call, even when neither state has changed.
    m_nUndoUpdates++;
    if (m_undo.GetSafeHwnd())
        m_undo.EnableWindow(m_bUndoEnabled);
    if (m_redo.GetSafeHwnd())
        m_redo.EnableWindow(m_bRedoEnabled);
}

void TopBar::SetModeButtons(int mode) {
    m_nModeButton = mode;
    // The order of this array is the mode numbering: mode 1 lights the second tab and puts out the
    // other two. A mode outside 0 to 2 lights none.
    DibButton* tabs[] = {&m_captureTab, &m_editTab, &m_makeMovieTab};
    for (int i = 0; i < 3; i++)
        if (tabs[i]->GetSafeHwnd())
            tabs[i]->SetCheck(i == mode ? 1 : 0);
}

void TopBar::CreateBackground() {
    // May be called without a window: the picture is still composed, and the placing of controls
    // is left for the call in OnCreate. With no layout or an empty bar the old picture stays.
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    const RECT& bar = *layout->GetTopBarRect();
    const int width = bar.right - bar.left, height = bar.bottom - bar.top;
    if (width <= 0 || height <= 0)
        return;
    DibSection left, right, centre;
    left.LoadResource("TOP_BAR_BGD_LEFT");
    right.LoadResource("TOP_BAR_BGD_RIGHT");
    centre.LoadResource("TOP_BAR_BGD_CENTER");
    m_background.CreateDIBSection(width, height, 8, TRUE);
    // The centre piece is narrow: it repeats along the whole bar.
    if (centre.Width() > 0)
        for (int x = 0; x < width; x += centre.Width()) {
            // The last piece is cut at the bar's end: a centre 100 wide in a bar of 250 gives 0 to
            // 100, 100 to 200 and 200 to 250. The width check above matters because a step of 0
            // would never end the loop.
            CRect at(x, 0, std::min(x + centre.Width(), width), height);
            m_background.Copy(centre, &at);
        }
    // The end pieces go on after the centre, since they must cover the repeated pattern at both
    // ends.
    CRect at(0, 0, left.Width(), height);
    m_background.Copy(left, &at);
    at = CRect(width - right.Width(), 0, width, height);
    m_background.Copy(right, &at);
    if (!GetSafeHwnd())
        return;
    MoveWindow(&bar);
    ShowWindow(SW_SHOW);
    const struct {
        DibButton* button;
        const RECT* place;
    } places[] = {
        {&m_captureTab, layout->GetTopBarCaptureTabRect()}, {&m_editTab, layout->GetTopBarEditTabRect()},
        {&m_makeMovieTab, layout->GetTopBarMakeMovieTabRect()}, {&m_undo, layout->GetTopBarUndoRect()},
        {&m_redo, layout->GetTopBarRedoRect()}, {&m_help, layout->GetTopBarHelpRect()},
    };
    for (const auto& p : places)
        if (p.button->GetSafeHwnd())
            p.button->SetWindowPos(NULL, p.place->left, p.place->top, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (m_versionText.GetSafeHwnd()) {
        const RECT& place = *layout->GetTopBarVersionTextRect();
        // The text control gets the composed picture and its own place on it, so this has to
        // follow the composing above.
        m_versionText.SetBackground(place, &m_background);
        if (Fonts* fonts = GetFonts())
            m_versionText.m_pFont = fonts->GetSansSerif16();
        m_versionText.m_textColor = RGB(255, 255, 255);
        if (Settings* settings = GetSettings())
            m_versionText.SetWindowText(settings->GetProductName() + " " + settings->GetVersionText());
        m_versionText.MoveWindow(&place);
        m_versionText.ShowWindow(SW_SHOW);
    }
    Invalidate(FALSE);
}

void TopBar::OnPaint() {
    // The paint DC is made even when there is no picture yet, because making it validates the
    // update region.
    CPaintDC dc(this);
    if (m_background.GetBits())
        m_background.Draw(&dc);
}

void TopBar::OnButton(UINT id) {
    switch (id) {
    case idCaptureTab:
    case idEditTab:
    case idMakeMovieTab: {
        // The three tab ids are consecutive, so the difference is the mode: 1719 - 1718 = 1 for
        // the edit tab.
        int mode = static_cast<int>(id) - idCaptureTab;
        // A tab that is lit stays lit; choosing its mode again records nothing.
        if (ZandorApp* app = GetApp(); app && app->GetMode() == mode) {
            SetModeButtons(mode);
            return;
        }
        SetModeCommand(mode).Execute(TRUE);
        // The mode is read back from the application, so the tabs show the mode actually in force
        // even if the command left it unchanged.
        SetModeButtons(GetApp() ? GetApp()->GetMode() : mode);
        break;
    }
    case idUndo:
        if (Undoer* undoer = Undoer::Get())
            undoer->Undo();
        break;
    case idRedo:
        if (Undoer* undoer = Undoer::Get())
            undoer->Redo();
        break;
    case idHelp:
        // Help goes to the main window as an ordinary command. SendMessage returns only after it
        // has been handled.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, 57667);
        break;
    }
}

TopBar* GetTopBar() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pTopBar : NULL;
}
