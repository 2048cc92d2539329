// The skinned range controls: the trim caliper of the media tools (a track over a time range with a
// position thumb and start and end markers) and the general slider (a channel with a fixed or a
// proportional thumb, horizontal or vertical, dragged, clicked to jump or paged).
#pragma once
#include <afxwin.h>

#include "model/Dib.h"

// To the parent: the position changed (Caliper: wParam the dragged part, Slider: the control id;
// lParam the value), and a page click of a slider (wParam the direction).
#define WM_RANGE_POSITION 3025
#define WM_SLIDER_PAGE 3035

class Caliper : public CWnd {
    DECLARE_DYNAMIC(Caliper)
public:
    enum { partNone = 0, partThumb = 1, partStart = 2, partEnd = 3 };

    Caliper();

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // The images shared by every caliper, and the track from the screen layout.
    void LoadBitmaps();
    // The shared images are freed at exit.
    static void FreeBitmaps();

    void SetRange(int a, int b);
    void SetThumbPos(int value);
    void SetStartPos(int value);
    void SetEndPos(int value);
    int GetThumbPos() const { return m_thumb; }
    int GetStartPos() const { return m_start; }
    int GetEndPos() const { return m_end; }
    BOOL IsDragging() const { return m_mouseDown; }
    void ShowMarkers(BOOL show) { m_markersShown = show; }

    int ValueToX(int value) const;
    // Drawn rectangles of the parts, in client coordinates.
    CRect GetThumbRect() const;
    CRect GetStartRect() const;
    CRect GetEndRect() const;
    const CRect& GetTrackRect() const { return m_track; }
    const Dib& GetSurface() const;

protected:
    void DragTo(int x);
    int PartAt(CPoint point) const;
    BOOL OverMarker(CPoint point) const;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    int m_dragPart;
    int m_minimum;
    int m_maximum;
    int m_thumb;
    int m_start;
    int m_end;
    int m_dragOffset;
    CRect m_track;
    int m_markersShown;
    int m_mouseDown;
};

class Slider : public CWnd {
    DECLARE_DYNAMIC(Slider)
public:
    Slider();

    // The rectangle gives the surface's size; without it the channel's. FALSE when an image is
    // missing.
    BOOL Initialize(LPCTSTR channelName, LPCTSTR thumbName, BOOL proportional, BOOL pageClicks, BOOL horizontal,
                    const RECT* rect = NULL);
    void SetRange(int a, int b);
    void SetStep(int step) { m_step = step; }
    void SetPos(int value);
    int GetPos() const { return m_position; }
    // Proportional thumbs: the thumb's length as a fraction of the slider's.
    void SetThumbSize(double fraction);

    const CRect& GetThumbRect() const { return m_thumbRect; }
    int GetTravel() const { return m_travel; }
    // Whether the thumb is held by the mouse (the position messages of a release come after).
    BOOL IsDragging() const { return m_dragging; }
    BOOL IsPaging() const { return m_paging; }
    const Dib& GetSurface() const { return m_surface; }
    BOOL IsInitialised() const { return m_initialised; }

protected:
    int ValueFromPointer(CPoint point) const;
    void ScrollTo(int value);
    void StopPaging();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()

    Dib m_channel;
    Dib m_thumbSource;
    Dib m_thumb;
    Dib m_surface;
    CRect m_thumbRect;
    int m_travel;
    int m_position;
    int m_minimum;
    int m_maximum;
    int m_step;
    int m_lastDrawn;
    int m_dragPointer;
    int m_dragThumb;
    int m_dragging;
    int m_paging;
    int m_proportional;
    int m_pageClicks;
    int m_horizontal;
    int m_inside;
    int m_pageDirection;
    CPoint m_lastPointer;
    UINT_PTR m_timer;
    int m_repeatInterval;
    int m_initialised;  // every image loaded: until then the pointer is ignored
};
