/*
 * Shows the track 0 clips of asset types 2 and 3 as a grid of cells with transition slots between
 * them, and finds where dragged clips would land. RecalcLayout builds cells and slots to the
 * layout's size and ends in UpdateAll; a scroll refills the same objects in the order cells,
 * slots, visibility. m_nFirstRow counts shown clips here, while the index given to a cell counts
 * the whole clip list. For a drop, FindDropPosition chooses the track and from it the time, and
 * DrawDropMarker turns that time back into a cell or slot.
 */
#include "views/Storyboard.h"

#include <algorithm>

#include "content/TransitionSnapshot.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/StringUtil.h"
#include "views/ClipSnapshot.h"
#include "views/SelectionMap.h"

namespace {

ClipList* MovieClips() { return Movie::GetCurrentClipList(); }

// Counts every clip in the list, shown or not, which is the index that SetClip is given. A clip
// that is not in the list gives -1.
int IndexOf(ClipList& list, const Clip* clip) {
    int index = 0;
    for (POSITION pos = list.GetClips().GetHeadPosition(); pos; index++)
        if (list.GetClips().GetNext(pos) == clip)
            return index;
    return -1;
}

BOOL LargeThumbnails() {
    Settings* settings = GetSettings();
    return settings && settings->GetLargeThumbnails();
}

}  // namespace

BEGIN_MESSAGE_MAP(Storyboard, SnapshotView)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, Storyboard::OnToolTipNeedText)
END_MESSAGE_MAP()

Storyboard::Storyboard() = default;
// Defined here because destroying the owning pointers in m_cells and m_slots needs the complete
// snapshot types.
Storyboard::~Storyboard() = default;

void Storyboard::OnViewCreated() {
    SetWindowText("Storyboard");
    EnableToolTips(TRUE);
}

void Storyboard::PlaceScrollControls() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    // The buttons keep their size and just move. The slider may change size as well, so
    // FitScrollBar has to follow its move.
    auto moveTo = [](CWnd& control, const RECT& place) {
        if (control.GetSafeHwnd())
            control.SetWindowPos(NULL, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    moveTo(m_upButton, *layout->GetStoryboardTextlistHeaderRect());
    moveTo(m_downButton, *layout->GetStoryboardControl1703Rect());
    if (m_scrollBar.GetSafeHwnd())
        m_scrollBar.MoveWindow(layout->GetSnapshotViewControl1704Rect(), FALSE);
    FitScrollBar();
    ShowScrollControls(HasMorePages());
}

int Storyboard::OnToolHitTest(CPoint point, TOOLINFO* info) const {
    // Hidden cells hold no clip and are never a tool.
    HWND child = ChildTool(point, info);
    if (!child)
        return -1;
    // The flags are written only into a structure large enough to hold them. A child that does not
    // answer as a button is marked so for the tooltip.
    if (info && info->cbSize >= TTTOOLINFO_V1_SIZE && !(::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
        info->uFlags |= TTF_NOTBUTTON;
    return ::GetDlgCtrlID(child);
}

BOOL Storyboard::OnToolTipNeedText(UINT, NMHDR* header, LRESULT* result) {
    Settings* settings = GetSettings();
    auto* info = reinterpret_cast<TOOLTIPTEXTA*>(header);
    // idFrom holds a window handle only with TTF_IDISHWND; other requests are passed on by
    // answering FALSE.
    if (!settings || !settings->GetToolTips() || !(info->uFlags & TTF_IDISHWND))
        return FALSE;
    HWND tool = reinterpret_cast<HWND>(header->idFrom);
    // A string resource with the control's id comes first, and a snapshot's own text fills in when
    // there is none.
    CString text = LoadResString(::GetDlgCtrlID(tool));
    if (text.IsEmpty())
        if (auto* snapshot = dynamic_cast<Snapshot*>(CWnd::FromHandlePermanent(tool)))
            snapshot->GetToolTipText(text);
    if (text.IsEmpty())
        return FALSE;
    lstrcpynA(info->szText, text, 80);  // at most 79 characters and the end
    info->lpszText = info->szText;
    *result = 0;
    return TRUE;
}

bool Storyboard::IsShown(const Clip* clip) {
    int type = clip->GetAssetType();
    return clip->GetTrack() == 0 && (type == 2 || type == 3);
}

int Storyboard::GetColumns() {
    ScreenLayout* layout = GetScreenLayout();
    // At least 1, since positions are divided by the column count.
    return layout ? std::max(1, layout->GetStoryboardValue2()) : 1;
}

int Storyboard::GetRows() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? std::max(1, layout->GetStoryboardValue1()) : 1;
}

int Storyboard::CountShownClips() {
    ClipList* clips = MovieClips();
    int count = 0;
    if (clips)
        for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;)
            if (IsShown(clips->GetClips().GetNext(pos)))
                count++;
    return count;
}

CRect Storyboard::GetCellRect(int position) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return CRect(0, 0, 0, 0);
    int columns = GetColumns(), rows = GetRows();
    int row = position / columns, column = position % columns;
    // Positions past the page land one column to the right of its last row, where the extra slot
    // belongs: with 4 columns and 3 rows, position 12 becomes row 2, column 4 instead of row 3,
    // column 0.
    if (position >= rows * columns)
        row = rows - 1, column = columns;
    CRect cell(*layout->GetGraphicAssetStoryboardBigClipSelectedRect());
    POINT origin = *layout->GetStoryboardRect2();
    CSize gap = layout->GetStoryboardSize1();
    cell.OffsetRect(origin.x + column * (cell.Width() + gap.cx), origin.y + row * (cell.Height() + gap.cy));
    return cell;
}

