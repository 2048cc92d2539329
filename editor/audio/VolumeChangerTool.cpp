#include "audio/VolumeChangerTool.h"

IMPLEMENT_DYNAMIC(VolumeChangerTool, Tool)

VolumeChangerTool::VolumeChangerTool(CWnd* parent) : Tool(IDD, parent) {}

BOOL VolumeChangerTool::OnInitDialog() {
    m_background.LoadResource("TOOL_VOLUME_CHANGER_BGD");
    return Tool::OnInitDialog();
}
