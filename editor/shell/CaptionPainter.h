// A hook that paints a dialog's caption bar from skin bitmaps, with the title in white and a bitmap
// cancel button at its right end that sends the dialog the cancel message.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "model/DibSection.h"
#include "shell/MsgHook.h"

// Sent to the hooked window when its caption's cancel button is clicked.
#define WM_CAPTION_CANCEL 3047

class CaptionPainter : public CMsgHook {
public:
    CaptionPainter();
    ~CaptionPainter() override;

    // The dialog classes call this for each dialog; dialogs keep the platform's own caption, so it
    // hooks nothing.
    BOOL Install(CWnd* window);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnNcPaint(HRGN region);
    virtual LRESULT OnNcActivate(BOOL active);
    virtual void OnSetText(LPCTSTR text);

    void PaintCaption();
    void PaintCancelButton();
    void DrawCaptionText();
    BOOL UpdateCancelButton(CPoint point);
    CRect GetCaptionRect() const;
    // The cancel button on the caption surface.
    CRect GetCancelButtonRect() const;

    BOOL IsActive() const { return m_bActive; }
    BOOL IsHot() const { return m_bHot; }
    BOOL IsPressed() const { return m_bPressed; }
    const DibSection& GetSurface() const { return m_surface; }

private:
    void BuildCaptionFont();
    // The button's part of the caption, repainted through WM_NCPAINT.
    void RepaintCancelButton();

    Dib m_activeCaption;
    Dib m_inactiveCaption;
    DibSection m_surface;
    Dib m_cancelUp;
    Dib m_cancelDown;
    Dib m_cancelOver;
    int m_captionWidth;
    int m_captionHeight;
    int m_bActive;
    int m_bTracking;
    int m_bHot;
    int m_bPressed;
    CFont m_font;
};