CRect Storyboard::GetSlotRect(int position) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return CRect(0, 0, 0, 0);
    CRect cell = GetCellRect(position);
    POINT offset = *layout->GetStoryboardRect3();
    CRect slot(*layout->GetStoryboardRect1());
    slot.OffsetRect(cell.left + offset.x, cell.top + offset.y);
    return slot;
}

ClipSnapshot* Storyboard::GetCell(int position) {
    return position >= 0 && position < static_cast<int>(m_cells.size()) ? m_cells[position].get() : NULL;
}

Snapshot* Storyboard::GetSnapshot(int position) { return GetCell(position); }

TransitionSnapshot* Storyboard::GetSlot(int position) {
    return position >= 0 && position < static_cast<int>(m_slots.size()) ? m_slots[position].get() : NULL;
}

void Storyboard::CreateSnapshots() {
    // Measuring comes first, because the cell rectangles and the page size below are read from the
    // layout.
    if (ScreenLayout* layout = GetScreenLayout())
        layout->MeasureStoryboard();
    // Points at one of the cells about to be destroyed, so it is dropped before they are.
    m_pMarked = NULL;
    m_cells.clear();
    m_slots.clear();
    int size = GetPageSize();
    for (int p = 0; p < size; p++) {
        // The objects are made even without a view window, so they can be filled in either case.
        m_cells.push_back(std::make_unique<ClipSnapshot>());
        if (GetSafeHwnd()) {
            m_cells.back()->Create(GetCellRect(p), this, 1500 + p);
            // Cells clip their siblings so that their painting leaves out the slots placed on top
            // of them.
            m_cells.back()->ModifyStyle(0, WS_CLIPSIBLINGS);
        }
    }
    // The slots lie over the edges of the cells.
    for (int p = 0; p <= size; p++) {
        // There is one slot more than there are cells, for the transition after the last clip of
        // the page. The ids from 1600 stay apart from those of the cells as long as a page has at
        // most 100 cells.
        m_slots.push_back(std::make_unique<TransitionSnapshot>());
        if (GetSafeHwnd()) {
            m_slots.back()->Create(GetSlotRect(p), this, 1600 + p);
            m_slots.back()->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            m_slots.back()->ModifyStyle(WS_CLIPSIBLINGS, 0);
        }
    }
}

// Moves the window before the background is painted, because PaintBackground takes its size from
// the client area. Without a window it still rebuilds the cells and their contents.
void Storyboard::RecalcLayout() {
    if (GetSafeHwnd())
        if (ScreenLayout* layout = GetScreenLayout())
            MoveWindow(layout->GetSnapshotViewRect());
    CreateSnapshots();
    if (GetSafeHwnd()) {
        PaintBackground();
        LoadWormBitmaps();
        PlaceScrollControls();
        Invalidate();
    }
    UpdateAll();
}

