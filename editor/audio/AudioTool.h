// The toolbox's media tool for wave and MIDI clips (dialog template 1074). Its waveform joins with the
// audio side; until then it trims the clip like any media tool.
#pragma once
#include "views/MediaTool.h"

class AudioTool : public MediaTool {
    DECLARE_DYNAMIC(AudioTool)
public:
    enum { IDD = 1074 };

    explicit AudioTool(CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;
};
