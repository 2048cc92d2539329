// The time scale at the top of the time line: ticks and time labels for the visible range, the
// scrubber's head, and three gestures: dragging the head seeks, dragging elsewhere zooms around the
// pressed time, and a click seeks.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "model/DibSection.h"

class Ruler : public CWnd {
public:
    enum { kTickCount = 16, idAutoScrollTimer = 3035, idMenu = 106, idCursorRuler = 158, idCursorScrub = 159 };

    Ruler();
    ~Ruler() override;

    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = NULL) override;

    // The image at the layout's size, the tick table for the frame rate, then the range.
    void Initialize(double start, double span);
    void SetRange(double start, double span);
    void Recalc();
    void SetScrubberMode(int mode);
    void UpdateScrubber();
    void CancelZoom();
    void CancelScrub();

    // The tick intervals in frames for the current frame rate.
    static void BuildTickTable();
    static int GetTick(int index);

    int GetMajorInterval() const { return m_nMajor; }
    int GetHalfInterval() const { return m_nHalf; }
    int GetUnit() const { return m_nUnit; }
    double GetPixelsPerFrame() const { return m_pixelsPerFrame; }
    int IsZooming() const { return m_bZooming; }
    int IsScrubbing() const { return m_bScrubbing; }
    int IsTimerRunning() const { return m_bTimerRunning; }
    int GetScrollDirection() const { return m_nDirection; }
    int GetScrubberMode() const { return m_nScrubberMode; }
    double GetAnchorTime() const { return m_anchorTime; }
    // Runs one auto-scroll step, as the timer does.
    void AutoScrollStep();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void DrawTicks(CDC* dc, const CRect& clip, int interval, int length);
    void DrawLabels(CDC* dc, const CRect& clip);
    void StopTimer();
    // Client size: the window's, or the layout's before the window exists.
    CSize GetSize() const;

    Dib m_background;
    DibSection m_image;
    int m_nMajor = 0;
    int m_nHalf = 0;
    int m_nUnit = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_pixelsPerFrame = 0;
    double m_start = 0;
    double m_span = 0;
    double m_anchorTime = 0;
    int m_nPressX = 0;
    int m_bZooming = 0;
    int m_bScrubbing = 0;
    int m_bTimerRunning = 0;
    int m_nDirection = 0;
    UINT_PTR m_nTimer = 0;
    int m_nScrubberMode = 0;
    RECT m_headRect = {0, 0, 0, 0};
    RECT m_tailRect = {0, 0, 0, 0};
};
