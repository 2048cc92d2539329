/*
 * Holds the storyboard, time line and text list behind one pointer, m_pView, and turns command ids
 * into command objects that run with undo. The constructor points m_pView at a view before any
 * window exists and SetViewType replaces it later, so the handlers use it without a null test.
 * Showing a view goes through ShowView, which makes a missing grid window, hides the other views,
 * scrolls to the playee's position and rebuilds. Player position messages scroll the current view
 * on a separate path that rebuilds nothing here.
 */
#include "views/MovieWnd.h"

#include <afxole.h>
#include <afxoledd.h>

#include "content/Library.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "views/ChangeTimeScaleCommand.h"
#include "model/ClipList.h"
#include "model/CutClipsCommand.h"
#include "model/DeleteClipsCommand.h"
#include "model/Movie.h"
#include "model/MovieNextPageCommand.h"
#include "model/MoviePrevPageCommand.h"
#include "model/MovieSelectViaKeyboardCommand.h"
#include "model/PasteAlbumClipsCommand.h"
#include "model/PasteClipsCommand.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/MovieTitleBar.h"
#include "views/MovieView.h"
#include "views/Storyboard.h"
#include "views/Textlist.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"

namespace {

// idSelectAll has to stay equal to the literal 57642 that OnSelectAllKey passes in the header, or
// the lookup in kSelectKeys finds no entry.
enum {
    idDelete = 32778,
    idCopy = 57634,
    idCut = 57635,
    idPaste = 57637,
    idPasteAtInsertPoint = 33010,
    idSelectAll = 57642,
    idPrevPage = 32799,
    idNextPage = 32800,
    idZoomWholeMovie = 32813,
};

// The zoom commands and the seconds they show; the whole movie is shown by idZoomWholeMovie.
struct Zoom {
    UINT id;
    int seconds;
};
// A new zoom needs an entry here and a message map range that covers its id; 32999 lies outside
// 32812 to 32818 and so has a range of its own.
const Zoom kZooms[] = {
    {32812, 1}, {32814, 10}, {32815, 30}, {32999, 60}, {32816, 300}, {32817, 1200}, {32818, 3600},
};

// The selection keys: command id, kind, extend.
struct SelectKey {
    UINT id;
    int kind;
    int extend;
};
// The kind can't be computed from the id: 32795 and 32796 give kinds 0 and 1, but the extending
// pair 32805 and 32806 gives 1 and 0.
const SelectKey kSelectKeys[] = {
    {32791, 4, 0}, {32792, 5, 0}, {32793, 2, 0}, {32794, 3, 0}, {32795, 0, 0}, {32796, 1, 0},
    {32797, 0, 0}, {32798, 1, 0}, {32801, 4, 1}, {32802, 5, 1}, {32803, 2, 1}, {32804, 3, 1},
    {32805, 1, 1}, {32806, 0, 1}, {idSelectAll, 6, 0},
};

// A missing clip list counts as nothing highlighted, which greys delete, copy and cut.
bool MovieHasHighlighted() {
    ClipList* clips = Movie::GetCurrentClipList();
    return clips && clips->HasHighlighted();
}

}  // namespace

