// Opens a movie file in place of the movie; the checkpoint holds the whole former movie, so the
// open can be undone even when it failed.
#pragma once
#include "model/ClipListCommand.h"

class MovieOpenCommand : public ClipListCommand {
    DECLARE_SERIAL(MovieOpenCommand)
public:
    MovieOpenCommand() : m_bSuccess(FALSE) {}
    explicit MovieOpenCommand(const CString& path) : m_path(path), m_bSuccess(FALSE) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50328; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    CString m_path;
    // Set by Do for the document; not archived.
    BOOL m_bSuccess;
};
