/*
 * Drives the paged album of clip snapshots: it lays the snapshots out over two facing halves,
 * fills them from a clip list, and handles selection, paging, painting and player progress.
 * SetPage gives each snapshot its clip, and the snapshots' pictures are then rendered lazily when
 * they are painted. Selection requests pass through a SelectionMap to ApplySelection, which
 * updates the clip list, redraws what changed and turns to the page of the focused clip. Clips
 * carry two states, selected and highlighted, and the difference between them tells which
 * snapshots need redrawing. Player positions turn the page too, and move a progress strip, the
 * worm, from snapshot to snapshot. The snapshots must exist before SetPage, and most geometry
 * comes from the ScreenLayout, with empty fallbacks when there is none.
 */
#include "views/Album.h"

#include <algorithm>

#include "content/Library.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/DibSectionDC.h"
#include "shell/Fonts.h"
#include "shell/ZandorApp.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/XDC.h"
#include "views/AlbumNextPageCommand.h"
#include "views/AlbumPrevPageCommand.h"
#include "views/AlbumSelectViaKeyboardCommand.h"
#include "views/AlbumSnapshot.h"
#include "views/ChildToolTip.h"
#include "views/SelectionMap.h"

// The next and previous page handlers each answer two command ids: that of the page button itself,
// which a click sends, and a separate one.
IMPLEMENT_DYNAMIC(Album, ToolTipDlg)

BEGIN_MESSAGE_MAP(Album, ToolTipDlg)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_COMMAND(Album::idNextPage, Album::OnNextPage)
    ON_COMMAND(32800, Album::OnNextPage)
    ON_COMMAND(Album::idPrevPage, Album::OnPrevPage)
    ON_COMMAND(32799, Album::OnPrevPage)
    ON_COMMAND_RANGE(32791, 32796, Album::OnSelectKey)
    ON_COMMAND_RANGE(32801, 32806, Album::OnSelectKey)
    ON_COMMAND(57642, Album::OnSelectAll)
    ON_COMMAND(57634, Album::OnCopy)
    ON_UPDATE_COMMAND_UI(57634, Album::OnUpdateCopy)
    ON_COMMAND(57635, Album::OnNoEdit)
    ON_COMMAND(57637, Album::OnNoEdit)
    ON_COMMAND(32778, Album::OnNoEdit)
    ON_UPDATE_COMMAND_UI(57635, Album::OnUpdateNoEdit)
    ON_UPDATE_COMMAND_UI(57637, Album::OnUpdateNoEdit)
    ON_UPDATE_COMMAND_UI(32778, Album::OnUpdateNoEdit)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, Album::OnToolTipText)
END_MESSAGE_MAP()

