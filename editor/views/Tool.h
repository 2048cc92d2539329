// The common base of the toolbox's tool panels: a skinned dialog with its own background bitmap,
// the edit and list colours of the tools, and the operations the toolbox drives.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "shell/TDialog.h"

class Tool : public ToolTipDlg {
    DECLARE_DYNAMIC(Tool)
public:
    Tool(UINT templateId, CWnd* parent);
    ~Tool() override;

    // Called when the toolbox shows (activate 1) or hides the tool; animated is the toolbox's
    // animate flag of the switch.
    virtual void Activate(bool activate, bool animated);
    // Brings the controls up to date with the selection.
    virtual void Refresh() {}
    // Ends background work.
    virtual void Stop() {}
    virtual int GetToolType() { return 0; }
    // Whether the player plays the tool's own playee.
    virtual BOOL OwnsPlayer() { return FALSE; }

    Dib& GetBackground() { return m_background; }
    // The brush of the tools' edit and list backgrounds, shared by all panels; null until made.
    static HBRUSH GetSharedBrush();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange*) override {}

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

    Dib m_background;
};

// The tip of a tool's control: the string whose id is the control id, when tool tips are on and the
// request names the control by its window; FALSE when there is none.
BOOL ToolTipFromControlId(NMHDR* header);