// The two OnSelectKey ranges leave out 32799 and 32800, the paging ids, which have their own
// entries. The update range 32791 to 32806 does span them, so paging stays enabled and whether a
// page can turn is tested when the command runs.
BEGIN_MESSAGE_MAP(MovieWnd, CWnd)
    ON_COMMAND(idDelete, MovieWnd::OnDelete)
    ON_COMMAND(idCopy, MovieWnd::OnCopy)
    ON_COMMAND(idCut, MovieWnd::OnCut)
    ON_COMMAND(idPaste, MovieWnd::OnPaste)
    ON_COMMAND(idPasteAtInsertPoint, MovieWnd::OnPasteAtInsertPoint)
    ON_COMMAND(idSelectAll, MovieWnd::OnSelectAllKey)
    ON_COMMAND_RANGE(32791, 32798, MovieWnd::OnSelectKey)
    ON_COMMAND_RANGE(32801, 32806, MovieWnd::OnSelectKey)
    ON_COMMAND(idNextPage, MovieWnd::OnNextPage)
    ON_COMMAND(idPrevPage, MovieWnd::OnPrevPage)
    ON_UPDATE_COMMAND_UI(idDelete, MovieWnd::OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(idCopy, MovieWnd::OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(idCut, MovieWnd::OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(idPaste, MovieWnd::OnUpdatePaste)
    ON_UPDATE_COMMAND_UI(idPasteAtInsertPoint, MovieWnd::OnUpdatePaste)
    ON_UPDATE_COMMAND_UI(idSelectAll, MovieWnd::OnUpdateAlways)
    ON_UPDATE_COMMAND_UI_RANGE(32791, 32806, MovieWnd::OnUpdateAlways)
    ON_COMMAND_RANGE(32812, 32818, MovieWnd::OnZoom)
    ON_COMMAND_RANGE(32999, 32999, MovieWnd::OnZoom)
    ON_UPDATE_COMMAND_UI_RANGE(32812, 32818, MovieWnd::OnUpdateZoom)
    ON_UPDATE_COMMAND_UI_RANGE(32999, 32999, MovieWnd::OnUpdateZoom)
    ON_MESSAGE(WM_PLAYER_POSITION, MovieWnd::OnPlayerPosition)
    ON_WM_CREATE()
END_MESSAGE_MAP()

MovieWnd::MovieWnd(CWnd*) : m_titleBar(new MovieTitleBar), m_nViewType(0), m_timeline(new Timeline) {
    // Without a clip list m_pNotifier stays null and the destructor has nothing to unsubscribe
    // from.
    if (ClipList* clips = Movie::GetCurrentClipList()) {
        clips->Subscribe(this);
        m_pNotifier = clips;
    }
    // No view is chosen until the main view passes the stored one; until then the commands reach
    // the view the settings name.
    int view = 1;
    if (Settings* settings = GetSettings())
        if (settings->GetMovieView() >= 1 && settings->GetMovieView() <= 3)
            view = settings->GetMovieView();
    // m_nViewType stays 0, so the first SetViewType with a valid type passes its same-type test
    // even when it names the view chosen here.
    m_pView = ViewOfType(view);
}

// The children go while this object is still a whole MovieWnd. A clip list that died earlier has
// cleared m_pNotifier through NotifierDeleted, so no dead object is called.
MovieWnd::~MovieWnd() {
    m_titleBar.reset();
    m_storyboard.reset();
    m_timeline.reset();
    m_textlist.reset();
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
}

int MovieWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetWindowText("MovieWnd");
    m_titleBar->CreateBar(this);
    // The time line lives as long as the movie window, whichever view shows.
    m_timeline->CreateView(this);
    return 0;
}

// The framework sends both command execution and menu updates through here, so the time line gets
// both for ids this window doesn't handle. FALSE lets the framework route the id further.
BOOL MovieWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // The time line's own keys reach it while it is the view shown.
    return m_pView == m_timeline.get() && m_timeline->GetSafeHwnd() &&
           m_timeline->OnCmdMsg(id, code, extra, handlerInfo);
}

void MovieWnd::RedrawTitleBar() {
    // Counts requests, including those made before the bar has a window.
    m_nTitleBarRedraws++;
    if (m_titleBar->GetSafeHwnd())
        m_titleBar->Invalidate(TRUE);
}

// Any type but 1 and 3 gives the time line, which the constructor made, so the result is not null.
MovieView* MovieWnd::ViewOfType(int type) {
    switch (type) {
    case 1: return GetStoryboard();
    case 3: return GetTextlist();
    default: return GetTimeline();
    }
}

// Makes the object alone; its window is created by ShowView.
Storyboard* MovieWnd::GetStoryboard() {
    if (!m_storyboard)
        m_storyboard = std::make_unique<Storyboard>();
    return m_storyboard.get();
}

Textlist* MovieWnd::GetTextlist() {
    if (!m_textlist)
        m_textlist = std::make_unique<Textlist>();
    return m_textlist.get();
}

// Tests the chosen type, not m_pView, so it gives null until SetViewType has run, even if m_pView
// is already the storyboard.
MovieView* MovieWnd::GetListView() {
    if (m_nViewType == 1)
        return GetStoryboard();
    if (m_nViewType == 3)
        return GetTextlist();
    return NULL;
}

void MovieWnd::SetViewType(int view) {
    if (view < 1 || view > 3 || view == m_nViewType)
        return;
    m_nViewType = view;
    if (Settings* settings = GetSettings())
        settings->SetMovieView(view);
    m_titleBar->SetViewButtons(view);
    // Paints what is still invalid on the bar at once, ahead of the work in ShowView.
    if (m_titleBar->GetSafeHwnd())
        m_titleBar->UpdateWindow();
    // Has to precede ShowView, which scrolls and rebuilds through m_pView.
    m_pView = ViewOfType(view);
    ShowView();
}

void MovieWnd::ShowView() {
    // The grid views get their windows when first shown in the movie window.
    if (GetSafeHwnd() && (m_nViewType == 1 || m_nViewType == 3)) {
        SnapshotView* grid = m_nViewType == 1 ? static_cast<SnapshotView*>(GetStoryboard())
                                              : static_cast<SnapshotView*>(GetTextlist());
        // If creation fails, the grid has no window and the next ShowView tries again.
        if (!grid->GetSafeHwnd() && grid->CreateView(this))
            grid->SetWindowText(m_nViewType == 1 ? "Storyboard" : "Textlist");
    }
    // Index i holds the view of type i + 1, so the text list at index 2 shows for type 3. The
    // members are read directly because the getters would make views nobody asked for.
    MovieView* views[3] = {m_storyboard.get(), m_timeline.get(), m_textlist.get()};
    for (int i = 0; i < 3; i++)
        if (views[i] && views[i]->GetSafeHwnd())
            views[i]->ShowWindow(i + 1 == m_nViewType ? SW_SHOW : SW_HIDE);
    Timecode position = 0;
    if (Movie* movie = Movie::GetCurrent())
        if (Playee* playee = movie->GetPlayee())
            position = playee->GetPosition();
    // The scroll position is settled before the rebuild; without a movie or playee it is 0.
    m_pView->EnsureVisible(position, false);
    m_pView->UpdateAll();
    RedrawTitleBar();
}

void MovieWnd::UpdateView(int mode) {
    // Any mode but 1 is counted in slot 0 and treated as a redraw.
    m_nUpdates[mode == 1 ? 1 : 0]++;
    if (mode == 1)
        m_pView->UpdateAll();
    else
        m_pView->RedrawChangedClips(true);
}

// Views not made yet are skipped. ShowView comes last, so the current view is rebuilt on the new
// layout.
void MovieWnd::RefreshAll() {
    m_nRefreshAll++;
    m_timeline->RecalcLayout();
    if (ScreenLayout* layout = GetScreenLayout())
        if (m_titleBar->GetSafeHwnd())
            m_titleBar->MoveWindow(layout->GetMovieTitleBarRect1());
    m_titleBar->BuildBackground();
    if (m_storyboard)
        m_storyboard->RecalcLayout();
    if (m_textlist)
        m_textlist->RecalcLayout();
    ShowView();
}

LRESULT MovieWnd::OnPlayerPosition(WPARAM, LPARAM) {
    // A view update may pump messages: a position that arrives meanwhile is dropped.
    static bool busy = false;
    if (busy)
        return 1;
    // No return may come between setting and clearing this flag, or every later position would be
    // dropped. The position is read from the player, not the message, so a late message shows
    // where the player is now.
    busy = true;
    if (Player* player = GetPlayer())
        m_pView->EnsureVisible(player->GetPosition(), player->IsPlaying() != FALSE);
    if (Toolbox* toolbox = GetToolbox(0))
        toolbox->RefreshCurrentTool();
    busy = false;
    return 1;
}

void MovieWnd::OnDelete() { DeleteClipsCommand().Execute(TRUE); }

void MovieWnd::OnCopy() {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    // Copying changes nothing in the movie, so nothing is recorded for undo.
    RefPtr<ClipList> copy(new ClipList);
    copy->CreateSelectedList(*clips, FALSE, TRUE);
    copy->SetClipboard(Movie::GetClipboardFormat());
}

void MovieWnd::OnCut() {
    // With nothing highlighted no command runs.
    if (MovieHasHighlighted())
        CutClipsCommand().Execute(TRUE);
}

void MovieWnd::OnPaste() { Paste(-1); }
void MovieWnd::OnPasteAtInsertPoint() { Paste(m_nInsertTrack); }

// The clipboard is only probed for its formats here, and movie clips win when it offers both
// kinds.
void MovieWnd::Paste(int track) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    Timecode position = movie->GetPlayerTime();
    COleDataObject data;
    if (!data.AttachClipboard())
        return;
    bool movieClips = data.IsDataAvailable(Movie::GetClipboardFormat()) != FALSE;
    bool albumClips = !movieClips && data.IsDataAvailable(GetLibraryClipboardFormat()) != FALSE;
    // Let go before the command runs, so this object holds no clipboard data meanwhile.
    data.Release();
    if (movieClips)
        PasteClipsCommand(position, track).Execute(TRUE);
    else if (albumClips)
        PasteAlbumClipsCommand(position, track).Execute(TRUE);
}

