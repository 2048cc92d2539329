// The library's drop target: nothing can be dropped onto the albums. While album clips are
// dragged over the library it shows where their snapshots would go, as inverted frames.
#pragma once
#include <afxole.h>
#include <afxwin.h>

class LibraryDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* window) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

    // Whether feedback is drawn now, and its offset from the drag's start (screen pixels).
    BOOL m_bFeedbackShown = FALSE;
    CSize m_feedbackOffset{0, 0};

private:
    // Inverts the frames of the dragged snapshots at the offset; drawing twice takes them away.
    void DrawFeedback(CWnd* window, CSize offset);
};
