// The common base of the storyboard and the text list: a page of cells over the movie's clips,
// scrolled by rows and pages (every scroll an undoable command), selected through the selection
// map, and scrolled automatically while something is dragged over its edges.
#pragma once
#include <afxole.h>
#include <afxoledd.h>

#include <memory>

#include "model/DibSection.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "views/MovieView.h"

class Clip;
class ClipList;
class Snapshot;
class SnapshotViewDropTarget;

class SnapshotView : public MovieView {
public:
    SnapshotView();
    ~SnapshotView() override;

    // The view's window in the movie window, at the layout's place, with its drop target and its
    // scroll controls.
    BOOL CreateView(CWnd* parent);
    // Lays the background texture, the margins and the frame bands over the whole view, then the
    // subclass's grid.
    void PaintBackground();
    virtual void PaintGrid() {}
    // The step buttons 1702 and 1703 (images named by their window texts) and the upside-down
    // slider 1704, placed by the subclass.
    void SetUpScrollControls();
    virtual void PlaceScrollControls() {}
    // Makes the slider's channel fit its window again after a move to another size.
    void FitScrollBar();
    // Shows or hides the two step buttons and the slider.
    void ShowScrollControls(bool show);

    Timecode SelectViaKeyboard(int kind, int extend) override;
    Timecode SelectViaMouse(int index, int keyFlags, int preview) override;
    void ScrollTo(int first) override;
    void UpdateAll() override;
    void RedrawChangedClips(bool commit) override;
    bool CanPageDown() override;
    bool CanPageUp() override;
    void PageDown() override;
    void PageUp() override;

    // The grid, given by the subclass.
    virtual int UsesTimeOrder() { return 0; }
    virtual int GetColumns() { return 1; }
    virtual int GetRows() { return 1; }
    virtual int GetScrollInterval() { return 500; }
    virtual int CountShownClips();
    virtual void FillSnapshots() {}
    virtual void FillTransitions() {}
    virtual void ShowSnapshots() {}
    virtual Snapshot* GetSnapshot(int) { return NULL; }
    virtual CRect GetCellRect(int) { return CRect(0, 0, 0, 0); }
    // Where a dropped list would land; false when it cannot be dropped at the point.
    virtual bool FindDropPosition(ClipList*, int, int, Timecode&, int&) { return false; }
    virtual void DrawDropMarker(Timecode, int, bool) {}
    virtual void EraseDropMarker();
    // Kept for the grid's callers; it draws nothing.
    virtual void DrawLarva() {}

    // Whether y lies above the first cell or below the last cell of the page.
    bool IsOutsideRows(int y);
    bool AutoScroll(int x, int y);
    // The drops: album clips are inserted, movie clips moved or copied.
    void DropLibraryClips(ClipList* list, DROPEFFECT effect, int x, int y);
    void DropMovieClips(ClipList* list, DROPEFFECT effect, int x, int y);

    // The first cell of the page whose clip covers time (at the movie's end, also the one ending
    // there); null when none.
    Snapshot* FindSnapshotAtTime(Timecode time);
    int IndexOfSnapshot(Snapshot* cell);

    int GetPageSize() { return GetRows() * GetColumns(); }
    bool HasMorePages() { return GetPageSize() < m_nShownClips; }
    int GetFirstScreenPosition();
    // Executes and records a scroll by delta screen positions, kept within the rows.
    void Scroll(int delta);
    void UpdateScrollBar();
    void SyncScrollBar();
    // From the controls: 1702 one row up, 1703 one row down; the slider's page and moves.
    void OnStepButton(int id);
    void OnSliderPage(bool below);
    void OnSliderMoved(int position);
    // While a drag is held above or below the rows: one row at most every scroll interval.
    bool AutoScroll(int y, int cellTop, int cellBottom, DWORD now);

    int m_nShownClips = 0;
    int m_nMaxFirstVisible = 0;
    int m_nMaxRow = 0;
    DWORD m_dwLastAutoScroll = 0;
    // What the slider and step buttons show.
    bool m_bScrollControlsShown = false;
    int m_nSliderPos = 0;
    int m_nSliderMax = 0;
    // The cell last marked by the player position.
    Snapshot* m_pMarked = NULL;
    // The last drop marker drawn, in client coordinates.
    CRect m_markerRect = CRect(0, 0, 0, 0);

    DibSection m_background;
    StepButton m_upButton;
    StepButton m_downButton;
    Slider m_scrollBar;

protected:
    // After the window exists: the subclass's title and tips.
    virtual void OnViewCreated() {}
    int ClipIndexOfScreenPosition(int position);
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnSliderMessage(WPARAM id, LPARAM position);
    LRESULT OnStepButtonMessage(WPARAM id, LPARAM);
    LRESULT OnSliderPageMessage(WPARAM below, LPARAM);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<SnapshotViewDropTarget> m_dropTarget;
};

// The text list when it is the movie window's view, else the storyboard.
SnapshotView* GetSnapshotView();