void Storyboard::LoadWormBitmaps() {
    bool large = LargeThumbnails() != FALSE;
    m_wormImage.Free();
    m_wormForeground.Free();
    m_wormBackground.Free();
    m_wormForeground.LoadResource(large ? "STORYBOARD_BIG_WORM_FGD" : "STORYBOARD_SMALL_WORM_FGD");
    m_wormBackground.LoadResource(large ? "STORYBOARD_BIG_WORM_BGD" : "STORYBOARD_SMALL_WORM_BGD");
    // Without a loaded foreground there is no size to take, and m_wormImage stays empty.
    if (m_wormForeground.Width() > 0)
        m_wormImage.CreateDIBSection(m_wormForeground.Width(), m_wormForeground.Height(), 8, TRUE);
}

void Storyboard::PaintGrid() {
    bool large = LargeThumbnails() != FALSE;
    Dib frame, left, right;
    frame.LoadResource(large ? "STORYBOARD_BIG_CLIP" : "STORYBOARD_SMALL_CLIP");
    left.LoadResource(large ? "STORYBOARD_BIG_CLIP_LEFT" : "STORYBOARD_SMALL_CLIP_LEFT");
    right.LoadResource(large ? "STORYBOARD_BIG_CLIP_RIGHT" : "STORYBOARD_SMALL_CLIP_RIGHT");
    int columns = GetColumns();
    for (int p = 0; p < GetPageSize(); p++) {
        CRect cell = GetCellRect(p);
        if (frame.Width() > 0)
            m_background.Copy(frame, &cell);
        // The caps go outside the cells, at the two ends of a row. With 4 columns, cells 0, 4 and
        // 8 get a left cap and cells 3, 7 and 11 a right one.
        if (p % columns == 0 && left.Width() > 0) {
            CRect cap(cell.left - left.Width(), cell.top, cell.left, cell.top + left.Height());
            m_background.Copy(left, &cap);
        }
        if (p % columns == columns - 1 && right.Width() > 0) {
            CRect cap(cell.right, cell.top, cell.right + right.Width(), cell.top + right.Height());
            m_background.Copy(right, &cap);
        }
    }
}

void Storyboard::UpdateAll() {
    int large = LargeThumbnails() ? 1 : 0;
    // After a change of the thumbnail setting or the page size, the existing cells no longer match
    // the grid in place or number.
    if (large != m_nAppliedThumbnailSize || static_cast<int>(m_cells.size()) != GetPageSize()) {
        // Stored before the call, because RecalcLayout ends in UpdateAll and would otherwise start
        // another rebuild each time.
        m_nAppliedThumbnailSize = large;
        RecalcLayout();
        if (GetSafeHwnd()) {
            // The places of the old cells are painted first, then the new grid over them.
            if (CWnd* top = GetTopLevelParent())
                top->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
            RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        return;
    }
    SnapshotView::UpdateAll();
}

void Storyboard::FillSnapshots() {
    // All cells are emptied first, so those past the last clip hold nothing and ShowSnapshots
    // hides them.
    for (auto& cell : m_cells) {
        cell->Clear();
        cell->m_bPictureValid = FALSE;
        if (cell->GetSafeHwnd())
            cell->Invalidate();
    }
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    // index counts the whole list, shown just the clips that belong on the board. For a shown
    // clip, a sound and two more shown clips with first = 1, cell 0 gets index 2 at place 1 and
    // cell 1 gets index 3 at place 2.
    int first = m_nFirstRow, shown = 0, index = 0, next = 0;
    int cells = static_cast<int>(m_cells.size());
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos && next < cells; index++) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (!IsShown(clip))
            continue;
        if (shown++ < first)
            continue;
        m_cells[next]->SetClip(index, first + next, clips);
        next++;
    }
}

