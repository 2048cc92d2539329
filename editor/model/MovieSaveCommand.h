// Writes the movie to a file. Undo brings back the former path and modified flag; the written
// file stays.
#pragma once
#include "model/ClipListCommand.h"

class MovieSaveCommand : public ClipListCommand {
    DECLARE_SERIAL(MovieSaveCommand)
public:
    MovieSaveCommand() : m_bSuccess(FALSE) {}
    explicit MovieSaveCommand(const CString& path) : m_path(path), m_bSuccess(FALSE) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50327; }
    void Do(CArchive& ar) override;

    CString m_path;
    // Set by Do for the document; not archived.
    BOOL m_bSuccess;
};
