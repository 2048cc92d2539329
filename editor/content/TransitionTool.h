// The toolbox's media tool for transition clips (dialog template 1076). Its transition controls join with
// the transitions; until then it trims the clip like any media tool.
#pragma once
#include "views/MediaTool.h"

class TransitionTool : public MediaTool {
    DECLARE_DYNAMIC(TransitionTool)
public:
    enum { IDD = 1076 };

    explicit TransitionTool(CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;
};
