// The thumbnail window of one clip on an album page: the album paints it; a left click selects,
// or drags the marked album clips into the movie; a right click opens the album's menu.
#pragma once
#include "views/Snapshot.h"

class Album;

class AlbumSnapshot : public Snapshot {
    DECLARE_DYNAMIC(AlbumSnapshot)
public:
    AlbumSnapshot() = default;

    // The clip's information text; empty without a clip.
    void GetToolTipText(CString& text) override;
    // The owning album (the parent window), null when the parent is none.
    Album* GetAlbum() const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    DECLARE_MESSAGE_MAP()
};