namespace {

// The tip buffer of the notification holds 80 characters.
const int kTipLength = 79;

// Moves a control without resizing it; the zero width and height are ignored because of
// SWP_NOSIZE. A control with no window yet, or a missing place, is left alone.
void MoveKeepingSize(CWnd& control, const RECT* place, BOOL show) {
    if (!control.GetSafeHwnd() || !place)
        return;
    control.SetWindowPos(NULL, place->left, place->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    control.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Makes only the object and its empty clip list. The window and the playee come later, in Create.
Album::Album(UINT templateId, int multipleSelection, CWnd* parent)
    : ToolTipDlg(templateId, parent),
      m_clips(new ClipList),
      m_bMultipleSelection(multipleSelection),
      m_nTemplateId(templateId) {}

Album::~Album() {
    // The order matters: the worm pointer is a bare pointer into m_snapshots, so it is cleared
    // before they go, and the snapshots, being child windows, are released while the album's own
    // window still exists.
    m_playee.reset();
    m_pWormSnapshot = NULL;
    m_snapshots.clear();
    if (GetSafeHwnd())
        DestroyWindow();
}

// Makes the playee before the window, so that it is already there for whatever runs during dialog
// creation. Without a parent no window is attempted and the result is FALSE. Without a layout the
// window is placed at the origin with no size.
BOOL Album::Create(UINT templateId, CWnd* parent) {
    m_nTemplateId = templateId;
    m_bPlaySelection = PlaysSelectionOnly();
    m_playee.reset(new Playee(static_cast<int>(templateId), m_clips, parent));
    m_playee->m_bPlaysSelectionOnly = m_bPlaySelection;
    if (!parent || !ToolTipDlg::Create(templateId, parent)) {
        LogMessage("Album::Create failed\n");
        return FALSE;
    }
    ScreenLayout* layout = GetScreenLayout();
    CRect place = layout ? CRect(*layout->GetAlbumRect()) : CRect(0, 0, 0, 0);
    SetWindowPos(NULL, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
    return TRUE;
}

// Calls CWnd directly, past the dialog classes. MFC's CDialog would offer a command it does not
// handle to the parent window and then to the application thread; here routing ends with the
// album's own message map.
BOOL Album::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

// Runs on every UpdateData, not just at creation. SetPage relies on this to bring the page buttons
// up to date.
void Album::DoDataExchange(CDataExchange* dx) {
    ToolTipDlg::DoDataExchange(dx);
    DDX_Control(dx, idPrevPage, m_prevPage);
    DDX_Control(dx, idNextPage, m_nextPage);
    UpdatePageButtons();
}

BOOL Album::OnInitDialog() {
    // Must come first: the base class's data exchange attaches m_prevPage and m_nextPage to their
    // controls, which the Initialize calls below need.
    ToolTipDlg::OnInitDialog();
    SetWindowText("Album");
    m_background.LoadResource("ALBUM_BGD");
    m_wormForeground.LoadResource("ALBUM_SNAPSHOT_TAPE_WORM_FGD");
    m_wormBackground.LoadResource("ALBUM_SNAPSHOT_TAPE_WORM_BGD");
    ScreenLayout* layout = GetScreenLayout();
    CRect worm = layout ? CRect(*layout->GetAlbumWormRect()) : CRect(0, 0, 0, 0);
    // A failure is only logged and the dialog still opens; DrawWorm checks the work bitmap's bits
    // and draws nothing without them.
    if (worm.Width() <= 0 || worm.Height() <= 0 || !m_wormWork.CreateDIBSection(worm.Width(), worm.Height(), 8, TRUE))
        LogMessage("Album::OnInitDialog() - could not create worm bitmap\n");
    m_prevPage.Initialize(1, DibButton::kindNamed);
    m_nextPage.Initialize(1, DibButton::kindNamed);
    if (layout) {
        MoveKeepingSize(m_prevPage, layout->GetAlbumControl1201Rect(), HasPreviousPage());
        MoveKeepingSize(m_nextPage, layout->GetAlbumControl1200Rect(), HasNextPage());
    }
    EnableToolTips(TRUE);
    // Snapshots before the page: SetPage only fills the snapshots that already exist.
    CreateSnapshots();
    SetPage(0);
    return TRUE;
}

// The window checks allow calls before the buttons have been attached to their controls.
void Album::UpdatePageButtons() {
    if (m_nextPage.GetSafeHwnd())
        m_nextPage.ShowWindow(HasNextPage() ? SW_SHOW : SW_HIDE);
    if (m_prevPage.GetSafeHwnd())
        m_prevPage.ShowWindow(m_nPage >= 1 ? SW_SHOW : SW_HIDE);
}

void Album::Show(BOOL show) {
    if (GetSafeHwnd())
        ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// ---- geometry -----------------------------------------------------------------------------------

CRect Album::GetPictureRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetAlbumRect2()) : CRect(0, 0, 0, 0);
}

CRect Album::GetSelectionBandRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetAlbumRect3()) : CRect(0, 0, 0, 0);
}

CSize Album::GetSnapshotSpacing() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetAlbumSize2() : CSize(0, 0);
}

CSize Album::GetSnapshotOrigin() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetAlbumSize1() : CSize(0, 0);
}

