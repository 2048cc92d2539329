// An undo step's command read from a record as the undoer reads it, but held from the start: a
// record that ends early leaves the archive holding a half-read object it never gives back.
#pragma once
#include <afx.h>

#include <memory>

#include "model/Command.h"

namespace fuzz_kit {

// The command of the record, read; null when the record names no command class.
inline std::unique_ptr<Command> ReadCommandRecord(CArchive& ar) {
    UINT schema = 0;
    CRuntimeClass* kind = ar.ReadClass(RUNTIME_CLASS(Command), &schema);
    std::unique_ptr<Command> command(kind ? static_cast<Command*>(kind->CreateObject()) : nullptr);
    if (!command)
        return nullptr;
    ar.MapObject(command.get());
    ar.SetObjectSchema(schema);
    command->Serialize(ar);
    return command;
}

}  // namespace fuzz_kit
