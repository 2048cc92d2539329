// The strip beside the albums with one tab per album kind (template 807). A tab press switches the
// library through an undoable album-kind command; the strip's picture shows the lit tab.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "shell/DibButton.h"

class AlbumTab : public CWnd {
    DECLARE_DYNAMIC(AlbumTab)
public:
    enum { idTape = 1202, idTransition = 1203, idGraphic = 1204, idSoundEffect = 1205 };

    explicit AlbumTab(CWnd* parent = NULL);

    // Creates the strip as a child of the parent at the layout's tab rectangle.
    BOOL Create(CWnd* parent);
    // Quiets the hover of the lit tab (kind 4 lights none) and repaints at once.
    void UpdateTabs();
    void ShowTabs(BOOL show);
    // The background drawn for an album kind: kinds 0 and 4 the scenes' strip; null beyond 4.
    Dib* GetBackgroundFor(int kind);
    // The tip of a control: its string, cut to 79 characters.
    static CString TipText(UINT id);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint();
    void OnTab(UINT id);
    BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    DECLARE_MESSAGE_MAP()

    InvisibleButton m_tabs[4];
    Dib m_backgrounds[4];
};
