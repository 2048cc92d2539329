#include "views/OpenToolboxCommand.h"

#include "views/Toolbox.h"

IMPLEMENT_SERIAL(OpenToolboxCommand, Command, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CloseToolboxCommand, Command, VERSIONABLE_SCHEMA | 1)

namespace {

void OpenToolbox() {
    if (Toolbox* toolbox = GetToolboxMade())
        toolbox->Open();
}

void CloseToolbox() {
    if (Toolbox* toolbox = GetToolbox(0))
        toolbox->CloseCurrentTool(1);
}

// An undo step is kept only when its command wrote something: both write the tool index they
// open or close on, which undo reads back.
void WriteIndex(CArchive& ar) {
    Toolbox* toolbox = GetToolbox(0);
    ar << static_cast<DWORD>(toolbox ? toolbox->GetSelectedTool() : 0);
}

void ReadIndex(CArchive& ar) {
    DWORD index = 0;
    ar >> index;
}

}  // namespace

void OpenToolboxCommand::Do(CArchive& ar) {
    OpenToolbox();
    WriteIndex(ar);
}

void OpenToolboxCommand::Undo(CArchive& ar) {
    ReadIndex(ar);
    CloseToolbox();
}

void CloseToolboxCommand::Do(CArchive& ar) {
    WriteIndex(ar);
    CloseToolbox();
}

void CloseToolboxCommand::Undo(CArchive& ar) {
    ReadIndex(ar);
    OpenToolbox();
}
