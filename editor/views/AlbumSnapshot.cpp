/*
 * Turns mouse input on one album thumbnail into selections, drags and the context menu, and leaves
 * painting to the parent album. A left press marks clips in the album directly, offers copies of
 * them for dragging, and issues the undoable select command afterwards if the press turned out to
 * be a click.
 */
#include "views/AlbumSnapshot.h"

#include "content/Library.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "shell/ZandorApp.h"
#include "views/Album.h"
#include "views/AlbumSelectViaMouseCommand.h"
#include "views/MovieView.h"

IMPLEMENT_DYNAMIC(AlbumSnapshot, CWnd)

BEGIN_MESSAGE_MAP(AlbumSnapshot, Snapshot)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void AlbumSnapshot::GetToolTipText(CString& text) { text = m_clip ? m_clip->GetInfoText() : CString(); }

// GetParent needs a live window, so the handle is checked first.
Album* AlbumSnapshot::GetAlbum() const {
    return GetSafeHwnd() ? DYNAMIC_DOWNCAST(Album, GetParent()) : NULL;
}

void AlbumSnapshot::OnPaint() {
    if (Album* album = GetAlbum()) {
        album->PaintSnapshot(this);
        return;
    }
    // Without an album the paint DC is still made, since it validates the window; otherwise
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
}

void AlbumSnapshot::OnLButtonDown(UINT flags, CPoint point) {
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    Album* album = GetAlbum();
    Album* current = GetCurrentAlbum();
    if (!album)
        return;
    // An album with single selection ignores Shift and Ctrl, both for the marking below and for
    // the command.
    if (current && !current->GetMultipleSelection())
        flags &= ~(MK_SHIFT | MK_CONTROL);
    if (ClipList* movieClips = Movie::GetCurrentClipList())
        if (movieClips->HasHighlighted())
            if (MovieView* view = GetMovieView())
                view->ClearHighlight();
    const int index = m_nIndex;
    album->SelectViaMouse(index, flags, TRUE);
    // The drag carries a separate list on track -1, so setting the track is done on that list and
    // not on the album's own.
    RefPtr<ClipList> marked(new ClipList);
    marked->CreateSelectedList(*album->GetClipList(), TRUE, FALSE);
    marked->SetTrack(-1);
    COleDataSource* source = marked->CopyToDataSource(GetLibraryClipboardFormat());
    CPoint screen = point;
    ClientToScreen(&screen);
    if (Library* library = GetLibrary(0))
        library->SetDragStart(screen, this);
    // DoDragDrop runs its own message loop until the button is released, so the new marking is
    // painted before it starts.
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    DROPEFFECT effect = DROPEFFECT_NONE;
    DropSource dropSource;
    if (source) {
        // OLE holds the drag back while the pointer stays in this rectangle, two pixels to each
        // side of the press, so a slight shake still counts as a click.
        CRect start(screen.x - 2, screen.y - 2, screen.x + 2, screen.y + 2);
        effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_SCROLL, &start, &dropSource);
    }
    if (ZandorApp* app = GetApp())
        app->SetMovieTitleBarText(CString());
    if (Library* library = GetLibrary(0))
        library->SetDragStart(CPoint(0, 0), NULL);
    RefPtr<Clip> clip = GetClip();
    const bool wasSelected = clip && clip->IsSelected();
    // A drop makes no selection command. Without a drop the command runs, except when a drag had
    // begun on a clip already selected: giving up that drag leaves the selection alone.
    if (effect == DROPEFFECT_NONE && !(wasSelected && dropSource.m_bDragStarted))
        AlbumSelectViaMouseCommand(index, flags).Execute(TRUE);
    if (source)
        source->InternalRelease();
    Default();
}

void AlbumSnapshot::OnContextMenu(CWnd*, CPoint point) {
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    // A right click on a selected clip keeps the whole selection for the menu; on an unselected
    // one it selects that clip first, without key flags.
    if (m_clip && !m_clip->IsSelected())
        AlbumSelectViaMouseCommand(m_nIndex, 0).Execute(TRUE);
    CMenu menu;
    if (!menu.LoadMenu(101))
        return;
    // The main window owns the popup and so receives its commands.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
    menu.DestroyMenu();
}