// Reads the clips out of the cells, so FillSnapshots has to run before it.
void Storyboard::FillTransitions() {
    for (auto& slot : m_slots) {
        slot->Clear();
        slot->m_bPictureValid = FALSE;
        if (slot->GetSafeHwnd())
            slot->Invalidate();
    }
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    int last = -1;
    for (int p = 0; p < static_cast<int>(m_cells.size()); p++) {
        RefPtr<Clip> clip = m_cells[p]->GetClip();
        if (!clip)
            continue;
        last = p;
        // Slot p lies in front of cell p and holds the transition leading into its clip.
        if (Clip* in = clip->GetInTransition())
            m_slots[p]->SetClip(IndexOf(*clips, in), clips);
    }
    if (last < 0)
        return;
    // At the end of a full page the out-transition opens the next page instead.
    if (last == GetPageSize() - 1 && HasMorePages())
        return;
    // The slot behind the last filled cell. On a full page of 12 this is slot 12, the extra one.
    if (Clip* out = m_cells[last]->GetClip()->GetOutTransition())
        m_slots[last + 1]->SetClip(IndexOf(*clips, out), clips);
}

void Storyboard::ShowSnapshots() {
    for (auto& cell : m_cells)
        if (cell->GetSafeHwnd())
            cell->ShowWindow(cell->GetClip() ? SW_SHOW : SW_HIDE);
    for (auto& slot : m_slots)
        if (slot->GetSafeHwnd())
            slot->ShowWindow(slot->GetClip() ? SW_SHOW : SW_HIDE);
}

void Storyboard::RedrawChangedClips(bool commit) {
    m_nRedraws++;
    auto redraw = [commit](Snapshot& snapshot) {
        RefPtr<Clip> clip = snapshot.GetClip();
        // Equal flags mean there is nothing to redraw for this clip. A commit makes them equal, so
        // a second call repaints nothing; without it the difference remains for a later call.
        if (!clip || clip->IsSelected() == clip->IsHighlighted())
            return;
        if (commit)
            clip->SetHighlighted(clip->IsSelected());
        if (snapshot.GetSafeHwnd())
            snapshot.Invalidate();
    };
    for (auto& cell : m_cells)
        redraw(*cell);
    for (auto& slot : m_slots)
        redraw(*slot);
}

void Storyboard::SyncOtherTracks() {
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    // Goes through the whole movie, not just the page: a clip on another track takes over both
    // flags from the track 0 clip at its start, and loses them where there is none.
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (clip->GetTrack() == 0)
            continue;
        // Every kind but transitions.
        Clip* scene = clips->FindClipAt(clip->GetStart(), 0, 7, 0);
        clip->SetSelected(scene && scene->IsSelected());
        clip->SetHighlighted(scene && scene->IsHighlighted());
    }
}

Timecode Storyboard::SelectViaKeyboard(int kind, int extend) {
    Timecode result = SnapshotView::SelectViaKeyboard(kind, extend);
    SyncOtherTracks();
    return result;
}

Timecode Storyboard::SelectViaMouse(int index, int keyFlags, int preview) {
    Timecode result = SnapshotView::SelectViaMouse(index, keyFlags, preview);
    SyncOtherTracks();
    return result;
}

Timecode Storyboard::SelectViaTrackerRect(RECT rect, int keyFlags, int tracking) {
    CRect band(rect);
    band.NormalizeRect();
    // IsCentreInRect takes a screen rectangle, while the band arrives in client coordinates.
    if (GetSafeHwnd())
        ClientToScreen(&band);
    int size = GetPageSize();
    Timecode result = -1;
    // Tracking only previews on the cells and slots and answers -1. The final call gathers the
    // list indices and lets the map work out the selection from them, the keys and the anchor.
    if (tracking) {
        for (int p = 0; p < size; p++) {
            if (Snapshot* cell = GetCell(p))
                cell->PreviewInRect(band, keyFlags);
            if (Snapshot* slot = GetSlot(p))
                slot->PreviewInRect(band, keyFlags);
        }
    } else if (ClipList* clips = MovieClips()) {
        CDWordArray indices;
        for (int p = 0; p < size; p++) {
            Snapshot* both[2] = {GetCell(p), GetSlot(p)};
            for (Snapshot* s : both)
                if (s && s->GetClip() && s->IsCentreInRect(band))
                    indices.Add(s->GetIndex());
        }
        SelectionMap map(clips, m_nAnchor, false);
        CDWordArray selection;
        int focus = -1, anchor = m_nAnchor;
        map.SelectViaIndexList(indices, keyFlags, selection, focus, anchor);
        result = ApplySelection(selection, focus, anchor);
    }
    SyncOtherTracks();
    return result;
}

