#include "views/OpenToolboxCommand.h"

#include "views/Toolbox.h"

IMPLEMENT_SERIAL(OpenToolboxCommand, Command, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CloseToolboxCommand, Command, VERSIONABLE_SCHEMA | 1)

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

void OpenToolbox() {
    if (Toolbox* toolbox = TheToolbox())
        toolbox->Open();
}

void CloseToolbox() {
    if (Toolbox* toolbox = GetToolbox(0))
        toolbox->CloseCurrentTool(1);
}

}  // namespace

void OpenToolboxCommand::Do(CArchive&) { OpenToolbox(); }
void OpenToolboxCommand::Undo(CArchive&) { CloseToolbox(); }
void CloseToolboxCommand::Do(CArchive&) { CloseToolbox(); }
void CloseToolboxCommand::Undo(CArchive&) { OpenToolbox(); }
