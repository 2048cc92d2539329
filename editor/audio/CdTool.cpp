#include "audio/CdTool.h"

IMPLEMENT_DYNAMIC(CdTool, MediaTool)

CdTool::CdTool(CWnd* parent) : MediaTool(IDD, parent) {}

BOOL CdTool::OnInitDialog() {
    m_background.LoadResource("TOOL_CD_BGD");
    return MediaTool::OnInitDialog();
}