void Storyboard::EnsureVisible(Timecode time, bool select) {
    if (!FindSnapshotAtTime(time))
        if (ClipList* clips = MovieClips())
            if (Clip* clip = clips->FindClipAt(time, 0, 0, 0)) {
                // Pages count the shown clips: the clip's page is that of its place among them.
                int shownBefore = 0;
                for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
                    Clip* other = clips->GetClips().GetNext(pos);
                    if (other == clip)
                        break;
                    if (IsShown(other))
                        shownBefore++;
                }
                // Rounds down to the start of a page: 17 shown clips before it and a page of 12
                // give 17 / 12 = 1, so the page starts at 12.
                int page = GetPageSize();
                ScrollTo((shownBefore / page) * page);
            }
    HighlightClipAt(time, select);
}

void Storyboard::ShowClip(int index) {
    m_nShownClip = index;
    int columns = GetColumns();
    // Rounds down to the start of the row: index 9 in 4 columns gives 8.
    ScrollTo((index / columns) * columns);
}

void Storyboard::HighlightClipAt(Timecode time, bool select) {
    Snapshot* cell = FindSnapshotAtTime(time);
    if (cell) {
        // FindSnapshotAtTime passes over empty cells, so there is a clip here.
        RefPtr<Clip> clip = cell->GetClip();
        if (!select || clip->IsHighlighted()) {
            // Only the worm moves.
            m_nWormRedraws++;
            if (cell->GetSafeHwnd()) {
                CRect worm(0, 0, 0, 0);
                if (ScreenLayout* layout = GetScreenLayout())
                    worm = *layout->GetClipSnapshotRect2();
                cell->InvalidateRect(&worm, FALSE);
            }
        } else {
            clip->SetHighlighted(TRUE);
            clip->SetSelected(TRUE);
            if (cell->GetSafeHwnd())
                cell->Invalidate();
        }
    }
    // The mark has moved to another cell, or to none. With select, the clip left behind loses both
    // flags, so the highlight follows the mark; the old cell is repainted either way.
    if (cell != m_pMarked) {
        if (m_pMarked) {
            if (RefPtr<Clip> left = m_pMarked->GetClip(); left && select) {
                left->SetSelected(FALSE);
                left->SetHighlighted(FALSE);
            }
            if (m_pMarked->GetSafeHwnd())
                m_pMarked->Invalidate();
        }
        m_pMarked = cell;
    }
}

// ---- drops ----------------------------------------------------------------------------------

Clip* Storyboard::ClipAtPoint(int x, int y, int mode) {
    // Mode 0 asks which clip the point is on, other modes before which clip it lies. The initial
    // position, one past the last cell, stands for none.
    int columns = GetColumns(), rows = GetRows(), page = GetPageSize();
    int position = page;
    if (mode == 0) {
        for (int p = 0; p < page; p++) {
            CRect cell = GetCellRect(p);
            // A sixth is taken off both sides, so the outer parts count as between clips: of a
            // cell 120 wide the middle 80 hits.
            cell.DeflateRect(cell.Width() / 6, 0);
            if (cell.PtInRect(CPoint(x, y))) {
                position = p;
                break;
            }
        }
    } else if (rows > 0) {
        position = rows * columns;
        for (int row = 0; row < rows; row++) {
            // Takes the first row whose bottom is below the point, so a point above the grid
            // counts as row 0. Past the last centre, column equals columns and the position is the
            // first cell of the next row; in the last row that is the page size and gives null.
            if (GetCellRect(row * columns).bottom <= y)
                continue;
            int column = 0;
            while (column < columns && GetCellRect(row * columns + column).CenterPoint().x <= x)
                column++;
            position = row * columns + column;
            break;
        }
    } else {
        position = 0;
    }
    ClipSnapshot* cell = position < page ? GetCell(position) : NULL;
    // An empty cell counts as no clip.
    if (!cell || cell->GetIndex() < 0)
        return NULL;
    return cell->GetClip().Get();
}