// Places snapshot i on a spread of two halves, each columns / 2 wide. With 3 rows and 4 columns a
// half holds 6, so i = 9 gives j = 3, row 1, column 1, and since 9 > 5 it belongs to the second
// half and is shifted right by the layout's offset. Fewer than two columns, or no rows, gives an
// empty rectangle, which also avoids a division by zero.
CRect Album::GetSnapshotRect(int i) {
    const int w = GetSnapshotWidth(), h = GetSnapshotHeight();
    const int rows = GetRows(), columns = GetColumns();
    const int half = columns * rows / 2;
    const int halfColumns = columns / 2;
    if (half <= 0 || halfColumns <= 0)
        return CRect(0, 0, 0, 0);
    const int j = i % half, row = j / halfColumns, column = j % halfColumns;
    const CSize gap = GetSnapshotSpacing(), origin = GetSnapshotOrigin();
    CRect rect;
    rect.left = (gap.cx + w) * column + origin.cx;
    rect.right = rect.left + w;
    // With more than three rows everything sits 4 pixels higher.
    rect.top = (gap.cy + h) * row + origin.cy - (rows > 3 ? 4 : 0);
    rect.bottom = rect.top + h;
    if (i % (columns * rows) > half - 1) {
        ScreenLayout* layout = GetScreenLayout();
        rect.OffsetRect(layout ? layout->GetAlbumValue1() : 0, 0);
    }
    return rect;
}

// Replaces all snapshots with rows x columns new ones from the factory, which hands over
// ownership. Child windows get consecutive ids from firstId, but are created only if the album has
// a window.
void Album::AddSnapshots(const std::function<AlbumSnapshot*()>& make, UINT firstId) {
    // Would otherwise point to a snapshot that the next line destroys.
    m_pWormSnapshot = NULL;
    m_snapshots.clear();
    const int count = GetRows() * GetColumns();
    for (int i = 0; i < count; i++) {
        m_snapshots.emplace_back(make());
        if (GetSafeHwnd())
            m_snapshots.back()->Create(GetSnapshotRect(i), this, firstId + i);
    }
}

void Album::CreateSnapshots() {
    AddSnapshots([] { return new AlbumSnapshot; }, idFirstSnapshot);
}

// Gives NULL for an index out of range, so callers can pass on a computed slot and test the
// result.
AlbumSnapshot* Album::GetSnapshot(int i) {
    return i >= 0 && i < GetSnapshotCount() ? m_snapshots[i].get() : NULL;
}

// ---- paging -------------------------------------------------------------------------------------

int Album::IndexOfClip(const Clip* clip) const {
    if (!clip)
        return -1;
    // GetNext moves pos on as it returns the clip, while index still counts the clip being
    // compared.
    int index = 0;
    for (POSITION pos = m_clips->GetClips().GetHeadPosition(); pos; index++)
        if (m_clips->GetClips().GetNext(pos) == clip)
            return index;
    return -1;
}

// Zero-based page of the last clip. An empty list still has page 0, so GetPageCount is at least 1.
int Album::GetLastPage() {
    const int perPage = GetSnapshotsPerPage();
    if (perPage < 1 || m_clips->IsEmpty())
        return 0;
    return ClipIndexToPosition(m_clips->GetCount() - 1) / perPage;
}

int Album::GetPageCount() { return GetSnapshotsPerPage() < 1 ? 1 : GetLastPage() + 1; }

// Shows the given zero-based page. There is no range check, so callers keep page between 0 and
// GetLastPage().
void Album::SetPage(int page) {
    m_nPage = page;
    const int perPage = GetRows() * GetColumns();
    for (int i = 0; i < GetSnapshotCount(); i++) {
        AlbumSnapshot* snapshot = m_snapshots[i].get();
        // Slot i shows position perPage * page + i: with 12 a page, slot 3 of page 2 is position
        // 27. ShowSnapshots below hides the slots that end up without a clip.
        snapshot->SetClip(PositionToClipIndex(perPage * page + i), m_clips);
        // Makes the next paint render the picture again; otherwise the snapshot would keep showing
        // the previous page's clip.
        snapshot->m_bPictureValid = FALSE;
        if (snapshot->GetSafeHwnd())
            snapshot->InvalidateRect(NULL, FALSE);
    }
    if (GetSafeHwnd()) {
        if (ScreenLayout* layout = GetScreenLayout())
            InvalidateRect(layout->GetAlbumRect1(), TRUE);
    }
    ShowSnapshots();
    // The data exchange refreshes the page buttons.
    if (GetSafeHwnd())
        UpdateData(FALSE);
}

