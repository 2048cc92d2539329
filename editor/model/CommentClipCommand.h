// Gives the first selected clip of the movie a new comment.
#pragma once
#include "model/ClipListCommand.h"

class CommentClipCommand : public ClipListCommand {
    DECLARE_SERIAL(CommentClipCommand)
public:
    CommentClipCommand() = default;
    explicit CommentClipCommand(const CString& comment) : m_comment(comment) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50495; }
    void Do(CArchive& ar) override;

    CString m_comment;
};
