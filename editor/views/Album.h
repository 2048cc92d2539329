// An album page of the library: a clip list shown as snapshots, with its own playee, page index
// and selection anchor. Until the album windows join, it keeps these and counts redraws.
#pragma once
#include <afxwin.h>
#include <memory>

#include "model/ClipList.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class Playee;

class Album : public CWnd {
public:
    // The album's playee is registered under the id.
    explicit Album(int playeeId = 827);
    ~Album() override;

    virtual ClipList* GetClipList() { return m_clips; }
    virtual BOOL PlaysSelectionOnly() { return m_bPlaysSelectionOnly; }
    virtual void PreviewSelection(BOOL playSelection) {
        m_nPreviews++;
        m_bLastPreviewFlag = playSelection;
    }
    // Unselects every clip of the page.
    void ClearSelection();
    void RedrawChangedSnapshots(BOOL) { m_nSnapshotRedraws++; }
    // Takes the shown marks off the album's clips and repaints the snapshots that change.
    void RedrawSelection() {
        if (ClipList* clips = GetClipList())
            clips->ClearHighlights(NULL);
        RedrawChangedSnapshots(FALSE);
    }
    void SetPage(int page) { m_nPage = page; }
    void ShowClipPage(Timecode) { m_nPageTurns++; }
    Playee* GetPlayee() const { return m_playee.get(); }

    int m_nPage = 0;
    int m_nAnchor = -1;
    BOOL m_bPlaysSelectionOnly = FALSE;
    BOOL m_bPlaySelection = FALSE;
    int m_nPreviews = 0;
    BOOL m_bLastPreviewFlag = FALSE;
    int m_nSnapshotRedraws = 0;
    int m_nPageTurns = 0;

private:
    RefPtr<ClipList> m_clips;
    std::unique_ptr<Playee> m_playee;
};
