// The skinned buttons of the editor's windows, drawn from skin bitmaps instead of the platform's
// button look: DibButton (push, check or toggle button with up to eight state images and an optional
// painted caption), StepButton (repeats a step while held), InvisibleButton (a hot area that shows
// an image under the pointer), XButton (the platform's button on the skin behind it) and DibStatic
// (a static picture).
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "model/DibSection.h"

// Sent by a StepButton to its parent for each step (wParam: the button's control id).
#define WM_STEP_BUTTON 3030

class DibButton : public CButton {
    DECLARE_DYNAMIC(DibButton)
public:
    enum { styleCheck = 2 };
    enum { kindNamed = 0, kindDialog = 1, kindBigDialog = 2, kindBigTool = 3 };
    enum { imageUp, imageDown, imageChecked, imageDisabled, imageOver, imageCheckedOver, imageCheckedDown,
           imageCheckedDisabled, imageCount };

    DibButton();

    // Owner-drawn, images loaded, sized to the up image and the caption painted into the images;
    // FALSE when the up image is missing.
    BOOL Initialize(int flags, int kind);
    BOOL LoadBitmaps(LPCTSTR prefix);
    CString GetBitmapPrefix() const;
    void DrawCaption(LPCTSTR text, CFont* font = NULL);
    void DrawToggleCaptions(LPCTSTR normalText, LPCTSTR checkedText, CFont* font = NULL);
    void DrawTextOnImage(CPoint point, CFont* font, Dib& image, LPCTSTR text, COLORREF color);
    void SizeToImage();

    void SetCheck(int checked);
    int GetCheck() const { return m_checked; }

    const Dib& GetImage(int which) const { return m_images[which]; }
    // The image DrawItem shows for the state now.
    int ChooseImage(BOOL disabled, BOOL pressed) const;
    int IsHover() const { return m_hover; }
    int GetCaptionWidth() const { return m_captionWidth; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    int m_flags;
    Dib m_images[imageCount];
    int m_checked;
    int m_skipNextDraw;
    int m_hover;
    int m_focusRect;
    int m_kind;
    int m_captionWidth;
};

class StepButton : public DibButton {
    DECLARE_DYNAMIC(StepButton)
public:
    StepButton();

    int IsInside() const { return m_inside; }
    // Milliseconds between the repeated steps while the button is held.
    void SetInterval(int milliseconds) { m_interval = milliseconds; }
    int GetInterval() const { return m_interval; }

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()

    UINT_PTR m_timer;
    int m_interval;
    int m_inside;
    int m_armed;
};

class InvisibleButton : public CButton {
    DECLARE_DYNAMIC(InvisibleButton)
public:
    InvisibleButton();

    void Place(const RECT& rect, LPCTSTR imageName);
    void SetHover(int quiet);
    int IsHover() const { return m_hover; }

protected:
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    int m_quiet;
    int m_hover;
    Dib m_hoverImage;
};

class XButton : public CButton {
    DECLARE_DYNAMIC(XButton)
public:
    // The face is the skin's part at the rectangle.
    void SetImage(const RECT& rect, Dib& skin);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    DibSection m_face;
    CRect m_rect;
};

class DibStatic : public CStatic {
    DECLARE_DYNAMIC(DibStatic)
public:
    // A 24-bit surface of the rectangle's size with the image's part at the rectangle; FALSE when
    // the surface cannot be made.
    BOOL SetImage(const RECT& rect, Dib* image);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    DibSection m_surface;
};

// Moves a button along its row in the parent: code 1 a quarter, 2 three quarters, 3 to 6 pairs
// around those points, anything else the middle.
void PlaceButtonInRow(CWnd* button, int code);
// Paints text centred on the point into the picture, through a section of the same size and depth.
void DrawTextOnDib(CPoint point, CFont* font, Dib& image, LPCTSTR text, COLORREF color);
