// One undo step: an in-memory archive holding the command and the state its undo needs.
#pragma once
#include <memory>

#include "model/RefObject.h"
#include "shell/XMemFile.h"

class Checkpoint : public RefObject {
    DECLARE_SERIAL(Checkpoint)
public:
    Checkpoint();
    ~Checkpoint() override;

    // A new checkpoint with the same name that shares the memory file; the file goes with the
    // last checkpoint that refers to it.
    Checkpoint* Clone() const override;

    // Rewound to its start.
    XMemFile* GetFile();
    XMemFile* GetMemFile() const { return m_file.get(); }
    // The file's length + the name's length + 20.
    DWORD GetSize() const;
    // Reads the command back and answers its name.
    CString GetCommandName();

    CString m_name;

private:
    std::shared_ptr<XMemFile> m_file;
};
