// CaptionPainter: paints the main frame's caption from bitmaps once the program's palette exists
// (the platform paints it before), with the two caption buttons that end an edit for the video
// editor: accept returns the title (command 34008), cancel abandons it (34009). The buttons look
// disabled and do nothing unless an edit request of the editor is being served.
#pragma once
#include <afxwin.h>

#include "shell/MsgHook.h"

class CaptionPainter : public CMsgHook {
public:
    CaptionPainter();
    ~CaptionPainter() override;

    // Hooks the painter to the main frame; FALSE when it cannot.
    BOOL Attach(CWnd* frame);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The accept and cancel buttons in window coordinates.
    void GetButtonRects(CRect& accept, CRect& cancel);
    // The caption rectangle in window coordinates.
    CRect GetCaptionRect();
    // The painter draws once the graphic view has made the program's palette the application's.
    static BOOL IsPaletteReady();

    BOOL m_acceptHot = FALSE, m_acceptPressed = FALSE;
    BOOL m_cancelHot = FALSE, m_cancelPressed = FALSE;

protected:
    virtual void OnNcPaint(HRGN region);
    virtual BOOL OnNcActivate(BOOL active);
    virtual void OnSetText(LPCTSTR text);

private:
    BOOL ButtonsEnabled() const;
    // Not minimised and the palette made: the caption is painted here, not by the platform.
    BOOL PaintsCaption();
    // The default handling with the frame's visible bit off while the caption is painted here.
    LRESULT DefaultWithoutCaption();
    void PaintCaption();
    void RepaintButtons();
    // Hot and pressed states from a screen point; TRUE when the message is swallowed.
    BOOL Recompute(CPoint screen);
    BOOL OnMouse(UINT message, CPoint screen);
    void MakeFont();

    CBitmap m_active, m_inactive;
    CBitmap m_buttons[8];  // cancel up, down, over, disabled; accept up, down, over, disabled
    CSize m_cachedSize{0, 0};
    BOOL m_activeState = TRUE;
    BOOL m_mouseDown = FALSE;
    BOOL m_loaded = FALSE;
    CFont m_font;
};