void Album::ShowSnapshots() {
    for (auto& snapshot : m_snapshots)
        if (snapshot->GetSafeHwnd())
            snapshot->ShowWindow(snapshot->GetClip() ? SW_SHOW : SW_HIDE);
}

int Album::GetClipPosition(Clip* clip) {
    return clip ? ClipIndexToPosition(IndexOfClip(clip)) : 0;
}

int Album::GetClipPage(Clip* clip) {
    const int perPage = GetSnapshotsPerPage();
    return clip && perPage >= 1 ? GetClipPosition(clip) / perPage : 0;
}

// Turns only when the page really changes. This runs for each player position, and SetPage would
// discard all the rendered pictures. A time that no clip covers leaves the page as it is.
void Album::ShowClipPage(Timecode time) {
    Clip* clip = m_clips->FindClipAt(time, -1, 0, 0);
    if (!clip)
        return;
    const int page = GetClipPage(clip);
    if (page != m_nPage)
        SetPage(page);
}

// Gives the slot that the clip at this time has on its own page, whichever page is showing:
// position 27 with 12 a page gives slot 3. OnPlayerPosition therefore turns the page first. A time
// without a clip gives the first slot.
AlbumSnapshot* Album::GetSnapshotAt(Timecode time) {
    const int perPage = GetSnapshotsPerPage();
    if (perPage < 1)
        return GetSnapshot(0);
    Clip* clip = m_clips->FindClipAt(time, -1, 0, 0);
    const int position = clip ? ClipIndexToPosition(IndexOfClip(clip)) : 0;
    return GetSnapshot(position % perPage);
}

// Goes to the last page, or, when that is already showing, refills it in place from the clip list.
void Album::Refresh() {
    const int lastPage = GetLastPage();
    if (lastPage != m_nPage) {
        SetPage(lastPage);
        return;
    }
    const int perPage = GetRows() * GetColumns();
    for (int i = 0; i < GetSnapshotCount(); i++)
        m_snapshots[i]->SetClip(PositionToClipIndex(perPage * m_nPage + i), m_clips);
    ShowSnapshots();
}

int Album::GetFirstSnapshotIndex() { return GetSnapshotCount() > 0 ? m_snapshots[0]->GetIndex() : 0; }

// ---- selection ----------------------------------------------------------------------------------

Timecode Album::SelectViaKeyboard(int type, BOOL extend) {
    SelectionMap map(m_clips, m_nAnchor, false);
    CDWordArray result;
    int focus = -1, anchor = m_nAnchor;
    const int stride = GetSelectionStride();
    // The second argument is the step of one row within a half page: with stride 1 and 4 columns
    // it is 2, matching the layout in GetSnapshotRect.
    map.SelectViaKeyboard(stride, stride * GetColumns() / 2, type, extend != 0, result, focus, anchor);
    return ApplySelection(result, focus, anchor);
}

// Without toggle the click becomes the selection at once. With toggle only the highlights change:
// the selection and the anchor stay as they were, and -1 says there is no time to go to.
Timecode Album::SelectViaMouse(int clipIndex, UINT keyFlags, BOOL toggle) {
    SelectionMap map(m_clips, m_nAnchor, false);
    CDWordArray result;
    int focus = -1, anchor = m_nAnchor;
    map.SelectViaMouseClick(toggle != 0, clipIndex, static_cast<int>(keyFlags), result, focus, anchor);
    if (!toggle)
        return ApplySelection(result, focus, anchor);
    m_clips->HighlightIndices(result);
    ForChangedSnapshots([](AlbumSnapshot* snapshot) {
        if (snapshot->GetSafeHwnd())
            snapshot->InvalidateRect(NULL, TRUE);
    });
    return -1;
}

