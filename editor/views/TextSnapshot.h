// A row of the text list: one clip described in columns, coloured by its kind, on the list's
// stripes or on the selection colour.
#pragma once
#include "views/ClipSnapshot.h"

class TextSnapshot : public ClipSnapshot {
public:
    TextSnapshot() = default;

    BOOL IsPictureValid() override { return m_bPictureValid; }
    // The row's description: the type name, then ": '" title "'" when the clip has a title.
    static CString Describe(Clip* clip);

protected:
    void OnPaint();
    // The player's progress inside a shown-selected scene or picture of the video track.
    void DrawRowWorm(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