bool Storyboard::ChooseTrack(ClipList* list, int x, int y, int& track) {
    if (list->IsSingleSound()) {
        // A sound has to be dropped on a clip; a point between cells is refused.
        if (!ClipAtPoint(x, y, 0))
            return false;
        Clip* sound = list->FindFirst(-1, 0, 0);
        Asset* asset = sound ? sound->GetAsset() : NULL;
        if (!asset)
            return false;
        track = asset->GetDefaultTrack();
        return true;
    }
    if (list->IsSingleGraphic()) {
        Clip* graphic = list->FindFirst(-1, 0, 0);
        // A graphic already on track 0 stays there. Others go to track 1 when the point is on a
        // clip, and to track 0 when it lies between clips.
        if (graphic && graphic->GetTrack() == 0)
            track = 0;
        else
            track = ClipAtPoint(x, y, 0) ? 1 : 0;
        return true;
    }
    if (list->IsSingleTransition() || list->HasPictureClip()) {
        track = 0;
        return true;
    }
    return false;
}

bool Storyboard::ChooseTime(ClipList* list, int x, int y, int track, Timecode& time) {
    ClipList* clips = MovieClips();
    if (!clips)
        return false;
    if (track == 1 || track == 3 || track == 4) {
        Clip* c = ClipAtPoint(x, y, 0);
        if (!c)
            return false;
        if (!list->IsSingleGraphic()) {
            time = c->GetStart();
            return true;
        }
        // A graphic replaces the one that starts in the scene, else the one over it.
        Timecode from = c->GetStart(), to = c->GetEnd() - 1;
        Clip* starting = NULL;
        Clip* overlapping = NULL;
        for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
            Clip* g = clips->GetClips().GetNext(pos);
            // Graphic clips only: a title's fade on the same track is no graphic.
            if (g->GetTrack() != 1 || g->GetAssetType() != Asset::typeGraphic)
                continue;
            // With a clip from 100 to 200, a graphic from 150 to 300 counts as starting and gives
            // 150, one from 50 to 120 as overlapping and gives 50. One ending at 100 is left out,
            // since its end is no longer part of it.
            if (!starting && g->GetStart() >= from && g->GetStart() <= to)
                starting = g;
            if (!overlapping && g->GetStart() <= to && g->GetEnd() > from)
                overlapping = g;
        }
        if (starting)
            time = starting->GetStart();
        else if (overlapping)
            time = overlapping->GetStart();
        else
            time = c->GetStartAfterTransition();
        return true;
    }
    if (track == 0) {
        Clip* c = ClipAtPoint(x, y, 1);
        if (!c) {
            // No clip behind the point means the end of the movie.
            time = clips->GetLength();
        } else if (list->IsSingleTransition()) {
            Clip* in = c->GetInTransition();
            // If a transition already leads into the clip, its start is used, so the new one lands
            // at the same place.
            time = in ? in->GetStart() : c->GetStart();
        } else {
            time = c->GetStartAfterTransition();
        }
        return true;
    }
    // Other tracks keep the time the caller put in.
    return true;
}

bool Storyboard::FindDropPosition(ClipList* list, int x, int y, Timecode& time, int& track) {
    // The track is chosen first because the time depends on it. The outputs may already be changed
    // when the answer is false, as ChooseTrack can succeed before ChooseTime fails.
    if (!list || !ChooseTrack(list, x, y, track))
        return false;
    return ChooseTime(list, x, y, track, time);
}

int Storyboard::PositionAtTime(Timecode time) {
    Snapshot* cell = FindSnapshotAtTime(time);
    // IndexOfSnapshot answers 0 for an unknown cell, so null is caught here and becomes -1.
    return cell ? IndexOfSnapshot(cell) : -1;
}

CRect Storyboard::PictureFrame(int position) {
    CRect cell = GetCellRect(position);
    CRect picture(0, 0, 0, 0);
    if (ScreenLayout* layout = GetScreenLayout())
        picture = *layout->GetClipSnapshotRect1();
    picture.OffsetRect(cell.TopLeft());
    picture.right--;
    picture.bottom--;
    return picture;
}

