/*
 * Shows the movie's clips as a page of text rows below a header, and turns tracker bands, player
 * moves and drags into selection, scrolling and drop places. The rows are child windows made by
 * CreateSnapshots to suit the layout, and FillSnapshots gives them clips from m_nFirstRow on. Clip
 * indices follow the clip list while rows follow screen order, so SelectionMap converts between
 * the two. After a change of layout RecalcLayout has to run first: it rebuilds rows and
 * background, then refills through UpdateAll.
 */
#include "views/Textlist.h"

#include <algorithm>

#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/Fonts.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "views/SelectionMap.h"
#include "views/TextSnapshot.h"

namespace {

ClipList* MovieClips() { return Movie::GetCurrentClipList(); }

int IndexOf(ClipList& list, const Clip* clip) {
    int index = 0;
    for (POSITION pos = list.GetClips().GetHeadPosition(); pos; index++)
        if (list.GetClips().GetNext(pos) == clip)
            return index;
    return -1;
}

int RowHeight(ScreenLayout& layout) {
    const RECT& row = *layout.GetTextlistRect2();
    // At least 1, because GetRows divides by it and PaintGrid steps by it.
    return std::max(1, static_cast<int>(row.bottom - row.top));
}

}  // namespace

// Constructor and destructor are defined here, where TextSnapshot.h is included, because
// destroying the rows through unique_ptr needs the complete type.
Textlist::Textlist() = default;
Textlist::~Textlist() = default;

int Textlist::GetRows() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return 1;
    const RECT& area = *layout->GetTextlistStoryboardBigClipRect();
    int top = layout->GetTextlistRect1()->y;
    // Whole rows that fit, with a minimum of one: 90 pixels under the header and rows of 20 give
    // 4.
    return std::max(1, static_cast<int>(area.bottom - top) / RowHeight(*layout));
}

CRect Textlist::GetCellRect(int position) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return CRect(0, 0, 0, 0);
    // The position is not checked against the row count; DrawDropMarker can ask for the place
    // after the last row.
    const RECT& area = *layout->GetTextlistStoryboardBigClipRect();
    int h = RowHeight(*layout), y = layout->GetTextlistRect1()->y;
    return CRect(area.left, y + position * h, area.right, y + (position + 1) * h);
}

TextSnapshot* Textlist::GetRow(int position) {
    return position >= 0 && position < static_cast<int>(m_rows.size()) ? m_rows[position].get() : NULL;
}

Snapshot* Textlist::GetSnapshot(int position) { return GetRow(position); }

int Textlist::CountShownClips() {
    ClipList* clips = MovieClips();
    return clips ? clips->GetCount() : 0;
}

void Textlist::CreateSnapshots() {
    if (ScreenLayout* layout = GetScreenLayout())
        layout->MeasureTextlist();
    // m_pMarked is a plain pointer to one of the rows, so it is dropped before they are destroyed.
    m_pMarked = NULL;
    m_rows.clear();
    for (int p = 0; p < GetRows(); p++) {
        m_rows.push_back(std::make_unique<TextSnapshot>());
        if (GetSafeHwnd()) {
            m_rows.back()->Create(GetCellRect(p), this, 1500 + p);
            m_rows.back()->ModifyStyle(0, WS_CLIPSIBLINGS);
        }
    }
}

void Textlist::RecalcLayout() {
    // Without a window the rows are still made, as objects without windows, and moving and
    // painting are skipped.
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

// The storyboard's places, moved below the list's header.
void Textlist::PlaceScrollControls() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    // The header's height. The up button and the bar's top move down by it, while the down button
    // and the bar's bottom keep their places.
    const int h = layout->GetTextlistRect1()->y - layout->GetTextlistStoryboardBigClipRect()->top;
    const RECT& up = *layout->GetStoryboardTextlistHeaderRect();
    const RECT& down = *layout->GetStoryboardControl1703Rect();
    if (m_upButton.GetSafeHwnd())
        m_upButton.SetWindowPos(NULL, up.left, up.top + h, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_downButton.GetSafeHwnd())
        m_downButton.SetWindowPos(NULL, down.left, down.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_scrollBar.GetSafeHwnd()) {
        CRect bar(*layout->GetSnapshotViewControl1704Rect());
        bar.top += h;
        m_scrollBar.MoveWindow(&bar, FALSE);
    }
    FitScrollBar();
    ShowScrollControls(HasMorePages());
}

