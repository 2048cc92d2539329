/*
 * Holds what the movie views share: selecting and highlighting clips, following the player, and
 * the band drawn while dragging. The clip list keeps the selection and the highlights; the methods
 * here change them and call RedrawChangedClips to bring the screen into line. Free functions find
 * the current view and read clips out of a data object.
 */
#include "views/MovieView.h"

#include <afxole.h>

#include "content/Library.h"
#include "media/Playee.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/XDC.h"
#include "views/MovieWnd.h"

// This and the next two select nothing and only count the call; -1 stands for no time, as in
// ApplySelection.
Timecode MovieView::SelectViaKeyboard(int, int) {
    m_nSelectCalls++;
    return -1;
}

Timecode MovieView::SelectViaMouse(int, int, int) {
    m_nSelectCalls++;
    return -1;
}

Timecode MovieView::SelectViaTrackerRect(RECT, int, int) {
    m_nSelectCalls++;
    return -1;
}

Timecode MovieView::ApplySelection(const CDWordArray& indices, int focus, int anchor) {
    Timecode result = -1;
    if (ClipList* clips = Movie::GetCurrentClipList()) {
        clips->SelectIndices(indices);
        RedrawChangedClips(true);
        clips->HighlightSelection();
        // A negative focus leaves the answer at -1, while an index without a clip gives 0.
        if (focus >= 0) {
            Clip* clip = clips->GetAt(focus);
            result = clip ? clip->GetStart() : Timecode(0);
        }
    }
    m_nAnchor = anchor;
    return result;
}

void MovieView::FollowPlayer() {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    Timecode position = movie->GetPlayerTime();
    if (position < 0)
        position = 0;
    ClipList* clips = movie->GetClipList();
    if (Clip* clip = clips->FindClipAt(position, -1, 0, 0)) {
        int index = 0;
        // The break skips the increment, so the third clip leaves index at 2.
        for (POSITION pos = clips->GetClips().GetHeadPosition(); pos; index++)
            if (clips->GetClips().GetNext(pos) == clip)
                break;
        m_nAnchor = index;
    }
    EnsureVisible(position, false);
}

void MovieView::ResetSelection() {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    // The redraw comes after the highlights are cleared but before the selection is.
    clips->ClearHighlights();
    RedrawChangedClips(false);
    clips->ClearSelection();
}

void MovieView::ClearHighlight() {
    if (ClipList* clips = Movie::GetCurrentClipList())
        clips->ClearHighlights();
    RedrawChangedClips(false);
}

void MovieView::ShowHighlight(const CDWordArray& indices) {
    if (ClipList* clips = Movie::GetCurrentClipList())
        clips->HighlightIndices(indices);
    RedrawChangedClips(false);
}

void MovieViewTracker::DrawTrackerRect(LPCRECT rect, CWnd*, CDC* dc, CWnd*) {
    CRect band(rect);
    // A drag up or to the left gives a rectangle with its edges swapped. Inverting the same frame
    // twice restores the pixels.
    band.NormalizeRect();
    XDC::From(dc)->InvertFrame(band, 1);
}

void MovieViewTracker::OnChangedRect(const CRect&) {
    MovieView* view = GetMovieView();
    if (!view)
        return;
    CRect band(m_rect);
    view->SelectViaTrackerRect(band, m_nKeyFlags, TRUE);
    // The preview shows while the mouse is held.
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

MovieView* GetMovieView() {
    MovieWnd* wnd = GetMovieWnd();
    return wnd ? wnd->GetCurrentView() : NULL;
}

LPCTSTR MovieView::ViewClass() {
    static CString viewClass;
    // Without CS_DBLCLKS the window would get no double-click messages.
    if (viewClass.IsEmpty())
        viewClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW), NULL, NULL);
    return viewClass;
}

HWND MovieView::ChildTool(CPoint point, TOOLINFO* info) const {
    // Disabled children are still found. The view's own handle comes back where no child lies
    // under the point.
    HWND child = ::ChildWindowFromPointEx(m_hWnd, point, CWP_SKIPINVISIBLE);
    if (!child || child == m_hWnd)
        return NULL;
    if (info && info->cbSize >= TTTOOLINFO_V1_SIZE) {
        info->hwnd = m_hWnd;
        info->uId = reinterpret_cast<UINT_PTR>(child);
        info->uFlags |= TTF_IDISHWND | TTF_CENTERTIP;
        // Makes the tooltip ask info->hwnd for the text when it is needed.
        info->lpszText = LPSTR_TEXTCALLBACK;
    }
    return child;
}

int ReadClipOffer(COleDataObject& data, RefPtr<ClipList>& clips) {
    int kind = 0;
    CLIPFORMAT format = 0;
    // The library format is tested first, so data offering both counts as kind 1.
    if (data.IsDataAvailable(GetLibraryClipboardFormat())) {
        kind = 1;
        format = GetLibraryClipboardFormat();
    } else if (data.IsDataAvailable(Movie::GetClipboardFormat())) {
        kind = 2;
        format = Movie::GetClipboardFormat();
    } else {
        return 0;
    }
    RefPtr<ClipList> loaded(new ClipList);
    // If pasting fails, clips keeps its former value although the kind is still returned, so
    // callers must check both.
    if (loaded->PasteFromData(data, format))
        clips = loaded;
    return kind;
}