Timecode Album::SelectViaTrackerRect(const RECT& rect, UINT keyFlags, BOOL tracking) {
    CRect screen(rect);
    // A drag up or to the left arrives with its edges swapped: from (50, 40) to (10, 20) becomes
    // left 10, top 20, right 50, bottom 40.
    screen.NormalizeRect();
    if (CWnd* parent = GetParent())
        parent->ClientToScreen(&screen);
    if (tracking) {
        // While the drag goes on, the snapshots only preview the outcome; nothing is selected
        // until the call with tracking off.
        for (auto& snapshot : m_snapshots)
            snapshot->PreviewInRect(screen, static_cast<int>(keyFlags));
        return -1;
    }
    CDWordArray inside;
    // A snapshot counts when its centre lies inside, so touching its edge is not enough. Only the
    // page on show is looked at.
    for (auto& snapshot : m_snapshots)
        if (snapshot->GetClip() && snapshot->IsCentreInRect(screen))
            inside.Add(static_cast<DWORD>(snapshot->GetIndex()));
    SelectionMap map(m_clips, m_nAnchor, false);
    CDWordArray result;
    int focus = -1, anchor = m_nAnchor;
    map.SelectViaIndexList(inside, static_cast<int>(keyFlags), result, focus, anchor);
    return ApplySelection(result, focus, anchor);
}

// Commits a selection and returns the start time of the focused clip, or -1 when focus is negative
// or has no clip. A valid time also turns to that clip's page.
Timecode Album::ApplySelection(const CDWordArray& indices, int focus, int anchor) {
    m_clips->SelectIndices(indices);
    // Comes before HighlightSelection because it finds the snapshots to redraw by comparing
    // highlights with the selection. Once those agree, it would find none.
    RedrawChangedSnapshots(TRUE);
    m_clips->HighlightSelection();
    Timecode result = -1;
    if (focus >= 0)
        if (Clip* clip = m_clips->GetAt(focus))
            result = clip->GetStart();
    m_nAnchor = anchor;
    if (result >= 0)
        ShowClipPage(result);
    return result;
}

// Leaves the selection alone, and redraws without committing, so the highlights may go on
// differing from it.
void Album::HighlightIndices(const CDWordArray& indices) {
    m_clips->HighlightIndices(indices);
    RedrawChangedSnapshots(FALSE);
}

void Album::ClearSelection() {
    m_clips->ClearSelection();
    RedrawChangedSnapshots(TRUE);
}

void Album::RedrawSelection() {
    // With the highlights gone, the snapshots that still differ below are those whose clips are
    // selected, and these are redrawn.
    m_clips->ClearHighlights();
    ForChangedSnapshots([](AlbumSnapshot* snapshot) {
        if (snapshot->GetSafeHwnd())
            snapshot->InvalidateRect(NULL, TRUE);
    });
}

// Calls f for each snapshot on the current page whose clip is highlighted but not selected, or the
// other way round. Clips on other pages are not reached.
template <class F>
void Album::ForChangedSnapshots(F f) {
    for (auto& snapshot : m_snapshots) {
        RefPtr<Clip> clip = snapshot->GetClip();
        if (clip && clip->IsHighlighted() != clip->IsSelected())
            f(snapshot.get());
    }
}

// With commit, each differing clip's highlight is set to its selected state, so a second call
// would find nothing more to do. Without it the snapshots are only repainted.
void Album::RedrawChangedSnapshots(BOOL commit) {
    ForChangedSnapshots([commit](AlbumSnapshot* snapshot) {
        if (commit)
            snapshot->GetClip()->SetHighlighted(snapshot->GetClip()->IsSelected());
        if (snapshot->GetSafeHwnd())
            snapshot->InvalidateRect(NULL, TRUE);
    });
}

