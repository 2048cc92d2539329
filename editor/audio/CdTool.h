// The toolbox's media tool for CD-audio clips (dialog template 1015). Its disc and track lists join with
// the CD side; until then it trims the clip like any media tool.
#pragma once
#include "views/MediaTool.h"

class CdTool : public MediaTool {
    DECLARE_DYNAMIC(CdTool)
public:
    enum { IDD = 1015 };

    explicit CdTool(CWnd* parent = NULL);
    int GetToolType() override { return 6; }

protected:
    BOOL OnInitDialog() override;
};
