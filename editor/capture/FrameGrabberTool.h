// The toolbox's frame grabber panel (dialog template 1016). Its preview, grab and save controls join with
// frame grabbing; until then it is the panel and its skin.
#pragma once
#include "views/Tool.h"

class FrameGrabberTool : public Tool {
    DECLARE_DYNAMIC(FrameGrabberTool)
public:
    enum { IDD = 1016 };

    explicit FrameGrabberTool(CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;
};
