// The movie as a text list (dialog template 1121): one row per clip of the video, graphic,
// sound-effect and music tracks, in the order of their movie starts.
#pragma once
#include <memory>
#include <vector>

#include "views/SnapshotView.h"

class TextSnapshot;

class Textlist : public SnapshotView {
public:
    Textlist();
    ~Textlist() override;

    Timecode SelectViaTrackerRect(RECT rect, int keyFlags, int tracking) override;
    Timecode ApplySelection(const CDWordArray& indices, int focus, int anchor) override;
    void EnsureVisible(Timecode time, bool select) override;
    void ShowClip(int index) override;
    void RedrawChangedClips(bool commit) override;
    void RecalcLayout() override;
    void PlaceScrollControls() override;
    void UpdateAll() override;

    int UsesTimeOrder() override { return 1; }
    int GetColumns() override { return 1; }
    int GetRows() override;
    int GetScrollInterval() override { return 200; }
    Snapshot* GetSnapshot(int position) override;
    CRect GetCellRect(int position) override;
    void FillSnapshots() override;
    void ShowSnapshots() override;
    int CountShownClips() override;
    bool FindDropPosition(ClipList* list, int x, int y, Timecode& time, int& track) override;
    void DrawDropMarker(Timecode time, int track, bool isTransition) override;
    void PaintGrid() override;

    TextSnapshot* GetRow(int position);
    void CreateSnapshots();
    void HighlightClipAt(Timecode time, bool select);
    // Frees the worm's bitmaps, makes the composition image at the worm rectangle's size and loads
    // the worm's two pictures.
    void LoadWormBitmaps();
    // What the rows compose their worm from: the image, the bar and what lies under it.
    DibSection& GetWormImage() { return m_wormImage; }
    Dib& GetWormForeground() { return m_wormForeground; }
    Dib& GetWormBackground() { return m_wormBackground; }
    // The view's painted background, which the rows show under their texts.
    DibSection& GetBackground() { return m_background; }
    // Only traced: the rows draw the worm.
    void DrawLarva();

    int m_nWormRedraws = 0;

private:
    std::vector<std::unique_ptr<TextSnapshot>> m_rows;
    DibSection m_wormImage;
    Dib m_wormForeground;
    Dib m_wormBackground;
};
