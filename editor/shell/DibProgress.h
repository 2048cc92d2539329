// A progress bar drawn from two skin bitmaps: the background, and the bar uncovered from the start
// up to the position.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"

class DibProgress : public CWnd {
    DECLARE_DYNAMIC(DibProgress)
public:
    DibProgress();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // inset: pixels of the bar always shown; smoothing: weight of the current position in SetPos.
    BOOL Initialize(LPCTSTR backgroundName, LPCTSTR barName, int inset, int vertical, int smoothing);
    void SetRange(int minimum, int maximum);
    void SetPos(int position, BOOL smooth = FALSE);
    int GetPos() const { return m_position; }
    // The part of the bar shown for the position, in the bar's coordinates.
    CRect GetFilledRect() const;
    const Dib& GetSurface() const { return m_surface; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    int m_minimum;
    int m_maximum;
    int m_position;
    int m_inset;
    int m_vertical;
    Dib m_background;
    Dib m_bar;
    Dib m_surface;
    int m_smoothing;
};
