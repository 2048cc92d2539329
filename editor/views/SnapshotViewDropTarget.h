// The drop target of the storyboard and the text list: reads the offered album or movie clips,
// shows the view's drop marker while the cursor moves, scrolls the view when the cursor is held
// above or below its rows, and on the drop executes one undoable command.
#pragma once
#include <afxole.h>
#include <afxoledd.h>

#include "model/ClipList.h"
#include "model/RefPtr.h"

class SnapshotViewDropTarget : public COleDropTarget {
public:
    SnapshotViewDropTarget();

    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* window) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

    // Reads the offer; data that does not read whole gives an empty list. Answers whether it is
    // one transition.
    BOOL LoadClips(COleDataObject* data);
    DROPEFFECT GetDropEffect(COleDataObject* data, DWORD keyState, int x, int y);

    int m_nLastX = -1;
    int m_nLastY = -1;
    DROPEFFECT m_shownEffect = 0;
    RefPtr<ClipList> m_clips;
    // 0 nothing usable, 1 album clips, 2 movie clips.
    int m_nKind = 0;
    BOOL m_bSingleTransition = FALSE;
    BOOL m_bArmed = FALSE;
};
