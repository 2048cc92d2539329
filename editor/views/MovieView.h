// The movie window's current view (storyboard, time line or text list). Until the views join,
// this keeps the scroll row and selection anchor that undo restores and counts what it is asked
// to redraw; selecting by keyboard, mouse or rubber band changes nothing and shows no time.
#pragma once
#include <afxwin.h>

#include "model/Timecode.h"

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
    // Remembers the movie clip at the movie playee's position.
    void FollowPlayer();
    // Clears the shown selection of the movie's clips, then their selection.
    void ResetSelection();

    int m_nFirstRow = 0;
    int m_nAnchor = -1;
    int m_nShownClip = -1;
    int m_nRebuilds = 0;
    int m_nRedraws = 0;
    int m_nSelectCalls = 0;
};

// The movie window's current view; null without a movie window.
MovieView* GetMovieView();
