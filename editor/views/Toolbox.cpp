#include "views/Toolbox.h"

#include "shell/ZandorView.h"

namespace {

Toolbox* g_pToolbox = NULL;

}  // namespace

Toolbox::Toolbox(CWnd* parent) : CDialog(1008, parent) {
    if (!g_pToolbox)
        g_pToolbox = this;
}

Toolbox::~Toolbox() {
    if (g_pToolbox == this)
        g_pToolbox = NULL;
}

FrameGrabberTool* Toolbox::GetFrameGrabberTool(int /*create*/) {
    // The tools join with the capture subsystem; there is no grabber to make yet.
    return m_pFrameGrabberTool;
}

void Toolbox::SelectTool(int index, int animate) {
    m_nSelectedIndex = index;
    if (ZandorView* view = ZandorView::Get())
        view->ShowToolbox(1, animate);
}

Toolbox* GetToolbox(int /*create*/) {
    return g_pToolbox;
}
