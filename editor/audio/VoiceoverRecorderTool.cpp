#include "audio/VoiceoverRecorderTool.h"

IMPLEMENT_DYNAMIC(VoiceoverRecorderTool, Tool)

VoiceoverRecorderTool::VoiceoverRecorderTool(CWnd* parent) : Tool(IDD, parent) {}

BOOL VoiceoverRecorderTool::OnInitDialog() {
    m_background.LoadResource("TOOL_VOICEOVER_RECORDER_BGD");
    return Tool::OnInitDialog();
}
