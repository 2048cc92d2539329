// The toolbox's voice-over recorder panel (dialog template 1013). Its recording controls join with the
// voice-over side; until then it is the panel and its skin.
#pragma once
#include "views/Tool.h"

class VoiceoverRecorderTool : public Tool {
    DECLARE_DYNAMIC(VoiceoverRecorderTool)
public:
    enum { IDD = 1013 };

    explicit VoiceoverRecorderTool(CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;
};
