/*
 * Paints a storyboard cell and turns mouse input on it into selection, drag and drop, a tool or a
 * menu. Painting works in layers: the clip's picon with a graphic keyed over it, then the asset's
 * frame around that picture, both kept until stale, and last the number and the progress worm,
 * drawn afresh at each paint. A press previews the selection in the movie view, runs a modal drag
 * with the marked clips and may then record a selection command. The press and drag functions are
 * static and take their window or lists as arguments, so they are not tied to a cell.
 */
#include "views/ClipSnapshot.h"

#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "media/Player.h"
#include "model/Asset.h"
#include "model/ClipList.h"
#include "model/DibScale.h"
#include "model/Movie.h"
#include "model/MovieSelectViaMouseCommand.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "views/Album.h"
#include "views/MovieView.h"
#include "views/MovieWnd.h"
#include "views/SelectToolCommand.h"
#include "views/Storyboard.h"

BEGIN_MESSAGE_MAP(ClipSnapshot, Snapshot)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace {

// Without a layout the rectangle is empty, and RenderPicture then stops at its size check.
CRect PictureRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetClipSnapshotRect1()) : CRect(0, 0, 0, 0);
}

}  // namespace

// A change of selection makes only the frame stale: the flag stays set, but the drawn state no
// longer matches.
BOOL ClipSnapshot::IsPictureValid() {
    return m_bPictureValid && static_cast<int>(IsShownSelected()) == m_nDrawnShownState;
}

GraphicAsset* ClipSnapshot::GetOverlayGraphic() const { return m_overlay.Get(); }

GraphicAsset* ClipSnapshot::FindOverlayGraphic() {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!m_clip || !clips)
        return NULL;
    // The range is inclusive, hence the -1: a clip from 100 to 150 is searched from 100 to 149,
    // and a graphic that begins with the next clip at 150 does not count.
    Timecode from = m_clip->GetStart(), to = m_clip->GetEnd() - 1;
    Clip* graphic = clips->FindClipAt(from, to, 1, 3, 0, TRUE);
    if (!graphic)
        graphic = clips->FindClipAt(from, to, 1, 3, 0, FALSE);
    return graphic ? graphic->GetGraphicAsset() : NULL;
}

// Besides answering, this moves m_overlay to the graphic found now, so it must run before
// RenderPicture, which draws m_overlay. A cleared m_bPictureValid also counts as not current, so
// invalidating the cell renders the picture again as well as the frame.
BOOL ClipSnapshot::IsOverlayCurrent() {
    GraphicAsset* found = FindOverlayGraphic();
    if (!m_bOverlayValid || !m_bPictureValid) {
        m_overlay = found;
        return FALSE;
    }
    if (found && m_overlay) {
        // Graphics are compared by file name, so another asset object for the same file keeps the
        // rendered picture.
        if (found->GetFileName() == m_overlay->GetFileName())
            return TRUE;
        m_overlay = found;
        return FALSE;
    }
    if (found) {
        m_overlay = found;
        return FALSE;
    }
    if (!m_overlay)
        return TRUE;
    m_overlay = RefPtr<GraphicAsset>();
    return FALSE;
}

void ClipSnapshot::RenderPicture() {
    if (!m_clip || !m_clip->GetAsset())
        return;
    CRect rect = PictureRect();
    int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0)
        return;
    m_clip->EnsurePicon(rect);
    if (!m_picture.GetBits() || m_picture.Width() != w)
        m_picture.Create(w, h, 24);
    Dib* picon = m_clip->GetPicon();
    if (!picon || picon->Width() <= 0)
        return;
    if (picon->Width() == w) {
        m_picture.Copy(*picon);
    } else {
        Dib scaled;
        scaled.Create(w, h, 24);
        DibScale(&scaled, picon, 0);
        m_picture.Copy(scaled);
    }
    if (GraphicAsset* overlay = GetOverlayGraphic()) {
        // Picture and key are requested at the size of the cell's picture, so that they cover it
        // exactly. If either is missing, the clip's picture stays without the graphic.
        RefPtr<Dib> picture = overlay->GetPicture(w, h, 1.0);
        RefPtr<Dib> key = overlay->GetAlpha(w, h, 1.0);
        CRect all(0, 0, w, h);
        if (picture && key)
            m_picture.Composite(*picture, *key, &all);
    }
}