// Outlines a highlighted snapshot by inverting pixels, so a second call with the same offsets and
// the same number of highlighted clips erases the first. dx and dy take screen coordinates to
// those of dc.
void Album::DrawSelectionFrame(CDC* dc, int dx, int dy, AlbumSnapshot* snapshot) {
    if (!dc || !snapshot || !snapshot->GetSafeHwnd())
        return;
    RefPtr<Clip> clip = snapshot->GetClip();
    if (!clip || !clip->IsHighlighted())
        return;
    CRect rect;
    snapshot->GetWindowRect(&rect);
    rect.OffsetRect(dx, dy);
    rect.InflateRect(1, 1);
    // One stacked frame for each highlighted clip, up to four: 2 clips give 2 frames, 7 give 4.
    XDC::From(dc)->InvertFrame(rect, std::min(m_clips->CountHighlighted(), 4));
}

// Works from the highlights, the same test that OnUpdateCopy uses to enable the command. With
// none, the clipboard keeps what it had.
void Album::CopySelection() {
    if (!m_clips->HasHighlighted())
        return;
    RefPtr<ClipList> copies(new ClipList);
    copies->CreateSelectedList(*m_clips, FALSE, FALSE);
    copies->SetTrack(-1);
    copies->SetClipboard(GetLibraryClipboardFormat());
}

void SelectAlbumClipByName(const CString& name, Album* album) {
    if (!album)
        return;
    Clip* clip = album->GetClipList()->FindByFileName(name, -1);
    if (!clip)
        return;
    const int index = album->IndexOfClip(clip);
    CDWordArray one;
    one.Add(static_cast<DWORD>(index));
    // The clip is both focus and anchor, so the album turns to its page and a later extended
    // selection starts from it.
    album->ApplySelection(one, index, index);
}

void Album::DumpClipList() { m_clips->Dump(); }

// ---- the player ---------------------------------------------------------------------------------

BOOL Album::OnPlayerPosition() {
    Player* player = GetPlayer();
    if (!player)
        return TRUE;
    Timecode position = player->GetPosition();
    // The page goes first, so that the slot MoveWorm works out is on the page being shown.
    ShowClipPage(position);
    MoveWorm(position, player->IsPlaying());
    return TRUE;
}

// Moves the progress strip to the snapshot for this time. During playback the highlight travels
// along: the new clip gains it and the one left behind loses it. When not playing, highlights stay
// untouched.
void Album::MoveWorm(Timecode time, BOOL playing) {
    AlbumSnapshot* s = GetSnapshotAt(time);
    if (s) {
        RefPtr<Clip> clip = s->GetClip();
        ScreenLayout* layout = GetScreenLayout();
        if (!playing || !clip || clip->IsHighlighted()) {
            // Nothing but the strip can have changed, so only that part is repainted. A clip that
            // gains the highlight needs its whole snapshot redrawn.
            if (s->GetSafeHwnd() && layout)
                s->InvalidateRect(layout->GetAlbumWormRect(), FALSE);
        } else {
            clip->SetHighlighted(TRUE);
            if (s->GetSafeHwnd())
                s->InvalidateRect(NULL, FALSE);
        }
    }
    if (s != m_pWormSnapshot) {
        if (m_pWormSnapshot) {
            RefPtr<Clip> old = m_pWormSnapshot->GetClip();
            if (playing && old)
                old->SetHighlighted(FALSE);
            if (m_pWormSnapshot->GetSafeHwnd())
                m_pWormSnapshot->InvalidateRect(NULL, FALSE);
        }
        m_pWormSnapshot = s;
    }
}

// Width of the played part, rounded and never under 3 pixels so that it stays visible. A clip from
// 100 lasting 200, at time 150 in an 80-pixel strip, gives 0.25 * 80 = 20. No clip, or one without
// duration, gives 3. A time past the end gives more than rectWidth, which DrawWorm cuts back.
int Album::WormWidth(Clip* clip, Timecode time, int rectWidth) {
    double fraction = 0;
    if (clip && clip->GetDuration() > 0)
        fraction = double((time - clip->GetStart()).GetValue()) / clip->GetDuration().GetValue();
    return std::max(3, static_cast<int>(fraction * rectWidth + 0.5));
}