void Textlist::LoadWormBitmaps() {
    m_wormImage.Free();
    m_wormForeground.Free();
    m_wormBackground.Free();
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT& worm = *layout->GetTextlistWormRect();
        if (worm.right > worm.left && worm.bottom > worm.top)
            m_wormImage.CreateDIBSection(worm.right - worm.left, worm.bottom - worm.top, 8, TRUE);
    }
    m_wormForeground.LoadResource("TEXTLIST_WORM_FGD");
    m_wormBackground.LoadResource("TEXTLIST_WORM_BGD");
}

void Textlist::DrawLarva() { LogMessage("Textlist::DrawLarva invoked\n"); }

void Textlist::UpdateAll() {
    // A different row count means the layout changed since the rows were made. RecalcLayout
    // rebuilds them and calls back here with equal counts, which ends the recursion.
    if (static_cast<int>(m_rows.size()) != GetRows()) {
        RecalcLayout();
        return;
    }
    SnapshotView::UpdateAll();
}

void Textlist::FillSnapshots() {
    for (auto& row : m_rows) {
        row->Clear();
        row->m_bPictureValid = FALSE;
        if (row->GetSafeHwnd())
            row->Invalidate();
    }
    ClipList* clips = MovieClips();
    if (!clips || clips->GetCount() == 0)
        return;
    SelectionMap map(clips, m_nAnchor, true);
    // m_nFirstRow is a clip index, so it becomes a screen index before it is compared with i.
    int first = map.ClipIndexToScreenIndex(m_nFirstRow);
    int number = 0, next = 0, rows = static_cast<int>(m_rows.size());
    // The numbers are the storyboard's: the pictures of the video track in screen order.
    for (int i = 0; i < clips->GetCount() && next < rows; i++) {
        int index = map.ScreenIndexToClipIndex(i);
        Clip* clip = clips->GetAt(index);
        if (!clip)
            continue;
        int type = clip->GetAssetType();
        int shownNumber = -1;
        if (clip->GetTrack() == 0 && (type == 2 || type == 3))
            shownNumber = number++;
        // Skipped after numbering, so that clips above the page still count: with two numbered
        // clips before it, the page's first picture gets 2 and shows 3.
        if (i < first)
            continue;
        m_rows[next++]->SetClip(index, shownNumber, clips);
    }
}

void Textlist::ShowSnapshots() {
    for (auto& row : m_rows)
        if (row->GetSafeHwnd())
            row->ShowWindow(row->GetClip() ? SW_SHOW : SW_HIDE);
}

void Textlist::RedrawChangedClips(bool commit) {
    m_nRedraws++;
    for (auto& row : m_rows) {
        RefPtr<Clip> clip = row->GetClip();
        // Where the highlight already equals the selection, the row needs no repaint. Without
        // commit the two stay different, so a later call repaints the row again.
        if (!clip || clip->IsSelected() == clip->IsHighlighted())
            continue;
        if (commit)
            clip->SetHighlighted(clip->IsSelected());
        if (row->GetSafeHwnd())
            row->Invalidate();
    }
}

Timecode Textlist::SelectViaTrackerRect(RECT rect, int keyFlags, int tracking) {
    CRect band(rect);
    band.NormalizeRect();
    if (GetSafeHwnd())
        ClientToScreen(&band);
    // While the band is being dragged the rows merely preview it; the selection is worked out on
    // the call without tracking.
    if (tracking) {
        for (auto& row : m_rows)
            row->PreviewInRect(band, keyFlags);
        return -1;
    }
    ClipList* clips = MovieClips();
    if (!clips)
        return -1;
    CDWordArray indices;
    for (auto& row : m_rows)
        if (row->GetClip() && row->IsCentreInRect(band))
            indices.Add(row->GetIndex());
    SelectionMap map(clips, m_nAnchor, false);
    CDWordArray selection;
    int focus = -1, anchor = m_nAnchor;
    map.SelectViaIndexList(indices, keyFlags, selection, focus, anchor);
    return ApplySelection(selection, focus, anchor);
}

