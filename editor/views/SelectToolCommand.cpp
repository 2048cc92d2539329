#include "views/SelectToolCommand.h"

#include "shell/ZandorView.h"
#include "views/Toolbox.h"

IMPLEMENT_SERIAL(SelectToolCommand, Command, VERSIONABLE_SCHEMA | 1)

namespace {

Toolbox* TheToolbox() {
    ZandorView* view = ZandorView::Get();
    return view ? view->GetToolbox(1) : GetToolbox(1);
}

}  // namespace

void SelectToolCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nTool);
    } else {
        DWORD tool = 0;
        ar >> tool;
        m_nTool = static_cast<int>(tool);
    }
}

void SelectToolCommand::Do(CArchive& ar) {
    Toolbox* toolbox = TheToolbox();
    ar << static_cast<DWORD>(toolbox ? toolbox->GetSelectedTool() : 0);
    if (toolbox)
        toolbox->SelectTool(m_nTool, 1);
}

void SelectToolCommand::Undo(CArchive& ar) {
    DWORD previous = 0;
    ar >> previous;
    if (Toolbox* toolbox = TheToolbox())
        toolbox->SelectTool(static_cast<int>(previous), 1);
}
