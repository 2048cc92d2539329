// The presets window: PRESETS_FRAME, a child frame that fits its 24 preset buttons, and
// PRESETS_VIEW, a form (template 503) whose buttons show each preset's sample letters, with a tip
// naming the font and look and a context menu per button.
#pragma once
#include <afxview.h>

#include "app/CHILD_FRAME.h"
#include "render/LETTER_BUTTON.h"

class PRESETS_DOC;

class PRESETS_FRAME : public CHILD_FRAME {
    DECLARE_DYNCREATE(PRESETS_FRAME)
public:
    // Bottom edge 8 pixels below the last button pair that fits in the frame (or at the last one
    // fully inside when the main frame's client cannot hold that); the width takes a scroll bar.
    void FitToButtons();

protected:
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

class PRESETS_VIEW : public CFormView {
    DECLARE_DYNCREATE(PRESETS_VIEW)
public:
    PRESETS_VIEW();

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;

    // With a = 0 every shown button takes its preset's sample; then one button renders a slice.
    // 0 when nothing is left to render.
    int RenderSamples(int a);
    // The tip of preset i (0 to 23): font name and size, bold, italic, and the library look it
    // equals (or resembles, with "*"); at most 79 characters.
    CString ButtonTip(int i) const;
    // The sample scale by the screen width.
    static double SampleScaleFor(int screenWidth);
    PRESETS_DOC* GetPresetsDocument() const;

    LETTER_BUTTON m_buttons[24];
    double m_sampleScale = 1.0;

protected:
    afx_msg void OnPresetMenu(UINT id);
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM);
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetSample(int i);
};