void Album::DrawWorm(AlbumSnapshot* snapshot, Timecode time) {
    RefPtr<Clip> clip = snapshot ? snapshot->GetClip() : RefPtr<Clip>();
    ScreenLayout* layout = GetScreenLayout();
    if (!clip || !clip->IsHighlighted() || !layout || !m_wormWork.GetBits() || !snapshot->GetSafeHwnd())
        return;
    CRect worm(*layout->GetAlbumWormRect());
    const int width = WormWidth(clip, time, worm.Width());
    // The strip is composed off screen, the background first and then the played part over its
    // left end, and reaches the window in a single draw, so no half-drawn state shows.
    m_wormWork.Copy(m_wormBackground);
    CRect part(0, 0, std::min(width, worm.Width()), worm.Height());
    m_wormWork.Copy(m_wormForeground, &part);
    CClientDC dc(snapshot);
    m_wormWork.Draw(&dc, &worm);
}

// ---- painting -----------------------------------------------------------------------------------

void Album::UpdateSnapshotPicture(AlbumSnapshot* snapshot) {
    if (!snapshot || snapshot->IsPictureValid())
        return;
    snapshot->Draw(m_frame, GetPictureRect());
    snapshot->m_bPictureValid = TRUE;
}

void Album::PaintSnapshot(AlbumSnapshot* snapshot) {
    // Must be made even if nothing gets drawn: it validates the update region, without which
    // Windows would keep sending WM_PAINT.
    CPaintDC paint(snapshot);
    UpdateSnapshotPicture(snapshot);
    DibSection& frame = snapshot->m_frame;
    if (!frame.GetBits())
        return;
    ScreenLayout* layout = GetScreenLayout();
    const BOOL selected = snapshot->IsShownSelected();
    {
        // The inner scope ends the drawing into the frame before the frame itself is copied to the
        // window.
        DibSectionDC dc(frame, &paint);
        COLORREF colour = layout ? (selected ? layout->GetAlbumColor1() : layout->GetAlbumColor2())
                                 : RGB(255, 255, 255);
        CRect outer = GetSelectionBandRect(), inner = GetPictureRect();
        XDC::From(&dc)->FillBetweenRects(outer, inner, NULL, colour);
    }
    const int w = frame.Width(), h = frame.Height();
    // Three bands; the 3 x 3 corners at the top right and bottom left stay unpainted.
    CRect top(0, 0, w - 3, 3), middle(0, 3, w, h - 3), bottom(3, h - 3, w, h);
    for (const CRect& band : {top, middle, bottom}) {
        CPoint from = band.TopLeft();
        frame.Draw(&paint, &band, &from);
    }
    // The album clips its pictures out of its own paint: the two corners show its background from
    // here, or a repaint (after a menu or a window over them went) would leave them as they were.
    if (m_background.GetBits()) {
        CRect place;
        snapshot->GetWindowRect(&place);
        ScreenToClient(&place);
        for (const CRect& corner : {CRect(w - 3, 0, w, 3), CRect(0, h - 3, 3, h)}) {
            // The corner's place in the album, not in the snapshot, so the piece of background
            // lines up with the album around it.
            CPoint from = place.TopLeft() + corner.TopLeft();
            m_background.Draw(&paint, &corner, &from);
        }
    }
    Player* player = GetPlayer();
    // The strip comes last, over the finished frame, and only if the player is on this album's own
    // playee and its position falls in this snapshot.
    if (selected && player && m_playee && player->GetPlayee() == m_playee.get() &&
        GetSnapshotAt(player->GetPosition()) == snapshot)
        DrawWorm(snapshot, player->GetPosition());
}

BOOL Album::OnEraseBkgnd(CDC* dc) {
    if (m_background.GetBits())
        m_background.Draw(dc);
    // TRUE tells Windows that the erasing is done, so it does not fill the window with the class
    // brush.
    return TRUE;
}

// Empty when there is only one page, and OnPaint then writes nothing. Pages count from 1 for the
// reader: m_nPage 0 with last page 2 gives the numbers 1 and 3.
CString Album::GetPageText() {
    const int last = GetLastPage();
    if (m_nPage == 0 && last == 0)
        return CString();
    CString text;
    text.Format(LoadResString(50343), m_nPage + 1, last + 1);
    return text;
}

