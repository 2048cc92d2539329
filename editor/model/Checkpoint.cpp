/*
 * Holds one step's archive in a memory file that clones share, and reads the command's name back
 * from it.
 */
#include "model/Checkpoint.h"

#include "model/Command.h"

IMPLEMENT_SERIAL(Checkpoint, RefObject, VERSIONABLE_SCHEMA | 1)

Checkpoint::Checkpoint() : m_file(std::make_shared<XMemFile>(1024)) {}

Checkpoint::~Checkpoint() = default;

Checkpoint* Checkpoint::Clone() const {
    Checkpoint* copy = new Checkpoint;
    copy->m_name = m_name;
    copy->m_file = m_file;
    return copy;
}

XMemFile* Checkpoint::GetFile() {
    // Clones share one file position, so rewinding or reading through one moves it for the others
    // too.
    m_file->SeekToBegin();
    return m_file.get();
}

DWORD Checkpoint::GetSize() const { return m_file->GetLength() + m_name.GetLength() + 20; }

CString Checkpoint::GetCommandName() {
    CArchive ar(GetFile(), CArchive::load, 4096);
    // The command must be the archive's first object.
    std::unique_ptr<CObject> object(ar.ReadObject(RUNTIME_CLASS(Command)));
    ar.Close();
    Command* command = static_cast<Command*>(object.get());
    return command ? command->GetName() : CString();
}
