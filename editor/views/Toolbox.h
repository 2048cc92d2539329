// The toolbox: the panel that slides up over the album area and shows one tool at a time, the
// media tool that fits the clip under the player or one of the fixed tools (dialog template 1008).
#pragma once
#include <afxwin.h>

#include "shell/TDialog.h"

class Tool;
class ToolboxButtons;
class TrimmerTool;
class MediaTool;
class VideoTool;
class GraphicTool;
class TransitionTool;
class AudioTool;
class VolumeChangerTool;
class VoiceoverRecorderTool;
class MusicGeneratorTool;
class CdTool;
class FrameGrabberTool;

class Toolbox : public ToolTipDlg {
    DECLARE_DYNAMIC(Toolbox)
public:
    enum { toolMedia = 0, toolVolumeChanger, toolGraphic, toolVoiceoverRecorder, toolMusicGenerator, toolCd,
           toolFrameGrabber, toolCount };

    explicit Toolbox(CWnd* parent = NULL);
    ~Toolbox() override;

    // Creates the dialog hidden at the toolbox rectangle with its row of buttons; 0 on failure.
    BOOL Create(UINT templateId, CWnd* parent);

    // The tools, made on first request when create is set.
    VideoTool* GetVideoTool(int create);
    GraphicTool* GetGraphicTool(int create);
    TransitionTool* GetTransitionTool(int create);
    AudioTool* GetAudioTool(int create);
    VolumeChangerTool* GetVolumeChangerTool(int create);
    VoiceoverRecorderTool* GetVoiceoverRecorderTool(int create);
    MusicGeneratorTool* GetMusicGeneratorTool(int create);
    CdTool* GetCdTool(int create);
    FrameGrabberTool* GetFrameGrabberTool(int create);
    // The media tool for the selected movie clip under the player position; remembers its asset type.
    Tool* GetMediaToolForClip(int create);

    int GetSelectedTool() const { return m_nSelectedIndex; }
    Tool* GetCurrentTool() const { return m_pCurrentTool; }
    int GetCurrentToolType() const;
    TrimmerTool* GetTrimmerTool() const;
    MediaTool* GetMediaTool() const;
    BOOL CurrentToolOwnsPlayer() const;
    int GetCurrentAssetType() const { return m_nCurrentAssetType; }
    ToolboxButtons* GetButtons() const { return m_pButtons; }
    int HasOpenedBefore() const { return m_bOpenedBefore; }

    void Open();
    void SelectTool(int index, int animate);
    void RefreshCurrentTool();
    void CloseCurrentTool(int animate);
    void SwitchTool(int animate);
    // Slides the toolbox open (750 ms) or closed (250 ms) on the system clock.
    void Animate(int open);

    // Takes the name of the toolbox's sound; plays nothing. The names it was given are kept.
    void SoundHook(LPCTSTR name);
    CStringArray m_sounds;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange*) override {}
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    // Index 0 to 6 to its tool (index 0: the media tool of the clip); null for other indices.
    Tool* ToolForIndex(int index);
    // The selection step shared by selecting, opening and refreshing.
    void MarkAndSwitch(int animate);
    static BOOL TrimInProgress();

    ToolboxButtons* m_pButtons;
    int m_bOpenedBefore;
    int m_nSelectedIndex;
    Tool* m_pCurrentTool;
    int m_nCurrentAssetType;
    VideoTool* m_pVideoTool;
    GraphicTool* m_pGraphicTool;
    TransitionTool* m_pTransitionTool;
    AudioTool* m_pAudioTool;
    VolumeChangerTool* m_pVolumeChangerTool;
    VoiceoverRecorderTool* m_pVoiceoverRecorderTool;
    MusicGeneratorTool* m_pMusicGeneratorTool;
    CdTool* m_pCdTool;
    FrameGrabberTool* m_pFrameGrabberTool;
};

// The main view's toolbox, made on request with template 1008; null without a main view.
Toolbox* GetToolbox(int create);
// The toolbox, made when missing with the wait cursor shown while it is made.
Toolbox* GetToolboxMade();