Timecode Textlist::ApplySelection(const CDWordArray& indices, int focus, int anchor) {
    Timecode result = MovieView::ApplySelection(indices, focus, anchor);
    if (focus >= 0) {
        bool shown = false;
        for (auto& row : m_rows)
            shown = shown || row->GetIndex() == focus;
        if (!shown)
            ShowClip(focus);
    } else {
        EnsureVisible(-1, false);
    }
    return result;
}

void Textlist::ShowClip(int index) {
    m_nShownClip = index;
    ScrollTo(index);
}

void Textlist::EnsureVisible(Timecode time, bool select) {
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    Clip* first = clips->GetAt(m_nFirstRow);
    if (!first)
        return;
    // The page covers the time from its first clip's start to the start of the clip that would
    // open the next page, or to the movie's end on the last page.
    Timecode from = first->GetStart(), to = clips->GetLength();
    if (CanPageDown()) {
        SelectionMap map(clips, m_nAnchor, true);
        Clip* next = clips->GetAt(map.ScreenIndexToClipIndex(GetFirstScreenPosition() + GetPageSize()));
        if (next)
            to = next->GetStart();
    }
    bool inside = time >= from && time < to;
    if (!inside && !FindSnapshotAtTime(time))
        if (Clip* clip = clips->FindClipAt(time, -1, 0, 0)) {
            // Pages count rows in time order: the clip's page is that of its row, which starts
            // with the clip listed first on it.
            SelectionMap map(clips, m_nAnchor, true);
            // Row 17 with 5 rows to a page gives 17 / 5 = 3 and 3 * 5 = 15, so the page opens at
            // row 15, turned back into a clip index for ScrollTo.
            int page = GetPageSize();
            int row = map.ClipIndexToScreenIndex(IndexOf(*clips, clip));
            ScrollTo(map.ScreenIndexToClipIndex((row / page) * page));
        }
    // Comes after the scrolling, so that the row is looked up among the clips of the new page.
    HighlightClipAt(time, select);
}

void Textlist::HighlightClipAt(Timecode time, bool select) {
    Snapshot* row = FindSnapshotAtTime(time);
    if (row) {
        RefPtr<Clip> clip = row->GetClip();
        // When the clip is not to be selected, or is highlighted already, just the worm's strip is
        // invalidated, which spares a full redraw of the row at each player step.
        if (!select || clip->IsHighlighted()) {
            m_nWormRedraws++;
            if (row->GetSafeHwnd())
                if (ScreenLayout* layout = GetScreenLayout())
                    row->InvalidateRect(layout->GetTextlistWormRect(), FALSE);
        } else {
            clip->SetHighlighted(TRUE);
            clip->SetSelected(TRUE);
            if (row->GetSafeHwnd())
                row->Invalidate();
        }
    }
    // The mark has moved to another row or to none. The row left behind loses its selection only
    // when select is set, but is repainted either way.
    if (row != m_pMarked) {
        if (m_pMarked) {
            if (RefPtr<Clip> left = m_pMarked->GetClip(); left && select) {
                left->SetSelected(FALSE);
                left->SetHighlighted(FALSE);
            }
            if (m_pMarked->GetSafeHwnd())
                m_pMarked->Invalidate();
        }
        m_pMarked = row;
    }
}

bool Textlist::FindDropPosition(ClipList* list, int x, int y, Timecode& time, int& track) {
    ClipList* clips = MovieClips();
    if (!list || !clips)
        return false;
    // The kind of the dragged list alone decides the track, not the point; a single sound goes to
    // track 3 or 4 by its type. Refused lists return before time is written.
    if (list->IsSingleSound()) {
        Clip* sound = list->FindFirst(-1, 0, 0);
        int type = sound ? sound->GetAssetType() : 0;
        if (type == 4 || type == 5)
            track = 3;
        else if (type == 6)
            track = 4;
        else
            return false;
    } else if (list->IsSingleGraphic()) {
        track = 1;
    } else if (list->IsSingleTransition() || list->HasPictureClip()) {
        track = 0;
    } else {
        return false;
    }
    // The movie's end holds unless the point is on a row with a clip, which gives that clip's
    // start; the drop then goes in front of the clip under the pointer.
    time = clips->GetLength();
    for (auto& row : m_rows) {
        int p = static_cast<int>(&row - &m_rows[0]);
        if (GetCellRect(p).PtInRect(CPoint(x, y))) {
            if (RefPtr<Clip> clip = row->GetClip())
                time = clip->GetStart();
            break;
        }
    }
    return true;
}

