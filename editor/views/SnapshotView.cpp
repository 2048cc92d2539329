/*
 * Keeps a page of clip cells in step with the movie's clip list and turns scrolling, selection and
 * drops into changes of the movie. A scroll from the controls or a drag goes through Scroll or
 * OnSliderMoved into a MovieScrollCommand, while ScrollTo refills cells, transitions and slider.
 * Positions come in two kinds, the clip index kept in m_nFirstRow and the screen position used for
 * arithmetic, and SelectionMap converts between them. UpdateAll counts the clips before it sizes
 * the slider, because paging and clamping rest on m_nShownClips and m_nMaxFirstVisible. The grid
 * itself comes from virtual methods that a subclass overrides.
 */
#include "views/SnapshotView.h"

#include <algorithm>
#include <cstdlib>

#include "media/Player.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/CopySelectedClipsCommand.h"
#include "model/InsertClipsCommand.h"
#include "model/MoveSelectedClipsCommand.h"
#include "model/MovieScrollCommand.h"
#include "model/MovieSelectViaTrackerRectCommand.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "views/SnapshotViewDropTarget.h"
#include "views/MovieWnd.h"
#include "views/SelectionMap.h"
#include "views/Snapshot.h"
#include "views/Storyboard.h"
#include "views/Textlist.h"

namespace {

ClipList* MovieClips() { return Movie::GetCurrentClipList(); }

}  // namespace

BEGIN_MESSAGE_MAP(SnapshotView, MovieView)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_RANGE_POSITION, SnapshotView::OnSliderMessage)
    ON_MESSAGE(WM_STEP_BUTTON, SnapshotView::OnStepButtonMessage)
    ON_MESSAGE(WM_SLIDER_PAGE, SnapshotView::OnSliderPageMessage)
END_MESSAGE_MAP()

SnapshotView::SnapshotView() : m_dropTarget(new SnapshotViewDropTarget) {}
SnapshotView::~SnapshotView() {
    // The window goes while the buttons, the slider and the drop target are still alive, as
    // members are destroyed after this body. The subclass part is already gone, so virtual calls
    // made during the destruction end in this class or its bases.
    if (GetSafeHwnd())
        DestroyWindow();
}

// A failed drop target registration in OnCreate makes CreateEx fail, and the answer is FALSE. The
// controls are made before RecalcLayout, where a subclass may place them. Without a layout the
// window starts with an empty rectangle.
BOOL SnapshotView::CreateView(CWnd* parent) {
    ScreenLayout* layout = GetScreenLayout();
    CRect place = layout ? CRect(*layout->GetSnapshotViewRect()) : CRect(0, 0, 0, 0);
    if (!CreateEx(0, ViewClass(), "SnapshotView", WS_CHILD | WS_CLIPCHILDREN, place, parent, 0))
        return FALSE;
    SetUpScrollControls();
    OnViewCreated();
    RecalcLayout();
    return TRUE;
}

void SnapshotView::SetUpScrollControls() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !GetSafeHwnd())
        return;
    const DWORD style = WS_CHILD | BS_OWNERDRAW;
    m_upButton.Create("SNAPSHOT_VIEW_SCROLL_UP_", style, *layout->GetStoryboardTextlistHeaderRect(), this, 1702);
    m_downButton.Create("SNAPSHOT_VIEW_SCROLL_DOWN_", style, *layout->GetStoryboardControl1703Rect(), this, 1703);
    m_scrollBar.Create(NULL, "", WS_CHILD, *layout->GetSnapshotViewControl1704Rect(), this, 1704);
    // The subclass moves the controls first, so that FitScrollBar at the end measures the slider's
    // final window.
    PlaceScrollControls();
    for (StepButton* button : {&m_upButton, &m_downButton}) {
        button->Initialize(1, DibButton::kindNamed);
        button->SetInterval(GetScrollInterval());
    }
    FitScrollBar();
}

