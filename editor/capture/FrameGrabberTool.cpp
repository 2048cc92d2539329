#include "capture/FrameGrabberTool.h"

IMPLEMENT_DYNAMIC(FrameGrabberTool, Tool)

FrameGrabberTool::FrameGrabberTool(CWnd* parent) : Tool(IDD, parent) {}

BOOL FrameGrabberTool::OnInitDialog() {
    m_background.LoadResource("TOOL_FRAME_GRABBER_BGD");
    return Tool::OnInitDialog();
}
