// The toolbox's volume changer panel (dialog template 1011). Its sliders join with the volume envelopes;
// until then it is the panel and its skin.
#pragma once
#include "views/Tool.h"

class VolumeChangerTool : public Tool {
    DECLARE_DYNAMIC(VolumeChangerTool)
public:
    enum { IDD = 1011 };

    explicit VolumeChangerTool(CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;
};
