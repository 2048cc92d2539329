#include "content/TransitionTool.h"

IMPLEMENT_DYNAMIC(TransitionTool, MediaTool)

TransitionTool::TransitionTool(CWnd* parent) : MediaTool(IDD, parent) {}

BOOL TransitionTool::OnInitDialog() {
    m_background.LoadResource("TOOL_TRANSITION_BGD");
    return MediaTool::OnInitDialog();
}