void ClipSnapshot::ComposeFrame() {
    if (!m_clip || !m_clip->GetAsset())
        return;
    CRect client;
    GetClientRect(&client);
    if (!m_frame.GetBits() || m_frame.Width() != client.Width())
        m_frame.CreateDIBSection(client.Width(), client.Height(), 24);
    // The state is stored before the frame is chosen by it, so IsPictureValid later compares
    // against the state that was really drawn.
    m_nDrawnShownState = IsShownSelected();
    Asset* asset = m_clip->GetAsset();
    Dib* frame = m_nDrawnShownState ? asset->GetSelectedFrameDib() : asset->GetFrameDib();
    if (!frame)
        return;
    // The asset's frame goes in first and the picture over it; the other way round the frame would
    // cover the picture.
    m_frame.Copy(*frame);
    if (m_picture.GetBits()) {
        CRect rect = PictureRect();
        m_frame.Copy(m_picture, &rect);
    }
}

void ClipSnapshot::OnPaint() {
    CPaintDC dc(this);
    // The picture must be rendered before the frame, because ComposeFrame copies it. When only the
    // selection changed, this step is skipped and just the frame is composed again.
    if (!IsOverlayCurrent()) {
        RenderPicture();
        m_bOverlayValid = TRUE;
        // A new picture needs a new frame around it.
        m_bPictureValid = FALSE;
    }
    if (!IsPictureValid()) {
        ComposeFrame();
        m_bPictureValid = TRUE;
    }
    if (m_frame.GetBits())
        m_frame.Draw(&dc);
    // A cell without a number, as after Clear, gets neither the number nor the worm.
    if (m_nNumber < 0)
        return;
    CString text;
    text.Format("%d", m_nNumber + 1);
    CFont* old = NULL;
    if (Fonts* fonts = GetFonts())
        old = dc.SelectObject(fonts->GetArial14());
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    CPoint centre(0, 0);
    if (ScreenLayout* layout = GetScreenLayout())
        centre = *layout->GetClipSnapshotRect3();
    CSize size = dc.GetTextExtent(text);
    // TextOut places the top left corner by default, while the layout gives the centre: a text 14
    // wide and 16 high centred on (40, 100) starts at (33, 92).
    dc.TextOut(centre.x - size.cx / 2, centre.y - size.cy / 2, text);
    if (old)
        dc.SelectObject(old);
    DrawWorm(&dc);
}

// Adding 0.5 before the cast rounds to the nearest pixel: frame 33 of 100 in a worm 50 wide gives
// 16.5 + 0.5, so 17. The first frame would give 0 and is raised to 2, which keeps the bar visible.
// The frame at t = d already lies outside the clip and gives -1.
int ClipSnapshot::WormWidth(int width, Timecode t, Timecode d) {
    if (t < 0 || t >= d || d <= 0)
        return -1;
    int filled = static_cast<int>(width * static_cast<double>(t.GetValue()) / d.GetValue() + 0.5);
    return filled < 2 ? 2 : filled;
}

void ClipSnapshot::DrawWorm(CDC* dc) {
    Movie* movie = Movie::GetCurrent();
    ScreenLayout* layout = GetScreenLayout();
    MovieWnd* wnd = GetMovieWnd();
    if (!m_clip || !m_clip->IsHighlighted() || !movie || !layout || !wnd)
        return;
    CRect worm(*layout->GetClipSnapshotRect2());
    // Player time counts along the movie, so the clip's start is subtracted: time 130 in a clip
    // that starts at 100 is 30 frames in.
    int filled = WormWidth(worm.Width(), movie->GetPlayerTime() - m_clip->GetStart(), m_clip->GetDuration());
    if (filled < 0)
        return;
    // The worm images belong to the storyboard. m_wormImage is a work surface that ComposeWorm
    // draws over, so nothing in it may be relied on between paints.
    Storyboard* board = wnd->GetStoryboard();
    Fonts* fonts = GetFonts();
    ComposeWorm(dc, worm, filled, board->m_wormImage, board->m_wormForeground, board->m_wormBackground,
                fonts ? fonts->GetArial14() : NULL, CPoint(worm.Width() / 2, worm.Height() / 2), false);
}

void ClipSnapshot::ComposeWorm(CDC* dc, const CRect& worm, int filled, DibSection& image, Dib& foreground,
                               Dib& background, CFont* font, CPoint at, bool rightAligned) {
    if (!image.GetBits())
        return;
    // The background wipes the bar and number of the previous call; without it a shorter bar would
    // leave the longer one showing.
    if (background.Width() > 0)
        image.Copy(background);
    if (foreground.Width() > 0) {
        CRect part(0, 0, filled, worm.Height());
        image.Copy(foreground, &part);
    }
    CDC memory;
    memory.CreateCompatibleDC(dc);
    // The memory context draws the number straight into the image's bitmap. FromHandle gives a
    // temporary wrapper that does not own the bitmap.
    CBitmap* oldBitmap = memory.SelectObject(CBitmap::FromHandle(image.GetBitmap()));
    CFont* oldFont = font ? memory.SelectObject(font) : NULL;
    CString text;
    text.Format("%d", m_nNumber + 1);
    memory.SetTextColor(RGB(0, 0, 0));
    memory.SetBkMode(TRANSPARENT);
    CSize size = memory.GetTextExtent(text);
    // Right-aligned text takes at.y as its top edge, while centred text takes it as its middle.
    if (rightAligned)
        memory.TextOut(at.x - size.cx, at.y, text);
    else
        memory.TextOut(at.x - size.cx / 2, at.y - size.cy / 2, text);
    if (oldFont)
        memory.SelectObject(oldFont);
    // The bitmap leaves the memory context before the image is drawn, since GDI allows a bitmap in
    // only one device context at a time.
    memory.SelectObject(oldBitmap);
    image.Draw(dc, &worm);
}

