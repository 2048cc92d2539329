// The make-movie window (dialog template 820) with its tape and file conformers. Until it joins
// with the output subsystem it keeps the conformer type and whether it is shown.
#pragma once
#include <afxwin.h>

class MovieMakerWnd : public CWnd {
public:
    explicit MovieMakerWnd(CWnd* parent = NULL);

    // 0 tape, 1 file; stored in the settings' "Conformer".
    void SetConformerType(int type);
    void Show(BOOL show) {
        m_bShown = show;
        if (GetSafeHwnd())
            ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    // The bar of controls (dialog template 821); made on request.
    CWnd* GetMovieMakerBar(BOOL create) { return create || m_bBarMade ? (m_bBarMade = TRUE, &m_bar) : NULL; }

    int m_nConformerType = 0;
    BOOL m_bShown = FALSE;

private:
    CWnd m_bar;
    BOOL m_bBarMade = FALSE;
};

// The main view's make-movie window; null without a main view.
MovieMakerWnd* GetMovieMakerWnd();
