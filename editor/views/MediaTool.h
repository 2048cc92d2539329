// The trimmer tool for clips that play in time: its own transport, a position counter, in and out
// counters with buttons that set them at the position, and a caliper over the source whose in and
// out markers preview a trim live on the timeline through the track's trimmer.
#pragma once
#include <afxwin.h>

#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "views/TrimmerTool.h"

class Trimmer;

class MediaTool : public TrimmerTool {
    DECLARE_DYNAMIC(MediaTool)
public:
    enum { idToStartEnd = 1846, idInOut = 1847, idPlay = 1848, idPreview = 1849, idInCounter = 1854,
           idOutCounter = 1856, idPositionCounter = 1858, idSetIn = 1865, idSetOut = 1866, idCaliper = 1872 };

    MediaTool(UINT templateId, CWnd* parent);

    void Activate(bool activate, bool animated) override;
    void Refresh() override;
    Clip* GetClip() override;
    void UpdateControls() override;
    void UpdatePlayButtons() override;
    // Enables or disables the four transport buttons.
    void EnableTransport(BOOL enable);

    virtual void TrimStart(Timecode in);
    // Same slot as the trimmer tool's duration trim; the duration counter keeps calling that one.
    void TrimEnd(Timecode out) override;
    // The part of the tool list to play, selected; answers where to start.
    virtual Timecode SelectPlayPart();
    virtual Timecode SelectPreviewPart();

    Caliper& GetCaliper() { return m_caliper; }
    TimecodeCtrl& GetInCounter() { return m_inCounter; }
    TimecodeCtrl& GetOutCounter() { return m_outCounter; }
    TimecodeCtrl& GetPositionCounter() { return m_positionCounter; }
    DibButton& GetButton(UINT id);
    Trimmer* GetActiveTrimmer() const { return m_pActiveTrimmer; }

    int m_bShowPositionCounter;
    int m_bTrimBothEnds;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // A marker of the caliper moved to t (in: start marker, else end marker).
    void MarkerDragged(BOOL in, Timecode t);

    afx_msg void OnToStartEnd();
    afx_msg void OnInOut();
    afx_msg void OnPlay();
    afx_msg void OnPreview();
    afx_msg void OnSetIn();
    afx_msg void OnSetOut();
    afx_msg LRESULT OnMediaTimeChanged(WPARAM id, LPARAM time);
    afx_msg LRESULT OnCaliper(WPARAM part, LPARAM time);
    afx_msg BOOL OnMediaToolTip(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    TimecodeCtrl m_positionCounter;
    TimecodeCtrl m_inCounter;
    TimecodeCtrl m_outCounter;
    DibButton m_setIn;
    DibButton m_setOut;
    DibButton m_inOut;
    DibButton m_play;
    DibButton m_preview;
    DibButton m_toStartEnd;
    Caliper m_caliper;
    Trimmer* m_pActiveTrimmer;
};
