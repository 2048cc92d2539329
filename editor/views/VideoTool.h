// The media tool for scene clips (dialog template 1018): the first and the last frame of the
// edited clip beside the media tool's controls.
#pragma once
#include "shell/SmallDialogs.h"
#include "views/MediaTool.h"

class VideoTool : public MediaTool {
    DECLARE_DYNAMIC(VideoTool)
public:
    enum { IDD = 1018, idLastFrame = 1871, idFirstFrame = 1870 };

    explicit VideoTool(CWnd* parent = NULL);

    void UpdateControls() override;

    PiconWnd& GetFirstFrame() { return m_firstFrame; }
    PiconWnd& GetLastFrame() { return m_lastFrame; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg BOOL OnVideoToolTip(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    PiconWnd m_lastFrame;
    PiconWnd m_firstFrame;
};
