/*
 * Hosts the album pages in one window and keeps one of them current. Menu commands go through
 * SwitchTo and SetAlbumTypeCommand, while SelectAlbum does the actual change: it creates the page
 * if needed, shows it, hides the others and updates the tabs. The library owns its pages;
 * m_pCurrentAlbum only points at one of them. The free functions at the end reach the library
 * through the main view and give null when there is none.
 */
#include "content/Library.h"

#include "capture/TapeAlbum.h"
#include "content/GraphicAlbum.h"
#include "content/LibraryDropTarget.h"
#include "content/SoundEffectAlbum.h"
#include "content/TransitionAlbum.h"
#include "media/Player.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/Album.h"
#include "views/AlbumSelectViaTrackerRectCommand.h"
#include "views/AlbumTab.h"
#include "views/SetAlbumTypeCommand.h"

IMPLEMENT_DYNAMIC(Library, CWnd)

BEGIN_MESSAGE_MAP(Library, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(3029, Library::OnPlayerPosition)
    ON_COMMAND(33028, Library::OnScenes)
    ON_COMMAND(33035, Library::OnTransitions)
    ON_COMMAND(33034, Library::OnTitles)
    ON_COMMAND(33036, Library::OnSoundEffects)
    ON_UPDATE_COMMAND_UI(33028, Library::OnUpdateScenes)
    ON_UPDATE_COMMAND_UI(33035, Library::OnUpdateTransitions)
    ON_UPDATE_COMMAND_UI(33034, Library::OnUpdateTitles)
    ON_UPDATE_COMMAND_UI(33036, Library::OnUpdateSoundEffects)
    ON_COMMAND(32807, Library::OnIgnore)
END_MESSAGE_MAP()

Library::Library(CWnd*) {}

// The current page is cleared first, so a message that arrives during the teardown finds null
// instead of a deleted page. The child windows go before their parent, and the drop target
// outlives the window it is registered for.
Library::~Library() {
    m_pCurrentAlbum = NULL;
    m_tapeAlbum.reset();
    m_transitionAlbum.reset();
    m_titleAlbum.reset();
    m_soundEffectAlbum.reset();
    m_pTabBar.reset();
    if (GetSafeHwnd())
        DestroyWindow();
    m_dropTarget.reset();
}

int Library::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_dropTarget = std::make_unique<LibraryDropTarget>();
    if (!m_dropTarget->Register(this)) {
        LogMessage("Library::OnCreate() - could not register drop target");
        // Returning -1 makes the creation of the window fail.
        return -1;
    }
    SetWindowText("Library");
    // Its own erasing never paints over the pages and the tabs.
    ModifyStyle(0, WS_CLIPCHILDREN);
    // The tab bar comes before SelectAlbum, which updates the tabs and skips them when there is no
    // bar.
    m_pTabBar = std::make_unique<AlbumTab>(this);
    m_pTabBar->Create(this);
    SelectAlbum(kindScenes);
    return 0;
}

template <class T>
T* Library::MakeAlbum(std::unique_ptr<T>& slot, UINT templateId) {
    // A page is made once and then kept. It starts hidden, so that asking for a page does not put
    // it over the current one; SelectAlbum shows it.
    if (!slot) {
        slot = std::make_unique<T>(this);
        slot->Create(templateId, this);
        slot->Show(FALSE);
    }
    return slot.get();
}

TapeAlbum* Library::GetTapeAlbum() { return MakeAlbum(m_tapeAlbum, 808); }

TransitionAlbum* Library::GetTransitionAlbum(BOOL create) {
    return create ? MakeAlbum(m_transitionAlbum, 809) : m_transitionAlbum.get();
}

GraphicAlbum* Library::GetTitleAlbum(BOOL create) {
    return create ? MakeAlbum(m_titleAlbum, 804) : m_titleAlbum.get();
}

SoundEffectAlbum* Library::GetSoundEffectAlbum(BOOL create) {
    return create ? MakeAlbum(m_soundEffectAlbum, 805) : m_soundEffectAlbum.get();
}