void Storyboard::DrawDropMarker(Timecode time, int track, bool isTransition) {
    // On track 0 a transition marks a slot and other clips mark a gap; a drop onto a clip frames
    // its picture. Tracks other than 0, 1, 3 and 4 get no marker.
    if (track == 0 && isTransition)
        DrawTransitionMarker(time);
    else if (track == 0)
        DrawInsertionMarker(time);
    else if (track == 1 || track == 3 || track == 4)
        DrawPictureMarker(time);
}

void Storyboard::DrawLarva() { LogMessage("Storyboard::DrawLarva invoked\n"); }

void Storyboard::DrawTransitionMarker(Timecode time) {
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    int position;
    if (time >= clips->GetLength()) {
        // The slot after the last shown clip, counted from the start of the page: 14 clips with
        // the page starting at 12 give slot 2.
        position = m_nShownClips - m_nFirstRow;
    } else {
        // The first cell covering the time wins, which could be a clip still running into the
        // transition. Looking at the transition's end instead leads to the clip behind it.
        if (Clip* transition = clips->FindClipAt(time, 0, 1, 0))
            time = transition->GetEnd();
        position = PositionAtTime(time);
    }
    // A position equal to the page size is allowed, because there is one slot more than cells.
    if (position < 0 || position > GetPageSize())
        return;
    CRect slot = GetSlotRect(position);
    DrawMarkerRect(slot.left, slot.top, slot.right, slot.bottom);
}

void Storyboard::DrawInsertionMarker(Timecode time) {
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    if (time >= clips->GetLength()) {
        // At the end of the movie the frame of the next free cell is marked; after a full page
        // this lies to the right of the last row.
        CRect frame = PictureFrame(m_nShownClips - m_nFirstRow);
        DrawMarkerRect(frame.left, frame.top, frame.right, frame.bottom);
        return;
    }
    int position = PositionAtTime(time);
    if (position < 0)
        return;
    CRect cell = GetCellRect(position);
    ScreenLayout* layout = GetScreenLayout();
    // The bar starts half a gap before the cell: a cell at 200 with a gap of 10 gives 195 to 197.
    int left = cell.left - (layout ? layout->GetStoryboardSize1().cx / 2 : 0);
    DrawMarkerRect(left, cell.top, left + 2, cell.bottom);
}

void Storyboard::DrawPictureMarker(Timecode time) {
    int position = PositionAtTime(time);
    if (position < 0)
        return;
    CRect frame = PictureFrame(position);
    DrawMarkerRect(frame.left, frame.top, frame.right, frame.bottom);
}

void Storyboard::DrawMarkerRect(int left, int top, int right, int bottom) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    // The marker ends at the slider when the controls are shown, else at the right edge of a
    // layout rectangle.
    int limit = m_bScrollControlsShown ? layout->GetSnapshotViewControl1704Rect()->left
                                       : layout->GetTextlistStoryboardBigClipRect()->right;
    // Stored as it is cut off here, because EraseDropMarker invalidates this rectangle.
    m_markerRect = CRect(left, top, std::min(right, limit), bottom);
    if (!GetSafeHwnd())
        return;
    // Lets the drawing cover the cells' windows, which WS_CLIPCHILDREN would leave out.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    CClientDC dc(this);
    CBrush brush(layout->GetSnapshotViewColor1());
    const CRect& m = m_markerRect;
    dc.FillRect(CRect(m.left, m.top, m.left + 2, m.bottom), &brush);
    // A marker that reaches the limit stays open on the right.
    if (m.right < limit)
        dc.FillRect(CRect(m.right - 2, m.top, m.right, m.bottom), &brush);
    dc.FillRect(CRect(m.left, m.top, m.right, m.top + 2), &brush);
    dc.FillRect(CRect(m.left, m.bottom - 2, m.right, m.bottom), &brush);
    // Keeps a pending paint of this area from drawing over the marker just made.
    ValidateRect(&m_markerRect);
    ModifyStyle(0, WS_CLIPCHILDREN);
}
