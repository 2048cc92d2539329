// The main view's toolbox: the sliding container of the editing tools (dialog template 1008).
#pragma once
#include <afxwin.h>

class FrameGrabberTool;
class TrimmerTool;

class Toolbox : public CDialog {
public:
    explicit Toolbox(CWnd* parent = NULL);
    ~Toolbox() override;

    // The frame grabber tool; null when it does not exist and create is 0.
    FrameGrabberTool* GetFrameGrabberTool(int create);
    // The open tool's type number (3 graphic, 6 CD, 8 music, 0 default); 0 when none is open.
    int GetCurrentToolType() const { return m_nCurrentToolType; }
    // The open tool when it is a trimmer or a media tool, else null.
    TrimmerTool* GetTrimmerTool() const { return m_pTrimmerTool; }
    TrimmerTool* GetMediaTool() const { return m_pMediaTool; }
    // Re-selects and refreshes the tool for the current selection.
    void RefreshCurrentTool() { m_nRefreshes++; }
    // The open tool's window; null when none is open (no tools exist yet).
    CWnd* GetCurrentTool() const { return NULL; }
    // Whether the open tool plays its own playee; no tool does until the tools join.
    BOOL CurrentToolOwnsPlayer() const { return FALSE; }
    // Deactivates and hides the open tool.
    void CloseCurrentTool(int) { m_nCurrentToolType = 0; }
    // The selected tool button, 0 to 6.
    int GetSelectedTool() const { return m_nSelectedIndex; }
    // Selects a tool button and shows the toolbox (the tools themselves join later).
    void SelectTool(int index, int animate);

    // Until the tools join, whoever opens one sets these.
    int m_nCurrentToolType = 0;
    TrimmerTool* m_pTrimmerTool = NULL;
    TrimmerTool* m_pMediaTool = NULL;
    int m_nRefreshes = 0;
    int m_nSelectedIndex = 0;

private:
    FrameGrabberTool* m_pFrameGrabberTool = NULL;
};

// The main view's toolbox; null when there is none and create is 0. Only the main view makes one,
// so until it exists the answer is null either way.
Toolbox* GetToolbox(int create);