void Textlist::DrawDropMarker(Timecode time, int, bool) {
    ClipList* clips = MovieClips();
    ScreenLayout* layout = GetScreenLayout();
    if (!clips || !layout)
        return;
    int position = 0;
    // At the movie's end the line goes above the place after the last clip: 7 clips with the page
    // starting at 5 give position 2.
    if (time >= clips->GetLength()) {
        position = m_nShownClips - GetFirstScreenPosition();
    } else if (Snapshot* row = FindSnapshotAtTime(time)) {
        position = IndexOfSnapshot(row);
    }
    CRect row = GetCellRect(position);
    m_markerRect = CRect(row.left, row.top - 2, row.right, row.top);
    if (!GetSafeHwnd())
        return;
    // The rows are child windows and the line can lie over them, so child clipping is off while it
    // is drawn. ValidateRect takes the line's strip out of the pending update region.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    CClientDC dc(this);
    dc.FillSolidRect(&m_markerRect, layout->GetSnapshotViewColor1());
    ValidateRect(&m_markerRect);
    ModifyStyle(0, WS_CLIPCHILDREN);
}

void Textlist::PaintGrid() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !m_background.GetBits())
        return;
    const RECT& area = *layout->GetTextlistStoryboardBigClipRect();
    int headerBottom = layout->GetTextlistRect1()->y;
    Dib centre, left, right;
    centre.LoadResource("TEXTLIST_HEADER_CENTER");
    left.LoadResource("TEXTLIST_HEADER_LEFT");
    right.LoadResource("TEXTLIST_HEADER_RIGHT");
    // A width of 0, from a bitmap that did not load, would keep the loop from advancing. The last
    // tile's rectangle stops at the area's right edge.
    if (centre.Width() > 0)
        for (int x = area.left; x < area.right; x += centre.Width()) {
            CRect at(x, area.top, std::min<int>(x + centre.Width(), area.right), area.top + centre.Height());
            m_background.Copy(centre, &at);
        }
    if (left.Width() > 0) {
        CRect at(area.left, area.top, area.left + left.Width(), area.top + left.Height());
        m_background.Copy(left, &at);
    }
    if (right.Width() > 0) {
        CRect at(area.right - 1, area.top, area.right, area.top + right.Height());
        m_background.Copy(right, &at);
    }
    // Stripes, the last one reaching the bottom.
    CDC dc;
    dc.CreateCompatibleDC(NULL);
    CBitmap* old = dc.SelectObject(CBitmap::FromHandle(m_background.GetBitmap()));
    int h = RowHeight(*layout);
    for (int y = headerBottom, i = 0; y < area.bottom; y += h, i++) {
        // A remainder smaller than a row joins the stripe above it: with h 20, headerBottom 20 and
        // area.bottom 110, the stripe at 80 would leave 10 and so runs to 110.
        int bottom = area.bottom - (y + h) < h ? area.bottom : y + h;
        dc.FillSolidRect(CRect(area.left, y, area.right, bottom),
                         i % 2 == 0 ? layout->GetTextlistColor2() : layout->GetTextlistColor3());
        if (bottom == area.bottom)
            break;
    }
    // The column titles.
    const POINT* points[4] = {layout->GetTextlistRect3(), layout->GetTextlistRect4(), layout->GetTextlistRect5(),
                              layout->GetTextlistRect6()};
    const UINT ids[4] = {50690, 50687, 50688, 50689};
    CFont* oldFont = NULL;
    if (Fonts* fonts = GetFonts())
        oldFont = dc.SelectObject(fonts->GetNormalFont());
    // Each title starts at its point, transparent over the header.
    for (int i = 0; i < 4; i++) {
        CString title;
        title.LoadString(ids[i]);
        XDC::From(&dc)->DrawTextAt(title, CPoint(area.left + points[i]->x, area.top + points[i]->y),
                                   layout->GetTextlistColor1(), XDC_TRANSPARENT, 8);
    }
    if (oldFont)
        dc.SelectObject(oldFont);
    dc.SelectObject(old);
}
