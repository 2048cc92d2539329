// The drop target of a track window: reads the offered album or movie clips once per entry, turns
// the pointer into a drop time snapped to clip edges, keeps drop time and track in the timeline,
// asks the editing model whether the clips may go there and shows the drop marker on all tracks.
// The drop executes one undoable command.
#pragma once
#include <afxole.h>
#include <afxoledd.h>

#include "model/RefPtr.h"
#include "model/Timecode.h"

class ClipList;

class TrackDropTarget : public COleDropTarget {
public:
    TrackDropTarget();
    ~TrackDropTarget() override;

    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
    void OnDragLeave(CWnd* window) override;

    void ReadDragData(COleDataObject* data, CPoint point);
    DROPEFFECT GetDropEffect(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);

    int GetKind() const { return m_nKind; }
    ClipList* GetClips() const { return m_clips; }
    int GetGrabOffset() const { return m_nGrabOffset; }
    int GetWidth() const { return m_nWidth; }
    Timecode GetLength() const { return m_length; }

private:
    int m_nGrabOffset = 0;
    int m_nWidth = 0;
    Timecode m_length = 0;
    DROPEFFECT m_lastEffect = 0;
    int m_nLastX = -1;
    RefPtr<ClipList> m_clips;
    // 0 nothing usable, 1 album clips, 2 movie clips.
    int m_nKind = 0;
};
