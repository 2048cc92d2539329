/*
 * Shows the strip of four tabs that switch the library between its album kinds. Creation loads one
 * background per kind and places the buttons from the screen layout; a click becomes a
 * SetAlbumTypeCommand. The current kind is not stored here but asked of the library at each update
 * and paint, so UpdateTabs has to be called after the kind changes.
 */
#include "views/AlbumTab.h"

#include "content/Library.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "views/ChildToolTip.h"
#include "views/SetAlbumTypeCommand.h"

IMPLEMENT_DYNAMIC(AlbumTab, CWnd)

BEGIN_MESSAGE_MAP(AlbumTab, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_COMMAND_RANGE(AlbumTab::idTape, AlbumTab::idSoundEffect, AlbumTab::OnTab)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, AlbumTab::OnToolTipText)
END_MESSAGE_MAP()

namespace {

// The order is that of the kinds 0 to 3; it must match the places in OnCreate and the button ids
// counted up from idTape.
const char* const kBackgrounds[4] = {"ALBUM_TAB_TAPE", "ALBUM_TAB_TRANSITION", "ALBUM_TAB_GRAPHIC",
                                     "ALBUM_TAB_SOUND_EFFECT"};

int CurrentKind() {
    Library* library = GetLibrary(0);
    return library ? library->GetPageType() : 0;
}

}  // namespace

AlbumTab::AlbumTab(CWnd*) {}

BOOL AlbumTab::Create(CWnd* parent) {
    ScreenLayout* layout = GetScreenLayout();
    // Without a layout the window is still created, with an empty rectangle.
    CRect place = layout ? CRect(*layout->GetLibraryRect1()) : CRect(0, 0, 0, 0);
    return CreateEx(0, AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW)), "", WS_CHILD | WS_VISIBLE, place,
                    parent, 807);
}

int AlbumTab::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetWindowText("AlbumTab");
    EnableToolTips(TRUE);
    for (int i = 0; i < 4; i++)
        m_backgrounds[i].LoadResource(kBackgrounds[i]);
    // Without a layout the places stay null, and the buttons keep their one-pixel size.
    ScreenLayout* layout = GetScreenLayout();
    const RECT* places[4] = {};
    if (layout) {
        places[0] = layout->GetAlbumTabTapeRect();
        places[1] = layout->GetAlbumTabTransitionRect();
        places[2] = layout->GetAlbumTabGraphicRect();
        places[3] = layout->GetAlbumTabSoundEffectRect();
    }
    for (int i = 0; i < 4; i++) {
        // The image name of a button is its background's name with a suffix, such as
        // ALBUM_TAB_TAPE_OVER for the first.
        CString over = CString(kBackgrounds[i]) + "_OVER";
        // A button that cannot be made is skipped and the strip still opens; the later loops
        // therefore test each handle.
        if (!m_tabs[i].Create("", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 1, 1), this, idTape + i))
            continue;
        if (places[i])
            m_tabs[i].Place(*places[i], over);
    }
    return 0;
}

void AlbumTab::UpdateTabs() {
    const int kind = CurrentKind();
    // The hover look doubles as the mark of the current kind.
    for (int i = 0; i < 4; i++)
        if (m_tabs[i].GetSafeHwnd())
            m_tabs[i].SetHover(kind == i);
    // Invalidate alone would wait for the next WM_PAINT; UpdateWindow repaints the background at
    // once.
    if (GetSafeHwnd()) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void AlbumTab::ShowTabs(BOOL show) {
    for (auto& tab : m_tabs)
        if (tab.GetSafeHwnd())
            tab.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

Dib* AlbumTab::GetBackgroundFor(int kind) {
    // Kind 4 has no background of its own and shares that of kind 0; other values outside 0 to 3
    // give NULL, and OnPaint then draws nothing.
    if (kind == 4)
        kind = 0;
    return kind >= 0 && kind < 4 ? &m_backgrounds[kind] : NULL;
}

void AlbumTab::OnPaint() {
    CPaintDC dc(this);
    Dib* background = GetBackgroundFor(CurrentKind());
    if (background && background->GetBits())
        background->Draw(&dc);
}

// The button id gives the kind by its distance from idTape, so idTape + 2 selects kind 2.
void AlbumTab::OnTab(UINT id) { SetAlbumTypeCommand(static_cast<int>(id - idTape)).Execute(TRUE); }

// The control's id is also the id of its tip string; 79 characters and the terminator fill the
// 80-character text field of a tool tip notification.
CString AlbumTab::TipText(UINT id) { return LoadResString(id).Left(79); }

int AlbumTab::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

BOOL AlbumTab::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return AnswerChildToolTip(header, result, &AlbumTab::TipText);
}
