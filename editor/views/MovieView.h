// The movie window's current view (storyboard, time line or text list). Until the views join,
// this keeps the scroll row and selection anchor that undo restores and counts what it is asked
// to redraw; selecting by keyboard, mouse or rubber band changes nothing and shows no time.
#pragma once
#include <afxcoll.h>
#include <afxext.h>
#include <afxwin.h>

#include "model/RefPtr.h"
#include "model/Timecode.h"

class ClipList;
class COleDataObject;

class MovieView : public CWnd {
public:
    MovieView() = default;

    virtual void ScrollTo(int row) { m_nFirstRow = row; }
    virtual Timecode SelectViaKeyboard(int key, int flags);
    virtual Timecode SelectViaMouse(int a, int b, int c);
    virtual Timecode SelectViaTrackerRect(RECT rect, int flags, int c);
    virtual void ShowClip(int clipIndex) { m_nShownClip = clipIndex; }
    virtual void UpdateAll() { m_nRebuilds++; }
    virtual void RedrawChangedClips(bool) { m_nRedraws++; }
    virtual void PageDown() { ScrollTo(m_nFirstRow + 1); }
    virtual void PageUp() { ScrollTo(m_nFirstRow > 0 ? m_nFirstRow - 1 : 0); }
    virtual void EnsureVisible(Timecode, bool) {}
    virtual bool CanPageDown() { return true; }
    virtual bool CanPageUp() { return m_nFirstRow > 0; }
    // Places the children again after the screen layout changed.
    virtual void RecalcLayout() {}

    // Selects exactly the listed clips and shows it; returns the focus clip's movie start (-1 for
    // no focus, 0 when the focus clip does not exist). The anchor becomes anchor.
    virtual Timecode ApplySelection(const CDWordArray& indices, int focus, int anchor);
    // The clip at the movie playee's position becomes the anchor, and the position is shown.
    void FollowPlayer();
    // Clears the shown selection of the movie's clips, then their selection.
    void ResetSelection();
    void ClearHighlight();
    // Previews a selection: only the shown state changes.
    void ShowHighlight(const CDWordArray& indices);

    int m_nFirstRow = 0;
    int m_nAnchor = 0;
    int m_nShownClip = -1;
    int m_nRebuilds = 0;
    int m_nRedraws = 0;
    int m_nSelectCalls = 0;

protected:
    // The window class of the movie views: double clicks, the arrow, no background of its own.
    static LPCTSTR ViewClass();
    // The shown child window under the point is the tool, named by its window and asking for its
    // text when it shows; null, and info untouched, where the point is on no shown child.
    HWND ChildTool(CPoint point, TOOLINFO* info) const;
};

// The rubber band of the movie views: while the mouse is held the current view previews the
// selection under the band.
class MovieViewTracker : public CRectTracker {
public:
    explicit MovieViewTracker(int keyFlags) : m_nKeyFlags(keyFlags) {}
    void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd) override;
    void OnChangedRect(const CRect& old) override;

    int m_nKeyFlags;
};

// The movie window's current view; null without a movie window.
MovieView* GetMovieView();

// The clips offered to a drop on a movie view: 1 for clips from an album, 2 for clips of the
// movie, 0 for an offer of neither. The offer may come from another program: the clips replace
// `clips` only when the whole list reads.
int ReadClipOffer(COleDataObject& data, RefPtr<ClipList>& clips);
