// The main view's top bar (dialog template 842): the three mode tabs, the undo, redo and help
// buttons and the product's name with its version.
#pragma once
#include <afxwin.h>

#include "model/DibSection.h"
#include "shell/DibButton.h"
#include "shell/XDC.h"

class TopBar : public CWnd {
public:
    enum { idCaptureTab = 1718, idEditTab = 1719, idMakeMovieTab = 1720, idHelp = 1721, idUndo = 1722,
           idRedo = 1723, idVersionText = 1724 };

    explicit TopBar(CWnd* parent = NULL);

    // Enables undo and redo as the undoer's lists allow.
    void UpdateUndoButtons();
    // Lights the tab of the mode: 0 capture, 1 edit, 2 make movie.
    void SetModeButtons(int mode);
    // Composes the bar from the skin and places it and its buttons as the layout says.
    void CreateBackground();

    BOOL m_bUndoEnabled = FALSE;
    BOOL m_bRedoEnabled = FALSE;
    int m_nUndoUpdates = 0;
    int m_nModeButton = -1;
    DibSection m_background;

    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    // The tip of a button: undo and redo name the step they would take, the others their
    // control's string.
    static CString TipText(UINT id);

protected:
    BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // The product's name and version, white over the bar's picture.
    XStatic m_versionText;
    DibButton m_captureTab;
    DibButton m_editTab;
    DibButton m_makeMovieTab;
    DibButton m_help;
    DibButton m_undo;
    DibButton m_redo;
};

// The main view's top bar; null until the main view has made it.
TopBar* GetTopBar();
