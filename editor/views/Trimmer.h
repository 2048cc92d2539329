// Trimming of clip edges on a track by the mouse. The edge gestures join with the trimmer's own
// rules; until then no press is taken as an edge and nothing is ever active.
#pragma once
#include <afxwin.h>

class Clip;
class Track;

class Trimmer {
public:
    Trimmer() = default;

    void SetTrack(Track* track) { m_pTrack = track; }
    Track* GetTrack() const { return m_pTrack; }
    // The track that shows the same clips, repainted with this one.
    void SetLinkedTrack(Track* track) { m_pLinkedTrack = track; }
    Track* GetLinkedTrack() const { return m_pLinkedTrack; }

    BOOL IsActive() const { return m_bActive; }
    BOOL HitTest(Clip*, UINT, CPoint) { return FALSE; }
    void BeginDrag(Clip*, UINT, CPoint) {}
    BOOL DragTo(UINT, CPoint) { return FALSE; }
    int GetCursor(CPoint, UINT) const { return 0; }
    void Finish() { m_bActive = FALSE; }
    void Cancel() { m_bActive = FALSE; }

private:
    Track* m_pTrack = NULL;
    Track* m_pLinkedTrack = NULL;
    BOOL m_bActive = FALSE;
};
