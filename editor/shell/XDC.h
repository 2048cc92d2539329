// The drawing operations the editor's skinned windows share, on any device context of the program,
// and two simple controls: a static text painted over a piece of skin or a colour, and an edit
// control that ends its editing on Enter, Tab or losing the focus.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "model/DibSection.h"

// Text colours that mean "no background".
#define XDC_TRANSPARENT (static_cast<COLORREF>(-1))
// Flags of XDC::DrawTextAt: where the point is on the text.
#define XDC_CENTER 1
#define XDC_RIGHT 2
#define XDC_VCENTER 4
// Sent by XEdit to its parent when editing ended (wParam: the edit's window handle).
#define WM_XEDIT_DONE 3044

class XDC : public CDC {
public:
    // Any device context of the program serves.
    static XDC* From(CDC* dc) { return static_cast<XDC*>(dc); }

    static CBrush* GetHalftoneBrush();

    // Drag feedback for count stacked items, each 4 pixels up and left of the one in front.
    void InvertFrame(const RECT& rect, int count);
    void InvertRect(const RECT& rect);

    void DrawTextAt(LPCTSTR text, POINT point, COLORREF textColor, COLORREF backColor, UINT flags);
    // Styles: 0 black, no background; 1 white on navy; 2 red, no background.
    void DrawTextStyled(LPCTSTR text, POINT point, int style, UINT flags);
    void DrawTextInRect(LPCTSTR text, const RECT& rect, int style);
    void DrawColorTextInRect(LPCTSTR text, const RECT& rect, COLORREF textColor, COLORREF backColor);
    void DrawPathTextInRect(LPCTSTR text, const RECT& rect, COLORREF textColor, COLORREF backColor);
    void DrawTextOverImage(LPCTSTR text, const RECT& rect, COLORREF textColor, Dib& image, UINT flags);

    void FillBetweenRects(const RECT& outer, const RECT& inner, const RECT* clip, COLORREF color);
    // Lines along an arc round (x, y), angles in degrees counter-clockwise on the screen.
    BOOL DrawArc(int x, int y, int radius, double start, double sweep);

private:
    void SetColors(COLORREF textColor, COLORREF backColor);
    void SetStyleColors(int style);
    // The measured text moved to the point as the alignment flags say, then drawn.
    void PlaceText(LPCTSTR text, POINT point, UINT flags);
};

class XStatic : public CStatic {
    DECLARE_DYNAMIC(XStatic)
public:
    XStatic();

    // Paint over the part of the image at the rectangle.
    void SetBackground(const RECT& rect, Dib* image);
    void SetTextOffset(int dx, int dy);
    // Resizes the control to its text, word-wrapped within its width.
    void SizeToText();

    int m_bHasBackground;
    int m_bPathEllipsis;
    CFont* m_pFont;  // not owned
    CRect m_backgroundRect;
    CString m_text;
    COLORREF m_textColor;
    COLORREF m_backColor;
    Dib* m_pBackground;  // not owned
    DibSection m_surface;
    UINT m_textFlags;
    CPoint m_textOffset;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class XEdit : public CEdit {
    DECLARE_DYNAMIC(XEdit)
public:
    XEdit();
    // Whether the edit may keep the focus; answers the previous value.
    int SetMode(int focusAllowed);

    int m_bFocusAllowed;

protected:
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()
};
