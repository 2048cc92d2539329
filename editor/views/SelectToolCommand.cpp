#include "views/SelectToolCommand.h"

#include "views/Toolbox.h"

IMPLEMENT_SERIAL(SelectToolCommand, Command, VERSIONABLE_SCHEMA | 1)

namespace {

// The toolbox, with the wait cursor while it is made the first time.
Toolbox* TheToolbox() {
    Toolbox* toolbox = GetToolbox(0);
    if (!toolbox) {
        CWaitCursor wait;
        toolbox = GetToolbox(1);
    }
    return toolbox;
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
