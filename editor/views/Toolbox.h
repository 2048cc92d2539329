// The main view's toolbox: the sliding container of the editing tools (dialog template 1008).
#pragma once
#include <afxwin.h>

class FrameGrabberTool;

class Toolbox : public CDialog {
public:
    explicit Toolbox(CWnd* parent = NULL);
    ~Toolbox() override;

    // The frame grabber tool; null when it does not exist and create is 0.
    FrameGrabberTool* GetFrameGrabberTool(int create);

private:
    FrameGrabberTool* m_pFrameGrabberTool = NULL;
};

// The main view's toolbox; null when there is none and create is 0. Only the main view makes one,
// so until it exists the answer is null either way.
Toolbox* GetToolbox(int create);