void SnapshotView::FitScrollBar() {
    if (!m_scrollBar.GetSafeHwnd())
        return;
    CRect channel;
    m_scrollBar.GetClientRect(&channel);
    const Dib& surface = m_scrollBar.GetSurface();
    // A DIB's height can be negative for top-down rows, so its absolute value is compared. An
    // unchanged size keeps the present bitmaps.
    if (surface.Width() == channel.Width() && std::abs(surface.Height()) == channel.Height())
        return;
    m_scrollBar.Initialize("SNAPSHOT_VIEW_SCROLL_BGD", "SNAPSHOT_VIEW_SCROLL_THUMB", TRUE, TRUE, FALSE, &channel);
}

void SnapshotView::ShowScrollControls(bool show) {
    // The flag is kept even when no control window exists; the storyboard reads it to decide how
    // far right a drop marker may reach.
    m_bScrollControlsShown = show;
    for (CWnd* control : {static_cast<CWnd*>(&m_upButton), static_cast<CWnd*>(&m_downButton),
                          static_cast<CWnd*>(&m_scrollBar)})
        if (control->GetSafeHwnd())
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

LRESULT SnapshotView::OnSliderMessage(WPARAM, LPARAM position) {
    OnSliderMoved(static_cast<int>(position));
    return 1;
}

LRESULT SnapshotView::OnStepButtonMessage(WPARAM id, LPARAM) {
    OnStepButton(static_cast<int>(id));
    return 1;
}

LRESULT SnapshotView::OnSliderPageMessage(WPARAM below, LPARAM) {
    OnSliderPage(below != 0);
    return 1;
}

int SnapshotView::OnCreate(LPCREATESTRUCT cs) {
    // An answer of -1 makes Windows abandon the creation of the window.
    if (MovieView::OnCreate(cs) == -1)
        return -1;
    if (!m_dropTarget->Register(this)) {
        LogMessage("Storyboard::OnCreate() - could not register drop target");
        return -1;
    }
    return 0;
}

// Works from back to front: texture, frame bands, then the subclass's grid, each covering what
// lies below. The result stays in m_background, which OnPaint just copies out.
void SnapshotView::PaintBackground() {
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    m_background.CreateDIBSection(client.Width(), client.Height(), 8, TRUE);
    Dib texture;
    if (texture.LoadResource("SNAPSHOT_VIEW_BGD_TEXTURE"))
        m_background.Tile(texture);
    if (ScreenLayout* layout = GetScreenLayout()) {
        // Each piece goes into its band; a missing bitmap leaves the texture there.
        auto put = [this](const char* name, const RECT& band, bool tiled) {
            Dib piece;
            if (!piece.LoadResource(name) || piece.Width() <= 0 || ::IsRectEmpty(&band))
                return;
            if (tiled)
                m_background.Tile(piece, &band);
            else
                m_background.Copy(piece, &band);
        };
        // The right margin is a width measured back from the client's right edge: with a client
        // 800 wide and a value of 20 its band runs from 780 to 800.
        const int left = layout->GetTimelineValue1(), right = layout->GetMovieTitleBarValue1();
        put("MOVIE_BGD_LEFT_MARGIN", CRect(0, 0, left, client.Height()), false);
        put("SNAPSHOT_VIEW_BGD_TOP", *layout->GetSnapshotViewTextureRect(), true);
        put("SNAPSHOT_VIEW_BGD_LEFT", *layout->GetSnapshotViewTextureRect2(), false);
        put("SNAPSHOT_VIEW_BGD_LEFT_BOTTOM", *layout->GetSnapshotViewTextureRect3(), false);
        put("SNAPSHOT_VIEW_BGD_RIGHT", *layout->GetSnapshotViewTextureRect4(), false);
        put("MOVIE_BGD_RIGHT_MARGIN", CRect(client.Width() - right, 0, client.Width(), client.Height()), false);
        put("SNAPSHOT_VIEW_BGD_RIGHT_BOTTOM", *layout->GetSnapshotViewTextureRect5(), false);
        put("SNAPSHOT_VIEW_BGD_BOTTOM", *layout->GetSnapshotViewTextureRect6(), true);
    }
    PaintGrid();
}

void SnapshotView::OnLButtonDown(UINT flags, CPoint point) {
    // A band over the background selects the cells whose centres it covers.
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    // With WS_CLIPCHILDREN set, drawing in this window leaves out the cells, and the rubber band
    // would not show across them. The style comes back once the selection is done.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    MovieViewTracker tracker(flags);
    tracker.TrackRubberBand(this, point, TRUE);
    CRect band(tracker.m_rect);
    // The tracker lets the user drag up or to the left, which gives a rectangle with swapped
    // edges.
    band.NormalizeRect();
    MovieSelectViaTrackerRectCommand(band, flags).Execute(TRUE);
    ModifyStyle(0, WS_CLIPCHILDREN);
}

void SnapshotView::OnPaint() {
    // The paint DC validates the update region even if there is no background to draw, so WM_PAINT
    // does not come again at once.
    CPaintDC dc(this);
    if (m_background.GetBits())
        m_background.Draw(&dc);
}

Timecode SnapshotView::SelectViaKeyboard(int kind, int extend) {
    ClipList* clips = MovieClips();
    if (!clips)
        return -1;
    SelectionMap map(clips, m_nAnchor, UsesTimeOrder() != 0);
    CDWordArray result;
    // The map works on a copy of the anchor; ApplySelection gets the new anchor together with the
    // selection.
    int focus = -1, anchor = m_nAnchor;
    map.SelectViaKeyboard(1, GetColumns(), kind, extend != 0, result, focus, anchor);
    return ApplySelection(result, focus, anchor);
}

Timecode SnapshotView::SelectViaMouse(int index, int keyFlags, int preview) {
    ClipList* clips = MovieClips();
    if (!clips)
        return -1;
    SelectionMap map(clips, m_nAnchor, UsesTimeOrder() != 0);
    CDWordArray result;
    int focus = -1, anchor = m_nAnchor;
    map.SelectViaMouseClick(preview != 0, index, keyFlags, result, focus, anchor);
    // A preview shows the would-be selection and drops the new focus and anchor, so the final
    // click starts from the same anchor.
    if (preview) {
        ShowHighlight(result);
        return -1;
    }
    return ApplySelection(result, focus, anchor);
}

int SnapshotView::CountShownClips() {
    ClipList* clips = MovieClips();
    return clips ? clips->GetCount() : 0;
}

// Applies a scroll without recording it and without a range check. Cells are filled first, because
// the storyboard reads the transitions from them and then shows or hides each window by what it
// holds.
void SnapshotView::ScrollTo(int first) {
    m_nFirstRow = first;
    FillSnapshots();
    FillTransitions();
    ShowSnapshots();
    SyncScrollBar();
}

// When all clips fit on a page, UpdateScrollBar has already gone back to position 0, and the last
// call fills the page from there once more.
void SnapshotView::UpdateAll() {
    m_nRebuilds++;
    m_nShownClips = CountShownClips();
    UpdateScrollBar();
    ScrollTo(m_nFirstRow);
}

void SnapshotView::RedrawChangedClips(bool) {
    m_nRedraws++;
    LogMessage("SnapshotView::RedrawChangedClips(): function must be overridden\n");
}

int SnapshotView::GetFirstScreenPosition() {
    ClipList* clips = MovieClips();
    if (!clips)
        return m_nFirstRow;
    return SelectionMap(clips, m_nAnchor, UsesTimeOrder() != 0).ClipIndexToScreenIndex(m_nFirstRow);
}

int SnapshotView::ClipIndexOfScreenPosition(int position) {
    ClipList* clips = MovieClips();
    if (!clips)
        return position;
    return SelectionMap(clips, m_nAnchor, UsesTimeOrder() != 0).ScreenIndexToClipIndex(position);
}

bool SnapshotView::CanPageDown() {
    ClipList* clips = MovieClips();
    // With 12 cells, a page at position 12 can go on among 25 clips but not among 24, as 12 + 12 <
    // 24 fails.
    return clips && GetFirstScreenPosition() + GetPageSize() < clips->GetCount();
}

bool SnapshotView::CanPageUp() { return GetFirstScreenPosition() > 0; }

// Paging calls ScrollTo directly, so unlike Scroll it executes no command.
void SnapshotView::PageDown() { ScrollTo(ClipIndexOfScreenPosition(GetFirstScreenPosition() + GetPageSize())); }

void SnapshotView::PageUp() {
    ScrollTo(ClipIndexOfScreenPosition(std::max(0, GetFirstScreenPosition() - GetPageSize())));
}

void SnapshotView::Scroll(int delta) {
    // Clamps in screen positions and converts afterwards. With m_nMaxFirstVisible at 20 and 5
    // columns, a step down from 20 gives 25 and ends at 20 again.
    int p = std::min(std::max(GetFirstScreenPosition() + delta, 0), m_nMaxFirstVisible);
    MovieScrollCommand(ClipIndexOfScreenPosition(p)).Execute(TRUE);
}

void SnapshotView::UpdateScrollBar() {
    // A movie that fits on one page returns to the start and needs no controls; the ranges below
    // then stay as they were.
    if (GetPageSize() >= m_nShownClips) {
        ScrollTo(0);
        ShowScrollControls(false);
        return;
    }
    int columns = GetColumns();
    // The last row may scroll up to the top of the page. 23 clips in 5 columns give 22 / 5 = 4 as
    // the last row, a largest first position of 20 and a thumb size of 0.25.
    m_nMaxRow = std::max(0, (m_nShownClips - 1) / columns);
    m_nMaxFirstVisible = m_nMaxRow * columns;
    m_nSliderMax = m_nMaxRow;
    if (m_scrollBar.GetSafeHwnd()) {
        m_scrollBar.SetRange(0, m_nMaxRow);
        m_scrollBar.SetThumbSize(m_nMaxRow > 0 ? 1.0 / m_nMaxRow : 1.0);
    }
    SyncScrollBar();
    ShowScrollControls(true);
}

// The inverse of OnSliderMoved: position 10 in 5 columns is row 2, so a last row of 4 puts the
// slider at 4 - 2 = 2.
void SnapshotView::SyncScrollBar() {
    ClipList* clips = MovieClips();
    int position = clips && clips->GetCount() > 0 ? GetFirstScreenPosition() : 0;
    // The slider runs upwards: the first row is at its top end.
    m_nSliderPos = m_nMaxRow - position / GetColumns();
    if (m_scrollBar.GetSafeHwnd())
        m_scrollBar.SetPos(m_nSliderPos);
}

void SnapshotView::OnStepButton(int id) {
    if (id == 1702)
        Scroll(-GetColumns());
    else if (id == 1703)
        Scroll(GetColumns());
}

void SnapshotView::OnSliderPage(bool below) { Scroll(below ? GetPageSize() : -GetPageSize()); }

// Position 2 with a last row of 4 and 5 columns means 5 * (4 - 2) = 10. A message that leads to
// the present first clip executes no command, which keeps empty scrolls out of the undo history.
void SnapshotView::OnSliderMoved(int position) {
    int target = ClipIndexOfScreenPosition(GetColumns() * (m_nMaxRow - position));
    if (target != m_nFirstRow)
        MovieScrollCommand(target).Execute(TRUE);
}

bool SnapshotView::AutoScroll(int y, int cellTop, int cellBottom, DWORD now) {
    if (!HasMorePages())
        return false;
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
    if (now - m_dwLastAutoScroll < static_cast<DWORD>(GetScrollInterval()))
        return false;
    m_dwLastAutoScroll = now;
    // A y on the edge itself counts as inside, as in IsOutsideRows.
    if (y < cellTop)
        Scroll(-GetColumns());
    else if (y > cellBottom)
        Scroll(GetColumns());
    else
        return false;
    return true;
}

Snapshot* SnapshotView::FindSnapshotAtTime(Timecode time) {
    Movie* movie = Movie::GetCurrent();
    Timecode length = movie ? movie->GetLength() : Timecode(-1);
    for (int i = 0; i < GetPageSize(); i++) {
        Snapshot* cell = GetSnapshot(i);
        RefPtr<Clip> clip = cell ? cell->GetClip() : RefPtr<Clip>();
        if (!clip)
            continue;
        // A clip covers its start but not its end, so with clips 0 to 100 and 100 to 250 time 100
        // finds the second. Time 250, the movie's length, has no following clip and is given to
        // the one ending there.
        if (clip->GetStart() <= time && (time < clip->GetEnd() || (time == length && clip->GetEnd() == time)))
            return cell;
    }
    return NULL;
}

int SnapshotView::IndexOfSnapshot(Snapshot* cell) {
    for (int i = 0; i < GetPageSize(); i++)
        if (GetSnapshot(i) == cell)
            return i;
    // 0 also stands for a cell that is not on the page; a caller has to rule that out itself, as
    // Storyboard::PositionAtTime does.
    return 0;
}

void SnapshotView::EraseDropMarker() {
    if (!GetSafeHwnd())
        return;
    // The marker was drawn across the cells' windows. Without WS_CLIPCHILDREN the invalidation
    // reaches them too, so they repaint the places it covered.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    InvalidateRect(&m_markerRect, TRUE);
    ModifyStyle(0, WS_CLIPCHILDREN);
}

bool SnapshotView::IsOutsideRows(int y) {
    return y < GetCellRect(0).top || y > GetCellRect(GetPageSize() - 1).bottom;
}

bool SnapshotView::AutoScroll(int, int y) {
    return AutoScroll(y, GetCellRect(0).top, GetCellRect(GetPageSize() - 1).bottom, ::GetTickCount());
}

void SnapshotView::DropLibraryClips(ClipList* list, DROPEFFECT, int x, int y) {
    Timecode time = 0;
    int track = 0;
    FindDropPosition(list, x, y, time, track);
    Clip* first = list->FindFirst(-1, 0, 0);
    Movie* movie = Movie::GetCurrent();
    if (first && first->GetAssetType() == 1 && movie) {
        // A transition goes where it fits against the clip under the drop time.
        first->SetTrack(track);
        // FitClipAt gets nothing but the clip, so track and start are set on it and the fitted
        // start is read back. The start then returns to 0, and the place travels in time and
        // track.
        first->SetStart(time);
        movie->FitClipAt(first);
        time = first->GetStart();
        first->SetStart(0);
    }
    InsertClipsCommand(list, time, track).Execute(TRUE);
}

void SnapshotView::DropMovieClips(ClipList* list, DROPEFFECT effect, int x, int y) {
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    // The clips the drag source marked when the drag began are the ones that move.
    CDWordArray marked;
    clips->GetHighlightedIndices(marked);
    // The commands below take no list and work on the selection, so it has to be set before they
    // run.
    clips->SelectIndices(marked);
    Timecode time = 0;
    int track = 0;
    FindDropPosition(list, x, y, time, track);
    if (effect & DROPEFFECT_MOVE)
        MoveSelectedClipsCommand(time, track).Execute(TRUE);
    else if (effect & DROPEFFECT_COPY)
        CopySelectedClipsCommand(time, track).Execute(TRUE);
}

SnapshotView* GetSnapshotView() {
    MovieWnd* wnd = GetMovieWnd();
    if (!wnd)
        return NULL;
    if (wnd->GetViewType() == 3)
        return wnd->GetTextlist();
    return wnd->GetStoryboard();
}