void Library::SelectAlbum(int kind) {
    m_nPageType = kind;
    switch (kind) {
    case kindScenes: m_pCurrentAlbum = GetTapeAlbum(); break;
    case kindTransitions: m_pCurrentAlbum = GetTransitionAlbum(TRUE); break;
    // Titles (2) and stills (4) share one page, but m_nPageType keeps the number asked for.
    case kindTitles:
    case kindStills: m_pCurrentAlbum = GetTitleAlbum(TRUE); break;
    case kindSoundEffects: m_pCurrentAlbum = GetSoundEffectAlbum(TRUE); break;
    default: break;
    }
    Album* pages[] = {m_tapeAlbum.get(), m_transitionAlbum.get(), m_titleAlbum.get(), m_soundEffectAlbum.get()};
    for (Album* page : pages)
        if (page)
            page->Show(page == m_pCurrentAlbum);
    if (GetSafeHwnd())
        InvalidateRect(NULL, TRUE);
    if (m_pTabBar)
        m_pTabBar->UpdateTabs();
}

void Library::Show(int show) {
    m_bShown = show;
    if (GetSafeHwnd())
        ShowWindow(show ? SW_SHOW : SW_HIDE);
    ZandorApp* app = GetApp();
    // The mode is read here, so it has to be set before the call. The change to the scenes goes
    // straight to SelectAlbum, not through SetAlbumTypeCommand.
    const bool capture = app && app->GetMode() == ZandorApp::modeCapture;
    if (capture && m_nPageType != kindScenes)
        SelectAlbum(kindScenes);
    if (m_pTabBar)
        m_pTabBar->ShowTabs(!capture);
}

// Constructing the CPaintDC validates the window; without it Windows would keep sending WM_PAINT.
void Library::OnPaint() { CPaintDC dc(this); }

void Library::OnLButtonDown(UINT flags, CPoint point) {
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    Album* album = m_pCurrentAlbum;
    if (!album || !album->GetMultipleSelection())
        return;
    LibraryTracker tracker(flags);
    // This returns only when the mouse tracking ends. Until then OnChangedRect updates the
    // selection, and afterwards one command runs with the final rectangle.
    tracker.TrackRubberBand(this, point, TRUE);
    CRect band(tracker.m_rect);
    AlbumSelectViaTrackerRectCommand(band, flags).Execute(TRUE);
}

LRESULT Library::OnPlayerPosition(WPARAM, LPARAM) {
    return m_pCurrentAlbum ? m_pCurrentAlbum->OnPlayerPosition() : 0;
}

void Library::SwitchTo(int kind) {
    // Choosing the current kind again runs no command.
    if (m_nPageType != kind)
        SetAlbumTypeCommand(kind).Execute(TRUE);
}

void LibraryTracker::DrawTrackerRect(LPCRECT rect, CWnd*, CDC* dc, CWnd*) {
    // A band dragged up and to the left arrives with swapped sides: left 200, right 120 becomes
    // 120 to 200. The frame is inverted so that drawing it again removes it.
    CRect band(rect);
    band.NormalizeRect();
    XDC::From(dc)->InvertFrame(band, 1);
}

// The argument is the earlier rectangle; m_rect already holds the new one.
void LibraryTracker::OnChangedRect(const CRect&) {
    if (Album* album = GetCurrentAlbum())
        album->SelectViaTrackerRect(m_rect, m_nKeyFlags, TRUE);
}

Library* GetLibrary(int) {
    // The argument is not used: nothing is created here.
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pLibrary : NULL;
}

Album* GetCurrentAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetCurrentAlbum() : NULL;
}

ClipList* GetCurrentAlbumClipList() {
    Album* album = GetCurrentAlbum();
    return album ? album->GetClipList() : NULL;
}

CLIPFORMAT GetLibraryClipboardFormat() {
    // Registered on each call: the number belongs to the atom table of the session, and the
    // clipboard answers a name it already knows without a new atom.
    return static_cast<CLIPFORMAT>(::RegisterClipboardFormat("ZandorLibraryClipList"));
}
