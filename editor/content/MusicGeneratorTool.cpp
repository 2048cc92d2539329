#include "content/MusicGeneratorTool.h"

IMPLEMENT_DYNAMIC(MusicGeneratorTool, TrimmerTool)

MusicGeneratorTool::MusicGeneratorTool(CWnd* parent) : TrimmerTool(IDD, parent) {}

BOOL MusicGeneratorTool::OnInitDialog() {
    m_background.LoadResource("TOOL_MUSIC_GENERATOR_BGD");
    return TrimmerTool::OnInitDialog();
}
