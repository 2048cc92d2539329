/*
 * Changes a clip's comment by swapping in an edited clone; with no clip selected or the same text
 * it archives nothing, so no undo step arises.
 */
#include "model/CommentClipCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(CommentClipCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void CommentClipCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring())
        ar << m_comment;
    else
        ar >> m_comment;
}

void CommentClipCommand::Do(CArchive& ar) {
    ClipList* clips = Movie::GetCurrentClipList();
    Clip* clip = clips ? clips->GetFirstSelected(FALSE) : NULL;
    if (!clip || strcmp(clip->GetComment(), m_comment) == 0)
        return;
    // Must come before ReplaceClip, while the list is still unchanged.
    SaveState();
    RefPtr<Clip> copy(clip->Clone());
    copy->SetComment(m_comment);
    ReplaceClip(clip, copy);
    SerializeState(ar);
}
