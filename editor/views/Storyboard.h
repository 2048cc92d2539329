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

    int GetColumns() override;
    int GetRows() override;
    int GetScrollInterval() override { return 500; }
    Snapshot* GetSnapshot(int position) override;
    void FillSnapshots() override;
    void FillTransitions() override;
    void ShowSnapshots() override;
    int CountShownClips() override;
    static bool IsShown(const Clip* clip);

    CRect GetCellRect(int position);
    CRect GetSlotRect(int position);
    TransitionSnapshot* GetSlot(int position);
    ClipSnapshot* GetCell(int position);
    void CreateSnapshots();
    void HighlightClipAt(Timecode time, bool select);
    // Every clip off the video track takes its selection from the video clip it starts in.
    void SyncOtherTracks();

    int m_nWormRedraws = 0;

private:
    std::vector<std::unique_ptr<ClipSnapshot>> m_cells;
    std::vector<std::unique_ptr<TransitionSnapshot>> m_slots;
    int m_nAppliedThumbnailSize = 0;
};
