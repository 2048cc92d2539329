// The main view's top bar (dialog template 842). Until the window joins with the views, it keeps
// what its buttons would show.
#pragma once
#include <afxwin.h>

class TopBar : public CWnd {
public:
    explicit TopBar(CWnd* parent = NULL);

    // Enables undo and redo as the undoer's lists allow.
    void UpdateUndoButtons();
    void SetModeButtons(int mode) { m_nModeButton = mode; }

    BOOL m_bUndoEnabled = FALSE;
    BOOL m_bRedoEnabled = FALSE;
    int m_nUndoUpdates = 0;
    int m_nModeButton = -1;
};

// The main view's top bar; null until the main view has made it.
TopBar* GetTopBar();
