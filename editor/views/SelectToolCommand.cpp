/*
 * Switches the toolbox to m_nTool; Do first archives the tool it replaces, and Undo reads that
 * DWORD back.
 */
#include "views/SelectToolCommand.h"

#include "views/Toolbox.h"

IMPLEMENT_SERIAL(SelectToolCommand, Command, VERSIONABLE_SCHEMA | 1)

void SelectToolCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    SerializeDword(ar, m_nTool);
}

void SelectToolCommand::Do(CArchive& ar) {
    Toolbox* toolbox = GetToolboxMade();
    // With no toolbox 0 is written, so Undo still finds a value.
    ar << static_cast<DWORD>(toolbox ? toolbox->GetSelectedTool() : 0);
    if (toolbox)
        toolbox->SelectTool(m_nTool, 1);
}

void SelectToolCommand::Undo(CArchive& ar) {
    DWORD previous = 0;
    ar >> previous;
    if (Toolbox* toolbox = GetToolboxMade())
        toolbox->SelectTool(static_cast<int>(previous), 1);
}