void Album::OnPaint() {
    CPaintDC dc(this);
    CString text = GetPageText();
    ScreenLayout* layout = GetScreenLayout();
    if (text.IsEmpty() || !layout)
        return;
    CFont* old = NULL;
    if (Fonts* fonts = GetFonts())
        old = dc.SelectObject(fonts->GetSansSerif10());
    XDC::From(&dc)->DrawTextStyled(text, CPoint(layout->GetAlbumRect1()->left, layout->GetAlbumRect1()->top), 0, 8);
    // Puts the previous font back before the paint context goes, so the shared font is not left
    // selected in it.
    if (old)
        dc.SelectObject(old);
}

// ---- messages and commands ----------------------------------------------------------------------

void Album::OnLButtonDown(UINT flags, CPoint point) {
    // The library starts its rubber band from the click.
    CWnd* library = GetParent();
    ScreenLayout* layout = GetScreenLayout();
    if (!library || !layout)
        return;
    // From album to parent coordinates: with the album at (20, 30), a click at (5, 5) is passed on
    // as (25, 35).
    point.Offset(layout->GetAlbumRect()->left, layout->GetAlbumRect()->top);
    library->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

// The checks here and in OnPrevPage keep the page in range, since SetPage does not check it.
void Album::OnNextPage() {
    if (m_nPage < GetLastPage())
        AlbumNextPageCommand().Execute(TRUE);
}

void Album::OnPrevPage() {
    if (m_nPage > 0)
        AlbumPrevPageCommand().Execute(TRUE);
}

void Album::OnSelectKey(UINT id) {
    // 32791 to 32796 plain keys, 32801 to 32806 the same with Shift.
    static const struct {
        UINT id;
        int type;
        bool shifted;
    } keys[] = {{32795, 0, false}, {32796, 1, false}, {32793, 2, false}, {32794, 3, false}, {32791, 4, false},
                {32792, 5, false}, {32806, 0, true},  {32805, 1, true},  {32803, 2, true},  {32804, 3, true},
                {32801, 4, true},  {32802, 5, true}};
    for (const auto& key : keys)
        if (key.id == id) {
            // Shift extends the selection only in an album that allows multiple selection;
            // elsewhere it acts like the plain key.
            AlbumSelectViaKeyboardCommand(key.type, key.shifted ? m_bMultipleSelection : 0).Execute(TRUE);
            return;
        }
}

// Type 6 lies beyond the 0 to 5 that OnSelectKey sends for single keys.
void Album::OnSelectAll() { AlbumSelectViaKeyboardCommand(6, 0).Execute(TRUE); }

void Album::OnCopy() { CopySelection(); }

void Album::OnUpdateCopy(CCmdUI* ui) { ui->Enable(m_clips->HasHighlighted()); }

void Album::OnUpdateNoEdit(CCmdUI* ui) { ui->Enable(FALSE); }

int Album::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

CString Album::GetToolTipText(CWnd* tool) {
    if (!tool || !tool->GetSafeHwnd())
        return CString();
    // A string resource with the control's own id comes first; only when there is none does a
    // snapshot supply its text.
    CString text = LoadResString(static_cast<UINT>(tool->GetDlgCtrlID()));
    if (text.IsEmpty())
        if (AlbumSnapshot* snapshot = DYNAMIC_DOWNCAST(AlbumSnapshot, tool))
            snapshot->GetToolTipText(text);
    // Cut to 79 characters, which leaves room for the terminating null in the 80-character tip
    // buffer.
    return text.Left(kTipLength);
}

// FALSE lets MFC go on looking for another handler. For the tips answered here, idFrom holds the
// window handle of the tool, not a control id.
BOOL Album::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    if (!ChildToolTipWanted(header, result))
        return FALSE;
    return AnswerToolTip(header, GetToolTipText(CWnd::FromHandle(reinterpret_cast<HWND>(header->idFrom))));
}