void ClipSnapshot::OnLButtonDown(UINT flags, CPoint) {
    if (m_nIndex >= 0)
        PressMovieClip(*this, m_nIndex, flags, false);
}

void ClipSnapshot::PressMovieClip(Snapshot& window, int index, UINT flags, bool anyTrack) {
    MovieView* view = GetMovieView();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!view || !clips || index < 0)
        return;
    CRect start;
    window.GetWindowRect(&start);
    bool dragStarted = false;
    const DROPEFFECT effect = DragMovieClips(*view, *clips, index, flags, anyTrack, start, &dragStarted);
    // The clip is read after the drag, because a drop inside the modal loop can change the movie.
    // The reference keeps the clip alive for the test.
    RefPtr<Clip> clip = window.GetClip();
    bool selected = clip && clip->IsSelected();
    // A plain click ends with no effect and no drag begun, so the selection is recorded. A drag
    // that began on a clip still selected but was dropped nowhere records nothing.
    if (effect == DROPEFFECT_NONE && (!selected || !dragStarted))
        MovieSelectViaMouseCommand(index, flags, -1).Execute(TRUE);
}

DROPEFFECT ClipSnapshot::DragMovieClips(MovieView& view, ClipList& clips, int index, UINT flags, bool anyTrack,
                                        const CRect& start, bool* dragStarted) {
    // A selection in an album and one in the movie exclude each other.
    if (ClipList* album = GetCurrentAlbumClipList())
        if (album->HasHighlighted())
            if (Album* current = GetCurrentAlbum())
                current->RedrawSelection();
    // The press shows what the click would select; the drag carries those clips.
    view.SelectViaMouse(index, flags, TRUE);
    return DragMarkedClips(clips, flags, anyTrack, start, dragStarted);
}

DROPEFFECT ClipSnapshot::DragMarkedClips(ClipList& clips, UINT flags, bool anyTrack, const CRect& start,
                                         bool* dragStarted) {
    // The drag carries a separate list, so taking its clips off their track with -1 is done on
    // that list.
    RefPtr<ClipList> marked(new ClipList);
    marked->CreateSelectedList(clips, TRUE, TRUE);
    if (anyTrack)
        marked->SetTrack(-1);
    COleDataSource* source = marked->CopyToDataSource(Movie::GetClipboardFormat());
    // The preview shows before the modal drag loop.
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DROPEFFECT effect = DROPEFFECT_NONE;
    DropSource dropSource;
    if (source) {
        // Control is judged by the flags of the press, so pressing it later in the drag does not
        // change the allowed effects.
        DROPEFFECT allowed = ((flags & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE) | DROPEFFECT_SCROLL;
        effect = source->DoDragDrop(allowed, &start, &dropSource);
        // The data source is reference counted and is released, not deleted, because OLE may still
        // hold it.
        source->InternalRelease();
    }
    if (ZandorApp* app = GetApp())
        app->SetMovieTitleBarText(CString());
    *dragStarted = dropSource.m_bDragStarted;
    return effect;
}

void ClipSnapshot::OnLButtonDblClk(UINT flags, CPoint point) {
    // Windows sends the second press of a double click as this message instead of a button-down,
    // so the normal press handling is called by hand. The clip's selection is tested only
    // afterwards, as that press can change it.
    OnLButtonDown(flags, point);
    // In edit mode a double click opens the tool of the selected clip.
    ZandorApp* app = GetApp();
    if (app && app->GetMode() == 1 && m_clip && m_clip->IsSelected())
        SelectToolCommand(0).Execute(TRUE);
}

void ClipSnapshot::OnContextMenu(CWnd*, CPoint point) {
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    // The menu acts on the clip under the mouse: an unselected one is selected first.
    if (m_clip && !m_clip->IsSelected())
        MovieSelectViaMouseCommand(m_nIndex, 0, -1).Execute(TRUE);
    CMenu menu;
    if (!menu.LoadMenu(109))
        return;
    // The menu's owner is the main window, so its commands arrive there and not at this cell.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
    menu.DestroyMenu();
}
