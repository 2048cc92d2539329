// A storyboard cell: one scene or picture of the video track in its frame, with its number, and
// the place where the user selects, drags and opens movie clips.
#pragma once
#include "views/Snapshot.h"

class ClipSnapshot : public Snapshot {
public:
    ClipSnapshot() = default;

    // index: the clip's place in the list; number: its place among the shown clips.
    void SetClip(int index, int number, ClipList* list) {
        Snapshot::SetClip(index, list);
        m_nNumber = number;
    }
    void Clear() {
        Snapshot::Clear();
        m_nNumber = -1;
    }
    // The number the cell shows: one more than the clip's place among the shown clips.
    int GetNumber() const { return m_nNumber + 1; }
    // The frame is current when it was composed for the clip's shown state.
    BOOL IsPictureValid() override;
    // The cell's frame with the clip's picture inset, as the window shows it.
    void ComposeFrame();
    void RenderPicture();
    // The filled width of a worm W wide, t frames into a clip of d frames; -1 outside the clip.
    static int WormWidth(int width, Timecode t, Timecode d);
    // The player's progress inside the clip, over the worm rectangle.
    void DrawWorm(CDC* dc);

protected:
    void OnPaint();
    int GetNumberValue() const { return m_nNumber; }
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnContextMenu(CWnd* window, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_nNumber = -1;
    Dib m_picture;
    int m_nDrawnShownState = -1;
};
