#include "audio/AudioTool.h"

IMPLEMENT_DYNAMIC(AudioTool, MediaTool)

AudioTool::AudioTool(CWnd* parent) : MediaTool(IDD, parent) {}

BOOL AudioTool::OnInitDialog() {
    m_background.LoadResource("TOOL_AUDIO_BGD");
    return MediaTool::OnInitDialog();
}
