// The movie as a storyboard (dialog template 823): one cell per scene or picture of the video
// track, in rows and columns, with the transition between two clips in a slot over the left edge
// of the following cell, and the clip under the player position marked.
#pragma once
#include <memory>
#include <vector>

#include "views/SnapshotView.h"

class ClipSnapshot;
class TransitionSnapshot;

class Storyboard : public SnapshotView {
public:
    Storyboard();
    ~Storyboard() override;

    Timecode SelectViaKeyboard(int kind, int extend) override;
    Timecode SelectViaMouse(int index, int keyFlags, int preview) override;
    Timecode SelectViaTrackerRect(RECT rect, int keyFlags, int tracking) override;
    void EnsureVisible(Timecode time, bool select) override;
    void ShowClip(int index) override;
    void UpdateAll() override;
    void RedrawChangedClips(bool commit) override;
    void RecalcLayout() override;
    void PaintGrid() override;
    // Up and down buttons at the top-left corners of their layout places, the slider over its
    // whole place; shown only while the movie has more clips than a page.
    void PlaceScrollControls() override;
    // The cell or control under the point is the tool; its tip is its string, or the clip's
    // description.
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);

    int GetColumns() override;
    int GetRows() override;
    int GetScrollInterval() override { return 500; }
    Snapshot* GetSnapshot(int position) override;
    void FillSnapshots() override;
    void FillTransitions() override;
    void ShowSnapshots() override;
    int CountShownClips() override;
    static bool IsShown(const Clip* clip);

    CRect GetCellRect(int position) override;
    CRect GetSlotRect(int position);
    TransitionSnapshot* GetSlot(int position);
    ClipSnapshot* GetCell(int position);
    void CreateSnapshots();
    void HighlightClipAt(Timecode time, bool select);
    // Every clip off the video track takes its selection from the video clip it starts in.
    void SyncOtherTracks();

    bool FindDropPosition(ClipList* list, int x, int y, Timecode& time, int& track) override;
    void DrawDropMarker(Timecode time, int track, bool isTransition) override;
    void DrawLarva() override;
    bool ChooseTrack(ClipList* list, int x, int y, int& track);
    bool ChooseTime(ClipList* list, int x, int y, int track, Timecode& time);
    // mode 0: the clip whose cell picture holds the point; mode 1: the clip of the cell in front
    // of which the point lies. Null when that cell is off the page or empty.
    Clip* ClipAtPoint(int x, int y, int mode);
    void DrawTransitionMarker(Timecode time);
    void DrawInsertionMarker(Timecode time);
    void DrawPictureMarker(Timecode time);
    void DrawMarkerRect(int left, int top, int right, int bottom);

    // Loads the worm's bitmaps for the thumbnail size.
    void LoadWormBitmaps();

    int m_nWormRedraws = 0;
    DibSection m_wormImage;
    Dib m_wormForeground;
    Dib m_wormBackground;

protected:
    void OnViewCreated() override;
    DECLARE_MESSAGE_MAP()

private:
    // The picture rectangle of the cell at a position, right and bottom edges inclusive.
    CRect PictureFrame(int position);
    int PositionAtTime(Timecode time);

    std::vector<std::unique_ptr<ClipSnapshot>> m_cells;
    std::vector<std::unique_ptr<TransitionSnapshot>> m_slots;
    int m_nAppliedThumbnailSize = 0;
};