void MovieWnd::OnSelectKey(UINT id) {
    for (const SelectKey& key : kSelectKeys)
        if (key.id == id) {
            MovieSelectViaKeyboardCommand(key.kind, key.extend).Execute(TRUE);
            return;
        }
}

void MovieWnd::OnNextPage() {
    // A page that can't turn executes no command.
    if (m_pView->CanPageDown())
        MovieNextPageCommand().Execute(TRUE);
}

void MovieWnd::OnPrevPage() {
    if (m_pView->CanPageUp())
        MoviePrevPageCommand().Execute(TRUE);
}

void MovieWnd::OnZoom(UINT id) {
    Timeline* timeline = GetTimeline();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!timeline || !clips)
        return;
    double start = 0.0, span = 0.0;
    if (id == idZoomWholeMovie) {
        // The whole movie runs from start 0 over its length in frames.
        span = static_cast<double>(clips->GetLength().GetValue());
    } else {
        const Zoom* zoom = NULL;
        for (const Zoom& z : kZooms)
            if (z.id == id)
                zoom = &z;
        if (!zoom)
            return;
        start = timeline->GetStart();
        // The start stays and the span is in frames: at 30 frames per second, id 32814 gives 10
        // seconds, a span of 300.
        span = static_cast<double>(Timecode::GetFramesPerSecond()) * zoom->seconds;
    }
    // The command is handed just the new range, so the old one is saved on the time line first.
    timeline->SaveRange();
    ChangeTimeScaleCommand(start, span).Execute(TRUE);
}

bool MovieWnd::IsZoomCommand(UINT id) {
    if (id == idZoomWholeMovie)
        return true;
    for (const Zoom& zoom : kZooms)
        if (zoom.id == id)
            return true;
    return false;
}

void MovieWnd::OnUpdateZoom(CCmdUI* ui) {
    ClipList* clips = Movie::GetCurrentClipList();
    // An empty movie would give the whole-movie zoom a span of 0.
    ui->Enable(clips && clips->GetLength() != 0);
}

void MovieWnd::OnUpdateHasSelection(CCmdUI* ui) { ui->Enable(MovieHasHighlighted()); }

// Tests the same two formats as Paste; a format added to one belongs in both.
void MovieWnd::OnUpdatePaste(CCmdUI* ui) {
    COleDataObject data;
    bool available = false;
    if (data.AttachClipboard()) {
        available = data.IsDataAvailable(Movie::GetClipboardFormat()) ||
                    data.IsDataAvailable(GetLibraryClipboardFormat());
        data.Release();
    }
    ui->Enable(available);
}

void MovieWnd::OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }

MovieWnd* GetMovieWnd() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pMovieWnd : NULL;
}
